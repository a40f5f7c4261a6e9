#pragma once
// TMotion moves a rectangular object (a logo box, the video panel) over a
// rectangular area, one tick at a time, along one of six paths. Each Step
// advances only the selected motion and copies its position to X, Y (the
// object's top-left corner). Nothing is drawn; the caller reads X and Y.
//
// Numbers: positions, sizes and counters are int32, fractional state is
// float32 (products and quotients are formed in double and rounded to float
// when stored), pi is 3.1415927, float-to-int conversion truncates toward
// zero and integer division truncates toward zero.
//
// Defined results where the arithmetic would otherwise fail:
// - An orbit with Spiral on and Turns 0 would have a period of 0: it runs
//   as the plain orbit (period 721, full radii).
// - A ball with HopCount 0 would divide its run's width by 0: it runs as a
//   ball with one hop.
// - A ball with Damping 0 would divide its hop height by 0: it runs without
//   damping (every hop as high and as quick as the drop).
// - A float that does not fit int32 converts to the nearest int32 bound
//   (NaN to 0) instead of being undefined.
// - Counters and positions that would overflow int32 wrap around instead of
//   being undefined.
//
// Main thread only (in practice: whoever owns it). A tick allocates nothing
// and costs at most one cosine and one sine.

#include <cstdint>

// The motion modes; any other value means no motion.
enum TMotionMode : int32_t {
  mmNone = 0,
  mmBounce = 1,
  mmOrbit = 2,
  mmBall = 3,
  mmLissajous = 4,
  mmSweep = 5,
  mmGlide = 6,
};

struct TBounceMotion {
  int32_t DX = 1, DY = 1;  // pixels per tick; the sign is the direction
  int32_t X = 0, Y = 0;
  int32_t AreaWidth = 100, AreaHeight = 100;
  int32_t ObjectWidth = 0, ObjectHeight = 0;
};

struct TOrbitMotion {
  bool Spiral = false;  // the radii shrink over Turns laps
  int32_t X = 0, Y = 0;
  int32_t AreaWidth = 100, AreaHeight = 100;
  int32_t CentreX = 50, CentreY = 50;
  int32_t ObjectWidth = 0, ObjectHeight = 0;
  int32_t AngleStep = 1;  // counter increase per tick, in half-degrees
  int32_t RadiusX = 50, RadiusY = 50;
  int32_t Turns = 0;
  int32_t Counter = 0;    // angle in half-degrees
  float Period = 721.0f;  // counter value at which the path starts over
  float CurrentRadiusX = 0, CurrentRadiusY = 0;
};

struct TLissajousMotion {
  int32_t RadiusX = 50, RadiusY = 50;
  int32_t X = 0, Y = 0;
  int32_t AreaWidth = 100, AreaHeight = 100;
  int32_t CentreX = 50, CentreY = 50;
  int32_t ObjectWidth = 0, ObjectHeight = 0;
  int32_t CounterStep = 1;
  float FrequencyY = 1.0f;
  float FrequencyX = 2.0f;
  int32_t Counter = 0;  // half-degrees; starts over at 7200
};

struct TBallMotion {
  int32_t Floor = 300;
  float AreaWidthF = 300.0f;
  int32_t ObjectHeight = 0;
  int32_t ObjectWidth = 0;
  int32_t DropHeight = 300;
  int32_t HopCount = 4;
  float Damping = 2.0f;
  int32_t X = 0, Y = 0;
  bool LeftToRight = true;
  float XPos = 0;
  float XStep = 0;
  float AngleStep = 1.0f;  // degrees per tick
  int32_t Hop = 0;
  float Angle = 90.0f;     // phase of the current hop in degrees
  int32_t Amplitude = 0;   // current hop height, negative upward
};

struct TSweepMotion {
  int32_t StepSize = 1;
  int32_t X = 0, Y = 0;
  int32_t AreaWidth = 100, AreaHeight = 100;
  int32_t ObjectWidth = 0, ObjectHeight = 0;
  bool Forward = true;
  bool Rebound = false;
  float CurrentY = 0, CurrentX = 0;
  float Slope = 0;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  int32_t XStart = 0, YStart = 0, XEnd = 0, YEnd = 0;
  bool Horizontal = true;
};

struct TGlideMotion {
  int32_t StepSize = 2;
  int32_t X = 0, Y = 0;
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  float CurrentX = 0, CurrentY = 0;
  float DirX = 0, DirY = 0;
};

class TMotion {
 public:
  int32_t X = 0, Y = 0;
  TBounceMotion Bounce;
  TOrbitMotion Orbit;
  TLissajousMotion Lissajous;
  TBallMotion Ball;
  TSweepMotion Sweep;
  TGlideMotion Glide;
  int32_t Mode = mmNone;

  // Area of the bounce, orbit, Lissajous and sweep (centres = size div 2);
  // the ball's width, floor and drop height. The glide takes nothing.
  void SetArea(int32_t width, int32_t height);
  // Object size of every motion but the glide.
  void SetObjectSize(int32_t width, int32_t height);
  void SetMode(int32_t mode) { Mode = mode; }
  // Radii of the orbit (also its current radii) and the Lissajous figure.
  void SetRadii(int32_t radiusX, int32_t radiusY);
  // Bounce: |DX|, |DY| keeping the directions; orbit: AngleStep, Turns
  // (and Counter 0); ball: HopCount, Damping; Lissajous: FrequencyY,
  // FrequencyX, CounterStep; sweep and glide: StepSize.
  void SetSpeeds(float speed1, float speed2, float speed3);
  // Orbit.Spiral, Ball.LeftToRight, Sweep.Forward = flag1; Sweep.Rebound =
  // flag2; Sweep.Horizontal = flag3.
  void SetFlags(bool flag1, bool flag2, bool flag3);
  // Prepares the sweep from the area, the object size and the Forward and
  // Horizontal flags as they stand now; a and b are the line's cross-axis
  // coordinates at the two area edges.
  void SetLine(int32_t a, int32_t b);
  // Gives the glide its start and end point and puts it at the start. The
  // axis with the larger distance moves one unit per unit of StepSize, the
  // other in proportion. The glide stops when X reaches x2 or Y reaches y2
  // exactly; a StepSize that does not divide the larger distance runs past
  // the end. The engine itself never calls this: its glides rest at (0, 0).
  void SetPath(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  // Advances the selected motion by one tick; other modes change nothing.
  void Step();
};
