// The magazine well and the charging handle on a bench gun: which magazines go on the rail,
// seating, ejecting, leaving the rail, and the handle's stroke.
#include "GunWorld.h"

#include "engine/physics/ConfigurableJoint.h"
#include "interaction/ZovWeaponTwoHandHelper.h"
#include "weapons/MagazineSnapZone.h"
#include "weapons/RechargingHandle.h"

#include <cmath>
#include <functional>

using namespace guntest;

namespace {

constexpr int kPistolID = 3;
constexpr const char* kRackClip = "click";

struct Magazine {
  GameObject* object = nullptr;
  GunMagazine* record = nullptr;
  Rigidbody* body = nullptr;
  engine::BoxCollider* shell = nullptr;
};

// A gun at (0, 1, 0) facing +z with a well under its grip: the seated pose is 8 cm below the
// gun's origin with its forward axis along the gun's up (magazines go in upwards).
struct WellWorld : GunWorld {
  GunRig rig;
  engine::BoxCollider* gunSolid = nullptr;
  MagazineSnapZone* well = nullptr;
  engine::BoxCollider* volume = nullptr;
  Transform* target = nullptr;

  // atStart runs before the well's first update (a magazine the scene places in the seat).
  explicit WellWorld(float volumeHeight = 0.16f, const std::function<void(WellWorld&)>& atStart = {}) {
    rig = benchGun({0, 1, 0}, -1);
    rig.gun->weaponID = kPistolID;
    gunSolid = rig.object->getComponent<engine::BoxCollider>();
    auto& helper = rig.object->addComponent<ZovWeaponTwoHandHelper>();
    helper.ignoreColliders.emplace_back(gunSolid);
    engine::Scene& s = world.scene();
    GameObject& w = s.createObject("MagazineWell", &rig.object->transform());
    w.transform().setLocalPosition({0, -0.1f, 0});
    volume = &w.addComponent<engine::BoxCollider>();
    volume->setSize({0.1f, volumeHeight, 0.1f});
    volume->setIsTrigger(true);
    target = &s.createObject("Seat", &rig.object->transform()).transform();
    target->setLocalPositionAndRotation({0, -0.08f, 0}, Quat::euler(-90, 0, 0));
    well = &w.addComponent<MagazineSnapZone>();
    well->targetPos = target;
    if (atStart) atStart(*this);
    run(0.3);  // past the well's start-up wait
  }

  // A free-floating magazine (no gravity: as if held) at worldPos, turned `tilt` degrees
  // about x away from the seated orientation.
  Magazine magazine(const Vec3& worldPos, int weaponID, float tiltDeg = 0, int rounds = 7) {
    engine::Scene& s = world.scene();
    Magazine m;
    m.object = &s.createObject("Magazine");
    m.object->transform().setPositionAndRotation(worldPos, target->rotation() * Quat::euler(tiltDeg, 0, 0));
    GameObject& shell = s.createObject("Shell", &m.object->transform());
    m.shell = &shell.addComponent<engine::BoxCollider>();
    m.shell->setSize({0.025f, 0.03f, 0.1f});
    m.body = &m.object->addComponent<Rigidbody>();
    m.body->setMass(0.2f);
    m.body->setUseGravity(false);
    m.object->addComponent<ZovGrabInteractable>();
    auto& source = m.object->addComponent<engine::AudioSource>();
    source.playOnAwake = false;
    source.setClip(kClickClip);
    m.record = &m.object->addComponent<GunMagazine>();
    m.record->weaponID = weaponID;
    m.record->rounds = rounds;
    m.record->ignoreColliders.emplace_back(m.shell);
    return m;
  }

  // Below the seat, inside the volume.
  Vec3 entry() const { return target->position() - target->forward() * 0.06f; }
  bool onRail() const { return well->taken && well->cJoint && !well->snapped; }

  // Pushes the magazine up the rail at 0.5 m/s until the well seats it.
  bool pushHome(Magazine& m) {
    return runUntil(
        [&] {
          if (!well->snapped) m.body->setVelocity(target->forward() * 0.5f);
          return well->snapped;
        },
        1.0);
  }
};

}  // namespace

TEST(MagazineSnapZone, AdmitsOnlyALinedUpMagazineOfTheGunsKindOnceTheEjectWaitIsOver) {
  enum class Expect { Rail, Wait, Ignored };
  struct Case {
    const char* name;
    int weaponID;
    float tiltDeg;       // 20 deg: |forward difference| 0.35 is about 20.2 deg
    float sinceEject;    // s
    Expect expect;
  };
  const Case cases[] = {
      {"lined up", kPistolID, 0, 1.0f, Expect::Rail},
      {"slightly off", kPistolID, 15, 1.0f, Expect::Rail},
      {"crooked", kPistolID, 40, 1.0f, Expect::Wait},
      {"other gun's", kPistolID + 1, 0, 1.0f, Expect::Ignored},
      {"just ejected", kPistolID, 0, 0.1f, Expect::Ignored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WellWorld w;
    w.well->justReleasedCounter = c.sinceEject;
    // Starts outside, then moved into the volume (a trigger entry).
    Magazine m = w.magazine(w.entry() + Vec3{0.5f, 0, 0}, c.weaponID, c.tiltDeg);
    w.step();
    m.object->transform().setPosition(w.entry());
    w.step(3);
    switch (c.expect) {
      case Expect::Rail:
        EXPECT_TRUE(w.onRail());
        EXPECT_EQ(w.well->mag.get(), m.record);
        EXPECT_TRUE(m.record->taken);
        EXPECT_EQ(m.object->transform().parent(), &w.rig.object->transform());
        EXPECT_FALSE(m.object->getComponent<ZovGrabInteractable>()->trackRotation);
        EXPECT_LT((m.object->transform().forward() - w.target->forward()).magnitude(), 1e-3f)
            << "copies the seat's rotation";
        EXPECT_TRUE(w.physics->getIgnoreCollision(*w.gunSolid, *m.shell));
        break;
      case Expect::Wait:
        EXPECT_FALSE(w.well->taken);
        EXPECT_EQ(w.well->hoveringMag.get(), &m.object->transform());
        // Lined up inside the volume: on the rail the next frame.
        m.object->transform().setRotation(w.target->rotation());
        w.step();
        EXPECT_TRUE(w.onRail());
        EXPECT_EQ(w.well->hoveringMag.get(), nullptr);
        break;
      case Expect::Ignored:
        EXPECT_FALSE(w.well->taken);
        EXPECT_EQ(w.well->hoveringMag.get(), nullptr);
        EXPECT_FALSE(m.record->taken);
        break;
    }
  }
}

TEST(MagazineSnapZone, AMagazinePlacedInTheSeatStartsSeatedSilentlyAndEjects) {
  struct Case {
    const char* name;
    int weaponID;
    Vec3 offset;  // from the seat, m
    bool seated;
  };
  const Case cases[] = {
      {"in the seat", kPistolID, {0, 0, 0}, true},
      {"another gun's", kPistolID + 1, {0, 0, 0}, false},
      {"beside the seat", kPistolID, {0.03f, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Magazine m;
    WellWorld w(0.16f, [&](WellWorld& at) {
      m = at.magazine(at.target->position() + c.offset, c.weaponID);
      m.object->transform().setParent(&at.rig.object->transform());
    });
    EXPECT_EQ(w.well->snapped, c.seated);
    EXPECT_EQ(w.well->mag.get(), c.seated ? m.record : nullptr);
    EXPECT_EQ(w.rig.gun->magizine.get(), c.seated ? m.record : nullptr);
    EXPECT_EQ(m.record->taken, c.seated);
    EXPECT_EQ(m.body->isKinematic(), c.seated);
    EXPECT_EQ(m.object->getComponent<ZovGrabInteractable>() == nullptr, c.seated);
    EXPECT_EQ(w.physics->getIgnoreCollision(*w.gunSolid, *m.shell), c.seated);
    EXPECT_EQ(w.voices(kClickClip), 0) << "no click at start";
    if (!c.seated) continue;
    w.rig.gun->magDrop = true;
    w.step();
    EXPECT_FALSE(w.well->snapped);
    EXPECT_EQ(m.object->transform().parent(), nullptr) << "the eject button drops it";
    EXPECT_FALSE(m.body->isKinematic());
  }
}

TEST(MagazineSnapZone, AWaitingMagazineThatLeavesIsForgottenAndAnotherMayComeIn) {
  WellWorld w;
  Magazine crooked = w.magazine(w.entry() + Vec3{0.5f, 0, 0}, kPistolID, 60);
  w.step();
  crooked.object->transform().setPosition(w.entry());
  w.step(2);
  ASSERT_EQ(w.well->hoveringMag.get(), &crooked.object->transform());
  const Vec3 away = w.entry() + Vec3{1.0f, 0, 0};
  crooked.object->transform().setPosition(away);
  w.step(2);
  EXPECT_EQ(w.well->hoveringMag.get(), nullptr) << "out of the volume: forgotten";
  // Lined up a metre away: it stays where the hand has it, no jump onto the rail.
  crooked.object->transform().setRotation(w.target->rotation());
  w.step(3);
  EXPECT_FALSE(w.well->taken);
  EXPECT_LT((crooked.object->transform().position() - away).magnitude(), 0.01f);
  EXPECT_FALSE(crooked.record->taken);
  // Another magazine is taken in.
  Magazine next = w.magazine(w.entry() + Vec3{-0.5f, 0, 0}, kPistolID);
  w.step();
  next.object->transform().setPosition(w.entry());
  w.step(3);
  EXPECT_TRUE(w.onRail());
  EXPECT_EQ(w.well->mag.get(), next.record);
}

TEST(MagazineSnapZone, SeatsAMagazinePushedHomeAndCarriesItWithTheGun) {
  WellWorld w;
  Magazine m = w.magazine(w.entry() + Vec3{0.5f, 0, 0}, kPistolID);
  w.step();
  m.object->transform().setPosition(w.entry());
  w.step(2);
  ASSERT_TRUE(w.onRail());
  ASSERT_TRUE(w.pushHome(m));
  w.step();
  EXPECT_TRUE(w.well->taken);
  EXPECT_EQ(w.well->cJoint.get(), nullptr);
  EXPECT_EQ(m.object->getComponent<engine::ConfigurableJoint>(), nullptr) << "the rail joint is gone";
  EXPECT_EQ(m.object->getComponent<ZovGrabInteractable>(), nullptr) << "the hand loses the magazine";
  EXPECT_TRUE(m.body->isKinematic());
  EXPECT_LT((m.object->transform().position() - w.target->position()).magnitude(), 1e-4f);
  EXPECT_EQ(w.voices(kClickClip), 1) << "one click";
  EXPECT_EQ(w.rig.gun->magizine.get(), m.record);
  EXPECT_FALSE(w.rig.gun->bulletIn) << "seating chambers nothing";
  EXPECT_EQ(m.record->rounds, 7);
  w.run(0.3);
  EXPECT_EQ(w.voices(kClickClip), 1) << "still one click";

  // The gun moves and turns: the magazine stays in the seat.
  w.rig.object->transform().setPositionAndRotation({0.4f, 1.2f, 0.3f}, Quat::euler(0, 70, 20));
  w.step(3);
  EXPECT_LT((m.object->transform().position() - w.target->position()).magnitude(), 1e-3f);
  EXPECT_LT((m.object->transform().forward() - w.target->forward()).magnitude(), 1e-3f);
  EXPECT_EQ(w.rig.gun->magizine.get(), m.record);
}

TEST(MagazineSnapZone, EjectDropsTheMagazineWithTheGunsMotionAndWaitsBeforeTheNext) {
  WellWorld w;
  Magazine m = w.magazine(w.entry() + Vec3{0.5f, 0, 0}, kPistolID);
  // A light magazine's own, softer hand-tracker gains.
  m.object->getComponent<ZovGrabInteractable>()->tuning = PDTuning(120, 12, 0.5f, 0.05f);
  w.step();
  m.object->transform().setPosition(w.entry());
  w.step(2);
  ASSERT_TRUE(w.pushHome(m));
  // The gun is swung: a free body moving at 1 m/s and turning.
  w.rig.body->setIsKinematic(false);
  w.rig.body->setUseGravity(false);
  w.rig.body->setVelocity({1, 0, 0});
  w.rig.body->setAngularVelocity({0, 0.5f, 0});
  w.step();
  const Vec3 seat = w.target->position();
  const Vec3 gunUp = w.rig.object->transform().up();
  w.rig.gun->magDrop = true;  // the holding hand's eject button
  w.step();
  const Vec3 v = w.rig.body->velocity();
  EXPECT_FALSE(w.rig.gun->magDrop) << "the request is used up";
  EXPECT_EQ(w.rig.gun->magizine.get(), nullptr);
  EXPECT_FALSE(w.well->taken);
  EXPECT_FALSE(w.well->snapped);
  EXPECT_EQ(w.well->mag.get(), nullptr);
  EXPECT_FALSE(m.record->taken);
  EXPECT_EQ(m.object->transform().parent(), nullptr);
  EXPECT_FALSE(m.body->isKinematic());
  EXPECT_TRUE(m.body->automaticCenterOfMass());
  EXPECT_LT((m.body->velocity() - v).magnitude(), 0.05f) << "takes the gun's velocity";
  EXPECT_NEAR(m.body->angularVelocity().y, 0.5f, 0.05f);
  auto* grab = m.object->getComponent<ZovGrabInteractable>();
  ASSERT_NE(grab, nullptr) << "a fresh grab component";
  EXPECT_TRUE(grab->trackRotation);
  EXPECT_EQ(grab->tuning.PositionProportional, 120) << "it keeps the gains of the grab it lost on seating";
  EXPECT_EQ(grab->tuning.PositionDerivative, 12);
  EXPECT_EQ(grab->tuning.RotationProportional, 0.5f);
  // Dropped 2 cm down the gun (and carried along by its motion over the frame).
  const Vec3 moved = m.object->transform().position() - seat;
  EXPECT_NEAR(dot(moved, gunUp), -MagazineSnapZone::kEjectDrop, 0.01f);
  EXPECT_FALSE(w.physics->getIgnoreCollision(*w.gunSolid, *m.shell)) << "collides with the gun again";

  // Reinsertion: refused within 0.25 s of the eject, taken after.
  w.rig.body->setIsKinematic(true);
  for (const auto& [wait, admitted] : {std::pair{0.0, false}, std::pair{0.3, true}}) {
    SCOPED_TRACE(wait);
    m.object->transform().setPositionAndRotation(w.entry() + Vec3{0.5f, 0, 0}, w.target->rotation());
    m.body->setVelocity({});
    m.body->setAngularVelocity({});
    w.run(wait);
    w.step();
    m.object->transform().setPosition(w.entry());
    w.step(2);
    EXPECT_EQ(w.onRail(), admitted);
  }
}

TEST(MagazineSnapZone, PullingAMagazineOffTheRailReleasesIt) {
  // A tall volume keeps the magazine inside: the 0.4 m rule lets it go. A short one: leaving
  // the volume does.
  for (float height : {1.2f, 0.16f}) {
    SCOPED_TRACE(height);
    WellWorld w(height);
    Magazine m = w.magazine(w.entry() + Vec3{0.5f, 0, 0}, kPistolID);
    w.step();
    m.object->transform().setPosition(w.entry());
    w.step(2);
    ASSERT_TRUE(w.onRail());
    // Pulled straight down the rail, away from the seat.
    ASSERT_TRUE(w.runUntil(
        [&] {
          m.body->setVelocity(w.target->forward() * -2.0f);
          return !w.well->taken;
        },
        0.5));
    EXPECT_EQ(w.well->mag.get(), nullptr);
    EXPECT_EQ(w.well->cJoint.get(), nullptr);
    w.step();
    EXPECT_EQ(m.object->getComponent<engine::ConfigurableJoint>(), nullptr);
    EXPECT_EQ(m.object->transform().parent(), nullptr);
    EXPECT_FALSE(m.record->taken);
    EXPECT_TRUE(m.object->getComponent<ZovGrabInteractable>()->trackRotation);
    EXPECT_FALSE(w.physics->getIgnoreCollision(*w.gunSolid, *m.shell));
    EXPECT_EQ(w.rig.gun->magizine.get(), nullptr);
  }
}

TEST(RechargingHandle, AFullStrokeChambersAHalfStrokeDoesNotAndTheSpringReturnsIt) {
  struct Case {
    float pull;  // m back from rest
    bool chambers;
  };
  for (const Case& c : {Case{0.07f, true}, Case{0.03f, false}}) {
    SCOPED_TRACE(c.pull);
    GunWorld w;
    GunRig rig = w.benchGun({0, 1, 0}, 5);
    engine::Scene& s = w.world.scene();
    GameObject& h = s.createObject("ChargingHandle", &rig.object->transform());
    const Vec3 rest{0, 0.05f, -0.06f};
    const Vec3 travel{0, 0, RechargingHandle{}.max + 0.03f};  // 8 cm of slide, rest at its front
    h.transform().setLocalPosition(rest - travel * 0.5f);
    h.addComponent<engine::BoxCollider>().setSize({0.02f, 0.01f, 0.02f});
    auto& body = h.addComponent<Rigidbody>();
    // The spring gains need at least ~0.3 kg to stay stable at 90 Hz, and the spring pushes
    // about the gun's origin: an inertia of a body that size keeps the slide firm.
    body.setMass(0.5f);
    body.setInertiaTensor({0.005f, 0.005f, 0.005f});
    body.setUseGravity(false);
    // The slide, built at mid-stroke: only the forward axis moves, half the travel each way.
    auto& slide = h.addComponent<engine::ConfigurableJoint>();
    slide.setConnectedBody(rig.body);
    slide.xMotion = slide.yMotion = engine::ConfigurableJointMotion::Locked;
    slide.angularXMotion = slide.angularYMotion = slide.angularZMotion = engine::ConfigurableJointMotion::Locked;
    slide.zMotion = engine::ConfigurableJointMotion::Limited;
    slide.linearLimit.limit = travel.z * 0.5f;
    w.step();
    h.transform().setLocalPosition(rest);
    auto& source = h.addComponent<engine::AudioSource>();
    source.playOnAwake = false;
    source.setClip(kRackClip);
    auto& handle = h.addComponent<RechargingHandle>();
    w.run(0.3);
    ASSERT_TRUE(handle.atRest);
    ASSERT_EQ(handle.gun.get(), rig.gun);
    ASSERT_FALSE(rig.gun->bulletIn);
    // The hand pulls it back and holds it there for a moment, then lets go.
    for (int i = 0; i < 10; ++i) {
      h.transform().setLocalPosition(rest - Vec3{0, 0, c.pull});
      body.setVelocity({});
      w.step();
    }
    EXPECT_EQ(handle.atMaxPulled, c.chambers);
    EXPECT_FALSE(rig.gun->bulletIn) << "nothing until the handle comes back";
    ASSERT_TRUE(w.runUntil([&] { return handle.atRest; }, 1.0)) << "the spring returns it";
    w.run(0.3);
    EXPECT_LT((h.transform().localPosition() - rest).magnitude(), handle.min);
    EXPECT_EQ(rig.gun->bulletIn, c.chambers);
    EXPECT_EQ(rig.mag->rounds, c.chambers ? 4 : 5);
    EXPECT_EQ(w.voices(kRackClip), c.chambers ? 1 : 0);
    EXPECT_FALSE(handle.atMaxPulled);
    EXPECT_FALSE(rig.gun->rechargeHandleGrabbed);
  }
}
