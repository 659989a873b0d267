#pragma once
// Light: a light source the viewer shades the scene with (forward shading, the first
// kMaxViewerLights enabled lights in scene order). Point and spot lights fade to nothing at
// `range`; a spot light shines along its object's forward axis within `spotAngle`; a
// directional light shines along its forward axis everywhere. On while the component is
// enabled. Without any enabled directional light the viewer keeps its own sun.
#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace engine {

inline constexpr int kMaxViewerLights = 8;

class Light final : public Component {
  ZOV_COMPONENT(Light)
 public:
  enum class Type : int { Point, Spot, Directional };

  void visit(FieldVisitor& v) override;

  Type type = Type::Point;
  Color color{1, 1, 1, 1};
  float intensity = 1.0f;   // multiplies the colour
  float range = 10.0f;      // m, point and spot
  float spotAngle = 30.0f;  // degrees, full cone angle of a spot light
};

}  // namespace engine
