#pragma once
// parseJsonText: the one way the host reads JSON text (scenes, templates, timelines, save JSON).
// It never throws and bounds what it builds:
//   - syntax errors and numbers too large for a double ("mass": 1e400) fail with the line and
//     column, and the last key read before the problem;
//   - nesting deeper than maxDepth arrays and objects fails (the readers walk documents
//     recursively, so depth is a stack bound, not a style rule).
// Header-only: every user already links nlohmann_json.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Deepest nesting of arrays and objects accepted in any JSON file.
constexpr size_t kMaxJsonDepth = 512;

namespace detail {

// Forwards to the library's tree builder, counting depth and remembering the last key.
class BoundedJsonSax {
 public:
  using json = nlohmann::json;
  BoundedJsonSax(json& out, size_t maxDepth) : dom_(out, false), maxDepth_(maxDepth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
  bool string(json::string_t& v) { return dom_.string(v); }
  bool binary(json::binary_t& v) { return dom_.binary(v); }
  bool start_object(size_t n) { return deeper() && dom_.start_object(n); }
  bool key(json::string_t& k) {
    lastKey = k;
    return dom_.key(k);
  }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(size_t n) { return deeper() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    // position is just past what was read. A number too large is pointed at from its first
    // digit; a syntax error at its last character read (the unexpected one).
    if (e.id == 406)
      errorAt = position >= token.size() ? position - token.size() : 0;
    else
      errorAt = position > 0 ? position - 1 : 0;
    message = e.what();
    return false;
  }

  std::string lastKey;
  std::string message;  // the library's text, when it reported the problem
  size_t errorAt = 0;   // byte offset of the token that failed
  bool tooDeep = false;

 private:
  bool deeper() {
    if (++depth_ <= maxDepth_) return true;
    tooDeep = true;
    return false;
  }
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  size_t maxDepth_;
  size_t depth_ = 0;
};

inline std::string lineAndColumn(std::string_view text, size_t offset) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace detail

// Parses text into out. False with error set to one line ("line 3, column 14: syntax error
// ...", "line 1, column 28, after \"mass\": number 1e400 is out of range") on failure.
inline bool parseJsonText(std::string_view text, nlohmann::json& out, std::string& error,
                          size_t maxDepth = kMaxJsonDepth) {
  out = nlohmann::json();
  detail::BoundedJsonSax sax(out, maxDepth);
  const bool ok = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, false);
  if (ok && !sax.tooDeep) return true;
  out = nlohmann::json();
  const std::string after = sax.lastKey.empty() ? std::string() : ", after \"" + sax.lastKey + "\"";
  if (sax.tooDeep) {
    error = "nested deeper than " + std::to_string(maxDepth) + " arrays and objects" + after;
    return false;
  }
  // The library's text is "[json.exception.<kind>] <what>" with a position past the token; the
  // line and column here are the token's start, computed from the byte offset.
  std::string what = sax.message;
  if (const size_t close = what.find("] "); what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
    what = what.substr(close + 2);
  if (what.rfind("parse error at ", 0) == 0)
    if (const size_t colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
  if (what.rfind("number overflow parsing '", 0) == 0)
    what = "number " + what.substr(25, what.size() - 26) + " is out of range";
  error = detail::lineAndColumn(text, sax.errorAt) + after + ": " + (what.empty() ? "malformed JSON" : what);
  return false;
}

// Parses a whole content file that must hold one JSON object of at most maxBytes bytes. False
// with error "file too large", "not a JSON object (<parse error>)" or "not a JSON object".
inline bool parseJsonObjectText(std::string_view text, size_t maxBytes, nlohmann::json& out, std::string& error) {
  if (text.size() > maxBytes) return error = "file too large", false;
  if (std::string e; !parseJsonText(text, out, e)) return error = "not a JSON object (" + e + ")", false;
  if (!out.is_object()) return error = "not a JSON object", false;
  return true;
}

}  // namespace engine
