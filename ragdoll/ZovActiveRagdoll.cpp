/*
 * Makes a physical ragdoll follow an animated twin and runs its knock-over and get-up cycle. The
 * first update builds fifteen bone records whose trackers share one tuning record per region. Each
 * update then advances the strength ramp, refreshes the grab flag and runs one state step. Pinned
 * watches the hips error; Unpinned lets the body go limp, joints the main object to the hips and,
 * once revive is set and the hips rest, ramps strength up until Pinned can take over again. Dead
 * cancels a get-up in progress.
 */
#include "ragdoll/ZovActiveRagdoll.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"

#include <algorithm>
#include <array>
#include <optional>

namespace ZovRagdoll {

using engine::HumanBone;
using engine::Rigidbody;

namespace {

// The 15 tracked bones in list order (index 0 the hips), with the region whose record each uses.
enum class Region { Head, Hip, Spine, Hand, Arms, Feet, Legs };
struct BoneSlot {
  HumanBone bone;
  Region region;
};
constexpr std::array<BoneSlot, 15> kBones = {{
    {HumanBone::Hips, Region::Hip},           {HumanBone::Chest, Region::Spine},
    {HumanBone::Head, Region::Head},          {HumanBone::RightUpperArm, Region::Arms},
    {HumanBone::RightLowerArm, Region::Arms}, {HumanBone::RightHand, Region::Hand},
    {HumanBone::LeftUpperArm, Region::Arms},  {HumanBone::LeftLowerArm, Region::Arms},
    {HumanBone::LeftHand, Region::Hand},      {HumanBone::RightUpperLeg, Region::Legs},
    {HumanBone::RightLowerLeg, Region::Legs}, {HumanBone::RightFoot, Region::Feet},
    {HumanBone::LeftUpperLeg, Region::Legs},  {HumanBone::LeftLowerLeg, Region::Legs},
    {HumanBone::LeftFoot, Region::Feet},
}};
// The order the records are built in (indices into kBones): each build adds its tracker and
// grab component at once, so this is the order of those components' creation.
constexpr std::array<int, 15> kBuildOrder = {2, 0, 1, 3, 6, 4, 7, 5, 8, 9, 12, 10, 13, 11, 14};

const char* const kGetUpBack = "GetUpBack";
const char* const kGetUpFront = "GetUpFront";

}  // namespace

// visit lists a region only if its record exists, so creating all seven here lets them be filled
// before any bone is built.
ZovActiveRagdoll::ZovActiveRagdoll()
    : headTuning(std::make_shared<TransformTrackerTuning>()),
      hipTuning(std::make_shared<TransformTrackerTuning>()),
      spineTuning(std::make_shared<TransformTrackerTuning>()),
      handTuning(std::make_shared<TransformTrackerTuning>()),
      armsTuning(std::make_shared<TransformTrackerTuning>()),
      feetTuning(std::make_shared<TransformTrackerTuning>()),
      legsTuning(std::make_shared<TransformTrackerTuning>()) {}

engine::Animator* ZovActiveRagdoll::animatorOf(engine::Transform* root) const {
  return root ? root->gameObject().getComponent<engine::Animator>() : nullptr;
}

void ZovActiveRagdoll::onFirstUpdate() {
  // Controller and avatar go in before SetupRagdoll, because the bones are looked up through this
  // animator. An empty name leaves the animator's own setting alone.
  if (engine::Animator* a = animatorOf(animated.get())) {
    if (!animationController.empty()) a->setController(std::string_view(animationController));
    if (!avatar.empty()) a->setAvatar(std::string_view(avatar));
  }
  SetupRagdoll();
  // Needs the records SetupRagdoll has just built: it turns the physical bones to the twin's pose
  // before tracking begins.
  TargetToSource();
  animator = animatorOf(animated.get());
  rb = gameObject().getComponent<Rigidbody>();
}

void ZovActiveRagdoll::SetupRagdoll() {
  engine::Animator* animatedA = animatorOf(animated.get());
  engine::Animator* physicalA = animatorOf(physical.get());
  // Indexed by Region, so the entries must keep the enum's order: Region::Arms is 4 and picks
  // armsTuning.
  const std::array<std::shared_ptr<TransformTrackerTuning>*, 7> regions = {
      &headTuning, &hipTuning, &spineTuning, &handTuning, &armsTuning, &feetTuning, &legsTuning};
  // Records are built out of list order, so each goes into its own slot first. kBuildOrder names
  // every index from 0 to 14 once, which is why each slot is filled when the list is assembled
  // below; the head, slot 2, is built first.
  std::array<std::optional<RagdollBone>, 15> built;
  for (int i : kBuildOrder) {
    const BoneSlot& slot = kBones[static_cast<size_t>(i)];
    std::shared_ptr<TransformTrackerTuning>& region = *regions[static_cast<size_t>(slot.region)];
    // A region left without a record gets one, shared by its bones like a designer's record.
    if (!region) region = std::make_shared<TransformTrackerTuning>();
    built[static_cast<size_t>(i)].emplace(animatedA, physicalA, slot.bone, region, world().log());
  }
  ragdollBones.clear();
  for (std::optional<RagdollBone>& b : built) ragdollBones.push_back(std::move(*b));
}

void ZovActiveRagdoll::TargetToSource() {
  for (RagdollBone& b : ragdollBones) b.TargetToSource();
}

void ZovActiveRagdoll::SetRagdollActive(bool active) {
  for (RagdollBone& b : ragdollBones)
    if (b.boneTracker) {
      // The reset happens when switching off as well as on, before the flag changes.
      b.boneTracker->ResetTracker();
      b.boneTracker->isActive = active;
    }
}

// Writes through the shared records, so bones of one region store the same value repeatedly, and
// any other tracker holding such a record is affected too.
void ZovActiveRagdoll::SetMultiply(float multi) {
  for (RagdollBone& b : ragdollBones)
    if (b.boneTracker && b.boneTracker->tuning) b.boneTracker->tuning->multiply = multi;
}

void ZovActiveRagdoll::ResetTracker() {
  for (RagdollBone& b : ragdollBones)
    if (b.boneTracker) b.boneTracker->ResetTracker();
}

// Strength is zero before the trackers are switched on, so they do not start at their old
// strength; rampStep then raises it each frame. At a speed of 0.5 the ramp takes about 2 s.
void ZovActiveRagdoll::SmoothTurnOn(float speed) {
  smoothSpeed = speed;
  smoothStrength = 0;
  smoothActivate = true;
  SetMultiply(0);
  SetRagdollActive(true);
  ResetTracker();
}

void ZovActiveRagdoll::SetActiveIntercollision(bool interCollision) {
  engine::PhysicsWorld* pw = engine::PhysicsWorld::get(world());
  if (!pw) return;
  std::vector<engine::Collider*> mine, theirs;
  for (size_t i = 0; i < ragdollBones.size(); ++i) {
    if (!ragdollBones[i].physical) continue;
    mine.clear();
    ragdollBones[i].physical->gameObject().getComponents(mine);
    // Starting at i + 1 takes each pair of bones once and never a bone with itself: fifteen bones
    // give 105 pairs.
    for (size_t j = i + 1; j < ragdollBones.size(); ++j) {
      if (!ragdollBones[j].physical) continue;
      theirs.clear();
      ragdollBones[j].physical->gameObject().getComponents(theirs);
      // Pairs involving a trigger are left alone. The flag is negated because ignoreCollision
      // takes true to mean that the two no longer collide.
      for (engine::Collider* a : mine)
        for (engine::Collider* b : theirs)
          if (!a->isTrigger() && !b->isTrigger()) pw->ignoreCollision(*a, *b, !interCollision);
    }
  }
}

void ZovActiveRagdoll::SetActiveLimits(bool useLimits) {
  using M = engine::ConfigurableJointMotion;
  const M motion = useLimits ? M::Limited : M::Free;
  for (RagdollBone& b : ragdollBones) {
    if (!b.physical) continue;
    if (auto* j = b.physical->gameObject().getComponent<engine::ConfigurableJoint>()) {
      // Only the angular motions change; the joint's linear motions, which hold the bones
      // together, are not touched. apply follows once all three are set.
      j->angularXMotion = j->angularYMotion = j->angularZMotion = motion;
      j->apply();
    }
  }
}

void ZovActiveRagdoll::SetLocal(bool local) {
  for (RagdollBone& b : ragdollBones)
    if (b.tuning) b.tuning->local = local;
  // Must come after the loop, which sets the hips' record like the others: the hips stay in world
  // space whatever is asked for.
  if (RagdollBone* h = hips(); h && h->tuning) h->tuning->local = false;
}

void ZovActiveRagdoll::uprightLock() {
  // Cleared, then the two freezes: exactly these two, whatever was set before.
  if (Rigidbody* body = rb.get()) body->setConstraints(engine::FreezeRotationX | engine::FreezeRotationZ);
}

// Adds to the constraints already set, so position freezes survive, whereas uprightLock replaces
// the whole set and leaves turning about the vertical axis free.
void ZovActiveRagdoll::freezeRotation() {
  if (Rigidbody* body = rb.get()) body->setConstraints(body->constraints() | engine::FreezeRotation);
}

void ZovActiveRagdoll::ContraintUpAxis(bool contraint) {
  if (contraint) freezeRotation();
  else uprightLock();
}

void ZovActiveRagdoll::LockMainObject() {
  // One joint at a time: a second call while it exists changes nothing.
  if (cJoint) return;
  RagdollBone* h = hips();
  if (!rb || !h || !h->rb) return;
  engine::ConfigurableJoint& j = gameObject().addComponent<engine::ConfigurableJoint>();
  using M = engine::ConfigurableJointMotion;
  // Only the linear motions are locked here, so the main object is carried along with the hips'
  // position; uprightLock below keeps it from tipping over.
  j.xMotion = j.yMotion = j.zMotion = M::Locked;
  j.setConnectedBody(h->rb.get());
  j.apply();
  cJoint = &j;
  uprightLock();
}

void ZovActiveRagdoll::UnlockMainObject() {
  if (engine::ConfigurableJoint* j = cJoint.get()) scene().destroy(j);
  // Clearing the reference lets LockMainObject build a new joint at the next knock-over. The
  // rotation freeze applies even if there was no joint.
  cJoint = nullptr;
  freezeRotation();
}

void ZovActiveRagdoll::SetReactionOnMain(bool onMain) {
  Rigidbody* body = rb.get();
  if (!body) return;
  // Starts after the hips at index 0: their tracker received the main body as counter-body when it
  // was built, and keeps it.
  for (size_t i = 1; i < ragdollBones.size(); ++i) {
    ZovTransformTracker* t = ragdollBones[i].boneTracker.get();
    if (!t) continue;
    auto& list = t->counterbodies;
    // Removing the body first means repeated calls with true never list it twice, and a call with
    // false leaves other counter-bodies in place.
    std::erase_if(list, [body](const engine::Ref<Rigidbody>& c) { return c.get() == body; });
    if (onMain) list.emplace_back(body);
  }
}

void ZovActiveRagdoll::setGetUp(bool back, bool front) {
  if (engine::Animator* a = animator.get()) {
    a->setBool(kGetUpBack, back);
    a->setBool(kGetUpFront, front);
  }
}

void ZovActiveRagdoll::onUpdate() {
  const float dt = world().time().deltaTime();
  // Runs before the state step, so unpinnedStep judges the strength already raised this frame. A
  // ramp started by that step begins on the next update.
  if (smoothActivate) rampStep(dt);
  // Rebuilt from all bones each frame, before the state steps that read it; one held bone is
  // enough.
  isGrabbed = false;
  for (const RagdollBone& b : ragdollBones)
    if (const ZovGrabInteractable* g = b.zovGrab.get(); g && (g->isSelected || g->isSelectedWithBothHands)) isGrabbed = true;
  switch (state) {
    case RagdollState::Dead: deadStep(); break;
    case RagdollState::Pinned: pinnedStep(dt); break;
    case RagdollState::Unpinned: unpinnedStep(); break;
  }
}

void ZovActiveRagdoll::rampStep(float dt) {
  // The trackers get the value before this frame's increment.
  for (RagdollBone& b : ragdollBones) {
    if (!b.boneTracker) continue;
    if (b.boneTracker->tuning) b.boneTracker->tuning->multiply = smoothStrength;
    b.boneTracker->isActive = true;
  }
  // The increment scales with frame time: at speed 0.2 and 0.02 s per frame it is 0.004, or about
  // 250 frames for the whole ramp. Overshoot is cut to 1 and ends the ramp.
  smoothStrength += smoothSpeed * dt;
  if (smoothStrength >= 1.0f) {
    smoothStrength = 1.0f;
    smoothActivate = false;
  }
}

void ZovActiveRagdoll::deadStep() {
  // Cleared on every dead frame, so a request made while dead does not carry over into a later
  // state.
  revive = false;
  // Killed while getting up: the ramp would otherwise run on to full strength with
  // self-collision still off and the get-up clip playing. The character drops limp instead.
  if (isReviving) {
    isReviving = false;
    SetRagdollActive(false);
    SetReactionOnMain(false);
    SetActiveIntercollision(true);
    setGetUp(false, false);
    if (engine::Animator* a = animator.get()) a->setSpeed(1);
    smoothActivate = false;
  }
}

void ZovActiveRagdoll::pinnedStep(float dt) {
  // While someone holds a bone, the main object may turn about the vertical axis; otherwise its
  // rotation is fully frozen.
  if (isGrabbed) uprightLock();
  else freezeRotation();
  const RagdollBone* h = hips();
  // A large error alone does not knock the character over: Pinned begins when the ramp has only
  // passed 0.75, so the body may still be catching up with its twin. The grace time covers that
  // stretch.
  if (h && h->boneTracker && h->boneTracker->rotationError.magnitude() > maxPinError &&
      justRevivedCounter > kKnockOverGrace)
    state = RagdollState::Unpinned;
  justRevivedCounter += dt;
}

void ZovActiveRagdoll::unpinnedStep() {
  if (!cJoint) {
    // Knocked over: limp at once. A ramp still running from the last get-up (the trackers
    // reach full strength only after Pinned) would switch them back on every frame.
    smoothActivate = false;
    SetRagdollActive(false);
    LockMainObject();
  }
  // A grabbed character neither starts nor advances its get-up, though a ramp already running
  // continues in onUpdate.
  if (!revive || isGrabbed) return;
  const RagdollBone* h = hips();
  const bool atRest = h && h->rb && h->rb->velocity().magnitude() < kRestSpeed;
  // Rest matters only for starting. Once isReviving is set, the hips may move again, as they must
  // when rising, without stopping the get-up.
  if (atRest) {
    if (!isReviving) startReviving();
    isReviving = true;
  } else if (!isReviving) {
    return;
  }
  // startReviving has already put the strength back to 0, so a value left from an earlier ramp
  // cannot satisfy these checks on the starting frame. At a reviveSpeed of 0.5, rotation freezes
  // after about 0.5 s and the get-up ends after about 1.5 s.
  if (smoothStrength > 0.25f) freezeRotation();
  else uprightLock();
  if (smoothStrength > 0.75f) {
    endReviving();
    // Restarts the grace time that pinnedStep checks. The ramp is not stopped here and goes on to
    // full strength in Pinned.
    justRevivedCounter = 0;
    isReviving = false;
  }
}

void ZovActiveRagdoll::startReviving() {
  // Our hips bone's up axis runs along the spine, level when lying; its forward axis is the
  // belly's direction: pointing up, the character lies on its back.
  const RagdollBone* h = hips();
  const bool onBack = h && h->physical && h->physical->forward().y > 0;
  if (engine::Animator* a = animator.get()) {
    a->setBool(onBack ? kGetUpBack : kGetUpFront, true);
    // Advances the twin by 0.1 s at once, so the flag just set can act before the trackers are
    // reset and switched on below.
    a->update(0.1f);
    a->setSpeed(0.5f);
  }
  SmoothTurnOn(reviveSpeed);
  // Self-collision is off while the limbs are pulled from the lying pose into the clip, so they
  // cannot block one another; endReviving and deadStep turn it back on.
  SetActiveIntercollision(false);
  SetReactionOnMain(true);
}

// Undoes what startReviving and LockMainObject set up, and must leave nothing behind for Pinned:
// reaction, joint, clip flags, self-collision and playback speed. Both flags are cleared because
// the side chosen at the start is not stored.
void ZovActiveRagdoll::endReviving() {
  SetReactionOnMain(false);
  UnlockMainObject();
  isReviving = false;
  setGetUp(false, false);
  SetActiveIntercollision(true);
  if (engine::Animator* a = animator.get()) a->setSpeed(1);
  state = RagdollState::Pinned;
}

void ZovActiveRagdoll::visit(engine::FieldVisitor& v) {
  v.field("animationController", animationController);
  v.field("avatar", avatar);
  v.field("animated", animated);
  v.field("physical", physical);
  v.field("state", state, {"Pinned", "Unpinned", "Dead"});
  v.field("maxPinError", maxPinError);
  v.field("reviveSpeed", reviveSpeed);
  const std::array<std::pair<const char*, std::shared_ptr<TransformTrackerTuning>*>, 7> regions = {{
      {"headTuning", &headTuning}, {"hipTuning", &hipTuning}, {"spineTuning", &spineTuning},
      {"handTuning", &handTuning}, {"armsTuning", &armsTuning}, {"feetTuning", &feetTuning},
      {"legsTuning", &legsTuning}}};
  // A region whose record is null is skipped, since the visitor is handed the record itself and
  // not the pointer.
  for (const auto& [name, record] : regions)
    if (*record) v.field(name, **record);
  v.state("ragdollBones", ragdollBones);
  v.state("smoothActivate", smoothActivate);
  v.state("smoothSpeed", smoothSpeed);
  v.state("smoothStrength", smoothStrength);
  v.field("revive", revive);
  v.state("isReviving", isReviving);
  v.state("isGrabbed", isGrabbed);
  v.state("justRevivedCounter", justRevivedCounter);
  v.state("rb", rb);
  v.state("cJoint", cJoint);
  v.state("animator", animator);
  v.method("ResetTracker", this, &ZovActiveRagdoll::ResetTracker);
  v.method("SetRagdollActive", this, &ZovActiveRagdoll::SetRagdollActive);
  v.method("SmoothTurnOn", this, &ZovActiveRagdoll::SmoothTurnOn);
  v.method("SetMultiply", this, &ZovActiveRagdoll::SetMultiply);
  v.method("SetLocal", this, &ZovActiveRagdoll::SetLocal);
}

}  // namespace ZovRagdoll
