// Refereeing a running match: pacing, inputs, the window, confirmations, resyncs and faults.
#include "kovo_net/tests/server_rig.hpp"

namespace match_play_test {
namespace {

using namespace kovo_net::netplay;
using namespace kovo_net::netplay::protocol;
using namespace kovo_net_test;

Input pad(std::uint64_t tick, std::size_t seat = 0) {
  Input in;
  in.move_word = static_cast<std::uint16_t>(tick * 7 + 1 + seat * 1000);
  in.aim_word = static_cast<std::uint16_t>(tick * 13 + seat);
  in.buttons = static_cast<std::uint16_t>((tick + seat) & 0x0F);
  return in;
}

Inputs inputs_of(std::uint64_t confirm_from, std::uint64_t first, std::uint64_t count,
                 std::vector<std::uint8_t> seats = {0}) {
  Inputs m{confirm_from, first, seats, {}};
  for (std::uint64_t t = first; t < first + count; ++t) {
    std::vector<Input> row;
    for (std::size_t i = 0; i < seats.size(); ++i) row.push_back(pad(t, seats[i]));
    m.frames.push_back(std::move(row));
  }
  return m;
}

using Referee = ServerRig;

TEST_F(Referee, StepsByTheClockAtMostTenTicksAnUpdate) {
  const Time s = start_match(1);
  net.set_now(s + 500ms);
  step(0ms);
  EXPECT_EQ(host().game.tick(), 10u);
  EXPECT_EQ(host().stepped, 20u);
  net.set_now(s + 510ms);
  step(0ms);
  EXPECT_EQ(host().game.tick(), 20u);
  EXPECT_EQ(host().stepped, 30u);
}

TEST_F(Referee, UpdatesEveryFiftyMillisecondsStepThreeTicksAndKeepTime) {
  const Time s = start_match(1);
  for (int i = 1; i <= 40; ++i) {
    net.set_now(s + i * 50ms);
    step(0ms);
    ASSERT_EQ(host().game.tick(), static_cast<std::uint64_t>(3 * i));
  }
}

TEST_F(Referee, MissingInputsRepeatTheLastTicksOrAreNeutralAndCount) {
  start_match(2);
  send(peer_at(0), Message{inputs_of(0, 0, 50)});
  send(peer_at(0), Message{inputs_of(0, 50, 50)});
  step(0ms);
  run_ticks(103);
  const auto& h = host();
  const auto frame = [&](std::uint64_t t) { return h.frames[static_cast<std::size_t>(t - h.frames_from)]; };
  EXPECT_EQ(frame(99).seats[0], pad(99));
  for (std::uint64_t t : {100, 101, 102}) EXPECT_EQ(frame(t).seats[0], pad(99)) << t;
  EXPECT_EQ(h.remotes[0].missed, 3u);
  // The other peer never sent: its seat plays the neutral Input from the first tick on.
  EXPECT_EQ(frame(0).seats[3], Input{});
  EXPECT_EQ(h.remotes[1].missed, 103u);
  EXPECT_FALSE(frame(0).seats[1]);  // seats no peer plays stay empty
}

TEST_F(Referee, InputsSentAgainForAHeldTickReplaceTheEarlierOnes) {
  // Ticks 0 to 9 are sent, 0 to 3 played, then 4 to 9 sent again with other buttons (the held
  // ones are replaced in place, later ticks in the room the played ones left).
  start_match(1);
  send(peer_at(0), Message{inputs_of(0, 0, 10)});
  step(0ms);
  run_ticks(4);
  Inputs again = inputs_of(4, 4, 6);
  for (auto& row : again.frames) row[0].buttons = static_cast<std::uint16_t>(row[0].buttons ^ 0x0100);
  send(peer_at(0), Message{again});
  step(0ms);
  run_ticks(6);
  const auto& h = host();
  ASSERT_EQ(h.frames_from, 0u);
  ASSERT_EQ(h.frames.size(), 10u);
  for (std::uint64_t t = 0; t < 10; ++t) {
    Input want = pad(t);
    if (t >= 4) want.buttons = static_cast<std::uint16_t>(want.buttons ^ 0x0100);
    EXPECT_EQ(h.frames[t].seats[0], want) << t;
  }
  EXPECT_EQ(h.remotes[0].missed, 0u);
  EXPECT_TRUE(h.remotes[0].inputs.empty());
}

TEST_F(Referee, InputsAreKeptWithinTheReachAndGiveTheLead) {
  start_match(1);
  run_ticks(100);
  ASSERT_EQ(host().game.tick(), 100u);
  send(peer_at(0), Message{inputs_of(90, 98, 8)});
  send(peer_at(0), Message{inputs_of(90, 1099, 2)});
  send(peer_at(0), Message{inputs_of(7, 200, 1, {3})});  // another peer's seats: ignored whole
  step(0ms);
  const sv::Remote& r = host().remotes[0];
  std::vector<std::uint64_t> kept;
  for (const auto& [t, list] : r.inputs) kept.push_back(t);
  EXPECT_EQ(kept, (std::vector<std::uint64_t>{100, 101, 102, 103, 104, 105, 1099}));
  EXPECT_EQ(r.lead, 5);
  EXPECT_EQ(r.latest, 1100u);
  EXPECT_EQ(r.next_needed, 106u);
  EXPECT_EQ(r.confirm_from, 90u);
}

TEST_F(Referee, PeerBehindTheWindowGetsTheStateAtMostOnceASecond) {
  start_match(1);
  const auto keep_up = [&] { send(peer_at(0), Message{Inputs{host().game.tick(), 0, {0}, {}}}); };
  run_ticks(610, keep_up);
  ASSERT_EQ(host().frames_from, 10u);
  ASSERT_EQ(host().sums_from, 11u);
  EXPECT_TRUE(events_of<sv::Resynced>().empty());
  (void)inbox(peer_at(0));
  send(peer_at(0), Message{Inputs{0, 0, {0}, {}}});
  run_ticks(1);
  EXPECT_EQ(events_of<sv::Resynced>(), (std::vector<sv::Resynced>{{"M", peer_at(0), 611, false}}));
  const auto states = of<State>(opened(peer_at(0)));
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].tick, 611u);
  EXPECT_EQ(states[0].snapshot, host().game.to_snapshot());
  send(peer_at(0), Message{Inputs{0, 0, {0}, {}}});
  run_ticks(1);
  EXPECT_EQ(events_of<sv::Resynced>().size(), 1u);
  // Still behind at every tick: nothing more until the second is up, then the next State.
  const auto behind = [&] { send(peer_at(0), Message{Inputs{0, 0, {0}, {}}}); };
  run_ticks(58, behind);
  EXPECT_EQ(events_of<sv::Resynced>().size(), 1u);
  run_ticks(1, behind);
  ASSERT_EQ(events_of<sv::Resynced>().size(), 2u);
  EXPECT_EQ(events_of<sv::Resynced>()[1].tick, 671u);
}

TEST_F(Referee, DifferingChecksumInsideTheWindowResyncsAsDrifted) {
  start_match(1);
  const auto keep_up = [&] { send(peer_at(0), Message{Inputs{host().game.tick(), 0, {0}, {}}}); };
  run_ticks(50, keep_up);
  const auto sum = [&](std::uint64_t t) {
    return host().sums[static_cast<std::size_t>(t - host().sums_from)];
  };
  send(peer_at(0), Message{Checksums{{{10, sum(10)}, {11, sum(11)}}}});
  step(0ms);
  EXPECT_TRUE(events_of<sv::Resynced>().empty());
  send(peer_at(0), Message{Checksums{{{12, sum(12)}, {13, sum(13) ^ 1}}}});
  step(0ms);
  EXPECT_EQ(events_of<sv::Resynced>(), (std::vector<sv::Resynced>{{"M", peer_at(0), 50, true}}));
  run_ticks(30, keep_up);
  // Before compare_from (50) and past the window: ignored.
  send(peer_at(0), Message{Checksums{{{20, 1}, {49, 2}, {5000, 3}}}});
  step(0ms);
  EXPECT_EQ(events_of<sv::Resynced>().size(), 1u);
}

TEST_F(Referee, FramesAreHalvedUntilTheyFitOneDatagram) {
  join(peer_at(0), "M", 6, tiny_match());
  send(peer_at(0), Message{Ready{true}});
  step(0ms);
  const std::vector<std::uint8_t> all{0, 3, 1, 4, 2, 5};
  for (std::uint64_t first = 0; first < 128; first += 32)
    send(peer_at(0), Message{inputs_of(0, first, 32, all)});
  step(0ms);
  (void)inbox(peer_at(0));
  run_ticks(64);
  const auto frames = of<Frames>(opened(peer_at(0)));
  ASSERT_FALSE(frames.empty());
  const Frames& last = frames.back();
  EXPECT_EQ(last.first, 0u);
  EXPECT_EQ(last.frames.size(), 16u);
  EXPECT_LE(Message{last}.encode().size(), kMaxUnsplit);
  EXPECT_EQ(last.frames[5].seats[4], pad(5, 4));
  EXPECT_EQ(last.next_needed, 128u);
}

TEST_F(Referee, ConfirmationsFromAnyHeldTickAreTheMatchsFramesByteForByte) {
  // One peer confirms from the latest tick, one from five ticks back and sends every third tick
  // (its seat repeats its last record), one from the first tick (past one message's 64 frames,
  // then halved to fit a datagram), and two watchers from tick 10 (the same Frames to both):
  // each Frames datagram is the encoding of the match's own frames from its first tick, with the
  // peer's ticks and lead as the update that sent it left them.
  start_match(3);
  join(peer_at(3), "M", 0);
  join(peer_at(4), "M", 0);
  constexpr std::size_t kPeers = 5;
  const std::uint64_t lag[3] = {0, 5, 1000};
  std::vector<std::pair<std::vector<std::uint8_t>, Frames>> got[kPeers];  // and the head it should carry
  const auto collect = [&] {
    for (std::size_t k = 0; k < kPeers; ++k) {
      const sv::Remote& r = host().remotes[k];
      const Frames head{0, r.next_needed, r.latest, std::min(r.lead, r.lead_before), {}};
      while (auto d = end(peer_at(k)).recv()) {
        const auto body = body_of(d->bytes, token_for(peer_at(k)));
        ASSERT_TRUE(body) << k;
        got[k].push_back({{body->begin(), body->end()}, head});
      }
    }
  };
  run_ticks(100, [&] {
    collect();
    const std::uint64_t tick = host().game.tick();
    for (std::size_t k = 0; k < 3; ++k) {
      if (k == 1 && tick % 3 != 0) continue;
      const std::vector<std::uint8_t> seats = host().remotes[k].seats;
      send(peer_at(k), Message{inputs_of(tick > lag[k] ? tick - lag[k] : 0, tick, 1, seats)});
    }
    for (std::size_t k = 3; k < kPeers; ++k)
      send(peer_at(k), Message{Inputs{std::min<std::uint64_t>(tick, 10), tick, {}, {}}});
  });
  collect();
  const auto& h = host();
  std::vector<std::pair<std::size_t, std::size_t>> lengths;  // the longest and the last message
  std::vector<std::vector<std::uint8_t>> frames_to[kPeers];
  for (std::size_t k = 0; k < kPeers; ++k) {
    std::size_t longest = 0;
    std::size_t last = 0;
    for (const auto& [bytes, head] : got[k]) {
      const auto m = Message::decode(bytes, *disc);
      ASSERT_TRUE(m) << k;
      const auto* f = m->get_if<Frames>();
      if (f == nullptr) continue;
      ASSERT_GE(f->first, h.frames_from);
      ASSERT_LE(f->first + f->frames.size(), h.frames_from + h.frames.size());
      Frames expected = head;
      expected.first = f->first;
      const auto at = h.frames.begin() + static_cast<std::ptrdiff_t>(f->first - h.frames_from);
      expected.frames.assign(at, at + static_cast<std::ptrdiff_t>(f->frames.size()));
      EXPECT_EQ(Message{expected}.encode(), bytes) << k << " from " << f->first;
      frames_to[k].push_back(bytes);
      longest = std::max(longest, f->frames.size());
      last = f->frames.size();
    }
    EXPECT_GE(frames_to[k].size(), 99u) << k;
    lengths.push_back({longest, last});
  }
  // One frame; up to the eight between two sends; 57 frames fit a datagram beside its token (56
  // beside the watchers' longer head), 64 are halved to 32.
  EXPECT_EQ(lengths,
            (std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}, {8, 6}, {57, 32}, {56, 32}, {56, 32}}));
  EXPECT_EQ(frames_to[3], frames_to[4]);
}

struct FaultCase {
  const char* what;
  std::uint64_t panic_at;
  std::uint64_t invalid_after;
  const char* reason;
};

class RefereeFaults : public ServerRig, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RefereeFaults, CloseTheirMatchAloneWithFault) {
  const FaultCase& c = GetParam();
  MatchSetup broken = tiny_match(1);
  tiny(broken).panic_at = c.panic_at;
  tiny(broken).invalid_after = c.invalid_after;
  join(peer_at(5), "Other", 1, tiny_match(2));
  send(peer_at(5), Message{Ready{true}});
  start_match(2, broken);
  (void)opened(peer_at(5));
  run_ticks(12);
  EXPECT_EQ(events_of<sv::Faulted>(), (std::vector<sv::Faulted>{{"M", c.reason}})) << c.what;
  EXPECT_EQ(events_of<sv::Closed>(), (std::vector<sv::Closed>{{"M"}}));
  for (std::size_t k : {0, 1}) {
    const auto in = opened(peer_at(k));
    ASSERT_FALSE(in.empty());
    EXPECT_EQ(in.back(), Message{Close{CloseReason::Fault}}) << k;
  }
  EXPECT_FALSE(server->hosts().contains("M"));
  ASSERT_TRUE(server->hosts().contains("Other"));
  EXPECT_GE(server->hosts().at("Other").game.tick(), 12u);
  EXPECT_TRUE(of<Close>(opened(peer_at(5))).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefereeFaults,
    ::testing::Values(FaultCase{"a check after the step", 0, 5,
                                "referee produced invalid state: tick 6 is past the world's last valid tick"},
                      FaultCase{"a throw inside the step", 7, 0, "the tiny world stops at tick 7"}));

}  // namespace
}  // namespace match_play_test
