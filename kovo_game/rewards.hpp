// Rewards and unlocks: the rules that turn play and purchases into reward cards and open courts.
// Free functions over the story and the disc's reward-card table; only the in-memory story is
// ever changed here.
//
// Reward cards (the disc's card table), as these rules read them:
//   id       the card id; the story's owned cards hold these
//   group    the card's kind; 2 is a court card
//   column2  the kind's value; a court card's value 0..10 names its court through COURT_OF_CARD
//   unlock   the price in reward points; 0 is a free card
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/setup.hpp"
#include "kovo_game/story/save.hpp"

namespace kovo_game::rewards {

inline constexpr std::int16_t kCourtCard = 2;

// The court of a court card's value 0..10: values 2 and 6 are exchanged, the others stand for
// themselves.
inline constexpr std::array<std::uint16_t, 11> COURT_OF_CARD{0, 1, 6, 3, 4, 5, 2, 7, 8, 9, 10};

// Whether a court may be played: the first court card whose value (0..10) stands for it decides:
// free, or owned by the story. A court without such a card is always open.
[[nodiscard]] bool court_unlocked(const story::Story& story, std::span<const kovo_assets::db::Card> cards,
                                  std::size_t court);
[[nodiscard]] bool court_unlocked(const story::Story& story, const setup::Disc& disc, std::size_t court);

}  // namespace kovo_game::rewards
