#include "ragdoll/ZovActiveRagdollPhysics.h"

#include "core/PositionTracker.h"
#include "core/ZovTransformMirror.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"

using namespace engine;

namespace {

// Every descendant of root (not root itself), depth first, parents before children, in child
// order.
void collectDescendants(Transform& root, std::vector<Ref<Transform>>& out) {
  for (Transform* c : root.children()) {
    out.emplace_back(c);
    collectDescendants(*c, out);
  }
}

// Gains a grabbed bone is pulled with: stiff in position, soft in rotation, so a hand drags a
// limb by its grip point without twisting it off its joints.
const PDTuning kBoneGrabTuning{2000, 200, 1, 0.1f};

// The position gains above are forces per metre and per m/s, whatever the bone weighs. A
// derivative gain D on a body of mass m changes its velocity by D h / m of itself each step of
// length h; past about 1 the pull overshoots every step and grows (at 1/90 s a 0.45 kg hand
// sees 4.9 and is thrown kilometres within a few tenths of a second). Bones lighter than
// kBoneGrabFullMass keep the same response per kilogram as a bone of that mass instead.
constexpr float kBoneGrabFullMass = 1.5f;  // kg: 200 N s/m at 1/90 s gives D h / m = 1.48

PDTuning boneGrabTuning(const Rigidbody& bone) {
  PDTuning t = kBoneGrabTuning;
  const float scale = std::min(1.0f, bone.mass() / kBoneGrabFullMass);
  t.PositionProportional *= scale;
  t.PositionDerivative *= scale;
  return t;
}

}  // namespace

void ZovActiveRagdollPhysics::visit(FieldVisitor& v) {
  v.field("animated", animated);
  v.field("physical", physical);
  v.field("trackLocal", trackLocal);
  v.field("strength", strength);
  v.field("animationController", animationController);
  v.field("avatar", avatar);
  v.state("animator", animator);
  v.field("tuning", tuning);
  v.field("mainAnchorTuning", mainAnchorTuning);
  v.state("animatedTransforms", animatedTransforms);
  v.state("physicalTransforms", physicalTransforms);
  v.state("xzAnchor", xzAnchor);
  v.state("positionTrackers", positionTrackers);
  v.field("positionMirrors", positionMirrors);
  v.field("hitTargetObjects", hitTargetObjects);
  v.state("hitTargets", hitTargets);
  v.state("grabInteractables", grabInteractables);
  v.state("orientationAnchor", orientationAnchor);
  v.state("isSetUp", setUp_);
  v.method("ActivatePhysicsTracker", this, &ZovActiveRagdollPhysics::ActivatePhysicsTracker);
  v.method("ActivateJointLimits", this, &ZovActiveRagdollPhysics::ActivateJointLimits);
  v.method("SetTransformTrackerlocal", this, &ZovActiveRagdollPhysics::SetTransformTrackerlocal);
  v.method("ResetTargetToSouce", this, &ZovActiveRagdollPhysics::ResetTargetToSouce);
}

void ZovActiveRagdollPhysics::onFirstUpdate() {
  if (!setUp_) setUp();
}

void ZovActiveRagdollPhysics::setUp() {
  Transform* anim = animated.get();
  Transform* phys = physical.get();
  if (!anim || !phys) {
    world().log().error("ZovActiveRagdollPhysics: animated and physical must be set");
    return;
  }
  setUp_ = true;

  // 1. The animated model's animator, given the designer's assets.
  animator = anim->gameObject().getComponent<Animator>();
  if (Animator* a = animator.get()) {
    if (!animationController.empty()) a->setController(std::string_view(animationController));
    if (!avatar.empty()) a->setAvatar(std::string_view(avatar));
  }
  // 2. The physical skeleton is never animated.
  if (Animator* a = phys->gameObject().getComponent<Animator>()) scene().destroy(a);

  // 3. Both bone lists.
  animatedTransforms.clear();
  physicalTransforms.clear();
  collectDescendants(*anim, animatedTransforms);
  collectDescendants(*phys, physicalTransforms);

  // 4. Pair by name: the first animated namesake in list order is the twin.
  positionTrackers.clear();
  grabInteractables.clear();
  for (const Ref<Transform>& pr : physicalTransforms) {
    Transform* bone = pr.get();
    if (!bone) continue;
    Transform* twin = nullptr;
    for (const Ref<Transform>& ar : animatedTransforms)
      if (ar && ar->gameObject().name() == bone->gameObject().name()) {
        twin = ar.get();
        break;
      }
    if (!twin || !bone->gameObject().getComponent<Rigidbody>()) continue;

    GameObject& g = bone->gameObject();
    PositionTracker& pt = g.addComponent<PositionTracker>();
    pt.TransTarget = twin;
    pt.Tensor = kBoneTensor;
    pt.PositionProportional = tuning.PositionProportional;
    pt.PositionDerivative = tuning.PositionDerivative;
    pt.RotationProportional = tuning.RotationProportional;
    pt.RotationDerivative = tuning.RotationDerivative;
    if (positionTrackers.empty()) {
      pt.RotationProportional = kRootRotationProportional;
      pt.RotationDerivative = kRootRotationDerivative;
    }
    positionTrackers.emplace_back(&pt);

    ZovGrabInteractable& grab = g.addComponent<ZovGrabInteractable>();
    grab.tuning = boneGrabTuning(*g.getComponent<Rigidbody>());
    grab.twoHandGrab = true;
    grab.climbable = true;
    grab.ignoreGrabbedEntrys = true;
    grab.forceGrabbable = false;
    grabInteractables.emplace_back(&grab);
  }

  // 5. Hit detectors, created by type name (their library sits above this one).
  hitTargets.clear();
  Assets* assets = Assets::get(world());
  for (const Ref<GameObject>& part : hitTargetObjects) {
    if (!part) continue;
    Component* made = assets ? assets->registry().create(kHitTargetType, *part) : nullptr;
    auto* c = dynamic_cast<BodyPartHitDetector*>(made);
    if (!c) {
      if (made) scene().destroy(made);
      world().log().error(std::string("ZovActiveRagdollPhysics: component type ") + kHitTargetType + " is not registered");
      break;
    }
    hitTargets.emplace_back(c);
  }

  // 6. The anchor the brain tilts.
  GameObject& anchor = scene().createObject("OrientationAnchor", &transform());
  anchor.transform().setLocalPositionAndRotation({}, Quat::identity());
  orientationAnchor = &anchor.transform();

  // 7. The upright tracker. A tracker already on this object (the creator adds one) becomes it
  // instead of a second one: two upright trackers would leave one that strength never weakens
  // and death never switches off, so a dead body would stay driven upright.
  PositionTracker* upright = gameObject().getComponent<PositionTracker>();
  if (!upright) upright = &gameObject().addComponent<PositionTracker>();
  upright->TrackPosition = false;
  upright->Local = true;
  upright->TransTarget = &anchor.transform();
  upright->PositionProportional = mainAnchorTuning.PositionProportional;
  upright->PositionDerivative = mainAnchorTuning.PositionDerivative;
  upright->RotationProportional = mainAnchorTuning.RotationProportional;
  upright->RotationDerivative = mainAnchorTuning.RotationDerivative;
  xzAnchor = upright;

  // 8.
  ResetTargetToSouce();
}

void ZovActiveRagdollPhysics::onUpdate() {
  // The per-frame checks read the third bone tracker; a rig with fewer tracked bones (or one
  // not yet set up) has nothing to adjust.
  if (positionTrackers.size() < 3) return;
  PositionTracker* third = positionTrackers[2].get();
  if (!third) return;
  if (third->Local != trackLocal) SetTransformTrackerlocal(trackLocal);
  // The bone trackers' gains never change, so the comparison holds exactly while strength is
  // below 1: a character that was just hit is held up by weakened gains that climb back with
  // its strength. Back at full strength the designer's upright gains return: keeping the last
  // weakened values would leave a rig tuned stiffer than kUprightProportional weak for good
  // after its first hit, so that every later bump could tip it.
  PositionTracker* up = xzAnchor.get();
  if (!up) return;
  if (third->RotationProportional != tuning.RotationProportional * strength) {
    up->RotationProportional = kUprightProportional * strength;
    up->RotationDerivative = kUprightDerivative * strength;
  } else if (strength >= 1) {
    up->RotationProportional = mainAnchorTuning.RotationProportional;
    up->RotationDerivative = mainAnchorTuning.RotationDerivative;
  }
}

void ZovActiveRagdollPhysics::ActivatePhysicsTracker(bool enable) {
  for (const Ref<ZovTransformMirror>& m : positionMirrors)
    if (m) m->setEnabled(enable);
  PositionTracker* up = xzAnchor.get();
  if (up) up->setEnabled(enabled());
  for (const Ref<PositionTracker>& r : positionTrackers) {
    PositionTracker* pt = r.get();
    if (!pt) continue;
    pt->setEnabled(enable);
    if (!enable)
      if (Rigidbody* body = pt->gameObject().getComponent<Rigidbody>()) body->resetInertiaTensor();
  }
  if (!enable && up) up->Active = false;
}

void ZovActiveRagdollPhysics::ActivateJointLimits(bool enable) {
  const ConfigurableJointMotion m = enable ? ConfigurableJointMotion::Limited : ConfigurableJointMotion::Free;
  for (const Ref<PositionTracker>& r : positionTrackers) {
    if (!r) continue;
    ConfigurableJoint* j = r->gameObject().getComponent<ConfigurableJoint>();
    if (!j) continue;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = m;
    j->apply();
  }
}

void ZovActiveRagdollPhysics::SetTransformTrackerlocal(bool local) {
  for (const Ref<PositionTracker>& r : positionTrackers)
    if (r) r->Local = local;
}

void ZovActiveRagdollPhysics::ResetTargetToSouce() {
  for (const Ref<PositionTracker>& r : positionTrackers) {
    PositionTracker* pt = r.get();
    if (!pt) continue;
    if (Transform* target = pt->TransTarget.get()) {
      if (trackLocal)
        pt->transform().setLocalRotation(target->localRotation());
      else
        pt->transform().setRotation(target->rotation());
    }
    pt->positionPD.ResetController();
    pt->rotationPD.ResetController();
  }
}

Transform* ZovActiveRagdollPhysics::UprightAnchor() const {
  const PositionTracker* up = xzAnchor.get();
  return up ? up->TransTarget.get() : nullptr;
}
