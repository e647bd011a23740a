/*
 * Builds one displayed frame of the HUD by appending pieces to a list, reading the HUD state and
 * the world without changing them. `frame` appends the scoreboard pictures first and shifts them
 * for a lesson, then adds the texts, panel, scores and pop-ups on top; while the screen is covered
 * it adds just the court card. The banner, replay mark and demo notice follow in either case.
 * Helpers turn timers into places, scales and alphas, and the words go through the shared `Writer`
 * in a style made by `styles`, so the order of calls here is the order of the pieces.
 */
#include "kovo_game/match/hud/draw.hpp"

#include <algorithm>
#include <cstdlib>

#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/match/hud/pictures.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_game::hud {

namespace styles {

namespace {
TextStyle plain(std::uint64_t font, Rgba colour, float scale) {
  TextStyle s;
  s.font = font;
  s.colour = colour;
  s.scale = scale;
  return s;
}
// Changes its own copy of the style, so the wrappers nest around `plain` and leave the font,
// colour and scale as they were.
TextStyle shadowed(TextStyle s, float dx, float dy, float stretch) {
  s.shadow = 1;
  s.shadow_colour = kBlack;
  s.shadow_dx = dx;
  s.shadow_dy = dy;
  s.shadow_stretch = stretch;
  return s;
}
TextStyle outlined(TextStyle s, Rgba colour, float d) {
  s.outline = 1;
  s.outline_colour = colour;
  s.outline_dx = d;
  s.outline_dy = d;
  return s;
}
}  // namespace

TextStyle points() { return shadowed(plain(2, kTextOrange, 1.0f), 2, 2, 1.0f); }
TextStyle message() { return shadowed(plain(2, kPaleYellow, 0.8f), -1, 2, 1.2f); }
TextStyle notice() { return shadowed(plain(2, kTextOrange, 1.0f), 2, 2, 1.0f); }
TextStyle score(Rgba colour, float scale) { return plain(11, colour, scale); }
TextStyle popup(Rgba colour, float scale) { return plain(10, colour, scale); }
TextStyle countdown() { return outlined(plain(6, kTextOrange, 2.0f), kInkBlue, 1); }
TextStyle bottom_line() { return outlined(plain(6, kTextOrange, 1.0f), kInkBlue, 1); }
TextStyle event_line() { return shadowed(plain(2, kTextCream, 1.0f), 2, 2, 1.0f); }
TextStyle hint() { return plain(2, kTextCream, 0.9f); }
TextStyle demo() { return shadowed(plain(3, kPaleYellow, 1.0f), 2, 2, 1.0f); }
TextStyle court_name() { return outlined(plain(6, kTextOrange, 1.0f), kCourtInk, 2); }
// `draw_place` measures the label with font 4 unscaled, so a new font or scale here must be
// matched there to keep the ornaments beside the text.
TextStyle court_place() { return outlined(plain(4, kTextOrange, 1.0f), kCourtInk, 1); }
TextStyle panel_line(Rgba colour) { return plain(1, colour, 1.0f); }

}  // namespace styles

namespace {

// Returns a pointer into `courts`, valid as long as that vector is left alone, or null when no
// archive name matches; the first match wins. Lengths are compared first because `std::equal` here
// takes no end for the second range.
const kovo_assets::db::Court* find_court(std::string_view id,
                                         const std::vector<kovo_assets::db::Court>& courts) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& c : courts) {
    if (c.archive.size() == id.size() && std::equal(id.begin(), id.end(), c.archive.begin(),
                                                    [&](char a, char b) { return lower(a) == lower(b); }))
      return &c;
  }
  return nullptr;
}

// Reaches full alpha at 20: a counter of 5 gives 0.25, and larger counts stay at 1.
float fade(std::uint32_t counter) { return std::clamp(static_cast<float>(counter) / 20.0f, 0.0f, 1.0f); }

// The rows are views into `text`, which must outlive them. Empty text gives one empty row and a
// trailing newline adds another, so the result has at least one row and `rows.size() - 1` in
// `draw_panel` cannot wrap.
std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t from = 0;;) {
    const std::size_t end = text.find('\n', from);
    out.push_back(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    if (end == std::string_view::npos) return out;
    from = end + 1;
  }
}

// One pop-up line: its place and scale for timer `t` on set `side` (0 left).
struct Flight {
  float x = 0.0f, y = 0.0f, scale = 0.0f;
};
// Meant for a timer that runs down. On the left, t = 90 gives (53, 114) at scale 3 and t = 75
// gives (320, 81) at scale 1; the line rests there until 16, then shrinks towards (135, 24), its
// scale reaching 0 at t = 0.
Flight name_flight(std::int32_t t, std::size_t side) {
  const bool left = side == 0;
  if (t >= 75) {
    const float u = static_cast<float>(90 - t) / 15.0f;
    return {left ? 53 + 267 * u : 588 - 268 * u, 114 - 33 * u, 3 - 2 * u};
  }
  if (t >= 16) return {320, 81, 1};
  const float u = static_cast<float>(15 - t) / 15.0f;
  return {left ? 320 - 185 * u : 320 + 195 * u, 81 - 57 * u, 1 - u};
}
// The same path with a shorter rest, 25 units below the name until the last 15 ticks: t = 60
// starts at y 139, t = 45 to 15 holds y 106, and the way out heads for y 37.
Flight points_flight(std::int32_t t, std::size_t side) {
  const bool left = side == 0;
  if (t >= 45) {
    const float u = static_cast<float>(60 - t) / 15.0f;
    return {left ? 53 + 267 * u : 588 - 268 * u, 139 - 33 * u, 3 - 2 * u};
  }
  if (t >= 16) return {320, 106, 1};
  const float u = static_cast<float>(15 - t) / 15.0f;
  return {left ? 320 - 185 * u : 320 + 195 * u, 106 - 69 * u, 1 - u};
}

void popup_line(std::vector<look::Piece>& pieces, Writer& writer, std::string_view text, Rgba colour,
                Flight f) {
  if (!(f.scale > 0.0f)) return;
  writer.text(pieces, text, styles::popup(colour, f.scale), 5, f.x, f.y + 16.0f, 1.0f);
}

void popups(std::vector<look::Piece>& pieces, Writer& writer, const HudState& s) {
  for (std::size_t side = 0; side < 2; ++side) {
    const auto& set = s.popups[side];
    // The pop-up marked as front is appended last: with `set[0].front` set the order is 1, 0,
    // otherwise 0, 1.
    const std::size_t first = set[0].front ? 1 : 0;
    for (const std::size_t i : {first, 1 - first}) {
      const Popup& p = set[i];
      if (p.name_ticks > 0) popup_line(pieces, writer, p.text, p.colour, name_flight(p.name_ticks, side));
      // The points have their own timer, so they can end before the name; an empty or "0" amount
      // is left out while the name still flies.
      if (p.points_ticks > 0 && !p.points.empty() && p.points != "0")
        popup_line(pieces, writer, p.points, p.colour, points_flight(p.points_ticks, side));
    }
  }
}

}  // namespace

std::string thousands(std::uint32_t n) {
  const std::string digits = fmt::format("{}", n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come form whole groups: 1234567 gets one before
    // the 2 and one before the 5. The test on `i` keeps 123456 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

void draw_court(std::vector<look::Piece>& pieces, std::string_view court,
                const std::vector<kovo_assets::db::Court>& courts, std::uint32_t counter, Writer& writer) {
  const auto* c = find_court(court, courts);
  if (!c) return;
  const float alpha = fade(counter);
  writer.text(pieces, c->name, styles::court_name(), 1, 320, 310, alpha);
  writer.text(pieces, c->label, styles::court_place(), 1, 320, 354, alpha);
}

void draw_place(std::vector<look::Piece>& pieces, std::string_view court,
                const std::vector<kovo_assets::db::Court>& courts, std::uint32_t counter,
                const look::Look& look, const HudArt* art) {
  const auto* c = find_court(court, courts);
  if (!c || !art || !art->ornament || look.fonts.size() < 5) return;
  const float alpha = fade(counter);
  // The gap is worked out from the label's width: with a label of 100 and an ornament 20 wide, the
  // left one spans 246 to 266 and the right one 374 to 394, each 4 units clear of the text centred
  // on 320.
  const float w = static_cast<float>(look.fonts[4].measure(c->label));
  const glm::vec2 size = art->ornament->size;
  const float left = 320.0f - w / 2.0f - 4.0f - size.x, right = 320.0f + w / 2.0f + 4.0f;
  for (const float x : {left, right}) {
    look::Piece p;
    p.rect = {x, 382.0f - size.y, x + size.x, 382.0f};
    p.image = art->ornament->image;
    p.tint = engine::Color::srgba(1, 1, 1, alpha);
    pieces.push_back(p);
  }
}

// Lays the lines out first, since the box is sized from their heights and must be appended before
// the text that lies on it.
void draw_panel(std::vector<look::Piece>& pieces, const Panel& panel, Writer& writer, const HudArt* art) {
  const look::Look& look = writer.look;
  if (look.fonts.size() < 2) return;
  const auto& font = look.fonts[1];
  // Fading in takes 12 ticks and fading out 10; the clamp below holds the ends when the tick count
  // runs past them.
  const float a = panel.leaving ? 255.0f - static_cast<float>(panel.ticks) * 25.5f
                                : static_cast<float>(panel.ticks) * 255.0f / 12.0f;
  const float alpha = std::clamp(a, 0.0f, 255.0f) / 255.0f;

  std::vector<Line> lines;
  if (panel.chains) {
    lines = panel.lines;
  } else {
    // Without chains the ordinary lines become one block in a single colour. Highlighted lines are
    // left out of it, and one survives as an entry of its own if it is the last line.
    std::string joined;
    // A flag rather than a test for empty text, so that a blank first line still gets its line
    // break.
    bool any = false;
    for (const Line& l : panel.lines) {
      if (l.second == kPanelHighlight) continue;
      if (any) joined.push_back('\n');
      joined += l.first;
      any = true;
    }
    lines.emplace_back(std::move(joined), kPanelText);
    if (!panel.lines.empty() && panel.lines.back().second == kPanelHighlight)
      lines.push_back(panel.lines.back());
  }

  std::vector<float> heights;
  float text_width = 0.0f, total = 0.0f;
  for (const Line& l : lines) {
    const auto rows = split(l.first);
    // The last row counts with its text height alone, without the spacing that leads to a next
    // row.
    const float h = static_cast<float>(rows.size() - 1) * static_cast<float>(font.line_height) +
                    static_cast<float>(font.text_height);
    heights.push_back(h);
    total += h;
    for (const auto row : rows) text_width = std::max(text_width, static_cast<float>(font.measure(row)));
  }
  const float back = art && art->panel_back ? art->panel_back->size.x : 183.0f;
  // A chain panel widens to fit its longest row; the other kind has a fixed width whatever the
  // text. With the fallback width of 183 the box is at least 219.6 wide for chains and 266.2
  // otherwise.
  const float inner = panel.chains ? std::max(back * 1.2f - 40.0f, text_width) : back * 1.4f - 30.0f;
  const float box_w = inner + 40.0f;
  const float box_h = 4.0f * static_cast<float>(lines.size()) + total + 8.0f + (panel.chains ? 12.0f : 4.0f);
  const float left = panel.right ? 590.0f - box_w : 50.0f;
  // The bottom edge stays at y 440, so a taller box grows upwards.
  const float top = 424.0f - box_h + 16.0f;
  if (art && art->panel_back) {
    look::Piece p;
    p.rect = {left, top, left + box_w, top + box_h};
    p.image = art->panel_back->image;
    p.tint = engine::Color::srgba(1, 1, 1, alpha);
    pieces.push_back(p);
  }
  float y = top + 6.0f;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    writer.text(pieces, lines[i].first, styles::panel_line(lines[i].second), 0, left + 13.0f, y, alpha);
    // The 4 units between entries are the ones counted per line in `box_h`; change both together.
    y += heights[i] + 4.0f;
  }
}

void frame(std::vector<look::Piece>& pieces, Writer& writer, const FrameInputs& in) {
  const HudState& s = in.state;
  const kovo_sim::World& world = in.world;
  const float yoff = in.lesson ? 16.0f : 0.0f;
  const bool demo = in.controls.demo;
  // Gives an empty string when there is no text table. The result is a temporary that lasts to the
  // end of the calling statement, long enough for the views passed down from it.
  const auto text = [&](std::uint16_t id) { return in.gm ? look::unescape(in.gm->text(id)) : std::string(); };

  if (s.covered) {
    if (s.place_card) {
      draw_place(pieces, in.court, in.courts, *s.place_card, writer.look, in.art);
      draw_court(pieces, in.court, in.courts, *s.place_card, writer);
    }
  } else {
    // `pictures` knows nothing of the lesson offset, so its pieces are moved afterwards; starting
    // at the old size spares whatever the caller had already put in the list.
    const std::size_t before = pieces.size();
    pictures(pieces, {in.hud, in.extra}, s, world, in.controls, in.home, in.away, in.teams, in.art);
    for (std::size_t i = before; i < pieces.size(); ++i) {
      pieces[i].rect.min_y += yoff;
      pieces[i].rect.max_y += yoff;
    }
    // Team 1 is on the left and team 0 on the right, as with the meters.
    writer.text(pieces, thousands(world.teams[1].trick_points), styles::points(), 0, 94, 71 + yoff, 1);
    writer.text(pieces, thousands(world.teams[0].trick_points), styles::points(), 2, 541, 71 + yoff, 1);
    if (s.panel) draw_panel(pieces, *s.panel, writer, in.art);
    if (s.next_basket)
      writer.text(pieces, text(world.rules.game_mode == 0 ? 0x5934 : 0x5906), styles::notice(), 1, 314,
                  402 + yoff, static_cast<float>(s.next_basket_alpha) / 255.0f);
    if (s.combo_line && !demo) writer.text(pieces, *s.combo_line, styles::message(), 9, 314, 421 + yoff, 1);
    for (std::size_t side = 0; side < 2; ++side) {
      const ScoreGauge& g = s.scores[side];
      std::string shown;
      Rgba colour = kTextCream;
      // While the gauge lags behind the score, the difference is written instead of the number:
      // shown 10 and actual 12 give "+2" in orange. The subtraction is done in 64 bits so that it
      // cannot overflow.
      if (g.shown == g.actual) {
        shown = fmt::format("{}", g.shown);
      } else {
        const std::int64_t diff = std::int64_t{g.actual} - std::int64_t{g.shown};
        shown = fmt::format("{}{}", diff > 0 ? "+" : "-", diff < 0 ? -diff : diff);
        colour = kTextOrange;
      }
      writer.text(pieces, shown, styles::score(colour, g.scale), 5, side == 0 ? 285.0f : 350.0f, 53 + yoff,
                  1);
    }
    if (in.lesson && in.prompt != nullptr) in.prompt->draw(writer, pieces, in.gm);
    // The ornaments go under the pop-ups and the court title over them, hence the two separate
    // tests of `place_card`.
    if (s.place_card) draw_place(pieces, in.court, in.courts, *s.place_card, writer.look, in.art);
    popups(pieces, writer, s);
    if (s.place_card) draw_court(pieces, in.court, in.courts, *s.place_card, writer);
    if (s.clock_warning)
      writer.text(pieces, fmt::format("{}", static_cast<std::int32_t>(s.clock_shown)), styles::countdown(), 5,
                  540, 400 + yoff, 1);
    if (s.violation_ticks > 0)
      writer.text(pieces, text(0x5905), styles::bottom_line(), 9, 320, 435 + yoff, 1);
    // Like the pop-ups, this line keeps its height in a lesson.
    if (in.play_by_play && !in.event_line.empty() && world.restart != 2)
      writer.text(pieces, in.event_line, styles::event_line(), 1, 320, 100, 1);
  }

  if (in.art && in.art->replay) s.banner.draw(pieces, *in.art->replay, demo, writer, text(0x5935));

  if (in.replaying && !demo) {
    // One blink value drives the mark, the button icon and the hint, so they pulse together.
    const float alpha = static_cast<float>(s.blink_b) / 255.0f;
    sprite(pieces, in.hud, data::kReplayMark, {50, 449, 4}, false, false, 43, 37, 44, alpha);
    const auto& buttons = writer.look.buttons;
    if (in.help_on && buttons) {
      look::Piece icon;
      // The icon begins at x 93, where the 43-wide mark placed at 50 ends. The hint follows 5
      // units after whatever precedes it: at 122 with the icon, at 98 without.
      icon.rect = {93, 437 + yoff, 117, 461 + yoff};
      icon.image = buttons->image;
      icon.source = engine::PixelRect{{4, 84}, {28, 108}};
      icon.tint = engine::Color::srgba(1, 1, 1, alpha);
      pieces.push_back(icon);
      writer.text(pieces, text(0x5929), styles::hint(), 4, 122, 466 + yoff, alpha);
    } else {
      writer.text(pieces, text(0x5929), styles::hint(), 4, 98, 454 + yoff, alpha);
    }
  }

  // Shares its place with the combo line, which is held back in a demo, so the two never meet.
  if (demo && s.intro_idle)
    writer.text(pieces, text(0x592C), styles::demo(), 9, 314, 421 + yoff,
                static_cast<float>(s.blink_a) / 255.0f);
}

}  // namespace kovo_game::hud
