#include "content/HumanoidClips.h"

#include "engine/math/MathUtil.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

using B = HumanBone;
constexpr float kTau = 2.0f * kPi;

// A pose under construction: rotations (relative to the T-pose) per bone and a hips offset in
// fractions of 1.8 m (scaled by nothing: clips are shared by every height, and a few
// centimetres of bob read the same on any body).
struct PoseBuilder {
  std::map<B, Quat> rot;
  Vec3 hips{};
  Quat& at(B b) {
    auto it = rot.find(b);
    if (it == rot.end()) it = rot.emplace(b, Quat::identity()).first;
    return it->second;
  }
  // Applies q after what the bone already has (in the parent frame).
  void pre(B b, const Quat& q) { at(b) = q * at(b); }
};

Quat rx(float d) { return Quat::angleAxis(d, Vec3::right()); }
Quat ry(float d) { return Quat::angleAxis(d, Vec3::up()); }
Quat rz(float d) { return Quat::angleAxis(d, Vec3::forward()); }

// Sign helpers: side 0 is left (-x), 1 right (+x).
B pick(int side, B l, B r) { return side == 0 ? l : r; }
float sgn(int side) { return side == 0 ? -1.0f : 1.0f; }

// Leg: thigh swung forward by `flex` degrees and out by `abduct`, knee bent back by `knee`,
// foot pitched toes-up by `ankle`.
void leg(PoseBuilder& p, int side, float flex, float knee, float ankle, float abduct = 0) {
  p.at(pick(side, B::LeftUpperLeg, B::RightUpperLeg)) = rz(sgn(side) * abduct) * rx(-flex);
  p.at(pick(side, B::LeftLowerLeg, B::RightLowerLeg)) = rx(knee);
  p.at(pick(side, B::LeftFoot, B::RightFoot)) = rx(-ankle);
}

// Arm: from the T-pose lowered by `down` degrees towards the body, swung forward by `swing`
// about the shoulder's side axis, twisted by `twist` about the arm; elbow bent forward by `elbow`.
void arm(PoseBuilder& p, int side, float down, float swing, float elbow, float twist = 0) {
  const float s = sgn(side);
  p.at(pick(side, B::LeftUpperArm, B::RightUpperArm)) = rx(-swing) * rz(-s * down) * Quat::angleAxis(twist, Vec3{s, 0, 0});
  p.at(pick(side, B::LeftLowerArm, B::RightLowerArm)) = ry(-s * elbow);
}

// Fingers of one hand closed by `curl` degrees per joint (thumb by `thumb`).
void hand(PoseBuilder& p, int side, float curl, float thumb) {
  const int first = index(pick(side, B::LeftThumbProximal, B::RightThumbProximal));
  for (int f = 0; f < 5; ++f)
    for (int j = 0; j < 3; ++j) p.at(static_cast<B>(first + f * 3 + j)) = rx(f == 0 ? thumb * (j == 0 ? 0.5f : 1.0f) : curl);
}

void torso(PoseBuilder& p, float lean, float twist, float side = 0) {
  const Quat q = ry(twist / 3.0f) * rx(lean / 3.0f) * rz(side / 3.0f);
  p.at(B::Spine) = q;
  p.at(B::Chest) = q;
  p.at(B::UpperChest) = q;
}

void relaxedArms(PoseBuilder& p, float breathe) {
  arm(p, 0, 72.0f + breathe, 4.0f, 12.0f);
  arm(p, 1, 72.0f + breathe, 4.0f, 12.0f);
  hand(p, 0, 18, 10);
  hand(p, 1, 18, 10);
}

ClipHandle bake(std::string name, float length, bool loop, const std::function<void(PoseBuilder&, float)>& pose) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  clip->length = length;
  clip->loop = loop;
  const int keys = std::max(2, static_cast<int>(std::ceil(length * 30.0f)) + 1);
  std::map<B, RotationTrack> tracks;
  for (int k = 0; k < keys; ++k) {
    const float u = static_cast<float>(k) / static_cast<float>(keys - 1);  // 0..1
    PoseBuilder p;
    pose(p, loop && k == keys - 1 ? 0.0f : u);  // loops end exactly where they start
    for (auto& [b, q] : p.rot) {
      RotationTrack& tr = tracks[b];
      tr.bone = b;
      tr.times.push_back(u * length);
      tr.values.push_back(q.normalized());
    }
    clip->hips.times.push_back(u * length);
    clip->hips.values.push_back(p.hips);
  }
  for (auto& [b, tr] : tracks) clip->tracks.push_back(std::move(tr));
  return clip;
}

struct Gait {
  const char* name;
  float speed;    // m/s
  float cycle;    // s per two steps
  float thigh;    // degrees of swing each way
  float knee;     // extra knee bend in swing
  float lean;     // torso lean forward
  float armSwing; // degrees
  float elbow;    // base elbow bend
  float bob;      // metres of hips bob
};

void gaitPose(PoseBuilder& p, const Gait& g, float u, float direction) {
  const float ph = kTau * u * direction;
  for (int side = 0; side < 2; ++side) {
    const float a = ph + (side == 0 ? 0.0f : kPi);
    const float flex = g.thigh * std::sin(a);
    // Knee bends while the leg swings forward (thigh moving forward: cos > 0), a little at contact.
    const float swing = std::max(0.0f, std::cos(a - 0.35f));
    const float knee = 6.0f + g.knee * swing * swing;
    const float ankle = (flex - knee) * 0.6f + 5.0f * std::sin(a + 0.8f);
    leg(p, side, flex, knee, -ankle * 0.5f);
    // Arms swing against the legs of the same side.
    arm(p, side, 75.0f, -g.armSwing * std::sin(a) * direction * direction + 3.0f, g.elbow + 0.3f * g.armSwing * (1 + std::sin(a)));
    hand(p, side, g.elbow > 40 ? 55.0f : 20.0f, 15.0f);
  }
  torso(p, g.lean, 6.0f * std::sin(ph), 0);
  p.at(B::Neck) = rx(-g.lean * 0.5f);
  p.hips = {0.012f * std::sin(ph), -g.bob * std::cos(2.0f * ph) - g.bob, 0};
}

const Gait kGaits[] = {
    {"WalkSlow", 0.8f, 1.3f, 17.0f, 45.0f, 2.0f, 10.0f, 12.0f, 0.01f},
    {"Walk", 1.4f, 1.08f, 24.0f, 55.0f, 4.0f, 18.0f, 15.0f, 0.018f},
    {"Jog", 2.5f, 0.78f, 33.0f, 75.0f, 8.0f, 28.0f, 70.0f, 0.03f},
    {"Run", 4.5f, 0.66f, 45.0f, 100.0f, 13.0f, 40.0f, 85.0f, 0.04f},
};

void guard(PoseBuilder& p) {
  arm(p, 0, 60.0f, 35.0f, 120.0f);
  arm(p, 1, 60.0f, 35.0f, 120.0f);
  hand(p, 0, 80, 50);
  hand(p, 1, 80, 50);
  torso(p, 8.0f, -8.0f);
}

// Blends one arm from the guard to a straight punch forward by t in [0, 1].
void punch(PoseBuilder& p, int side, float t) {
  const float s = std::sin(kPi * clamp01(t));  // out and back
  arm(p, side, lerp(60.0f, 88.0f, s), lerp(35.0f, 85.0f, s), lerp(120.0f, 5.0f, s), sgn(side) * 80.0f * s);
  torso(p, 8.0f, lerp(-8.0f, side == 1 ? -25.0f : 20.0f, s));
}

void hit(PoseBuilder& p, float u, Vec3 dir) {
  // Quick throw away from the blow (first 20 %) and a damped recovery.
  const float k = u < 0.2f ? std::sin(u / 0.2f * kPi * 0.5f) : std::exp(-(u - 0.2f) * 5.0f) * std::cos((u - 0.2f) * 6.0f);
  relaxedArms(p, 0);
  torso(p, -dir.z * 25.0f * k, 0, dir.x * 20.0f * k);
  p.at(B::Neck) = rx(-dir.z * 15.0f * k) * rz(dir.x * 10.0f * k);
  p.at(B::Head) = rx(-dir.z * 10.0f * k);
  arm(p, 0, 72.0f - 25.0f * k, 20.0f * k, 30.0f * k);
  arm(p, 1, 72.0f - 25.0f * k, 20.0f * k, 30.0f * k);
  leg(p, 0, 5 * k, 8 * k, 0);
  leg(p, 1, 5 * k, 8 * k, 0);
  p.hips = {dir.x * 0.03f * k, -0.02f * k, dir.z * 0.04f * k};
}

// Poses keyed at times u0 < u1 < ... (0..1), eased between neighbours.
PoseBuilder blendPoses(const PoseBuilder& a, const PoseBuilder& b, float t) {
  PoseBuilder out;
  for (const auto& [bone, q] : a.rot) out.rot[bone] = q;
  for (const auto& [bone, q] : b.rot)
    if (!out.rot.count(bone)) out.rot[bone] = Quat::identity();
  for (auto& [bone, q] : out.rot) {
    auto it = b.rot.find(bone);
    q = Quat::slerp(q, it == b.rot.end() ? Quat::identity() : it->second, t);
  }
  out.hips = lerpUnclamped(a.hips, b.hips, t);
  return out;
}

void keyed(PoseBuilder& p, float u, const std::vector<std::pair<float, std::function<void(PoseBuilder&)>>>& keys) {
  size_t i = 0;
  while (i + 2 < keys.size() && u > keys[i + 1].first) ++i;
  PoseBuilder a, b;
  keys[i].second(a);
  keys[i + 1].second(b);
  const float span = keys[i + 1].first - keys[i].first;
  float t = span > 0 ? clamp01((u - keys[i].first) / span) : 1.0f;
  t = t * t * (3.0f - 2.0f * t);  // ease in and out
  p = blendPoses(a, b, t);
}

void standPose(PoseBuilder& p) {
  relaxedArms(p, 0);
  torso(p, 1.0f, 0);
  leg(p, 0, 0, 3, 0);
  leg(p, 1, 0, 3, 0);
}

void crouchPose(PoseBuilder& p) {
  leg(p, 0, 75.0f, 115.0f, 40.0f, 6.0f);
  leg(p, 1, 75.0f, 115.0f, 40.0f, 6.0f);
  torso(p, 35.0f, 0);
  arm(p, 0, 70.0f, 35.0f, 30.0f);
  arm(p, 1, 70.0f, 35.0f, 30.0f);
  p.hips = {0, -0.42f, -0.14f};
}

}  // namespace

namespace {

std::vector<ClipHandle> buildHumanoidClips() {
  std::vector<ClipHandle> out;
  out.push_back(bake("Idle", 3.0f, true, [](PoseBuilder& p, float u) {
    const float b = std::sin(kTau * u);
    relaxedArms(p, 1.5f * b);
    torso(p, 1.0f + 0.8f * b, 0, 0.8f * std::sin(kTau * u * 0.5f + 1));
    leg(p, 0, 2, 4, -2, 2);
    leg(p, 1, -1, 3, 1, 1);
    p.hips = {0.01f * std::sin(kTau * u * 0.5f + 1), -0.005f, 0};
  }));
  for (const Gait& g : kGaits)
    out.push_back(bake(g.name, g.cycle, true, [g](PoseBuilder& p, float u) { gaitPose(p, g, u, 1.0f); }));
  out.push_back(bake("WalkBack", 1.2f, true, [](PoseBuilder& p, float u) {
    gaitPose(p, {"WalkBack", -1.0f, 1.2f, 18.0f, 45.0f, -2.0f, 10.0f, 15.0f, 0.012f}, u, -1.0f);
  }));
  for (int side = 0; side < 2; ++side) {
    out.push_back(bake(side == 0 ? "StrafeLeft" : "StrafeRight", 1.0f, true, [side](PoseBuilder& p, float u) {
      const float ph = kTau * u;
      // The leading leg steps out, the other closes in; each lifts its knee while it moves.
      const float lead = std::max(0.0f, std::sin(ph)), trail = std::max(0.0f, -std::sin(ph));
      const int l = side, t = 1 - side;
      leg(p, l, 8.0f * lead, 6.0f + 30.0f * lead, 4.0f * lead, 14.0f * (0.5f - 0.5f * std::cos(ph)));
      leg(p, t, 8.0f * trail, 6.0f + 30.0f * trail, 4.0f * trail, -6.0f * (0.5f - 0.5f * std::cos(ph)));
      relaxedArms(p, 0);
      torso(p, 3, 0, sgn(side) * 3.0f * std::sin(ph));
      p.hips = {0, -0.015f - 0.01f * std::cos(2 * ph), 0};
    }));
  }
  auto crouch = [](PoseBuilder& p, float stepPhase, float stride) {
    for (int side = 0; side < 2; ++side) {
      const float a = stepPhase + (side == 0 ? 0.0f : kPi);
      const float flex = 70.0f + stride * std::sin(a);
      const float knee = 110.0f + stride * 0.8f * std::max(0.0f, std::cos(a));
      leg(p, side, flex, knee, knee - flex, 4.0f);
    }
    torso(p, 32.0f, 0);
    p.at(B::Neck) = rx(-25.0f);
    arm(p, 0, 70.0f, 25.0f, 40.0f);
    arm(p, 1, 70.0f, 25.0f, 40.0f);
    hand(p, 0, 25, 10);
    hand(p, 1, 25, 10);
    // Thighs forward put the ankles ahead of the hips: move the hips down and back so the feet
    // stay under the body (values for a 1.8 m skeleton).
    p.hips = {0, -0.39f, -0.13f};
  };
  out.push_back(bake("CrouchIdle", 2.0f, true, [crouch](PoseBuilder& p, float u) { crouch(p, 0.0f * u, 0.0f); }));
  out.push_back(bake("CrouchWalk", 1.4f, true, [crouch](PoseBuilder& p, float u) { crouch(p, kTau * u, 18.0f); }));
  out.push_back(bake("BoxingGuard", 1.0f, true, [](PoseBuilder& p, float u) {
    guard(p);
    p.hips = {0, -0.02f - 0.01f * std::sin(kTau * u * 2), 0};
  }));
  out.push_back(bake("Boxing", 1.2f, true, [](PoseBuilder& p, float u) {
    guard(p);
    if (u < 0.4f) punch(p, 0, u / 0.4f);
    if (u >= 0.5f && u < 0.9f) punch(p, 1, (u - 0.5f) / 0.4f);
    p.hips = {0, -0.02f, 0};
  }));
  out.push_back(bake("PunchLeft", 0.45f, false, [](PoseBuilder& p, float u) {
    guard(p);
    punch(p, 0, u);
  }));
  out.push_back(bake("PunchRight", 0.45f, false, [](PoseBuilder& p, float u) {
    guard(p);
    punch(p, 1, u);
  }));
  out.push_back(bake("AimRifle", 2.0f, true, [](PoseBuilder& p, float u) {
    const float b = 0.8f * std::sin(kTau * u);
    arm(p, 1, 70.0f, 40.0f + b, 100.0f);
    arm(p, 0, 85.0f, 80.0f + b, 35.0f, -60.0f);
    hand(p, 1, 60, 40);
    hand(p, 0, 45, 20);
    torso(p, 4, -12);
    p.at(B::Head) = ry(10.0f);
  }));
  out.push_back(bake("AimPistol", 2.0f, true, [](PoseBuilder& p, float u) {
    const float b = 0.8f * std::sin(kTau * u);
    arm(p, 1, 88.0f, 88.0f + b, 3.0f, 0.0f);
    arm(p, 0, 72.0f, 10.0f, 20.0f);
    hand(p, 1, 70, 40);
    hand(p, 0, 18, 10);
    torso(p, 2, -5);
  }));
  const struct { const char* n; Vec3 d; } hits[] = {
      {"HitFront", {0, 0, 1}}, {"HitBack", {0, 0, -1}}, {"HitLeft", {1, 0, 0}}, {"HitRight", {-1, 0, 0}}};
  // The direction is where the body is thrown: a blow from the front throws it back (-z lean).
  for (const auto& h : hits)
    out.push_back(bake(h.n, 0.7f, false, [d = h.d](PoseBuilder& p, float u) { hit(p, u, d); }));
  // Getting up (2.4 s each), ending in the standing pose: from the back by sitting up and
  // tucking the legs, from the front by pushing up onto the knees. Values for a 1.8 m body.
  out.push_back(bake("GetUpBack", 2.4f, false, [](PoseBuilder& p, float u) {
    keyed(p, u, {{0.0f, [](PoseBuilder& k) {
                    relaxedArms(k, 0);
                    k.at(HumanBone::Hips) = rx(-88.0f);
                    k.hips = {0, -0.86f, 0};
                  }},
                 {0.3f, [](PoseBuilder& k) {
                    k.at(HumanBone::Hips) = rx(-15.0f);
                    torso(k, 45.0f, 0);
                    leg(k, 0, 100.0f, 40.0f, 10.0f);
                    leg(k, 1, 100.0f, 70.0f, 20.0f);
                    arm(k, 0, 80.0f, -30.0f, 10.0f);
                    arm(k, 1, 80.0f, -30.0f, 10.0f);
                    k.hips = {0, -0.86f, -0.05f};
                  }},
                 {0.6f, crouchPose},
                 {1.0f, standPose}});
  }));
  out.push_back(bake("GetUpFront", 2.4f, false, [](PoseBuilder& p, float u) {
    keyed(p, u, {{0.0f, [](PoseBuilder& k) {
                    relaxedArms(k, 0);
                    k.at(HumanBone::Hips) = rx(88.0f);
                    k.hips = {0, -0.86f, 0};
                  }},
                 {0.3f, [](PoseBuilder& k) {
                    // On hands and knees: pelvis pitched forward, thighs straight down, shins on the floor.
                    k.at(HumanBone::Hips) = rx(60.0f);
                    torso(k, 20.0f, 0);
                    leg(k, 0, 60.0f, 95.0f, -30.0f);
                    leg(k, 1, 60.0f, 95.0f, -30.0f);
                    arm(k, 0, 85.0f, 60.0f, 5.0f);
                    arm(k, 1, 85.0f, 60.0f, 5.0f);
                    k.hips = {0, -0.5f, 0.05f};
                  }},
                 {0.6f, crouchPose},
                 {1.0f, standPose}});
  }));
  out.push_back(bake("GripOpen", 0.1f, true, [](PoseBuilder& p, float) {
    hand(p, 0, 3, 0);
    hand(p, 1, 3, 0);
  }));
  out.push_back(bake("GripClosed", 0.1f, true, [](PoseBuilder& p, float) {
    hand(p, 0, 85, 55);
    hand(p, 1, 85, 55);
  }));
  return out;
}

}  // namespace

std::vector<ClipHandle> makeHumanoidClips() {
  // Built once per process: the clips are immutable and shared by every world's animators.
  static const std::vector<ClipHandle> clips = buildHumanoidClips();
  return clips;
}

float humanoidClipSpeed(const AnimationClip& c) {
  for (const Gait& g : kGaits)
    if (c.name == g.name) return g.speed;
  if (c.name == "WalkBack") return 1.0f;
  if (c.name == "CrouchWalk") return 0.9f;
  if (c.name == "StrafeLeft" || c.name == "StrafeRight") return 1.0f;
  return 0.0f;
}
