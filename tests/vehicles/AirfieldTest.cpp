// The airplane of the "airfield" scene as a player flies it: on the runway it rolls, rotates
// and climbs out on full throttle with the stick pulled back, in flight the right stick pulled
// back raises the nose within a second, and the shipped timeline flies it with the cockpit
// controls through a take-off, a climb and a banked turn. Runs the shipped scene and template.
#include "app/GameSetup.h"
#include "app/RunCommand.h"
#include "engine/math/Quat.h"
#include "engine/physics/FixedJoint.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "vehicles/AircraftInput.h"
#include "vehicles/AircraftPhysics.h"
#include "vehicles/AirplaneController.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

constexpr float kStep = 1.0f / 90.0f;

struct Airfield {
  testsupport::TempDir data{"airfield"};  // the save folder, outliving the world
  engine::World world;
  engine::ScriptedXRDevice* device = nullptr;
  engine::GameObject* plane = nullptr;
  AirplaneController* controller = nullptr;

  explicit Airfield(bool thumbstick) {
    zovapp::GameSetupOptions o;
    o.dataDir = data.path();
    auto d = std::make_unique<engine::ScriptedXRDevice>();
    device = d.get();
    o.device = std::move(d);
    o.physicsStep = kStep;
    EXPECT_TRUE(zovapp::setUpGameWorld(world, std::move(o)));
    std::string error;
    EXPECT_TRUE(zovapp::loadSceneArgument(world, "2", error)) << error;
    world.frame(kStep);
    plane = world.scene().find("Airplane");
    if (!plane) return;
    controller = plane->getComponent<AirplaneController>();
    if (auto* in = plane->getComponent<AircraftInput>()) in->UseVRInputs = thumbstick;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kStep);
  }
  float altitude() const { return plane->transform().position().y; }
  float noseUp() const { return plane->transform().forward().y; }
};

}  // namespace

TEST(Airfield, TakesOffOnFullThrottleAndClimbs) {
  Airfield a(true);
  ASSERT_NE(a.controller, nullptr);
  const float start = a.altitude();
  a.device->timeline().addKey(0, [](engine::TimelineFrame& f) { f.xr.hands[1].thumbstick = {0, -0.6f}; });
  a.controller->SetThrustPercent(1);
  int airborneAt = -1;
  for (int i = 0; i < 60 * 90 && airborneAt < 0; ++i) {
    a.step();
    ASSERT_TRUE(a.plane->transform().position().isFinite());
    if (a.altitude() > start + 20) airborneAt = i;
  }
  ASSERT_GE(airborneAt, 0) << "still at " << a.altitude() << " m after 60 s";
  // A take-off run, not a hop: it needs several seconds of runway first.
  EXPECT_GT(airborneAt, 3 * 90);
  // Climbing on the runway's heading, wings roughly level.
  EXPECT_LT(std::fabs(a.plane->transform().position().x), 30.0f);
  EXPECT_GT(a.plane->transform().up().y, 0.8f);
}

TEST(Airfield, ParkedAirplaneStaysPut) {
  // No throttle, brakes off, the pilot's hands in the air: only the wheels carry the airplane,
  // whose weight does not split evenly over them, so it rests a little tilted on its springs.
  Airfield a(false);
  ASSERT_NE(a.controller, nullptr);
  a.device->timeline().addKey(0, [](engine::TimelineFrame& f) {
    f.xr.hands[0].pose.position = {-0.25f, 1.1f, 0.2f};
    f.xr.hands[1].pose.position = {0.25f, 1.1f, 0.2f};
  });
  a.step(90);  // settled on its suspension
  const engine::Vec3 start = a.plane->transform().position();
  a.step(10 * 90);
  const engine::Vec3 moved = a.plane->transform().position() - start;
  // Centimetres: the throttle lever resting on its closed stop reads a hair below 0 degrees,
  // a newton or two of reverse thrust.
  EXPECT_LT(std::hypot(moved.x, moved.z), 0.15f);
  const engine::Vec3 v = a.plane->getComponent<engine::Rigidbody>()->velocity();
  EXPECT_LT(std::hypot(v.x, v.z), 0.1f);
}

TEST(Airfield, GrabbedCockpitControlsTurnAsTheHandMovesThem) {
  // Parked, the pilot takes the yoke in the left hand and the throttle lever in the right. The
  // yoke's grip sits about 0.3 m above the column's pivot, the lever's about 0.1 m above its
  // own: a hand moved a few centimetres turns each control by roughly the angle of that arc.
  // Held by position only, the hand's fixed orientation must not hold a control back, and the
  // yoke, hinged on the column, must carry the column with it.
  Airfield a(false);
  ASSERT_NE(a.controller, nullptr);
  engine::Timeline& t = a.device->timeline();
  auto hands = [&t](double at, engine::Vec3 left, engine::Vec3 right, float grip) {
    t.addKey(at, [=](engine::TimelineFrame& f) {
      f.xr.hands[0].pose.position = left;
      f.xr.hands[1].pose.position = right;
      f.xr.hands[0].grip = f.xr.hands[1].grip = grip;
    });
  };
  const engine::Vec3 yoke{-0.1f, 0.47f, 0.7f}, lever{0.35f, 0.1f, 0.55f};
  const engine::Vec3 back{0, 0, -0.05f}, forward{0, 0, 0.1f};
  hands(0, {-0.25f, 1.1f, 0.2f}, {0.25f, 1.1f, 0.2f}, 0);
  hands(1.0, yoke, lever, 0);
  hands(1.3, yoke, lever, 1);
  hands(2.0, yoke, lever, 1);
  // Yoke pulled back 5 cm (about 10 degrees of column: Pitch -0.3), lever pushed 10 cm forward
  // (past its 30 degree stop, some 5 cm on: full throttle).
  hands(3.0, yoke + back, lever + forward, 1);
  a.step(2 * 90);
  const float pitchAtRest = a.controller->Pitch;
  EXPECT_NEAR(pitchAtRest, 0.0f, 0.1f);
  const float throttleGrabbed = a.controller->thrustPercent;  // the reaching hand nudges it
  a.step(2 * 90);
  EXPECT_LT(a.controller->Pitch, -0.2f);
  EXPECT_GT(a.controller->Pitch, -0.5f);
  EXPECT_GT(a.controller->thrustPercent, throttleGrabbed + 0.2f);
  EXPECT_GT(a.controller->thrustPercent, 0.9f);
  EXPECT_LT(a.controller->thrustPercent, 1.1f);
}

TEST(Airfield, StickPulledBackPitchesTheNoseUpWithinASecond) {
  Airfield a(true);
  ASSERT_NE(a.controller, nullptr);
  // Level flight at 45 m/s well above the runway, without the seated pilot (left behind on
  // the ground; its input device still reads the stick).
  engine::GameObject* pilot = a.world.scene().find("Player");
  ASSERT_NE(pilot, nullptr);
  pilot->getComponent<engine::FixedJoint>()->setEnabled(false);
  a.plane->transform().setPosition({0, 200, 0});
  a.plane->getComponent<engine::Rigidbody>()->setVelocity({0, 0, 45});
  a.controller->SetThrustPercent(0.6f);
  a.step();
  const float before = a.noseUp();
  const double t = a.world.time().realtimeSinceStartup() + kStep;
  a.device->timeline().addKey(t, [](engine::TimelineFrame& f) { f.xr.hands[1].thumbstick = {0, -1}; });
  a.step(90);
  EXPECT_LT(a.controller->Pitch, -0.99f);
  EXPECT_GT(a.noseUp(), before + 0.05f);
}

namespace {

// `zov run` of the airfield scene with its timeline; the report, or null on failure.
nlohmann::json runAirfieldTimeline(const std::string& tag, int steps) {
  namespace fs = std::filesystem;
  const testsupport::TempDir dir("airfield_" + tag);
  const fs::path report = dir / "report.json";
  std::ostringstream out, err;
  const int code = zovapp::runCommand({"--scene", "2", "--script", "content/timelines/airfield.json", "--steps",
                                       std::to_string(steps), "--quiet", "--report", report.string(), "--data-dir",
                                       (dir / "data").string()},
                                      out, err);
  EXPECT_EQ(code, 0) << err.str();
  std::ifstream f(report);
  return f ? nlohmann::json::parse(f, nullptr, false) : nlohmann::json();
}

const nlohmann::json* object(const nlohmann::json& report, const std::string& path) {
  for (const nlohmann::json& o : report["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

}  // namespace

// The pose a report gives for one object, as the player would judge it.
struct ReportedPose {
  float altitude = 0;
  float bank = 0;   // degrees, right wing down positive
  float pitch = 0;  // degrees, nose up positive
  float upright = 0;  // world y of the airplane's up axis
};

ReportedPose reportedPose(const nlohmann::json& o) {
  const nlohmann::json& r = o["rotation"];
  const engine::Quat q(r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>());
  ReportedPose p;
  p.altitude = o["position"][1].get<float>();
  p.bank = -std::asin((q * engine::Vec3{1, 0, 0}).y) * 57.29578f;
  p.pitch = std::asin((q * engine::Vec3{0, 0, 1}).y) * 57.29578f;
  p.upright = (q * engine::Vec3{0, 1, 0}).y;
  return p;
}

TEST(Airfield, TimelineSeatedPilotTakesOffClimbsAndBanks) {
  // The pilot, fixed to the airplane, pushes the throttle lever open and keeps hold of it, takes
  // the yoke in the left hand, pulls it back for the take-off run, eases it and brings the
  // throttle back for the climb, turns the yoke into a bank at 20 s and out of it from 25 s.
  // Mid-bank (24 s): airborne, banked, still climbing on an even keel.
  const nlohmann::json mid = runAirfieldTimeline("mid", 24 * 90);
  const nlohmann::json* plane = object(mid, "Airplane");
  ASSERT_NE(plane, nullptr);
  const ReportedPose banked = reportedPose(*plane);
  EXPECT_GT(banked.altitude, 30.0f);
  EXPECT_GT(std::fabs(banked.bank), 12.0f) << "the yoke turned into a bank";
  EXPECT_LT(std::fabs(banked.bank), 35.0f);
  EXPECT_GT(banked.pitch, 0.0f);
  const nlohmann::json* pilot = object(mid, "Player");
  ASSERT_NE(pilot, nullptr);
  EXPECT_GT((*pilot)["position"][1].get<float>(), 30.0f) << "the pilot went along";

  // The whole timeline (35 s and the half second after it): still in controlled flight, higher
  // than mid-bank, rolled most of the way back out, nose above the horizon but not steep.
  const nlohmann::json end = runAirfieldTimeline("end", static_cast<int>(35.5 * 90));
  plane = object(end, "Airplane");
  ASSERT_NE(plane, nullptr);
  const ReportedPose last = reportedPose(*plane);
  EXPECT_GT(last.altitude, banked.altitude + 20.0f);
  EXPECT_LT(std::fabs(last.bank), std::fabs(banked.bank));
  EXPECT_GT(last.upright, 0.9f);
  EXPECT_GT(last.pitch, 0.0f);
  EXPECT_LT(last.pitch, 25.0f);

  // Deterministic: the same run gives the same pose.
  const nlohmann::json again = runAirfieldTimeline("again", static_cast<int>(35.5 * 90));
  const nlohmann::json* second = object(again, "Airplane");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ((*plane)["position"], (*second)["position"]);
  EXPECT_EQ((*plane)["rotation"], (*second)["rotation"]);
}
