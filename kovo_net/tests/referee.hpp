// A referee for the convergence tests: it seats joiners (after a Challenge), steps one refereed
// match at 60 ticks a second from the peers' Inputs, confirms frames to each peer from the tick it
// needs, and sends the whole match when a peer's checksum differs or its frames are gone from the
// 600-tick window. It keeps a log of every tick's checksum for the tests to compare against.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "kovo_net/netplay/game.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/transport.hpp"

namespace kovo_net_test {

namespace np = kovo_net::netplay;

// Call start once, then update over and over. Each update first handles waiting datagrams, so
// fresh inputs count, then steps the due ticks, then answers the peers. frames_ and sums_ are
// sliding windows whose first entries belong to frames_from_ and sums_from_, and every pop must
// move its base with it.
class Referee {
 public:
  static constexpr std::size_t kHistory = 600;
  static constexpr std::int16_t kNoLead = np::protocol::Frames::kNoLead;

  struct Peer {
    np::Address at;
    std::vector<std::uint8_t> seats;
    std::uint64_t confirm_from = 0;
    std::uint64_t next_needed = 0;
    std::uint64_t latest = 0;
    // Checksums for earlier ticks are skipped, because they describe the peer's match before the
    // last whole state was sent.
    std::uint64_t compare_from = 0;
    std::int16_t lead = kNoLead;
    std::int16_t lead_before = kNoLead;
    std::optional<np::Time> state_sent;
    std::map<std::uint64_t, std::vector<np::Input>> inputs;
    std::uint64_t missed = 0;
    std::uint64_t states = 0;
    std::uint64_t drift_states = 0;
  };

  Referee(std::unique_ptr<np::transport::Transport> transport, std::shared_ptr<const np::DiscData> disc,
          np::protocol::MatchSetup setup)
      : transport_(std::move(transport)),
        disc_(std::move(disc)),
        setup_(std::move(setup)),
        match_(setup_.world, setup_.seat_teams) {
    (void)disc_->install(match_.world());
  }

  // Peers seated before this call are sent Start; a later joiner is caught up by confirm_to
  // instead.
  void start(np::Time now) {
    started_at_ = now;
    stepped_ = 0;
    frames_from_ = sums_from_ = match_.tick();
    // The unstepped match has a checksum too, so sums_ runs one entry ahead of frames_. After 600
    // steps from tick 0, frames_ covers ticks 0..599 and sums_ covers 1..600.
    sums_.push_back(match_.checksum());
    log_[match_.tick()] = sums_.back();
    for (const Peer& p : peers_) send(p.at, np::protocol::Message{np::protocol::Start{match_.tick()}});
  }

  void update(np::Time now) {
    now_ = now;
    for (int taken = 0; taken < 4096; ++taken) {
      auto d = transport_->recv();
      if (!d) break;
      auto m = np::protocol::Message::decode(d->bytes, *disc_);
      if (m) handle(d->from, *m);
    }
    // Before start, joins are already answered but nothing is stepped.
    if (!started_at_) return;
    const double elapsed = std::chrono::duration<double>(np::elapsed(now, *started_at_)).count();
    const auto due = static_cast<std::uint64_t>(elapsed * 60.0);
    // Taken before the loop changes stepped_, so peers are answered only in an update that stepped
    // at least one tick.
    const bool confirm = stepped_ < due;
    for (int k = 0; k < 10 && stepped_ < due; ++k, ++stepped_) tick();
    // Drops any backlog beyond 10 ticks. With stepped_ 0 and due 100, ten ticks run and stepped_
    // jumps to 90, so 80 ticks are never played; stepped_ therefore follows the clock, not
    // match_.tick().
    stepped_ = std::max(stepped_, due >= 10 ? due - 10 : 0);
    if (confirm) {
      for (Peer& p : peers_) confirm_to(p);
    }
  }

  [[nodiscard]] const np::game::Match& match() const noexcept { return match_; }
  [[nodiscard]] const std::vector<Peer>& peers() const noexcept { return peers_; }
  [[nodiscard]] const Peer* peer(const np::Address& at) const {
    const auto p = std::find_if(peers_.begin(), peers_.end(), [&](const Peer& q) { return q.at == at; });
    return p == peers_.end() ? nullptr : &*p;
  }
  // Every stepped tick's checksum, the unstepped match's first.
  [[nodiscard]] const std::map<std::uint64_t, std::uint64_t>& checksums() const noexcept { return log_; }
  // The cookie a joiner from `at` must echo.
  [[nodiscard]] static np::protocol::Cookie cookie_for(const np::Address& at) {
    np::protocol::Cookie c{};
    // Worked out from the address alone, so nothing is stored for a joiner not yet seated. A port
    // whose low four bits are 3 gives 0xA3, 0xA4 and so on.
    for (std::size_t i = 0; i < c.size(); ++i)
      c[i] = static_cast<std::uint8_t>(0xA0 + i + (at.port() & 0x0F));
    return c;
  }

 private:
  void send(const np::Address& to, const np::protocol::Message& m) {
    auto ds = np::protocol::datagrams(m, ++counter_);
    if (!ds) return;
    for (const auto& d : *ds) transport_->send(to, d);
  }

  Peer* find(const np::Address& at) {
    const auto p = std::find_if(peers_.begin(), peers_.end(), [&](const Peer& q) { return q.at == at; });
    return p == peers_.end() ? nullptr : &*p;
  }

  void handle(const np::Address& from, const np::protocol::Message& m) {
    using namespace np::protocol;
    if (const auto* join = m.get_if<Join>()) {
      if (join->cookie != cookie_for(from)) return send(from, Message{Challenge{cookie_for(from)}});
      // A repeated Join finds the peer already seated and gets the same Welcome again, without
      // taking more seats.
      Peer* p = find(from);
      if (p == nullptr) p = seat(from, 1 + join->joiners.size());
      if (p != nullptr) send(from, Message{Welcome{p->seats, setup_, 1}});
      return;
    }
    Peer* p = find(from);
    if (p == nullptr) return;
    if (const auto* ping = m.get_if<Ping>()) return send(from, Message{Pong{ping->clock, match_.tick()}});
    if (const auto* in = m.get_if<Inputs>()) return inputs(*p, *in);
    if (const auto* sums = m.get_if<Checksums>()) return checksums(*p, *sums);
  }

  Peer* seat(const np::Address& at, std::size_t people) {
    // Alternates between the low and high seats: two single joiners get 0 and 3, while a first
    // joiner with one companion gets both.
    static constexpr std::uint8_t kOrder[] = {0, 3, 1, 4, 2, 5};
    Peer p{.at = at};
    for (const std::uint8_t s : kOrder) {
      if (p.seats.size() == people) break;
      const bool taken = std::any_of(peers_.begin(), peers_.end(), [s](const Peer& q) {
        return std::find(q.seats.begin(), q.seats.end(), s) != q.seats.end();
      });
      if (!taken) p.seats.push_back(s);
    }
    // Too few free seats leaves peers_ unchanged, and the joiner gets no Welcome.
    if (p.seats.size() != people) return nullptr;
    peers_.push_back(std::move(p));
    return &peers_.back();
  }

  void inputs(Peer& p, const np::protocol::Inputs& m) {
    // The seats must match in order as well, since each frame's inputs are paired with p.seats by
    // position.
    if (m.seats != p.seats) return;
    p.confirm_from = m.confirm_from;
    const std::uint64_t at = match_.tick();
    for (std::size_t i = 0; i < m.frames.size(); ++i) {
      const std::uint64_t t = m.first + i;
      // Ticks already stepped are too late to use, and the upper bound limits how much a peer can
      // queue: at tick 100, only 100..1099 are kept.
      if (t >= at && t < at + 1000 && m.frames[i].size() == p.seats.size()) p.inputs[t] = m.frames[i];
    }
    if (!m.frames.empty() && started_at_) {
      const std::uint64_t last = m.first + m.frames.size() - 1;
      // How far the peer's newest input is ahead of the match, negative when late: newest 105 at
      // tick 100 gives 5. The clamp keeps it within int16.
      const auto lead = static_cast<std::int16_t>(std::clamp<std::int64_t>(
          static_cast<std::int64_t>(last) - static_cast<std::int64_t>(at), -30000, 30000));
      p.latest = std::max(p.latest, last);
      p.lead = std::min(p.lead, lead);
    }
    // Finds the first tick from now on without input: with 100, 101 and 103 held at tick 100, it
    // stops at 102.
    p.next_needed = std::max(p.next_needed, at);
    while (p.inputs.contains(p.next_needed)) ++p.next_needed;
  }

  void checksums(Peer& p, const np::protocol::Checksums& m) {
    const std::uint64_t from = std::max(p.compare_from, sums_from_);
    for (const auto& c : m.entries) {
      if (c.tick < from || c.tick >= sums_from_ + sums_.size()) continue;
      if (sums_[static_cast<std::size_t>(c.tick - sums_from_)] != c.checksum) {
        send_state(p, true);
        return;
      }
    }
  }

  void tick() {
    const std::uint64_t t = match_.tick();
    np::game::Frame frame;
    for (Peer& p : peers_) {
      std::optional<std::vector<np::Input>> now;
      if (const auto at = p.inputs.find(t); at != p.inputs.end()) now = at->second;
      // Clears this tick and anything older; the inputs were copied into now first.
      p.inputs.erase(p.inputs.begin(), p.inputs.upper_bound(t));
      if (!now) ++p.missed;
      for (std::size_t i = 0; i < p.seats.size(); ++i) {
        const std::uint8_t s = p.seats[i];
        // A peer without input for this tick repeats what its seat did on the previous one, or a
        // default Input if there was none.
        frame.seats[s] = now ? (*now)[i] : last_.seats[s].value_or(np::Input{});
      }
      p.next_needed = std::max(p.next_needed, t + 1);
      while (p.inputs.contains(p.next_needed)) ++p.next_needed;
    }
    last_ = frame;
    match_.step(frame);
    frames_.push_back(frame);
    sums_.push_back(match_.checksum());
    log_[match_.tick()] = sums_.back();
    while (frames_.size() > kHistory) {
      frames_.pop_front();
      ++frames_from_;
    }
    while (sums_.size() > kHistory) {
      sums_.pop_front();
      ++sums_from_;
    }
    // Leads are gathered in 20-tick spans. confirm_to reports the lower of the current and
    // previous span, so a fresh span does not hide a recent low.
    if (match_.tick() % 20 == 0) {
      for (Peer& p : peers_) {
        p.lead_before = p.lead;
        p.lead = kNoLead;
      }
    }
  }

  void confirm_to(Peer& p) {
    using namespace np::protocol;
    const std::uint64_t at = match_.tick();
    // Frames can't help a peer that asks from beyond the current tick or from before the window;
    // at a frames_from_ of 400, asking from 399 brings a state.
    if (at < p.confirm_from || p.confirm_from < frames_from_) return send_state(p, false);
    Frames f;
    f.first = p.confirm_from;
    f.next_needed = p.next_needed;
    f.latest = p.latest;
    f.lead = std::min(p.lead, p.lead_before);
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(at - p.confirm_from, kMaxFrames));
    const auto from = static_cast<std::ptrdiff_t>(p.confirm_from - frames_from_);
    f.frames.assign(frames_.begin() + from, frames_.begin() + from + static_cast<std::ptrdiff_t>(count));
    fit_one_datagram(f);
    send(p.at, Message{std::move(f)});
  }

  void send_state(Peer& p, bool drifted) {
    // At most one state per peer in 300 ms. A call inside that time changes nothing, so the
    // confirm and compare ticks stay as they were.
    if (p.state_sent && np::elapsed(now_, *p.state_sent) < std::chrono::milliseconds(300)) return;
    p.state_sent = now_;
    p.confirm_from = p.compare_from = match_.tick();
    ++p.states;
    if (drifted) ++p.drift_states;
    send(p.at, np::protocol::Message{np::protocol::State{match_.tick(), match_.to_snapshot()}});
  }

  std::unique_ptr<np::transport::Transport> transport_;
  std::shared_ptr<const np::DiscData> disc_;
  // Must stay declared before match_, which is constructed from its world and seat teams.
  np::protocol::MatchSetup setup_;
  np::game::Match match_;
  std::vector<Peer> peers_;
  std::deque<np::game::Frame> frames_;
  std::uint64_t frames_from_ = 0;
  std::deque<std::uint64_t> sums_;
  std::uint64_t sums_from_ = 0;
  np::game::Frame last_;
  std::map<std::uint64_t, std::uint64_t> log_;
  std::optional<np::Time> started_at_;
  std::uint64_t stepped_ = 0;
  np::Time now_{};
  std::uint16_t counter_ = 0;
};

}  // namespace kovo_net_test
