/*
 * Turns presses on the creation pages into changes of the edited baller, and prints him as lines
 * of text. wizard_move picks a helper by row kind, and the helpers clamp their results, so a
 * choice stops at its ends and does not wrap round. Clothes are picked from outfit_list, whose
 * extra entries come from editing.extras; refresh_outfit_extras keeps those current from the story
 * and the disc tables. rows and slot_items change nothing and just build strings.
 */
#include "kovo_game/pages/baller/rows.hpp"

#include <algorithm>

#include "base/panic.hpp"
#include "kovo_assets/db/models.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/pages/baller/prices.hpp"

#include <fmt/format.h>

namespace kovo_game::ballers {

namespace {

namespace career = kovo_sim::career::story;
namespace cab = kovo_sim::career::cab;

constexpr std::int16_t kJerseyCard = 3;
constexpr std::size_t kLegendRecord = 167;
constexpr std::size_t kEventOfOutfit = 10;

std::int64_t clamp64(std::int64_t v, std::int64_t lo, std::int64_t hi) { return std::clamp(v, lo, hi); }

// A wide press count added to a small field without overflow.
std::int64_t moved(std::int64_t value, std::int32_t by) { return value + by; }

void set_body_row(CreatedBaller& b, std::size_t row) {
  const HeightRow& h = kHeights[build_of(b)][row];
  b.height_in = h.height_in;
  b.weight_lb = h.weight_lb;
}

void move_body(CreatedBaller& b, std::int32_t a, std::int32_t step) {
  if (a != 0) {
    // Taken before the build changes, so the new build gets the same row of its own table;
    // afterwards the old height need not occur there.
    const std::size_t row = height_row(b);
    const std::int64_t lo = b.female ? 4 : 0;
    const std::int64_t hi = b.female ? 5 : 3;
    b.build = static_cast<std::uint8_t>(clamp64(moved(b.build, a), lo, hi));
    set_body_row(b, row);
    const auto [looks, hair, facial] = kit_counts(b);
    (void)facial;
    // The new build may have fewer faces: look 9 with 6 faces becomes 5. The zero test matters
    // because looks - 1 is unsigned and would wrap to a huge limit.
    if (looks > 0) b.look = static_cast<std::uint8_t>(std::min<std::size_t>(b.look, looks - 1));
    // No style stays no style. A style past the new count drops to the last one, and with a count
    // of 0 the signed subtraction gives -1, which is none again.
    const int style = style_of(b.hair_style);
    if (style >= 0)
      b.hair_style = saved_style(static_cast<int>(std::min<std::int64_t>(style, std::int64_t(hair) - 1)));
    // Outfits go by build, so he starts on the first one of the build he now has.
    b.clothing = build_outfits(b)[0];
  }
  if (step != 0) {
    const auto row =
        static_cast<std::size_t>(clamp64(moved(static_cast<std::int64_t>(height_row(b)), step), 0, 3));
    set_body_row(b, row);
  }
}

// Presses step through the display order, not the look numbers, so the current look is first
// turned into a position. A look outside the shown faces counts as position 0, so even a press
// count of 0 puts him on the first face.
void move_face(CreatedBaller& b, std::int32_t a) {
  const std::span<const std::uint8_t> order = look_order(b);
  const std::size_t n = std::min(kit_counts(b)[0], order.size());
  if (n == 0) return;
  const auto shown = order.first(n);
  const auto at = std::find(shown.begin(), shown.end(), b.look);
  const std::int64_t position = at == shown.end() ? 0 : at - shown.begin();
  b.look = shown[static_cast<std::size_t>(clamp64(moved(position, a), 0, static_cast<std::int64_t>(n) - 1))];
}

// A style from -1 (none) to count - 1.
std::uint8_t moved_style(std::uint8_t saved, std::int32_t a, std::size_t count) {
  // Works on the signed style, where none is -1: from style 0 one press left gives none, and with
  // 8 styles 6 + 5 stops at 7.
  return saved_style(
      static_cast<int>(clamp64(moved(style_of(saved), a), -1, static_cast<std::int64_t>(count) - 1)));
}

// With hi 7, 7 + 1 stays 7 and 0 - 1 stays 0; a stored value above hi is pulled down to it even
// when by is 0.
std::uint8_t moved_byte(std::uint8_t value, std::int32_t by, std::int64_t hi) {
  return static_cast<std::uint8_t>(clamp64(moved(value, by), 0, hi));
}

void move_clothes(CreatedBaller& b, const OutfitExtras& extras, std::int32_t a, std::int32_t step) {
  const std::vector<std::uint8_t> list = outfit_list(b, extras);
  const auto at = std::find(list.begin(), list.end(), b.clothing);
  // outfit_list puts these extras first, so their count is the position of the build's first own
  // outfit (2 with both), which stands in for an outfit missing from the list. The order there and
  // this sum must change together.
  const std::int64_t specials = (extras.event_cleared ? 1 : 0) + (extras.team_jersey ? 1 : 0);
  const std::int64_t position = at == list.end() ? specials : at - list.begin();
  b.clothing = list[static_cast<std::size_t>(clamp64(moved(position, a), 0, std::ssize(list) - 1))];
  b.clothing_variant = moved_byte(b.clothing_variant, step, 2);
}

void move_skill(Editing& editing, std::int32_t a, std::int32_t step) {
  // Clamped to 6 while still unsigned, so a huge stored row can't turn negative in the signed
  // cast. The row moves even with no baller being edited.
  editing.skill_row = static_cast<std::uint64_t>(
      clamp64(moved(static_cast<std::int64_t>(std::min<std::uint64_t>(editing.skill_row, 6)), a), 0, 6));
  if (!editing.baller || step == 0) return;
  const std::size_t s = editing.skill_row;
  std::uint8_t& rating = editing.baller->skills[s];
  const std::uint8_t level = skill_level(s, rating);
  // The sign of step decides, not its size: one call moves the skill by one level at most.
  if (step > 0 && level < 6) {
    rating = skill_rating(s, level + 1);
    editing.skills_spent += kRaisePrices[level];
  } else if (step < 0 && level > 0) {
    rating = skill_rating(s, level - 1);
    // Gives back what the raise to this level cost: going from 2 to 3 adds 300, and going back
    // takes off kRaisePrices[2], again 300.
    editing.skills_spent -= kRaisePrices[level - 1];
  }
}

std::string dp(std::int64_t amount) { return fmt::format("{} DP", amount); }
std::string dp_or_free(std::int64_t amount) { return amount == 0 ? std::string("Free") : dp(amount); }

std::string style_text(std::uint8_t saved, std::size_t count) {
  const int style = style_of(saved);
  return style < 0 ? std::string("None") : fmt::format("{} of {}", style + 1, count);
}

}  // namespace

std::span<const std::uint8_t> look_order(const CreatedBaller& baller) {
  if (baller.female) return kFemaleLooks;
  return kMaleLooks;
}

std::array<std::size_t, 3> kit_counts(const CreatedBaller& baller) {
  return kovo_assets::db::kit_limits(build_of(baller));
}

void wizard_move(Editing& editing, std::uint8_t kind, std::int32_t a, std::int32_t b) {
  // Handled before the baller check because the selected skill row may move without one.
  if (kind == 5) {
    move_skill(editing, a, b);
    return;
  }
  if (!editing.baller) return;
  CreatedBaller& baller = *editing.baller;
  const auto [looks, hair, facial] = kit_counts(baller);
  (void)looks;
  switch (kind) {
    case 0:
      move_body(baller, a, b);
      break;
    case 1:
      move_face(baller, a);
      break;
    case 2:
      baller.hair_style = moved_style(baller.hair_style, a, hair);
      baller.hair_color = moved_byte(baller.hair_color, b, 7);
      break;
    case 3:
      baller.facial_hair_style =
          baller.female ? career::kNoStyle : moved_style(baller.facial_hair_style, a, facial);
      baller.facial_hair_color = moved_byte(baller.facial_hair_color, b, 5);
      break;
    case 4:
      move_clothes(baller, editing.extras, a, b);
      break;
    case 8:
      baller.icon = moved_byte(baller.icon, b, 6);
      break;
    default:
      break;
  }
}

std::vector<std::uint8_t> outfit_list(const CreatedBaller& baller, const OutfitExtras& extras) {
  std::vector<std::uint8_t> list;
  list.reserve(11 + extras.outfits.size());
  if (extras.event_cleared) list.push_back(kEventOutfit);
  if (extras.team_jersey) list.push_back(kTeamJerseyOutfit);
  const auto& own = build_outfits(baller);
  list.insert(list.end(), own.begin(), own.end());
  list.insert(list.end(), extras.outfits.begin(), extras.outfits.end());
  return list;
}

OutfitExtras outfit_extras(const CreatedBaller& baller, const Story& story,
                           std::span<const kovo_assets::db::Player> players,
                           std::span<const kovo_assets::db::Card> cards) {
  OutfitExtras out;
  const auto owned = [&](std::int16_t id) {
    return std::find(story.owned_cards.begin(), story.owned_cards.end(), static_cast<std::uint16_t>(id)) !=
           story.owned_cards.end();
  };
  // Reward i opens through a jersey card whose column2 is i, and one free or owned card is enough.
  // A reward is added once however many cards match, in the order of kRewardOutfits.
  for (std::size_t i = 0; i < kRewardOutfits.size(); ++i) {
    const bool open = std::any_of(cards.begin(), cards.end(), [&](const kovo_assets::db::Card& card) {
      // The console offered only a card priced exactly 0; a card priced below 0 is free as well.
      return card.group == kJerseyCard && card.column2 == static_cast<std::int16_t>(i) &&
             (card.unlock <= 0 || owned(card.id));
    });
    if (open) out.outfits.push_back(kRewardOutfits[i]);
  }
  // Locked needs the record to exist, its team to lie in 29 to 35 and the story not to list it as
  // unlocked. With a shorter player table the outfit is therefore offered.
  const bool legend_locked =
      players.size() > kLegendRecord && players[kLegendRecord].team >= 29 &&
      players[kLegendRecord].team <= 35 &&
      std::find(story.unlocked_players.begin(), story.unlocked_players.end(),
                static_cast<std::uint16_t>(kLegendRecord)) == story.unlocked_players.end();
  if (!legend_locked) out.outfits.push_back(kLegendOutfit);

  const auto id = static_cast<std::uint16_t>(kFirstRecord + baller.slot);
  for (const career::SixthMan& m : story.sixth_men) {
    if (m.player == id) {
      out.team_jersey = m.team;
      break;
    }
  }
  for (std::size_t slot = 0; slot < career::kCareerSlots; ++slot) {
    const auto c = story.career_at(slot);
    // Matches a career whose first crew place is this baller. The first such slot decides, even
    // when its event isn't cleared and a later slot's is.
    if (c && !c->crew.empty() && c->crew[0] == id) {
      out.event_cleared = c->cleared(kEventOfOutfit);
      break;
    }
  }
  return out;
}

void refresh_outfit_extras(engine::ResMut<Editing> editing, engine::Res<story::Save> save,
                           engine::OptRes<setup::Disc> disc) {
  // Compares through the bypass and writes on a difference alone, so this system marks the edit
  // state as changed just when the extras differ. Without the disc tables they fall back to a
  // default OutfitExtras.
  const Editing& now = editing.bypass_change_detection();
  if (!now.baller) return;
  OutfitExtras extras;
  if (disc) extras = outfit_extras(*now.baller, save->story, disc->players, disc->cards);
  if (extras != now.extras) editing->extras = std::move(extras);
}

std::vector<std::string> slot_items(std::span<const kovo_assets::db::Player> players, const Story& story) {
  std::vector<std::string> items;
  for (std::uint8_t s = 0; s < 6; ++s) {
    const std::size_t record = kFirstRecord + s;
    const std::string name = record < players.size() ? players[record].name() : std::string();
    const bool created = std::any_of(story.ballers.begin(), story.ballers.end(),
                                     [&](const CreatedBaller& b) { return b.slot == s; });
    items.push_back(fmt::format("{}. {}{}", s + 1, name, created ? "" : "  (premade)"));
  }
  items.emplace_back("Back");
  return items;
}

std::vector<std::string> rows(const CreatedBaller& b, std::size_t skill, const Editing& editing) {
  kovo_base::ensure(skill < kSkillNames.size(), "baller rows: a skill past 6");
  const std::size_t build = build_of(b);
  const auto [looks, hair, facial] = kit_counts(b);
  const std::size_t row = height_row(b);

  std::int64_t next = 0;
  if (editing.baller) {
    const std::size_t s = std::min<std::uint64_t>(editing.skill_row, 6);
    // Level 6 has no raise price, so the index is held at 5 to stay inside the table.
    next = kRaisePrices[std::min<std::uint8_t>(skill_level(s, editing.baller->skills[s]), 5)];
  }
  std::int64_t outfit = outfit_cost(editing, b);
  const std::string outfit_price = outfit == 0  ? std::string("Free")
                                   : outfit > 0 ? dp(outfit)
                                                : fmt::format("-{} DP", -outfit);
  std::size_t moves = 0;
  for (const auto* list : {&b.layups, &b.dunks, &b.tricks})
    moves += static_cast<std::size_t>(
        std::count_if(list->begin(), list->end(), [](std::uint8_t m) { return m != career::kEmptyMove; }));

  std::vector<std::string> out;
  // The number and order of lines are the same for both genders: a female baller's facial hair
  // line stays, with a dash, so later lines keep their positions.
  out.reserve(17);
  out.push_back(fmt::format("First Name  < {} >", b.first_name));
  out.push_back(fmt::format("Last Name  < {} >", b.last_name));
  out.push_back(fmt::format("Gender  < {} >", b.female ? "Female" : "Male"));
  // Builds 0 and 4 are the ones priced 0 in kBuildPrices, so this test has to follow that table.
  out.push_back(fmt::format("Build  < {} >  {}", kBuildNames[build],
                            build == 0 || build == 4 ? std::string("Free") : dp(kBuildPrices[build])));
  out.push_back(fmt::format("Height  < {}' {}\" {} >  {}", b.height_in / 12, b.height_in % 12,
                            kSizeLabels[row], dp_or_free(kHeights[build][row].price)));
  out.push_back(fmt::format("Weight  < {} lbs >", b.weight_lb));
  out.push_back(fmt::format("Face  < {} of {} >", b.look + 1, looks));
  out.push_back(fmt::format("Hair  < {} >", style_text(b.hair_style, hair)));
  out.push_back(fmt::format("Hair Color  < {} of {} >", b.hair_color + 1, 8));
  out.push_back(b.female ? std::string("Facial Hair  -")
                         : fmt::format("Facial Hair  < {} >", style_text(b.facial_hair_style, facial)));
  out.push_back(fmt::format("Facial Hair Color  < {} of {} >", b.facial_hair_color + 1, 6));
  out.push_back(fmt::format("Clothes  < {} of 9 >  {}", b.clothing + 1, outfit_price));
  out.push_back(fmt::format("Clothes Color  < {} of 3 >", b.clothing_variant + 1));
  out.push_back(
      fmt::format("Shoes  < {} of {} >  {}", cab::shoe_row(b.shoes) + 1, 20, dp_or_free(shoe_cost(b))));
  out.push_back(fmt::format("Skills (next: {} DP)  < {} {} / 6 >", next, kSkillNames[skill],
                            skill_level(skill, b.skills[skill])));
  out.push_back(fmt::format("Edit Moves  ({} in slots)", moves));
  out.emplace_back("Save Baller");
  return out;
}

}  // namespace kovo_game::ballers
