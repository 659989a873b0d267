// Set-up of a character body on a small hand-built pair of models: which bones get trackers,
// grab components and hit detectors, the upright tracker and its gains, and the creator's rig.
#include "CharacterWorld.h"

#include "engine/physics/ConfigurableJoint.h"
#include "interaction/ZovGrabInteractable.h"
#include "npc/NPCHitTarget.h"
#include "ragdoll/ZovActiveRagdollCreator.h"

#include <string>
#include <vector>

using namespace chartest;
using engine::ConfigurableJoint;
using engine::ConfigurableJointMotion;

namespace {

// Main object "NPC" with two models:
//   animated: Hips / Spine / Chest / Head, Hips / LegL, and a second "Chest" after them
//   physical: Hips* / Spine / Chest* / Head*, Hips* / LegL* (with a D6 joint), Hips / Extra*
// (* = rigid body). Spine is paired but has no body; Extra has no twin.
struct TwinRig {
  CharacterWorld w;
  GameObject* npc = nullptr;
  Transform* animated = nullptr;
  Transform* physical = nullptr;
  Transform* animChest = nullptr;      // the first "Chest" in depth-first order
  Transform* laterChest = nullptr;     // the duplicate name
  ZovActiveRagdollPhysics* body = nullptr;

  GameObject& bone(const char* name, Transform& parent, bool withBody) {
    GameObject& g = w.world.scene().createObject(name, &parent);
    g.transform().setLocalPosition({0, 0.3f, 0});
    if (withBody) {
      g.addComponent<engine::SphereCollider>().setRadius(0.05f);
      g.addComponent<Rigidbody>().setUseGravity(false);
    }
    return g;
  }

  // withBody: add the component as a designer would (else the creator adds it).
  explicit TwinRig(bool withBody = true) {
    engine::Scene& s = w.world.scene();
    npc = &s.createObject("NPC");
    npc->transform().setPosition({0, 3, 0});
    GameObject& a = s.createObject("AnimatedModel", &npc->transform());
    a.addComponent<engine::Animator>();
    animated = &a.transform();
    Transform& aHips = bone("Hips", *animated, false).transform();
    Transform& aSpine = bone("Spine", aHips, false).transform();
    animChest = &bone("Chest", aSpine, false).transform();
    animChest->setLocalRotation(Quat::euler(30, 0, 0));
    bone("Head", *animChest, false);
    bone("LegL", aHips, false);
    laterChest = &bone("Chest", *animated, false).transform();

    GameObject& p = s.createObject("PhysicalModel", &npc->transform());
    p.addComponent<engine::Animator>();  // a physical model must never be animated
    physical = &p.transform();
    Transform& pHips = bone("Hips", *physical, true).transform();
    Transform& pSpine = bone("Spine", pHips, false).transform();
    Transform& pChest = bone("Chest", pSpine, true).transform();
    bone("Head", pChest, true);
    GameObject& leg = bone("LegL", pHips, true);
    leg.addComponent<ConfigurableJoint>().setConnectedBody(pHips.gameObject().getComponent<Rigidbody>());
    bone("Extra", pHips, true);

    if (withBody) {
      npc->addComponent<Rigidbody>().setUseGravity(false);
      body = &npc->addComponent<ZovActiveRagdollPhysics>();
      body->animated = animated;
      body->physical = physical;
      body->tuning = PDTuning(100, 10, 2, 0.2f);
      body->mainAnchorTuning = PDTuning(0, 0, 50, 5);
      body->hitTargetObjects = {&pChest.gameObject(), &physical->find("Hips/Spine/Chest/Head")->gameObject()};
    }
  }

  std::vector<std::string> trackedNames() const {
    std::vector<std::string> out;
    for (const auto& t : body->positionTrackers) out.push_back(t ? t->gameObject().name() : "<gone>");
    return out;
  }
  std::vector<PositionTracker*> trackersOnMain() const {
    std::vector<PositionTracker*> out;
    npc->getComponents(out);
    return out;
  }
};

}  // namespace

TEST(RagdollPhysicsSetUp, TracksAndGrabsExactlyThePairedBonesWithBodies) {
  TwinRig rig;
  // A 10 kg hips takes the grab's full position gains; the 1 kg bones take 1/1.5 of them, the
  // most a bone that light integrates stably at 1/90 s.
  rig.physical->find("Hips")->gameObject().getComponent<Rigidbody>()->setMass(10);
  rig.w.step();
  ZovActiveRagdollPhysics& b = *rig.body;
  ASSERT_TRUE(b.isSetUp());
  EXPECT_EQ(rig.trackedNames(), (std::vector<std::string>{"Hips", "Chest", "Head", "LegL"}))
      << "Spine has no body, Extra no twin";
  EXPECT_EQ(b.animatedTransforms.size(), 6u);
  EXPECT_EQ(b.physicalTransforms.size(), 6u);
  ASSERT_EQ(b.grabInteractables.size(), 4u);
  for (size_t i = 0; i < b.positionTrackers.size(); ++i) {
    PositionTracker& pt = *b.positionTrackers[i];
    SCOPED_TRACE(pt.gameObject().name());
    // The bone tracker is the first tracker on its bone (the grab component adds its own later).
    EXPECT_EQ(pt.gameObject().getComponent<PositionTracker>(), &pt);
    EXPECT_FLOAT_EQ(pt.Tensor, 0.2f);
    EXPECT_FLOAT_EQ(pt.PositionProportional, 100);
    EXPECT_FLOAT_EQ(pt.PositionDerivative, 10);
    EXPECT_FLOAT_EQ(pt.RotationProportional, i == 0 ? 15.0f : 2.0f) << "the first bone gains 15 / 0.1";
    EXPECT_FLOAT_EQ(pt.RotationDerivative, i == 0 ? 0.1f : 0.2f);
    EXPECT_EQ(pt.TransTarget->gameObject().name(), pt.gameObject().name());
    ZovGrabInteractable& g = *b.grabInteractables[i];
    EXPECT_EQ(&g.gameObject(), &pt.gameObject());
    const float pull = i == 0 ? 1.0f : 1.0f / 1.5f;
    EXPECT_FLOAT_EQ(g.tuning.PositionProportional, 2000 * pull);
    EXPECT_FLOAT_EQ(g.tuning.PositionDerivative, 200 * pull);
    EXPECT_FLOAT_EQ(g.tuning.RotationProportional, 1);
    EXPECT_FLOAT_EQ(g.tuning.RotationDerivative, 0.1f);
    EXPECT_TRUE(g.twoHandGrab && g.climbable && g.ignoreGrabbedEntrys);
    EXPECT_FALSE(g.forceGrabbable);
  }
  EXPECT_EQ(b.positionTrackers[1]->TransTarget.get(), rig.animChest) << "the first namesake in depth-first order";
  for (const char* bare : {"Hips/Spine", "Hips/Extra"}) {
    GameObject& g = rig.physical->find(bare)->gameObject();
    EXPECT_EQ(g.getComponent<PositionTracker>(), nullptr) << bare;
    EXPECT_EQ(g.getComponent<ZovGrabInteractable>(), nullptr) << bare;
  }
  // Set-up ends by putting each bone at its twin's rotation.
  const Quat pc = rig.physical->find("Hips/Spine/Chest")->rotation();
  EXPECT_GT(std::fabs(Quat::dot(pc, rig.animChest->rotation())), 0.9999f);

  // Hit detectors on the listed parts, the animator of the animated model only.
  ASSERT_EQ(b.hitTargets.size(), 2u);
  for (const auto& h : b.hitTargets) EXPECT_NE(dynamic_cast<NPCHitTarget*>(h.get()), nullptr);
  EXPECT_EQ(b.animator.get(), rig.animated->gameObject().getComponent<engine::Animator>());
  EXPECT_EQ(rig.physical->gameObject().getComponent<engine::Animator>(), nullptr);

  // The upright tracker: rotation only, local, towards "OrientationAnchor".
  Transform* anchor = rig.npc->transform().find("OrientationAnchor");
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(b.orientationAnchor.get(), anchor);
  EXPECT_EQ(b.UprightAnchor(), anchor);
  PositionTracker& up = *b.xzAnchor;
  EXPECT_EQ(&up.gameObject(), rig.npc);
  EXPECT_FALSE(up.TrackPosition);
  EXPECT_TRUE(up.Local);
  EXPECT_FLOAT_EQ(up.RotationProportional, 50);
  EXPECT_FLOAT_EQ(up.RotationDerivative, 5);
}

TEST(RagdollPhysicsSetUp, UprightGainsFollowStrengthBelowOne) {
  struct Case {
    std::vector<float> strengths;  // written one frame after another
    float p, d;                    // upright rotation gains after the last
  };
  const Case cases[] = {
      {{1.0f}, 50, 5},             // at full strength the designer's gains stay
      {{0.5f}, 10, 0.5f},
      {{0.0f}, 0, 0},
      {{0.5f, 1.0f}, 50, 5},       // back at full strength the designer's gains return
      {{0.25f, 0.75f}, 15, 0.75f},
  };
  for (const Case& c : cases) {
    TwinRig rig;
    rig.w.step();
    for (float s : c.strengths) {
      rig.body->strength = s;
      rig.w.step();
    }
    SCOPED_TRACE(c.strengths.back());
    EXPECT_FLOAT_EQ(rig.body->xzAnchor->RotationProportional, c.p);
    EXPECT_FLOAT_EQ(rig.body->xzAnchor->RotationDerivative, c.d);
  }
}

TEST(RagdollPhysicsSetUp, NoUprightTrackerUntilTheBodyIsEnabledAndSetUp) {
  TwinRig rig;
  rig.body->setEnabled(false);  // a spawn preview
  rig.w.step(3);
  ZovActiveRagdollPhysics& b = *rig.body;
  EXPECT_FALSE(b.isSetUp());
  EXPECT_EQ(b.UprightAnchor(), nullptr) << "a brain leaning the body now must find nothing to lean";
  // The operations are safe on a body that has nothing yet.
  b.ActivatePhysicsTracker(false);
  b.ActivatePhysicsTracker(true);
  b.ActivateJointLimits(true);
  b.ResetTargetToSouce();
  EXPECT_TRUE(rig.trackersOnMain().empty());

  b.setEnabled(true);  // released
  rig.w.step();
  ASSERT_TRUE(b.isSetUp());
  EXPECT_EQ(b.UprightAnchor(), rig.npc->transform().find("OrientationAnchor"));
  // A brain's lean reaches the upright tracker's target.
  b.UprightAnchor()->setLocalRotation(Quat::euler(4, 0, 0));
  EXPECT_EQ(b.xzAnchor->TransTarget.get(), b.UprightAnchor());
}

TEST(RagdollPhysicsSetUp, CreatorRigHasOneUprightTrackerAndDeathSwitchesItOff) {
  TwinRig rig(false);
  ZovActiveRagdollCreator& creator = rig.npc->addComponent<ZovActiveRagdollCreator>();
  creator.animated = &rig.animated->gameObject();
  creator.physical = &rig.physical->gameObject();
  creator.hipPhysical = &rig.physical->find("Hips")->gameObject();
  creator.createActiveRagdoll = true;
  creator.CreateActiveRagdoll();
  EXPECT_FALSE(creator.createActiveRagdoll);
  EXPECT_EQ(rig.animated->gameObject().name(), "animated");
  EXPECT_EQ(rig.physical->gameObject().name(), "physical");

  // The sphere on its joint, the hips on theirs.
  Transform* sphere = rig.npc->transform().find("LocoMotionSphere");
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(sphere->gameObject().layer(), 12);
  auto* ball = sphere->gameObject().getComponent<engine::SphereCollider>();
  ASSERT_NE(ball, nullptr);
  EXPECT_FLOAT_EQ(ball->radius(), 0.4f);
  ConfigurableJoint* sj = sphere->gameObject().getComponent<ConfigurableJoint>();
  ASSERT_NE(sj, nullptr);
  EXPECT_EQ(sj->connectedBody(), rig.npc->getComponent<Rigidbody>());
  EXPECT_FALSE(sj->autoConfigureConnectedAnchor());
  EXPECT_EQ(sj->connectedAnchor(), (Vec3{0, 0.2f, 0}));
  EXPECT_TRUE(sj->xMotion == ConfigurableJointMotion::Locked && sj->yMotion == ConfigurableJointMotion::Locked &&
              sj->zMotion == ConfigurableJointMotion::Locked);
  EXPECT_TRUE(sj->angularXMotion == ConfigurableJointMotion::Free && sj->angularZMotion == ConfigurableJointMotion::Free);
  ConfigurableJoint* hj = creator.cJointHip.get();
  ASSERT_NE(hj, nullptr);
  EXPECT_EQ(&hj->gameObject(), &rig.physical->find("Hips")->gameObject());
  EXPECT_EQ(hj->connectedBody(), rig.npc->getComponent<Rigidbody>());
  EXPECT_TRUE(hj->angularXMotion == ConfigurableJointMotion::Locked && hj->angularYMotion == ConfigurableJointMotion::Locked);
  EXPECT_EQ(hj->angularZMotion, ConfigurableJointMotion::Free);
  ASSERT_NE(rig.npc->transform().find("TargetAngle"), nullptr);

  // Ticking again builds nothing twice.
  creator.createActiveRagdoll = true;
  creator.CreateActiveRagdoll();
  int spheres = 0;
  for (Transform* c : rig.npc->transform().children()) spheres += c->gameObject().name() == "LocoMotionSphere";
  EXPECT_EQ(spheres, 1);

  rig.body = rig.npc->getComponent<ZovActiveRagdollPhysics>();
  ASSERT_NE(rig.body, nullptr);
  rig.w.step();
  ASSERT_TRUE(rig.body->isSetUp());
  ASSERT_EQ(rig.trackersOnMain().size(), 1u) << "the creator's tracker is the upright tracker, not a second one";
  EXPECT_EQ(rig.trackersOnMain()[0], rig.body->xzAnchor.get());
  EXPECT_EQ(rig.body->xzAnchor->TransTarget.get(), rig.npc->transform().find("OrientationAnchor"));

  // Death: nothing on the main object drives it upright any more, the bones go limp.
  rig.body->ActivatePhysicsTracker(false);
  for (PositionTracker* pt : rig.trackersOnMain()) EXPECT_FALSE(pt->Active && pt->isActiveAndEnabled());
  for (const auto& t : rig.body->positionTrackers) {
    EXPECT_FALSE(t->enabled());
    EXPECT_TRUE(t->gameObject().getComponent<Rigidbody>()->automaticInertiaTensor());
  }
  rig.body->ActivatePhysicsTracker(true);
  for (const auto& t : rig.body->positionTrackers) EXPECT_TRUE(t->enabled());
  EXPECT_FALSE(rig.body->xzAnchor->Active) << "the upright tracker stays off";

  // Joint limits switch on the tracked bones' D6 joints (the leg's, and the creator's hip joint).
  ConfigurableJoint* leg = rig.physical->find("Hips/LegL")->gameObject().getComponent<ConfigurableJoint>();
  for (bool on : {true, false}) {
    rig.body->ActivateJointLimits(on);
    const ConfigurableJointMotion m = on ? ConfigurableJointMotion::Limited : ConfigurableJointMotion::Free;
    for (ConfigurableJoint* j : {leg, hj})
      EXPECT_TRUE(j->angularXMotion == m && j->angularYMotion == m && j->angularZMotion == m) << on;
  }
}

TEST(RagdollPhysicsSetUp, ABodyWithFewerThanThreeTrackedBonesRunsWithoutAdjusting) {
  TwinRig rig;
  for (const char* path : {"Hips/Spine/Chest", "Hips/Spine/Chest/Head"}) {
    GameObject& g = rig.physical->find(path)->gameObject();
    rig.w.world.scene().destroyImmediate(g.getComponent<engine::SphereCollider>());
    rig.w.world.scene().destroyImmediate(g.getComponent<Rigidbody>());
  }
  rig.w.step();
  ASSERT_EQ(rig.trackedNames(), (std::vector<std::string>{"Hips", "LegL"}));
  // The per-frame checks read the third tracker: with two there is nothing to read.
  rig.body->strength = 0.5f;
  rig.body->trackLocal = true;
  rig.w.step(3);
  EXPECT_FLOAT_EQ(rig.body->xzAnchor->RotationProportional, 50);
  EXPECT_FALSE(rig.body->positionTrackers[0]->Local);
}
