// The wall and processor time of a benchmark's paced frames, and the counters it reports: the
// frame's period in ms, its ratio to a 60 Hz display's and the share of a core the process used.
#pragma once

#include <chrono>
#include <ctime>

#include <benchmark/benchmark.h>

namespace kovo_bench {

inline double process_cpu_seconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class PacedFrames {
 public:
  // Times `run`, which shows `frames` frames.
  template <typename F>
  void time(int frames, F&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = process_cpu_seconds();
    run();
    cpu_ += process_cpu_seconds() - c0;
    wall_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    frames_ += frames;
  }
  void report(benchmark::State& state) const {
    state.counters["frame_ms"] = wall_ / frames_ * 1e3;
    state.counters["vs_display"] = wall_ / frames_ * 60.0;
    state.counters["cpu_share"] = cpu_ / wall_;
  }

 private:
  double wall_ = 0, cpu_ = 0, frames_ = 0;
};

}  // namespace kovo_bench
