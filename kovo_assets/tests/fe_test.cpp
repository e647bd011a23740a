#include "kovo_assets/art/fe.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace fe_test {
namespace {

using namespace kovo_assets;
using Bytes = std::vector<std::uint8_t>;

// A sheet of one 32-bit picture filled with (shade, shade, shade, opaque).
Bytes strip_sheet(std::uint16_t width, std::uint16_t height, std::uint8_t shade) {
  Bytes pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {shade, shade, shade, 128});
  return kovo_testkit::ssh_sheet(
      {{"strp", {kovo_testkit::ssh_picture(5, width, height, std::move(pixels))}}});
}

ssh::Sheet strip(std::uint16_t width, std::uint16_t height, std::uint8_t shade) {
  auto s = ssh::parse(strip_sheet(width, height, shade));
  EXPECT_TRUE(s) << s.error().to_string();
  return s ? *s : ssh::Sheet{};
}

// The shade of the backdrop pixel at (x, y), or -1 for a transparent one.
int shade_at(const ssh::Texture& t, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &t.rgba[(std::size_t{y} * t.width + x) * 4];
  if (p[3] == 0) return p[0] == 0 && p[1] == 0 && p[2] == 0 ? -1 : -2;
  return p[3] == 255 && p[0] == p[1] && p[1] == p[2] ? p[0] : -3;
}

// The shade of every column of one row.
std::vector<int> row(const ssh::Texture& t, std::uint32_t y) {
  std::vector<int> out;
  for (std::uint32_t x = 0; x < t.width; ++x) out.push_back(shade_at(t, x, y));
  return out;
}

std::vector<int> runs(std::initializer_list<std::pair<int, int>> shade_and_count) {
  std::vector<int> out;
  for (auto [shade, n] : shade_and_count) out.insert(out.end(), static_cast<std::size_t>(n), shade);
  return out;
}

TEST(Backdrops, LaysThreeStripsSideBySide) {
  const std::vector<ssh::Sheet> sheets = {strip(128, 240, 10), strip(128, 240, 20), strip(64, 240, 30),
                                          strip(128, 240, 40), strip(128, 240, 50), strip(64, 240, 60)};
  const auto b = fe::backdrops(sheets);
  ASSERT_EQ(b.size(), 2u);
  for (const ssh::Texture& t : b) {
    EXPECT_EQ(t.name, "backdrop");
    EXPECT_EQ(t.width, 320u);
    EXPECT_EQ(t.height, 240u);
    EXPECT_FALSE(t.indices);
    EXPECT_EQ(t.rgba.size(), 320u * 240 * 4);
  }
  EXPECT_EQ(row(b[0], 0), runs({{10, 128}, {20, 128}, {30, 64}}));
  EXPECT_EQ(row(b[1], 239), runs({{40, 128}, {50, 128}, {60, 64}}));
}

TEST(Backdrops, ALastGroupOfOneLeavesTheRestTransparent) {
  std::vector<ssh::Sheet> sheets;
  for (std::uint8_t i = 1; i <= 7; ++i) sheets.push_back(strip(100, 120, i));
  const auto b = fe::backdrops(sheets);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(row(b[2], 0), runs({{7, 100}, {-1, 220}}));
  EXPECT_EQ(row(b[2], 119), runs({{7, 100}, {-1, 220}}));
  EXPECT_EQ(row(b[2], 120), runs({{-1, 320}}));
  EXPECT_EQ(row(b[1], 50), runs({{4, 100}, {5, 100}, {6, 100}, {-1, 20}}));
}

TEST(Backdrops, CutsStripsToTheScreen) {
  // Taller than the screen: cut to 240 rows. Two 200-column strips: the second shows only in
  // columns 200-319 and the third is not drawn at all.
  const auto b = fe::backdrops({strip(200, 300, 1), strip(200, 10, 2), strip(50, 240, 3)});
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(row(b[0], 0), runs({{1, 200}, {2, 120}}));
  EXPECT_EQ(row(b[0], 10), runs({{1, 200}, {-1, 120}}));
  EXPECT_EQ(row(b[0], 239), runs({{1, 200}, {-1, 120}}));
}

TEST(Backdrops, SheetsWithoutPicturesLeaveNoStrip) {
  const ssh::Sheet none = ssh::Sheet{};
  const auto b = fe::backdrops({none, strip(10, 1, 5), none, none});
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(row(b[0], 0), runs({{5, 10}, {-1, 310}}));
  EXPECT_EQ(row(b[1], 0), runs({{-1, 320}}));
  EXPECT_TRUE(fe::backdrops({}).empty());
}

TEST(FeSheets, ReadsContainersAndSingleSheetsFromTheDisc) {
  const Bytes container =
      kovo_testkit::c0fb_container({{"bg0.ssh", strip_sheet(2, 1, 7)}, {"bg1.ssh", strip_sheet(3, 1, 8)}});
  kovo_testkit::IsoBuilder b;
  b.add_file("/FE/XAFEBG.BIN", container);
  b.add_file("/FE/HUD.SSH", strip_sheet(4, 2, 9));
  b.add_file("/FE/XABAD.BIN",
             kovo_testkit::c0fb_container({{"bg0.ssh", strip_sheet(2, 1, 7)}, {"x", {'S', 'H', 'P', 'T'}}}));
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes));
  ASSERT_TRUE(iso) << iso.error().to_string();

  auto sheets = fe::read(*iso, "/FE/XAFEBG.BIN");
  ASSERT_TRUE(sheets) << sheets.error().to_string();
  ASSERT_EQ(sheets->size(), 2u);
  EXPECT_EQ((*sheets)[1].textures.at(0).width, 3u);
  EXPECT_EQ((*sheets)[1].textures.at(0).rgba[0], 8);

  auto hud = fe::sheet(*iso, "/fe/hud.ssh");
  ASSERT_TRUE(hud) << hud.error().to_string();
  EXPECT_EQ(hud->textures.at(0).height, 2u);

  auto bad = fe::read(*iso, "/FE/XABAD.BIN");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "not an SHPS texture sheet");

  for (const char* path : {"/FE/XAMISSING.BIN", "/fe/none.ssh"}) {
    auto missing = std::string(path).ends_with(".ssh")
                       ? fe::sheet(*iso, path).map([](ssh::Sheet) { return 0; })
                       : fe::read(*iso, path).map([](std::vector<ssh::Sheet>) { return 0; });
    ASSERT_FALSE(missing) << path;
    EXPECT_EQ(missing.error(), error::Error::not_found(path));
  }
}

TEST(FeSheets, RefusesAMemberReachingPastTheContainer) {
  Bytes container = kovo_testkit::c0fb_container({{"bg0.ssh", strip_sheet(2, 1, 7)}});
  container[11] = 0xFF;  // the member's size, low byte of its u24
  auto sheets = fe::sheets(container);
  ASSERT_FALSE(sheets);
  // The container listing catches it before the sheets are read.
  EXPECT_EQ(sheets.error().message(), "c0 fb file \"bg0.ssh\" lies outside the archive");
}

TEST(FeSheets, MembersSharingASheetEachGetItsPictures) {
  const Bytes container = kovo_testkit::c0fb_sharing(3, strip_sheet(2, 1, 7));
  auto sheets = fe::sheets(container);
  ASSERT_TRUE(sheets) << sheets.error().to_string();
  ASSERT_EQ(sheets->size(), 3u);
  for (const ssh::Sheet& s : *sheets) EXPECT_EQ(s, strip(2, 1, 7));
}

// A palettised 256 x 256 picture (4-bit: 32 KiB of pixels; 8-bit: 64 KiB) with an empty
// palette, so every pixel decodes to magenta.
Bytes big_sheet(std::uint8_t code) {
  const std::size_t bytes = code == 1 ? 32768 : 65536;
  return kovo_testkit::ssh_sheet(
      {{"big",
        {kovo_testkit::ssh_picture(code, 256, 256, Bytes(bytes, 0x11)), kovo_testkit::ssh_palette({})}}});
}

// `entries` members at the one sheet, the k-th member `k % spread` bytes longer than it (the
// sheet's last entry runs on into the zero bytes after it), so no two of the first `spread` are
// the same member.
Bytes members_at_one_sheet(std::size_t entries, const Bytes& sheet, std::size_t spread) {
  Bytes member = sheet;
  member.resize(sheet.size() + spread, 0);
  Bytes container = kovo_testkit::c0fb_sharing(entries, member);
  // Entry k: u24 offset, u24 size, then the name "m<k>" and its NUL, from byte 6.
  std::size_t at = 6;
  for (std::size_t k = 0; k < entries; ++k) {
    const std::size_t size = sheet.size() + k % spread;
    container[at + 3] = static_cast<std::uint8_t>(size >> 16);
    container[at + 4] = static_cast<std::uint8_t>(size >> 8);
    container[at + 5] = static_cast<std::uint8_t>(size);
    at += 7 + fmt::format("m{}", k).size();
  }
  return container;
}

TEST(FeSheets, MembersSharingOneSheetStayWithinTheBudget) {
  struct Shape {
    const char* name;
    Bytes container;
  };
  const Shape shapes[] = {
      // 600 members at one 4-bit sheet: 190 MiB of pictures from 40 KiB.
      {"many members at one sheet", kovo_testkit::c0fb_sharing(600, big_sheet(1))},
      // 1000 members at one 8-bit sheet of an empty palette, each of its own size: 310 MiB.
      {"members of their own sizes at one sheet", members_at_one_sheet(1000, big_sheet(2), 1000)},
  };
  for (const Shape& shape : shapes) {
    const auto run =
        kovo_testkit::measure(shape.container.size(), [&] { return fe::sheets(shape.container); });
    kovo_testkit::expect_bounded(run, shape.name);
    EXPECT_LE(run.peak, kovo_testkit::budget(shape.container.size(), 16, std::size_t{8} << 20)) << shape.name;
    ASSERT_TRUE(run.result) << shape.name;
    ASSERT_FALSE(*run.result) << shape.name;
    EXPECT_EQ(run.result->error().message(),
              fmt::format("sheets hold more than {} bytes for an archive of {} bytes",
                          16 * shape.container.size() + (1 << 20), shape.container.size()))
        << shape.name;
  }
}
}  // namespace
}  // namespace fe_test
