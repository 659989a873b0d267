/*
 * Works out which folder holds the user's persistent data and creates it on request.
 * persistentDataPath only computes a path, trying the override first and then environment
 * variables read through the env_ callback. ensurePersistentDataPath calls it, makes the folder
 * and reports failure as text. Nothing is cached, so a later override or a changed environment
 * shows up on the next call.
 */
#include "engine/runtime/Application.h"

#include "engine/runtime/World.h"

#include <cstdlib>
#include <system_error>

namespace engine {

namespace {
// Copies the text out of the environment block and keeps unset (nullopt) apart from set but empty.
std::optional<std::string> processEnv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}
}  // namespace

Application::Application() : env_(processEnv) {}
// An empty function falls back to the process environment, since calling an empty std::function
// would throw.
Application::Application(Environment env) : env_(env ? std::move(env) : Environment(processEnv)) {}

Application* Application::get(World& w) { return w.system<Application>(); }

const char* Application::deviceTypeName(DeviceType t) {
  switch (t) {
    case DeviceType::Handheld: return "Handheld";
    case DeviceType::Console: return "Console";
    case DeviceType::Desktop: return "Desktop";
    case DeviceType::Unknown: break;
  }
  return "Unknown";
}

std::filesystem::path Application::persistentDataPath() const {
  namespace fs = std::filesystem;
  auto nonEmpty = [this](const char* name) -> std::optional<std::string> {
    std::optional<std::string> v = env_(name);
    // An empty variable counts as unset, so the search moves on to the next rule.
    if (v && v->empty()) v.reset();
    return v;
  };
  std::error_code ec;
  // The command line names the folder for this one run, so it wins over the environment.
  if (!dataDirOverride_.empty()) {
    fs::path p = fs::absolute(dataDirOverride_, ec);
    // If the working directory cannot be applied, the path is used as given instead of failing
    // here.
    return ec ? dataDirOverride_ : p;
  }
  if (auto dir = nonEmpty("ZOV_DATA_DIR")) {
    fs::path p = fs::absolute(*dir, ec);
    return ec ? fs::path(*dir) : p;
  }
  // The base-directory convention ignores relative values.
  if (auto xdg = nonEmpty("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / "zov";
  // A relative HOME is skipped like a relative XDG_DATA_HOME, and the result is then the empty
  // path.
  if (auto home = nonEmpty("HOME"); home && fs::path(*home).is_absolute())
    return fs::path(*home) / ".local" / "share" / "zov";
  return {};
}

bool Application::ensurePersistentDataPath(std::filesystem::path& out, std::string& error) const {
  namespace fs = std::filesystem;
  const fs::path dir = persistentDataPath();
  if (dir.empty()) {
    error = "no persistent data folder: set ZOV_DATA_DIR, XDG_DATA_HOME or HOME";
    return false;
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  // Tests ec and not the return value, because create_directories also returns false when the
  // folder already exists.
  if (ec) {
    error = "cannot create data folder " + dir.string() + ": " + ec.message();
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    error = "data folder " + dir.string() + " is not a directory";
    return false;
  }
  // out is written only on success; on failure the caller's path keeps its old value.
  out = dir;
  return true;
}

}  // namespace engine
