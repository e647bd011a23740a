/*
 * Checks the heap meters by allocating blocks of known size and comparing the totals with bounds.
 * Most upper bounds leave 16384 bytes of slack over the exact sum, far less than the block whose
 * wrong counting they would reveal. Where a block is created or freed relative to the meter
 * matters, so the order of declarations is part of each test.
 */
#include "testkit/meter/alloc_meter.hpp"

#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace alloc_meter_test {
namespace {

using kovo_testkit::Meter;

TEST(AllocMeter, CountsPeakAndReturnsToZeroWhenFreed) {
  Meter meter;
  {
    std::vector<std::uint8_t> a(1 << 20);
    std::vector<std::uint8_t> b(1 << 19);
    EXPECT_GE(meter.live(), (1u << 20) + (1u << 19));
  }
  std::vector<std::uint8_t> c(1 << 18);
  EXPECT_GE(meter.peak(), (1u << 20) + (1u << 19));
  // Had the freed a and b still counted when c came, the peak would be 262,144 bytes higher and
  // break this bound.
  EXPECT_LT(meter.peak(), (1u << 20) + (1u << 19) + 16384);  // usable sizes round up
  EXPECT_GE(meter.largest(), 1u << 20);
  EXPECT_GE(meter.count(), 3u);
  EXPECT_EQ(meter.refused(), 0u);
}

TEST(AllocMeter, RefusesPastTheLimitWithBadAlloc) {
  Meter meter(1 << 20);
  std::vector<std::uint8_t> fits(1 << 19);
  EXPECT_THROW(std::vector<std::uint8_t>(std::size_t{1} << 30), std::bad_alloc);
  EXPECT_EQ(meter.refused(), 1u);
  // The largest request is noted even when refused, while the peak below shows that refused bytes
  // are not added.
  EXPECT_EQ(meter.largest(), std::size_t{1} << 30);
  EXPECT_LT(meter.peak(), 1u << 20);
  // The nothrow form reports the refusal as a null pointer, and it is counted like the one that
  // threw.
  EXPECT_EQ(std::unique_ptr<char[]>(new (std::nothrow) char[2 << 20]), nullptr);
  EXPECT_EQ(meter.refused(), 2u);
}

TEST(AllocMeter, FreesOfEarlierMemoryDoNotLowerThePeakBase) {
  auto before = std::make_unique<std::vector<std::uint8_t>>(1 << 20);
  Meter meter;
  // This block predates the meter. If its release were subtracted, the total would fall a mebibyte
  // below the start and the 65,536 bytes of after would not show.
  before.reset();
  std::vector<std::uint8_t> after(1 << 16);
  EXPECT_GE(meter.peak(), 1u << 16);
  EXPECT_LT(meter.peak(), (1u << 16) + 16384);
  EXPECT_GE(meter.live(), 1u << 16);
}

TEST(AllocMeter, OneMeterAtATime) {
  Meter meter;
  EXPECT_THROW(Meter second, kovo_base::Panic);
}

TEST(ThreadMeter, CountsItsOwnThreadOnlyAndNotWhilePaused) {
  kovo_testkit::ThreadMeter meter;
  auto kept = std::make_unique<std::vector<std::uint8_t>>(1 << 18);
  // Another thread's heap is not this one's.
  std::thread([] { std::vector<std::uint8_t> elsewhere(1 << 20); }).join();
  EXPECT_GE(meter.live(), 1 << 18);
  EXPECT_LT(meter.peak(), (1 << 18) + 16384);

  meter.pause();
  // Stays alive to the end of the test, so its release, with counting on again, cannot lower the
  // totals checked below.
  std::vector<std::uint8_t> unseen(1 << 20);
  meter.resume();
  EXPECT_LT(meter.peak(), (1 << 18) + 16384);

  // A reset peak starts from what is live; frees while counting lower the live total.
  { std::vector<std::uint8_t> brief(1 << 19); }
  EXPECT_GE(meter.peak(), (1 << 18) + (1 << 19));
  meter.reset_peak();
  EXPECT_LT(meter.peak(), (1 << 18) + 16384);
  kept.reset();
  EXPECT_LT(meter.live(), 16384);
  EXPECT_THROW(kovo_testkit::ThreadMeter second, kovo_base::Panic);
}

TEST(AllocMeter, BudgetIsAConstantPlusAMultipleOfTheInput) {
  EXPECT_EQ(kovo_testkit::budget(0), std::size_t{64} << 20);
  // 1000 bytes of input times 8, plus a constant of 0, is 8000; the line above shows the default
  // constant alone.
  EXPECT_EQ(kovo_testkit::budget(1000, 8, 0), 8000u);
}

}  // namespace
}  // namespace alloc_meter_test
