/*
 * Assembles an engine world for a command and holds the checks made around it. setUpGameWorld
 * finds the content folder, adds the systems in hook order, fills the component registry and hands
 * the scene list to the SceneManager. loadSceneArgument and usableDataFolder look up systems that
 * set-up added, so they come after it; printLogTo can be called earlier, to show what set-up logs.
 * Functions with an error parameter return false on failure and put the reason there for the
 * caller to print.
 */
#include "app/GameSetup.h"

#include "content/HumanoidAssets.h"
#include "content/HumanoidComponents.h"
#include "content/ProceduralSounds.h"
#include "core/CoreComponents.h"
#include "engine/animation/AnimationComponents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioSystem.h"
#include "engine/destruction/DestructionComponents.h"
#include "engine/navigation/NavigationComponents.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/RenderComponents.h"
#include "engine/runtime/Application.h"
#include "engine/ui/UIComponents.h"
#include "engine/ui/UISystem.h"
#include "engine/xr/XRSystem.h"
#include "game/GameComponents.h"
#include "game/flow/GameFlowComponents.h"
#include "interaction/InteractionComponents.h"
#include "npc/NPCComponents.h"
#include "npc/NPCDamageComponents.h"
#include "ragdoll/CharacterLayers.h"
#include "ragdoll/NPCBodyComponents.h"
#include "player/FallLimit.h"
#include "vehicles/VehicleComponents.h"
#include "weapons/WeaponComponents.h"
#include "player/PlayerComponents.h"
#include "player/PlayerLayers.h"
#include "ragdoll/ActiveRagdollComponents.h"
#include "sandbox/SandboxComponents.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdlib>
#include <ostream>
#include <system_error>

namespace zovapp {

namespace fs = std::filesystem;

// The executable's own folder is tried first, then its parents, eight folders at most: for
// /opt/zov/bin/zov that is /opt/zov/bin/content, then /opt/zov/content. An empty ZOV_CONTENT_DIR
// counts as unset. Neither the variable's folder nor the last fallback is checked here; a wrong
// one shows up when scenes.json is read.
fs::path findContentDir() {
  if (const char* env = std::getenv("ZOV_CONTENT_DIR"); env && *env) return fs::path(env);
  std::error_code ec;
  fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
  for (int i = 0; !ec && i < 8 && !dir.empty(); ++i) {
    if (fs::exists(dir / "content" / "scenes.json", ec)) return dir / "content";
    // The root folder is its own parent, so going on would only test it again.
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
  engine::PhysicsWorld& physics = w.addSystem<engine::PhysicsWorld>(w);
  configurePlayerLayers(physics);
  configureCharacterLayers(physics);
  registerHumanoidAssets(engine::AnimationSystem::of(w).assets());
  w.addSystem<engine::NavigationSystem>(w);
  // Silent until a viewer installs an output backend; the state is the same either way.
  registerProceduralSounds(w.addSystem<engine::AudioSystem>(w).assets());
  w.addSystem<engine::MeshLibrary>();
  w.addSystem<engine::UISystem>(w);
  engine::Assets& assets = w.addSystem<engine::Assets>(w, content);
  // The registry has to be complete before a scene is loaded or a type name from the command line
  // is looked up in it.
  engine::ComponentRegistry& r = assets.registry();
  engine::registerPhysicsComponents(r);
  engine::registerAnimationComponents(r);
  engine::registerNavigationComponents(r);
  engine::registerAudioComponents(r);
  engine::registerRenderComponents(r);
  engine::registerUIComponents(r);
  engine::registerDestructionComponents(r);
  registerCoreComponents(r);
  registerPlayerComponents(r);
  registerInteractionComponents(r);
  registerNPCBodyComponents(r);
  registerNPCDamageComponents(r);
  registerActiveRagdollComponents(r);
  registerNPCComponents(r);
  registerWeaponComponents(r);
  registerVehicleComponents(r);
  registerSandboxComponents(r);
  registerGameComponents(r);
  registerGameFlowComponents(r);
  registerHumanoidComponents(r);

  std::vector<std::string> scenes;
  std::string error;
  int first = 0;
  const bool listed = engine::SceneManager::readSceneList(content / "scenes.json", scenes, error, &first);
  // A failed read does not stop the set-up: the remaining systems are still added before false is
  // returned.
  if (!listed) w.log().error(error);
  w.addSystem<engine::SceneManager>(w, scenes, first);
  // Navigation meshes are baked as scenes load, never inside a frame.
  engine::NavigationSystem::of(w).followScenes();
  w.addSystem<FallLimit>(w);  // after the physics step, and follows the scene loads
  return listed;
}

// std::from_chars takes no leading space or plus sign but does accept a minus, so callers check
// the range. "12x" stops at the x and fails the end test, yet has already stored 12: use out only
// after true.
bool parseWholeNumber(const std::string& s, long& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// The sink holds out and err by reference, so both must outlive its use. With quiet set, error
// lines are dropped too and beforeLine is not run.
void printLogTo(engine::World& w, std::ostream& out, std::ostream& err, bool quiet, std::function<void()> beforeLine) {
  w.log().setSink([&out, &err, quiet, beforeLine = std::move(beforeLine)](const engine::LogEntry& e) {
    if (quiet) return;
    if (beforeLine) beforeLine();
    if (e.level == engine::LogLevel::Error)
      err << "error: " << e.text << "\n";
    else
      out << e.text << "\n";
  });
}

bool loadSceneArgument(engine::World& w, const std::string& scene, std::string& error) {
  engine::SceneManager* sm = engine::SceneManager::get(w);
  if (!sm) {
    error = "no scene list";
    return false;
  }
  // Only pure digits make a build index; "-1" or "./12" goes to the file loader. The empty string
  // needs its own test because all_of is true for an empty range.
  const bool digits = !scene.empty() && std::all_of(scene.begin(), scene.end(), [](char c) { return c >= '0' && c <= '9'; });
  // The loader logs why a scene failed; that line goes into the error too (--quiet hides the log).
  const size_t logged = w.log().entries().size();
  // Walks back from the newest entry and stops at those present before the load, so an older error
  // is never blamed. With logged at 5 and 8 entries now, it looks at entries 7, 6 and 5.
  auto reason = [&w, logged]() -> std::string {
    const auto& entries = w.log().entries();
    for (size_t i = entries.size(); i > logged && i <= entries.size(); --i)
      if (entries[i - 1].level == engine::LogLevel::Error) return ": " + entries[i - 1].text;
    return {};
  };
  if (digits) {
    long index = -1;
    const int count = sm->sceneCount();
    // With only digits in the text, the parse can fail only by overflow. The bound is tested on
    // the long, before the cast to int, so 4294967296 is refused and cannot wrap to scene 0.
    if (!parseWholeNumber(scene, index) || index >= count) {
      error = "cannot load scene \"" + scene + "\": a build index must be " +
              (count > 0 ? "0.." + std::to_string(count - 1) : std::string("listed")) + " (content/scenes.json lists " +
              std::to_string(count) + (count == 1 ? " scene)" : " scenes)");
      return false;
    }
    if (sm->loadSceneNow(static_cast<int>(index))) return true;
  } else if (sm->loadSceneFileNow(scene)) {
    return true;
  }
  error = "cannot load scene \"" + scene + "\"" + reason();
  return false;
}

bool probeWritable(const std::string& path, bool& created, std::string& error) {
  created = false;
  std::error_code ec;
  // Looked up before the open, because O_CREAT makes a missing file and the difference would be
  // gone afterwards.
  const bool existed = fs::exists(path, ec);
  if (existed && fs::is_directory(path, ec)) {
    error = path + ": is a directory";
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path + ": cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  ::close(fd);
  created = !existed;
  return true;
}

bool usableDataFolder(engine::World& w, fs::path& dir, std::string& error) {
  engine::Application* app = engine::Application::get(w);
  if (!app) {
    error = "no application system";
    return false;
  }
  if (!app->ensurePersistentDataPath(dir, error)) return false;
  // Creating a file in a folder takes both write and search permission on it.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    error = "data folder " + dir.string() + " cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

}  // namespace zovapp
