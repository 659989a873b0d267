/*
 * Keeps the record of one touched body and builds or removes what binds the knife to it.
 * ZovKnifePhysics constructs the entry at tip contact, then on blade entry calls AttachObject and
 * IgnoreColliders; UpdateKnifedObject runs each frame until blade exit restores the collisions and
 * DettachObject clears the parts. The stored references connect these steps and show which parts
 * still exist.
 */
#include "weapons/ZovKnifedObject.h"

#include "core/PositionTracker.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/World.h"
#include "engine/scene/Scene.h"
#include "npc/CommonNPCTriggers.h"
#include "weapons/ZovKnifePhysics.h"

using engine::Collider;
using engine::ConfigurableJointMotion;
using engine::GameObject;
using engine::Ref;
using engine::Rigidbody;
using engine::Transform;

ZovKnifedObject::ZovKnifedObject(Rigidbody& main, Rigidbody& knifeRigidbody)
    : mainObject(&main.gameObject()), body(&main), connectedBody(&knifeRigidbody) {
  knifePhysics = knifeRigidbody.gameObject().getComponent<ZovKnifePhysics>();
  InitKnifedObject();
  // Without a match npcTrigger stays empty, and UpdateKnifedObject reports no wound for this body.
  for (Transform* t = &main.transform(); t; t = t->parent())
    if (auto* n = t->gameObject().getComponent<CommonNPCTriggers>()) {
      npcTrigger = n;
      break;
    }
}

// The list is a snapshot from tip contact: a collider the body gains later is not covered by
// IgnoreColliders unless this runs again.
void ZovKnifedObject::InitKnifedObject() { allColliders = GetAllColliders(); }

std::vector<Ref<Collider>> ZovKnifedObject::GetAllColliders() const {
  std::vector<Ref<Collider>> list;
  GameObject* main = mainObject.get();
  if (!main) return list;
  if (Collider* c = main->getComponent<Collider>()) list.emplace_back(c);
  GetChildRecursive(main->transform(), list);
  return list;
}

void ZovKnifedObject::GetChildRecursive(Transform& object, std::vector<Ref<Collider>>& list) {
  for (Transform* child : object.children()) {
    if (Collider* c = child->gameObject().getComponent<Collider>()) list.emplace_back(c);
    GetChildRecursive(*child, list);
  }
}

void ZovKnifedObject::AttachObject() {
  if (cJoint) return;
  Rigidbody* knifeBody = connectedBody.get();
  GameObject* main = mainObject.get();
  ZovKnifePhysics* knife = knifePhysics.get();
  // Everything is checked before anything is created, so a missing reference leaves no half-built
  // binding.
  if (!knifeBody || !main || !body || !knife) return;
  GameObject& knifeObject = knifeBody->gameObject();
  const Transform& kt = knifeObject.transform();

  auto& joint = knifeObject.addComponent<engine::ConfigurableJoint>();
  // The joined bodies keep colliding in general; only the pairs passed to IgnoreColliders are
  // exempt.
  joint.setEnableCollision(true);
  joint.xMotion = ConfigurableJointMotion::Locked;
  joint.yMotion = ConfigurableJointMotion::Locked;
  joint.zMotion = ConfigurableJointMotion::Free;
  joint.angularXMotion = ConfigurableJointMotion::Locked;
  joint.angularYMotion = ConfigurableJointMotion::Locked;
  joint.angularZMotion = ConfigurableJointMotion::Locked;
  joint.setConnectedBody(body.get());
  cJoint = &joint;

  engine::Scene& scene = main->scene();
  // Both markers are children of the body's object, so they travel with it while the knife slides.
  GameObject& pp = scene.createObject(kPenetrationPointName, &main->transform());
  pp.transform().setPositionAndRotation(kt.position(), kt.rotation());
  penetrationPoint = &pp.transform();
  GameObject& ft = scene.createObject(kFrictionTargetName, &main->transform());
  ft.transform().setPositionAndRotation(kt.position(), kt.rotation());
  frictionTarget = &ft.transform();

  auto& tracker = knifeObject.addComponent<PositionTracker>();
  tracker.TransTarget = frictionTarget;
  // The joint already locks x, y and rotation, so the tracker acts only on the one free axis.
  tracker.x = false;
  tracker.y = false;
  tracker.z = true;
  tracker.PositionProportional = knife->frictionProportional;
  tracker.PositionDerivative = knife->frictionDerivative;
  tracker.TrackRotation = false;
  pt = &tracker;
}

void ZovKnifedObject::DettachObject() {
  // Each part is tested on its own because the markers sit below the body and can vanish with it,
  // while the joint and tracker sit on the knife and remain. Removal is immediate since callers
  // erase this entry right afterwards.
  if (engine::ConfigurableJoint* j = cJoint.get()) j->gameObject().scene().destroyImmediate(j);
  if (Transform* p = penetrationPoint.get()) p->gameObject().scene().destroyImmediate(&p->gameObject());
  if (Transform* f = frictionTarget.get()) f->gameObject().scene().destroyImmediate(&f->gameObject());
  if (PositionTracker* t = pt.get()) t->gameObject().scene().destroyImmediate(t);
  // An empty cJoint is what lets AttachObject build a new set.
  cJoint.reset();
  penetrationPoint.reset();
  frictionTarget.reset();
  pt.reset();
}

void ZovKnifedObject::UpdateKnifedObject() {
  if (!mainObject) return;
  Rigidbody* knifeBody = connectedBody.get();
  Transform* pp = penetrationPoint.get();
  // A missing knife body or marker gives depth 0, which also keeps the wound report below silent.
  penetrationDepth = knifeBody && pp ? (knifeBody->position() - pp->position()).magnitude() : 0.0f;
  if (pt && knifeBody && frictionTarget) {
    ZovKnifePhysics* knife = knifePhysics.get();
    const float maxDistance = knife ? knife->maxDistance : 0.1f;
    const engine::Vec3 knifePos = knifeBody->position();
    const engine::Vec3 v = frictionTarget->position() - knifePos;
    // With maxDistance 0.1, a target 0.25 m away is moved along the same line to 0.1 m from the
    // knife; one 0.08 m away stays put.
    if (v.magnitude() > maxDistance) frictionTarget->setPosition(knifePos + v.normalized() * maxDistance);
  }
  // The comparison is strict: a depth of 0.06 m reports, exactly kWoundDepth does not.
  if (CommonNPCTriggers* n = npcTrigger.get(); n && penetrationDepth > ZovKnifePhysics::kWoundDepth)
    n->OnNPCGotKnife();
}

void ZovKnifedObject::IgnoreColliders(const std::vector<Ref<Collider>>& ignoreList, bool ignore) {
  for (const Ref<Collider>& a : ignoreList) {
    Collider* ca = a.get();
    if (!ca) continue;
    engine::PhysicsWorld* physics = ca->physicsWorld();
    // A collider that gives no physics world itself is looked up through its world; if that fails
    // too, its pairs are skipped.
    if (!physics) physics = engine::PhysicsWorld::get(ca->world());
    if (!physics) continue;
    for (const Ref<Collider>& b : allColliders)
      if (Collider* cb = b.get()) physics->ignoreCollision(*ca, *cb, ignore);
  }
}

// Every member goes through state() and none through field(), as they are filled at run time.
void ZovKnifedObject::visit(engine::FieldVisitor& v) {
  v.state("mainObject", mainObject);
  v.state("body", body);
  v.state("cJoint", cJoint);
  v.state("allColliders", allColliders);
  v.state("penetrationPoint", penetrationPoint);
  v.state("frictionTarget", frictionTarget);
  v.state("penetrationDepth", penetrationDepth);
  v.state("npcTrigger", npcTrigger);
  v.state("knifePhysics", knifePhysics);
  v.state("connectedBody", connectedBody);
  v.state("pt", pt);
}
