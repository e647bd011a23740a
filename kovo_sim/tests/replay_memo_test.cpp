#include "kovo_sim/body/replay_memo.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/tests/step_fixture.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace replay_memo_test {
namespace {

namespace sf = step_fixture;
using body::held::ReplayMemo;
using body::held::ReplayStart;

// The replay the memo stands for.
std::pair<body::trick::Run, body::trick::RunStep> plain(std::span<const body::trick::Step> steps,
                                                        std::int32_t ticks, const ReplayStart& start,
                                                        std::optional<std::int32_t> flight) {
  return flight ? body::held::replay(steps, ticks, start, *flight) : body::held::replay(steps, ticks, start);
}

TEST(ReplayMemoTest, AnswersAsTheReplayDoesInAnyOrderOfQueries) {
  // A program that sweeps, fades, counts its flight and ends after a while.
  const auto tables = sf::tables({{{body::steps::Table::Move, 3},
                                   {sf::blend(1, 0, 0), sf::sweep(9, 40), sf::blend(2, 3, 5), sf::fly(5),
                                    sf::mark(0x80), sf::sweep(1, 30), sf::end()}},
                                  {{body::steps::Table::Move, 4}, {sf::blend(2, 0, 0), sf::loop(9, 1.0f)}}});
  const auto a = tables->program(body::steps::Table::Move, 3);
  const auto b = tables->program(body::steps::Table::Move, 4);
  ReplayStart left;
  left.left = true;
  ReplayStart landing;
  landing.land_at = 20;
  struct Query {
    std::span<const body::trick::Step> steps;
    std::int32_t ticks;
    ReplayStart start;
    std::optional<std::int32_t> flight;
  };
  std::vector<Query> queries;
  for (std::int32_t t = -2; t < 130; t += 3) {
    queries.push_back({a, t, {}, std::nullopt});
    queries.push_back({a, t - 1, {}, std::nullopt});
    queries.push_back({b, t * 7, left, std::nullopt});
    queries.push_back({a, t, landing, 12});
    queries.push_back({a, 130 - t, {}, std::nullopt});
  }
  queries.push_back({b, 5000, left, std::nullopt});
  ReplayMemo memo;
  for (std::size_t k = 0; k < queries.size(); ++k) {
    const Query& q = queries[k];
    const auto want = q.flight ? body::held::replay(q.steps, q.ticks, q.start, *q.flight)
                               : body::held::replay(q.steps, q.ticks, q.start);
    EXPECT_EQ(memo.replay(tables, q.steps, q.ticks, q.start, q.flight), want) << "query " << k;
    EXPECT_EQ(memo.run(tables, q.steps, q.ticks + 1, q.start, q.flight),
              plain(q.steps, q.ticks + 1, q.start, q.flight).first)
        << "query " << k << ", a tick on";
  }
  // Copies start empty and every memo compares equal.
  const ReplayMemo copy = memo;
  EXPECT_EQ(copy, ReplayMemo{});
}

TEST(ReplayMemoTest, CarriesAMoveOnTickByTickWithALandingTickThatMovesOn) {
  // A hundred ticks of play, then a jump and a sweep to its landing: the landing tick is read from
  // then on. The move-step query asks a landing tick that moves on with the move while the player
  // stands (the ticks so far plus one) and stays put while he flies.
  const auto tables = sf::tables({{{body::steps::Table::Move, 7},
                                   {sf::blend(1, 0, 0), sf::play(3, 100, 1.0f), sf::jump(9.0f), sf::land(20),
                                    sf::blend(2, 0, 3), sf::loop(9, 1.0f)}}});
  const auto steps = tables->program(body::steps::Table::Move, 7);
  const auto ask = [&](ReplayMemo& memo, std::int32_t t, std::int16_t landing) {
    ReplayStart start;
    start.land_at = landing;
    start.hang = true;
    EXPECT_EQ(memo.replay(tables, steps, t, start), plain(steps, t, start, std::nullopt))
        << "tick " << t << " landing " << landing;
    EXPECT_EQ(memo.replay(tables, steps, t - 1, start), plain(steps, t - 1, start, std::nullopt))
        << "tick before " << t << " landing " << landing;
  };
  ReplayMemo memo;
  for (std::int32_t t = 0; t < 640; ++t) {
    ask(memo, t, -1);
    ask(memo, t, static_cast<std::int16_t>(t < 101 ? t : 150));
    ask(memo, t, 30);
  }
  // Carried on rather than replayed: a few runner ticks per query, where replays from the start
  // would take some 1.1 million.
  EXPECT_LT(memo.stepped(), 5'000u);

  // A landing tick that moves on after it has been read is replayed, with the same answers.
  ReplayMemo moving;
  for (std::int32_t t = 90; t < 140; ++t) ask(moving, t, static_cast<std::int16_t>(t));
}

TEST(ReplayMemoTest, StartsAfreshForNewTablesAndForANewMoveOfTheSameProgram) {
  const auto first = sf::tables({{{body::steps::Table::Move, 3}, {sf::blend(1, 0, 0), sf::loop(9, 1.0f)}}});
  const auto second = sf::tables({{{body::steps::Table::Move, 3}, {sf::blend(2, 4, 0), sf::loop(5, 2.0f)}}});
  const auto a = first->program(body::steps::Table::Move, 3);
  const auto b = second->program(body::steps::Table::Move, 3);
  ReplayMemo memo;
  for (std::int32_t t = 0; t < 200; ++t)
    ASSERT_EQ(memo.replay(first, a, t, {}), plain(a, t, {}, std::nullopt));
  // Other tables (another disc, another test): their own answers, never the first tables' runs.
  for (std::int32_t t = 0; t < 50; ++t)
    ASSERT_EQ(memo.replay(second, b, t, {}), plain(b, t, {}, std::nullopt));
  // Back to the first tables, and a new move of the same program from its start.
  for (std::int32_t t = 0; t < 50; ++t)
    ASSERT_EQ(memo.replay(first, a, t, {}), plain(a, t, {}, std::nullopt));
  memo.clear();
  EXPECT_EQ(memo.stepped(), 0u);
  EXPECT_EQ(memo.replay(first, a, 123, {}), plain(a, 123, {}, std::nullopt));
  EXPECT_EQ(memo.stepped(), 123u);
}

TEST(ReplayMemoTest, ManyPlayersOnTheSameProgramAtTheirOwnTicks) {
  // Forty players at forty different ticks of one program: more than the memo keeps, so runs are
  // dropped and made again, always with the replay's answers.
  const auto tables = sf::tables({{{body::steps::Table::Pass, 2},
                                   {sf::blend(1, 0, 0), sf::fly(9), sf::sweep(3, 30), sf::loop(9, 1.0f)}}});
  const auto steps = tables->program(body::steps::Table::Pass, 2);
  ReplayMemo memo;
  for (std::int32_t t = 0; t < 60; ++t) {
    for (std::int32_t k = 0; k < 40; ++k) {
      const std::int32_t at = t + 11 * k;
      ASSERT_EQ(memo.replay(tables, steps, at, {}, k), plain(steps, at, {}, k)) << t << " " << k;
    }
  }
}

TEST(ReplayMemoTest, TheWorldsQueriesAreTheSameWithAndWithoutIt) {
  const auto tables = sf::tables(
      {{{body::steps::Table::JumpShot, 0}, {sf::blend(pose_fixture::kRamp, 0, 4), sf::loop(9, 3.0f)}}});
  World w = body_world_fixture::posed_world({{0, 0, 0}}, body_world_fixture::poses(), tables);
  w.players[0].start_shot(0, {30.0f, 0.0f}, 0, false, 0);
  w.ball.state = ball::Held{0};
  for (std::uint16_t t = 0; t < 700; t += 7) {
    w.players[0].action.get_if<body::player::Shooting>()->tick = t;
    const World fresh = w;  // a copy's memo is empty
    EXPECT_EQ(w.channel(0), fresh.channel(0)) << t;
    EXPECT_EQ(w.move_steps(0, 0x8000), fresh.move_steps(0, 0x8000)) << t;
    EXPECT_EQ(w.shown_state(0), fresh.shown_state(0)) << t;
    EXPECT_EQ(w.hand_shapes(0), fresh.hand_shapes(0)) << t;
  }
}

}  // namespace
}  // namespace replay_memo_test
}  // namespace kovo_sim
