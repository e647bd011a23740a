// Lesson progress of the story: the live block as a user's record keeps it.
#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

records::SchoolProgress Story::school_progress() const {
  records::SchoolProgress out = school;
  for (std::size_t i = 0; i < records::kLessons; ++i) {
    const bool passed = ((school_completed >> i) & 1u) != 0;
    out.lessons[i] = static_cast<std::uint8_t>((out.lessons[i] & ~8u) | (passed ? 8u : 0u));
  }
  return out;
}

}  // namespace kovo_sim::career::story
