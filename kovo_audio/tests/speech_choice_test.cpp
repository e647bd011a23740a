// Choosing the line that answers a packet: branch order, chance, predicates, banks by mode, column
// tests, the recent ring, the candidate cap, and what a play records.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "kovo_audio/speech/banks.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/media/sound_writer.hpp"

#include <gtest/gtest.h>

namespace kovo_audio::speech {
namespace speech_choice_test {
namespace {

using kovo_testkit::SpeechBranchLayout;
using kovo_testkit::SpeechEventLayout;
using kovo_testkit::SpeechHeaderLayout;

SpeechEvent event_of(const SpeechEventLayout& layout) {
  auto ev = SpeechEvent::parse(kovo_testkit::speech_events({layout}), layout.id);
  EXPECT_TRUE(ev) << ev.error().message();
  return *ev;
}

HeaderTable table_of(const std::vector<SpeechHeaderLayout>& layouts, std::uint16_t base = 0) {
  std::vector<kovo_testkit::Member> members;
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    members.push_back({"B" + std::to_string(k) + ".hdr", kovo_testkit::speech_header(layouts[k])});
  }
  auto t = HeaderTable::parse(kovo_testkit::c0fb_container(members), base);
  EXPECT_TRUE(t) << t.error().message();
  return *t;
}

// A bank of `n` entries of kind 5 (line numbers 1, 2, ...), no columns.
SpeechHeaderLayout bank(std::size_t n, std::uint16_t kind = 5) {
  SpeechHeaderLayout s;
  s.kind = kind;
  for (std::size_t e = 0; e < n; ++e) s.entries.push_back({static_cast<std::uint16_t>(e + 1), {}});
  return s;
}

SpeechBranchLayout branch(std::uint8_t weight_code = 1, std::uint16_t kind = 5) {
  SpeechBranchLayout b;
  b.weight_code = weight_code;
  b.kind = kind;
  return b;
}

SpeechEventLayout one_branch(SpeechBranchLayout b) {
  SpeechEventLayout e;
  e.branches = {std::move(b)};
  return e;
}

TEST(SpeechChoice, BranchOrder) {
  // Weightless branches only: file order, and no draw.
  SpeechEventLayout flat;
  flat.branches = {branch(0), branch(0), branch(0x20)};
  PlayerSelectorRandom sel(1);
  const PlayerSelectorRandom before = sel;
  EXPECT_EQ(event_of(flat).order(sel), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(sel.words, before.words);

  // Weighted ones first, each once, one draw each, weightless ones after; weights 1 and 3 put the
  // heavier first about three times in four
  // over a run of draws.
  SpeechEventLayout weighted;
  weighted.branches = {branch(1), branch(0), branch(3)};
  const SpeechEvent ev = event_of(weighted);
  std::size_t heavy_first = 0;
  PlayerSelectorRandom s(0);
  for (int run = 0; run < 1000; ++run) {
    PlayerSelectorRandom two = s;
    (void)two.step();
    (void)two.step();
    const std::vector<std::size_t> order = ev.order(s);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(std::set<std::size_t>(order.begin(), order.begin() + 2), (std::set<std::size_t>{0, 2}));
    EXPECT_EQ(order[2], 1u);
    EXPECT_EQ(s.words, two.words);
    heavy_first += order[0] == 2 ? 1 : 0;
  }
  EXPECT_GT(heavy_first, 700u);
  EXPECT_LT(heavy_first, 800u);
}

TEST(SpeechChoice, ChanceAndPredicates) {
  const HeaderTable table = table_of({bank(1)});
  Packet packet{};
  packet[3] = 0x01;  // the second predicate's word lacks bit 4
  struct Case {
    const char* name;
    std::uint8_t chance;
    std::vector<std::uint8_t> predicates;
    std::vector<std::uint32_t> masks;
    bool answers;
  };
  const Case cases[] = {
      {"chance 0", 0, {}, {}, false},
      {"chance 100", 100, {}, {}, true},
      {"a zero mask passes", 100, {2, 3}, {0, 0x10}, true},
      {"no mask matches", 100, {2, 3}, {0x10, 0x10}, false},
      {"one word matches", 100, {2, 3}, {0x10, 0x01}, true},
      {"only the first predicate of one mask", 100, {2, 3}, {0x01}, false},
      {"no masks", 100, {2, 3}, {}, false},
  };
  for (const Case& c : cases) {
    SpeechBranchLayout b = branch();
    b.chance = c.chance;
    b.masks = c.masks;
    SpeechEventLayout e = one_branch(b);
    e.predicates = c.predicates;
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
      PlayerSelectorRandom sel(seed);
      SpeechEvent ev = event_of(e);
      ev.branches[0].masks = c.masks;  // a branch may carry fewer masks than the event's predicates
      EXPECT_EQ(ev.choose(packet, table, sel).has_value(), c.answers) << c.name << " seed " << seed;
    }
  }
}

TEST(SpeechChoice, BanksByMode) {
  SpeechHeaderLayout a = bank(2);
  a.key = 7;
  SpeechHeaderLayout b = bank(3);
  b.key = 9;
  b.grid_rows = 2;
  b.grid = {false, false, false, false, false, true};  // row 1: entry 2 only
  const HeaderTable table = table_of({a, b}, 10);
  Packet packet{};
  packet[5] = 0x10009;  // key 9 in the low half
  packet[6] = 1;        // grid row 1
  packet[7] = 2;        // past b's rows

  SpeechBranchLayout by_kind = branch();
  SpeechBranchLayout by_key = branch();
  by_key.mode = 1;
  by_key.key_word = 5;
  SpeechBranchLayout by_row = branch();
  by_row.mode = 2;
  by_row.key_word = 6;
  SpeechBranchLayout past_rows = by_row;
  past_rows.key_word = 7;
  SpeechBranchLayout other_kind = branch(1, 6);

  PlayerSelectorRandom sel(3);
  auto c = event_of(one_branch(by_kind)).choose(packet, table, sel);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->bank, 0u);
  EXPECT_EQ(c->bank_id, 10);
  EXPECT_EQ(c->line_offset, (c->entry + 1) * 256);
  c = event_of(one_branch(by_key)).choose(packet, table, sel);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->bank, 1u);
  EXPECT_EQ(c->bank_id, 11);
  // Mode 2 takes the first bank of the kind: a has no grid, so the branch is skipped.
  EXPECT_FALSE(event_of(one_branch(by_row)).choose(packet, table, sel));
  const HeaderTable grid_only = table_of({b});
  c = event_of(one_branch(by_row)).choose(packet, grid_only, sel);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->entry, 2u);
  EXPECT_FALSE(event_of(one_branch(past_rows)).choose(packet, grid_only, sel));
  EXPECT_FALSE(event_of(one_branch(other_kind)).choose(packet, table, sel));

  // A skipped branch hands over to the next one.
  SpeechEventLayout two;
  two.branches = {other_kind, by_key};
  c = event_of(two).choose(packet, table, sel);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->branch, 1u);
}

TEST(SpeechChoice, ColumnsTestTheEntriesAndTheBank) {
  SpeechHeaderLayout h = bank(0);
  h.columns = 1;
  h.masks = {0x2};
  h.entries = {{1, {3}}, {2, {4}}, {3, {40}}};
  const HeaderTable table = table_of({h});
  SpeechBranchLayout b = branch();
  b.columns = {9};
  b.column_bits = {0x18};  // column bytes 3 and 4
  Packet packet{};
  packet[9] = 0x2 | 0x10;  // the bank's mask bit and bit 4: only entry 1's byte
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    PlayerSelectorRandom sel(seed);
    const auto c = event_of(one_branch(b)).choose(packet, table, sel);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->entry, 1u);
  }
  packet[9] = 0x10;  // the bank's column mask no longer meets the word
  PlayerSelectorRandom sel(0);
  EXPECT_FALSE(event_of(one_branch(b)).choose(packet, table, sel));
}

TEST(SpeechChoice, RecentRingAndCommits) {
  SpeechHeaderLayout h = bank(3);
  h.ring = {0xFF, 0xFF, 0xFF};
  HeaderTable table = table_of({h});
  const SpeechEvent ev = event_of(one_branch(branch()));
  PlayerSelectorRandom sel(5);
  // Three plays in a row never repeat while the ring remembers them.
  std::set<std::size_t> heard;
  for (int k = 0; k < 3; ++k) {
    const auto c = ev.choose(Packet{}, table, sel);
    ASSERT_TRUE(c);
    EXPECT_TRUE(heard.insert(c->entry).second);
    table.commit(*c);
  }
  // Every entry now in the ring: the one heard longest ago answers.
  const std::vector<std::uint8_t> ring = table.headers[0].recent;
  const auto c = ev.choose(Packet{}, table, sel);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->entry, ring[0]);
  EXPECT_EQ(table.headers[0].recent_position, 0);

  // A once-only entry is used up; a bank with no ring and no once flag keeps everything.
  SpeechHeaderLayout once = bank(2);
  once.once = true;
  once.parts = 1;
  once.available = {true, true};
  HeaderTable t = table_of({once, bank(2)});
  t.commit(Choice{0, 0, 1, 512, 0});
  EXPECT_EQ(t.headers[0].available, (std::vector<bool>{true, false}));
  const SpeechHeader plain = t.headers[1];
  t.commit(Choice{0, 1, 0, 256, 1});
  EXPECT_EQ(t.headers[1], plain);
  t.commit(Choice{0, 7, 0, 0, 0});  // outside the table: nothing
}

TEST(SpeechChoice, CandidatesAndTheirDraw) {
  // 250 passing entries: only the first 200 can be drawn.
  const HeaderTable many = table_of({bank(250)});
  const SpeechEvent ev = event_of(one_branch(branch()));
  std::size_t highest = 0;
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    PlayerSelectorRandom sel(seed);
    highest = std::max(highest, ev.choose(Packet{}, many, sel)->entry);
  }
  EXPECT_LT(highest, 200u);
  EXPECT_GT(highest, 180u);

  // One candidate: position 0; the position's draw steps the generator twice (after the order's
  // draw and the chance draw).
  const HeaderTable one = table_of({bank(1)});
  PlayerSelectorRandom sel(9);
  PlayerSelectorRandom expected = sel;
  for (int k = 0; k < 4; ++k) (void)expected.step();
  const auto c = ev.choose(Packet{}, one, sel);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->entry, 0u);
  EXPECT_EQ(sel.words, expected.words);
  EXPECT_EQ(sel.history[sel.position].bank, 0);

  // Bank id 0xFFFF writes no history.
  HeaderTable anonymous = table_of({bank(3)});
  anonymous.headers[0].id = 0xFFFF;
  PlayerSelectorRandom quiet(2);
  ASSERT_TRUE(ev.choose(Packet{}, anonymous, quiet));
  EXPECT_EQ(quiet.position, 0);
  EXPECT_EQ(quiet.history[1].bank, 0xFFFF);
}

TEST(SpeechChoice, CommentaryAndPlayerLines) {
  Commentary c;
  c.headers = table_of({bank(2)});
  c.headers.headers[0].name = "PBP_Clone.hdr";
  SpeechEventLayout e = one_branch(branch());
  e.id = 12;
  c.events.emplace(12, event_of(e));
  PlayerSelectorRandom sel(1);
  Packet packet{};
  packet[0] = 0xABCD000C;  // event 12 in the low half
  const auto choice = c.choose(packet, sel);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->dat, "PBP.dat");
  EXPECT_EQ(c.event(12)->id, 12);
  EXPECT_EQ(c.event(13), nullptr);
  packet[0] = 13;
  EXPECT_FALSE(c.choose(packet, sel));

  const PlayerRequest request{{0x11, 0x22}, 0x33, 1};
  const Packet p = request.packet();
  EXPECT_EQ(p[0], 0x01002000u);
  EXPECT_EQ(p[1], 1u);
  EXPECT_EQ(p[2], 0x11u);
  EXPECT_EQ(p[3], 0x22u);
  EXPECT_EQ(p[4], 0x33u);
  for (std::size_t w = 5; w < 20; ++w) EXPECT_EQ(p[w], 0u);

  // Voice 1's ordinary bank: entry 0 is line 3258; a shot bank of voice 1 has no known lines.
  PlayerSpeech players;
  EXPECT_FALSE(players.select_request(request, sel));  // no player event
  SpeechHeaderLayout ordinary = bank(1, kOrdinaryLines);
  ordinary.key = 1;
  ordinary.entries = {{0, {}}};
  players.headers = table_of({ordinary});
  players.lines[1] = {PlayerLine{3258, 0, 0xFF, 0xFF}};
  SpeechEventLayout pe = one_branch(branch(1, kOrdinaryLines));
  pe.id = kPlayerEvent;
  players.event = event_of(pe);
  const auto line = players.select_request(request, sel);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->line, 3258);
  EXPECT_EQ(line->entry, 0u);
  EXPECT_FALSE(line->shot);
  players.lines[1][0].line.reset();
  EXPECT_FALSE(players.select_request(request, sel));
  players.lines.clear();
  EXPECT_FALSE(players.select_request(request, sel));
}

}  // namespace
}  // namespace speech_choice_test
}  // namespace kovo_audio::speech
