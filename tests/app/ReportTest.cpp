// The report as a checker reads it: a non-finite value must not pass for a number.
#include "app/Report.h"

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

using nlohmann::json;
using namespace engine;

namespace {

// Linear search by exact path; the result points into report, so report must outlive it. Returns
// null when no entry matches, which callers check before dereferencing.
const json* object(const json& report, const std::string& path) {
  for (const json& o : report["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

TEST(Report, NonFiniteValuesAreNullAndTheirObjectsListed) {
  World world;
  world.addSystem<PhysicsWorld>(world);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  GameObject& room = world.scene().createObject("Room");
  GameObject& clean = world.scene().createObject("Clean", &room.transform());
  clean.transform().setPosition({1, 2, 3});
  clean.addComponent<BoxCollider>();
  clean.addComponent<Rigidbody>();
  GameObject& lost = world.scene().createObject("Lost", &room.transform());
  lost.addComponent<BoxCollider>();
  lost.addComponent<Rigidbody>();
  // Only x is NaN; y and z stay finite, so one bad coordinate is enough to get the object listed.
  lost.transform().setPosition({nan, 0.5f, 0});

  // No frame is run first, so positions are still exactly as set and velocities are zero. The
  // parse also checks the syntax: a bare nan is not JSON and would throw here.
  const json r = json::parse(zovapp::buildReport(world, 0));
  const json* a = object(r, "Room/Clean");
  const json* b = object(r, "Room/Lost");
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)["position"], json::array({1.0, 2.0, 3.0}));
  EXPECT_TRUE((*b)["position"][0].is_null()) << "not 0.0: a zero would look like a real position";
  EXPECT_EQ((*b)["velocity"], json::array({0.0, 0.0, 0.0})) << "finite numbers stay numbers";
  // Comparing the whole array also proves that Room/Clean is not listed.
  EXPECT_EQ(r["nonFinite"], json::array({"Room/Lost"}));
}

TEST(Report, ACleanReportHasNoNonFiniteList) {
  World world;
  world.addSystem<PhysicsWorld>(world);
  GameObject& g = world.scene().createObject("Box");
  g.addComponent<BoxCollider>();
  g.addComponent<Rigidbody>();
  const json r = json::parse(zovapp::buildReport(world, 0));
  // With nothing to list the key is absent, not an empty array, so its presence alone signals
  // trouble.
  EXPECT_FALSE(r.contains("nonFinite"));
  EXPECT_EQ(r["objects"].size(), 1u);
}

}  // namespace
