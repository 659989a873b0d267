/*
 * Converts between RIFF WAVE bytes and audio clips. readWav walks the chunks until it meets the
 * data, checks the format against what AudioClip accepts, and only then decodes the samples to
 * floats in -1..1. Sizes found in the file are compared with the bytes remaining before anything
 * is read through them. writeWav goes the other way and produces 16-bit PCM whatever the clip was
 * read from.
 */
#include "engine/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

namespace {

// Built from single bytes, so the result does not depend on the host's byte order or on p being
// aligned.
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char* p) {
  // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would not
  // fit once moved up 24 bits.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// A RIFF file of a few chunks; more than this many is not a sound file we made or expect.
constexpr int kMaxChunks = 256;

// Expects a bits and isFloat pair that readWav has already accepted; the default case therefore
// stands for 32-bit integers.
float decodeSample(const unsigned char* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    const uint32_t raw = u32(p);
    std::memcpy(&f, &raw, sizeof f);
    return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
  }
  switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1, 255 gives about 0.992.
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: return static_cast<int16_t>(u16(p)) / 32768.0f;
    case 24: {
      int32_t v = static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
      // Extends the sign of the 24-bit value: 0xFFFFFF is 16777215, less 16777216 gives -1.
      if (v & 0x800000) v -= 0x1000000;
      return static_cast<float>(v) / 8388608.0f;
    }
    default: return static_cast<float>(static_cast<int32_t>(u32(p))) / 2147483648.0f;
  }
}

void put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

// On failure error holds the reason and clip keeps its old value; on success error is left as it
// was. The samples are copied, so bytes may go away afterwards.
bool readWav(std::string_view bytes, const std::string& name, AudioClipHandle& clip, std::string& error,
             size_t maxBytes) {
  auto fail = [&](std::string why) {
    error = std::move(why);
    return false;
  };
  if (bytes.size() > maxBytes) return fail("file too large (" + std::to_string(bytes.size()) + " bytes, at most " +
                                           std::to_string(maxBytes) + ")");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() < 12) return fail("truncated header");
  if (std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return fail("not a RIFF WAVE file");
  // The size field leaves out the first 8 bytes. The sum is 64-bit so that a huge field cannot
  // wrap round to a small one. Bytes beyond riffEnd are ignored.
  const uint64_t riffEnd = 8ull + u32(p + 4);
  if (riffEnd > bytes.size()) return fail("truncated file (RIFF size " + std::to_string(riffEnd) + " bytes, file " +
                                          std::to_string(bytes.size()) + ")");

  bool haveFormat = false;
  uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t sampleRate = 0;
  const unsigned char* data = nullptr;
  uint32_t dataSize = 0;
  uint64_t at = 12;
  // Ends at the first data chunk, so whatever follows it is not examined. Unknown chunks are
  // stepped over.
  for (int chunk = 0; at < riffEnd && !data; ++chunk) {
    if (chunk >= kMaxChunks) return fail("too many chunks");
    if (riffEnd - at < 8) return fail("truncated chunk header");
    const unsigned char* h = p + at;
    const uint32_t size = u32(h + 4);
    // Subtracting on the right cannot go below zero, since the line above made sure at least 8
    // bytes remain.
    if (size > riffEnd - at - 8) return fail("truncated " + std::string(reinterpret_cast<const char*>(h), 4) + " chunk");
    const unsigned char* body = h + 8;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (size < 16) return fail("fmt chunk too short");
      format = u16(body);
      channels = u16(body + 2);
      sampleRate = u32(body + 4);
      blockAlign = u16(body + 12);
      bits = u16(body + 14);
      if (format == kFormatExtensible) {
        if (size < 40) return fail("extensible fmt chunk too short");
        format = u16(body + 24);  // the sub-format GUID starts with the plain format tag
      }
      haveFormat = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!haveFormat) return fail("data chunk before fmt chunk");
      data = body;
      dataSize = size;
    }
    // A chunk of 5 bytes moves on by 8 + 5 + 1 = 14. If the last chunk lacks its padding, at ends
    // one past riffEnd, which the loop condition accepts as the end.
    at += 8ull + size + (size & 1u);  // chunks are padded to even sizes
  }
  if (!haveFormat) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");

  const bool isFloat = format == kFormatFloat;
  if (format != kFormatPcm && !isFloat) return fail("unsupported sample format " + std::to_string(format));
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return fail("unsupported bits per sample " + std::to_string(bits));
  if (channels < 1 || channels > AudioClip::kMaxChannels)
    return fail("unsupported channel count " + std::to_string(channels));
  if (sampleRate < static_cast<uint32_t>(AudioClip::kMinSampleRate) ||
      sampleRate > static_cast<uint32_t>(AudioClip::kMaxSampleRate))
    return fail("unsupported sample rate " + std::to_string(sampleRate));
  const uint32_t bytesPerSample = bits / 8u;
  // With channels and bits already checked, a match also proves blockAlign is not zero, which the
  // remainder below relies on.
  if (blockAlign != channels * bytesPerSample) return fail("block align " + std::to_string(blockAlign) +
                                                           " does not match channels and bits");
  if (dataSize % blockAlign != 0) return fail("data size is not a whole number of frames");

  // Counts samples over all channels: 400 bytes of 16-bit stereo are 200 samples, or 100 frames.
  const size_t count = dataSize / bytesPerSample;
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) samples[i] = decodeSample(data + i * bytesPerSample, bits, isFloat);
  AudioClipHandle made = AudioClip::make(name, channels, static_cast<int>(sampleRate), std::move(samples));
  // AudioClip::make has the last word; clip is replaced only after it succeeds.
  if (!made) return fail("invalid clip");
  clip = std::move(made);
  return true;
}

std::string writeWav(const AudioClip& clip) {
  const auto channels = static_cast<uint16_t>(clip.channels());
  // Two bytes per sample keep the size even, so the data chunk needs no padding byte.
  const auto dataSize = static_cast<uint32_t>(clip.samples().size() * 2);
  std::string s;
  s.reserve(44 + dataSize);
  s += "RIFF";
  // What follows the size field: 4 bytes of "WAVE", 24 of fmt chunk and 8 of data header, then the
  // samples. The 8 bytes before that make up the 44 reserved above.
  put32(s, 36 + dataSize);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, kFormatPcm);
  put16(s, channels);
  put32(s, static_cast<uint32_t>(clip.sampleRate()));
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
  put32(s, static_cast<uint32_t>(clip.sampleRate()) * channels * 2u);
  put16(s, static_cast<uint16_t>(channels * 2));
  put16(s, 16);
  s += "data";
  put32(s, dataSize);
  for (float f : clip.samples()) {
    const float c = std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    // The reader's scale (1/32768), so a write-read round trip is off by half a step at most.
    const long q = std::clamp(std::lround(c * 32768.0f), -32768L, 32767L);
    // 0.5 is stored as 16384, while 1.0 would be 32768 and is held at 32767, the largest 16-bit
    // value.
    put16(s, static_cast<uint16_t>(static_cast<int16_t>(q)));
  }
  return s;
}

}  // namespace engine
