#include "kovo_game/card.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using kovo_game::card::to_pc;

std::vector<std::string> disc_lines(std::size_t n) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < n; ++i) lines.push_back("card line " + std::to_string(i));
  return lines;
}

// The lines that change, as the bits of one mask.
std::uint64_t changed(const std::vector<std::string>& lines) {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "card line " + std::to_string(i)) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

TEST(ToPc, RewordsOnlyTheMemoryCardLinesThatExist) {
  struct Case {
    std::size_t lines;
    std::uint64_t replaced;
  };
  for (const Case c :
       {Case{40, 0xFF03980001}, Case{59, 0x7E00FFF03980001}, Case{64, 0x7E00FFF03980001}, Case{0, 0}}) {
    auto lines = disc_lines(c.lines);
    to_pc(lines);
    EXPECT_EQ(lines.size(), c.lines);
    EXPECT_EQ(changed(lines), c.replaced) << c.lines;
  }
  auto lines = disc_lines(59);
  to_pc(lines);
  EXPECT_EQ(lines[0], "Do not close the game\nwhile it saves.");
  EXPECT_EQ(lines[20], "Saving to PC...");
  EXPECT_EQ(lines[42], "Create a new file for\nsaved game data\non this PC?\n\nFile size: %2dKB");
  EXPECT_EQ(lines[58], lines[42]);
}

}  // namespace
