// TMotion: the six motion paths.

#include "show/motion.h"

#include <cmath>
#include <cstdlib>

#include "vcl/SysUtils.h"

namespace {

constexpr double kPi = 3.1415927;

double Radians(double degrees) { return degrees * 2 * kPi / 360; }

// int32 sums and negations that wrap instead of overflowing.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
// The most negative int32 has no positive counterpart and comes back unchanged.
int32_t Neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// A difference of two coordinates as the float the slope divides by; a
// zero-length side gives a flat line instead of a division by zero.
float Slope(int64_t numerator, int64_t denominator) {
  // The slope is the pixels moved on the cross axis per pixel on the main axis. The differences
  // arrive as int64 because two int32 coordinates of opposite sign could overflow when subtracted.
  const float d = static_cast<float>(denominator);
  if (d == 0) return 0;
  return static_cast<float>(static_cast<float>(numerator) / d);
}

// The object moves first and turns afterwards, so it can lie past the edge for a tick. With an
// area 100 wide, an object 20 wide, X 78 and DX 5, X becomes 83, which is past 80, so DX turns to
// -5 and the next tick is back at 78.
void StepBounce(TBounceMotion& m) {
  m.X = Add(m.X, m.DX);
  m.Y = Add(m.Y, m.DY);
  // Two separate tests: an object wider than the area is reversed twice.
  if (m.X < 0) m.DX = Neg(m.DX);
  if (int64_t{m.X} > int64_t{m.AreaWidth} - m.ObjectWidth) m.DX = Neg(m.DX);
  if (m.Y < 0) m.DY = Neg(m.DY);
  if (int64_t{m.Y} > int64_t{m.AreaHeight} - m.ObjectHeight) m.DY = Neg(m.DY);
}

void StepOrbit(TOrbitMotion& m) {
  m.Counter = Add(m.Counter, m.AngleStep);
  m.Period = 721.0f;
  // A spiral of 0 turns would have a period of 0: it runs as the orbit.
  if (m.Spiral && m.Turns != 0) {
    m.Period = static_cast<float>(m.Turns * 721.0);
    // The radius shrinks per tick, not per degree. With RadiusX 100, Turns 2 and AngleStep 4, the
    // period of 1442 is reached after 361 ticks, with the radius down by only about 25.
    m.CurrentRadiusX = static_cast<float>(m.CurrentRadiusX - m.RadiusX / double(m.Period));
    m.CurrentRadiusY = static_cast<float>(m.CurrentRadiusY - m.RadiusY / double(m.Period));
  }
  // On a plain orbit counter 720, the full 360 degrees, is still placed; 721 starts the next lap
  // at 0.
  if (m.Counter >= m.Period) {
    m.CurrentRadiusX = static_cast<float>(m.RadiusX);
    m.CurrentRadiusY = static_cast<float>(m.RadiusY);
    m.Counter = 0;
  }
  // Integer division gives whole degrees, so counters 90 and 91 both mean 45.
  const double a = Radians(m.Counter / 2);
  // The path is that of the object's centre, so half its size comes off to get the corner. Centre
  // 50, radius 50 and width 20 give X 90 at angle 0.
  m.X = TruncToInt32(std::cos(a) * m.CurrentRadiusX + m.CentreX - m.ObjectWidth / 2);
  m.Y = TruncToInt32(std::sin(a) * m.CurrentRadiusY + m.CentreY - m.ObjectHeight / 2);
}

// A hop runs from 0 to 180 degrees, on the floor at both ends and at its top at 90. Hop 0 is only
// the second half of one, the opening drop. The position is taken before the state advances, so
// the last lines prepare the next tick.
void StepBall(TBallMotion& m) {
  // 0 hops would divide the run's width by 0: such a ball hops once.
  const int32_t hops = m.HopCount == 0 ? 1 : m.HopCount;
  // Damping 0 would divide the hop height by 0: such a ball is undamped.
  const double damping = m.Damping == 0 ? 1.0 : double(m.Damping);
  // The exact float comparison works because Angle is set to exactly 90 for a new run and has
  // moved on by the next tick.
  if (m.Angle == 90.0f && m.Hop == 0) {
    // Each full hop covers its share of the width: 300 pixels and 4 hops give about 0.417 pixels
    // per degree. The opening drop adds half a hop, so the run is about 337 pixels long and ends
    // beyond the far edge.
    m.XStep = static_cast<float>(m.AreaWidthF / (hops * 180.0));
    m.XPos = 0;
    m.AngleStep = 1.0f;
    m.Hop = 0;
    m.Amplitude = Neg(m.DropHeight);
    m.Angle = 90.0f;
  }
  // q is -1 at the top and 0 on the floor, and Amplitude is negative, so the product lifts the
  // ball. Floor and drop height 300 with an object 20 high start it at Y -20, just above the area.
  const double q = std::cos(Radians(m.Angle - 270.0));
  const int32_t h = TruncToInt32((double(m.Floor) - m.ObjectHeight) - q * m.Amplitude);
  if (m.LeftToRight) {
    m.X = TruncToInt32(m.XPos);
  } else {
    m.X = TruncToInt32(double(m.AreaWidthF) - m.XPos - m.ObjectWidth);
  }
  m.Y = h;
  m.XPos = static_cast<float>(double(m.XPos) + m.XStep);
  m.Angle = static_cast<float>(double(m.Angle) + m.AngleStep);
  if (m.Angle >= 180.0f) {
    // AngleStep and XStep grow by the same factor, so lower hops are quicker but equally wide.
    // Damping 2 takes the height from 300 to 150, 75 and 37.
    m.Amplitude = TruncToInt32(m.Amplitude / damping);
    m.AngleStep = static_cast<float>(m.AngleStep * damping);
    m.XStep = static_cast<float>(m.XStep * damping);
    m.Hop = Add(m.Hop, 1);
    m.Angle = 0;
    if (m.Hop > hops) {
      m.Hop = 0;
      m.Angle = 90.0f;
    }
  }
}

void StepLissajous(TLissajousMotion& m) {
  m.Counter = Add(m.Counter, m.CounterStep);
  // 7200 half-degrees are ten turns, so a frequency in whole tenths closes its figure here and the
  // restart does not show: 0.3 gives exactly 3 cycles.
  if (m.Counter >= 7200) m.Counter = 0;
  const double ax = Radians(double(m.Counter / 2) * m.FrequencyX);
  const double ay = Radians(double(m.Counter / 2) * m.FrequencyY);
  m.X = TruncToInt32(std::cos(ax) * m.RadiusX + m.CentreX - m.ObjectWidth / 2);
  m.Y = TruncToInt32(std::sin(ay) * m.RadiusY + m.CentreY - m.ObjectHeight / 2);
}

void StepSweep(TSweepMotion& m) {
  const double s = m.StepSize;
  if (m.Forward && m.Horizontal) {
    m.CurrentX = static_cast<float>(m.CurrentX + s);
    m.CurrentY = static_cast<float>(m.CurrentY + s * m.Slope);
    // At XEnd the object's right side meets the area's edge, so a rebounding object turns there.
    // Without Rebound it runs on until it is wholly outside and starts again before the opposite
    // edge.
    if (m.Rebound && m.CurrentX > m.XEnd) m.Forward = false;
    if (m.CurrentX >= m.AreaWidth) {
      m.CurrentX = static_cast<float>(m.XStart);
      m.CurrentY = static_cast<float>(m.YStart);
    }
  } else if (m.Forward) {
    m.CurrentY = static_cast<float>(m.CurrentY + s);
    m.CurrentX = static_cast<float>(m.CurrentX + s * m.Slope);
    if (m.Rebound && m.CurrentY > m.YEnd) m.Forward = false;
    if (m.CurrentY >= m.AreaHeight) {
      m.CurrentY = static_cast<float>(m.YStart);
      m.CurrentX = static_cast<float>(m.XStart);
    }
  } else if (m.Horizontal) {
    m.CurrentX = static_cast<float>(m.CurrentX - s);
    m.CurrentY = static_cast<float>(m.CurrentY - s * m.Slope);
    if (m.Rebound && m.CurrentX < m.X1) m.Forward = true;
    if (m.CurrentX <= m.XStart) {
      m.CurrentX = static_cast<float>(m.X2);
      m.CurrentY = static_cast<float>(m.Y2);
    }
  } else {
    m.CurrentY = static_cast<float>(m.CurrentY - s);
    m.CurrentX = static_cast<float>(m.CurrentX - s * m.Slope);
    if (m.Rebound && m.CurrentY < m.Y1) m.Forward = true;
    if (m.CurrentY <= m.YStart) {
      m.CurrentY = static_cast<float>(m.Y2);
      m.CurrentX = static_cast<float>(m.X2);
    }
  }
  m.X = TruncToInt32(m.CurrentX);
  m.Y = TruncToInt32(m.CurrentY);
}

void StepGlide(TGlideMotion& m) {
  if (m.X == m.X2 || m.Y == m.Y2) return;
  // The float position keeps the fractions that X and Y drop. With StepSize 2 and DirY 0.25, Y
  // gains a pixel every second tick.
  m.CurrentX = static_cast<float>(m.CurrentX + double(m.StepSize) * m.DirX);
  m.CurrentY = static_cast<float>(m.CurrentY + double(m.StepSize) * m.DirY);
  m.X = TruncToInt32(m.CurrentX);
  m.Y = TruncToInt32(m.CurrentY);
}

}  // namespace

void TMotion::SetArea(int32_t width, int32_t height) {
  Bounce.AreaWidth = Orbit.AreaWidth = Lissajous.AreaWidth = Sweep.AreaWidth = width;
  Bounce.AreaHeight = Orbit.AreaHeight = Lissajous.AreaHeight = Sweep.AreaHeight = height;
  Orbit.CentreX = Lissajous.CentreX = width / 2;
  Orbit.CentreY = Lissajous.CentreY = height / 2;
  Ball.AreaWidthF = static_cast<float>(width);
  Ball.Floor = height;
  Ball.DropHeight = height;
}

void TMotion::SetObjectSize(int32_t width, int32_t height) {
  Bounce.ObjectWidth = Orbit.ObjectWidth = Lissajous.ObjectWidth = Ball.ObjectWidth =
      Sweep.ObjectWidth = width;
  Bounce.ObjectHeight = Orbit.ObjectHeight = Lissajous.ObjectHeight = Ball.ObjectHeight =
      Sweep.ObjectHeight = height;
}

void TMotion::SetRadii(int32_t radiusX, int32_t radiusY) {
  Orbit.RadiusX = Lissajous.RadiusX = radiusX;
  Orbit.RadiusY = Lissajous.RadiusY = radiusY;
  // A plain orbit reloads its current radii only when a lap ends, so without this a new one would
  // spend its first lap at the centre.
  Orbit.CurrentRadiusX = static_cast<float>(radiusX);
  Orbit.CurrentRadiusY = static_cast<float>(radiusY);
}

void TMotion::SetSpeeds(float speed1, float speed2, float speed3) {
  // The bounce keeps its current directions.
  Bounce.DX = TruncToInt32(double(speed1) * (Bounce.DX < 0 ? -1 : 1));
  // The direction lives only in the sign, so a speed of 0 forgets it and a later speed counts as
  // positive.
  Bounce.DY = TruncToInt32(double(speed2) * (Bounce.DY < 0 ? -1 : 1));
  // Fractions are dropped: a speed2 of 0.9 gives 0 turns and so the plain orbit.
  Orbit.AngleStep = TruncToInt32(speed1);
  Orbit.Turns = TruncToInt32(speed2);
  Orbit.Counter = 0;
  Ball.HopCount = TruncToInt32(speed1);
  Ball.Damping = speed2;
  Lissajous.FrequencyY = speed1;
  Lissajous.FrequencyX = speed2;
  Lissajous.CounterStep = TruncToInt32(speed3);
  Sweep.StepSize = Glide.StepSize = TruncToInt32(speed1);
}

void TMotion::SetFlags(bool flag1, bool flag2, bool flag3) {
  Orbit.Spiral = Ball.LeftToRight = Sweep.Forward = flag1;
  Sweep.Rebound = flag2;
  Sweep.Horizontal = flag3;
}

// Needs SetArea, SetObjectSize and SetFlags first; a later change to any of them leaves the slope
// and end points stale.
void TMotion::SetLine(int32_t a, int32_t b) {
  TSweepMotion& m = Sweep;
  if (m.Horizontal) {
    m.X1 = 0;
    m.X2 = m.AreaWidth;
    m.Y1 = a;
    m.Y2 = b;
    m.Slope = Slope(int64_t{m.Y2} - m.Y1, int64_t{m.X2} - m.X1);
    // The start lies one object width before the edge, still on the line. Area width 800, object
    // width 100, a 0 and b 400 give slope 0.5, start (-100, -50) and end (700, 350).
    m.XStart = Add(m.X1, Neg(m.ObjectWidth));
    m.XEnd = Add(m.X2, Neg(m.ObjectWidth));
    m.YStart = TruncToInt32(m.Y1 - double(m.ObjectWidth) * m.Slope);
    m.YEnd = TruncToInt32(m.Y2 - double(m.ObjectWidth) * m.Slope);
  } else {
    m.X1 = a;
    m.X2 = b;
    m.Y1 = 0;
    m.Y2 = m.AreaHeight;
    m.Slope = Slope(int64_t{m.X2} - m.X1, int64_t{m.Y2} - m.Y1);
    m.XStart = TruncToInt32(m.X1 - double(m.ObjectHeight) * m.Slope);
    m.XEnd = TruncToInt32(m.X2 - double(m.ObjectHeight) * m.Slope);
    m.YStart = Add(m.Y1, Neg(m.ObjectHeight));
    m.YEnd = Add(m.Y2, Neg(m.ObjectHeight));
  }
  if (m.Forward) {
    m.CurrentX = static_cast<float>(m.XStart);
    m.CurrentY = static_cast<float>(m.YStart);
  } else {
    m.CurrentX = static_cast<float>(m.X2);
    m.CurrentY = static_cast<float>(m.Y2);
  }
}

void TMotion::SetPath(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  TGlideMotion& m = Glide;
  m.X1 = x1;
  m.Y1 = y1;
  m.X2 = x2;
  m.Y2 = y2;
  m.X = x1;
  m.Y = y1;
  m.CurrentX = static_cast<float>(x1);
  m.CurrentY = static_cast<float>(y1);
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dy = int64_t{y2} - y1;
  // Dividing by the larger distance makes that axis 1 or -1: from (0, 0) to (400, 100) the
  // direction is (1, 0.25).
  const int64_t larger = std::max(std::llabs(dx), std::llabs(dy));
  m.DirX = larger == 0 ? 0.0f : static_cast<float>(double(dx) / double(larger));
  m.DirY = larger == 0 ? 0.0f : static_cast<float>(double(dy) / double(larger));
}

namespace {

// Advances one motion and hands its position on as the object's.
template <typename Motion>
void StepAndTake(Motion& motion, void (*step)(Motion&), int32_t& x, int32_t& y) {
  step(motion);
  x = motion.X;
  y = motion.Y;
}

}  // namespace

// Each motion keeps its own position, so after a mode change the object jumps to wherever the new
// path stands.
void TMotion::Step() {
  switch (Mode) {
    case mmBounce: StepAndTake(Bounce, &StepBounce, X, Y); break;
    case mmOrbit: StepAndTake(Orbit, &StepOrbit, X, Y); break;
    case mmBall: StepAndTake(Ball, &StepBall, X, Y); break;
    case mmLissajous: StepAndTake(Lissajous, &StepLissajous, X, Y); break;
    case mmSweep: StepAndTake(Sweep, &StepSweep, X, Y); break;
    case mmGlide: StepAndTake(Glide, &StepGlide, X, Y); break;
    default: break;
  }
}
