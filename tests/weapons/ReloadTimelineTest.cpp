// The reload demo (content/timelines/reload.json) played through the game in the range: the
// right hand takes the pistol, drops its magazine with the eject button, the left hand takes a
// full magazine from the table and pushes it into the well until it seats, racks the charging
// handle and the pistol fires at the dummy.
#include "RangeGame.h"

#include "interaction/ZovIKZone.h"
#include "npc/CommonNPCTriggers.h"
#include "weapons/MagazineSnapZone.h"
#include "weapons/RechargeBarrel.h"
#include "weapons/RechargingHandle.h"

using namespace guntest;

TEST(ReloadTimeline, ThePlayerDropsTheMagazineInsertsAFullOneRacksAndFires) {
  RangeGame r;
  std::string error;
  ASSERT_TRUE(r.build("reload.json", error)) << error;
  GameObject* pistol = r.find("Guns/Pistol");
  GameObject* spare = r.find("Spares/PistolMagazine1");
  GameObject* dummy = r.find("Lane/Dummy");
  ASSERT_TRUE(pistol && spare && dummy);
  Gun* gun = pistol->getComponent<Gun>();
  auto* well = pistol->transform().find("MagazineWell")->gameObject().getComponent<MagazineSnapZone>();
  auto* handle = pistol->transform().find("ChargingHandle")->gameObject().getComponent<RechargingHandle>();
  auto* npc = dummy->getComponent<CommonNPCTriggers>();
  ASSERT_TRUE(gun && well && handle && npc);
  int dummyShots = 0;
  npc->OnNPCShot.add([&] { ++dummyShots; });
  r.runUntil(0.1);
  GunMagazine* first = gun->magizine.get();
  GunMagazine* full = spare->getComponent<GunMagazine>();
  ASSERT_TRUE(first && full);
  ASSERT_TRUE(well->snapped);
  const int rounds = first->rounds;
  EXPECT_EQ(full->rounds, rounds) << "the spare is as full as the gun's own";

  r.runUntil(3.2);
  ASSERT_TRUE(gun->triggerZone->selectedRight) << "the right hand holds the pistol";
  ASSERT_TRUE(gun->bulletIn);

  // Eject: the magazine drops free of the gun and lands on the floor; the round in the
  // chamber stays.
  r.runUntil(3.6);
  EXPECT_EQ(gun->magizine.get(), nullptr);
  EXPECT_FALSE(well->taken || well->snapped);
  EXPECT_EQ(first->transform().parent(), nullptr);
  EXPECT_FALSE(first->gameObject().getComponent<Rigidbody>()->isKinematic());
  EXPECT_NE(first->gameObject().getComponent<ZovGrabInteractable>(), nullptr) << "grabbable again";
  EXPECT_TRUE(gun->bulletIn);

  // The left hand takes the full magazine and pushes it home: the frame it seats, the hand
  // that held it lets go and it clicks once.
  const int clicksBefore = r.voices("click");
  bool heldOnTheRail = false, seated = false;
  r.runUntil(7.0, [&] {
    if (seated) return;
    auto* grab = spare->getComponent<ZovGrabInteractable>();
    if (!well->snapped) {
      if (well->mag.get() == full && grab && grab->isSelected && grab->leftGrabbed) heldOnTheRail = true;
      return;
    }
    seated = true;
    EXPECT_EQ(grab, nullptr) << "the grab is gone with the seating";
    EXPECT_EQ(spare->transform().parent(), &pistol->transform());
    EXPECT_TRUE(spare->getComponent<Rigidbody>()->isKinematic());
    EXPECT_LT((spare->transform().position() - well->targetPos->position()).magnitude(), 1e-4f);
    EXPECT_EQ(gun->magizine.get(), full);
    EXPECT_EQ(full->rounds, rounds) << "seating chambers nothing";
    EXPECT_EQ(r.voices("click") - clicksBefore, 1);
  });
  EXPECT_TRUE(heldOnTheRail) << "the left hand held the magazine on the rail";
  ASSERT_TRUE(seated);
  EXPECT_TRUE(gun->triggerZone->selectedRight) << "the right hand kept the pistol";

  // The left hand racks the handle: the chambered round flies out and the next comes up.
  float pulled = 0;
  r.runUntil(9.2, [&] {
    pulled = std::max(pulled, (handle->localStartPos - handle->transform().localPosition()).magnitude());
  });
  EXPECT_GT(pulled, handle->max) << "a full stroke";
  EXPECT_TRUE(handle->atRest) << "the spring returned it";
  EXPECT_EQ(full->rounds, rounds - 1);
  EXPECT_TRUE(gun->bulletIn);
  EXPECT_NE(r.find("Cartridge"), nullptr) << "the live round thrown out";
  EXPECT_EQ(r.voices("click") - clicksBefore, 1) << "no more clicks";

  // Aimed at the dummy, one shot.
  const int shotsBefore = r.voices("gunshot");
  r.runUntil(11.5);
  EXPECT_EQ(r.voices("gunshot") - shotsBefore, 1);
  EXPECT_EQ(dummyShots, 1) << "the shot hits the dummy";
  EXPECT_EQ(full->rounds, rounds - 2);
  EXPECT_TRUE(gun->bulletIn);
  EXPECT_EQ(gun->magizine.get(), full);
  EXPECT_TRUE(well->snapped);
  // The dropped magazine lies on the floor, its rounds all there.
  EXPECT_LT(first->transform().position().y, 0.1f);
  EXPECT_EQ(first->rounds, rounds);
  EXPECT_FALSE(first->taken);
}

// The break-action as a player works it (content/timelines/shotgun.json): the right hand takes
// the shotgun and opens it with the eject button, both shells fly out; the left hand takes two
// shells from the table and pushes them into the open chambers; the gun tipped muzzle-down
// swings the barrel shut and it locks; levelled, it fires twice, and opened again it throws
// out the two spent shells.
TEST(ShotgunTimeline, ThePlayerOpensReloadsTwoShellsClosesAndFiresTwice) {
  RangeGame r;
  std::string error;
  ASSERT_TRUE(r.build("shotgun.json", error)) << error;
  GameObject* shotgun = r.find("Guns/Shotgun");
  ASSERT_NE(shotgun, nullptr);
  Gun* gun = shotgun->getComponent<Gun>();
  auto* barrel = shotgun->transform().find("Barrels")->gameObject().getComponent<RechargeBarrel>();
  ASSERT_TRUE(gun && barrel);
  r.runUntil(0.1);
  MagazineSnapZone* chambers[2] = {barrel->snapZone1.get(), barrel->snapZone2.get()};
  GunMagazine* loaded[2] = {};
  GunMagazine* spares[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(chambers[i], nullptr);
    loaded[i] = chambers[i]->mag.get();
    GameObject* s = r.find("Spares/ShotgunShell" + std::to_string(i + 1));
    ASSERT_TRUE(loaded[i] && s);
    spares[i] = s->getComponent<GunMagazine>();
  }

  r.runUntil(3.2);
  ASSERT_TRUE(gun->triggerZone->selectedRight) << "the right hand holds the shotgun";
  EXPECT_TRUE(barrel->snapped);
  EXPECT_TRUE(gun->bulletIn);
  EXPECT_EQ(gun->magizine.get(), barrel->virtualMag.get());

  // Opened: nothing chambered, both shells out, still live (none was fired).
  r.runUntil(4.0);
  EXPECT_FALSE(barrel->snapped);
  EXPECT_FALSE(gun->bulletIn);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(chambers[i]->taken);
    EXPECT_EQ(loaded[i]->transform().parent(), nullptr);
    EXPECT_EQ(loaded[i]->rounds, 1);
  }

  // Two fresh shells pushed in by hand: each seats in its own chamber with a click.
  const int clicks = r.voices("click");
  r.runUntil(12.2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(chambers[i]->snapped);
    EXPECT_EQ(chambers[i]->mag.get(), spares[i]);
    EXPECT_EQ(spares[i]->gameObject().getComponent<ZovGrabInteractable>(), nullptr) << "the hand let go";
  }
  EXPECT_EQ(r.voices("click") - clicks, 2);
  EXPECT_FALSE(barrel->snapped) << "still open";
  EXPECT_FALSE(gun->bulletIn);

  // Tipped muzzle-down, the barrel swings shut and locks: the first shell is chambered.
  r.runUntil(14.4);
  EXPECT_TRUE(barrel->snapped);
  EXPECT_EQ(r.voices("click") - clicks, 3) << "the lock clicks";
  EXPECT_TRUE(gun->bulletIn);
  EXPECT_EQ(gun->magizine.get(), barrel->virtualMag.get());
  EXPECT_EQ(barrel->virtualMag->rounds, 1);

  // Two trigger pulls, two shots, and the gun is empty.
  const int shots = r.voices("gunshot");
  r.runUntil(16.5);
  EXPECT_EQ(r.voices("gunshot") - shots, 2);
  EXPECT_FALSE(gun->bulletIn);
  EXPECT_EQ(barrel->virtualMag->rounds, 0);

  // Opened again: out come the two spent shells; the first pair, never fired, stays live.
  r.runUntil(17.8);
  EXPECT_FALSE(barrel->snapped);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spares[i]->transform().parent(), nullptr);
    EXPECT_EQ(spares[i]->rounds, 0);
    EXPECT_EQ(loaded[i]->rounds, 1);
  }
}
