#pragma once
// The control side of the test-only OpenXR runtime (libzov_test_xr_runtime.so): a test opens
// the same library the loader opens and drives it through these C functions. The runtime plays
// a head and two controllers that the test scripts (a straight path per hand over a number of
// frames, buttons, lost-tracking flags), answers the standard calls through the real loader,
// and records what the application sent (suggested bindings, haptic pulses, frames ended).
#include <cstdint>

extern "C" {

struct ZovTestXRHand {
  float from[3], to[3];  // the path's ends in stage space (m), walked over pathFrames frames
  int pathFrames;        // 0: stays at `from`
  float rot[4];          // x, y, z, w
  int active;            // a controller is bound on this hand (connected)
  int poseValid;         // its pose is tracked this frame
  float trigger, squeeze;
  int buttonA, buttonB, menu, stickClick;  // A/X, B/Y, menu, thumbstick click
  float stick[2];
};

struct ZovTestXRStats {
  int64_t framesEnded;      // xrEndFrame calls
  int64_t layersLastFrame;  // layers in the last submitted frame
  int64_t imagesReleased;   // swapchain images released (eyes submitted)
  int64_t imagesDrawn;      // of those, the ones with the scene drawn into them (a GL context was current)
  int hapticCount[2];       // pulses per hand
  float hapticAmplitude[2]; // the last pulse's amplitude per hand
  int64_t hapticDurationNs[2];
  int sessionsBegun, sessionsEnded;
  int sessionState;         // XrSessionState last reported
};

// Resets everything (a fresh headset: worn, both hands active at rest, touch-style profile).
void zovtest_xr_reset();
void zovtest_xr_set_hand(int side, const ZovTestXRHand* hand);
// Which profile the controllers are ("/interaction_profiles/..."); its bindings decide the values.
void zovtest_xr_set_profile(const char* profile);
// The headset put on (1) or taken off (0): the session goes to focused, or down to stopping.
void zovtest_xr_set_worn(int worn);
// Whether the application suggested a binding of `path` for `profile` (1) or not (0).
int zovtest_xr_suggested(const char* profile, const char* path);
void zovtest_xr_stats(ZovTestXRStats* out);
// Frames waited for so far (the path's clock).
int64_t zovtest_xr_frame();
}
