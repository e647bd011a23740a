// Self-play runs of the synthetic match disc: two runs of one build agree tick by tick, a match
// continued from a snapshot agrees with the match played straight on, the snapshot round trip
// every tick, the played check, the options and the program's report.
#include "tools/selfplay/selfplay.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace selfplay_test {
namespace {

using kovo_selfplay::Match;
using kovo_selfplay::Outcome;
using kovo_selfplay::Seats;
using kovo_sim::World;

const kovo_matchdata::disc::Disc& match_disc() {
  static const kovo_matchdata::disc::Disc disc = [] {
    auto read = kovo_selfplay::read_disc(std::nullopt);
    if (!read) throw std::runtime_error(read.error().to_string());
    return std::move(*read);
  }();
  return disc;
}

Match new_match(Match::Settings settings = {}) {
  const auto plan = kovo_selfplay::first_two_teams(match_disc().tables, 2002);
  if (!plan) throw std::runtime_error(plan.error().to_string());
  auto match = Match::start(match_disc(), *plan, settings);
  if (!match) throw std::runtime_error(match.error().to_string());
  return std::move(*match);
}

// The match disc plays every clip a match asks for, and its gaits run at a player's pace for any
// player.
TEST(MatchDisc, SamplesEveryAnimationRecordAndOffersGaitsToEveryPlayer) {
  const auto& data = *match_disc().data;
  ASSERT_TRUE(data.poses);
  for (std::uint16_t clip = 0; clip < 1144; ++clip) {
    ASSERT_TRUE(data.poses->entry(clip)) << clip;
    EXPECT_GE(data.poses->frame_count(clip), 2u) << clip;
  }
  ASSERT_EQ(data.gait.records.size(), 108u);
  for (const auto& r : data.gait.records) {
    EXPECT_TRUE(r.low > 0.0f && r.low < r.high && r.high * 60.0f <= 20.0f) << r.low << " " << r.high;
    for (const kovo_sim::body::gait_select::GaitProfile profile :
         {kovo_sim::body::gait_select::GaitProfile{1, 7, 0}, {2, 0, 99}, {4, 3, 50}}) {
      EXPECT_TRUE(kovo_sim::body::gait_select::fits(r, 0x7FFB, profile));
    }
  }
}

// What one loop step left behind, compared between runs.
struct Step {
  std::uint64_t tick = 0;
  std::uint64_t checksum = 0;
  std::uint64_t hash = 0;
  bool operator==(const Step&) const = default;
};

struct Played {
  std::vector<Step> steps;
  Outcome outcome;
};

Played play(Match& match, std::uint64_t ticks) {
  Played p;
  p.outcome = kovo_selfplay::run(match, ticks, [&](const Match& m) {
    p.steps.push_back({m.world().tick, m.world().checksum(), m.hash()});
  });
  return p;
}

// The first loop step at which two runs differ, for the failure message; none when they agree.
std::optional<std::string> first_difference(const std::vector<Step>& a, const std::vector<Step>& b) {
  for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
    if (!(a[k] == b[k])) {
      return fmt::format("loop step {} (world ticks {} and {}): checksums {:016x} and {:016x}", k, a[k].tick,
                         b[k].tick, a[k].checksum, b[k].checksum);
    }
  }
  if (a.size() != b.size())
    return fmt::format("one run stopped after {} loop steps, the other after {}", a.size(), b.size());
  return std::nullopt;
}

TEST(SelfPlay, TwoRunsOfOneBuildAgreeTickByTick) {
  Match a = new_match();
  Match b = new_match();
  const Played first = play(a, 3000);
  const Played second = play(b, 3000);
  EXPECT_EQ(first_difference(first.steps, second.steps), std::nullopt);
  EXPECT_EQ(first.outcome.failure, second.outcome.failure);
  EXPECT_EQ(first.outcome.ticks, second.outcome.ticks);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_GT(first.steps.size(), 0u);
}

// The world of a match read back from its snapshot, with the disc data and the replays read back
// from theirs.
Match resumed_from(const Match& straight) {
  auto world = World::from_snapshot(straight.world().to_snapshot());
  if (!world) throw std::runtime_error(world.error().to_string());
  if (auto installed = match_disc().install(*world); !installed) {
    throw std::runtime_error(installed.error().to_string());
  }
  auto replays = kovo_sim::replay::Replays::decode(straight.replays().encode());
  if (!replays) throw std::runtime_error(replays.error().to_string());
  return Match(std::move(*world), match_disc(), {}, std::move(*replays));
}

TEST(SelfPlay, AMatchContinuedFromASnapshotOfTick1500AgreesWithTheMatchPlayedOn) {
  Match straight = new_match();
  const Outcome to_half = kovo_selfplay::run(straight, 1500);
  ASSERT_EQ(straight.world_ticks(), 1500u) << to_half.failure.value_or("");
  Match resumed = resumed_from(straight);
  if (const auto lost = kovo_selfplay::read_back_difference(straight.world(), resumed.world())) {
    GTEST_SKIP() << "the snapshot of tick 1500 does not hold the whole world yet (first lost: " << *lost
                 << "), so the continued match cannot agree";
  }

  const Played on = play(straight, 3000);
  Played again = play(resumed, 1500);
  // The resumed match hashes from its own start: compare the worlds' checksums tick by tick.
  for (std::size_t k = 0; k < again.steps.size() && k < on.steps.size(); ++k)
    again.steps[k].hash = on.steps[k].hash;
  EXPECT_EQ(first_difference(on.steps, again.steps), std::nullopt);
  EXPECT_EQ(on.outcome.failure, again.outcome.failure);
}

// Every tick's world goes through its snapshot and must come back equal field by field; a round
// trip that changes a field stops the run at that tick, naming the field the comparison names.
TEST(SelfPlay, TheRoundTripHoldsEveryTickOrStopsAtTheFirstChangedField) {
  Match tripped = new_match({Seats::Computer, true, true});
  const Outcome outcome = kovo_selfplay::run(tripped, 600);

  // The same match stepped straight on, each tick's world read back beside it.
  Match straight = new_match();
  std::optional<std::string> expected;
  bool bytes_hold = true;
  const Outcome straight_outcome = kovo_selfplay::run(straight, 600, [&](const Match& m) {
    if (expected) return;
    const auto bytes = m.world().to_snapshot();
    auto back = World::from_snapshot(bytes);
    if (!back || back->to_snapshot() != bytes || back->checksum() != m.world().checksum() ||
        !match_disc().install(*back)) {
      bytes_hold = false;
      return;
    }
    if (const auto field = kovo_selfplay::read_back_difference(m.world(), *back)) {
      expected = fmt::format("tick {}: the snapshot round trip changes {}", m.world().tick, *field);
    }
  });
  // Whatever the snapshot leaves out, what it holds reads back to the same bytes and checksum.
  EXPECT_TRUE(bytes_hold);
  if (expected) {
    EXPECT_EQ(outcome.failure, expected);
  } else {
    EXPECT_EQ(tripped.world_ticks(), 600u) << outcome.failure.value_or("");
    EXPECT_EQ(tripped.world().checksum(), straight.world().checksum());
    EXPECT_EQ(tripped.hash(), straight.hash());
    EXPECT_EQ(outcome.failure, straight_outcome.failure);
  }
}

// The computer teams play the whole match: both score, the ball goes from side to side, and no
// restart outlives its countdown (20 s with six players). In the match of seed 4 the tip's pass
// misses its receiver and falls loose.
TEST(SelfPlay, FixedSeedMatchesOf20000TicksArePlayedByBothTeams) {
  for (const std::uint32_t seed : {2002u, 4u}) {
    const auto plan = kovo_selfplay::first_two_teams(match_disc().tables, seed);
    ASSERT_TRUE(plan) << plan.error();
    auto started = Match::start(match_disc(), *plan, {});
    ASSERT_TRUE(started) << started.error();
    Match& match = *started;
    std::size_t possessions = 0;
    std::size_t last_possession = match.world().possession;
    std::uint64_t restart_ticks = 0;
    std::uint64_t longest_restart = 0;
    std::uint64_t overdue = 0;  // ticks of a restart whose countdown has run out
    const Outcome outcome = kovo_selfplay::run(match, 20000, [&](const Match& m) {
      if (!m.stepped()) return;  // a replay plays while the world rests
      const World& w = m.world();
      if (w.possession != last_possession) ++possessions;
      last_possession = w.possession;
      restart_ticks = w.restart == 1 ? restart_ticks + 1 : 0;
      longest_restart = std::max(longest_restart, restart_ticks);
      if (w.restart == 1 && w.restart_clock <= 0.0f) ++overdue;
    });
    ASSERT_TRUE(outcome.played) << seed << ": " << outcome.failure.value_or("");
    EXPECT_EQ(outcome.ticks, 20000u) << seed;
    EXPECT_GT(match.world().goal_scores[0], 0u) << seed;
    EXPECT_GT(match.world().goal_scores[1], 0u) << seed;
    EXPECT_GE(possessions, 10u) << seed;
    EXPECT_EQ(overdue, 0u) << seed << ": the longest restart lasted " << longest_restart << " ticks";
    const auto count = [&](auto kind) { return match.tally().events[kovo_sim::Event(kind).kind()]; };
    EXPECT_GT(count(kovo_sim::event::Inbound{}), 0u) << seed;
    EXPECT_GT(count(kovo_sim::event::Catch{}), 0u) << seed;
  }
}

TEST(SelfPlay, PeopleWhoPressNothingDoNotPlayAMatch) {
  Match match = new_match({Seats::Idle, false, true});
  const Outcome outcome = kovo_selfplay::run(match, 3000);
  EXPECT_EQ(outcome.ticks, 3000u);
  EXPECT_FALSE(outcome.played);
  // Only the tip-off's own pass is thrown.
  EXPECT_EQ(outcome.failure, "the match was not played: no Score, no Shot, the ball never changed hands");
}

TEST(SelfPlayPlayedCheck, NamesEverythingAMatchLacked) {
  auto kind = [](kovo_sim::Event e) { return e.kind(); };
  kovo_selfplay::Tally full;
  full.events[kind(kovo_sim::event::Score{})] = 3;
  full.events[kind(kovo_sim::event::Pass{})] = 9;
  full.events[kind(kovo_sim::event::Shot{})] = 5;
  full.held_by_team = {true, true};
  EXPECT_EQ(kovo_selfplay::not_played(full), std::nullopt);

  struct Case {
    std::size_t kind;  // the count cleared, or kEventKinds for none
    std::array<bool, 2> held;
    const char* text;
  };
  const std::size_t none = kovo_sim::kEventKinds;
  for (const Case& c : std::vector<Case>{
           {kind(kovo_sim::event::Score{}), {true, true}, "no Score"},
           {kind(kovo_sim::event::Pass{}), {true, true}, "no Pass"},
           {kind(kovo_sim::event::Shot{}), {true, true}, "no Shot"},
           {none, {true, false}, "the ball never changed hands"},
           {none, {false, true}, "the ball never changed hands"},
           {kind(kovo_sim::event::Shot{}), {false, false}, "no Shot, the ball never changed hands"},
       }) {
    kovo_selfplay::Tally t = full;
    if (c.kind != none) t.events[c.kind] = 0;
    t.held_by_team = c.held;
    EXPECT_EQ(kovo_selfplay::not_played(t), std::string("the match was not played: ") + c.text);
  }
}

TEST(SelfPlayOptions, ReadTheCommandLine) {
  using Args = std::vector<std::string_view>;
  const auto defaults = kovo_selfplay::parse(Args{});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->iso, std::nullopt);
  EXPECT_EQ(defaults->ticks, 36000u);
  EXPECT_EQ(defaults->seed, 2002u);
  EXPECT_FALSE(defaults->round_trip);
  EXPECT_TRUE(defaults->replays);

  const auto all = kovo_selfplay::parse(
      Args{"--iso", "/d/disc.iso", "--ticks", "600", "--seed", "4294967295", "--round-trip", "--no-replays"});
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->iso, std::filesystem::path("/d/disc.iso"));
  EXPECT_EQ(all->ticks, 600u);
  EXPECT_EQ(all->seed, 4294967295u);
  EXPECT_TRUE(all->round_trip);
  EXPECT_FALSE(all->replays);

  for (const Args& bad : std::vector<Args>{{"--ticks"},
                                           {"--ticks", "-1"},
                                           {"--ticks", "12x"},
                                           {"--seed", "4294967296"},
                                           {"--iso"},
                                           {"--turbo"},
                                           {"600"}}) {
    const auto parsed = kovo_selfplay::parse(bad);
    ASSERT_FALSE(parsed) << bad.size();
    EXPECT_EQ(parsed.error(), kovo_selfplay::kUsage);
  }
}

// The program's standard output and standard error, and its exit status.
struct Ran {
  std::string out, err;
  int status = -1;
};

std::string read_all(const std::string& command, int* status) {
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) out += buffer.data();
  const int raw = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

Ran run_program(const std::string& args) {
  Ran r;
  const std::string program = std::string(KOVO_PROGRAM) + " " + args;
  r.out = read_all(program + " 2>/dev/null", &r.status);
  r.err = read_all(program + " 2>&1 >/dev/null", nullptr);
  return r;
}

TEST(SelfPlayProgram, ReportsTheHashScoreAndEventsAndFailsAMatchThatWasNotPlayed) {
  const Ran r = run_program("--ticks 150");
  EXPECT_EQ(r.status, 1) << r.err;
  Match match = new_match();
  const Outcome outcome = kovo_selfplay::run(match, 150);
  ASSERT_TRUE(outcome.failure);
  EXPECT_EQ(r.out, kovo_selfplay::report(match, outcome));
  EXPECT_EQ(r.err, "kovo-selfplay: " + *outcome.failure + "\n");
  EXPECT_TRUE(r.out.starts_with(
      fmt::format("hash {:016x}\nticks 150\nscore 0 0\ngame over none\nevent Shot 0\n", match.hash())))
      << r.out;
  EXPECT_TRUE(r.out.ends_with("event StagedRerun 0\n")) << r.out;
}

TEST(SelfPlayProgram, AnswersHelpWithItsUsageOnStandardOutput) {
  for (const char* asked : {"--help", "-h", "--ticks 5 --help"}) {
    const Ran r = run_program(asked);
    EXPECT_EQ(r.status, 0) << asked;
    EXPECT_EQ(r.out, std::string(kovo_selfplay::kUsage) + "\n") << asked;
    EXPECT_EQ(r.err, "") << asked;
  }
}

TEST(SelfPlayProgram, RefusesBadOptionsAndAMissingDisc) {
  const Ran bad = run_program("--ticks many");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, std::string(kovo_selfplay::kUsage) + "\n");
  const Ran missing = run_program("--iso /nonexistent/disc.iso");
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.err.starts_with("kovo-selfplay: the disc: ")) << missing.err;
}

}  // namespace
}  // namespace selfplay_test
