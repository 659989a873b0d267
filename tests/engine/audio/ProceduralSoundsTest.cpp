// The game's procedural sounds: every named clip exists, is audible and in range, comes out
// the same every time, thuds grow with strength, and the loops join end to start.
#include "content/ProceduralSounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

double energy(const engine::AudioClip& c) {
  double e = 0;
  for (float s : c.samples()) e += static_cast<double>(s) * s;
  return e / c.sampleRate();
}

float peak(const engine::AudioClip& c) {
  float p = 0;
  for (float s : c.samples()) p = std::max(p, std::abs(s));
  return p;
}

}  // namespace

TEST(ProceduralSounds, EveryNamedClipIsAudibleAndRepeatable) {
  engine::AudioAssets assets;
  registerProceduralSounds(assets);
  for (std::string_view name : proceduralSoundNames()) {
    SCOPED_TRACE(std::string(name));
    engine::AudioClipHandle c = assets.clip(name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), name);
    EXPECT_GT(c->length(), 0.02);
    EXPECT_LT(c->length(), 10.0);
    EXPECT_GT(peak(*c), 0.2f);
    EXPECT_LE(peak(*c), 1.0f);
    for (float s : c->samples()) ASSERT_TRUE(std::isfinite(s));
    EXPECT_EQ(makeProceduralSound(name)->samples(), c->samples()) << "deterministic";
  }
  EXPECT_EQ(makeProceduralSound("kazoo"), nullptr);
}

TEST(ProceduralSounds, ImpactsGrowWithStrength) {
  auto light = makeProceduralSound("impactLight"), medium = makeProceduralSound("impactMedium"),
       heavy = makeProceduralSound("impactHeavy");
  EXPECT_LT(energy(*light), energy(*medium));
  EXPECT_LT(energy(*medium), energy(*heavy));
  EXPECT_LT(peak(*light), peak(*medium));
  EXPECT_LT(light->length(), heavy->length());
}

TEST(ProceduralSounds, LoopsJoinWithoutAStep) {
  for (const char* name : {"engineLoop", "musicLoop"}) {
    SCOPED_TRACE(name);
    auto c = makeProceduralSound(name);
    const auto& s = c->samples();
    const size_t ch = static_cast<size_t>(c->channels());
    // The jump from the last frame to the first is no larger than the clip's typical step.
    float largestStep = 0;
    for (size_t i = ch; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - ch]));
    for (size_t k = 0; k < ch; ++k) EXPECT_LE(std::abs(s[k] - s[s.size() - ch + k]), largestStep) << "channel " << k;
  }
  EXPECT_EQ(makeProceduralSound("engineLoop")->length(), 1.0);
  EXPECT_EQ(makeProceduralSound("musicLoop")->channels(), 2);
  EXPECT_EQ(makeProceduralSound("musicLoop")->length(), 8.0);
}
