// A long run holding an object under random hand input keeps its heap flat: whatever the game
// records per step (haptic pulses, log, contact bookkeeping) is bounded, so the heap in use
// after many more steps is what it was once the run had settled. (Under a sanitizer's own
// allocator mallinfo2 reports little: the check is meaningful in the plain builds.)
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/runtime/World.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/Timeline.h"
#include "interaction/ZovGrabInteractable.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;
using namespace engine;

namespace {

constexpr float kH = 1.0f / 90.0f;

// The demo up to the right hand's grab of the box from the table (6 s); then the holding hand
// presses it into the table top at random spots, keys 0.1-0.4 s apart (the box lags behind the
// hand, which buzzes every step), while the left hand wanders, gripping and letting go at random.
Timeline holdingSoak(double seconds, unsigned seed) {
  Timeline t;
  std::string error;
  Timeline demo;
  EXPECT_TRUE(demo.loadFile(zovapp::findContentDir() / "timelines/demo.json", error)) << error;
  for (size_t i = 0; i < demo.keyCount() && demo.keyTime(i) <= 7.0; ++i) t.appendFrame(demo.keyTime(i), demo.sample(demo.keyTime(i)));
  std::mt19937 random(seed);
  const auto uniform = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  for (double time = 7.5; time < seconds; time += uniform(0.03f, 0.08f)) {
    const Vec3 right{uniform(-0.7f, 0.3f), uniform(0.9f, 1.6f), uniform(0.3f, 0.9f)};
    const Vec3 left{uniform(-0.6f, 0.6f), uniform(0.3f, 2.0f), uniform(-0.6f, 0.8f)};
    const float leftGrip = uniform(0, 1) < 0.33f ? 1.0f : 0.0f;
    t.addKey(time, [&](TimelineFrame& f) {
      f.xr.hands[1].pose.position = right;
      f.xr.hands[1].grip = 1.0f;
      f.xr.hands[0].pose.position = left;
      f.xr.hands[0].grip = leftGrip;
    });
  }
  return t;
}

size_t heapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace

TEST(SoakMemory, HoldingUnderRandomInputKeepsTheHeapFlat) {
  // Settled: past the grab and past two pulse windows (the record's largest size).
  constexpr int kSettle = 100 * 90, kLong = 300 * 90;
  const testsupport::TempDir data("soak_memory");
  World world;
  zovapp::GameSetupOptions options;
  options.contentDir = zovapp::findContentDir();
  options.dataDir = data.path();
  auto owned = std::make_unique<ScriptedXRDevice>(holdingSoak(kLong / 90.0 + 1.0, 7));
  ScriptedXRDevice* device = owned.get();
  options.device = std::move(owned);
  zovapp::setUpGameWorld(world, std::move(options));
  ASSERT_TRUE(SceneManager::get(world)->loadSceneNow(0));
  const auto* box = world.scene().find("Props/Box")->getComponent<ZovGrabInteractable>();
  ASSERT_NE(box, nullptr);

  for (int i = 0; i < kSettle; ++i) world.frame(kH);
  ASSERT_TRUE(box->isSelected) << "the soak holds the box";
  // The record has reached its largest size: its memory is all allocated by now.
  ASSERT_GE(device->pulseCount(), 2 * ScriptedXRDevice::kPulseWindow);
  const uint64_t pulsesSettled = device->pulseCount();
  const size_t settled = heapInUse();
  const size_t logLines = world.log().entries().size();
  for (int i = kSettle; i < kLong; ++i) world.frame(kH);
  EXPECT_TRUE(box->isSelected);
  const size_t after = heapInUse();
  // The hand kept buzzing: a pulse record kept for ever would have grown by far more than the
  // allowance (which is for allocator noise).
  const uint64_t pulses = device->pulseCount() - pulsesSettled;
  ASSERT_GT(pulses * sizeof(HapticPulse), 2u * 128 * 1024);
  EXPECT_LT(after, settled + 128 * 1024) << "heap in use grew from " << settled << " to " << after << " bytes";
  EXPECT_EQ(world.log().entries().size(), logLines);
}
