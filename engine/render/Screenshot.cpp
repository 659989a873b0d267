#include "engine/render/Screenshot.h"

#include "engine/render/OffscreenTarget.h"
#include "engine/render/RenderContext.h"
#include "engine/runtime/World.h"

namespace engine {

Camera screenshotCamera(World& world) {
  Camera c;
  // A headset sees about 90 degrees vertically; the table in front of the player stays in view.
  c.fovY = 90.0f;
  if (headCamera(world, c)) return c;
  return overviewCamera();
}

Camera overviewCamera() {
  // From above a back corner of a room-sized space, looking at the middle.
  OrbitCamera overview;
  overview.target = {0, 0.6f, 0.5f};
  overview.yaw = 30.0f;
  overview.pitch = 28.0f;
  overview.distance = 6.5f;
  return overview.camera();
}

bool renderWorldImage(World& world, const Camera& camera, int width, int height, Image& out, std::string& error,
                      const DrawOptions& options) {
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    error = "screenshot size " + std::to_string(width) + "x" + std::to_string(height) + " out of range (1.." +
            std::to_string(kMaxImageSide) + ")";
    return false;
  }
  RenderContext context;
  RenderContextOptions o;
  o.title = "Zov screenshot";
  o.width = 64;  // the window is never shown; the image comes from the off-screen target
  o.height = 64;
  o.visible = false;
  o.allowOffscreenDriver = true;
  o.vsync = false;
  if (!context.open(o, error)) return false;
  bool ok = false;
  {
    SceneRenderer renderer;
    OffscreenTarget target;
    if (renderer.init(error) && target.create(width, height, 4, error)) {
      target.bind();
      renderer.render(world, camera, width, height, options);
      ok = target.read(out, error);
    }
    target.destroy();
    renderer.shutdown();
  }
  context.close();
  return ok;
}

}  // namespace engine
