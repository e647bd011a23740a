// Careers in the story's ten slots, the running crew, sixth men of disc teams, and what a created
// baller wears and which moves he holds.
#include <algorithm>

#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story {

bool Story::start_career(std::size_t slot, std::uint16_t baller) {
  if (slot >= kCareerSlots) return false;
  // The running career lives in the Story's own fields and its slot's copy can lag behind, so it
  // is written back before being replaced. If `slot` is the running one, the fresh career then
  // overwrites that copy.
  if (active_career) careers[*active_career] = career();
  Career fresh;
  fresh.crew = {baller};
  careers[slot] = fresh;
  set_career(std::move(fresh));
  active_career = static_cast<std::uint8_t>(slot);
  return true;
}

bool Story::switch_career(std::size_t slot) {
  if (slot >= kCareerSlots || !careers[slot]) return false;
  // Storing first means switching to the running slot itself reloads its current state.
  if (active_career) careers[*active_career] = career();
  set_career(*careers[slot]);
  active_career = static_cast<std::uint8_t>(slot);
  return true;
}

std::optional<Career> Story::career_at(std::size_t slot) const {
  if (slot >= kCareerSlots) return std::nullopt;
  // The stored copy may be out of date for the running slot, so the live state is returned
  // instead.
  if (active_career == slot) return career();
  return careers[slot];
}

std::optional<Story::Standing> Story::career_standing(std::size_t slot) const {
  const auto c = career_at(slot);
  if (!c) return std::nullopt;
  return Standing{career_points(*c), career_complete(*c)};
}

// Position 0, the career's own baller, can't be replaced. A position past the end appends without
// leaving a gap: with a crew of one, position 4 puts the player at index 1.
bool Story::update_team(std::size_t position, std::uint16_t player) {
  if (position < 1 || position > 4 || crew.empty()) return false;
  if (std::find(crew.begin(), crew.end(), player) != crew.end()) return false;
  if (position < crew.size()) {
    crew[position] = player;
  } else {
    crew.push_back(player);
  }
  return true;
}

// Indices 0 to 2 start and the rest sit on the bench. With crew 10 11 12 13 14, position 4 swaps
// to 10 11 14 13 12, while position 1 sends 11 to the back, giving 10 12 13 14 11. A crew of three
// has no bench, so nothing moves.
void Story::toggle_starter(std::size_t position) {
  if (position == 0 || position >= crew.size()) return;
  if (position == 3 || position == 4) {
    std::swap(crew[position], crew[2]);
  } else if ((position == 1 || position == 2) && crew.size() >= 4) {
    const std::uint16_t starter = crew[position];
    crew.erase(crew.begin() + static_cast<std::ptrdiff_t>(position));
    crew.push_back(starter);
  }
}

void Story::join_team(std::uint16_t team, std::uint16_t player) {
  // Dropping both matches keeps one sixth man per team and one team per player.
  std::erase_if(sixth_men, [&](const SixthMan& m) { return m.team == team || m.player == player; });
  sixth_men.push_back(SixthMan{team, player});
  std::stable_sort(sixth_men.begin(), sixth_men.end(), [](const SixthMan& a, const SixthMan& b) {
    return a.team != b.team ? a.team < b.team : a.player < b.player;
  });
}

void Story::leave_team(std::uint16_t player) {
  std::erase_if(sixth_men, [&](const SixthMan& m) { return m.player == player; });
}

std::optional<std::uint16_t> Story::sixth_man(std::uint16_t team) const {
  for (const SixthMan& m : sixth_men) {
    if (m.team == team) return m.player;
  }
  return std::nullopt;
}

std::uint8_t CreatedBaller::outfit_row() const {
  const auto& row = kOutfits[std::min<std::uint8_t>(build, 5)];
  const auto at = std::find(row.begin(), row.end(), clothing);
  return at == row.end() ? 0 : static_cast<std::uint8_t>(at - row.begin());
}

// Uses the bit layout that cab's cost functions test: row 3 in variant 1 sets bit 3 of word 0 and
// bit 10 of word 1. Clothing above 53 leaves both outfit words at 0.
cab::Wardrobe CreatedBaller::worn_wardrobe() const {
  cab::Wardrobe w{};
  if (clothing <= 53) {
    const std::uint32_t row = outfit_row();
    w[0] = 1u << row;
    w[1] = 1u << (std::min<std::uint32_t>(clothing_variant, 2) + 3 * row);
  }
  w[2] = 1u << cab::shoe_row(shoes);
  return w;
}

bool CreatedBaller::assign_in_slot(std::size_t list, std::size_t position, std::uint8_t move) {
  if (list > 2 || position >= kMoveListSizes[list] || move == kEmptyMove) return false;
  std::vector<std::uint8_t>& moves = list == 0 ? layups : list == 1 ? dunks : tricks;
  if (std::find(moves.begin(), moves.end(), move) != moves.end()) return false;
  // Pads a short list with empty entries so that `position` exists before it is written.
  if (moves.size() < kMoveListSizes[list]) moves.resize(kMoveListSizes[list], kEmptyMove);
  moves[position] = move;
  // The move is remembered here once, so it stays owned after another move takes its position.
  if (std::find(unlocked_moves.begin(), unlocked_moves.end(), move) == unlocked_moves.end()) {
    unlocked_moves.push_back(move);
  }
  return true;
}

bool CreatedBaller::owns(std::uint8_t move) const {
  for (const auto* list : {&unlocked_moves, &layups, &dunks, &tricks}) {
    if (std::find(list->begin(), list->end(), move) != list->end()) return true;
  }
  return false;
}

}  // namespace kovo_sim::career::story
