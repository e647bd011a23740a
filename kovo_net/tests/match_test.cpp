/*
 * Drives a match one tick at a time over a scripted world and checks which player each seat gets,
 * what input each player receives and when the world stands still. A test builds a match, sets
 * fields of its world through a reference into that match, then steps it with a frame and reads
 * back what the world recorded. Settings must therefore be made before the step they are to
 * affect. The later tests turn to the serialized forms: the checksum against bytes laid out by
 * hand, and the snapshot against copies with one field changed or the end cut off.
 */
#include <memory>
#include <vector>

#include "kovo_net/netplay/game.hpp"
#include "kovo_net/tests/script_world.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

#include <gtest/gtest.h>

namespace match_test {
namespace {

using kovo_net::netplay::DiscData;
using kovo_net::netplay::Event;
using kovo_net::netplay::Fingerprint;
using kovo_net::netplay::Input;
using kovo_net::netplay::MatchWorld;
using kovo_net::netplay::OwnedWorld;
using kovo_net::netplay::Press;
using kovo_net::netplay::game::ai_input;
using kovo_net::netplay::game::Frame;
using kovo_net::netplay::game::Match;
using kovo_net::netplay::wire::DecodeError;
using kovo_net::netplay::wire::Writer;
using Bytes = std::vector<std::uint8_t>;
using kovo_net_test::ScriptDisc;
using kovo_net_test::ScriptWorld;
namespace ev = kovo_sim::event;

const ScriptDisc kDisc;

// The world's tick is set before ownership passes to the match, because the match takes its own
// starting tick from the world. The six numbers are the seats' teams: seats 0 to 2 on team 0,
// seats 3 to 5 on team 1.
Match a_match(std::uint64_t tick = 100) {
  auto w = std::make_unique<ScriptWorld>();
  w->at = tick;
  return Match(OwnedWorld(std::move(w)), {0, 0, 0, 1, 1, 1});
}
// The result refers into the match, so changing it alters the next step. A cast to a reference
// throws std::bad_cast if the world is of another type, which fails the test instead of giving a
// null pointer.
ScriptWorld& script(Match& m) { return dynamic_cast<ScriptWorld&>(m.world()); }

Input pad(std::uint16_t move, std::uint16_t buttons = 0) {
  Input in;
  in.move_word = move;
  in.buttons = buttons;
  return in;
}
// Seats that are not listed stay without an input, which the match reads as vacant. That differs
// from listing a seat with an all-zero input, which keeps it occupied.
Frame frame(std::initializer_list<std::pair<std::size_t, Input>> seats) {
  Frame f;
  for (const auto& [s, in] : seats) f.seats[s] = in;
  return f;
}
std::optional<std::uint8_t> player(const Match& m, std::size_t seat) { return m.seats()[seat].player; }

TEST(Match, StartsAtTheWorldsTickWithVacantSeats) {
  const Match m = a_match(100);
  EXPECT_EQ(m.tick(), 100u);
  EXPECT_EQ(m.burst_hold(), 0);
  for (std::size_t s = 0; s < 6; ++s) {
    EXPECT_FALSE(player(m, s));
    EXPECT_EQ(m.seats()[s].input, Input{});
    EXPECT_EQ(m.seats()[s].team, s < 3 ? 0 : 1);
  }
  EXPECT_EQ(ai_input().buttons, 0x8000);
  EXPECT_EQ(ai_input().move_word, 0);
}

TEST(Match, AnEmptyFrameLeavesEveryPlayerToTheComputer) {
  Match m = a_match();
  m.step(frame({{0, pad(1)}, {3, pad(2)}}));
  m.step(Frame{});
  for (std::size_t s = 0; s < 6; ++s) EXPECT_FALSE(player(m, s));
  const auto& w = script(m);
  ASSERT_EQ(w.stepped_with.size(), 2u);
  EXPECT_EQ(w.stepped_with[1], std::vector<Input>(6, ai_input()));
  EXPECT_EQ(m.tick(), 102u);
  EXPECT_EQ(w.at, 102u);
}

TEST(Match, SeatsTakeTheFirstFreePlayerOfTheirTeam) {
  Match m = a_match();
  m.step(frame({{1, pad(1)}, {4, pad(2)}, {5, pad(3)}}));
  // Players are handed out by order on the team and not by seat number: seat 1 is the only one
  // present on team 0, so it gets player 0. Seats 4 and 5 take players 3 and 4 in the same way.
  EXPECT_EQ(player(m, 1), 0);
  EXPECT_EQ(player(m, 4), 3);
  EXPECT_EQ(player(m, 5), 4);
  // Player 5 of team 1 and players 1 and 2 of team 0 have no seat: the computer's input, though
  // seats 0 and 2 of team 0 are vacant.
  const auto& in = script(m).stepped_with.back();
  EXPECT_EQ(in, (std::vector<Input>{pad(1), ai_input(), ai_input(), pad(2), pad(3), ai_input()}));
}

TEST(Match, ASeatBackFromVacancyTakesTheFirstFreePlayerNotItsFormerOne) {
  Match m = a_match();
  script(m).person[0] = 2;
  m.step(frame({{0, pad(1)}}));
  EXPECT_EQ(player(m, 0), 2);  // a lone seat follows the person-controlled player
  // The person-controlled player is cleared first. Otherwise the lone seat would follow player 2
  // again on its return, and the test could not tell that from the match remembering the former
  // player.
  script(m).person[0].reset();
  m.step(Frame{});
  EXPECT_FALSE(player(m, 0));
  EXPECT_EQ(m.seats()[0].input, Input{});
  m.step(frame({{0, pad(1)}}));
  EXPECT_EQ(player(m, 0), 0);
}

TEST(Match, OnlyALoneSeatFollowsThePersonControlledPlayer) {
  Match m = a_match();
  script(m).person = {2, 5};
  m.step(frame({{0, pad(1)}, {1, pad(1)}, {3, pad(1)}}));
  EXPECT_EQ(player(m, 0), 0);  // two seats on team 0: neither follows
  EXPECT_EQ(player(m, 1), 1);
  EXPECT_EQ(player(m, 3), 5);   // alone on team 1
  script(m).person[1].reset();  // none named: the seat keeps its player
  m.step(frame({{0, pad(1)}, {3, pad(1)}}));
  // Team 0 still names player 2 as person-controlled, so seat 0 moves from player 0 to 2 as soon
  // as it is alone. Team 1 names none now, and seat 3 stays on 5.
  EXPECT_EQ(player(m, 0), 2);  // seat 1 left: seat 0 is alone now
  EXPECT_EQ(player(m, 3), 5);
}

TEST(Match, PressesAreNewlyPressedButtonsWithTheOtherTeamsMeterFlag) {
  Match m = a_match();
  script(m).fill = {false, true};
  m.step(frame({{0, pad(0, 0x0003)}, {4, pad(0, 0x0010)}}));
  m.step(frame({{0, pad(0, 0x0006)}, {4, pad(0, 0x0010)}}));
  const auto& seen = script(m).presses_seen;
  ASSERT_EQ(seen.size(), 2u);
  // The flag comes from the opposing side: only team 1's meter is full, so team 0's press carries
  // true and team 1's false.
  EXPECT_EQ(seen[0], (std::vector<Press>{{0, 0x0003, true}, {1, 0x0010, false}}));
  // Team 0 goes from 0x0003 to 0x0006, and only 0x0004 is new. Team 1 holds 0x0010 throughout, so
  // its word is zero, yet the entry is still there.
  EXPECT_EQ(seen[1], (std::vector<Press>{{0, 0x0004, true}, {1, 0x0000, false}}));
}

TEST(Match, ABigStagedMoveHoldsTheWorldFor31Ticks) {
  struct Case {
    const char* what;
    std::uint8_t level;
    bool staged;
    bool holds;
  };
  const Case cases[] = {
      {"level 2 with a staged start", 2, true, true},
      {"level 3 with a staged start", 3, true, true},
      {"level 1", 1, true, false},
      {"no staged start", 2, false, false},
  };
  for (const auto& c : cases) {
    Match m = a_match(0);
    auto& w = script(m);
    w.staged = c.staged;
    w.next_events = {Event{ev::Brevanto{0, c.level}}};
    m.step(Frame{});  // tick t = 0
    // Emptied so that the following steps bring no second big move, which would disturb the count
    // of held ticks.
    w.next_events.clear();
    EXPECT_EQ(m.burst_hold(), c.holds ? 31 : 0) << c.what;
    EXPECT_EQ(w.events().size(), 1u) << c.what;  // the tick's events stay readable
    // With a hold, 31 of these 32 steps leave the world at 1 and the last moves it to 2. Without
    // one all 32 move it, from 1 to 33. The match's own tick advances either way.
    for (int k = 0; k < 32; ++k) m.step(Frame{});
    EXPECT_EQ(m.tick(), 33u) << c.what;
    EXPECT_EQ(w.at, c.holds ? 2u : 33u) << c.what;  // still for ticks 1 to 31, the 32nd steps
    if (c.holds) {
      EXPECT_FALSE(w.stepped_flags[31]) << c.what;
      EXPECT_TRUE(w.stepped_flags[32]) << c.what;
    }
  }
}

TEST(Match, ABusyReplayStopsTheWorldAndEmptiesItsEvents) {
  Match m = a_match(0);
  auto& w = script(m);
  w.next_events = {Event{ev::Brevanto{0, 2}}};
  m.step(Frame{});
  // The scripted level 2 event is still queued and a staged start is now set, so an ordinary step
  // would begin a hold. The busy replay prevents that step, while the match's tick goes on.
  w.busy = true;
  w.staged = true;
  m.step(Frame{});
  EXPECT_EQ(w.at, 1u);
  EXPECT_EQ(m.tick(), 2u);
  EXPECT_TRUE(w.events().empty());
  EXPECT_EQ(m.burst_hold(), 0);  // a hold needs a step
}

// FNV-1a 64 over the layout written out by hand.
std::uint64_t fnv(const Bytes& b) { return kovo_sim::snapshot::fnv1a64(b); }

TEST(MatchChecksum, IsFnv1aOverTheWorldSeatsReplaysTickAndHold) {
  Match m = a_match(7);
  script(m).replays = {0xAA, 0xBB};
  // Seat 3 is alone on team 1, so it follows this player. That is why its bytes below begin with 4
  // and not with 3, the first free player.
  script(m).person[1] = 4;
  Input in = pad(0x0102, 0x8001);
  in.yaw = 0x3FF;
  in.offscreen = 0x3F;
  m.step(frame({{3, in}}));
  Bytes expect = script(m).world_bytes();
  for (std::size_t s = 0; s < 6; ++s) {
    expect.push_back(s < 3 ? 0 : 1);
    if (s == 3) {
      // After the player come the eight packed input bytes, low byte first: move 0x0102, aim 0,
      // buttons 0x8001, then yaw and offscreen sharing 16 bits. 0x3FF with 0x3F shifted up by 10
      // gives 0xFFFF.
      const Bytes seat = {4, 0x02, 0x01, 0x00, 0x00, 0x01, 0x80, 0xFF, 0xFF};
      expect.insert(expect.end(), seat.begin(), seat.end());
    } else {
      expect.push_back(255);
      expect.insert(expect.end(), 8, 0);
    }
  }
  // The replay bytes go into the checksum without a length before them, while the snapshot writes
  // them as a block with a length.
  expect.insert(expect.end(), {0xAA, 0xBB});
  expect.insert(expect.end(), {8, 0, 0, 0, 0, 0, 0, 0});  // tick
  expect.insert(expect.end(), {0, 0});                    // hold
  EXPECT_EQ(m.checksum(), fnv(expect));
}

TEST(MatchSnapshot, ReadsBackWithTheSameChecksum) {
  Match m = a_match(50);
  script(m).replays = {1};
  script(m).staged = true;
  script(m).next_events = {Event{ev::Brevanto{0, 2}}};
  m.step(frame({{0, pad(9, 0x8001)}, {5, pad(3)}}));
  ASSERT_EQ(m.burst_hold(), 31);
  const Bytes bytes = m.to_snapshot();
  const auto back = Match::from_snapshot(bytes, kDisc);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->checksum(), m.checksum());
  EXPECT_EQ(back->seats(), m.seats());
  EXPECT_EQ(back->tick(), 51u);
  EXPECT_EQ(back->burst_hold(), 31);
  EXPECT_EQ(back->to_snapshot(), bytes);

  // Bit 14 of a stored button word does not cross.
  Match odd = a_match();
  odd.step(frame({{0, pad(9, 0x4001)}}));
  const auto read = Match::from_snapshot(odd.to_snapshot(), kDisc);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->seats()[0].input.buttons, 0x0001);
  // The checksum covers the button word as the match holds it, with bit 14 still set, so the match
  // read back has a different one.
  EXPECT_NE(read->checksum(), odd.checksum());
}

// The snapshot of a fresh match with its fields replaced one by one.
struct Parts {
  Bytes world = ScriptWorld{}.world_bytes();
  // Each pair is a team and a player, with 255 for no player.
  std::array<std::array<std::uint8_t, 2>, 6> seats{
      {{0, 255}, {0, 255}, {0, 255}, {1, 255}, {1, 255}, {1, 255}}};
  Input input0{};
  Bytes replays;
  std::uint64_t tick = 0;
  std::uint64_t hold = 0;
  Bytes extra;
  Bytes write() const {
    Writer w;
    w.bytes(world);
    for (std::size_t s = 0; s < 6; ++s) {
      w.u8(seats[s][0]);
      w.u8(seats[s][1]);
      w.u64(kovo_sim::snapshot::pack_input(s == 0 ? input0 : Input{}));
    }
    w.bytes(replays);
    w.uv(tick);
    w.uv(hold);
    // Written raw, without a length, so that it counts as bytes left over after a complete
    // snapshot.
    w.raw(extra);
    return std::move(w).take();
  }
};

Bytes world_of(std::size_t size, bool invalid = false) {
  ScriptWorld w;
  w.invalid = invalid;
  // The padding's length prefix grows with the padding, so the loop tries prefixes of one, two and
  // three bytes and stops when the total comes out right. Padding of 196,000 bytes, for instance,
  // needs the three-byte form.
  const std::size_t bare = w.world_bytes().size() - 1;  // without the padding's length
  for (std::size_t len_bytes = 1; len_bytes <= 3; ++len_bytes) {
    w.padding.assign(size - bare - len_bytes, 0);
    if (w.world_bytes().size() == size) break;
  }
  const Bytes b = w.world_bytes();
  EXPECT_EQ(b.size(), size);
  return b;
}

TEST(MatchSnapshot, RefusalsNameTheirCheck) {
  struct Case {
    const char* what;
    void (*change)(Parts&);
    std::optional<DecodeError> error;  // none: accepted
  };
  const Case cases[] = {
      {"as written", [](Parts&) {}, std::nullopt},
      {"one byte more", [](Parts& p) { p.extra = {0}; }, DecodeError::bad("match snapshot length")},
      {"hold 31", [](Parts& p) { p.hold = 31; }, std::nullopt},
      {"hold 32", [](Parts& p) { p.hold = 32; }, DecodeError::bad("burst hold")},
      {"world of 196608 bytes", [](Parts& p) { p.world = world_of(196608); }, std::nullopt},
      {"world of 100000 bytes", [](Parts& p) { p.world = world_of(100000); }, std::nullopt},
      {"world of 196609 bytes", [](Parts& p) { p.world = world_of(196609); }, DecodeError::bad("length")},
      {"not a world",
       [](Parts& p) {
         p.world = {1, 2, 3};
       },
       DecodeError::bad("world")},
      {"world fails its check", [](Parts& p) { p.world = world_of(200, true); }, DecodeError::bad("world")},
      {"player 255 keeps its input", [](Parts& p) { p.input0 = pad(5); }, std::nullopt},
      {"team byte 2", [](Parts& p) { p.seats[2][0] = 2; }, DecodeError::bad("seat team")},
      {"player 6 of 6", [](Parts& p) { p.seats[0][1] = 6; }, DecodeError::bad("seat player")},
      {"player on the other team", [](Parts& p) { p.seats[0][1] = 3; }, DecodeError::bad("seat ownership")},
      {"player held twice",
       [](Parts& p) {
         // Both seats are on team 0 and player 1 belongs to that team, so the range and team
         // checks pass and only the double holding is left to refuse.
         p.seats[0][1] = 1;
         p.seats[2][1] = 1;
       },
       DecodeError::bad("seat ownership")},
      {"replays that do not read", [](Parts& p) { p.replays = {0xFF}; }, DecodeError::bad("replays")},
      {"replays that fail their check", [](Parts& p) { p.replays = Bytes(7, 1); },
       DecodeError::bad("replays")},
      {"replays over 16384", [](Parts& p) { p.replays = Bytes(16385, 1); }, DecodeError::bad("length")},
      {"tick below the world's",
       [](Parts& p) {
         p.world = [] {
           ScriptWorld w;
           w.at = 10;
           return w.world_bytes();
         }();
         p.tick = 9;
       },
       DecodeError::bad("match tick")},
      {"cut in a seat",
       [](Parts& p) {
         p.world.clear();
         p.extra.clear();
       },
       DecodeError::bad("world")},
  };
  for (const auto& c : cases) {
    Parts p;
    c.change(p);
    const auto got = Match::from_snapshot(p.write(), kDisc);
    if (!c.error) {
      EXPECT_TRUE(got) << c.what << ": " << got.error().to_string();
    } else {
      // Must stop the test here: the next line reads the error, which exists only when the read
      // failed.
      ASSERT_FALSE(got) << c.what;
      EXPECT_EQ(got.error(), *c.error) << c.what << ": " << got.error().to_string();
    }
  }
  Parts p;
  p.input0 = pad(5);
  const auto kept = Match::from_snapshot(p.write(), kDisc);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->seats()[0].player);
  EXPECT_EQ(kept->seats()[0].input, pad(5));

  const Bytes whole = Parts{}.write();
  // Each proper prefix has to be refused, so a snapshot cut short at any byte is never taken for a
  // shorter valid one. The full length is accepted by the first case of the table.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const auto got = Match::from_snapshot(std::span(whole).first(cut), kDisc);
    ASSERT_FALSE(got) << cut;
  }
}

TEST(Match, ACopyIsDeep) {
  Match m = a_match();
  m.step(frame({{0, pad(1)}}));
  // The match owns its world through a pointer. Were the copy to share it, stepping the copy would
  // also move the original's world, and the two ticks compared below would be equal.
  Match copy = m;
  copy.step(frame({{0, pad(2)}}));
  EXPECT_EQ(m.tick() + 1, copy.tick());
  EXPECT_EQ(script(m).at + 1, script(copy).at);
  EXPECT_NE(m.checksum(), copy.checksum());
}

}  // namespace
}  // namespace match_test
