// `zov save show` and `zov save write`.
#include "game/NrbfWriter.h"
#include "game/SaveCommand.h"
#include "tests/game/TempDir.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the `show` and `write` subcommands in-process through runSaveCommand, with string streams
// in place of stdin, stdout and stderr, and checks the exit status, both outputs and the files on
// disk. Files encoded with NrbfWriter serve as input for `show` and as the expected bytes for
// `write`. The fixture gives each test its own temporary folder, so names such as out.zov can be
// reused between tests. Refused input is expected to end with status 2 and a message on stderr.
struct Outcome {
  int status;
  std::string out, err;
};

Outcome run(const std::vector<std::string>& args, const std::string& stdinText = "") {
  std::istringstream in(stdinText);
  std::ostringstream out, err;
  const int status = runSaveCommand(args, in, out, err);
  return {status, out.str(), err.str()};
}

// The first newline must also be the last character: "a\n" passes because find gives 1 and the
// size is 2, while "a\nb\n" gives 1 against 3 and fails. Empty text is rejected first, because
// back() on it would be undefined.
bool oneLine(const std::string& s) { return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1; }

class SaveCommand : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return (dir_ / name).string(); }
  const testsupport::TempDir dir_{"game_cli"};
};

}  // namespace

TEST_F(SaveCommand, ShowPrintsTheContainerAsJson) {
  gametest::writeBytes(dir_ / "a.zov", NrbfWriter::write(SaveDataContainer::withDefaults()));
  Outcome r = run({"show", path("a.zov")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole text is compared, so key order, spacing and the final newline are fixed too. The
  // height must print in its short float form; 1.8f widened to double would read 1.7999999523.
  EXPECT_EQ(r.out,
            "{\"playerInformation\": {\"playerHeight\": 1.8, \"snapTurn\": true, \"rotationSpeed\": 0.45, \"inventory\": null}, "
            "\"progress\": {\"level\": 0, \"levelCount\": 5}}\n");
  EXPECT_EQ(r.err, "");

  // Reverses the nulls of the first file: the inventory is present and progress is absent. The
  // three ids differ, so swapped fields would show.
  SaveDataContainer c = SaveDataContainer::withDefaults();
  c.playerInformation->inventory = std::make_shared<Inventory>(Inventory{2, -1, 7});
  c.progress.reset();
  gametest::writeBytes(dir_ / "b.zov", NrbfWriter::write(c));
  r = run({"show", path("b.zov")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "{\"playerInformation\": {\"playerHeight\": 1.8, \"snapTurn\": true, \"rotationSpeed\": 0.45, "
            "\"inventory\": {\"secondaryID\": 2, \"primary1ID\": -1, \"primary2ID\": 7}}, \"progress\": null}\n");

  gametest::writeBytes(dir_ / "c.zov", NrbfWriter::write(SaveDataContainer{}));
  EXPECT_EQ(run({"show", path("c.zov")}).out, "{\"playerInformation\": null, \"progress\": null}\n");
}

TEST_F(SaveCommand, ShowRefusesMissingAndInvalidFiles) {
  gametest::writeText(dir_ / "junk.zov", "junk");
  auto truncated = NrbfWriter::write(SaveDataContainer::withDefaults());
  // Half of a valid file keeps its beginning, so the reader recognises the format and then runs
  // out of data; junk.zov already fails at the recognition.
  truncated.resize(truncated.size() / 2);
  gametest::writeBytes(dir_ / "cut.zov", truncated);
  struct Case {
    std::vector<std::string> args;
    const char* expect;
  };
  const Case cases[] = {
      {{"show", path("none.zov")}, "file not found"},
      {{"show", path("junk.zov")}, "not a serialisation stream"},
      {{"show", path("cut.zov")}, "truncated stream"},
      {{"show", dir_.string()}, "not a regular file"},
      {{"show"}, "usage: zov save"},
      {{}, "usage: zov save"},
      {{"list", "x"}, "usage: zov save"},
      {{"show", ""}, "usage: zov save"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.expect;
    EXPECT_EQ(r.out, "") << c.expect;
    EXPECT_TRUE(oneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
  }
}

TEST_F(SaveCommand, WriteThenShowRoundTrips) {
  // Spelled exactly as `show` prints it, so the output can be compared with this text plus a
  // newline. Most values differ from the defaults (1.65 against 1.8, level 2 against 0), so losing
  // one of them on the way would show.
  const std::string json =
      "{\"playerInformation\": {\"playerHeight\": 1.65, \"snapTurn\": false, \"rotationSpeed\": 0.3, "
      "\"inventory\": {\"secondaryID\": 4, \"primary1ID\": 9, \"primary2ID\": -1}}, \"progress\": {\"level\": 2, \"levelCount\": 5}}";
  gametest::writeText(dir_ / "in.json", json);
  Outcome w = run({"write", path("out.zov"), path("in.json")});
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(w.out, "");
  Outcome s = run({"show", path("out.zov")});
  EXPECT_EQ(s.out, json + "\n");

  // From stdin, with every field left out: the records' defaults, no inventory.
  ASSERT_EQ(run({"write", path("d.zov"), "-"}, "{}").status, 0);
  EXPECT_EQ(gametest::readBytes(dir_ / "d.zov"), NrbfWriter::write(SaveDataContainer::withDefaults()));
  // An empty inventory object creates an inventory with its ids at -1, whereas leaving the key out
  // gives null. An explicit null for progress drops the record instead of filling in defaults.
  ASSERT_EQ(run({"write", path("e.zov"), "-"}, R"({"playerInformation": {"inventory": {}}, "progress": null})").status, 0);
  EXPECT_EQ(run({"show", path("e.zov")}).out,
            "{\"playerInformation\": {\"playerHeight\": 1.8, \"snapTurn\": true, \"rotationSpeed\": 0.45, "
            "\"inventory\": {\"secondaryID\": -1, \"primary1ID\": -1, \"primary2ID\": -1}}, \"progress\": null}\n");
  // 3.0 has no fractional part and is accepted as the integer 3, while 1.5 is refused in the bad
  // JSON cases. The omitted levelCount takes its default of 5.
  ASSERT_EQ(run({"write", path("f.zov"), "-"}, R"({"playerInformation": null, "progress": {"level": 3.0}})").status, 0);
  EXPECT_EQ(run({"show", path("f.zov")}).out, "{\"playerInformation\": null, \"progress\": {\"level\": 3, \"levelCount\": 5}}\n");
}

TEST_F(SaveCommand, WriteReplacesAnExistingFile) {
  gametest::writeText(dir_ / "out.zov", "old contents");
  ASSERT_EQ(run({"write", path("out.zov"), "-"}, R"({"progress": {"level": 1}})").status, 0);
  SaveDataContainer c = SaveDataContainer::withDefaults();
  c.progress->level = 1;
  EXPECT_EQ(gametest::readBytes(dir_ / "out.zov"), NrbfWriter::write(c));
  EXPECT_FALSE(fs::exists(dir_ / "out.zov.tmp"));
}

TEST_F(SaveCommand, BadJsonIsAnErrorAndWritesNothing) {
  struct Case {
    const char* json;
    const char* expect;
  };
  // The integer range rows sit one past the 32-bit signed limits, and 1e39 exceeds the float
  // maximum of about 3.4e38. Messages name a field by its dotted path, and keys are
  // case-sensitive, so snapturn is unknown although snapTurn exists.
  const Case cases[] = {
      {"", "malformed JSON"},
      {"{\"progress\": {\"level\": 1}", "malformed JSON"},
      {"{} {}", "malformed JSON"},
      {"[1, 2]", "expected a JSON object, got an array"},
      {"{\"progress\": [1]}", "progress: expected an object or null, got an array"},
      {"{\"playerInformation\": {\"playerHeight\": \"tall\"}}", "playerInformation.playerHeight: expected a number, got a string"},
      {"{\"playerInformation\": {\"snapTurn\": 1}}", "playerInformation.snapTurn: expected true or false, got a number"},
      {"{\"playerInformation\": {\"playerHeight\": 1e39}}", "playerInformation.playerHeight: 1e+39 is out of range"},
      {"{\"progress\": {\"level\": 1.5}}", "progress.level: expected an integer, got a number"},
      {"{\"progress\": {\"level\": 2147483648}}", "progress.level: 2147483648 is out of range"},
      {"{\"progress\": {\"levelCount\": -2147483649}}", "progress.levelCount: -2147483649 is out of range"},
      {"{\"progress\": {\"level\": null}}", "progress.level: expected an integer, got null"},
      {"{\"playerInformation\": {\"inventory\": {\"secondaryID\": true}}}", "playerInformation.inventory.secondaryID: expected an integer, got a boolean"},
      {"{\"playerInformation\": {\"inventory\": 5}}", "playerInformation.inventory: expected an object or null, got a number"},
      {"{\"playerInformation\": {\"snapturn\": false}}", "playerInformation.snapturn: unknown field"},
      {"{\"extra\": 1}", "extra: unknown field"},
  };
  for (const Case& c : cases) {
    Outcome r = run({"write", path("out.zov"), "-"}, c.json);
    EXPECT_EQ(r.status, 2) << c.json;
    EXPECT_TRUE(oneLine(r.err)) << r.err;
    EXPECT_NE(r.err.find(c.expect), std::string::npos) << c.json << " -> " << r.err;
    // The test does not create out.zov itself, so its mere existence means that a rejected
    // document reached the disk.
    EXPECT_FALSE(fs::exists(dir_ / "out.zov")) << c.json;
  }
  Outcome r = run({"write", path("out.zov"), path("missing.json")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("missing.json: cannot open"), std::string::npos) << r.err;
  // 1048577 spaces, one byte over 1 MiB. Blank input is also malformed JSON, so the "larger than"
  // text shows that the size check answered and not the parser.
  r = run({"write", path("out.zov"), "-"}, std::string((1u << 20) + 1, ' '));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("larger than"), std::string::npos) << r.err;
  r = run({"write", path("out.zov")});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(dir_ / "out.zov"));
  // Missing parent folders are not created for the output, even when the JSON is valid.
  r = run({"write", (dir_ / "no" / "such" / "dir" / "out.zov").string(), "-"}, "{}");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot create"), std::string::npos) << r.err;
}
