#include "kovo_export/characters/workers.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

namespace kovo_export::workers {

namespace {

using kovo_assets::error::Error;

// The end of a started thread, however its body is left: a worker wakes the calling thread (the
// last places are under way once one has none left), as does the thread beside them when it is
// the only one left; then every thread counts itself out, the last thing it does with the
// caller's state, which the caller may leave as soon as none is left.
struct EndOfThread {
  std::atomic<std::size_t>& running;
  std::atomic<bool>& awake;
  // False for the thread beside the workers, and for a worker that could not open the disc while
  // another might still take places.
  bool worker;
  ~EndOfThread() {
    if ((worker || running.load() == 1) && !awake.exchange(true)) awake.notify_one();
    running.fetch_sub(1);
  }
};

}  // namespace

std::size_t worker_count(std::size_t threads, std::size_t places) {
  return std::min(std::max<std::size_t>(threads, 1), std::max<std::size_t>(places, 1));
}

Open open_image(const std::filesystem::path& image) {
  return [image]() -> kovo_assets::Result<kovo_assets::iso::Iso> {
    auto iso = kovo_assets::iso::Iso::open(image);
    if (!iso) return kovo_assets::fail(Error::text("{}: {}", image.string(), iso.error().to_string()));
    return iso;
  };
}

kovo_assets::Result<Outcome> run(const Open& open, std::size_t places, std::size_t threads,
                                 const ExportOne& one, const Who& who, const std::function<void()>& done_one,
                                 const std::function<void()>& meanwhile) {
  Outcome out;
  out.workers = worker_count(threads, places);
  // One flag and one list of failure lines a place, each written by the one worker that took it;
  // read after the scope, in place order, so that the lines (and the catalogue that lists them)
  // are the same whatever the number of workers and however their places finish.
  std::vector<char> ok(places, 0), taken(places, 0);
  std::vector<std::vector<std::string>> place_lines(places);
  std::atomic<std::size_t> next{0};
  std::mutex failures_mutex;  // for the lines of workers that could not open the disc
  const auto failed = [&](std::string line, std::optional<std::size_t> place) {
    if (place) return place_lines[*place].push_back(std::move(line));
    const std::lock_guard lock(failures_mutex);
    out.failures.push_back(std::move(line));
  };

  // The started threads whose work is not done, and whether the calling thread is to be awake.
  std::atomic<std::size_t> running{0};
  std::atomic<bool> awake{false};
  std::atomic<std::size_t> able{0};  // the workers that opened the disc, are opening it or are to start

  const auto work = [&] {
    EndOfThread end{running, awake, true};
    // Nothing may escape a worker: the whole body answers in failure lines.
    std::optional<std::size_t> place;
    try {
      auto iso = open();
      if (!iso) {
        // Its leaving says nothing of the last places while another worker may take them: the
        // calling thread sleeps on, unless no worker is left that could.
        end.worker = able.fetch_sub(1) == 1;
        failed("disc: " + iso.error().to_string(), std::nullopt);
        return;
      }
      while (true) {
        place = next.fetch_add(1);
        if (*place >= places) return;
        taken[*place] = 1;
        try {
          auto r = one(*iso, *place);
          if (r) {
            ok[*place] = 1;
          } else {
            failed(fmt::format("{}: {}", who(*place), r.error().to_string()), place);
          }
        } catch (const std::exception& e) {
          failed(fmt::format("{}: {}", who(*place), e.what()), place);
        }
        if (done_one) done_one();
      }
    } catch (const std::exception& e) {
      failed(place ? fmt::format("{}: {}", who(*place), e.what()) : fmt::format("disc: {}", e.what()), place);
    }
  };

  // The calling thread only starts the threads and waits for them. A thread just started often
  // waits on the processor of the thread that started it until that one sleeps or the scheduler
  // moves it, a millisecond or more later; the calling thread goes to sleep as soon as it has
  // started them, and the first one started, which may wait the longest, is the one beside the
  // workers.
  bool spawn_failed = false;
  std::exception_ptr meanwhile_threw;
  {
    std::vector<std::jthread> pool;
    bool beside = false;
    try {
      pool.reserve(out.workers + 1);
      const auto start = [&](auto body) {
        running.fetch_add(1);
        try {
          pool.emplace_back(body);
        } catch (...) {
          running.fetch_sub(1);
          throw;
        }
      };
      if (meanwhile) {
        start([&] {
          const EndOfThread end{running, awake, false};
          try {
            meanwhile();
          } catch (...) {
            meanwhile_threw = std::current_exception();
          }
        });
        beside = true;
      }
      // Every worker counts as able from the start: one that fails to open the disc before the
      // next is started must not take itself for the last.
      able.store(out.workers);
      for (std::size_t i = 0; i < out.workers; ++i) {
        try {
          start(work);
        } catch (...) {
          // The started ones all failed to open when no able one is left without the unstarted.
          const std::size_t unstarted = out.workers - i;
          if (able.fetch_sub(unstarted) == unstarted) awake.store(true);
          throw;
        }
      }
    } catch (...) {
      spawn_failed = true;  // a thread (or the room for it) could not be had
    }
    // No thread for it: here, while the workers work.
    if (meanwhile && !beside) meanwhile();
    // Asleep until the last places are under way, then awake until every thread's work is done:
    // a thread woken from a long sleep (its processor gone idle) can take a few tenths of a
    // millisecond to run again.
    if (running.load() > 0) {
      awake.wait(false);
      while (running.load() > 0) std::this_thread::yield();
    }
    // The threads still leaving are joined when the outcome goes: a thread's own exit (giving
    // back its stack) takes as long again, and the run's end need not wait for it.
    if (!spawn_failed && !meanwhile_threw) out.leaving = std::move(pool);
  }  // every started thread has ended here, or is leaving with the outcome
  if (meanwhile_threw) std::rethrow_exception(meanwhile_threw);
  if (spawn_failed) return kovo_assets::fail(Error::text("failed to spawn thread"));

  out.written.resize(places);
  for (std::size_t k = 0; k < places; ++k) {
    out.written[k] = ok[k] != 0;
    if (taken[k] == 0)
      place_lines[k].push_back(fmt::format("{}: not exported: no worker could open the disc", who(k)));
    for (std::string& line : place_lines[k]) {
      out.places.push_back(out.failures.size());
      out.failures.push_back(std::move(line));
    }
  }
  return out;
}

}  // namespace kovo_export::workers
