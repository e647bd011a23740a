// The lesson rules' instruction pages and headings around the hoop.
#include <vector>

#include "kovo_sim/career/school.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::career::school {
namespace lesson_rules_test {
namespace {

TEST(LessonPages, EachLessonAsksForItsPageUntilSeen) {
  struct Case {
    std::size_t lesson;
    std::optional<std::uint8_t> page;
    std::uint8_t seen_bit;
  };
  // Lessons can share a page and its seen bit, as 1 and 2 do. Lesson 14 has page 30 although 6 and
  // 20, on either side of it, share page 29.
  const std::vector<Case> cases{{3, 26, 0}, {1, 27, 1}, {2, 27, 1}, {6, 29, 3}, {20, 29, 3}, {14, 30, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(page_due(c.lesson, 0), c.page) << c.lesson;
    // Every bit but the lesson's own is set (0xFD for bit 1), so the page is still due: other
    // pages being seen must not hide it.
    EXPECT_EQ(page_due(c.lesson, static_cast<std::uint8_t>(~(1u << c.seen_bit))), c.page) << c.lesson;
    EXPECT_EQ(page_due(c.lesson, static_cast<std::uint8_t>(1u << c.seen_bit)), std::nullopt) << c.lesson;
  }
  for (const std::size_t lesson : {0, 4, 5, 7, 13, 21, 25, 26, 1000})
    EXPECT_EQ(page_due(lesson, 0), std::nullopt);
}

TEST(LessonHeadings, HeadingsTurnInTenBitStepsFromTheHoop) {
  EXPECT_EQ(hoop_heading(0.0f, 10.0f, 0.0f, 0.0f), 0u);     // straight along z
  EXPECT_EQ(hoop_heading(10.0f, 0.0f, 0.0f, 0.0f), 256u);   // a quarter turn
  EXPECT_EQ(hoop_heading(-10.0f, 0.0f, 0.0f, 0.0f), 769u);  // -255.5 cut to -255, masked
  EXPECT_EQ(hoop_heading(0.0f, -10.0f, 0.0f, 0.0f), 512u);
  EXPECT_EQ(hoop_heading(30.0f, 5.0f, 20.0f, 5.0f), 256u);  // measured from the hoop's point
  // A player exactly on the hoop's point has no direction and gets heading 0.
  EXPECT_EQ(hoop_heading(0.0f, 0.0f, 0.0f, 0.0f), 0u);
}

TEST(LessonHeadings, NearMeansAtMostEightyFiveStepsAlongTheShorterArc) {
  struct Case {
    std::uint32_t holder, person;
    bool near;
  };
  // The rows test both sides of the limit, also across the wrap: from 1000 to 61 is 24 + 61 = 85
  // steps, near, and 62 is one too many.
  const std::vector<Case> cases{
      {100, 185, true}, {100, 186, false}, {100, 15, true}, {100, 14, false},
      {1000, 61, true}, {1000, 62, false}, {20, 959, true}, {20, 958, false},
      {0, 512, false},  {5, 5, true},      {1023, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(headings_near(c.holder, c.person), c.near) << c.holder << " " << c.person;
}

}  // namespace
}  // namespace lesson_rules_test
}  // namespace kovo_sim::career::school
