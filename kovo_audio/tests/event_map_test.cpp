/*
 * Feeds byte images to EventMap::parse and checks the tables, lists or error message that come
 * back. Valid images are built by aem_map from a filled-in AemMap; a Writer or a plain byte vector
 * serves where counts, offsets or lengths must disagree with the file. A parse gives either a map
 * or an error, so the tests settle which one they hold before reading from it.
 */
#include "kovo_audio/aems/event_map.hpp"

#include "testkit/bytes/writer.hpp"
#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace event_map_test {
namespace {

using kovo_audio::aems::EventMap;
using List = std::vector<std::uint32_t>;

TEST(EventMap, ThirtyTwoBytesOfHeaderAreAnEmptyMap) {
  // All counts stay zero, so nothing past the header is needed; with one byte less, the Failures
  // test expects a refusal.
  std::vector<std::uint8_t> bytes(32, 0);
  bytes[0] = 'W';
  bytes[1] = 'Q';
  for (int i = 2; i < 8; ++i) bytes[i] = 0xEE;  // never examined
  const auto map = EventMap::parse(bytes);
  ASSERT_TRUE(map) << map.error();
  EXPECT_TRUE(map->actions.empty());
  EXPECT_TRUE(map->targets.empty());
  EXPECT_TRUE(map->events.empty());
  EXPECT_TRUE(map->globals.empty());
}

TEST(EventMap, ReadsEveryTableAtItsStride) {
  kovo_testkit::AemMap m;
  m.actions = {{-5, 70, 3, 4, 0x12345678}, {10, 5, 1, 2, 9}};
  m.targets = {{7, 8, 99}, {0xFFFF, 1, 2}, {1, 1, 1}};
  // The first event's second parameter list is empty yet must still be counted, since a list's
  // position decides which argument it takes. The last list repeats index 0 three times, and
  // duplicates must survive.
  m.events = {{{{1, 0}, {}}, {0, 2}, {1}, {2}}, {{}, {}, {}, {0, 0, 0}}};
  m.globals = {{1}, {}, {0, 1}};
  const auto map = EventMap::parse(kovo_testkit::aem_map(m));
  ASSERT_TRUE(map) << map.error();
  ASSERT_EQ(map->actions.size(), 2u);
  EXPECT_EQ(map->actions[0].min, -5);
  EXPECT_EQ(map->actions[0].max, 70);
  EXPECT_EQ(map->actions[0].program, 3);
  EXPECT_EQ(map->actions[0].module, 4);
  EXPECT_EQ(map->actions[0].node, 0x12345678u);
  EXPECT_EQ(map->actions[1].min, 10);
  EXPECT_EQ(map->actions[1].node, 9u);
  ASSERT_EQ(map->targets.size(), 3u);
  EXPECT_EQ(map->targets[1].program, 0xFFFF);
  EXPECT_EQ(map->targets[2].node, 1u);
  ASSERT_EQ(map->events.size(), 2u);
  EXPECT_EQ(map->events[0].param_lists, (std::vector<List>{{1, 0}, {}}));
  EXPECT_EQ(map->events[0].start_targets, (List{0, 2}));
  EXPECT_EQ(map->events[0].steer_targets_unflagged, (List{1}));
  EXPECT_EQ(map->events[0].steer_targets, (List{2}));
  EXPECT_TRUE(map->events[1].param_lists.empty());
  EXPECT_EQ(map->events[1].steer_targets, (List{0, 0, 0}));
  EXPECT_EQ(map->globals, (std::vector<List>{{1}, {}, {0, 1}}));
}

TEST(EventMap, NegativeCountsAreEmptyListsAndItemsMustFit) {
  kovo_testkit::AemMap m;
  m.events = {{{}, {5}, {}, {}}};
  auto bytes = kovo_testkit::aem_map(m);
  // An event record takes 32 bytes: 8 for the parameter lists' count and offset, then three lists
  // of 8 bytes, each a 32-bit offset followed by a 16-bit count. The start list's offset therefore
  // lies at 40 and its count at 44.
  const std::size_t start_header = 32 + 8;  // the event record follows the header
  // A count of -3 reads none of its items, wherever they would be.
  kovo_testkit::Writer w;
  w.raw(bytes);
  w.patch_u32_le(start_header, 0xFFFFFF00);
  w.patch_u16_le(start_header + 4, static_cast<std::uint16_t>(-3));
  const auto negative = EventMap::parse(w.bytes());
  ASSERT_TRUE(negative) << negative.error();
  EXPECT_TRUE(negative->events[0].start_targets.empty());
  // A count of 2 whose second item would end past the file.
  w.patch_u32_le(start_header, static_cast<std::uint32_t>(bytes.size() - 4));
  // Items take 4 bytes: the first one fills the file's last four, the second would need four more.
  w.patch_u16_le(start_header + 4, 2);
  const auto past = EventMap::parse(w.bytes());
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "read past the end");
}

TEST(EventMap, Failures) {
  std::vector<std::uint8_t> short_header(31, 0);
  short_header[0] = 'W';
  short_header[1] = 'Q';
  kovo_testkit::AemMap one_action;
  one_action.actions = {{1, 2, 3, 4, 5}};
  auto cut_action = kovo_testkit::aem_map(one_action);
  cut_action.resize(32 + 15);  // the action's node id runs past the end
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  // The two letters are checked before the header is read: swapped letters give the first message,
  // while a bare "WQ" passes that check and fails on the missing header.
  const std::vector<Case> cases = {
      {{}, "not an AEM event map"},
      {{'W'}, "not an AEM event map"},
      {{'Q', 'W', 0, 0}, "not an AEM event map"},
      {{'W', 'Q'}, "read past the end"},
      {short_header, "read past the end"},
      {cut_action, "read past the end"},
  };
  for (const Case& c : cases) {
    const auto map = EventMap::parse(c.bytes);
    ASSERT_FALSE(map) << c.message;
    EXPECT_EQ(map.error().message(), c.message);
  }
}

TEST(EventMap, SharedListsStayWithinTheirFile) {
  // Every event and every one of its 32767 parameter lists points at one range of 32767 items:
  // the map would copy them billions of times over.
  kovo_testkit::Writer w;
  // After the letters and six filler bytes come four 16-bit counts and then four 32-bit offsets;
  // only the third of each is set, giving 65535 events at offset 32.
  w.text("WQ").fill(6).u16_le(0).u16_le(0).u16_le(0xFFFF).u16_le(0).u32_le(0).u32_le(0).u32_le(32).u32_le(0);
  const std::size_t headers = 32 + 32 * 0xFFFF;
  // The list headers start at 32 + 32 x 65535 = 2097152 and the items 262136 bytes later, so the
  // whole file is about 2.5 MB.
  const std::size_t items = headers + 8 * 0x7FFF;
  for (std::size_t e = 0; e < 0xFFFF; ++e) {
    w.u16_le(0x7FFF).u16_le(0).u32_le(static_cast<std::uint32_t>(headers));
    for (int l = 0; l < 3; ++l) w.u32_le(static_cast<std::uint32_t>(items)).u16_le(0x7FFF).u16_le(0);
  }
  for (std::size_t l = 0; l < 0x7FFF; ++l)
    w.u32_le(static_cast<std::uint32_t>(items)).u16_le(0x7FFF).u16_le(0);
  w.fill(4 * 0x7FFF, 0);
  const auto& bytes = w.bytes();
  // A parse that succeeds gives an empty string here, which the last comparison refuses.
  const auto run = kovo_testkit::measure(bytes.size(), [&] {
    auto map = EventMap::parse(bytes);
    return map ? std::string() : map.error().message();
  });
  kovo_testkit::expect_bounded_work(run, "every list at one range");
  ASSERT_TRUE(run.result);
  EXPECT_EQ(*run.result, "event map larger than its file");
}

}  // namespace
}  // namespace event_map_test
