#pragma once
// Toggle: an on/off box. A completed press flips `isOn`; every change of `isOn` through a press
// or SetIsOn invokes `onValueChanged` with the new state (bindings may take it as a bool), and
// setting the state it already has raises nothing. SetIsOnWithoutNotify changes it silently
// (menus filling themselves from saved settings).
#include "engine/runtime/EventList.h"
#include "engine/ui/UIElement.h"

namespace engine {

class Toggle final : public UIElement {
  ZOV_COMPONENT(Toggle)
 public:
  Toggle() {
    color = {0.95f, 0.95f, 0.97f, 1};
    size = {30, 30};
  }
  void visit(FieldVisitor& v) override;
  bool interactive() const override { return true; }
  void draw(UIDrawList& out, const FontData& font) const override;
  void click() override;

  bool getIsOn() const { return isOn; }
  // Designer-callable.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn = on; }

  // --- designer-set ---
  bool isOn = false;
  Color checkColor{0.1f, 0.45f, 0.2f, 1};
  EventList onValueChanged;  // carries the new isOn
};

}  // namespace engine
