#include "kovo_net/netplay/client.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.hpp"

namespace kovo_net::netplay::client {

using namespace protocol;

namespace {

// What an InRound adds around its inner message: the header, the round and the block's length.
constexpr std::size_t kRoundWrapping = 3 + 4 + 3;

// How long a join waits, after a datagram of another version, for an answer in this one: four of
// the Join's resends, well past a server's answer on any working route.
constexpr Time kOtherVersionWait = std::chrono::seconds(1);

bool sendable(const Message& message) { return message.encode().size() + kRoundWrapping <= kMaxMessage; }

std::uint32_t clock_ms(Time now) {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

bool no_cookie(const Cookie& c) {
  return std::all_of(c.begin(), c.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

Client::Client(std::unique_ptr<transport::Transport> transport, const Address& server, Join join,
               const ClientSettings& settings, std::shared_ptr<const DiscData> disc)
    : join_(std::move(join)),
      settings_(settings),
      server_(server),
      transport_(std::move(transport)),
      disc_(std::move(disc)),
      token_(settings.token ? *settings.token : draw_token()) {
  join_.disc = disc_->fingerprint();
}

tl::expected<Client, TooLong> Client::make(std::unique_ptr<transport::Transport> transport,
                                           const Address& server, Join join, const ClientSettings& settings,
                                           std::shared_ptr<const DiscData> disc) {
  const std::size_t bytes = Message{join}.encode().size();
  if (bytes > kMaxMessage) return tl::unexpected(TooLong{bytes});
  return Client(std::move(transport), server, std::move(join), settings, std::move(disc));
}

// --- Sending ---------------------------------------------------------------------------------

void Client::send(const Message& message) {
  const bool wrap = round_ != 0 && wrapped_in_round(message.kind());
  const Message out = wrap ? Message{InRound{round_, message.encode()}} : message;
  ++counter_;
  const auto pieces = datagrams(out, counter_, token_);
  if (!pieces) return;  // refused before it was kept (make, propose_setup); nothing to send
  for (const auto& d : *pieces) transport_->send(server_, d);
}

void Client::send_join() {
  // Until the server has handed out a cookie it reads nothing of a Join but to answer it with a
  // Challenge, so the set-up waits for the cookie.
  Join out = join_;
  if (no_cookie(out.cookie)) out.create.reset();
  join_sent_ = now_;
  const Message join{std::move(out)};
  // A server keeps no pieces from an address that has not proved itself yet: a Join too long for
  // one datagram goes after a request of one datagram that echoes the cookie.
  if (!no_cookie(join_.cookie) && join.encode().size() > kMaxUnsplit)
    send(Message{ListMatches{0, join_.cookie}});
  send(join);
}

void Client::rejoin() {
  if (join_sent_ && elapsed(now_, *join_sent_) < settings_.resend) return;
  send_join();
}

void Client::send_lobby() {
  if (state_ != ClientState::InLobby) return;
  if (side_ && setup_ && !seats_.empty()) {
    // A seat number past the six seats has no team here and never asks for a side change.
    const bool other_side = std::any_of(seats_.begin(), seats_.end(), [&](std::uint8_t s) {
      return s < game::kSeats && setup_->seat_teams[s] != *side_;
    });
    if (other_side) send(Message{Side{*side_}});
  }
  if (!pick_.empty()) send(Message{Pick{pick_}});
  if (proposal_ && (!proposal_sent_ || elapsed(now_, *proposal_sent_) >= std::chrono::seconds(1))) {
    proposal_sent_ = now_;
    send(Message{Propose{*proposal_}});
  }
}

void Client::send_inputs() {
  if (!session_) return;
  session::Session& s = *session_;
  std::vector<Checksum> sums = std::move(s.checksums);
  s.checksums.clear();

  Inputs m;
  m.confirm_from = s.confirmed.tick();
  while (s.frames.contains(m.confirm_from)) ++m.confirm_from;
  m.first = std::max(s.acked, s.history_start);
  m.seats = s.local_seats;
  const std::uint64_t end = s.history_start + s.history.size();
  for (std::uint64_t t = m.first; t < end && m.frames.size() < kMaxInputTicks; ++t)
    m.frames.push_back(s.history[static_cast<std::size_t>(t - s.history_start)]);
  fit_one_datagram(m);
  send(Message{std::move(m)});

  // The reader takes at most 64 pairs a message; a long catch-up can record more at once.
  for (std::size_t at = 0; at < sums.size(); at += kMaxChecksums) {
    const auto last = std::min(sums.size(), at + kMaxChecksums);
    send(Message{Checksums{
        {sums.begin() + static_cast<std::ptrdiff_t>(at), sums.begin() + static_cast<std::ptrdiff_t>(last)}}});
  }
  inputs_sent_ = now_;
}

// --- Receiving -------------------------------------------------------------------------------

std::vector<ClientEvent> Client::update(Time now) {
  if (!join_sent_) last_heard_ = now;
  now_ = now;
  for (std::size_t taken = 0; taken < kMaxDatagramsPerUpdate; ++taken) {
    auto d = transport_->recv();
    if (!d) break;
    if (d->from != server_) continue;
    take(d->bytes);
  }

  if (rematch_ && state_ == ClientState::Playing &&
      (!rematch_sent_ || elapsed(now_, *rematch_sent_) >= settings_.resend)) {
    rematch_sent_ = now_;
    send(Message{protocol::Rematch{round_}});
  }
  if (state_ == ClientState::Joining && (!join_sent_ || elapsed(now_, *join_sent_) >= settings_.resend))
    send_join();
  if (state_ == ClientState::InLobby || state_ == ClientState::Playing) {
    if (!ping_sent_ || elapsed(now_, *ping_sent_) >= settings_.ping_every) {
      ping_sent_ = now_;
      send(Message{Ping{clock_ms(now_)}});
      if (state_ == ClientState::InLobby) {
        send(Message{Ready{ready_}});
        send_lobby();
      }
    }
    if (state_ == ClientState::InLobby && rejoin_) rejoin();
    if (state_ == ClientState::Playing && elapsed(now_, inputs_sent_) >= std::chrono::milliseconds(20))
      send_inputs();
  }
  if (state_ == ClientState::Joining && other_version_since_ &&
      elapsed(now_, *other_version_since_) >= kOtherVersionWait)
    end(Refused{Refusal::Version});
  if (state_ != ClientState::Ended && elapsed(now_, last_heard_) > settings_.timeout) end(TimedOut{});
  return std::exchange(events_, {});
}

void Client::take(std::span<const std::uint8_t> datagram) {
  if (datagram.size() >= 2 && datagram[0] == kMarker && datagram[1] != kVersion) {
    // A server of another version answers the Join with a refusal of ours. Such a datagram proves
    // nothing (anyone who knows the two addresses can write one), so it ends the join only when no
    // answer of this version has come within a while of it; once the server has answered in this
    // version, one of another was written by someone else.
    if (state_ == ClientState::Joining && !heard_this_version_ && !other_version_since_)
      other_version_since_ = now_;
    return;
  }
  // The server ends everything it sends this client with the token of the client's Join, which
  // someone who only knows the two addresses has never seen.
  const auto opened = open(datagram);
  if (!opened || opened->token != token_ || !wanted(opened->body)) return;
  auto message = Message::decode(opened->body, *disc_);
  if (message) handle(*message);
}

bool Client::wanted(std::span<const std::uint8_t> encoding) const {
  // The decoder refuses a foreign header; this looks at the kind byte alone.
  if (encoding.size() < kHeader || encoding[0] != kMarker || encoding[1] != kVersion) return true;
  const std::uint8_t kind = encoding[2];
  if (!sent_by_server(kind)) return false;
  // A set-up or a state carries a whole world: it is read only where it can be taken.
  switch (kind) {
    case kWelcomeKind:
      return state_ == ClientState::Joining || state_ == ClientState::InLobby;
    case kStateKind:
      return state_ == ClientState::InLobby || state_ == ClientState::Playing;
    case kRestartKind:
      return state_ == ClientState::InLobby || state_ == ClientState::Playing;
    default:
      return true;
  }
}

void Client::handle(const Message& message) {
  if (const auto* wrapped = message.get_if<InRound>()) {
    const std::span<const std::uint8_t> bytes = wrapped->inner;
    if (bytes.size() >= kHeader && !wrapped_in_round(bytes[2])) return;
    if (!wanted(bytes)) return;
    auto inner = Message::decode(bytes, *disc_);
    if (!inner || !wrapped_in_round(inner->kind())) return;
    if (inner->get_if<protocol::Welcome>() != nullptr && state_ == ClientState::Joining) {
      round_ = wrapped->round;
    } else if (wrapped->round != round_) {
      return;
    }
    handle_current(*inner);
    return;
  }
  if (round_ != 0 && wrapped_in_round(message.kind())) return;
  handle_current(message);
}

bool Client::take_world(MatchSetup& setup) {
  // A peer's world replaces ours only once it has passed the world's own checks.
  if (setup.world->validate_world()) {
    end(Refused{Refusal::Invalid});
    return false;
  }
  if (!disc_->install(*setup.world)) {
    end(Refused{Refusal::Disc});
    return false;
  }
  return true;
}

void Client::handle_current(const Message& message) {
  last_heard_ = now_;
  heard_this_version_ = true;
  other_version_since_.reset();
  std::visit(
      [this](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, protocol::Welcome>) {
          if (state_ == ClientState::Joining) {
            MatchSetup setup = m.setup;
            setup_version_ = m.version;
            if (!take_world(setup)) return;
            if (join_sent_) sample_rtt(elapsed(now_, *join_sent_));
            state_ = ClientState::InLobby;
            seats_ = m.seats;
            setup_ = std::move(setup);
            events_.push_back(Welcome{seats_});
          } else if (state_ == ClientState::InLobby) {
            if (m.seats == seats_ && m.version == setup_version_) return;
            MatchSetup setup = m.setup;
            if (!take_world(setup)) return;
            const std::uint32_t before = setup_version_;
            setup_version_ = m.version;
            rejoin_ = false;
            setup_ = std::move(setup);
            if (m.seats != seats_) {
              seats_ = m.seats;
              events_.push_back(Welcome{seats_});
            }
            if (m.version != before) {
              if (proposal_ && proposal_version_ != m.version) proposal_.reset();
              events_.push_back(Setup{m.version});
            }
          }
        } else if constexpr (std::is_same_v<M, protocol::Restart>) {
          if (state_ == ClientState::Ended || m.round < round_) return;
          if (m.round == round_) {
            send(Message{RestartAck{m.round}});
            return;
          }
          if (m.round != round_ + 1 || state_ == ClientState::Joining) return;
          MatchSetup setup = m.setup;
          if (!take_world(setup)) return;
          round_ = m.round;
          setup_ = std::move(setup);
          session_.reset();
          state_ = ClientState::InLobby;
          ready_ = true;
          rematch_ = false;
          rematch_sent_.reset();
          settle_tick_ = 0;
          tick_budget_ = 0;
          lead_sample_.reset();
          events_.push_back(Restarted{round_});
          send(Message{RestartAck{round_}});
        } else if constexpr (std::is_same_v<M, Refuse>) {
          if (state_ == ClientState::Joining) end(Refused{m.refusal});
        } else if constexpr (std::is_same_v<M, protocol::Lobby>) {
          if (state_ == ClientState::InLobby && m.version != setup_version_) {
            rejoin_ = true;
            rejoin();
          }
          if (m.seats != lobby_) {
            lobby_ = m.seats;
            events_.push_back(Lobby{lobby_});
          }
        } else if constexpr (std::is_same_v<M, Start>) {
          if (state_ == ClientState::InLobby) start(m.tick, std::nullopt);
        } else if constexpr (std::is_same_v<M, Frames>) {
          // Ticks near the top of the range would wrap past it into ticks already played.
          if (m.first > std::numeric_limits<std::uint64_t>::max() - m.frames.size()) return;
          if (state_ == ClientState::InLobby) start(m.first + m.frames.size(), std::nullopt);
          if (!session_) return;
          session::Session& s = *session_;
          for (std::size_t i = 0; i < m.frames.size(); ++i) {
            const std::uint64_t t = m.first + i;
            if (t < s.confirmed.tick() || t - s.confirmed.tick() > kFrameReach) continue;
            s.frames[t] = m.frames[i];
            if (!s.last_frame || t >= s.last_frame_tick) {
              s.last_frame = m.frames[i];
              s.last_frame_tick = t;
            }
          }
          // The server cannot have more of our inputs than we have scheduled: an acknowledgement
          // past them would stop every later Inputs message.
          const std::uint64_t scheduled = s.history_start + s.history.size();
          s.acked = std::max(s.acked, std::min(m.next_needed, scheduled));
          if (m.lead != Frames::kNoLead) lead_sample_ = m.lead;
        } else if constexpr (std::is_same_v<M, State>) {
          // Only the server's address gets here (update). The server sends a state at its own
          // tick, never behind what it confirmed to us: an older one is stale or forged, and
          // would make the session re-simulate from it. It must be a state of our match too.
          if (state_ != ClientState::InLobby && state_ != ClientState::Playing) return;
          if (session_ && state_ == ClientState::Playing && m.tick < session_->confirmed.tick()) return;
          auto match = game::Match::from_snapshot(m.snapshot, *disc_);
          if (!match || match->tick() != m.tick || !of_our_match(*match) || !disc_->install(match->world()))
            return;
          if (state_ == ClientState::InLobby) {
            start(m.tick, std::move(*match));
          } else if (session_) {
            session_->resync(std::move(*match));
            events_.push_back(Resynced{m.tick});
          }
        } else if constexpr (std::is_same_v<M, Pong>) {
          // The clock is milliseconds kept to 32 bits, so it wraps every 49.7 days: the round
          // trip is the wrapping difference, and one longer than the time-out is no round trip
          // of a live connection (a stale or forged echo) and is dropped.
          const std::uint32_t trip = clock_ms(now_) - m.clock;
          const Time sample = std::chrono::milliseconds(trip);
          if (sample <= settings_.timeout) sample_rtt(sample);
        } else if constexpr (std::is_same_v<M, Close>) {
          events_.push_back(Closed{m.reason});
          state_ = ClientState::Ended;
        } else if constexpr (std::is_same_v<M, Challenge>) {
          // A new cookie is answered with the Join at once; the one already held draws nothing
          // (the Join is sent again on its own time).
          if ((state_ == ClientState::Joining || (state_ == ClientState::InLobby && rejoin_)) &&
              m.cookie != join_.cookie) {
            join_.cookie = m.cookie;
            send_join();
          }
        } else if constexpr (std::is_same_v<M, Part>) {
          auto whole = reassembly_.add(server_, now_, m.id, m.index, m.count, m.piece);
          if (!whole || (whole->size() >= kHeader && (*whole)[2] == kPartKind) || !wanted(*whole)) return;
          auto inner = Message::decode(*whole, *disc_);
          if (inner) handle(*inner);
        }
      },
      static_cast<const MessageValue&>(message));
}

// --- The match -------------------------------------------------------------------------------

std::uint64_t Client::round_trip_ticks() const {
  if (!rtt_) return 6;
  return kovo_base::sat_cast<std::uint64_t>(std::ceil(std::chrono::duration<double>(*rtt_).count() * 60.0));
}

std::uint64_t Client::settle_margin() const { return rtt_ ? round_trip_ticks() + 45 : 51; }

void Client::start(std::uint64_t server_tick, std::optional<game::Match> match) {
  if (!setup_) return;
  game::Match m = match ? std::move(*match) : game::Match(setup_->world, setup_->seat_teams);
  const std::uint64_t s = m.tick();
  const double owed = static_cast<double>(round_trip_ticks()) + static_cast<double>(server_tick) +
                      static_cast<double>(settings_.target_lead) -
                      (static_cast<double>(settings_.session.input_delay) + static_cast<double>(s));
  tick_budget_ = std::max(0.0, owed);
  // A server tick near the top of the range gives a budget no tick count holds: it saturates.
  settle_tick_ = s + kovo_base::sat_cast<std::uint64_t>(tick_budget_) + settle_margin();
  session_.emplace(std::move(m), seats_, settings_.session);
  state_ = ClientState::Playing;
  events_.push_back(Started{s});
}

bool Client::of_our_match(const game::Match& match) const {
  if (!setup_) return false;
  for (std::size_t s = 0; s < game::kSeats; ++s) {
    if (match.seats()[s].team != setup_->seat_teams[s]) return false;
  }
  return match.world().players() == setup_->world->players();
}

std::uint32_t Client::ticks_due_fixed() {
  if (!session_ || state_ != ClientState::Playing) return 0;
  // The work of one fixed step, whatever the frames and states that came in (session.hpp).
  session_->grant(std::uint64_t{kLeadsPerStep} * std::max<std::uint32_t>(settings_.session.max_lead, 1));
  double rate = 1.0;
  const std::uint64_t predicted = session_->predicted.tick();
  if (lead_sample_ && predicted >= settle_tick_) {
    const int d = int{*lead_sample_} - int{settings_.target_lead};
    if (d >= 3 && d <= 10) {
      rate = 0.94;
    } else if (d >= -10 && d <= -1) {
      rate = 1.06;
    } else if (d > 10 || d < -10) {
      tick_budget_ -= d;
      lead_sample_.reset();
      settle_tick_ = predicted + static_cast<std::uint64_t>(std::max(-d, 0)) + settle_margin();
    }
  }
  const double x = rate + tick_budget_;
  const double whole = std::clamp(std::floor(x), 0.0, 30.0);
  tick_budget_ = x - whole;
  return static_cast<std::uint32_t>(whole);
}

void Client::add_local_input(std::uint8_t seat, const Input& input) {
  if (!session_) return;
  const auto& seats = session_->local_seats;
  const auto at = std::find(seats.begin(), seats.end(), seat);
  if (at != seats.end()) session_->local_inputs[static_cast<std::size_t>(at - seats.begin())] = input;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Client::advance() {
  if (!session_) return std::nullopt;
  const auto result = session_->advance();
  send_inputs();
  return result;
}

void Client::sample_rtt(Time sample) {
  if (!rtt_) {
    rtt_ = sample;
    return;
  }
  const double blended = 0.8 * static_cast<double>(rtt_->count()) + 0.2 * static_cast<double>(sample.count());
  rtt_ = Time{static_cast<Time::rep>(blended)};
}

// --- Lobby, rematch, leaving -----------------------------------------------------------------

void Client::choose_side(std::uint8_t side) {
  side_ = side;
  if (state_ == ClientState::InLobby) send(Message{Side{side}});
}

void Client::set_pick(std::vector<std::uint8_t> pick) {
  if (pick.size() > kMaxPick || pick == pick_) return;
  pick_ = std::move(pick);
  if (state_ == ClientState::InLobby) send(Message{Pick{pick_}});
}

void Client::set_ready(bool ready) {
  ready_ = ready;
  if (state_ == ClientState::InLobby) send(Message{Ready{ready}});
}

bool Client::propose_setup(MatchSetup setup) {
  if (!sendable(Message{Propose{setup}})) return false;
  proposal_ = std::move(setup);
  proposal_version_ = setup_version_;
  proposal_sent_.reset();
  send_lobby();
  return true;
}

bool Client::request_rematch() {
  if (state_ != ClientState::Playing || seats_.empty() || !session_ ||
      !session_->predicted.world().game_over())
    return false;
  if (!rematch_) {
    rematch_ = true;
    rematch_sent_ = now_;
    send(Message{protocol::Rematch{round_}});
    events_.push_back(Rematch{round_});
  }
  return true;
}

void Client::leave() {
  if (state_ == ClientState::Ended) return;
  for (int i = 0; i < 3; ++i) send(Message{Leave{}});
  state_ = ClientState::Ended;
}

void Client::end(ClientEvent event) {
  events_.push_back(std::move(event));
  state_ = ClientState::Ended;
}

}  // namespace kovo_net::netplay::client
