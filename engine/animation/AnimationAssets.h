#pragma once
// AnimationAssets: the named clips, controllers and avatars a world's animators can use.
// Content code registers procedural ones; controller and clip files are read on first request
// from the content folder ("animation/Humanoid.controller.json"), and kept.
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/animation/Avatar.h"

#include <map>
#include <string>
#include <string_view>

namespace engine {

class AnimationAssets {
 public:
  void addClip(ClipHandle c);
  void addController(std::string name, ControllerHandle c);
  void addAvatar(AvatarHandle a);

  // By name; a name ending in ".json" that is not registered is read from the content folder
  // (clips: "zov.clip" files, controllers: "zov.animator" files). Null when unknown or invalid;
  // lastError() then says why ("animation/X.json: layers[0]...: unknown clip").
  ClipHandle clip(std::string_view name);
  ControllerHandle controller(std::string_view name);
  AvatarHandle avatar(std::string_view name) const;
  const std::string& lastError() const { return lastError_; }

  // The folder files are read from; defaults to $ZOV_CONTENT_DIR, else "content".
  void setContentDir(std::string dir) { contentDir_ = std::move(dir); }
  bool hasContentDir() const { return !contentDir_.empty(); }
  const std::string& contentDir() const;

  // Reads a content-relative file: relative paths of [A-Za-z0-9_.-/] only, no "..", at most
  // maxBytes. False with error set otherwise.
  bool readContentFile(std::string_view relPath, size_t maxBytes, std::string& text, std::string& error) const;

 private:
  std::map<std::string, ClipHandle, std::less<>> clips_;
  std::map<std::string, ControllerHandle, std::less<>> controllers_;
  std::map<std::string, AvatarHandle, std::less<>> avatars_;
  mutable std::string contentDir_;
  std::string lastError_;
};

}  // namespace engine
