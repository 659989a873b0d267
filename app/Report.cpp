#include "app/Report.h"

#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"
#include "engine/assets/FieldJson.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zovapp {

using nlohmann::json;

namespace {
// Floats go out with at most 7 significant digits, the same text as the log uses; a non-finite
// value as null (a zero would hide it) and it marks `bad`, so the object can be listed.
json num(float v, bool& bad) {
  if (!std::isfinite(v)) {
    bad = true;
    return nullptr;
  }
  return std::stod(engine::formatFloat(v));
}
json num(float v) {
  bool ignored = false;
  return num(v, ignored);
}
json vec(const engine::Vec3& v, bool& bad) { return json::array({num(v.x, bad), num(v.y, bad), num(v.z, bad)}); }
json quat(const engine::Quat& q, bool& bad) {
  return json::array({num(q.x, bad), num(q.y, bad), num(q.z, bad), num(q.w, bad)});
}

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

std::string poseHash(engine::World& w) {
  // FNV-1a, 64 bits, over the bit patterns of each body's world position (x, y, z) and rotation
  // (x, y, z, w), in the report's object order: equal hashes mean equal poses to the last bit.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  std::vector<engine::Component*> all;
  w.scene().findObjectsOfType(all, true);
  const engine::Assets* assets = engine::Assets::get(w);
  const engine::GameObject* last = nullptr;
  for (engine::Component* c : all) {
    engine::GameObject& g = c->gameObject();
    if (&g == last || !dynamic_cast<engine::Rigidbody*>(c) || (assets && assets->isTemplatePart(g))) continue;
    last = &g;
    const engine::Vec3 p = g.transform().position();
    const engine::Quat q = g.transform().rotation();
    for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(v);
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

std::string buildReport(engine::World& w, long steps, const std::vector<std::string>& fieldTypes) {
  json out;
  out["steps"] = steps;
  out["physicsSteps"] = w.time().physicsStepCount();
  out["time"] = num(static_cast<float>(w.time().time()));
  // The scene the run ended in: a run may change scenes (a campaign level entered from the hub).
  if (const engine::SceneManager* scenes = engine::SceneManager::get(w))
    out["scene"] = {{"index", scenes->activeSceneIndex()}, {"name", scenes->activeSceneName()}};
  json objects = json::array();
  json nonFinite = json::array();  // paths of the objects with a non-finite pose or velocity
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
    bool bad = false;
    o["position"] = vec(g.transform().position(), bad);
    o["rotation"] = quat(g.transform().rotation(), bad);
    if (rb) {
      o["velocity"] = vec(rb->velocity(), bad);
      o["angularVelocity"] = vec(rb->angularVelocity(), bad);
    }
    if (bad) nonFinite.push_back(o["path"]);
    if (!components.empty()) o["components"] = std::move(components);
    objects.push_back(std::move(o));
  }
  out["objects"] = std::move(objects);
  out["poseHash"] = poseHash(w);
  // Only when something was non-finite: a clean run's report keeps its exact text.
  if (!nonFinite.empty()) out["nonFinite"] = std::move(nonFinite);
  json log = json::array();
  for (const engine::LogEntry& e : w.log().entries())
    log.push_back({{"level", e.level == engine::LogLevel::Error ? "error" : "info"}, {"text", e.text}});
  out["log"] = std::move(log);
  return out.dump(2) + "\n";
}

}  // namespace zovapp
