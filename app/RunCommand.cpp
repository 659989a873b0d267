#include "app/RunCommand.h"

#include "app/GameSetup.h"
#include "app/Report.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>

namespace zovapp {

namespace {

bool parseU64(const std::string& s, uint64_t& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// "Type,Type" -> the component type names, each one the registry knows.
bool splitTypeList(const std::string& list, const engine::ComponentRegistry& registry, std::vector<std::string>& out,
                   std::ostream& err) {
  size_t start = 0;
  while (start <= list.size()) {
    const size_t comma = std::min(list.find(',', start), list.size());
    const std::string type = list.substr(start, comma - start);
    if (!registry.has(type)) {
      err << "zov run: --report-fields: unknown component type \"" << type << "\"\n";
      return false;
    }
    if (std::find(out.begin(), out.end(), type) == out.end()) out.push_back(type);
    start = comma + 1;
  }
  return true;
}

}  // namespace

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const ScreenshotFn& screenshot) {
  std::string scene, script, report, reportFields, dataDir, contentDir, png;
  long steps = -1, fps = 90;
  uint64_t seed = 1;
  bool quiet = false, overview = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--scene" && value(scene)) continue;
    if (a == "--script" && value(script)) continue;
    if (a == "--report" && value(report)) continue;
    if (a == "--report-fields" && value(reportFields)) continue;
    if (a == "--data-dir" && value(dataDir)) continue;
    if (a == "--content" && value(contentDir)) continue;
    if (a == "--screenshot" && value(png)) continue;
    if (a == "--view" && value(v) && (v == "head" || v == "overview")) {
      overview = v == "overview";
      continue;
    }
    if (a == "--steps" && value(v) && parseWholeNumber(v, steps) && steps >= 0) continue;
    if (a == "--fps" && value(v) && parseWholeNumber(v, fps) && fps > 0 && fps <= 1000) continue;
    if (a == "--seed" && value(v) && parseU64(v, seed)) continue;
    if (a == "--quiet") {
      quiet = true;
      continue;
    }
    err << "zov run: bad or incomplete option \"" << a << "\" (see zov --help)\n";
    return 2;
  }
  if (scene.empty()) {
    err << "zov run: --scene <index|file> is required\n";
    return 2;
  }
  if (!reportFields.empty() && report.empty()) {
    err << "zov run: --report-fields needs --report\n";
    return 2;
  }
  if (!png.empty() && !screenshot) {
    err << "zov run: this build cannot take screenshots\n";
    return 2;
  }

  engine::Timeline timeline;
  if (!script.empty()) {
    std::string error;
    if (!timeline.loadFile(script, error)) {
      err << "zov run: " << error << "\n";
      return 2;
    }
  }
  const double scriptEnd = timeline.duration();
  auto device = std::make_unique<engine::ScriptedXRDevice>(std::move(timeline));

  engine::World world;
  printLogTo(world, out, err, quiet);
  GameSetupOptions options;
  options.contentDir = contentDir;
  options.dataDir = dataDir;
  options.seed = seed;
  options.device = std::move(device);
  setUpGameWorld(world, std::move(options));
  std::vector<std::string> fieldTypes;
  if (!reportFields.empty() && !splitTypeList(reportFields, engine::Assets::get(world)->registry(), fieldTypes, err))
    return 2;

  const bool loaded = loadSceneArgument(world, scene);
  if (!loaded) {
    err << "zov run: cannot load scene \"" << scene << "\"\n";
    return 2;
  }

  if (steps < 0) steps = script.empty() ? fps : static_cast<long>(std::ceil((scriptEnd + 0.5) * static_cast<double>(fps)));
  const float frameTime = 1.0f / static_cast<float>(fps);
  for (long i = 0; i < steps; ++i) world.frame(frameTime);

  if (!png.empty()) {
    std::string error;
    if (!screenshot(world, overview, png, 1280, 720, error)) {
      err << "zov run: screenshot failed: " << error << "\n";
      return 2;
    }
  }
  if (!report.empty()) {
    std::ofstream f(report, std::ios::binary | std::ios::trunc);
    f << buildReport(world, steps, fieldTypes);
    if (!f) {
      err << "zov run: cannot write report \"" << report << "\"\n";
      return 2;
    }
  }
  return 0;
}

}  // namespace zovapp
