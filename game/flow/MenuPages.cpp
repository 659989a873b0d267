/*
 * Shows one page by index and sets the state of every page on each call, so it never depends on
 * which was shown before.
 */
#include "game/flow/MenuPages.h"

void MenuPages::visit(engine::FieldVisitor& v) {
  v.field("pages", pages);
  v.field("firstPage", firstPage);
  v.state("shownPage", shownPage);
  v.method("ShowPage", this, &MenuPages::ShowPage);
}

void MenuPages::onFirstUpdate() { ShowPage(firstPage); }

void MenuPages::ShowPage(int index) {
  // With 3 pages, 0 to 2 are inside; 3 or -1 hides them all.
  const bool inside = index >= 0 && static_cast<size_t>(index) < pages.size();
  shownPage = inside ? index : -1;
  for (size_t i = 0; i < pages.size(); ++i)
    if (engine::GameObject* p = pages[i].get()) p->setActive(inside && static_cast<int>(i) == index);
}
