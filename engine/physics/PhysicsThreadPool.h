#pragma once
// Private to engine/physics: the worker threads of a multithreaded physics step. The calling
// thread takes part in every job, so a pool of n threads starts n - 1 workers. Jobs hand out
// index ranges from a shared counter: which thread runs which range varies from run to run,
// so a job must give the same result whichever thread runs a range (each range writes only
// what belongs to it).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::physics_detail {

class PhysicsThreadPool {
 public:
  // Runs [begin, end) of a job on thread `thread` (0: the caller, 1..n-1: workers).
  using RangeFn = void (*)(void* context, int begin, int end, int thread);

  explicit PhysicsThreadPool(int threads);  // threads >= 2
  ~PhysicsThreadPool();
  PhysicsThreadPool(const PhysicsThreadPool&) = delete;
  PhysicsThreadPool& operator=(const PhysicsThreadPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls fn over [0, count) in ranges of `grain` indices, on every thread; returns when all
  // ranges are done. Allocates nothing.
  void parallelFor(int count, int grain, RangeFn fn, void* context);

 private:
  void work(int thread);
  void workerLoop(int thread);

  std::vector<std::thread> workers_;
  // A new generation starts a job. Workers and the caller spin a little before they block:
  // a step runs several jobs a few hundred microseconds apart, and a wake-up through the
  // condition variable can take longer than the job on a loaded machine.
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::atomic<uint64_t> generation_{0};
  std::atomic<int> busyWorkers_{0};
  bool stopping_ = false;  // guarded by mutex_
  // The current job (written before a generation starts, read by the workers after it).
  RangeFn fn_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0, grain_ = 1;
  std::atomic<int> next_{0};
};

}  // namespace engine::physics_detail
