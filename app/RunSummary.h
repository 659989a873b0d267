#pragma once
// RunSummary: what the player did during a headless run, in a few readable lines (`zov run
// --summary`, used by scripts/demo): how far the rig (the object tagged "Player") walked and
// turned, what each hand grabbed and let go and how far it then flew, how high the rig climbed,
// where the report went, and what a first run's "File not found." meant.
//
// It watches the world: the start pose after the scene loaded, then after every frame the
// grabbables' hands (grab and release) and the rig's height. A scene change replaces the rig:
// the summary then follows the new scene's rig from its start and says which scene the run
// ended in. Nothing in the world is changed.
#include "engine/math/Vec3.h"
#include "engine/runtime/World.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zovapp {

class RunSummary {
 public:
  // Call after the scene has loaded, before the first frame.
  explicit RunSummary(engine::World& w);
  // Call after every frame.
  void afterFrame();
  // The summary lines (each ending in "\n"). reportPath may be empty; dataDir is the folder
  // the save lives in.
  std::string text(const std::string& reportPath, const std::filesystem::path& dataDir) const;

 private:
  struct Hold {
    std::string object;
    int hand = 0;            // 0 left, 1 right
    bool climb = false;      // a climbable: holding it moved the player
    double grabbedAt = 0.0;  // seconds of game time
    double releasedAt = -1.0;
    engine::Vec3 releasedFrom;  // object position (m) when let go
    engine::Ref<engine::GameObject> target;
  };

  // Watches the scene's rig from its current pose; false when there is none.
  bool adoptRig();

  engine::World& w_;
  engine::Ref<engine::GameObject> rig_;
  bool hadRig_ = false;    // some rig was watched (a rig gone after that: a scene change)
  int rigsReplaced_ = 0;   // rigs taken over from a later scene
  engine::Vec3 rigStart_;
  float rigStartYaw_ = 0.0f;  // degrees
  float rigHighest_ = 0.0f;   // m, world y
  std::vector<Hold> holds_;
  // Per grabbable seen so far, which hands held it at the last frame (bit 0 left, bit 1 right).
  std::vector<std::pair<engine::Ref<engine::GameObject>, int>> held_;
};

}  // namespace zovapp
