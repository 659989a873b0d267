// Contacts and triggers: begin/stay/end order, impulses, compound identity, ignore pairs,
// layers, handlers that destroy or disable, materials.
#include "PhysicsTestScene.h"

#include "engine/physics/Contact.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using physics_test::kH;
using physics_test::Rig;

namespace {

// Records every physics event it receives as "kind:otherName".
class Recorder final : public Component {
  ZOV_COMPONENT(Recorder)
 public:
  std::vector<std::string> log;
  std::vector<Vec3> impulses;
  std::vector<Vec3> normals;
  std::vector<Vec3> relativeVelocities;
  std::vector<std::string> thisColliders;
  bool destroyOtherOnBegin = false;
  bool destroySelfOnBegin = false;
  void onContactBegin(const Contact& c) override {
    log.push_back("begin:" + c.gameObject->name());
    impulses.push_back(c.impulse);
    relativeVelocities.push_back(c.relativeVelocity);
    thisColliders.push_back(c.thisCollider->gameObject().name());
    if (!c.points.empty()) normals.push_back(c.points[0].normal);
    if (destroyOtherOnBegin) scene().destroyImmediate(c.gameObject);
    if (destroySelfOnBegin) scene().destroyImmediate(&gameObject());
  }
  void onContactStay(const Contact& c) override {
    if (log.empty() || log.back() != "stay:" + c.gameObject->name()) log.push_back("stay:" + c.gameObject->name());
    impulses.push_back(c.impulse);
  }
  void onContactEnd(const Contact& c) override { log.push_back("end:" + c.gameObject->name()); }
  void onTriggerEnter(Collider& o) override { log.push_back("enter:" + o.gameObject().name()); }
  void onTriggerStay(Collider& o) override {
    if (log.empty() || log.back() != "tstay:" + o.gameObject().name()) log.push_back("tstay:" + o.gameObject().name());
  }
  void onTriggerExit(Collider& o) override { log.push_back("exit:" + o.gameObject().name()); }
  int count(const std::string& s) const { return static_cast<int>(std::count(log.begin(), log.end(), s)); }
};

TEST(Contacts, BoxDroppedOnFloorBeginsStaysAndEnds) {
  Rig r;
  GameObject& floor = r.floor();
  auto& floorRec = floor.addComponent<Recorder>();
  GameObject& box = r.box("Box", {0, 1.0f, 0}, {1, 1, 1}, true, 2.0f);
  auto& rec = box.addComponent<Recorder>();
  auto& rb = *box.getComponent<Rigidbody>();
  r.step(60);
  ASSERT_GE(rec.log.size(), 2u);
  EXPECT_EQ(rec.log[0], "begin:Floor");
  EXPECT_EQ(rec.log[1], "stay:Floor");
  EXPECT_EQ(floorRec.log[0], "begin:Box");
  // Impact: fell 0.5 m, v = sqrt(2 g 0.5) = 3.13 m/s; the floor stops it: |J| about m v (plus
  // one step of weight), pointing up for the box and down for the floor.
  const float v = std::sqrt(2 * 9.81f * 0.5f);
  EXPECT_GT(rec.impulses[0].y, 0.6f * 2 * v);
  EXPECT_LT(rec.impulses[0].y, 1.6f * 2 * v);
  EXPECT_NEAR(floorRec.impulses[0].y, -rec.impulses[0].y, 1e-4f);
  EXPECT_LT(rec.relativeVelocities[0].y, -0.8f * v);
  EXPECT_GT(rec.normals[0].y, 0.99f);
  // Resting: the per-step impulse carries the weight, m g h.
  EXPECT_NEAR(rec.impulses.back().y, 2 * 9.81f * kH, 0.2f * 2 * 9.81f * kH);
  rb.setVelocity({0, 6, 0});
  r.step(5);
  EXPECT_EQ(rec.log.back(), "end:Floor");
  EXPECT_EQ(floorRec.log.back(), "end:Box");
  EXPECT_EQ(rec.count("begin:Floor"), 1);
}

TEST(Contacts, CompoundChildKeepsIdentityAndBodyObjectHearsToo) {
  Rig r;
  r.floor();
  GameObject& root = r.world.scene().createObject("Root");
  root.transform().setPosition({0, 2, 0});
  root.addComponent<Rigidbody>();
  auto& rootRec = root.addComponent<Recorder>();
  GameObject& foot = r.world.scene().createObject("Foot", &root.transform());
  foot.transform().setLocalPosition({0, -0.5f, 0});
  foot.addComponent<BoxCollider>().setSize({0.5f, 0.2f, 0.5f});
  auto& footRec = foot.addComponent<Recorder>();
  GameObject& head = r.world.scene().createObject("Head", &root.transform());
  head.transform().setLocalPosition({0, 0.5f, 0});
  head.addComponent<SphereCollider>().setRadius(0.2f);
  auto& headRec = head.addComponent<Recorder>();
  r.step(90);
  EXPECT_EQ(foot.getComponent<Collider>()->attachedRigidbody(), root.getComponent<Rigidbody>());
  ASSERT_FALSE(footRec.log.empty());
  EXPECT_EQ(footRec.log[0], "begin:Floor");
  EXPECT_EQ(footRec.thisColliders[0], "Foot");
  ASSERT_FALSE(rootRec.log.empty());
  EXPECT_EQ(rootRec.log[0], "begin:Floor");
  EXPECT_EQ(rootRec.thisColliders[0], "Foot");
  EXPECT_TRUE(headRec.log.empty());
}

TEST(Contacts, IgnoreCollisionBetweenCollidersAndUndo) {
  Rig r;
  GameObject& floor = r.floor();
  GameObject& box = r.box("Box", {0, 0.6f, 0});
  r.step(30);
  const float rest = box.transform().position().y;
  EXPECT_NEAR(rest, 0.5f, 0.02f);
  // Already touching: ignoring must drop the stale contact, so the box falls through.
  r.phys.ignoreCollision(*floor.getComponent<Collider>(), *box.getComponent<Collider>());
  EXPECT_TRUE(r.phys.getIgnoreCollision(*box.getComponent<Collider>(), *floor.getComponent<Collider>()));
  r.step(40);
  EXPECT_LT(box.transform().position().y, 0.0f);
  r.phys.ignoreCollision(*floor.getComponent<Collider>(), *box.getComponent<Collider>(), false);
  box.transform().setPosition({0, 1.5f, 0});
  r.step(90);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.02f);
}

// The floor ignores two boxes; destroying the first ends only its own pair: the second still
// falls through, and a box made afterwards (a new collider, perhaps at the same address) rests.
TEST(Contacts, IgnorePairsEndWithTheirColliderOnly) {
  Rig r;
  GameObject& floor = r.floor();
  Collider& f = *floor.getComponent<Collider>();
  GameObject& a = r.box("A", {-2, 0.6f, 0});
  GameObject& b = r.box("B", {2, 0.6f, 0});
  r.phys.ignoreCollision(f, *a.getComponent<Collider>());
  r.phys.ignoreCollision(*b.getComponent<Collider>(), f);
  r.step();
  r.world.scene().destroyImmediate(&a);
  GameObject& c = r.box("C", {0, 0.6f, 0});
  r.step(40);
  EXPECT_TRUE(r.phys.getIgnoreCollision(f, *b.getComponent<Collider>()));
  EXPECT_FALSE(r.phys.getIgnoreCollision(f, *c.getComponent<Collider>()));
  EXPECT_LT(b.transform().position().y, 0.0f) << "still ignored";
  EXPECT_NEAR(c.transform().position().y, 0.5f, 0.02f) << "never ignored";
}

TEST(Contacts, IgnoreCollisionInsideCompoundsIsPerCollider) {
  Rig r;
  GameObject& floor = r.floor();
  GameObject& root = r.world.scene().createObject("Root");
  root.transform().setPosition({0, 1, 0});
  root.addComponent<Rigidbody>();
  GameObject* parts[2];
  for (int i = 0; i < 2; ++i) {
    parts[i] = &r.world.scene().createObject(i ? "Right" : "Left", &root.transform());
    parts[i]->transform().setLocalPosition({i ? 1.0f : -1.0f, 0, 0});
    parts[i]->addComponent<BoxCollider>().setSize({0.5f, 0.5f, 0.5f});
  }
  r.phys.ignoreCollision(*floor.getComponent<Collider>(), *parts[0]->getComponent<Collider>());
  r.step(120);
  // The left block passes through the floor, the right one rests on it: the body tilts.
  EXPECT_LT(parts[0]->transform().position().y, parts[1]->transform().position().y - 0.3f);
}

TEST(Contacts, LayerMatrixFiltersPerChildCollider) {
  Rig r;
  r.floor();
  GameObject& a = r.box("A", {0, 1, 0});
  a.setLayer(5);
  GameObject& b = r.box("B", {3, 1, 0});
  b.setLayer(6);
  r.phys.ignoreLayerCollision(0, 5);
  EXPECT_TRUE(r.phys.getIgnoreLayerCollision(5, 0));
  r.step(60);
  EXPECT_LT(a.transform().position().y, -0.5f);
  EXPECT_NEAR(b.transform().position().y, 0.5f, 0.02f);
}

TEST(Contacts, BodyDestroyedInsideContactHandler) {
  Rig r;
  GameObject& floor = r.floor();
  auto& floorRec = floor.addComponent<Recorder>();
  floorRec.destroyOtherOnBegin = true;
  GameObject& box = r.box("Box", {0, 0.7f, 0});
  auto& boxRec = box.addComponent<Recorder>();
  (void)boxRec;
  Ref<GameObject> ref(box);
  r.step(60);
  EXPECT_FALSE(ref);
  EXPECT_EQ(floorRec.count("begin:Box"), 1);
  EXPECT_EQ(r.phys.bodyCount(), 0u);
  // A second body keeps working after the first is gone.
  GameObject& box2 = r.box("Box2", {2, 0.7f, 0});
  Ref<GameObject> ref2(box2);
  r.step(60);
  EXPECT_FALSE(ref2);
  EXPECT_EQ(floorRec.count("begin:Box2"), 1);
}

TEST(Contacts, SelfDestroyInHandlerSkipsRestOfPair) {
  Rig r;
  GameObject& floor = r.floor();
  auto& floorRec = floor.addComponent<Recorder>();
  GameObject& box = r.box("Box", {0, 0.7f, 0});
  box.addComponent<Recorder>().destroySelfOnBegin = true;
  r.step(60);
  // The floor (older, so first) hears the begin; the box then destroys itself inside its own
  // handler, which ends the pair at once.
  EXPECT_EQ(floorRec.log, (std::vector<std::string>{"begin:Box", "end:Box"}));
  EXPECT_EQ(r.phys.bodyCount(), 0u);
}

TEST(Triggers, EnterStayExitOnBothSides) {
  Rig r;
  GameObject& zone = r.world.scene().createObject("Zone");
  auto& zc = zone.addComponent<BoxCollider>();
  zc.setSize({2, 2, 2});
  zc.setIsTrigger(true);
  auto& zoneRec = zone.addComponent<Recorder>();
  GameObject& ball = r.world.scene().createObject("Ball");
  ball.transform().setPosition({-3, 0, 0});
  auto& rb = ball.addComponent<Rigidbody>();
  rb.setUseGravity(false);
  ball.addComponent<SphereCollider>().setRadius(0.25f);
  auto& ballRec = ball.addComponent<Recorder>();
  rb.setVelocity({3, 0, 0});
  r.step(150);
  EXPECT_EQ(zoneRec.log, (std::vector<std::string>{"enter:Ball", "tstay:Ball", "exit:Ball"}));
  EXPECT_EQ(ballRec.log, (std::vector<std::string>{"enter:Zone", "tstay:Zone", "exit:Zone"}));
  EXPECT_NEAR(rb.velocity().x, 3.0f, 1e-5f);  // triggers never push
}

TEST(Triggers, SpawnedOverBodiesReportsAtFirstStepAndIgnoresOwnBody) {
  Rig r;
  r.floor();
  GameObject& box = r.box("Box", {0, 0.5f, 0});
  r.step(10);
  // A trigger on the box's own body does not see the box.
  GameObject& sensor = r.world.scene().createObject("Sensor", &box.transform());
  auto& sc = sensor.addComponent<SphereCollider>();
  sc.setIsTrigger(true);
  sc.setRadius(1);
  auto& sensorRec = sensor.addComponent<Recorder>();
  // A static trigger spawned over the box reports it at once.
  GameObject& blast = r.world.scene().createObject("Blast");
  auto& bc = blast.addComponent<SphereCollider>();
  bc.setIsTrigger(true);
  bc.setRadius(2);
  auto& blastRec = blast.addComponent<Recorder>();
  r.step();
  EXPECT_EQ(blastRec.log.size(), 2u);
  EXPECT_EQ(blastRec.count("enter:Box"), 1);
  EXPECT_EQ(blastRec.count("enter:Sensor"), 1);
  EXPECT_EQ(sensorRec.count("enter:Box"), 0);
  EXPECT_EQ(sensorRec.count("enter:Blast"), 1);  // trigger-trigger pairs report too
  EXPECT_EQ(sensorRec.count("enter:Floor"), 1);
}

TEST(Triggers, DisabledDeactivatedOrDestroyedInsideProducesExit) {
  for (int mode = 0; mode < 3; ++mode) {
    Rig r;
    GameObject& zone = r.world.scene().createObject("Zone");
    auto& zc = zone.addComponent<BoxCollider>();
    zc.setSize({4, 4, 4});
    zc.setIsTrigger(true);
    auto& zoneRec = zone.addComponent<Recorder>();
    GameObject& ball = r.world.scene().createObject("Ball");
    ball.addComponent<Rigidbody>().setUseGravity(false);
    auto& col = ball.addComponent<SphereCollider>();
    r.step(3);
    ASSERT_EQ(zoneRec.count("enter:Ball"), 1) << mode;
    if (mode == 0) col.setEnabled(false);
    if (mode == 1) ball.setActive(false);
    if (mode == 2) r.world.scene().destroy(&ball);
    r.step(3);
    EXPECT_EQ(zoneRec.count("exit:Ball"), 1) << mode;
    EXPECT_EQ(zoneRec.log.back(), "exit:Ball") << mode;
  }
}

// A pair heard from one side only still ends for that side when it separates: a scripted
// trigger zone and a plain prop leaving it; a scripted floor and a bare box lifted off it.
TEST(Contacts, ListenerOnOneSideHearsTheSeparation) {
  struct Case {
    bool trigger;
    const char* begin;
    const char* end;
  };
  for (const Case c : {Case{true, "enter:Prop", "exit:Prop"}, Case{false, "begin:Prop", "end:Prop"}}) {
    Rig r;
    GameObject& listener = c.trigger ? r.world.scene().createObject("Zone") : r.floor();
    if (c.trigger) {
      auto& zc = listener.addComponent<BoxCollider>();
      zc.setSize({2, 2, 2});
      zc.setIsTrigger(true);
    }
    auto& rec = listener.addComponent<Recorder>();
    GameObject& prop = r.box("Prop", {0, c.trigger ? 0.0f : 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    auto& rb = *prop.getComponent<Rigidbody>();
    rb.setUseGravity(!c.trigger);
    r.step(30);
    ASSERT_EQ(rec.count(c.begin), 1) << c.trigger;
    ASSERT_EQ(rec.count(c.end), 0) << c.trigger;
    if (c.trigger)
      prop.transform().setPosition({6, 0, 0});
    else
      rb.setVelocity({0, 6, 0});
    r.step(5);
    EXPECT_EQ(rec.count(c.end), 1) << c.trigger;
    EXPECT_EQ(rec.log.back(), c.end) << c.trigger;
  }
}

TEST(Triggers, StaticTriggerSeesKinematicButNotStatic) {
  Rig r;
  GameObject& zone = r.world.scene().createObject("Zone");
  auto& zc = zone.addComponent<BoxCollider>();
  zc.setIsTrigger(true);
  auto& zoneRec = zone.addComponent<Recorder>();
  r.box("Wall", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, false);
  GameObject& k = r.box("Kin", {0.2f, 0, 0}, {0.5f, 0.5f, 0.5f});
  k.getComponent<Rigidbody>()->setIsKinematic(true);
  r.step(2);
  EXPECT_EQ(zoneRec.count("enter:Kin"), 1);
  EXPECT_EQ(zoneRec.count("enter:Wall"), 0);
}

// Pairs the layers keep apart are never formed; when a layer change or the layer matrix lets
// them meet, objects that do not move (a resting ball in a zone, two overlapping resting boxes)
// must still meet at the next step.
TEST(Triggers, LayerChangesLetStillObjectsMeet) {
  for (const bool viaMatrix : {false, true}) {
    for (const bool trigger : {true, false}) {
      Rig r;
      r.phys.ignoreLayerCollision(0, 7);
      GameObject& zone = trigger ? r.world.scene().createObject("Zone") : r.box("Zone", {0, 0, 0}, {1, 1, 1}, true);
      if (trigger) {
        auto& zc = zone.addComponent<BoxCollider>();
        zc.setSize({2, 2, 2});
        zc.setIsTrigger(true);
      } else {
        zone.getComponent<Rigidbody>()->setUseGravity(false);
      }
      auto& rec = zone.addComponent<Recorder>();
      GameObject& ball = r.world.scene().createObject("Ball");
      ball.setLayer(7);
      ball.transform().setPosition({0.3f, 0, 0});
      ball.addComponent<Rigidbody>().setUseGravity(false);
      ball.addComponent<SphereCollider>().setRadius(0.25f);
      r.step(250);  // both bodies fall asleep where they are
      ASSERT_TRUE(ball.getComponent<Rigidbody>()->isSleeping()) << viaMatrix << trigger;
      ASSERT_EQ(rec.log.size(), 0u) << viaMatrix << trigger;
      if (viaMatrix)
        r.phys.ignoreLayerCollision(0, 7, false);
      else
        ball.setLayer(3);
      if (!trigger) ball.getComponent<Rigidbody>()->wakeUp();  // two sleeping bodies never meet
      r.step(2);
      EXPECT_EQ(rec.count(trigger ? "enter:Ball" : "begin:Ball"), 1) << viaMatrix << trigger;
    }
  }
}

TEST(Materials, BouncinessCombines) {
  auto bounceHeight = [](float bounciness, PhysicMaterialCombine mode) {
    Rig r;
    GameObject& floor = r.floor();
    PhysicMaterial m;
    m.bounciness = 0;
    floor.getComponent<Collider>()->setMaterial(m);
    GameObject& ball = r.world.scene().createObject("Ball");
    ball.transform().setPosition({0, 2, 0});
    ball.addComponent<Rigidbody>();
    auto& sc = ball.addComponent<SphereCollider>();
    sc.setRadius(0.25f);
    PhysicMaterial bm;
    bm.bounciness = bounciness;
    bm.bounceCombine = mode;
    sc.setMaterial(bm);
    float best = 0;
    bool hit = false;
    for (int i = 0; i < 150; ++i) {
      r.step();
      const float y = ball.transform().position().y;
      if (y < 0.3f) hit = true;
      if (hit) best = std::max(best, y);
    }
    return best;
  };
  EXPECT_LT(bounceHeight(1, PhysicMaterialCombine::Minimum), 0.3f);
  const float avg = bounceHeight(1, PhysicMaterialCombine::Average);
  const float max = bounceHeight(1, PhysicMaterialCombine::Maximum);
  EXPECT_GT(avg, 0.5f);
  EXPECT_GT(max, avg + 0.3f);
}

TEST(Contacts, ComponentsAddedAtRunTimeWorkFromNextStep) {
  Rig r;
  r.floor();
  r.step(2);
  GameObject& g = r.world.scene().createObject("Late");
  g.transform().setPosition({0, 3, 0});
  auto& rb = g.addComponent<Rigidbody>();
  r.step();
  EXPECT_NEAR(rb.velocity().y, -9.81f * kH, 1e-5f);
  g.addComponent<BoxCollider>();
  r.step(120);
  EXPECT_NEAR(g.transform().position().y, 0.5f, 0.02f);
  r.world.scene().destroy(g.getComponent<BoxCollider>());
  r.step(30);
  EXPECT_LT(g.transform().position().y, 0.0f);
}

// Contacts nobody hears are passed over whole; the moment a listener appears on either side
// (on the collider's object or on the body's object above it), the pair begins for it, even
// when the pair has been touching unheard for a long time.
TEST(Contacts, ListenerAddedToLongUnheardPairSeesABegin) {
  Rig r;
  GameObject& floor = r.floor();
  GameObject& box = r.box("Box", {-3, 0.5f, 0});
  GameObject& root = r.world.scene().createObject("Root");
  root.transform().setPosition({3, 0.6f, 0});
  root.addComponent<Rigidbody>();
  GameObject& foot = r.world.scene().createObject("Foot", &root.transform());
  foot.transform().setLocalPosition({0, -0.5f, 0});
  foot.addComponent<BoxCollider>().setSize({0.5f, 0.2f, 0.5f});
  r.step(30);
  // Awake and resting: both pairs touch every step, unheard.
  auto& boxRec = box.addComponent<Recorder>();
  auto& rootRec = root.addComponent<Recorder>();
  r.step();
  ASSERT_EQ(boxRec.log.size(), 1u);
  EXPECT_EQ(boxRec.log[0], "begin:Floor");
  ASSERT_EQ(rootRec.log.size(), 1u);
  EXPECT_EQ(rootRec.log[0], "begin:Floor");
  EXPECT_EQ(rootRec.thisColliders[0], "Foot");
  // Unheard again, then heard from the floor's side: a fresh begin for each touching body.
  r.world.scene().destroyImmediate(&boxRec);
  r.world.scene().destroyImmediate(&rootRec);
  r.step(3);
  auto& floorRec = floor.addComponent<Recorder>();
  r.step();
  EXPECT_EQ(floorRec.count("begin:Box"), 1);
  EXPECT_EQ(floorRec.count("begin:Foot"), 1);  // the collider touching it
  EXPECT_EQ(floorRec.count("end:Box"), 0);
}

// A listener that appears on the object of one child collider of a compound body hears that
// child's touching pair at once, and only that child's.
TEST(Contacts, ListenerAddedOnACompoundChildObjectHearsItsChild) {
  Rig r;
  r.floor();
  GameObject& root = r.world.scene().createObject("Root");
  root.transform().setPosition({0, 0.6f, 0});
  root.addComponent<Rigidbody>();
  GameObject* feet[2] = {};
  for (int i = 0; i < 2; ++i) {
    feet[i] = &r.world.scene().createObject(i == 0 ? "FootA" : "FootB", &root.transform());
    feet[i]->transform().setLocalPosition({i == 0 ? -0.5f : 0.5f, -0.5f, 0});
    feet[i]->addComponent<BoxCollider>().setSize({0.4f, 0.2f, 0.4f});
  }
  r.step(30);
  auto& rec = feet[0]->addComponent<Recorder>();
  r.step();
  ASSERT_EQ(rec.log.size(), 1u);
  EXPECT_EQ(rec.log[0], "begin:Floor");
  EXPECT_EQ(rec.thisColliders[0], "FootA");
}

// The material callbacks read what setMaterial stored on the collision objects: a change at run
// time applies to the next contact points, on a static collider as on a body.
TEST(Materials, FrictionChangedAtRunTimeAppliesToTouchingPairs) {
  auto slideSpeed = [](bool changeFloor, bool changeBox) {
    Rig r;
    GameObject& floor = r.floor();
    GameObject& box = r.box("Box", {0, 0.5f, 0});
    r.step(10);
    box.getComponent<Rigidbody>()->setVelocity({3, 0, 0});
    r.step(3);
    PhysicMaterial ice;
    ice.dynamicFriction = 0;
    ice.frictionCombine = PhysicMaterialCombine::Minimum;  // Minimum wins over Average
    if (changeFloor) floor.getComponent<Collider>()->setMaterial(ice);
    if (changeBox) box.getComponent<Collider>()->setMaterial(ice);
    r.step(20);
    return box.getComponent<Rigidbody>()->velocity().x;
  };
  // 0.6 friction takes about 0.6 g (5.9 m/s^2) off the speed: 3 m/s is gone in ~0.5 s.
  EXPECT_LT(slideSpeed(false, false), 2.0f);
  EXPECT_GT(slideSpeed(true, false), 2.6f);
  EXPECT_GT(slideSpeed(false, true), 2.6f);
}

}  // namespace

#include "engine/physics/PhysicsComponents.h"

namespace {

class StartThenEvent final : public Component {
  ZOV_COMPONENT(StartThenEvent)
 public:
  std::vector<std::string> order;
  void onFirstUpdate() override { order.push_back("start"); }
  void onTriggerEnter(Collider&) override { order.push_back("enter"); }
};

// Spawns a trigger with a listener from inside a physics step, over a body.
class Spawner final : public Component {
  ZOV_COMPONENT(Spawner)
 public:
  StartThenEvent* spawned = nullptr;
  void onPhysicsStep() override {
    if (spawned) return;
    GameObject& g = scene().createObject("Zone");
    auto& c = g.addComponent<SphereCollider>();
    c.setIsTrigger(true);
    c.setRadius(2);
    spawned = &g.addComponent<StartThenEvent>();
  }
};

TEST(Triggers, FirstUpdateComesBeforeTheFirstEvent) {
  Rig r;
  GameObject& ball = r.world.scene().createObject("Ball");
  ball.addComponent<Rigidbody>().setUseGravity(false);
  ball.addComponent<SphereCollider>();
  auto& spawner = ball.addComponent<Spawner>();
  r.step();
  ASSERT_NE(spawner.spawned, nullptr);
  EXPECT_EQ(spawner.spawned->order, (std::vector<std::string>{"start", "enter"}));
}

TEST(Registry, RegistersEveryPhysicsComponent) {
  ComponentRegistry reg;
  registerPhysicsComponents(reg);
  for (const char* t : {"Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                        "ConfigurableJoint", "FixedJoint", "HingeJoint", "WheelCollider"})
    EXPECT_TRUE(reg.has(t)) << t;
  Rig r;
  GameObject& g = r.world.scene().createObject("G");
  EXPECT_NE(dynamic_cast<Rigidbody*>(reg.create("Rigidbody", g)), nullptr);
}

}  // namespace
