#include "engine/render/Inspector.h"

#include "engine/math/MathUtil.h"
#include "engine/runtime/EventList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 wrappedEuler(const Quat& q) {
  const Vec3 e = q.eulerAngles();
  auto wrap = [](float a) {
    const float w = repeat(a + 180.0f, 360.0f) - 180.0f;
    return std::abs(w) < 1e-3f ? 0.0f : w;  // no "-0.0" or "360.0" for a zero turn
  };
  return {wrap(e.x), wrap(e.y), wrap(e.z)};
}

std::string InspectorVisitor::id(const char* name) const {
  if (!name || !*name) return prefix_;
  return prefix_.empty() ? std::string(name) : prefix_ + "." + name;
}

#define ZOV_INSPECT(call) \
  if (closedDepth_ > 0) return; \
  changed(call)

void InspectorVisitor::field(const char* name, bool& v) { ZOV_INSPECT(w_.editBool(id(name), name, v)); }
void InspectorVisitor::field(const char* name, int& v) { ZOV_INSPECT(w_.editInt(id(name), name, v)); }
void InspectorVisitor::field(const char* name, float& v) { ZOV_INSPECT(w_.editFloat(id(name), name, v)); }
void InspectorVisitor::field(const char* name, double& v) { ZOV_INSPECT(w_.editDouble(id(name), name, v)); }
void InspectorVisitor::field(const char* name, std::string& v) { ZOV_INSPECT(w_.editText(id(name), name, v)); }
void InspectorVisitor::field(const char* name, Vec2& v) { ZOV_INSPECT(w_.editVec2(id(name), name, v)); }
void InspectorVisitor::field(const char* name, Vec3& v) { ZOV_INSPECT(w_.editVec3(id(name), name, v)); }
void InspectorVisitor::field(const char* name, Color& v) { ZOV_INSPECT(w_.editColor(id(name), name, v)); }

void InspectorVisitor::field(const char* name, Quat& v) {
  if (closedDepth_ > 0) return;
  Vec3 e = wrappedEuler(v);
  if (w_.editEuler(id(name), name, e)) {
    v = Quat::euler(e);
    changed(true);
  }
}

void InspectorVisitor::field(const char* name, EventList& v) {
  if (closedDepth_ > 0) return;
  w_.showText(id(name), name, std::to_string(v.bindingCount()) + " designer binding(s)");
}

void InspectorVisitor::refField(const char* name, RefField& r) {
  if (closedDepth_ > 0) return;
  Object* target = r.get();
  std::string path;
  if (auto* g = dynamic_cast<GameObject*>(target))
    path = g->transform().path();
  else if (auto* c = dynamic_cast<Component*>(target))
    path = c->gameObject().transform().path();
  if (!w_.editRef(id(name), name, path)) return;
  if (path.empty()) {
    r.set(nullptr);
    changed(true);
    return;
  }
  // The same rule as scene files: a path names an object; the field takes the object or its
  // component of the field's type.
  GameObject* g = scene_ ? scene_->find(path) : nullptr;
  Object* o = g ? r.fromGameObject(*g) : nullptr;
  if (!o || !r.accepts(o)) {
    ++rejected_;
    return;
  }
  r.set(o);
  changed(true);
}

void InspectorVisitor::listField(const char* name, ListField& l) {
  if (closedDepth_ > 0) return;
  const std::string listId = id(name);
  const size_t n = l.size(l.list);
  if (!w_.beginGroup(listId, name)) return;
  size_t wanted = n;
  if (w_.editListSize(listId, wanted) && wanted != n) {
    l.resize(l.list, std::min(wanted, kInspectorMaxListSize));
    changed(true);
  }
  const std::string saved = prefix_;
  for (size_t i = 0; i < l.size(l.list); ++i) {
    prefix_ = listId + "[" + std::to_string(i) + "]";
    l.visitElement(l.list, i, *this);
  }
  prefix_ = saved;
  w_.endGroup();
}

void InspectorVisitor::enumField(const char* name, EnumField& e) {
  if (closedDepth_ > 0) return;
  int v = std::clamp(*e.value, 0, std::max(0, e.count - 1));
  if (w_.editEnum(id(name), name, v, e.names, e.count) && v >= 0 && v < e.count) {
    *e.value = v;
    changed(true);
  }
}

void InspectorVisitor::beginStruct(const char* name) {
  StructFrame f{prefix_, StructFrame::Plain};
  if (closedDepth_ > 0) {
    f.kind = StructFrame::Closed;
    ++closedDepth_;
  } else if (name && *name) {
    // A list element's struct has an empty name: its group is the list's own.
    const std::string structId = id(name);
    if (w_.beginGroup(structId, name)) {
      f.kind = StructFrame::Group;
      prefix_ = structId;
    } else {
      f.kind = StructFrame::Closed;
      ++closedDepth_;
    }
  }
  structs_.push_back(std::move(f));
}

void InspectorVisitor::endStruct() {
  if (structs_.empty()) return;
  StructFrame f = std::move(structs_.back());
  structs_.pop_back();
  prefix_ = std::move(f.savedPrefix);
  if (f.kind == StructFrame::Group) w_.endGroup();
  if (f.kind == StructFrame::Closed) --closedDepth_;
}

#undef ZOV_INSPECT

int inspectComponent(Component& c, InspectorWidgets& widgets, bool reenableOnChange) {
  InspectorVisitor v(widgets, &c.scene());
  c.visit(v);
  if (v.changes() > 0 && reenableOnChange && c.enabled()) {
    c.setEnabled(false);
    c.setEnabled(true);
  }
  return v.changes();
}

}  // namespace engine
