// Worker threads for the multithreaded step (see PhysicsThreadPool.h).
#include "engine/physics/PhysicsThreadPool.h"

#include <algorithm>

namespace engine::physics_detail {

// Indices start at 1 because the caller is thread 0: threads = 4 starts workers 1 to 3, and
// anything below 2 still starts one.
PhysicsThreadPool::PhysicsThreadPool(int threads) {
  for (int i = 1; i < std::max(threads, 2); ++i) workers_.emplace_back([this, i] { workerLoop(i); });
}

PhysicsThreadPool::~PhysicsThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so a worker between its predicate test and its block cannot miss the
    // notify.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

namespace {
// About 10 us of polling before blocking (each round is a pause instruction or a yield).
constexpr int kSpinRounds = 200;
inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}
}  // namespace

void PhysicsThreadPool::parallelFor(int count, int grain, RangeFn fn, void* context) {
  if (count <= 0) return;
  grain = std::max(grain, 1);
  if (count <= grain) {  // one range: not worth waking anyone
    fn(context, 0, count, 0);
    return;
  }
  fn_ = fn;
  context_ = context;
  count_ = count;
  grain_ = grain;
  next_.store(0, std::memory_order_relaxed);
  // Counts every worker, even one that will get no range: the job fields may change only after
  // each has checked out.
  busyWorkers_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The release publishes the plain job fields to the workers' acquire loads; the mutex keeps a
    // worker about to block from missing the wake-up.
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  work(0);
  for (int i = 0; i < kSpinRounds && busyWorkers_.load(std::memory_order_acquire) != 0; ++i) relax();
  if (busyWorkers_.load(std::memory_order_acquire) == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busyWorkers_.load(std::memory_order_acquire) == 0; });
}

void PhysicsThreadPool::work(int thread) {
  // With count 10 and grain 4 the claims are [0, 4), [4, 8) and [8, 10); the next fetch returns 12
  // and ends the loop.
  for (int i; (i = next_.fetch_add(grain_, std::memory_order_relaxed)) < count_;)
    fn_(context_, i, std::min(i + grain_, count_), thread);
}

void PhysicsThreadPool::workerLoop(int thread) {
  uint64_t seen = 0;
  for (;;) {
    for (int i = 0; i < kSpinRounds && generation_.load(std::memory_order_acquire) == seen; ++i) relax();
    if (generation_.load(std::memory_order_acquire) == seen) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_.load(std::memory_order_acquire) != seen; });
      if (stopping_) return;
    }
    // No generation is skipped: parallelFor cannot return, so no next job starts, until this
    // worker decrements busyWorkers_.
    seen = generation_.load(std::memory_order_acquire);
    work(thread);
    if (busyWorkers_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Through the mutex, so the caller cannot miss this between its test and its wait.
      { std::lock_guard<std::mutex> lock(mutex_); }
      done_.notify_one();
    }
  }
}

}  // namespace engine::physics_detail
