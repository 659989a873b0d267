#pragma once
// WAV (RIFF) reading and writing. The reader takes the whole file in memory and checks every
// size against what is there: PCM 8/16/24/32-bit integer or 32-bit float, plain or extensible
// format, 1 or 2 channels, 1 kHz..384 kHz, at most kMaxWavBytes. Anything else is refused with
// one line saying what is wrong ("truncated data chunk", "unsupported channel count 6").
#include "engine/audio/AudioClip.h"

#include <string>
#include <string_view>

namespace engine {

// Largest WAV file read (bytes): ten minutes of 48 kHz stereo 16-bit is about 110 MiB, the
// game's sounds are seconds long.
constexpr size_t kMaxWavBytes = 64u << 20;

// Decodes bytes into a clip named name. False with error set (the clip untouched) when the
// file is malformed, truncated, larger than maxBytes or of an unsupported kind.
bool readWav(std::string_view bytes, const std::string& name, AudioClipHandle& clip, std::string& error,
             size_t maxBytes = kMaxWavBytes);

// 16-bit PCM WAV of the clip (samples clamped to [-1, 1]).
std::string writeWav(const AudioClip& clip);

}  // namespace engine
