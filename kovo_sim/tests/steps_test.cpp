#include "kovo_sim/body/steps.hpp"

#include <string>

#include "base/panic.hpp"
#include "kovo_sim/tests/step_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body {
namespace steps_test {
namespace {

using namespace step_fixture;
using steps::kTables;

TEST(StepTables, RowPastItsTableIsABrokenInvariantNamingBoth) {
  auto t = tables({{{Table::Move, 137}, Program{mark(1)}}});
  EXPECT_EQ(t->program(Table::Move, 137).size(), 1u);
  try {
    (void)t->program(Table::Move, 138);
    FAIL() << "no panic";
  } catch (const kovo_base::Panic& e) {
    EXPECT_EQ(std::string(e.what()), "step table move has no row 138 (138 rows)");
  }
  EXPECT_THROW((void)t->name(Table::Dive, 2), kovo_base::Panic);
  // Every table's rows are there; trick ids past 75 read row 75.
  for (const auto& info : kTables) EXPECT_NO_THROW((void)t->program(info.table, info.rows - 1u)) << info.name;
  EXPECT_EQ(t->trick_program(900).data(), t->program(Table::Trick, 75).data());
}

TEST(StepTables, RefusesTablesOfTheWrongSizeOrOverlongPrograms) {
  Contents short_table = empty_contents();
  short_table.programs[static_cast<std::size_t>(Table::Reaction)].pop_back();
  EXPECT_THROW(StepTables{std::move(short_table)}, kovo_base::Panic);
  Contents overlong = empty_contents();
  overlong.programs[static_cast<std::size_t>(Table::Stand)][3] = Program(256, mark(0));
  EXPECT_THROW(StepTables{std::move(overlong)}, kovo_base::Panic);
}

TEST(StepTables, TossOffsetsOutsideTheTossTricksAreTheDefaults) {
  Contents c = empty_contents();
  c.toss.forward[0] = 1.5f;
  c.toss.up[48] = 6.0f;
  const StepTables t(std::move(c));
  EXPECT_EQ(t.toss_offsets(21), (std::array<float, 3>{1.5f, 0.0f, 0.0f}));
  EXPECT_EQ(t.toss_offsets(69), (std::array<float, 3>{0.0f, 6.0f, 0.0f}));
  for (std::uint16_t id : {0, 20, 70, 75})
    EXPECT_EQ(t.toss_offsets(id), (std::array<float, 3>{2.0f, 3.5f, 1.0f})) << id;
}

TEST(StepTables, CanonicalBytesFollowTheLayout) {
  Contents c = empty_contents();
  Step s = make(8, 0x11, 0x2233, 0x44556677, 1.0f);
  s.e[7] = 0xAABB;
  c.programs[0][0] = Program{s};
  c.names[0][0] = std::string("ab");
  c.tricks[0].script = 0x0102;
  c.tricks[0].flags = 3;
  c.tricks[0].mask = 9;
  const StepTables t(std::move(c));
  const std::vector<std::uint8_t> b = t.canonical();
  // Table count, the trick table's row count, row 0's name and its one step.
  const std::vector<std::uint8_t> head{12,   76,   0,    2,    'a',  'b',  1,    8,    0x11, 0x33,
                                       0x22, 0x77, 0x66, 0x55, 0x44, 0x00, 0x00, 0x80, 0x3F};
  ASSERT_GT(b.size(), head.size() + 16);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), b.begin()));
  EXPECT_EQ(b[head.size() + 14], 0xBB);  // e7, the last of eight u16
  EXPECT_EQ(b[head.size() + 15], 0xAA);
  // Rows: per table 2 bytes, per row an empty name and a step count; 28 bytes for the step; then
  // 76 trick columns of 22 bytes and the three toss tables.
  std::size_t rows = 0;
  for (const auto& info : kTables) rows += info.rows;
  EXPECT_EQ(b.size(), 1 + 2 * kTables.size() + 2 * rows + 2 + 28 + 76 * 22 + 3 * 49 * 4);
  const std::size_t columns = b.size() - 76 * 22 - 3 * 49 * 4;
  EXPECT_EQ(b[columns + 16], 0x02);
  EXPECT_EQ(b[columns + 17], 0x01);
  EXPECT_EQ(b[columns + 20], 3);
  EXPECT_EQ(b[columns + 21], 9);

  // One changed step field changes the bytes.
  Contents other = t.contents();
  other.programs[0][0][0].d = 2.0f;
  EXPECT_NE(StepTables(std::move(other)).canonical(), b);
}

}  // namespace
}  // namespace steps_test
}  // namespace kovo_sim::body
