/*
 * A draggable value bar. Pointer calls turn the canvas x into a value through valueAt, and
 * SetValue stores it and raises the event only on a real change. Loaded and set values alike pass
 * through constrain, which holds the range and whole-number rules.
 */
#include "engine/ui/Slider.h"

#include "engine/ui/UIDrawList.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::visit(FieldVisitor& v) {
  UIElement::visit(v);
  v.field("minValue", minValue);
  v.field("maxValue", maxValue);
  v.field("wholeNumbers", wholeNumbers);
  v.field("value", value);
  v.field("fillColor", fillColor);
  v.field("handleColor", handleColor);
  v.field("onValueChanged", onValueChanged);
  v.method("SetValue", this, &Slider::SetValue);
  v.method("SetValueWithoutNotify", this, &Slider::SetValueWithoutNotify);
}

void Slider::onCreate() { value = constrain(value); }  // a file value outside the range

float Slider::constrain(float v) const {
  // Not-a-number or infinite input falls back to the current value.
  if (!std::isfinite(v)) v = value;
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) {
    const float a = std::ceil(lo), b = std::floor(hi);
    // In 0.5 to 3.5 the whole numbers are 1 to 3: 3.5 rounds to 4 and is clamped back to 3.
    if (a <= b) v = std::clamp(std::round(v), a, b);  // a range holding no whole number keeps v
  }
  return v;
}

float Slider::normalizedValue() const {
  const float span = maxValue - minValue;
  // With the ends reversed both differences are negative: value 7 in 10 to 0 gives -3 / -10 = 0.3.
  return span != 0.0f ? std::clamp((value - minValue) / span, 0.0f, 1.0f) : 0.0f;
}

float Slider::valueAt(const Vec2& p) const {
  const float w = size.x;
  const float t = w > 0 ? std::clamp((p.x - rectMin().x) / w, 0.0f, 1.0f) : 0.0f;
  return constrain(minValue + (maxValue - minValue) * t);
}

void Slider::SetValue(float v) {
  const float next = constrain(v);
  if (next == value) return;
  // Stored before the event, so a handler that sets the same value again returns above instead of
  // looping.
  value = next;
  onValueChanged.invoke(EventArg::of(value));
}

void Slider::pointerDown(const Vec2& p) {
  if (interactable) SetValue(valueAt(p));
}
void Slider::pointerDrag(const Vec2& p) {
  if (interactable) SetValue(valueAt(p));
}

void Slider::draw(UIDrawList& out, const FontData& font) const {
  const Vec2 lo = rectMin(), hi = rectMax();
  // `track` is half the bar's thickness: a height of 30 gives 6 units either side of the middle.
  const float midY = (lo.y + hi.y) * 0.5f, track = size.y * 0.2f;
  const float x = lo.x + size.x * normalizedValue();
  out.rect({lo.x, midY - track}, {hi.x, midY + track}, color, font);
  out.rect({lo.x, midY - track}, {x, midY + track}, fillColor, font);
  const float half = size.y * 0.3f;
  out.rect({x - half, lo.y}, {x + half, hi.y}, {0.25f, 0.27f, 0.3f, handleColor.a}, font);
  const float b = size.y * 0.06f;
  out.rect({x - half + b, lo.y + b}, {x + half - b, hi.y - b}, stateColor(handleColor), font);
}

}  // namespace engine
