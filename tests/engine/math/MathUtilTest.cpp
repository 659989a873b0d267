// Scalar helpers: clamp, repeat, angles, move towards, smooth damp, float text.
#include "engine/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;

namespace {

TEST(MathUtil, ClampIncludingMinAboveMax) {
  struct Case {
    float v, lo, hi, expected;
  };
  const std::vector<Case> cases = {
      {5, 0, 10, 5},     {-1, 0, 10, 0},    {11, 0, 10, 10},  {0, 0, 10, 0},   {10, 0, 10, 10},
      // lo > hi: below lo gives lo, everything else gives hi.
      {-5, 10, 0, 10},   {5, 10, 0, 10},    {15, 10, 0, 0},   {10, 10, 0, 0},  {9.99f, 10, 0, 10}, {0, 10, 0, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clamp(c.v, c.lo, c.hi), c.expected) << "clamp(" << c.v << ", " << c.lo << ", " << c.hi << ")";
  }
  struct IntCase {
    int v, lo, hi, expected;
  };
  const std::vector<IntCase> ints = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10},
                                     {-7, 10, 0, 10}, {7, 10, 0, 10}, {10, 10, 0, 0}, {12, 10, 0, 0}};
  for (const IntCase& c : ints)
    EXPECT_EQ(clamp(c.v, c.lo, c.hi), c.expected) << "clamp(" << c.v << ", " << c.lo << ", " << c.hi << ")";
  EXPECT_EQ(clamp01(-0.5f), 0.0f);
  EXPECT_EQ(clamp01(1.5f), 1.0f);
  EXPECT_EQ(clamp01(0.25f), 0.25f);
}

TEST(MathUtil, LerpAndInverseLerpClampT) {
  EXPECT_FLOAT_EQ(lerp(2, 4, 0.5f), 3);
  EXPECT_FLOAT_EQ(lerp(2, 4, 1.5f), 4);
  EXPECT_FLOAT_EQ(lerp(2, 4, -0.5f), 2);
  EXPECT_FLOAT_EQ(lerpUnclamped(2, 4, 1.5f), 5);
  EXPECT_FLOAT_EQ(inverseLerp(2, 4, 3), 0.5f);
  EXPECT_FLOAT_EQ(inverseLerp(2, 4, 10), 1);
  EXPECT_FLOAT_EQ(inverseLerp(4, 2, 3.5f), 0.25f);
  EXPECT_FLOAT_EQ(inverseLerp(3, 3, 7), 0);
}

TEST(MathUtil, RepeatWrapsIntoHalfOpenRange) {
  struct Case {
    float t, length, expected;
  };
  const std::vector<Case> cases = {
      {5, 3, 2},      {-1, 3, 2},          {3, 3, 0},       {0, 3, 0},         {7.5f, 2.5f, 0},
      {-7.5f, 2.5f, 0}, {370, 360, 10},    {-10, 360, 350}, {720, 360, 0},     {1.25f, 1, 0.25f},
      // A tiny negative t lands a rounding step below length; the result must still be < length.
      {-1e-7f, 360, 0}, {-1e-9f, 1, 0},
  };
  for (const Case& c : cases) {
    const float r = repeat(c.t, c.length);
    EXPECT_NEAR(r, c.expected, 1e-4f) << "repeat(" << c.t << ", " << c.length << ")";
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, c.length) << "repeat(" << c.t << ", " << c.length << ")";
  }
  EXPECT_FLOAT_EQ(pingPong(1, 2), 1);
  EXPECT_FLOAT_EQ(pingPong(3, 2), 1);
  EXPECT_FLOAT_EQ(pingPong(4, 2), 0);
  EXPECT_FLOAT_EQ(pingPong(5, 2), 1);
  EXPECT_FLOAT_EQ(pingPong(2, 2), 2);
}

TEST(MathUtil, DeltaAngleIsShortestSignedDifference) {
  struct Case {
    float a, b, expected;
  };
  const std::vector<Case> cases = {
      {0, 90, 90},    {90, 0, -90},   {350, 10, 20},  {10, 350, -20}, {0, 180, 180}, {0, -180, 180},
      {0, 540, 180},  {720, 45, 45},  {0, 270, -90},  {-90, 90, 180}, {45, 45, 0},   {1080, -1080, 0},
  };
  for (const Case& c : cases) {
    const float d = deltaAngle(c.a, c.b);
    EXPECT_NEAR(d, c.expected, 1e-4f) << "deltaAngle(" << c.a << ", " << c.b << ")";
    EXPECT_GT(d, -180.0f);
    EXPECT_LE(d, 180.0f);
  }
  EXPECT_NEAR(lerpAngle(350, 10, 0.5f), 360, 1e-4f);
  EXPECT_NEAR(lerpAngle(350, 10, 2.0f), 370, 1e-4f);
}

TEST(MathUtil, MoveTowards) {
  struct Case {
    float from, to, maxDelta, expected;
  };
  const std::vector<Case> cases = {
      {0, 10, 3, 3}, {0, 10, 20, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {0, -10, 4, -4}, {-2, 2, 4, 2},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(moveTowards(c.from, c.to, c.maxDelta), c.expected)
        << "moveTowards(" << c.from << ", " << c.to << ", " << c.maxDelta << ")";
  // The angular variant goes the short way round and lands on the target exactly.
  EXPECT_NEAR(moveTowardsAngle(350, 10, 5), 355, 1e-4f);
  EXPECT_NEAR(moveTowardsAngle(10, 350, 30), 350, 1e-4f);
  EXPECT_NEAR(moveTowardsAngle(10, 350, 5), 5, 1e-4f);
}

TEST(MathUtil, SmoothDampByHandAndAgainstTheCriticallyDampedSpring) {
  // One step by hand: smoothTime 1, dt 0.1: omega 2, e = 0.8189472, v' = 4e, out = 10 - 12e.
  float v = 0;
  EXPECT_NEAR(smoothDamp(0, 10, v, 1.0f, 1e9f, 0.1f), 0.1726341f, 1e-5f);
  EXPECT_NEAR(v, 3.2757886f, 1e-5f);

  // Speed limit: the change is clamped to maxSpeed * smoothTime = 5 first;
  // temp = -1, v' = 2e = 1.6378943, out = 5 - 6e = 0.0863170.
  v = 0;
  EXPECT_NEAR(smoothDamp(0, 100, v, 1.0f, 5.0f, 0.1f), 0.0863170f, 1e-5f);
  EXPECT_NEAR(v, 1.6378943f, 1e-5f);

  // Many small steps follow x(t) = target + (c + (v0 + w c) t) e^{-w t}, w = 2 / smoothTime,
  // c = x0 - target: the critically damped spring integrated exactly.
  struct Case {
    float smoothTime, x0, target, v0;
  };
  const std::vector<Case> cases = {{0.5f, 0, 10, 0}, {0.25f, 3, -1, 2}, {1.0f, -4, 4, -3}};
  for (const Case& c : cases) {
    float x = c.x0, vel = c.v0;
    const float dt = 0.002f, w = 2.0f / c.smoothTime, c0 = c.x0 - c.target;
    for (int i = 1; i <= 1000; ++i) {
      x = smoothDamp(x, c.target, vel, c.smoothTime, 1e9f, dt);
      if (i % 100 == 0) {
        const float t = dt * static_cast<float>(i);
        const float exact = c.target + (c0 + (c.v0 + w * c0) * t) * std::exp(-w * t);
        EXPECT_NEAR(x, exact, 2e-3f * std::fabs(c0)) << "smoothTime " << c.smoothTime << " at t=" << t;
      }
    }
  }

  // With a speed limit the velocity stays under it on the whole way.
  float x = 0;
  v = 0;
  for (int i = 0; i < 500; ++i) {
    x = smoothDamp(x, 100, v, 0.5f, 5.0f, 0.02f);
    EXPECT_LE(v, 5.0f + 1e-3f);
  }
  EXPECT_GT(x, 40.0f);  // about 5 m/s for 10 s

  // A step that would overshoot lands on the target with zero velocity.
  v = 100;
  EXPECT_FLOAT_EQ(smoothDamp(0, 1, v, 0.1f, 1e9f, 0.1f), 1.0f);
  EXPECT_FLOAT_EQ(v, 0.0f);
  // Zero dt leaves the value alone.
  v = 3;
  EXPECT_FLOAT_EQ(smoothDamp(2, 8, v, 0.3f, 100.0f, 0.0f), 2.0f);
}

TEST(MathUtil, FormatFloat) {
  struct Case {
    float v;
    const char* text;
  };
  const std::vector<Case> cases = {
      {1.9f, "1.9"},          {0.45f, "0.45"},       {-3.0f, "-3"},         {0.0f, "0"},
      {-0.0f, "0"},           {100.0f, "100"},       {1.5f, "1.5"},         {0.1f, "0.1"},
      {-0.25f, "-0.25"},      {1.0f / 3.0f, "0.3333333"}, {2.0f / 3.0f, "0.6666667"},
      {1234567.0f, "1234567"}, {123.456789f, "123.4568"},  {0.001f, "0.001"},
      {1e-7f, "1e-07"},       {10.5f, "10.5"},       {90.0f, "90"},        {359.99f, "359.99"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatFloat(c.v), c.text) << "value " << c.v;

  // Every text has at most 7 significant digits, no trailing zeros after a decimal point and
  // reads back within the 7-digit rounding.
  const std::vector<float> values = {3.14159265f, -2.7182818f, 1e10f, 12345678.0f, 0.000123456789f, 42.0f,
                                     9.999999e-5f, 0.5f,        -1e-20f};
  for (float v : values) {
    const std::string s = formatFloat(v);
    const std::string mantissa = s.substr(0, s.find_first_of("eE"));
    int digits = 0;
    bool leading = true;
    for (char ch : mantissa) {
      if (!std::isdigit(static_cast<unsigned char>(ch))) continue;
      if (leading && ch == '0') continue;
      leading = false;
      ++digits;
    }
    EXPECT_LE(digits, 7) << s;
    if (mantissa.find('.') != std::string::npos) {
      EXPECT_NE(mantissa.back(), '0') << s;
      EXPECT_NE(mantissa.back(), '.') << s;
    }
    EXPECT_NEAR(std::strtod(s.c_str(), nullptr), v, std::fabs(v) * 1e-6) << s;
  }
}

TEST(MathUtil, SignAndApproximately) {
  EXPECT_EQ(sign(0.0f), 1.0f);
  EXPECT_EQ(sign(2.0f), 1.0f);
  EXPECT_EQ(sign(-0.1f), -1.0f);
  EXPECT_TRUE(approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(approximately(1.0f, 1.001f));
  EXPECT_TRUE(approximately(0.0f, 1e-7f));
}

}  // namespace
