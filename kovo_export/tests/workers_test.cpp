#include "kovo_export/characters/workers.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/panic.hpp"
#include "kovo_export/command/run.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace workers_test {
namespace {

using namespace kovo_export;
using kovo_assets::error::Error;

class Workers : public testing::Test {
 protected:
  std::vector<std::uint8_t> image = kovo_testkit::SamplePrimaryDisc::make().image();
  workers::Open open = [this]() -> kovo_assets::Result<kovo_assets::iso::Iso> {
    return kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(image));
  };
  workers::Who who = [](std::size_t place) { return fmt::format("vexo2:{} P{}", place, place); };
};

std::set<std::string> as_set(const std::vector<std::string>& lines) { return {lines.begin(), lines.end()}; }

TEST_F(Workers, AnyNumberOfWorkersWritesTheSameSetWithTheSameFailures) {
  // Place 1 fails; place 12 (whose failure line would start like place 1's) is written.
  const auto one = [](kovo_assets::iso::Iso&, std::size_t place) -> kovo_assets::Result<void> {
    if (place == 1 || place == 7) return kovo_assets::fail(Error::text("no model"));
    return {};
  };
  std::vector<bool> expected(13, true);
  expected[1] = expected[7] = false;
  for (const std::size_t threads : {1u, 4u, 15u}) {
    const auto r = workers::run(open, 13, threads, one, who);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->written, expected) << threads;
    // In place order, whichever finished first.
    EXPECT_EQ(r->failures, (std::vector<std::string>{"vexo2:1 P1: no model", "vexo2:7 P7: no model"}))
        << threads;
  }
}

TEST_F(Workers, FailuresAreListedInPlaceOrderWhenALaterPlaceFailsFirst) {
  // Two workers: the one with place 0 fails only once place 1 has failed on the other.
  std::mutex m;
  std::condition_variable cv;
  bool second_failed = false;
  const auto one = [&](kovo_assets::iso::Iso&, std::size_t place) -> kovo_assets::Result<void> {
    std::unique_lock lock(m);
    if (place == 1) {
      second_failed = true;
      cv.notify_all();
    } else {
      cv.wait_for(lock, std::chrono::seconds(10), [&] { return second_failed; });
    }
    return kovo_assets::fail(Error::text("no model"));
  };
  const auto r = workers::run(open, 2, 2, one, who);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(second_failed);
  EXPECT_EQ(r->failures, (std::vector<std::string>{"vexo2:0 P0: no model", "vexo2:1 P1: no model"}));
  EXPECT_EQ(r->places, (std::vector<std::size_t>{0, 1}));
}

TEST_F(Workers, NeverMoreWorkersThanPlacesAndAlwaysOne) {
  EXPECT_EQ(workers::worker_count(64, 10), 10u);
  EXPECT_EQ(workers::worker_count(0, 10), 1u);
  EXPECT_EQ(workers::worker_count(1, 10), 1u);
  EXPECT_EQ(workers::worker_count(8, 0), 1u);
  std::atomic<int> opened{0};
  const workers::Open counting = [&]() {
    ++opened;
    return open();
  };
  const auto r = workers::run(
      counting, 10, 64, [](auto&, std::size_t) -> kovo_assets::Result<void> { return {}; }, who);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->workers, 10u);
  EXPECT_EQ(opened.load(), 10);
  const auto none = workers::run(
      counting, 0, 8, [](auto&, std::size_t) -> kovo_assets::Result<void> { return {}; }, who);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->workers, 1u);
  EXPECT_TRUE(none->failures.empty());
}

TEST_F(Workers, AThrowingExportIsThatPlacesFailureLine) {
  const auto one = [](kovo_assets::iso::Iso&, std::size_t place) -> kovo_assets::Result<void> {
    if (place == 0) throw std::bad_alloc();
    if (place == 2) throw kovo_base::Panic("PNG data: out of memory");
    return {};
  };
  const auto r = workers::run(open, 4, 2, one, who);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->written, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(as_set(r->failures),
            (std::set<std::string>{"vexo2:0 P0: std::bad_alloc", "vexo2:2 P2: PNG data: out of memory"}));
  EXPECT_EQ(r->places, (std::vector<std::size_t>{0, 1}));  // both lines are the run's failures
}

// A place counts as written only when its export succeeded, not when no line names it.
TEST_F(Workers, WhenNoWorkerOpensTheDiscNothingIsWritten) {
  const workers::Open broken = workers::open_image("/nonexistent/disc.iso");
  const auto r = workers::run(
      broken, 3, 2, [](auto&, std::size_t) -> kovo_assets::Result<void> { return {}; }, who);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->written, (std::vector<bool>{false, false, false}));
  ASSERT_EQ(r->failures.size(), 5u);
  EXPECT_EQ(r->failures[0].rfind("disc: /nonexistent/disc.iso: i/o error: ", 0), 0u) << r->failures[0];
  EXPECT_EQ(r->failures[0], r->failures[1]);
  EXPECT_EQ(r->failures[2], "vexo2:0 P0: not exported: no worker could open the disc");
  EXPECT_EQ(r->failures[4], "vexo2:2 P2: not exported: no worker could open the disc");
  // The places are the failures; the workers that could not open the disc are not.
  EXPECT_EQ(r->places, (std::vector<std::size_t>{2, 3, 4}));
}

// The run's own work beside the workers: once, on a thread that is neither the caller's nor a
// worker's, while the workers are still at their places (each waits for it), and with no place
// too.
TEST_F(Workers, MeanwhileRunsOnceBesideTheWorkersWhileTheyWork) {
  std::mutex m;
  std::condition_variable cv;
  int meanwhile_runs = 0;
  std::thread::id meanwhile_thread;
  std::atomic<int> saw_meanwhile{0};
  std::set<std::thread::id> worker_threads;
  const auto one = [&](kovo_assets::iso::Iso&, std::size_t) -> kovo_assets::Result<void> {
    std::unique_lock lock(m);
    worker_threads.insert(std::this_thread::get_id());
    if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return meanwhile_runs > 0; })) ++saw_meanwhile;
    return {};
  };
  const auto meanwhile = [&] {
    const std::lock_guard lock(m);
    ++meanwhile_runs;
    meanwhile_thread = std::this_thread::get_id();
    cv.notify_all();
  };
  const auto r = workers::run(open, 6, 3, one, who, {}, meanwhile);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->written, std::vector<bool>(6, true));
  EXPECT_EQ(meanwhile_runs, 1);
  EXPECT_NE(meanwhile_thread, std::this_thread::get_id());
  EXPECT_FALSE(worker_threads.contains(meanwhile_thread));
  EXPECT_EQ(saw_meanwhile.load(), 6);

  const auto none = workers::run(
      open, 0, 4, [](auto&, std::size_t) -> kovo_assets::Result<void> { return {}; }, who, {}, meanwhile);
  ASSERT_TRUE(none);
  EXPECT_EQ(meanwhile_runs, 2);
}

// What the work beside the workers throws reaches the caller, after every place is done.
TEST_F(Workers, WhatMeanwhileThrowsLeavesTheRunAfterTheWorkersEnd) {
  std::atomic<int> done{0};
  const auto one = [&](kovo_assets::iso::Iso&, std::size_t) -> kovo_assets::Result<void> {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++done;
    return {};
  };
  const auto meanwhile = [] { throw std::bad_alloc(); };
  EXPECT_THROW((void)workers::run(open, 8, 2, one, who, {}, meanwhile), std::bad_alloc);
  EXPECT_EQ(done.load(), 8);
}

// The run returns once every thread's work is done, whichever ends last (a slow place, the work
// beside the workers, or workers that could not open the disc), and the threads go with the outcome.
TEST_F(Workers, TheRunReturnsWhenTheLastThreadsWorkIsDone) {
  using std::chrono::milliseconds;
  for (int last = 0; last < 3; ++last) {
    std::atomic<int> places_done{0};
    std::atomic<bool> beside_done{false};
    const auto one = [&](kovo_assets::iso::Iso&, std::size_t place) -> kovo_assets::Result<void> {
      if (last == 0 && place == 5) std::this_thread::sleep_for(milliseconds(40));
      ++places_done;
      return {};
    };
    const auto meanwhile = [&] {
      if (last == 1) std::this_thread::sleep_for(milliseconds(40));
      beside_done = true;
    };
    const workers::Open cannot = []() -> kovo_assets::Result<kovo_assets::iso::Iso> {
      std::this_thread::sleep_for(milliseconds(20));
      return kovo_assets::fail(Error::text("no image"));
    };
    const auto r = workers::run(last == 2 ? cannot : open, 6, 3, one, who, {}, meanwhile);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(beside_done.load()) << last;
    EXPECT_EQ(places_done.load(), last == 2 ? 0 : 6) << last;
    EXPECT_EQ(r->written, std::vector<bool>(6, last != 2)) << last;
    EXPECT_EQ(r->leaving.size(), 4u) << last;
    if (last == 2) {
      EXPECT_EQ(r->failures.size(), 3u + 6u);
    }
  }
}

// A worker that cannot open the disc leaves at once; the calling thread does not take that for
// the last places being under way and stays asleep (it would otherwise stay awake, yielding, for
// the whole run).
TEST_F(Workers, AWorkerThatCannotOpenTheDiscLeavesTheCallerAsleep) {
  std::atomic<int> opened{0};
  const workers::Open first_cannot = [&]() -> kovo_assets::Result<kovo_assets::iso::Iso> {
    if (opened.fetch_add(1) == 0) return kovo_assets::fail(Error::text("no image"));
    return open();
  };
  const auto one = [&](kovo_assets::iso::Iso&, std::size_t) -> kovo_assets::Result<void> {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return {};
  };
  timespec before{}, after{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
  const auto r = workers::run(first_cannot, 4, 2, one, who);
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->written, std::vector<bool>(4, true));
  const double busy = static_cast<double>(after.tv_sec - before.tv_sec) +
                      1e-9 * static_cast<double>(after.tv_nsec - before.tv_nsec);
  // The places take 240 ms on the worker that opened the disc.
  EXPECT_LT(busy, 0.1);
}

TEST(WorkList, TakesPrimaryDiscIdsInOrderWithRepeats) {
  const std::vector<std::string> only = {
      "vexo2:+3",    "VEXO2:3", "vexo2:-3", "vexo2:",  "vexo2:x",  "vexo2:+",
      "v3gc:pellix", "vexo2:3", "vexo2:9",  "vexo2:1", "vexo2:01", "vexo2:3 "};
  EXPECT_EQ(work_list(only, 5), (std::vector<std::size_t>{3, 3, 1, 1}));
  EXPECT_EQ(work_list({}, 3), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(work_list(std::vector<std::string>{"v1gc:orvo"}, 3).empty());
  EXPECT_TRUE(work_list(std::vector<std::string>{"vexo2:18446744073709551616"}, 3).empty());
}

}  // namespace
}  // namespace workers_test
