#include "kovo_game/data/modes.hpp"

#include "kovo_net/match.hpp"

namespace kovo_game {

using kovo_sim::rules::Rules;

namespace {
constexpr std::size_t kModeTrick = 1, kModeDunks = 2, kModeNoBrevantos = 3, kModeLeague = 4, kModeOld = 5,
                      MODE_BREVANTO = 6, MODE_BACK = 7;
}  // namespace

Rules with_mode(Rules rules, std::size_t mode) {
  rules.goal = 0;
  rules.goal_detail = 0;
  rules.target = 21;
  rules.margin = 2;
  rules.game_flags = {0, 1, 1, 1};
  rules.game_mode = 0;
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

Rules default_rules() { return kovo_net::match::normal_rules(); }

}  // namespace kovo_game
