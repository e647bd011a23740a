/*
 * Feeds simulation events to match_cues and compares the commentary packets that come back, then
 * checks which cues post_cues lets into the speech queue. Most tests share the Match fixture and
 * go through run() or packets(). Its speech manager and save live on between calls, so counts, the
 * previous basket and the nickname flag carry over, and the order of calls inside a test matters.
 * The last test starts from ready-made cues and uses post_cues alone.
 */
#include "kovo_game/sound/commentary_cues.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "kovo_audio/speech/requests.hpp"
#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace commentary_cues_test {
namespace {

namespace audio = kovo_game::audio;
namespace speech = kovo_audio::speech;
namespace ev = kovo_sim::event;
using audio::Cue;
using kovo_sim::Event;

// Word 0 is the event id and the values follow in order. The rest stays zero, so a comparison
// covers the whole packet. Nothing checks the length: the values must fit behind the id.
speech::Packet words(std::uint32_t id, std::initializer_list<std::uint32_t> values = {}) {
  speech::Packet p{};
  p[0] = id;
  std::size_t k = 1;
  for (const std::uint32_t v : values) p[k++] = v;
  return p;
}

// Six players on record, the fifth a woman (side flag 1); players 4 and 5 are created players
// with nickname 1 (sound 40, category 0) and 2 (sound 41, category 4).
struct Match {
  kovo_sim::World world = kovo_game_test::six_player_world();
  std::vector<kovo_assets::db::Player> records;
  std::vector<kovo_assets::db::Nickname> nicknames;
  audio::SpeechManager manager;
  kovo_game::story::Save save;
  std::optional<std::size_t> court;
  bool story = false;
  bool path_music = true;

  Match() {
    for (std::int16_t i = 0; i < 6; ++i) {
      kovo_assets::db::Player p;
      p.id = static_cast<std::int16_t>(200 + i);
      p.cells = {p.id, 0, 0, 0, 0, 0, 0};
      p.female = i == 4;
      records.push_back(p);
    }
    // cells[6] is the row in nicknames: 1 leads to sound 40 and 2 to sound 41. The other four
    // players keep 0 there, the row of the "none" entry.
    records[4].cells[3] = 37;
    records[4].cells[6] = 1;
    records[5].cells[3] = 37;
    records[5].cells[6] = 2;
    nicknames = {{0, "none", 255}, {40, "Sky", 0}, {41, "Hands", 4}};
    // With opened already 1, no opening cue mixes into the packets of the other tests; a test of
    // the opening sets it back to 0 itself.
    world.tick = 10;
    manager.opened = 1;
    manager.open = true;
  }

  // The CueMatch is built anew from the fields, so a test may change world, court or story between
  // calls, while manager and save keep what earlier calls left. If match_cues appended instead of
  // clearing, the blank cue would make each result one longer.
  std::vector<Cue> run(std::vector<Event> events) {
    const audio::CueMatch m{world, events, records,   nicknames, {{{0, 1, 2}, {3, 4, 5}}},
                            court, story,  path_music};
    std::vector<Cue> cues{Cue{}};  // what was there before goes
    audio::match_cues(m, manager, &save, cues);
    return cues;
  }
  // Drops the flag that a cue carries beside its packet; the opening test compares that flag and
  // so calls run() directly.
  std::vector<speech::Packet> packets(std::vector<Event> events) {
    std::vector<speech::Packet> out;
    for (const Cue& c : run(std::move(events))) out.push_back(c.packet);
    return out;
  }
};

Event score(std::size_t team, std::size_t player, std::uint8_t basket, std::uint32_t points = 2) {
  return Event{ev::Score{team, player, points, kovo_sim::rules::kovo::Basket{basket, 0, 0}}};
}

TEST(MatchCues, CourtAndLengthWords) {
  // Each court has a single bit of its own, but not in index order: court 0 gives 128 and court 1
  // gives 1, so a shift by the index would not do.
  const std::uint32_t courts[] = {128, 1, 2, 512, 32, 8, 64, 256, 4, 16};
  for (std::size_t p = 0; p < 10; ++p) EXPECT_EQ(audio::court_word(p), courts[p]) << p;
  EXPECT_EQ(audio::court_word(std::nullopt), 16u);

  const std::pair<std::int32_t, std::uint32_t> lengths[] = {{0, 1},  {15, 1}, {16, 2}, {25, 2}, {26, 4},
                                                            {35, 4}, {36, 8}, {42, 8}, {43, 16}};
  kovo_sim::rules::Rules rules;
  for (const auto& [target, word] : lengths) {
    rules.target = target;
    EXPECT_EQ(audio::length_word(rules), word) << target;
  }
  // target is still 43 from the last pass of the loop, which alone would give 16. The answer 2
  // shows that goal 1 overrides the target.
  rules.goal = 1;
  EXPECT_EQ(audio::length_word(rules), 2u);
}

TEST(MatchCues, TheOpeningWaitsFor240TicksAndNeedsPathMusic) {
  Match m;
  m.manager.opened = 0;
  m.court = 3;
  m.world.tick = 239;
  EXPECT_TRUE(m.run({}).empty());
  EXPECT_EQ(m.manager.opened, 0u);

  m.world.tick = 240;
  m.manager.held = true;
  const auto cues = m.run({});
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0], (Cue{words(3, {512, 1}), true}));
  EXPECT_EQ(m.manager.opened, 1u);
  EXPECT_FALSE(m.manager.held);
  EXPECT_TRUE(m.manager.few_named);  // numbers 200 to 205 name nobody
  EXPECT_TRUE(m.run({}).empty());    // once a match

  Match quiet;
  quiet.manager.opened = 0;
  quiet.path_music = false;
  quiet.world.tick = 300;
  // Starts as false so that the true below must come from this call: without path music the cue is
  // left out, but opened and few_named are still set.
  quiet.manager.few_named = false;
  EXPECT_TRUE(quiet.run({}).empty());
  EXPECT_EQ(quiet.manager.opened, 1u);
  EXPECT_TRUE(quiet.manager.few_named);
}

TEST(MatchCues, EveryFifthStealOrCounterAndEveryThirdViolationArePlain) {
  Match m;
  const std::vector<speech::Packet> got = m.packets({
      Event{ev::Steal{0, 3, false}},
      Event{ev::Counter{1, 4}},
      Event{ev::Steal{2, 5, true}},
      Event{ev::Counter{0, 3}},
      Event{ev::Steal{1, 4, false}},
      Event{ev::ShotClockViolation{0}},
      Event{ev::ShotClockViolation{1}},
      Event{ev::ShotClockViolation{0}},
  });
  // Steals and counters share one count, so got[4] is the fifth of them and plain. Violations are
  // counted apart: got[5] and got[6] are the first two and got[7] is the third.
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0], speech::steal_packet(0, false, 0));
  EXPECT_EQ(got[1], speech::steal_packet(0, false, 1));  // the victim is the woman
  EXPECT_EQ(got[4], words(13));
  EXPECT_EQ(got[5], words(17));
  EXPECT_EQ(got[6], words(17));
  EXPECT_EQ(got[7], words(13));

  // The count runs on into the next match: four more, then the plain line.
  Match next;
  // Five steals and counters have ended a round, so the next plain line falls on the fifth steal
  // here, and the three violations have not shifted it.
  next.manager = std::move(m.manager);
  const auto later = next.packets({Event{ev::Steal{0, 3, false}}, Event{ev::Steal{0, 3, false}},
                                   Event{ev::Steal{0, 3, false}}, Event{ev::Steal{0, 3, false}},
                                   Event{ev::Steal{0, 3, false}}});
  EXPECT_EQ(later.back(), words(13));
}

TEST(MatchCues, AJumpShotAndADunkOfAPlayerWhoIsNotCreated) {
  Match m;
  m.records[0].id = 147;  // one of the numbers the first dunker word names
  EXPECT_EQ(m.packets({score(0, 0, kovo_sim::rules::kovo::Basket::kJumper)}),
            (std::vector<speech::Packet>{speech::Packet{12, 1, 0, 5, 2}}));
  EXPECT_EQ(m.packets({score(0, 0, kovo_sim::rules::kovo::Basket::kDunk)}),
            (std::vector<speech::Packet>{speech::Packet{1, 1, 1, 0, 0, 5, 0, 2}}));
}

TEST(MatchCues, TheScoreLineEveryFourthBasketOfAPointsGame) {
  Match m;
  m.world.goal_scores = {4, 2};
  m.world.teams[0].own = 1;  // only the first team's meter fills
  m.manager.basket_count = 3;
  EXPECT_EQ(m.packets({score(1, 3, kovo_sim::rules::kovo::Basket::kLayup)}),
            std::vector<speech::Packet>{words(11, {1, 2})});
  // The kind of basket is recorded even when the score line takes the place of its own line, since
  // a later special move picks its words by the basket before it.
  EXPECT_EQ(m.manager.last_basket_code, 5u);  // a lay-up's

  // Not a multiple of four: the basket's own line, a shot packet with the length word of 21.
  EXPECT_EQ(m.packets({score(0, 0, kovo_sim::rules::kovo::Basket::kJumper, 3)}),
            std::vector<speech::Packet>{speech::shot_packet(3, 0, false, 2)});

  Match tied;
  tied.world.goal_scores = {5, 5};
  tied.manager.basket_count = 7;
  EXPECT_EQ(tied.packets({score(0, 0, kovo_sim::rules::kovo::Basket::kDunk)}),
            std::vector<speech::Packet>{words(11, {2, 5})});  // neither switch: the second team's view
}

TEST(MatchCues, TheSpecialMoveLineFollowsThePreviousBasket) {
  using B = kovo_sim::rules::kovo::Basket;
  struct Case {
    std::optional<std::uint8_t> before;
    std::size_t court;
    speech::Packet line;
  };
  const Case cases[] = {
      {B::kDunk, 2, words(2, {3, 1})},    // after a dunk on one of the special courts
      {B::kDunk, 1, words(2, {1, 1})},    // the same on another court
      {B::kJumper, 2, words(2, {1, 2})},  // after a jump shot
      {std::nullopt, 2, words(2, {1, 2})}, {B::kLayup + 1, 2, words(2, {1, 1})},  // after an alley-oop
  };
  for (const Case& c : cases) {
    Match m;
    m.court = c.court;
    m.manager.held = true;
    // The cues are dropped; this call only leaves its basket's code in the manager for the special
    // move. When there is no earlier basket, the special move alone has to clear held.
    if (c.before) (void)m.run({score(0, 0, *c.before)});
    const auto got = m.packets({score(0, 1, B::kBrevanto)});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.line) << int(c.before.value_or(255)) << " on " << c.court;
    EXPECT_FALSE(m.manager.held);  // a meter below full empties the queue
    EXPECT_EQ(m.manager.last_basket_code, 2u);
  }
}

TEST(MatchCues, TheWinningBasketAndTheEndOfTheMatch) {
  using B = kovo_sim::rules::kovo::Basket;
  Match m;
  m.world.restart = 2;
  m.court = 2;
  EXPECT_EQ(m.packets({score(0, 0, B::kDunk)}), std::vector<speech::Packet>{words(15, {3, 1})});
  EXPECT_EQ(m.packets({score(0, 0, B::kJumper)}), std::vector<speech::Packet>{words(15, {1, 2})});
  // Two packets: the winning line, then the special-move line with id 2. Its {1, 2} follows from
  // the jump shot just before on the same manager, as in the court 2 case of the test above.
  EXPECT_EQ(m.packets({score(0, 0, 6)}), (std::vector<speech::Packet>{words(15, {1, 2}), words(2, {1, 2})}));
  EXPECT_TRUE(m.packets({Event{ev::GameOver{0}}}).empty());
  m.world.teams[1].own = 1;
  EXPECT_EQ(m.packets({Event{ev::GameOver{0}}}), std::vector<speech::Packet>{words(6)});
}

TEST(MatchCues, RimOutsSlamsAndTricks) {
  Match m;
  EXPECT_EQ(m.packets({Event{ev::RimOut{}}}), std::vector<speech::Packet>{words(14, {1})});
  // The rim-out's word depends on the attempt before it: 1 when there was none, 2 after this slam,
  // and 1 again after the plain shot further down.
  EXPECT_EQ(m.packets({Event{ev::Slam{2, 0}}, Event{ev::RimOut{}}}),
            (std::vector<speech::Packet>{words(19, {2}), words(14, {2})}));
  EXPECT_EQ(m.manager.last_shooter, 2u);
  // The slam line depends on the player's state as well as on the event: the same Slam{2, 0} that
  // gave a line above is silent during an Advanced dunk.
  m.world.players[2].start_dunk(0, {40.0f, 0.0f}, kovo_sim::body::player::DunkStyle::Advanced, 0, 0, 0);
  EXPECT_TRUE(m.packets({Event{ev::Slam{2, 0}}}).empty());
  EXPECT_EQ(m.packets({Event{ev::Shot{1, 0, 2}}, Event{ev::RimOut{}}}),
            std::vector<speech::Packet>{words(14, {1})});

  // Player 1 at x -6: of the other team, player 4 (x 6, the woman) is nearest.
  m.world.players[3].position = {30.0f, 0.0f};
  EXPECT_EQ(m.packets({Event{ev::Trick{1, 0, 0, std::nullopt, 0}}}),
            std::vector<speech::Packet>{speech::move_packet(false, 1)});
  // With all three opponents about 2000 away nobody counts as near, and the last word is 2 instead
  // of the woman's 1.
  for (std::size_t j = 3; j < 6; ++j) m.world.players[j].position = {2000.0f, 0.0f};
  EXPECT_EQ(m.packets({Event{ev::Trick{1, 0, 0, std::nullopt, 0}}}),
            std::vector<speech::Packet>{speech::move_packet(false, 2)});
}

TEST(MatchCues, AStoryNicknameIsCalledOncePerSaveFlag) {
  Match m;
  m.story = true;
  // The flag is spent only when the event asks for the category of the player's nickname: the jump
  // shot leaves it at 1, the steal uses it and sets it to 0.
  m.save.story.nickname_flag = 1;
  // Player 5's nickname is a stealer's (category 4): a jump shot of his asks category 0.
  EXPECT_EQ(m.packets({score(1, 5, kovo_sim::rules::kovo::Basket::kJumper)}),
            std::vector<speech::Packet>{speech::shot_packet(2, 0, false, 2)});
  EXPECT_EQ(m.save.story.nickname_flag, 1);
  EXPECT_EQ(m.packets({Event{ev::Steal{5, 0, false}}}),
            std::vector<speech::Packet>{speech::nickname_packet(41, false)});
  EXPECT_EQ(m.save.story.nickname_flag, 0);
  // Afterwards the created player's nickname sound rides on his ordinary lines.
  EXPECT_EQ(m.packets({Event{ev::Steal{5, 0, false}}}),
            std::vector<speech::Packet>{speech::steal_packet(41, false, 0)});

  Match busy;  // a playing line keeps the nickname for later
  busy.story = true;
  busy.save.story.nickname_flag = 1;
  busy.manager.playing = true;
  EXPECT_EQ(busy.packets({Event{ev::Block{4, 0}}}),
            std::vector<speech::Packet>{speech::block_packet(0, 0, true)});
  EXPECT_EQ(busy.save.story.nickname_flag, 1);
}

TEST(MatchCues, PostingFiltersAndTheInterruptingEvent) {
  speech::Commentary table;
  // Id 99 gets no entry in the table, so its cue below is dropped in all the cases.
  for (const std::uint16_t id : {3, 6, 12}) {
    speech::SpeechEvent e;
    e.id = id;
    e.chance = 99;
    e.priority = 5;
    table.events[id] = e;
  }
  const std::vector<Cue> cues{
      {words(3, {1, 1}), true}, {words(12, {1}), false}, {words(99), false}, {words(6), false}};
  const auto posted = [](const audio::SpeechManager& m) {
    std::vector<std::uint32_t> ids;
    for (const auto& slot : m.middleware.queue.slots)
      if (slot) ids.push_back(slot->packet[0]);
    return ids;
  };
  struct Case {
    bool lesson, open, path_music, special;
    std::vector<std::uint32_t> ids;
  };
  const Case cases[] = {
      {false, true, true, false, {3, 12, 6}},
      {false, true, true, true, {3}},  // during a staged special move only the opening
      {true, true, true, false, {}},
      {false, false, true, false, {}},
      {false, true, false, false, {}},
  };
  for (const Case& c : cases) {
    audio::SpeechManager m;
    m.open = c.open;
    audio::post_cues(cues, m, table, c.lesson, c.path_music, c.special);
    EXPECT_EQ(posted(m), c.ids);
    // Three ids occur only in the first case, where 12 and 6 are posted too. Posting the opening
    // alone, or nothing, must leave may_interrupt false.
    EXPECT_EQ(m.may_interrupt, c.ids.size() == 3);
  }
}

}  // namespace
}  // namespace commentary_cues_test
