#pragma once
// MenuPages: page switching for a menu's tab buttons. ShowPage(i) activates pages[i] and
// deactivates every other page; an index outside the list shows none. `shownPage` starts at
// the designer-set first page, shown at the first update.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

#include <vector>

class MenuPages final : public engine::Component {
  ZOV_COMPONENT(MenuPages)
 public:
  void ShowPage(int index);

  void visit(engine::FieldVisitor& v) override;
  void onFirstUpdate() override;

  // --- designer-set ---
  std::vector<engine::Ref<engine::GameObject>> pages;
  int firstPage = 0;

  // --- run-time state ---
  int shownPage = -1;  // -1 before the first update, or after an index outside the list
};
