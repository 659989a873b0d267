#pragma once
// A window with an OpenGL 3.3 core context (SDL2). For screenshots the window stays hidden
// and, when no windowing system can be reached, the context comes from SDL's off-screen
// (EGL) driver, so rendering also works on a machine without any display.
#include <string>

struct SDL_Window;

namespace engine {

struct RenderContextOptions {
  std::string title = "Zov";
  int width = 1280, height = 720;  // pixels
  bool visible = true;             // false: a hidden window (off-screen rendering)
  // Fall back to the off-screen driver when no display can be opened (never for a visible
  // window: a person would see nothing).
  bool allowOffscreenDriver = false;
  bool vsync = true;
};

class RenderContext {
 public:
  RenderContext() = default;
  ~RenderContext() { close(); }
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Opens the window and makes its context current. False with error set on failure.
  bool open(const RenderContextOptions& options, std::string& error);
  void close();
  bool isOpen() const { return window_ != nullptr; }

  SDL_Window* window() const { return window_; }
  void* glContext() const { return context_; }
  // The SDL video driver in use ("x11", "wayland", "offscreen"), empty when closed.
  const std::string& driver() const { return driver_; }
  // The window's drawable size in pixels.
  void drawableSize(int& width, int& height) const;
  void swap();

 private:
  bool tryOpen(const RenderContextOptions& options, const char* driver, std::string& error);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoInitialised_ = false;
  std::string driver_;
};

// True when a real windowing system (not the off-screen driver) can be opened; otherwise
// false with a one-line reason.
bool displayAvailable(std::string& reason);

}  // namespace engine
