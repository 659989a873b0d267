#pragma once
// ParticleSystem: emits particles from its object and moves them, as exact state (no GL), so
// headless runs and tests see what a player would. Deterministic: the same settings, seed and
// frame times give the same particles. Particles live in world space; the viewer draws them as
// quads facing the eye, fading out over their last fifth of life.
//
// Emission: while emitting, `emissionRate` particles per second of scaled time (the count
// emitted by time t of a cycle is floor(rate * t)), plus `burstCount` at once at the start of
// each cycle; a cycle lasts `duration` seconds and starts again when `loop` is set. A new
// particle starts at the object's position, moving at `startSpeed` along the object's forward
// axis turned by up to `shapeAngle` degrees, and lives `startLifetime` seconds. Velocity
// changes by `gravityModifier` times standard gravity (9.81 m/s^2 down). At most
// `maxParticles` live at once: emission beyond the cap is dropped.
//
// With playOnAwake the system starts playing at its first update after being enabled (so
// fields written right after addComponent count), unless play, stop or clear came first.
// play() on a playing system changes nothing; a fresh play() restarts the random sequence
// from `seed`.
//
// Disabled (the component, or its object inactive in the hierarchy): the system lives only
// while it is enabled. Disabling it stops it and removes its live particles, so nothing is
// simulated or drawn meanwhile and nothing is left frozen to reappear; play() while disabled
// does nothing. Enabling it again starts clean: with playOnAwake a fresh cycle from `seed`
// (burst included) at its first update, else it stays stopped until play(). Turning an object
// off and on is therefore how a looping effect (a muzzle flash) restarts.
// isPlaying(): from play() until stop(), or until a non-looping system has finished its cycle
// and its last particle has died. stop() ends emission and lets live particles run out;
// clear() removes live particles. Time scale 0 freezes everything (the update uses scaled
// frame time).
#include "engine/math/Color.h"
#include "engine/math/Vec3.h"
#include "engine/runtime/Random.h"
#include "engine/scene/Component.h"

#include <vector>

namespace engine {

struct Particle {
  Vec3 position;  // world, m
  Vec3 velocity;  // m/s
  float age = 0;       // s since emission
  float lifetime = 1;  // s
};

class ParticleSystem final : public Component {
  ZOV_COMPONENT(ParticleSystem)
 public:
  // Live particles are stored and moved one by one, so the counts that size that work are
  // bounded: maxParticles and burstCount 0..kMaxParticles, emissionRate >= 0 per second.
  static constexpr int kMaxParticles = 100000;
  void visit(FieldVisitor& v) override;
  std::string checkFields() const override;
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

  // --- settings ---
  float duration = 5.0f;       // s per cycle
  bool loop = true;
  bool playOnAwake = true;     // play at the first update after being enabled
  float emissionRate = 10.0f;  // particles per second
  int burstCount = 0;          // particles at the start of each cycle
  float startSpeed = 5.0f;     // m/s
  float startLifetime = 5.0f;  // s
  float startSize = 0.05f;     // m, edge of the drawn quad
  Color startColor{1, 1, 1, 1};
  float gravityModifier = 0.0f;
  float shapeAngle = 25.0f;    // degrees from forward
  int maxParticles = 1000;
  int seed = 1;

  void play();  // does nothing while the system is disabled
  void stop();
  void clear();
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Advances by dt seconds (what onUpdate does with the scaled frame time). Allocates nothing
  // once the particle store holds maxParticles.
  void simulate(float dt);

 private:
  void emit(int count);
  void reserve();

  std::vector<Particle> particles_;
  Random random_{1};
  double cycleTime_ = 0;  // s into the current cycle
  int emittedInCycle_ = 0;  // by the rate (bursts not counted)
  bool playing_ = false;
  bool emitting_ = false;
  bool awakePending_ = false;  // enabled since the last update: playOnAwake still to apply
  int liveCount_ = 0;  // mirror of particleCount() for the inspector and reports
};

}  // namespace engine
