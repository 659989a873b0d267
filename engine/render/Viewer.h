#pragma once
// The desktop viewer: a window that runs a World in real time and draws it, with the desktop
// XR device driven by mouse and keys and Dear ImGui panels (scene tree, inspector, simulation
// controls with physics step time, time scale, pause and single step, the log, the key card).
//
// Mouse capture: click into the 3D view to steer the simulated headset (the cursor hides);
// Esc gives the mouse back to the panels. F1 hides the panels, F2 switches between the head
// camera and the orbit camera (right drag orbits, middle drag pans, wheel zooms while the
// mouse is free), F5 pauses, F6 steps once, F10 quits.
#include "engine/render/SceneRenderer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class World;
class GameObject;
class DesktopXRDevice;

struct ViewerOptions {
  std::string title = "Zov";
  int width = 1280, height = 800;  // pixels
  // Quit after this many frames (0: run until closed); for smoke tests.
  int maxFrames = 0;
  // When set, the last frame shown (panels included) is saved to this PNG file on exit.
  std::string exitScreenshot;
  // Path of the object selected in the inspector at start (empty: none).
  std::string select;
  // Called at the start of every frame with its index, before window events are read (tests
  // queue window events here).
  std::function<void(int frame)> onFrame;

  // A headset beside the window (the OpenXR device); all optional.
  // Called once with the window's GL context current, before the first frame; false (error
  // set) ends the run before it starts.
  std::function<bool(std::string& error)> onContext;
  // True while no world frame may run (the headset is off): the world holds as when paused.
  std::function<bool()> holdWorld;
  // Draws the world from `camera` into a GL texture of width x height pixels (0: nothing).
  using EyeDrawer = std::function<void(const Camera& camera, uint32_t texture, int width, int height)>;
  // After each frame's world step, before the window is drawn: draws the headset's eyes with
  // drawEye and may set `window` to the camera the window shows (the mirrored eye; leave
  // `mirror` false to keep the viewer's own). False quits the viewer.
  std::function<bool(const EyeDrawer& drawEye, Camera& window, bool& mirror)> headset;
};

class Viewer {
 public:
  // device: the desktop device installed in world's XRSystem, or null (no headset input).
  Viewer(World& world, DesktopXRDevice* device);
  ~Viewer();
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // Objects to draw highlighted (the game layer passes "held by a hand").
  std::function<bool(const GameObject&)> highlighted;

  // Opens the window and runs until it is closed. False with error set when no window with an
  // OpenGL 3.3 core context can be opened.
  bool run(const ViewerOptions& options, std::string& error);
  // Whether the mouse steers the headset (captured) right now.
  bool mouseCaptured() const { return mouseCaptured_; }

 private:
  World& world_;
  DesktopXRDevice* device_;
  bool mouseCaptured_ = false;
};

}  // namespace engine
