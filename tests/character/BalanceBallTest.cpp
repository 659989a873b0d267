// The ball-balancing controller: it holds the body above the sphere, gives up past its limit
// (and makes a character limp), resumes near upright; its position loop caps the lean.
#include "CharacterWorld.h"

#include "core/ZovTransformMirror.h"
#include "ragdoll/BalanceBall.h"
#include "ragdoll/BalanceBallNPC.h"

using namespace chartest;

namespace {

// A main object held by the test (kinematic) with a free sphere below it.
struct BallRig {
  CharacterWorld w;
  GameObject* main = nullptr;
  Rigidbody* sphere = nullptr;
  BalanceBall* ball = nullptr;
  ZovTransformMirror* mirror = nullptr;  // switched off when the character goes limp

  BallRig() {
    engine::Scene& s = w.world.scene();
    main = &s.createObject("NPC");
    main->transform().setPosition({0, 5, 0});
    main->addComponent<Rigidbody>().setIsKinematic(true);
    mirror = &main->addComponent<ZovTransformMirror>();
    auto& body = main->addComponent<ZovActiveRagdollPhysics>();
    body.positionMirrors = {mirror};
    body.setEnabled(false);  // no models: only its limp switch is used here
    GameObject& sp = s.createObject("LocoMotionSphere", &main->transform());
    sp.transform().setLocalPosition({0, -0.8f, 0});
    sphere = &sp.addComponent<Rigidbody>();
    sphere->setUseGravity(false);
    sphere->setAngularDrag(0);
    ball = &sp.addComponent<BalanceBall>();
  }
  // Tilt of the main object about its x axis (degrees); the sphere keeps its world place.
  void tilt(float deg) {
    const Vec3 at = sphere->transform().position();
    main->transform().setRotation(Quat::euler(deg, 0, 0));
    sphere->transform().setPosition(at);
  }
};

}  // namespace

TEST(BalanceBall, BalancesUnderItsLimitGivesUpPastItAndResumesNearUpright) {
  BallRig r;
  r.w.step();
  // 28 degrees measures as 28 cos 28 = 24.7: balancing goes on, torquing the sphere against it.
  r.tilt(28);
  r.w.step();
  EXPECT_TRUE(r.ball->active);
  EXPECT_NEAR(r.ball->error.x, -28 * std::cos(28 / 57.29578f), 0.1f);
  EXPECT_GT(r.sphere->angularVelocity().x, 0.0f) << "the torque is minus the controller output, rolling under the lean";
  EXPECT_TRUE(r.mirror->enabled());

  // 45 degrees measures 31.8, past 30: it gives up and the character goes limp.
  r.tilt(45);
  r.w.step();
  EXPECT_FALSE(r.ball->active);
  EXPECT_FALSE(r.mirror->enabled()) << "ActivatePhysicsTracker(false) on the main object";

  struct Step {
    float tilt;
    bool activeAfter;
  };
  // Not balancing: the sphere is held still; it resumes only under 25 degrees of real tilt.
  for (const Step& s : {Step{27, false}, Step{25.5f, false}, Step{24, true}}) {
    r.sphere->setAngularVelocity({1, 0, 1});
    r.tilt(s.tilt);
    r.w.step();
    EXPECT_EQ(r.ball->active, s.activeAfter) << s.tilt;
    if (!s.activeAfter) {
      EXPECT_EQ(r.sphere->angularVelocity(), Vec3{}) << s.tilt;
      EXPECT_EQ(r.ball->target, Vec3{});
    }
  }
}

TEST(BalanceBallNPC, LeansBackTowardsWhereItStoodCappedAtMaxAngle) {
  struct Case {
    float p;
    Vec3 isAngle;
    Vec3 target;  // BalanceBall.target after the second step (degrees)
  };
  // 0.1 m off along +x; the first step only primes the controller. p 10: 0.5 * 1 + 0.0007 * 1.
  const float small = 0.5f + 0.0007f;
  const Case cases[] = {
      {10, {}, {0, 0, small}},
      {10, {60, 0, 0}, {0, 0, small * 0.5f}},  // |cos 60| halves the x lean
      {300, {}, {0, 0, 5}},                    // 15.6 degrees asked, 5 given, same direction
  };
  for (const Case& k : cases) {
    CharacterWorld w;
    GameObject& sphere = w.world.scene().createObject("Sphere");
    BalanceBall& ball = sphere.addComponent<BalanceBall>();
    ball.isAngle = k.isAngle;
    BalanceBallNPC& npc = sphere.addComponent<BalanceBallNPC>();
    npc.balanceBall = &ball;
    npc.p = k.p;
    npc.d = 0;
    w.step();
    sphere.transform().setPosition({0.1f, 0, 0});
    w.step(2);
    EXPECT_NEAR(ball.target.x, k.target.x, 1e-4f) << k.p;
    EXPECT_NEAR(ball.target.y, k.target.y, 1e-4f) << k.p;
    EXPECT_NEAR(ball.target.z, k.target.z, 1e-3f) << k.p;
  }
}
