// The hook-ups board: what a match earned (a court, a team, players, boss moves, jerseys, reward
// and progress points, the career's reputation news), as the entries of its pages, and the band
// of the screen such a page may fill.
//
// Ordinary matches and league games take their captions from the game locale's
// "pickuprewards.txt" (ids 0x5B00..), career events from "bealegendrewards2.txt" (0x5D00..).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovo_assets/art/font.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/match/boards/post_game.hpp"

namespace kovo_game::boards {

inline constexpr std::uint32_t kItemColour = 0xFF00ACFB;     // the entries' texts
inline constexpr std::uint32_t kCaptionColour = 0xFFBBDCDC;  // their captions, and the points' words

// The credit line of the court-10 entry.
inline constexpr std::string_view kCourtTenCredit = "Ilmar Vass: \"Tova Rensk\"";

// The player a reward card stands for: a card of kind 0 (values 0..8), 1 (0..25) or 3 (0..24)
// whose value is not negative; none for any other.
[[nodiscard]] std::optional<std::uint16_t> card_player(const kovo_assets::db::Card& card);

// A player's name on the boards: the first and second name joined by `between`, the first alone
// when the second is blank; empty for an id past the player table.
[[nodiscard]] std::string player_name(std::span<const kovo_assets::db::Player> players, std::size_t id,
                                      std::string_view between = " ");

// The entries of the hook-ups list of a match, in their fixed order; a lesson (mode 3) has none.
[[nodiscard]] std::vector<Item> hookups(const Report& report, const setup::Disc& disc, const Gm& gm);

// The band a hook-ups page of layout screen `screen` may fill: its centre line and its height,
// from the title's lines (in font 2) and elements 100 and 101 of the screen. The room is
// negative when `gm` has no such screen.
struct Room {
  float centre = 0.0f;
  float room = 0.0f;
  friend bool operator==(const Room&, const Room&) = default;
};
[[nodiscard]] Room hookups_room(std::span<const kovo_assets::font::Font> fonts, const Gm& gm,
                                std::int32_t screen);

}  // namespace kovo_game::boards
