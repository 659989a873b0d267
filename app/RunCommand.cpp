/*
 * Carries out the headless run command from its argument words to its exit code. runCommand parses
 * into RunOptions, probes the output paths, reads the timeline, builds the world, checks the data
 * folder, loads the scene, steps the frames and then writes picture, report and summary in that
 * order. Failures return 2 and leave through the destructors, which remove output files that the
 * probe created and nothing has kept; help and a finished run return 0.
 */
#include "app/RunCommand.h"

#include "app/GameSetup.h"
#include "app/OptionTable.h"
#include "app/ProgressLine.h"
#include "app/Report.h"
#include "app/RunSummary.h"
#include "engine/assets/Assets.h"
#include "engine/assets/SceneManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>

namespace zovapp {

namespace {

// stepsGiven and shuffle tell an absent option from one given as 0, which is a valid value for
// both. The -1 in steps is replaced before it is used.
struct RunOptions {
  std::string scene, script, report, reportFields, dataDir, contentDir, png, view = "head";
  int64_t steps = -1, fps = 90;
  uint64_t seed = 1, shuffleSeed = 0;
  bool stepsGiven = false, shuffle = false, quiet = false, summary = false;
};

// The table's closures write into o, so o must stay in place for as long as the table is used for
// parsing.
OptionTable runOptions(RunOptions& o) {
  OptionTable t("zov run", "--scene <index|file> [options]",
                "Runs a scene headless with a fixed frame time (1/fps s) for N frames, driving the XR\n"
                "device from the timeline, prints the log as it goes, and writes the JSON report and a\n"
                "picture of the last frame. On a terminal a long run shows a progress line on stderr.");
  t.text("scene", "<index|file>", o.scene, "build index in content/scenes.json, or a scene file (required)");
  t.integer("steps", "N", o.steps, 0, kMaxRunSteps,
            "frames to run (default: the script's length plus half a second, at most one\n"
            "hour of game time; a recorded script's frame count; without a script one second)",
            &o.stepsGiven);
  t.text("script", "timeline.json", o.script, "timeline of head and hand poses, buttons and axes");
  t.text("report", "out.json", o.report, "write the report there (checked writable before the run)");
  t.text("report-fields", "Type[,Type...]", o.reportFields,
         "add every field (settings and state) of the components of those types to the\n"
         "report, listing objects without a rigid body that carry one too (needs --report)");
  t.integer("fps", "N", o.fps, 1, 1000, "frames per second of the fixed frame time (default 90)");
  t.integer("seed", "N", o.seed, 0, UINT64_MAX,
            "seed of the game's random draws (spawn picks, random timings; default 1);\n"
            "physics and the timeline do not use it");
  t.integer("shuffle-seed", "N", o.shuffleSeed, 0, UINT64_MAX,
            "shuffle the order of components within each callback point by this seed\n"
            "(a check for hidden order dependence; default: creation order)",
            &o.shuffle);
  t.text("data-dir", "DIR", o.dataDir, "folder of the save file (wins over $ZOV_DATA_DIR)");
  t.text("content", "DIR", o.contentDir, "content folder (default: $ZOV_CONTENT_DIR, or the one shipped)");
  t.text("screenshot", "out.png", o.png, "save a 1280x720 picture of the last frame");
  t.choice("view", {"head", "overview"}, o.view, "where the picture looks from (default head)");
  t.flag("quiet", o.quiet, "print neither the log nor the progress line");
  t.flag("summary", o.summary, "print what the player did (walked, turned, grabbed, climbed) at the end");
  return t;
}

// "Type,Type" -> the component type names, each one the registry knows.
bool splitTypeList(const std::string& list, const engine::ComponentRegistry& registry, std::vector<std::string>& out,
                   std::ostream& err) {
  size_t start = 0;
  // With <=, a trailing comma still yields one more, empty name, which is looked up like the
  // others. "A,B" has size 3: start goes 0, 2, 4 and the loop ends. Repeated names are kept once.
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

// Removes an output file the pre-run check created when the run fails before writing it.
class ProbedOutput {
 public:
  bool probe(const std::string& path, std::string& error) {
    path_ = path;
    return probeWritable(path, created_, error);
  }
  // Called once the file has its real content; clearing created_ disarms the destructor. A file
  // that existed before the probe has created_ false from the start and is never removed.
  void keep() { created_ = false; }
  ~ProbedOutput() {
    if (created_) std::remove(path_.c_str());
  }

 private:
  std::string path_;
  bool created_ = false;
};

}  // namespace

std::string runUsage() {
  // The options object is only a target for the table's references and a source of nothing; no
  // words are parsed into it.
  RunOptions o;
  return runOptions(o).usage();
}

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const ScreenshotFn& screenshot, bool errIsTerminal) {
  RunOptions o;
  const OptionTable table = runOptions(o);
  std::string error;
  switch (table.parse(args, error)) {
    case OptionTable::Result::Help: out << table.usage(); return 0;
    case OptionTable::Result::Error: err << "zov run: " << error << "\n"; return 2;
    case OptionTable::Result::Ok: break;
  }
  if (o.scene.empty()) {
    err << "zov run: --scene <index|file> is required (see zov run --help)\n";
    return 2;
  }
  if (!o.reportFields.empty() && o.report.empty()) {
    err << "zov run: --report-fields needs --report\n";
    return 2;
  }
  if (!o.png.empty() && !screenshot) {
    err << "zov run: this build cannot take screenshots\n";
    return 2;
  }
  // Outputs are checked before the run, so a long run is not lost to a bad path at its end.
  ProbedOutput reportFile, pngFile;
  // The probe's error begins with the path, so the message reads "--report out.json: is a
  // directory".
  if (!o.report.empty() && !reportFile.probe(o.report, error)) {
    err << "zov run: --report " << error << "\n";
    return 2;
  }
  if (!o.png.empty() && !pngFile.probe(o.png, error)) {
    err << "zov run: --screenshot " << error << "\n";
    return 2;
  }

  engine::Timeline timeline;
  if (!o.script.empty() && !timeline.loadFile(o.script, error)) {
    err << "zov run: " << error << "\n";
    return 2;
  }
  // Duration and frame times are copied out here because the timeline is moved into the device
  // below.
  const double scriptEnd = timeline.duration();
  // A recorded session replays at the frame times it ran at; the frames after them use --fps.
  const std::vector<float> recordedFrameTimes = timeline.frameTimes();
  auto device = std::make_unique<engine::ScriptedXRDevice>(std::move(timeline));

  // Declared before the world because the log sink refers to it: locals are destroyed in reverse
  // order, so lines logged while the world goes away still find it. It stays empty until the frame
  // loop is about to start.
  std::optional<ProgressLine> progress;
  engine::World world;
  printLogTo(world, out, err, o.quiet, [&progress] {
    if (progress) progress->clear();
  });
  GameSetupOptions options;
  options.contentDir = o.contentDir;
  options.dataDir = o.dataDir;
  options.seed = o.seed;
  options.device = std::move(device);
  setUpGameWorld(world, std::move(options));
  if (o.shuffle) world.scene().setShuffleSeed(o.shuffleSeed);
  std::vector<std::string> fieldTypes;
  // Type names can be checked only now, since set-up fills the registry.
  if (!o.reportFields.empty() && !splitTypeList(o.reportFields, engine::Assets::get(world)->registry(), fieldTypes, err))
    return 2;

  // The game writes its save at start-up; without a usable folder it would only log an error
  // and carry on, and a run that cannot save is not the run the user asked for.
  std::filesystem::path dataDir;
  // The folder comes from the Application system, so this needs the finished set-up with its data
  // folder override.
  if (!usableDataFolder(world, dataDir, error)) {
    err << "zov run: " << error << " (the game keeps its save there; pass --data-dir DIR)\n";
    return 2;
  }

  if (!loadSceneArgument(world, o.scene, error)) {
    err << "zov run: " << error << "\n";
    return 2;
  }

  int64_t steps = o.steps;
  if (!o.stepsGiven) {
    const double fps = static_cast<double>(o.fps);
    // A script ending at 2 s at 90 fps gives ceil(2.5 * 90) = 225 frames. The cap applies to
    // recorded scripts too, and the comparison is made in double so that a very long timeline is
    // cut before the cast to int64_t.
    const double wanted = o.script.empty()                ? fps
                          : !recordedFrameTimes.empty() ? static_cast<double>(recordedFrameTimes.size())
                                                        : std::ceil((scriptEnd + 0.5) * fps);
    const double cap = kDefaultRunSeconds * fps;
    if (wanted > cap) {
      steps = static_cast<int64_t>(cap);
      char note[256];
      std::snprintf(note, sizeof note,
                    "zov run: the timeline runs to %g s; running one hour of game time (%lld steps at %lld fps); "
                    "pass --steps N (at most %lld) to run longer\n",
                    scriptEnd, static_cast<long long>(steps), static_cast<long long>(o.fps),
                    static_cast<long long>(kMaxRunSteps));
      err << note;
    } else {
      steps = static_cast<int64_t>(wanted);
    }
  }

  std::optional<RunSummary> summary;
  if (o.summary) summary.emplace(world);
  const float frameTime = 1.0f / static_cast<float>(o.fps);
  // Created after loading, so the steps per second and the time left do not count set-up time.
  if (errIsTerminal && !o.quiet) progress.emplace(err, steps, static_cast<double>(frameTime));
  for (int64_t i = 0; i < steps; ++i) {
    // Recorded times cover the first frames; a larger step count goes on at frameTime, a smaller
    // one replays only the start.
    world.frame(static_cast<size_t>(i) < recordedFrameTimes.size() ? recordedFrameTimes[static_cast<size_t>(i)]
                                                                    : frameTime);
    if (summary) summary->afterFrame();
    if (progress) progress->update(i + 1);
  }
  if (progress) progress->clear();

  if (!o.png.empty()) {
    if (!screenshot(world, o.view == "overview", o.png, 1280, 720, error)) {
      err << "zov run: screenshot failed: " << error << "\n";
      return 2;
    }
    // From here the picture stays, even when writing the report then fails.
    pngFile.keep();
  }
  if (!o.report.empty()) {
    // The probe left old content alone; truncation happens only here, so a run that failed earlier
    // keeps the previous report.
    std::ofstream f(o.report, std::ios::binary | std::ios::trunc);
    f << buildReport(world, static_cast<long>(steps), fieldTypes);
    if (!f) {
      err << "zov run: cannot write report \"" << o.report << "\"\n";
      return 2;
    }
    reportFile.keep();
  }
  // Printed to out even with --quiet, which covers only the log and the progress line.
  if (summary) out << summary->text(o.report, dataDir);
  return 0;
}

}  // namespace zovapp
