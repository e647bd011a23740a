// The career lists' small selections: nickname runs, a match's created players, challenge ranges
// and the crew's seats.
#include <cstdint>
#include <vector>

#include "kovo_game/data/story/select.hpp"

#include <gtest/gtest.h>

namespace story_select_test {
namespace {

namespace story = kovo_game::story;
using Indexes = std::vector<std::size_t>;

// A run starts exactly at the given index and goes on while the category equals the key. From 7
// with key 4 it takes 7, 8 and 9 and stops at record 10, which holds 5, so the matching record 11
// is not picked up.
TEST(NicknameRun, ConsecutiveRecordsOfTheKey) {
  std::vector<kovo_assets::db::Nickname> table(12);
  table[0].category = 255;
  for (std::size_t i : {7, 8, 9}) table[i].category = 4;
  table[10].category = 5;
  table[11].category = 4;
  // Record 0 does hold 255, yet nothing is selected: a match at the start is not enough for this
  // key.
  EXPECT_EQ(story::nickname_run(table, 0, 12, 255), Indexes{});
  EXPECT_EQ(story::nickname_run(table, 7, 12, 4), (Indexes{7, 8, 9}));
  // Record 10 holds 5, but record 7 does not, and the run never searches ahead for its first
  // match.
  EXPECT_EQ(story::nickname_run(table, 7, 12, 5), Indexes{});
  EXPECT_EQ(story::nickname_run(table, 7, 9, 4), (Indexes{7, 8}));  // the end closes the run
  EXPECT_EQ(story::nickname_run(table, 11, 40, 4), Indexes{11});    // and so does the table's end
}

// A created player's id is 234 plus his slot, so slot 2 is 236, the id excluded in the first call.
// Slot 6 would be 240 and is offered in neither call.
TEST(MatchBallers, OfferedSlotsWithoutTheExcludedPlayer) {
  std::vector<kovo_sim::career::story::CreatedBaller> ballers(3);
  ballers[0].slot = 0;
  ballers[1].slot = 6;
  ballers[2].slot = 2;
  EXPECT_EQ(story::match_ballers(ballers, 236), (std::vector<std::uint16_t>{234}));
  EXPECT_EQ(story::match_ballers(ballers, std::nullopt), (std::vector<std::uint16_t>{234, 236}));
}

TEST(ChallengeEvents, TheKindTwoEventsOfARange) {
  using Events = std::vector<std::uint8_t>;
  // The range's end is exclusive, so 17 itself is left out, and the events start at 10 even when
  // the range starts at 0.
  EXPECT_EQ(story::challenge_events(0, 17), (Events{10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(story::challenge_events(12, 15), (Events{12, 13, 14}));
  EXPECT_EQ(story::challenge_events(0, 10), Events{});
}

TEST(CrewSeats, TheFirstOnesOfTheCrew) {
  const std::vector<std::uint16_t> crew{234, 5, 6, 7, 8};
  EXPECT_EQ(story::crew_seats(crew, 3), (std::vector<std::uint16_t>{234, 5, 6}));
  // A crew of two gives two seats, not three padded ones.
  EXPECT_EQ(story::crew_seats(std::span(crew).first(2), 3), (std::vector<std::uint16_t>{234, 5}));
}

}  // namespace
}  // namespace story_select_test
