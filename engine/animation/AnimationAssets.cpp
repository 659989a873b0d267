/*
 * Keeps clips, controllers and avatars in maps keyed by name, and fills the first two from disk on
 * demand. A lookup tries the map, then for a ".json" name reads, parses and stores the file.
 * Loading a controller resolves its clips through clip(), so it can load clip files too. Failures
 * are not stored, so a later request tries again.
 */
#include "engine/animation/AnimationAssets.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

void AnimationAssets::addClip(ClipHandle c) {
  // The name is read before the handle is emptied, since std::move is only a cast and the move
  // happens in the assignment. A repeated name replaces the earlier clip.
  if (c) clips_[c->name] = std::move(c);
}
void AnimationAssets::addController(std::string name, ControllerHandle c) {
  if (c) controllers_[std::move(name)] = std::move(c);
}
void AnimationAssets::addAvatar(AvatarHandle a) {
  if (a) avatars_[a->name] = std::move(a);
}

const std::string& AnimationAssets::contentDir() const {
  // The environment is read once and the result kept, so later changes to the variable have no
  // effect unless the folder is set back to empty.
  if (contentDir_.empty()) {
    const char* env = std::getenv("ZOV_CONTENT_DIR");
    contentDir_ = env && *env ? env : "content";
  }
  return contentDir_;
}

bool AnimationAssets::readContentFile(std::string_view rel, size_t maxBytes, std::string& text,
                                      std::string& error) const {
  auto bad = [&](const char* why) {
    error = std::string(rel) + ": " + why;
    return false;
  };
  if (rel.empty() || rel.size() > 200) return bad("bad path length");
  if (rel.front() == '/') return bad("path must be relative");
  for (char ch : rel) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                    ch == '-' || ch == '.' || ch == '/';
    if (!ok) return bad("path has a character outside [A-Za-z0-9_.-/]");
  }
  // Rejects two dots anywhere, so "a..b.json" fails as well as "../a.json".
  if (rel.find("..") != std::string_view::npos) return bad("path must not contain \"..\"");
  const std::string full = contentDir() + "/" + std::string(rel);
  std::ifstream in(full, std::ios::binary);
  if (!in) return bad("File not found.");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Tested before text is resized, so an oversized file costs no allocation; a failed tellg (-1)
  // is refused here too.
  if (size < 0 || static_cast<size_t>(size) > maxBytes) return bad("file too large");
  in.seekg(0);
  text.assign(static_cast<size_t>(size), '\0');
  in.read(text.data(), size);
  if (!in) return bad("read failed");
  return true;
}

ClipHandle AnimationAssets::clip(std::string_view name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  if (!name.ends_with(".json")) {
    lastError_ = std::string(name) + ": unknown clip";
    return nullptr;
  }
  std::string text, error;
  if (!readContentFile(name, AnimationClip::kMaxFileBytes, text, error)) {
    lastError_ = error;
    return nullptr;
  }
  ClipHandle c = AnimationClip::parse(text, error);
  if (!c) {
    lastError_ = std::string(name) + ": " + error;
    return nullptr;
  }
  // Keyed by the requested path, not by the clip's own name as in addClip, so the same request
  // hits the map next time.
  clips_[std::string(name)] = c;
  return c;
}

ControllerHandle AnimationAssets::controller(std::string_view name) {
  if (auto it = controllers_.find(name); it != controllers_.end()) return it->second;
  if (!name.ends_with(".json")) {
    lastError_ = std::string(name) + ": unknown controller";
    return nullptr;
  }
  std::string text, error;
  if (!readContentFile(name, AnimatorController::kMaxFileBytes, text, error)) {
    lastError_ = error;
    return nullptr;
  }
  // A failing clip() call writes lastError_ itself; the controller's message replaces it below
  // when the parse fails.
  ControllerHandle c = AnimatorController::parse(text, [this](std::string_view n) { return clip(n); }, error);
  if (!c) {
    lastError_ = std::string(name) + ": " + error;
    return nullptr;
  }
  controllers_[std::string(name)] = c;
  return c;
}

AvatarHandle AnimationAssets::avatar(std::string_view name) const {
  auto it = avatars_.find(name);
  return it == avatars_.end() ? nullptr : it->second;
}

}  // namespace engine
