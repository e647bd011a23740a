// The simulation's random generator and its portable float functions, each beside the C library's
// function on the same inputs (ns per call in one run).
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/console_math.hpp"
#include "base/math.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/core/rng.hpp"

#include <benchmark/benchmark.h>

namespace {

// Reports the time of one call ("per_call", in seconds: 8.4n is 8.4 ns) beside the loop's time.
void per_call(benchmark::State& state, std::size_t calls_per_iteration) {
  // The rate counter multiplies the calls by the iterations and divides by the elapsed time, and
  // kInvert turns calls per second into seconds per call: 1,000,000 calls in a 2 ms iteration show
  // as 2n.
  state.counters["per_call"] =
      benchmark::Counter(static_cast<double>(calls_per_iteration),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RngMillionDraws(benchmark::State& state) {
  kovo_sim::rng::Rng rng(2002);
  for (auto _ : state) {
    std::uint32_t acc = 0;
    // Folding each draw into acc keeps all of them live, though only the final value is handed to
    // DoNotOptimize.
    for (int i = 0; i < 1000000; ++i) acc ^= rng.next_u32();
    benchmark::DoNotOptimize(acc);
  }
  // Must equal the inner loop's count, or per_call is scaled wrongly.
  per_call(state, 1000000);
}
BENCHMARK(BM_RngMillionDraws)->Unit(benchmark::kMillisecond);

// 4096 inputs spread over -limit..limit.
std::vector<float> inputs(float limit) {
  std::vector<float> v(4096);
  kovo_sim::rng::Rng rng(7);
  // A uniform value of 0.25 with limit 40 becomes (0.5 - 1) * 40 = -20. The fixed seed repeats the
  // sequence on every call, so two functions run with one limit get identical inputs.
  for (float& x : v) x = (kovo_sim::angle::uniform(rng.next_u32()) * 2.0f - 1.0f) * limit;
  return v;
}

// Both sides are called through a function pointer, so neither is inlined into the loop.
void unary(benchmark::State& state, float (*f)(float), float limit) {
  const std::vector<float> xs = inputs(limit);
  for (auto _ : state) {
    for (float x : xs) benchmark::DoNotOptimize(f(x));
  }
  per_call(state, xs.size());
}

void binary(benchmark::State& state, float (*f)(float, float)) {
  const std::vector<float> ys = inputs(50.0f);
  const std::vector<float> xs = inputs(40.0f);
  for (auto _ : state) {
    // Both lists come from the same seed, so ys[i] / xs[i] would be about 1.25 throughout.
    // Stepping xs by 7 breaks that pairing, except at i = 0 and 2048. As 7 is odd, the mask still
    // visits each of the 4096 entries once: i = 586 gives 4102 & 4095 = 6. The mask relies on that
    // list length.
    for (std::size_t i = 0; i < xs.size(); ++i) benchmark::DoNotOptimize(f(ys[i], xs[(i * 7) & 4095]));
  }
  per_call(state, xs.size());
}

float libc_sin(float x) { return ::sinf(x); }
float libc_cos(float x) { return ::cosf(x); }
float libc_tan(float x) { return ::tanf(x); }
float libc_asin(float x) { return ::asinf(x); }
float libc_acos(float x) { return ::acosf(x); }
float libc_atan(float x) { return ::atanf(x); }
float libc_atan2(float y, float x) { return ::atan2f(y, x); }
float libc_ceil(float x) { return ::ceilf(x); }

BENCHMARK_CAPTURE(unary, portable_sin, kovo_base::math::sin, 40.0f);
BENCHMARK_CAPTURE(unary, libc_sin, libc_sin, 40.0f);
// Neighbouring floats near 1e30 lie far more than a full turn apart, so this row stresses the
// reduction of huge angles.
BENCHMARK_CAPTURE(unary, portable_sin_huge, kovo_base::math::sin, 1e30f);
BENCHMARK_CAPTURE(unary, libc_sin_huge, libc_sin, 1e30f);
BENCHMARK_CAPTURE(unary, portable_cos, kovo_base::math::cos, 40.0f);
BENCHMARK_CAPTURE(unary, libc_cos, libc_cos, 40.0f);
BENCHMARK_CAPTURE(unary, portable_tan, kovo_base::math::tan, 40.0f);
BENCHMARK_CAPTURE(unary, libc_tan, libc_tan, 40.0f);
// Limit 1 keeps the inputs inside the domain of asin and acos.
BENCHMARK_CAPTURE(unary, portable_asin, kovo_base::math::asin, 1.0f);
BENCHMARK_CAPTURE(unary, libc_asin, libc_asin, 1.0f);
BENCHMARK_CAPTURE(unary, portable_acos, kovo_base::math::acos, 1.0f);
BENCHMARK_CAPTURE(unary, libc_acos, libc_acos, 1.0f);
BENCHMARK_CAPTURE(unary, portable_atan, kovo_base::math::atan, 50.0f);
BENCHMARK_CAPTURE(unary, libc_atan, libc_atan, 50.0f);
BENCHMARK_CAPTURE(binary, portable_atan2, kovo_base::math::atan2);
BENCHMARK_CAPTURE(binary, libc_atan2, libc_atan2);
BENCHMARK_CAPTURE(unary, portable_ceil, kovo_base::math::ceil, 100.0f);
BENCHMARK_CAPTURE(unary, libc_ceil, libc_ceil, 100.0f);
// These two use the same inputs as the portable and libc atan and atan2 rows, so their figures
// compare directly.
BENCHMARK_CAPTURE(unary, console_atan, kovo_base::console::atan, 50.0f);
BENCHMARK_CAPTURE(binary, console_atan2, kovo_base::console::atan2);

}  // namespace
