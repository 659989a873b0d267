// The OpenAL output for real: OpenAL Soft's wave-file device stands in for a sound card, so a
// clip played through the audio system must land in that file as non-silent samples. A device
// or library that cannot be opened leaves one log line and a game that runs on silently.
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenALBackend.h"
#include "engine/audio/WavFile.h"
#include "engine/runtime/World.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Points OpenAL Soft at its wave writer (once per process: the library reads its settings
// when first used). Returns the file it writes.
fs::path waveOutput() {
  static const fs::path out = [] {
    const fs::path dir = fs::temp_directory_path() / ("zov_openal_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path wav = dir / "out.wav";
    std::ofstream(dir / "alsoft.conf") << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\n"
                                       << "frequency = 22050\n[wave]\nfile = " << wav.string() << "\n";
    ::setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    return wav;
  }();
  return out;
}

AudioSource& loudSource(World& w, AudioSystem& audio) {
  audio.assets().addClip(audiotest::tone("beep", 0.3, 330));
  auto& s = w.scene().createObject("Speaker").addComponent<AudioSource>();
  s.setClip("beep");
  return s;
}

}  // namespace

TEST(OpenALBackend, ClipPlayedThroughTheWaveDeviceIsInTheFile) {
  const fs::path wav = waveOutput();
  World w;
  AudioSystem& audio = w.addSystem<AudioSystem>(w);
  std::unique_ptr<AudioBackend> backend = openOpenALBackend(w.log());
  ASSERT_NE(backend, nullptr) << (w.log().entries().empty() ? "" : w.log().entries().back().text);
  audio.setBackend(std::move(backend));
  w.scene().createObject("Head").addComponent<AudioListener>();
  AudioSource& s = loudSource(w, audio);
  s.playOneShot("beep");
  // The wave device renders in real time: let the clip play out, frame by frame.
  for (int i = 0; i < 50 && (s.isPlaying() || i < 40); ++i) {
    w.frame(0.01f);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(s.isPlaying());
  audio.setBackend(nullptr);  // closes the device, which finishes the file

  std::ifstream in(wav, std::ios::binary);
  ASSERT_TRUE(in) << wav;
  std::stringstream bytes;
  bytes << in.rdbuf();
  AudioClipHandle written;
  std::string error;
  ASSERT_TRUE(readWav(bytes.str(), "out", written, error)) << error;
  float peak = 0;
  for (float v : written->samples()) peak = std::max(peak, std::abs(v));
  EXPECT_GT(written->length(), 0.2);
  EXPECT_GT(peak, 0.1f) << "the file holds sound, not silence";
}

TEST(OpenALBackend, MissingDeviceOrLibraryLeavesTheGameSilent) {
  waveOutput();
  const struct {
    const char* name;
    OpenALOptions options;
    const char* line;
  } cases[] = {
      {"no such device", {"libopenal.so.1", "Zov missing device", 64},
       "Audio output off: cannot open the audio device \"Zov missing device\"; the game runs silently"},
      {"no such library", {"libzov-no-such-openal.so.1", "", 64},
       "Audio output off: cannot load libzov-no-such-openal.so.1; the game runs silently"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    AudioSystem& audio = w.addSystem<AudioSystem>(w);
    audio.setBackend(openOpenALBackend(w.log(), c.options));
    EXPECT_EQ(audio.backend(), nullptr);
    ASSERT_EQ(w.log().entries().size(), 1u);
    EXPECT_EQ(w.log().entries()[0].text, c.line);
    // The state runs on as if heard.
    AudioSource& s = loudSource(w, audio);
    s.play();
    for (int i = 0; i < 20; ++i) w.frame(0.01f);
    EXPECT_TRUE(s.isPlaying());
    for (int i = 0; i < 12; ++i) w.frame(0.01f);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(w.log().entries().size(), 1u);
  }
}

TEST(OpenALBackend, ALouderVoiceTakesTheQuietestPlaceWhenAllAreTaken) {
  waveOutput();
  World w;
  OpenALOptions one;
  one.maxVoices = 1;
  std::unique_ptr<AudioBackend> b = openOpenALBackend(w.log(), one);
  ASSERT_NE(b, nullptr);
  const AudioClipHandle clip = audiotest::tone("hum", 0.5);
  auto at = [](float gain) {
    AudioVoiceParams p;
    p.gain = gain;
    p.loop = true;
    return p;
  };
  const uint32_t quiet = b->startVoice(clip, 0, at(0.1f));
  ASSERT_NE(quiet, 0u);
  EXPECT_EQ(b->startVoice(clip, 0, at(0.15f)), 0u) << "not twice as loud: waits";
  const uint32_t loud = b->startVoice(clip, 0, at(0.9f));
  ASSERT_NE(loud, 0u);
  EXPECT_NE(loud, quiet);
  EXPECT_FALSE(b->updateVoice(quiet, at(0.1f))) << "the quiet voice was taken over";
  EXPECT_TRUE(b->updateVoice(loud, at(0.9f)));
  b->stopVoice(loud);
  EXPECT_NE(b->startVoice(clip, 0.25, at(0.1f)), 0u) << "a freed voice is free for anyone";
}
