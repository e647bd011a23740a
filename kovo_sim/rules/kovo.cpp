/*
 * Classifies a scored basket for the points table, the box score and the trick score; an
 * out-of-range kind raises a panic in these queries instead of falling into a default case.
 */
#include "kovo_sim/rules/kovo.hpp"

#include <algorithm>

#include "base/panic.hpp"

#include <fmt/format.h>

namespace kovo_sim::rules::kovo {

namespace {

void check_kind(const Basket& b) {
  if (b.kind > Basket::kAlleyOop)
    throw kovo_base::Panic(fmt::format("basket kind {} out of range (0..5)", b.kind));
}

}  // namespace

bool Basket::is_brevanto() const {
  check_kind(*this);
  return kind <= kLongBrevanto;
}

bool Basket::is_long() const {
  check_kind(*this);
  return kind == kLongBrevanto || (kind == kJumper && flag_set());
}

bool Basket::is_dunk_like() const {
  check_kind(*this);
  return kind == kDunk || kind == kAlleyOop || (is_brevanto() && flag_set());
}

std::uint8_t Basket::column() const {
  // Tested before the long check, so a long special move finished as a dunk (kind 1, flag set)
  // takes column 0, not 2.
  if (is_dunk_like()) return 0;
  return is_long() ? 2 : 1;
}

std::uint8_t Basket::points_level() const { return is_brevanto() ? std::min<std::uint8_t>(level, 2) : 0; }

std::uint8_t Basket::stats_kind() const {
  check_kind(*this);
  switch (kind) {
    case kJumper:
      return 2;
    case kDunk:
      return 4;
    case kLayup:
      return 5;
    case kAlleyOop:
      return flag_set() ? 4 : 3;
    // Only kinds 0 and 1 get here, since the check above stops anything past 5.
    default:
      return flag_set() ? 4 : 2;
  }
}

std::int32_t Basket::trick_points() const {
  check_kind(*this);
  switch (kind) {
    case kJumper:
      return flag_set() ? 750 : 250;
    case kDunk:
      return flag_set() ? 5000 : 1500;
    case kLayup:
      return 1000;
    case kAlleyOop:
      return 3000;
    default:
      return level >= 2 ? 50000 : 25000;
  }
}

}  // namespace kovo_sim::rules::kovo
