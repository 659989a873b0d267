#include "app/Report.h"

#include "engine/assets/Assets.h"
#include "engine/assets/FieldJson.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace zovapp {

using nlohmann::json;

namespace {
// Floats go out with at most 7 significant digits, the same text as the log uses.
double num(float v) {
  const std::string s = engine::formatFloat(v);
  if (s == "NaN" || s == "Infinity" || s == "-Infinity") return 0.0;
  return std::stod(s);
}
json vec(const engine::Vec3& v) { return json::array({num(v.x), num(v.y), num(v.z)}); }
json quat(const engine::Quat& q) { return json::array({num(q.x), num(q.y), num(q.z), num(q.w)}); }

// Floats of a field dump rounded like the rest of the report (integers stay as they are).
void roundFloats(json& j) {
  if (j.is_number_float()) {
    j = num(static_cast<float>(j.get<double>()));
  } else if (j.is_structured()) {
    for (json& el : j) roundFloats(el);
  }
}

// Every reflected field of c, settings and state. References name objects by path, template
// roots as {"template": name}; other template parts cannot be named from the scene (null).
json componentFields(engine::Component& c, const engine::Assets* assets) {
  const engine::RefNamer namer = [assets](const engine::Object& o) -> std::string {
    const auto* g = dynamic_cast<const engine::GameObject*>(&o);
    if (!g) return {};
    if (assets && assets->isTemplatePart(*g)) {
      const std::string name = assets->templateName(*g);
      return name.empty() ? std::string() : "template:" + name;
    }
    return g->transform().path();
  };
  json fields = json::parse(engine::fieldsToJson(c, namer, -1, engine::FieldSet::All));
  fields.erase("type");
  fields.erase("enabled");
  roundFloats(fields);
  return fields;
}

}  // namespace

std::string buildReport(engine::World& w, long steps, const std::vector<std::string>& fieldTypes) {
  json out;
  out["steps"] = steps;
  out["physicsSteps"] = w.time().physicsStepCount();
  out["time"] = num(static_cast<float>(w.time().time()));
  json objects = json::array();
  // Every component, grouped by object in creation order.
  std::vector<engine::Component*> all;
  w.scene().findObjectsOfType(all, true);
  const engine::Assets* assets = engine::Assets::get(w);
  for (size_t i = 0; i < all.size();) {
    engine::GameObject& g = all[i]->gameObject();
    size_t end = i;
    while (end < all.size() && &all[end]->gameObject() == &g) ++end;
    const size_t first = i;
    i = end;
    if (assets && assets->isTemplatePart(g)) continue;  // prepared copies, not in the scene
    engine::Rigidbody* rb = nullptr;
    json components = json::object();
    for (size_t k = first; k < end; ++k) {
      engine::Component* c = all[k];
      if (!rb) rb = dynamic_cast<engine::Rigidbody*>(c);
      const char* type = c->typeName();
      if (std::find(fieldTypes.begin(), fieldTypes.end(), type) == fieldTypes.end()) continue;
      json fields = componentFields(*c, assets);
      if (!components.contains(type)) {
        components[type] = std::move(fields);
      } else {
        json& slot = components[type];
        if (!slot.is_array()) slot = json::array({std::move(slot)});
        slot.push_back(std::move(fields));
      }
    }
    if (!rb && components.empty()) continue;
    json o;
    o["name"] = g.name();
    o["path"] = g.transform().path();
    o["tag"] = g.tag();
    o["position"] = vec(g.transform().position());
    o["rotation"] = quat(g.transform().rotation());
    if (rb) {
      o["velocity"] = vec(rb->velocity());
      o["angularVelocity"] = vec(rb->angularVelocity());
    }
    if (!components.empty()) o["components"] = std::move(components);
    objects.push_back(std::move(o));
  }
  out["objects"] = std::move(objects);
  json log = json::array();
  for (const engine::LogEntry& e : w.log().entries())
    log.push_back({{"level", e.level == engine::LogLevel::Error ? "error" : "info"}, {"text", e.text}});
  out["log"] = std::move(log);
  return out.dump(2) + "\n";
}

}  // namespace zovapp
