#pragma once
// Slider: a value between minValue and maxValue set by pointing along the element's width
// (left end = minValue). A ray that went down on it drags the value while the trigger is held,
// also past the ends (clamped); a touch sets it while the touch stays inside. With
// wholeNumbers the value rounds to the nearest whole number. Every change through a pointer or
// SetValue invokes `onValueChanged` with the new value (bindings may take it as a float); a set
// that leaves the value as it was raises nothing; SetValueWithoutNotify changes it silently.
#include "engine/runtime/EventList.h"
#include "engine/ui/UIElement.h"

namespace engine {

class Slider final : public UIElement {
  ZOV_COMPONENT(Slider)
 public:
  Slider() {
    color = {0.55f, 0.58f, 0.62f, 1};
    size = {200, 30};
  }
  void visit(FieldVisitor& v) override;
  void onCreate() override;
  bool interactive() const override { return true; }
  void draw(UIDrawList& out, const FontData& font) const override;
  void pointerDown(const Vec2& p) override;
  void pointerDrag(const Vec2& p) override;

  float getValue() const { return value; }
  // 0..1 position of the value between the ends.
  float normalizedValue() const;
  // The value v becomes: clamped to the range (either order of the ends), rounded with
  // wholeNumbers.
  float constrain(float v) const;
  // The value at a canvas point (its x along the slider's width).
  float valueAt(const Vec2& p) const;

  // Designer-callable.
  void SetValue(float v);
  void SetValueWithoutNotify(float v) { value = constrain(v); }

  // --- designer-set ---
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  float value = 0.0f;
  Color fillColor{0.25f, 0.55f, 0.85f, 1};
  Color handleColor{0.95f, 0.95f, 0.97f, 1};
  EventList onValueChanged;  // carries the new value
};

}  // namespace engine
