/*
 * Reads the calling thread's current GLX display, context and drawable, and looks up the context's
 * frame buffer configuration and visual. The result is written only once that configuration is
 * found.
 */
#include "engine/render/GlxContext.h"

#include <GL/glx.h>

namespace engine {

bool currentGlxObjects(GlxObjects& out, std::string& error) {
  Display* display = glXGetCurrentDisplay();
  GLXContext context = glXGetCurrentContext();
  if (!display || !context) return error = "the viewer's OpenGL context is not a GLX (X11) one", false;
  int id = 0;
  if (glXQueryContext(display, context, GLX_FBCONFIG_ID, &id) != Success)
    return error = "cannot read the GL context's frame buffer configuration", false;
  // GLX_FBCONFIG_ID makes GLX ignore other attributes, so only the context's own configuration can
  // match.
  const int attributes[] = {GLX_FBCONFIG_ID, id, None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  if (!configs || count < 1) return error = "cannot find the GL context's frame buffer configuration", false;
  out.fbConfig = configs[0];
  // Frees the returned array only; the configuration handle stays valid.
  XFree(configs);
  if (XVisualInfo* visual = glXGetVisualFromFBConfig(display, static_cast<GLXFBConfig>(out.fbConfig))) {
    out.visualId = static_cast<uint32_t>(visual->visualid);
    XFree(visual);
  }
  out.display = display;
  out.context = context;
  out.drawable = glXGetCurrentDrawable();
  return true;
}

}  // namespace engine
