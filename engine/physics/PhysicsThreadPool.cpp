// Worker threads for the multithreaded step (see PhysicsThreadPool.h).
#include "engine/physics/PhysicsThreadPool.h"

#include <algorithm>

namespace engine::physics_detail {

PhysicsThreadPool::PhysicsThreadPool(int threads) {
  for (int i = 1; i < std::max(threads, 2); ++i) workers_.emplace_back([this, i] { workerLoop(i); });
}

PhysicsThreadPool::~PhysicsThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void PhysicsThreadPool::parallelFor(int count, int grain, RangeFn fn, void* context) {
  if (count <= 0) return;
  grain = std::max(grain, 1);
  if (count <= grain) {  // one range: not worth waking anyone
    fn(context, 0, count, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = fn;
    context_ = context;
    count_ = count;
    grain_ = grain;
    next_.store(0, std::memory_order_relaxed);
    ++generation_;
    busyWorkers_ = static_cast<int>(workers_.size());
  }
  wake_.notify_all();
  work(0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return busyWorkers_ == 0; });
}

void PhysicsThreadPool::work(int thread) {
  for (int i; (i = next_.fetch_add(grain_, std::memory_order_relaxed)) < count_;)
    fn_(context_, i, std::min(i + grain_, count_), thread);
}

void PhysicsThreadPool::workerLoop(int thread) {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    work(thread);
    bool last;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last = --busyWorkers_ == 0;
    }
    if (last) done_.notify_one();
  }
}

}  // namespace engine::physics_detail
