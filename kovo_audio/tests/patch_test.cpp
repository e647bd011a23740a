/*
 * Builds small PT headers, parses them with Patch::parse and checks the fields or the exact error
 * message that comes back. Most headers come from pt_header through a list of tags; the broken
 * ones that it cannot express are spelled out as bytes. The cases cover defaults, tag decoding,
 * the conditions for a loop and the order in which damage is noticed.
 */
#include "kovo_audio/sound/patch.hpp"

#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>

namespace patch_test {
namespace {

using kovo_audio::patch::Patch;
using kovo_testkit::pt_header;
using kovo_testkit::PtTag;

std::vector<std::uint8_t> header(std::initializer_list<PtTag> tags) {
  return pt_header(std::vector<PtTag>(tags));
}

TEST(Patch, OnlyASampleCountGivesTheDefaults) {
  const auto p = Patch::parse(header({{0x85, 1000}}));
  ASSERT_TRUE(p) << p.error().to_string();
  EXPECT_EQ(p->samples, 1000u);
  EXPECT_EQ(p->rate, 22050u);
  EXPECT_EQ(p->channels, 1);
  EXPECT_FALSE(p->loop);
  EXPECT_TRUE(p->vag);
  // Four bytes of start, four for the tag (tag, length 2, and 1000 in two bytes), and one byte
  // that ends the header.
  EXPECT_EQ(p->header_len, 4u + 4u + 1u);
}

TEST(Patch, ReadsItsFieldsAndSkipsValuelessAndLongTags) {
  const auto p = Patch::parse(header({{0xFD},
                                      {0x82, 2},
                                      {0x84, 32000},
                                      {0x85, 0x123456},
                                      {0x40, 0, 6},   // six value bytes: stepped over
                                      {0x84, 44100},  // a repeated tag replaces the first
                                      {0x30, 0, 0},   // length 0: the value 0
                                      {0xA0, 10}}));
  ASSERT_TRUE(p) << p.error().to_string();
  EXPECT_EQ(p->channels, 2);
  EXPECT_EQ(p->rate, 44100u);
  EXPECT_EQ(p->samples, 0x123456u);
  EXPECT_FALSE(p->vag);
  EXPECT_FALSE(p->tag(0x40));
  EXPECT_EQ(p->tag(0x30), 0u);
  // A channel count stored with length 0 has the value 0, which is read as one channel rather than
  // none.
  EXPECT_EQ(Patch::parse(header({{0x85, 1}, {0x82, 0, 0}}))->channels, 1);
}

// A loop needs an end that is not 0 and lies above its start. A missing start counts as 0, so an
// end of 500 alone gives 0 to 500, while a start alone gives no loop.
TEST(Patch, LoopRules) {
  struct Case {
    std::vector<PtTag> tags;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
  };
  const std::vector<Case> cases = {
      {{{0x87, 500}}, std::pair{0u, 500u}},
      {{{0x86, 100}, {0x87, 500}}, std::pair{100u, 500u}},
      {{{0x87, 0, 1}}, std::nullopt},
      {{{0x86, 500}, {0x87, 500}}, std::nullopt},
      {{{0x86, 600}, {0x87, 500}}, std::nullopt},
      {{{0x86, 100}}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<PtTag> tags = c.tags;
    // The sample count is added to each case because a header without one is refused before its
    // loop could be checked.
    tags.push_back({0x85, 1000});
    const auto p = Patch::parse(pt_header(tags));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->loop, c.loop);
  }
}

TEST(Patch, EveryFailure) {
  const std::vector<std::uint8_t> no_length = {'P', 'T', 0, 0, 0x85};
  // The length byte promises three value bytes but only two follow.
  const std::vector<std::uint8_t> short_value = {'P', 'T', 0, 0, 0x85, 3, 1, 2};
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{}, "no PT patch header"},
      {{'P'}, "no PT patch header"},
      {{'P', 'X', 0, 0, 0xFF}, "no PT patch header"},
      {{'P', 'T', 0, 0}, "PT header runs past its data"},
      {pt_header(std::vector<PtTag>{{0x85, 1}}, false), "PT header runs past its data"},
      {no_length, "PT tag without a length"},
      {short_value, "PT tag value past the end"},
      {header({{0x84, 8000}}), "PT header has no sample count"},
      {header({{0x85, 1}, {0xA0, 26}}), "unsupported codec 0x1a"},
  };
  for (const Case& c : cases) {
    const auto p = Patch::parse(c.bytes);
    ASSERT_FALSE(p) << c.message;
    EXPECT_EQ(p.error().message(), c.message);
  }
}

}  // namespace
}  // namespace patch_test
