/*
 * Runs the interactive window: opens a GL context, starts the scene renderer and the Dear ImGui
 * panels, then loops until quit or a frame limit. Each pass turns SDL events into device input,
 * orbit moves or toggles, advances the world unless it is held, lets an optional headset callback
 * draw, and then draws the window's view with the panels on top. ViewerUiState is the state shared
 * by keys, panels and renderer. Menu pointing uses the previous pass's camera, because the new one
 * is chosen only after the world has moved.
 */
#include "engine/render/Viewer.h"

#include "engine/audio/AudioSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/GL.h"
#include "engine/render/ImGuiPanels.h"
#include "engine/render/PngWriter.h"
#include "engine/render/RenderContext.h"
#include "engine/runtime/World.h"
#include "engine/ui/UISystem.h"
#include "engine/xr/DesktopXRDevice.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>

namespace engine {

namespace {

// Measures the physics step: added after the physics system, so its physicsStep hook runs
// right after the solver and contact delivery of the same step.
class StepTimer final : public WorldSystem {
 public:
  // Restarts the clock that physicsStep reads, so the two hooks must run as a pair within each
  // step.
  void beforePhysicsStep(float) override { start_ = std::chrono::steady_clock::now(); }
  void physicsStep(float) override {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    lastMs = static_cast<float>(ms);
    // Moves 5% of the way to the newest value: from an average of 2.0 ms, a 4.0 ms step gives 2.1
    // ms. It starts at 0, so the first steps read low.
    averageMs += (lastMs - averageMs) * 0.05f;
  }
  float lastMs = 0, averageMs = 0;

 private:
  std::chrono::steady_clock::time_point start_;
};

// Scancodes name key positions, not letters, so the WASD block stays in place on other keyboard
// layouts. Keys without a mapping become Other, which the event loop does not pass on.
DesktopKey desktopKey(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_W: return DesktopKey::W;
    case SDL_SCANCODE_A: return DesktopKey::A;
    case SDL_SCANCODE_S: return DesktopKey::S;
    case SDL_SCANCODE_D: return DesktopKey::D;
    case SDL_SCANCODE_Q: return DesktopKey::Q;
    case SDL_SCANCODE_E: return DesktopKey::E;
    case SDL_SCANCODE_G: return DesktopKey::G;
    case SDL_SCANCODE_H: return DesktopKey::H;
    case SDL_SCANCODE_X: return DesktopKey::X;
    case SDL_SCANCODE_Y: return DesktopKey::Y;
    case SDL_SCANCODE_B: return DesktopKey::B;
    case SDL_SCANCODE_M: return DesktopKey::M;
    case SDL_SCANCODE_R: return DesktopKey::R;
    case SDL_SCANCODE_Z: return DesktopKey::Z;
    case SDL_SCANCODE_C: return DesktopKey::C;
    case SDL_SCANCODE_SPACE: return DesktopKey::Space;
    case SDL_SCANCODE_LSHIFT: return DesktopKey::LeftShift;
    case SDL_SCANCODE_LCTRL: return DesktopKey::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return DesktopKey::RightCtrl;
    case SDL_SCANCODE_LALT: return DesktopKey::LeftAlt;
    case SDL_SCANCODE_1: return DesktopKey::Num1;
    case SDL_SCANCODE_2: return DesktopKey::Num2;
    case SDL_SCANCODE_3: return DesktopKey::Num3;
    case SDL_SCANCODE_LEFT: return DesktopKey::Left;
    case SDL_SCANCODE_RIGHT: return DesktopKey::Right;
    case SDL_SCANCODE_UP: return DesktopKey::Up;
    case SDL_SCANCODE_DOWN: return DesktopKey::Down;
    default: return DesktopKey::Other;
  }
}

// Other buttons, such as the side buttons, return false and leave `out` unset, so callers must
// check the result before reading it.
bool desktopButton(Uint8 b, DesktopMouseButton& out) {
  if (b == SDL_BUTTON_LEFT) out = DesktopMouseButton::Left;
  else if (b == SDL_BUTTON_RIGHT) out = DesktopMouseButton::Right;
  else if (b == SDL_BUTTON_MIDDLE) out = DesktopMouseButton::Middle;
  else return false;
  return true;
}

// Reads the back buffer (before the swap) into a PNG file; a failure is reported in error
// but does not stop the viewer.
void saveWindow(int w, int h, const std::string& path, std::string& error) {
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) return;
  Image im;
  im.width = w;
  im.height = h;
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> pixels(row * static_cast<size_t>(h));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // The row arithmetic below needs rows without padding; a leftover alignment of 8 would pad rows
  // of an odd width.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  im.rgba.resize(pixels.size());
  // GL returns the bottom row first and the image starts at the top, so rows are copied in
  // reverse: with h = 3, image row 0 takes pixel row 2.
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(h - 1 - y)), row,
                im.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
  for (size_t i = 3; i < im.rgba.size(); i += 4) im.rgba[i] = 255;  // the window has no alpha to keep
  std::string e;
  if (!writePng(path, im, e)) error = e;
}

}  // namespace

// The device may be null; input, haptic flashes and the captured menu press each check for that.
Viewer::Viewer(World& world, DesktopXRDevice* device) : world_(world), device_(device) {}
Viewer::~Viewer() = default;

// Blocks until the viewer ends. False means that setup failed before the first frame; once the
// loop has started the result is true, and a failed exit screenshot shows only in `error`.
bool Viewer::run(const ViewerOptions& options, std::string& error) {
  RenderContext ctx;
  RenderContextOptions co;
  co.title = options.title;
  co.width = options.width;
  co.height = options.height;
  co.visible = true;
  co.allowOffscreenDriver = false;
  if (!ctx.open(co, error)) return false;
  SceneRenderer renderer;
  if (!renderer.init(error)) return false;
  // Runs with the context current and the renderer ready, but before any panel state exists, so a
  // failure here has no ImGui state to undo.
  if (options.onContext && !options.onContext(error)) return false;

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file written into the working folder
  ImGui::StyleColorsDark();
  // The GL backend is tried only after the SDL one succeeds, so on failure the SDL backend is the
  // only one that may need shutting down, and that must happen before the ImGui context goes.
  const bool sdlBackend = ImGui_ImplSDL2_InitForOpenGL(ctx.window(), ctx.glContext());
  const bool glBackend = sdlBackend && ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!glBackend) {
    if (sdlBackend) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    error = "cannot start the panels (Dear ImGui backends)";
    return false;
  }

  // A further run on the same world reuses the timer added by the first, so its averages carry on.
  StepTimer* timer = world_.system<StepTimer>();
  if (!timer) timer = &world_.addSystem<StepTimer>();
  ViewerUiState ui;
  ui.driver = ctx.driver();
  // The orbit camera starts where a screenshot looks from, or circles the head.
  OrbitCamera orbit;
  orbit.target = {0, 0.6f, 0.5f};
  orbit.yaw = 30.0f;
  orbit.pitch = 28.0f;
  orbit.distance = 6.5f;
  // The head's position is read once, as a starting point; the orbit target does not follow the
  // head afterwards.
  if (GameObject* head = world_.scene().findWithTag("MainCamera")) {
    orbit.target = head->transform().position();
    orbit.distance = 3.0f;
  }
  DesktopXRDevice* device = device_;
  ui.draw.handFlash = [device](int hand) {
    return device ? device->hapticLevel(hand == 0 ? XRHand::Left : XRHand::Right) : 0.0f;
  };
  ui.draw.highlighted = highlighted;

  if (!options.select.empty())
    if (GameObject* g = world_.scene().find(options.select)) ui.selected = Ref<GameObject>(g);
  // Keeps the panels' flag, the viewer's own flag and SDL's relative mouse mode in step. Change
  // the capture only through this, or input would be routed by one state while the cursor is in
  // another.
  auto setCapture = [&](bool on) {
    ui.mouseCaptured = on;
    mouseCaptured_ = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  };
  auto feed = [&](const DesktopInputEvent& e) {
    if (device) device->handle(e);
  };

  // The desktop mouse points at menus like a controller ray: from the camera through the view
  // centre while captured (the left button presses), through the cursor while free.
  UISystem* menus = UISystem::get(world_);
  Camera lastCam = orbit.camera();
  auto pointMenus = [&] {
    if (!menus) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(ctx.window(), &ww, &wh);
    // With no window size to divide by, or a free cursor over a panel, the menus get no pointer,
    // so a click on a panel does not also press a menu behind it.
    if (ww <= 0 || wh <= 0 || (!ui.mouseCaptured && io.WantCaptureMouse)) return menus->clearScreenPointer();
    float nx = 0, ny = 0;
    bool pressed = device && device->controls().mouse[0];
    if (!ui.mouseCaptured) {
      int mx = 0, my = 0;
      pressed = (SDL_GetMouseState(&mx, &my) & SDL_BUTTON_LMASK) != 0;
      // Maps window coordinates to -1..1 and flips y, since SDL counts downwards: in an 800 x 600
      // window the cursor at (600, 150) gives nx = 0.5 and ny = 0.5.
      nx = 2.0f * static_cast<float>(mx) / static_cast<float>(ww) - 1.0f;
      ny = 1.0f - 2.0f * static_cast<float>(my) / static_cast<float>(wh);
    }
    const Mat4 inv = lastCam.viewProjection(static_cast<float>(ww) / static_cast<float>(wh)).inverse();
    // Takes the same screen point back to the world at the near (-1) and far (1) depths. Their
    // difference is the ray's direction and is not of unit length.
    const Vec3 from = inv.multiplyPoint({nx, ny, -1.0f}), to = inv.multiplyPoint({nx, ny, 1.0f});
    menus->setScreenPointer(from, to - from, pressed);
  };

  // The headset's eye images: one frame buffer, its colour the runtime's texture of the moment,
  // a depth buffer of the eye's size.
  GLuint eyeFbo = 0, eyeDepth = 0;
  int eyeDepthW = 0, eyeDepthH = 0;
  // Handed to options.headset on each pass to draw one eye into a given texture. The GL objects
  // are made on first use, so a run that draws no eye creates none.
  const ViewerOptions::EyeDrawer drawEye = [&](const Camera& eye, uint32_t texture, int ew, int eh) {
    if (texture == 0 || ew <= 0 || eh <= 0) return;
    if (!eyeFbo) glGenFramebuffers(1, &eyeFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, eyeFbo);
    // Storage is reallocated only when the size changes, so two eyes of equal size share one depth
    // buffer.
    if (ew != eyeDepthW || eh != eyeDepthH) {
      if (!eyeDepth) glGenRenderbuffers(1, &eyeDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, eyeDepth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, ew, eh);
      eyeDepthW = ew;
      eyeDepthH = eh;
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, eyeDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) renderer.render(world_, eye, ew, eh, ui.draw);
    // Detaches the texture so this frame buffer does not hold on to an image it does not own, then
    // returns to the window's buffer.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  };

  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  int frames = 0;
  while (!ui.quit) {
    if (options.onFrame) options.onFrame(frames);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      // The panels see every event first. Their wish to keep mouse or keyboard is ignored while
      // the mouse is captured, because input then belongs to the device.
      ImGui_ImplSDL2_ProcessEvent(&ev);
      const bool guiMouse = io.WantCaptureMouse && !ui.mouseCaptured;
      const bool guiKeys = io.WantCaptureKeyboard && !ui.mouseCaptured;
      switch (ev.type) {
        case SDL_QUIT: ui.quit = true; break;
        case SDL_WINDOWEVENT:
          // The key and button releases may never arrive once another window has the focus, so the
          // device is told to let go; otherwise a held key would stay down.
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            feed(DesktopInputEvent::focusLost());
            setCapture(false);
          }
          if (ev.window.event == SDL_WINDOWEVENT_CLOSE) ui.quit = true;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          const bool down = ev.type == SDL_KEYDOWN;
          const SDL_Scancode sc = ev.key.keysym.scancode;
          // Key repeats are left out, or holding F1 would flicker the panels and holding F5 would
          // flip the pause over and over.
          if (down && !ev.key.repeat) {
            if (sc == SDL_SCANCODE_ESCAPE && ui.mouseCaptured) {
              setCapture(false);
              feed(DesktopInputEvent::focusLost());  // release what the headset held
              break;
            }
            if (sc == SDL_SCANCODE_F1) ui.showPanels = !ui.showPanels;
            if (sc == SDL_SCANCODE_F2) ui.headCamera = !ui.headCamera;
            if (sc == SDL_SCANCODE_F5) ui.paused = !ui.paused;
            if (sc == SDL_SCANCODE_F6) ui.stepOnce = true;
            if (sc == SDL_SCANCODE_F10) ui.quit = true;
          }
          if (guiKeys || ev.key.repeat) break;
          const DesktopKey k = desktopKey(sc);
          if (k != DesktopKey::Other) feed(down ? DesktopInputEvent::keyDown(k) : DesktopInputEvent::keyUp(k));
          break;
        }
        case SDL_MOUSEMOTION:
          // Captured motion turns into device input. Free motion moves the orbit camera, right
          // button to orbit and middle to pan, and only when that camera is the chosen view.
          if (ui.mouseCaptured) {
            feed(DesktopInputEvent::motion(static_cast<float>(ev.motion.xrel), static_cast<float>(ev.motion.yrel)));
          } else if (!guiMouse && !ui.headCamera) {
            if (ev.motion.state & SDL_BUTTON_RMASK) orbit.orbit(static_cast<float>(ev.motion.xrel), static_cast<float>(ev.motion.yrel));
            if (ev.motion.state & SDL_BUTTON_MMASK) orbit.pan(static_cast<float>(ev.motion.xrel), static_cast<float>(ev.motion.yrel));
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          DesktopMouseButton b;
          if (!desktopButton(ev.button.button, b)) break;
          const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
          if (ui.mouseCaptured) {
            feed(down ? DesktopInputEvent::buttonDown(b) : DesktopInputEvent::buttonUp(b));
          } else if (down && !guiMouse && b == DesktopMouseButton::Left && !(menus && menus->screenPointer().hovered)) {
            setCapture(true);  // this click only takes the mouse; it grips nothing (over a menu it presses)
          }
          break;
        }
        case SDL_MOUSEWHEEL:
          if (ui.mouseCaptured)
            feed(DesktopInputEvent::wheelBy(static_cast<float>(ev.wheel.y)));
          else if (!guiMouse && !ui.headCamera)
            orbit.zoom(static_cast<float>(ev.wheel.y));
          break;
        default: break;
      }
    }

    const Clock::time_point now = Clock::now();
    // The cap keeps a stall from asking the world to catch up in one go: a gap of 2 s counts as
    // 0.1 s.
    const float realDt = std::min(std::chrono::duration<float>(now - last).count(), 0.1f);
    last = now;
    // Comes after the events and before the world's frame, so the pointer is already up to date
    // when that frame runs.
    pointMenus();
    const uint64_t stepsBefore = world_.time().physicsStepCount();
    // Paused, no frame runs: the sounds' output must hold too, or loops would play on.
    const bool held = ui.paused || (options.holdWorld && options.holdWorld());
    if (AudioSystem* audio = world_.system<AudioSystem>()) audio->setOutputHeld(held);
    if (!held) {
      world_.frame(realDt);
    } else if (ui.stepOnce) {
      // One frame long enough for exactly one physics step at the current time scale.
      const float scale = std::max(world_.time().timeScale(), 1e-3f);
      // With a fixed step of 0.02 s and a time scale of 0.5, this passes 0.04 s, which scales back
      // to 0.02 s. The floor on the scale keeps the division finite when time is stopped.
      world_.frame(world_.time().fixedDeltaTime() / scale);
    }
    // Cleared on running passes too, so a step requested while the world runs does not fire at the
    // next pause.
    ui.stepOnce = false;
    ui.stepsLastFrame = static_cast<int>(world_.time().physicsStepCount() - stepsBefore);
    ui.frameMs += (realDt * 1000.0f - ui.frameMs) * 0.05f;
    // One step in a pass of 0.0125 s counts as 80 per second, smoothed like the other figures.
    // Held passes are skipped so that a pause does not drag the rate towards zero.
    if (!held && realDt > 0.0f) ui.stepsPerRealSecond += (ui.stepsLastFrame / realDt - ui.stepsPerRealSecond) * 0.05f;
    ui.stepMs = timer->averageMs;

    Camera mirrored;
    bool mirror = false;
    // Runs after the world's frame, so the eyes show the new state. A false result ends the loop,
    // but this pass is still drawn to the window.
    if (options.headset && !options.headset(drawEye, mirrored, mirror)) ui.quit = true;

    int w = 0, h = 0;
    ctx.drawableSize(w, h);
    Camera cam = orbit.camera();
    // In head view the headset's mirrored camera wins over the scene's head, and the orbit camera
    // remains when neither is there.
    if (ui.headCamera) {
      Camera head;
      head.fovY = ui.headFovY;
      if (headCamera(world_, head)) cam = head;
      if (mirror) cam = mirrored;
    }
    lastCam = cam;
    ui.draw.selected = ui.selected.get();
    // Measures the time the CPU spends issuing the drawing; the GPU may finish later.
    const Clock::time_point r0 = Clock::now();
    // The headset callback may leave another frame buffer bound, so the window's is bound again
    // before drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    renderer.render(world_, cam, w, h, ui.draw);
    ui.renderMs = std::chrono::duration<float, std::milli>(Clock::now() - r0).count();
    ui.shapes = renderer.lastShapeCount();

    // The backends begin their frame before ImGui does, as it needs their display size and input.
    // Drawing the panels after the scene puts them on top.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    drawViewerPanels(world_, ui);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    // Decided after the panels, which may set quit, and before the swap, after which the back
    // buffer's content is undefined. With maxFrames = 10, `frames` is still 9 here on the last
    // pass, hence the + 1.
    const bool lastFrame = ui.quit || (options.maxFrames > 0 && frames + 1 >= options.maxFrames);
    if (lastFrame && !options.exitScreenshot.empty()) saveWindow(w, h, options.exitScreenshot, error);
    ctx.swap();
    ++frames;
    if (options.maxFrames > 0 && frames >= options.maxFrames) break;
  }

  setCapture(false);
  // GL objects, backends and renderer go while the context is still open, and the backends before
  // the ImGui context they are registered in; closing the context comes last.
  if (eyeFbo) glDeleteFramebuffers(1, &eyeFbo);
  if (eyeDepth) glDeleteRenderbuffers(1, &eyeDepth);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  renderer.shutdown();
  ctx.close();
  return true;
}

}  // namespace engine
