/*
 * Copies the running career out and moves one in through the CareerFields base alone, leaving
 * shared progress untouched.
 */
#include "kovo_sim/career/story.hpp"

#include <utility>

namespace kovo_sim::career::story {

Career Story::career() const {
  Career c;
  static_cast<CareerFields&>(c) = static_cast<const CareerFields&>(*this);
  return c;
}

void Story::set_career(Career c) {
  static_cast<CareerFields&>(*this) = std::move(static_cast<CareerFields&>(c));
}

}  // namespace kovo_sim::career::story
