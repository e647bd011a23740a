// The house budget in every fuzz target: while one input runs, the bytes it holds live (malloc and
// new alike, counted through the sanitizer allocator's hooks) may not pass 64 MiB + 64 x the
// input's size. The allocation that takes an input past it stops the run with the budget line,
// and libFuzzer's crash report (whose stack is that allocation's) keeps the input.
//
// Linked into every fuzz target by cmake/kovo.cmake (kovo_fuzzers), which wraps the target's
// LLVMFuzzerTestOneInput (-Wl,--wrap): libFuzzer calls the wrapper below, which runs the target's
// own function between a reset and a check of the count. Targets need no code of their own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sanitizer/allocator_interface.h>
#include <unistd.h>

#include "testkit/meter/alloc_meter.hpp"

extern "C" int __real_LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

struct Count {
  std::atomic<bool> active{false};
  std::atomic<bool> reported{false};
  std::atomic<std::int64_t> live{0};  // bytes allocated minus bytes freed since the input began
  std::int64_t budget = 0;
  std::size_t input = 0;
};

constinit Count count;

void over_budget(std::int64_t live) {
  if (count.reported.exchange(true)) return;
  std::fprintf(stderr,
               "==%d== ERROR: fuzz budget: an input of %zu bytes holds %lld bytes live, over its budget of "
               "%lld (64 MiB + 64 x the input)\n",
               static_cast<int>(::getpid()), count.input, static_cast<long long>(live),
               static_cast<long long>(count.budget));
  __builtin_trap();  // libFuzzer's crash handler prints the stack, this allocation's, and saves the input
}

void on_malloc(const volatile void*, std::size_t size) {
  if (!count.active.load(std::memory_order_relaxed)) return;
  const std::int64_t live = count.live.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed) +
                            static_cast<std::int64_t>(size);
  if (live > count.budget) over_budget(live);
}

void on_free(const volatile void* p) {
  if (p == nullptr || !count.active.load(std::memory_order_relaxed)) return;
  count.live.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)),
                       std::memory_order_relaxed);
}

// KOVO_FUZZ_NO_BUDGET=1 in the environment leaves the budget out, to measure a reader's peak
// (libFuzzer's -print_final_stats=1 gives it) or to look past a known amplification.
const bool installed = std::getenv("KOVO_FUZZ_NO_BUDGET") == nullptr &&
                       __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;

}  // namespace

extern "C" int __wrap_LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)installed;
  count.input = size;
  count.budget = static_cast<std::int64_t>(kovo_testkit::budget(size));
  count.live = 0;
  count.reported = false;
  count.active = true;
  const int result = __real_LLVMFuzzerTestOneInput(data, size);
  count.active = false;
  return result;
}
