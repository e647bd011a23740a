#include "testkit/samples/front_end_disc.hpp"

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "testkit/art/font_writer.hpp"
#include "testkit/bytes/member.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/locale_writer.hpp"

namespace kovo_testkit {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Colour = std::array<std::uint8_t, 4>;

// Each glyph as five rows of three pixels, the high bit on the left.
struct Shape {
  char c;
  std::array<std::uint8_t, 5> rows;
};
constexpr std::array<Shape, 49> kShapes = {{
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}},  {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}},  {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}},  {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}},  {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}},  {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}},  {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}},  {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}},  {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}}, {'8', {7, 5, 7, 5, 7}},  {'9', {7, 5, 7, 1, 6}},
    {'.', {0, 0, 0, 0, 2}}, {',', {0, 0, 0, 2, 4}}, {':', {0, 2, 0, 2, 0}},  {';', {0, 2, 0, 2, 4}},
    {'!', {2, 2, 2, 0, 2}}, {'?', {6, 1, 2, 0, 2}}, {'\'', {2, 2, 0, 0, 0}}, {'-', {0, 0, 7, 0, 0}},
    {'+', {0, 2, 7, 2, 0}}, {'/', {1, 1, 2, 4, 4}}, {'(', {1, 2, 2, 2, 1}},  {')', {4, 2, 2, 2, 4}},
    {'%', {5, 1, 2, 4, 5}},
}};

Bytes strip_sheet() {
  // Badge n of the strip is red (200, 40, 40) with a light grey number block at rows 10-29,
  // columns 12-25 of the badge.
  return ssh_sheet({direct("bdg", 166, 42, [](int x, int y) -> Colour {
    const int n = x >= 2 ? (x - 2) / 41 : -1, bx = x - 2 - 41 * n, by = y - 1;
    if (n >= 0 && n < 4 && bx >= 12 && bx <= 25 && by >= 10 && by <= 29) return {200, 200, 200, 128};
    return {200, 40, 40, 128};
  })});
}

// Sheet 0 of XACOMMON: the row star, the bullets and grey pictures with eight frames each. With
// `prematch`, what the pre-match pages cut besides: picture 2 (their panels, tabs and corners) is
// of the same grey in a palette of its own, so that the palettes of XPAL_FE's sheet 0 recolour
// it, and picture 1's frame 2 (the cursor frame that rings a team logo) covers the whole picture.
Bytes common_sheet(std::uint16_t star_width = 32, std::uint16_t star_height = 8, bool prematch = false) {
  std::vector<std::array<std::int32_t, 4>> frames;
  for (std::int32_t f = 0; f < 8; ++f) frames.push_back({4 * f, 0, 4, 3});
  const auto corners_of = [](const std::vector<std::array<std::int32_t, 4>>& rects) {
    std::vector<std::pair<std::int32_t, std::int32_t>> corners;
    for (const auto& [x, y, w, h] : rects)
      corners.insert(corners.end(), {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
    return ssh_corners(corners);
  };
  std::vector<SshEntry> entries;
  for (int p = 0; p < 7; ++p) {
    if (p == 2 && prematch) {
      const std::vector<std::vector<std::uint8_t>> grey(256, {90, 90, 90, 128});
      entries.push_back(
          {"p2", {ssh_picture(2, 32, 8, Bytes(32 * 8, 0)), ssh_palette(grey), corners_of(frames)}});
      continue;
    }
    std::vector<std::array<std::int32_t, 4>> own = frames;
    if (p == 1 && prematch) own[2] = {0, 0, star_width, star_height};
    entries.push_back(direct(
        "p" + std::to_string(p), p == 1 ? star_width : 32, p == 1 ? star_height : 8,
        [p](int x, int) -> Colour {
          if (p == 1) return {240, 220, 0, 128};
          if (p == 5 && x < 4) return {0, 200, 0, 128};
          if (p == 5 && x >= 8 && x < 12) return {0, 0, 230, 128};
          return {90, 90, 90, 128};
        },
        own));
  }
  return ssh_sheet(entries);
}

std::uint32_t identity(std::int32_t id, std::uint8_t kind, std::uint8_t align = 0) {
  return static_cast<std::uint32_t>(id) << 12 | std::uint32_t{kind} << 4 | align;
}
std::uint32_t point(std::uint16_t x, std::uint16_t y) { return std::uint32_t{y} << 16 | x; }

// A button legend of two items, "select" (text 0x0001, button 0) and the legends' second item
// (button 1), at (x, y).
LayoutElement legend_at(const Legends& legends, std::uint16_t x, std::uint16_t y) {
  const std::uint8_t align = legends.end_at_x ? 0 : 2;
  return LayoutElement{
      {{0, identity(90, 34, align)}, {3, point(x, y)}, {56, 0x0001}, {60, 0}, {57, legends.back}, {61, 1}}};
}

// A layout numbered `number` with `elements` after its number element.
Bytes layout_numbered(std::int32_t number, std::vector<LayoutElement> elements) {
  elements.insert(elements.begin(), LayoutElement{{{0, identity(number, 0)}}});
  return layout_member(elements);
}

// With `linked`, every item spot's up and down links are of kind 1 (a step to the next item).
Bytes layouts(const std::vector<Bytes>& more = {}, bool linked = false, const Legends& legends = {}) {
  const auto row_text = [](std::int32_t id, std::uint16_t x, std::uint16_t y) {
    return LayoutElement{{{0, identity(id, 19)}, {3, point(x, y)}}};
  };
  const auto marker = [linked](std::int32_t order, std::uint32_t group, std::uint16_t x, std::uint16_t y) {
    LayoutElement e{
        {{0, identity(200 + order, 10)}, {3, point(x, y)}, {33, group}, {34, std::uint32_t(order)}}};
    if (linked) e.props.insert(e.props.end(), {{25, 1}, {27, 1}});
    return e;
  };
  const auto legend = [&legends](std::uint16_t x, std::uint16_t y) { return legend_at(legends, x, y); };
  const std::vector<Bytes> base{
      layout_numbered(3, {marker(0, 19, 120, 140), marker(1, 19, 120, 170), row_text(0, 0, 0),
                          row_text(1, 0, 0), legend(60, 440)}),
      layout_numbered(5, {marker(0, 0, 320, 150), marker(1, 0, 320, 180), marker(2, 0, 320, 210),
                          marker(3, 0, 320, 240), LayoutElement{{{0, identity(15, 19, 1)}, {13, 3}}},
                          row_text(17, 0, 0), row_text(18, 0, 0), row_text(16, 0, 0), legend(580, 440)}),
      layout_numbered(
          11, {legend(580, 440), LayoutElement{{{0, identity(2, 35)}, {3, point(60, 40)}, {14, 0x0300}}}}),
      layout_numbered(20, {row_text(1, 200, 100), row_text(2, 200, 130), row_text(3, 200, 160)}),
      layout_numbered(56, {row_text(27, 100, 120), row_text(29, 100, 150), legend(580, 440)}),
      layout_numbered(61, {LayoutElement{{{0, identity(1, 31)}, {3, point(40, 60)}, {4, point(300, 12)}}}}),
      layout_numbered(97, {marker(0, 9, 200, 120), marker(1, 9, 200, 150), row_text(10, 0, 0),
                           LayoutElement{{{0, identity(5, 5, 2 << 2)}, {3, point(58, 430)}}}}),
      layout_numbered(104, {marker(0, 0, 320, 200), row_text(15, 0, 0), row_text(16, 0, 0)}),
  };
  // The first layout of a number is the one read: the extra ones come first, so that they take
  // the place of those they share a number with.
  std::vector<Bytes> members = more;
  members.insert(members.end(), base.begin(), base.end());
  return archive(members);
}

// The career's layouts: the league region (41), the event intros (49 to 51), the career slots
// (54), the map and city pages (56) and the three brackets (88, 89, 94).
std::vector<Bytes> career_layouts(const Legends& legends = {}) {
  const auto at = [](std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                     std::vector<std::pair<std::uint16_t, std::uint32_t>> more = {}, std::uint8_t align = 0) {
    LayoutElement e{{{0, identity(id, kind, align)},
                     {3, point(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))}}};
    e.props.insert(e.props.end(), more.begin(), more.end());
    return e;
  };
  std::vector<Bytes> out;

  std::vector<LayoutElement> region;
  for (std::int32_t t = 0; t < 3; ++t) region.push_back(at(t, 19, 60, 60 + 26 * t, {{14, 0x0100u + t}}));
  region.push_back(at(5, 3, 480, 200));
  for (std::int32_t m = 8; m <= 10; ++m) region.push_back(at(m, 3, 400, 300 + 20 * (m - 8)));
  for (std::int32_t r = 0; r < 6; ++r) {
    region.push_back(at(15 + r, 3, 60, 160 + 44 * r));
    region.push_back(at(34 + r, 3, 130, 150 + 44 * r));
  }
  region.push_back(at(27, 19, 480, 120, {}, 1));
  // The region's name and its court's.
  region.push_back(at(22, 19, 180, 300, {}, 1));
  region.push_back(at(26, 19, 180, 350, {}, 1));
  out.push_back(layout_numbered(41, region));

  // Title, body, court picture, progress, court line and extra line of each intro, the texts in
  // elements of kind 4.
  for (std::int32_t kind = 0; kind < 3; ++kind) {
    out.push_back(layout_numbered(
        49 + kind, {at(0, 4, 320, 50, {}, 1), at(1, 4, 360, 120, {{13, 1}}), at(2, 3, 180, 210),
                    at(3, 4, 320, 400, {}, 1), at(4, 4, 320, 80, {}, 1), at(5, 4, 320, 430, {}, 1)}));
  }

  // The list pages' rows: a marker of the rows' group for each row, then the row texts.
  const auto rows_page = [&](std::int32_t number, std::uint32_t group, std::vector<std::int32_t> texts) {
    std::vector<LayoutElement> p;
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const auto y = static_cast<std::int32_t>(140 + 30 * k);
      p.push_back(at(200 + static_cast<std::int32_t>(k), 10, 320, y,
                     {{33, group}, {34, static_cast<std::uint32_t>(k)}, {25, 1}, {27, 1}}));
    }
    for (const std::int32_t t : texts) p.push_back(at(t, 19, 0, 0));
    return layout_numbered(number, p);
  };
  out.push_back(rows_page(6, 5, {1, 2}));                  // My Team
  out.push_back(rows_page(102, 0, {15, 17, 19, 22, 18}));  // the extras
  out.push_back(rows_page(103, 0, {22, 16, 18, 19, 21}));  // what's new
  out.push_back(rows_page(105, 0, {17, 16, 15}));          // the difficulty

  // The credits' start: its legend, lines 1 and 2 of "creditsintro.txt" (file 0x44).
  out.push_back(layout_numbered(
      9,
      {LayoutElement{
          {{0, identity(90, 34, 1)}, {3, point(320, 300)}, {56, 0x4401}, {57, 0x4402}, {60, 0}, {61, 1}}}}));

  // The options list: eight pairs of a label and a value position, 30 apart.
  std::vector<LayoutElement> options;
  for (std::uint32_t k = 0; k < 16; ++k) {
    const auto y = static_cast<std::int32_t>(110 + 30 * (k / 2));
    options.push_back(
        at(300 + static_cast<std::int32_t>(k), 10, k % 2 == 0 ? 100 : 420, y, {{33, 55}, {34, k}}));
  }
  out.push_back(layout_numbered(40, options));

  // The career's closing page: the record (line 7 of "bealegendend.txt", file 0x1F), the leader's
  // two names and his reputation in text elements of their own, and a star.
  out.push_back(
      layout_numbered(60, {at(1, 4, 320, 150, {{14, 0x1F07}}, 1), at(2, 4, 320, 200, {}, 1),
                           at(3, 4, 320, 230, {}, 1), at(4, 4, 320, 260, {}, 1), at(5, 3, 200, 320)}));

  // Ten slot rows of number, name and state nodes, their styles and the empty rows' pictures.
  std::vector<LayoutElement> slots;
  for (std::int32_t i = 0; i < 10; ++i) {
    const std::int32_t y = 84 + 36 * i;
    for (std::int32_t part = 0; part < 3; ++part) {
      slots.push_back(at(300 + 3 * i + part, 10, std::array{70, 120, 470}[part], y,
                         {{33, 70}, {34, static_cast<std::uint32_t>(3 * i + part)}}));
      slots.push_back(LayoutElement{{{0, identity(i + 10 * part, 19, 0)}, {13, 2}}});
    }
    slots.push_back(at(90 + i, 3, 560, y));
  }
  out.push_back(layout_numbered(54, slots));

  // The map's city anchors, their descriptions (lines 40 + city of "mapscreen.txt"), the city
  // page's five event rows and boxes, the readout and the legend.
  std::vector<LayoutElement> map;
  constexpr std::array<std::array<std::int32_t, 2>, 6> kCities{
      {{470, 300}, {380, 250}, {290, 330}, {220, 240}, {160, 320}, {540, 360}}};
  for (std::int32_t c = 0; c < 6; ++c) {
    map.push_back(at(c + 1, 3, kCities[c][0], kCities[c][1]));
    map.push_back(at(27 + c, 19, 60, 130, {{14, 0x1C28u + c}}));
  }
  for (std::int32_t k = 0; k < 5; ++k) map.push_back(at(21 + k, 3, 300, 110 + 66 * k));
  map.push_back(at(43, 3, 262, 60, {{4, 360u | 370u << 16}}));
  map.push_back(at(42, 3, 268, 66, {{4, 12u | 12u << 16}}));
  map.push_back(at(10, 19, 40, 396));
  map.push_back(at(11, 19, 40, 418));
  map.push_back(at(12, 19, 40, 440));
  map.push_back(at(9, 19, 180, 440));
  map.push_back(at(44, 3, 180, 396));
  map.push_back(at(45, 3, 200, 396));
  map.push_back(at(20, 19, 380, 400));
  map.push_back(at(33, 19, 40, 30));
  map.push_back(at(34, 19, 440, 30));
  map.push_back(at(95, 29, 600, 30, {{9, 5}}));
  out.push_back(layout_numbered(56, map));

  // A bracket: each game side's name element ((round + 1) * 100 + 10 + 10 game + side) and its
  // plate (1000 more), the headings over the rounds, the layout's own roles and button glyphs.
  const auto bracket = [&](std::int32_t number, std::vector<std::int32_t> headings,
                           std::vector<std::int32_t> roles, std::vector<std::int32_t> glyphs) {
    std::vector<LayoutElement> b;
    for (std::int32_t r = 0; r < 4; ++r) {
      const std::int32_t spacing = 84 << std::min(r, 2);
      for (std::int32_t k = 0; k < 8; ++k)
        for (std::int32_t side = 0; side < 2; ++side) {
          const std::int32_t id = (r + 1) * 100 + 10 + 10 * k + side;
          const std::int32_t x = 12 + 150 * r, y = std::min(64 + spacing * k + 36 * side, 440);
          b.push_back(at(id + 1000, 3, x, y));
          b.push_back(at(id, 19, x + 8, y + 10));
        }
    }
    for (std::size_t h = 0; h < headings.size(); ++h)
      b.push_back(at(headings[h], 19, 74 + 150 * static_cast<std::int32_t>(h), 52, {{14, 0x2000u + h}}, 1));
    for (std::size_t r = 0; r < roles.size(); ++r)
      b.push_back(at(roles[r], 19, 480, 250 + 26 * static_cast<std::int32_t>(r),
                     {{14, 0x2010u + static_cast<std::uint32_t>(r)}}));
    for (std::size_t g = 0; g < glyphs.size(); ++g)
      b.push_back(
          at(glyphs[g], 3, 460, 250 + 26 * static_cast<std::int32_t>(roles.size() - glyphs.size() + g)));
    return layout_numbered(number, b);
  };
  out.push_back(bracket(88, {20, 21, 22, 23}, {47, 33, 24, 44, 43, 45}, {42, 41, 46}));
  out.push_back(bracket(89, {28, 27, 22, 23, 20}, {29, 26, 36, 37, 35, 21, 25}, {34, 32, 33}));
  out.push_back(bracket(94, {20, 21, 22, 23}, {25, 24, 3, 26, 33, 2, 34}, {1, 0, 35}));

  // The records page: its category title field and the shoulder tabs' places.
  out.push_back(layout_numbered(10, {at(5, 19, 320, 70, {{33, 1}}), at(3, 37, 40, 70), at(5, 37, 600, 70)}));
  // The reward cards page: the tab title, points, counter and price texts, two rows of four card
  // places and the cursor's size, the trophies' four places and lines, and the button legend.
  std::vector<LayoutElement> rewards{at(27, 19, 320, 40, {}, 1),  at(20, 19, 80, 420),
                                     at(19, 19, 480, 420),        at(18, 19, 320, 400, {}, 1),
                                     at(50, 19, 320, 440, {}, 1), at(17, 3, 0, 0, {{4, 104u | 134u << 16}})};
  for (std::int32_t k = 0; k < 8; ++k)
    rewards.push_back(at(1 + k, 3, 110 + 140 * (k % 4), 150 + 160 * (k / 4)));
  for (std::int32_t t = 0; t < 4; ++t) {
    rewards.push_back(at(39 + t, 3, 110 + 140 * t, 200));
    rewards.push_back(at(43 + t, 19, 110 + 140 * t, 260, {}, 1));
  }
  rewards.push_back(legend_at(legends, 600, 450));
  out.push_back(layout_numbered(20, rewards));
  return out;
}

std::vector<Member> text_members(const std::vector<Member>& more = {}) {
  std::vector<std::string> memcard;
  for (int i = 0; i < 59; ++i) memcard.push_back("CARD LINE " + std::to_string(i));
  std::vector<Member> members{
      {"common.txt", locl_table({"BACK", "SELECT"})},
      {"mainmenu.txt", locl_table({"PLAY", "OPTIONS"})},
      {"main_help.txt",
       locl_table({"HELP 0", "HELP 1", "HELP 2", "HELP 3", "HELP 4", "HELP 5", "LOADING DEMO"})},
      {"delete.txt", locl_table({"DELETE?", "YES", "NO"})},
      {"memcard_ps2.txt", locl_table(memcard)},
      {"titlescreen_ps2.txt", locl_table({"PRESS START", "KOVO"})},
  };
  members.insert(members.end(), more.begin(), more.end());
  return members;
}

Bytes texts(const std::vector<Member>& more = {}) { return c0fb_container(text_members(more)); }

// Sheet 0 of XAFESCRN for the career pages: pictures named by their number in four hex digits,
// each 256 x 128 of its one colour (sample_screen_colour) with 34 small frames, picture 7 with a
// 35th, the reputation frame, along its foot.
// With `cursor_rings`, picture 9's frames 17 and 18 (the reward grid's cursor) are rings of
// 48 x 64, clear inside a border of 3, rather than small blocks.
Bytes career_screen_sheet(bool cursor_rings = false) {
  std::vector<SshEntry> entries;
  for (std::size_t n = 0; n < kCareerScreenPictures; ++n) {
    auto frames = small_frames(34);
    const bool rings = cursor_rings && n == 9;
    if (rings) {
      frames[17] = {0, 0, 48, 64};
      frames[18] = {64, 0, 48, 64};
    }
    if (n == 7) {
      // The editor's strip: frames 0 to 31 of 30 x 14 in rows of eight.
      for (std::int32_t f = 0; f < 32; ++f) frames[f] = {32 * (f % 8), 16 * (f / 8), 30, 14};
      frames.push_back({0, 112, 200, 10});
    }
    // The player tiles: picture 4's frames 0 and 1 the small and the large background, pictures
    // 6 and 5 their rings (frame 0), clear inside a border of kSampleTileBorder.
    if (n == 4) frames[1] = {0, 40, kSampleLargeTile[0], kSampleLargeTile[1]};
    if (n == 4 || n == 6) frames[0] = {0, 0, kSampleSmallTile[0], kSampleSmallTile[1]};
    if (n == 5) frames[0] = {0, 0, kSampleLargeTile[0], kSampleLargeTile[1]};
    const auto colour = sample_screen_colour(n);
    const std::array<std::int32_t, 2> ring = n == 5   ? kSampleLargeTile
                                             : n == 6 ? kSampleSmallTile
                                                      : std::array<std::int32_t, 2>{0, 0};
    char name[5];
    std::snprintf(name, sizeof name, "%04zx", n);
    entries.push_back(direct(
        name, 256, 128,
        [&](int x, int y) {
          const std::int32_t b = kSampleTileBorder;
          if (x >= b && x < ring[0] - b && y >= b && y < ring[1] - b) return Colour{0, 0, 0, 0};
          if (rings && y >= 3 && y < 61 && ((x >= 3 && x < 45) || (x >= 67 && x < 109)))
            return Colour{0, 0, 0, 0};
          return Colour{colour[0], colour[1], colour[2], 128};
        },
        frames));
  }
  return ssh_sheet(entries);
}

// Sheet 1 of XAFESCRN for the pre-match pages: the skill meter's picture, frame 0 the plain
// frame, 1 the highlighted one, 10 the empty fill and 11 the top level's fill, each its own colour.
Bytes meter_sheet() {
  std::vector<std::array<std::int32_t, 4>> frames = small_frames(12);
  frames[0] = {0, 0, 120, 20};
  frames[1] = {0, 20, 120, 20};
  frames[10] = {0, 40, 116, 3};
  frames[11] = {0, 44, 116, 3};
  return ssh_sheet({direct(
      "metr", 128, 48,
      [](int, int y) -> Colour {
        if (y < 20) return {70, 70, 110, 128};
        if (y < 40) return {250, 200, 40, 128};
        if (y < 44) return {30, 30, 30, 128};
        return {250, 120, 0, 128};
      },
      frames)});
}

// Sheet 0 of XPAL_FE for the pre-match pages: palette p all of the one opaque colour
// sample_side_colour(p).
Bytes side_palettes() {
  std::vector<SshEntry> entries;
  for (std::size_t p = 0; p < 4; ++p) {
    const auto [r, g, b] = sample_side_colour(p);
    entries.push_back({"s" + std::to_string(p),
                       {ssh_palette(std::vector<std::vector<std::uint8_t>>(256, {r, g, b, 128}))}});
  }
  return ssh_sheet(entries);
}

// The created-baller pages' layouts: the header (61, its shoulder tabs 158, 157, 155 and 156),
// the premade page (63), the wizard's steps (65, 67 to 72) and the editor's (79 to 85). Each step
// has the panel box (kind 2, id 1, green), the tabs 90 to 96, the texts (kind 4: 3 the total,
// 8 and 12 the names, 13 the height, 17 the weight, 19 the item price, 2 and 10 the name panel's
// titles), eight list rows (group 20), four pictures of group 44 and the styles 152, 160, 210 and
// 220; the skills step (71, and the editor's 84) has seven rows of three spots instead of the list,
// the name steps (72) the keyboard at picture 11. The move editor (85) has besides its three slot
// rows (spots 21, 23, 25 from (60, 157), 78 apart, each with its buttons' spot 40 further down),
// its seven move rows (spots 441 to 453 from (330, 230), 20 apart, style 260), the pictures of the
// list's more-above and more-below marks (460 at (330, 222), 461 at (330, 372)) and of the slot
// page's group arrows (145 at (60, 110), 146 at (320, 110)).
std::vector<Bytes> baller_layouts() {
  const auto at = [](std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y) {
    return LayoutElement{
        {{0, identity(id, kind)}, {3, point(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))}}};
  };
  const auto panel = [](std::int32_t number, bool skills, bool keys, bool moves = false) {
    BallerPanel p;
    p.skills = skills;
    p.keys = keys;
    p.moves = moves;
    return baller_panel_layout(number, p);
  };
  std::vector<Bytes> out;
  out.push_back(layout_numbered(
      61, {LayoutElement{{{0, identity(1, 31)}, {3, point(40, 60)}, {4, point(300, 12)}}},
           at(158, 37, 300, 36), at(157, 37, 330, 36), at(155, 37, 570, 36), at(156, 37, 600, 36)}));
  out.push_back(panel(63, false, false));
  for (const std::int32_t n : {65, 67, 68, 69, 70}) out.push_back(panel(n, false, false));
  out.push_back(panel(71, true, false));
  out.push_back(panel(72, false, true));
  for (const std::int32_t n : {79, 80, 81, 82, 83}) out.push_back(panel(n, false, false));
  out.push_back(panel(84, true, false));
  out.push_back(panel(85, false, false, true));
  return out;
}

// The pre-match pages' layouts, on the 640 x 480 screen:
//   29, the choose-players page: for side s (0 away, 1 home) 332 s further right, four panel
//      strips framing (24, 84)-(276, 464) with the tab at (146, 460) and the corner at (24, 84),
//      the title at (150, 94), the readout's lines at (236, 112), (44, 112), (44, 132) and
//      (44, 158), and the seven skill meters at (120, 318 + 20 k) under their labels at
//      (44, 323 + 20 k); the page's grid itself stands at 118 (or 450) across, 218 down;
//   53, the create-team page: the title at (320, 60), the shoulder tabs and their icons at 76
//      down, the two rows' names at (40, 100) and (40, 190), the ten large tiles in two rows of
//      five 100 apart from (120, 144) and (120, 234), the arrows at (600, 130) and (600, 250),
//      the roster's five small tiles 56 apart from (70, 320), the player's names at (360, 290),
//      his size right-aligned at (600, 290) and the seven meters, 120 x 20, in two columns from
//      (360, 360), 140 across and 26 down.
std::vector<Bytes> prematch_layouts() {
  using Props = std::vector<std::pair<std::uint16_t, std::uint32_t>>;
  const auto at = [](std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y, Props more = {},
                     std::uint8_t align = 0) {
    LayoutElement e{{{0, identity(id, kind, align)},
                     {3, point(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))}}};
    e.props.insert(e.props.end(), more.begin(), more.end());
    return e;
  };
  const auto size = [](std::int32_t w, std::int32_t h) {
    return std::pair<std::uint16_t, std::uint32_t>{
        4, point(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h))};
  };
  struct Side {
    std::array<std::int32_t, 4> panels;
    std::int32_t tab, corner, title;
    std::array<std::int32_t, 11> lines;
    std::array<std::int32_t, 7> labels;
  };
  constexpr std::array<Side, 2> kSides{{
      {{60, 31, 9, 0}, 16, 27, 11, {55, 62, 54, 53, 15, 7, 12, 6, 17, 8, 13}, {23, 19, 21, 18, 24, 20, 22}},
      {{61, 36, 14, 1},
       38,
       49,
       33,
       {58, 63, 57, 56, 37, 29, 34, 28, 39, 30, 35},
       {45, 41, 43, 40, 46, 42, 44}},
  }};
  std::vector<LayoutElement> players;
  for (std::size_t s = 0; s < kSides.size(); ++s) {
    const Side& side = kSides[s];
    const std::int32_t dx = 332 * static_cast<std::int32_t>(s);
    // Top, left, right and bottom strips.
    constexpr std::array<std::array<std::int32_t, 4>, 4> kStrips{
        {{24, 84, 252, 4}, {24, 84, 4, 380}, {272, 84, 4, 380}, {24, 460, 252, 4}}};
    for (std::size_t k = 0; k < 4; ++k)
      players.push_back(
          at(side.panels[k], 3, kStrips[k][0] + dx, kStrips[k][1], {size(kStrips[k][2], kStrips[k][3])}));
    players.push_back(at(side.tab, 3, 146 + dx, 460));
    players.push_back(at(side.corner, 3, 24 + dx, 84));
    players.push_back(at(side.title, 19, 150 + dx, 94, {}, 1));
    constexpr std::array<std::array<std::int32_t, 2>, 4> kLines{
        {{236, 112}, {44, 112}, {44, 132}, {44, 158}}};
    for (std::size_t k = 0; k < 4; ++k)
      players.push_back(at(side.lines[k], 19, kLines[k][0] + dx, kLines[k][1], {}, k == 0 ? 2 : 0));
    for (std::int32_t k = 0; k < 7; ++k) {
      players.push_back(at(side.lines[4 + k], 3, 120 + dx, 318 + 20 * k));
      players.push_back(at(side.labels[k], 19, 44 + dx, 323 + 20 * k));
    }
  }

  std::vector<LayoutElement> team{at(34, 19, 320, 60),        at(7, 3, 180, 76),
                                  at(6, 3, 200, 76),          at(26, 3, 440, 76),
                                  at(28, 3, 460, 76),         at(32, 19, 40, 100),
                                  at(33, 19, 40, 190),        at(35, 3, 600, 130),
                                  at(1, 3, 600, 250),         at(9, 19, 360, 290, {{13, 2}}),
                                  at(30, 19, 600, 290, {}, 2)};
  for (std::int32_t k = 0; k < 10; ++k)
    team.push_back(at(10 + k, 3, 120 + 100 * (k % 5), 144 + 90 * (k / 5)));
  for (std::int32_t j = 0; j < 5; ++j) team.push_back(at(20 + j, 3, 70 + 56 * j, 320));
  constexpr std::array<std::int32_t, 7> kMeters{29, 2, 25, 0, 31, 3, 27};
  for (std::int32_t k = 0; k < 7; ++k)
    team.push_back(at(kMeters[k], 3, 360 + 140 * (k % 2), 360 + 26 * (k / 2), {size(120, 20)}));
  return {layout_numbered(29, players), layout_numbered(53, team)};
}

// The career front end's team logos: sheet t of /FE/XATEAMS.BIN, for every team and created-team
// logo up to kSampleTeamLogos, holds the large logo (an 8-bit 100 x 40 picture with one frame over
// it all) and the small one (64 x 64), both of the one colour sample_logo_colour(t).
Bytes team_logo_sheet(std::size_t t) {
  const auto [r, g, b] = sample_logo_colour(t);
  const std::vector<std::vector<std::uint8_t>> colours(256, {r, g, b, 128});
  SshEntry large{"lgbg", {ssh_picture(2, 100, 40, Bytes(100 * 40, 0)), ssh_palette(colours)}};
  large.records.push_back(ssh_corners({{0, 0}, {100, 0}, {100, 40}, {0, 40}}));
  SshEntry small{"lg64", {ssh_picture(2, 64, 64, Bytes(64 * 64, 0)), ssh_palette(colours)}};
  return ssh_sheet({large, small});
}

// The career texts: the map's lines (the record, the progress, the modes, the city names and
// at 40 the six descriptions) and the brackets' headings and roles.
std::vector<Member> career_texts() {
  std::vector<std::string> map(46, "");
  map[2] = "PROGRESS %1d/%2d";
  map[3] = "%1dW-%2dL";
  map[4] = "NO GAMES";
  map[19] = "PICK UP";
  map[20] = "TOURNAMENT";
  map[21] = "CHAMPIONSHIP";
  map[22] = "CHALLENGE";
  map[23] = "LEGENDS";
  map[25] = "LOCKED";
  const std::array<std::string, 6> cities{"NEW YORK", "CHICAGO", "PHILLY", "DETROIT", "OAKLAND", "ATLANTA"};
  for (std::size_t c = 0; c < cities.size(); ++c) {
    map[28 + c] = cities[c];
    map[40 + c] = cities[c] + "\\nCOURTS";
  }
  std::vector<std::string> bracket;
  for (int i = 0; i < 16; ++i) bracket.push_back("ROUND " + std::to_string(i + 1));
  for (const char* role : {"CHAMPION", "BRACKET", "WINNER", "PLAY", "FORFEIT", "BACK", "DONE"})
    bracket.push_back(role);
  std::vector<std::string> regions(7, "");
  for (const char* r : {"NORTH WEST", "CENTRAL", "SOUTH WEST", "NORTH EAST", "SOUTH EAST"})
    regions.push_back(r);
  return {{"mapscreen.txt", locl_table(map)},
          {"choosergn.txt", locl_table(regions)},
          {"creditsintro.txt", locl_table({"CREDITS", "FIRST ROLL", "SECOND ROLL", "VIEW THE CREDITS"})},
          {"singleko.txt", locl_table(bracket)},
          {"doubleko.txt", locl_table(bracket)},
          {"bestof3.txt", locl_table(bracket)}};
}

std::vector<Bytes> dialog_sheets() {
  std::vector<Bytes> sheets(12, palette_sheet(1));
  sheets[3] = ssh_sheet({palettised("pnl", 400, 8, {})});
  sheets[6] = ssh_sheet({direct("pce", 10, 10, [](int x, int y) -> Colour {
    return x >= 2 && x <= 4 && y >= 3 && y <= 7 ? Colour{9, 9, 9, 128} : Colour{0, 0, 0, 0};
  })});
  for (const std::size_t s : {8u, 9u, 10u, 11u}) sheets[s] = sheet(1, 0);
  return sheets;
}

}  // namespace

std::vector<Member> career_front_end_texts() { return text_members(career_texts()); }

std::vector<std::uint8_t> career_screens(const std::vector<std::uint8_t>& cards, bool cursor_rings) {
  return archive({career_screen_sheet(cursor_rings), meter_sheet(), cards});
}

std::vector<std::uint8_t> career_front_end_layouts(const std::vector<std::vector<std::uint8_t>>& first,
                                                   const Legends& legends) {
  std::vector<Bytes> extra = first;
  for (Bytes& b : career_layouts(legends)) extra.push_back(std::move(b));
  for (Bytes& b : baller_layouts()) extra.push_back(std::move(b));
  for (Bytes& b : prematch_layouts()) extra.push_back(std::move(b));
  return layouts(extra, true, legends);
}

std::vector<std::uint8_t> baller_panel_layout(std::int32_t number, const BallerPanel& panel) {
  const auto at = [](std::int32_t id, std::uint8_t kind, std::int32_t x, std::int32_t y,
                     std::vector<std::pair<std::uint16_t, std::uint32_t>> more = {}) {
    LayoutElement e{
        {{0, identity(id, kind)}, {3, point(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))}}};
    e.props.insert(e.props.end(), more.begin(), more.end());
    return e;
  };
  std::vector<LayoutElement> p;
  if (panel.moves) {
    for (std::int32_t k = 0; k < 3; ++k) {
      p.push_back(at(21 + 2 * k, 10, 60, 157 + 78 * k));
      p.push_back(at(22 + 2 * k, 10, panel.buttons_x, 197 + 78 * k));
    }
    for (std::int32_t k = 0; k < 7; ++k) p.push_back(at(441 + 2 * k, 10, 330, 230 + 20 * k));
    p.push_back(LayoutElement{{{0, identity(260, 19)}, {13, 1}}});
    for (const auto& [id, x, y] : std::vector<std::array<std::int32_t, 3>>{
             {460, 330, 222}, {461, 330, 372}, {145, 60, 110}, {146, 320, 110}})
      p.push_back(at(id, 3, x, y));
  }
  for (std::int32_t t = 0; t < 7; ++t) p.push_back(at(90 + t, 3, 300 + 40 * t, 70));
  for (const auto& [id, y] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {8, 100}, {12, 120}, {13, 140}, {17, 160}, {2, 186}, {10, 206}, {3, 400}, {19, 420}})
    p.push_back(at(id, 4, 320, y, {{13, 1}}));
  if (panel.skills) {
    for (std::int32_t i = 0; i < 7; ++i)
      for (std::int32_t part = 0; part < 3; ++part)
        p.push_back(at(300 + 3 * i + part, 10, panel.skill_columns[part], 230 + 24 * i,
                       {{33, 20}, {34, static_cast<std::uint32_t>(i)}}));
  } else {
    for (std::int32_t k = 0; k < 8; ++k)
      p.push_back(at(300 + k, 10, 330, 230 + 20 * k, {{33, 20}, {34, static_cast<std::uint32_t>(k)}}));
  }
  for (std::int32_t k = 0; k < 4; ++k)
    p.push_back(at(340 + k, 10, 520, 240 + 36 * k, {{33, 44}, {34, static_cast<std::uint32_t>(k)}}));
  for (const std::int32_t style : {152, 160, 210, 220})
    p.push_back(LayoutElement{{{0, identity(style, 19)}, {13, 1}}});
  if (panel.keys) p.push_back(at(11, 3, 330, 240));
  // Last, so that everything else lies over it.
  p.push_back(at(1, 2, 296, 60, {{4, 320u | 380u << 16}, {10, 0xFF40C040u}}));
  return layout_numbered(number, p);
}

std::array<std::uint8_t, 3> sample_side_colour(std::size_t p) {
  return {static_cast<std::uint8_t>(210 - 50 * (p % 4)), static_cast<std::uint8_t>(50 + 45 * (p % 4)),
          static_cast<std::uint8_t>(40 + 55 * (p % 4))};
}

std::array<std::uint8_t, 3> sample_logo_colour(std::size_t t) {
  return {static_cast<std::uint8_t>(40 + 5 * t), static_cast<std::uint8_t>(20 + 3 * t),
          static_cast<std::uint8_t>(240 - 4 * t)};
}

std::array<std::uint8_t, 3> sample_screen_colour(std::size_t n) {
  return {static_cast<std::uint8_t>(30 + 12 * n), static_cast<std::uint8_t>(230 - 11 * n),
          static_cast<std::uint8_t>(70 + 9 * n)};
}

Bytes block_font(std::uint32_t line_height, std::uint8_t text_height) {
  FontContents f;
  f.texture_width = 4;
  f.texture_height = 6;
  f.texels.assign(24, 255);
  for (char c : std::string(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;!?'-+/()%")) {
    f.glyphs.push_back({static_cast<std::uint16_t>(c), std::uint8_t(c == ' ' ? 0 : 4),
                        std::uint8_t(c == ' ' ? 0 : 6), 0, 0, 5, 0, 0});
  }
  f.line_height = line_height;
  f.text_height = text_height;
  return fnts_font(f);
}

Bytes readable_font(bool lower_case, std::int8_t top) {
  FontContents f;
  f.texture_width = static_cast<std::uint16_t>(6 * kShapes.size());
  f.texture_height = 10;
  f.texels.assign(std::size_t{f.texture_width} * f.texture_height, 0);
  for (std::size_t k = 0; k < kShapes.size(); ++k) {
    for (int row = 0; row < 10; ++row) {
      for (int col = 0; col < 6; ++col) {
        if (kShapes[k].rows[row / 2] >> (2 - col / 2) & 1)
          f.texels[row * f.texture_width + 6 * k + col] = 255;
      }
    }
    f.glyphs.push_back(
        {static_cast<std::uint16_t>(kShapes[k].c), 6, 10, static_cast<std::uint16_t>(6 * k), 0, 8, 0, top});
    const char c = kShapes[k].c;
    if (lower_case && c >= 'A' && c <= 'Z')
      f.glyphs.push_back({static_cast<std::uint16_t>(c - 'A' + 'a'), 6, 10, static_cast<std::uint16_t>(6 * k),
                          0, 8, 0, top});
  }
  f.glyphs.push_back({' ', 0, 0, 0, 0, 8, 0, 0});
  f.line_height = 22;
  f.text_height = 10;
  return fnts_font(f);
}

SshEntry palettised(std::string name, std::uint16_t w, std::uint16_t h,
                    const std::vector<std::array<std::int32_t, 4>>& frames, std::uint8_t alpha) {
  Bytes indices;
  for (std::uint16_t y = 0; y < h; ++y)
    for (std::uint16_t x = 0; x < w; ++x) indices.push_back(std::uint8_t((x + y) % 4));
  std::vector<std::vector<std::uint8_t>> colours;
  for (int i = 0; i < 256; ++i) colours.push_back({std::uint8_t(60 * (i % 4)), 0, 0, alpha});
  SshEntry e{std::move(name), {ssh_picture(2, w, h, indices), ssh_palette(colours)}};
  std::vector<std::pair<std::int32_t, std::int32_t>> corners;
  for (const auto& [x, y, fw, fh] : frames)
    corners.insert(corners.end(), {{x, y}, {x + fw, y}, {x + fw, y + fh}, {x, y + fh}});
  if (!corners.empty()) e.records.push_back(ssh_corners(corners));
  return e;
}

SshEntry direct(std::string name, std::uint16_t w, std::uint16_t h, const std::function<Colour(int, int)>& at,
                const std::vector<std::array<std::int32_t, 4>>& frames) {
  Bytes pixels;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Colour c = at(x, y);
      pixels.insert(pixels.end(), c.begin(), c.end());
    }
  }
  SshEntry e{std::move(name), {ssh_picture(5, w, h, pixels)}};
  std::vector<std::pair<std::int32_t, std::int32_t>> corners;
  for (const auto& [x, y, fw, fh] : frames)
    corners.insert(corners.end(), {{x, y}, {x + fw, y}, {x + fw, y + fh}, {x, y + fh}});
  if (!corners.empty()) e.records.push_back(ssh_corners(corners));
  return e;
}

std::vector<std::array<std::int32_t, 4>> small_frames(std::size_t count) {
  std::vector<std::array<std::int32_t, 4>> out;
  for (std::size_t f = 0; f < count; ++f) out.push_back({std::int32_t(f % 4), 0, 4, 3});
  return out;
}

Bytes sheet(std::size_t pictures, std::size_t frames) {
  std::vector<SshEntry> entries;
  for (std::size_t p = 0; p < pictures; ++p)
    entries.push_back(palettised("p" + std::to_string(p), 16, 16, small_frames(frames)));
  return ssh_sheet(entries);
}

Bytes palette_sheet(std::size_t count) {
  std::vector<SshEntry> entries;
  for (std::size_t p = 0; p < count; ++p) {
    std::vector<std::vector<std::uint8_t>> colours(256, {0, std::uint8_t(40 * p), 200, 64});
    entries.push_back({"l" + std::to_string(p), {ssh_palette(colours)}});
  }
  return ssh_sheet(entries);
}

Bytes archive(const std::vector<Bytes>& members) {
  std::vector<Member> named;
  for (std::size_t m = 0; m < members.size(); ++m) named.push_back({"m" + std::to_string(m), members[m]});
  return c0fb_container(named);
}

Bytes slider_sheet(std::vector<std::array<std::int32_t, 4>> frames) {
  return ssh_sheet({palettised("slid", 200, 70, frames)});
}

FrontEndDisc FrontEndDisc::basic() {
  FrontEndDisc d;
  d.files["/FE/XFONTSEN.BIN"] = archive({block_font(), block_font(), block_font()});
  d.files["/FE/XLAY_FE.BIN"] = archive({layout_member({{{{0, 5}}}}), layout_member({{{{0, 61}}}})});
  d.files["/LOCALE/XLOC_FE.EUS"] = c0fb_container({
      {"common.txt", locl_table({"YES", "NO"})},
      {"qvdtcend.txt", locl_table({"END"})},
      {"memcard_ps2.txt", locl_table(std::vector<std::string>(40, "CARD"))},
  });
  // Sheet 0: pictures 0 to 6 with eight frames each; sheet 1: the button atlas and a second
  // picture; sheet 2: the slider picture.
  d.files["/FE/XACOMMON.BIN"] = archive({sheet(7, 8), sheet(3, 20), slider_sheet()});
  d.files["/FE/XAFESCRN.BIN"] = archive({sheet(15, 34), sheet(1, 12)});
  d.files["/FE/XPAL_FE.BIN"] = archive({palette_sheet(4), palette_sheet(5), palette_sheet(6)});
  d.files["/FE/REPLAY.SSH"] = ssh_sheet({palettised("rply", 162, 238, {})});
  return d;
}

FrontEndDisc FrontEndDisc::full() {
  FrontEndDisc d = basic();
  d.files["/FE/XFONTSEN.BIN"] = archive(std::vector<Bytes>(12, readable_font()));
  d.files["/FE/XLAY_FE.BIN"] = layouts();
  d.files["/LOCALE/XLOC_FE.EUS"] = texts();
  d.files["/FE/XACOMMON.BIN"] = archive({common_sheet(), sheet(3, 20), slider_sheet(), sheet(3, 1)});
  d.files["/FE/XAFESCRN.BIN"] = archive({sheet(18, 34), sheet(1, 12), sheet(2, 1)});
  d.files["/FE/XAFEBG.BIN"] = archive(std::vector<Bytes>(7, sheet(1, 1)));
  d.files["/FE/XATEAMS.BIN"] = archive({ssh_sheet({palettised("lg64", 64, 64, {})}), sheet(1, 3)});
  d.files["/FE/OFFIND.SSH"] = strip_sheet();
  d.files["/FE/HUD.SSH"] = ssh_sheet({palettised("hud", 32, 16, {})});
  d.files["/FE/XACOURTS.BIN"] =
      archive({ssh_sheet({palettised("crt", 128, 16, {{0, 0, 120, 16}, {0, 0, 50, 10}})})});
  d.files["/FE/XAFEBGEX.BIN"] = archive(dialog_sheets());
  d.files["/FE/XAPORTS.BIN"] = archive({sheet(1, 1), sheet(1, 0)});
  d.files["/XF/XF000003"] = BigWriter().add("onscr2.ssh", sheet(4, 0)).build();
  return d;
}

FrontEndDisc FrontEndDisc::career() {
  FrontEndDisc d = full();
  d.files["/FE/XLAY_FE.BIN"] = career_front_end_layouts();
  d.files["/LOCALE/XLOC_FE.EUS"] = texts(career_texts());
  d.files["/FE/XAFESCRN.BIN"] = career_screens(sheet(2, 1));
  d.files["/FE/XPAL_FE.BIN"] = archive({side_palettes(), palette_sheet(5), palette_sheet(6)});
  std::vector<Bytes> logos;
  for (std::size_t t = 0; t < kSampleTeamLogos; ++t) logos.push_back(team_logo_sheet(t));
  d.files["/FE/XATEAMS.BIN"] = archive(logos);
  // The stars: picture 1 of the common sheet large enough for both rows of its cut, and as large
  // as a team logo's cell.
  auto common = common_sheet(64, 60, true);
  d.files["/FE/XACOMMON.BIN"] = archive({common, sheet(3, 20), slider_sheet(), sheet(3, 1)});
  // The map: sheet 7 of the dialog pictures, one picture and its first frame.
  std::vector<Bytes> sheets = dialog_sheets();
  const auto map = kSampleMapColour;
  sheets[7] = ssh_sheet({direct("map", 400, 250,
                                [&](int, int) {
                                  return Colour{map[0], map[1], map[2], 128};
                                },
                                {{0, 0, 400, 250}})});
  d.files["/FE/XAFEBGEX.BIN"] = archive(sheets);
  return d;
}

void FrontEndDisc::add_to(IsoBuilder& image) const {
  for (const auto& [path, bytes] : files) image.add_file(path, bytes);
}

kovo_assets::iso::Iso FrontEndDisc::open() const {
  IsoBuilder b;
  b.add_folder("/FE");
  add_to(b);
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  if (!iso) throw std::runtime_error(iso.error().to_string());
  return std::move(*iso);
}

}  // namespace kovo_testkit
