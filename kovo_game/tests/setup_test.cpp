/*
 * Exercises how a match is prepared: finding a team by typed name, building a set-up, reading the
 * disc's tables, naming the sides, and the helper that fills a team's meter and then presses
 * buttons. The team tests use small hand-made rosters, while the disc tests build an ISO image in
 * memory and pass it through Iso::open to Disc::read. The Level2At tests follow its stage through
 * fill and drive, setting the world's tick, ball state and dead_ball flag by hand between calls.
 */
#include "kovo_game/data/setup.hpp"

#include <memory>
#include <string>
#include <vector>

#include "kovo_game/data/match.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/tests/support.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace setup_test {
namespace {

using kovo_assets::db::Team;
using kovo_game::setup::Disc;

// The player numbers are 1, 11, 21 and so on, so a roster entry cannot be mistaken for its
// position in the roster, which counts 0, 1, 2.
Team team(std::string tag, std::string city, std::string nickname, std::size_t players) {
  Team t;
  t.tag = std::move(tag);
  t.city = std::move(city);
  t.nickname = std::move(nickname);
  for (std::size_t p = 0; p < players; ++p) t.players.push_back(10 * p + 1);
  return t;
}

TEST(FindTeam, MatchesTagNicknameCityOrFullNameOfTeamsWithThreePlayers) {
  // Entries 0 and 4 share a city and nickname and differ in roster size, so "Rays" must pass over
  // 0 and give 4. Entries 1 and 2 share only the city. Entry 3 begins with a two-byte UTF-8
  // letter, whose lower-case form ends in A9 instead of 89 and therefore does not match.
  const std::vector<Team> teams = {
      team("DLT", "Delta", "Rays", 2), team("HRB", "Harbor", "Gulls", 3), team("HRS", "Harbor", "Seals", 4),
      team("\xC3\x89TE", "\xC3\x89te", "Moths", 3), team("DL2", "Delta", "Rays", 3)};
  struct Case {
    std::string name;
    std::optional<std::size_t> index;
  };
  for (const Case& c : std::vector<Case>{
           {"gULLS", 1},
           {"hrs", 2},
           {"HARBOR", 1},  // a shared city gives the earlier team
           {"harbor seals", 2},
           {"Rays", 4},              // the two-player Rays are skipped
           {"\xC3\x89TE MOTHS", 3},  // only ASCII letters fold
           {"\xC3\xA9te moths", std::nullopt},
           {"Harbor  Gulls", std::nullopt},
           {"", std::nullopt},
       }) {
    const auto found = Disc::find_team(teams, c.name);
    // The ASSERT must come before the dereference, as it leaves the test when nothing was found.
    // The name is streamed because the loop gives every case the same source line.
    if (c.index) {
      ASSERT_TRUE(found) << c.name;
      EXPECT_EQ(*found, *c.index) << c.name;
    } else {
      EXPECT_FALSE(found) << c.name;
    }
  }
  // The name is quoted in the error with its own quotes and newline escaped, so the message stays
  // on one line.
  EXPECT_EQ(Disc::find_team(teams, "Big \"Dogs\"\n").error().to_string(),
            "no team called \"Big \\\"Dogs\\\"\\n\" with three players");
}

TEST(MatchSetup, TakesTheFirstThreeOfEachRosterAndTheDefaults) {
  const std::vector<Team> teams = {team("A", "a", "a", 4), team("B", "b", "b", 3)};
  // The numbers 1 and 0 are indexes into teams, first side first, so side 0 plays team "B".
  const auto s = kovo_game::setup::MatchSetup::make(teams, 1, 0, "PIER01");
  EXPECT_EQ(s.court, "PIER01");
  EXPECT_EQ(s.teams, (std::array<std::size_t, 2>{1, 0}));
  // Both sides give the same three numbers because every roster here starts 1, 11, 21. Team "A"
  // also has 31, which must be left out; the check on s.teams is what tells the sides apart.
  EXPECT_EQ(s.players[0], (std::array<std::size_t, 3>{1, 11, 21}));
  EXPECT_EQ(s.players[1], (std::array<std::size_t, 3>{1, 11, 21}));
  EXPECT_TRUE(s.seats.empty());
  EXPECT_EQ(s.seed, 2002u);
  EXPECT_FALSE(s.computer_only || s.demo || s.online);
  const auto& r = s.rules;
  EXPECT_EQ(r.shot_clock_on, 1u);
  EXPECT_EQ(r.shot_clock_seconds, 24.0f);
  EXPECT_EQ(r.goal, 0);
  EXPECT_EQ(r.goal_detail, 0);
  EXPECT_EQ(r.target, 21);
  EXPECT_EQ(r.margin, 2u);
  EXPECT_EQ(r.start_a, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(r.start_b, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(r.game_flags, (std::array<std::uint8_t, 4>{0, 1, 1, 1}));
  EXPECT_EQ(r.game_mode, 0);
  EXPECT_EQ(r.setup_word, 0u);
  EXPECT_EQ(r.difficulty, kovo_sim::rules::Difficulty::Medium);
}

kovo_base::Result<Disc> read(const kovo_testkit::SamplePrimaryDisc& sample) {
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(sample.image()));
  EXPECT_TRUE(iso);
  return Disc::read(std::move(*iso));
}

TEST(DiscRead, KeepsTheTablesThePagesAndTheBall) {
  const auto disc = read(kovo_testkit::SamplePrimaryDisc::make());
  ASSERT_TRUE(disc) << disc.error();
  EXPECT_EQ(disc->teams.size(), 3u);
  EXPECT_EQ(disc->players.size(), 7u);
  EXPECT_EQ(disc->courts.size(), 2u);
  EXPECT_EQ(disc->cards.size(), 3u);
  EXPECT_EQ(disc->moves.size(), 2u);
  EXPECT_EQ(disc->nicknames.size(), 2u);
  EXPECT_EQ(disc->pages.poster, (std::vector<std::string>{"Tonight", "The Pier"}));
  EXPECT_EQ(disc->pages.common, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_TRUE(disc->pages.bigradio.empty());
  EXPECT_EQ(disc->ball.first.name, "ball");
  EXPECT_EQ(disc->ball.second.count("ball"), 1u);
}

// These parts are optional to Disc::read: it still succeeds and leaves them empty. The next test
// covers the tables whose absence makes the whole read fail.
TEST(DiscRead, LeavesTextsMovesAndNicknamesEmptyWhenTheyCannotBeRead) {
  auto sample = kovo_testkit::SamplePrimaryDisc::make();
  sample.front_end_texts = {{"poster.txt", {1, 2, 3}}};  // no LOCL table
  // The image is put together file by file so that the move and nickname tables can be left out
  // while the other database files stay.
  kovo_testkit::IsoBuilder image;
  image.add_file("/SKPX_408.73", sample.executable);
  for (auto& [path, bytes] : sample.database.files()) {
    if (path != "/DATABASE/XDBMOVE.ADF" && path != "/DATABASE/XDBALIAS.ADF") image.add_file(path, bytes);
  }
  image.add_file("/XF/XF000003", sample.shared_archive);
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(image.build().bytes));
  const auto disc = Disc::read(std::move(*iso));
  ASSERT_TRUE(disc) << disc.error();
  EXPECT_TRUE(disc->moves.empty());
  EXPECT_TRUE(disc->nicknames.empty());
  EXPECT_TRUE(disc->pages.poster.empty());
  EXPECT_TRUE(disc->pages.common.empty());
}

TEST(DiscRead, FailsWithTheReadersTextForTheTablesThatMatter) {
  for (const std::string missing : {"/DATABASE/XDBTEAM.ADF", "/DATABASE/XDBPLYR.ADF",
                                    "/DATABASE/XDBCOURT.ADF", "/DATABASE/XDBCARD.ADF", "/XF/XF000003"}) {
    const auto sample = kovo_testkit::SamplePrimaryDisc::make();
    kovo_testkit::IsoBuilder image;
    for (auto& [path, bytes] : sample.database.files()) {
      if (path != missing) image.add_file(path, bytes);
    }
    if (missing != "/XF/XF000003") image.add_file("/XF/XF000003", sample.shared_archive);
    auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(image.build().bytes));
    const auto disc = Disc::read(std::move(*iso));
    ASSERT_FALSE(disc) << missing;
    // ASSERT_FALSE alone would accept a failure for any reason, so the error must also contain the
    // file's name. For "/DATABASE/XDBTEAM.ADF" the text after the last slash is "XDBTEAM.ADF".
    EXPECT_NE(disc.error().to_string().find(missing.substr(missing.rfind('/') + 1)), std::string::npos)
        << disc.error().to_string();
  }
}

TEST(TeamNames, TakesAnOnlineSideOnlyWhenItsNicknameIsSet) {
  const std::vector<Team> teams = {team("A", "Harbor", "Gulls", 3), team("B", "Summit", "Owls", 3)};
  // With no online sides the names follow the index pair, so {1, 0} puts team 1, the Summit Owls,
  // on side 0.
  const auto offline = kovo_game::setup::team_names(std::nullopt, teams, {1, 0});
  EXPECT_EQ(offline.sides[0], (std::pair<std::string, std::string>{"Summit", "Owls"}));
  const kovo_game::setup::OnlineSides online = {std::pair<std::string, std::string>{"Far", "Foxes"},
                                                std::pair<std::string, std::string>{"Near", ""}};
  const auto names = kovo_game::setup::team_names(online, teams, {0, 1});
  EXPECT_EQ(names.sides[0], (std::pair<std::string, std::string>{"Far", "Foxes"}));
  // An empty nickname rejects the whole online pair: the city "Near" is dropped too, and side 1
  // falls back to both names of team 1.
  EXPECT_EQ(names.sides[1], (std::pair<std::string, std::string>{"Summit", "Owls"}));
}

TEST(Level2At, PressesTwoTurbosFortyTicksAfterTheFillThenShootOnceMore) {
  kovo_game::game::Sim sim(kovo_game_test::six_player_world());
  sim.inputs.assign(6, {});
  sim.world.ball.state = kovo_sim::ball::Held{4};
  kovo_game::setup::Level2At aid;
  aid.at = {12.5f, -3.0f};
  aid.stage = 1;
  aid.filled_at = 100;
  std::vector<std::pair<std::uint64_t, std::uint16_t>> pressed;
  // The fill is at tick 100, so the first press is due at 140. The home side holds the ball from
  // 141 to 149, which delays the second press to 150. Running on to 159 shows that nothing more is
  // pressed after stage 3.
  for (std::uint64_t tick = 100; tick < 160; ++tick) {
    sim.world.tick = tick;
    // Clearing the inputs each tick means that any buttons seen below come from this tick's drive
    // call, not from an earlier one.
    sim.inputs.assign(6, {});
    // The home team holds the ball for a while: nothing happens then.
    sim.world.ball.state = tick >= 141 && tick < 150 ? kovo_sim::ball::BallState{kovo_sim::ball::Held{1}}
                                                     : kovo_sim::ball::BallState{kovo_sim::ball::Held{4}};
    aid.drive(sim);
    if (sim.inputs[4].buttons != 0) pressed.emplace_back(tick, sim.inputs[4].buttons);
  }
  // The second press keeps both bits of 0x30 and adds 0x01.
  EXPECT_EQ(pressed, (std::vector<std::pair<std::uint64_t, std::uint16_t>>{{140, 0x30}, {150, 0x31}}));
  EXPECT_EQ(aid.stage, 3);
  EXPECT_EQ(sim.world.players[4].position, (std::array<float, 2>{12.5f, -3.0f}));
}

// Stage 1 with an away player holding the ball is the state from which the previous test gets its
// first press. Here dead_ball must hold the stage and leave the holder's buttons alone.
TEST(Level2At, WaitsWhileTheBallIsDead) {
  kovo_game::game::Sim sim(kovo_game_test::six_player_world());
  sim.inputs.assign(6, {});
  sim.world.ball.state = kovo_sim::ball::Held{3};
  sim.world.dead_ball = true;
  kovo_game::setup::Level2At aid;
  aid.stage = 1;
  sim.world.tick = 1000;
  aid.drive(sim);
  EXPECT_EQ(aid.stage, 1);
  EXPECT_EQ(sim.inputs[3].buttons, 0);
}

TEST(Level2At, FillReadiesLevelTwoAndFillsTheAwayMeterOnce) {
  kovo_game::game::Sim sim(kovo_game_test::six_player_world());
  kovo_sim::World& world = sim.world;
  auto config = std::make_shared<kovo_sim::brevanto::Config>();
  // Group 3 has plans 5, 9 and 12 at positions 0, 2 and 3, and none at position 1. With plan 9
  // wanted, fill sets bits 0 and 3, giving 0b1001; bit 2 stays clear for plan 9, and the empty
  // position is not marked.
  config->variants[3] = {std::uint32_t{5}, std::nullopt, std::uint32_t{9}, std::uint32_t{12}};
  world.staged_config = config;
  world.tick = 77;
  kovo_game::setup::Level2At aid;
  aid.plan = 9;
  aid.fill(world);
  EXPECT_EQ(aid.stage, 1);
  EXPECT_EQ(aid.filled_at, 77u);
  // Plans 5 and 12 of the group count as drawn, so the next draw there takes plan 9.
  EXPECT_EQ(world.staged.variety.masks[3], 0b1001);
  EXPECT_EQ(world.teams[1].level, 1);
  EXPECT_EQ(world.teams[1].meter, 50000u);
  EXPECT_EQ(world.teams[1].hold, 1800u);
  // ASSERT rather than EXPECT, since events[0] is read next and must exist.
  ASSERT_EQ(world.events.size(), 1u);
  EXPECT_EQ(world.events[0].get_if<kovo_sim::event::BrevantoReady>()->team, 1u);
  // Once only, and never while the ball is dead.
  world.tick = 90;
  // The tick has moved from 77 to 90, so a second fill would show up as a changed filled_at as
  // well as a second event.
  aid.fill(world);
  EXPECT_EQ(aid.filled_at, 77u);
  EXPECT_EQ(world.events.size(), 1u);
  kovo_sim::World dead = kovo_game_test::six_player_world();
  dead.dead_ball = true;
  // A fresh helper is needed: aid is already at stage 1 and would refuse in any case, whereas this
  // one can only be stopped by the dead ball.
  kovo_game::setup::Level2At later;
  later.fill(dead);
  EXPECT_EQ(later.stage, 0);
  EXPECT_EQ(dead.teams[1].meter, 0u);
}

}  // namespace
}  // namespace setup_test
