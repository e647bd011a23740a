/*
 * Checks the layout reader on members built byte by byte: the properties of each element, the
 * values worked out from them, and the errors for members that are cut short or claim too much.
 * Single members go through `font::layout`; the last tests wrap members in a container and read
 * them through a disc image or directly from its bytes. Several expected offsets and counts follow
 * from the sizes of the header, table and records, so a change to a test member changes those
 * numbers too.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/art/font.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace layout_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::layout_member;
using kovo_testkit::LayoutElement;
using Bytes = std::vector<std::uint8_t>;
using Props = std::map<std::uint16_t, std::uint32_t>;

// A function that returns a value can't use ASSERT, so a failed read is recorded with EXPECT and
// an empty layout is returned. The caller carries on and its own checks then fail as well.
font::Layout parsed(const Bytes& member) {
  auto l = font::layout(member);
  EXPECT_TRUE(l) << l.error().to_string();
  return l ? *l : font::Layout{};
}

TEST(Layout, ReadsEveryElementWithItsProperties) {
  const font::Layout l = parsed(layout_member({
      {{{3, 0x00F00140}, {0, 0x00012345}, {10, 0x80FF2010}}},
      {{}},
      {{{0, 0x00007000}, {14, 9}, {14, 11}, {999, 0xDEADBEEF}}},
  }));
  ASSERT_EQ(l.elements.size(), 3u);
  EXPECT_EQ(l.elements[0].props, (Props{{0, 0x00012345}, {3, 0x00F00140}, {10, 0x80FF2010}}));
  // Property 0 packs three values: the lowest four bits are the alignment, the next eight the
  // kind, and the id sits above them. 0x12345 splits into 0x12, 0x34 and 5.
  EXPECT_EQ(l.elements[0].id, 0x12);
  EXPECT_EQ(l.elements[0].kind, 0x34);
  EXPECT_EQ(l.elements[0].align, 5);
  // Property 3 holds two 16-bit halves, the low one first in the result: 0x0140 is 320 and 0x00F0
  // is 240.
  EXPECT_EQ(l.elements[0].position(), (font::Position{320, 240}));
  EXPECT_EQ(l.elements[0].size(), std::nullopt);
  // The stored order from the top byte is alpha, red, green, blue; `colour()` swaps red and blue
  // and leaves the other two in place.
  EXPECT_EQ(l.elements[0].colour(), 0x801020FFu);  // red FF, green 20, blue 10, alpha 80

  // No identity property: id, kind and align are 0, and kind 0 makes it the layout's class.
  EXPECT_TRUE(l.elements[1].props.empty());
  EXPECT_EQ(l.elements[1].id, 0);
  EXPECT_EQ(l.elements[1].kind, 0);
  // The third element is also of kind 0, with id 7, but the first such element decides.
  EXPECT_EQ(l.class_, 0);

  // A later record of the same id replaces the earlier one; unknown ids are kept.
  EXPECT_EQ(l.elements[2].props, (Props{{0, 0x7000}, {14, 11}, {999, 0xDEADBEEF}}));
  EXPECT_EQ(l.elements[2].id, 7);
  EXPECT_EQ(l.elements[2].texts(), (std::vector<std::uint16_t>{11}));
}

TEST(Layout, ClassIsTheIdOfTheFirstElementOfKindZero) {
  // 0x5010 has kind 1 and is passed over, 0x42000 has kind 0 and gives 0x42, and 0x77000 comes too
  // late. In the next check 0x42F00 has kind 0xF0, so nothing qualifies and the class is -1, as it
  // is with no elements.
  EXPECT_EQ(parsed(layout_member({{{{0, 0x00005010}}}, {{{0, 0x00042000}}}, {{{0, 0x00077000}}}})).class_,
            0x42);
  EXPECT_EQ(parsed(layout_member({{{{0, 0x00005010}}}, {{{0, 0x00042F00}}}})).class_, -1);
  EXPECT_EQ(parsed(layout_member({})).class_, -1);
}

TEST(LayoutElement, TextsComeFromTheFirstKindOrElseTheSecond) {
  struct Case {
    Props props;
    std::vector<std::uint16_t> texts;
  };
  // A text id of 0 counts as no text, so the second case falls through to property 57. Once the
  // first kind has given a text, the second is ignored, as with 56 and 63 in the fifth case.
  // Properties 21, 55 and 64 lie just outside both kinds and give nothing.
  const Case cases[] = {
      {{{14, 0}, {15, 0x0102}, {16, 7}}, {0x0102, 7}},
      {{{14, 0}, {20, 0}, {57, 5}}, {5}},
      {{{57, 5}}, {5}},
      {{{21, 4}, {55, 4}, {64, 4}}, {}},
      {{{16, 0xABCD0003}, {56, 8}, {63, 9}}, {3}},  // the high 16 bits are not part of the id
      {{{56, 8}, {63, 0x10009}}, {8, 9}},
  };
  for (const Case& c : cases) {
    font::Element e;
    e.props = c.props;
    EXPECT_EQ(e.texts(), c.texts);
  }
  font::Element sized;
  sized.props = {{4, 0x00300020}};
  EXPECT_EQ(sized.size(), (font::Size{0x20, 0x30}));
  EXPECT_EQ(sized.position(), std::nullopt);
  EXPECT_EQ(sized.colour(), std::nullopt);
}

TEST(Layout, RefusesMembersCutShort) {
  // The element record is a 16-bit count and a 32-bit list offset, 6 bytes from 8 to 14. Two
  // property records of 6 bytes each, a 16-bit id and a 32-bit value, bring the end to 26.
  const Bytes good = layout_member({{{{0, 1}, {3, 2}}}});  // table at 8, list at 14, 26 bytes
  auto cut = [&](std::size_t n) {
    return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
  };
  Bytes far_list = good;
  // Byte 10 is the low byte of the list offset, which follows the count at 8.
  far_list[10] = 0xF0;  // the list offset becomes 0xF0
  struct Case {
    const char* what;
    Bytes member;
    const char* error;
  };
  const Case cases[] = {
      {"five bytes", cut(5), "read of 2 bytes at 0x4 past end (0x5)"},
      {"seven bytes", cut(7), "read of 2 bytes at 0x6 past end (0x7)"},
      {"element record cut", cut(12), "read of 4 bytes at 0xa past end (0xc)"},
      {"property value cut", cut(24), "read of 4 bytes at 0x16 past end (0x18)"},
      {"property list past the end", far_list, "read of 2 bytes at 0xf0 past end (0x1a)"},
  };
  for (const Case& c : cases) {
    auto l = font::layout(c.member);
    ASSERT_FALSE(l) << c.what;
    EXPECT_EQ(l.error().to_string(), std::string("unexpected data: ") + c.error) << c.what;
  }
}

TEST(Layout, RefusesElementsSharingListsBeyondItsSize) {
  // 600 elements all naming one list of 100 records: 60000 records from a member of ~4000 bytes.
  kovo_testkit::Writer w;
  const std::uint16_t elements = 600;
  const std::uint32_t list = 8 + 6 * elements;
  w.fill(4).u16_le(elements).u16_le(8);
  for (int j = 0; j < elements; ++j) w.u16_le(100).u32_le(list);
  for (std::uint16_t k = 0; k < 100; ++k) w.u16_le(k).u32_le(k);
  const std::size_t size = w.size();
  auto l = font::layout(w.bytes());
  ASSERT_FALSE(l);
  // The limit is one record per byte of the member, here 8 + 3600 + 600 = 4208 bytes. Records are
  // counted one at a time, so the error names 4209; counting whole lists of 100 would give 4300.
  EXPECT_EQ(l.error().message(),
            fmt::format("layout property records {} too many for {} bytes", size + 1, size));

  // A few elements sharing one list are fine.
  kovo_testkit::Writer few;
  few.fill(4).u16_le(3).u16_le(8);
  // The table of three records ends at 8 + 3 * 6 = 26, where the shared list begins.
  for (int j = 0; j < 3; ++j) few.u16_le(1).u32_le(26);
  few.u16_le(3).u32_le(0x01020304);
  auto shared = font::layout(few.bytes());
  ASSERT_TRUE(shared) << shared.error().to_string();
  EXPECT_EQ(shared->elements.size(), 3u);
  EXPECT_EQ(shared->elements[2].position(), (font::Position{0x0304, 0x0102}));
}

TEST(Layouts, ReadsEveryMemberOfTheContainer) {
  const Bytes first = layout_member({{{{0, 0x00011000}}}});
  const Bytes second = layout_member({{{{0, 0x00022000}}}, {{{0, 0x00033000}}}});
  kovo_testkit::IsoBuilder b;
  b.add_file("/FE/XLAY_FE.BIN", kovo_testkit::c0fb_container({{"a.lay", first}, {"b.lay", second}}));
  // The second member is only three bytes long, and it makes the whole container fail even though
  // the first one is good.
  b.add_file("/FE/XLAY_GM.BIN", kovo_testkit::c0fb_container({{"a.lay", first}, {"b.lay", {1, 2, 3}}}));
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes));
  ASSERT_TRUE(iso) << iso.error().to_string();

  auto layouts = font::layouts(*iso, "/FE/XLAY_FE.BIN");
  ASSERT_TRUE(layouts) << layouts.error().to_string();
  ASSERT_EQ(layouts->size(), 2u);
  EXPECT_EQ((*layouts)[0], parsed(first));
  EXPECT_EQ((*layouts)[1], parsed(second));
  EXPECT_EQ((*layouts)[1].class_, 0x22);

  // The lower-case path has to find the file added in upper case; otherwise this would be a
  // not-found error, like the one below.
  auto bad = font::layouts(*iso, "/fe/xlay_gm.bin");
  ASSERT_FALSE(bad);
  // The offset counts from the start of the member, not of the container or the image.
  EXPECT_EQ(bad.error().message(), "read of 2 bytes at 0x4 past end (0x3)");

  auto missing = font::layouts(*iso, "/fe/xlay_xx.bin");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), error::Error::not_found("/fe/xlay_xx.bin"));
}

TEST(Layouts, MembersSharingALayoutEachGetItAndStayWithinTheBudget) {
  const Bytes one =
      layout_member({LayoutElement{{{0, 0x00012345u}, {3, 0x00F00140u}}}, LayoutElement{{{14, 7u}}}});
  const auto shared = font::layouts_in(kovo_testkit::c0fb_sharing(3, one));
  ASSERT_TRUE(shared) << shared.error().to_string();
  ASSERT_EQ(shared->size(), 3u);
  for (const font::Layout& l : *shared) EXPECT_EQ(l, parsed(one));

  // One layout filled to its own record budget: 1000 elements sharing one list of six records,
  // 6000 records from 6 KiB. 2000 members at it would keep twelve million records.
  kovo_testkit::Writer w;
  const std::uint16_t elements = 1000;
  const std::uint32_t list = 8 + 6 * elements;
  w.fill(4).u16_le(elements).u16_le(8);
  for (int j = 0; j < elements; ++j) w.u16_le(6).u32_le(list);
  for (std::uint16_t k = 0; k < 6; ++k) w.u16_le(k).u32_le(k);
  // The member is 6008 + 36 = 6044 bytes and holds 6000 records, so it passes on its own. That way
  // the refusal below can only come from the total over the container.
  ASSERT_TRUE(font::layout(w.bytes()));
  const Bytes container = kovo_testkit::c0fb_sharing(2000, w.bytes());
  const auto run = kovo_testkit::measure(container.size(), [&] { return font::layouts_in(container); });
  kovo_testkit::expect_bounded(run, "2000 members at one full layout");
  // Checks that reading stops early: twelve million records, at six bytes or more each, would take
  // over 70 MB.
  EXPECT_LE(run.peak, kovo_testkit::budget(container.size(), 64, std::size_t{8} << 20));
  ASSERT_TRUE(run.result);
  ASSERT_FALSE(*run.result);
  // The records of the sixth member pass the container's 30 KiB or so.
  const std::size_t records = 6000 * (container.size() / 6000 + 1);
  EXPECT_EQ(run.result->error().message(),
            fmt::format("layout property records {} too many for {} bytes", records, container.size()));
}

}  // namespace
}  // namespace layout_test
