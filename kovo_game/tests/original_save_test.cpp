// The console game's saves: the GameCube save rebuilt in the PlayStation 2 layout, record texts
// and the ordering keys of the default record tables.
#include "kovo_game/data/original_save.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "testkit/disc/save_writer.hpp"
#include "testkit/executable/elf_writer.hpp"

#include <gtest/gtest.h>

namespace original_save_test {
namespace {

namespace original_save = kovo_game::original_save;
using kovo_assets::save::GciSave;
using kovo_assets::save::Ps2Save;
using Bytes = std::vector<std::uint8_t>;

// A GameCube save whose sections hold seeded bytes, with a few values of the worked examples.
struct GameCubeSave {
  Bytes file = kovo_testkit::gci_save({});
  GciSave save = GciSave::parse(file).value();

  std::span<std::uint8_t> section(std::size_t i) {
    return std::span(save.body).subspan(GciSave::kSectionOffsets[i], Ps2Save::kSectionLengths[i]);
  }
};

Bytes at(std::span<const std::uint8_t> b, std::size_t o, std::size_t n) {
  return Bytes(b.begin() + o, b.begin() + o + n);
}
Bytes reversed(Bytes b) { return Bytes(b.rbegin(), b.rend()); }

TEST(GameCubeRebuild, SwapsTheListedValuesAndCopiesTheRest) {
  GameCubeSave gc;
  // A score value stored as 00 00 01 02 (row 3, +20).
  const std::uint8_t score[] = {0x00, 0x00, 0x01, 0x02};
  std::memcpy(gc.section(2).data() + 3 * 28 + 20, score, 4);
  auto rebuilt = original_save::gamecube_scalar_fields(gc.save);
  ASSERT_TRUE(rebuilt) << rebuilt.error();
  const auto& ps2 = rebuilt->sections;
  EXPECT_EQ(at(ps2[2], 3 * 28 + 20, 4), (Bytes{0x02, 0x01, 0x00, 0x00}));
  EXPECT_EQ(at(ps2[2], 3 * 28, 20), at(gc.section(2), 3 * 28, 20));  // names copied as they are

  struct Value {
    std::size_t section, offset, width;
  };
  const Value swapped[] = {
      {0, 0, 4},
      {0, 28, 4},
      {1, 0, 2},
      {1, 12, 4},
      {3, 12, 4},
      {3, 44, 4},
      {3, 50, 2},
      {3, 60, 4},
      {3, 188 * 31 + 184, 4},
      {4, 12, 4},
      {4, 24, 4},
      {4, 52, 2},
      {4, 52 + 260 * 5 + 16 * 15 + 8, 4},
      {4, 1620, 4},
      {4, 1636, 2},
      {4, 1636 + 110, 2},
      {4, 1748, 2},
      {4, 1748 + 116, 2},
      {4, 2916 + 290, 2},
      {4, 3208 * 9 + 1612, 4},
      {5, 0, 2},
      {5, 98, 2},
      {5, 112 * 9 + 110, 2},
  };
  for (const auto& v : swapped) {
    EXPECT_EQ(at(ps2[v.section], v.offset, v.width), reversed(at(gc.section(v.section), v.offset, v.width)))
        << v.section << " at " << v.offset;
  }
  const Value copied[] = {
      {3, 0, 10},        {4, 28, 17},         {4, 52 + 12, 2}, {4, 1608, 1},
      {4, 1748 + 2, 64}, {4, 1748 + 118, 32}, {5, 2, 96},      {4, 1636 + 2, 96},
  };
  for (const auto& v : copied) {
    EXPECT_EQ(at(ps2[v.section], v.offset, v.width), at(gc.section(v.section), v.offset, v.width))
        << v.section << " at " << v.offset;
  }
  // Fields the rebuild does not list stay zero.
  const Value zero[] = {
      {0, 32, 64}, {1, 2, 2},        {1, 16, 8},   {3, 10, 2},    {3, 48, 2},
      {4, 0, 12},  {4, 52 + 256, 4}, {4, 1609, 3}, {4, 1624, 12}, {3, 188 * 5 + 10, 2},
  };
  for (const auto& v : zero) {
    EXPECT_EQ(at(ps2[v.section], v.offset, v.width), Bytes(v.width, 0)) << v.section << " at " << v.offset;
  }
  // The rebuilt save writes out as game data of the usual shape.
  EXPECT_EQ(rebuilt->to_bytes().size(), Ps2Save::kSize);
  EXPECT_TRUE(Ps2Save::parse(rebuilt->to_bytes()));
}

TEST(GameCubeRebuild, CreatedTeamsKeepTheirNamesAndSwapTheirIds) {
  Bytes gc(112);
  for (std::size_t k = 0; k < gc.size(); ++k) gc[k] = static_cast<std::uint8_t>(k + 1);
  Bytes ps2(112, 0xEE);
  original_save::team_scalars(gc, ps2);
  EXPECT_EQ(at(ps2, 2, 96), at(gc, 2, 96));
  for (std::size_t o : {0, 98, 100, 102, 104, 106, 108, 110}) {
    EXPECT_EQ(ps2[o], gc[o + 1]) << o;
    EXPECT_EQ(ps2[o + 1], gc[o]) << o;
  }
}

TEST(GameCubeRebuild, RefusesSectionsShorterThanTheirRecords) {
  GameCubeSave gc;
  std::array<std::span<const std::uint8_t>, 6> sections;
  for (std::size_t i = 0; i < 6; ++i) sections[i] = gc.section(i);
  ASSERT_TRUE(original_save::rebuild_sections(sections));
  struct Case {
    std::size_t section, length;
    const char* error;
  };
  const Case cases[] = {
      {0, 31, "GameCube save section 0 has 31 bytes; 32 needed"},
      {1, 15, "GameCube save section 1 has 15 bytes; 16 needed"},
      {2, 2659, "GameCube save scores are 2659 bytes, not 2660"},
      {3, 6015, "GameCube save section 3 has 6015 bytes; 6016 needed"},
      {4, 100, "GameCube save section 4 has 100 bytes; 32080 needed"},
      {5, 0, "GameCube save section 5 has 0 bytes; 1120 needed"},
  };
  for (const auto& c : cases) {
    auto cut = sections;
    cut[c.section] = cut[c.section].first(c.length);
    auto r = original_save::rebuild_sections(cut);
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  // A longer scores section is not the console's either.
  Bytes longer(2661);
  auto cut = sections;
  cut[2] = longer;
  EXPECT_EQ(original_save::rebuild_sections(cut).error().to_string(),
            "GameCube save scores are 2661 bytes, not 2660");
  // A save the reader refuses fails with the reader's text.
  GciSave other = gc.save;
  other.game_code = {'G', 'Q', '8', 'P'};
  EXPECT_EQ(original_save::gamecube_scalar_fields(other).error().to_string(),
            "unexpected data: unsupported GameCube save identity or layout");
}

TEST(RecordTexts, StopAtTheFirstZeroReadLatin1AndTrim) {
  struct Case {
    Bytes bytes;
    std::size_t length;
    const char* text;
  };
  const Case cases[] = {
      {{' ', 'A', 'b', 0xE9, ' ', 0, 'x'}, 7, "Ab\xC3\xA9"},
      {{'J', 'o', 'e', 'l', 'l'}, 3, "Joe"},  // the field's length, no zero needed
      {{'J', 'o'}, 9, "Jo"},                  // a field cut by the bytes' end
      {{0xA0, 'Z', '\t', 0x85}, 4, "Z"},      // Unicode white space at both ends
      {{0, 'Z'}, 2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(original_save::text(c.bytes, c.length), c.text);
}

Bytes row(std::uint32_t at20, std::uint32_t at24) {
  Bytes r(28, 0);
  for (int k = 0; k < 4; ++k) {
    r[20 + k] = static_cast<std::uint8_t>(at20 >> (8 * k));
    r[24 + k] = static_cast<std::uint8_t>(at24 >> (8 * k));
  }
  return r;
}

TEST(DefaultScores, KeysOrderFromTheHighestDown) {
  struct Case {
    std::uint32_t wins, losses;
    std::int32_t key;
  };
  const Case cases[] = {
      {0, 0, 2147483647},  // no games: before every row that has some
      {3, 1, 750},
      {1, 2, 333},  // 0.33333334f x 1000 truncated
      {2, 3, 400},
      {0, 5, 0},
      {0xFFFFFFFF, 1, 0},           // the games wrap to 0 with wins: 0
      {0xFFFFFFFF, 2, 2147483647},  // the games wrap to 1: the share saturates
      {10, 0, 1000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(original_save::ratio_key(row(c.wins, c.losses)), c.key) << c.wins << "/" << c.losses;
  EXPECT_EQ(original_save::value_key(row(0xFFFFFFFE, 0)), -2);
  EXPECT_LT(original_save::compare_keys(750, 333), 0);  // the higher key first
  EXPECT_GT(original_save::compare_keys(333, 750), 0);
  EXPECT_EQ(original_save::compare_keys(400, 400), 0);
  // The subtraction wraps as the console's does: a key far below puts its row first.
  EXPECT_LT(original_save::compare_keys(INT32_MIN, 1), 0);
}

TEST(DefaultScores, ReadFromTheExecutablesWords) {
  kovo_testkit::ElfBuilder b;
  b.zero_segment(original_save::kDefaultScoresAddress, 2660);
  b.put_u32(original_save::kDefaultScoresAddress, 0x04030201);
  b.put_u32(original_save::kDefaultScoresAddress + 2656, 0xAABBCCDD);
  const auto bytes = original_save::default_score_bytes(b.build());
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 2660u);
  EXPECT_EQ(at(*bytes, 0, 4), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(at(*bytes, 2656, 4), (Bytes{0xDD, 0xCC, 0xBB, 0xAA}));
  kovo_testkit::ElfBuilder short_segment;
  short_segment.zero_segment(original_save::kDefaultScoresAddress, 2656);
  EXPECT_EQ(original_save::default_score_bytes(short_segment.build()), std::nullopt);
  EXPECT_EQ(original_save::default_score_bytes(Bytes{1, 2, 3}), std::nullopt);
}

// The console's scores section with these rows; every other row has no name.
struct ScoreRow {
  std::size_t row;
  const char* first;
  const char* second;
  std::uint32_t at20, at24;
};

// The rows as the executable's words: the two 9-byte name fields at +0 and +9, then the numbers.
Bytes executable_with(std::span<const ScoreRow> rows) {
  kovo_testkit::ElfBuilder b;
  b.zero_segment(original_save::kDefaultScoresAddress, 2660);
  for (const ScoreRow& r : rows) {
    std::array<std::uint8_t, 28> row{};
    std::memcpy(row.data(), r.first, std::strlen(r.first));
    std::memcpy(row.data() + 9, r.second, std::strlen(r.second));
    for (std::uint32_t w = 0; w < 5; ++w) {
      std::uint32_t v = 0;
      for (std::uint32_t k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(row[4 * w + k]) << (8 * k);
      b.put_u32(original_save::kDefaultScoresAddress + static_cast<std::uint32_t>(28 * r.row) + 4 * w, v);
    }
    b.put_u32(original_save::kDefaultScoresAddress + static_cast<std::uint32_t>(28 * r.row) + 20, r.at20);
    b.put_u32(original_save::kDefaultScoresAddress + static_cast<std::uint32_t>(28 * r.row) + 24, r.at24);
  }
  return b.build();
}

TEST(DefaultScores, SortEachTableAsTheConsolesSortDoes) {
  const ScoreRow rows[] = {
      // Legends: 750, no games (first of all), 500, 0, 1000.
      {0, "Ann", "Lee", 3, 1},
      {1, "Bo", "", 0, 0},
      {2, "Cy", "", 1, 1},
      {3, "Di", "", 0, 5},
      {4, "Ed", "", 2, 0},
      // The win table, with ties: 500, 500, 750, 500, 250, 750, 500, 1000, 250, 500.
      {5, "A", "", 1, 1},
      {6, "B", "", 2, 2},
      {7, "C", "", 3, 1},
      {8, "D", "", 4, 4},
      {9, "E", "", 1, 3},
      {10, "F", "", 6, 2},
      {11, "G", "", 5, 5},
      {12, "H", "", 10, 0},
      {13, "I", "", 2, 6},
      {14, "J", "", 3, 3},
      // Console table 3 (rows 45..54) is the story's table 5; its values are signed.
      {45, "Low", "", 0xFFFFFFFB, 0},
      {46, "", "", 99, 0},
      {47, "High", "Score", 40, 0},
      {48, "Zero", "", 0, 0},
  };
  const auto records = original_save::default_records(executable_with(rows));
  ASSERT_TRUE(records);
  std::vector<std::string> legends;
  for (const auto& l : records->legends) legends.push_back(l.name);
  EXPECT_EQ(legends, (std::vector<std::string>{"Bo", "Ed", "Ann Lee", "Cy", "Di"}));
  EXPECT_EQ(records->legends[2].wins, 3u);
  EXPECT_EQ(records->legends[2].losses, 1u);
  // Equal ratios end where the console's quicksort leaves them, not in their first order.
  std::string wins;
  for (const auto& w : records->win_rows) wins += w.name;
  EXPECT_EQ(wins, "HFCGJBDAIE");
  ASSERT_EQ(records->tables[5].size(), 3u);  // the row without a name is dropped
  EXPECT_EQ(records->tables[5][0].name, "High Score");
  EXPECT_EQ(records->tables[5][0].value, 40u);
  EXPECT_EQ(records->tables[5][1].name, "Zero");
  EXPECT_EQ(records->tables[5][2].value, 0xFFFFFFFBu);
  for (std::size_t t : {0, 1, 2, 3, 4, 6, 7, 8}) EXPECT_TRUE(records->tables[t].empty()) << t;

  kovo_testkit::ElfBuilder short_segment;
  short_segment.zero_segment(original_save::kDefaultScoresAddress, 2656);
  EXPECT_EQ(original_save::default_records(short_segment.build()), std::nullopt);
}

}  // namespace
}  // namespace original_save_test
