// What a created baller costs in development points, and saving him.
//
// While the player edits, prices pile up in the edit state and the page shows what is left; nothing
// is taken from the story until commit. Prices are unsigned 32-bit; totals and what is left are
// signed 64-bit, so a total may go negative, and a negative remainder is never committed.
//
//   body      height row price (0, 200, 300, 400) + build price (0, 400, 200, 300, 0, 200)
//   skill     raising level L costs 100 x (L + 1); a level's charge is the sum of the raises to it
//   outfit    cab::outfit_cost of the worn row (ids above 53 are free and never owned)
//   shoes     cab::shoe_cost of the worn shoes
//
// A baller may spend Story::points_for(234 + slot), or the edit's fixed budget when it has one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/ecs/system.hpp"
#include "kovo_game/pages/baller/editing.hpp"

#include <tl/expected.hpp>

namespace kovo_game::ballers {

inline constexpr std::array<std::uint32_t, 6> kBuildPrices{0, 400, 200, 300, 0, 200};
// The price of raising a skill from level L = 0..5.
inline constexpr std::array<std::uint32_t, 6> kRaisePrices{100, 200, 300, 400, 500, 600};
// What a skill at level 0..6 has cost in all.
inline constexpr std::array<std::uint32_t, 7> kSkillCharges{0, 100, 300, 600, 1000, 1500, 2100};
inline constexpr std::uint8_t kLastPricedOutfit = 53;
inline constexpr std::string_view kCannotAfford =
    "You do not have enough development points to unlock this item.";

// The body price: his height row's price and his build's.
[[nodiscard]] std::uint32_t price(const CreatedBaller& baller);
// Per skill (Shots, Dunks, Power, Blocks, Steals, Handles, Rebounds): (true, the price of its next
// level), or (false, 0) at level 6.
[[nodiscard]] std::array<std::pair<bool, std::uint32_t>, 7> skill_prices(const CreatedBaller& baller);
// What a premade baller is worth: his skill charges, body price and outfit (no trade-in). Shoes are
// not charged.
[[nodiscard]] std::int64_t preset_charges(const CreatedBaller& baller);
// The worn outfit's price under the edit's trade-in (0 for an id above 53), and the shoes'.
[[nodiscard]] std::int64_t outfit_cost(const Editing& editing, const CreatedBaller& baller);
[[nodiscard]] std::int64_t shoe_cost(const CreatedBaller& baller);

// The wizard's "Item" figure of row kind 0 (body), 4 (clothes) or 5 (skills spent); 0 otherwise.
[[nodiscard]] std::int64_t item_price(const Editing& editing, std::uint8_t kind);
// The editor's price of section 0 (clothes), 1 (shoes) or 4 (skills spent); 0 otherwise.
[[nodiscard]] std::int64_t edit_price(const Editing& editing, std::uint8_t section);
// What is left after everything chosen in the edit; negative when more was chosen than he can pay.
[[nodiscard]] std::int64_t points_left(const Editing& editing, const Story& story);

// Buys the viewed item of editor section 0 (clothes) or 1 (shoes) into the edited wardrobe, adding
// its price to items_spent: the price, or none when there is nothing to pay for.
std::optional<std::uint32_t> edit_buy(Editing& editing, std::uint8_t section);

// Saves the edited baller into the story: refused with kCannotAfford (nothing changes) when the
// edit costs more than is left. Otherwise settles his points so that exactly what was left stays
// spendable, replaces every stored baller of his slot, and hands him to apply_commit.
tl::expected<void, std::string> commit(Editing& editing, Story& story);

// The engine system that writes a committed baller into his roster record 234 + slot, when the
// table holds it; the committed copy is dropped either way.
void apply_commit(engine::ResMut<Editing> editing, engine::OptResMut<setup::Disc> disc);

}  // namespace kovo_game::ballers
