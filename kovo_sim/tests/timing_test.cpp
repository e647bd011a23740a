/*
 * Checks the move, shot, pass and catch tables and the functions that choose from them. The table
 * tests pin picked rows column by column and then sweep whole ranges, so a shifted row or column
 * shows up. The choosing functions work in stages: a press or a catch is described in a small
 * struct, filters reduce the table to an ascending list of row numbers, and a draw picks from the
 * list by remainder, which makes list order part of the result. Tests with random draws run a
 * second generator from the same seed and compare both at the end, so a missing or extra draw
 * fails too.
 */
#include "kovo_sim/body/timing.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body::timing {
namespace timing_test {
namespace {

using timing_tables::MoveRow;

TEST(MoveTable, RowsKeepTheirColumnsInTheFiveRanges) {
  struct Case {
    std::uint8_t id;
    std::string_view name;
    // The low eight bits of the flags are the sectors a row fits, and 0x100, 0x200 and 0x400 are
    // its distance bands. Row 0's 0x3FF therefore means any sector and a distance below 12.5.
    std::uint32_t script, flags;
    std::int16_t owner;
    std::uint8_t form, style, release, end;
  };
  // An empty name is a valid entry, as rows 5 and 8 show, and -1 in the owner column means that
  // the row belongs to nobody in particular.
  const Case cases[] = {
      {0, "dunk_32", 0x44960A, 0x3FF, 175, 0, 29, 54, 68},
      {5, "", 0x449EC8, 0x6FF, 168, 0, 46, 56, 68},
      {8, "", 0x44718E, 0xA0460, 158, 2, 23, 46, 55},
      {14, "dunk_34", 0x4496E6, 0x8FF, -1, 0, 25, 59, 68},
      {68, "layup_1", 0x4461D1, 0x4C063C, -1, 2, 0, 54, 65},
      {98, "allydunk_2h_2f_hang_swing", 0x447AEC, 0x100883, -1, 0, 41, 92, 154},
      {100, "SUPERDUNK_DINNERSERVED_360_WINDMILL", 0x447A1E, 0x100000, -1, 0, 24, 92, 107},
      {101, "layup_3_bboard", 0x446416, 0, -1, 2, 5, 49, 62},
      {129, "putback_2h_2f_hang_3_r", 0x4460BD, 0, -1, 0, 0, 56, 77},
      {137, "bvdunk_4_02_11_mo", 0x44B988, 0, -1, 0, 0, 98, 128},
  };
  for (const Case& c : cases) {
    const MoveRow* r = move_row(c.id);
    // The assertion has to stop the test here, since the lines below read through the pointer.
    ASSERT_NE(r, nullptr) << int{c.id};
    EXPECT_EQ(r->name, c.name) << int{c.id};
    EXPECT_EQ(r->script, c.script) << int{c.id};
    EXPECT_EQ(r->flags, c.flags) << int{c.id};
    EXPECT_EQ(r->owner, c.owner) << int{c.id};
    EXPECT_EQ(r->form, c.form) << int{c.id};
    EXPECT_EQ(r->style, c.style) << int{c.id};
    EXPECT_EQ(r->release, c.release) << int{c.id};
    EXPECT_EQ(r->end, c.end) << int{c.id};
  }
  // The table ends at row 137. This lookup answers null past the end, unlike ordinary_row, which
  // panics, so its callers must check.
  EXPECT_EQ(move_row(138), nullptr);
  EXPECT_EQ(move_row(255), nullptr);
}

// These properties follow the row number: a lock exists only on rows 0 to 13 and a finish only
// from row 130 on, where it equals the row number itself.
TEST(MoveTable, LeapsOwnersAndFinishesAsTheFlightCodeReadsThem) {
  std::set<int> leaping;
  for (int id = 0; id < 138; ++id) {
    const MoveRow& r = *move_row(static_cast<std::uint8_t>(id));
    if (r.leaps()) leaping.insert(id);
    EXPECT_EQ(r.lock() > 0, id <= 13) << id;
    EXPECT_EQ(r.dunk_code(), r.style);
    EXPECT_EQ(r.finish().has_value(), id >= 130) << id;
    if (id >= 130) {
      EXPECT_EQ(*r.finish(), id);
    }
  }
  EXPECT_EQ(leaping, (std::set<int>{94, 95, 96, 97, 98, 99, 100}));
  // Row 98 is the last ordinary row although it leaps. Rows 99 and 100 leap as well but are
  // refused here, so being in the table is not enough for this accessor.
  EXPECT_EQ(ordinary_row(98).script, 0x447AEC);
  EXPECT_THROW((void)ordinary_row(99), kovo_base::Panic);
}

TEST(ShotTable, MergesNamesScriptsFadesAndTimings) {
  const auto& r0 = shot_row(0);
  EXPECT_EQ(r0.name, "jumpshot_1");
  EXPECT_EQ(r0.script, 0x44E51E);
  EXPECT_TRUE(r0.fade);
  EXPECT_EQ(r0.release, 30);
  EXPECT_EQ(r0.latest, 47);
  // Row 23 has no name and is still a fading shot, so an empty name must not be taken for an
  // unused row.
  EXPECT_EQ(shot_row(23).name, "");
  EXPECT_TRUE(shot_row(23).fade);
  // Rows 24..26 repeat 8..10.
  for (std::size_t r = 24; r <= 26; ++r) {
    // The offset of 16 maps 24 to 8, 25 to 9 and 26 to 10.
    EXPECT_EQ(shot_row(r).script, shot_row(r - 16).script);
    EXPECT_EQ(shot_row(r).name, shot_row(r - 16).name);
  }
  std::set<std::size_t> fades;
  for (std::size_t r = 0; r < kShotRowCount; ++r) {
    if (shot_row(r).fade) fades.insert(r);
  }
  // Rows 18 to 20 fade and rows 8 to 10 do not. Those are the two groups press_pick chooses
  // between when no move is left.
  EXPECT_EQ(fades, (std::set<std::size_t>{0, 3, 4, 5, 6, 7, 18, 19, 20, 21, 23}));
  EXPECT_THROW((void)shot_row(36), kovo_base::Panic);
}

// The last valid row is 92. Row 93 panics instead of reading past the table.
TEST(PassScripts, ByRowAndRefusedPastTheTable) {
  EXPECT_EQ(pass_script(0), 0x454DFAu);
  EXPECT_EQ(pass_script(38), 0x455356u);
  EXPECT_EQ(pass_script(92), 0x45627Bu);
  EXPECT_THROW((void)pass_script(93), kovo_base::Panic);
}

// Bits 1 and 2 are the dunks open without and with the modifier, 4 and 8 the two-button and
// three-button chords, and 16 the four-button chord's style 48. A style outside the sets gives 0,
// and no style is in two sets.
TEST(DunkUnlock, OneBitPerStyleClass) {
  std::set<int> one{3, 5, 10, 13, 22, 32, 34, 38};
  std::set<int> two{4, 6, 9, 11, 12, 16, 41, 42};
  std::set<int> three_buttons{21, 0, 35, 58};
  std::set<int> two_buttons{20, 23, 2, 15, 37, 39};
  for (int style = 0; style < 256; ++style) {
    std::uint32_t want = 0;
    if (one.contains(style)) want = 1;
    if (two.contains(style)) want = 2;
    if (style == 48) want = 16;
    if (three_buttons.contains(style)) want = 8;
    if (two_buttons.contains(style)) want = 4;
    EXPECT_EQ(dunk_unlock(static_cast<std::uint8_t>(style)), want) << style;
  }
}

TEST(FacingAngle, TurnFromTheDirectionToThePoint) {
  // The point straight ahead along +z of a body at the origin: the direction's angle is 0 and a
  // facing of 0 has the rounded angle 512.
  struct Case {
    std::array<float, 2> p, q;
    float facing;
    // A circle has 1024 steps. The first result is the rounded facing minus the direction, wrapped
    // to 0..1023, and the second is the shorter way round: 767 becomes 1024 - 767 = 257, while 256
    // stays as it is.
    std::int32_t d, turn;
  };
  const Case cases[] = {
      {{0.0f, 10.0f}, {0.0f, 0.0f}, 0.0f, 512, 512},
      {{0.0f, 10.0f}, {0.0f, 0.0f}, -3.1415927f, 0, 0},
      {{0.0f, 10.0f}, {0.0f, 0.0f}, 3.1415927f, 0, 0},  // + pi wraps to 2pi: 1024 & 1023
      {{10.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 256, 256},    // the point along +x: angle 256
      // Along -x: -256 + 0.5 truncates toward zero to -255, so the turn is one step past 768.
      {{-10.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 767, 257},
      {{0.0f, 10.0f}, {0.0f, 0.0f}, 7.0f, 629, 395},  // a facing past 2pi is taken modulo 2pi
  };
  // The last case by numbers: a facing of 7.0 is 1140.8 steps, plus 512 makes 1652.8, which rounds
  // to 1653 and wraps to 629. The shorter way round is then 1024 - 629 = 395.
  for (const Case& c : cases) {
    EXPECT_EQ(facing_angle(c.p, c.q, c.facing), std::pair(c.d, c.turn)) << c.facing << " " << c.p[0];
  }
}

// --- The pass and catch tables ------------------------------------------------------------------

TEST(PassTable, RowsKeepTheirColumns) {
  struct Case {
    std::size_t row;
    timing_tables::PassRow want;
  };
  // The values stand in column order: script, flags, least and greatest distance, legend, rating,
  // release. A distance of -1 sets no limit; row 10 has it in both columns and still comes up in
  // the candidate sweep below.
  const Case cases[] = {
      {0, {0x454DFA, 0x000201, -1.0f, 50.0f, 172, -1, 16}},
      {6, {0x454CD6, 0x000238, 19.5f, -1.0f, -1, 80, 26}},
      {10, {0x4548B8, 0x0102FF, -1.0f, -1.0f, -1, -1, 18}},
      {24, {0x454F5C, 0x0829E0, 9.0f, 45.0f, -1, -1, 46}},
      {58, {0x4555E1, 0x0082FF, -1.0f, -1.0f, -1, -1, 12}},
      {83, {0x455E3D, 0x2000FF, -1.0f, 8.5f, -1, -1, 0}},
      {90, {0x455EBA, 0x2040FF, 60.0f, -1.0f, -1, -1, 0}},
      {92, {0x45627B, 0x4000FF, 24.5f, -1.0f, -1, -1, 26}},
  };
  for (const Case& c : cases) {
    const auto& r = pass_row_at(c.row);
    EXPECT_EQ(r.script, c.want.script) << c.row;
    EXPECT_EQ(r.flags, c.want.flags) << c.row;
    EXPECT_EQ(r.min_distance, c.want.min_distance) << c.row;
    EXPECT_EQ(r.max_distance, c.want.max_distance) << c.row;
    EXPECT_EQ(r.legend, c.want.legend) << c.row;
    EXPECT_EQ(r.rating, c.want.rating) << c.row;
    EXPECT_EQ(r.release, c.want.release) << c.row;
  }
  // The telling rows: legends on 0..5, ratings on the kick rows 6..9, releases fixed elsewhere on
  // the self pass-outs 83..90, and the script column is the one the pass scripts read.
  for (std::size_t r = 0; r < kPassRowCount; ++r) {
    const auto& row = pass_rows()[r];
    EXPECT_EQ(row.legend > 0, r <= 5) << r;
    EXPECT_EQ(row.rating > 0, r >= 6 && r <= 9) << r;
    // A release of 0 occurs only on the self pass-outs, so code that reads the release of rows 83
    // to 90 gets no frame number from this table.
    EXPECT_EQ(row.release == 0, r >= 83 && r <= 90) << r;
    EXPECT_EQ((row.flags & timing_tables::kPassOutToSelf) != 0, r >= 83 && r <= 90) << r;
    EXPECT_EQ((row.flags & timing_tables::kPassOutToMate) != 0, r >= 91) << r;
    // Two accessors read the same column, and this keeps them from drifting apart.
    EXPECT_EQ(pass_script(static_cast<std::uint8_t>(r)), row.script);
  }
  EXPECT_THROW((void)pass_row_at(93), kovo_base::Panic);
}

TEST(CatchTable, RowsKeepTheirColumns) {
  const auto& first = catch_row_at(0);
  EXPECT_EQ(first.name, "catch_stand_1");
  EXPECT_EQ(first.script, 0x44319Au);
  // The sectors are a bit mask, so 0x10 is sector 4, the one straight ahead. A least flight of -1
  // means that the row has no such limit.
  EXPECT_EQ(first.sectors, 0x10);
  EXPECT_EQ(first.flags, 0x41);
  EXPECT_EQ(first.catch_class, 1);
  EXPECT_EQ(first.min_flight, -1);
  EXPECT_EQ(first.clip, 565);
  EXPECT_EQ(first.hold, 9);
  EXPECT_EQ(first.catch_frame, 10);
  const auto& post = catch_row_at(28);
  EXPECT_EQ(post.name, "catch_post_2");
  EXPECT_EQ(post.min_flight, 10);
  EXPECT_EQ(post.clip, 581);
  const auto& last = catch_row_at(38);
  EXPECT_EQ(last.name, "catch_passout_2r");
  EXPECT_EQ(last.script, 0x44381Fu);
  EXPECT_EQ(last.catch_class, 5);
  EXPECT_EQ(last.catch_frame, 7);
  std::set<std::size_t> timed;
  for (std::size_t r = 0; r < kCatchRowCount; ++r) {
    if (catch_rows()[r].min_flight > 0) timed.insert(r);
  }
  // These are the rows that need a long enough flight. The catch candidates below show two of the
  // limits: row 10 needs 20 ticks and row 28 needs 10.
  EXPECT_EQ(timed, (std::set<std::size_t>{10, 11, 12, 13, 14, 28}));
  EXPECT_THROW((void)catch_row_at(39), kovo_base::Panic);
}

// --- Dunk and lay-up presses ---------------------------------------------------------------------

TEST(PressChords, EachChordIsItsTrickSlotWithTheFirstDunkOfItsStyle) {
  struct Case {
    std::uint16_t buttons;
    std::uint8_t chord, style, first_row;
  };
  // The fullest chord wins: 0xF0 contains each of the smaller chords and still gives 0. Chords 1
  // to 4 take three buttons and 5 to 10 take two.
  const Case cases[] = {
      {0xF0, 0, 48, 56}, {0x70, 1, 21, 31}, {0xB0, 2, 0, 39},   {0xD0, 3, 35, 48},
      {0xE0, 4, 58, 66}, {0x30, 5, 20, 30}, {0x50, 6, 23, 32},  {0x90, 7, 2, 19},
      {0x60, 8, 15, 41}, {0xA0, 9, 37, 50}, {0xC0, 10, 39, 52},
  };
  for (const Case& c : cases) {
    // Other buttons held beside the chord do not change it.
    const auto got = chord(static_cast<std::uint16_t>(c.buttons | 0x0105));
    ASSERT_EQ(got, std::optional<std::uint8_t>(c.chord)) << c.buttons;
    EXPECT_EQ(chord_style(*got), c.style);
    EXPECT_EQ(first_dunk_row(c.style), std::optional<std::uint8_t>(c.first_row)) << int{c.style};
  }
  // One button alone is no chord, and the low four bits do not count towards one.
  for (const std::uint16_t fewer : {0x00, 0x10, 0x20, 0x40, 0x80, 0x0F}) {
    EXPECT_FALSE(chord(fewer).has_value()) << fewer;
  }
  // A style without a dunk gives an empty result, while a chord number past 10 panics.
  EXPECT_FALSE(first_dunk_row(255).has_value());
  EXPECT_THROW((void)chord_style(11), kovo_base::Panic);
}

TEST(PressGateTest, RatingBandsDrawOnlyWhereTheyRoll) {
  struct Case {
    std::int32_t rating;
    bool lesson;
    int draws;
  };
  // The third number is how many draws the gate may take. Ratings of 0 and 21 to 59 are settled
  // without one, and a lesson changes the gate but not the count.
  const Case cases[] = {{0, false, 0},  {1, false, 1},  {20, false, 1}, {21, false, 0}, {59, false, 0},
                        {60, false, 1}, {99, false, 1}, {0, true, 0},   {45, true, 0},  {70, true, 1}};
  for (std::uint32_t i = 0; i < 40; ++i) {
    const std::uint32_t seed = i * 0x9E3779B9u;
    for (const Case& c : cases) {
      rng::Rng g(seed);
      rng::Rng want(seed);
      std::uint32_t v = 0;
      // The expected generator advances only where a draw is due, so the comparison below fails if
      // the gate rolls in a band that is already decided.
      if (c.draws == 1) v = want.next_u32() % 100u;
      const PressGate gate = press_gate(c.rating, c.lesson, g);
      EXPECT_EQ(g, want) << c.rating;
      PressGate expected;
      if (c.rating == 0) expected.layups_only = true;
      // The comparison is strict: with a rating of 20, a roll of 20 leaves the gate open and a
      // roll of 21 allows only lay-ups.
      if (c.rating >= 1 && c.rating <= 20) expected.layups_only = static_cast<std::uint32_t>(c.rating) < v;
      if (c.rating >= 21 && c.rating <= 59) expected.showy = true;
      if (c.rating >= 60) {
        // The roll splits in two at 51, so exactly one of the two limits is set: 50 gives dunks
        // only, 51 gives the showy rows.
        expected.showy = v >= 51;
        expected.dunks_only = v < 51;
      }
      // The lesson comes after the rating bands because it overrides them: a rating of 0 would
      // allow only lay-ups, yet a lesson asks for dunks. The showy limit stays as the band set it.
      if (c.lesson) {
        expected.dunks_only = true;
        expected.layups_only = false;
      }
      EXPECT_EQ(gate, expected) << c.rating << " seed " << seed;
    }
  }
}

TEST(PressCandidates, KeepOnlyOpenRowsThatFitTheSpotAndGate) {
  // One open gate and then each limit by itself, so a row that slips through can be traced to a
  // single limit.
  const std::array<PressGate, 4> gates{PressGate{}, PressGate{true, false, false},
                                       PressGate{false, true, false}, PressGate{false, false, true}};
  std::set<int> ever;
  for (std::uint8_t sector = 0; sector < 8; ++sector) {
    // The distances stand on both sides of the two band edges, 8 and 12.5, to catch a comparison
    // that is strict on the wrong side.
    for (const float distance : {0.0f, 8.0f, 8.01f, 12.49f, 12.5f, 30.0f}) {
      for (std::uint8_t hand = 0; hand <= 2; ++hand) {
        for (const bool modifier : {false, true}) {
          for (const PressGate& gate : gates) {
            // The list gets a name so that it lives through the loop; a view of the temporary
            // would outlast its rows.
            const auto kept = press_candidates({sector, distance, hand, modifier, gate});
            for (const std::uint8_t id : kept.view()) {
              ever.insert(id);
              const auto& r = ordinary_row(id);
              EXPECT_EQ(r.flags & timing_tables::kLeap, 0u);
              EXPECT_LE(r.owner, 0);
              EXPECT_NE(r.flags & (1u << sector), 0u);
              // The style is checked for dunks only. Lay-ups can carry style 0, which is a
              // three-button chord's style, and this test would wrongly turn them away.
              if (r.form == timing_tables::kDunk) {
                EXPECT_NE(dunk_unlock(r.style) & (modifier ? 2u : 1u), 0u);
              }
              if (gate.layups_only) {
                EXPECT_NE(r.flags & timing_tables::kLayupClass, 0u) << int{id};
              }
              if (gate.dunks_only) {
                EXPECT_EQ(r.flags & timing_tables::kLayupClass, 0u) << int{id};
              }
              if (gate.showy) {
                EXPECT_EQ(r.flags & timing_tables::kPlainLayup, 0u) << int{id};
              }
              if (hand == 1) {
                EXPECT_EQ(r.flags & timing_tables::kNotHandSide1, 0u);
              }
              if (hand == 2) {
                EXPECT_EQ(r.flags & timing_tables::kNotHandSide2, 0u);
              }
              // The near band includes its edge and the middle one does not: 8.0 is near, 8.01 and
              // 12.49 are middle, and 12.5 is already far.
              const std::uint32_t band = distance <= 8.0f ? 0x100 : distance < 12.5f ? 0x200 : 0x400;
              EXPECT_NE(r.flags & (band | timing_tables::kAnyDistance), 0u) << int{id} << " at " << distance;
            }
          }
        }
      }
    }
  }
  // The signature rows and the leaps never; the rest of the table does come up somewhere.
  for (int id = 0; id <= 13; ++id) EXPECT_FALSE(ever.contains(id)) << id;
  for (int id = 94; id <= 98; ++id) EXPECT_FALSE(ever.contains(id)) << id;
  // The checks above hold for an empty list as well, so two rows have to come up to show that the
  // filter lets something through.
  EXPECT_TRUE(ever.contains(22));
  EXPECT_TRUE(ever.contains(93));
}

TEST(PressPick, OneDrawPicksARowAndWithoutOneASecondMakesAJumpShot) {
  RowList<99> kept;
  kept.push(22);
  kept.push(60);
  kept.push(93);
  const RowList<99> none;
  std::set<std::size_t> scripts;
  for (std::uint32_t i = 0; i < 200; ++i) {
    const std::uint32_t seed = i * 0x9E3779B9u;  // neighbouring seeds share small remainders
    rng::Rng g(seed);
    rng::Rng want(seed);
    const std::uint32_t r1 = want.next_u32();
    // One draw picks the row by its remainder with the list's length, and the modifier is passed
    // on into the move unchanged.
    EXPECT_EQ(press_pick(kept, true, g), (PressChoice{PressMove{kept.rows[r1 % 3], true}}));
    EXPECT_EQ(g, want);

    const std::uint32_t r2 = want.next_u32();
    // The first draw chooses the group and the second the row within it. A first draw of 174
    // leaves 74, below 75, so the group starts at 8; a second draw of 5 leaves 2, and the row is
    // 10.
    const std::size_t script = (r1 % 100 < 75 ? 8 : 18) + r2 % 3;
    // A fresh generator from the same seed repeats the first draw, so r1 is valid for this call as
    // well.
    rng::Rng g2(seed);
    EXPECT_EQ(press_pick(none, false, g2), (PressChoice{PressShot{script}})) << seed;
    EXPECT_EQ(g2, want);
    scripts.insert(script);
  }
  EXPECT_EQ(scripts, (std::set<std::size_t>{8, 9, 10, 18, 19, 20}));
}

// --- Pass verdicts -------------------------------------------------------------------------------

// A person's press standing still, the catch point 10 ft straight ahead.
PassPress plain_press() {
  // The fields not set here keep their defaults. Row 11 accepts this press, so a case that starts
  // from it and changes one field is refused because of that field.
  PassPress p;
  p.standing = true;
  p.sector = 4;
  p.distance = 10.0f;
  p.rating = 50;
  return p;
}

TEST(PassVerdict, EachTextComesFromTheFirstTestThatRefusesTheRow) {
  struct Case {
    const char* what;
    std::size_t row;
    PassPress press;
    std::optional<std::string_view> want;
  };
  const auto with = [](auto change) {
    PassPress p = plain_press();
    change(p);
    return p;
  };
  // The low byte of a pass row's flags holds its sectors. Row 24 has 0xE0, sectors 5 to 7, so its
  // case moves to sector 5 and leaves the heave as the reason. The hand and legend cases choose
  // their sectors in the same way.
  const Case cases[] = {
      {"usable", 11, plain_press(), std::nullopt},
      {"kick press, no rating", 11, with([](PassPress& p) { p.kick = true; }), "kick"},
      {"computer kick", 6, with([](PassPress& p) { p.kick = p.computer = true; }), "kick"},
      // A kick press reads neither distance, hand nor the standing bit.
      {"person kick", 6, with([](PassPress& p) {
         p.kick = true;
         p.distance = 2.0f;
         p.hand = 1;
         p.standing = false;
       }),
       std::nullopt},
      {"person on a kick row", 6, plain_press(), "rating"},
      {"computer below 80", 7, with([](PassPress& p) {
         p.computer = true;
         p.rating = 79;
       }),
       "rating"},
      {"computer at 80", 7, with([](PassPress& p) {
         p.computer = true;
         p.rating = 80;
       }),
       std::nullopt},
      {"special", 80, plain_press(), "special"},
      {"special self pass-out", 85, plain_press(), "special"},
      {"heave not allowed", 24, with([](PassPress& p) { p.sector = 5; }), "heave"},
      {"restart row in play", 10, plain_press(), "phase6"},
      {"play row at a restart", 11, with([](PassPress& p) { p.restart = true; }), "phase6"},
      {"right hand", 16, with([](PassPress& p) {
         p.hand = 1;
         p.sector = 5;
       }),
       "hand"},
      {"left hand", 17, with([](PassPress& p) {
         p.hand = 2;
         p.sector = 3;
       }),
       "hand"},
      {"sector", 11, with([](PassPress& p) { p.sector = 0; }), "sector"},
      {"too long", 11, with([](PassPress& p) { p.distance = 20.5f; }), "distance"},
      {"too short", 11, with([](PassPress& p) { p.distance = 4.5f; }), "distance"},
      {"on the floor", 69, with([](PassPress& p) { p.sector = 2; }), "airborne"},
      {"in the air", 11, with([](PassPress& p) { p.airborne = true; }), "airborne"},
      {"not standing", 11, with([](PassPress& p) {
         p.moving = true;
         p.standing = false;
       }),
       "standing"},
      {"running row, standing", 12, with([](PassPress& p) { p.moving = true; }), "running"},
      {"running row, still", 12, with([](PassPress& p) { p.standing = false; }), "running"},
      {"running row, running", 12, with([](PassPress& p) {
         // Row 12 needs both changes at once: moving while still marked as standing is refused,
         // and so is not standing without moving.
         p.moving = true;
         p.standing = false;
       }),
       std::nullopt},
      {"oop row, no leap", 58, plain_press(), "oop"},
      {"leap, ordinary row", 11, with([](PassPress& p) { p.oop = true; }), "oop"},
      {"legend", 0, with([](PassPress& p) { p.sector = 0; }), "legend"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pass_verdict(pass_row_at(c.row), c.press), c.want) << c.what;
    // The list has one verdict for each row, at the row's own index, and must agree with the
    // single-row call.
    EXPECT_EQ(pass_verdicts(c.press)[c.row], c.want) << c.what;
  }
}

TEST(PassCandidates, NoPressEverUsesTheLegendOrSpecialRows) {
  // Every combination of the press's flags, hands, sectors, ratings and a range of distances.
  std::set<int> ever;
  // Each of the eight flags is one bit, so 256 values cover every mixture, including contradictory
  // ones such as moving and standing together. With the hands, sectors, ratings and distances this
  // makes 165,888 presses.
  for (std::uint32_t bits = 0; bits < 256; ++bits) {
    for (std::uint8_t hand = 0; hand <= 2; ++hand) {
      for (std::uint8_t sector = 0; sector < 8; ++sector) {
        // The ratings lie below, at and above the 80 that a computer needs for the kick rows.
        for (const std::int32_t rating : {0, 80, 99}) {
          for (const float distance : {1.0f, 6.0f, 9.5f, 16.0f, 22.0f, 27.0f, 33.0f, 40.0f, 70.0f}) {
            PassPress p;
            p.kick = (bits & 1) != 0;
            p.computer = (bits & 2) != 0;
            p.oop = (bits & 4) != 0;
            p.restart = (bits & 8) != 0;
            p.airborne = (bits & 16) != 0;
            p.moving = (bits & 32) != 0;
            p.standing = (bits & 64) != 0;
            p.heave = (bits & 128) != 0;
            p.hand = hand;
            p.sector = sector;
            p.rating = rating;
            p.distance = distance;
            const auto rows = pass_candidates(pass_verdicts(p));
            for (const std::uint8_t r : rows.view()) {
              ever.insert(r);
              // A person's kick press only ever finds the kick rows; a computer's kick none.
              if (p.kick) {
                EXPECT_TRUE(r >= 6 && r <= 9 && !p.computer) << int{r};
              }
              // Outside a kick, a person never uses them; a computer only at 80 or more.
              if (!p.kick && r >= 6 && r <= 9) {
                EXPECT_TRUE(p.computer && rating >= 80) << int{r};
              }
            }
            // Ascending, as the pick's remainder expects.
            EXPECT_TRUE(std::is_sorted(rows.view().begin(), rows.view().end()));
          }
        }
      }
    }
  }
  for (int r = 0; r <= 5; ++r) EXPECT_FALSE(ever.contains(r)) << r;
  for (int r = 77; r <= 92; ++r) EXPECT_FALSE(ever.contains(r)) << r;
  // These rows have to turn up somewhere, since the checks above would also pass if the filter
  // refused everything.
  for (const int r : {6, 9, 10, 24, 25, 58, 59, 61, 68, 76}) EXPECT_TRUE(ever.contains(r)) << r;
}

TEST(PassRowChoiceTest, PacksOkRowAndRelease) {
  // The parts are packed from the lowest byte up: 1 for ok, row 47 as 0x2F, and release 24 as
  // 0x18.
  EXPECT_EQ((PassRowChoice{true, 47, 24}).packed(), 0x182F01u);
  EXPECT_EQ(PassRowChoice{}.packed(), 0u);
  // The fallback is row 10 with release 18, the same release the pass table gives that row. If the
  // table changes, this constant has to follow.
  EXPECT_EQ(kFallbackPass.packed(), 0x120A01u);
}

TEST(RowListTest, PicksByTheUnsignedRemainder) {
  // Three rows in a list with room for four show that the remainder is taken with the rows pushed.
  // With the capacity, 0xFFFFFFFF would leave 3 and point at an unused place.
  RowList<4> rows;
  rows.push(7);
  rows.push(8);
  rows.push(9);
  // 0xFFFFFFFF is 3 x 1431655765: the unsigned remainder is 0, a signed one would be -1.
  EXPECT_EQ(rows.pick(0xFFFFFFFFu), 7);
  EXPECT_EQ(rows.pick(0x80000000u), 9);  // 2147483648 mod 3 = 2
  EXPECT_EQ(rows.pick(4), 8);
}

// --- Catch candidates ----------------------------------------------------------------------------

TEST(CatchCandidates, FollowTheReceiversMotionPostAndPassout) {
  struct Case {
    const char* what;
    CatchPress press;
    std::vector<std::uint8_t> want;
  };
  // The values after the sector bit are the flight, then the flags for the opening toss, running,
  // the post and a pending pass-out.
  const Case cases[] = {
      {"from ahead, standing", {0x10, 0, false, false, false, false}, {0, 6, 8}},
      {"from ahead, running", {0x10, 0, false, true, false, false}, {1, 7, 9}},
      {"from ahead, a long flight", {0x10, 20, false, false, false, false}, {0, 6, 8, 14}},
      {"from ahead at the opening toss", {0x10, 20, true, false, false, false}, {6, 8}},
      {"running at the opening toss", {0x10, 20, true, true, false, false}, {}},
      {"sector 5 with the flight for row 10", {0x20, 20, false, false, false, false}, {2, 10, 21}},
      {"sector 5 one tick short", {0x20, 19, false, false, false, false}, {2, 21}},
      {"post, standing", {0x04, 10, false, false, true, false}, {27, 28, 29, 30, 31, 32, 33, 34}},
      {"post, short flight", {0x04, -1, false, false, true, false}, {27, 29, 30, 31, 32, 33, 34}},
      {"post, running", {0x04, 10, false, true, true, false}, {}},
      {"pass-out pending", {0x40, 0, false, true, false, true}, {35, 36, 37, 38}},
      {"behind, left side", {0x02, 0, false, false, false, false}, {17}},
      {"behind, right side", {0x80, 0, false, true, false, false}, {16}},
  };
  for (const Case& c : cases) {
    const auto rows = catch_candidates(c.press);
    // The comparison covers order as well as content, because a later pick by remainder depends on
    // both.
    EXPECT_EQ(std::vector<std::uint8_t>(rows.view().begin(), rows.view().end()), c.want) << c.what;
  }
  // With the passer's own catch already started (flight -1) the timed rows never come up.
  for (std::uint32_t mask = 1; mask < 256; mask <<= 1) {
    for (std::uint32_t bits = 0; bits < 16; ++bits) {
      const CatchPress p{static_cast<std::uint8_t>(mask),
                         -1,
                         (bits & 1) != 0,
                         (bits & 2) != 0,
                         (bits & 4) != 0,
                         (bits & 8) != 0};
      const auto rows = catch_candidates(p);  // the list outlives the loop over its view
      for (const std::uint8_t r : rows.view()) {
        EXPECT_LE(catch_rows()[r].min_flight, 0) << int{r};
        if (p.opening) {
          // The opening toss outranks the post and pass-out flags: whichever are set beside it,
          // only rows 6 and 8 may appear.
          EXPECT_TRUE(r == 6 || r == 8) << int{r};
        }
      }
    }
  }
}

TEST(StickMagnitude, RoundsTheStrengthHalfAwayFromZero) {
  // Packs x into the low byte and y into the high one. The masks keep a negative value from
  // spilling over: -127 becomes 0x81.
  const auto word = [](int x, int y) {
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(x) & 0xFF) |
                                      ((static_cast<std::uint32_t>(y) & 0xFF) << 8));
  };
  EXPECT_EQ(stick_magnitude(0), 0);
  EXPECT_EQ(stick_magnitude(word(127, 0)), 64);
  EXPECT_EQ(stick_magnitude(word(0, -127)), 64);
  EXPECT_EQ(stick_magnitude(word(30, 0)), 15);  // 15.12
  EXPECT_EQ(stick_magnitude(word(31, 0)), 16);  // 15.62
  // The strength is not capped at the 64 of a full push along one axis: the corner is 181.02 long,
  // and 181.02 * 64 / 127 is 91.2.
  EXPECT_EQ(stick_magnitude(word(-128, -128)), 91);
}

}  // namespace
}  // namespace timing_test
}  // namespace kovo_sim::body::timing
