/*
 * Finds clips by name and keeps what it finds. A request goes through the kept clips, then the
 * generators, then, for names ending in ".wav", the content folder; a clip made or read on the way
 * is stored so the next request stops at the first step. Failures return null and leave their
 * reason in lastError_.
 */
#include "engine/audio/AudioAssets.h"

#include "engine/audio/WavFile.h"

#include <cstdlib>
#include <fstream>

namespace engine {

// A null clip is ignored; a clip with a name already in use replaces the old one.
void AudioAssets::addClip(AudioClipHandle c) {
  if (c) clips_[c->name()] = std::move(c);
}

void AudioAssets::addGenerator(std::string name, Generator g) {
  if (g) generators_[std::move(name)] = std::move(g);
}

const std::string& AudioAssets::contentDir() const {
  // The environment is read while the folder is still empty; the result is then kept, so
  // hasContentDir() is true from then on.
  if (contentDir_.empty()) {
    const char* env = std::getenv("ZOV_CONTENT_DIR");
    contentDir_ = env && *env ? env : "content";
  }
  return contentDir_;
}

std::vector<std::string> AudioAssets::names() const {
  std::vector<std::string> out;
  for (const auto& [name, clip] : clips_) out.push_back(name);
  for (const auto& [name, g] : generators_)
    if (!clips_.count(name)) out.push_back(name);
  return out;
}

bool AudioAssets::firstFailure(std::string_view name) { return failed_.emplace(name).second; }

AudioClipHandle AudioAssets::clip(std::string_view name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  if (auto it = generators_.find(name); it != generators_.end()) {
    AudioClipHandle c = it->second();
    if (!c) {
      // Nothing is stored on failure, so the next request runs the generator again.
      lastError_ = std::string(name) + ": the generator made no clip";
      return nullptr;
    }
    // Kept under the requested name, even if the clip's own name differs.
    clips_.emplace(std::string(name), c);
    return c;
  }
  if (!name.ends_with(".wav")) {
    lastError_ = std::string(name) + ": unknown clip";
    return nullptr;
  }
  AudioClipHandle c = load(name);
  if (c) clips_.emplace(std::string(name), c);
  return c;
}

AudioClipHandle AudioAssets::load(std::string_view rel) {
  auto bad = [&](const std::string& why) -> AudioClipHandle {
    lastError_ = std::string(rel) + ": " + why;
    return nullptr;
  };
  // Content-relative names only: the same character rule as every other content file.
  if (rel.size() > 200) return bad("bad path length");
  // front() needs a non-empty name, which clip() ensures by requiring the ".wav" ending.
  if (rel.front() == '/') return bad("path must be relative");
  for (char ch : rel) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                    ch == '-' || ch == '.' || ch == '/';
    if (!ok) return bad("path has a character outside [A-Za-z0-9_.-/]");
  }
  if (rel.find("..") != std::string_view::npos) return bad("path must not contain \"..\"");
  std::ifstream in(contentDir() + "/" + std::string(rel), std::ios::binary);
  if (!in) return bad("File not found.");
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return bad("read failed");
  if (static_cast<size_t>(size) > kMaxWavBytes)
    return bad("file too large (" + std::to_string(size) + " bytes, at most " + std::to_string(kMaxWavBytes) + ")");
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), size);
  // Also catches a short read, for example when the file shrank after it was measured.
  if (!in) return bad("read failed");
  AudioClipHandle c;
  std::string error;
  if (!readWav(bytes, std::string(rel), c, error)) return bad(error);
  return c;
}

}  // namespace engine
