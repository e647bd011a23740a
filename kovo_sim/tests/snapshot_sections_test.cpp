// The snapshot's section records: ball, basket, rules, team, rim, box score, events, combo chain,
// gait profiles and the canonical gait configuration.
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kovo_sim/snapshot/snapshot.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace snapshot_sections_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using snapshot::Reader;
using snapshot::Writer;

// Returns the bytes by value, so they outlive the local writer.
template <class T, class Out>
Bytes written(Out out, const T& value) {
  Writer w;
  out(w, value);
  return w.bytes();
}

// Writes, reads back (consuming every byte) and writes again.
template <class T, class Out, class In>
void expect_round_trip(Out out, In in, const T& value) {
  // Kept in a named variable because the reader works on these bytes until the value is back.
  const Bytes first = written(out, value);
  Reader r(first);
  auto back = in(r);
  // In a helper ASSERT leaves just the helper, so the calling test carries on after a failed read.
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(*back, value);
  // Writing again catches what equality lets through, such as a zero that changed its sign.
  EXPECT_EQ(written(out, *back), first);
}

// --- Ball --------------------------------------------------------------------------------------

Bytes ball_bytes(const ball::Ball& b) { return written(snapshot::ball_out, b); }

// The default radius and 0.45 are accepted. The writer takes 0.4688 without complaint; it is the
// reader that refuses it.
TEST(BallSectionTest, RadiusMustBeOneOfTheTwoNativeRadii) {
  ball::Ball b;
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
  b.radius = 0.45f;
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
  b.radius = 0.4688f;
  Bytes bytes = ball_bytes(b);
  Reader r(bytes);
  EXPECT_EQ(snapshot::ball_in(r).error(), "invalid native ball radius");
}

// The state byte sits at 28 because seven four-byte floats come before it: one for the radius,
// three for the position and three for the velocity.
TEST(BallSectionTest, HeldWritesItsHolderAndOtherStatesDoNot) {
  ball::Ball b;
  b.state = ball::Held{5};
  const Bytes held = ball_bytes(b);
  EXPECT_EQ(held[28], 0);  // radius, position and velocity come first
  EXPECT_EQ(held[29], 5);
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
  // The state byte is the variant's index, so reordering the alternatives of BallState would
  // change the stored bytes. These three states have no holder, which makes each record one byte
  // shorter.
  for (const ball::BallState& s :
       {ball::BallState{ball::Shot{}}, ball::BallState{ball::Pass{}}, ball::BallState{ball::Loose{}}}) {
    b.state = s;
    const Bytes other = ball_bytes(b);
    EXPECT_EQ(other.size(), held.size() - 1);
    EXPECT_EQ(other[28], s.index());
  }
  Bytes bad = held;
  // The valid states are 0 to 3, so 4 is the first code the reader must refuse.
  bad[28] = 4;
  Reader r(bad);
  EXPECT_EQ(snapshot::ball_in(r).error(), "bad ball state 4");
}

TEST(BallSectionTest, ShotFlightTagsAndSlam) {
  ball::Ball b;  // loose: state byte 3, then the shot tag at 29
  EXPECT_EQ(ball_bytes(b)[29], 0);
  // The stored order isn't the member order: 0x81 is the fifth initializer but the eighth byte. It
  // is stored as a plain byte, since as a varint 129 would take two, 0x81 0x01. The closing 0
  // stands for the absent slam.
  b.shot = ball::ShotFlight{2, 1, 2, 1, 0x81, std::nullopt, true, false};
  const Bytes shot = ball_bytes(b);
  EXPECT_EQ(Bytes(shot.begin() + 29, shot.begin() + 38), (Bytes{1, 2, 1, 1, 2, 1, 0, 0x81, 0}));
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
  // With a slam present, its basket record is stored too, so this covers the other branch of the
  // optional.
  b.shot->slam = rules::kovo::Basket{3, 1, 0};
  b.shot->at_rim = true;
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
}

// The routes are stored as receiver 0, player 1, hoop 2 and glass 3, and 4 is refused. The release
// tick, 99, is the fourth initializer but is written after the two bytes 255 and 7.
TEST(BallSectionTest, PassRoutesUseTheirOwnCodes) {
  ball::Ball b;
  b.pass = ball::PassFlight{ball::ToGlass{}, 1, 2, 99, 255, 7};
  const Bytes glass = ball_bytes(b);
  // shot tag 0 at 29, pass tag at 30: thrower, receiver, two bytes, release tick, route.
  EXPECT_EQ(Bytes(glass.begin() + 30, glass.begin() + 37), (Bytes{1, 1, 2, 255, 7, 99, 3}));
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
  // Just the target changes, so the route code stays at index 36 in each of the following checks.
  b.pass->target = ball::ToPlayer{4};
  EXPECT_EQ(ball_bytes(b)[36], 1);
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
  b.pass->target = ball::ToHoop{1};
  EXPECT_EQ(ball_bytes(b)[36], 2);
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
  b.pass->target = ball::ToReceiver{};
  Bytes bad = ball_bytes(b);
  EXPECT_EQ(bad[36], 0);
  bad[36] = 4;
  Reader r(bad);
  EXPECT_EQ(snapshot::ball_in(r).error(), "bad pass route 4");
}

// Neighbouring fields mostly get different values, so a swapped pair would fail the comparison.
// The credit list has one entry present and one absent to cover both forms.
TEST(BallSectionTest, EveryFieldRoundTrips) {
  ball::Ball b;
  b.position = {1, 2, 3};
  b.velocity = {-4, 5, -6};
  b.flight_time = {0.5f, 1.0f, 1.5f};
  b.spin_axis = {0, 1, 0};
  b.spin = 0.25f;
  b.airborne = true;
  b.under_rim = false;
  b.ceiling = 30.0f;
  b.rebound = true;
  b.moved = {0.1f, 0.2f, 0.3f};
  b.credit = {std::uint8_t{3}, std::nullopt};
  b.long_range = {false, true};
  b.last_shooter = 5;
  b.last_shot_made = true;
  expect_round_trip(snapshot::ball_out, snapshot::ball_in, b);
}

// --- Basket ------------------------------------------------------------------------------------

TEST(BasketRecordTest, GoldenBytes) {
  // A special-move basket of level 2 with the long flag and not the dunk flag.
  EXPECT_EQ(written(snapshot::basket, rules::kovo::Basket{1, 0, 2}), (Bytes{4, 2, 1, 0}));
  // In both special-move examples code 4 is followed by the third member and then the first two,
  // so {0, 1, 1} gives 4, 1, 0, 1.
  EXPECT_EQ(written(snapshot::basket, rules::kovo::Basket{0, 1, 1}), (Bytes{4, 1, 0, 1}));  // dunking special
  // From here the code is the first member less 2, so 2 to 5 become 0 to 3. Codes 0, 1 and 3 are
  // followed by the second member, while code 2 stands alone.
  EXPECT_EQ(written(snapshot::basket, rules::kovo::Basket{2, 1, 0}), (Bytes{0, 1}));        // long jumper
  EXPECT_EQ(written(snapshot::basket, rules::kovo::Basket{3, 1, 0}), (Bytes{1, 1}));        // advanced dunk
  EXPECT_EQ(written(snapshot::basket, rules::kovo::Basket{4, 0, 0}), (Bytes{2}));           // lay-up
  EXPECT_EQ(written(snapshot::basket, rules::kovo::Basket{5, 0, 0}), (Bytes{3, 0}));        // alley-oop
  // This one breaks the pattern: 6 is stored as 255, not as 4, which is the special-move code.
  EXPECT_EQ(written(snapshot::basket, rules::kovo::Basket{6, 0, 0}), (Bytes{255}));
  for (const rules::kovo::Basket& b :
       {rules::kovo::Basket{0, 0, 2}, rules::kovo::Basket{1, 1, 1}, rules::kovo::Basket{2, 0, 0},
        rules::kovo::Basket{2, 1, 0}, rules::kovo::Basket{3, 0, 0}, rules::kovo::Basket{4, 0, 0},
        rules::kovo::Basket{5, 1, 0}}) {
    expect_round_trip(snapshot::basket, snapshot::basket_in, b);
  }
  // Codes 0 to 4 are taken, so 5 is the first unknown one.
  const Bytes bad{5};
  Reader r(bad);
  EXPECT_EQ(snapshot::basket_in(r).error(), "bad basket 5");
}

// --- Rules -------------------------------------------------------------------------------------

TEST(RulesSectionTest, GoalsAndShotClock) {
  rules::Rules points;
  points.goal = 0;
  points.target = 21;
  points.shot_clock_on = 1;
  points.shot_clock_seconds = 24.0f;
  // Entry k goes to bit k of the flags byte: 2 + 4 + 8 = 0x0E.
  points.game_flags = {0, 1, 1, 1};
  // goal 0 with uv 21, win by 2, clock tag 1 and 24.0, scoring 0, flags 0x0E, four spots, Medium.
  EXPECT_EQ(written(snapshot::rules_out, points),
            (Bytes{0, 21, 2, 1, 0, 0, 0xC0, 0x41, 0, 0x0E, 0, 0, 0, 0, 1}));
  expect_round_trip(snapshot::rules_out, snapshot::rules_in, points);

  // With the clock off its seconds are not stored, so the record is 11 bytes long where the one
  // above takes 15. For this goal the second byte holds goal_detail instead of the target.
  rules::Rules level;
  level.goal = 2;
  level.goal_detail = 2;
  level.difficulty = rules::Difficulty::Hard;
  EXPECT_EQ(written(snapshot::rules_out, level), (Bytes{2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 2}));
  expect_round_trip(snapshot::rules_out, snapshot::rules_in, level);

  // A clock tag of 7 reads as on and comes back as 1. Writing this record again would give other
  // bytes, so the fields are checked one by one instead of by a round trip. The bytes 00 00 40 41
  // are 12.0f.
  const Bytes seven_tag{1, 5, 2, 7, 0, 0, 0x40, 0x41, 0, 0, 0, 0, 0, 0, 0};
  Reader r(seven_tag);
  const auto read = snapshot::rules_in(r);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->shot_clock_on, 1u);
  EXPECT_EQ(read->shot_clock_seconds, 12.0f);
  EXPECT_EQ(read->target, 5);
}

TEST(RulesSectionTest, FlagsByteSetsEachBitsFlag) {
  const Bytes all{0, 0, 2, 0, 0, 0xFF, 0, 0, 0, 0, 1};
  Reader r(all);
  const auto every = snapshot::rules_in(r);
  ASSERT_TRUE(every) << every.error();
  EXPECT_EQ(every->game_flags, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(every->setup_word, 1u);  // unlimited turbo
  // 0x05 sets bits 0 and 2, so flags 0 and 2 come back as 1. The upper four bits are clear here,
  // and setup_word stays 0, where 0xFF above gave 1.
  const Bytes five{0, 0, 2, 0, 0, 0x05, 0, 0, 0, 0, 1};
  Reader r5(five);
  const auto some = snapshot::rules_in(r5);
  ASSERT_TRUE(some) << some.error();
  EXPECT_EQ(some->game_flags, (std::array<std::uint8_t, 4>{1, 0, 1, 0}));
  EXPECT_EQ(some->setup_word, 0u);
}

TEST(RulesSectionTest, RefusesUnknownCodes) {
  struct Case {
    Bytes bytes;
    const char* message;
  };
  // The first three cases end at the bad code, so the reader has to check each code as it reads
  // it; waiting for later fields would give the cut-short error instead. The fourth gives a target
  // of 2^32, one past 32 bits. In the last, goal 2 is fine but its detail is absent.
  for (const Case& c : {Case{{3}, "bad goal 3"}, Case{{0, 0, 2, 0, 3}, "bad scoring 3"},
                        Case{{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3}, "bad difficulty 3"},
                        Case{{0, 0x80, 0x80, 0x80, 0x80, 0x10}, "value out of range"},
                        Case{{2}, "world snapshot cut short"}}) {
    Reader r(c.bytes);
    EXPECT_EQ(snapshot::rules_in(r).error(), c.message);
  }
}

// --- Team, rim, box score ----------------------------------------------------------------------

TEST(TeamRecordTest, WritesTheSecondWeightFirst) {
  rules::kovo::TeamRecord t;
  t.trick_points = 300;
  t.second_weight = 2.0f;
  t.hold = 1800;
  t.starter = 1;
  t.meter = 50000;
  t.recent_tricks = {-3, 75, -1, 0};
  t.meter_possession = -1;
  const Bytes bytes = written(snapshot::team, t);
  // 300 is stored unsigned: 44 + 2 * 128 gives 0xAC 0x02. The hold goes through zig-zag, so 1800
  // becomes 3600 = 16 + 28 * 128, or 0x90 0x1C. Between them 2.0f takes four bytes, lowest first.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 10), (Bytes{0xAC, 0x02, 0, 0, 0, 0x40, 0x90, 0x1C, 1, 0}));
  EXPECT_EQ(bytes.back(), 1);  // meter possession -1
  expect_round_trip(snapshot::team, snapshot::team_in, t);
}

TEST(RimRecordTest, FlagsThenFloats) {
  ball::rim::Rim m;
  m.held = true;
  m.hang = -1.5f;
  const Bytes bytes = written(snapshot::rim_out, m);
  // Nine one-byte flags and 44 bytes of floats make 53. The held flag is the third byte, and hang
  // is the last float.
  ASSERT_EQ(bytes.size(), 53u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 9), (Bytes{0, 0, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0, 0, 0xC0, 0xBF}));
  expect_round_trip(snapshot::rim_out, snapshot::rim_in, m);
  Bytes bad = bytes;
  // Index 8 is the last flag. A flag byte must be 0 or 1, so 2 is an error and doesn't count as
  // true.
  bad[8] = 2;
  Reader r(bad);
  EXPECT_EQ(snapshot::rim_in(r).error(), "bad flag 2");
}

TEST(StatsSectionTest, RowCountsAndCounters) {
  // 64 rows is the most the reader takes, so this round trip sits at the limit, with a negative
  // counter in the last row and the largest 32-bit tick.
  rules::stats::Stats s(64);
  s.rows[63][14] = -5;
  s.team_extra[1][23] = 7;
  s.ticks[0] = 4294967295u;
  s.meter_marks[1] = {3, 4};
  s.fake_pending = true;
  expect_round_trip(snapshot::stats_out, snapshot::stats_in, s);

  Bytes over = written(snapshot::stats_out, rules::stats::Stats(0));
  // The row count is the first byte, so raising it from 0 to 65 is enough to pass the limit.
  over[0] = 65;
  Reader r(over);
  EXPECT_EQ(snapshot::stats_in(r).error(), "list of 65, more than 64");

  Bytes wide = written(snapshot::stats_out, rules::stats::Stats(1));
  // Row 0's first counter: zz of 2^31 is 2^32, five bytes in place of the single 0.
  wide.erase(wide.begin() + 1);
  // Erasing one byte and inserting five moves the later fields along intact, so the oversized
  // counter is the one thing wrong with the record.
  wide.insert(wide.begin() + 1, {0x80, 0x80, 0x80, 0x80, 0x10});
  Reader rw(wide);
  EXPECT_EQ(snapshot::stats_in(rw).error(), "value out of range");
}

// --- Events ------------------------------------------------------------------------------------

Bytes event_bytes(const Event& e) { return written(snapshot::event, e); }

// An accepted event gives a fixed text, so edge cases on both sides of a limit can be checked the
// same way. Bytes left over after the event are not looked at.
std::string event_error(const Bytes& bytes) {
  Reader r(bytes);
  auto e = snapshot::event_in(r);
  return e ? std::string("(read fine)") : e.error().to_string();
}

TEST(EventRecordTest, CodesAreTheSnapshotsOwn) {
  EXPECT_EQ(event_bytes(event::Rebound{2}), (Bytes{34, 2}));
  EXPECT_EQ(event_bytes(event::Deflection{1}), (Bytes{30, 1}));
  EXPECT_EQ(event_bytes(event::ShotClockViolation{1}), (Bytes{9, 1}));
  EXPECT_EQ(event_bytes(event::RimOut{}), (Bytes{3}));
  EXPECT_EQ(event_error({39}), "bad event 39");
  // Every code names a different kind and reads back as it.
  std::array<bool, kEventKinds> seen{};
  for (std::size_t kind = 0; kind < kEventKinds; ++kind) {
    const std::uint8_t code = snapshot::event_code(kind);
    // Stops the test before a code that is too large could index past the end of seen.
    ASSERT_LT(code, kEventKinds);
    // With as many kinds as codes and no code repeated, each code from 0 to 38 is used exactly
    // once.
    EXPECT_FALSE(seen[code]);
    seen[code] = true;
  }
}

TEST(EventRecordTest, EveryKindRoundTrips) {
  const std::vector<Event> events{event::Shot{1, 0, 2},
                                  event::Dunk{2, 1},
                                  event::Score{1, 5, 3, rules::kovo::Basket{1, 1, 2}},
                                  event::RimOut{},
                                  event::Block{3, 4},
                                  event::Pass{0, 2, ball::passing::PassStyle::Oop},
                                  event::Catch{2},
                                  event::Steal{2, 4, true},
                                  event::Pickup{1},
                                  event::Rebound{5},
                                  event::ShotClockViolation{1},
                                  event::Inbound{3},
                                  event::GameOver{1},
                                  event::Trick{3, 2, 65535, std::optional<std::size_t>(0), 1500},
                                  event::Fumble{4},
                                  event::Deflection{0},
                                  event::Counter{1, 2},
                                  event::Combo{0, 4500, 2, {-1, -128, 10, 19, 20, 127}, 9000, -1},
                                  event::BrevantoReady{1},
                                  event::MeterDropped{0},
                                  event::Pocket{1},
                                  event::Cancel{0},
                                  event::Brevanto{2, 2},
                                  event::BrevantoFrame{4, 77, true},
                                  event::Layup{1},
                                  event::PumpFake{2},
                                  event::PumpFakeBite{3},
                                  event::NoTurbo{4},
                                  event::TakeOff{5, true, 255, 65535},
                                  event::Launched{0, 1, true, false},
                                  event::Goaltend{1, 2},
                                  event::Dive{3},
                                  event::Dribble{4},
                                  event::Pick{5, 0},
                                  event::Reach{1, true},
                                  event::Jump{2, false},
                                  event::Slam{3, 1},
                                  event::ReplayRoll{4294967295u},
                                  event::StagedRerun{1, false, 10, 90, 150, 9}};
  // A new event kind must get an entry here. This compares counts alone, so a kind listed twice in
  // place of another would not be noticed.
  ASSERT_EQ(events.size(), kEventKinds);
  for (const Event& e : events) {
    // Names the event in failure messages, which would otherwise all point to the same line of the
    // helper.
    SCOPED_TRACE(std::string(e.name()));
    expect_round_trip(snapshot::event, snapshot::event_in, e);
  }
}

TEST(EventRecordTest, FieldEdges) {
  // The byte after 74 tells an absent optional, 0, from one that holds 0, which gives 1. 750 is
  // 110 + 5 * 128, or 0xEE 0x05.
  EXPECT_EQ(event_bytes(event::Trick{3, 2, 74, std::nullopt, 750}), (Bytes{12, 3, 2, 74, 0, 0xEE, 0x05}));
  EXPECT_EQ(event_bytes(event::Trick{3, 2, 74, std::optional<std::size_t>(0), 750}),
            (Bytes{12, 3, 2, 74, 1, 0xEE, 0x05}));
  const Bytes combo = event_bytes(event::Combo{0, 1, 1, {-1, 0, 0, 0, 0, 0}, 0, 0});
  EXPECT_EQ(combo[4], 1);  // walked -1 is the zz byte 1
  Bytes wide = combo;
  // The round trip above shows that -128 and 127 fit this field; 200 doesn't, although its varint
  // is well formed. The second byte is inserted so that the fields after it keep their values.
  wide[4] = 0x90;  // zz of 200: 400 = 0x90 0x03
  wide.insert(wide.begin() + 5, 0x03);
  EXPECT_EQ(event_error(wide), "combo class: out of range integral type conversion attempted");
  // TakeOff: player, leap, finish, dunk.
  EXPECT_EQ(event_error({37, 0, 1, 0, 0x80, 0x80, 0x04}), "invalid dunk id");
  // 0xFF 0xFF 0x03 is 65535, the largest dunk id. The line before has 0x80 0x80 0x04, which is
  // 65536, one too many.
  EXPECT_EQ(event_error({37, 0, 1, 0, 0xFF, 0xFF, 0x03}), "(read fine)");
  EXPECT_EQ(event_error({12, 0, 0, 0x80, 0x80, 0x04, 0, 0}), "invalid trick script");
  EXPECT_EQ(event_error({5, 0, 1, 6}), "bad pass style 6");
  EXPECT_EQ(event_error({2, 0, 1, 2, 9}), "bad basket 9");
  EXPECT_EQ(event_error({7, 0, 1, 2}), "bad flag 2");
  // The last varint is 2^32, so it fails in the general number reader and not with a message of
  // its own, as the dunk id and trick script do.
  EXPECT_EQ(event_error({0, 1, 0, 0x80, 0x80, 0x80, 0x80, 0x10}), "value out of range");
  EXPECT_EQ(event_error({0, 1}), "world snapshot cut short");
}

// --- Combo chain -------------------------------------------------------------------------------

TEST(ComboRecordTest, EmptyLinksAndRoundTrip) {
  body::combo::Chain c;
  // An unused slot's third member is 0xFFFFFFFF, which is stored as the single byte 1, just as -1
  // is in the others.
  EXPECT_EQ(c.slots[0], (body::combo::Slot{-1, -1, 0xFFFFFFFFu, -1, 0}));
  const Bytes bytes = written(snapshot::combo_out, c);
  for (std::size_t link = 0; link < 6; ++link) {
    // The step of five holds because each member of an empty link takes one byte. Six links
    // therefore end at byte 30, where the tail begins.
    EXPECT_EQ(Bytes(bytes.begin() + 5 * link, bytes.begin() + 5 * link + 5), (Bytes{1, 1, 1, 1, 0}));
  }
  // side 0, pattern -1, first tick 0, bonus 0, pass air 0, five flags.
  EXPECT_EQ(Bytes(bytes.begin() + 30, bytes.end()), (Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  expect_round_trip(snapshot::combo_out, snapshot::combo_in, c);
  c.side = 1;
  // 1000 and 250 need more than one byte each, so this link is longer than an empty one, and the
  // reader can't rely on fixed offsets.
  c.slots[5] = body::combo::Slot{21, 3, 1000, 250, 40};
  c.pattern = 54;
  c.first_tick = -7;
  c.bonus = 4687;
  c.pass_air = 2;
  c.clear = true;
  expect_round_trip(snapshot::combo_out, snapshot::combo_in, c);
}

// --- Gait --------------------------------------------------------------------------------------

TEST(GaitProfilesTest, CountAndWordLimits) {
  const std::vector<body::gait_select::GaitProfile> profiles{{1, -1, 2}, {0xFFFFFFFFu, 7, -1}};
  Writer w;
  snapshot::profiles_out(w, profiles);
  // The count comes first, then the word as it is and the other two in zig-zag: 1, -1, 2 becomes
  // 1, 1, 4.
  EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().begin() + 4), (Bytes{2, 1, 1, 4}));
  Reader r(w.bytes());
  EXPECT_EQ(snapshot::profiles_in(r).value(), profiles);

  // The writer puts out 65 profiles without checking; the limit of 64 is kept on reading.
  const std::vector<body::gait_select::GaitProfile> too_many(65);
  Writer many;
  snapshot::profiles_out(many, too_many);
  Reader rm(many.bytes());
  EXPECT_EQ(snapshot::profiles_in(rm).error(), "list of 65, more than 64");

  // One profile whose word is 2^32, one more than the 0xFFFFFFFF that round-trips above.
  const Bytes wide{1, 0x80, 0x80, 0x80, 0x80, 0x10, 0, 0};
  Reader rw(wide);
  EXPECT_EQ(snapshot::profiles_in(rw).error(), "invalid gait word");
}

TEST(GaitConfigTest, CanonicalBytes) {
  // An empty configuration is five zero counts, one for each list: records, profiles, record
  // hands, flair hands and row hands.
  EXPECT_EQ(body::gait_select::GaitConfig{}.canonical(), (Bytes{0, 0, 0, 0, 0}));
  body::gait_select::GaitConfig c;
  // The initializer starts with the low and high values, but the bytes start with the clips. The
  // pair of clips has no count in front: 65 is one byte and 704 = 64 + 5 * 128 gives 0xC0 0x05.
  // The flags are a varint too: 0x4001 = 1 + 16384 gives 0x81 0x80 0x01.
  c.records.push_back(body::gait_select::GaitRecord{0.5f, 1.0f, {65, 704}, 3, -1, 2, 2.0f, 0x4001});
  c.profiles.push_back({1, 0, -1});
  c.record_hands.push_back({704, {1, 2}});
  c.flair_hands = {3};
  body::gait_select::RowHands row;
  row.row = 9;
  // Only the first of the row's two hand lists is filled. The empty one still writes its length,
  // which is the final 0 of the expected bytes.
  row.hands[0] = {1};
  c.row_hands.push_back(row);
  const Bytes expected{
      1,                             // one record:
      65,   0xC0, 0x05, 3,    1, 4,  //   clips, category, identity -1, handles 2
      0,    0,    0,    0x40,        //   stride 2.0
      0,    0,    0,    0x3F,        //   low 0.5
      0,    0,    0x80, 0x3F,        //   high 1.0
      0x81, 0x80, 0x01,              //   flags 0x4001
      1,    1,    0,    1,           // one profile
      1,    0xC0, 0x05, 2,    1, 2,  // record hands of clip 704
      1,    3,                       // flair hands
      1,    9,    1,    1,    0,     // row hands of row 9
  };
  EXPECT_EQ(c.canonical(), expected);
}

// --- Move records shared with the player record --------------------------------------------------

TEST(RunRecordTest, RoundTripsAndRefusesItsWidths) {
  body::trick::Run fresh;
  expect_round_trip(snapshot::run_out, snapshot::run_in, fresh);
  body::trick::Run run;
  // The count, tick and record are set to the ends of their ranges: the lowest 8-bit and 16-bit
  // signed values and the highest 16-bit unsigned one.
  run.count = -128;
  run.tick = -32768;
  run.record = 65535;
  run.span = body::trick::Span{true, 65535, 1, 0.5f, 4, std::nullopt, 8};
  run.join = std::pair<std::uint8_t, std::uint8_t>{1, 2};
  run.hang = false;
  run.before = 0;
  expect_round_trip(snapshot::run_out, snapshot::run_in, run);
  const Bytes fresh_bytes = written(snapshot::run_out, fresh);
  // pc, count 1 (zz 2), tick -1 (zz 1), record absent (0), frame, ...
  EXPECT_EQ(Bytes(fresh_bytes.begin(), fresh_bytes.begin() + 4), (Bytes{0, 2, 1, 0}));
  Bytes big_count = fresh_bytes;
  // 0x80 0x02 is 256, the zig-zag form of 128, which is one past the largest signed 8-bit count.
  big_count[1] = 0x80;  // zz 128 = 256
  big_count.insert(big_count.begin() + 2, 0x02);
  Reader rc(big_count);
  EXPECT_EQ(snapshot::run_in(rc).error(), "script count out of range");
  // Starts again from the good bytes, because the count is stored before the record and a bad
  // count would be reported first.
  Bytes big_record = fresh_bytes;
  big_record[3] = 0x82;  // uv 65537
  big_record.insert(big_record.begin() + 4, {0x80, 0x04});
  Reader rr(big_record);
  EXPECT_EQ(snapshot::run_in(rr).error(), "script record out of range");
}

TEST(ClipRecordTest, TagAndWidth) {
  expect_round_trip(snapshot::clip_out, snapshot::clip_in, body::ClipRef{});
  // Tag 1 is followed by the clip and a float. 65535 is the largest clip that can be stored.
  expect_round_trip(snapshot::clip_out, snapshot::clip_in, body::ClipRef{body::ClipAt{65535, 2.5f}});
  const Bytes bad_tag{2};
  Reader rt(bad_tag);
  EXPECT_EQ(snapshot::clip_in(rt).error(), "bad clip flag 2");
  // The clip is 65536, one past 16 bits. The four zero bytes after it complete the float, so the
  // record is whole and the clip's value is the only reason to refuse it.
  const Bytes wide{1, 0x80, 0x80, 0x04, 0, 0, 0, 0};
  Reader rw(wide);
  EXPECT_EQ(snapshot::clip_in(rw).error(), "invalid clip");
}

}  // namespace
}  // namespace snapshot_sections_test
}  // namespace kovo_sim
