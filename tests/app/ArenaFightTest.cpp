// The arena's fight timeline played through the game: the player takes the pistol from the
// table beside the start, shoots the brawler that comes out of the pit, then the gunman that
// stands off and fires at them, and lives through it.
#include "app/GameSetup.h"

#include "engine/assets/SceneManager.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/xr/ScriptedXRDevice.h"
#include "engine/xr/Timeline.h"
#include "interaction/ZovGrabInteractable.h"
#include "npc/BaseGameLogic.h"
#include "npc/EnemyNPCLogic.h"
#include "npc/NPCLogik.h"
#include "npc/ZombieNPCLogik.h"
#include "player/PlayerStatus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace engine;

namespace {

bool registered(const BaseGameLogic& registry, const GameObject& character) {
  for (const Team& t : registry.teams)
    for (const auto& c : t.npcs)
      if (c && &c->gameObject() == &character) return true;
  return false;
}

TEST(ArenaFight, ThePlayerShootsTheBrawlerAndTheGunmanAndLives) {
  Timeline timeline;
  std::string error;
  ASSERT_TRUE(timeline.loadFile(zovapp::findContentDir() / "timelines/arena-fight.json", error)) << error;
  const double duration = timeline.duration();
  World world;
  zovapp::GameSetupOptions options;
  options.dataDir = fs::temp_directory_path() / ("zov_arena_fight_" + std::to_string(getpid()));
  fs::remove_all(options.dataDir);
  fs::create_directories(options.dataDir);
  options.device = std::make_unique<ScriptedXRDevice>(std::move(timeline));
  ASSERT_TRUE(zovapp::setUpGameWorld(world, std::move(options)));
  ASSERT_TRUE(SceneManager::get(world)->loadSceneNow(6));

  GameObject* player = world.scene().findWithTag("Player");
  GameObject* brawler = world.scene().find("Kinds/PitBrawler");
  GameObject* gunman = world.scene().find("Kinds/PitGunman");
  GameObject* zombie = world.scene().find("Kinds/PitZombie");
  GameObject* pistol = world.scene().find("Pistol");
  GameObject* data = world.scene().findWithTag("GameData");
  ASSERT_TRUE(player && brawler && gunman && zombie && pistol && data);
  auto* status = player->getComponent<PlayerStatus>();
  auto* brawlerBrain = brawler->getComponent<NPCLogik>();
  auto* gunmanBrain = gunman->getComponent<EnemyNPCLogic>();
  auto* grab = pistol->getComponent<ZovGrabInteractable>();
  auto* registry = data->getComponent<BaseGameLogic>();
  ASSERT_TRUE(status && brawlerBrain && gunmanBrain && grab && registry);

  float lowest = status->health;
  bool gunmanFired = false;
  float counter = gunmanBrain->shootingCounter;
  const int frames = static_cast<int>((duration + 0.5) * 90);
  for (int i = 0; i < frames; ++i) {
    world.frame(1.0f / 90.0f);
    lowest = std::min(lowest, status->health);
    gunmanFired = gunmanFired || gunmanBrain->shootingCounter < counter;
    counter = gunmanBrain->shootingCounter;
  }

  // The player holds the pistol and is alive, though the gunman fired at them.
  EXPECT_TRUE(grab->rightGrabbed) << "the pistol is still in the right hand";
  EXPECT_GT(status->health, 0.0f);
  EXPECT_FALSE(status->loading) << "no reload after a death";
  EXPECT_TRUE(gunmanFired);
  EXPECT_LT(lowest, 100.0f) << "its shots reached the player";
  // Both attackers died of their wounds (health spent, not a fall) and left the registry; the
  // zombie in the pit never saw the player and lives on.
  for (const BaseNPCLogic* dead : {static_cast<const BaseNPCLogic*>(brawlerBrain), static_cast<const BaseNPCLogic*>(gunmanBrain)}) {
    SCOPED_TRACE(dead->gameObject().name());
    EXPECT_FALSE(dead->status.alive);
    EXPECT_LE(dead->status.health, 0.0f) << "shot";
    EXPECT_FALSE(registered(*registry, dead->gameObject()));
  }
  EXPECT_EQ(gunmanBrain->gun.get(), nullptr) << "the dead gunman let its pistol go";
  EXPECT_TRUE(zombie->getComponent<ZombieNPCLogik>()->status.alive);
  EXPECT_TRUE(registered(*registry, *zombie));
  for (const auto& e : world.log().entries())
    if (e.level == LogLevel::Error) {
      EXPECT_EQ(e.text, "File not found.");
    }
  fs::remove_all(fs::temp_directory_path() / ("zov_arena_fight_" + std::to_string(getpid())));
}

}  // namespace
