#pragma once
// UtilityRef: what a spawn menu shows for a template that carries it: an icon and a name.
// It does nothing itself; the menus read it from the copy they have just spawned (see
// SpawnMenuDisplay.h). An icon material is a MaterialAsset: its colour fills the menu's image
// and its texture, when that names a menu icon ("check", "questionMark", ...), is drawn over it.
#include "engine/render/MaterialAsset.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <string>

class UtilityRef final : public engine::Component {
  ZOV_COMPONENT(UtilityRef)
 public:
  void visit(engine::FieldVisitor& v) override;

  // --- settings ---
  engine::Ref<engine::MaterialAsset> iconMaterial;  // none: the menu's question-mark material
  std::string utilityName;                          // the label shown on the menu
};
