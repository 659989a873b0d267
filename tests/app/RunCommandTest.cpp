// `zov run` end to end: the shipped test room and demo timeline through the command line code,
// read back from the JSON report as an outside checker would.
#include "app/RunCommand.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct RunResult {
  int code = -1;
  std::string out, err;
  json report;
};

// A folder of the test's own, removed when the returned TempDir goes.
testsupport::TempDir scratch(const std::string& name) { return testsupport::TempDir("app_" + name); }

bool has(const std::vector<std::string>& args, const std::string& option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

// Runs `zov run` with a report and a data folder in dir, unless args name their own.
RunResult run(std::vector<std::string> args, const fs::path& dir) {
  RunResult r;
  const fs::path report = dir / "report.json";
  fs::remove(report);
  // In front, so that a case may end on an option that lacks its value.
  if (!has(args, "--report")) args.insert(args.begin(), {"--report", report.string()});
  if (!has(args, "--data-dir")) args.insert(args.begin(), {"--data-dir", (dir / "data").string()});
  std::ostringstream out, err;
  r.code = zovapp::runCommand(args, out, err);
  r.out = out.str();
  r.err = err.str();
  if (std::ifstream f(report); f) r.report = json::parse(f, nullptr, false);
  return r;
}

const json* object(const json& report, const std::string& path) {
  for (const json& o : report["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

float at(const json& o, const char* key, int i) { return o[key][i].get<float>(); }

}  // namespace

TEST(RunCommand, DemoThrowsTheBoxAndLiftsTheRig) {
  const testsupport::TempDir dir = scratch("demo");
  const RunResult r = run({"--scene", "0", "--script", "content/timelines/demo.json", "--quiet"}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(r.report.is_object());
  EXPECT_EQ(r.report["steps"], 1571) << "16.95 s of script plus half a second at 90 fps";
  EXPECT_EQ(r.report["physicsSteps"], 1571) << "steps shrink with the time scale, one per frame";
  // The last second points the right controller at the menu's "Half speed" button and pulls
  // the trigger at 16.95 s: the half second after it passes at half speed.
  EXPECT_NEAR(r.report["time"].get<double>(), 16.95 + 0.5 * (1571.0 / 90 - 16.95), 0.02);
  for (const json& o : r.report["objects"])
    for (const char* key : {"name", "path", "tag", "position", "rotation", "velocity", "angularVelocity"})
      EXPECT_TRUE(o.contains(key)) << key;
  // A first run has no save file yet: that one error line is expected.
  for (const json& l : r.report["log"]) {
    if (l["text"] != "File not found.") {
      EXPECT_NE(l["level"], "error") << l["text"];
    }
  }

  const json* box = object(r.report, "Props/Box");
  const json* rig = object(r.report, "Player");
  ASSERT_NE(box, nullptr);
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ((*rig)["tag"], "Player");
  // The box started on the table at (-0.3, 0.83, 0.65) and was thrown beyond it.
  EXPECT_GT(at(*box, "position", 2), 1.5f);
  EXPECT_LT(at(*box, "position", 1), 0.5f) << "it landed on the floor";
  EXPECT_GT(at(*rig, "position", 1), 0.2f) << "climbing the bar lifted the rig";
  EXPECT_GT(at(*rig, "position", 0), 0.4f) << "the prelude strafed the rig to the right";
  // The prelude's snap turn left (40.5 degrees with the saved default 0.45) stays in the pose.
  const float qy = at(*rig, "rotation", 1), qw = at(*rig, "rotation", 3);
  EXPECT_NEAR(2.0f * std::atan2(qy, qw) * 57.29578f, -40.5f, 1.0f);
}

TEST(RunCommand, SameRunTwiceGivesTheSameReport) {
  const RunResult a = run({"--scene", "0", "--script", "content/timelines/demo.json", "--steps", "900", "--quiet"}, scratch("a").path());
  const RunResult b = run({"--scene", "0", "--script", "content/timelines/demo.json", "--steps", "900", "--quiet"}, scratch("b").path());
  ASSERT_EQ(a.code, 0);
  EXPECT_EQ(a.report.dump(), b.report.dump());
}

TEST(RunCommand, BadInvocationsExitTwoWithOneLine) {
  const testsupport::TempDir dir = scratch("bad");
  std::ofstream(dir / "bad.json") << R"({"keys": [{"t": 0, "left": {"grip": "yes"}}]})";
  std::ofstream(dir / "syntax.json") << "{\"keys\": [\n  {\"t\": 0},\n  {\"t\": 1 \"left\": {}}]}";
  std::ofstream(dir / "far.json") << R"({"keys": [{"t": 0}, {"t": 1e300}]})";
  std::ofstream(dir / "empty.json") << R"({"objects": []})";
  std::ofstream(dir / "mass.json") << R"({"objects": [{"name": "A", "components": [{"type": "Rigidbody", "mass": 1e400}]}]})";
  std::ofstream(dir / "light.json") << R"({"objects": [{"name": "A", "components": [{"type": "Rigidbody", "mass": -2}]}]})";
  std::ofstream(dir / "ball.json") << R"({"objects": [{"name": "A", "components": [{"type": "SphereCollider", "radius": 0}]}]})";
  std::ofstream(dir / "layer.json") << R"({"objects": [{"name": "A", "layer": 4294967296}]})";
  // Fields that size the work of every step or frame: refused at load, not run for ever.
  const auto one = [&dir](const std::string& file, const std::string& component) {
    std::ofstream(dir / file) << R"({"objects": [{"name": "A", "components": [)" + component + "]}]}";
  };
  one("iterations.json", R"({"type": "Rigidbody", "solverIterations": 2e9})");
  one("velocity.json", R"({"type": "Rigidbody", "solverVelocityIterations": 0})");
  one("particles.json", R"({"type": "ParticleSystem", "maxParticles": 100001})");
  one("burst.json", R"({"type": "ParticleSystem", "burstCount": -1})");
  one("rate.json", R"({"type": "ParticleSystem", "emissionRate": -5})");
  std::string points = "[0, 0, 0]";
  for (int i = 1; i <= 4096; ++i) points += ", [" + std::to_string(i) + ", 0, 0]";
  one("hull.json", R"({"type": "MeshCollider", "vertices": [)" + points + "]}");
  std::string deep = R"({"objects": [)";
  for (int i = 0; i < 20000; ++i) deep += R"({"children": [)";
  for (int i = 0; i < 20000; ++i) deep += "]}";
  std::ofstream(dir / "deep.json") << deep + "]}";
  std::ofstream(dir / "file") << "not a folder";
  fs::create_directories(dir / "folder");
  const std::string d = dir.string();
  // The shipped rig with a read-out of its controller set as if it were a setting.
  std::ofstream(dir / "state.json") << R"({"objects": [{"name": "Player", "template": "PlayerRig",
      "components": [{"type": "PlayerController", "torqueFactor": 50, "isGrounded": true}]}]})";
  struct Case {
    std::vector<std::string> args;
    std::string expect;
    int code = 2;
  };
  const Case cases[] = {
      {{}, "--scene"},
      {{"--scene", "0", "--steps", "-3"}, "--steps"},
      {{"--scene", "0", "--fps", "0"}, "--fps"},
      {{"--scene", "0", "--frobnicate"}, "--frobnicate"},
      {{"--scene", "42"}, "cannot load scene"},
      {{"--scene", (dir / "missing.json").string()}, "cannot load scene"},
      {{"--scene", "0", "--script", (dir / "bad.json").string()}, "grip"},
      {{"--scene", (dir / "state.json").string()}, "state.json: objects[0] (Player).components[0] (PlayerController).isGrounded: run-time state"},
      {{"--scene", "0", "--screenshot", (dir / "x.png").string()}, "screenshot"},
      // Options: ranges in the words, both spellings, nothing wraps.
      {{"--scene", "0", "--fps", "0"}, "--fps must be a whole number 1..1000, got \"0\""},
      {{"--scene", "0", "--fps=1001"}, "--fps must be a whole number 1..1000, got \"1001\""},
      {{"--scene", "0", "--steps", "100000001"}, "--steps must be a whole number 0..100000000"},
      {{"--scene", "0", "--seed", "18446744073709551616"}, "--seed must be a whole number 0..18446744073709551615"},
      {{"--scene", "0", "--view=side"}, "--view must be one of head|overview, got \"side\""},
      {{"--scene", "0", "--quiet=yes"}, "--quiet takes no value"},
      {{"--scene", "0", "--steps"}, "--steps needs a value"},
      {{"--scene", "0", "stray"}, "unexpected argument \"stray\""},
      {{"--scene", "4294967296"}, "cannot load scene \"4294967296\": a build index must be 0.."},
      {{"--scene=1000"}, "a build index must be 0.."},
      // Outputs and the data folder are checked before the run.
      {{"--scene", "0", "--report", d + "/missing/report.json"}, "--report " + d + "/missing/report.json: cannot be written"},
      {{"--scene", "0", "--report", d + "/folder"}, "is a directory"},
      {{"--scene", "0", "--data-dir", d + "/file/save"}, "cannot create data folder " + d + "/file/save"},
      // Files: overflow, wrap, depth and nonsense values name the file and the field.
      {{"--scene", d + "/mass.json"}, "mass.json: malformed JSON (line 1, column 73, after \"mass\": number 1e400 is out of range)"},
      {{"--scene", d + "/deep.json"}, "deep.json: malformed JSON (nested deeper than 512 arrays and objects"},
      {{"--scene", d + "/light.json"}, "light.json: objects[0] (A).components[0] (Rigidbody).mass: must be > 0 kg, got -2"},
      {{"--scene", d + "/ball.json"}, "(SphereCollider).radius: must be > 0 m, got 0"},
      {{"--scene", d + "/layer.json"}, "layer: expected an integer 0..31, got 4294967296"},
      {{"--scene", d + "/iterations.json"}, "iterations.json: objects[0] (A).components[0] (Rigidbody).solverIterations: must be 1..255, got 2000000000"},
      {{"--scene", d + "/velocity.json"}, "(Rigidbody).solverVelocityIterations: must be 1..255, got 0"},
      {{"--scene", d + "/particles.json"}, "particles.json: objects[0] (A).components[0] (ParticleSystem).maxParticles: must be 0..100000, got 100001"},
      {{"--scene", d + "/burst.json"}, "(ParticleSystem).burstCount: must be 0..100000, got -1"},
      {{"--scene", d + "/rate.json"}, "(ParticleSystem).emissionRate: must be >= 0 per second, got -5"},
      {{"--scene", d + "/hull.json"}, "hull.json: objects[0] (A).components[0] (MeshCollider).vertices: at most 4096 points, got 4097"},
      {{"--scene", "0", "--script", d + "/syntax.json"}, "syntax.json: timeline: malformed JSON (line 3, column 16"},
      // A timeline ending in the far future runs one hour of game time, not forever.
      {{"--scene", d + "/empty.json", "--script", d + "/far.json", "--fps", "1"},
       "the timeline runs to 1e+300 s; running one hour of game time (3600 steps at 1 fps)", 0},
      {{"--scene", "0", "--report-fields", "PlayerController,Nope"}, "unknown component type \"Nope\""},
      {{"--scene", "0", "--report-fields", "PlayerController,"}, "unknown component type \"\""},
      {{"--scene", "0", "--report-fields", "Transform"}, "unknown component type \"Transform\""},
  };
  for (const Case& c : cases) {
    const RunResult r = run(c.args, dir.path());
    EXPECT_EQ(r.code, c.code) << c.expect;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << "err: " << r.err << "\nwanted: " << c.expect;
    if (c.code == 0) {
      EXPECT_EQ(r.report["steps"], 3600);
    } else {
      // A refused run leaves no report behind, not even an empty one from the pre-run check.
      EXPECT_FALSE(fs::exists(dir / "report.json")) << c.expect;
    }
  }
}

TEST(RunCommand, EveryCommandPrintsItsOwnUsage) {
  std::ostringstream out, err;
  EXPECT_EQ(zovapp::runCommand({"--help"}, out, err), 0);
  EXPECT_EQ(out.str().rfind("usage: zov run --scene <index|file>", 0), 0u) << out.str();
  for (const char* option : {"--steps N", "--fps N", "--seed N", "--shuffle-seed N", "--quiet", "--summary"})
    EXPECT_NE(out.str().find(option), std::string::npos) << option;
  EXPECT_TRUE(err.str().empty());
}

TEST(RunCommand, DataDirWinsOverTheEnvironment) {
  const testsupport::TempDir dir = scratch("datadir");
  ::setenv("ZOV_DATA_DIR", (dir / "env").string().c_str(), 1);
  const RunResult r = run({"--scene", "0", "--quiet", "--steps", "2", "--data-dir", (dir / "cli").string()}, dir.path());
  ::unsetenv("ZOV_DATA_DIR");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "cli" / "container.zov"));
  EXPECT_FALSE(fs::exists(dir / "env"));
}

// A save the game cannot write (something that is not a file holds the lock's name) does not
// stop the run, but the run does not pass for a clean one: its report is written, it exits 1.
TEST(RunCommand, AFailedSaveMakesTheRunExitOne) {
  const testsupport::TempDir dir = scratch("failedsave");
  fs::create_directories(dir / "data" / "container.zov.lock");
  const RunResult r = run({"--scene", "0", "--quiet", "--steps", "2"}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("zov run: 1 save failed during the run (see the log)"), std::string::npos) << r.err;
  EXPECT_EQ(r.report["steps"], 2);
  EXPECT_FALSE(fs::exists(dir / "data" / "container.zov"));
  bool logged = false;
  for (const json& line : r.report["log"]) logged |= line["text"].get<std::string>().rfind("Save failed: ", 0) == 0;
  EXPECT_TRUE(logged);
  // The same folder, usable again: a clean run.
  fs::remove(dir / "data" / "container.zov.lock");
  EXPECT_EQ(run({"--scene", "0", "--quiet", "--steps", "2"}, dir.path()).code, 0);
}

TEST(RunCommand, SummaryOfTheDemoFromAFreshDataFolder) {
  const testsupport::TempDir dir = scratch("summary");
  const std::string report = (dir / "demo-report.json").string();
  const RunResult r = run({"--scene", "0", "--script", "content/timelines/demo.json", "--quiet", "--summary", "--report", report}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string expected[] = {
      "summary: 17.2 s of game time\n",  // the last half second after the menu press runs at half speed
      "summary: the player walked 0.59 m and turned 40 degrees left\n",
      "summary: the right hand grabbed Box at 6.0 s and let go at 9.3 s (passed to the left hand)\n",
      "summary: the left hand grabbed Box at 9.3 s and let go at 10.7 s; it flew ",
      "summary: both hands climbed on ClimbBar at 13.2 s and still hold it\n",
      "summary: the player climbed 0.3",
      "summary: report written to " + report + "\n",
      "summary: \"File not found.\" above: there was no save yet, a new one was written to " +
          (dir / "data" / "container.zov").string() + "\n",
  };
  for (const std::string& line : expected) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin:\n" << r.out;
  // The second run finds the save: no explanation, and the report is the same as without --summary.
  const RunResult again = run({"--scene", "0", "--script", "content/timelines/demo.json", "--quiet", "--summary"}, dir.path());
  const RunResult plain = run({"--scene", "0", "--script", "content/timelines/demo.json", "--quiet"}, dir.path());
  EXPECT_EQ(again.out.find("File not found."), std::string::npos) << again.out;
  EXPECT_EQ(again.report.dump(), plain.report.dump());
}

TEST(RunCommand, ReportFieldsListSettingsAndStateOfTheNamedTypes) {
  const std::vector<std::string> demo = {"--scene", "0", "--script", "content/timelines/demo.json", "--quiet"};
  std::vector<std::string> withFields = demo;
  withFields.insert(withFields.end(), {"--report-fields", "ZovGrabInteractable,PlayerController,GameData"});
  const RunResult plain = run(demo, scratch("fields_plain").path());
  const RunResult r = run(withFields, scratch("fields").path());
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(plain.code, 0) << plain.err;

  // The bodies' entries are those of a plain report, in the same order; the components ride on top.
  json bodies = json::array();
  for (json o : r.report["objects"])
    if (o.contains("velocity")) {
      o.erase("components");
      bodies.push_back(std::move(o));
    }
  EXPECT_EQ(bodies, plain.report["objects"]);

  const json* rig = object(r.report, "Player");
  ASSERT_NE(rig, nullptr);
  ASSERT_TRUE((*rig)["components"].contains("PlayerController"));
  const json& pc = (*rig)["components"]["PlayerController"];
  EXPECT_EQ(pc["torqueFactor"], 5) << "the rig template's setting";
  EXPECT_EQ(pc["snapStep"], 0.45) << "replaced by the saved rotation speed, rounded like the report";
  EXPECT_EQ(pc["direction"], "Player/Direction") << "references as object paths";
  EXPECT_EQ(pc["vrInput"], "Player") << "a reference found at run time";
  EXPECT_EQ(pc["cJointL"], nullptr) << "an unset reference";
  EXPECT_TRUE(pc["highSolver"].is_array());
  EXPECT_TRUE(pc.contains("isGrounded"));
  EXPECT_FALSE(pc.contains("type"));
  EXPECT_FALSE((*rig)["components"].contains("ZovGrabInteractable")) << "only the object's own components";

  // The demo ends hanging from the climbing bar with both hands.
  const json* bar = object(r.report, "Props/ClimbBar");
  ASSERT_NE(bar, nullptr);
  const json& grab = (*bar)["components"]["ZovGrabInteractable"];
  EXPECT_EQ(grab["climbable"], true);
  EXPECT_EQ(grab["leftGrabbed"], true);
  EXPECT_EQ(grab["rightGrabbed"], true);
  EXPECT_EQ(grab["leftAttach"], "Props/ClimbBar/leftAttach") << "an object made at run time";
  EXPECT_TRUE(grab["OnSelectEnter"].is_array()) << "event lists as their bindings";

  // The game data has no body: listed for its component, without velocities.
  const json* data = object(r.report, "GameData");
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->contains("velocity"));
  const json& gd = (*data)["components"]["GameData"];
  EXPECT_EQ(gd["firstLoad"], false);
  EXPECT_EQ(gd["fpsSet"], true);
  EXPECT_EQ(gd["fpsSetting"], "FPS90") << "an enum by name: matched to the run's 90 frames per second";
  EXPECT_EQ(gd["playerInfo"]["rotationSpeed"], 0.45) << "nested records as objects";
}
