/*
 * Turns the saved league results and the region table into drawing pieces, and supplies the help
 * line and cursor movement for the same pages. info() takes a snapshot of the story; pieces()
 * draws from that snapshot and the disc tables alone, so a snapshot older than a result shows the
 * old state. Texts and pictures are appended to one vector whose order is the stacking order, so
 * the cursor frame comes last. Nothing is kept between calls, and the frame's pulse comes from the
 * ticks passed in.
 */
#include "kovo_game/pages/career/region_view.hpp"

#include <algorithm>
#include <array>

#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/pages/play/choose.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::region_view {

namespace {

using kovo_assets::font::Element;
namespace career = kovo_sim::career::story;

constexpr std::string_view kTexts = "choosergn.txt";
constexpr std::uint32_t kLight = 0xFFBBDCDC;  // RGBA 220, 220, 187, 255
constexpr float kDim = 0.31f;
constexpr float kHalfLogo = 26.5f;

// The pre-match pictures this page draws: the win check, the hidden boss and the no-team
// picture are the screen sheet's first picture's frames 0, 1 and 3.
struct Pictures {
  choose::Art art;
  look::Mirrored bullets;
  look::Picture win_check, hidden_boss, no_team;
};

// The braces fill Pictures in field order. The last three fields share one type, so exchanging two
// would still compile and draw the wrong picture.
Pictures pictures_of(const look::PrematchArt& p) {
  return {choose::art_of(p), p.common0_t0_f1, p.screen0_t0_f0, p.screen0_t0_f1, p.screen0_t0_f3};
}

engine::Color grey(float g) { return engine::Color::srgba(g, g, g, 1.0f); }

// Each of red, green and blue taken to 127/255 of itself; alpha kept.
std::uint32_t dimmed(std::uint32_t colour) {
  // Alpha is copied and each channel scaled in place: kLight's 220 becomes 220 * 127 / 255 = 109
  // and its 187 becomes 93. No quotient exceeds 127, so none spills into the next channel.
  std::uint32_t out = colour & 0xFF000000u;
  for (std::uint32_t shift = 0; shift < 24; shift += 8)
    out |= (((colour >> shift) & 0xFFu) * 127u / 255u) << shift;
  return out;
}

std::optional<std::size_t> logo_of(const setup::Disc& disc, std::size_t team) {
  // A negative column10 means no logo and must be turned away before the cast, which would make it
  // a huge index.
  if (team >= disc.teams.size() || disc.teams[team].column10 < 0) return std::nullopt;
  return static_cast<std::size_t>(disc.teams[team].column10);
}

// Points into `art`, so the result must not outlive it; null when the team, its logo number or the
// picture is missing.
const look::Picture* large_logo(const art::Art& art, const setup::Disc& disc, std::size_t team) {
  const auto n = logo_of(disc, team);
  if (!n || *n >= art.team_piece.size() || !art.team_piece[*n]) return nullptr;
  return &*art.team_piece[*n];
}

// Owns nothing: `out` is the very vector pieces() returns, so texts land in order among the
// pictures added directly.
struct Page {
  const look::Look& look;
  look::Labels& labels;
  engine::Assets<engine::Image>& images;
  std::span<const Element> elements;
  std::vector<look::Piece>& out;

  std::optional<glm::vec2> at(std::uint32_t id) const {
    const Element* e = look::element(elements, id);
    return e ? look::position(*e) : std::nullopt;
  }

  // A text in an element's font, colour and anchor; at half brightness unless `bright`.
  void put_text(std::uint32_t id, std::string_view text, bool bright) {
    const Element* e = look::element(elements, id);
    if (e == nullptr) return;
    const auto p = look::position(*e);
    if (!p || text.empty()) return;
    const std::uint32_t colour = e->colour().value_or(kLight);
    const auto font = look::property(*e, 13).value_or(2);
    look::place(out, labels, look, images, font, text, p->x, p->y, bright ? colour : dimmed(colour),
                e->align);
  }
};

}  // namespace

RegionInfo info(const story::Story& story, bool games_page, std::uint64_t region, std::uint64_t cursor) {
  RegionInfo i;
  i.games_page = games_page;
  i.cursor = games_page ? cursor : 0;
  i.region = std::min<std::uint64_t>(region, career::kRegions - 1);
  const career::Region& r = career::REGIONS[i.region];
  const auto games = r.games();
  i.opponents.assign(games.begin(), games.end());
  // Runs to r.length inclusive, the extra entry being the boss game. pieces() finds it at
  // done[opponents.size()], so it has to follow the opponents directly.
  for (std::size_t g = 0; g <= r.length; ++g) i.done.push_back(story.league_done(i.region, g));
  i.court = r.court;
  i.boss = r.boss;
  return i;
}

std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                engine::Assets<engine::Image>& images, const art::Art& art,
                                const setup::Disc& disc, const RegionInfo& info, std::uint64_t ticks) {
  const auto layout = kovo_assets::font::find_class(look.layouts, kLayout);
  if (layout == nullptr || !look.prematch) return {};
  const Pictures pics = pictures_of(*look.prematch);
  std::vector<look::Piece> out;
  Page page{look, labels, images, layout->elements, out};
  const float g1 = info.games_page ? kDim : 1.0f;
  const float g2 = info.games_page ? 1.0f : kDim;
  const std::size_t count = info.opponents.size();

  if (const auto p = page.at(14)) {
    if (info.court < art.courts.size() && art.courts[info.court] && art.courts[info.court]->large)
      look::add_piece(out, *art.courts[info.court]->large, {p->x - 124, p->y - 87, p->x + 124, p->y + 87},
                      grey(g1));
  }
  look::add_piece(out, pics.bullets.image, look::centred({76, 327}, pics.bullets.size), grey(g1));
  look::add_piece(out, pics.bullets.mirrored, look::centred({290, 327}, pics.bullets.size), grey(g1));

  page.put_text(22, look.text(kTexts, info.region + 7).value_or(""), true);
  if (info.court < disc.courts.size()) page.put_text(26, disc.courts[info.court].name, true);

  // Stays empty on the list page and for a cursor past the boss, which leaves the meters at 0.
  // With six opponents, cursors 0 to 5 pick an opponent and 6 the boss.
  std::optional<std::uint16_t> shown;
  if (info.games_page) {
    if (info.cursor < count) shown = info.opponents[info.cursor];
    if (info.cursor == count) shown = info.boss;
  }
  std::array<std::uint8_t, 3> levels{};
  const auto panel = page.at(5);
  if (shown) {
    if (const look::Picture* logo = large_logo(art, disc, *shown); logo && panel)
      look::add_piece(out, logo->image, look::centred(*panel, logo->size));
    if (*shown < disc.teams.size()) page.put_text(27, disc.teams[*shown].full_name(), true);
    levels = chooseteam::meters(disc, *shown);
  } else if (panel) {
    look::add_piece(out, pics.no_team.image, look::centred(*panel, pics.no_team.size), grey(0.15f));
  }

  // Paired with `levels` by position: levels[0] goes to element 9, levels[1] to 8 and levels[2] to
  // 10.
  static constexpr std::array<std::uint32_t, 3> kMeters{9, 8, 10};
  for (std::size_t k = 0; k < kMeters.size(); ++k) {
    const auto p = page.at(kMeters[k]);
    if (!p) continue;
    // choose::bar() is given no tint, so its pieces are recoloured afterwards, from the size noted
    // here. An index survives the vector's growth where an iterator might not.
    const std::size_t first = out.size();
    choose::bar(out, pics.art, levels[k], p->x, p->y);
    for (std::size_t i = first; i < out.size(); ++i) out[i].tint = grey(g2);
  }

  for (std::uint32_t id = 0; id < 3; ++id) {
    const Element* e = look::element(layout->elements, id);
    const auto text_id = e ? look::property(*e, 14) : std::nullopt;
    if (text_id)
      page.put_text(id, look.text_id(static_cast<std::uint16_t>(*text_id)).value_or(""), info.games_page);
  }

  std::optional<look::Rect> framed;
  // Opponents use elements 15 to 20 and their checks 34 to 39; a seventh would run into 21 and 40,
  // which are the boss's.
  for (std::size_t r = 0; r < std::min<std::size_t>(count, 6); ++r) {
    const auto p = page.at(15 + static_cast<std::uint32_t>(r));
    if (!p) continue;
    // The element marks the middle of the left edge: (100, 200) gives a cell from (100, 173.5) to
    // (155, 226.5).
    const look::Rect cell{p->x, p->y - kHalfLogo, p->x + 55, p->y + kHalfLogo};
    if (const auto n = logo_of(disc, info.opponents[r]); n && *n < art.logos.size())
      look::add_piece(out, art.logos[*n], cell, grey(g2));
    if (r < info.done.size() && info.done[r]) {
      if (const auto c = page.at(34 + static_cast<std::uint32_t>(r)))
        look::add_piece(out, pics.win_check.image,
                        {c->x, c->y, c->x + pics.win_check.size.x, c->y + pics.win_check.size.y});
    }
    if (info.games_page && info.cursor == r) framed = cell;
  }

  if (const auto p = page.at(21)) {
    const bool beaten = count < info.done.size() && info.done[count];
    // A beaten boss without a large logo falls back to the hidden picture but still gets its
    // check.
    const look::Picture* logo = beaten ? large_logo(art, disc, info.boss) : nullptr;
    const look::Picture& picture = logo ? *logo : pics.hidden_boss;
    const glm::vec2 s = picture.size;
    const look::Rect boss{p->x, p->y - s.y / 2, p->x + s.x, p->y + s.y / 2};
    look::add_piece(out, picture.image, boss, grey(beaten && info.games_page ? 1.0f : kDim));
    if (beaten) {
      if (const auto c = page.at(40))
        look::add_piece(out, pics.win_check.image, look::centred(*c, pics.win_check.size * 1.5f));
    }
    if (info.games_page && info.cursor == count) framed = boss;
  }

  if (framed && info.games_page)
    look::add_piece(out, pics.art.cursor, *framed,
                    engine::Color::srgba(1, 1, 1, float(look::pulse_alpha(ticks)) / 255.0f));
  return out;
}

std::string help(const look::Look& look, const setup::Disc& disc, std::optional<std::uint16_t> opponent) {
  if (opponent && *opponent < disc.teams.size()) {
    const auto& team = disc.teams[*opponent];
    const std::string format = look.text(kTexts, 1).value_or("Play against the %1S %2S.");
    return look::replace_all(look::replace_all(format, "%1S", team.city), "%2S", team.nickname);
  }
  return look.text(kTexts, 14).value_or("Select a region in which to play.");
}

std::uint64_t step(std::uint64_t cursor, std::int32_t dx, std::int32_t dy, std::uint64_t last) {
  const bool left = dx == -1 && dy == 0;
  // Tested before the grid rules, because the last entry has no column of its own. With five
  // regions `last` is 4, and left from there gives 3.
  if (cursor == last) return left && cursor > 0 ? cursor - 1 : cursor;
  if (left) return cursor == 0 ? last : cursor - 1;
  if (dy == 0 && dx != 0) return std::min(cursor + 1, last);
  if (dx == 0 && dy == -1) return cursor >= 3 ? cursor - 3 : cursor;
  // The strict comparison keeps down off the last entry: with `last` 4, cursor 0 moves to 3 but 1
  // stays, since 1 + 3 is the last entry itself.
  if (dx == 0 && dy == 1) return cursor < 3 && cursor + 3 < last ? cursor + 3 : cursor;
  return cursor;
}

}  // namespace kovo_game::region_view
