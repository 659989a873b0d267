// Sound in the world the game runs: procedural clips by name from a scene file, a routed
// mixer, the head as the ears, and a headless run that never loads the OpenAL library.
#include "app/GameSetup.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// Builds the game world from a scene written to a temporary folder, then steps it through 90
// frames of 1/90 s, one second in all. The mixer's pitch of 0.5 reaches only the radio, whose
// output names it, so the radio stands at 0.5 s. The unrouted shot keeps full speed; at half speed
// its 0.6 s would last 1.2 s and still be playing.
TEST(GameAudio, SceneSoundsPlayByNameInAHeadlessRunWithoutOpenAL) {
  const testsupport::TempDir dir("game_audio");
  // The temporary stream closes at the end of this statement, so the scene is fully on disk before
  // it is loaded below.
  std::ofstream(dir / "Sounds.json") << R"({"objects": [
    {"name": "Mixer", "components": [{"type": "AudioMixer"}]},
    {"name": "Radio", "position": [0, 1.7, 4],
     "components": [{"type": "AudioSource", "clip": "musicLoop", "loop": true, "spatialBlend": 1, "output": "Mixer"}]},
    {"name": "Shot", "components": [{"type": "AudioSource", "clip": "gunshot"}]},
    {"name": "Head", "tag": "MainCamera", "position": [0, 1.7, 0]}]})";
  engine::World w;
  zovapp::GameSetupOptions o;
  o.dataDir = dir / "data";
  ASSERT_TRUE(zovapp::setUpGameWorld(w, std::move(o)));
  std::string error;
  ASSERT_TRUE(zovapp::loadSceneArgument(w, (dir / "Sounds.json").string(), error)) << error;
  auto* radio = w.scene().find("Radio")->getComponent<engine::AudioSource>();
  auto* shot = w.scene().find("Shot")->getComponent<engine::AudioSource>();
  w.scene().find("Mixer")->getComponent<engine::AudioMixer>()->setFloat("Pitch", 0.5f);
  EXPECT_TRUE(radio->isPlaying());
  EXPECT_TRUE(shot->isPlaying());
  for (int i = 0; i < 90; ++i) w.frame(1.0f / 90.0f);
  EXPECT_FALSE(shot->isPlaying()) << "the 0.6 s gunshot is over after 1 s";
  EXPECT_TRUE(radio->isPlaying());
  EXPECT_NEAR(radio->time(), 0.5f, 0.02f) << "music at half speed through the mixer";
  EXPECT_NEAR(radio->attenuation(), 0.25f, 1e-5f) << "heard from the head, 4 m away";
  EXPECT_EQ(w.log().errorCount(), 0u);
  // RTLD_NOLOAD only asks whether the library is already in the process, so the check cannot load
  // it itself.
  EXPECT_EQ(dlopen("libopenal.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr) << "a headless run loads no OpenAL";
}
