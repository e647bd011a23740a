#include "kovo_game/pages/baller/values.hpp"

#include <algorithm>
#include <limits>

#include "kovo_game/data/ballers.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/pages/baller/lists.hpp"
#include "kovo_game/pages/play/users.hpp"
#include "kovo_sim/career/cab.hpp"

#include <fmt/format.h>

namespace kovo_game::cab_view {

namespace {

constexpr std::uint64_t kMostPoints = std::numeric_limits<std::uint32_t>::max();

std::string text_or(const look::Look& look, std::string_view file, std::size_t line,
                    std::string_view fallback) {
  return look.text(file, line).value_or(std::string(fallback));
}

// A height in inches as feet and inches: 6'3". A roster record's negative height shows as 0'0".
std::string feet(std::int64_t inches) {
  inches = std::max<std::int64_t>(inches, 0);
  return fmt::format("{}'{}\"", inches / 12, inches % 12);
}

// The premade page's meter class 0..5 of a rating (it never shows the top level).
std::uint8_t rating_class(bool shots, std::int64_t v) {
  static constexpr std::array<std::int64_t, 5> kShots{10, 31, 51, 71, 81};
  static constexpr std::array<std::int64_t, 5> kOthers{1, 21, 41, 61, 81};
  const auto& below = shots ? kShots : kOthers;
  std::uint8_t c = 0;
  while (c < below.size() && v >= below[c]) ++c;
  return c;
}

void hide(Values& v, std::initializer_list<std::uint32_t> ids) { v.hidden.insert(v.hidden.end(), ids); }

void body_texts(Values& v, std::string first, std::string last, std::int64_t height, std::int64_t weight) {
  v.texts.emplace_back(8, std::move(first));
  v.texts.emplace_back(12, std::move(last));
  v.texts.emplace_back(13, feet(height));
  v.texts.emplace_back(17, fmt::format("{} lbs", weight));
}

// The first shown entry of a list of m entries in n rows, from the scroll `top`, kept so that the
// current entry shows.
std::size_t first_shown(std::size_t m, std::size_t n, std::uint64_t top, std::size_t current) {
  if (m <= n) return 0;
  const std::size_t start = static_cast<std::size_t>(std::min<std::uint64_t>(top, m - n));
  if (current < start) return current;
  if (current >= start + n) return current - n + 1;
  return start;
}

const std::array<std::array<std::uint8_t, 4>, 8> kSwatches{{{0, 0, 0, 0},
                                                            {52, 25, 15, 0},
                                                            {70, 49, 36, 0},
                                                            {100, 71, 54, 0},
                                                            {97, 34, 21, 0},
                                                            {166, 117, 72, 0},
                                                            {5, 85, 8, 0},
                                                            {14, 25, 132, 0}}};

void tabs(Values& v, const WizardView& view) {
  if (view.section == kWizardSection) {
    static constexpr std::array<std::uint32_t, 9> kSpots{90, 91, 92, 93, 94, 95, 96, 96, 96};
    static constexpr std::array<std::size_t, 9> kPictures{18, 13, 10, 16, 14, 11, 17, 17, 17};
    if (view.step < kSpots.size()) v.frames.emplace_back(kSpots[view.step], kPictures[view.step]);
    return;
  }
  static constexpr std::array<std::size_t, 5> kClosed{2, 3, 5, 4, 1};
  static constexpr std::array<std::size_t, 5> kOpen{14, 15, 10, 16, 11};
  const std::size_t open = std::min<std::size_t>(view.section, 4);
  for (std::size_t s = 0; s < 5; ++s)
    if (s != open) v.frames.emplace_back(static_cast<std::uint32_t>(90 + s), kClosed[s]);
  v.frames.emplace_back(static_cast<std::uint32_t>(90 + open), kOpen[open]);
}

void skill_section(Values& v, const look::Look& look, const Elements& layout, const WizardView& view,
                   const std::vector<std::string>& names, std::uint32_t style, std::uint32_t other) {
  std::vector<SkillSpot> spots = skills_rows(layout);
  std::stable_sort(spots.begin(), spots.end());
  for (std::size_t i = 0; i < 7 && 3 * i + 2 < spots.size(); ++i) {
    const std::uint32_t e0 = std::get<1>(spots[3 * i]);
    const std::uint32_t e1 = std::get<1>(spots[3 * i + 1]);
    const std::uint32_t e2 = std::get<1>(spots[3 * i + 2]);
    const bool lit = i == view.skill_row;
    const std::uint8_t level = ballers::skill_level(i, view.baller.skills[i]);
    v.rows.push_back({i < names.size() ? names[i] : std::string(), e0, style, lit});
    v.bars.emplace_back(e1, level);
    if (lit && level <= 5) v.bullets.push_back({e1, 63.0f, 6.0f});
    const auto [more, price] = view.skill_prices[i];
    v.rows.push_back({more ? dp_words(look, "createplyr_skills.txt", 4, "%1d DP", price)
                           : text_or(look, "createplyr_skills.txt", 5, "Max"),
                      e2, other, lit});
  }
  hide(v, {4, 5});
}

void choice_rows(Values& v, const Options& list, const std::vector<std::uint32_t>& rows,
                 const WizardView& view, std::uint32_t style) {
  const std::size_t m = list.names.size();
  const std::size_t n = rows.size();
  const std::size_t first = first_shown(m, n, view.top, list.current);
  for (std::size_t k = 0; k < n && first + k < m; ++k)
    v.rows.push_back({list.names[first + k], rows[k], style, first + k == list.current});
  if (view.step == 0) {
    if (view.baller.female)
      hide(v, {103, 104, 105, 106, 107, 108, 109});
    else
      hide(v, {18});
  }
  if (first == 0) hide(v, {4});
  if (first + n >= m) hide(v, {5});
}

void body_sizes(Values& v, const look::Look& look, const Elements& layout, const WizardView& view,
                const std::vector<std::uint32_t>& group) {
  static constexpr std::array<float, 4> kBottoms{41, 50, 61, 73};
  const std::size_t row = ballers::height_row(view.baller);
  for (std::size_t i = 0; i < group.size(); ++i)
    v.rows.push_back(
        {text_or(look, "createplyr_build.txt", i + 3, ballers::kSizeLabels[std::min<std::size_t>(i, 3)]),
         group[i], 220, i == row});
  if (const auto* spot = find(layout, static_cast<std::uint32_t>(142 + row), 3))
    if (const auto at = position(*spot))
      v.boxes.push_back({{at->first + 5.0f, at->second + 9.0f, at->first + 67.0f, at->second + kBottoms[row]},
                         0x50000000u});
  hide(v, {6, 7});
}

void clothes_colours(Values& v, const look::Look& look, const Elements& layout, const WizardView& view,
                     const std::vector<std::uint32_t>& group, std::uint32_t other) {
  for (std::size_t i = 0; i < group.size(); ++i) {
    const bool lit = i == view.baller.clothing_variant;
    v.rows.push_back({text_or(look, "editplyr_clothes.txt", i + 3, "Color"), group[i], other, lit});
    if (!lit) continue;
    const auto* e = find(layout, group[i], 10);
    const auto at = e ? position(*e) : std::nullopt;
    if (!at) continue;
    const float x0 = at->first - 38.5f, x1 = at->first + 39.5f;
    const float y0 = at->second - 9.5f, y1 = at->second + 23.5f;
    constexpr std::uint32_t kGold = 0xFF0B86A5;
    v.boxes.push_back({{x0, y0, x1, y0 + 2.0f}, kGold});
    v.boxes.push_back({{x0, y1 - 2.0f, x1, y1}, kGold});
    v.boxes.push_back({{x0, y0, x0 + 2.0f, y1}, kGold});
    v.boxes.push_back({{x1 - 2.0f, y0, x1, y1}, kGold});
  }
  hide(v, {6, 7});
}

void icons(Values& v, const look::Look& look, const Elements& layout, const WizardView& view,
           const std::vector<std::uint32_t>& group, portraits::Portraits& portraits,
           engine::Assets<engine::Image>& images) {
  v.texts.emplace_back(2, name_panel(look, 9, "Choose Icon"));
  v.texts.emplace_back(10, name_panel(look, 8, "Select Baller Icon"));
  const std::size_t k = group.size();
  if (k >= 1 && k <= 6) {
    const std::size_t chosen = std::min<std::size_t>(view.baller.icon, 6);
    std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(7 - k, view.icon_top));
    if (chosen < first) first = chosen;
    if (chosen >= first + k) first = chosen - k + 1;
    if (first == 0) hide(v, {6});
    if (first + k > 6) hide(v, {7});
    if (look.icon_slot) {
      const look::IconSlot& slot = *look.icon_slot;
      for (std::size_t j = 0; j < k; ++j) {
        const auto* e = find(layout, group[j], 10);
        const auto at = e ? position(*e) : std::nullopt;
        if (!at) continue;
        const look::Rect r{at->first - slot.size.x / 2.0f, at->second - slot.size.y / 2.0f,
                           at->first + slot.size.x / 2.0f, at->second + slot.size.y / 2.0f};
        const float light = first + j == chosen ? 1.0f : 159.0f / 255.0f;
        v.images.push_back({slot.background, r, light});
        if (const auto portrait = portraits.get(images, 176 + first + j))
          v.images.push_back({*portrait, r, light});
        v.images.push_back({slot.frame, r, light});
      }
    }
  }
  hide(v, {11});
}

}  // namespace

std::string dp_words(const look::Look& look, std::string_view file, std::size_t line,
                     std::string_view fallback, std::int64_t points) {
  std::string number;
  if (points >= 0) {
    number = users::count(static_cast<std::uint32_t>(std::min<std::uint64_t>(points, kMostPoints)));
  } else {
    // Negated in unsigned arithmetic, so the most negative amount has its size too.
    const std::uint64_t size = 0 - static_cast<std::uint64_t>(points);
    number = "-" + users::count(static_cast<std::uint32_t>(std::min(size, kMostPoints)));
  }
  std::string out = text_or(look, file, line, fallback);
  out = look::replace_all(out, "%1d", number);
  return out;
}

Values premade_values(const look::Look& look, std::span<const kovo_assets::db::Player> players,
                      std::size_t index) {
  Values v;
  if (index >= players.size()) return v;
  const kovo_assets::db::Player& r = players[index];
  body_texts(v, r.firstName, r.lastName, r.heightIn, r.weightLb);
  v.texts.emplace_back(3, dp_words(look, "createplyr.txt", 10, "Total: %1d DP", 0));
  // Shots, Dunks, Power, Blocks, Steals, Handles, Rebounds in the record's rating order.
  static constexpr std::array<std::size_t, 7> kRatings{0, 2, 4, 5, 6, 7, 3};
  for (std::size_t k = 0; k < 7; ++k)
    v.meters.emplace_back(static_cast<std::uint32_t>(62 + k), rating_class(k == 0, r.ratings[kRatings[k]]));
  hide(v, {4, 5, 160});
  return v;
}

Values wizard_values(const look::Look& look, const Elements& layout, const WizardView& view,
                     portraits::Portraits& portraits, engine::Assets<engine::Image>& images) {
  Values v;
  const ballers::CreatedBaller& b = view.baller;
  const bool editor = view.section != kWizardSection;
  tabs(v, view);
  body_texts(v, b.first_name, b.last_name, b.height_in, std::min<std::uint16_t>(b.weight_lb, 999));
  v.texts.emplace_back(14, v.texts.back().second);
  v.texts.emplace_back(3, dp_words(look, "createplyr.txt", 10, "Total: %1d DP", view.total));
  if (find(layout, 19, 4))
    v.texts.emplace_back(19, dp_words(look, "createplyr.txt", 9, "Item: %1d DP", view.item_price));

  const bool shoes = view.section == 1;
  const Options list = shoes ? shoe_list(look, b) : cab_view::list(look, b, view.step, view.extras);
  const std::uint32_t style = editor ? 152 : 160;
  const std::uint32_t other = editor ? 210 : 220;
  if (view.step == 5) {
    skill_section(v, look, layout, view, list.names, style, other);
  } else if (view.step < 6) {
    choice_rows(v, list, list_rows(layout, 20), view, style);
  }

  const std::vector<std::uint32_t> group = list_rows(layout, 44);
  switch (view.step) {
    case 0:
      body_sizes(v, look, layout, view, group);
      break;
    case 2:
    case 3: {
      const std::size_t count = std::min<std::size_t>(group.size(), view.step == 2 ? 8 : 6);
      for (std::size_t i = 0; i < count; ++i) v.shadows.push_back({group[i], kSwatches[i]});
      break;
    }
    case 4:
      if (!shoes) clothes_colours(v, look, layout, view, group, other);
      break;
    case 6:
    case 7:
      v.texts.emplace_back(10, view.step == 6 ? name_panel(look, 6, "Enter First Name")
                                              : name_panel(look, 7, "Enter Last Name"));
      hide(v, {6, 7});
      break;
    case 8:
      icons(v, look, layout, view, group, portraits, images);
      break;
    default:
      break;
  }
  return v;
}

std::pair<std::string, float> CabAsk::words(const look::Look& look) const {
  struct Words {
    const look::Look& look;
    std::pair<std::string, float> operator()(const Leave& l) const {
      if (l.back_up)
        return {text_or(look, "createplyr_build.txt", 15,
                        "Are you sure you want\\nto back up?\\nAll your changes will be lost."),
                0.0f};
      return {text_or(look, "createplyr.txt", 6,
                      "Are you sure you want\\nto exit Create Baller?\\nAll your changes will be lost."),
              0.0f};
    }
    std::pair<std::string, float> operator()(const CannotAfford&) const {
      return {text_or(look, "createplyr.txt", 8,
                      "You do not have enough development points to unlock this item."),
              250.0f};
    }
    std::pair<std::string, float> operator()(const Buy& b) const {
      std::string s = text_or(look, "editplyr.txt", 3, "Use %1d development points\\n to unlock %2s?");
      s = look::replace_all(s, "%1d", users::count(b.price));
      s = look::replace_all(s, "%2s", b.item);
      return {s, 0.0f};
    }
    std::pair<std::string, float> operator()(const CannotAffordItem& c) const {
      std::string s =
          text_or(look, "editplyr.txt", 5, "You do not have enough development points to unlock %2s.");
      s = look::replace_all(s, "%2s", c.item);
      return {s, 200.0f};
    }
    std::pair<std::string, float> operator()(const LeaveEdit&) const {
      return {text_or(look, "editplyr.txt", 9, "Are you sure you want\\nto exit Edit Baller?"), 0.0f};
    }
  };
  return std::visit(Words{look}, ask);
}

std::vector<std::string> CabAsk::rows(const look::Look& look) const {
  if (std::holds_alternative<CannotAfford>(ask) || std::holds_alternative<CannotAffordItem>(ask))
    return {text_or(look, "common.txt", 20, "Continue")};
  return {text_or(look, "common.txt", 2, "Yes"), text_or(look, "common.txt", 3, "No")};
}

}  // namespace kovo_game::cab_view
