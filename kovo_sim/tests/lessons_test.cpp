// Lesson progress in the story: starts, passes and fails, lessons users and the completion reward.
#include <vector>

#include "kovo_sim/career/story.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::story {
namespace lessons_test {
namespace {

using Notices = std::vector<Notice>;

// Goes through `finish_school_lesson` so that the lesson bytes and `school_completed` change
// together, as they would in play.
void pass_all(Story& s) {
  for (std::size_t l = 0; l < records::kLessons; ++l) s.finish_school_lesson(l, true);
}

TEST(Lessons, AFailIsFourUntilPassedAndAPassNeverChanges) {
  Story s;
  EXPECT_TRUE(s.finish_school_lesson(4, false));
  EXPECT_TRUE(s.finish_school_lesson(4, false));
  // In a lesson's byte 4 marks a fail and 8 a pass. A pass after a fail keeps both, 4 | 8 = 12,
  // while a pass without a fail gives 8.
  EXPECT_EQ(s.school.lessons[4], 4);
  EXPECT_TRUE(s.school_failed);
  EXPECT_EQ(s.school_completed, 0u);
  EXPECT_TRUE(s.finish_school_lesson(4, true));
  EXPECT_EQ(s.school.lessons[4], 12);
  EXPECT_EQ(s.school_completed, 1u << 4);
  // The call is accepted but changes nothing in the byte.
  EXPECT_TRUE(s.finish_school_lesson(4, false));
  EXPECT_EQ(s.school.lessons[4], 12);
  EXPECT_TRUE(s.school_failed);
}

TEST(Lessons, LessonsPastTwentyFiveAreRefused) {
  Story s;
  EXPECT_FALSE(s.start_school_lesson(26));
  EXPECT_FALSE(s.finish_school_lesson(26, true));
  // A refused start or finish leaves the whole story as it was, attempts included.
  EXPECT_EQ(s, Story{});
  EXPECT_TRUE(s.start_school_lesson(25));
  EXPECT_EQ(s.school.attempts[25], 1u);
  s.school.attempts[0] = 0xFFFFFFFF;
  s.start_school_lesson(0);
  EXPECT_EQ(s.school.attempts[0], 0u);  // wraps
}

// A loaded story holds the guest's completion bits and failed flag but a blank block.
TEST(Lessons, TheGuestKeepsLessonsPassedBeforeTheSaveWasLoaded) {
  Story s;
  s.school_completed = 0b11;
  s.school_failed = true;
  s.finish_school_lesson(5, true);
  EXPECT_EQ(s.school_completed, 0b100011u);
  EXPECT_TRUE(s.school_failed);
  // Finishing lesson 5 also wrote the loaded completion bits into the blank block, so lesson 0
  // reads as passed.
  EXPECT_EQ(s.school.lessons[0], 8);
}

TEST(Lessons, TheCompletionRewardIsPaidOnce) {
  Story s;
  pass_all(s);
  EXPECT_EQ(s.school_completion_rewards(), Notices{});  // no lessons user chosen since loading
  ASSERT_TRUE(s.records.add_user("Ann"));
  ASSERT_TRUE(s.select_school_user(0));
  EXPECT_TRUE(s.school_trophy);  // the guest had passed every lesson
  // The guest's passes do not count for Ann, who starts from her own blank block and has to pass
  // everything herself.
  pass_all(s);
  // Milestone 11 comes along because no lesson on Ann's record was ever failed.
  EXPECT_EQ(s.school_completion_rewards(),
            (Notices{notice::RewardPoints{1000}, notice::Milestone{10}, notice::Milestone{11}}));
  EXPECT_EQ(s.reward_points, 1000u);
  EXPECT_EQ(s.milestones, (1u << 10) | (1u << 11));
  EXPECT_EQ(s.records.users[0].school.payouts, 1u);
  EXPECT_EQ(s.school_completion_rewards(), Notices{});
  EXPECT_EQ(s.reward_points, 1000u);
}

TEST(Lessons, AFailureOnRecordGivesTheFirstMilestoneOnly) {
  Story s;
  // Choosing the guest counts as choosing a lessons user, without which no reward is paid.
  ASSERT_TRUE(s.select_school_user(std::nullopt));
  EXPECT_FALSE(s.school_trophy);
  // Lesson 7 ends at 12, not 8, and that kept fail withholds milestone 11.
  s.finish_school_lesson(7, false);
  pass_all(s);
  EXPECT_EQ(s.school_completion_rewards(), (Notices{notice::RewardPoints{1000}, notice::Milestone{10}}));
  EXPECT_TRUE(s.school_trophy);
  // A closed reward is never paid.
  Story closed;
  ASSERT_TRUE(closed.select_school_user(std::nullopt));
  closed.school.reward_open = 0;
  pass_all(closed);
  EXPECT_EQ(closed.school_completion_rewards(), Notices{});
}

TEST(Lessons, SwitchingUsersStoresTheOutgoingBlockFirst) {
  Story s;
  ASSERT_TRUE(s.records.add_user("Ann"));
  ASSERT_TRUE(s.records.add_user("Bo"));
  // Selecting Bo later rebuilds `school_completed` from his lesson bytes, so this 8 turns into bit
  // 3.
  s.records.users[1].school.lessons[3] = 8;
  s.school_completed = 1u << 9;
  EXPECT_FALSE(s.select_school_user(2));
  EXPECT_FALSE(s.school_user_selected);

  ASSERT_TRUE(s.select_school_user(0));
  EXPECT_EQ(s.guest_school, (GuestSchool{1u << 9, false}));
  EXPECT_EQ(s.school_completed, 0u);
  s.start_school_lesson(2);
  s.finish_school_lesson(2, true);
  EXPECT_EQ(s.records.users[0].school.attempts[2], 1u);
  EXPECT_EQ(s.records.users[0].school.lessons[2], 8);

  ASSERT_TRUE(s.select_school_user(1));
  EXPECT_EQ(s.school_user, "Bo");
  EXPECT_EQ(s.school_completed, 1u << 3);
  // A copy of Ann's record, to show that Bo's results do not reach the user who was switched out.
  const records::User ann = s.records.users[0];
  s.finish_school_lesson(6, false);
  EXPECT_EQ(s.records.users[1].school.lessons[6], 4);
  EXPECT_EQ(s.records.users[0], ann);
  EXPECT_EQ(s.guest_school, (GuestSchool{1u << 9, false}));

  ASSERT_TRUE(s.select_school_user(std::nullopt));
  // The guest returns to a blank block; the bits in `guest_school` are not loaded into it.
  EXPECT_EQ(s.school, records::SchoolProgress{});
  EXPECT_FALSE(s.school_user);
  EXPECT_TRUE(s.records.users[1].school.lessons[6] == 4);
}

TEST(Lessons, TheSeenPagesAreThePageBytesWithBitThree) {
  records::SchoolProgress block;
  EXPECT_EQ(pages_seen(block), 0);
  // Only bit 3 counts: 8, 12 and 255 have it, 7 does not. That leaves entries 0, 2, 4 and 6.
  block.pages = {8, 0, 12, 7, 8, 0, 255};
  EXPECT_EQ(pages_seen(block), 0b1010101);
}

}  // namespace
}  // namespace lessons_test
}  // namespace kovo_sim::career::story
