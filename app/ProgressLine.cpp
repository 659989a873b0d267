/*
 * Draws and erases one terminal line from the step count and a steady clock. update redraws only
 * once next_ is reached, and clear resets shown_ so that repeated calls write nothing; a cleared
 * line comes back at the next due update.
 */
#include "app/ProgressLine.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace zovapp {

namespace {

// Rounds before choosing the unit, so 59.6 gives "1 min 00 s"; 3725 gives "1 h 02 min".
std::string duration(double seconds) {
  char buf[64];
  const long s = std::lround(seconds);
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "%ld h %02ld min", s / 3600, (s / 60) % 60);
  else if (s >= 60)
    std::snprintf(buf, sizeof buf, "%ld min %02ld s", s / 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld s", s);
  return buf;
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, int64_t total, double frameTime, Clock::duration firstAfter,
                           Clock::duration every)
    : out_(out), total_(total), frameTime_(frameTime), start_(Clock::now()), next_(start_ + firstAfter), every_(every) {}

void ProgressLine::update(int64_t done) {
  // Reading the clock every step costs a few tens of nanoseconds; a step costs far more.
  const Clock::time_point now = Clock::now();
  if (now < next_) return;
  next_ = now + every_;
  const double wall = std::chrono::duration<double>(now - start_).count();
  // The rate is the average since construction: 900 of 3600 steps in 3 s make 300 steps/s and 9 s
  // left. The tests against zero avoid a division by zero.
  const double rate = wall > 0.0 ? static_cast<double>(done) / wall : 0.0;
  const double left = rate > 0.0 ? static_cast<double>(total_ - done) / rate : 0.0;
  char buf[256];
  std::snprintf(buf, sizeof buf, "zov run: step %lld of %lld, %.1f s of game time, %.0f steps/s, %s left",
                static_cast<long long>(done), static_cast<long long>(total_), static_cast<double>(done) * frameTime_,
                rate, duration(left).c_str());
  out_ << '\r' << buf << "\033[K" << std::flush;
  shown_ = true;
}

void ProgressLine::clear() {
  if (!shown_) return;
  out_ << "\r\033[K" << std::flush;
  shown_ = false;
}

}  // namespace zovapp
