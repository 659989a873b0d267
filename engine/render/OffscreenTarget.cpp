/*
 * Builds a framebuffer to draw into and copies its colour back to memory as an image. With
 * multisampling there are two framebuffers: drawing goes to the first, and read() resolves it into
 * the second, since multisampled pixels cannot be read directly. Call create(), then bind() before
 * drawing, then read(); create() and read() both leave the default framebuffer bound, so bind() is
 * needed again before drawing more.
 */
#include "engine/render/OffscreenTarget.h"

#include "engine/render/GL.h"

#include <algorithm>

namespace engine {

bool OffscreenTarget::create(int width, int height, int samples, std::string& error) {
  // Releases the previous buffers, so create() can be called again to change the size. A refused
  // size therefore leaves no target at all.
  destroy();
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    error = "off-screen size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
    return false;
  }
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  samples_ = std::clamp(samples, 0, static_cast<int>(maxSamples));
  // One sample is the same as no multisampling, and 0 selects the path without a resolve step.
  if (samples_ == 1) samples_ = 0;
  width_ = width;
  height_ = height;

  auto makeTarget = [&](uint32_t& fbo, uint32_t& color, uint32_t* depth, int s) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    if (depth) {
      glGenRenderbuffers(1, depth);
      glBindRenderbuffer(GL_RENDERBUFFER, *depth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, *depth);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  };
  bool ok = makeTarget(fbo_, color_, &depth_, samples_);
  // The resolve target has no depth buffer because only colour is ever copied into it.
  if (ok && samples_ > 0) ok = makeTarget(resolveFbo_, resolveColor_, nullptr, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    error = "the off-screen framebuffer is incomplete";
    // Also frees whatever was made before the failure, as each name is stored as soon as it is
    // generated.
    destroy();
    return false;
  }
  return true;
}

void OffscreenTarget::destroy() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
  for (uint32_t* rb : {&color_, &depth_, &resolveColor_})
    if (*rb) glDeleteRenderbuffers(1, rb);
  // Zeroed names make a second destroy() harmless and let read() detect that there is no target.
  fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
  width_ = height_ = samples_ = 0;
}

void OffscreenTarget::bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, width_, height_);
}

bool OffscreenTarget::read(Image& out, std::string& error) {
  if (!fbo_) {
    error = "no off-screen target";
    return false;
  }
  while (glGetError() != GL_NO_ERROR) {
  }  // errors of earlier calls are not this read's
  uint32_t source = fbo_;
  if (samples_ > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = resolveFbo_;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  // Rows are packed without padding, matching the size computed for pixels.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> pixels(row * static_cast<size_t>(height_));
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (glGetError() != GL_NO_ERROR) {
    error = "reading the off-screen pixels failed";
    return false;
  }
  // GL's first row is the bottom one; images are stored top row first.
  out.width = width_;
  out.height = height_;
  out.rgba.resize(pixels.size());
  // Flips the rows: with a height of 3, output row 0 comes from GL row 2, row 1 from row 1 and row
  // 2 from row 0.
  for (int y = 0; y < height_; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height_ - 1 - y)), row,
                out.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  return true;
}

}  // namespace engine
