// The counting operator new and delete behind kovo_testkit::Meter and ThreadMeter. Compiled into
// every test program (cmake/kovo.cmake, kovo_tests) and the benchmarks that count their
// allocations (bench/CMakeLists.txt); sizes are malloc's usable sizes on both sides, so the live
// total returns to where it was when everything is freed.
#include "testkit/meter/alloc_meter.hpp"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "base/panic.hpp"

namespace kovo_testkit {
namespace {

// Counts what the global operator new and delete hand out and take back, for one process-wide
// meter and for one meter per thread. A new passes through allocate, which asks admit, takes the
// memory and reports it to on_allocate; a delete passes through release, which reports to on_free
// before freeing. The process-wide counts are shared atomics that the hooks touch only while
// active is set, and the thread's counts are plain thread-local fields. Meter and ThreadMeter
// reset, switch and read these counts.
struct Counters {
  std::atomic<bool> active{false};
  std::atomic<std::int64_t> live{0};
  std::atomic<std::int64_t> peak{0};
  std::atomic<std::size_t> total{0};
  std::atomic<std::size_t> count{0};
  std::atomic<std::size_t> largest{0};
  std::atomic<std::size_t> refused{0};
  std::atomic<std::size_t> limit{Meter::kNoLimit};
};

// Constant-initialised, so it is ready before any static constructor allocates.
constinit Counters counters;

// One thread's own counts (ThreadMeter); constant-initialised as well.
struct ThreadCounters {
  // Stays true through pause, unlike counting, so a paused meter still blocks a second one on the
  // thread.
  bool metered = false;  // a ThreadMeter of this thread lives
  bool counting = false;
  std::int64_t live = 0;
  std::int64_t peak = 0;
};
constinit thread_local ThreadCounters thread_counters;

template <typename T>
void raise_to(std::atomic<T>& a, T v) {
  T seen = a.load(std::memory_order_relaxed);
  // A failed exchange reloads seen with the current value, so the loop ends once v is stored or
  // another thread has stored something at least as high.
  while (v > seen && !a.compare_exchange_weak(seen, v, std::memory_order_relaxed)) {
  }
}

// Caps huge sizes, so that a request near SIZE_MAX does not turn negative in the cast and adding
// it to the live total does not overflow.
std::int64_t signed_size(std::size_t bytes) {
  return bytes > static_cast<std::size_t>(INT64_MAX / 4) ? INT64_MAX / 4 : static_cast<std::int64_t>(bytes);
}

// Before the allocation: false when it would take the live total past the limit.
bool admit(std::size_t bytes) noexcept {
  if (!counters.active.load(std::memory_order_relaxed)) return true;
  // Raised before the limit is checked, so a refused request shows in largest too.
  raise_to(counters.largest, bytes);
  const std::size_t limit = counters.limit.load(std::memory_order_relaxed);
  if (limit == Meter::kNoLimit) return true;
  const std::int64_t live = counters.live.load(std::memory_order_relaxed);
  const std::int64_t after = live + signed_size(bytes);
  // The sign is tested first because a negative total would become huge as a size_t. Reaching the
  // limit exactly is allowed: with limit 1000 and 900 live, 100 more bytes pass and 101 are
  // refused.
  if (after > 0 && static_cast<std::size_t>(after) > limit) {
    counters.refused.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  return true;
}

void on_allocate(void* p) noexcept {
  // Comes before the active check, so a ThreadMeter counts with or without a Meter running.
  if (thread_counters.counting) {
    thread_counters.live += signed_size(malloc_usable_size(p));
    if (thread_counters.live > thread_counters.peak) thread_counters.peak = thread_counters.live;
  }
  if (!counters.active.load(std::memory_order_relaxed)) return;
  const std::size_t usable = malloc_usable_size(p);
  // fetch_add returns the total before the addition, so the size is added again to get the new one
  // for the peak.
  const std::int64_t now =
      counters.live.fetch_add(signed_size(usable), std::memory_order_relaxed) + signed_size(usable);
  raise_to(counters.peak, now);
  counters.total.fetch_add(usable, std::memory_order_relaxed);
  counters.count.fetch_add(1, std::memory_order_relaxed);
}

void on_free(void* p) noexcept {
  if (p == nullptr) return;
  if (thread_counters.counting) thread_counters.live -= signed_size(malloc_usable_size(p));
  if (!counters.active.load(std::memory_order_relaxed)) return;
  // Frees of what was allocated before the meter started never take the total below its start.
  const std::int64_t size = signed_size(malloc_usable_size(p));
  // Subtraction stops at zero: with 100 live, freeing a 160-byte block leaves 0, not -60. A failed
  // exchange reloads seen, and the result is worked out again from it.
  std::int64_t seen = counters.live.load(std::memory_order_relaxed);
  while (
      !counters.live.compare_exchange_weak(seen, seen > size ? seen - size : 0, std::memory_order_relaxed)) {
  }
}

void* allocate(std::size_t bytes, std::size_t align, bool nothrow) {
  // A null pointer means failure below, so a zero-byte request must still ask for a real block.
  if (bytes == 0) bytes = 1;
  void* p = nullptr;
  if (admit(bytes)) {
    // The plain operators pass 0 as the alignment and so take the malloc path.
    if (align <= alignof(std::max_align_t)) {
      p = std::malloc(bytes);
    } else if (posix_memalign(&p, align, bytes) != 0) {
      p = nullptr;
    }
  }
  // A refusal by the limit and a real lack of memory end the same way here, and neither reaches
  // on_allocate.
  if (p == nullptr) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  on_allocate(p);
  return p;
}

void release(void* p) noexcept {
  // Must come before the free, because the block's size is read from the block itself.
  on_free(p);
  std::free(p);
}

}  // namespace

Meter::Meter(std::size_t limit) {
  if (counters.active.load()) throw kovo_base::Panic("an allocation meter is already counting");
  counters.live = 0;
  counters.peak = 0;
  counters.total = 0;
  counters.count = 0;
  counters.largest = 0;
  counters.refused = 0;
  counters.limit = limit;
  start_ = std::chrono::steady_clock::now();
  // Set last, so the hooks start counting only after the totals and the limit are in place.
  counters.active = true;
}

Meter::~Meter() { counters.active = false; }

std::size_t Meter::peak() const { return static_cast<std::size_t>(counters.peak.load()); }
std::size_t Meter::live() const {
  const std::int64_t v = counters.live.load();
  return v < 0 ? 0 : static_cast<std::size_t>(v);
}
std::size_t Meter::total() const { return counters.total.load(); }
std::size_t Meter::count() const { return counters.count.load(); }
std::size_t Meter::largest() const { return counters.largest.load(); }
std::size_t Meter::refused() const { return counters.refused.load(); }
double Meter::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

ThreadMeter::ThreadMeter() {
  if (thread_counters.metered) throw kovo_base::Panic("a thread meter is already counting on this thread");
  // Sets metered and counting and zeroes both totals.
  thread_counters = ThreadCounters{true, true, 0, 0};
}

ThreadMeter::~ThreadMeter() { thread_counters = ThreadCounters{}; }

void ThreadMeter::pause() { thread_counters.counting = false; }
void ThreadMeter::resume() { thread_counters.counting = true; }
// The peak may become negative here, if the thread has freed more than it allocated while
// counting.
void ThreadMeter::reset_peak() { thread_counters.peak = thread_counters.live; }
std::int64_t ThreadMeter::live() const { return thread_counters.live; }
std::int64_t ThreadMeter::peak() const { return thread_counters.peak; }

}  // namespace kovo_testkit

using kovo_testkit::allocate;
using kovo_testkit::release;

void* operator new(std::size_t n) { return allocate(n, 0, false); }
void* operator new[](std::size_t n) { return allocate(n, 0, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) {
  return allocate(n, static_cast<std::size_t>(a), false);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return allocate(n, static_cast<std::size_t>(a), false);
}
// The nothrow forms pass true to get null on failure, since an exception leaving a noexcept
// function would end the program.
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(n, static_cast<std::size_t>(a), true);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
// The size and alignment arguments are ignored in the forms that take them: on_free asks malloc
// for the size, and free also takes blocks from posix_memalign.
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
