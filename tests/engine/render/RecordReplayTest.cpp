// A desktop session recorded in the real viewer under Xvfb, then replayed headless: the player
// aims the left hand at the box on the table, grabs it, lifts it and flicks it away, with mouse
// motion, wheel and button input queued frame by frame at whatever frame times the viewer
// runs. `zov run --script` on the recording must end every body in the same pose, bit for bit.
#include "DisplayFixture.h"

#include "app/GameSetup.h"
#include "app/RunCommand.h"
#include "app/ViewerCommand.h"
#include "engine/assets/SceneManager.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"
#include "engine/xr/DesktopXRDevice.h"
#include "engine/xr/Timeline.h"
#include "interaction/ZovGrabInteractable.h"

#include <nlohmann/json.hpp>
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using namespace engine;
using E = DesktopInputEvent;
namespace fs = std::filesystem;

nlohmann::json readJson(const fs::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in, nullptr, false);
}

// The desktop controls that bring the left controller nearest a tracking-space point.
DesktopControls aimLeft(const DesktopControls& now, const DesktopSettings& s, const Vec3& target) {
  DesktopControls best = now;
  float bestD = 1e9f;
  for (float yaw = -60; yaw <= 60; yaw += 1.0f)
    for (float pitch = -30; pitch <= 80; pitch += 1.0f)
      for (int notch = -6; notch <= 11; ++notch) {
        DesktopControls c = now;
        c.yaw = yaw;
        c.pitch = pitch;
        c.reach = clamp(s.defaultReach + static_cast<float>(notch) * s.reachMetresPerNotch, s.minReach, s.maxReach);
        const float d = distance(desktopXRState(c, s).hands[0].pose.position, target);
        if (d < bestD) bestD = d, best = c;
      }
  return best;
}

// One player's hand: moves the mouse and wheel from the controls at the phase's start towards
// `to` over `frames` frames.
struct Aim {
  int start, frames;
  Vec3 target;  // tracking space
  float dx = 0, dy = 0, notches = 0;
  void begin(const DesktopXRDevice& d) {
    const DesktopControls to = aimLeft(d.controls(), d.settings(), target);
    const DesktopSettings& s = d.settings();
    dx = deltaAngle(d.controls().yaw, to.yaw) / s.lookDegreesPerPixel;
    dy = (to.pitch - d.controls().pitch) / s.lookDegreesPerPixel;
    notches = std::round((to.reach - d.controls().reach) / s.reachMetresPerNotch);
  }
  void frame(int f, DesktopXRDevice& d) {
    if (f == start) begin(d);
    if (f < start || f >= start + frames) return;
    d.handle(E::motion(dx / static_cast<float>(frames), dy / static_cast<float>(frames)));
    d.handle(E::wheelBy(notches / static_cast<float>(frames)));
  }
};

}  // namespace

TEST(RecordReplay, ADesktopSessionReplaysHeadlessToTheSameEndPoses) {
  std::string reason;
  if (!ensureTestDisplay(reason)) GTEST_SKIP() << "no display: " << reason;
  const testsupport::TempDir dir("record");

  // Where the box stands in tracking space at the start (the rig stands still).
  Vec3 box, boxWorld;
  {
    World w;
    zovapp::GameSetupOptions o;
    o.device = std::make_unique<DesktopXRDevice>();
    o.dataDir = (dir / "probe").string();
    ASSERT_TRUE(zovapp::setUpGameWorld(w, std::move(o)));
    ASSERT_TRUE(SceneManager::get(w)->loadSceneNow(0));
    for (int i = 0; i < 90; ++i) w.frame(1.0f / 90.0f);
    GameObject* b = w.scene().find("Props/Box");
    GameObject* rig = w.scene().findWithTag("Player");
    ASSERT_TRUE(b && rig);
    boxWorld = b->transform().position();
    box = rig->transform().inverseTransformPoint(boxWorld);
  }

  Aim hover{90, 30, box + Vec3{0, 0.25f, -0.05f}};
  Aim lower{150, 30, box + Vec3{0, 0.13f, -0.04f}};
  Aim lift{250, 45, box + Vec3{0, 0.45f, -0.1f}};
  bool held = false, heldHigh = false, letGo = false;
  const auto player = [&](int f, World& w, DesktopXRDevice& d) {
    if (const GameObject* b = w.scene().find("Props/Box"))
      if (const auto* g = b->getComponent<ZovGrabInteractable>()) {
        held = held || g->leftGrabbed;
        heldHigh = heldHigh || (g->leftGrabbed && b->transform().position().y > boxWorld.y + 0.2f);
        letGo = held && !g->isSelected;
      }
    hover.frame(f, d);
    lower.frame(f, d);
    lift.frame(f, d);
    if (f == 210) d.handle(E::buttonDown(DesktopMouseButton::Left));
    if (f >= 340 && f < 348) {  // the flick: the view swings up, the hand pushes out, and lets go
      d.handle(E::motion(0, -15));
      d.handle(E::wheelBy(1));
      if (f == 346) d.handle(E::buttonUp(DesktopMouseButton::Left));
    }
  };
  const fs::path recording = dir / "session.json", played = dir / "played.json", replayed = dir / "replayed.json";
  std::ostringstream out, err;
  ASSERT_EQ(zovapp::playCommand({"--scene", "0", "--frames", "520", "--data-dir", (dir / "play").string(), "--record",
                                 recording.string(), "--report", played.string()},
                                out, err, player),
            0)
      << err.str();
  ASSERT_EQ(zovapp::runCommand({"--scene", "0", "--script", recording.string(), "--report", replayed.string(),
                                "--data-dir", (dir / "run").string(), "--quiet"},
                               out, err),
            0)
      << err.str();

  Timeline t;
  std::string error;
  ASSERT_TRUE(t.loadFile(recording, error)) << error;
  EXPECT_EQ(t.frameTimes().size(), 520u);
  EXPECT_EQ(t.keyCount(), 520u);

  const nlohmann::json a = readJson(played), b = readJson(replayed);
  ASSERT_TRUE(a.is_object() && b.is_object());
  EXPECT_EQ(a["steps"], b["steps"]);
  EXPECT_EQ(a["physicsSteps"], b["physicsSteps"]);
  EXPECT_EQ(a["poseHash"], b["poseHash"]);
  EXPECT_EQ(a["objects"], b["objects"]);

  // The session did what it set out to: the box was taken, lifted, let go and moved off its place.
  EXPECT_TRUE(held && heldHigh && letGo) << held << heldHigh << letGo;
  auto boxIn = [](const nlohmann::json& report) {
    for (const auto& o : report["objects"])
      if (o["path"] == "Props/Box") return Vec3{o["position"][0].get<float>(), 0.0f, o["position"][2].get<float>()};
    return Vec3{};
  };
  const Vec3 end = boxIn(a);
  EXPECT_GT(distance(end, Vec3{boxWorld.x, 0, boxWorld.z}), 0.05f) << "thrown";
}
