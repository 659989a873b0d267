// Which fields of the tracking core are run-time state and which are designer settings: scene
// and template files may set settings only, so a read-back listed as a setting could be
// overwritten from a file, and a setting listed as state could no longer be placed by a
// designer (targetQuaternion is both refreshed and designer-set, for manualSetQuaternion).
#include "core/PDTuning.h"
#include "core/PIDController.h"
#include "core/PositionTracker.h"
#include "core/TransformTracker.h"
#include "core/ZovCustomTransform.h"
#include "core/ZovTransformMirror.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "tests/core/FieldNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> controller(const std::string& name) {
  std::vector<std::string> v{name};
  for (const char* f : {"pd", "p", "d", "lastE", "resetFlag"}) v.push_back(name + "." + f);
  return v;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(CoreFieldKinds, ReadBacksAreStateAndEverythingElseIsASetting) {
  engine::World world;
  engine::GameObject& g = world.scene().createObject("G");
  PositionTracker& pt = g.addComponent<PositionTracker>();
  TransformTracker& tt = g.addComponent<TransformTracker>();
  ZovTransformMirror& mirror = g.addComponent<ZovTransformMirror>();
  ZovCustomTransform& custom = g.addComponent<ZovCustomTransform>();
  PDTuning tuning;
  PIDController pid;
  struct Case {
    const char* what;
    std::function<void(engine::FieldVisitor&)> visit;
    std::vector<std::string> state;
  };
  const Case cases[] = {
      {"PositionTracker", [&](engine::FieldVisitor& v) { pt.visit(v); },
       join({{"lastActive", "PositionError"}, controller("positionPD"), controller("rotationPD"), {"Force", "Torque"}})},
      {"TransformTracker", [&](engine::FieldVisitor& v) { tt.visit(v); },
       join({{"lastActive", "positionError"}, controller("positionPD"), controller("rotationPD"), {"force", "torque"}})},
      {"ZovTransformMirror", [&](engine::FieldVisitor& v) { mirror.visit(v); }, {}},
      {"ZovCustomTransform", [&](engine::FieldVisitor& v) { custom.visit(v); }, {}},
      {"PDTuning", [&](engine::FieldVisitor& v) { tuning.visit(v); }, {}},
      {"PIDController (every member is state)", [&](engine::FieldVisitor& v) { pid.visit(v); },
       {"pd", "p", "i", "d", "lastE", "resetFlag"}},
  };
  for (const Case& c : cases) {
    coretest::FieldNameCollector s;
    c.visit(s);
    EXPECT_EQ(s.state, c.state) << c.what;
  }
}

}  // namespace
