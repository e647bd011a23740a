// Speech requests: the event packets, the dunker words, the players' voices, the queue's slot
// choice and service, and posting through the middleware.
#include <cstdint>
#include <vector>

#include "kovo_audio/speech/requests.hpp"

#include <gtest/gtest.h>

namespace kovo_audio::speech {
namespace speech_requests_test {
namespace {

SpeechEvent settings(std::uint16_t priority, std::uint16_t lifetime = 0, std::int8_t chance = 100) {
  SpeechEvent e;
  e.priority = priority;
  e.lifetime = lifetime;
  e.chance = chance;
  return e;
}

Packet tagged(std::uint32_t tag) {
  Packet p{};
  p[1] = tag;
  return p;
}

TEST(SpeechPackets, Builders) {
  constexpr std::uint32_t kAny = 0xFFFFFFFF;
  const DunkerWords d{1, 2, 4};
  const std::pair<Packet, std::vector<std::uint32_t>> cases[] = {
      {block_packet(9, 3, false), {0, 9, 3, 5}},
      {block_packet(9, 2, true), {0, 9, kAny, 3}},
      {dunk_packet(2, d, true, 147, 21), {1, 3, 1, 2, 4, 3, 147, 21}},
      {move_packet(true, 2), {4, 1, 3, kAny}},
      {move_packet(false, 4), {4, 1, 5, 5}},
      {steal_packet(7, false, 1), {8, 7, 5, 3}},
      {shot_packet(2, 147, false, 21), {12, 1, 147, 5, 21}},
      {shot_packet(3, 147, true, 21), {12, 2, 147, 3, 21}},
      {nickname_packet(33, true), {18, 33, 3}},
      {words_packet(7, {}), {7}},
  };
  for (const auto& [packet, words] : cases) {
    Packet expected{};
    std::copy(words.begin(), words.end(), expected.begin());
    EXPECT_EQ(packet, expected) << words[0];
  }
  std::vector<std::uint32_t> long_list(25);
  for (std::uint32_t k = 0; k < 25; ++k) long_list[k] = k + 100;
  const Packet full = words_packet(0x2000, long_list);
  EXPECT_EQ(full[1], 100u);
  EXPECT_EQ(full[19], 118u);  // at most 19 words
}

TEST(SpeechPackets, DunkerWords) {
  EXPECT_EQ(dunker_words(147, false), (DunkerWords{1, 0, 0}));
  EXPECT_EQ(dunker_words(169, false), (DunkerWords{0, 1, 0}));
  EXPECT_EQ(dunker_words(169, true), (DunkerWords{0, 0, 0}));
  EXPECT_EQ(dunker_words(30, false), (DunkerWords{0, 0, 1u << 24}));
  EXPECT_EQ(dunker_words(512, false), (DunkerWords{0, 0, 1u << 3}));
  EXPECT_EQ(dunker_words(512, true), (DunkerWords{}));
  EXPECT_EQ(dunker_words(147, true), (DunkerWords{1, 0, 0}));
  EXPECT_EQ(dunker_words(152, false), (DunkerWords{0, 1u << 24, 0}));
  EXPECT_EQ(dunker_words(155, false), (DunkerWords{0, 1u << 7, 0}));  // bit 6 names nobody
  EXPECT_EQ(dunker_words(4, false), (DunkerWords{}));
  EXPECT_EQ(dunker_words(513, false), (DunkerWords{}));
  EXPECT_EQ(dunker_words(6, false), (DunkerWords{}));
}

TEST(SpeechVoices, PlayerVoice) {
  std::vector<std::int16_t> record(10, 0);
  record[7] = 2;
  const std::vector<std::uint16_t> some{3, 4};
  EXPECT_EQ(player_voice(record, some), (Voice{true, 1, 1}));
  const std::vector<std::uint16_t> class1{3, 4, 1, 2, 9, 10};
  EXPECT_EQ(player_voice(record, class1), (Voice{false, 10, 10}));
  record[7] = 145;
  EXPECT_EQ(player_voice(record, class1), (Voice{true, 145, 145}));
  record[7] = 0;  // class 3
  EXPECT_EQ(player_voice(record, {}), (Voice{true, 10, 10}));
  record[7] = 5;  // class 4: voices 17 and 18 use the banks of 13 and 14
  const std::vector<std::uint16_t> first_four{13, 14, 15, 16};
  EXPECT_EQ(player_voice(record, first_four), (Voice{true, 17, 13}));
  EXPECT_EQ(player_voice(std::vector<std::int16_t>(3, 5), {}), (Voice{true, 10, 10}));  // too short
  EXPECT_EQ(player_voice(std::vector<std::int16_t>(7, 5), {}), (Voice{true, 10, 10}));  // no field 7

  // Created players: field 3 is 37; field 12 (set for a woman) and field 32 pick the setting.
  std::vector<std::int16_t> created(33, 0);
  created[3] = 37;
  created[32] = 6;  // men's table: 1, class 0
  EXPECT_EQ(player_voice(created, {}), (Voice{true, 2, 2}));
  created[32] = -3;  // index 0: 4, class 3
  EXPECT_EQ(player_voice(created, {}), (Voice{true, 10, 10}));
  created[32] = 18;  // past the men's table: class 3
  EXPECT_EQ(player_voice(created, {}), (Voice{true, 10, 10}));
  created[12] = 1;
  created[32] = 1;  // women's table: 5, class 4
  EXPECT_EQ(player_voice(created, {}), (Voice{true, 13, 13}));
  created[32] = 6;  // past the women's table: class 4
  EXPECT_EQ(player_voice(created, {}), (Voice{true, 13, 13}));
  created[32] = 0;  // 6, class 5
  EXPECT_EQ(player_voice(created, {}), (Voice{true, 15, 15}));
  std::vector<std::int16_t> short_created(13, 0);
  short_created[3] = 37;
  short_created[12] = 1;  // the women's first entry: 6
  EXPECT_EQ(player_voice(short_created, {}), (Voice{true, 15, 15}));
  short_created[12] = 0;  // the men's first entry: 4
  EXPECT_EQ(player_voice(short_created, {}), (Voice{true, 10, 10}));
}

TEST(SpeechQueue, SlotChoice) {
  SpeechQueue q;
  for (std::uint32_t k = 0; k < 16; ++k) ASSERT_EQ(q.enqueue(settings(5), 1, 100, tagged(k)), k);
  EXPECT_FALSE(q.enqueue(settings(9), 0, 100, tagged(90)));  // no slot of channel 0
  EXPECT_FALSE(q.enqueue(settings(4), 1, 100, tagged(91)));
  EXPECT_EQ(q.enqueue(settings(5), 1, 100, tagged(92)), 0u);
  EXPECT_EQ(q.slots[0]->packet[1], 92u);

  // An expired slot is taken before a replaceable one.
  SpeechQueue e;
  for (std::uint32_t k = 0; k < 16; ++k) (void)e.enqueue(settings(5, k == 3 ? 10 : 0), 1, 100, tagged(k));
  EXPECT_EQ(e.enqueue(settings(5), 0, 111, tagged(99)), 3u);

  // Sequences count the requests of one clock value.
  SpeechQueue s;
  (void)s.enqueue(settings(1), 0, 7, tagged(0));
  (void)s.enqueue(settings(1), 0, 7, tagged(1));
  (void)s.enqueue(settings(1), 0, 8, tagged(2));
  EXPECT_EQ(s.slots[0]->sequence, 0);
  EXPECT_EQ(s.slots[1]->sequence, 1);
  EXPECT_EQ(s.slots[2]->sequence, 0);
}

TEST(SpeechQueue, Service) {
  // Equal priority at one clock value: the second posted wins and the first goes with it.
  SpeechQueue q;
  (void)q.enqueue(settings(3), 1, 50, tagged(1));
  (void)q.enqueue(settings(3), 1, 50, tagged(2));
  (void)q.enqueue(settings(3), 0, 50, tagged(3));  // the other channel stays
  auto r = q.service(1, 50);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->packet[1], 2u);
  EXPECT_FALSE(q.service(1, 50));
  EXPECT_TRUE(q.service(0, 50));

  // Priority first, then the younger; a lower request posted after the taken one stays.
  SpeechQueue p;
  (void)p.enqueue(settings(2), 1, 10, tagged(1));
  (void)p.enqueue(settings(6), 1, 20, tagged(2));
  (void)p.enqueue(settings(6), 1, 30, tagged(3));
  (void)p.enqueue(settings(1), 1, 40, tagged(4));
  r = p.service(1, 40);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->packet[1], 3u);
  r = p.service(1, 40);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->packet[1], 4u);  // posted after; 1 and 2, posted before, went with the first
  EXPECT_FALSE(p.service(1, 40));

  // An expired request is dropped even alone; ages wrap with the clock.
  SpeechQueue x;
  (void)x.enqueue(settings(1, 5), 1, 0xFFFFFFFE, tagged(1));
  EXPECT_TRUE(x.service(1, 2));  // 4 old
  SpeechQueue y;
  (void)y.enqueue(settings(1, 5), 1, 0xFFFFFFFE, tagged(1));
  EXPECT_FALSE(y.service(1, 4));
  EXPECT_FALSE(y.slots[0].has_value());
}

TEST(SpeechMiddleware, PostDrawsTheChanceAndClearKeepsTheSelector) {
  struct Case {
    std::int8_t chance;
    std::size_t min, max;  // of 1000 posts
  };
  for (const Case c :
       {Case{99, 1000, 1000}, Case{100, 1000, 1000}, Case{0, 1, 30}, Case{-128, 0, 0}, Case{49, 430, 570}}) {
    SpeechMiddleware m(1);
    std::size_t in = 0;
    for (int k = 0; k < 1000; ++k) {
      if (m.post(settings(1, 0, c.chance), 1, 0, Packet{})) ++in;
      m.queue = SpeechQueue{};
    }
    EXPECT_GE(in, c.min) << +c.chance;
    EXPECT_LE(in, c.max) << +c.chance;
  }
  SpeechMiddleware m(3);
  ASSERT_TRUE(m.post(settings(1), 1, 0, Packet{}));
  m.player_run = speech::Run{true, 0x2000, 2};
  const PlayerSelectorRandom selector = m.selector;
  m.clear();
  EXPECT_FALSE(m.queue.slots[0].has_value());
  EXPECT_FALSE(m.queue.same_tick);
  EXPECT_EQ(m.player_run, speech::Run{});
  EXPECT_EQ(m.selector.words, selector.words);
}

}  // namespace
}  // namespace speech_requests_test
}  // namespace kovo_audio::speech
