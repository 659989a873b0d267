#include "engine/navigation/AgentPaths.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavGeometry.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationComponents.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"
#include "engine/math/MathUtil.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/runtime/World.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// The test room: a 20 m x 20 m floor (top at y = 0), a wall across the middle from the room's
// edge at x = -10 to x = 2 at z = 0, and a raised platform (an island) with no way up.
void testRoomGeometry(NavGeometry& g) {
  g.addBox({0, -0.1f, 0}, Quat::identity(), {20, 0.2f, 20});
  g.addBox({-4, 1, 0}, Quat::identity(), {12, 2, 0.4f});
  g.addBox({7, 1.5f, -7}, Quat::identity(), {4, 3, 4});
}
void testRoom(Scene&, NavGeometry& g) { testRoomGeometry(g); }

struct Room {
  World world;
  NavigationSystem& nav = NavigationSystem::of(world);
  Room() { nav.setGeometrySource(testRoom); }
  NavMeshAgent& agent(Vec3 at) {
    GameObject& g = world.scene().createObject("Agent");
    g.transform().setPosition(at);
    return g.addComponent<NavMeshAgent>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kDt);
  }
};

}  // namespace

TEST(NavMesh, BakesTheRoomAndFindsPathsAroundTheWall) {
  NavGeometry g;
  testRoomGeometry(g);
  std::string error;
  auto mesh = NavMesh::bake(g, NavMeshSettings{}, error);
  ASSERT_TRUE(mesh) << error;
  EXPECT_GT(mesh->polygonCount(), 4);
  std::vector<Vec3> corners;
  EXPECT_EQ(mesh->findPath({-5, 0, -4}, {-5, 0, 4}, corners), NavPathStatus::Complete);
  ASSERT_GE(corners.size(), 3u);  // around the wall's free end at x = 2
  bool aroundEnd = false;
  for (const Vec3& c : corners) aroundEnd |= c.x > 1.9f;
  EXPECT_TRUE(aroundEnd);
  EXPECT_NEAR(distance(corners.back(), {-5, 0, 4}), 0.0f, 0.2f);
  // Nothing walkable inside the wall or far above the floor.
  Vec3 p;
  EXPECT_TRUE(mesh->samplePosition({0, 0.5f, 5}, 1.0f, p));
  EXPECT_NEAR(p.y, 0.0f, 0.15f);
  EXPECT_FALSE(mesh->samplePosition({0, 10, 5}, 1.0f, p));
}

TEST(NavMesh, ReportsUnreachableAndOffMeshDestinations) {
  NavGeometry g;
  testRoomGeometry(g);
  std::string error;
  auto mesh = NavMesh::bake(g, NavMeshSettings{}, error);
  ASSERT_TRUE(mesh) << error;
  std::vector<Vec3> corners;
  // The platform's top is walkable but cut off from the floor.
  EXPECT_EQ(mesh->findPath({-5, 0, -4}, {7, 3, -7}, corners), NavPathStatus::Partial);
  EXPECT_FALSE(corners.empty());
  EXPECT_LT(corners.back().y, 0.5f);  // it ends on the floor, near the platform
  EXPECT_EQ(mesh->findPath({-5, 0, -4}, {50, 0, 50}, corners), NavPathStatus::Invalid);
  EXPECT_TRUE(corners.empty());
  EXPECT_EQ(mesh->findPath({-5, 30, -4}, {5, 0, 5}, corners), NavPathStatus::Invalid);
}

TEST(NavMesh, RefusesBadGeometry) {
  std::string error;
  EXPECT_FALSE(NavMesh::bake(NavGeometry{}, NavMeshSettings{}, error));
  EXPECT_EQ(error, "nothing to bake");
  NavGeometry g;
  g.addTriangle({0, 0, 0}, {NAN, 0, 1}, {1, 0, 0});
  EXPECT_FALSE(NavMesh::bake(g, NavMeshSettings{}, error));
  EXPECT_EQ(error, "geometry is not finite");
  NavGeometry bad;
  bad.addTriangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  bad.indices.push_back(99);
  bad.indices.push_back(0);
  bad.indices.push_back(1);
  EXPECT_FALSE(NavMesh::bake(bad, NavMeshSettings{}, error));
  EXPECT_EQ(error, "triangle index out of range");
  NavGeometry wall;  // only a vertical face: nothing walkable
  wall.addTriangle({0, 0, 0}, {0, 2, 0}, {2, 0, 0});
  EXPECT_FALSE(NavMesh::bake(wall, NavMeshSettings{}, error));
  NavGeometry huge;
  huge.addBox({0, 0, 0}, Quat::identity(), {5000, 0.2f, 5000});
  EXPECT_FALSE(NavMesh::bake(huge, NavMeshSettings{}, error));
  EXPECT_EQ(error, "area too large for one tile");
}

TEST(NavMesh, LargeLevelsBakeWithCoarserCells) {
  // 250 m a side is more than one tile holds at the default 8 cm cells.
  NavGeometry g;
  g.addBox({0, -0.1f, 0}, Quat::identity(), {250, 0.2f, 250});
  g.addBox({0, 1, 0}, Quat::identity(), {40, 2, 1});
  std::string error;
  auto mesh = NavMesh::bake(g, NavMeshSettings{}, error);
  ASSERT_TRUE(mesh) << error;
  std::vector<Vec3> corners;
  EXPECT_EQ(mesh->findPath({-120, 0, -5}, {120, 0, 5}, corners), NavPathStatus::Complete);
  EXPECT_EQ(mesh->findPath({0, 0, -5}, {0, 0, 5}, corners), NavPathStatus::Complete);
  float length = 0;
  for (size_t i = 1; i < corners.size(); ++i) length += distance(corners[i - 1], corners[i]);
  EXPECT_GT(length, 40.0f);  // round the 40 m wall
}

TEST(NavMeshAgent, ReachesADestinationAroundAnObstacleAndStopsWithinStoppingDistance) {
  const float stops[] = {0.0f, 0.5f, 1.5f};
  for (float stop : stops) {
    Room room;
    NavMeshAgent& a = room.agent({-5, 0, -4});
    a.stoppingDistance = stop;
    a.speed = 3.5f;
    const Vec3 goal{-5, 0, 4};
    ASSERT_TRUE(a.setDestination(goal));
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Complete);
    const float planned = a.remainingDistance();
    EXPECT_GT(planned, 16.0f);  // around the wall's end, not through it
    float maxSpeed = 0;
    for (int i = 0; i < 60 * 15; ++i) {
      room.frames(1);
      const Vec3 p = a.transform().position();
      ASSERT_TRUE(p.isFinite());
      // Never inside the wall (its half thickness plus nothing: the agent keeps its radius off).
      EXPECT_FALSE(p.x < 2.0f && std::fabs(p.z) < 0.2f) << p.x << " " << p.z;
      maxSpeed = std::max(maxSpeed, a.velocity().magnitude());
    }
    const float d = distance(a.transform().position(), goal);
    EXPECT_LE(d, stop + 0.05f) << stop;
    EXPECT_GE(d, stop - 0.3f) << stop;  // it stopped, it did not walk on to the goal
    EXPECT_NEAR(a.velocity().magnitude(), 0.0f, 1e-3f);
    EXPECT_LE(maxSpeed, 3.5f + 1e-3f);
    EXPECT_NEAR(a.remainingDistance(), d, 0.05f);
  }
}

TEST(NavMeshAgent, UnreachableDestinationIsReportedByPathStatus) {
  Room room;
  NavMeshAgent& a = room.agent({-5, 0, -4});
  EXPECT_TRUE(a.setDestination({7, 3, -7}));
  EXPECT_EQ(a.pathStatus(), NavPathStatus::Partial);
  room.frames(60 * 10);
  EXPECT_LT(a.transform().position().y, 0.5f);  // stays on the floor next to the island
  const Vec3 p = a.transform().position();
  EXPECT_LT(distance(Vec3{p.x, 0, p.z}, Vec3{7, 0, -7}), 3.5f);
  EXPECT_FALSE(a.setDestination({80, 0, 80}));
  EXPECT_EQ(a.pathStatus(), NavPathStatus::Invalid);
}

TEST(NavMeshAgent, FollowsItsObjectWhenSomethingElseMovesItAndWarps) {
  Room room;
  NavMeshAgent& a = room.agent({-5, 0, -4});
  a.setDestination({5, 0, -4});
  room.frames(30);
  a.transform().setPosition({-5, 0, 6});  // a leash pulled it across the wall
  room.frames(1);
  EXPECT_GT(a.transform().position().z, 5.5f);
  EXPECT_GT(a.remainingDistance(), 14.0f);  // re-planned from there, around the wall
  EXPECT_TRUE(a.isOnNavMesh());
  EXPECT_TRUE(a.warp({3, 0, 3}));
  EXPECT_NEAR(distance(a.transform().position(), {3, 0, 3}), 0.0f, 0.15f);
  EXPECT_FALSE(a.warp({90, 0, 90}));
}

TEST(NavMeshAgent, WithoutUpdatePositionOnlyNextPositionMoves) {
  Room room;
  NavMeshAgent& a = room.agent({-5, 0, -4});
  a.updatePosition = false;
  a.setDestination({5, 0, -4});
  room.frames(60);
  EXPECT_NEAR(distance(a.transform().position(), {-5, 0, -4}), 0.0f, 1e-5f);
  EXPECT_GT(a.nextPosition().x, -3.0f);
  EXPECT_GT(a.desiredVelocity().x, 0.0f);
}

TEST(NavMeshAgent, TurnsTowardsItsVelocityAtAngularSpeed) {
  Room room;
  NavMeshAgent& a = room.agent({-5, 0, -4});
  a.angularSpeed = 90;
  a.setDestination({-9, 0, -4});  // straight along -x: a 90 degree turn to the left
  room.frames(30);                // half a second: at most 45 degrees
  EXPECT_NEAR(deltaAngle(a.transform().eulerAngles().y, 0.0f), 45.0f, 2.0f);
  room.frames(60);
  EXPECT_NEAR(deltaAngle(a.transform().eulerAngles().y, 270.0f), 0.0f, 1.0f);
}

TEST(NavigationSystem, CachesTheMeshPerSceneKey) {
  Room room;
  int bakes = 0;
  room.nav.setGeometrySource([&](Scene& s, NavGeometry& g) {
    ++bakes;
    testRoom(s, g);
  });
  room.nav.setScene("A");
  NavMesh* a = room.nav.navMesh();
  ASSERT_TRUE(a);
  EXPECT_EQ(room.nav.navMesh(), a);
  room.nav.setScene("B");
  NavMesh* b = room.nav.navMesh();
  room.nav.setScene("A");
  EXPECT_EQ(room.nav.navMesh(), a);
  EXPECT_NE(a, b);
  EXPECT_EQ(bakes, 2);
  room.nav.setGeometrySource([](Scene&, NavGeometry&) {});
  room.nav.setScene("C");
  EXPECT_EQ(room.nav.navMesh(), nullptr);
  EXPECT_EQ(room.world.log().errorCount(), 1u);
  EXPECT_EQ(room.nav.navMesh(), nullptr);
  EXPECT_EQ(room.world.log().errorCount(), 1u);  // logged once per key
}

TEST(NavigationSystem, BakesTheSceneStaticCollidersByDefault) {
  World world;
  world.addSystem<PhysicsWorld>(world);
  auto box = [&](const char* name, Vec3 pos, Vec3 size) -> GameObject& {
    GameObject& g = world.scene().createObject(name);
    g.transform().setPosition(pos);
    g.addComponent<BoxCollider>().setSize(size);
    return g;
  };
  box("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
  box("Wall", {-4, 1, 0}, {12, 2, 0.4f});
  // A dynamic crate blocking the gap must not be baked (it will be pushed around); a kinematic
  // door frame is baked like a wall.
  box("Crate", {4, 0.5f, 0}, {1, 1, 1}).addComponent<Rigidbody>();
  GameObject& post = box("Post", {6, 1, 0}, {0.4f, 2, 0.4f});
  post.addComponent<Rigidbody>().setIsKinematic(true);
  box("Sensor", {0, 1, 5}, {20, 2, 1}).getComponent<BoxCollider>()->setIsTrigger(true);

  NavMesh* mesh = NavigationSystem::of(world).navMesh();
  ASSERT_TRUE(mesh) << (world.log().entries().empty() ? "" : world.log().entries().back().text);
  Vec3 p;
  EXPECT_TRUE(mesh->samplePosition({4, 0, 0}, 0.1f, p));   // under the crate: still floor
  EXPECT_FALSE(mesh->samplePosition({6, 0, 0}, 0.1f, p));  // the post is carved out
  EXPECT_TRUE(mesh->samplePosition({0, 0, 5}, 0.1f, p));   // triggers are ignored
  std::vector<Vec3> corners;
  EXPECT_EQ(mesh->findPath({-5, 0, -4}, {-5, 0, 4}, corners), NavPathStatus::Complete);
}

namespace {

// Two small scene files of our own (the shipped scenes change with the game): a room with a
// table in the middle, and an empty floor.
struct SceneFiles {
  testsupport::TempDir dir{"nav_test"};
  SceneFiles() {
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "Table.json") << R"({"name": "Table", "objects": [
      {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "BoxCollider", "size": [12, 0.2, 12]}]},
      {"name": "Table", "position": [0, 0.4, 0.75], "components": [{"type": "BoxCollider", "size": [3, 0.8, 1]}]},
      {"name": "Crate", "position": [0, 0.2, -2], "components": [{"type": "BoxCollider", "size": [0.4, 0.4, 0.4]},
                                                               {"type": "Rigidbody", "mass": 5}]}]})";
    std::ofstream(dir / "scenes" / "Open.json") << R"({"name": "Open", "objects": [
      {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "BoxCollider", "size": [12, 0.2, 12]}]}]})";
  }
};

}  // namespace

TEST(NavigationSystem, BakesEachLoadedSceneOnceAndWalksRoundTheTable) {
  SceneFiles files;
  World world;
  Assets& assets = world.addSystem<Assets>(world, files.dir.path());
  registerPhysicsComponents(assets.registry());
  registerNavigationComponents(assets.registry());
  world.addSystem<PhysicsWorld>(world);
  NavigationSystem& nav = world.addSystem<NavigationSystem>(world);  // as the game adds it
  auto& sm = world.addSystem<SceneManager>(world, std::vector<std::string>{"scenes/Table.json", "scenes/Open.json"});
  ASSERT_TRUE(sm.loadSceneNow(0)) << (world.log().entries().empty() ? "" : world.log().entries().back().text);
  NavMesh* table = nav.navMesh();
  ASSERT_TRUE(table);
  EXPECT_EQ(nav.sceneKey(), "Table");
  EXPECT_GT(nav.lastBakeMilliseconds(), 0.0);
  // The table stands in the way: the agent walks round it, from in front to behind.
  GameObject& g = world.scene().createObject("Agent");
  g.transform().setPosition({0, 0, -1});
  NavMeshAgent& a = g.addComponent<NavMeshAgent>();
  ASSERT_TRUE(a.setDestination({0, 0, 2.5f}));
  EXPECT_EQ(a.pathStatus(), NavPathStatus::Complete);
  EXPECT_GT(a.remainingDistance(), 4.0f);  // longer than the straight 3.5 m through the table
  for (int i = 0; i < 60 * 8; ++i) world.frame(kDt);
  EXPECT_LT(distance(a.transform().position(), {0, 0, 2.5f}), 0.1f);

  // Another scene gets its own mesh at load (the next frame's end), where the way is straight.
  sm.loadScene(1);
  world.frame(kDt);
  EXPECT_EQ(nav.sceneKey(), "Open");
  NavMesh* open = nav.navMesh();
  ASSERT_TRUE(open);
  EXPECT_NE(open, table);
  std::vector<Vec3> corners;
  EXPECT_EQ(open->findPath({0, 0, -1}, {0, 0, 2.5f}, corners), NavPathStatus::Complete);
  EXPECT_EQ(corners.size(), 2u);
  // Going back reuses the first mesh.
  ASSERT_TRUE(sm.loadSceneNow(0));
  EXPECT_EQ(nav.navMesh(), table);
}

// Following the scene manager from before the first load (as the game set-up does), every mesh
// is baked by the load itself: no frame, and no agent's first query, pays for a bake.
TEST(NavigationSystem, FollowingScenesBakesAtLoadNotInAFrame) {
  SceneFiles files;
  World world;
  Assets& assets = world.addSystem<Assets>(world, files.dir.path());
  registerPhysicsComponents(assets.registry());
  world.addSystem<PhysicsWorld>(world);
  NavigationSystem& nav = world.addSystem<NavigationSystem>(world);
  auto& sm = world.addSystem<SceneManager>(world, std::vector<std::string>{"scenes/Table.json", "scenes/Open.json"});
  nav.followScenes();
  EXPECT_EQ(nav.lastBakeMilliseconds(), 0.0);
  for (int scene : {0, 1}) {
    ASSERT_TRUE(sm.loadSceneNow(scene));
    const double bake = nav.lastBakeMilliseconds();
    EXPECT_GT(bake, 0.0) << "scene " << scene;
    ASSERT_TRUE(nav.navMesh());
    world.frame(kDt);
    EXPECT_EQ(nav.lastBakeMilliseconds(), bake) << "scene " << scene << ": the frame baked again";
  }
}

TEST(NavMeshAgent, AWorldWithoutTheSystemIsReportedAndNotGrown) {
  World world;
  GameObject& g = world.scene().createObject("Agent");
  NavMeshAgent& a = g.addComponent<NavMeshAgent>();
  EXPECT_EQ(world.log().errorCount(), 1u);
  EXPECT_FALSE(a.setDestination({1, 0, 1}));
  EXPECT_EQ(a.pathStatus(), NavPathStatus::Invalid);
  EXPECT_EQ(world.system<NavigationSystem>(), nullptr);
}

namespace {

// Smallest horizontal distance between two agents' centres over n frames, and whether each ended
// within 0.1 m of its goal.
struct Crossing {
  float closest = 1e9f;
  bool arrivedA = false, arrivedB = false;
};

Crossing cross(Room& room, NavMeshAgent& a, NavMeshAgent& b, Vec3 goalA, Vec3 goalB, int frames) {
  Crossing c;
  EXPECT_TRUE(a.setDestination(goalA));
  EXPECT_TRUE(b.setDestination(goalB));
  for (int i = 0; i < frames; ++i) {
    room.frames(1);
    Vec3 d = a.transform().position() - b.transform().position();
    d.y = 0;
    c.closest = std::min(c.closest, d.magnitude());
  }
  c.arrivedA = distance(a.transform().position(), goalA) < 0.1f;
  c.arrivedB = distance(b.transform().position(), goalB) < 0.1f;
  return c;
}

}  // namespace

TEST(NavigationCrowd, AgentsCrossingPathsKeepTheirRadiiApartAndStillArrive) {
  struct Case {
    const char* name;
    Vec3 startA, goalA, startB, goalB;
    float radiusA, radiusB;
  };
  // All south of the wall (z < 0), in the open part of the room.
  const Case cases[] = {
      {"head on", {-8, 0, -5}, {0, 0, -5}, {0, 0, -5}, {-8, 0, -5}, 0.25f, 0.25f},
      {"head on, slightly off line", {-8, 0, -5}, {0, 0, -5}, {0, 0, -4.9f}, {-8, 0, -4.9f}, 0.25f, 0.25f},
      {"at right angles", {-8, 0, -5}, {0, 0, -5}, {-4, 0, -9}, {-4, 0, -1}, 0.25f, 0.25f},
      {"a small and a default agent", {-8, 0, -5}, {0, 0, -5}, {0, 0, -5}, {-8, 0, -5}, 0.25f, 0.5f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Room room;
    NavMeshAgent& a = room.agent(k.startA);
    NavMeshAgent& b = room.agent(k.startB);
    a.radius = k.radiusA;
    b.radius = k.radiusB;
    const Crossing c = cross(room, a, b, k.goalA, k.goalB, 60 * 8);
    EXPECT_GE(c.closest, (k.radiusA + k.radiusB) * 0.9f);
    EXPECT_TRUE(c.arrivedA);
    EXPECT_TRUE(c.arrivedB);
  }
  // Without the crowd (each agent stepped on its own) the head-on pair walks through each other:
  // the case above is the crowd's doing.
  Room room;
  NavMeshAgent& a = room.agent({-8, 0, -5});
  NavMeshAgent& b = room.agent({0, 0, -5});
  a.radius = b.radius = 0.25f;
  NavMesh* mesh = room.nav.navMesh();
  a.setEnabled(false);  // out of the system: stepped by hand below, planning on the first step
  b.setEnabled(false);
  a.setDestination({0, 0, -5});
  b.setDestination({-8, 0, -5});
  float closest = 1e9f;
  for (int i = 0; i < 60 * 4; ++i) {
    a.step(mesh, kDt);
    b.step(mesh, kDt);
    closest = std::min(closest, distance(a.nextPosition(), b.nextPosition()));
  }
  EXPECT_LT(closest, 0.1f);
}

// A lone agent's walk does not depend on the crowd: the same path, frame by frame, as the same
// agent stepped on its own.
TEST(NavigationCrowd, ALoneAgentWalksExactlyAsWithoutTheCrowd) {
  Room room;
  NavMeshAgent& a = room.agent({-5, 0, -4});
  GameObject& g = room.world.scene().createObject("Twin");
  g.transform().setPosition({-5, 0, -4});
  NavMeshAgent& twin = g.addComponent<NavMeshAgent>();
  twin.setEnabled(false);  // out of the system: stepped by hand, planning on its first step
  NavMesh* mesh = room.nav.navMeshFor(twin.radius);
  ASSERT_TRUE(a.setDestination({-5, 0, 4}));
  twin.setDestination({-5, 0, 4});
  for (int i = 0; i < 60 * 10; ++i) {
    room.frames(1);
    twin.step(mesh, kDt);
  }
  EXPECT_EQ(a.nextPosition(), twin.nextPosition());
}

TEST(NavigationCrowd, AnAgentMovedByItsObjectIsTakenWhereItWasPut) {
  Room room;
  NavMeshAgent& a = room.agent({-5, 0, -5});
  NavMeshAgent& b = room.agent({-4, 0, -5});
  a.radius = b.radius = 0.25f;
  a.setDestination({-5, 0, -8});
  b.setDestination({-4, 0, -8});
  room.frames(20);
  ASSERT_GT(room.nav.crowd()->neighbourCount(0) + room.nav.crowd()->neighbourCount(1), 0);
  // Small pulls (a leash) and a jump across the room both stick.
  for (Vec3 to : {Vec3{-5.3f, 0, -5.3f}, Vec3{6, 0, 6}}) {
    a.transform().setPosition(to);
    room.frames(1);
    Vec3 d = a.nextPosition() - to;
    d.y = 0;
    EXPECT_LT(d.magnitude(), a.speed * kDt + 0.01f) << to.x;
  }
}

TEST(NavigationSystem, BakesOneMeshPerAgentSizeAndAgentsWalkOnTheirOwn) {
  // Two posts 0.8 m apart across a corridor: wide enough for a 0.25 m agent, not for a 0.5 m one.
  Room room;
  room.nav.setGeometrySource([](Scene&, NavGeometry& g) {
    g.addBox({0, -0.1f, 0}, Quat::identity(), {20, 0.2f, 20});
    g.addBox({-5.2f, 1, 0}, Quat::identity(), {9.6f, 2, 0.4f});
    g.addBox({5.2f, 1, 0}, Quat::identity(), {9.6f, 2, 0.4f});
  });
  NavMesh* small = room.nav.navMeshFor(0.25f);
  NavMesh* large = room.nav.navMeshFor(0.5f);
  ASSERT_TRUE(small && large);
  EXPECT_EQ(small, room.nav.navMesh());
  EXPECT_NE(small, large);
  EXPECT_FLOAT_EQ(large->settings().agentRadius, 0.5f);
  EXPECT_EQ(room.nav.navMeshFor(0.3f), large) << "the smallest size not below the radius";
  EXPECT_EQ(room.nav.navMeshFor(2.0f), large) << "the largest when none is big enough";
  EXPECT_EQ(room.nav.navMeshFor(0.1f), small);

  NavMeshAgent& thin = room.agent({0, 0, -3});
  NavMeshAgent& wide = room.agent({1, 0, -3});  // default radius 0.5
  thin.radius = 0.25f;
  ASSERT_TRUE(thin.setDestination({0, 0, 3}));
  EXPECT_EQ(thin.pathStatus(), NavPathStatus::Complete);
  EXPECT_LT(thin.remainingDistance(), 6.5f) << "through the gap";
  wide.setDestination({1, 0, 3});
  EXPECT_EQ(wide.pathStatus(), NavPathStatus::Partial) << "the gap is too narrow for it";
}

TEST(NavigationSystem, RebuildTakesStaticGeometryPlacedAtRunTime) {
  World world;
  world.addSystem<PhysicsWorld>(world);
  NavigationSystem& nav = NavigationSystem::of(world);
  GameObject& floor = world.scene().createObject("Floor");
  floor.transform().setPosition({0, -0.1f, 0});
  floor.addComponent<BoxCollider>().setSize({20, 0.2f, 20});
  GameObject& g = world.scene().createObject("Agent");
  g.transform().setPosition({0, 0, -6});
  NavMeshAgent& a = g.addComponent<NavMeshAgent>();
  a.radius = 0.25f;
  ASSERT_TRUE(a.setDestination({0, 0, 6}));
  EXPECT_NEAR(a.remainingDistance(), 12.0f, 0.1f);
  for (int i = 0; i < 30; ++i) world.frame(kDt);

  // A wall placed in its way (no body: static) is not in the mesh until a rebuild.
  GameObject& wall = world.scene().createObject("Wall");
  wall.transform().setPosition({0, 1, 0});
  wall.addComponent<BoxCollider>().setSize({8, 2, 0.4f});
  world.frame(kDt);
  std::vector<Vec3> corners;
  EXPECT_EQ(nav.navMesh()->findPath({0, 0, -3}, {0, 0, 3}, corners), NavPathStatus::Complete);
  EXPECT_EQ(corners.size(), 2u) << "straight through: not rebuilt by itself";
  const Vec3 before = a.nextPosition();
  ASSERT_TRUE(nav.rebuild());
  EXPECT_GT(nav.lastBakeMilliseconds(), 0.0);
  world.frame(kDt);
  EXPECT_LT(distance(a.nextPosition(), before), 0.1f) << "kept its place";
  EXPECT_GT(a.remainingDistance(), 12.0f) << "re-planned round the wall";
  bool crossedWall = false;
  for (int i = 0; i < 60 * 8; ++i) {
    world.frame(kDt);
    const Vec3 p = a.transform().position();
    crossedWall = crossedWall || (std::fabs(p.x) < 4.0f && std::fabs(p.z) < 0.2f);
  }
  EXPECT_FALSE(crossedWall);
  EXPECT_LT(distance(a.transform().position(), {0, 0, 6}), 0.1f);
}

TEST(AgentPaths, DrawsThePathAheadOfEachWalkingAgent) {
  Room room;
  NavMeshAgent& walking = room.agent({-5, 0, -4});
  NavMeshAgent& idle = room.agent({-5, 0, -6});
  (void)idle;  // no destination: nothing drawn
  ASSERT_TRUE(walking.setDestination({-5, 0, 4}));
  room.frames(30);
  std::vector<NavMeshAgent*> scratch;
  std::vector<Vec3> segments;
  collectAgentPaths(room.world.scene(), scratch, segments);
  ASSERT_GE(segments.size(), 2u * 2 + 4);  // round the wall's end: at least two legs, then the cross
  EXPECT_EQ(segments[0], walking.nextPosition());
  // Legs are joined end to start, and the last one ends at the destination (on the mesh).
  const size_t legs = (segments.size() - 4) / 2;
  for (size_t i = 1; i < legs; ++i) EXPECT_EQ(segments[2 * i], segments[2 * i - 1]);
  EXPECT_LT(distance(segments[2 * legs - 1], {-5, 0, 4}), 0.1f);
  const Vec3 crossMiddle = (segments[2 * legs] + segments[2 * legs + 1]) * 0.5f;
  EXPECT_LT(distance(crossMiddle, segments[2 * legs - 1]), 1e-4f);
  // Once arrived there is nothing left ahead but the end's cross.
  room.frames(60 * 10);
  segments.clear();
  collectAgentPaths(room.world.scene(), scratch, segments);
  EXPECT_EQ(segments.size(), 4u);
}
