#pragma once
// The viewer's sound output through OpenAL (OpenAL Soft). libopenal is loaded at run time
// (dlopen) when the backend is opened, so programs that never open it (headless runs) neither
// link nor load it; the library stays loaded once opened.
//
// Output follows the audio system's state: one OpenAL source per sounding voice (up to
// maxVoices; beyond that a voice at least twice as loud as the quietest one takes its place,
// others wait silently for a free one), gain as the system computes it
// (distance attenuation included, so OpenAL's own distance model is off), positions in world
// space for spatial voices (converted to OpenAL's right-handed frame), listener-relative for
// the others, Doppler off.
#include "engine/audio/AudioBackend.h"

#include <memory>
#include <string>

namespace engine {

class Log;

struct OpenALOptions {
  std::string library = "libopenal.so.1";
  std::string device;  // empty: the default output device
  int maxVoices = 64;
};

// The backend, or null after one log line ("Audio output off: ...; the game runs silently")
// when the library or the device cannot be opened.
std::unique_ptr<AudioBackend> openOpenALBackend(Log& log, const OpenALOptions& options = {});

}  // namespace engine
