#pragma once
// The headset backend on the system's OpenXR loader: an instance and a head-mounted system, an
// OpenGL session on the viewer's GLX context, a floor-level reference space (stage, else local
// moved down by the standing height), one action set bound for the common controller profiles
// (simple, touch-style, index-style and wand-style), and the session life cycle. The game reads
// it like any XRDevice; the viewer calls renderFrame once per frame to draw both eyes into the
// runtime's swapchains. No OpenXR type appears in this header.
//
// Tracking: a hand is connected while its actions are active (the runtime has a controller
// bound for it); its pose is valid while the runtime reports position and orientation valid.
// The head pose is the view space located in the floor space. Poses are turned from OpenXR's
// right-handed frame (-z forward) into the game's left-handed one (+z forward) by mirroring z.
#include "engine/xr/XRDevice.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// The GLX objects of the viewer's current context (Display*, GLXFBConfig, GLXContext as
// pointers, the drawable as its X id). Zero values are accepted by runtimes that draw nothing.
struct OpenXRGraphics {
  void* xDisplay = nullptr;
  uint32_t visualId = 0;
  void* glxFBConfig = nullptr;
  unsigned long glxDrawable = 0;
  void* glxContext = nullptr;
};

// The session states the runtime reports, in life-cycle order.
enum class XRSessionPhase { Idle, Ready, Synchronized, Visible, Focused, Stopping, LossPending, Exiting };
const char* sessionPhaseName(XRSessionPhase p);

// One eye of a frame to draw: where it is (tracking space), its field of view (radians, left and
// down negative), and the GL texture to draw into, width x height pixels.
struct OpenXREye {
  XRPose pose;
  float angleLeft = 0, angleRight = 0, angleUp = 0, angleDown = 0;
  uint32_t glTexture = 0;
  int width = 0, height = 0;
};

// Whether an OpenXR runtime is declared where the loader looks for the active one on Linux
// (XR_RUNTIME_JSON, else openxr/1/active_runtime.json under $XDG_CONFIG_HOME or ~/.config, each
// of $XDG_CONFIG_DIRS or /etc/xdg, and /etc). False with a one-line reason (what is missing and
// how to install a runtime) when none is; checked before the loader is asked, which would print
// its own diagnostics.
bool openXRRuntimeDeclared(std::string& reason);

class OpenXRDevice final : public XRDevice {
 public:
  // Creates the instance, finds the head-mounted system, creates the session and its spaces and
  // actions. Null with error set to one line (what is missing) when any step fails, e.g. when no
  // runtime is installed.
  static std::unique_ptr<OpenXRDevice> create(const OpenXRGraphics& graphics, std::string& error);
  ~OpenXRDevice() override;

  // Polls the runtime's events (session life cycle), syncs the actions while focused and locates
  // the head and hands at the frame's predicted display time.
  void update(double time) override;
  const XRState& state() const override { return state_; }
  void sendHapticImpulse(XRHand hand, float amplitude, float duration) override;
  std::string name() const override { return "OpenXR"; }

  // While the session runs: waits for the runtime's frame, calls draw once per eye, and submits
  // the frame (a projection layer when the runtime wants it shown, else none). Returns the eyes'
  // count drawn (0 when the session does not run or the runtime did not want the frame drawn).
  int renderFrame(const std::function<void(int eye, const OpenXREye&)>& draw);

  XRSessionPhase phase() const { return phase_; }
  // The game runs only while the session has the input focus (the headset is worn and shown).
  bool focused() const { return phase_ == XRSessionPhase::Focused; }
  // The runtime ended the session for good (or the instance was lost): the viewer quits.
  bool exitRequested() const { return phase_ == XRSessionPhase::Exiting || phase_ == XRSessionPhase::LossPending; }
  // Asks the runtime to end the session (it then goes through stopping to exiting).
  void requestExit();
  // The runtime's interaction profile on a hand ("/interaction_profiles/..."), empty when none.
  std::string interactionProfile(XRHand hand) const;
  // Recommended eye image size (pixels).
  int eyeWidth() const;
  int eyeHeight() const;

  struct Impl;

 private:
  explicit OpenXRDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  XRState state_;
  XRSessionPhase phase_ = XRSessionPhase::Idle;
};

}  // namespace engine
