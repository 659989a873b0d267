#pragma once
// The GLX objects behind the current OpenGL context (the viewer's window under X11), as a
// headset runtime needs them to share it. Types are erased to keep GLX out of this header.
#include <cstdint>
#include <string>

namespace engine {

struct GlxObjects {
  void* display = nullptr;     // Display*
  void* context = nullptr;     // GLXContext
  unsigned long drawable = 0;  // GLXDrawable
  void* fbConfig = nullptr;    // GLXFBConfig
  uint32_t visualId = 0;
};

// False with error set when no GLX context is current (another windowing system, no context).
bool currentGlxObjects(GlxObjects& out, std::string& error);

}  // namespace engine
