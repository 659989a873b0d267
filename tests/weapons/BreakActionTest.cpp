// The break-action barrel over its two chambers: locking counts the live shells into the gun,
// opening throws the shells out marked by what was fired, and no round is made or lost.
#include "GunWorld.h"

#include "engine/physics/HingeJoint.h"
#include "weapons/MagazineSnapZone.h"
#include "weapons/RechargeBarrel.h"

#include <string>

using namespace guntest;

namespace {

// Given to the gun and to each shell, so their ids match.
constexpr int kShotgunID = 7;
// Spent is a shell that is present with 0 rounds; Absent means no shell object at all.
enum class Shell { Live, Spent, Absent };
const char* name(Shell s) { return s == Shell::Live ? "live" : s == Shell::Spent ? "spent" : "absent"; }

// shell stays null for an absent shell. It is kept after the shell is thrown out, so tests can
// still inspect it.
struct Chamber {
  MagazineSnapZone* well = nullptr;
  Transform* seat = nullptr;
  GunMagazine* shell = nullptr;
};

// A bench shotgun at (0, 1, 0) facing +z: a barrel on a hinge about the gun's x axis and two
// chambers side by side (wells of the gun, seats facing forward).
struct ShotgunWorld : GunWorld {
  GunRig rig;
  GameObject* barrelObject = nullptr;
  Chamber chambers[2];

  ShotgunWorld() {
    rig = benchGun({0, 1, 0}, -1);
    rig.gun->weaponID = kShotgunID;
    engine::Scene& s = world.scene();
    barrelObject = &s.createObject("Barrels", &rig.object->transform());
    barrelObject->transform().setLocalPosition({0, 0.03f, 0.25f});  // clear of the chambers
    // Reaches from z = 0.1 to 0.4 on the gun, while the chambers end at z = 0.
    barrelObject->addComponent<engine::BoxCollider>().setSize({0.05f, 0.025f, 0.3f});
    auto& body = barrelObject->addComponent<Rigidbody>();
    body.setMass(0.5f);
    auto& hinge = barrelObject->addComponent<engine::HingeJoint>();
    hinge.setConnectedBody(rig.body);
    hinge.setAxis({1, 0, 0});
    hinge.useLimits = true;
    for (int i = 0; i < 2; ++i) {
      GameObject& w = s.createObject("Chamber" + std::to_string(i + 1), &rig.object->transform());
      w.transform().setLocalPosition({i == 0 ? -0.012f : 0.012f, 0.03f, -0.05f});
      auto& volume = w.addComponent<engine::BoxCollider>();
      // 2 cm wide at 1.2 cm either side of the middle, the volumes leave a 4 mm gap, so a seated
      // shell 1.8 cm thick overlaps only its own chamber.
      volume.setSize({0.02f, 0.02f, 0.1f});
      volume.setIsTrigger(true);
      chambers[i].seat = &s.createObject("Seat", &w.transform()).transform();
      chambers[i].well = &w.addComponent<MagazineSnapZone>();
      chambers[i].well->targetPos = chambers[i].seat;
      chambers[i].well->notZAxis = true;
    }
    run(0.3);  // past the wells' start-up wait
  }

  // A shell dropped straight into chamber i (seated the frame it is taken in).
  void load(int i, Shell kind) {
    if (kind == Shell::Absent) return;
    engine::Scene& s = world.scene();
    GameObject& g = s.createObject("Shell");
    // Starts half a metre above the seat and spends one step there, so the later move is a real
    // entry into the chamber's trigger.
    g.transform().setPositionAndRotation(chambers[i].seat->position() + Vec3{0, 0.5f, 0}, chambers[i].seat->rotation());
    GameObject& body = s.createObject("Case", &g.transform());
    body.addComponent<engine::CapsuleCollider>().setRadius(0.009f);
    body.getComponent<engine::CapsuleCollider>()->setHeight(0.07f);
    body.getComponent<engine::CapsuleCollider>()->setDirection(2);
    // Without gravity the shell stays where it is put until the chamber takes it.
    g.addComponent<Rigidbody>().setUseGravity(false);
    g.addComponent<ZovGrabInteractable>();
    auto& shell = g.addComponent<GunMagazine>();
    shell.weaponID = kShotgunID;
    shell.maxRoudns = 1;
    shell.rounds = kind == Shell::Live ? 1 : 0;
    chambers[i].shell = &shell;
    step();
    g.transform().setPosition(chambers[i].seat->position());
    step(3);
  }

  // Counts by the shells' own rounds, wherever they lie, so it works both before locking and after
  // they are thrown out.
  int liveShells() const {
    int n = 0;
    for (const Chamber& c : chambers) n += c.shell && c.shell->rounds > 0;
    return n;
  }
};

}  // namespace

// Runs all 27 combinations of two shell kinds and zero to two shots, each in a new world.
TEST(RechargeBarrel, OpeningMarksOnlyTheFiredShellsSpentAndKeepsTheChamberedRound) {
  const Shell kinds[] = {Shell::Live, Shell::Spent, Shell::Absent};
  for (Shell first : kinds)
    for (Shell second : kinds)
      for (int shots : {0, 1, 2}) {
        SCOPED_TRACE(std::string(name(first)) + "/" + name(second) + ", shots " + std::to_string(shots));
        ShotgunWorld w;
        w.load(0, first);
        w.load(1, second);
        for (int i = 0; i < 2; ++i)
          if (w.chambers[i].shell) {
            ASSERT_TRUE(w.chambers[i].well->snapped) << "chamber " << i + 1;
          }
        // Counted before the barrel exists, so the expected numbers come from the shells alone.
        const int loaded = w.liveShells();
        auto& barrel = w.barrelObject->addComponent<RechargeBarrel>();
        barrel.gun = w.rig.gun;
        barrel.snapZone1 = w.chambers[0].well;
        barrel.snapZone2 = w.chambers[1].well;
        w.step(2);
        ASSERT_TRUE(barrel.snapped) << "a shut barrel locks on its second frame";
        EXPECT_EQ(w.rig.gun->magizine.get(), barrel.virtualMag.get());
        EXPECT_EQ(w.rig.gun->bulletIn, loaded > 0);
        // One live round goes to the chamber and the rest to the virtual magazine: two loaded give
        // bulletIn and 1, one gives bulletIn and 0. With none, max keeps the count from becoming
        // -1.
        EXPECT_EQ(barrel.virtualMag->rounds, std::max(loaded - 1, 0));
        EXPECT_EQ(w.voices(kClickClip), 0);

        for (int i = 0; i < shots; ++i) {
          w.rig.gun->RequestShot();
          w.step(2);
        }
        // One live shell and two pulls give one shot and one click.
        const int fired = std::min(shots, loaded);
        EXPECT_EQ(w.voices(kShotClip), fired);
        // With nothing loaded and two pulls, both are dry, yet a single click is expected.
        EXPECT_EQ(w.voices(kClickClip), shots > loaded ? 1 : 0) << "a dry pull clicks once";

        // Asks the barrel to open. The request must be used up within the one step, as the flag is
        // checked to be false again.
        w.rig.gun->magDrop = true;
        w.step();
        EXPECT_FALSE(barrel.snapped);
        EXPECT_FALSE(w.rig.gun->magDrop);
        EXPECT_FALSE(w.rig.gun->bulletIn) << "an open gun has nothing chambered";
        for (const Chamber& c : w.chambers) {
          // Holds for chambers that were empty from the start as well.
          EXPECT_FALSE(c.well->taken);
          if (c.shell) {
            EXPECT_EQ(c.shell->transform().parent(), nullptr) << "thrown out";
            EXPECT_FALSE(c.shell->gameObject().getComponent<Rigidbody>()->isKinematic());
          }
        }
        // Rounds conserved: the live shells are those loaded less those fired, and chamber 1
        // fires first.
        EXPECT_EQ(w.liveShells(), loaded - fired);
        // Replays the firing order to find which shells must be spent. Live/live with one shot
        // empties chamber 1 and leaves 1 round in chamber 2. In spent/live the spent shell uses up
        // no shot, so chamber 2 is the one emptied.
        int toFire = fired;
        for (const Chamber& c : w.chambers) {
          if (!c.shell) continue;
          // An absent first shell cannot match here, because null shells were skipped above.
          const bool wasLive = c.shell == w.chambers[0].shell ? first == Shell::Live : second == Shell::Live;
          const bool firedHere = wasLive && toFire > 0;
          if (firedHere) --toFire;
          EXPECT_EQ(c.shell->rounds, wasLive && !firedHere ? 1 : 0);
        }
        // Unfired live shells may be lying about by now, but the shot count must not rise.
        w.rig.gun->RequestShot();
        w.step(2);
        EXPECT_EQ(w.voices(kShotClip), fired) << "nothing fires while open";
      }
}

TEST(RechargeBarrel, LocksAgainOnlyAfterASecondAndCountsTheNewShells) {
  ShotgunWorld w;
  auto& barrel = w.barrelObject->addComponent<RechargeBarrel>();
  barrel.gun = w.rig.gun;
  barrel.snapZone1 = w.chambers[0].well;
  barrel.snapZone2 = w.chambers[1].well;
  // Locks with both chambers empty, so any round found later must come from the shells loaded
  // after opening.
  w.step(2);
  ASSERT_TRUE(barrel.snapped);
  EXPECT_FALSE(w.rig.gun->bulletIn) << "shut empty";
  w.rig.gun->magDrop = true;
  w.step();
  ASSERT_FALSE(barrel.snapped);
  // Together with the eight steps of the two loads this is meant to stay under the second during
  // which the barrel may not lock.
  w.run(0.3);
  w.load(0, Shell::Live);
  w.load(1, Shell::Live);
  EXPECT_FALSE(barrel.snapped) << "not within a second of opening";
  EXPECT_FALSE(w.rig.gun->bulletIn);
  // The barrel is held shut by hand until it locks.
  ASSERT_TRUE(w.runUntil(
      [&] {
        // The condition also acts: it turns the barrel back on every check, because the hinge
        // would otherwise let it swing away.
        w.barrelObject->transform().setLocalRotation(Quat::identity());
        return barrel.snapped;
      },
      1.0));
  EXPECT_TRUE(w.rig.gun->bulletIn);
  // Two live shells: one is chambered, 2 - 1 = 1 remains. The count from the empty lock must not
  // survive.
  EXPECT_EQ(barrel.virtualMag->rounds, 1);
  EXPECT_EQ(w.rig.gun->magizine.get(), barrel.virtualMag.get());
}
