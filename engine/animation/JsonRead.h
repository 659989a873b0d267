/*
 * Reads typed values out of a parsed JSON object, checking presence, type and size before handing
 * them over. Each reader returns true on success; on failure it normally writes a message through
 * fail() into a string the caller owns and returns false. Scalars are read directly, while the
 * vector and quaternion lists share one helper that checks every row's length first. Callers
 * should stop at the first false, since a later failure replaces the message.
 */
#pragma once
// Internal to engine/animation's .cpp files: checked reads from parsed JSON that report the
// first problem as "path: message" and never throw.
#include "engine/math/Quat.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

class JsonReader {
 public:
  using json = nlohmann::json;
  // Keeps a reference, so the string must outlive the reader. Success never clears it.
  explicit JsonReader(std::string& error) : error_(error) {}

  // Always returns null so parsers can `return r.fail(...)`.
  std::nullptr_t fail(const std::string& path, const std::string& message) {
    error_ = path + ": " + message;
    return nullptr;
  }

  bool expectFormat(const json& j, const char* format, int maxVersion) {
    std::string f;
    // The comma after fail() discards its null result and makes the expression false.
    if (!string(j, "format", f, true)) return false;
    if (f != format) return fail("format", std::string("expected \"") + format + "\""), false;
    float v = 0;
    if (!number(j, "version", v, true)) return false;
    // The version is read as a float, so the floor test is what rejects 1.5. With maxVersion 2,
    // only 1 and 2 pass.
    if (v < 1 || v > static_cast<float>(maxVersion) || v != std::floor(v))
      return fail("version", "unsupported version"), false;
    return true;
  }

  bool string(const json& j, const char* key, std::string& out, bool required, const std::string& at = {}) {
    const auto it = j.find(key);
    // An absent optional key succeeds and leaves out untouched, so the caller's default stays. A
    // key present with null is not absent and fails the type check below. find() also gives end()
    // when j is not an object, which then reads as missing.
    if (it == j.end()) return !required || (fail(path(at, key), "missing"), false);
    if (!it->is_string()) return fail(path(at, key), "must be a string"), false;
    out = it->get<std::string>();
    // out is already overwritten here, so use it only after a true result.
    if (out.size() > 256) return fail(path(at, key), "longer than 256 characters"), false;
    return true;
  }
  bool number(const json& j, const char* key, float& out, bool required, const std::string& at = {}) {
    const auto it = j.find(key);
    if (it == j.end()) return !required || (fail(path(at, key), "missing"), false);
    if (!it->is_number()) return fail(path(at, key), "must be a number"), false;
    const double d = it->get<double>();
    // Checked as a double, before narrowing: 1e300 would not fit a float.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return fail(path(at, key), "out of range"), false;
    out = static_cast<float>(d);
    return true;
  }
  bool boolean(const json& j, const char* key, bool& out, bool required, const std::string& at = {}) {
    const auto it = j.find(key);
    if (it == j.end()) return !required || (fail(path(at, key), "missing"), false);
    if (!it->is_boolean()) return fail(path(at, key), "must be true or false"), false;
    out = it->get<bool>();
    return true;
  }
  bool floats(const json& j, const char* key, std::vector<float>& out, size_t maxCount, const std::string& at = {}) {
    const auto it = j.find(key);
    if (it == j.end()) return fail(path(at, key), "missing"), false;
    // The size is checked before any element is copied. An empty array passes.
    if (!it->is_array() || it->size() > maxCount) return fail(path(at, key), "must be an array (bounded)"), false;
    out.clear();
    for (const json& e : *it) {
      if (!e.is_number()) return fail(path(at, key), "must hold numbers"), false;
      const double d = e.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > 1e9) return fail(path(at, key), "number out of range"), false;
      out.push_back(static_cast<float>(d));
    }
    return true;
  }
  bool vec3s(const json& j, const char* key, std::vector<Vec3>& out, size_t maxCount, const std::string& at = {}) {
    std::vector<std::vector<float>> rows;
    if (!tuples(j, key, 3, rows, maxCount, at)) return false;
    out.clear();
    // Indexing is in range because tuples() accepts only rows of exactly three. out changes only
    // once the whole list has passed.
    for (const auto& r : rows) out.push_back({r[0], r[1], r[2]});
    return true;
  }
  bool quats(const json& j, const char* key, std::vector<Quat>& out, size_t maxCount, const std::string& at = {}) {
    std::vector<std::vector<float>> rows;
    if (!tuples(j, key, 4, rows, maxCount, at)) return false;
    out.clear();
    // Components keep the file's order and are not normalised here.
    for (const auto& r : rows) out.push_back({r[0], r[1], r[2], r[3]});
    return true;
  }
  // A fixed-size numeric tuple ([x, y]).
  bool tuple(const json& e, size_t n, std::vector<float>& out) {
    // Fails without setting an error, as it knows no path; the caller has to report it.
    if (!e.is_array() || e.size() != n) return false;
    out.clear();
    for (const json& x : e) {
      if (!x.is_number()) return false;
      const double d = x.get<double>();
      if (!std::isfinite(d) || std::fabs(d) > 1e9) return false;
      out.push_back(static_cast<float>(d));
    }
    return true;
  }

  // With at "tracks[0]" and key "times" this gives "tracks[0].times"; with an empty at, just
  // "times".
  static std::string path(const std::string& at, const char* key) { return at.empty() ? key : at + "." + key; }

 private:
  bool tuples(const json& j, const char* key, size_t n, std::vector<std::vector<float>>& rows, size_t maxCount,
              const std::string& at) {
    const auto it = j.find(key);
    if (it == j.end()) return fail(path(at, key), "missing"), false;
    // maxCount limits rows, not single numbers.
    if (!it->is_array() || it->size() > maxCount) return fail(path(at, key), "must be an array (bounded)"), false;
    rows.clear();
    std::vector<float> row;
    for (const json& e : *it) {
      // row is reused, since tuple() clears it before filling and push_back stores a copy.
      if (!tuple(e, n, row)) return fail(path(at, key), "must hold arrays of " + std::to_string(n) + " numbers"), false;
      rows.push_back(row);
    }
    return true;
  }

  std::string& error_;
};

}  // namespace engine
