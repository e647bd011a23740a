/*
 * Runs the server on the calling thread until a stop flag becomes nonzero, passing its events
 * through the log ration to the sink. The signal handler and the loop share only that flag. Counts
 * of dropped datagrams and held lines are gathered across passes and reported together about once
 * a minute.
 */
#include "kovo_server/serving/serve.hpp"

#include <algorithm>
#include <signal.h>
#include <thread>

#include "kovo_server/log/log.hpp"

#include <fmt/format.h>

namespace kovo_server::serve {

namespace {

// Atomic because a signal can arrive at any point in the loop; the handler does no more than store
// the number, since little else is allowed there.
std::atomic<int> g_stop{0};

extern "C" void on_signal(int number) { g_stop.store(number); }

// The fallback covers another nonzero value stored through stop_signal().
std::string_view signal_name(int number) {
  if (number == SIGINT) return "SIGINT";
  if (number == SIGTERM) return "SIGTERM";
  return "a signal";
}

}  // namespace

std::atomic<int>& stop_signal() { return g_stop; }

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // Back to the default action once taken: a second signal ends the process at once.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void loop(kovo_net::netplay::server::Server& server, Clock::time_point start, const Sink& out,
          const Watch& watch) {
  const auto since = [&] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  };
  // A copy taken as the baseline, so drops counted before the loop began are not reported.
  kovo_net::netplay::server::Dropped counted = server.dropped();
  log::Rationed rationed;
  auto summed_at = since();
  while (g_stop.load() == 0) {
    // One reading serves the update, the ration and the prefixes, so all lines of a pass carry the
    // same time.
    const auto now = since();
    for (const auto& event : server.update(now)) {
      if (rationed.admit(event, now)) out(log::line(now, log::describe(event)));
    }
    if (watch) watch(server, now, since());
    if (now - summed_at >= kDroppedEvery) {
      const auto& d = server.dropped();
      // The server's counters are running totals: 12 at the last report and 15 now gives 3 for
      // this one.
      const std::uint64_t undecodable = d.undecodable - counted.undecodable;
      const std::uint64_t over = d.over_limit - counted.over_limit;
      const std::uint64_t unproved = d.unproved - counted.unproved;
      const std::uint64_t forged = d.forged - counted.forged;
      const std::uint64_t unwanted = d.unwanted - counted.unwanted;
      const std::uint64_t all = undecodable + over + unproved + forged + unwanted;
      if (all > 0)
        out(log::line(now, fmt::format("dropped {} datagrams in the last minute ({} undecodable, {} over a "
                                       "limit, {} from unproved senders, {} without their sender's token, "
                                       "{} of a kind their sender does not send)",
                                       all, undecodable, over, unproved, forged, unwanted)));
      // Asked even when nothing was dropped, as lines can be held back in a quiet minute.
      if (auto held = rationed.summary()) out(log::line(now, *held));
      counted = d;
      summed_at = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // With nothing due, the loop waits on the socket: a datagram ends the wait at once, and a wait
    // is at most kLongestWait, so that a stop asked on another thread is seen.
    if (const auto due = server.next_due(), at = since(); due > at)
      server.transport().wait(std::min<std::chrono::nanoseconds>(due - at, kLongestWait));
  }
  // The flag stays set, so calling loop again without zeroing it would go straight to this
  // shutdown.
  server.shutdown();
  out(log::line(since(), fmt::format("kovo-server stopping on {}", signal_name(g_stop.load()))));
}

}  // namespace kovo_server::serve
