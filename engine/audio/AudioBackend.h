#pragma once
// AudioBackend: where the audio system's exact state becomes sound. The system owns every
// decision (what plays, where in the clip, how loud, how fast); a backend only follows it, so
// a world without one (headless runs, tests) keeps the same state and is simply silent.
//
// Per frame the system calls, in this order: stopVoice for voices that ended or were stopped
// (at once, when that happens), then setListener, startVoice for voices not yet sounding and
// updateVoice for every sounding one, then endUpdate.
#include "engine/audio/AudioClip.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

#include <cstdint>

namespace engine {

struct AudioVoiceParams {
  float gain = 1;      // 0..1: volume x one-shot scale x attenuation x mixer volume x master
  float pitch = 1;     // playback rate (clip seconds per real second), >= 0; 0 holds the voice
  Vec3 position{};     // world position of the source (m)
  bool spatial = false;  // heard from position (spatial blend >= 0.5); else at the listener
  bool paused = false;   // held in place (time scale 0 or a pitch of 0)
  bool loop = false;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Starts clip at offset seconds; a voice id > 0, or 0 when no voice is free (the system asks
  // again next frame, at the position the state has reached by then).
  virtual uint32_t startVoice(const AudioClipHandle& clip, double offset, const AudioVoiceParams& params) = 0;
  // False when the voice is no longer this caller's (a louder voice took it over): the system
  // then asks startVoice again, next frame, from where the state has got to.
  virtual bool updateVoice(uint32_t voice, const AudioVoiceParams& params) = 0;
  virtual void stopVoice(uint32_t voice) = 0;
  // The listener's world pose (the head).
  virtual void setListener(const Vec3& position, const Quat& rotation) = 0;
  // End of one frame's calls.
  virtual void endUpdate() {}
};

}  // namespace engine
