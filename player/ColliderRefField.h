#pragma once
// Reflection of Ref<engine::Collider> fields (a hand's collider list). The collider base class
// has no type name of its own for the field reader, so this supplies one: any concrete collider
// on the named object fits. Include it before any visit() that lists Ref<Collider> fields.
// Remove this file once engine::Collider declares kTypeName itself.
#include "engine/physics/Collider.h"
#include "engine/scene/FieldVisitor.h"
#include "engine/scene/GameObject.h"

namespace engine {

template <>
inline void FieldVisitor::field<Collider>(const char* name, Ref<Collider>& r) {
  RefField f{&static_cast<RefBase&>(r),
             [](GameObject& g) -> Object* { return g.getComponent<Collider>(); },
             [](Object* o) { return dynamic_cast<Collider*>(o) != nullptr; }, "Collider"};
  refField(name, f);
}

}  // namespace engine
