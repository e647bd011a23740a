/*
 * Decides whether a court is open by walking the card table in order until a court card maps to
 * it.
 */
#include "kovo_game/rewards.hpp"

#include <algorithm>

namespace kovo_game::rewards {

bool court_unlocked(const story::Story& story, std::span<const kovo_assets::db::Card> cards,
                    std::size_t court) {
  for (const auto& card : cards) {
    // The range check must precede the lookup, since column2 is signed and indexes COURT_OF_CARD;
    // value 2, for instance, stands for court 6.
    if (card.group != kCourtCard || card.column2 < 0 || card.column2 >= std::ssize(COURT_OF_CARD)) continue;
    if (COURT_OF_CARD[static_cast<std::size_t>(card.column2)] != court) continue;
    if (card.unlock == 0) return true;
    return std::find(story.owned_cards.begin(), story.owned_cards.end(),
                     static_cast<std::uint16_t>(card.id)) != story.owned_cards.end();
  }
  return true;
}

bool court_unlocked(const story::Story& story, const setup::Disc& disc, std::size_t court) {
  return court_unlocked(story, disc.cards, court);
}

}  // namespace kovo_game::rewards
