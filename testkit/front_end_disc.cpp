/*
 * Makes the front end's files in memory from small synthetic fonts, layouts, texts and pictures,
 * and packs them into a disc image. The picture helpers build sheet entries, ssh_sheet() joins
 * these into sheets, and archive() joins sheets, fonts or layouts into one container, where
 * position matters. basic() fills the file map with a small set; full() starts from that set,
 * replaces some files and adds others. A caller may edit the map before add_to() copies it into an
 * image or open() builds an image and reads it back.
 */
#include "testkit/front_end_disc.hpp"

#include <stdexcept>
#include <string_view>
#include <utility>

#include "testkit/big_writer.hpp"
#include "testkit/font_writer.hpp"
#include "testkit/locale_writer.hpp"
#include "testkit/member.hpp"

namespace kovo_testkit {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Colour = std::array<std::uint8_t, 4>;

// Each glyph as five rows of three pixels, the high bit on the left.
struct Shape {
  char c;
  std::array<std::uint8_t, 5> rows;
};
// Read 'A' as 2, 5, 7, 5, 5: .#. then #.# then ### then #.# twice. The 49 shapes are 26 letters,
// 10 digits and 13 signs; the space has no shape and is added by readable_font().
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
    // Badges are 41 pixels apart after a margin of 2 columns and 1 row, so four of them fill the
    // width: 2 + 4 * 41 = 166. At x = 55, n is 1 and bx is 12, the first column of the second
    // badge's block. The margin columns get n = -1 and stay red.
    const int n = x >= 2 ? (x - 2) / 41 : -1, bx = x - 2 - 41 * n, by = y - 1;
    if (n >= 0 && n < 4 && bx >= 12 && bx <= 25 && by >= 10 && by <= 29) return {200, 200, 200, 128};
    return {200, 40, 40, 128};
  })});
}

// Sheet 0 of XACOMMON: the row star, the bullets and grey pictures with eight frames each.
Bytes common_sheet() {
  std::vector<std::array<std::int32_t, 4>> frames;
  // The eight frames stand side by side and span the 32-pixel width, so frame f starts at x = 4 *
  // f.
  for (std::int32_t f = 0; f < 8; ++f) frames.push_back({4 * f, 0, 4, 3});
  std::vector<SshEntry> entries;
  for (int p = 0; p < 7; ++p) {
    entries.push_back(direct(
        "p" + std::to_string(p), 32, 8,
        [p](int x, int) -> Colour {
          // Colours tell pictures and frames apart: picture 1 is yellow throughout, while picture
          // 5 is green in frame 0 (x 0 to 3), blue in frame 2 (x 8 to 11) and grey elsewhere.
          if (p == 1) return {240, 220, 0, 128};
          if (p == 5 && x < 4) return {0, 200, 0, 128};
          if (p == 5 && x >= 8 && x < 12) return {0, 0, 230, 128};
          return {90, 90, 90, 128};
        },
        frames));
  }
  return ssh_sheet(entries);
}

// Packs the id from bit 12 up, the kind in bits 4 to 11 and the alignment in the low four bits, so
// `align` must stay below 16 or it runs into the kind. identity(90, 34, 2) gives 0x5A222.
std::uint32_t identity(std::int32_t id, std::uint8_t kind, std::uint8_t align = 0) {
  return static_cast<std::uint32_t>(id) << 12 | std::uint32_t{kind} << 4 | align;
}
// y goes in the high half and x in the low half: point(320, 150) is 0x00960140.
std::uint32_t point(std::uint16_t x, std::uint16_t y) { return std::uint32_t{y} << 16 | x; }

// A layout numbered `number` with `elements` after its number element.
Bytes layout_numbered(std::int32_t number, std::vector<LayoutElement> elements) {
  // The number element has to be first and has kind 0: layout 3 starts with the value 0x3000. The
  // list is taken by value, so the insertion does not touch the caller's.
  elements.insert(elements.begin(), LayoutElement{{{0, identity(number, 0)}}});
  return layout_member(elements);
}

Bytes layouts() {
  const auto row_text = [](std::int32_t id, std::uint16_t x, std::uint16_t y) {
    return LayoutElement{{{0, identity(id, 19)}, {3, point(x, y)}}};
  };
  // The id follows from the order, 200 for the first marker and 201 for the second, so orders must
  // differ within a layout to keep the ids distinct. The group is shared by the markers of one
  // layout.
  const auto marker = [](std::int32_t order, std::uint32_t group, std::uint16_t x, std::uint16_t y) {
    return LayoutElement{
        {{0, identity(200 + order, 10)}, {3, point(x, y)}, {33, group}, {34, std::uint32_t(order)}}};
  };
  const auto legend = [](std::uint16_t x, std::uint16_t y) {
    return LayoutElement{
        {{0, identity(90, 34, 2)}, {3, point(x, y)}, {56, 0x0001}, {60, 0}, {57, 0x0300}, {61, 1}}};
  };
  // A layout's place in the archive is not its number: layout 3 is member 0, layout 5 member 1 and
  // layout 104 member 7. Its first element carries the number.
  return archive({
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
  });
}

Bytes texts() {
  std::vector<std::string> memcard;
  for (int i = 0; i < 59; ++i) memcard.push_back("CARD LINE " + std::to_string(i));
  return c0fb_container({
      {"common.txt", locl_table({"BACK", "SELECT"})},
      {"mainmenu.txt", locl_table({"PLAY", "OPTIONS"})},
      {"main_help.txt",
       locl_table({"HELP 0", "HELP 1", "HELP 2", "HELP 3", "HELP 4", "HELP 5", "LOADING DEMO"})},
      {"delete.txt", locl_table({"DELETE?", "YES", "NO"})},
      {"memcard_ps2.txt", locl_table(memcard)},
      {"titlescreen_ps2.txt", locl_table({"PRESS START", "KOVO"})},
  });
}

Bytes dialogs() {
  // Starts with twelve palette-only sheets and then replaces those at 3, 6 and 8 to 11, so each
  // sheet keeps its fixed index. Sheets 0 to 2, 4, 5 and 7 remain palettes.
  std::vector<Bytes> sheets(12, palette_sheet(1));
  sheets[3] = ssh_sheet({palettised("pnl", 400, 8, {})});
  // An opaque block 3 wide and 5 high, from (2, 3) to (4, 7), inside a fully transparent 10 by 10
  // picture, so the visible part is smaller than the picture.
  sheets[6] = ssh_sheet({direct("pce", 10, 10, [](int x, int y) -> Colour {
    return x >= 2 && x <= 4 && y >= 3 && y <= 7 ? Colour{9, 9, 9, 128} : Colour{0, 0, 0, 0};
  })});
  for (const std::size_t s : {8u, 9u, 10u, 11u}) sheets[s] = sheet(1, 0);
  return archive(sheets);
}

}  // namespace

Bytes block_font(std::uint32_t line_height, std::uint8_t text_height) {
  FontContents f;
  f.texture_width = 4;
  f.texture_height = 6;
  // 24 texels are the whole 4 by 6 texture. All printing glyphs share it, so each draws as the
  // same solid block and only the positions of characters show.
  f.texels.assign(24, 255);
  // Going through a std::string leaves out the literal's closing zero, which would otherwise
  // become a glyph of its own. The space gets width and height 0.
  for (char c : std::string(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;!?'-+/()%")) {
    f.glyphs.push_back({static_cast<std::uint16_t>(c), std::uint8_t(c == ' ' ? 0 : 4),
                        std::uint8_t(c == ' ' ? 0 : 6), 0, 0, 5, 0, 0});
  }
  f.line_height = line_height;
  f.text_height = text_height;
  return fnts_font(f);
}

Bytes readable_font() {
  FontContents f;
  // Each 3 by 5 shape is doubled to 6 by 10 pixels and the shapes stand in one row, so 49 of them
  // need a texture 294 wide.
  f.texture_width = static_cast<std::uint16_t>(6 * kShapes.size());
  f.texture_height = 10;
  f.texels.assign(std::size_t{f.texture_width} * f.texture_height, 0);
  for (std::size_t k = 0; k < kShapes.size(); ++k) {
    for (int row = 0; row < 10; ++row) {
      for (int col = 0; col < 6; ++col) {
        // Halving row and col doubles the pixels. For the top row of 'A', bits 010, only columns 2
        // and 3 pass the test, in texture rows 0 and 1. Shape k starts at x = 6 * k, so 'B' begins
        // at 6.
        if (kShapes[k].rows[row / 2] >> (2 - col / 2) & 1)
          f.texels[row * f.texture_width + 6 * k + col] = 255;
      }
    }
    f.glyphs.push_back(
        {static_cast<std::uint16_t>(kShapes[k].c), 6, 10, static_cast<std::uint16_t>(6 * k), 0, 8, 0, 0});
  }
  // The space has no texels of its own, so its width and height are 0, but it keeps the 8 that the
  // other glyphs carry.
  f.glyphs.push_back({' ', 0, 0, 0, 0, 8, 0, 0});
  f.line_height = 22;
  f.text_height = 10;
  return fnts_font(f);
}

SshEntry palettised(std::string name, std::uint16_t w, std::uint16_t h,
                    const std::vector<std::array<std::int32_t, 4>>& frames, std::uint8_t alpha) {
  Bytes indices;
  // Indices run 0 to 3 along diagonals, so neighbouring pixels differ: pixel (5, 2) has index 3.
  for (std::uint16_t y = 0; y < h; ++y)
    for (std::uint16_t x = 0; x < w; ++x) indices.push_back(std::uint8_t((x + y) % 4));
  std::vector<std::vector<std::uint8_t>> colours;
  // All 256 entries are filled, repeating four reds: 0, 60, 120 and 180. Index 3 therefore shows
  // as red 180 with the given alpha.
  for (int i = 0; i < 256; ++i) colours.push_back({std::uint8_t(60 * (i % 4)), 0, 0, alpha});
  SshEntry e{std::move(name), {ssh_picture(2, w, h, indices), ssh_palette(colours)}};
  std::vector<std::pair<std::int32_t, std::int32_t>> corners;
  // Each frame becomes four corners, clockwise from the top left, with the right and bottom edges
  // one past the last pixel. {4, 0, 4, 3} gives (4, 0), (8, 0), (8, 3), (4, 3).
  for (const auto& [x, y, fw, fh] : frames)
    corners.insert(corners.end(), {{x, y}, {x + fw, y}, {x + fw, y + fh}, {x, y + fh}});
  // A picture without frames gets no corner record at all, rather than an empty one.
  if (!corners.empty()) e.records.push_back(ssh_corners(corners));
  return e;
}

SshEntry direct(std::string name, std::uint16_t w, std::uint16_t h, const std::function<Colour(int, int)>& at,
                const std::vector<std::array<std::int32_t, 4>>& frames) {
  Bytes pixels;
  // Pixels are stored row by row, four bytes each, straight from the callback, with no palette
  // record. `at` is only called within this loop, so it may refer to the caller's locals.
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
  // The x offset repeats every four frames, so frame 5 is {1, 0, 4, 3}. Frames overlap and none
  // reaches past x = 7, so any count fits the 16-pixel pictures of sheet().
  for (std::size_t f = 0; f < count; ++f) out.push_back({std::int32_t(f % 4), 0, 4, 3});
  return out;
}

Bytes sheet(std::size_t pictures, std::size_t frames) {
  std::vector<SshEntry> entries;
  // Passing 0 for `frames` gives pictures without a corner record, as palettised() leaves it out
  // for an empty list.
  for (std::size_t p = 0; p < pictures; ++p)
    entries.push_back(palettised("p" + std::to_string(p), 16, 16, small_frames(frames)));
  return ssh_sheet(entries);
}

Bytes palette_sheet(std::size_t count) {
  std::vector<SshEntry> entries;
  for (std::size_t p = 0; p < count; ++p) {
    // One colour fills the whole palette, so any index shows which palette is in use: palette 2 is
    // (0, 80, 200, 64). Green wraps past 255 from palette 7 on, where 280 becomes 24.
    std::vector<std::vector<std::uint8_t>> colours(256, {0, std::uint8_t(40 * p), 200, 64});
    entries.push_back({"l" + std::to_string(p), {ssh_palette(colours)}});
  }
  return ssh_sheet(entries);
}

Bytes archive(const std::vector<Bytes>& members) {
  std::vector<Member> named;
  // Members are named by position, "m0", "m1" and so on, so reordering the list changes both index
  // and name.
  for (std::size_t m = 0; m < members.size(); ++m) named.push_back({"m" + std::to_string(m), members[m]});
  return c0fb_container(named);
}

Bytes slider_sheet(std::vector<std::array<std::int32_t, 4>> frames) {
  return ssh_sheet({palettised("slid", 200, 70, frames)});
}

FrontEndDisc FrontEndDisc::basic() {
  // Each assignment stores a complete file under its disc path, so a later assignment to the same
  // path replaces the file as a whole.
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
  // Five of the files from basic() are replaced below: fonts, layouts, texts, XACOMMON and
  // XAFESCRN. XPAL_FE.BIN and REPLAY.SSH are kept as they are, so a change to them in basic()
  // shows up here too.
  FrontEndDisc d = basic();
  d.files["/FE/XFONTSEN.BIN"] = archive(std::vector<Bytes>(12, readable_font()));
  d.files["/FE/XLAY_FE.BIN"] = layouts();
  d.files["/LOCALE/XLOC_FE.EUS"] = texts();
  // Sheets 1 and 2 match those of basic(); sheet 0 becomes the coloured one and a fourth sheet is
  // added at the end, so the earlier indices still hold.
  d.files["/FE/XACOMMON.BIN"] = archive({common_sheet(), sheet(3, 20), slider_sheet(), sheet(3, 1)});
  d.files["/FE/XAFESCRN.BIN"] = archive({sheet(18, 34), sheet(1, 12), sheet(2, 1)});
  d.files["/FE/XAFEBG.BIN"] = archive(std::vector<Bytes>(7, sheet(1, 1)));
  d.files["/FE/XATEAMS.BIN"] = archive({ssh_sheet({palettised("lg64", 64, 64, {})}), sheet(1, 3)});
  d.files["/FE/OFFIND.SSH"] = strip_sheet();
  d.files["/FE/HUD.SSH"] = ssh_sheet({palettised("hud", 32, 16, {})});
  d.files["/FE/XACOURTS.BIN"] =
      archive({ssh_sheet({palettised("crt", 128, 16, {{0, 0, 120, 16}, {0, 0, 50, 10}})})});
  d.files["/FE/XAFEBGEX.BIN"] = dialogs();
  d.files["/FE/XAPORTS.BIN"] = archive({sheet(1, 1), sheet(1, 0)});
  d.files["/XF/XF000003"] = BigWriter().add("onscr2.ssh", sheet(4, 0)).build();
  return d;
}

void FrontEndDisc::add_to(IsoBuilder& image) const {
  for (const auto& [path, bytes] : files) image.add_file(path, bytes);
}

kovo_assets::iso::Iso FrontEndDisc::open() const {
  IsoBuilder b;
  // Puts the folder in the image even when the map holds no file under /FE.
  b.add_folder("/FE");
  add_to(b);
  // The image is built and read back in memory, with no file on the host. A failed parse throws
  // std::runtime_error with the reader's own message, so callers get an opened disc or an
  // exception.
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  if (!iso) throw std::runtime_error(iso.error().to_string());
  return std::move(*iso);
}

}  // namespace kovo_testkit
