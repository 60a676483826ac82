// The scalar helpers: the critically damped smoothing and approximate float equality.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Math.h"

namespace korva {
namespace {

TEST(MathfTest, SmoothDampSettlesOnTheTargetWithoutPassingIt) {
  float value = 100, velocity = 0;
  float previous = value;
  int frames = 0;
  // Smoothing time 0.5 s in 50 frames a second: most of the way in about that time, all of it later.
  for (; frames < 200 && value != 0; ++frames) {
    value = Mathf::SmoothDamp(value, 0, velocity, 0.5f, Mathf::kInfinity, 0.02f);
    ASSERT_LE(value, previous);
    ASSERT_GE(value, 0) << "never past the target";
    previous = value;
    if (frames == 24) {
      EXPECT_LT(value, 50) << "half a second in";
    }
  }
  EXPECT_LT(std::fabs(value), 1e-3f);

  float still = 7, v = 3;
  EXPECT_EQ(Mathf::SmoothDamp(still, 0, v, 0.5f, Mathf::kInfinity, 0), 7) << "no time, no change";
  EXPECT_EQ(v, 3);

  // A speed limit of 10 units a second: one second covers about 10 of the 100 units.
  value = 100, velocity = 0;
  for (int i = 0; i < 50; ++i) value = Mathf::SmoothDamp(value, 0, velocity, 0.5f, 10, 0.02f);
  EXPECT_NEAR(value, 90, 1.5);
}

TEST(MathfTest, ApproximatelyAllowsTheRoundingOfTheLargerValue) {
  struct Case {
    float a, b;
    bool same;
  };
  const Case cases[] = {
      {1, 1, true},       {1, 1.0000001f, true},     {1, 1.00001f, false},    {0, 0, true},
      {0, 1e-30f, false}, {1e6f, 1e6f + 0.5f, true}, {1e6f, 1e6f + 2, false}, {-3, 3, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace korva
