#include "kovo_net/netplay/match_play.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "base/num.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

namespace kovo_net::netplay::server {

using namespace protocol;

std::uint64_t ticks_due(Time since) {
  const std::int64_t ns = since.count();
  const double seconds =
      static_cast<double>(ns % 1'000'000'000) / 1e9 + static_cast<double>(ns / 1'000'000'000);
  return kovo_base::sat_cast<std::uint64_t>(seconds * 60.0);
}

bool Server::step_match(Host& host) {
  const std::uint64_t due = ticks_due(elapsed(now_, *host.started_at));
  const bool any = host.stepped < due;
  for (std::uint64_t k = 0; k < kMaxTicksPerRun && host.stepped < due; ++k) {
    step_tick(host);
    ++host.stepped;
  }
  host.stepped = std::max(host.stepped, due >= kMaxTicksPerRun ? due - kMaxTicksPerRun : 0);
  return any;
}

Time Server::next_tick(const Host& host) const {
  if (ticks_due(elapsed(now_, *host.started_at)) > host.stepped) return Time::min();
  if (host.stepped == std::numeric_limits<std::uint64_t>::max()) return Time::max();
  // The exact time of the next tick, rounded down, a little early: the pacing's double arithmetic
  // may count it due a few nanoseconds either side (more far from the start), and a run before
  // its time does nothing.
  constexpr std::uint64_t kSecond = 1'000'000'000;
  const std::uint64_t next = host.stepped + 1;
  if (next / 60 >= static_cast<std::uint64_t>(Time::max().count()) / kSecond) return Time::max();
  const std::uint64_t ns = next / 60 * kSecond + next % 60 * kSecond / 60;
  const std::uint64_t early = 1000 + (ns >> 32);
  const Time wait{static_cast<std::int64_t>(ns > early ? ns - early : 0)};
  const Time from = *host.started_at;
  return from > Time::max() - wait ? Time::max() : from + wait;
}

void Server::step_tick(Host& host) {
  const std::uint64_t t = host.game.tick();
  game::Frame frame;
  for (Remote& r : host.remotes) {
    const auto held = r.inputs.find(t);
    const std::vector<Input>* now = held == r.inputs.end() ? nullptr : &held->second;
    if (now == nullptr) ++r.missed;
    for (std::size_t i = 0; i < r.seats.size(); ++i) {
      const std::uint8_t s = r.seats[i];
      if (s >= game::kSeats) continue;
      frame.seats[s] = now && i < now->size() ? (*now)[i] : host.last_inputs.seats[s].value_or(Input{});
    }
    r.drop_inputs_through(t);
    r.advance_needed(t + 1);
  }
  host.last_inputs = frame;
  host.game.step(frame);
  const std::size_t keep = std::max<std::size_t>(config_.history, 1);
  host.frame_codes.push_back(frame_code(frame, host.frames.empty() ? game::Frame{} : host.frames.back()));
  host.frames.push_back(frame);
  // The checksum's bytes now, their hash with every other match's at the end of the update. The
  // update's sums share one room, written from its start again by the next update: the bytes of
  // the matches stepped in one update are hashed while they are still in the cache.
  if (host.sums_pending.empty()) summing_.push_back(&host);
  const std::size_t at = sum_room_end_;
  sum_room_end_ = host.game.put_checksum_bytes(sum_room_, at);
  host.sums_pending.push_back(Host::PendingSum{at, sum_room_end_ - at});
  host.sums.push_back(0);
  while (host.frames.size() > keep) {
    host.frames.pop_front();
    host.frame_codes.pop_front();
    ++host.frames_from;
  }
  while (host.sums.size() > keep) {
    host.sums.pop_front();
    ++host.sums_from;
  }
  if (host.game.tick() % 20 == 0) {
    for (Remote& r : host.remotes) {
      r.lead_before = r.lead;
      r.lead = kNoLead;
    }
  }
  if (auto bad = host.game.world().validate_world())
    throw std::runtime_error("referee produced invalid state: " + *bad);
  // The world was checked just above; the rest of the match once.
  if (auto bad = host.game.validate_beside_world())
    throw std::runtime_error("referee produced invalid state: " + bad->to_string());
}

void Server::finish_sums() {
  sum_inputs_.clear();
  sum_targets_.clear();
  for (Host* stepped : summing_) {
    Host& host = *stepped;
    // With a history shorter than one update's ticks, the oldest pending sums are gone already.
    const std::size_t pending = host.sums_pending.size();
    const std::size_t kept = std::min(pending, host.sums.size());
    for (std::size_t k = 0; k < kept; ++k) {
      const Host::PendingSum& sum = host.sums_pending[pending - kept + k];
      sum_inputs_.emplace_back(sum_room_.data() + sum.at, sum.size);
      sum_targets_.push_back(&host.sums[host.sums.size() - kept + k]);
    }
    host.sums_pending.clear();
  }
  summing_.clear();
  sum_room_end_ = 0;
  sum_values_.resize(sum_inputs_.size());
  kovo_sim::snapshot::fnv1a64_each(sum_inputs_, sum_values_);
  for (std::size_t i = 0; i < sum_targets_.size(); ++i) *sum_targets_[i] = sum_values_[i];
}

void Server::confirm(Host& host) {
  const std::uint64_t tick = host.game.tick();
  // The peers of a match mostly confirm from the same tick: the frames from one tick on are coded
  // once for all of them (a Frames of fewer frames takes the first part of the same bytes), and
  // kept from update to update, each stepped frame added to them as its stored code.
  for (ConfirmRun& c : host.confirm_runs) c.used = false;
  for (const Remote& r : host.remotes) {
    if (tick < r.confirm_from || r.confirm_from < host.frames_from) {
      send_state(host, r.addr, false);
      continue;
    }
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(tick - r.confirm_from, kMaxFramesPerMessage));
    ConfirmRun& c = host.confirm_run(r.confirm_from);
    c.used = true;
    // The run's first frame is coded against none; each later one's code is the one it was given
    // when it was stepped.
    const auto from = static_cast<std::size_t>(r.confirm_from - host.frames_from);
    for (std::size_t k = from + c.run.ends.size(); k < from + count; ++k)
      c.run.add(k == from ? frame_code(host.frames[k], game::Frame{}) : host.frame_codes[k]);
    const ConfirmRun::Head head{r.next_needed, r.latest, std::min(r.lead, r.lead_before), count, host.round};
    if (c.made_for != head) {
      Frames f;
      f.first = r.confirm_from;
      f.next_needed = head.next_needed;
      f.latest = head.latest;
      f.lead = head.lead;
      fitted_frames(f, c.run, count, c.datagram);
      // A remote of this match is its peer: the round's wrapping is the match's own.
      if (host.round != 0) {
        in_round(host.round, c.datagram, confirm_wrapped_);
        std::swap(c.datagram, confirm_wrapped_);
      }
      // Room for each peer's token, written over it as the datagram goes to that peer.
      c.datagram.resize(c.datagram.size() + kTokenBytes);
      c.made_for = head;
    }
    send_sealed(r.addr, r.token, c.datagram);
  }
}

void Server::send_state(Host& host, const Address& addr, bool drifted) {
  Remote* r = host.remote(addr);
  if (r == nullptr) return;
  // A whole state goes to an address, and to a token, once a second whatever record it has: a
  // Leave and a Join draw no new one.
  Standing& a = address_standing(*r);
  Standing& t = token_standing(*r);
  if (!waited(a.state_sent, kStateEvery, now_) || !waited(t.state_sent, kStateEvery, now_)) return;
  const std::uint64_t tick = host.game.tick();
  a.state_sent = t.state_sent = now_;
  r->confirm_from = r->compare_from = tick;
  send(*r, Message{State{tick, host.game.to_snapshot()}});
  events_.push_back(Resynced{host.name, addr, tick, drifted});
}

}  // namespace kovo_net::netplay::server
