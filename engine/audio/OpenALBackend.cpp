/*
 * Plays the audio system's voices through an OpenAL library loaded at run time. openOpenALBackend
 * resolves the entry points, opens a device and makes a context current, then hands all three to
 * OpenALBackend, which closes the device and context in its destructor. startVoice uploads a clip
 * the first time it is heard, takes a slot with its OpenAL source and returns an id; updateVoice
 * and stopVoice find the slot again through that id. An id whose voice was stopped or gave way is
 * refused, so callers may hold on to old ones.
 */
#include "engine/audio/OpenALBackend.h"

#include "engine/runtime/Log.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace engine {

namespace {

// The entry points used, resolved from the loaded library.
struct ALFunctions {
  LPALCOPENDEVICE alcOpenDevice;
  LPALCCLOSEDEVICE alcCloseDevice;
  LPALCCREATECONTEXT alcCreateContext;
  LPALCDESTROYCONTEXT alcDestroyContext;
  LPALCMAKECONTEXTCURRENT alcMakeContextCurrent;
  LPALCPROCESSCONTEXT alcProcessContext;
  LPALCSUSPENDCONTEXT alcSuspendContext;
  LPALGETERROR alGetError;
  LPALGENSOURCES alGenSources;
  LPALDELETESOURCES alDeleteSources;
  LPALGENBUFFERS alGenBuffers;
  LPALDELETEBUFFERS alDeleteBuffers;
  LPALBUFFERDATA alBufferData;
  LPALSOURCEI alSourcei;
  LPALSOURCEF alSourcef;
  LPALSOURCE3F alSource3f;
  LPALSOURCEPLAY alSourcePlay;
  LPALSOURCESTOP alSourceStop;
  LPALSOURCEPAUSE alSourcePause;
  LPALLISTENERFV alListenerfv;
  LPALLISTENER3F alListener3f;
  LPALDISTANCEMODEL alDistanceModel;
  LPALDOPPLERFACTOR alDopplerFactor;
};

// F is deduced from the struct member, so the cast always matches the pointer type declared there.
template <class F>
bool bind(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

bool bindAll(void* lib, ALFunctions& f, std::string& missing) {
// The member's name is also the symbol looked up. Binding goes on after a failure, so missing ends
// up naming the last absent symbol.
#define ZOV_AL_BIND(fn) \
  if (!bind(lib, #fn, f.fn)) missing = #fn;
  ZOV_AL_BIND(alcOpenDevice)
  ZOV_AL_BIND(alcCloseDevice)
  ZOV_AL_BIND(alcCreateContext)
  ZOV_AL_BIND(alcDestroyContext)
  ZOV_AL_BIND(alcMakeContextCurrent)
  ZOV_AL_BIND(alcProcessContext)
  ZOV_AL_BIND(alcSuspendContext)
  ZOV_AL_BIND(alGetError)
  ZOV_AL_BIND(alGenSources)
  ZOV_AL_BIND(alDeleteSources)
  ZOV_AL_BIND(alGenBuffers)
  ZOV_AL_BIND(alDeleteBuffers)
  ZOV_AL_BIND(alBufferData)
  ZOV_AL_BIND(alSourcei)
  ZOV_AL_BIND(alSourcef)
  ZOV_AL_BIND(alSource3f)
  ZOV_AL_BIND(alSourcePlay)
  ZOV_AL_BIND(alSourceStop)
  ZOV_AL_BIND(alSourcePause)
  ZOV_AL_BIND(alListenerfv)
  ZOV_AL_BIND(alListener3f)
  ZOV_AL_BIND(alDistanceModel)
  ZOV_AL_BIND(alDopplerFactor)
#undef ZOV_AL_BIND
  return missing.empty();
}

// Our frame is left-handed (z forward), OpenAL's right-handed (-z forward): mirror z.
Vec3 toAL(const Vec3& v) { return {v.x, v.y, -v.z}; }

// Voice ids carry their slot in the low bits and a serial above, so a stale id never names a
// voice that reused its slot.
constexpr uint32_t kSlotBits = 10;
// The low 10 bits, 1023. Serial 3 in slot 5 gives the id 3 * 1024 + 5 = 3077, and 3077 & 1023
// gives back slot 5.
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

// Slots are reused but not removed, and each clip has one buffer shared by its voices. Buffers,
// and the clip handles beside them, are kept until the backend is destroyed.
class OpenALBackend final : public AudioBackend {
 public:
  OpenALBackend(const ALFunctions& al, ALCdevice* device, ALCcontext* context, int maxVoices)
      : al_(al), device_(device), context_(context), maxVoices_(maxVoices) {
    al_.alDistanceModel(AL_NONE);  // attenuation is in the gain the system computes
    al_.alDopplerFactor(0.0f);
  }

  ~OpenALBackend() override {
    // Sources go before buffers because OpenAL will not delete a buffer still attached to a
    // source. The context follows, and the device comes last since it cannot close while it has a
    // context.
    for (Slot& s : slots_) {
      al_.alSourceStop(s.source);
      al_.alDeleteSources(1, &s.source);
    }
    for (auto& [clip, b] : buffers_) al_.alDeleteBuffers(1, &b.buffer);
    al_.alcMakeContextCurrent(nullptr);
    al_.alcDestroyContext(context_);
    al_.alcCloseDevice(device_);
  }

  uint32_t startVoice(const AudioClipHandle& clip, double offset, const AudioVoiceParams& p) override {
    if (!clip) return 0;
    // Fetched before a slot is chosen, so a failed upload does not cost another voice its place.
    const ALuint buffer = bufferFor(clip);
    if (buffer == 0) return 0;
    Slot* slot = freeSlot(p.gain);
    if (!slot) return 0;
    slot->id = ((++serial_) << kSlotBits) | static_cast<uint32_t>(slot - slots_.data());
    slot->paused = false;
    al_.alSourcei(slot->source, AL_BUFFER, static_cast<ALint>(buffer));
    apply(*slot, p);
    // The offset applies to the attached buffer, so it must follow AL_BUFFER; on a source not yet
    // playing it takes effect at the next alSourcePlay.
    al_.alSourcef(slot->source, AL_SEC_OFFSET, static_cast<float>(offset));
    if (p.paused) {
      // Pausing a source that has not started does nothing in OpenAL. The flag is what counts: the
      // first updateVoice with paused false then starts the source from its offset.
      al_.alSourcePause(slot->source);
      slot->paused = true;
    } else {
      al_.alSourcePlay(slot->source);
    }
    return slot->id;
  }

  // False means the id no longer owns a slot. OpenAL's own source state is not asked, so a voice
  // that ran to its end still returns true and keeps its slot until stopVoice.
  bool updateVoice(uint32_t voice, const AudioVoiceParams& p) override {
    Slot* slot = find(voice);
    if (!slot) return false;
    apply(*slot, p);
    // Acts only on a change, because alSourcePlay on a source already playing would restart it
    // from the beginning.
    if (p.paused != slot->paused) {
      if (p.paused)
        al_.alSourcePause(slot->source);
      else
        al_.alSourcePlay(slot->source);
      slot->paused = p.paused;
    }
    return true;
  }

  void stopVoice(uint32_t voice) override {
    Slot* slot = find(voice);
    if (!slot) return;
    al_.alSourceStop(slot->source);
    // OpenAL accepts a buffer change only on a source that is not playing or paused, hence the
    // stop first.
    al_.alSourcei(slot->source, AL_BUFFER, 0);
    slot->id = 0;
  }

  void setListener(const Vec3& position, const Quat& rotation) override {
    const Vec3 p = toAL(position);
    const Vec3 f = toAL(rotation * Vec3{0, 0, 1});
    const Vec3 u = toAL(rotation * Vec3{0, 1, 0});
    // OpenAL expects the forward vector, then up. An identity rotation gives (0, 0, -1) and (0, 1,
    // 0).
    const float orientation[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
    al_.alListener3f(AL_POSITION, p.x, p.y, p.z);
    al_.alListenerfv(AL_ORIENTATION, orientation);
  }

 private:
  struct Slot {
    ALuint source = 0;
    uint32_t id = 0;  // 0: free
    float gain = 0;   // last gain set, for choosing which voice gives way
    bool paused = false;
  };
  struct Buffer {
    AudioClipHandle clip;  // kept so the key's address is never reused by another clip
    ALuint buffer = 0;
  };

  Slot* find(uint32_t voice) {
    const uint32_t i = voice & kSlotMask;
    // Id 0 needs its own test: it would point at slot 0 and match it whenever that slot is free.
    if (voice == 0 || i >= slots_.size() || slots_[i].id != voice) return nullptr;
    return &slots_[i];
  }

  // A free slot; when all are taken, the quietest voice gives way to one at least twice as
  // loud (so a near gunshot is heard over far murmurs, and two similar voices do not keep
  // taking the slot from each other).
  Slot* freeSlot(float gain) {
    for (Slot& s : slots_)
      if (s.id == 0) return &s;
    // The cap at kSlotMask keeps every slot index within the id's low bits.
    if (static_cast<int>(slots_.size()) < std::min(maxVoices_, static_cast<int>(kSlotMask))) {
      Slot s;
      // Clears any earlier error, so the check below speaks for alGenSources alone.
      al_.alGetError();
      al_.alGenSources(1, &s.source);
      if (al_.alGetError() == AL_NO_ERROR) {
        al_.alSourcef(s.source, AL_ROLLOFF_FACTOR, 0.0f);
        // May move the slots in memory, so Slot pointers must not be kept across calls.
        slots_.push_back(s);
        return &slots_.back();
      }
      maxVoices_ = static_cast<int>(slots_.size());  // the device has no more sources
    }
    Slot* quietest = nullptr;
    for (Slot& s : slots_)
      if (!quietest || s.gain < quietest->gain) quietest = &s;
    // With the quietest at 0.25, a gain of 0.5 is refused and 0.6 gets the slot. A silent newcomer
    // displaces nobody.
    if (!quietest || !(gain > 2.0f * quietest->gain)) return nullptr;
    stopVoice(quietest->id);
    return quietest;
  }

  ALuint bufferFor(const AudioClipHandle& clip) {
    if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second.buffer;
    std::vector<int16_t> pcm(clip->samples().size());
    for (size_t i = 0; i < pcm.size(); ++i) {
      const float s = clip->samples()[i];
      // Non-finite samples become silence and the rest are clamped before scaling, so the result
      // fits 16 bits: 1 gives 32767, -1 gives -32767.
      pcm[i] = static_cast<int16_t>(std::lround(std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f) * 32767.0f));
    }
    ALuint b = 0;
    al_.alGetError();
    al_.alGenBuffers(1, &b);
    al_.alBufferData(b, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip->sampleRate());
    // One check covers both creation and upload. A failure is not remembered, so the next start of
    // this clip tries again; deleting buffer 0 is harmless if creation failed.
    if (al_.alGetError() != AL_NO_ERROR) {
      al_.alDeleteBuffers(1, &b);
      return 0;
    }
    buffers_.emplace(clip.get(), Buffer{clip, b});
    return b;
  }

  // Sets everything but play and pause, which the callers decide. The clamped gain is stored for
  // freeSlot to compare.
  void apply(Slot& s, const AudioVoiceParams& p) {
    s.gain = std::clamp(p.gain, 0.0f, 1.0f);
    al_.alSourcef(s.source, AL_GAIN, s.gain);
    al_.alSourcef(s.source, AL_PITCH, std::max(p.pitch, 0.01f));  // OpenAL needs a rate above 0
    al_.alSourcei(s.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    if (p.spatial) {
      const Vec3 at = toAL(p.position);
      al_.alSourcei(s.source, AL_SOURCE_RELATIVE, AL_FALSE);
      al_.alSource3f(s.source, AL_POSITION, at.x, at.y, at.z);
    } else {
      al_.alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
      // Relative to the listener at zero distance, so the voice stays centred wherever the
      // listener moves.
      al_.alSource3f(s.source, AL_POSITION, 0, 0, 0);
    }
  }

  ALFunctions al_;
  ALCdevice* device_;
  ALCcontext* context_;
  int maxVoices_;
  uint32_t serial_ = 0;
  std::vector<Slot> slots_;
  std::map<const AudioClip*, Buffer> buffers_;
};

}  // namespace

std::unique_ptr<AudioBackend> openOpenALBackend(Log& log, const OpenALOptions& options) {
  auto off = [&](const std::string& why) -> std::unique_ptr<AudioBackend> {
    log.error("Audio output off: " + why + "; the game runs silently");
    return nullptr;
  };
  // RTLD_NOW makes unresolved symbols fail here rather than in mid-play; RTLD_LOCAL keeps the
  // library's names out of later lookups. The handle is not closed because the backend calls
  // through pointers into the library.
  void* lib = dlopen(options.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return off("cannot load " + options.library);
  ALFunctions al{};
  std::string missing;
  if (!bindAll(lib, al, missing)) return off(options.library + " lacks " + missing);
  ALCdevice* device = al.alcOpenDevice(options.device.empty() ? nullptr : options.device.c_str());
  if (!device)
    return off("cannot open the audio device" + (options.device.empty() ? std::string() : " \"" + options.device + "\""));
  ALCcontext* context = al.alcCreateContext(device, nullptr);
  // A failure here undoes what was opened, context before device. Once the backend is built, its
  // destructor does this.
  if (!context || !al.alcMakeContextCurrent(context)) {
    if (context) al.alcDestroyContext(context);
    al.alcCloseDevice(device);
    return off("cannot create an audio context");
  }
  // A limit of zero or less is raised to one voice.
  return std::make_unique<OpenALBackend>(al, device, context, std::max(1, options.maxVoices));
}

}  // namespace engine
