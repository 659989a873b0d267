// The reloading parts of the shipped guns as the game loads them: the magazine starts seated in
// its well, the charging handle rests on its slide and racks, and the break-action shotgun
// locks with two live shells, opens on the eject button and throws them out.
#include "RangeGame.h"

#include "engine/assets/Instantiate.h"
#include "engine/physics/HingeJoint.h"
#include "weapons/MagazineSnapZone.h"
#include "weapons/RechargeBarrel.h"
#include "weapons/RechargingHandle.h"

using namespace guntest;
namespace fs = std::filesystem;

namespace {

// A game world with one gun template spawned at (0, 1.5, 0), held still (kinematic) as a
// steady hand would.
struct TemplateGun {
  engine::World world;
  GameObject* object = nullptr;
  Gun* gun = nullptr;

  explicit TemplateGun(const char* name) {
    zovapp::GameSetupOptions options;
    options.contentDir = contentDir();
    options.dataDir = fs::temp_directory_path() / "zov_reload_template_test";
    zovapp::setUpGameWorld(world, std::move(options));
    GameObject* t = engine::Assets::get(world)->templateObject(name);
    if (!t) return;
    object = &engine::instantiate(*t, Vec3{0, 1.5f, 0}, Quat::identity());
    object->getComponent<Rigidbody>()->setIsKinematic(true);
    gun = object->getComponent<Gun>();
  }
  void run(double s) {
    for (int i = 0, n = static_cast<int>(s / kH + 0.5); i < n; ++i) world.frame(kH);
  }
  int count(const std::string& name) {
    int n = 0;
    for (GameObject* g : world.scene().roots()) n += g->name() == name && !g->isPendingDestroy();
    return n;
  }
};

}  // namespace

TEST(GunTemplates, TheMagazineStartsSeatedAndTheHandleRacksTheNextRound) {
  struct Case {
    const char* name;
    int rounds;
  };
  for (const Case& c : {Case{"Pistol", 12}, Case{"Rifle", 30}}) {
    SCOPED_TRACE(c.name);
    TemplateGun t(c.name);
    ASSERT_NE(t.gun, nullptr);
    t.run(0.05);
    auto* well = t.object->transform().find("MagazineWell")->gameObject().getComponent<MagazineSnapZone>();
    ASSERT_NE(well, nullptr);
    GunMagazine* mag = t.gun->magizine.get();
    ASSERT_NE(mag, nullptr);
    EXPECT_TRUE(well->snapped && well->taken);
    EXPECT_EQ(well->mag.get(), mag) << "the well holds the gun's magazine";
    EXPECT_TRUE(mag->taken);
    EXPECT_TRUE(mag->gameObject().getComponent<Rigidbody>()->isKinematic());
    EXPECT_EQ(mag->gameObject().getComponent<ZovGrabInteractable>(), nullptr) << "a seated magazine is not grabbable";
    EXPECT_EQ(mag->gameObject().getComponent<engine::AudioSource>()->isPlaying(), false) << "no click at start";
    EXPECT_LT((mag->transform().position() - well->targetPos->position()).magnitude(), 1e-4f);
    EXPECT_EQ(mag->rounds, c.rounds);

    auto* handle = t.object->transform().find("ChargingHandle")->gameObject().getComponent<RechargingHandle>();
    ASSERT_NE(handle, nullptr);
    Transform& h = handle->transform();
    // The spring holds the handle still at its front stop: no drift, no oscillation.
    t.run(2.0);
    EXPECT_TRUE(handle->atRest);
    EXPECT_LT((h.localPosition() - handle->localStartPos).magnitude(), 2e-3f);
    EXPECT_LT(handle->rigid->velocity().magnitude(), 0.01f);

    // Pulled 7 cm back (beyond max) and let go: the spring brings it home and racks a round.
    const int before = mag->rounds;
    for (int i = 0; i < 10; ++i) {
      h.setLocalPosition(handle->localStartPos - Vec3{0, 0, 0.07f});
      handle->rigid->setVelocity({});
      t.world.frame(kH);
    }
    EXPECT_TRUE(handle->atMaxPulled);
    t.run(0.5);
    EXPECT_TRUE(handle->atRest);
    EXPECT_FALSE(handle->atMaxPulled);
    EXPECT_LT((h.localPosition() - handle->localStartPos).magnitude(), 2e-3f);
    EXPECT_EQ(mag->rounds, before - 1);
    EXPECT_TRUE(t.gun->bulletIn);
    EXPECT_EQ(t.count("Cartridge"), 1) << "the chambered round flew out";
  }
}

TEST(GunTemplates, TheShotgunLocksWithTwoShellsAndOpensOnEject) {
  TemplateGun t("Shotgun");
  ASSERT_NE(t.gun, nullptr);
  t.run(0.05);
  Transform* barrels = t.object->transform().find("Barrels");
  ASSERT_NE(barrels, nullptr);
  auto* barrel = barrels->gameObject().getComponent<RechargeBarrel>();
  ASSERT_NE(barrel, nullptr);
  ASSERT_TRUE(barrel->snapped);
  MagazineSnapZone* wells[2] = {barrel->snapZone1.get(), barrel->snapZone2.get()};
  GunMagazine* shells[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(wells[i], nullptr);
    EXPECT_TRUE(wells[i]->snapped);
    shells[i] = wells[i]->mag.get();
    ASSERT_NE(shells[i], nullptr);
    EXPECT_EQ(shells[i]->rounds, 1);
  }
  EXPECT_NE(shells[0], shells[1]);
  EXPECT_EQ(t.gun->magizine.get(), barrel->virtualMag.get());
  EXPECT_TRUE(t.gun->bulletIn);
  EXPECT_EQ(barrel->virtualMag->rounds, 1);
  t.run(1.0);
  EXPECT_LT(std::abs(barrels->localEulerAngles().x), 1.0f) << "held shut";

  // One shot, then the holding hand's eject button.
  t.gun->RequestShot();
  t.run(0.1);
  EXPECT_TRUE(t.gun->bulletIn) << "the second shell is chambered";
  EXPECT_EQ(barrel->virtualMag->rounds, 0);
  t.gun->magDrop = true;
  t.run(0.5);
  EXPECT_FALSE(barrel->snapped);
  EXPECT_FALSE(t.gun->bulletIn);
  float open = barrels->localEulerAngles().x;
  EXPECT_GT(open, 20.0f) << "the barrel drops open";
  EXPECT_LT(open, 91.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(wells[i]->taken);
    EXPECT_EQ(shells[i]->transform().parent(), nullptr) << "shell " << i + 1 << " thrown out";
    EXPECT_EQ(shells[i]->rounds, i == 0 ? 0 : 1) << "the fired shell is spent, the unfired one stays live";
  }
}
