/*
 * Turns controller playback into bone transforms and then corrects them with inverse kinematics.
 * frameStep() drives it: bind, advance and evaluate the playback, write the pose over the rest
 * rotations, let the object's other components set goals, solve them, clear them. Binding is lazy,
 * so a bone lookup can trigger it before the first step. Goals, hints and the look-at are state
 * shared between the callbacks that write them and solveIK(), which must run before resetIK()
 * wipes them.
 */
#include "engine/animation/Animator.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/TwoBoneIK.h"
#include "engine/assets/Assets.h"
#include "engine/math/MathUtil.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace engine {

// Saved by name, not by handle: only the string overloads of setController() and setAvatar()
// change these names.
void Animator::visit(FieldVisitor& v) {
  v.field("controller", controllerName_);
  v.field("avatar", avatarName_);
  v.field("speed", speed_);
  v.field("manualAdvance", manualAdvance_);
}

// A handle that code set earlier wins over the saved name. Without a world there are no assets to
// look in, so nothing is resolved.
void Animator::onCreate() {
  if (!scene().hasWorld()) return;
  if (!avatarName_.empty() && !avatar_) setAvatar(std::string_view(avatarName_));
  if (!controllerName_.empty() && !controller()) setController(std::string_view(controllerName_));
}

void Animator::onEnable() {
  if (!scene().hasWorld()) return;
  // Never add the system from here: enabling can happen inside the world's loop over its
  // systems (a scene load at the end of a frame), where adding one is not safe.
  if (AnimationSystem* s = world().system<AnimationSystem>())
    s->add(*this);
  else if (controller())
    reportMissingSystem();
}

void Animator::reportMissingSystem() {
  if (missingSystemReported_) return;
  missingSystemReported_ = true;
  world().log().error("Animator " + gameObject().name() + ": the world has no AnimationSystem, nothing is animated");
}

void Animator::onDisable() {
  if (scene().hasWorld())
    if (AnimationSystem* s = world().system<AnimationSystem>()) s->remove(*this);
}

void Animator::setController(ControllerHandle c) {
  playback_.setController(std::move(c));
  if (controller() && isActiveAndEnabled() && scene().hasWorld() && !world().system<AnimationSystem>())
    reportMissingSystem();
}

bool Animator::setController(std::string_view name) {
  if (!scene().hasWorld()) return false;
  AnimationSystem* system = world().system<AnimationSystem>();
  if (!system) {
    reportMissingSystem();
    return false;
  }
  AnimationAssets& assets = system->assets();
  // Files come from the world's content folder when it has one (the game finds it beside the
  // executable, not only through the environment).
  if (!assets.hasContentDir())
    if (Assets* files = Assets::get(world())) assets.setContentDir(files->contentDir().string());
  ControllerHandle c = assets.controller(name);
  if (!c) {
    world().log().error("Animator " + gameObject().name() + ": controller " + std::string(name) + " not loaded (" +
                        assets.lastError() + ")");
    return false;
  }
  // Reached only after a successful load, so an unknown name leaves the previous controller and
  // its saved name in place.
  controllerName_ = std::string(name);
  setController(std::move(c));
  return true;
}

void Animator::setAvatar(AvatarHandle a) {
  avatar_ = std::move(a);
  bound_ = false;
  bindIfNeeded();
}

bool Animator::setAvatar(std::string_view name) {
  if (!scene().hasWorld()) return false;
  AnimationSystem* system = world().system<AnimationSystem>();
  if (!system) {
    reportMissingSystem();
    return false;
  }
  AvatarHandle a = system->assets().avatar(name);
  if (!a) {
    world().log().error("Animator " + gameObject().name() + ": avatar " + std::string(name) + " not found");
    return false;
  }
  avatarName_ = std::string(name);
  setAvatar(std::move(a));
  return true;
}

void Animator::rebind() {
  bound_ = false;
  bindIfNeeded();
}

// Fills bones_ by walking the hierarchy, then captures the rest pose that applyPose() builds on. A
// bone that is not found stays null and is not searched for again until rebind() or setAvatar().
void Animator::bindIfNeeded() {
  if (bound_) return;
  // Set before any work because boneTransform(), used below, calls back into this method; with the
  // flag still false it would recurse without end.
  bound_ = true;
  for (auto& b : bones_) b.reset();
  static const Avatar kStandard = Avatar::standard();
  const Avatar& av = avatar_ ? *avatar_ : kStandard;
  // Depth-first from this object: the first transform carrying a bone's name is that bone.
  std::vector<Transform*> stack{&transform()};
  int unbound = kHumanBoneCount;
  while (!stack.empty() && unbound > 0) {
    Transform* t = stack.back();
    stack.pop_back();
    const std::string& n = t->gameObject().name();
    for (int i = 0; i < kHumanBoneCount; ++i) {
      const size_t k = static_cast<size_t>(i);
      // A slot is filled once, so the first match wins, and an empty avatar name leaves the bone
      // unmapped. One transform can fill several slots that share a name.
      if (!bones_[k] && !av.boneNames[k].empty() && av.boneNames[k] == n) {
        bones_[k] = Ref<Transform>(t);
        --unbound;
      }
    }
    // Pushed in reverse so that the first child is popped first, which keeps the search in
    // hierarchy order.
    for (auto it = t->children().rbegin(); it != t->children().rend(); ++it) stack.push_back(*it);
  }
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const size_t k = static_cast<size_t>(i);
    Transform* t = bones_[k].get();
    if (!t) continue;
    // Bones in the avatar's rest mask are moved to its rest pose; the others take the local
    // rotation they have now as their rest.
    if (av.restMask.test(k)) t->setLocalPositionAndRotation(av.restPosition[k], av.restRotation[k]);
    restRotation_[k] = t->localRotation();
  }
  if (Transform* hips = boneTransform(HumanBone::Hips)) restHipsPosition_ = hips->localPosition();
  // Needs the rest pose applied above. Each stored vector is the object's forward seen from the
  // bone, so the bone's rotation times it later gives the line of sight.
  const Vec3 fwd = transform().forward();
  if (Transform* head = boneTransform(HumanBone::Head)) headForwardLocal_ = head->rotation().inverse() * fwd;
  if (Transform* e = boneTransform(HumanBone::LeftEye)) eyeForwardLocal_[0] = e->rotation().inverse() * fwd;
  if (Transform* e = boneTransform(HumanBone::RightEye)) eyeForwardLocal_[1] = e->rotation().inverse() * fwd;
}

// Const callers bind lazily too, hence the cast; the first lookup can therefore write rest
// transforms to the skeleton.
Transform* Animator::boneTransform(HumanBone b) const {
  const int i = index(b);
  if (i < 0 || i >= kHumanBoneCount) return nullptr;
  const_cast<Animator*>(this)->bindIfNeeded();
  return bones_[static_cast<size_t>(i)].get();
}

bool Animator::isHuman() const {
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (humanBoneRequired(static_cast<HumanBone>(i)) && !boneTransform(static_cast<HumanBone>(i))) return false;
  return true;
}

// A non-finite dt becomes 0, so the pose and the IK pass still run.
void Animator::update(float dt) { frameStep(std::isfinite(dt) ? dt : 0.0f); }

void Animator::frameStep(float dt) {
  // An update() call from inside onIKPass() ends here; otherwise it would start a second pass and
  // refill ikScratch_ while the first loops over it.
  if (!controller() || inIKPass_) return;
  bindIfNeeded();
  playback_.advance(dt * speed_);
  playback_.evaluate(pose_);
  applyPose();
  Ref<Animator> self(this);
  runIKPass();
  if (!self) return;  // destroyed by an IK-pass callback
  solveIK();
  resetIK();
}

void Animator::applyPose() {
  const AnimatorController& c = *controller();
  for (int i = 0; i < kHumanBoneCount; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (!c.animatedBones.test(k)) continue;
    // Built from the rest value, not from the current rotation, so nothing adds up over frames. A
    // 30 degree rest and a 20 degree clip turn about the same axis give 50 degrees in every frame.
    if (Transform* t = bones_[k].get()) t->setLocalRotation(restRotation_[k] * pose_.rotation[k]);
  }
  if (c.animatesHips)
    if (Transform* hips = bones_[static_cast<size_t>(index(HumanBone::Hips))].get())
      hips->setLocalPosition(restHipsPosition_ + pose_.hipsOffset);
}

void Animator::runIKPass() {
  // Refs, not pointers: a callback may destroy components of this object.
  std::vector<Ref<Component>>& list = ikScratch_;
  list.clear();
  // A snapshot, so callbacks can add or remove components without upsetting the loop; one added
  // now gets its first call in the next pass.
  for (const auto& c : gameObject().components())
    if (c.get() != this && c->isActiveAndEnabled()) list.emplace_back(c.get());
  Ref<Animator> self(this);
  inIKPass_ = true;
  for (const Ref<Component>& r : list) {
    if (Component* c = r.get(); c && c->isActiveAndEnabled()) c->onIKPass(0);
    // The list is a member of this animator, so the loop must not take another step once self is
    // gone.
    if (!self) return;
  }
  inIKPass_ = false;
}

void Animator::setIKPosition(IKGoal g, const Vec3& p) {
  if (!p.isFinite()) return;
  goals_[gi(g)].position = p;
  goals_[gi(g)].positionSet = true;
}
void Animator::setIKRotation(IKGoal g, const Quat& q) {
  if (!q.isFinite() || q.isZero()) return;
  goals_[gi(g)].rotation = q.normalized();
  goals_[gi(g)].rotationSet = true;
}
void Animator::setIKPositionWeight(IKGoal g, float w) {
  if (std::isfinite(w)) goals_[gi(g)].positionWeight = clamp01(w);
}
void Animator::setIKRotationWeight(IKGoal g, float w) {
  if (std::isfinite(w)) goals_[gi(g)].rotationWeight = clamp01(w);
}
Vec3 Animator::getIKPosition(IKGoal g) const {
  if (goals_[gi(g)].positionSet) return goals_[gi(g)].position;
  const Transform* t = boneTransform(ikChain(g).end);
  return t ? t->position() : Vec3{};
}
Quat Animator::getIKRotation(IKGoal g) const {
  if (goals_[gi(g)].rotationSet) return goals_[gi(g)].rotation;
  const Transform* t = boneTransform(ikChain(g).end);
  return t ? t->rotation() : Quat::identity();
}
void Animator::setIKHintPosition(IKHint h, const Vec3& p) {
  if (!p.isFinite()) return;
  hints_[hi(h)].position = p;
  hints_[hi(h)].set = true;
}
void Animator::setIKHintPositionWeight(IKHint h, float w) {
  if (std::isfinite(w)) hints_[hi(h)].weight = clamp01(w);
}
Vec3 Animator::getIKHintPosition(IKHint h) const {
  if (hints_[hi(h)].set) return hints_[hi(h)].position;
  // Hints and goals share one numbering, so hint h belongs to the chain of goal h; its mid joint
  // is the lower bone.
  const Transform* t = boneTransform(ikChain(static_cast<IKGoal>(static_cast<int>(h))).lower);
  return t ? t->position() : Vec3{};
}
void Animator::setLookAtPosition(const Vec3& p) {
  if (!p.isFinite()) return;
  lookAtPosition_ = p;
  lookAtSet_ = true;
}
// All five values are taken or none: one non-finite argument leaves the previous set untouched.
void Animator::setLookAtWeight(float weight, float body, float head, float eyes, float clampWeight) {
  if (!std::isfinite(weight) || !std::isfinite(body) || !std::isfinite(head) || !std::isfinite(eyes) ||
      !std::isfinite(clampWeight))
    return;
  lookAtWeight_ = clamp01(weight);
  lookAtBody_ = clamp01(body);
  lookAtHead_ = clamp01(head);
  lookAtEyes_ = clamp01(eyes);
  lookAtClamp_ = clamp01(clampWeight);
}

// Turns the spine, then the head, then the eyes, reading positions and rotations afresh at each
// step, so a later bone only has to correct what the earlier ones left. Without a head bone
// nothing turns, the eyes included.
void Animator::solveLookAt() {
  if (!lookAtSet_ || lookAtWeight_ <= 0.0f) return;
  Transform* head = boneTransform(HumanBone::Head);
  if (!head) return;
  const float maxAngle = 180.0f * (1.0f - lookAtClamp_);
  // The spine bones share the body weight; each turns the head's line of sight a part of the way.
  Transform* spine[3] = {boneTransform(HumanBone::Spine), boneTransform(HumanBone::Chest),
                         boneTransform(HumanBone::UpperChest)};
  int count = 0;
  for (Transform* s : spine) count += s ? 1 : 0;
  if (lookAtBody_ > 0.0f && count > 0) {
    // Split evenly over the spine bones present. With weight 1, body 0.6, clamp 0.5 and three
    // bones, each gets 0.2 and a limit of 90 * 0.6 / 3 = 18 degrees.
    const float each = lookAtWeight_ * lookAtBody_ / static_cast<float>(count);
    for (Transform* s : spine) {
      if (!s) continue;
      const Quat d = lookAtDelta(head->position(), head->rotation() * headForwardLocal_, lookAtPosition_, each,
                                 maxAngle * lookAtBody_ / static_cast<float>(count));
      s->setRotation(d * s->rotation());
    }
  }
  if (lookAtHead_ > 0.0f) {
    const Quat d = lookAtDelta(head->position(), head->rotation() * headForwardLocal_, lookAtPosition_,
                               lookAtWeight_ * lookAtHead_, maxAngle);
    head->setRotation(d * head->rotation());
  }
  if (lookAtEyes_ > 0.0f) {
    const HumanBone eyes[2] = {HumanBone::LeftEye, HumanBone::RightEye};
    for (int i = 0; i < 2; ++i)
      if (Transform* e = boneTransform(eyes[i])) {
        const Quat d = lookAtDelta(e->position(), e->rotation() * eyeForwardLocal_[static_cast<size_t>(i)],
                                   lookAtPosition_, lookAtWeight_ * lookAtEyes_, maxAngle);
        e->setRotation(d * e->rotation());
      }
  }
}

void Animator::solveIK() {
  solveLookAt();
  const Vec3 back = -transform().forward();
  const Vec3 front = transform().forward();
  const Vec3 down = -transform().up();
  for (int g = 0; g < kIKGoalCount; ++g) {
    const Goal& goal = goals_[static_cast<size_t>(g)];
    if (goal.positionWeight <= 0.0f && goal.rotationWeight <= 0.0f) continue;
    const IKChainBones chain = ikChain(static_cast<IKGoal>(g));
    Transform* upper = boneTransform(chain.upper);
    Transform* lower = boneTransform(chain.lower);
    Transform* end = boneTransform(chain.end);
    if (!upper || !lower || !end) continue;
    if (goal.positionWeight > 0.0f && goal.positionSet) {
      const Hint& hint = hints_[static_cast<size_t>(g)];
      TwoBoneIKInput in;
      in.root = upper->position();
      in.mid = lower->position();
      in.end = end->position();
      // The weight moves the target, not the result: with the hand at height 1.0, a goal at 1.4
      // and weight 0.5, the solver aims for 1.2.
      in.target = lerpUnclamped(in.end, goal.position, goal.positionWeight);
      in.hint = hint.set ? hint.position : in.mid;
      in.hintWeight = hint.set ? hint.weight : 0.0f;
      // Goals 0 and 1 are treated as arms, whose fallback bend points backwards and down; the
      // other goals use the front.
      const bool arm = g < 2;
      in.fallbackBend = arm ? back + down * 0.5f : front;
      const TwoBoneIKResult r = solveTwoBoneIK(in);
      // The end bone keeps its local rotation (it turns with the forearm or shin) unless a
      // rotation goal says otherwise below.
      lower->setRotation(r.midDelta * lower->rotation());
      // The lower bone was turned first because this turn carries it along, so rootDelta applies
      // on top of midDelta. Upper first would combine the two deltas in the other order.
      upper->setRotation(r.rootDelta * upper->rotation());
    }
    // Comes after the position solve, which turns the end bone along with its parents and would
    // disturb a rotation set earlier.
    if (goal.rotationWeight > 0.0f && goal.rotationSet)
      end->setRotation(Quat::slerp(end->rotation(), goal.rotation, goal.rotationWeight));
  }
}

// The look-at's body, head, eyes and clamp values are kept; with the weight at 0 they have no
// effect, and setLookAtWeight() rewrites them together.
void Animator::resetIK() {
  for (Goal& g : goals_) g = Goal{};
  for (Hint& h : hints_) h = Hint{};
  lookAtSet_ = false;
  lookAtWeight_ = 0;
}

}  // namespace engine
