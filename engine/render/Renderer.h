#pragma once
// Renderer: how the viewer shows the colliders of its object. It holds only state (no GL), so
// headless runs load scenes that use it and game code may change the colour at run time.
// Without one, the viewer picks a colour from the body kind (static, dynamic, kinematic).
#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace engine {

class Renderer final : public Component {
  ZOV_COMPONENT(Renderer)
 public:
  void visit(FieldVisitor& v) override;

  // Linear RGBA; alpha below 1 draws the shapes see-through.
  const Color& color() const { return color_; }
  void setColor(const Color& c) { color_ = c; }
  // Also applies to colliders on child objects that have no Renderer of their own.
  bool includeChildren() const { return includeChildren_; }

 private:
  Color color_{0.8f, 0.8f, 0.8f, 1.0f};
  bool includeChildren_ = true;
};

}  // namespace engine
