// ZovTransformMirror and ZovCustomTransform: pose copies once per physics step (no physics
// system needed), and the registration of the tracking-core components.
#include "core/CoreComponents.h"
#include "core/PositionTracker.h"
#include "core/ZovCustomTransform.h"
#include "core/ZovTransformMirror.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "tests/core/FieldNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::GameObject;
using engine::Quat;
using engine::Transform;
using engine::Vec3;

namespace {

// The scene's fixed step and the time passed to each frame are both this value, so one frame
// corresponds to one physics step.
constexpr float kH = 1.0f / 90.0f;

void expectVec(const Vec3& a, const Vec3& b, float tol, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}
// Bounds the angle between the two rotations instead of comparing components, so small rounding in
// the parent transforms does not matter.
void expectRot(const Quat& a, const Quat& b, const std::string& what) {
  EXPECT_LT(Quat::angle(a, b), 0.01f) << what;
}

// Source and target hang under differently placed parents, so local and world copies differ.
struct MirrorScene {
  // The world owns the objects; the pointers below are plain views into it and end with it, or
  // earlier when a test destroys the object.
  engine::World world;
  Transform* source;
  Transform* target;
  ZovTransformMirror* mirror;
  MirrorScene() {
    world.time().setFixedDeltaTime(kH);
    auto& scene = world.scene();
    GameObject& pa = scene.createObject("A");
    pa.transform().setPositionAndRotation({1, 2, 3}, Quat::euler(0, 90, 0));
    GameObject& pb = scene.createObject("B");
    pb.transform().setPositionAndRotation({-4, 0, 1}, Quat::euler(30, 0, 0));
    source = &scene.createObject("Source", &pa.transform()).transform();
    source->setLocalPositionAndRotation({0.5f, 0.1f, -0.2f}, Quat::euler(10, 20, 30));
    target = &scene.createObject("Target", &pb.transform()).transform();
    target->setLocalPositionAndRotation({0.7f, 0, 0}, Quat::euler(0, 0, 45));
    // The mirror sits on a third object and starts without source or target, so each test decides
    // what to connect.
    mirror = &scene.createObject("Mirror").addComponent<ZovTransformMirror>();
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) world.frame(kH);
  }
};

TEST(ZovTransformMirror, Defaults) {
  MirrorScene s;
  EXPECT_TRUE(s.mirror->Local);
  EXPECT_FALSE(s.mirror->onlyRotation);
  EXPECT_FALSE(s.mirror->target);
  EXPECT_FALSE(s.mirror->source);
}

// Runs the four combinations of Local and onlyRotation. The compared space follows the mode,
// because with differently turned parents equal local poses are not equal world poses.
TEST(ZovTransformMirror, CopiesPerMode) {
  struct Case { const char* name; bool local, onlyRotation; };
  const Case cases[] = {{"local pose", true, false},
                        {"local rotation only", true, true},
                        {"world pose", false, false},
                        {"world rotation only", false, true}};
  for (const Case& c : cases) {
    MirrorScene s;
    // The target comes first and the source second. Both have the same type, so swapped arguments
    // would compile and copy the wrong way.
    s.mirror->Init(s.target, s.source);
    s.mirror->Local = c.local;
    s.mirror->onlyRotation = c.onlyRotation;
    // Both positions are read before the step, since they are what the rotation-only modes must
    // leave in place.
    const Vec3 localBefore = s.target->localPosition();
    const Vec3 worldBefore = s.target->position();
    s.step();
    const std::string n = c.name;
    if (c.local) {
      expectRot(s.target->localRotation(), s.source->localRotation(), n + ": rotation");
      expectVec(s.target->localPosition(), c.onlyRotation ? localBefore : s.source->localPosition(), 1e-5f,
                n + ": position");
    } else {
      expectRot(s.target->rotation(), s.source->rotation(), n + ": rotation");
      expectVec(s.target->position(), c.onlyRotation ? worldBefore : s.source->position(), 1e-5f,
                n + ": position");
    }
    // The copy follows the source every step.
    s.source->setLocalPosition({2, 2, 2});
    // Only the source's position has changed, so the rotation-only modes have nothing new to show
    // here and the check below skips them.
    s.step();
    if (!c.onlyRotation) {
      const Vec3 want = c.local ? s.source->localPosition() : s.source->position();
      expectVec(c.local ? s.target->localPosition() : s.target->position(), want, 1e-5f, n + ": follows");
    }
  }
}

TEST(ZovTransformMirror, MissingSourceOrTargetLeavesEverythingAlone) {
  struct Case { const char* name; bool withTarget, withSource, destroySourceLater; };
  const Case cases[] = {{"no source", true, false, false},
                        {"no target", false, true, false},
                        {"source destroyed", true, true, true}};
  for (const Case& c : cases) {
    MirrorScene s;
    s.mirror->Init(c.withTarget ? s.target : nullptr, c.withSource ? s.source : nullptr);
    if (c.destroySourceLater) {
      // One step with both ends present shows the mirror a live source before it disappears.
      s.step();
      // Moves the target away from the pose it was just given. If the mirror kept copying an old
      // pose after the source is gone, the target would jump back and the comparison would fail.
      s.target->setLocalPositionAndRotation({9, 9, 9}, Quat::euler(5, 5, 5));
      // The mirror still refers to the source at this point and has to notice that it is gone. The
      // scene's own source pointer must not be used after this line.
      s.world.scene().destroyImmediate(&s.source->gameObject());
    }
    const Vec3 p = s.target->localPosition();
    const Quat q = s.target->localRotation();
    s.step(3);
    // Exact equality is intended: a mirror with a missing end writes nothing at all, so not even
    // rounding may change the pose.
    EXPECT_EQ(s.target->localPosition(), p) << c.name;
    EXPECT_EQ(s.target->localRotation(), q) << c.name;
  }
}

TEST(ZovTransformMirror, DisabledMirrorDoesNothing) {
  MirrorScene s;
  s.mirror->Init(s.target, s.source);
  s.mirror->setEnabled(false);
  const Vec3 p = s.target->localPosition();
  s.step(2);
  EXPECT_EQ(s.target->localPosition(), p);
  // Enabling is enough to resume; source and target are kept while disabled, so Init is not called
  // again.
  s.mirror->setEnabled(true);
  s.step();
  expectVec(s.target->localPosition(), s.source->localPosition(), 1e-6f, "enabled again");
}

// The two references work independently: with one of them empty, the matching half of the object's
// own pose must survive the step.
TEST(ZovCustomTransform, CopiesPositionAndRotationFromTwoTransforms) {
  struct Case { const char* name; bool withPos, withRot; };
  const Case cases[] = {{"both", true, true}, {"position only", true, false}, {"rotation only", false, true}};
  for (const Case& c : cases) {
    engine::World world;
    auto& scene = world.scene();
    GameObject& parent = scene.createObject("P");
    // The raised, turned parent makes the world position of Pos differ from its local one: the
    // height is 1 in world space but 0 locally, so copying the local value would fail.
    parent.transform().setPositionAndRotation({0, 1, 0}, Quat::euler(0, 45, 0));
    Transform& posT = scene.createObject("Pos", &parent.transform()).transform();
    posT.setLocalPosition({1, 0, 0});
    Transform& rotT = scene.createObject("Rot").transform();
    rotT.setRotation(Quat::euler(10, 0, 70));
    GameObject& self = scene.createObject("Self");
    self.transform().setPositionAndRotation({5, 5, 5}, Quat::euler(0, 0, 5));
    auto& ct = self.addComponent<ZovCustomTransform>();
    if (c.withPos) ct.targetPos = &posT;
    if (c.withRot) ct.targetRot = &rotT;
    // Passing the world's own step length makes this one physics step, whatever the default is.
    world.frame(world.time().fixedDeltaTime());
    const std::string n = c.name;
    expectVec(self.transform().position(), c.withPos ? posT.position() : Vec3{5, 5, 5}, 1e-5f, n);
    expectRot(self.transform().rotation(), c.withRot ? rotT.rotation() : Quat::euler(0, 0, 5), n);
  }
}

TEST(CoreComponents, RegistersEveryComponentByName) {
  engine::ComponentRegistry reg;
  registerCoreComponents(reg);
  engine::World world;
  GameObject& g = world.scene().createObject("G");
  for (const char* name : {"PositionTracker", "TransformTracker", "ZovTransformMirror", "ZovCustomTransform"}) {
    // Fatal checks, because the lines after them call create with this name and then read through
    // the returned pointer.
    ASSERT_TRUE(reg.has(name)) << name;
    engine::Component* c = reg.create(name, g);
    ASSERT_NE(c, nullptr) << name;
    // The type name has to match the registered name, so a component can be looked up again by the
    // name it reports.
    EXPECT_STREQ(c->typeName(), name);
  }
}

TEST(CoreComponents, PositionTrackerFieldNamesInDeclarationOrder) {
  engine::World world;
  auto& pt = world.scene().createObject("G").addComponent<PositionTracker>();
  coretest::FieldNameCollector c;
  pt.visit(c);
  std::vector<std::string> want = {
      "Active", "lastActive", "rigid", "Tensor", "massRelative", "Local", "TrackRotation",
      "TrackPosition", "ignoreTransformAxis", "x", "y", "z", "rotX", "rotY", "rotZ",
      "manualSetQuaternion", "PositionProportional", "PositionDerivative", "RotationProportional",
      "RotationDerivative", "multiply", "maxError", "targetQuaternion", "PositionError"};
  // A nested controller is listed as its own name first and then its members with that prefix,
  // such as positionPD, positionPD.pd, positionPD.p.
  for (const char* pd : {"positionPD", "rotationPD"}) {
    want.push_back(pd);
    for (const char* f : {"pd", "p", "d", "lastE", "resetFlag"}) want.push_back(std::string(pd) + "." + f);
  }
  for (const char* f : {"TransTarget", "Attach", "Force", "Torque"}) want.push_back(f);
  // Compares the whole list, so a renamed, moved, added or dropped field fails. Files refer to
  // fields by these names, spelling included, so a change here also affects existing data.
  EXPECT_EQ(c.names, want);

  PDTuning tuning;
  coretest::FieldNameCollector t;
  tuning.visit(t);
  EXPECT_EQ(t.names, (std::vector<std::string>{"TransTraget", "Tensor", "PositionProportional", "PositionDerivative",
                                               "RotationProportional", "RotationDerivative",
                                               "maxDepenetrationVelocity"}));
}

}  // namespace
