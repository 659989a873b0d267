/*
 * Shows a component's fields through InspectorWidgets without depending on a GUI library.
 * inspectComponent() starts the walk: the component's visit() calls the field functions, which
 * draw nothing inside a closed group and otherwise show text or offer an editor and record its
 * changes. Nesting lives in three members that must stay in step: prefix_ builds the widget ids,
 * closedDepth_ counts closed structs, and structs_ lets endStruct() restore both.
 */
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
    // Maps to -180..180: 350 becomes repeat(530, 360) - 180 = -10.
    const float w = repeat(a + 180.0f, 360.0f) - 180.0f;
    return std::abs(w) < 1e-3f ? 0.0f : w;  // no "-0.0" or "360.0" for a zero turn
  };
  return {wrap(e.x), wrap(e.y), wrap(e.z)};
}

// Prefix "hand" and name "grip" give "hand.grip"; an empty name, as for a list element, gives the
// prefix itself.
std::string InspectorVisitor::id(const char* name) const {
  if (!name || !*name) return prefix_;
  return prefix_.empty() ? std::string(name) : prefix_ + "." + name;
}

namespace {

std::string floatsText(std::initializer_list<float> fs) {
  std::string s = "(";
  for (float f : fs) {
    if (s.size() > 1) s += ", ";
    s += formatFloat(f);
  }
  return s + ")";
}

// A component yields its object's path, the form refField() accepts back; null fails both casts
// and gives empty text.
std::string refText(Object* target) {
  if (auto* g = dynamic_cast<GameObject*>(target)) return g->transform().path();
  if (auto* c = dynamic_cast<Component*>(target)) return c->gameObject().transform().path();
  return {};
}

}  // namespace

// Run-time state is shown as text (read-only); the value is read again each time the
// inspector draws, so it follows the simulation.
#define ZOV_INSPECT(call, text) \
  if (closedDepth_ > 0) return; \
  if (isState()) return w_.showText(id(name), name, text); \
  changed(call)

// The macro pastes its arguments in place, so the editor call runs only after both early returns
// are passed.
void InspectorVisitor::field(const char* name, bool& v) {
  ZOV_INSPECT(w_.editBool(id(name), name, v), v ? "true" : "false");
}
void InspectorVisitor::field(const char* name, int& v) { ZOV_INSPECT(w_.editInt(id(name), name, v), std::to_string(v)); }
void InspectorVisitor::field(const char* name, float& v) { ZOV_INSPECT(w_.editFloat(id(name), name, v), formatFloat(v)); }
void InspectorVisitor::field(const char* name, double& v) {
  ZOV_INSPECT(w_.editDouble(id(name), name, v), formatFloat(static_cast<float>(v)));
}
void InspectorVisitor::field(const char* name, std::string& v) { ZOV_INSPECT(w_.editText(id(name), name, v), v); }
void InspectorVisitor::field(const char* name, Vec2& v) {
  ZOV_INSPECT(w_.editVec2(id(name), name, v), floatsText({v.x, v.y}));
}
void InspectorVisitor::field(const char* name, Vec3& v) {
  ZOV_INSPECT(w_.editVec3(id(name), name, v), floatsText({v.x, v.y, v.z}));
}
void InspectorVisitor::field(const char* name, Color& v) {
  ZOV_INSPECT(w_.editColor(id(name), name, v), floatsText({v.r, v.g, v.b, v.a}));
}

void InspectorVisitor::field(const char* name, Quat& v) {
  if (closedDepth_ > 0) return;
  Vec3 e = wrappedEuler(v);
  if (isState()) return w_.showText(id(name), name, floatsText({e.x, e.y, e.z}) + " deg");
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
  std::string path = refText(r.get());
  if (isState()) return w_.showText(id(name), name, path.empty() ? "none" : path);
  if (!w_.editRef(id(name), name, path)) return;
  if (path.empty()) {
    r.set(nullptr);
    changed(true);
    return;
  }
  // The same rule as scene files: a path names an object; the field takes the object or its
  // component of the field's type.
  GameObject* g = scene_ ? scene_->find(path) : nullptr;
  // An unknown path, or an object with nothing of the field's type, counts as rejected and leaves
  // the reference as it was.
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
  if (isState())
    w_.showText(listId, "size", std::to_string(n));  // where the size editor would be
  else if (w_.editListSize(listId, wanted) && wanted != n) {
    l.resize(l.list, std::min(wanted, kInspectorMaxListSize));
    changed(true);
  }
  const std::string saved = prefix_;
  // The size is read again because the resize above may have changed it. Prefixes such as
  // "items[2]" keep the elements' ids distinct.
  for (size_t i = 0; i < l.size(l.list); ++i) {
    prefix_ = listId + "[" + std::to_string(i) + "]";
    l.visitElement(l.list, i, *this);
  }
  prefix_ = saved;
  w_.endGroup();
}

void InspectorVisitor::enumField(const char* name, EnumField& e) {
  if (closedDepth_ > 0) return;
  if (isState()) {
    const bool named = *e.value >= 0 && *e.value < e.count;
    return w_.showText(id(name), name, named ? std::string(e.names[*e.value]) : std::to_string(*e.value));
  }
  // The combo edits a clamped copy: with three names a stored 7 shows as 2, yet stays 7 until the
  // user picks an entry.
  int v = std::clamp(*e.value, 0, std::max(0, e.count - 1));
  if (w_.editEnum(id(name), name, v, e.names, e.count) && v >= 0 && v < e.count) {
    *e.value = v;
    changed(true);
  }
}

void InspectorVisitor::beginStruct(const char* name) {
  StructFrame f{prefix_, StructFrame::Plain};
  // Structs nested in a closed one still push a frame and raise the depth, so each endStruct()
  // undoes exactly its own beginStruct().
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
  // Only a group that opened is ended; a closed one just lowers the depth.
  if (f.kind == StructFrame::Group) w_.endGroup();
  if (f.kind == StructFrame::Closed) --closedDepth_;
}

#undef ZOV_INSPECT

int inspectComponent(Component& c, InspectorWidgets& widgets, bool reenableOnChange) {
  InspectorVisitor v(widgets, &c.scene());
  c.visit(v);
  // Waits until the visit is over, so several changes cause one restart and no field is visited
  // during it. A disabled component stays disabled.
  if (v.changes() > 0 && reenableOnChange && c.enabled()) {
    c.setEnabled(false);
    c.setEnabled(true);
  }
  return v.changes();
}

}  // namespace engine
