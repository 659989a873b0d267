#include "weapons/ZovKnifePhysics.h"

#include "core/PositionTracker.h"
#include "engine/assets/Instantiate.h"
#include "engine/runtime/World.h"
#include "engine/scene/Scene.h"

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;

namespace {

// Index of the last entry of list whose mainObject is g, or -1.
int lastEntryOf(const std::vector<ZovKnifedObject>& list, const GameObject* g) {
  for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
    if (list[static_cast<size_t>(i)].mainObject.get() == g) return i;
  return -1;
}

}  // namespace

void ZovKnifePhysics::visit(engine::FieldVisitor& v) {
  v.field("maxDistance", maxDistance);
  v.field("frictionProportional", frictionProportional);
  v.field("frictionDerivative", frictionDerivative);
  v.field("layerMask", layerMask);
  v.field("bloodPrefab", bloodPrefab);
  v.field("tip", tip);
  v.state("triggerdObjects", triggerdObjects);
  v.state("connectedObjects", connectedObjects);
  v.field("bladeColliders", bladeColliders);
  v.state("body", body);
}

void ZovKnifePhysics::onFirstUpdate() {
  triggerdObjects.clear();
  connectedObjects.clear();
  body = gameObject().getComponent<Rigidbody>();
}

void ZovKnifePhysics::OnTipEnter(Rigidbody& b) {
  if (!body) return;  // not started yet (events come after the first update)
  const GameObject* g = &b.gameObject();
  if (lastEntryOf(triggerdObjects, g) >= 0 || lastEntryOf(connectedObjects, g) >= 0) return;
  triggerdObjects.emplace_back(b, *body);
}

void ZovKnifePhysics::OnTipExit(Rigidbody& b) {
  const int i = lastEntryOf(triggerdObjects, &b.gameObject());
  if (i >= 0) triggerdObjects.erase(triggerdObjects.begin() + i);
}

void ZovKnifePhysics::OnKnifeEnter(Rigidbody& b) {
  const int i = lastEntryOf(triggerdObjects, &b.gameObject());
  if (i < 0) return;  // the tip did not touch it first: blade-first does not stick
  connectedObjects.push_back(std::move(triggerdObjects[static_cast<size_t>(i)]));
  triggerdObjects.erase(triggerdObjects.begin() + i);
  ZovKnifedObject& entry = connectedObjects.back();
  entry.AttachObject();
  entry.IgnoreColliders(bladeColliders, true);
  if (GameObject* main = entry.mainObject.get(); main && main->layer() == kCharacterBodyLayer) bleed(*main);
}

void ZovKnifePhysics::OnKnifeExit(Rigidbody& b) {
  const int i = lastEntryOf(connectedObjects, &b.gameObject());
  if (i < 0) return;
  ZovKnifedObject& entry = connectedObjects[static_cast<size_t>(i)];
  entry.IgnoreColliders(bladeColliders, false);
  entry.DettachObject();
  connectedObjects.erase(connectedObjects.begin() + i);
}

void ZovKnifePhysics::bleed(GameObject& mainObject) {
  GameObject* prefab = bloodPrefab.get();
  engine::Transform* at = tip.get();
  if (!prefab || !at) return;
  const Vec3 p = at->position();
  GameObject& blood = engine::instantiate(*prefab, p, engine::Quat::identity());
  blood.transform().lookAt(transform().position());
  blood.transform().setParent(&mainObject.transform());
  world().destroy(&blood, kBloodLife);
}

void ZovKnifePhysics::onUpdate() {
  for (size_t i = 0; i < connectedObjects.size(); ++i) {
    ZovKnifedObject& entry = connectedObjects[i];
    if (entry.mainObject) {
      entry.UpdateKnifedObject();
    } else {
      // The body's object is gone: drop the joint, markers and tracker with the entry. The
      // entry that moves into index i is visited next frame.
      entry.DettachObject();
      connectedObjects.erase(connectedObjects.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

Vec3 ZovKnifePhysics::appliedFrictionForce(const ZovKnifedObject& entry) {
  const PositionTracker* t = entry.pt.get();
  if (!t || !t->Active || !t->TrackPosition || !t->TransTarget || !t->rigid) return {};
  const Vec3 f = t->Force * t->multiply;  // multiply was clamped into [0, 1] by the tracker's step
  return f.isFinite() ? f : Vec3{};
}

void ZovKnifePhysics::onPhysicsStep() {
  // Runs after the trackers of this step (executionOrder), so the force read back is the one the
  // knife gets in this very step.
  for (const ZovKnifedObject& entry : connectedObjects) {
    Rigidbody* b = entry.body.get();
    engine::Transform* pp = entry.penetrationPoint.get();
    if (!entry.mainObject || !entry.pt || !b || !pp) continue;
    const Vec3 f = appliedFrictionForce(entry);
    if (f.x != 0.0f || f.y != 0.0f || f.z != 0.0f) b->addForceAtPosition(-f, pp->position());
  }
}

void ZovKnifePhysics::onDestroy() {
  // The knife goes: its joints and trackers go with it; the markers below the bodies would be
  // left behind.
  for (ZovKnifedObject& entry : connectedObjects) {
    if (engine::Transform* p = entry.penetrationPoint.get()) world().scene().destroy(&p->gameObject());
    if (engine::Transform* f = entry.frictionTarget.get()) world().scene().destroy(&f->gameObject());
  }
}
