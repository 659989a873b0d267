#include "engine/render/Light.h"

namespace engine {

void Light::visit(FieldVisitor& v) {
  // "type" names the component in scene files, so the kind of light has a name of its own.
  v.field("lightType", type, {"Point", "Spot", "Directional"});
  v.field("color", color);
  v.field("intensity", intensity);
  v.field("range", range);
  v.field("spotAngle", spotAngle);
}

}  // namespace engine
