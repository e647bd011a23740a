// The house-rules dialog before an offline rematch: the players may change the target and the
// head start of the match they just played, then accept; there is no cancel. While a dialog is
// open it owns the screen: the pause hands it every frame and the end menu keeps its rows away.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/pages/play/myrules.hpp"

namespace kovo_game::rematch_rules {

// The presses of one frame the dialog reads: the four directions and a confirm (Enter, Space, J
// or a pad's South button; Start does not confirm here).
struct Keys {
  bool up = false;
  bool down = false;
  bool left = false;
  bool right = false;
  bool confirm = false;
};

// The dialog's presses of a frame from the menu input.
[[nodiscard]] Keys keys_of(const menu::MenuInput& input);

struct RulesDialog {
  std::size_t row = 2;       // 0 the target, 1 the head start, 2 accept
  std::uint64_t frames = 0;  // frames handled since the dialog opened
  myrules::Edit edit;

  // The dialog over a match's rules, its cursor on accept and its head starts in fine steps.
  [[nodiscard]] static RulesDialog make(const kovo_sim::rules::Rules& rules);

  // One frame: the first of up, down, left, right and confirm that was pressed acts. The frame
  // that opened the dialog is not seen. Answers whether the rules were accepted.
  [[nodiscard]] bool key(const Keys& keys);
};

// The engine resource; none: no dialog.
struct RematchRules {
  std::optional<RulesDialog> dialog;
};

// The pause's frame while a dialog is open: its keys, and on acceptance the edit written into the
// set-up's rules, the dialog closed, the rematch flagged and the match loaded again.
void keys(RematchRules& rules, setup::MatchSetup& setup, game::Rematch& rematch,
          engine::NextState<Screen>& next, const Keys& keys);

// The dialog's pieces over a darkened screen: the panel, its rules, the target and head-start rows
// with the two sides' columns (`left_side` the away side's label, `right_side` the home side's),
// and the accept row. Texts are entries of the game text file "common_gm.txt".
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm,
                                              look::Labels& labels, engine::Assets<engine::Image>& images,
                                              boards::Panels& panels, const RulesDialog& dialog,
                                              std::string_view left_side, std::string_view right_side);

// The darkening's opacity, 1 - (1 - 0.66)^2.2 as a float.
inline constexpr std::uint32_t kDarkeningBits = 0x3F682654;

}  // namespace kovo_game::rematch_rules
