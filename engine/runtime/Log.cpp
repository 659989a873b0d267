/*
 * Appends entries to a bounded in-memory list and hands the stored entry to the sink, if one is
 * set; the queries scan that list, so dropped or cleared entries no longer count.
 */
#include "engine/runtime/Log.h"

#include <algorithm>

namespace engine {

void Log::add(LogLevel level, std::string text) {
  // Trimming comes before the append: at 100000 entries the next add drops 50000 and leaves 50001.
  if (entries_.size() >= kMaxEntries)
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(kMaxEntries / 2));
  entries_.push_back(LogEntry{level, std::move(text)});
  if (sink_) sink_(entries_.back());
}

bool Log::contains(std::string_view text) const { return count(text) > 0; }

size_t Log::count(std::string_view text) const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.text == text; }));
}

size_t Log::errorCount() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                           [](const LogEntry& e) { return e.level == LogLevel::Error; }));
}

}  // namespace engine
