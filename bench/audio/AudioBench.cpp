// Per-frame cost of the audio state: 500 sources playing a looped 1 s clip, spatial, spread
// over a 50 m square around a listener, advanced and synced once per 1/90 s frame by the
// audio system (AudioSystem::advance then sync), beside a bare loop doing the same arithmetic
// on plain arrays (advance with wrap-around, distance attenuation, gain: the floor any state
// update can reach). Both run in turn in every iteration.
//
// Arg 0: no one-shots, no backend. Arg 1: ten one-shots of a 0.1 s clip, by content name,
// started per frame on top (about 90 in flight). Arg 2: as 1, with an output backend that accepts every call and
// does nothing (the cost of driving a backend).
//
// Counters: ratio_to_bare (audio state update / bare loop, summed over the run), us_per_frame
// and bare_us_per_frame, allocs_per_step (heap allocations per audio frame; aim 0).
#include "bench/support/AllocCounter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr int kSources = 500;
constexpr float kFrame = 1.0f / 90.0f;

AudioClipHandle silentClip(const char* name, double seconds) {
  return AudioClip::make(name, 1, 22050, std::vector<float>(static_cast<size_t>(seconds * 22050), 0.0f));
}

Vec3 spot(int i) { return {static_cast<float>(i % 25) * 2.0f - 25.0f, 1.0f, static_cast<float>(i / 25) * 2.5f - 25.0f}; }

class NullBackend final : public AudioBackend {
 public:
  uint32_t startVoice(const AudioClipHandle&, double, const AudioVoiceParams&) override { return ++next_; }
  bool updateVoice(uint32_t, const AudioVoiceParams& p) override {
    benchmark::DoNotOptimize(p.gain);
    return true;
  }
  void stopVoice(uint32_t) override {}
  void setListener(const Vec3&, const Quat&) override {}

 private:
  uint32_t next_ = 0;
};

struct AudioScene {
  World world;
  AudioSystem* audio = nullptr;
  std::vector<AudioSource*> sources;
  int oneShotsPerFrame = 0;
  int frames = 0;

  AudioScene(int oneShots, bool backend) : oneShotsPerFrame(oneShots) {
    audio = &world.addSystem<AudioSystem>(world);
    audio->assets().addClip(silentClip("hum", 1.0));
    audio->assets().addClip(silentClip("shot", 0.1));
    if (backend) audio->setBackend(std::make_unique<NullBackend>());
    world.scene().createObject("Head").addComponent<AudioListener>();
    for (int i = 0; i < kSources; ++i) {
      GameObject& g = world.scene().createObject("Speaker");
      g.transform().setPosition(spot(i));
      auto& s = g.addComponent<AudioSource>();
      s.setClip("hum");
      s.loop = true;
      s.setSpatialBlend(1);
      s.setPitch(0.8f + 0.001f * static_cast<float>(i));
      s.play();
      sources.push_back(&s);
    }
  }
  void frame() {
    for (int k = 0; k < oneShotsPerFrame; ++k)
      sources[static_cast<size_t>((frames * oneShotsPerFrame + k) % kSources)]->playOneShot("shot", 0.5f);
    ++frames;
    audio->advance(kFrame);
    audio->sync();
  }
};

// The same work on plain arrays.
struct BareVoices {
  std::vector<double> position = std::vector<double>(kSources, 0.0);
  std::vector<float> rate, gain = std::vector<float>(kSources, 0.0f);
  std::vector<Vec3> at;
  BareVoices() {
    for (int i = 0; i < kSources; ++i) {
      rate.push_back(0.8f + 0.001f * static_cast<float>(i));
      at.push_back(spot(i));
    }
  }
  void frame(const Vec3& ear) {
    for (size_t i = 0; i < position.size(); ++i) {
      position[i] += static_cast<double>(kFrame) * rate[i];
      if (position[i] >= 1.0) position[i] = std::fmod(position[i], 1.0);
      const float d = (at[i] - ear).magnitude();
      gain[i] = d <= 1.0f ? 1.0f : 1.0f / std::min(d, 500.0f);
    }
    benchmark::DoNotOptimize(gain.data());
    benchmark::ClobberMemory();
  }
};

void BM_AudioSourcesVsBare(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  AudioScene scene(mode >= 1 ? 10 : 0, mode == 2);
  BareVoices bare;
  for (int i = 0; i < 90; ++i) scene.frame();  // one-shots reach their steady number in flight
  double audioNs = 0, bareNs = 0;
  uint64_t allocs = 0, frames = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bare.frame({0, 1.7f, 0});
    const auto t1 = Clock::now();
    const uint64_t a0 = zovbench::allocationCount();
    scene.frame();
    const uint64_t a1 = zovbench::allocationCount();
    const auto t2 = Clock::now();
    bareNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    const double ns = std::chrono::duration<double, std::nano>(t2 - t1).count();
    audioNs += ns;
    allocs += a1 - a0;
    ++frames;
    state.SetIterationTime(ns * 1e-9);
  }
  const double n = frames > 0 ? static_cast<double>(frames) : 1;
  state.counters["us_per_frame"] = audioNs / n * 1e-3;
  state.counters["bare_us_per_frame"] = bareNs / n * 1e-3;
  state.counters["ratio_to_bare"] = bareNs > 0 ? audioNs / bareNs : 0;
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / n;
  state.counters["playing"] = static_cast<double>(scene.audio->playingCount());
}

}  // namespace

BENCHMARK(BM_AudioSourcesVsBare)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
