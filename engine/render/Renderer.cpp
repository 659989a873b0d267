#include "engine/render/Renderer.h"

namespace engine {

void Renderer::visit(FieldVisitor& v) {
  v.field("color", color_);
  v.field("includeChildren", includeChildren_);
}

}  // namespace engine
