#include "engine/render/ParticleSystem.h"

#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kGravity = 9.81f;  // m/s^2, standard gravity
constexpr int kParticleCap = ParticleSystem::kMaxParticles;  // run-time clamp of maxParticles
}  // namespace

void ParticleSystem::visit(FieldVisitor& v) {
  v.field("duration", duration);
  v.field("loop", loop);
  v.field("playOnAwake", playOnAwake);
  v.field("emissionRate", emissionRate);
  v.field("burstCount", burstCount);
  v.field("startSpeed", startSpeed);
  v.field("startLifetime", startLifetime);
  v.field("startSize", startSize);
  v.field("startColor", startColor);
  v.field("gravityModifier", gravityModifier);
  v.field("shapeAngle", shapeAngle);
  v.field("maxParticles", maxParticles);
  v.field("seed", seed);
  v.state("isPlaying", playing_);
  v.state("isEmitting", emitting_);
  v.state("time", cycleTime_);
  // With the cycle time, so that a copy of a playing system carries on instead of emitting
  // the whole cycle's count again at once.
  v.state("emittedInCycle", emittedInCycle_);
  v.state("particleCount", liveCount_);
}

std::string ParticleSystem::checkFields() const {
  const auto count = [](const char* name, int n) {
    if (n >= 0 && n <= kMaxParticles) return std::string();
    return std::string(name) + ": must be 0.." + std::to_string(kMaxParticles) + ", got " + std::to_string(n);
  };
  if (std::string p = count("maxParticles", maxParticles); !p.empty()) return p;
  if (std::string p = count("burstCount", burstCount); !p.empty()) return p;
  if (!(emissionRate >= 0.0f)) return "emissionRate: must be >= 0 per second, got " + formatFloat(emissionRate);
  return {};
}

void ParticleSystem::onEnable() { awakePending_ = true; }

void ParticleSystem::onDisable() {
  stop();
  clear();
}

void ParticleSystem::onUpdate() {
  if (awakePending_) {
    awakePending_ = false;
    if (playOnAwake) play();
  }
  simulate(world().time().deltaTime());
}

void ParticleSystem::reserve() {
  const size_t cap = static_cast<size_t>(std::clamp(maxParticles, 0, kParticleCap));
  if (particles_.capacity() < cap) particles_.reserve(cap);
}

void ParticleSystem::play() {
  // A disabled system has no update to run it: playing now would emit a burst that sits
  // frozen, and the cycle would carry on past the next enable instead of starting afresh.
  if (!isActiveAndEnabled()) return;
  awakePending_ = false;
  reserve();
  if (playing_ && emitting_) return;  // already playing: keep the cycle going
  random_.setSeed(static_cast<uint64_t>(static_cast<uint32_t>(seed)));
  playing_ = emitting_ = true;
  cycleTime_ = 0;
  emittedInCycle_ = 0;
  emit(burstCount);
}

void ParticleSystem::stop() {
  awakePending_ = false;
  playing_ = false;
  emitting_ = false;
}

void ParticleSystem::clear() {
  awakePending_ = false;
  particles_.clear();
  liveCount_ = 0;
}

void ParticleSystem::emit(int count) {
  const int cap = std::clamp(maxParticles, 0, kParticleCap);
  count = std::min(count, cap - static_cast<int>(particles_.size()));
  if (count <= 0) return;
  const Vec3 origin = transform().position();
  const Quat rotation = transform().rotation();
  const float maxAngle = std::clamp(shapeAngle, 0.0f, 180.0f);
  for (int i = 0; i < count; ++i) {
    // A direction within the cone: a turn off the axis, then a roll about it.
    const float off = maxAngle * std::sqrt(random_.value());
    const float roll = random_.range(0.0f, 360.0f);
    const Vec3 dir = rotation * (Quat::angleAxis(roll, Vec3::forward()) * (Quat::angleAxis(off, Vec3::right()) * Vec3::forward()));
    Particle p;
    p.position = origin;
    p.velocity = dir * startSpeed;
    p.lifetime = std::max(startLifetime, 0.0f);
    particles_.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  if (!(dt > 0)) return;
  // Age and move the live particles; the dead ones are removed in place.
  const Vec3 dv = Vec3{0, -kGravity * gravityModifier * dt, 0};
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    p.velocity = p.velocity + dv;
    p.position = p.position + p.velocity * dt;
    particles_[kept++] = p;
  }
  particles_.resize(kept);

  if (emitting_) {
    cycleTime_ += dt;
    const double length = std::max(static_cast<double>(duration), 1e-3);
    for (;;) {
      const double until = std::min(cycleTime_, length);
      // A hair of slack so that n frames adding up to a whole second emit rate * 1 s.
      const double due = std::floor(static_cast<double>(std::max(emissionRate, 0.0f)) * until + 1e-4);
      const int target = static_cast<int>(std::min(due, 1e9));
      emit(target - emittedInCycle_);
      emittedInCycle_ = target;
      if (cycleTime_ < length) break;
      if (!loop) {
        emitting_ = false;
        break;
      }
      cycleTime_ -= length;
      emittedInCycle_ = 0;
      emit(burstCount);
    }
  }
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
  liveCount_ = static_cast<int>(particles_.size());
}

}  // namespace engine
