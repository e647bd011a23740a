#include "kovo_sim/body/timing.hpp"

#include <set>

#include "base/panic.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body::timing {
namespace {

using timing_tables::MoveRow;

TEST(MoveTable, RowsKeepTheirColumnsInTheFiveRanges) {
  struct Case {
    std::uint8_t id;
    std::string_view name;
    std::uint32_t script, flags;
    std::int16_t owner;
    std::uint8_t form, style, release, end;
  };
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
  EXPECT_EQ(move_row(138), nullptr);
  EXPECT_EQ(move_row(255), nullptr);
}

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
  EXPECT_EQ(shot_row(23).name, "");
  EXPECT_TRUE(shot_row(23).fade);
  // Rows 24..26 repeat 8..10.
  for (std::size_t r = 24; r <= 26; ++r) {
    EXPECT_EQ(shot_row(r).script, shot_row(r - 16).script);
    EXPECT_EQ(shot_row(r).name, shot_row(r - 16).name);
  }
  std::set<std::size_t> fades;
  for (std::size_t r = 0; r < kShotRowCount; ++r) {
    if (shot_row(r).fade) fades.insert(r);
  }
  EXPECT_EQ(fades, (std::set<std::size_t>{0, 3, 4, 5, 6, 7, 18, 19, 20, 21, 23}));
  EXPECT_THROW((void)shot_row(36), kovo_base::Panic);
}

TEST(PassScripts, ByRowAndRefusedPastTheTable) {
  EXPECT_EQ(pass_script(0), 0x454DFAu);
  EXPECT_EQ(pass_script(38), 0x455356u);
  EXPECT_EQ(pass_script(92), 0x45627Bu);
  EXPECT_THROW((void)pass_script(93), kovo_base::Panic);
}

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
  for (const Case& c : cases) {
    EXPECT_EQ(facing_angle(c.p, c.q, c.facing), std::pair(c.d, c.turn)) << c.facing << " " << c.p[0];
  }
}

}  // namespace
}  // namespace kovo_sim::body::timing
