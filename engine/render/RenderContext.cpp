/*
 * Opens an SDL window with a current OpenGL context, falling back to SDL's off-screen driver where
 * the options allow it. open() decides which drivers to try and in what order; tryOpen() makes one
 * attempt and undoes it through close() when a later step fails, so the next attempt starts from
 * nothing. displayAvailable() is a separate probe that starts and stops SDL video without making a
 * window.
 */
#include "engine/render/RenderContext.h"


#include <SDL2/SDL.h>

#include <cstdlib>

namespace engine {

bool RenderContext::tryOpen(const RenderContextOptions& o, const char* driver, std::string& error) {
  // The hint outlives a single attempt, so it is reset when no driver is named; otherwise an
  // earlier "offscreen" would still apply. SDL reads it while starting video, hence before the
  // init call.
  if (driver)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  else
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  // Set before the first step that may call close(), which shuts video down only when this flag is
  // set.
  videoInitialised_ = true;
  const char* current = SDL_GetCurrentVideoDriver();
  driver_ = current ? current : "";
  // Left to choose for itself, SDL may settle on a driver that shows nothing; that counts as
  // failure unless the caller accepts it.
  if (!driver && (driver_ == "offscreen" || driver_ == "dummy") && !o.allowOffscreenDriver) {
    error = "no display found";
    close();
    return false;
  }
  // SDL applies these attributes when it creates the window and context, so they must be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | (o.visible ? (SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI) : SDL_WINDOW_HIDDEN);
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    close();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("cannot create an OpenGL 3.3 core context: ") + SDL_GetError();
    close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  return true;
}

bool RenderContext::open(const RenderContextOptions& o, std::string& error) {
  close();
  if (o.width <= 0 || o.height <= 0 || o.width > 16384 || o.height > 16384) {
    error = "window size out of range";
    return false;
  }
  // With no display named at all, probing the windowing drivers only prints their complaints
  // (a Wayland client library writes about XDG_RUNTIME_DIR to stderr): go off-screen directly.
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  const bool noDisplay = (!x || !*x) && (!wl || !*wl);
  if (!o.visible && o.allowOffscreenDriver && noDisplay) return tryOpen(o, "offscreen", error);
  if (tryOpen(o, nullptr, error)) return true;
  if (o.visible || !o.allowOffscreenDriver) return false;
  // Kept apart from error, so that if both attempts fail the message gives both reasons.
  std::string second;
  if (tryOpen(o, "offscreen", second)) return true;
  error += "; off-screen driver: " + second;
  return false;
}

void RenderContext::close() {
  // Teardown runs in reverse order of creation: context, window, video. Each step is skipped if it
  // was never reached, so this also serves half-finished opens and repeated calls.
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoInitialised_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoInitialised_ = false;
  driver_.clear();
}

void RenderContext::drawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void RenderContext::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

bool displayAvailable(std::string& reason) {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wl || !*wl)) {
    reason = "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = std::string("no display can be opened: ") + SDL_GetError();
    return false;
  }
  const char* d = SDL_GetCurrentVideoDriver();
  // Copied before video is shut down, because SDL owns the name it returned.
  const std::string driver = d ? d : "";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (driver == "offscreen" || driver == "dummy" || driver.empty()) {
    reason = "no display can be opened";
    return false;
  }
  return true;
}

}  // namespace engine
