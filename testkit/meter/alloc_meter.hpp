// Allocation meter for the bounded-work tests: every test program replaces the global operator new
// and delete with counting ones (testkit/meter/alloc_meter.cpp, compiled into each test program by
// kovo_tests, not part of kovo_testkit), and a Meter counts what the code under test allocates
// while it lives.
//
//   kovo_testkit::Meter meter(64 << 20);   // refuse anything that would pass 64 MiB live
//   auto result = reader(bytes);
//   EXPECT_LE(meter.peak(), budget);
//   EXPECT_EQ(meter.refused(), 0u);
//
// Rules:
// - One meter at a time per process (a second one throws kovo_base::Panic). Counting covers
//   every thread, so start no unrelated threads while a meter lives.
// - peak() is the highest live total above the level when the meter started; bytes freed that
//   were allocated before it started are not subtracted below that level.
// - With a limit, an allocation that would take the live total past it throws std::bad_alloc
//   (and is counted in refused()): a runaway reader fails fast instead of taking the machine's
//   memory, and the test sees the refusal.
// - elapsed() is a guard against hangs (a shape that used to take minutes), not a speed check.
//
// A ThreadMeter counts one thread's heap instead (a server's on its serving thread, while clients
// and floods run on others): see below. Benchmarks that count link the same operator new
// (bench/CMakeLists.txt adds testkit/meter/alloc_meter.cpp to them).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "testkit/meter/sanitized.hpp"

namespace kovo_testkit {

// Sanitized builds run the readers tens of times slower (every allocation and access checked), so
// the hang guard stretches with them.
#ifdef KOVO_TESTKIT_SANITIZED
inline constexpr double kHangGuardScale = 20;
#else
inline constexpr double kHangGuardScale = 1;
#endif
// The usual hang guard: a crafted shape that used to take minutes must end well within it.
inline constexpr double kHangGuardSeconds = 10 * kHangGuardScale;

class Meter {
 public:
  static constexpr std::size_t kNoLimit = SIZE_MAX;

  explicit Meter(std::size_t limit = kNoLimit);
  ~Meter();
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;

  std::size_t peak() const;     // bytes, highest live total since start
  std::size_t live() const;     // bytes live now above the start level
  std::size_t total() const;    // bytes allocated in all since start
  std::size_t count() const;    // allocations since start
  std::size_t largest() const;  // largest single request since start
  std::size_t refused() const;  // requests refused for the limit
  double elapsed() const;       // seconds since start

 private:
  std::chrono::steady_clock::time_point start_;
};

// The heap of the thread that makes it: what that thread allocates while the meter counts, less
// what it frees while it counts, whatever other threads do (they are never counted, and any number
// of threads may have one each, one a thread, else kovo_base::Panic). It counts from its making to
// its end, except between pause() and resume(); a thread that frees what another allocated sees its
// total go below where it started. Its calls are made on its own thread.
class ThreadMeter {
 public:
  ThreadMeter();
  ~ThreadMeter();
  ThreadMeter(const ThreadMeter&) = delete;
  ThreadMeter& operator=(const ThreadMeter&) = delete;

  void pause();
  void resume();
  // The highest live total starts again from the live total of now.
  void reset_peak();

  [[nodiscard]] std::int64_t live() const;  // bytes, allocated and not freed since the start
  [[nodiscard]] std::int64_t peak() const;  // bytes, the highest live total since start or reset
};

// Budget of the house rule: a constant plus a small multiple of the input's real size.
constexpr std::size_t budget(std::size_t input_bytes, std::size_t factor = 64,
                             std::size_t constant = std::size_t{64} << 20) {
  return constant + factor * input_bytes;
}

}  // namespace kovo_testkit
