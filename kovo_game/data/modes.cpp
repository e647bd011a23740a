/*
 * Turns a mode number into rule fields and back: applying modes 0 to 7 and then recognising the
 * result gives the same number, so a change to one switch needs its match in the other function's
 * tests.
 */
#include "kovo_game/data/modes.hpp"

#include "kovo_matchdata/match/match.hpp"

namespace kovo_game {

using kovo_sim::rules::Rules;

namespace {
// These values are also the indices of kModeNames and the literals mode_of returns, so all three
// must stay in step.
constexpr std::size_t kModeTrick = 1, kModeDunks = 2, kModeNoBrevantos = 3, kModeLeague = 4, kModeOld = 5,
                      MODE_BREVANTO = 6, MODE_BACK = 7;
}  // namespace

Rules with_mode(Rules rules, std::size_t mode) {
  // Normal's values go in first, so nothing of an earlier mode lingers and each case sets just its
  // differences; 0 or a number above 7 stays Normal.
  rules.goal = 0;
  rules.goal_detail = 0;
  rules.target = 21;
  rules.margin = 2;
  rules.game_flags = {0, 1, 1, 1};
  rules.game_mode = 0;
  // Keeps the upper 24 bits: 0x0201 becomes 0x0200.
  rules.setup_word &= ~std::uint32_t{0xFF};  // unlimited turbo
  switch (mode) {
    case kModeTrick:
      rules.goal = 1;
      rules.target = 100000;
      break;
    case kModeDunks:
      rules.game_flags[0] = 1;
      break;
    case kModeNoBrevantos:
      rules.game_flags[3] = 0;
      break;
    case kModeLeague:
      rules.game_mode = 1;
      break;
    case kModeOld:
      rules.game_mode = 2;
      break;
    case MODE_BREVANTO:
      rules.goal = 2;
      rules.goal_detail = 1;
      break;
    case MODE_BACK:
      rules.game_flags[1] = 0;
      rules.game_flags[2] = 0;
      break;
    default:
      break;
  }
  return rules;
}

Rules default_rules() { return kovo_matchdata::match::normal_rules(); }

std::uint32_t mode_of(const Rules& rules) {
  const bool dunks = rules.game_flags[0] != 0, b = rules.game_flags[1] != 0,
             brevantos = rules.game_flags[3] != 0;
  const std::uint8_t goal = rules.goal, scoring = rules.game_mode;
  const bool plain = !dunks && brevantos && scoring == 0;
  // Target, margin, level and game_flags[2] are not compared, so Normal with a target of 11 still
  // gives 0.
  if (goal == 0 && plain && !b) return 7;
  if (goal == 2 && plain && b) return 6;
  if (goal == 0 && !dunks && b && brevantos && scoring == 2) return 5;
  if (goal == 0 && !dunks && b && brevantos && scoring == 1) return 4;
  if (goal == 0 && !dunks && b && !brevantos && scoring == 0) return 3;
  if (goal == 0 && dunks && b && brevantos && scoring == 0) return 2;
  if (goal == 1 && plain && b) return 1;
  // Mixtures land here too, such as dunks-only with league scoring.
  return 0;
}

}  // namespace kovo_game
