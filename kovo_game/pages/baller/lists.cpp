/*
 * Turns a baller's stored choices into lists of names plus an index, and reads row ids and places
 * out of page layouts. Names come from the look's texts and choices from the baller, whose saved
 * numbers are clamped or searched for because they need not match a list position. A missing text
 * is replaced entry by entry, so it never shortens a list or shifts the index.
 */
#include "kovo_game/pages/baller/lists.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/pages/baller/rows.hpp"

namespace kovo_game::cab_view {

namespace {

std::string name_of(const look::Look& look, std::string_view file, std::size_t line,
                    std::string_view fallback) {
  const auto text = look.text(file, line);
  return std::string(text ? kovo_base::trim(*text) : fallback);
}

// Returns exactly `count` names whatever the file holds, which keeps entry i on line first + i.
std::vector<std::string> lines(const look::Look& look, std::string_view file, std::size_t first,
                               std::size_t count, std::string_view fallback) {
  std::vector<std::string> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(name_of(look, file, first + i, fallback));
  return out;
}

// A style (-1 none) as its list entry 0..count.
std::size_t style_entry(std::uint8_t saved, std::size_t count) {
  // Entry 0 is "none", so styles move up by one: 0xFF is style -1 and gives 0, style 2 gives 3.
  // With 5 styles a saved 9 is held at 5, the last of the list's 6 names.
  return static_cast<std::size_t>(
      std::clamp<std::int64_t>(ballers::style_of(saved) + 1, 0, static_cast<std::int64_t>(count)));
}

}  // namespace

std::vector<std::string> outfit_names(const look::Look& look, std::size_t build,
                                      const std::vector<std::uint8_t>& outfits) {
  const std::size_t b = std::min<std::size_t>(build, 5);
  std::vector<std::string> out;
  out.reserve(outfits.size());
  // Counts build outfits by their order in the list, not by their number, so reordering the list
  // changes which name each one gets.
  std::size_t k = 0;
  for (const std::uint8_t o : outfits) {
    // Stays in use for outfits past the end of OUTFIT_LINES, that is 82 and above.
    std::size_t line = 87;
    if (o < 54) {
      line = 6 + 9 * b + k++;
    } else if (o - 54u < OUTFIT_LINES.size()) {
      line = OUTFIT_LINES[o - 54u];
    }
    out.push_back(name_of(look, "editplyr_clothes.txt", line, "Outfit"));
  }
  return out;
}

Options list(const look::Look& look, const CreatedBaller& baller, std::uint8_t kind,
             const ballers::OutfitExtras& extras) {
  const std::size_t build = ballers::build_of(baller);
  const auto [looks, hair, facial] = ballers::kit_counts(baller);
  Options out;
  switch (kind) {
    case 0:
      if (baller.female) {
        out.names = {name_of(look, "createplyr_build.txt", 12, "Build"),
                     name_of(look, "createplyr_build.txt", 13, "Build")};
        // Builds 4 and 5 are the two female entries, so anything below 5 shows as the first.
        out.current = baller.build >= 5 ? 1 : 0;
      } else {
        out.names = lines(look, "createplyr_build.txt", 7, 4, "Build");
        out.current = std::min<std::size_t>(build, 3);
      }
      break;
    case 1: {
      out.names = lines(look, "createplyr_look.txt", baller.female ? 21 : 3, looks, "Look");
      // The saved look is a face number while the list runs in look_order, so its position has to
      // be searched for. An unknown face falls back to entry 0.
      const auto order = ballers::look_order(baller);
      const auto at = std::find(order.begin(), order.end(), baller.look);
      const std::size_t position = at == order.end() ? 0 : static_cast<std::size_t>(at - order.begin());
      // The test for zero looks keeps looks - 1 from wrapping round to a huge index.
      out.current = looks == 0 ? 0 : std::min(position, looks - 1);
      break;
    }
    case 2:
      // One name more than there are styles, because the first line is the choice of no hair.
      out.names = lines(look, "editplyr_hair.txt", baller.female ? 20 : 2, hair + 1, "Hair");
      out.current = style_entry(baller.hair_style, hair);
      break;
    case 3:
      out.names = lines(look, "editplyr_facial.txt", 2, facial + 1, "Facial Hair");
      out.current = style_entry(baller.facial_hair_style, facial);
      break;
    case 4: {
      const std::vector<std::uint8_t> outfits = ballers::outfit_list(baller, extras);
      out.names = outfit_names(look, build, outfits);
      const auto at = std::find(outfits.begin(), outfits.end(), baller.clothing);
      // When the worn outfit is not in the list the entry is 0, 1 or 2: one for the cleared event
      // plus one for a team jersey.
      out.current = at != outfits.end() ? static_cast<std::size_t>(at - outfits.begin())
                                        : (extras.event_cleared ? 1u : 0u) + (extras.team_jersey ? 1u : 0u);
      break;
    }
    case 5:
      // Seven names, both ends included. `current` stays 0 here, as the highlighted skill is kept
      // in Editing::skill_row.
      for (std::uint16_t id = 283; id <= 289; ++id) {
        const auto text = look.text_id(id);
        out.names.emplace_back(text ? kovo_base::trim(*text) : std::string_view("Skill"));
      }
      break;
    default:
      break;
  }
  return out;
}

Options shoe_list(const look::Look& look, const CreatedBaller& baller) {
  // The shoes' saved value is not a list index; shoe_row converts it.
  return Options{lines(look, "editplyr_shoes.txt", 2, 20, "Style"),
                 kovo_sim::career::cab::shoe_row(baller.shoes)};
}

// Sorting pairs compares property 34 first and the id second: (2, 40), (1, 52), (1, 41) gives 41,
// 52, 40. An element without property 33 matches no group.
std::vector<std::uint32_t> list_rows(const std::vector<kovo_assets::font::Element>& layout,
                                     std::uint32_t group) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;  // (property 34, id)
  for (const auto& e : layout)
    if (e.kind == 10 && look::property(e, 33) == group)
      found.emplace_back(look::property(e, 34).value_or(0), static_cast<std::uint32_t>(e.id));
  std::stable_sort(found.begin(), found.end());
  std::vector<std::uint32_t> out;
  out.reserve(found.size());
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

std::vector<SkillSpot> skills_rows(const std::vector<kovo_assets::font::Element>& layout) {
  std::vector<SkillSpot> out;
  for (const auto& e : layout) {
    if (e.kind != 10 || look::property(e, 33) != 20u) continue;
    const std::uint32_t at = look::property(e, 3).value_or(0);
    // The low half of property 3 is a signed x, so 0xFFF6 reads as -10. The rows are not sorted
    // here, unlike in list_rows.
    out.emplace_back(look::property(e, 34).value_or(0), static_cast<std::uint32_t>(e.id),
                     static_cast<std::int16_t>(at & 0xFFFF));
  }
  return out;
}

// Unlike the option names, this text keeps its surrounding white space.
std::string name_panel(const look::Look& look, std::size_t line, std::string_view fallback) {
  return look.text("createplyr_name.txt", line).value_or(std::string(fallback));
}

}  // namespace kovo_game::cab_view
