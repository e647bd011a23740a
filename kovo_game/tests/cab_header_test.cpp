// The created-baller pages' header, name keyboard and editor art.
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_game/pages/baller/art.hpp"
#include "kovo_game/pages/baller/header.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <gtest/gtest.h>

namespace kovo_game::cab_view {
namespace cab_header_test {
namespace {

using kovo_assets::font::Element;

// Packs a point into one property word, y in the upper 16 bits and x in the lower. Both go through
// uint16_t first, so a negative x is not sign-extended over the y half: at(300, 400) becomes
// 0x0190012C.
std::uint32_t at(int x, int y) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}

Element el(std::int32_t id, std::uint8_t kind, std::map<std::uint16_t, std::uint32_t> props) {
  Element e;
  e.id = id;
  e.kind = kind;
  e.props = std::move(props);
  return e;
}

// Everything a header draw needs. Labels and images live as long as the kit, so pieces from
// several draws can be compared by image id within one test.
struct Kit {
  look::Look look;
  look::Labels labels;
  engine::Assets<engine::Image> images;

  Kit() {
    look.fonts = {kovo_game_test::eight_wide_font(), kovo_game_test::eight_wide_font(),
                  kovo_game_test::eight_wide_font()};
    look.texts["common.txt"] = {"", "ONE", "TWO", "THREE", "FOUR", "NEW"};
    look::ButtonAtlas atlas;
    atlas.image = images.add(engine::Image::filled(80, 8, 9, 9, 9, 255));
    // Ten icons of 8 pixels fill the 80-pixel atlas, so a piece's source min.x divided by 8 is its
    // icon number.
    for (int i = 0; i < 10; ++i)
      atlas.icons.push_back({glm::vec2(8.0f * i, 0.0f), glm::vec2(8.0f * i + 8.0f, 8.0f)});
    look.buttons = atlas;
    kovo_assets::font::Layout header;
    header.class_ = 61;
    // Element 16 carries the four legend entries: properties 56 to 59 name the lines of common.txt
    // and 60 to 63 the buttons, paired by position. Of the other four, 158 and 156 place the left
    // and right tabs, 157 and 155 the glyphs beside them.
    header.elements = {el(61, 0, {}),
                       el(16, 34,
                          {{3, at(300, 400)},
                           {13, 0},
                           {56, 1},
                           {57, 2},
                           {58, 3},
                           {59, 4},
                           {60, 0},
                           {61, 1},
                           {62, 2},
                           {63, 3}}),
                       el(158, 37, {{3, at(20, 30)}}),
                       el(157, 37, {{3, at(40, 30)}}),
                       el(155, 37, {{3, at(600, 30)}}),
                       el(156, 37, {{3, at(620, 30)}})};
    look.layouts.push_back(header);
    look::PanelBullets b;
    for (std::size_t i = 0; i < 4; ++i) b.bullets[i] = images.add(engine::Image::filled(1, 1, 1, 1, 1, 255));
    b.large_size = {12, 10};
    look.panel_bullets = b;
  }

  std::vector<look::Piece> draw(const Elements& page, std::optional<std::string_view> name, bool left,
                                bool right, HeaderConfig config = kWizardHeader,
                                std::vector<LegendOverride> overrides = {}) {
    // The header appends to the vector it is given, so a fresh one per call keeps the counts and
    // indices in the tests exact.
    std::vector<look::Piece> out;
    header(out, look, labels, images, page, name, left, right, config, overrides);
    return out;
  }
};

// Compares handles by id, not pixels: the four bullets are filled alike and could not be told
// apart by their contents.
std::size_t count_of(const std::vector<look::Piece>& pieces, const look::ImageHandle& h) {
  return static_cast<std::size_t>(std::count_if(
      pieces.begin(), pieces.end(), [&](const look::Piece& p) { return p.image.id() == h.id(); }));
}

TEST(CabHeader, NameLegendsTabsAndGlyphs) {
  Kit kit;
  const Elements page{el(21, 10, {{3, at(320, 60)}})};
  const auto pieces = kit.draw(page, "AL BEE", true, true);
  // The name, the four legend entries (icon and text each), two tabs and two glyphs.
  ASSERT_EQ(pieces.size(), 1u + 8u + 2u + 2u);
  EXPECT_EQ(pieces[0].rect.min_x, 320.0f - 28.0f);  // 48 wide and the label's margins of 4
  EXPECT_EQ(pieces[0].rect.min_y, 60.0f);
  EXPECT_EQ(count_of(pieces, kit.look.panel_bullets->bullets[2]), 1u);
  EXPECT_EQ(count_of(pieces, kit.look.panel_bullets->bullets[3]), 1u);
  // Index 9 follows the name (0) and the eight legend pieces (1 to 8). The 12 by 10 tab is centred
  // on element 158 at (20, 30), which gives 14 to 26 across and 25 to 35 down.
  const look::Piece& left_tab = pieces[9];
  EXPECT_EQ(left_tab.rect, (look::Rect{14, 25, 26, 35}));
  const look::Piece& right_glyph = pieces.back();
  EXPECT_EQ(right_glyph.rect, (look::Rect{596, 26, 604, 34}));
  ASSERT_TRUE(right_glyph.source);
  // 48 / 8 is icon 6. The glyph itself is 8 by 8, centred on element 155 at (600, 30).
  EXPECT_EQ(right_glyph.source->min.x, 48.0f);

  // Wizard step 0 has no left tab, steps 6 to 8 no right tab.
  EXPECT_EQ(wizard_tabs(0), (std::pair{false, true}));
  EXPECT_EQ(wizard_tabs(5), (std::pair{true, true}));
  EXPECT_EQ(wizard_tabs(6), (std::pair{true, false}));
  EXPECT_EQ(wizard_tabs(8), (std::pair{true, false}));
  // No element 21: no name.
  EXPECT_EQ(kit.draw({}, "AL BEE", false, true).size(), 8u + 2u);
  // With the right side off, bullet 3 disappears and bullet 2 stays, which ties bullet 2 to the
  // left tab and bullet 3 to the right.
  const auto last_step = kit.draw({}, std::nullopt, true, false);
  EXPECT_EQ(count_of(last_step, kit.look.panel_bullets->bullets[3]), 0u);
  EXPECT_EQ(count_of(last_step, kit.look.panel_bullets->bullets[2]), 1u);
}

// The page has a legend element of its own, number 40, with a single entry. The wizard config
// finds the kit's layout of class 61 and draws both sets of legends. The editor config finds no
// layout, and then even the page's own entry goes, along with the tabs and glyphs, leaving the
// name.
TEST(CabHeader, AMissingHeaderLayoutDropsEveryLegend) {
  Kit kit;
  const Elements page{el(21, 10, {{3, at(320, 60)}}),
                      el(40, 34, {{3, at(300, 300)}, {13, 0}, {56, 1}, {60, 0}})};
  EXPECT_EQ(kit.draw(page, "AL", true, true).size(), 1u + 8u + 2u + 2u + 2u);
  EXPECT_EQ(kit.draw(page, "AL", true, true, kEditorHeader).size(), 1u);
}

TEST(CabHeader, OverridesReplaceTheFirstEntryAndMayStandAlone) {
  Kit kit;
  // In order: the element, the text line, the button, a vertical shift, and whether the entry
  // stands alone. No name and no tabs are drawn here, so the pieces are legends and nothing else.
  const LegendOverride single{16, 5, 1, 0.0f, true};
  auto pieces = kit.draw({}, std::nullopt, false, false, kWizardHeader, {single});
  ASSERT_EQ(pieces.size(), 2u);
  ASSERT_TRUE(pieces[0].source);
  EXPECT_EQ(pieces[0].source->min.x, 16.0f);                             // button 1 is icon 2
  EXPECT_EQ(pieces[1].rect.max_x - pieces[1].rect.min_x, 24.0f + 8.0f);  // "NEW" and its margins
  const float top = pieces[0].rect.min_y;

  // Y grows downward, so a shift of -3 raises the icon by 3 pixels.
  const LegendOverride shifted{16, 5, 1, -3.0f, true};
  pieces = kit.draw({}, std::nullopt, false, false, kWizardHeader, {shifted});
  EXPECT_EQ(pieces[0].rect.min_y, top - 3.0f);

  const LegendOverride kept{16, 5, 1, 0.0f, false};
  // Without the stand-alone flag the other three entries remain: four entries of two pieces make
  // 8.
  EXPECT_EQ(kit.draw({}, std::nullopt, false, false, kWizardHeader, {kept}).size(), 8u);
}

TEST(CabKeyboard, RandomKeyLightsAndGrowsFromRowSix) {
  Kit kit;
  const Elements page{el(11, 3, {{3, at(100, 100)}})};
  std::vector<look::Piece> plain;
  keyboard(plain, kit.labels, kit.images, kit.look, page, "AL", {0, 0});
  std::vector<look::Piece> lit;
  keyboard(lit, kit.labels, kit.images, kit.look, page, "AL", {6, 0});
  // Selecting a key changes a piece in place and adds none, so the two lists can be compared
  // position by position.
  ASSERT_EQ(plain.size(), lit.size());
  ASSERT_FALSE(plain.empty());
  // "RANDOM" (48 wide and the label's margins, 20 high) centred on 157.5 with its top at 244 - 8;
  // selected, 1.25 times as large about (157.5, 244).
  EXPECT_EQ(plain.back().rect, (look::Rect{129.5f, 236.0f, 185.5f, 256.0f}));
  // The plain key reaches 28 to each side of 157.5, 8 above 244 and 12 below it. Times 1.25 that
  // is 35, 10 and 15, hence 122.5 to 192.5 and 234 to 259.
  EXPECT_EQ(lit.back().rect, (look::Rect{122.5f, 234.0f, 192.5f, 259.0f}));
  EXPECT_NE(plain.back().image.id(), lit.back().image.id());  // another colour

  // Element 11 anchors the whole keyboard; a page without it gets no keys at all.
  std::vector<look::Piece> none;
  keyboard(none, kit.labels, kit.images, kit.look, {}, "AL", {0, 0});
  EXPECT_TRUE(none.empty());
}

TEST(CabArtStart, CutsTheEditorArtAndKeepsAMissingArchivesPartsEmpty) {
  engine::Assets<engine::Image> images;
  kovo_game_test::LookDisc disc;
  disc.files = kovo_testkit::FrontEndDisc::full().files;
  {
    // The inner scope ends this disc reader before an archive is taken out of the file table
    // below.
    auto iso = disc.open();
    const CabArt art = make_art(iso, images);
    for (const auto& frame : art.common_strip) {
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->size, glm::vec2(4.0f, 3.0f));
    }
    EXPECT_TRUE(art.common_1_1);
    ASSERT_TRUE(art.crops.count({6, 0}));
    // The crop reuses the strip frame's image instead of adding a second copy, so the ids must
    // match.
    EXPECT_EQ(art.crops.at({6, 0}).image.id(), art.common_strip[0]->image.id());
    EXPECT_TRUE(art.crops.count({1, 3}));
    EXPECT_FALSE(art.crops.count({2, 0}));
  }
  // One archive is gone, yet make_art still returns; the parts cut from that archive come back
  // empty, and callers have to test them before use.
  disc.files.erase("/FE/XACOMMON.BIN");
  auto iso = disc.open();
  const CabArt art = make_art(iso, images);
  for (const auto& frame : art.common_strip) EXPECT_FALSE(frame);
  EXPECT_TRUE(art.crops.empty());
  EXPECT_FALSE(art.common_1_1);
  EXPECT_FALSE(art.common_1_8);
}

}  // namespace
}  // namespace cab_header_test
}  // namespace kovo_game::cab_view
