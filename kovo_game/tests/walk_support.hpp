// Shared rigs of the headless front-end walks: the sample disc's full front end with its list
// pages' rows linked, its tables grown to the league's size, and the check that a screenshot shows
// the page on top.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/app/app.hpp"
#include "engine/draw/screenshot.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/menu/draw/draw.hpp"
#include "kovo_game/menu/frame/plugin.hpp"
#include "kovo_game/transitions/transition.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace kovo_game_test {

// The menus' screen changes play through the screen transitions as in the client (the walks add
// the transition plugin); a walk lets each change end, within ten seconds of frames, before it
// looks at the page or presses again.
inline void settle(engine::App& app) {
  for (int f = 0; f < 600 && !kovo_game::transition::idle(app.world()); ++f) app.update();
}

// The sample's layouts place their pages but link none of their rows: each list page's rows are
// given spots that step by one, as the disc's own links mostly do.
inline void link_rows(kovo_game::look::Look& look) {
  const std::array<std::pair<std::int32_t, std::uint32_t>, 10> pages{
      {{3, 19}, {5, 0}, {6, 5}, {97, 9}, {102, 0}, {103, 0}, {104, 0}, {55, 7}, {56, 7}, {33, 7}}};
  for (const auto& [class_, group] : pages) {
    auto layout = std::find_if(look.layouts.begin(), look.layouts.end(),
                               [c = class_](const auto& l) { return l.class_ == c; });
    if (layout == look.layouts.end()) {
      look.layouts.emplace_back();
      layout = look.layouts.end() - 1;
      layout->class_ = class_;
    }
    for (std::uint32_t item = 0; item < 16; ++item) {
      kovo_assets::font::Element spot;
      spot.kind = 10;
      spot.id = static_cast<std::int32_t>(1000 + item);
      spot.props = {{33, group}, {34, item}, {25, 1}, {27, 1}};
      // Before the layout's own spots, whose rows carry no links.
      layout->elements.insert(layout->elements.begin() + item, spot);
    }
  }
}

// The sample disc's tables grown to the league's: courts enough for the league's and the events'
// grounds, the premade ballers' records 234 to 239 after the disc's players, and the disc's 49
// teams (0 to 48), each with five of the disc's players.
inline void grow_tables(kovo_game::setup::Disc& disc) {
  while (disc.courts.size() < 12) {
    kovo_assets::db::Court court;
    court.index = disc.courts.size();
    court.archive = "WALK" + std::to_string(court.index);
    court.name = court.archive;
    disc.courts.push_back(court);
  }
  for (std::size_t p = disc.players.size(); p < 240; ++p) {
    kovo_assets::db::Player player = disc.players[p % disc.players.size()];
    player.index = static_cast<std::uint16_t>(p);
    player.id = static_cast<std::int16_t>(p);
    if (p >= 234) player.team = kovo_assets::db::kCreatedPlayerTeam;
    disc.players.push_back(player);
  }
  for (std::size_t t = disc.teams.size(); t < 49; ++t) {
    kovo_assets::db::Team team;
    team.index = t;
    team.city = "City" + std::to_string(t);
    team.nickname = "Team" + std::to_string(t);
    for (std::size_t k = 0; k < 5; ++k)
      team.players.push_back((5 * t + k) % std::min<std::size_t>(disc.players.size(), 234));
    disc.teams.push_back(team);
  }
}

using Rgb = std::array<int, 3>;

inline Rgb rgb_at(const engine::Image& shot, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = shot.pixel(x, y);
  return {p[0], p[1], p[2]};
}

// The created-player panel's row texts: the cursor's row, and the others.
inline constexpr Rgb kLitRow{251, 172, 0};
inline constexpr Rgb kRow{136, 160, 190};

// How the top page's backdrop shows at the screen's edges: as it is, or evenly darkened by the
// veil a dialog lays over the whole page.
enum class Backdrop { Plain, Veiled };

// The screenshot shows the top page's backdrop (or, `Veiled`, the backdrop under a dialog's veil)
// at one of the screen's edge points and, when the page has pieces of its own, something drawn
// over it somewhere.
inline void expect_page_drawn(engine::App& app, const engine::Image& shot, const std::string& where,
                              bool pieces = true, Backdrop seen = Backdrop::Plain) {
  const auto& menus = app.world().resource<kovo_game::menu::Menus>();
  std::size_t backdrop = kovo_game::menu::backdrop_of(menus.top().page, menus,
                                                      app.world().resource<kovo_game::story::Save>().story);
  // A backdrop the disc does not have shows its first.
  if (backdrop >= app.world().resource<kovo_game::art::Art>().backdrops.size()) backdrop = 0;
  const auto [r, g, b] = kovo_testkit::sample_backdrop_colour(backdrop);
  const Rgb plain{r, g, b};
  ASSERT_EQ(shot.width, 640u) << where;
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return rgb_at(shot, x, y); };
  // Under a veil every channel keeps one share of the backdrop's, the share its brightest one
  // shows: the page is darkened, not tinted or covered.
  const auto veiled = [&](const Rgb& c) {
    const std::size_t top =
        static_cast<std::size_t>(std::max_element(plain.begin(), plain.end()) - plain.begin());
    const double share = static_cast<double>(c[top]) / plain[top];
    if (share <= 0.05 || share >= 0.6) return false;
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(c[k] - plain[k] * share) > 2.0) return false;
    return true;
  };
  std::optional<Rgb> want;
  for (const auto& [x, y] : {std::pair{2u, 2u}, std::pair{637u, 2u}, std::pair{2u, 477u},
                             std::pair{637u, 477u}, std::pair{320u, 2u}, std::pair{320u, 477u}}) {
    const Rgb c = at(x, y);
    if (!want && (seen == Backdrop::Plain ? c == plain : veiled(c))) want = c;
  }
  ASSERT_TRUE(want.has_value()) << where << ": backdrop " << backdrop
                                << (seen == Backdrop::Plain ? " not shown" : " not shown under a veil");
  if (!pieces) return;
  bool drawn = false;
  for (std::uint32_t y = 0; y < shot.height && !drawn; ++y)
    for (std::uint32_t x = 0; x < shot.width && !drawn; ++x) drawn = at(x, y) != *want;
  EXPECT_TRUE(drawn) << where << ": nothing drawn over the backdrop";
}

// How many pixels of the screenshot's block from (x0, y0) to (x1, y1), the far edges left out,
// are exactly `colour`.
inline std::size_t pixels_of(const engine::Image& shot, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                             std::uint32_t y1, const Rgb& colour) {
  std::size_t n = 0;
  for (std::uint32_t y = y0; y < std::min(y1, shot.height); ++y)
    for (std::uint32_t x = x0; x < std::min(x1, shot.width); ++x) n += rgb_at(shot, x, y) == colour ? 1 : 0;
  return n;
}

}  // namespace kovo_game_test
