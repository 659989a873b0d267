#pragma once
// ProgressLine: the one-line progress display of a long headless run, rewritten in place on a
// terminal ("\r" ... erase to end of line): steps done of the total, game time, steps per
// second and the estimated time left. The caller decides whether the stream is a terminal; the
// line is only drawn once a run has lasted `firstAfter` of wall time, so short runs show nothing.
#include <chrono>
#include <cstdint>
#include <iosfwd>

namespace zovapp {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // total: steps of the run; frameTime: seconds of game time per step.
  ProgressLine(std::ostream& out, int64_t total, double frameTime,
               Clock::duration firstAfter = std::chrono::milliseconds(500),
               Clock::duration every = std::chrono::milliseconds(250));

  // After step `done` (1-based count of steps finished). Cheap when nothing is due.
  void update(int64_t done);
  // Erases the line if one is shown (before other output, and at the end of the run).
  void clear();
  bool shown() const { return shown_; }

 private:
  std::ostream& out_;
  int64_t total_;
  double frameTime_;
  Clock::time_point start_;
  Clock::time_point next_;
  Clock::duration every_;
  bool shown_ = false;
};

}  // namespace zovapp
