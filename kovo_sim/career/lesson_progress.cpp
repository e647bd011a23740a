// Lesson progress of the story: the live block, who it belongs to, starts, passes and fails, and
// the reward for completing every lesson.
#include <limits>

#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

namespace {

constexpr std::uint32_t kAllLessons = (1u << records::kLessons) - 1;
constexpr std::uint8_t kPassed = 8;
constexpr std::uint8_t kFailed = 4;
constexpr std::uint32_t kCompletionPoints = 1000;
constexpr std::uint8_t kAllLessonsMilestone = 10;
constexpr std::uint8_t kNoFailMilestone = 11;

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t sum = a + b;
  return sum < a ? std::numeric_limits<std::uint32_t>::max() : sum;
}

}  // namespace

std::uint8_t pages_seen(const records::SchoolProgress& block) {
  std::uint8_t seen = 0;
  for (std::size_t k = 0; k < block.pages.size() && k < 8; ++k) {
    if ((block.pages[k] & 8u) != 0) seen = static_cast<std::uint8_t>(seen | (1u << k));
  }
  return seen;
}

records::SchoolProgress Story::school_progress() const {
  records::SchoolProgress out = school;
  for (std::size_t i = 0; i < records::kLessons; ++i) {
    const bool passed = ((school_completed >> i) & 1u) != 0;
    out.lessons[i] = static_cast<std::uint8_t>((out.lessons[i] & ~8u) | (passed ? 8u : 0u));
  }
  return out;
}

void Story::sync_school_user() {
  if (!school_user) return;
  if (const auto i = records.user(*school_user)) records.users[*i].school = school_progress();
}

bool Story::select_school_user(std::optional<std::size_t> user) {
  if (user && *user >= records.users.size()) return false;
  sync_school_user();
  if (!school_user_selected) {
    guest_school = GuestSchool{school_completed, school_failed};
    if ((school_completed & kAllLessons) == kAllLessons) school_trophy = true;
  }
  if (user) {
    school = records.users[*user].school;
    school_user = records.users[*user].name;
  } else {
    school = records::SchoolProgress{};
    school_user.reset();
  }
  school_user_selected = true;
  school_completed = school.completed();
  school_failed = school.failed();
  return true;
}

bool Story::start_school_lesson(std::size_t lesson) {
  if (lesson >= records::kLessons) return false;
  school.attempts[lesson] += 1;  // wraps
  sync_school_user();
  return true;
}

bool Story::finish_school_lesson(std::size_t lesson, bool passed) {
  if (lesson >= records::kLessons) return false;
  // The guest's lesson block is not saved, only its completion bits and failed flag; a loaded
  // story's block starts blank. The console recomputed both from that blank block after the next
  // lesson and so forgot every lesson the guest had passed before; we keep the saved bits by
  // working on the block as school_progress shows it and never clearing the failed flag.
  school = school_progress();
  std::uint8_t& state = school.lessons[lesson];
  if ((state & kPassed) == 0) state = passed ? static_cast<std::uint8_t>(state | kPassed) : kFailed;
  school_completed = school.completed();
  school_failed = school_failed || school.failed();
  sync_school_user();
  return true;
}

std::vector<Notice> Story::school_completion_rewards() {
  if (!school_user_selected || school.reward_open == 0) return {};
  if ((school_completed & kAllLessons) != kAllLessons || (school.payouts & 1u) != 0) return {};
  reward_points = saturating_add(reward_points, kCompletionPoints);
  std::vector<Notice> notices{notice::RewardPoints{kCompletionPoints}};
  if ((milestones & (1u << kAllLessonsMilestone)) == 0) {
    milestones |= 1u << kAllLessonsMilestone;
    notices.emplace_back(notice::Milestone{kAllLessonsMilestone});
  }
  if (!school.failed() && (milestones & (1u << kNoFailMilestone)) == 0) {
    milestones |= 1u << kNoFailMilestone;
    notices.emplace_back(notice::Milestone{kNoFailMilestone});
  }
  school_trophy = true;
  school.payouts |= 1u;
  sync_school_user();
  return notices;
}

}  // namespace kovo_sim::career::story
