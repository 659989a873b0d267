// The WAV reader: every kind it accepts decodes to the right samples; every malformed,
// truncated, oversized or unsupported file gives one clear error and no clip. Clips by name
// from the content folder go through the same reader and the content path rules.
#include "engine/audio/AudioAssets.h"
#include "engine/audio/WavFile.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Builds WAV files in memory byte by byte and feeds them to the reader. The put helpers append
// little-endian numbers, WavFields::build() assembles them into chunks, and the tests alter single
// fields to reach one decoding path or one error. The last test writes files to disk instead and
// fetches them through AudioAssets, which adds caching and path checks.
void put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// The low half goes first, so a rate of 8000 (0x1F40) becomes the bytes 40 1F 00 00.
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// A WAV file built field by field, so each case changes one thing.
struct WavFields {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  int blockAlign = -1;        // -1: channels x bits / 8
  // Eight zero bytes make four silent frames with the default mono 16-bit format.
  std::string data = std::string(8, '\0');
  // Wider than the 32-bit field it fills, so that 0xFFFFFFFF can be asked for and still differ
  // from the -1 marker.
  int64_t dataSizeField = -1;  // -1: data.size()
  int64_t riffSizeField = -1;  // -1: the true size
  bool fmtFirst = true;
  bool withFmt = true;
  // Both the declared size and the length the plain fmt body is cut to; ignored when extensible is
  // set.
  uint32_t fmtSize = 16;
  bool extensible = false;
  size_t cutTo = 0;  // 0: keep all
  std::string build() const {
    std::string fmt;
    put16(fmt, extensible ? 0xFFFE : format);
    put16(fmt, channels);
    put32(fmt, rate);
    // Multiplies before dividing, so 16-bit stereo gives 4, while 12-bit mono rounds down to 1.
    // Any blockAlign from 0 up is written as given.
    const uint32_t align = blockAlign >= 0 ? static_cast<uint32_t>(blockAlign) : channels * bits / 8u;
    put32(fmt, rate * align);
    put16(fmt, align);
    put16(fmt, bits);
    // The extension adds its own size field and 22 bytes after it, which takes the fmt body from
    // 16 to 40 bytes. The outer tag then only says "extensible", and the real format sits at the
    // start of the GUID.
    if (extensible) {
      put16(fmt, 22);
      put16(fmt, bits);
      put32(fmt, 0);
      put16(fmt, format);  // sub-format GUID: the plain tag, then the fixed tail
      // The explicit length keeps the zero bytes, at which a plain literal conversion would stop.
      fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    // Can only shorten the body: a fmtSize of 12 drops the last two fields, block align and bits.
    if (!extensible) fmt.resize(std::min<size_t>(fmt.size(), fmtSize), '\0');
    std::string fmtChunk = "fmt ";
    put32(fmtChunk, static_cast<uint32_t>(extensible ? fmt.size() : fmtSize));
    fmtChunk += fmt;
    std::string dataChunk = "data";
    put32(dataChunk, dataSizeField >= 0 ? static_cast<uint32_t>(dataSizeField) : static_cast<uint32_t>(data.size()));
    dataChunk += data;
    // RIFF chunks start at even offsets, so odd data gets a pad byte that its size field does not
    // count.
    if (data.size() % 2) dataChunk.push_back('\0');
    std::string body = "WAVE";
    if (withFmt && fmtFirst) body += fmtChunk;
    body += "LIST";  // an unknown chunk is skipped
    // The odd size is deliberate: three bytes are declared and four stored, so a reader that
    // forgets the pad byte misses the data chunk behind it.
    put32(body, 3);
    body += std::string("abc\0", 4);
    body += dataChunk;
    if (withFmt && !fmtFirst) body += fmtChunk;
    std::string file = "RIFF";
    // The RIFF size counts "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size
    // itself.
    put32(file, riffSizeField >= 0 ? static_cast<uint32_t>(riffSizeField) : static_cast<uint32_t>(body.size()));
    file += body;
    // Cuts last, after the sizes are written, so the header still claims the full length.
    if (cutTo) file.resize(cutTo);
    return file;
  }
};

std::string pcm16(std::initializer_list<int16_t> v) {
  std::string s;
  for (int16_t x : v) put16(s, static_cast<uint16_t>(x));
  return s;
}

}  // namespace

// Each case pairs raw bytes with the samples they must decode to, scaled so that the most negative
// integer is -1.
TEST(WavFile, DecodesEverySupportedKind) {
  struct Case {
    const char* name;
    WavFields fields;
    std::vector<float> expected;
    int channels;
  };
  WavFields s8;
  // 8-bit samples are unsigned around 128: 0xC0 is 192, and (192 - 128) / 128 = 0.5.
  s8.bits = 8;
  s8.data = std::string("\x80\xC0\x40\xFF", 4);
  WavFields s16;
  s16.data = pcm16({0, 16384, -32768, 32767});
  WavFields stereo = s16;
  stereo.channels = 2;
  WavFields s24;
  s24.bits = 24;
  // Low byte first, the samples are 0x400000 and 0xC00000. The second must be sign-extended to
  // come out as -0.5.
  s24.data = std::string("\x00\x00\x40\x00\x00\xC0", 6);
  WavFields f32;
  f32.format = 3;
  f32.bits = 32;
  f32.data.clear();
  for (float f : {0.25f, -0.5f}) {
    // Copies the bit pattern of the float, since put32 would otherwise receive a value converted
    // to an integer.
    uint32_t raw;
    std::memcpy(&raw, &f, 4);
    put32(f32.data, raw);
  }
  WavFields ext = s16;
  ext.extensible = true;
  const Case cases[] = {
      {"8-bit", s8, {0.0f, 0.5f, -0.5f, 127 / 128.0f}, 1},
      {"16-bit", s16, {0.0f, 0.5f, -1.0f, 32767 / 32768.0f}, 1},
      {"16-bit stereo", stereo, {0.0f, 0.5f, -1.0f, 32767 / 32768.0f}, 2},
      {"24-bit", s24, {0.5f, -0.5f}, 1},
      {"32-bit float", f32, {0.25f, -0.5f}, 1},
      {"extensible PCM", ext, {0.0f, 0.5f, -1.0f, 32767 / 32768.0f}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClipHandle clip;
    std::string error;
    ASSERT_TRUE(readWav(c.fields.build(), "x", clip, error)) << error;
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->sampleRate(), 8000);
    ASSERT_EQ(clip->samples().size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(clip->samples()[i], c.expected[i], 1e-6f) << i;
  }
}

// The tone has 0.05 x 8000 = 400 frames. The sample tolerance of 1/32000 is just over one 16-bit
// step, 1/32768, leaving room for rounding on the way out and back.
TEST(WavFile, WriteThenReadKeepsTheClip) {
  AudioClipHandle original = audiotest::tone("t", 0.05);
  AudioClipHandle back;
  std::string error;
  ASSERT_TRUE(readWav(writeWav(*original), "t", back, error)) << error;
  EXPECT_EQ(back->frames(), original->frames());
  EXPECT_EQ(back->sampleRate(), original->sampleRate());
  EXPECT_NEAR(back->length(), 0.05, 1e-9);
  for (size_t i = 0; i < back->samples().size(); ++i) EXPECT_NEAR(back->samples()[i], original->samples()[i], 1.0f / 32000);
}

TEST(WavFile, BadFilesGiveOneClearError) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* error;  // expected start of the message
  };
  // Starts from a valid four-sample file and applies one change, so the expected error can come
  // only from that change.
  auto with = [](auto change) {
    WavFields s;
    s.data = pcm16({1, 2, 3, 4});
    change(s);
    return s.build();
  };
  const std::string good = with([](WavFields&) {});
  // Some entries break more than one rule and so pin the order of the checks: six channels make
  // 12-byte frames that the 8 data bytes cannot fill, yet the channel count must be reported. The
  // cut at 50 bytes falls inside the data chunk's header, and the RIFF size gives it away first.
  const Case cases[] = {
      {"empty", "", "truncated header"},
      {"not RIFF", "RIFX" + good.substr(4), "not a RIFF WAVE file"},
      {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12), "not a RIFF WAVE file"},
      {"cut short", with([](WavFields& s) { s.cutTo = 50; }), "truncated file"},
      {"data size beyond the file", with([](WavFields& s) { s.dataSizeField = 1000; }), "truncated data chunk"},
      {"data size overflowing", with([](WavFields& s) { s.dataSizeField = 0xFFFFFFFF; }), "truncated data chunk"},
      {"riff size overflowing", with([](WavFields& s) { s.riffSizeField = 0xFFFFFFFF; }), "truncated file"},
      {"no fmt chunk", with([](WavFields& s) { s.withFmt = false; }), "data chunk before fmt chunk"},
      {"fmt after data", with([](WavFields& s) { s.fmtFirst = false; }), "data chunk before fmt chunk"},
      {"fmt too short", with([](WavFields& s) { s.fmtSize = 12; }), "fmt chunk too short"},
      {"compressed format", with([](WavFields& s) { s.format = 2; }), "unsupported sample format 2"},
      {"12-bit samples", with([](WavFields& s) { s.bits = 12; }), "unsupported bits per sample 12"},
      {"64-bit float", with([](WavFields& s) { s.format = 3; s.bits = 64; }), "unsupported bits per sample 64"},
      {"six channels", with([](WavFields& s) { s.channels = 6; }), "unsupported channel count 6"},
      {"no channels", with([](WavFields& s) { s.channels = 0; }), "unsupported channel count 0"},
      {"zero sample rate", with([](WavFields& s) { s.rate = 0; }), "unsupported sample rate 0"},
      {"huge sample rate", with([](WavFields& s) { s.rate = 10000000; }), "unsupported sample rate 10000000"},
      {"block align wrong", with([](WavFields& s) { s.blockAlign = 3; }), "block align 3"},
      {"partial frame", with([](WavFields& s) { s.channels = 2; s.data = pcm16({1, 2, 3}); }), "data size is not a whole number of frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClipHandle clip;
    std::string error;
    EXPECT_FALSE(readWav(c.bytes, "x", clip, error));
    // rfind with position 0 matches only at the start, so a message may go on with details after
    // the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(clip, nullptr);
  }
  AudioClipHandle clip;
  std::string error;
  // The last argument caps the file size; the good file has 64 bytes, well over 20.
  EXPECT_FALSE(readWav(good, "x", clip, error, 20));
  EXPECT_EQ(error.rfind("file too large", 0), 0u) << error;
}

TEST(AudioAssets, ContentClipsByNameAreReadOnceWithinTheRules) {
  const testsupport::TempDir dir("audio_assets");
  fs::create_directories(dir / "sounds");
  std::ofstream(dir / "sounds/beep.wav", std::ios::binary) << writeWav(*audiotest::tone("beep", 0.25));
  // A complete header whose size of 4 covers just "WAVE", so the file is well formed but holds no
  // chunks.
  std::ofstream(dir / "sounds/broken.wav", std::ios::binary) << std::string("RIFF\x04\x00\x00\x00WAVE", 12);
  AudioAssets assets;
  assets.setContentDir(dir.string());
  assets.addGenerator("made", [] { return audiotest::tone("made", 0.5); });

  AudioClipHandle beep = assets.clip("sounds/beep.wav");
  ASSERT_NE(beep, nullptr) << assets.lastError();
  EXPECT_NEAR(beep->length(), 0.25, 1e-9);
  EXPECT_EQ(assets.clip("sounds/beep.wav"), beep) << "kept after the first read";
  // tone() makes a new clip on every call, so equal handles show that the generator's first result
  // was kept.
  EXPECT_EQ(assets.clip("made"), assets.clip("made")) << "generated once";

  // These messages are compared in full, and each begins with the name asked for. "gunshot" is
  // unknown here because this test registers only the generator "made".
  const struct {
    const char* name;
    const char* error;
  } bad[] = {
      {"sounds/broken.wav", "sounds/broken.wav: no fmt chunk"},
      {"sounds/none.wav", "sounds/none.wav: File not found."},
      {"../escape.wav", "../escape.wav: path must not contain \"..\""},
      {"/etc/x.wav", "/etc/x.wav: path must be relative"},
      {"sounds/a b.wav", "sounds/a b.wav: path has a character outside [A-Za-z0-9_.-/]"},
      {"gunshot", "gunshot: unknown clip"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(assets.clip(b.name), nullptr);
    EXPECT_EQ(assets.lastError(), b.error);
  }
}
