#include "kovo_audio/music/path.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/media/sound_writer.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace path_test {
namespace {

using kovo_audio::path::Branch;
using kovo_audio::path::Counter;
using kovo_audio::path::Map;
using kovo_audio::path::Node;
using kovo_audio::path::Player;
using kovo_audio::path::Segment;
using kovo_audio::path::Walk;
using kovo_testkit::trvx_router;
using kovo_testkit::TrvxBranch;
using kovo_testkit::TrvxMap;
using kovo_testkit::TrvxNode;

Map parsed(const TrvxMap& m) {
  auto map = Map::parse(kovo_testkit::trvx_map(m));
  EXPECT_TRUE(map) << map.error();
  return map ? std::move(*map) : Map{};
}

std::string message_of(const std::vector<std::uint8_t>& bytes) {
  auto map = Map::parse(bytes);
  return map ? std::string("parsed") : map.error().message();
}

TEST(PathMap, ParsesNodesEventsRoutersListsAndSegments) {
  TrvxMap m;
  m.tracks = 2;
  m.slots = 2;
  m.per_track = 3;
  m.nodes = {TrvxNode{0, 0, false, 1, 0, 0, {{0, 63, 1}, {64, 127, 2}}}, TrvxNode{1, 0, false, 0, 4, 3, {}},
             TrvxNode{0xFFFF, -3, true, 2, 0, 0, {{-128, 127, 1}}}};
  m.events = {0, 9, 1, 9, 0xFF, 9, 1, 9, 0, 9, 0, 9};
  m.routers = {trvx_router(2, 0x40), trvx_router(0xFFFF, 0)};
  m.transitions = {{0x00020001}, {0x00010000, 0x00000002}};
  m.segments = {{{10, 500}, {11, 250}}, {{7, 1000}}};
  const Map map = parsed(m);
  ASSERT_EQ(map.nodes.size(), 3u);
  EXPECT_EQ(map.nodes[0], (Node{{Branch{1, 0, 63}, Branch{2, 64, 127}}, 0, 0, false, 1, 0}));
  EXPECT_EQ(map.nodes[1], (Node{{}, 1, 0, false, 0, 12}));
  EXPECT_EQ(map.nodes[2], (Node{{Branch{1, -128, 127}}, 0xFFFF, -3, true, 2, 0}));
  EXPECT_EQ(map.events, m.events);
  ASSERT_EQ(map.routers.size(), 2u);
  EXPECT_EQ(map.routers[0].target, std::uint16_t{2});
  EXPECT_EQ(map.routers[0].flags, 0x40);
  EXPECT_FALSE(map.routers[1].target);
  using List = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
  EXPECT_EQ(map.transitions, (std::vector<List>{{{2, 1}}, {{1, 0}, {0, 2}}}));
  // Track 0's positions are in units of 4 bytes; the other tracks' are clip numbers.
  EXPECT_EQ(map.segments, (std::vector<Segment>{{40, 500, 0}, {44, 250, 0}, {7, 1000, 1}}));
  EXPECT_EQ(map.tracks, 2);
  EXPECT_EQ(map.slots, 2);
  EXPECT_EQ(map.per_track, 3);
}

TEST(PathMap, RefusesWithTheFirstProblemAndItsOffset) {
  TrvxMap good;
  good.nodes = {TrvxNode{1}};
  good.events = {0};
  good.transitions = {{}};
  const std::vector<std::uint8_t> valid = kovo_testkit::trvx_map(good);
  ASSERT_EQ(message_of(valid), "parsed");
  auto with = [&](auto change) {
    std::vector<std::uint8_t> b = valid;
    change(b);
    return b;
  };
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  const Case cases[] = {
      {{'x', 'V', 'R'}, "not a Trelvin 3.4 map (TRVx)"},
      {with([](auto& b) { b[5] = 0x05; }), "not a Trelvin 3.4 map (TRVx)"},
      {with([](auto& b) { std::swap(b[0], b[3]), std::swap(b[1], b[2]); }), "not a Trelvin 3.4 map (TRVx)"},
      {with([](auto& b) { b.resize(19); }), "TRVx: u16 at 0x12 past the end"},
      {with([](auto& b) { b.resize(5); }), "TRVx: u16 at 0x12 past the end"},
      {with([](auto& b) { b.resize(37); }), "TRVx: u16 at 0x24 past the end"},
      {with([](auto& b) { b[36] = 0xF0; }), "TRVx: u32 at 0x3c0 past the end"},
      {with([](auto& b) { b[13] = 200; }), "TRVx: event table past the end"},
      {with([](auto& b) { b[16] = 100; }), "TRVx: u32 at 0x48 past the end"},
      // The list table's first entry lies before the table: no lists.
      {with([](auto& b) { b[56] = 0, b[57] = 0; }), "TRVx: no transition table"},
  };
  for (const Case& c : cases) EXPECT_EQ(message_of(c.bytes), c.message);
}

// A walk over nodes given directly: routing nodes (id 0), counters (0xFFFF) and players.
Node routing(std::vector<Branch> branches, std::uint16_t id = 0, std::int8_t repeat = 0,
             bool random = false) {
  return Node{std::move(branches), id, repeat, random, 0, 0};
}
Node playing(std::uint16_t id) { return Node{{}, id, 0, false, 0, 0}; }

TEST(PathWalk, ACounterLoopsItsRepeatThenExitsAndStartsAgain) {
  // Node 0 counts from 2: values 1..127 loop to node 1, 0 exits to node 2.
  const std::vector<Node> nodes{routing({{1, 1, 127}, {2, 0, 0}}, 0xFFFF, 2), playing(5), playing(6)};
  std::vector<Counter> counters;
  std::uint32_t random = 1;
  std::vector<std::uint16_t> ends;
  for (int i = 0; i < 6; ++i) ends.push_back(Map::walk(nodes, 0, 0, counters, random).node);
  EXPECT_EQ(ends, (std::vector<std::uint16_t>{1, 1, 2, 1, 1, 2}));
  EXPECT_TRUE(counters.empty());  // the exit removed the entry
  EXPECT_EQ(random, 1u);          // only random nodes draw

  // A negative start counts for ever: its value is 127.
  const std::vector<Node> endless{routing({{1, 127, 127}}, 0xFFFF, -1), playing(1)};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Map::walk(endless, 0, 0, counters, random), (Walk{true, 1}));
  ASSERT_EQ(counters.size(), 1u);
  EXPECT_EQ(counters[0].remaining, -1);
}

TEST(PathWalk, RandomNodesDrawBits8To14OfTheXorshiftAndCyclesStopAfterNSteps) {
  const std::vector<Node> nodes{routing({{1, 0, 63}, {2, 64, 127}}, 0, 0, true), playing(1), playing(2)};
  std::vector<Counter> counters;
  std::uint32_t x = 1;
  for (int i = 0; i < 8; ++i) {
    std::uint32_t y = x;
    y ^= y << 13;
    y ^= y >> 17;
    y ^= y << 5;
    const std::uint16_t expected = ((y >> 8) & 0x7F) < 64 ? 1 : 2;
    EXPECT_EQ(Map::walk(nodes, 0, 100, counters, x), (Walk{true, expected}));
    EXPECT_EQ(x, y);
  }
  // The seed 0 plays as seed 1.
  TrvxMap m;
  m.nodes = {TrvxNode{0, 0, true, 0, 0, 0, {{0, 63, 1}, {64, 127, 2}}}, TrvxNode{1}, TrvxNode{2}};
  m.events = {0};
  m.transitions = {{}};
  Player a(parsed(m), 0), b(parsed(m), 1);
  EXPECT_EQ(a.random, 1u);
  for (int i = 0; i < 20; ++i) {
    a.tracks[0].pending = {kovo_audio::path::Pending::Kind::Go, 0};
    b.tracks[0].pending = {kovo_audio::path::Pending::Kind::Go, 0};
    EXPECT_EQ(a.next(0), b.next(0));
  }

  // Routing nodes in a cycle: nothing plays, and the walk ends after N steps.
  const std::vector<Node> cycle{routing({{1, 0, 127}}), routing({{2, 0, 127}}), routing({{0, 0, 127}})};
  EXPECT_EQ(Map::walk(cycle, 0, 5, counters, x), (Walk{false, 0}));
  EXPECT_EQ(Map::walk(cycle, 7, 5, counters, x), (Walk{false, 7}));    // outside the map
  EXPECT_EQ(Map::walk(cycle, 1, 200, counters, x), (Walk{false, 1}));  // no branch holds 200
}

// Node 0 plays and goes on to itself, with transition list 1 naming node 2's bridge node 1;
// nodes 1, 2 and 3 play, node 1 leads nowhere. Event 0 sends track 0 to node 2 at the end of
// its segment, event 1 (at the beat) to node 3; event 2's router has no target and no beat
// flag, event 3's stops at the beat.
TrvxMap two_track_song() {
  TrvxMap m;
  m.tracks = 2;
  m.per_track = 4;
  m.nodes = {TrvxNode{1, 0, false, 1, 0, 0, {{0, 127, 0}}}, TrvxNode{2},
             TrvxNode{3, 0, false, 0, 0, 0, {{0, 127, 2}}}, TrvxNode{4}};
  m.events = {0, 1, 2, 3, 9, 1, 9, 9};  // track 1: only event 1, router 1
  m.routers = {trvx_router(2, 0), trvx_router(3, 0x40), trvx_router(0xFFFF, 0), trvx_router(0xFFFF, 0x40)};
  m.transitions = {{0x00020001}};
  m.segments = {{}, {}};
  return m;
}

TEST(PathPlayer, EventsRouteTracksAndAGoThroughATransitionPlaysTheBridgeFirst) {
  Player p(parsed(two_track_song()), 7);
  EXPECT_EQ(p.next(0), std::nullopt);  // silent until started
  EXPECT_EQ(p.event(0), (std::vector<std::size_t>{0}));
  EXPECT_TRUE(p.tracks[0].wait_end);
  EXPECT_EQ(p.next(0), std::uint16_t{2});
  EXPECT_EQ(p.next(0), std::uint16_t{2});  // node 2 branches to itself
  p.tracks[0].current = 0;
  EXPECT_EQ(p.event(0), (std::vector<std::size_t>{}));  // playing: no start
  EXPECT_EQ(p.next(0), std::uint16_t{1});               // the bridge named by node 0's list
  EXPECT_EQ(p.tracks[0].after, std::uint16_t{2});
  EXPECT_EQ(p.next(0), std::uint16_t{2});  // the bridge has no branches: on to the commanded node
  EXPECT_FALSE(p.tracks[0].after);

  // Event 1 goes to node 3 at the beat on both tracks; track 1 was silent.
  EXPECT_EQ(p.event(1), (std::vector<std::size_t>{1}));
  EXPECT_FALSE(p.tracks[0].wait_end);
  EXPECT_EQ(p.next(1), std::uint16_t{3});
  // A router without target or beat flag changes nothing; with the flag it stops the track.
  p.event(2);
  EXPECT_EQ(p.tracks[0].pending.kind, kovo_audio::path::Pending::Kind::Go);
  p.event(3);
  EXPECT_EQ(p.tracks[0].pending.kind, kovo_audio::path::Pending::Kind::Stop);
  EXPECT_EQ(p.next(0), std::nullopt);
  EXPECT_FALSE(p.tracks[0].current);
  // Events outside the table and tracks past T do nothing.
  EXPECT_TRUE(p.event(40).empty());
  EXPECT_EQ(p.next(2), std::nullopt);
  const std::uint32_t random = p.random;
  p.value = 9;
  p.stop_all();
  EXPECT_FALSE(p.tracks[1].current);
  EXPECT_EQ(p.random, random);
  EXPECT_EQ(p.value, 9);
}

TEST(PathMap, ListsAndSegmentsSharingBytesAreCapped) {
  // Every list-table entry points at the same few words: a small file declaring lists whose
  // copies would outgrow it many times.
  TrvxMap m;
  m.nodes = {TrvxNode{1}};
  m.events = {0};
  m.transitions = {{}};
  std::vector<std::uint8_t> b = kovo_testkit::trvx_map(m);
  // The list table at 56 grows to 4000 entries, each naming the whole file as one list.
  b.resize(56 + 4 * 4000 + 8, 0);
  const std::uint32_t end = (56 + 4 * 4000) / 4;
  for (std::size_t k = 0; k < 4000; ++k) {
    const std::uint32_t v = k == 0 ? end : (k % 2 == 0 ? end : 0);
    for (int i = 0; i < 4; ++i) b[56 + 4 * k + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  const auto run = kovo_testkit::measure(b.size(), [&] { return message_of(b); });
  kovo_testkit::expect_bounded_work(run, "4000 lists over the whole file");
  EXPECT_EQ(run.result, "TRVx: tables larger than the file");
}

}  // namespace
}  // namespace path_test
