// Controller steps against hand-computed values. Each case is a short call sequence on one
// fresh controller; the last call's return value and stored terms are checked.
#include "core/PDController.h"
#include "core/PDTuning.h"
#include "core/PIDController.h"
#include "engine/runtime/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using engine::Vec3;

namespace {

void expectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// One CalculatePD call. The step length h belongs to the call, not the case, so a sequence can
// change it midway. resetsBefore comes last with a default, so most rows can leave it out.
struct PDCall {
  Vec3 e;
  float pk, dk, h;
  int resetsBefore = 0;  // ResetController calls right before this call
};

struct PDCase {
  const char* name;
  std::vector<PDCall> calls;
  Vec3 ret;    // value returned by the last call
  Vec3 p, d;   // stored terms after the last call
  // No row sets this, so each sequence must end with the controller running: the last call has
  // used up whatever reset was pending.
  bool armedAfter = false;
};

// 0.0007 * |P| boost factor for P = (2, 4, 6): |P| = sqrt(56) = 7.4833148.
constexpr float kShape246 = 0.5f + 0.0007f * 7.4833148f;

// With P = pk * e, the rows expect p = P * (0.5 + 0.0007 * |P|) and d = dk * (e - lastE) / h. For
// the large error, P = (0, -1000, 0) gives -500 from the linear half and -700 from the boost, so
// -1200. For the changed step length, the last call moves e from 1 to 2 over h = 0.02, which gives
// d = 50.
const PDCase kPDCases[] = {
    {"first call after construction is quiet but stores its terms",
     {{{1, 2, 3}, 2, 1, 0.1f}},
     {0, 0, 0},
     {2 * kShape246, 4 * kShape246, 6 * kShape246},
     {10, 20, 30}},
    {"second call with the same error: shaped p, no derivative",
     {{{1, 2, 3}, 2, 1, 0.1f}, {{1, 2, 3}, 2, 1, 0.1f}},
     {2 * kShape246, 4 * kShape246, 6 * kShape246},
     {2 * kShape246, 4 * kShape246, 6 * kShape246},
     {0, 0, 0}},
    {"at or below the threshold only the linear half remains",
     {{{1e-6f, 0, 0}, 1, 0, 0.02f}, {{1e-6f, 0, -5e-6f}, 1, 0, 0.02f}},
     {0.5e-6f, 0, -2.5e-6f},
     {0.5e-6f, 0, -2.5e-6f},
     {0, 0, 0}},
    {"large error: linear half plus quadratic boost (500 + 0.0007 * 1000^2)",
     {{{0, -10, 0}, 100, 0, 0.02f}, {{0, -10, 0}, 100, 0, 0.02f}},
     {0, -1200, 0},
     {0, -1200, 0},
     {0, 0, 0}},
    {"both parts equal at |P| = 0.5 / 0.0007",
     {{{0.5f / 0.0007f, 0, 0}, 1, 0, 0.02f}, {{0.5f / 0.0007f, 0, 0}, 1, 0, 0.02f}},
     {0.5f / 0.0007f, 0, 0},
     {0.5f / 0.0007f, 0, 0},
     {0, 0, 0}},
    {"pk = 0 is a pure damper",
     {{{0, 0, 0}, 0, 2, 0.01f}, {{0.1f, 0, -0.2f}, 0, 2, 0.01f}},
     {20, 0, -40},
     {0, 0, 0},
     {20, 0, -40}},
    {"a new step length rescales the derivative from the next call on",
     {{{0, 0, 0}, 0, 1, 0.02f}, {{1, 0, 0}, 0, 1, 0.01f}, {{2, 0, 0}, 0, 1, 0.02f}},
     {50, 0, 0},
     {0, 0, 0},
     {50, 0, 0}},
    {"a reset suppresses one call and primes lastE: no derivative kick after it",
     {{{0, 0, 0}, 0, 1, 0.1f}, {{3, 0, 0}, 0, 1, 0.1f, 1}, {{3, 0, 0}, 0, 1, 0.1f}},
     {0, 0, 0},
     {0, 0, 0},
     {0, 0, 0}},
    {"the suppressed call after a reset",
     {{{0, 0, 0}, 1, 1, 0.1f}, {{1, 0, 0}, 1, 1, 0.1f, 1}},
     {0, 0, 0},
     {0.5f + 0.0007f, 0, 0},
     {10, 0, 0}},
    {"two resets before a call suppress only that call",
     {{{1, 0, 0}, 2, 0, 0.1f}, {{1, 0, 0}, 2, 0, 0.1f, 2}, {{1, 0, 0}, 2, 0, 0.1f}},
     {2 * (0.5f + 0.0014f), 0, 0},
     {2 * (0.5f + 0.0014f), 0, 0},
     {0, 0, 0}},
    {"a zero step length adds no derivative instead of infinity",
     {{{0, 0, 0}, 0, 1, 0.1f}, {{1, 0, 0}, 0, 1, 0.0f}},
     {0, 0, 0},
     {0, 0, 0},
     {0, 0, 0}},
};

TEST(PDController, HandComputedCases) {
  for (const PDCase& c : kPDCases) {
    // A new controller per case, because lastE and resetFlag carry over from call to call and
    // would leak into the next sequence.
    PDController pd;
    Vec3 ret;
    for (const PDCall& call : c.calls) {
      for (int i = 0; i < call.resetsBefore; ++i) pd.ResetController();
      ret = pd.CalculatePD(call.e, call.pk, call.dk, call.h);
    }
    // The tolerance grows with the size of the expected terms, since float rounding does too: the
    // -1200 row allows 0.12, while rows with terms below 1 allow 1e-4.
    const float tol = 1e-4f * std::fmax(1.0f, c.p.magnitude() + c.d.magnitude());
    expectNear(ret, c.ret, tol, std::string(c.name) + ": return");
    expectNear(pd.p, c.p, tol, std::string(c.name) + ": p");
    expectNear(pd.d, c.d, tol, std::string(c.name) + ": d");
    // This holds for a suppressed call as well. In the first row the return is zero while pd still
    // stores p + d, so the return value and the pd member are not interchangeable.
    expectNear(pd.pd, pd.p + pd.d, tol, std::string(c.name) + ": pd = p + d");
    // Compared exactly, because the error is stored as passed in. A suppressed call and a call
    // with h = 0 must store it too, or the following derivative would span two steps.
    EXPECT_EQ(pd.lastE, c.calls.back().e) << c.name;
    EXPECT_EQ(pd.resetFlag, c.armedAfter) << c.name;
  }
}

// The lane form (trackers keep their chain in lanes) must give the Vec3 form's return and
// state bit for bit, call after call, or a tracker's forces would drift from the documented
// controller. Checked over the hand-computed sequences and a sequence with awkward values.
TEST(PDController, LaneFormMatchesVec3FormBitForBit) {
  // Compares bytes rather than values, so 0.0 and -0.0 count as different although == calls them
  // equal.
  const auto sameBits = [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  std::vector<PDCase> cases(std::begin(kPDCases), std::end(kPDCases));
  // The first call has P.z = 2.1e31, whose square does not fit in a float, and the last has a step
  // so long that the derivative falls below the smallest normal float. Both are places where a
  // different order of operations would show. The expected values stay empty because this test
  // compares the two forms with each other.
  cases.push_back({"awkward values",
                   {{{1e-30f, -0.0f, 3e30f}, 7, 0.3f, 1.0f / 90},
                    {{-0.125f, 1e-7f, 2.5f}, 1e5f, 1e-3f, 1.0f / 90, 1},
                    {{1e-6f, 1e-6f, -1e-6f}, 3, 0.1f, 1.0f / 90},
                    {{0.3f, -0.7f, 0.1f}, 0.5f, 2, 3e38f}},
                   {}, {}, {}});
  for (const PDCase& c : cases) {
    PDController scalar, lane;
    for (const PDCall& call : c.calls) {
      for (int i = 0; i < call.resetsBefore; ++i) {
        scalar.ResetController();
        // Both controllers get the same resets, so their state can differ only through the
        // calculation itself.
        lane.ResetController();
      }
      const Vec3 a = scalar.CalculatePD(call.e, call.pk, call.dk, call.h);
      const Vec3 b = lane.CalculatePD(engine::LaneVec3(call.e), call.pk, call.dk, call.h).vec3();
      EXPECT_TRUE(sameBits(a, b)) << c.name << ": return";
      EXPECT_TRUE(sameBits(scalar.p, lane.p)) << c.name << ": p";
      EXPECT_TRUE(sameBits(scalar.d, lane.d)) << c.name << ": d";
      EXPECT_TRUE(sameBits(scalar.pd, lane.pd)) << c.name << ": pd";
      EXPECT_TRUE(sameBits(scalar.lastE, lane.lastE)) << c.name << ": lastE";
      EXPECT_EQ(scalar.resetFlag, lane.resetFlag) << c.name;
    }
  }
}

// Armed means that the first call returns zero and just records its error. Without that, the first
// error would be divided by h as if it had arisen within one step.
TEST(PDController, NewControllerIsArmedWithZeroState) {
  PDController pd;
  EXPECT_TRUE(pd.resetFlag);
  EXPECT_EQ(pd.lastE, Vec3{});
  EXPECT_EQ(pd.pd, Vec3{});
}

TEST(PDController, TimeOverloadReadsTheCurrentStepLength) {
  engine::Time time;
  time.setFixedDeltaTime(0.05f);
  PDController pd;
  // This call is the quiet one; it leaves lastE at zero for the next call.
  pd.CalculatePD({0, 0, 0}, 0, 1, time);
  EXPECT_NEAR(pd.CalculatePD({1, 0, 0}, 0, 1, time).x, 20.0f, 1e-4f);
  // The same Time object is changed between calls. The derivative must become (2 - 1) / 0.01 =
  // 100; a step length remembered from the previous call would give 20.
  time.setFixedDeltaTime(0.01f);
  EXPECT_NEAR(pd.CalculatePD({2, 0, 0}, 0, 1, time).x, 100.0f, 1e-3f);
}

// dt feeds the integral and h the derivative, so a case can give them different values.
struct PIDCall {
  Vec3 e;
  float pk, ik, dk, dt, h;
  int resetsBefore = 0;
};

struct PIDCase {
  const char* name;
  std::vector<PIDCall> calls;
  Vec3 ret;
  Vec3 i;  // integral after the last call
};

// These rows expect pk * e + i + dk * (e - lastE) / h, without the PD controller's shaping, where
// i grows by e * dt * ik per call. The first row is 2 * 1 + 1 * 0.1 * 3 + 0.5 * 1 / 0.1 = 7.3. In
// the second row x has no derivative because its error repeats, while z jumps from 0 to -1 and
// gets -5.
const PIDCase kPIDCases[] = {
    {"first call after construction is a full output with a derivative of e / h",
     {{{1, 0, 0}, 2, 3, 0.5f, 0.1f, 0.1f}},
     {2 + 0.3f + 5, 0, 0},
     {0.3f, 0, 0}},
    {"the integral accumulates e * dt * ik",
     {{{1, 0, 0}, 2, 3, 0.5f, 0.1f, 0.1f}, {{1, 0, -1}, 2, 3, 0.5f, 0.1f, 0.1f}},
     {2 + 0.6f, 0, -2 - 0.3f - 5},
     {0.6f, 0, -0.3f}},
    {"the integral uses the frame time, the derivative the step length",
     {{{0, 0, 0}, 0, 1, 1, 0.05f, 0.1f}, {{0, 2, 0}, 0, 1, 1, 0.05f, 0.1f}},
     {0, 0.1f + 20, 0},
     {0, 0.1f, 0}},
    {"a reset returns zero and clears the integral",
     {{{1, 0, 0}, 1, 1, 0, 0.1f, 0.1f}, {{1, 0, 0}, 1, 1, 0, 0.1f, 0.1f, 1}},
     {0, 0, 0},
     {0, 0, 0}},
    {"after a reset the integral starts again from zero",
     {{{1, 0, 0}, 1, 1, 0, 0.1f, 0.1f},
      {{1, 0, 0}, 1, 1, 0, 0.1f, 0.1f, 1},
      {{1, 0, 0}, 1, 1, 0, 0.1f, 0.1f}},
     {1 + 0.1f, 0, 0},
     {0.1f, 0, 0}},
    {"two resets suppress one call only",
     {{{1, 0, 0}, 1, 0, 0, 0.1f, 0.1f, 2}, {{1, 0, 0}, 1, 0, 0, 0.1f, 0.1f}},
     {1, 0, 0},
     {0, 0, 0}},
};

TEST(PIDController, HandComputedCases) {
  for (const PIDCase& c : kPIDCases) {
    PIDController pid;
    Vec3 ret;
    for (const PIDCall& call : c.calls) {
      for (int k = 0; k < call.resetsBefore; ++k) pid.ResetController();
      ret = pid.CalculatePID(call.e, call.pk, call.ik, call.dk, call.dt, call.h);
    }
    expectNear(ret, c.ret, 1e-4f, std::string(c.name) + ": return");
    expectNear(pid.i, c.i, 1e-5f, std::string(c.name) + ": i");
    EXPECT_FALSE(pid.resetFlag) << c.name;
    // The sequence that ends with a suppressed call is covered here too: its error is stored
    // although the output is zero.
    EXPECT_EQ(pid.lastE, c.calls.back().e) << c.name;
  }
}

// Unlike the PD controller, a new PID controller is not armed, which is why its first call already
// gives a full output.
TEST(PIDController, NewControllerIsRunning) { EXPECT_FALSE(PIDController{}.resetFlag); }

TEST(PDTuning, DefaultsAndGainConstructor) {
  const PDTuning a;
  EXPECT_FALSE(a.TransTraget);
  // The extra parentheses keep the commas inside the braces from being read as macro argument
  // separators.
  EXPECT_EQ(a.Tensor, (Vec3{0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(a.PositionProportional, 500.0f);
  EXPECT_EQ(a.PositionDerivative, 50.0f);
  EXPECT_EQ(a.RotationProportional, 1.0f);
  EXPECT_EQ(a.RotationDerivative, 0.1f);
  EXPECT_EQ(a.maxDepenetrationVelocity, 1.0f);
  // The arguments are position proportional, position derivative, rotation proportional, rotation
  // derivative. Four different values make a swapped pair show up, and the remaining members must
  // keep their defaults.
  const PDTuning b(1, 2, 3, 4);
  EXPECT_FALSE(b.TransTraget);
  EXPECT_EQ(b.Tensor, a.Tensor);
  EXPECT_EQ(b.maxDepenetrationVelocity, 1.0f);
  EXPECT_EQ(b.PositionProportional, 1.0f);
  EXPECT_EQ(b.PositionDerivative, 2.0f);
  EXPECT_EQ(b.RotationProportional, 3.0f);
  EXPECT_EQ(b.RotationDerivative, 4.0f);
}

}  // namespace
