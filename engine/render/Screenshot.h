#pragma once
// Off-screen rendering of a World into an image, through the same SceneRenderer as the viewer.
// Works without a display: the hidden window falls back to SDL's off-screen (EGL) driver.
#include "engine/render/Camera.h"
#include "engine/render/PngWriter.h"
#include "engine/render/SceneRenderer.h"

#include <string>

namespace engine {

class World;

// The camera a screenshot uses: the head (object tagged "MainCamera", 90 degree vertical field
// of view like a headset) when there is one, else
// a view from above a back corner of a room-sized space towards its middle.
Camera screenshotCamera(World& world);
// The view over a room-sized space used when there is no head.
Camera overviewCamera();

// Renders one frame of `world` seen by `camera` into `out` (width x height pixels, 4x
// multisampled). False with error set when no GL 3.3 context can be had or sizes are bad.
bool renderWorldImage(World& world, const Camera& camera, int width, int height, Image& out, std::string& error,
                      const DrawOptions& options = {});

}  // namespace engine
