#include "app/Report.h"

#include "engine/assets/Assets.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/Rigidbody.h"

#include <nlohmann/json.hpp>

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
}  // namespace

std::string buildReport(engine::World& w, long steps) {
  json out;
  out["steps"] = steps;
  out["physicsSteps"] = w.time().physicsStepCount();
  out["time"] = num(static_cast<float>(w.time().time()));
  json objects = json::array();
  std::vector<engine::Rigidbody*> bodies;
  w.scene().findObjectsOfType(bodies, true);
  const engine::Assets* assets = engine::Assets::get(w);
  for (engine::Rigidbody* rb : bodies) {
    engine::GameObject& g = rb->gameObject();
    if (assets && assets->isTemplatePart(g)) continue;  // prepared copies, not in the scene
    json o;
    o["name"] = g.name();
    o["path"] = g.transform().path();
    o["tag"] = g.tag();
    o["position"] = vec(g.transform().position());
    o["rotation"] = quat(g.transform().rotation());
    o["velocity"] = vec(rb->velocity());
    o["angularVelocity"] = vec(rb->angularVelocity());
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
