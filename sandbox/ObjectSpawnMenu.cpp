#include "sandbox/ObjectSpawnMenu.h"

#include "core/PositionTracker.h"
#include "engine/assets/Instantiate.h"
#include "engine/scene/Scene.h"
#include "interaction/ZovGrabInteractable.h"
#include "sandbox/SpawnMenuDisplay.h"

using namespace engine;

void ObjectSpawnMenu::visit(FieldVisitor& v) {
  v.field("forwardOffset", forwardOffset);
  v.field("yOffset", yOffset);
  v.field("tuning", tuning);
  v.field("questionMark", questionMark);
  v.field("iconImage", iconImage);
  v.field("utilityName", utilityName);
  v.field("utility", utility);
  v.state("spawnedUtility", spawnedUtility);
  v.state("pt", pt);
  v.state("Headset", Headset);
  v.state("ptTarget", ptTarget);
  v.field("selectedID", selectedID);
}

void ObjectSpawnMenu::lookUpHead() {
  if (GameObject* head = scene().findWithTag("MainCamera")) Headset = &head->transform();
}

void ObjectSpawnMenu::onFirstUpdate() { lookUpHead(); }

Vec3 ObjectSpawnMenu::hoverPoint(const Vec3& item) const {
  const Vec3 m = transform().position();
  const Transform* head = Headset.get();
  const Vec3 h = head ? head->position() : m;
  Vec3 toHead = h - item;
  const float d = toHead.magnitude();
  toHead = d < kMinHeadDistance ? Vec3{} : toHead * (1.0f / d);
  return (m + h) * 0.5f + Vec3{0, yOffset, 0} + toHead * kHeadPull;
}

void ObjectSpawnMenu::placeTarget(const Vec3& item) {
  Transform* target = ptTarget.get();
  if (!target) return;
  target->setPosition(hoverPoint(item));
  target->lookAt(transform().position());
}

bool ObjectSpawnMenu::itemHeld() const {
  const GameObject* item = spawnedUtility.get();
  const ZovGrabInteractable* grab = item ? item->getComponent<ZovGrabInteractable>() : nullptr;
  return grab && grab->isSelected;
}

void ObjectSpawnMenu::spawnByID(int index) {
  if (index < 0 || index >= static_cast<int>(utility.size())) return;
  GameObject* original = utility[static_cast<size_t>(index)].get();
  if (!original) return;
  if (!Headset) lookUpHead();
  // 1. The item hovering now goes (one in a hand was handed over already).
  quit();
  // 2. The copy, at the hover point of its template pose.
  GameObject& copy = instantiate(*original);
  spawnedUtility = &copy;
  copy.transform().setPosition(hoverPoint(copy.transform().position()));
  // 3. The target, made once and kept for later spawns.
  if (!ptTarget) ptTarget = &scene().createObject(kTargetName).transform();
  placeTarget(copy.transform().position());
  // 4. The hover tracker.
  PositionTracker& tracker = copy.addComponent<PositionTracker>();
  pt = &tracker;
  tracker.InItTuning(tuning, ptTarget);
  tracker.Tensor = kTrackerTensor;
  tracker.massRelative = true;
  // 5. The display.
  showSpawnedItem(copy, iconImage.get(), utilityName.get(), questionMark.get());
}

void ObjectSpawnMenu::step(int delta) {
  const int count = static_cast<int>(utility.size());
  if (count == 0) return;
  int id = selectedID + delta;
  if (id >= count) id = 0;
  if (id < 0) id = count - 1;
  selectedID = id;
  spawnByID(selectedID);
}

void ObjectSpawnMenu::letGo() {
  // The tracker is destroyed at the end of the frame; forgetting it now keeps a later quit in
  // this frame from finding the item through it.
  if (PositionTracker* tracker = pt.get()) scene().destroy(tracker);
  pt.reset();
  spawnedUtility.reset();
}

void ObjectSpawnMenu::quit() {
  GameObject* item = spawnedUtility.get();
  if (!item) {
    letGo();  // nothing hovers: only stale handles to clear
    return;
  }
  if (itemHeld()) {
    letGo();  // a hand has it: hand it over, never destroy it
    return;
  }
  // Out of the simulation now, freed at the end of the frame.
  item->setActive(false);
  scene().destroy(item);
  pt.reset();
  spawnedUtility.reset();
}

void ObjectSpawnMenu::onUpdate() {
  GameObject* item = spawnedUtility.get();
  if (!item) {
    if (pt) pt.reset();  // destroyed elsewhere
    return;
  }
  // 1. The target follows the hover point and faces the menu.
  placeTarget(item->transform().position());
  // 2. A hand took it: the menu lets go.
  if (itemHeld()) letGo();
}
