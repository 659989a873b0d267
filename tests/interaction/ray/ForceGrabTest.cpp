// The force-grab pointer through the scripted device: a pointed-at object is pulled into the
// hand only with its forced-grab zone, only while the ray still hits it, never for an object
// that is not distance-grabbable and never while the hand holds something else.
#include "RayWorld.h"

#include "engine/scene/Scene.h"

using namespace raytest;

namespace {

ZovIKZone& addForceZone(RayWorld& w, GrabWorld::GrabObject& box) {
  GameObject& z = w.world.scene().createObject("ForceZone", &box.object->transform());
  auto& zone = z.addComponent<ZovIKZone>();
  // The posed hand roots the grip point is taken from, on top of the box.
  for (HandSide s : kHandSides) {
    GameObject& root = w.world.scene().createObject("HandRoot", &z.transform());
    root.transform().setLocalPosition({0, 0.12f, 0});
    bySide(s, zone.leftIKHandRoot, zone.rightIKHandRoot) = &root.transform();
  }
  box.grab->forceGrabIKZone = &zone;
  return zone;
}

}  // namespace

TEST(ForceGrab, GripWhilePointingPullsTheObjectIntoTheHandOnlyWithItsZone) {
  for (bool withZone : {true, false}) {
    SCOPED_TRACE(withZone ? "with forceGrabIKZone" : "without");
    RayWorld w;
    ZovForceGrab& pointer = w.addForceGrab();
    auto box = w.boxOnPedestal("Box", w.rightHand->position() + Vec3{0, 0, 1.4f}, 0.2f, 1.0f);
    if (withZone) addForceZone(w, box);
    const Vec3 start = box.object->transform().position();
    w.frames(10);
    EXPECT_EQ(pointer.zovGrab.get(), box.grab);
    w.setGrip(1, 1.0f);
    w.frames(static_cast<int>(1.5f / w.frameTime));
    if (withZone) {
      EXPECT_TRUE(box.grab->rightGrabbed);
      EXPECT_TRUE(box.grab->isSelected);
      EXPECT_FALSE(box.grab->forcedRight);
      EXPECT_EQ(w.interR->zovGrab.get(), box.grab);
      EXPECT_LT((box.object->transform().position() - w.rightPhysical->transform().position()).magnitude(), 0.25f)
          << "pulled from 1.4 m into the hand";
    } else {
      EXPECT_FALSE(box.grab->rightGrabbed);
      EXPECT_TRUE(box.grab->forcedRight) << "the request stays pending in the grabbable";
      EXPECT_LT((box.object->transform().position() - start).magnitude(), 0.01f) << "nothing is pulled";
    }
  }
}

TEST(ForceGrab, NoRequestForTheWrongTarget) {
  // Each case ends with the right grip pressed while the pointer's last frames looked at `box`
  // or away from it; no request may reach the box.
  enum class Setup { NotForceGrabbable, LoweredToTheFloor, HandHoldsAnother };
  struct Case {
    const char* name;
    Setup setup;
  };
  const Case cases[] = {{"forceGrabbable off", Setup::NotForceGrabbable},
                        {"pointed at it, then lowered to the floor", Setup::LoweredToTheFloor},
                        {"the hand holds another object", Setup::HandHoldsAnother}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RayWorld w;
    ZovForceGrab& pointer = w.addForceGrab();
    auto box = w.boxOnPedestal("Gun", w.rightHand->position() + Vec3{0, 0, 1.4f});
    addForceZone(w, box);
    if (c.setup == Setup::NotForceGrabbable) box.grab->forceGrabbable = false;
    auto other = w.box("Other", {0.6f, 0.1f, 0.3f}, {0.2f, 0.2f, 0.2f}, 1.0f);
    w.frames(10);
    if (c.setup == Setup::NotForceGrabbable) {
      EXPECT_FALSE(pointer.zovGrab);
    }
    if (c.setup == Setup::LoweredToTheFloor) {
      ASSERT_EQ(pointer.zovGrab.get(), box.grab);
      // Pointing down at the floor within reach: the ray still hits something.
      w.hands[1].rot = Quat::euler(60, 0, 0);
      w.move(1, w.hands[1].pos, 0.0f, 0.2);
      w.frames(30);
      EXPECT_FALSE(pointer.zovGrab) << "the floor is not the remembered gun";
    }
    if (c.setup == Setup::HandHoldsAnother) w.interR->hold(*other.grab);
    w.setGrip(1, 1.0f);
    w.frames(20);
    EXPECT_FALSE(box.grab->forcedRight);
    EXPECT_FALSE(box.grab->rightGrabbed);
    if (c.setup == Setup::HandHoldsAnother) {
      // Letting go of the other object must not grab the box out of a stale request.
      w.setGrip(1, 0.0f);
      w.frames(2);
      w.interR->letGo();
      w.frames(5);
      EXPECT_FALSE(box.grab->rightGrabbed) << "no phantom grab after the release";
    }
  }
}
