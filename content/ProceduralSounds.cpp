#include "content/ProceduralSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace {

constexpr int kRate = 44100;  // Hz
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Deterministic white noise in [-1, 1] (xorshift32).
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1u) {}
  float next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t s_;
};

// One-pole low-pass: cutoff in Hz.
class LowPass {
 public:
  float step(float x, float cutoffHz) {
    const float a = 1.0f - std::exp(static_cast<float>(-kTwoPi * cutoffHz / kRate));
    y_ += a * (x - y_);
    return y_;
  }

 private:
  float y_ = 0;
};

size_t frames(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }
double at(size_t i) { return static_cast<double>(i) / kRate; }
float decay(double t, double tau) { return static_cast<float>(std::exp(-t / tau)); }
// Short linear fade in (s) so no sound starts with a step.
float attack(double t, double rise) { return t >= rise ? 1.0f : static_cast<float>(t / rise); }

// Scales to a peak of 0.9 (silence stays silent).
std::vector<float> normalised(std::vector<float> s) {
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  if (peak > 0)
    for (float& v : s) v *= 0.9f / peak;
  return s;
}

std::vector<float> click() {
  std::vector<float> s(frames(0.03));
  Noise n(7);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    s[i] = attack(t, 0.0005) * decay(t, 0.004) *
           (0.7f * static_cast<float>(std::sin(kTwoPi * 2200 * t)) + 0.3f * n.next());
  }
  return s;
}

std::vector<float> gunshot() {
  std::vector<float> s(frames(0.6));
  Noise n(11);
  LowPass body, tail;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const float crack = n.next() * decay(t, 0.012);
    const float boom = body.step(n.next(), static_cast<float>(200 + 3000 * std::exp(-t / 0.05))) * decay(t, 0.12);
    const float thump = static_cast<float>(std::sin(kTwoPi * (70 * t + 60 * 0.03 * (1 - std::exp(-t / 0.03))))) *
                        decay(t, 0.08);
    const float rumble = tail.step(n.next(), 150) * decay(t, 0.25);
    s[i] = attack(t, 0.0003) * (0.8f * crack + 1.6f * boom + 0.9f * thump + 1.2f * rumble);
  }
  return s;
}

// Strength 0, 1, 2: louder, lower and longer.
std::vector<float> impact(int strength) {
  const double length[] = {0.15, 0.3, 0.5};
  const double tau[] = {0.03, 0.06, 0.11};
  const double pitch[] = {180, 120, 80};
  const float loudness[] = {0.35f, 0.65f, 1.0f};
  const auto k = static_cast<size_t>(strength);
  std::vector<float> s(frames(length[k]));
  Noise n(static_cast<uint32_t>(23 + strength));
  LowPass lp;
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    // The thud's pitch falls by half over its decay.
    phase += kTwoPi * pitch[k] * (0.5 + 0.5 * std::exp(-t / tau[k])) / kRate;
    const float tone = static_cast<float>(std::sin(phase));
    const float knock = lp.step(n.next(), 900) * decay(t, tau[k] * 0.5);
    s[i] = loudness[k] * attack(t, 0.001) * decay(t, tau[k]) * (tone + 1.5f * knock);
  }
  // Strengths differ in loudness: scale the peak with the strength instead of normalising to one.
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::abs(v));
  if (peak > 0)
    for (float& v : s) v *= 0.9f * loudness[k] / peak;
  return s;
}

std::vector<float> metalClink() {
  std::vector<float> s(frames(0.6));
  // Partials of a struck bar (inharmonic ratios), each decaying at its own rate.
  const double ratio[] = {1.0, 2.756, 5.404, 8.933};
  const double tau[] = {0.25, 0.15, 0.08, 0.05};
  const float amp[] = {1.0f, 0.6f, 0.4f, 0.25f};
  Noise n(31);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    float v = 0;
    for (int p = 0; p < 4; ++p) v += amp[p] * decay(t, tau[p]) * static_cast<float>(std::sin(kTwoPi * 1800 * ratio[p] * t));
    s[i] = attack(t, 0.0005) * (v + 0.3f * n.next() * decay(t, 0.003));
  }
  return s;
}

std::vector<float> bladeSlice() {
  const double length = 0.3;
  std::vector<float> s(frames(length));
  Noise n(41);
  LowPass low, high;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const double x = t / length;
    // Band-passed noise (difference of two low-passes) sweeping up from 2 kHz to 7 kHz.
    const float centre = static_cast<float>(2000 + 5000 * x);
    const float w = n.next();
    const float band = low.step(w, centre * 1.5f) - high.step(w, centre * 0.6f);
    const float envelope = static_cast<float>(std::sin(std::numbers::pi * x) * std::sin(std::numbers::pi * x));
    s[i] = envelope * band;
  }
  return s;
}

std::vector<float> explosion() {
  std::vector<float> s(frames(2.5));
  Noise n(53);
  LowPass blast, rumble;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const float cutoff = static_cast<float>(80 + 4000 * std::exp(-t / 0.15));
    const float b = blast.step(n.next(), cutoff) * decay(t, 0.4);
    const float r = rumble.step(n.next(), 60) * decay(t, 0.9);
    const float sub = static_cast<float>(std::sin(kTwoPi * 38 * t)) * decay(t, 0.5);
    s[i] = attack(t, 0.002) * (2.0f * b + 4.0f * r + 0.8f * sub);
  }
  // Fade the last 0.3 s so the tail ends at silence.
  const size_t fade = frames(0.3);
  for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  return s;
}

std::vector<float> engineLoop() {
  // 1 s holds whole cycles of every component (50 Hz firing, harmonics, 5 Hz wobble), so the
  // end joins the start without a step.
  std::vector<float> s(frames(1.0));
  Noise n(67);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const double wobble = 1.0 + 0.1 * std::sin(kTwoPi * 5 * t);
    float v = 0;
    for (int h = 1; h <= 6; ++h) v += static_cast<float>(std::sin(kTwoPi * 50 * h * t) / h);
    // Each firing gives a puff of noise, zero at the cycle boundaries.
    const float puff = static_cast<float>(std::pow(std::sin(std::numbers::pi * std::fmod(50 * t, 1.0)), 4.0));
    s[i] = static_cast<float>(wobble) * (v + 0.4f * puff * n.next());
  }
  return normalised(std::move(s));
}

std::vector<float> slowMotion() {
  // 5 s, one slow-motion episode: a low drone under a heartbeat at 50 bpm and a slow whoosh of
  // filtered noise; it starts and ends at silence (the player fades it with the time scale).
  std::vector<float> s(frames(5.0));
  Noise n(71);
  LowPass whoosh;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    const double drone = std::sin(kTwoPi * 55 * t) + 0.5 * std::sin(kTwoPi * 82.5 * t);
    const double beatPhase = std::fmod(t, 1.2);
    const double beat = std::sin(kTwoPi * 45 * beatPhase) * std::exp(-beatPhase / 0.08);
    const float cutoff = static_cast<float>(300 + 250 * std::sin(kTwoPi * 0.2 * t));
    const float air = whoosh.step(n.next(), cutoff);
    const double envelope = std::sin(std::numbers::pi * t / 5.0);
    s[i] = static_cast<float>(envelope * (0.5 * drone + 0.8 * beat)) + 1.5f * static_cast<float>(envelope) * air;
  }
  return s;
}

// Stereo, interleaved.
std::vector<float> musicLoop() {
  const double beat = 0.5;  // s, 120 bpm
  const size_t total = frames(16 * beat);
  std::vector<float> s(total * 2, 0.0f);
  auto midi = [](int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); };
  // One bar each: C, A minor, F, G.
  const int chordNotes[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const int bassNotes[4] = {36, 33, 29, 31};
  const int melodyNotes[16] = {72, 74, 76, 79, 76, 72, 69, 72, 69, 72, 77, 76, 74, 71, 67, 71};
  double chords[4][3], bass[4], melody[16];  // Hz
  for (int b = 0; b < 4; ++b) {
    for (int k = 0; k < 3; ++k) chords[b][k] = midi(chordNotes[b][k]);
    bass[b] = midi(bassNotes[b]);
  }
  for (int b = 0; b < 16; ++b) melody[b] = midi(melodyNotes[b]);
  for (size_t i = 0; i < total; ++i) {
    const double t = at(i);
    const int b = static_cast<int>(t / beat);
    const double inBeat = t - b * beat;
    const int bar = b / 4;
    const double inBar = t - bar * 4 * beat;
    // Pads: soft triangle-like chord, faded in and out within each bar.
    const float padEnv = static_cast<float>(std::min(1.0, inBar / 0.05) * std::min(1.0, (4 * beat - inBar) / 0.05));
    float pad = 0;
    for (double hz : chords[bar]) pad += static_cast<float>(std::asin(std::sin(kTwoPi * hz * t)) * (2 / std::numbers::pi));
    const float bassV = static_cast<float>(std::sin(kTwoPi * bass[bar] * t)) * decay(inBeat, 0.25) *
                        attack(inBeat, 0.005);
    const float lead = static_cast<float>(std::sin(kTwoPi * melody[b] * t)) * decay(inBeat, 0.18) *
                       attack(inBeat, 0.004);
    const float kick = (b % 2 == 0) ? static_cast<float>(std::sin(kTwoPi * (50 * inBeat + 100 * 0.02 * (1 - std::exp(-inBeat / 0.02))))) *
                                          decay(inBeat, 0.08)
                                    : 0.0f;
    const float centre = 0.12f * padEnv * pad + 0.5f * bassV + 0.6f * kick;
    s[2 * i] = centre + 0.35f * lead;         // lead a little left
    s[2 * i + 1] = centre + 0.2f * lead;
  }
  return normalised(std::move(s));
}

// A throaty moan: a buzz at a wandering pitch (Hz, falling by `fall` over the clip) through a
// swept low-pass, with a rough noise growl; seconds long.
std::vector<float> moan(double seconds, double pitch, double fall, float growl, uint32_t seed) {
  std::vector<float> s(frames(seconds));
  Noise n(seed);
  LowPass tone, rough;
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i), u = t / seconds;
    const double hz = pitch * (1.0 - fall * u) * (1.0 + 0.04 * std::sin(kTwoPi * 3.1 * t));
    phase += hz / kRate;
    const float buzz = static_cast<float>(2.0 * (phase - std::floor(phase)) - 1.0);
    const float env = attack(t, 0.08) * static_cast<float>(std::min(1.0, (seconds - t) / 0.25));
    const float voice = tone.step(buzz, static_cast<float>(500 + 400 * std::sin(std::numbers::pi * u)));
    s[i] = env * (voice + growl * rough.step(n.next(), 300));
  }
  return normalised(std::move(s));
}

// A rising hum with crackle: the charge before a plasma shot (0.5 s).
std::vector<float> plasmaCharge() {
  std::vector<float> s(frames(0.5));
  Noise n(41);
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = at(i);
    phase += (180 + 900 * t * t / 0.25) / kRate;
    const float crackle = n.next() > 0.97f ? n.next() : 0.0f;
    s[i] = attack(t, 0.02) * (static_cast<float>(std::sin(kTwoPi * phase)) * static_cast<float>(t / 0.5) + 0.3f * crackle);
  }
  return normalised(std::move(s));
}

engine::AudioClipHandle mono(std::string_view name, std::vector<float> s) {
  return engine::AudioClip::make(std::string(name), 1, kRate, std::move(s));
}

}  // namespace

const std::vector<std::string_view>& proceduralSoundNames() {
  static const std::vector<std::string_view> names = {"click",      "gunshot",    "impactLight", "impactMedium",
                                                      "impactHeavy", "metalClink", "bladeSlice",  "explosion",
                                                      "engineLoop", "musicLoop",   "slowMotion",  "zombieIdle",
                                                      "zombieWalk", "zombieAttack", "plasmaCharge"};
  return names;
}

engine::AudioClipHandle makeProceduralSound(std::string_view name) {
  if (name == "click") return mono(name, normalised(click()));
  if (name == "gunshot") return mono(name, normalised(gunshot()));
  if (name == "impactLight") return mono(name, impact(0));
  if (name == "impactMedium") return mono(name, impact(1));
  if (name == "impactHeavy") return mono(name, impact(2));
  if (name == "metalClink") return mono(name, normalised(metalClink()));
  if (name == "bladeSlice") return mono(name, normalised(bladeSlice()));
  if (name == "explosion") return mono(name, normalised(explosion()));
  if (name == "engineLoop") return mono(name, engineLoop());
  if (name == "musicLoop") return engine::AudioClip::make(std::string(name), 2, kRate, musicLoop());
  if (name == "slowMotion") return mono(name, normalised(slowMotion()));
  if (name == "zombieIdle") return mono(name, moan(2.2, 85, 0.15, 0.3f, 11));
  if (name == "zombieWalk") return mono(name, moan(1.4, 110, 0.25, 0.5f, 12));
  if (name == "zombieAttack") return mono(name, moan(0.9, 150, 0.4, 0.9f, 13));
  if (name == "plasmaCharge") return mono(name, plasmaCharge());
  return nullptr;
}

void registerProceduralSounds(engine::AudioAssets& assets) {
  for (std::string_view name : proceduralSoundNames())
    assets.addGenerator(std::string(name), [name] { return makeProceduralSound(name); });
}

