#pragma once
// Heap allocation counter for benchmarks and allocation tests (the executable must link
// zov_bench_alloc).
#include <cstdint>

namespace zovbench {

// Allocations made by operator new since the process started.
uint64_t allocationCount();

}  // namespace zovbench
