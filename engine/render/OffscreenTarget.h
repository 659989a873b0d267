#pragma once
// An off-screen framebuffer (colour and depth), optionally multisampled, that the renderer
// draws into for screenshots. Needs a current GL context for its whole life.
#include "engine/render/PngWriter.h"

#include <cstdint>
#include <string>

namespace engine {

class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget() { destroy(); }
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  // samples > 1 asks for multisampling (reduced to what the driver offers).
  bool create(int width, int height, int samples, std::string& error);
  void destroy();
  // Binds the target for drawing and sets the viewport to its size.
  void bind();
  // Resolves multisampling and reads the pixels back, top row first.
  bool read(Image& out, std::string& error);
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  uint32_t fbo_ = 0, color_ = 0, depth_ = 0;
  uint32_t resolveFbo_ = 0, resolveColor_ = 0;
  int width_ = 0, height_ = 0, samples_ = 0;
};

}  // namespace engine
