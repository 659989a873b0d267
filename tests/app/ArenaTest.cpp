// The arena through `zov run`, as an outside checker reads it: two teams of characters walk
// their lanes past each other; the one that walks at the player is struck by the player's hand
// as it comes into reach and pushed over, and lies dead, gone from the registry; the others
// walk on, registered by team. The same deaths and registry when the order of components within
// each callback point is shuffled.
#include "app/RunCommand.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Character {
  bool alive = false;
  int team = -1;
  int arrivals = 0;
  float x = 0, z = 0;
  float headHeight = 0;  // m, the physical head's
};

struct Outcome {
  std::map<std::string, Character> characters;         // by object path
  std::vector<std::vector<std::string>> registry;      // paths per team number
  std::vector<std::string> errors;
};

Outcome playArena(std::optional<uint64_t> shuffle) {
  const testsupport::TempDir dir("arena_test");  // a fresh save folder each run
  const fs::path report = dir / "report.json";
  std::vector<std::string> args = {"--scene", "6", "--script", "content/timelines/arena.json",
                                   "--report", report.string(), "--report-fields", "NPCPatrol,CommonNPCTriggers,BaseGameLogic",
                                   "--data-dir", (dir / "data").string(), "--quiet"};
  if (shuffle) args.insert(args.end(), {"--shuffle-seed", std::to_string(*shuffle)});
  std::ostringstream out, err;
  EXPECT_EQ(zovapp::runCommand(args, out, err), 0) << err.str();
  Outcome o;
  std::ifstream f(report);
  const json r = json::parse(f, nullptr, false);
  if (r.is_discarded()) {
    ADD_FAILURE() << "no report";
    return o;
  }
  for (const json& obj : r["objects"]) {
    const std::string path = obj["path"].get<std::string>();
    const std::string head = "/physical/Hips/Spine/Chest/UpperChest/Neck/Head";
    // The lane walkers are under "Characters"; the kinds in the pit are not part of this check.
    if (path.rfind("Characters/", 0) == 0 && path.size() > head.size() &&
        path.compare(path.size() - head.size(), head.size(), head) == 0)
      o.characters[path.substr(0, path.size() - head.size())].headHeight = obj["position"][1].get<float>();
    if (!obj.contains("components")) continue;
    const json& c = obj["components"];
    if (c.contains("NPCPatrol")) {
      Character& ch = o.characters[path];
      ch.alive = c["NPCPatrol"]["status"]["alive"].get<bool>();
      ch.arrivals = c["NPCPatrol"]["arrivals"].get<int>();
      ch.team = c["CommonNPCTriggers"]["teamID"].get<int>();
      ch.x = obj["position"][0].get<float>();
      ch.z = obj["position"][2].get<float>();
    }
    if (c.contains("BaseGameLogic"))
      for (const json& team : c["BaseGameLogic"]["teams"]) o.registry.push_back(team["npcs"].get<std::vector<std::string>>());
  }
  for (const json& l : r["log"])
    if (l["level"] == "error") o.errors.push_back(l["text"].get<std::string>());
  return o;
}

}  // namespace

TEST(Arena, WhileThePlayerShovesOneTheOthersWalkOnRegisteredByTeam) {
  const Outcome o = playArena(std::nullopt);
  // A fresh save folder has no save file yet: the game data logs that once and starts afresh.
  for (const std::string& e : o.errors)
    if (e != "File not found.") ADD_FAILURE() << "error logged: " << e;
  ASSERT_EQ(o.characters.size(), 6u);
  ASSERT_EQ(o.registry.size(), 2u);
  const std::string pushed = "Characters/BlueGuard";
  for (const auto& [path, c] : o.characters) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(c.team == 0 || c.team == 1);
    const auto& team = o.registry[static_cast<size_t>(c.team)];
    const bool registered = std::find(team.begin(), team.end(), path) != team.end();
    if (path == pushed) {
      EXPECT_FALSE(c.alive) << "the strike and the push fell it";
      EXPECT_FALSE(registered);
      EXPECT_LT(c.headHeight, 0.5f) << "lying on the floor";
    } else {
      EXPECT_TRUE(c.alive);
      EXPECT_TRUE(registered);
      EXPECT_GT(c.headHeight, 1.3f) << "standing";
    }
  }
  // The lane walkers crossed the middle of the arena, each from its own side.
  EXPECT_GT(o.characters.at("Characters/RedSouth").x, 0.0f);
  EXPECT_LT(o.characters.at("Characters/BlueSouth").x, 0.0f);
}

// The strike cuts the guard's strength and the push held on tips it past maxAngle whatever the
// order of components within a callback point; the first frames are bit-identical under
// shuffling (ArenaOrderTest), later ones differ in the last bits of the physics' sums.
TEST(Arena, ShuffledCallbackOrderGivesTheSameDeathsAndRegistry) {
  const Outcome plain = playArena(std::nullopt);
  EXPECT_FALSE(plain.characters.at("Characters/BlueGuard").alive) << "the shove fells the guard";
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Outcome shuffled = playArena(seed);
    EXPECT_EQ(shuffled.registry, plain.registry);
    ASSERT_EQ(shuffled.characters.size(), plain.characters.size());
    for (const auto& [path, c] : plain.characters) {
      SCOPED_TRACE(path);
      const Character& s = shuffled.characters.at(path);
      EXPECT_EQ(s.alive, c.alive);
      EXPECT_EQ(s.arrivals, c.arrivals);
      // Walking bodies drift apart with the order of float sums, by up to a patrol's arrival
      // distance (1 m); a lane's worth (4 m) would be a fault. Where a limp body comes to rest
      // after a fall is chaotic: only the living are compared.
      if (c.alive) {
        EXPECT_LT(std::hypot(s.x - c.x, s.z - c.z), 1.0f);
      }
    }
  }
}
