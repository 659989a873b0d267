/*
 * Replaces the global operator new and delete with malloc and free versions that bump one counter,
 * so the difference between two allocationCount() readings is the number of allocations made in
 * between.
 */
#include "bench/support/AllocCounter.h"

#include <cstdlib>
#include <new>

namespace {
uint64_t g_allocations = 0;  // benchmarks are single-threaded
}

namespace zovbench {
uint64_t allocationCount() { return g_allocations; }
}  // namespace zovbench

void* operator new(std::size_t n) {
  ++g_allocations;
  // A request for 0 bytes asks for 1, since malloc(0) may return null, which would be taken for
  // running out of memory.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
// Freeing leaves the count alone: it is a running total, not the number of live blocks.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
