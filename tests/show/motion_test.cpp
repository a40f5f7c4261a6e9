// TMotion: positions that pin each of the six motions down.

#include "show/motion.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<int32_t, int32_t>;

// A motion set up as a logo is: area, object, mode, radii, speeds, flags.
TMotion Make(int32_t mode, float s1, float s2, float s3, bool f1 = true, bool f2 = false,
             bool f3 = true) {
  TMotion m;
  m.SetArea(800, 600);
  m.SetObjectSize(160, 50);
  m.SetMode(mode);
  m.SetRadii(100, 50);
  m.SetSpeeds(s1, s2, s3);
  m.SetFlags(f1, f2, f3);
  return m;
}

// The positions after each of n steps.
std::vector<Point> Steps(TMotion& m, int n) {
  std::vector<Point> path;
  for (int i = 0; i < n; ++i) {
    m.Step();
    path.emplace_back(m.X, m.Y);
  }
  return path;
}

TEST(Motion, StartsWithTheInitialValues) {
  TMotion m;
  EXPECT_EQ(m.Mode, mmNone);
  EXPECT_EQ(m.Bounce.DX, 1);
  EXPECT_EQ(m.Bounce.AreaWidth, 100);
  EXPECT_EQ(m.Orbit.CentreX, 50);
  EXPECT_EQ(m.Orbit.Period, 721.0f);
  EXPECT_EQ(m.Orbit.RadiusX, 50);
  EXPECT_EQ(m.Lissajous.FrequencyX, 2.0f);
  EXPECT_EQ(m.Lissajous.FrequencyY, 1.0f);
  EXPECT_EQ(m.Ball.Floor, 300);
  EXPECT_EQ(m.Ball.HopCount, 4);
  EXPECT_EQ(m.Ball.Damping, 2.0f);
  EXPECT_EQ(m.Ball.Angle, 90.0f);
  EXPECT_TRUE(m.Ball.LeftToRight);
  EXPECT_TRUE(m.Sweep.Forward);
  EXPECT_TRUE(m.Sweep.Horizontal);
  EXPECT_FALSE(m.Sweep.Rebound);
  EXPECT_EQ(m.Glide.StepSize, 2);
}

TEST(Motion, SetUpOperationsFillEachMotion) {
  TMotion m;
  m.SetArea(801, 601);
  m.SetObjectSize(30, 20);
  EXPECT_EQ(m.Orbit.CentreX, 400);
  EXPECT_EQ(m.Lissajous.CentreY, 300);
  EXPECT_EQ(m.Sweep.AreaWidth, 801);
  EXPECT_EQ(m.Ball.AreaWidthF, 801.0f);
  EXPECT_EQ(m.Ball.Floor, 601);
  EXPECT_EQ(m.Ball.DropHeight, 601);
  EXPECT_EQ(m.Ball.ObjectWidth, 30);
  EXPECT_EQ(m.Bounce.ObjectHeight, 20);
  m.SetRadii(70, 40);
  EXPECT_EQ(m.Orbit.CurrentRadiusX, 70.0f);
  EXPECT_EQ(m.Lissajous.RadiusY, 40);
  m.Bounce.DY = -1;
  m.Orbit.Counter = 99;
  m.SetSpeeds(3.9f, 2.5f, 7.2f);
  EXPECT_EQ(m.Bounce.DX, 3);
  EXPECT_EQ(m.Bounce.DY, -2);  // the direction stays
  EXPECT_EQ(m.Orbit.AngleStep, 3);
  EXPECT_EQ(m.Orbit.Turns, 2);
  EXPECT_EQ(m.Orbit.Counter, 0);
  EXPECT_EQ(m.Ball.HopCount, 3);
  EXPECT_EQ(m.Ball.Damping, 2.5f);
  EXPECT_EQ(m.Lissajous.FrequencyY, 3.9f);
  EXPECT_EQ(m.Lissajous.FrequencyX, 2.5f);
  EXPECT_EQ(m.Lissajous.CounterStep, 7);
  EXPECT_EQ(m.Sweep.StepSize, 3);
  EXPECT_EQ(m.Glide.StepSize, 3);
  m.SetFlags(false, true, false);
  EXPECT_FALSE(m.Orbit.Spiral);
  EXPECT_FALSE(m.Ball.LeftToRight);
  EXPECT_FALSE(m.Sweep.Forward);
  EXPECT_TRUE(m.Sweep.Rebound);
  EXPECT_FALSE(m.Sweep.Horizontal);
}

TEST(Motion, ModesOutsideOneToSixNeverMove) {
  for (int32_t mode : {0, 7, -1, 1000}) {
    TMotion m = Make(mode, 5, 5, 5);
    for (const Point& p : Steps(m, 50)) EXPECT_EQ(p, Point(0, 0)) << "mode " << mode;
  }
}

TEST(Motion, UnselectedMotionsDoNotChange) {
  TMotion m = Make(mmBounce, 2, 2, 1);
  Steps(m, 10);
  EXPECT_EQ(m.Orbit.Counter, 0);
  EXPECT_EQ(m.Ball.Angle, 90.0f);
  EXPECT_EQ(m.Lissajous.Counter, 0);
}

TEST(Bounce, ReversesOnePastTheEdgeAndComesBack) {
  TMotion m = Make(mmBounce, 3, 1, 0);
  m.Bounce.X = 1;
  m.Bounce.DX = -3;
  m.Step();
  EXPECT_EQ(m.X, -2);
  EXPECT_EQ(m.Bounce.DX, 3);
  m.Step();
  EXPECT_EQ(m.X, 1);
  // The far edge: 800 - 160 = 640.
  m.Bounce.X = 639;
  m.Step();
  EXPECT_EQ(m.X, 642);
  EXPECT_EQ(m.Bounce.DX, -3);
}

TEST(Bounce, StartsInTheTopLeftCornerMovingDownRight) {
  TMotion m = Make(mmBounce, 2, 1, 0);
  EXPECT_EQ(Steps(m, 3), (std::vector<Point>{{2, 1}, {4, 2}, {6, 3}}));
}

TEST(Bounce, ObjectWiderThanTheAreaIsReversedTwiceAndKeepsItsDirection) {
  TMotion m;
  m.SetArea(100, 100);
  m.SetObjectSize(150, 10);
  m.SetMode(mmBounce);
  m.Bounce.DX = -1;
  EXPECT_EQ(Steps(m, 3), (std::vector<Point>{{-1, 1}, {-2, 2}, {-3, 3}}));
  EXPECT_EQ(m.Bounce.DX, -1);
}

TEST(Orbit, StartsAtTheRightMostPointAndRunsClockwise) {
  TMotion m = Make(mmOrbit, 1, 0, 0, false);
  const auto path = Steps(m, 721);
  EXPECT_EQ(path[0], Point(420, 275));    // counter 1, angle 0
  EXPECT_EQ(path[1], Point(419, 275));    // 1 degree: truncated
  EXPECT_EQ(path[359], Point(220, 274));  // 180 degrees of pi = 3.1415927
  EXPECT_EQ(path[719], Point(419, 275));  // counter 720
  EXPECT_EQ(path[720], Point(420, 275));  // counter 721: starts over at 0
  EXPECT_EQ(m.Orbit.Counter, 0);
  // Clockwise on the screen: a quarter lap later the object is below.
  EXPECT_GT(path[200].second, 300);
}

TEST(Orbit, SpiralShrinksOverItsTurnsAndRestartsWithFullRadii) {
  TMotion m = Make(mmOrbit, 1, 2, 0, true);
  const auto path = Steps(m, 1442);
  EXPECT_FLOAT_EQ(m.Orbit.Period, 1442.0f);
  EXPECT_EQ(path[1440], Point(320, 275));  // radii about 0 at the centre
  EXPECT_EQ(path[1441], Point(420, 275));  // full radii, angle 0
  EXPECT_EQ(m.Orbit.CurrentRadiusX, 100.0f);
  m.Step();
  EXPECT_NEAR(m.Orbit.CurrentRadiusX, 100.0f - 100.0f / 1442, 1e-3);
}

TEST(Orbit, SpiralOfZeroTurnsRunsAsThePlainOrbit) {
  TMotion spiral = Make(mmOrbit, 1, 0, 0, true);
  TMotion plain = Make(mmOrbit, 1, 0, 0, false);
  EXPECT_EQ(Steps(spiral, 1500), Steps(plain, 1500));
  EXPECT_EQ(spiral.Orbit.CurrentRadiusX, 100.0f);
  EXPECT_EQ(spiral.Orbit.Period, 721.0f);
}

// The hops of one ball run: the lowest y (highest point) of each hop.
struct BallRun {
  std::vector<Point> path;
  std::vector<int32_t> apexes;  // after the drop
};

BallRun RunBall(TMotion& m, int steps) {
  BallRun r;
  int32_t apex = INT32_MAX;
  int lastHop = 0;
  for (int i = 0; i < steps; ++i) {
    m.Step();
    r.path.emplace_back(m.X, m.Y);
    if (m.Ball.Hop != lastHop) {  // a hop (or the drop) just ended
      if (lastHop > 0) r.apexes.push_back(apex);
      apex = INT32_MAX;
      lastHop = m.Ball.Hop;
    } else if (lastHop > 0) {
      apex = std::min(apex, m.Y);
    }
  }
  return r;
}

TEST(Ball, DropsThenHopsLowerAndRestartsAtTheLeft) {
  TMotion m;
  m.SetArea(800, 600);
  m.SetObjectSize(50, 50);
  m.SetMode(mmBall);
  m.SetSpeeds(4, 2, 0);
  // 90 ticks of drop, then hops of 90, 45, 23 and 12 ticks.
  const BallRun r = RunBall(m, 261);
  // The drop starts with the bottom edge on the area's top edge (cos of
  // 180 degrees of pi = 3.1415927 is a hair above -1, truncated toward 0).
  EXPECT_EQ(r.path[0], Point(0, -49));
  EXPECT_EQ(r.path[90].second, 550);  // on the floor
  const int32_t floorY = 550;
  ASSERT_EQ(r.apexes.size(), 4u);
  EXPECT_EQ(floorY - r.apexes[0], 300);
  EXPECT_EQ(floorY - r.apexes[1], 150);
  EXPECT_EQ(floorY - r.apexes[2], 75);
  EXPECT_EQ(floorY - r.apexes[3], 37);
  EXPECT_GT(r.path[259].first, 780);  // the run crossed the area
  EXPECT_EQ(r.path[260], Point(0, -49));  // a new run
}

TEST(Ball, FirstStepSetsTheRunsHorizontalStep) {
  TMotion m = Make(mmBall, 4, 2, 0);
  m.Step();
  EXPECT_FLOAT_EQ(m.Ball.XStep, 800.0f / 720);
}

TEST(Ball, RightToLeftStartsWithTheRightEdgeOnTheAreaEdge) {
  TMotion m;
  m.SetArea(800, 600);
  m.SetObjectSize(50, 50);
  m.SetMode(mmBall);
  m.SetFlags(false, false, false);
  m.Step();
  EXPECT_EQ(Point(m.X, m.Y), Point(750, -49));
}

TEST(Ball, ZeroHopsRunsAsOneHop) {
  TMotion zero = Make(mmBall, 0, 2, 0);
  TMotion one = Make(mmBall, 1, 2, 0);
  zero.Step();
  EXPECT_FLOAT_EQ(zero.Ball.XStep, 800.0f / 180);
  one.Step();
  const auto path = Steps(zero, 400);
  EXPECT_EQ(path, Steps(one, 400));
  EXPECT_EQ(path[179], Point(0, -49));  // the drop and one hop, then a new run
}

TEST(Ball, ZeroDampingRunsUndamped) {
  TMotion zero = Make(mmBall, 4, 0, 0);
  TMotion undamped = Make(mmBall, 4, 1, 0);
  const auto path = Steps(zero, 1000);
  EXPECT_EQ(path, Steps(undamped, 1000));
  int32_t top = INT32_MAX;
  for (size_t i = 100; i < 250; ++i) top = std::min(top, path[i].second);
  EXPECT_EQ(top, -49);  // every hop as high as the drop
}

TEST(Lissajous, TwoHorizontalSwingsPerVerticalOneAndClosesAtTheWrap) {
  TMotion m;
  m.SetArea(800, 600);
  m.SetMode(mmLissajous);
  m.SetRadii(100, 50);
  m.SetSpeeds(0.1f, 0.2f, 1);
  const auto path = Steps(m, 14400);
  EXPECT_EQ(path[0], Point(500, 300));
  // Counter 1800: 900 degrees of base angle, x at 180, y at 90 degrees.
  EXPECT_NEAR(path[1799].first, 300, 1);
  EXPECT_NEAR(path[1799].second, 350, 1);
  // Counter 3600: x back at the right, y back at the centre.
  EXPECT_NEAR(path[3599].first, 500, 1);
  EXPECT_NEAR(path[3599].second, 300, 1);
  EXPECT_EQ(path[7199], Point(500, 300));  // the counter wrapped to 0
  for (size_t i = 0; i < 7200; ++i) ASSERT_EQ(path[i], path[i + 7200]) << i;
}

TEST(Sweep, CrossesTheAreaAndWrapsWithoutRebound) {
  TMotion m = Make(mmSweep, 1, 0, 0, true, false, true);
  m.SetLine(100, 100);
  const auto path = Steps(m, 961);
  EXPECT_EQ(path[0], Point(-159, 100));
  EXPECT_EQ(path[958], Point(799, 100));
  EXPECT_EQ(path[959], Point(-160, 100));  // back at the start
  EXPECT_EQ(path[960], Point(-159, 100));
}

TEST(Sweep, ReboundTurnsAtBothEdges) {
  TMotion m = Make(mmSweep, 1, 0, 0, true, true, true);
  m.SetLine(100, 100);
  const auto path = Steps(m, 1444);
  EXPECT_EQ(path[799].first, 640);
  EXPECT_EQ(path[800].first, 641);  // its right side past the right edge
  EXPECT_EQ(path[801].first, 640);
  EXPECT_EQ(path[1442].first, -1);  // its left side past the left edge
  EXPECT_EQ(path[1443].first, 0);
}

TEST(Sweep, BackwardStartsBeyondTheFarEdgeAndWrapsThere) {
  TMotion m = Make(mmSweep, 1, 0, 0, false, false, true);
  m.SetLine(100, 100);
  const auto path = Steps(m, 961);
  EXPECT_EQ(path[0], Point(799, 100));
  EXPECT_EQ(path[958], Point(-159, 100));
  EXPECT_EQ(path[959], Point(800, 100));
}

TEST(Sweep, VerticalFollowsTheSlopedLine) {
  TMotion m = Make(mmSweep, 1, 0, 0, true, false, false);
  m.SetLine(100, 400);  // x 100 at the top edge, 400 at the bottom
  EXPECT_FLOAT_EQ(m.Sweep.Slope, 0.5f);
  EXPECT_EQ(m.Sweep.XStart, 75);
  EXPECT_EQ(m.Sweep.YStart, -50);
  const auto path = Steps(m, 650);
  EXPECT_EQ(path[0], Point(75, -49));
  EXPECT_EQ(path[1], Point(76, -48));
  EXPECT_EQ(path[648], Point(399, 599));
  EXPECT_EQ(path[649], Point(75, -50));
}

TEST(Sweep, AreaOfZeroHeightGivesAFlatLine) {
  TMotion m;
  m.SetArea(800, 0);
  m.SetFlags(true, false, false);
  m.SetLine(10, 20);
  EXPECT_EQ(m.Sweep.Slope, 0.0f);
}

TEST(Glide, RestsAtTheOriginAsTheEngineSetsItUp) {
  TMotion m = Make(mmGlide, 5, 5, 5);
  m.SetLine(0, 0);
  for (const Point& p : Steps(m, 100)) EXPECT_EQ(p, Point(0, 0));
}

TEST(Glide, PathMovesTowardsItsEndAndStopsThere) {
  TMotion m;
  m.SetMode(mmGlide);
  m.SetPath(10, 20, 110, 70);
  EXPECT_EQ(m.Glide.DirX, 1.0f);
  EXPECT_EQ(m.Glide.DirY, 0.5f);
  const auto path = Steps(m, 60);
  EXPECT_EQ(path[0], Point(12, 21));
  EXPECT_EQ(path[24], Point(60, 45));
  EXPECT_EQ(path[49], Point(110, 70));
  EXPECT_EQ(path[59], Point(110, 70));
}

TEST(Glide, StepThatDoesNotDivideTheDistanceRunsPast) {
  TMotion m;
  m.SetMode(mmGlide);
  m.SetSpeeds(3, 0, 0);
  m.SetPath(0, 0, -100, 10);
  EXPECT_EQ(m.Glide.DirX, -1.0f);
  const auto path = Steps(m, 40);
  EXPECT_EQ(path[0], Point(-3, 0));
  EXPECT_LT(path[39].first, -100);
}

TEST(Motion, OutOfRangeFloatsBecomeTheInt32Bounds) {
  TMotion m = Make(mmLissajous, 1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f);
  EXPECT_EQ(m.Bounce.DX, INT32_MAX);
  EXPECT_EQ(m.Bounce.DY, 0);
  EXPECT_EQ(m.Orbit.AngleStep, INT32_MAX);
  EXPECT_EQ(m.Lissajous.CounterStep, INT32_MIN);
  Steps(m, 3);  // the counter wraps instead of overflowing
  EXPECT_LT(m.Lissajous.Counter, 7200);
  m.SetMode(mmBounce);
  Steps(m, 3);
  m.SetMode(mmOrbit);
  Steps(m, 3);
  EXPECT_EQ(m.Orbit.Counter, 0);
  m.SetMode(mmBall);
  m.Ball.Damping = 1e-30f;  // the hop height would not fit an int32
  for (int i = 0; i < 400; ++i) m.Step();
  EXPECT_EQ(m.Ball.Amplitude, INT32_MIN);
}

}  // namespace
