// Random (seeded, identical everywhere) and Log (two levels, readable by tests).
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace engine;

namespace {

// These tests fix the results of two small services: a seeded generator and a log that keeps,
// counts and forwards its messages. Every test builds its own Random or Log, so nothing carries
// over between them. The generator is held both to exact sequences and to bounds over thousands of
// draws, while the log is judged by its entries, its counters and what reaches a sink.
TEST(Random, SequenceIsPinnedPerSeed) {
  // xoshiro128** seeded by two SplitMix64 draws, computed independently from the published
  // algorithms (whose reference output for the state {1, 2, 3, 4} is 11520, 0, 5927040, 70819200).
  // Replays and scenario tests depend on these staying the same.
  struct Case {
    uint64_t seed;
    std::vector<uint32_t> first;
  };
  const std::vector<Case> cases = {
      {42, {1776835114u, 4165204688u, 17111135u, 2317295270u}},
      {1, {1695105466u, 1423115009u, 634581793u, 1068227753u}},
  };
  for (const Case& c : cases) {
    Random r(c.seed);
    for (uint32_t expected : c.first) EXPECT_EQ(r.nextU32(), expected) << "seed " << c.seed;
  }
  Random a(7), b(7), other(8);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.nextU32();
    EXPECT_EQ(x, b.nextU32());
    differs |= x != other.nextU32();
  }
  EXPECT_TRUE(differs);
  a.setSeed(42);
  EXPECT_EQ(a.nextU32(), 1776835114u) << "setSeed restarts the sequence";
}

TEST(Random, IntegerRangeExcludesTheUpperBound) {
  struct Case {
    int lo, hi;
  };
  // The pairs cover a negative lower bound, a range with a single value ({10, 11} can only give
  // 10) and a wide one.
  const std::vector<Case> cases = {{0, 3}, {-2, 2}, {10, 11}, {-1000000, 1000000}, {0, 2}};
  Random r(3);
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
      const int v = r.range(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      seen.insert(v);
    }
    // Only narrow ranges are checked for full coverage: {-2, 2} must yield -2, -1, 0 and 1, while
    // 20000 draws cannot reach 2000000 values.
    if (c.hi - c.lo <= 4) {
      EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo)) << "every value reached";
    }
  }
  // Empty ranges give the lower bound.
  EXPECT_EQ(r.range(5, 5), 5);
  EXPECT_EQ(r.range(5, 4), 5);
  // The extreme span does not overflow.
  for (int i = 0; i < 1000; ++i) {
    // The width is 4294967295, which fits uint32_t but not int.
    const int v = r.range(INT32_MIN, INT32_MAX);
    EXPECT_LT(v, INT32_MAX);
  }
}

TEST(Random, FloatsAndShapes) {
  Random r(11);
  double sum = 0;
  for (int i = 0; i < 10000; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    // Float arguments pick the float overload, for which the test accepts the upper bound, unlike
    // the integer one.
    const float f = r.range(-2.0f, 3.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 3.0f);
    ASSERT_LE(r.insideUnitSphere().sqrMagnitude(), 1.0f);
    ASSERT_NEAR(r.onUnitSphere().magnitude(), 1.0f, 1e-5f);
    ASSERT_LE(r.insideUnitCircle().sqrMagnitude(), 1.0f);
    ASSERT_NEAR(r.rotation().norm(), 1.0f, 1e-5f);
  }
  // The mean of 10000 uniform draws strays by about 0.003, so 0.02 leaves ample room.
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
  EXPECT_EQ(r.range(4.0f, 4.0f), 4.0f);
}

TEST(Log, LevelsCountsAndSink) {
  Log log;
  std::vector<std::string> sunk;
  // The prefix carries the level, so one comparison covers level, text and order.
  log.setSink([&](const LogEntry& e) { sunk.push_back((e.level == LogLevel::Error ? "E " : "I ") + e.text); });
  log.info("ready");
  log.error("Missing template: Crate");
  log.info("ready");
  EXPECT_EQ(log.entries().size(), 3u);
  EXPECT_TRUE(log.contains("ready"));
  EXPECT_FALSE(log.contains("read"));  // whole text only
  EXPECT_EQ(log.count("ready"), 2u);
  EXPECT_EQ(log.errorCount(), 1u);
  EXPECT_EQ(log.entries()[1].level, LogLevel::Error);
  EXPECT_EQ(sunk, (std::vector<std::string>{"I ready", "E Missing template: Crate", "I ready"}));
  log.clear();
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(log.errorCount(), 0u);
}

TEST(Log, MemoryIsBounded) {
  Log log;
  // Each text is its own index, so finding the last one at the back shows that new entries are
  // still kept at the bound.
  for (size_t i = 0; i < Log::kMaxEntries + 10; ++i) log.info(std::to_string(i));
  EXPECT_LE(log.entries().size(), Log::kMaxEntries);
  EXPECT_EQ(log.entries().back().text, std::to_string(Log::kMaxEntries + 9));
}

}  // namespace
