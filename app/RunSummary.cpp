/*
 * Condenses a headless run into a few lines of text by sampling the world between frames. The
 * constructor takes the rig's pose as the baseline; afterFrame() then tracks the highest point and
 * compares the hands on each grabbable with the frame before, turning the differences into Hold
 * records. text() joins those records with the world's state at the moment it is called, so it
 * belongs after the last frame.
 */
#include "app/RunSummary.h"

#include "engine/assets/SceneManager.h"
#include "engine/math/MathUtil.h"
#include "game/SaveSystem.h"
#include "interaction/ZovGrabInteractable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zovapp {

namespace {

// Heading about world up (degrees, positive turns right in this left-handed frame).
float yawOf(const engine::Quat& q) {
  // Turns the forward axis and measures it on the ground plane: forward along +z gives 0, along +x
  // 90, along -x -90. The result stays within -180 to 180, so a difference of two headings has to
  // be wrapped again, as text() does.
  const engine::Vec3 f = q * engine::Vec3{0, 0, 1};
  return std::atan2(f.x, f.z) * 57.2957795f;
}

float horizontal(const engine::Vec3& a, const engine::Vec3& b) { return std::hypot(b.x - a.x, b.z - a.z); }

std::string metres(float m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f m", static_cast<double>(m));
  return buf;
}

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

const char* const kHand[2] = {"left", "right"};

}  // namespace

RunSummary::RunSummary(engine::World& w) : w_(w) { adoptRig(); }

// Without a tagged object the fields keep their old values, so afterFrame() can try again next
// frame. On success the start pose and the highest point are reset together, which keeps the climb
// measured against one rig.
bool RunSummary::adoptRig() {
  engine::GameObject* rig = w_.scene().findWithTag("Player");
  if (!rig) return false;
  rig_ = rig;
  rigStart_ = rig->transform().position();
  rigStartYaw_ = yawOf(rig->transform().rotation());
  rigHighest_ = rigStart_.y;
  return true;
}

void RunSummary::afterFrame() {
  // A scene load replaced the rig: follow the new scene's rig from where it starts.
  if (!rig_ && hadRig_ && adoptRig()) ++rigsReplaced_;
  if (rig_) hadRig_ = true;
  if (engine::GameObject* rig = rig_.get()) rigHighest_ = std::max(rigHighest_, rig->transform().position().y);
  std::vector<ZovGrabInteractable*> grabbables;
  w_.scene().findObjectsOfType(grabbables);
  const double now = w_.time().time();
  for (ZovGrabInteractable* g : grabbables) {
    const int hands = (g->leftGrabbed ? 1 : 0) | (g->rightGrabbed ? 2 : 0);
    engine::GameObject& object = g->gameObject();
    auto it = std::find_if(held_.begin(), held_.end(), [&](const auto& e) { return e.first.get() == &object; });
    if (it == held_.end()) {
      // A new entry starts with no hands, so an object already held when first seen counts as
      // grabbed in this frame. The iterator is taken anew because emplace_back may move the
      // storage.
      held_.emplace_back(&object, 0);
      it = held_.end() - 1;
    }
    for (int h = 0; h < 2; ++h) {
      // Compares bit h of the last frame with this one. With 1 before and 3 now, only the right
      // hand opens a Hold; with 3 before and 2 now, only the left one's is closed. A releasedAt
      // below 0 marks a Hold as still open.
      const bool was = it->second & (1 << h), is = hands & (1 << h);
      if (is && !was) holds_.push_back(Hold{object.name(), h, g->climbable, now, -1.0, {}, &object});
      if (!is && was)
        for (Hold& hold : holds_)
          if (hold.target.get() == &object && hold.hand == h && hold.releasedAt < 0.0) {
            hold.releasedAt = now;
            hold.releasedFrom = object.transform().position();
          }
    }
    it->second = hands;
  }
}

std::string RunSummary::text(const std::string& reportPath, const std::filesystem::path& dataDir) const {
  std::string s = "summary: " + seconds(w_.time().time()) + " of game time\n";
  if (rigsReplaced_ > 0)
    if (const engine::SceneManager* scenes = engine::SceneManager::get(w_))
      s += "summary: the run ended in scene " + std::to_string(scenes->activeSceneIndex()) + " (" + scenes->activeSceneName() +
           ") after a scene change; walking and climbing count from the start of that scene\n";
  std::string climbed;  // told after the grabs, in the order things happened
  if (const engine::GameObject* rig = rig_.get()) {
    const engine::Vec3 end = rig->transform().position();
    // Wrapped so the shorter way round is told: from 170 to -170 the raw difference is -340, which
    // becomes 20 degrees right.
    float turn = yawOf(rig->transform().rotation()) - rigStartYaw_;
    while (turn > 180.0f) turn -= 360.0f;
    while (turn < -180.0f) turn += 360.0f;
    char t[64];
    std::snprintf(t, sizeof t, "%.0f degrees %s", static_cast<double>(std::fabs(turn)), turn < 0.0f ? "left" : "right");
    s += "summary: the player walked " + metres(horizontal(rigStart_, end)) + " and turned " +
         (std::fabs(turn) < 0.5f ? std::string("not at all") : std::string(t)) + "\n";
    if (rigHighest_ - rigStart_.y >= 0.01f)
      climbed = "summary: the player climbed " + metres(rigHighest_ - rigStart_.y) + " at the highest, and ends " +
           metres(end.y - rigStart_.y) + " above the start\n";
  } else {
    s += "summary: no player rig (no object tagged \"Player\")\n";
  }
  // Both hands taking the same object within a moment of each other read as one grab.
  constexpr double kTogether = 0.15;  // s
  std::vector<bool> told(holds_.size(), false);
  for (size_t i = 0; i < holds_.size(); ++i) {
    if (told[i]) continue;
    const Hold& h = holds_[i];
    bool both = false;
    for (size_t j = i + 1; j < holds_.size(); ++j) {
      const Hold& o = holds_[j];
      if (told[j] || o.target.get() != h.target.get() || o.hand == h.hand) continue;
      if (std::fabs(o.grabbedAt - h.grabbedAt) > kTogether) continue;
      // Both must still be open (-1 each, difference 0) or both be released within kTogether.
      // Grabs at 2.0 and 2.1 with releases at 5.0 and 5.1 become one line; with releases at 5.0
      // and 5.4 they stay two.
      if ((o.releasedAt < 0.0) != (h.releasedAt < 0.0) || std::fabs(o.releasedAt - h.releasedAt) > kTogether) continue;
      both = told[j] = true;
      break;
    }
    std::string line = "summary: " + (both ? std::string("both hands") : "the " + std::string(kHand[h.hand]) + " hand") +
                       (h.climb ? " climbed on " : " grabbed ") + h.object + " at " + seconds(h.grabbedAt);
    if (h.releasedAt < 0.0) {
      line += both ? " and still hold it" : " and still holds it";
    } else {
      line += " and let go at " + seconds(h.releasedAt);
      // Taken again at once (by the other hand): handed over, not thrown.
      const Hold* next = nullptr;
      // The window reaches both ways because the receiving hand may close before the first one
      // opens: let go at 4.0 and taken by the other hand at 3.9 is a pass. The same hand taking it
      // again adds no words, but also suppresses the flight.
      for (size_t j = i + 1; j < holds_.size() && !next; ++j)
        if (holds_[j].target.get() == h.target.get() && holds_[j].grabbedAt >= h.releasedAt - kTogether &&
            holds_[j].grabbedAt <= h.releasedAt + kTogether)
          next = &holds_[j];
      const engine::GameObject* g = h.target.get();
      if (next) {
        line += next->hand != h.hand ? " (passed to the " + std::string(kHand[next->hand]) + " hand)" : "";
      } else if (!h.climb && g) {
        const engine::Vec3 end = g->transform().position();
        line += "; it flew " + metres(horizontal(h.releasedFrom, end)) + " and came to rest at height " + metres(end.y);
      }
    }
    s += line + "\n";
  }
  if (holds_.empty()) s += "summary: nothing was grabbed\n";
  s += climbed;
  if (!reportPath.empty()) s += "summary: report written to " + reportPath + "\n";
  bool noSave = false;
  for (const engine::LogEntry& e : w_.log().entries())
    if (e.level == engine::LogLevel::Error && e.text == "File not found.") noSave = true;
  const std::filesystem::path save = dataDir / SaveSystem::kFileName;
  // With an error code exists() returns false instead of throwing, so a folder that cannot be read
  // ends in the second wording.
  std::error_code ec;
  if (noSave && std::filesystem::exists(save, ec))
    s += "summary: \"File not found.\" above: there was no save yet, a new one was written to " + save.string() + "\n";
  else if (noSave)
    s += "summary: \"File not found.\" above: there was no save yet, and none was written to " + save.string() + "\n";
  return s;
}

}  // namespace zovapp
