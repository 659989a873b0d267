#include "engine/render/Light.h"

namespace engine {

void Light::visit(FieldVisitor& v) {
  v.field("type", type, {"Point", "Spot", "Directional"});
  v.field("color", color);
  v.field("intensity", intensity);
  v.field("range", range);
  v.field("spotAngle", spotAngle);
}

}  // namespace engine
