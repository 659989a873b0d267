// The airplane's controls: inputs to surface deflections and throttle, cockpit angles to
// inputs, the thumbstick mode, the animated parts and the engine sound's sequence.
#include "tests/vehicles/AircraftFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "vehicles/AircraftInput.h"
#include "vehicles/AirplaneController.h"
#include "vehicles/BasicPlaneInput.h"
#include "vehicles/PlaneAnimation.h"
#include "vehicles/PlaneSounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using aircraft::Fixture;
using engine::GameObject;
using engine::Quat;
using engine::Vec3;

namespace {

// A test sets inputs on the controller, steps the fixture's world, then reads the result from the
// surfaces, the physics or the controller. The pointers refer to objects in f's world, so they are
// of no use once f is gone.
struct Plane {
  Fixture f;
  AircraftPhysics* physics = nullptr;
  AirplaneController* controller = nullptr;
  AeroSurfaceConfig* cfg = nullptr;
  Plane() {
    f.physics->setGravity({});
    physics = &f.body({0, 50, 0}, 100, {1, 1, 3});
    controller = &physics->gameObject().addComponent<AirplaneController>();
    cfg = &f.config("Config", 1, 2);
  }
  // Enters the surface in the controller's list even when isControl is false, so a test can show
  // that the flag, not absence from the list, keeps a surface from being driven.
  AeroSurface& control(ControlInputType type, float multiplier, bool isControl = true) {
    AeroSurface& s = f.surface(*physics, "Surface", {}, aircraft::horizontalPlate(), *cfg);
    s.IsControlSurface = isControl;
    s.InputType = type;
    s.InputMultiplyer = multiplier;
    controller->controlSurfaces.emplace_back(&s);
    return s;
  }
};

}  // namespace

TEST(AirplaneController, InputsDeflectTheirSurfaces) {
  // Pitch, yaw and roll deflect by input * multiplier * 0.2 rad: 1 * -2 * 0.2 = -0.4. Flap is
  // taken without the 0.2. Both stop at 0.87266463 rad, which is 50 degrees. The input is not cut
  // to 1 first: 2 * 3 * 0.2 = 1.2 reaches the limit, while 1 * 3 * 0.2 = 0.6 would not.
  const struct {
    const char* what;
    ControlInputType type;
    float multiplier;
    // The yaw case sets all three axes differently: reading pitch by mistake would give 0.1 and
    // roll 0.14, not -0.2.
    float pitch, yaw, roll, flap;
    float expected;
  } cases[] = {
      {"pitch", ControlInputType::Pitch, 1, 1, 0, 0, 0, 0.2f},
      {"pitch, multiplier -2", ControlInputType::Pitch, -2, 1, 0, 0, 0, -0.4f},
      {"yaw", ControlInputType::Yaw, 1, 0.5f, -1, 0.7f, 0, -0.2f},
      {"roll, reversed aileron", ControlInputType::Roll, -1, 0, 0, 0.5f, 0, -0.1f},
      {"flap set directly", ControlInputType::Flap, 1, 1, 1, 1, 0.5f, 0.5f},
      {"flap clamped", ControlInputType::Flap, 1, 0, 0, 0, 1, 0.87266463f},
      {"input beyond full", ControlInputType::Pitch, 3, 2, 0, 0, 0, 0.87266463f},
  };
  for (const auto& c : cases) {
    // A new plane for each case, so no input or deflection carries over.
    Plane p;
    AeroSurface& s = p.control(c.type, c.multiplier);
    p.controller->SetPitch(c.pitch);
    p.controller->SetYaw(c.yaw);
    p.controller->SetRoll(c.roll);
    p.controller->SetFlap(c.flap);
    p.f.step();
    EXPECT_FLOAT_EQ(s.flapAngle, c.expected) << c.what;
  }
}

TEST(AirplaneController, LeavesOtherSurfacesThrottlesAndHoldsTheBrakes) {
  Plane p;
  AeroSurface& plain = p.control(ControlInputType::Pitch, 1, false);
  // 0.1 differs from the 0.2 that full pitch would set and from 0, so both driving and resetting
  // the surface would show.
  plain.SetFlapAngle(0.1f);
  GameObject& w = p.f.world.scene().createObject("Wheel", &p.physics->transform());
  auto& wheel = w.addComponent<engine::WheelCollider>();
  p.controller->wheels.emplace_back(&wheel);
  p.controller->brakesTorque = 300;
  p.controller->SetPitch(1);
  p.controller->SetThrustPercent(1.5f);
  p.f.step();
  EXPECT_FLOAT_EQ(plain.flapAngle, 0.1f);
  EXPECT_FLOAT_EQ(p.physics->thrustPercent, 1.5f);  // handed on unlimited
  EXPECT_FLOAT_EQ(wheel.brakeTorque, 300.0f);
  EXPECT_FLOAT_EQ(wheel.motorTorque, 0.01f);
}

TEST(AircraftInput, CockpitAnglesBecomeInputs) {
  const struct {
    const char* what;
    // Column and lever give x / 30, the wheel -z / 15: 45 / 30 = 1.5 thrust, 7.5 / 15 = 0.5 roll.
    // Angles have to be folded to a signed range first: -10 degrees taken as 350 would give 11.67
    // instead of -0.333. Thrust is not limited to 0..1.
    Vec3 column, wheel, lever;  // local Euler angles, degrees
    float pitch, roll, thrust;
  } cases[] = {
      {"at rest", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0, 0},
      {"column forward full", {30, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 0, 0},
      {"column back half", {-15, 0, 0}, {0, 0, 0}, {0, 0, 0}, -0.5f, 0, 0},
      {"wheel towards +z", {0, 0, 0}, {0, 0, 15}, {0, 0, 0}, 0, -1, 0},
      {"wheel the other way", {0, 0, 0}, {0, 0, -7.5f}, {0, 0, 0}, 0, 0.5f, 0},
      {"throttle 45 degrees", {0, 0, 0}, {0, 0, 0}, {45, 0, 0}, 0, 0, 1.5f},
      {"throttle at 350 degrees", {0, 0, 0}, {0, 0, 0}, {-10, 0, 0}, 0, 0, -0.333333f},
  };
  for (const auto& c : cases) {
    Plane p;
    // No controller is assigned here; the input has to reach the one on its own object.
    auto& input = p.physics->gameObject().addComponent<AircraftInput>();
    auto part = [&](const char* name, const Vec3& euler) {
      GameObject& g = p.f.world.scene().createObject(name, &p.physics->transform());
      g.transform().setLocalRotation(Quat::euler(euler));
      return &g.transform();
    };
    input.PitchWheel = part("Column", c.column);
    input.RollWheel = part("Wheel", c.wheel);
    input.ThrustLevel = part("Lever", c.lever);
    // The parts are posed before the only step, so one frame must be enough to turn angles into
    // inputs.
    p.f.step();
    EXPECT_NEAR(p.controller->Pitch, c.pitch, 1e-4f) << c.what;
    EXPECT_NEAR(p.controller->Roll, c.roll, 1e-4f) << c.what;
    EXPECT_NEAR(p.controller->thrustPercent, c.thrust, 1e-4f) << c.what;
  }
}

TEST(PlaneAnimation, PartsMoveFromTheirRestAngles) {
  Plane p;
  auto& anim = p.physics->gameObject().addComponent<PlaneAnimation>();
  // Each part turns by input * factor. The factors differ, so a part using another's factor ends
  // at the wrong angle.
  anim.RauderFactor = 20;
  anim.FlapsFactor = 10;
  anim.YawFactor = 30;
  auto part = [&](const char* name, const Vec3& euler) {
    GameObject& g = p.f.world.scene().createObject(name, &p.physics->transform());
    g.transform().setLocalRotation(Quat::euler(euler));
    return &g.transform();
  };
  // Most rest angles are not zero, which tells a turn added to the rest pose from one that
  // replaces it. The parts must be assigned before the first step, which records them.
  anim.Rauder = part("Elevator", {0, 0, 5});
  anim.FlapsL = part("AileronL", {0, 180, 0});
  anim.FlapsR = part("AileronR", {0, 0, 0});
  anim.Yaw = part("Rudder", {0, 10, 0});
  anim.Propeller = part("Propeller", {0, 0, 0});
  p.f.step();  // rest angles recorded
  // Pitch adds 0.5 * 20 = 10 to the elevator's 5 about z. Roll turns the ailerons opposite ways,
  // -1 * 10 = -10 on the left and +10 on the right. Yaw adds 1 * 30 to the rudder's 10 about y.
  p.controller->SetPitch(0.5f);
  p.controller->SetRoll(-1);
  p.controller->SetYaw(1);
  p.controller->SetThrustPercent(1);
  p.f.step();
  // Returns the angle between the two rotations, not a yes or no. Rotations are compared because
  // different Euler triples can describe the same pose.
  auto near = [](engine::Transform* t, const Vec3& euler) {
    return Quat::angle(t->localRotation(), Quat::euler(euler));
  };
  EXPECT_LT(near(anim.Rauder.get(), {0, 0, 15}), 0.01f);
  EXPECT_LT(near(anim.FlapsL.get(), {0, 180, -10}), 0.01f);
  EXPECT_LT(near(anim.FlapsR.get(), {0, 0, 10}), 0.01f);
  EXPECT_LT(near(anim.Yaw.get(), {0, 40, 0}), 0.01f);
  // Propeller: PropVel = (0 + 1 * 1 * dt) / 2 after the first throttled frame.
  const float dt = 1.0f / 90.0f;
  EXPECT_NEAR(anim.PropVel, dt / 2, 1e-6f);
  // The step at zero throttle adds dt, the throttled one adds the new PropVel, dt / 2, plus dt:
  // 2.5 * dt in all, about 0.0278.
  EXPECT_NEAR(anim.PropAngle, dt + (dt / 2 + dt), 1e-5f);
  EXPECT_LT(near(anim.Propeller.get(), {anim.PropAngle, 0, 0}), 0.01f);
}

TEST(BasicPlaneInput, WheelAnglesFromRest) {
  Fixture f;
  GameObject& g = f.world.scene().createObject("Pilot");
  GameObject& wheel = f.world.scene().createObject("Wheel", &g.transform());
  // Resting at 350 makes the next pose cross the 360 degree wrap.
  wheel.transform().setLocalRotation(Quat::euler(0, 350, 0));
  auto& in = g.addComponent<BasicPlaneInput>();
  in.controlWheel = &wheel.transform();
  // Records the rest pose, so it has to come before the wheel is turned.
  f.step();
  wheel.transform().setLocalRotation(Quat::euler(10, 20, 0));
  f.step();
  // Inputs are a fifth of the turn from rest: 10 / 5 = 2 about x, 30 / 5 = 6 about y.
  EXPECT_NEAR(in.PitchInput, 2.0f, 1e-3f);
  EXPECT_NEAR(in.RollInput, 6.0f, 1e-3f);  // 20 - 350 folds to 30 degrees
  wheel.transform().setLocalRotation(Quat::euler(0, 330, 0));
  f.step();
  // Still measured from the first pose, not the previous one: (330 - 350) / 5 = -4.
  EXPECT_NEAR(in.RollInput, -4.0f, 1e-3f);
}

namespace {

// Records what the engine sound asked of its source; a clip "plays" for `clipSteps` calls.
class FakeSource final : public PlaneSoundSource {
 public:
  int clipSteps = 3;
  std::vector<std::string> calls;
  float pitch = 1;
  bool isPlaying() const override { return left_ > 0; }
  void playOnce(const std::string& clip) override {
    calls.push_back("play " + clip);
    left_ = clipSteps;
  }
  void stop() override {
    calls.push_back("stop");
    left_ = 0;
  }
  // Kept out of calls, so the exact lists compared below hold clip actions only.
  void setPitch(float p) override { pitch = p; }
  // Passes one step of clip time. The test has to call it, or a started clip would never end.
  void tick() {
    if (left_ > 0) --left_;
  }

 private:
  int left_ = 0;
};

}  // namespace

TEST(PlaneSounds, StartsAboveTenPercentLoopsAndStopsAtZero) {
  Plane p;
  auto& sounds = p.physics->gameObject().addComponent<PlaneSounds>();
  sounds.start = "start";
  sounds.loop = "loop";
  sounds.stop = "stop";
  FakeSource src;
  sounds.setSource(&src);
  // Ticks after each step, so a clip started in a step has already used one of its three ticks
  // when that step is over.
  auto run = [&](float throttle, int steps) {
    p.controller->SetThrustPercent(throttle);
    for (int i = 0; i < steps; ++i) {
      p.f.step();
      src.tick();
    }
  };
  run(0.1f, 5);  // not above 10 %
  EXPECT_TRUE(src.calls.empty());
  EXPECT_FALSE(sounds.Running);
  run(0.5f, 1);
  EXPECT_TRUE(sounds.Running);
  EXPECT_EQ(src.calls, std::vector<std::string>{"play start"});
  // Pitch follows 1 + throttle / 2: 1.25 at half throttle, and 1.5 at full in the next test.
  EXPECT_FLOAT_EQ(src.pitch, 1.25f);
  // The start clip has two ticks left, so the third of these steps finds silence and plays the
  // loop; three steps later, on the sixth, it plays again.
  run(0.5f, 6);  // start ends, loop follows, and again when it ends
  EXPECT_EQ(src.calls, (std::vector<std::string>{"play start", "play loop", "play loop"}));
  run(0.05f, 4);  // below 10 % but above 0: keeps running
  EXPECT_TRUE(sounds.Running);
  // The four steps above started another loop, which would spoil the exact list below.
  src.calls.clear();
  run(0, 1);
  EXPECT_FALSE(sounds.Running);
  // The loop still had a tick left, so it is cut off rather than played out.
  EXPECT_EQ(src.calls, (std::vector<std::string>{"stop", "play stop"}));
  src.calls.clear();
  // Ten steps outlast the three-step stop clip, so a repeat would show.
  run(0, 10);
  EXPECT_TRUE(src.calls.empty());
}

TEST(PlaneSounds, PlaysOnTheObjectsAudioSource) {
  Plane p;
  engine::AudioSystem& audio = p.f.world.addSystem<engine::AudioSystem>(p.f.world);
  audio.assets().addClip(audiotest::tone("start", 0.2));
  audio.assets().addClip(audiotest::tone("loop", 0.1));
  audio.assets().addClip(audiotest::tone("stop", 0.3));
  auto& src = p.physics->gameObject().addComponent<engine::AudioSource>();
  // Keeps the source silent by itself, so whatever plays later was started by PlaneSounds.
  src.playOnAwake = false;
  auto& sounds = p.physics->gameObject().addComponent<PlaneSounds>();
  sounds.start = "start";
  sounds.loop = "loop";
  sounds.stop = "stop";
  p.f.step();
  EXPECT_FALSE(src.isPlaying());
  p.controller->SetThrustPercent(1);
  // Start, then the loop over and over: never silent for a whole frame while running.
  for (int i = 0; i < 90; ++i) {
    // 90 steps of 1/90 s make one second: 0.2 s of start clip, then about eight rounds of the 0.1
    // s loop, each a chance for a gap.
    p.f.step();
    ASSERT_TRUE(src.isPlaying()) << i;
  }
  EXPECT_FLOAT_EQ(src.pitch(), 1.5f);
  p.controller->SetThrustPercent(0);
  p.f.step();
  EXPECT_FALSE(sounds.Running);
  EXPECT_TRUE(src.isPlaying());  // the stop clip
  p.f.step(40);                  // 0.44 s: past the stop clip, nothing follows it
  EXPECT_FALSE(src.isPlaying());
}
