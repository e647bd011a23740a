/*
 * Edits a match's target and head start away from the live rules, then draws that edit as a list
 * of pieces. `make` builds the edit from the rules and `RulesDialog::key` changes it frame by
 * frame. When `key` answers true, the free `keys` writes the edit to the set-up and asks for the
 * Loading screen. `pieces` leaves the dialog untouched and reads its `row`, `edit` and `frames`,
 * so it shows what the last `key` left.
 */
#include "kovo_game/match/pause/rematch_rules.hpp"

#include <array>
#include <bit>
#include <string>
#include <utility>

#include "kovo_game/look/card.hpp"
#include "kovo_game/look/rows.hpp"

#include <fmt/format.h>

namespace kovo_game::rematch_rules {

namespace {

constexpr std::uint32_t kHighlight = 0xFF00ACFB;  // (251, 172, 0)
constexpr std::uint32_t kPlain = 0xFFF0D8D4;      // (212, 216, 240)
constexpr std::size_t kFont = 2;
constexpr std::string_view kTexts = "common_gm.txt";

// Entries of the game's "common_gm.txt", counted from 0.
constexpr std::size_t kAccept = 9, kTarget = 12, kSpot = 13, kSpotUnit = 14, kTargetUnit = 15, kLevel1 = 18,
                      kLevel2 = 19;

// A missing file or an index past its end gives an empty string, so callers can format the result
// without checking.
std::string entry(const boards::Gm& gm, std::size_t n) {
  const auto file = gm.texts.find(std::string(kTexts));
  if (file == gm.texts.end() || n >= file->second.size()) return {};
  return file->second[n];
}

look::Piece plain(const boards::Gm& gm, look::Rect rect, engine::Color colour) {
  look::Piece p;
  p.rect = rect;
  p.image = gm.white;
  p.tint = colour;
  return p;
}

}  // namespace

Keys keys_of(const menu::MenuInput& input) {
  static constexpr std::array<engine::GamepadButton, 1> kConfirmPad{engine::GamepadButton::South};
  return {input.up(), input.down(), input.left(), input.right(),
          input.any(menu::keys::kConfirm, kConfirmPad)};
}

RulesDialog RulesDialog::make(const kovo_sim::rules::Rules& rules) {
  RulesDialog d;
  d.edit = myrules::Edit::from_rules(rules);
  d.edit.fine_steps = true;
  return d;
}

bool RulesDialog::key(const Keys& keys) {
  // The counter advances on every call, with or without a press, because `pieces` also hands it to
  // the accept row as its frame count.
  if (frames++ == 0) return false;
  if (keys.up) {
    // Adding 2 modulo 3 steps back without taking an unsigned row below zero: row 0 goes to 2, row
    // 2 to 1.
    row = (row + 2) % 3;
  } else if (keys.down) {
    row = (row + 1) % 3;
  } else if (keys.left) {
    // The edit counts its rows from 1, so row 0 is passed as 1 and row 1 as 2. The accept row has
    // no value to step.
    if (row < 2) edit.left(static_cast<std::uint32_t>(row + 1));
  } else if (keys.right) {
    if (row < 2) edit.right(static_cast<std::uint32_t>(row + 1));
  } else if (keys.confirm) {
    return row == 2;
  }
  return false;
}

void keys(RematchRules& rules, setup::MatchSetup& setup, game::Rematch& rematch,
          engine::NextState<Screen>& next, const Keys& keys) {
  if (!rules.dialog || !rules.dialog->key(keys)) return;
  // The edit lives inside the dialog, so it must be applied before the reset destroys it.
  rules.dialog->edit.apply(setup.rules);
  rules.dialog.reset();
  rematch.rematch = true;
  next.set(Screen::Loading);
}

std::vector<look::Piece> pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                engine::Assets<engine::Image>& images, boards::Panels& panels,
                                const RulesDialog& dialog, std::string_view left_side,
                                std::string_view right_side) {
  std::vector<look::Piece> out;
  // Half the font's text height, taken off each y below; a height of 24 puts the text given at 163
  // at 151. Without the font, 10 stands in.
  const float h =
      look.fonts.size() > kFont ? static_cast<float>(look.fonts[kFont].text_height) / 2.0f : 10.0f;
  const auto text = [&](std::string_view t, float x, float y, std::uint32_t colour, std::uint8_t align) {
    if (auto p = labels.text(look, images, kFont, t, x, y - h, colour, std::nullopt, align))
      out.push_back(std::move(*p));
  };
  const myrules::Edit& e = dialog.edit;

  out.push_back(
      plain(gm, {0, 0, 640, 480}, engine::Color::srgba(0, 0, 0, std::bit_cast<float>(kDarkeningBits))));
  // This rectangle is x, y, width and height, so the panel ends at 565, 350. The `look::Rect`
  // values around it are left, top, right and bottom.
  out.push_back(panels.get_inked({75, 130, 490, 220}, 255, boards::kCommonInk, gm, images));
  const engine::Color rule = engine::Color::srgb(0x42 / 255.0f, 0x4A / 255.0f, 0x9C / 255.0f);
  for (const look::Rect r : {look::Rect{85, 188, 556, 190}, look::Rect{85, 275, 556, 277},
                             look::Rect{262, 238, 531, 240}, look::Rect{395, 200, 398, 265}}) {
    out.push_back(plain(gm, r, rule));
  }

  const std::uint32_t target_colour = dialog.row == 0 ? kHighlight : kPlain;
  text(entry(gm, kTarget), 110, 163, target_colour, 0);
  std::string target;
  switch (e.kind()) {
    case myrules::Kind::Points:
      target = fmt::format("{} {}", e.play_to, entry(gm, kTargetUnit));
      break;
    case myrules::Kind::TrickPoints:
      target = fmt::format("{} {}", card::thousands(e.trick_target), entry(gm, kTargetUnit));
      break;
    case myrules::Kind::Meter:
      target = entry(gm, e.level_two ? kLevel2 : kLevel1);
      break;
  }
  text(target, 365, 163, target_colour, 1);

  const std::uint32_t spot_colour = dialog.row == 1 ? kHighlight : kPlain;
  text(entry(gm, kSpot), 110, 240, spot_colour, 0);
  text(left_side, 388, 226, kPlain, 2);
  text(right_side, 406, 226, kPlain, 0);
  const std::string unit = entry(gm, kSpotUnit);
  // One side holds the whole head start and the other shows 0. With `spot_home` set and a head
  // start of 5, the left column reads 0 and the right one 5.
  const auto value = [&](bool holds) {
    return fmt::format("{} {}", card::thousands(holds ? e.head_start() : 0), unit);
  };
  text(value(!e.spot_home), 388, 253, spot_colour, 2);
  text(value(e.spot_home), 406, 253, spot_colour, 0);

  // Stars are gathered apart and appended last, which places them after the texts in the list.
  std::vector<look::Piece> stars;
  const look::RowSpot spot{{320.0f, 305.0f - h}, kFont, 0, 1};
  look::screen_row(out, stars, labels, look, images, spot, entry(gm, kAccept), dialog.row == 2, true,
                   dialog.frames);
  out.insert(out.end(), std::make_move_iterator(stars.begin()), std::make_move_iterator(stars.end()));
  return out;
}

}  // namespace kovo_game::rematch_rules
