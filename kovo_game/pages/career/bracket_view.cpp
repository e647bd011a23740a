#include "kovo_game/pages/career/bracket_view.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <span>

#include "base/panic.hpp"
#include "engine/app/log.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/picture.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/pages/career/map_view.hpp"
#include "kovo_render/picture/convert.hpp"
#include "kovo_sim/career/story.hpp"

#include <fmt/format.h>

namespace kovo_game::bracket_view {

using kovo_assets::font::Element;
using kovo_assets::ssh::Sheet;
using kovo_assets::ssh::Texture;
using Tag = Entrant::Tag;

namespace {

// --- The plan ---

// A heading row: its element, its round and, when it concerns one game only, that game's slot.
struct HeadingRow {
  std::uint32_t element;
  std::size_t round;
  std::optional<std::uint8_t> slot;
};
struct HeadingTable {
  std::array<HeadingRow, 4> rows;
  std::size_t count;
  std::uint32_t champion;
};

const HeadingTable& headings_of(std::uint32_t layout) {
  static const HeadingTable k88{{{{20, 0, {}}, {21, 1, {}}, {22, 2, {}}, {}}}, 3, 23};
  static const HeadingTable k89{{{{28, 1, 8}, {27, 1, 2}, {22, 2, {}}, {23, 3, {}}}}, 4, 20};
  static const HeadingTable k94{{{{20, 0, 0}, {21, 0, 1}, {22, 1, {}}, {}}}, 3, 23};
  return layout == 88 ? k88 : layout == 89 ? k89 : k94;
}

// The path pieces a user's decided game lights.
std::vector<std::uint32_t> path_of(std::uint32_t layout, std::uint8_t shape, std::uint8_t slot, bool won,
                                   std::uint8_t side) {
  if (layout == 88 && won) {
    if (slot == 0) return {3334};
    if (slot == 8) return {3335};
    if (slot == 12) return {3336};
  }
  if (layout == 89 && won) {
    if (slot == 0) return {3334, 3335, 3336};
    if (slot == 2) return {3359, 3360, 3361};
    if (slot == 8) return {3337, 3338, 3339, 3352, 3342};
    if (slot == 9)
      return side == 1 ? std::vector<std::uint32_t>{3349, 3350, 3351}
                       : std::vector<std::uint32_t>{3353, 3354, 3355};
  }
  if (layout == 89 && !won) {
    if (slot == 0) return {3356, 3357, 3358};
    if (slot == 8) return {3344, 3345, 3346};
  }
  if (layout == 94 && won && shape == 4 && slot == 0) return {3339};
  return {};
}

bool best_of_three(std::uint8_t shape) { return shape == 3 || shape == 4; }

}  // namespace

std::uint32_t layout_of(std::uint8_t shape) { return shape <= 1 ? 88 : shape == 2 ? 89 : 94; }

Plan plan(const Bracket& bracket) {
  Plan p;
  p.layout = layout_of(bracket.shape);
  const auto current = bracket.current();
  const Entrant user = Entrant::user();

  for (std::size_t r = 0; r < bracket.rounds(); ++r) {
    const auto rows = bracket.round_rows(r);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const std::uint8_t s = rows[k];
      const auto& slot = bracket.slots[s];
      const auto element = static_cast<std::uint32_t>((r + 1) * 100 + 10 + 10 * k);
      const auto winner = bracket.decided(s);
      std::array<SlotPlan, 2> sides;
      for (std::uint8_t side = 0; side < 2; ++side) {
        SlotPlan& sp = sides[side];
        sp.entrant = slot.sides[side];
        sp.element = element + side;
        if (winner) {
          sp.lit = true;
          if (sp.entrant == user) {
            sp.state = 3;
            sp.colour = kUserColour;
          } else if (*winner == side) {
            sp.state = 0;
            sp.colour = kWinnerColour;
          } else {
            sp.state = 2;
            sp.colour = kLoserColour;
          }
        }
        if (current && current->slot == s) {
          sp.lit = true;
          const bool users = side == current->side;
          sp.state = users ? 4 : 1;
          sp.colour = users ? kPlayingColour : kOpponentColour;
        }
      }
      p.slots.insert(p.slots.end(), sides.begin(), sides.end());

      const bool plays = slot.sides[0] == user || slot.sides[1] == user;
      if (!plays) continue;
      const std::uint8_t u = slot.sides[0] == user ? 0 : 1;
      const std::uint32_t mark = static_cast<std::uint32_t>(510 + 100 * r + 10 * k);
      if (best_of_three(bracket.shape)) {
        const int games = std::popcount(static_cast<unsigned>(slot.wins[0] | slot.wins[1]));
        for (int g = 0; g < games; ++g)
          p.marks.emplace_back(mark + static_cast<std::uint32_t>(g), ((slot.wins[u] >> g) & 1) == 0);
      } else if (winner) {
        p.marks.emplace_back(mark + u, *winner != u);
      }
      if (winner) {
        const auto pieces = path_of(p.layout, bracket.shape, s, *winner == u, u);
        p.lit.insert(p.lit.end(), pieces.begin(), pieces.end());
      }
    }
  }

  const Entrant champion = bracket.champion();
  if (champion.tag != Tag::Open) p.champion = champion;
  if (p.champion && *p.champion == user) {
    if (p.layout == 94) p.lit.push_back(3340);
    if (p.layout == 88) {
      p.marks.emplace_back(810, false);
      p.lit.push_back(3336);
    }
    if (p.layout == 89) {
      // Through the winners' final (slot 8 won from side 0) the path runs on from it; through
      // the losers' side it comes in below.
      if (bracket.decided(8) == std::optional<std::uint8_t>{0} && bracket.slots[8].sides[0] == user) {
        p.lit.insert(p.lit.end(), {3340, 3341, 3347});
      } else {
        p.lit.push_back(3343);
      }
    }
  }
  std::sort(p.lit.begin(), p.lit.end());
  p.lit.erase(std::unique(p.lit.begin(), p.lit.end()), p.lit.end());

  const HeadingTable& table = headings_of(p.layout);
  for (std::size_t i = 0; i < table.count; ++i) {
    const HeadingRow& row = table.rows[i];
    std::vector<std::uint8_t> slots;
    if (row.slot) {
      slots.push_back(*row.slot);
    } else {
      const auto all = bracket.round_rows(row.round);
      slots.assign(all.begin(), all.end());
    }
    const bool present = current && current->round == row.round &&
                         std::find(slots.begin(), slots.end(), current->slot) != slots.end();
    const bool all_decided = !slots.empty() && std::all_of(slots.begin(), slots.end(), [&](std::uint8_t s) {
      return bracket.decided(s).has_value();
    });
    Heading h = Heading::Ahead;
    if (present) {
      h = Heading::Current;
    } else if (all_decided || p.champion) {
      h = Heading::Done;
    }
    p.headings.emplace_back(row.element, h);
  }
  const Heading last = !p.champion ? Heading::Ahead : *p.champion == user ? Heading::Current : Heading::Done;
  p.headings.emplace_back(table.champion, last);
  return p;
}

// --- The page ---

namespace {

constexpr std::uint32_t kNameColour = 0xFFA8B0B0;
constexpr std::uint32_t kAheadColour = 0xFFD7F4F6;
constexpr std::uint32_t kLight = 0xFFBBDCDC;
constexpr std::uint32_t kTitleColour = 0xFFB7A388;
constexpr std::uint32_t kCaptionColour = 0xFF00ACFB;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr float kNameWidth = 117;
constexpr float kPlateWidth = 125;
constexpr float kPlateHeight = 32;
constexpr float kMarkSize = 30;
constexpr float kStroke = 1.5f;  // half the path's width
constexpr engine::Color kPathTint = engine::Color::srgb_u8(248, 113, 6);

// The elements each layout gives its roles.
struct Roles {
  std::string_view texts;
  std::uint32_t champion_plate, champion_name, title, caption;
  std::array<std::array<std::uint32_t, 2>, 3> buttons;  // (text, glyph) of rows 0, 1, 2
};

const Roles& roles_of(std::uint32_t layout) {
  static const Roles k88{"singleko.txt", 47, 410, 33, 24, {{{44, 42}, {43, 41}, {45, 46}}}};
  static const Roles k89{"doubleko.txt", 29, 26, 36, 37, {{{35, 34}, {21, 32}, {25, 33}}}};
  static const Roles k94{"bestof3.txt", 25, 24, 3, 26, {{{33, 1}, {2, 0}, {34, 35}}}};
  return layout == 88 ? k88 : layout == 89 ? k89 : k94;
}

// The glyphs of the controller buttons 3, 8 and 2 (rows 0, 1, 2): their left edge and width in
// the button picture (25 high from y 51), and how far left of the glyph's point they start.
struct Glyph {
  float sx, w, shift;
};
constexpr std::array<Glyph, 3> kGlyphs{{{35, 25, 12.5f}, {128, 32, 16}, {3, 25, 12.5f}}};
constexpr float kGlyphTop = 51;
constexpr float kGlyphHeight = 25;

engine::PixelRect pixels(float x, float y, float w, float h) { return {{x, y}, {x + w, y + h}}; }

struct Page {
  const look::Look& look;
  look::Labels& labels;
  engine::Assets<engine::Image>& images;
  std::span<const Element> elements;
  std::string_view texts;
  std::vector<look::Piece>& out;

  const Element* find(std::uint32_t id) const { return look::element(elements, id); }
  std::optional<glm::vec2> at(std::uint32_t id) const {
    const Element* e = find(id);
    return e ? look::position(*e) : std::nullopt;
  }
  // The element's line of the page's text file.
  std::optional<std::string> line_of(const Element& e) const {
    const auto ids = e.texts();
    if (ids.empty()) return std::nullopt;
    return text_of(look, texts, static_cast<std::uint8_t>(ids.front() & 0xFF));
  }
  std::size_t font_of(const Element& e, std::size_t fallback) const {
    return look::property(e, 13).value_or(static_cast<std::uint32_t>(fallback));
  }
  // `what` at element `id` in its font (or `font`), `colour`, its flags; squeezed to the name
  // width when asked.
  void put(std::uint32_t id, std::string_view what, std::size_t font, std::uint32_t colour, bool squeeze) {
    const Element* e = find(id);
    if (e == nullptr) return;
    const auto p = look::position(*e);
    if (!p) return;
    text(out, look, labels, images, font_of(*e, font), what, p->x, p->y, kNameWidth, colour, std::nullopt,
         e->align, squeeze);
  }
  // The element's own line in its font (or `font`) and its colour (or `colour`).
  void put_line(std::uint32_t id, std::size_t font, std::uint32_t colour) {
    const Element* e = find(id);
    if (e == nullptr) return;
    if (const auto line = line_of(*e)) put(id, *line, font, e->colour().value_or(colour), false);
  }
};

// The names the page gives the entrants.
struct Names {
  const look::Look& look;
  const setup::Disc& disc;
  std::string user;
  std::optional<std::uint32_t> lowest_cpu;

  std::string of(const Entrant& e) const {
    switch (e.tag) {
      case Tag::Open:
        return "";
      case Tag::User:
        return user;
      case Tag::Team:
        if (e.team < disc.teams.size()) return disc.teams[e.team].nickname;
        return fmt::format("Team {}", e.team);
      case Tag::Cpu: {
        // Numbered from 1 up from the lowest crew of the bracket; the count wraps as the
        // console's 32-bit one did.
        const std::uint32_t k = e.number - lowest_cpu.value_or(e.number) + 1u;
        std::string t = look.text("common.txt", 42).value_or("Team %1d");
        const std::string n = std::to_string(k);
        for (std::size_t at = t.find("%1d"); at != std::string::npos; at = t.find("%1d", at + n.size()))
          t.replace(at, 3, n);
        return t;
      }
    }
    return "";
  }
};

std::string user_name(const story::Story& story, const setup::Disc& disc) {
  if (!story.crew_team.name.empty()) return story.crew_team.name;
  if (!story.crew.empty() && story.crew.front() < disc.players.size())
    return disc.players[story.crew.front()].name();
  return "";
}

std::optional<std::uint32_t> lowest_cpu(const Bracket& bracket) {
  std::optional<std::uint32_t> low;
  for (const auto& slot : bracket.slots)
    for (const Entrant& e : slot.sides)
      if (e.tag == Tag::Cpu) low = std::min(low.value_or(e.number), e.number);
  return low;
}

std::vector<look::Piece> bracket_page(std::size_t event, std::uint64_t cursor, const look::Look& look,
                                      look::Labels& labels, engine::Assets<engine::Image>& images,
                                      const ScreenArt& art, const story::Story& story,
                                      const setup::Disc& disc) {
  const Bracket bracket = shown(story, event);
  const Plan plan = bracket_view::plan(bracket);
  const Names names{look, disc, user_name(story, disc), lowest_cpu(bracket)};

  const auto layout = kovo_assets::font::find_class(look.layouts, static_cast<std::int32_t>(plan.layout));
  if (layout == nullptr || art.numbered.size() < 3) return {};
  const Roles& roles = roles_of(plan.layout);
  std::vector<look::Piece> out;
  Page page{look, labels, images, layout->elements, roles.texts, out};
  const ImageHandle& image2 = art.numbered[2];
  const auto plate = [&](std::uint32_t id, std::size_t state) {
    const auto p = page.at(id);
    if (p && state < art.plates.size())
      look::add_piece(out, art.plates[state], {p->x, p->y, p->x + kPlateWidth, p->y + kPlateHeight});
  };

  for (const std::uint32_t id : plan.lit) {
    if (plan.layout == 89) {
      const auto line =
          std::find_if(PATH_LINES.begin(), PATH_LINES.end(), [&](const auto& l) { return l.piece == id; });
      if (line == PATH_LINES.end()) continue;
      look::add_piece(out, art.white,
                      {std::min(line->x0, line->x1) - kStroke, std::min(line->y0, line->y1) - kStroke,
                       std::max(line->x0, line->x1) + kStroke, std::max(line->y0, line->y1) + kStroke},
                      std::nullopt, kPathTint);
    } else {
      const auto pic = std::find_if(PATH_PICTURES.begin(), PATH_PICTURES.end(),
                                    [&](const auto& l) { return l.piece == id; });
      if (pic == PATH_PICTURES.end()) continue;
      look::add_piece(out, image2, {pic->x, pic->y, pic->x + pic->w, pic->y + pic->h},
                      pixels(pic->sx, pic->sy, pic->w, pic->h));
    }
  }

  for (const SlotPlan& slot : plan.slots) {
    plate(slot.element + 1000, slot.lit ? slot.state : 0);
    if (slot.entrant.tag == Tag::Open) continue;
    const Element* e = page.find(slot.element);
    if (e == nullptr) continue;
    page.put(slot.element, names.of(slot.entrant), 1,
             slot.lit ? slot.colour : e->colour().value_or(kNameColour), true);
  }

  const bool user_champion = plan.champion && plan.champion->tag == Tag::User;
  plate(roles.champion_plate, user_champion ? 4 : 0);
  if (plan.champion)
    page.put(roles.champion_name, names.of(*plan.champion), 1, user_champion ? kPlayingColour : kLight, true);

  for (const auto& [id, lost] : plan.marks) {
    const auto p = page.at(id);
    if (!p) continue;
    look::add_piece(out, image2, {p->x, p->y, p->x + kMarkSize, p->y + kMarkSize},
                    pixels(lost ? 136 : 171, 7, kMarkSize, kMarkSize));
  }

  for (const auto& [id, state] : plan.headings) {
    const Element* e = page.find(id);
    if (e == nullptr) continue;
    const std::uint32_t colour = state == Heading::Current ? kPlayingColour
                                 : state == Heading::Done  ? kLight
                                                           : e->colour().value_or(kAheadColour);
    if (const auto line = page.line_of(*e)) page.put(id, *line, 2, colour, false);
  }

  page.put_line(roles.title, 2, kTitleColour);

  for (std::uint64_t r = 0; r < 3; ++r) {
    if (r == 1 && plan.champion) continue;
    const auto [text_id, glyph_id] = roles.buttons[r];
    const Element* e = page.find(text_id);
    if (e == nullptr || !look::position(*e)) continue;
    const auto g = page.at(glyph_id);
    if (look.buttons && g) {
      const Glyph& glyph = kGlyphs[r];
      const float left = g->x - glyph.shift;
      look::add_piece(out, look.buttons->image,
                      {left, g->y - kGlyphHeight / 2, left + glyph.w, g->y + kGlyphHeight / 2},
                      pixels(glyph.sx, kGlyphTop, glyph.w, kGlyphHeight));
    }
    if (const auto line = page.line_of(*e))
      page.put(text_id, *line, 1, cursor == r ? kWhite : e->colour().value_or(kTitleColour), false);
  }

  if (plan.champion) page.put_line(roles.caption, 1, kCaptionColour);
  return out;
}

}  // namespace

std::vector<look::Piece> page_pieces(const menu::Page& page, std::uint64_t cursor, const look::Look& look,
                                     look::Labels& labels, engine::Assets<engine::Image>& images,
                                     const ScreenArt& art, const story::Story& story,
                                     const setup::Disc& disc) {
  switch (page.kind) {
    case menu::PageKind::Tournament:
      return bracket_page(page.first, cursor, look, labels, images, art, story, disc);
    case menu::PageKind::CityMap:
      return map_view::map(look, labels, images, art, story, disc, cursor);
    case menu::PageKind::City:
      return map_view::city(look, labels, images, art, story, disc, page.first, cursor);
    default:
      return {};
  }
}

// --- Helpers ---

Bracket shown(const story::Story& story, std::size_t event) {
  if (event >= kovo_sim::career::story::kEventsCount)
    throw kovo_base::Panic(fmt::format("city event {} has no bracket", event));
  for (const auto& b : story.brackets)
    if (b.event == event) return b.bracket;
  return story.tournament(event);
}

void text(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
          engine::Assets<engine::Image>& images, std::size_t font, std::string_view text, float x, float y,
          float max_width, std::uint32_t colour, std::optional<look::Shadow> shadow, std::uint8_t flags,
          bool squeeze) {
  const bool centred = (flags & 1) != 0;
  auto piece = labels.text(look, images, font, text, x, y, colour, shadow, centred ? 1 : 0);
  if (!piece) return;
  const auto& f = look.fonts[font];
  if ((flags & 4) != 0) {
    const float lift = static_cast<float>(f.text_height) / 2;
    piece->rect.min_y -= lift;
    piece->rect.max_y -= lift;
  }
  // The text's own width: the label's picture is padded on both sides. A centred text and one
  // starting at x both narrow about x, the padding with them.
  const auto width = static_cast<float>(f.measure(text));
  if (squeeze && width > max_width) {
    const float s = max_width / width;
    piece->rect.min_x = x + (piece->rect.min_x - x) * s;
    piece->rect.max_x = x + (piece->rect.max_x - x) * s;
  }
  pieces.push_back(std::move(*piece));
}

std::optional<std::string> text_of(const look::Look& look, std::string_view file, std::uint8_t line) {
  auto t = look.text(file, line);
  if (!t) return std::nullopt;
  for (std::size_t at = t->find("\\n"); at != std::string::npos; at = t->find("\\n", at + 1))
    t->replace(at, 2, " ");
  return t;
}

Texture crop(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return art::crop(texture, x, y, w, h);
}

Texture stand_up(const Texture& texture) {
  Texture out;
  out.name = texture.name;
  if (texture.rgba.size() != std::size_t{texture.width} * texture.height * 4) return out;
  out.rgba = texture.rgba;
  out.width = texture.width;
  out.height = texture.height;
  look::turn_quarter(out);
  return out;
}

// --- Screen art ---

namespace {

constexpr std::string_view kScreens = "/FE/XAFESCRN.BIN";
constexpr std::string_view kCommon = "/FE/XACOMMON.BIN";
constexpr std::string_view kBackdrops = "/FE/XAFEBGEX.BIN";
constexpr std::size_t kMapSheet = 7;
constexpr std::size_t kMarkFrame = 34;

const Texture* named(const Sheet& sheet, std::string_view name, std::size_t* index = nullptr) {
  for (std::size_t i = 0; i < sheet.textures.size(); ++i) {
    if (sheet.textures[i].name != name) continue;
    if (index != nullptr) *index = i;
    return &sheet.textures[i];
  }
  return nullptr;
}

Texture recoloured(Texture t, const std::array<std::uint8_t, 3>& to) {
  for (std::size_t p = 0; p + 4 <= t.rgba.size(); p += 4) {
    std::uint8_t* px = &t.rgba[p];
    if (px[0] == kPlateKey[0] && px[1] == kPlateKey[1] && px[2] == kPlateKey[2])
      std::copy(to.begin(), to.end(), px);
  }
  return t;
}

engine::PixelRect rect_of(const kovo_assets::ssh::Bounds& b) {
  const auto x0 = static_cast<float>(b.x), y0 = static_cast<float>(b.y);
  const auto x1 = static_cast<float>(std::int64_t{b.x} + b.width),
             y1 = static_cast<float>(std::int64_t{b.y} + b.height);
  return {{std::min(x0, x1), std::min(y0, y1)}, {std::max(x0, x1), std::max(y0, y1)}};
}

}  // namespace

std::optional<ScreenArt> make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images) {
  auto screens = kovo_assets::fe::read(iso, kScreens);
  if (!screens) {
    engine::log::warn(kLogTarget, "bracket art: {}", screens.error().to_string());
    return std::nullopt;
  }
  if (screens->empty()) {
    engine::log::warn(kLogTarget, "bracket art: no sheets");
    return std::nullopt;
  }
  const Sheet& screen = screens->front();
  const auto image = [&](const Texture& t) { return images.add(kovo_render::convert::image(t)); };
  ScreenArt art;

  if (auto common = kovo_assets::fe::read(iso, kCommon); common && !common->empty()) {
    if (common->front().textures.size() >= 2) art.common = image(common->front().textures[1]);
  }
  if (const Texture* plate = named(screen, "0002")) {
    const Texture cut = crop(*plate, 4, 6, 125, 32);
    art.plates.push_back(image(cut));
    for (const auto& colour : kPlateColours) art.plates.push_back(image(recoloured(cut, colour)));
  }
  if (const Texture* markers = named(screen, "000c")) {
    art.banners.push_back(image(stand_up(crop(*markers, 13, 2, 136, 33))));
    art.banners.push_back(image(stand_up(crop(*markers, 11, 37, 137, 33))));
  }
  for (std::size_t i = 0; i < screen.textures.size(); ++i) {
    const Texture* t = named(screen, fmt::format("{:04x}", i));
    art.numbered.push_back(t != nullptr ? image(*t) : ImageHandle{});
  }
  Texture white;
  white.name = "white";
  white.width = white.height = 1;
  white.rgba = {255, 255, 255, 255};
  art.white = image(white);

  if (auto backdrops = kovo_assets::fe::read(iso, kBackdrops); backdrops && backdrops->size() > kMapSheet) {
    const Sheet& map = (*backdrops)[kMapSheet];
    if (!map.textures.empty() && !map.frames.empty() && !map.frames.front().empty())
      art.backdrop = std::pair{image(map.textures.front()), rect_of(map.frames.front().front().bounds())};
  }
  std::size_t reputation = 0;
  if (named(screen, "0007", &reputation) && reputation < screen.frames.size() &&
      screen.frames[reputation].size() > kMarkFrame) {
    const auto b = screen.frames[reputation][kMarkFrame].bounds();
    if (b.x >= 0 && b.y >= 0 && b.width >= 0 && b.height >= 0) art.mark = rect_of(b);
  }
  return art;
}

void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images) {
  if (auto art = make(disc->iso, *images)) commands.insert_resource(std::move(*art));
}

}  // namespace kovo_game::bracket_view
