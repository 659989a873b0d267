// Playback state of sources, mixer and listener as a player would hear it: how long sounds
// last under pitch, mixer "Pitch" and time scale, clamped settings, attenuation, and what the
// output backend is asked to do.
#include "engine/assets/Assets.h"
#include "engine/assets/Instantiate.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/runtime/World.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace engine;
using audiotest::RecordingBackend;
using audiotest::tone;
namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 0.01f;  // s of real time per frame

// Holds a world with the audio and asset systems, two clips of 1 s and 0.1 s to measure against,
// and a folder for scene and template files. Time passes only through run(), so playback positions
// can be worked out to within a frame.
class AudioFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "scenes");
    fs::create_directories(dir_ / "templates");
    audio_ = &world_.addSystem<AudioSystem>(world_);
    audio_->assets().addClip(tone("second", 1.0));
    audio_->assets().addClip(tone("tenth", 0.1));
    assets_ = &world_.addSystem<Assets>(world_, dir_);
    // Has to come before the first scene or template load, which would otherwise not know the
    // audio component types.
    registerAudioComponents(assets_->registry());
  }

  // The clip is named only after the component has been added, so tests start playback themselves
  // with play() or playOneShot().
  AudioSource& source(const char* name = "S", const char* clip = "second") {
    GameObject& g = world_.scene().createObject(name);
    auto& s = g.addComponent<AudioSource>();
    s.setClip(clip);
    return s;
  }
  // Runs frames until `seconds` of real time have passed since the last call.
  void run(double seconds) {
    // Rounds to the nearest whole number of frames: run(0.98) is 98 frames, and anything under
    // half a frame runs none.
    const int n = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < n; ++i) world_.frame(kFrame);
  }
  // The scene owns the loaded objects, so the list of roots can be dropped and tests look them up
  // by name. A second call overwrites the file.
  bool loadScene(const std::string& text, std::string& error) {
    std::ofstream(dir_ / "scenes/S.json") << text;
    std::vector<GameObject*> roots;
    return assets_->loadObjectsFile(dir_ / "scenes/S.json", roots, error);
  }

  const testsupport::TempDir tmp_{"audio"};  // outlives the world below
  const fs::path dir_ = tmp_.path();
  World world_;
  AudioSystem* audio_ = nullptr;
  Assets* assets_ = nullptr;
};

// A sound lasts its clip length divided by the size of the pitch, times the mixer's pitch if
// routed. For the 1 s clip at pitch 2 through a mixer at 0.5 that is 1 / (2 * 0.5) = 1 s. The two
// times bracket that moment closely, usually two frames to either side.
struct DurationCase {
  const char* name;
  float pitch;
  float mixerPitch;  // the routed mixer's "Pitch"
  bool routed;
  bool loop;
  bool oneShot;
  float timeScale;
  double playingAt;  // s: still sounding here
  double silentAt;   // s: silent here (< 0: never within 5 s)
};

const DurationCase kDurations[] = {
    {"own clip at pitch 1", 1, 1, false, false, false, 1, 0.98, 1.02},
    {"one-shot at pitch 2 lasts half", 2, 1, false, false, true, 1, 0.48, 0.52},
    {"own clip at pitch 2 lasts half", 2, 1, false, false, false, 1, 0.48, 0.52},
    {"negative pitch plays at the same rate", -2, 1, false, false, true, 1, 0.48, 0.52},
    {"routed mixer Pitch 0.5 doubles", 1, 0.5f, true, false, false, 1, 1.96, 2.04},
    {"mixer Pitch ignored when not routed", 1, 0.5f, false, false, true, 1, 0.98, 1.02},
    {"pitch and mixer Pitch multiply", 2, 0.5f, true, false, true, 1, 0.98, 1.02},
    {"loop plays on", 1, 1, false, true, false, 1, 5.0, -1},
    {"time scale 0 pauses", 1, 1, false, false, true, 0, 5.0, -1},
    {"time scale 0.5 does not slow sounds", 1, 1, false, false, true, 0.5f, 0.98, 1.02},
    {"pitch 0 holds the sound", 0, 1, false, false, false, 1, 5.0, -1},
};

}  // namespace

TEST_F(AudioFixture, PlaybackLastsClipLengthOverRate) {
  for (const DurationCase& c : kDurations) {
    SCOPED_TRACE(c.name);
    GameObject& mixerObject = world_.scene().createObject("Mixer");
    auto& mixer = mixerObject.addComponent<AudioMixer>();
    ASSERT_TRUE(mixer.setFloat("Pitch", c.mixerPitch));
    AudioSource& s = source();
    s.setPitch(c.pitch);
    s.loop = c.loop;
    if (c.routed) s.output = Ref<AudioMixer>(&mixer);
    // Must be reset at the end of the row, because the world and its clock are shared by all rows.
    world_.time().setTimeScale(c.timeScale);
    if (c.oneShot)
      s.playOneShot("second");
    else
      s.play();
    ASSERT_TRUE(s.isPlaying());
    run(c.playingAt);
    EXPECT_TRUE(s.isPlaying()) << "at " << c.playingAt << " s";
    // Both times count from the start of playback, so only the difference is run here. Rows
    // without an end are stopped by hand, which also tests stop() on looping, paused and held
    // sounds.
    if (c.silentAt >= 0) {
      run(c.silentAt - c.playingAt);
      EXPECT_FALSE(s.isPlaying()) << "at " << c.silentAt << " s";
      EXPECT_EQ(audio_->playingCount(), 0u);
    } else {
      s.stop();
      EXPECT_FALSE(s.isPlaying()) << "after stop()";
    }
    world_.time().setTimeScale(1);
    // Clears the row's objects, so that the count of playing sources in the next row covers its
    // own source only.
    world_.scene().destroyImmediate(&s.gameObject());
    world_.scene().destroyImmediate(&mixerObject);
  }
}

// Changing the mixer halfway through must alter the rate of sounds already playing, but only for
// sources routed to it, and must keep the position reached so far.
TEST_F(AudioFixture, MixerPitchChangesEveryRoutedSourceMidPlay) {
  auto& mixer = world_.scene().createObject("Mixer").addComponent<AudioMixer>();
  std::vector<AudioSource*> routed;
  for (int i = 0; i < 3; ++i) {
    AudioSource& s = source("Routed");
    s.output = Ref<AudioMixer>(&mixer);
    routed.push_back(&s);
    s.play();
  }
  AudioSource& direct = source("Direct");
  direct.play();
  run(0.5);
  ASSERT_TRUE(mixer.setFloat("Pitch", 0.5f));
  // The routed sources have 0.5 clip seconds left, now taking 1 s; the direct one ends at 1 s.
  run(0.7);
  for (AudioSource* s : routed) EXPECT_TRUE(s->isPlaying());
  EXPECT_FALSE(direct.isPlaying());
  // 0.5 s at full rate and 0.7 s at half rate make 0.5 + 0.35 = 0.85. The tolerance is just over
  // one frame.
  EXPECT_NEAR(routed[0]->time(), 0.85f, 0.011f);
  // This brings the total to 1.6 s; the routed sources ended at 0.5 + 1.0 = 1.5 s.
  run(0.4);
  for (AudioSource* s : routed) EXPECT_FALSE(s->isPlaying());

  float value = 0;
  EXPECT_TRUE(mixer.getFloat("Pitch", value));
  EXPECT_EQ(value, 0.5f);
  EXPECT_FALSE(mixer.setFloat("Reverb", 1.0f)) << "only exposed parameters are set";
  EXPECT_FALSE(mixer.getFloat("Reverb", value));
  // A refused value leaves the old one in place, as the next check shows.
  EXPECT_FALSE(mixer.setFloat("Pitch", std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(mixer.pitch(), 0.5f);
}

// Feeds one number to three setters and reads back what was stored: volume and blend are held to
// 0..1, pitch to -3..3. NaN cannot be clamped, so it becomes 0 for volume and blend and 1 for
// pitch.
TEST_F(AudioFixture, SettingsAreClampedAsStored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in, volume, pitch, blend;
  } cases[] = {{-1, 0, -1, 0}, {0.3f, 0.3f, 0.3f, 0.3f}, {2, 1, 2, 1}, {5, 1, 3, 1}, {-5, 0, -3, 0}, {nan, 0, 1, 0}};
  AudioSource& s = source();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    s.setVolume(c.in);
    s.setPitch(c.in);
    s.setSpatialBlend(c.in);
    EXPECT_EQ(s.volume(), c.volume);
    EXPECT_EQ(s.pitch(), c.pitch);
    EXPECT_EQ(s.spatialBlend(), c.blend);
  }
  s.setDistances(-2, -1);
  EXPECT_EQ(s.minDistance(), 0);
  EXPECT_EQ(s.maxDistance(), 0);

  // Scene files go through the same limits.
  std::string error;
  ASSERT_TRUE(loadScene(R"({"objects": [{"name": "Loud", "components": [
      {"type": "AudioSource", "clip": "second", "volume": 4, "pitch": -9, "spatialBlend": 3,
       "minDistance": 5, "maxDistance": 2}]}]})", error)) << error;
  auto* loaded = world_.scene().find("Loud")->getComponent<AudioSource>();
  EXPECT_EQ(loaded->volume(), 1);
  EXPECT_EQ(loaded->pitch(), -3);
  EXPECT_EQ(loaded->spatialBlend(), 1);
  // The file gives a maximum of 2 below the minimum of 5, and the maximum is raised to meet it.
  EXPECT_EQ(loaded->maxDistance(), 5);
}

TEST_F(AudioFixture, SceneFileRoutesToMixerAndPlaysOnAwake) {
  std::string error;
  ASSERT_TRUE(loadScene(R"({"objects": [
      {"name": "Mixer", "components": [{"type": "AudioMixer"}]},
      {"name": "Hum", "components": [{"type": "AudioSource", "clip": "second", "loop": true, "output": "Mixer"}]},
      {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "second", "playOnAwake": false}]},
      {"name": "Head", "components": [{"type": "AudioListener"}]}]})", error)) << error;
  auto* hum = world_.scene().find("Hum")->getComponent<AudioSource>();
  auto* quiet = world_.scene().find("Quiet")->getComponent<AudioSource>();
  // No frame has run yet: a source that plays on awake is already playing when the load returns.
  EXPECT_TRUE(hum->isPlaying());
  EXPECT_FALSE(quiet->isPlaying());
  EXPECT_EQ(hum->output.get(), world_.scene().find("Mixer")->getComponent<AudioMixer>());
  EXPECT_NE(audio_->listener(), nullptr);
  run(1.5);
  EXPECT_TRUE(hum->isPlaying());
  EXPECT_NEAR(hum->time(), 0.5f, 0.011f) << "looped back to the start";

  // Disabling stops; enabling again plays on awake from the start.
  hum->setEnabled(false);
  EXPECT_FALSE(hum->isPlaying());
  hum->setEnabled(true);
  EXPECT_TRUE(hum->isPlaying());
  // Exactly zero, because no frame has run since the source was enabled again.
  EXPECT_EQ(hum->time(), 0.0f);
  // Destroying a playing source takes it off the system's list.
  world_.scene().destroyImmediate(&hum->gameObject());
  EXPECT_EQ(audio_->playingCount(), 0u);
  // Runs some frames after the destruction, when a source still on the list would be visited.
  run(0.1);
}

TEST_F(AudioFixture, TemplateCopiesPlayOnAwakeAndTheTemplateStaysSilent) {
  // A spawned sound effect: the copy sounds once and may be made quieter right after spawning.
  std::ofstream(dir_ / "templates/Pop.json")
      << R"({"root": {"name": "Pop", "components": [{"type": "AudioSource", "clip": "tenth"}]}})";
  // Asking for the template loads it, and its source must stay silent even though playing on awake
  // is not turned off in the file.
  GameObject* pop = assets_->templateObject("Pop");
  ASSERT_NE(pop, nullptr);
  EXPECT_FALSE(pop->getComponent<AudioSource>()->isPlaying());
  GameObject& copy = instantiate(*pop);
  auto* s = copy.getComponent<AudioSource>();
  EXPECT_TRUE(s->isPlaying());
  s->setVolume(0.4f);
  run(0.05);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->volume(), 0.4f);
  // 0.05 + 0.06 = 0.11 s, one frame past the end of the 0.1 s clip.
  run(0.06);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(pop->getComponent<AudioSource>()->isPlaying());
  EXPECT_EQ(audio_->playingCount(), 0u);
}

TEST_F(AudioFixture, OneShotsLayerOverTheOwnClipAndStopEndsBoth) {
  AudioSource& s = source();
  s.play();
  run(0.5);
  s.playOneShot(audio_->clip("tenth"), 0.5f);
  EXPECT_EQ(s.oneShotsPlaying(), 1);
  run(0.2);
  EXPECT_EQ(s.oneShotsPlaying(), 0) << "the 0.1 s one-shot ended";
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 0.7f, 0.011f) << "the own clip was not restarted by the one-shot";

  // Own clip ends first, the one-shot keeps the source playing.
  s.playOneShot("second");
  // The own clip was at 0.7 s and runs out after 0.3 s more, while the one-shot started beside it
  // still has 0.6 s to go.
  run(0.4);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(s.time(), 0.0f) << "own clip over";
  s.stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.oneShotsPlaying(), 0);

  // play() restarts the own clip; a new clip name stops it.
  s.play();
  run(0.3);
  s.play();
  EXPECT_EQ(s.time(), 0.0f);
  s.setClip("tenth");
  EXPECT_FALSE(s.isPlaying());

  // More one-shots than voices: the source keeps the limit, the nearly finished one gives way.
  s.playOneShot("tenth");
  run(0.05);
  // Together with the short one this asks for one voice more than the limit. The short one has
  // 0.05 s left and is the one to give up.
  for (int i = 0; i < AudioSource::kMaxOneShots; ++i) s.playOneShot("second");
  EXPECT_EQ(s.oneShotsPlaying(), AudioSource::kMaxOneShots);
  run(0.1);
  // If a long one had been dropped instead, the short one would have ended by now and the count
  // would be one lower.
  EXPECT_EQ(s.oneShotsPlaying(), AudioSource::kMaxOneShots) << "the short one was replaced, not a long one";
}

TEST_F(AudioFixture, InactiveSourcesAndUnknownClipsPlayNothing) {
  AudioSource& s = source("S", "no-such-clip");
  // Ten failing calls but only two different names, which is why two errors are expected below.
  for (int i = 0; i < 5; ++i) {
    s.play();
    s.playOneShot("sounds/missing.wav");
  }
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(world_.log().errorCount(), 2u) << "one line per failing name, not per play";
  EXPECT_TRUE(world_.log().contains("AudioSource S: clip no-such-clip not loaded (no-such-clip: unknown clip)"));

  AudioSource& off = source("Off");
  off.setEnabled(false);
  off.play();
  off.playOneShot("second");
  EXPECT_FALSE(off.isPlaying());
  EXPECT_EQ(audio_->playingCount(), 0u);
}

// Logarithmic rolloff is the minimum divided by the distance, with the distance held between
// minimum and maximum: 1 / 10 = 0.1, and 1 / 5 = 0.2 when the maximum is 5. Linear falls from 1 at
// the minimum to 0 at the maximum: (11 - 6) / (11 - 1) = 0.5. The blend mixes that with 1, so a
// half gives 0.5 + 0.5 * 0.1 = 0.55.
TEST_F(AudioFixture, AttenuationFollowsDistanceRolloffAndBlend) {
  struct Case {
    float blend;
    AudioRolloff mode;
    float minD, maxD, distance, expected;
  } cases[] = {
      {1, AudioRolloff::Logarithmic, 1, 500, 10, 0.1f},  {1, AudioRolloff::Logarithmic, 1, 500, 0.5f, 1},
      {1, AudioRolloff::Logarithmic, 1, 5, 10, 0.2f},    {0, AudioRolloff::Logarithmic, 1, 500, 10, 1},
      {0.5f, AudioRolloff::Logarithmic, 1, 500, 10, 0.55f}, {1, AudioRolloff::Linear, 1, 11, 6, 0.5f},
      {1, AudioRolloff::Linear, 1, 11, 20, 0},
  };
  GameObject& head = world_.scene().createObject("Head");
  head.transform().setPosition({0, 1.7f, 0});
  head.addComponent<AudioListener>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    AudioSource& s = source();
    // At the same height as the head, so the distance is the z value alone.
    s.transform().setPosition({0, 1.7f, c.distance});
    s.setSpatialBlend(c.blend);
    s.rolloffMode = c.mode;
    s.setDistances(c.minD, c.maxD);
    s.loop = true;
    s.play();
    // One frame must pass for the attenuation to be worked out from the new positions.
    run(kFrame);
    EXPECT_NEAR(s.attenuation(), c.expected, 1e-5f);
    world_.scene().destroyImmediate(&s.gameObject());
  }
  // Without a listener the head (tagged "MainCamera") hears; without either, nothing is
  // attenuated.
  head.getComponent<AudioListener>()->setEnabled(false);
  GameObject& camera = world_.scene().createObject("MainCamera");
  camera.setTag("MainCamera");
  // Puts the camera 4 m from the source, so 1 / 4 = 0.25. Measured from the disabled listener's
  // object the result would be far smaller.
  camera.transform().setPosition({0, 0, 96});
  AudioSource& s = source();
  s.transform().setPosition({0, 0, 100});
  s.setSpatialBlend(1);
  s.loop = true;
  s.play();
  run(kFrame);
  EXPECT_NEAR(s.attenuation(), 0.25f, 1e-6f);
  camera.setActive(false);
  run(kFrame);
  EXPECT_EQ(s.attenuation(), 1.0f);
}

// Replaces the output with a recorder and compares what it was told with the state of the source:
// start, gain, position, pause, stop, loss of a voice and a change of backend.
TEST_F(AudioFixture, OutputFollowsTheState) {
  auto owned = std::make_unique<RecordingBackend>();
  // Taken before ownership moves to the audio system. It may be used only until the next
  // setBackend() call, which hands the system another backend.
  RecordingBackend& out = *owned;
  audio_->setBackend(std::move(owned));
  audio_->setMasterVolume(0.5f);
  GameObject& head = world_.scene().createObject("Head");
  head.addComponent<AudioListener>();
  head.transform().setPosition({1, 2, 3});
  AudioSource& s = source();
  s.transform().setPosition({1, 2, 5});  // 2 m away, half loudness with minDistance 1
  s.setSpatialBlend(1);
  s.setVolume(0.8f);
  s.play();
  run(0.5);
  ASSERT_EQ(out.voices.size(), 1u) << "started once, then only updated";
  const audiotest::RecordedVoice& v = out.voices.begin()->second;
  EXPECT_EQ(v.clip, "second");
  EXPECT_LE(v.startOffset, kFrame + 1e-6) << "started in the first frame after play()";
  // Source volume 0.8, distance 0.5 and master volume 0.5 multiply to 0.2.
  EXPECT_NEAR(v.last.gain, 0.8f * 0.5f * 0.5f, 1e-6f);
  EXPECT_TRUE(v.last.spatial);
  EXPECT_EQ(v.last.position, (Vec3{1, 2, 5}));
  EXPECT_EQ(out.listener, (Vec3{1, 2, 3}));
  // Half a second is 50 frames, so this allows for a few without an update but not for a voice
  // that was started and forgotten.
  EXPECT_GT(v.updates, 40);
  // The viewer's pause holds the output at once, with no frame run.
  audio_->setOutputHeld(true);
  EXPECT_TRUE(out.voices.begin()->second.last.paused);
  audio_->setOutputHeld(false);
  EXPECT_FALSE(out.voices.begin()->second.last.paused);

  s.mute = true;
  audio_->setMuted(true);
  // While time stands still the clip keeps its place at 0.5 s. The 0.6 s run after the clock
  // starts again is therefore enough to finish it.
  world_.time().setTimeScale(0);
  run(0.1);
  EXPECT_EQ(out.voices.begin()->second.last.gain, 0.0f);
  EXPECT_TRUE(out.voices.begin()->second.last.paused);
  world_.time().setTimeScale(1);
  run(0.6);
  EXPECT_TRUE(out.voices.begin()->second.stopped) << "the voice stops when the clip is over";

  // A voice taken over by a louder one is asked for again, from where the state has got to.
  s.loop = true;
  s.play();
  run(0.2);
  // The backend's counter is one past the latest voice, so this is the id of the voice just
  // started.
  const uint32_t first = out.next - 1;
  out.takeOver(first);
  run(kFrame);
  ASSERT_EQ(out.next - 1, first + 1) << "a new voice was started";
  // 0.2 s played before the takeover plus one frame make 0.21. A restart from the beginning would
  // report about 0.
  EXPECT_NEAR(out.voices.at(first + 1).startOffset, 0.21, 0.011);

  // A new backend picks playing sources up where their state is; a full one retries later.
  s.loop = true;
  s.play();
  run(0.3);
  auto next = std::make_unique<RecordingBackend>();
  RecordingBackend& second = *next;
  // With no free voice the backend turns starts down, yet the source's own position keeps
  // advancing.
  second.freeVoices = 0;
  audio_->setBackend(std::move(next));
  run(0.1);
  EXPECT_TRUE(second.voices.empty());
  second.freeVoices = 1;
  run(kFrame);
  ASSERT_EQ(second.voices.size(), 1u);
  // 0.3 s on the old backend, 0.1 s without a voice and one more frame make 0.41.
  EXPECT_NEAR(second.voices.begin()->second.startOffset, 0.41, 0.011);
  EXPECT_TRUE(second.voices.begin()->second.last.loop);
}
