#include "ragdoll/ZovActiveRagdollCreator.h"

#include "core/PositionTracker.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/Scene.h"
#include "ragdoll/ZovActiveRagdollPhysics.h"

#include <vector>

using namespace engine;

namespace {

GameObject* firstBodyBelow(Transform& root) {
  for (Transform* c : root.children()) {
    if (c->gameObject().getComponent<Rigidbody>()) return &c->gameObject();
    if (GameObject* g = firstBodyBelow(*c)) return g;
  }
  return nullptr;
}

void lockLinear(ConfigurableJoint& j) {
  j.xMotion = j.yMotion = j.zMotion = ConfigurableJointMotion::Locked;
}

}  // namespace

void ZovActiveRagdollCreator::visit(FieldVisitor& v) {
  v.field("createActiveRagdoll", createActiveRagdoll);
  v.field("animated", animated);
  v.field("physical", physical);
  v.field("hipPhysical", hipPhysical);
  v.state("ragdollPhysics", ragdollPhysics);
  v.state("motionSphere", motionSphere);
  v.state("cJoint", cJoint);
  v.state("cJointHip", cJointHip);
  v.state("positionTracker", positionTracker);
  v.state("orientationAnchor", orientationAnchor);
  v.state("rigid", rigid);
  v.method("CreateActiveRagdoll", this, &ZovActiveRagdollCreator::CreateActiveRagdoll);
}

void ZovActiveRagdollCreator::onCreate() { CreateActiveRagdoll(); }

void ZovActiveRagdollCreator::onUpdate() { CreateActiveRagdoll(); }

void ZovActiveRagdollCreator::CreateActiveRagdoll() {
  if (!createActiveRagdoll) return;
  createActiveRagdoll = false;  // 5. also when the rig already existed
  GameObject* anim = animated.get();
  GameObject* phys = physical.get();
  if (!anim || !phys) {
    world().log().error("ZovActiveRagdollCreator: animated and physical must be set");
    return;
  }
  Transform& self = transform();

  // 1.
  if (!gameObject().getComponent<ZovActiveRagdollPhysics>()) {
    anim->setName("animated");
    phys->setName("physical");
    ZovActiveRagdollPhysics& body = gameObject().addComponent<ZovActiveRagdollPhysics>();
    body.animated = &anim->transform();
    body.physical = &phys->transform();
    ragdollPhysics = &body;
  }
  if (self.find("LocoMotionSphere")) return;  // built before

  // 2. The sphere and this object's body.
  Rigidbody* main = gameObject().getComponent<Rigidbody>();
  if (!main) main = &gameObject().addComponent<Rigidbody>();
  rigid = main;
  GameObject& sphere = scene().createObject("LocoMotionSphere", &self);
  sphere.setLayer(kSphereLayer);
  sphere.transform().setLocalPositionAndRotation({0, kSphereAnchorHeight, 0}, Quat::identity());
  SphereCollider& ball = sphere.addComponent<SphereCollider>();
  ball.setRadius(kSphereRadius);
  sphere.addComponent<Rigidbody>();
  ConfigurableJoint& joint = sphere.addComponent<ConfigurableJoint>();
  joint.setAutoConfigureConnectedAnchor(false);
  joint.setConnectedBody(main);
  joint.setConnectedAnchor({0, kSphereAnchorHeight, 0});
  lockLinear(joint);
  joint.apply();
  motionSphere = &sphere;
  cJoint = &joint;
  if (PhysicsWorld* pw = PhysicsWorld::get(world())) {
    std::vector<Collider*> bones;
    phys->getComponentsInChildren(bones, true);
    for (Collider* c : bones) pw->ignoreCollision(ball, *c);
  }

  // 3. The skeleton hangs from the main body.
  GameObject* hips = hipPhysical.get();
  if (!hips) hips = firstBodyBelow(phys->transform());
  if (hips) {
    hipPhysical = hips;
    ConfigurableJoint& hj = hips->addComponent<ConfigurableJoint>();
    lockLinear(hj);
    // The free angular z is this body's vertical, the locked x and y its right and forward (in
    // the hips' own frame): the skeleton turns about the upright to face where the animated
    // model faces while the main body keeps its heading, and leans only as the main body leans,
    // so the upright tracker holds the whole upper body. With the joint's default frame the free
    // axis would be the forward one: the skeleton could not turn, and a character walking away
    // from the heading it was placed with twisted against its own spine and folded over.
    const Quat toHips = hips->transform().rotation().inverse();
    const Vec3 up = toHips * self.up(), right = toHips * self.right();
    hj.setAxis(right);
    hj.secondaryAxis = cross(up, right);  // x cross y = up
    hj.angularXMotion = hj.angularYMotion = ConfigurableJointMotion::Locked;
    hj.setConnectedBody(main);
    hj.apply();
    cJointHip = &hj;
  } else {
    world().log().error("ZovActiveRagdollCreator: the physical model has no bone with a rigid body");
  }

  // 4. Upright target and tracker.
  GameObject& targetAngle = scene().createObject("TargetAngle", &self);
  targetAngle.transform().setLocalPositionAndRotation({}, Quat::identity());
  orientationAnchor = &targetAngle.transform();
  PositionTracker& pt = gameObject().addComponent<PositionTracker>();
  pt.TrackPosition = false;
  pt.Local = true;
  pt.TransTarget = &targetAngle.transform();
  pt.RotationProportional = kTargetAngleRotationProportional;
  pt.RotationDerivative = kTargetAngleRotationDerivative;
  positionTracker = &pt;
}
