#pragma once
// ObjectSpawnMenu: the behaviour of the object menus (SpawnSystemObjects, SpawnSystemUtility:
// the same menu under two sets of operation names). Choosing an item spawns a copy that hovers
// before the player, pulled by a PositionTracker onto a target object ("target", made once per
// menu and reused); a hand that grabs it takes it over (the tracker goes, the menu forgets the
// item); reset leaves it where it is, quit destroys it. Spawning another item replaces the
// hovering one.
//
// Hover point, with m the menu's position, h the head's and p the item's (m, h, p in world
// metres): (m + h) / 2 + (0, yOffset, 0) + 0.3 * unit(h - p) (no last term when p and h are
// closer than 1e-5 m). The target goes there every frame, turned to look at the menu; at a spawn
// the copy and the target go there at once, so the new tracker never pulls towards a stale
// target.
//
// Reset and quit with nothing hovering (before any spawn, after a grab, after the item was
// destroyed elsewhere) do nothing, and quit never destroys an item a hand holds: it hands the
// item over instead. An index outside the list spawns nothing.
#include "core/PDTuning.h"
#include "engine/math/Vec3.h"
#include "engine/render/MaterialAsset.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIImage.h"

#include <vector>

class PositionTracker;

class ObjectSpawnMenu : public engine::Component {
 public:
  static constexpr float kHeadPull = 0.3f;          // m towards the head from the item
  static constexpr float kMinHeadDistance = 1e-5f;  // m; closer: no pull term
  static constexpr float kTrackerTensor = 0.1f;     // kg m^2 forced on the hovering item
  static constexpr const char* kTargetName = "target";

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;
  void onUpdate() override;

  // The hover point for an item at `item` (world metres).
  engine::Vec3 hoverPoint(const engine::Vec3& item) const;
  // True while an item hovers (spawned, not yet grabbed, reset, quit or destroyed).
  bool hovering() const { return spawnedUtility.get() != nullptr; }

  // --- settings, in declaration order ---
  float forwardOffset = 0.3f;  // not used (the head pull is kHeadPull)
  float yOffset = 1.5f;        // m added to the hover point's height
  PDTuning tuning;             // gains of the hover tracker
  engine::Ref<engine::MaterialAsset> questionMark;  // icon of items without one
  engine::Ref<engine::UIImage> iconImage;           // the menu's icon
  engine::Ref<engine::Text> utilityName;            // the menu's name label
  std::vector<engine::Ref<engine::GameObject>> utility;  // item templates, by ID from 0
  int selectedID = 0;  // index into utility of the current choice

  // --- run-time state ---
  engine::Ref<engine::GameObject> spawnedUtility;  // the hovering item, until grabbed
  engine::Ref<PositionTracker> pt;                 // the tracker added to it
  engine::Ref<engine::Transform> Headset;          // "MainCamera"
  engine::Ref<engine::Transform> ptTarget;         // the hover target ("target")

 protected:
  ObjectSpawnMenu() = default;

  void spawnByID(int index);
  void step(int delta);  // selectedID + delta, wrapped into the list; then spawnByID
  void letGo();          // the hovering item stays in the world, free (or in a hand)
  void quit();           // the hovering item is destroyed, unless a hand holds it

 private:
  void lookUpHead();
  bool itemHeld() const;
  void placeTarget(const engine::Vec3& item);
};
