#include "app/GameSetup.h"

#include "content/HumanoidAssets.h"
#include "content/HumanoidComponents.h"
#include "core/CoreComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"
#include "engine/navigation/NavigationComponents.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Application.h"
#include "engine/xr/XRSystem.h"
#include "game/GameComponents.h"
#include "game/flow/GameFlowComponents.h"
#include "interaction/InteractionComponents.h"
#include "vehicles/VehicleComponents.h"
#include "player/PlayerComponents.h"
#include "player/PlayerLayers.h"

#include <charconv>
#include <cstdlib>
#include <ostream>
#include <system_error>

namespace zovapp {

namespace fs = std::filesystem;

fs::path findContentDir() {
  if (const char* env = std::getenv("ZOV_CONTENT_DIR"); env && *env) return fs::path(env);
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (int i = 0; !ec && i < 8 && !dir.empty(); ++i) {
    if (fs::exists(dir / "content" / "scenes.json", ec)) return dir / "content";
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return fs::current_path(ec) / "content";
}

bool setUpGameWorld(engine::World& w, GameSetupOptions options) {
  const fs::path content = options.contentDir.empty() ? findContentDir() : options.contentDir;
  w.random().setSeed(options.seed);
  w.time().setFixedDeltaTime(options.physicsStep);

  // Systems run their frame hooks in this order: input first, scene loads last.
  auto device = options.device ? std::move(options.device) : std::make_unique<engine::ScriptedXRDevice>();
  w.addSystem<engine::XRSystem>(w, std::move(device));
  engine::Application& app = w.addSystem<engine::Application>();
  if (!options.dataDir.empty()) app.setDataDirOverride(options.dataDir);
  configurePlayerLayers(w.addSystem<engine::PhysicsWorld>(w));
  registerHumanoidAssets(engine::AnimationSystem::of(w).assets());
  w.addSystem<engine::NavigationSystem>(w);
  engine::Assets& assets = w.addSystem<engine::Assets>(w, content);
  engine::ComponentRegistry& r = assets.registry();
  engine::registerPhysicsComponents(r);
  engine::registerAnimationComponents(r);
  engine::registerNavigationComponents(r);
  engine::registerRenderComponents(r);
  registerCoreComponents(r);
  registerPlayerComponents(r);
  registerInteractionComponents(r);
  registerVehicleComponents(r);
  registerGameComponents(r);
  registerGameFlowComponents(r);
  registerHumanoidComponents(r);

  std::vector<std::string> scenes;
  std::string error;
  const bool listed = engine::SceneManager::readSceneList(content / "scenes.json", scenes, error);
  if (!listed) w.log().error(error);
  w.addSystem<engine::SceneManager>(w, scenes);
  return listed;
}

bool parseWholeNumber(const std::string& s, long& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

void printLogTo(engine::World& w, std::ostream& out, std::ostream& err, bool quiet) {
  w.log().setSink([&out, &err, quiet](const engine::LogEntry& e) {
    if (quiet) return;
    if (e.level == engine::LogLevel::Error)
      err << "error: " << e.text << "\n";
    else
      out << e.text << "\n";
  });
}

bool loadSceneArgument(engine::World& w, const std::string& scene) {
  engine::SceneManager* sm = engine::SceneManager::get(w);
  if (!sm) return false;
  long index = -1;
  return parseWholeNumber(scene, index) ? sm->loadSceneNow(static_cast<int>(index)) : sm->loadSceneFileNow(scene);
}

}  // namespace zovapp
