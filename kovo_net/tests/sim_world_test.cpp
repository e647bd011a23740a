// The simulation's world under the refereed match, on the sample disc's data read by
// disc::Disc::read: snapshots that peers read back and keep stepping in step, the install and
// its refusals, the computer's input for seatless players, the presses and states the replays
// see, and the world's own checks.
#include "kovo_net/netplay/sim_world.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_net/netplay/game.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/snapshot/replay.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"
#include "testkit/net/net_world.hpp"
#include "testkit/net/sim_match.hpp"

#include <gtest/gtest.h>

namespace sim_world_test {
namespace {

using namespace kovo_net::netplay;
using game::Frame;
using game::Match;
namespace replay = kovo_sim::replay;
namespace button = kovo_sim::input::button;

// A person's pad: the stick turns every 15 ticks, passes and shots now and then.
Input pad(std::size_t seat, std::uint64_t tick) {
  const std::uint64_t beat = tick / 15 + seat * 7;
  Input in;
  in.move_word = static_cast<std::uint16_t>((beat * 0x9E37) ^ (seat << 12));
  in.aim_word = static_cast<std::uint16_t>(beat * 31);
  if (beat % 5 == 0) in.buttons |= button::kPass;
  if (beat % 9 == 0) in.buttons |= button::kShoot;
  in.yaw = static_cast<std::uint16_t>(beat % 1024);
  return in;
}

// Seats 0 and 3 from the start, seat 1 from tick 100 on.
Frame frame_at(std::uint64_t tick) {
  Frame f;
  f.seats[0] = pad(0, tick);
  f.seats[3] = pad(3, tick);
  if (tick >= 100) f.seats[1] = pad(1, tick);
  return f;
}

class Sim : public ::testing::Test {
 protected:
  std::shared_ptr<const SimDisc> disc = kovo_testkit::sample_sim_disc();

  // The match world as a peer reads it: without the disc data.
  static kovo_sim::World uninstalled(std::uint32_t seed) {
    auto w = kovo_sim::World::from_snapshot(kovo_testkit::sim_world(seed).to_snapshot());
    if (!w) throw std::runtime_error(w.error().to_string());
    return std::move(*w);
  }
  OwnedWorld installed(std::uint32_t seed = 7) {
    OwnedWorld w(std::make_unique<SimWorld>(uninstalled(seed)));
    const auto done = disc->install(*w);
    EXPECT_TRUE(done) << done.error();
    return w;
  }
  Match match(std::uint32_t seed = 7) { return Match(installed(seed), {0, 0, 0, 1, 1, 1}); }
  static SimWorld& sim(Match& m) { return dynamic_cast<SimWorld&>(m.world()); }
  static const SimWorld& sim(const Match& m) { return dynamic_cast<const SimWorld&>(m.world()); }

  // The world's replays replaced by `r`, through their byte form.
  static void put_replays(Match& m, const replay::Replays& r) {
    ASSERT_TRUE(sim(m).read_replays(r.encode()));
  }
};

TEST_F(Sim, AMatchReadBackFromItsSnapshotHasItsChecksum) {
  Match m = match();
  for (std::uint64_t t = 0; t < 600; ++t) {
    m.step(frame_at(m.tick()));
    if (t % 150 != 149) continue;
    auto back = Match::from_snapshot(m.to_snapshot(), *disc);
    ASSERT_TRUE(back) << back.error().to_string();
    ASSERT_TRUE(disc->install(back->world()));
    EXPECT_EQ(back->checksum(), m.checksum()) << "read back at tick " << m.tick();
    EXPECT_EQ(back->to_snapshot(), m.to_snapshot());
  }
  EXPECT_EQ(m.world().tick(), 600u);
}

// A peer that reads the match back from its snapshot and installs the disc data steps on in step:
// the worlds stay equal field by field, and the first field that parts is named.
TEST_F(Sim, APeersReadBackMatchStepsInStepWithTheOriginal) {
  Match m = match();
  for (std::uint64_t t = 0; t < 600; ++t) {
    m.step(frame_at(m.tick()));
    if (t % 150 != 149) continue;
    SCOPED_TRACE(testing::Message() << "read back at tick " << m.tick());
    auto back = Match::from_snapshot(m.to_snapshot(), *disc);
    ASSERT_TRUE(back) << back.error().to_string();
    ASSERT_TRUE(disc->install(back->world()));
    Match a = m;
    for (std::uint64_t k = 0; k < 300; ++k) {
      const Frame f = frame_at(a.tick());
      a.step(f);
      back->step(f);
      ASSERT_EQ(kovo_sim::diff(sim(*back).world(), sim(a).world()), std::nullopt) << "at tick " << a.tick();
      ASSERT_EQ(back->checksum(), a.checksum()) << "first differs at tick " << a.tick();
    }
  }
}

// The bytes the server hashes for a match's checksum, several matches at a time, are the world's
// snapshot, the seats, the replays' encoding, the tick and the hold, and hash to the checksum a
// peer takes; on two matches through live play and the replays.
TEST_F(Sim, TheChecksumsBytesHashToTheChecksum) {
  std::vector<Match> matches{match(7), match(8)};
  std::vector<std::uint8_t> kept{9, 9};
  for (std::uint64_t t = 0; t < 600; ++t) {
    for (Match& m : matches) m.step(frame_at(m.tick()));
    if (t % 100 != 99) continue;
    std::vector<std::vector<std::uint8_t>> all;
    // One room for both matches, kept from round to round: written from its second byte on (the
    // first is left as it was), the second match's bytes right after the first's.
    std::size_t end = 1;
    for (const Match& m : matches) {
      std::vector<std::uint8_t> expect = sim(m).world().to_snapshot();
      for (const game::Seat& seat : m.seats()) {
        expect.push_back(seat.team);
        expect.push_back(seat.player.value_or(255));
        const std::uint64_t packed = kovo_sim::snapshot::pack_input(seat.input);
        for (int i = 0; i < 8; ++i) expect.push_back(static_cast<std::uint8_t>(packed >> (8 * i)));
      }
      const auto replays = sim(m).replays().encode();
      expect.insert(expect.end(), replays.begin(), replays.end());
      for (int i = 0; i < 8; ++i) expect.push_back(static_cast<std::uint8_t>(m.tick() >> (8 * i)));
      expect.push_back(static_cast<std::uint8_t>(m.burst_hold()));
      expect.push_back(static_cast<std::uint8_t>(m.burst_hold() >> 8));
      const std::size_t at = end;
      end = m.put_checksum_bytes(kept, at);
      EXPECT_EQ(kept[0], 9);
      const auto bytes = std::span<const std::uint8_t>(kept).subspan(at, end - at);
      ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expect) << "at tick " << m.tick();
      EXPECT_EQ(kovo_sim::snapshot::fnv1a64(bytes), m.checksum()) << "at tick " << m.tick();
      all.emplace_back(bytes.begin(), bytes.end());
    }
    const std::vector<std::span<const std::uint8_t>> spans(all.begin(), all.end());
    std::vector<std::uint64_t> sums(all.size());
    kovo_sim::snapshot::fnv1a64_each(spans, sums);
    for (std::size_t k = 0; k < matches.size(); ++k) EXPECT_EQ(sums[k], matches[k].checksum());
  }
}

TEST_F(Sim, TwoMatchesOfOneSetUpAgreeAndAnotherSeedDoesNot) {
  Match a = match(7);
  Match b = match(7);
  Match c = match(8);
  EXPECT_NE(a.checksum(), c.checksum());
  for (std::uint64_t t = 0; t < 300; ++t) {
    const Frame f = frame_at(t);
    a.step(f);
    b.step(f);
    ASSERT_EQ(a.checksum(), b.checksum()) << "first differs at tick " << t;
  }
}

TEST_F(Sim, ASetUpsWorldPassesItsCheckAndReadsBackWithFreshReplays) {
  const auto setup = kovo_testkit::sim_setup(11);
  ASSERT_TRUE(setup.world);
  EXPECT_EQ(setup.world->validate_world(), std::nullopt);
  const auto bytes = setup.world->world_bytes();
  auto read = disc->read_world(bytes);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)->world_bytes(), bytes);
  EXPECT_EQ((*read)->replay_bytes(), replay::Replays{}.encode());
  EXPECT_EQ((*read)->players(), 6u);
}

TEST_F(Sim, ReadWorldGivesTheSnapshotReadersText) {
  const std::vector<std::uint8_t> junk{'K', 'W', 0xFF, 0, 0};
  const auto read = disc->read_world(junk);
  ASSERT_FALSE(read);
  const auto direct = kovo_sim::World::from_snapshot(junk);
  ASSERT_FALSE(direct);
  EXPECT_EQ(read.error(), direct.error().to_string());
}

TEST_F(Sim, InstallRefusesATestWorldAndAWorldThatDoesNotFit) {
  kovo_testkit::TinyWorld tiny;
  const auto other = disc->install(tiny);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "not a simulation world");

  kovo_sim::World unfit = uninstalled(7);
  unfit.set_match_values({{1, 0, 50}}, std::vector<float>(6, 1.0f), std::vector<float>(6, 1.0f));
  SimWorld w(std::move(unfit));
  const auto refused = disc->install(w);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the match has 1 gait profiles for 6 players");
}

TEST_F(Sim, AWorldWithoutItsDiscDataStopsAtItsFirstStep) {
  SimWorld w(uninstalled(7));
  const std::vector<Input> in(6);
  try {
    w.step(in);
    FAIL() << "stepped without disc data";
  } catch (const kovo_base::Panic& p) {
    EXPECT_STREQ(p.what(), "a match can't play without the disc's animations (World::install)");
  }
}

TEST_F(Sim, SeatlessPlayersPlayWithTheComputersInput) {
  Match m = match();
  Frame f;
  f.seats[0] = pad(0, 0);
  f.seats[4] = pad(4, 0);
  m.step(f);
  // The world marks a player as a person's when his input lacks the computer bit.
  EXPECT_EQ(sim(m).world().person, (std::vector<std::uint8_t>{1, 0, 0, 1, 0, 0}));
  m.step(Frame{});
  EXPECT_EQ(sim(m).world().person, std::vector<std::uint8_t>(6, 0));
}

TEST_F(Sim, TheMeterFillFlagIsEachTeamsConfiguredFlag) {
  struct Case {
    std::uint16_t flags;
    bool team0, team1;
  };
  for (const Case c : {Case{0x0000, false, false}, Case{0x0001, true, false}, Case{0x0100, false, true},
                       Case{0x0101, true, true}}) {
    Match m = match();
    sim(m).world().configure_meter_fill(c.flags, 0, 1.0f);
    EXPECT_EQ(m.world().meter_fill(0), c.team0) << c.flags;
    EXPECT_EQ(m.world().meter_fill(1), c.team1) << c.flags;
    EXPECT_FALSE(m.world().meter_fill(2));
  }
}

// The replays in one state, and what the match reads of it.
struct ReplayCase {
  const char* name;
  void (*set)(replay::Replays&);
  bool busy;
  bool rest;
};

TEST_F(Sim, TheReplaysStateDecidesWhetherTheWorldStepsAndIsAtRest) {
  const ReplayCase cases[] = {
      {"recording", [](replay::Replays&) {}, false, true},
      {"playing", [](replay::Replays& r) { r.manager.state = replay::State::Playing; }, true, false},
      {"holding", [](replay::Replays& r) { r.manager.state = replay::State::Holding; }, false, true},
      {"start pending", [](replay::Replays& r) { r.manager.pending = replay::Command::Start; }, false, false},
      {"scheduled",
       [](replay::Replays& r) {
         r.manager.delay = replay::Delay{10, 30};
       },
       false, false},
      {"staged re-run", [](replay::Replays& r) { r.staged = replay::StagedReplay{}; }, true, false},
      {"special-move task waiting",
       [](replay::Replays& r) {
         r.task.phase = replay::BrevantoTask::Phase::Waiting;
         r.task.wait = 20;
       },
       false, false},
  };
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(c.name);
    Match m = match();
    replay::Replays r;
    c.set(r);
    put_replays(m, r);
    EXPECT_EQ(m.world().replays_busy(), c.busy);
    EXPECT_EQ(m.world().at_rest(), c.rest);
    const std::uint64_t before = m.world().tick();
    m.step(frame_at(0));
    EXPECT_EQ(m.world().tick(), before + (c.busy ? 0 : 1));
    EXPECT_EQ(m.tick(), before + 1);
  }
}

TEST_F(Sim, AReplayRequestCountsForTheOfferedSideOnly) {
  // An offered replay (armed, no guard) is requested by a newly pressed request button. A press
  // that counts as the other side's (the other team's meter-fill flag is set) needs the side the
  // replay was offered to, the director's last scoring team.
  struct Case {
    std::uint16_t meter_flags;
    std::uint8_t scoring_team;
    bool requested;
  };
  for (const Case c : {Case{0x0000, 1, true}, Case{0x0100, 1, false}, Case{0x0100, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "flags " << c.meter_flags << " team " << int{c.scoring_team});
    Match m = match();
    sim(m).world().configure_meter_fill(c.meter_flags, 0, 1.0f);
    replay::Replays r;
    r.manager.armed = true;
    r.manager.length = 60;
    r.director.team = c.scoring_team;
    put_replays(m, r);
    Frame f;
    f.seats[0] = Input{};
    f.seats[0]->buttons = replay::kRequestBit;
    m.step(f);
    EXPECT_EQ(sim(m).replays().manager.reason == 2, c.requested);
    EXPECT_EQ(sim(m).replays().manager.started, c.requested);
  }
}

TEST_F(Sim, TheWorldsChecksReachTheMatch) {
  Match m = match();
  sim(m).world().update_order = {0, 0, 1, 2, 3, 4};
  EXPECT_EQ(m.world().validate_world(), "invalid world field: update order");
  const auto bad = m.validate();
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->to_string(), wire::DecodeError::bad("world").to_string());
}

// A replays state whose ring names a player past the list fails the check the server runs after
// every tick (the world's, then the rest of the match) for as long as that slot is in the ring:
// second oldest of a full ring, it is still there after the next tick recorded, gone after two.
TEST_F(Sim, AReplaysSlotPastThePlayersFailsTheChecksAfterEachTickUntilItLeaves) {
  Match m = match();
  replay::Replays r;
  for (std::uint64_t t = 0; t < replay::kRingSlots; ++t)
    r.manager.record(replay::Slot{t == 1 ? 9 : 2, false, false, false, t, false}, {});
  put_replays(m, r);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(testing::Message() << "tick " << m.tick());
    const auto bad = m.validate_beside_world();
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->to_string(), wire::DecodeError::bad("replays").to_string());
    EXPECT_EQ(sim(m).validate_replays(), "replays: player 9 of 6");
    ASSERT_TRUE(m.validate());
    EXPECT_EQ(m.validate()->to_string(), bad->to_string());
    m.step(frame_at(m.tick()));
    ASSERT_TRUE(sim(m).replays().manager.recorded);
  }
  EXPECT_EQ(sim(m).validate_replays(), std::nullopt);
  EXPECT_EQ(m.validate_beside_world(), std::nullopt);
  EXPECT_EQ(m.validate(), std::nullopt);
}

// The staged configuration passes its check once per configuration the world holds: one that
// replaces a checked configuration (a copy spoiled, at another address) is checked again.
TEST_F(Sim, AReplacedStagedConfigurationIsCheckedAgain) {
  Match m = match();
  ASSERT_TRUE(sim(m).world().staged_config);
  EXPECT_EQ(m.world().validate_world(), std::nullopt);
  EXPECT_EQ(m.world().validate_world(), std::nullopt);
  auto spoiled = std::make_shared<kovo_sim::brevanto::Config>(*sim(m).world().staged_config);
  spoiled->scales = std::vector<float>(6, 50.0f);
  sim(m).world().staged_config = spoiled;
  EXPECT_EQ(m.world().validate_world(), "staged plans");
}

// So is the gait table, while each player's own gait fields are checked on every call.
TEST_F(Sim, AReplacedGaitTableIsCheckedAgainAndThePlayersGaitEveryTime) {
  Match m = match();
  kovo_sim::World& w = sim(m).world();
  ASSERT_TRUE(w.gait);
  ASSERT_FALSE(w.gait->records.empty());
  EXPECT_EQ(m.world().validate_world(), std::nullopt);
  const auto record = w.players[0].gait.record;
  w.players[0].gait.record = static_cast<std::uint16_t>(w.gait->records.size());
  EXPECT_EQ(m.world().validate_world(), "invalid world field: gait record index");
  w.players[0].gait.record = record;
  EXPECT_EQ(m.world().validate_world(), std::nullopt);
  auto spoiled = std::make_shared<kovo_sim::body::gait_select::GaitConfig>(*w.gait);
  spoiled->records[0].stride = std::numeric_limits<float>::quiet_NaN();
  w.gait = spoiled;
  EXPECT_EQ(m.world().validate_world(), "invalid world field: gait record values");
}

// The rims' rigs, which no tick writes, are checked again only when they differ from the ones
// that passed: a rig spoiled after a pass is refused at the next check.
TEST_F(Sim, RimRigsChangedAfterTheyPassedAreCheckedAgain) {
  Match m = match();
  kovo_sim::World& w = sim(m).world();
  EXPECT_EQ(m.world().validate_world(), std::nullopt);
  EXPECT_EQ(m.world().validate_world(), std::nullopt);
  w.rim_rigs[1].rotations[2] = {0.0f, 0.0f, 0.25f, 1.0f};
  EXPECT_EQ(m.world().validate_world(), "invalid world field: rim rig");
}

TEST_F(Sim, TheGameIsOverInTheEndOfGameState) {
  Match m = match();
  EXPECT_FALSE(m.world().game_over());
  sim(m).world().restart = 2;
  EXPECT_TRUE(m.world().game_over());
}

}  // namespace
}  // namespace sim_world_test

namespace sim_world_test {
namespace {

// Writes the seed of the set-up step fuzz target (kovo_net/fuzz/corpus/netplay_setup_step/): the
// sample disc's set-up, then 60 ticks of two seats' pads. Run it by hand when the world's
// snapshot changes.
TEST(FuzzSeeds, DISABLED_WriteTheSetUpStepSeed) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  wire::Writer w;
  protocol::setup(w, kovo_testkit::sim_setup(9));
  for (std::uint64_t t = 0; t < 60; ++t) {
    w.u8(0x09);  // seats 0 and 3
    protocol::record(w, pad(0, t));
    protocol::record(w, pad(3, t));
  }
  const auto path = std::filesystem::path(root) / "kovo_net/fuzz/corpus/netplay_setup_step/two_seats.bin";
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(w.data().data()), static_cast<std::streamsize>(w.data().size()));
  ASSERT_TRUE(out.good()) << path;
}

}  // namespace
}  // namespace sim_world_test
