// Runs a reader on a crafted input under the allocation meter, limited to the house budget for
// the bytes the input really holds, and checks that it stayed inside it:
//
//   const auto run = kovo_testkit::measure(bytes.size(), [&] { return locale::parse(bytes); });
//   kovo_testkit::expect_bounded(run, "8000 offsets at one string");   // or expect_bounded_work
//   if (run.result) EXPECT_EQ(run.result->error().message(), "...");
//
// A reader that runs past the limit gets std::bad_alloc from the meter; measure() catches it (the
// result stays empty and `refused` counts it), so one shape of a table does not end the test.
#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace kovo_testkit {

template <typename R>
struct Measured {
  std::optional<R> result;  // empty when the reader threw std::bad_alloc
  std::size_t budget = 0;
  std::size_t peak = 0;
  std::size_t total = 0;  // bytes allocated in all: a measure of the work done
  std::size_t refused = 0;
  double seconds = 0;
};

template <typename F>
[[nodiscard]] Measured<std::invoke_result_t<F&>> measure(std::size_t input_bytes, F&& reader) {
  Measured<std::invoke_result_t<F&>> out;
  out.budget = budget(input_bytes);
  {
    Meter meter(out.budget);
    try {
      out.result.emplace(reader());
    } catch (const std::bad_alloc&) {
    }
    out.peak = meter.peak();
    out.total = meter.total();
    out.refused = meter.refused();
    out.seconds = meter.elapsed();
  }
  return out;
}

// The peak within the budget, nothing refused, and the call over within `seconds` (a hang guard,
// stretched in sanitized builds).
template <typename R>
void expect_bounded(const Measured<R>& run, std::string_view shape, double seconds = 10.0) {
  EXPECT_LE(run.peak, run.budget) << shape;
  EXPECT_EQ(run.refused, 0u) << shape << ": an allocation passed the budget of " << run.budget << " bytes";
  EXPECT_TRUE(run.result.has_value()) << shape << ": the reader threw std::bad_alloc";
  EXPECT_LT(run.seconds, seconds * kHangGuardScale) << shape;
}

// expect_bounded, and the bytes allocated in all within the budget too: a reader that builds and
// drops a large value once per pointer to one region keeps a low peak but not a low total.
template <typename R>
void expect_bounded_work(const Measured<R>& run, std::string_view shape, double seconds = 10.0) {
  expect_bounded(run, shape, seconds);
  EXPECT_LE(run.total, run.budget) << shape << ": bytes allocated in all";
}

}  // namespace kovo_testkit
