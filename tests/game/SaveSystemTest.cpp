// The save file on disk: the data folder rules, replacing the file whole, and keeping an
// unreadable file instead of overwriting it.
#include "engine/runtime/Application.h"
#include "engine/runtime/World.h"
#include "game/NrbfWriter.h"
#include "game/SaveSystem.h"
#include "tests/game/TempDir.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using engine::Application;
namespace fs = std::filesystem;

namespace {

// Exercises saving at three levels. The Application tests check how the data folder is chosen from
// an injected environment lookup and when it is created. The SaveFiles tests put such an
// Application, pointed at a temporary folder, into a World and go mainly through SavePlayer and
// LoadPlayer, judging them by return value, log and bytes on disk. The SaveSystem tests call
// writeFile and readFile on a path directly and fork child processes to check locking and the
// cleanup of temporaries.
Application::Environment envOf(std::map<std::string, std::string> vars) {
  // Captured by value, so the returned function stays usable after the parameter is gone. nullopt
  // means unset, which differs from a variable set to an empty string; the cases below use both.
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace

TEST(Application, DataFolderFollowsTheConventionWithOverrides) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* override_;
    const char* expected;
  };
  // Precedence is the override, ZOV_DATA_DIR, XDG_DATA_HOME, then HOME. The first two are used as
  // given, while zov is appended to XDG_DATA_HOME and .local/share/zov to HOME. An empty value in
  // one of the first three falls through to the next source, as does a relative XDG_DATA_HOME;
  // with a relative HOME nothing is left and the path is empty.
  const Case cases[] = {
      {"home only", {{"HOME", "/home/p"}}, "", "/home/p/.local/share/zov"},
      {"XDG_DATA_HOME", {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/data"}}, "", "/data/zov"},
      {"relative XDG_DATA_HOME is ignored", {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "data"}}, "", "/home/p/.local/share/zov"},
      {"empty XDG_DATA_HOME is ignored", {{"HOME", "/home/p"}, {"XDG_DATA_HOME", ""}}, "", "/home/p/.local/share/zov"},
      {"command line beats XDG", {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/data"}}, "/cli", "/cli"},
      {"command line beats ZOV_DATA_DIR", {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/data"}, {"ZOV_DATA_DIR", "/env"}}, "/cli", "/cli"},
      {"ZOV_DATA_DIR beats XDG", {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/data"}, {"ZOV_DATA_DIR", "/env"}}, "", "/env"},
      {"empty ZOV_DATA_DIR is unset", {{"HOME", "/home/p"}, {"ZOV_DATA_DIR", ""}}, "", "/home/p/.local/share/zov"},
      {"nothing applies", {}, "", ""},
      {"relative HOME is ignored", {{"HOME", "home"}}, "", ""},
  };
  for (const Case& c : cases) {
    Application app(envOf(c.env));
    app.setDataDirOverride(c.override_);
    EXPECT_EQ(app.persistentDataPath(), fs::path(c.expected)) << c.name;
  }
  Application rel(envOf({{"ZOV_DATA_DIR", "saves"}}));
  EXPECT_EQ(rel.persistentDataPath(), fs::current_path() / "saves") << "relative paths are taken from the working folder";
}

TEST(Application, DataFolderIsCreatedOnDemand) {
  const testsupport::TempDir tmp("game_app");
  const fs::path dir = tmp.path();
  Application app(envOf({{"XDG_DATA_HOME", dir.string()}}));
  EXPECT_FALSE(fs::exists(dir / "zov"));
  fs::path got;
  std::string error;
  ASSERT_TRUE(app.ensurePersistentDataPath(got, error)) << error;
  EXPECT_TRUE(fs::is_directory(dir / "zov"));
  EXPECT_EQ(got, dir / "zov");

  gametest::writeText(dir / "file", "x");
  // A regular file stands where a parent folder is needed, so creating sub below it must fail
  // whatever the user's permissions are.
  Application blocked(envOf({{"ZOV_DATA_DIR", (dir / "file" / "sub").string()}}));
  EXPECT_FALSE(blocked.ensurePersistentDataPath(got, error));
  EXPECT_NE(error.find("cannot create data folder"), std::string::npos) << error;
  Application none(envOf({}));
  EXPECT_FALSE(none.ensurePersistentDataPath(got, error));
}

class SaveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder is not created here: tests that place files in it by hand make it first,
    // while SavePlayer has to create it itself.
    world_.addSystem<Application>(envOf({{"ZOV_DATA_DIR", (dir_ / "data").string()}}));
    file_ = dir_ / "data" / "container.zov";
  }

  const testsupport::TempDir tmp_{"game_save"};  // outlives the world below
  const fs::path dir_ = tmp_.path();
  engine::World world_;
  fs::path file_;
};

TEST_F(SaveFiles, SaveThenLoad) {
  SaveDataContainer c = SaveDataContainer::withDefaults();
  c.playerInformation->playerHeight = 1.62f;
  c.progress->level = 3;
  ASSERT_TRUE(SaveSystem::SavePlayer(world_, c));
  EXPECT_TRUE(world_.log().contains("Data saved!"));
  EXPECT_EQ(gametest::readBytes(file_), NrbfWriter::write(c));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "container.zov.tmp")) << "no temporary file is left behind";
  std::optional<SaveDataContainer> back = SaveSystem::LoadPlayer(world_);
  ASSERT_TRUE(back);
  EXPECT_TRUE(sameValues(*back, c));
  EXPECT_EQ(world_.log().errorCount(), 0u);
}

TEST_F(SaveFiles, MissingFileIsReportedAsTheLogLine) {
  EXPECT_FALSE(SaveSystem::LoadPlayer(world_));
  EXPECT_EQ(world_.log().count("File not found."), 1u);
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(SaveFiles, FailedWriteKeepsTheOldFileWhole) {
  SaveDataContainer old = SaveDataContainer::withDefaults();
  old.progress->level = 2;
  ASSERT_TRUE(SaveSystem::SavePlayer(world_, old));
  const auto before = gametest::readBytes(file_);
  // Something that is not ours sits at the save lock's name and cannot be opened as a file.
  fs::remove(dir_ / "data" / "container.zov.lock");
  // The inner folder keeps the obstacle non-empty, so a plain remove cannot clear it out of the
  // way either.
  fs::create_directories(dir_ / "data" / "container.zov.lock" / "keep");
  SaveDataContainer next = SaveDataContainer::withDefaults();
  next.progress->level = 4;
  // Drops the "Data saved!" line of the first save, which would otherwise break the check that the
  // failed one did not log it.
  world_.log().clear();
  EXPECT_FALSE(SaveSystem::SavePlayer(world_, next));
  EXPECT_EQ(world_.log().errorCount(), 1u);
  EXPECT_EQ(world_.log().entries().back().text.rfind("Save failed: ", 0), 0u) << world_.log().entries().back().text;
  EXPECT_FALSE(world_.log().contains("Data saved!"));
  EXPECT_EQ(gametest::readBytes(file_), before);
}

TEST_F(SaveFiles, LeftoverTemporaryFileIsReplacedNotFollowed) {
  fs::create_directories(dir_ / "data");
  gametest::writeText(dir_ / "victim", "precious");
  // If the save opened this name and followed the link, its bytes would land in victim, whose
  // content is compared below.
  fs::create_symlink(dir_ / "victim", dir_ / "data" / "container.zov.tmp");
  ASSERT_TRUE(SaveSystem::SavePlayer(world_, SaveDataContainer::withDefaults()));
  EXPECT_EQ(gametest::readBytes(dir_ / "victim"), std::vector<uint8_t>({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_EQ(gametest::readBytes(file_), NrbfWriter::write(SaveDataContainer::withDefaults()));
}

TEST_F(SaveFiles, UnreadableFileIsKeptAsideAndReportedAsMissing) {
  fs::create_directories(dir_ / "data");
  gametest::writeText(file_, "not a save");
  EXPECT_FALSE(SaveSystem::LoadPlayer(world_));
  EXPECT_FALSE(fs::exists(file_));
  // The lengths tell the kept files apart: "not a save" has 10 bytes and "also bad" has 8. A size
  // of 8 here after the second load would mean that the first kept file was overwritten.
  EXPECT_EQ(gametest::readBytes(dir_ / "data" / "container.zov.bad").size(), 10u);
  bool named = false;
  for (const auto& e : world_.log().entries())
    named |= e.level == engine::LogLevel::Error && e.text.find("is unreadable: not a serialisation stream") != std::string::npos;
  EXPECT_TRUE(named) << "the error names the problem";
  EXPECT_TRUE(world_.log().contains("Kept the unreadable save as " + (dir_ / "data" / "container.zov.bad").string()));

  // A second bad file does not replace the first one kept.
  gametest::writeText(file_, "also bad");
  EXPECT_FALSE(SaveSystem::LoadPlayer(world_));
  EXPECT_EQ(gametest::readBytes(dir_ / "data" / "container.zov.bad").size(), 10u);
  EXPECT_EQ(gametest::readBytes(dir_ / "data" / "container.zov.bad.1").size(), 8u);
}

TEST_F(SaveFiles, OversizedOrOddFilesAreUnreadable) {
  SaveDataContainer c;
  std::string error;
  fs::create_directories(dir_ / "data");
  // One byte over the limit, which tests the size refusal right at its edge.
  gametest::writeBytes(dir_ / "big", std::vector<uint8_t>(SaveSystem::kMaxFileBytes + 1, 0));
  EXPECT_EQ(SaveSystem::readFile(dir_ / "big", c, error), SaveSystem::ReadStatus::Unreadable);
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  EXPECT_EQ(SaveSystem::readFile(dir_ / "data", c, error), SaveSystem::ReadStatus::Unreadable);
  EXPECT_EQ(error, "not a regular file");
  EXPECT_EQ(SaveSystem::readFile(dir_ / "nothing", c, error), SaveSystem::ReadStatus::Missing);
}

TEST_F(SaveFiles, NoDataFolderIsAnErrorNotACrash) {
  engine::World bare;
  EXPECT_FALSE(SaveSystem::SavePlayer(bare, SaveDataContainer::withDefaults()));
  EXPECT_FALSE(SaveSystem::LoadPlayer(bare));
  EXPECT_TRUE(bare.log().contains("Save failed: no Application in the world"));
}

// Two processes saving into one folder in a loop while this one reads: the file is always one
// writer's whole save, every save succeeds (they take turns), and no temporary is left behind.
TEST(SaveSystem, TwoWritersAndAReaderNeverSeeAnEmptyOrPartialFile) {
  const testsupport::TempDir tmp("game_concurrent");  // children leave by _exit: only this process removes it
  const fs::path dir = tmp.path();
  const fs::path file = dir / SaveSystem::kFileName;
  std::string error;
  // Seeds the file before the forks, so a read that finds no file counts as a failure and not as
  // an early start.
  ASSERT_TRUE(SaveSystem::writeFile(file, SaveDataContainer::withDefaults(), error)) << error;
  constexpr int kSaves = 150;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = ::fork();
    ASSERT_GE(writers[w], 0);
    if (writers[w] == 0) {
      SaveDataContainer c = SaveDataContainer::withDefaults();
      // A googletest failure recorded in a child would not reach the parent, so the child counts
      // its failed saves and reports them through its exit code.
      int failed = 0;
      for (int i = 0; i < kSaves; ++i) {
        // Writer 0 uses levels 0 to 149 and writer 1 uses 1000 to 1149, so no two saves made in
        // these loops hold the same level.
        c.progress->level = w * 1000 + i;
        std::string e;
        if (!SaveSystem::writeFile(file, c, e)) ++failed;
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
  }
  int reads = 0, bad = 0;
  std::string lastError;
  for (;;) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the first writer still runs. Asking before the read
    // means at least one read takes place, and the last one starts after that writer has finished.
    const bool firstDone = ::waitpid(writers[0], &status, WNOHANG) != 0;
    SaveDataContainer got;
    std::string e;
    if (SaveSystem::readFile(file, got, e) != SaveSystem::ReadStatus::Ok) {
      ++bad;
      lastError = e;
    }
    ++reads;
    if (firstDone) break;
  }
  // The second writer may still be saving when the loop ends, so this wait blocks. The folder scan
  // below needs both writers gone, or it could list a temporary still in use.
  int status = 0;
  ::waitpid(writers[1], &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a second writer's saves failed";
  EXPECT_EQ(bad, 0) << "of " << reads << " reads; last: " << lastError;
  SaveDataContainer last;
  EXPECT_EQ(SaveSystem::readFile(file, last, error), SaveSystem::ReadStatus::Ok) << error;
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(SaveSystem, ASaveWhileAnotherGameHoldsTheFolderSaysSoAndKeepsTheOldFile) {
  const testsupport::TempDir tmp("game_locked");
  const fs::path dir = tmp.path();
  const fs::path file = dir / SaveSystem::kFileName;
  std::string error;
  ASSERT_TRUE(SaveSystem::writeFile(file, SaveDataContainer::withDefaults(), error)) << error;
  const std::vector<uint8_t> before = gametest::readBytes(file);
  // An flock lock belongs to the open file description, which fork shares between parent and
  // child. It lasts until both copies of fd are closed, so killing the holder is not enough and
  // the parent's close must come before the last writeFile. writeFile gets just the path, so it
  // has to open the lock file separately and conflicts with this lock even inside the parent.
  const int fd = ::open((file.string() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {  // another game: holds the lock for a while
    ::flock(fd, LOCK_EX);
    ::sleep(4);
    ::_exit(0);
  }
  ::usleep(200 * 1000);  // let it take the lock
  SaveDataContainer c = SaveDataContainer::withDefaults();
  c.progress->level = 3;
  EXPECT_FALSE(SaveSystem::writeFile(file, c, error));
  EXPECT_NE(error.find("in use by another game"), std::string::npos) << error;
  EXPECT_EQ(gametest::readBytes(file), before);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ::close(fd);
  EXPECT_TRUE(SaveSystem::writeFile(file, c, error)) << "the lock is gone with its holder: " << error;
}

TEST(SaveSystem, TemporariesOfDeadWritersAreRemovedAndLiveOnesKept) {
  const testsupport::TempDir tmp("game_leftovers");
  const fs::path dir = tmp.path();
  const fs::path file = dir / SaveSystem::kFileName;
  // Once the child has exited and been waited for, its pid no longer names a process. Without the
  // wait it would stay a zombie that still occupies the pid.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  // Temporary names carry the writer's pid: a dead pid of 4321 gives a name ending in .tmp.4321.0.
  // The save below is what has to clear it away, as a side effect of writing its own file.
  const fs::path deadTmp = dir / (std::string(SaveSystem::kFileName) + ".tmp." + std::to_string(dead) + ".0");
  const fs::path liveTmp = dir / (std::string(SaveSystem::kFileName) + ".tmp.1.0");  // pid 1 is alive
  gametest::writeBytes(deadTmp, {1, 2, 3});
  gametest::writeBytes(liveTmp, {1, 2, 3});
  std::string error;
  ASSERT_TRUE(SaveSystem::writeFile(file, SaveDataContainer::withDefaults(), error)) << error;
  EXPECT_FALSE(fs::exists(deadTmp));
  EXPECT_TRUE(fs::exists(liveTmp)) << "another live writer's file is never touched";
}
