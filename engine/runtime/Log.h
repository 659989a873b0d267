#pragma once
// The host log: two levels, kept in memory so tests and reports can read it, and forwarded
// to an optional sink (the command line prints it as it goes).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  void info(std::string text) { add(LogLevel::Info, std::move(text)); }
  void error(std::string text) { add(LogLevel::Error, std::move(text)); }
  void add(LogLevel level, std::string text);

  const std::vector<LogEntry>& entries() const { return entries_; }
  // True when some entry's text equals text exactly.
  bool contains(std::string_view text) const;
  size_t count(std::string_view text) const;
  size_t errorCount() const;
  void clear() { entries_.clear(); }
  void setSink(std::function<void(const LogEntry&)> sink) { sink_ = std::move(sink); }

  // Memory bound: beyond this many entries the oldest half is dropped.
  static constexpr size_t kMaxEntries = 100000;

 private:
  std::vector<LogEntry> entries_;
  std::function<void(const LogEntry&)> sink_;
};

}  // namespace engine
