/*
 * Prices a created baller's body, outfit, shoes and skills, and settles them against his
 * development points when the edit is saved. Purchases pile up in the edit state's running totals;
 * points_left subtracts those and the choices not yet paid for, so trying things on leaves the
 * story alone. commit turns that remainder into his credit, stores him in the story and leaves a
 * copy in to_apply. apply_commit then writes that copy into the roster table, so commit itself
 * needs no disc tables.
 */
#include "kovo_game/pages/baller/prices.hpp"

#include <algorithm>
#include <limits>

#include "kovo_game/data/setup.hpp"

namespace kovo_game::ballers {

namespace {

namespace cab = kovo_sim::career::cab;

std::uint16_t record_number(const CreatedBaller& baller) {
  return static_cast<std::uint16_t>(kFirstRecord + baller.slot);
}

// An outfit row has three colour bits in the wardrobe word, so a variant past 2 is read as 2 and
// cannot spill into the next row's bits.
std::uint32_t colour_of(const CreatedBaller& baller) {
  return std::min<std::uint32_t>(baller.clothing_variant, 2);
}

std::int64_t outfit_cost_with(const CreatedBaller& baller, bool trade_in, std::uint64_t trade_in_row) {
  if (baller.clothing > kLastPricedOutfit) return 0;
  // Rows past 8 are priced as row 8 by the cost itself; only the width is narrowed here.
  const auto previous = static_cast<std::uint32_t>(std::min<std::uint64_t>(trade_in_row, 8));
  return cab::outfit_cost(baller.outfit_row(), colour_of(baller), trade_in, previous, baller.wardrobe);
}

// The wardrobe's outfit words for the worn row and colour: replacing what was owned (a trade-in)
// or adding to it. The plain row-0 outfit in colour 0 stays owned under a replacement.
void own_worn_outfit(CreatedBaller& baller, bool replace) {
  const std::uint32_t row = baller.outfit_row();
  std::uint32_t rows = 1u << row;
  // Three bits per row: row 2 in colour 1 sets bit 7, so rows is 4 and colours 128; with replace
  // the stored words become 5 and 129.
  std::uint32_t colours = 1u << (3 * row + colour_of(baller));
  if (replace) {
    if (row != 0) {
      rows |= 1u;
      colours |= 1u;
    }
    baller.wardrobe[0] = rows;
    baller.wardrobe[1] = colours;
  } else {
    baller.wardrobe[0] |= rows;
    baller.wardrobe[1] |= colours;
  }
}

std::int64_t available_for(const Editing& editing, const Story& story, const CreatedBaller& baller) {
  return editing.budget ? std::int64_t{*editing.budget}
                        : std::int64_t{story.points_for(record_number(baller))};
}

}  // namespace

std::uint32_t price(const CreatedBaller& baller) {
  return kHeights[build_of(baller)][height_row(baller)].price + kBuildPrices[build_of(baller)];
}

std::array<std::pair<bool, std::uint32_t>, 7> skill_prices(const CreatedBaller& baller) {
  std::array<std::pair<bool, std::uint32_t>, 7> out{};
  for (std::size_t s = 0; s < out.size(); ++s) {
    const std::uint8_t level = skill_level(s, baller.skills[s]);
    out[s] = level < 6 ? std::pair{true, kRaisePrices[level]} : std::pair{false, std::uint32_t{0}};
  }
  return out;
}

std::int64_t preset_charges(const CreatedBaller& baller) {
  std::int64_t total = 0;
  for (std::size_t s = 0; s < baller.skills.size(); ++s)
    total += kSkillCharges[skill_level(s, baller.skills[s])];
  return total + price(baller) + outfit_cost_with(baller, false, 0);
}

std::int64_t outfit_cost(const Editing& editing, const CreatedBaller& baller) {
  return outfit_cost_with(baller, editing.trade_in, editing.trade_in_row);
}

std::int64_t shoe_cost(const CreatedBaller& baller) { return cab::shoe_cost(baller.shoes, baller.wardrobe); }

// These are the wizard's row kinds, not the sections of edit_price: 4 means clothes here but
// skills there, so the two numberings can't be swapped.
std::int64_t item_price(const Editing& editing, std::uint8_t kind) {
  if (!editing.baller) return 0;
  switch (kind) {
    case 0:
      return price(*editing.baller);
    case 4:
      return outfit_cost(editing, *editing.baller);
    case 5:
      return editing.skills_spent;
    default:
      return 0;
  }
}

std::int64_t edit_price(const Editing& editing, std::uint8_t section) {
  if (!editing.baller) return 0;
  switch (section) {
    case 0:
      return outfit_cost(editing, *editing.baller);
    case 1:
      return shoe_cost(*editing.baller);
    case 4:
      return editing.skills_spent;
    default:
      return 0;
  }
}

std::int64_t points_left(const Editing& editing, const Story& story) {
  const std::int64_t spent = editing.moves_spent + editing.skills_spent + editing.items_spent;
  if (!editing.baller) {
    const std::int64_t available = editing.budget ? *editing.budget : story.development_points;
    return available - spent;
  }
  const CreatedBaller& b = *editing.baller;
  // The body already paid for comes back off the body price. With 1000 available, body 400, paid
  // 200, outfit 150, free shoes and 100 spent, chosen is 350 and 550 is left.
  const std::int64_t chosen =
      std::int64_t{price(b)} - editing.paid_body + outfit_cost(editing, b) + shoe_cost(b);
  return available_for(editing, story, b) - chosen - spent;
}

std::optional<std::uint32_t> edit_buy(Editing& editing, std::uint8_t section) {
  if (!editing.baller) return std::nullopt;
  CreatedBaller& b = *editing.baller;
  if (section == 1) {
    // Priced before the ownership bit is set, because the cost is worked out from the wardrobe.
    const std::int64_t cost = shoe_cost(b);
    if (cost == 0) return std::nullopt;
    b.wardrobe[2] |= 1u << cab::shoe_row(b.shoes);
    editing.items_spent += cost;
    return static_cast<std::uint32_t>(cost);
  }
  if (section == 0) {
    if (b.clothing > kLastPricedOutfit) return std::nullopt;
    const std::int64_t cost = outfit_cost(editing, b);
    if (cost <= 0) return std::nullopt;
    own_worn_outfit(b, true);
    // From here on the outfit is priced as a trade-in against the row just bought, and commit
    // replaces the owned outfits instead of adding to them.
    editing.trade_in = true;
    editing.trade_in_row = b.outfit_row();
    editing.items_spent += cost;
    return static_cast<std::uint32_t>(cost);
  }
  return std::nullopt;
}

tl::expected<void, std::string> commit(Editing& editing, Story& story) {
  // Runs before anything is moved out or reset, so a refused edit stays as it was.
  if (points_left(editing, story) < 0) return tl::unexpected(std::string(kCannotAfford));
  if (!editing.baller) return {};
  CreatedBaller baller = std::move(*editing.baller);
  editing.baller.reset();

  const std::uint16_t id = record_number(baller);
  // Read before the budget is cleared and before the story is credited, since this figure depends
  // on them.
  const std::int64_t available = available_for(editing, story, baller);
  editing.budget.reset();

  const bool trade_in = std::exchange(editing.trade_in, false);
  // Must come before the wardrobe is marked below, because both item costs are worked out from it.
  // trade_in_row can still be used: the exchange cleared just the flag.
  const std::int64_t cost = outfit_cost_with(baller, trade_in, editing.trade_in_row) + shoe_cost(baller) +
                            editing.moves_spent + editing.skills_spent + editing.items_spent;
  editing.moves_spent = 0;
  editing.skills_spent = 0;
  editing.items_spent = 0;
  const std::int64_t body = price(baller);
  const std::int64_t paid = std::exchange(editing.paid_body, 0);

  if (baller.clothing <= kLastPricedOutfit) own_worn_outfit(baller, trade_in);
  baller.wardrobe[2] |= 1u << cab::shoe_row(baller.shoes);

  // His credit ends at exactly what was left: the pool goes into it first, then it is topped up or
  // spent down to the target.
  story.credit_baller(id, 0);
  const std::int64_t have = story.points_for(id);
  // The same sum as points_left, so the check at the top keeps it from being negative. With a
  // target of 550, a credit of 300 gains 250 and one of 700 loses 150.
  const std::int64_t target = available + paid - cost - body;
  if (target > have) {
    const std::int64_t most = std::numeric_limits<std::uint32_t>::max();
    story.credit_baller(id, static_cast<std::uint32_t>(std::min(target - have, most)));
  } else {
    story.spend_baller(id, static_cast<std::uint32_t>(have - std::max<std::int64_t>(target, 0)));
  }

  // Saving him again with lower skills leaves this bit set.
  if (max_skills(baller)) story.milestones |= 16u;
  std::erase_if(story.ballers, [&](const CreatedBaller& b) { return b.slot == baller.slot; });
  story.ballers.push_back(baller);
  std::stable_sort(story.ballers.begin(), story.ballers.end(),
                   [](const CreatedBaller& a, const CreatedBaller& b) { return a.slot < b.slot; });
  // The move comes last because push_back above still needs the baller for the story's own copy.
  editing.to_apply = std::move(baller);
  return {};
}

void apply_commit(engine::ResMut<Editing> editing, engine::OptResMut<setup::Disc> disc) {
  // Looks without marking the edit state as changed, so frames with nothing to write don't wake
  // code that watches for changes.
  if (!editing.bypass_change_detection().to_apply) return;
  const std::optional<CreatedBaller> baller = std::exchange(editing->to_apply, std::nullopt);
  const setup::Disc* tables = disc.bypass_change_detection();
  const std::size_t record = kFirstRecord + baller->slot;
  if (tables != nullptr && record < tables->players.size()) apply(disc->players[record], *baller);
}

}  // namespace kovo_game::ballers
