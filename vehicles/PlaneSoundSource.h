#pragma once
// PlaneSoundSource: what PlaneSounds needs of an audio source. The host's audio source is not
// available to the game yet; an adapter over it (or a test double) implements this.
#include <string>

class PlaneSoundSource {
 public:
  virtual ~PlaneSoundSource() = default;
  virtual bool isPlaying() const = 0;
  // Plays the named clip once from its start (replacing what plays).
  virtual void playOnce(const std::string& clip) = 0;
  virtual void stop() = 0;
  virtual void setPitch(float pitch) = 0;  // playback rate, 1 = as recorded
};
