/*
 * Feeds hand-made match events to cue_tick and checks which music commands, branch value and mute
 * state it leaves in the link's inbox. The world supplies the tick, scores and meters that decide
 * between themes, while the events trigger the changes. The link remembers between calls whether
 * the song has started, finished or is over, so the runs within one test build on each other and
 * their order matters. Only the command list is emptied before each run; the value and the mute
 * state carry over.
 */
#include "kovo_game/sound/song_cues.hpp"

#include <vector>

#include "kovo_game/tests/support.hpp"

#include <gtest/gtest.h>

namespace song_cues_test {
namespace {

namespace song = kovo_game::song;
namespace ev = kovo_sim::event;
using kovo_sim::Event;
using song::Command;

// A started song on the main theme, its inbox emptied.
struct Cues {
  kovo_sim::World world = kovo_game_test::six_player_world();
  song::MusicLink link;
  bool path_music = true;

  Cues() {
    // Tick 1000 lies past the 240 at which a song may start and well below the 7200 and 14400 past
    // which it may end, so neither rule disturbs a test that leaves the tick alone.
    world.tick = 1000;
    link.started = true;
    link.theme = true;
  }
  std::vector<Command> run(std::vector<Event> events, double now = 100.0) {
    // Emptied first, so that the returned list holds just what this one call posted.
    link.inbox->commands.clear();
    song::cue_tick(link, world, events, now, path_music);
    return link.inbox->commands;
  }
};

const Command kStop = Command::stop_all();

TEST(SongCues, TheSongStartsOnceTheBallIsUp) {
  struct Case {
    std::uint16_t toss;
    std::uint64_t tick;
    bool starts;
  };
  const Case cases[] = {{2, 0, true}, {1, 500, false}, {0, 239, false}, {0, 240, true}, {3, 240, true}};
  for (const Case& c : cases) {
    Cues s;
    // A default link replaces the fixture's started one, since the start is what is tested here.
    // At 60 ticks a second, the 240 ticks are 4 seconds.
    s.link = song::MusicLink{};
    s.world.toss.state = c.toss;
    s.world.tick = c.tick;
    const auto got = s.run({});
    EXPECT_EQ(s.link.started, c.starts) << c.toss << " " << c.tick;
    EXPECT_EQ(got, c.starts ? std::vector<Command>{Command::of(1)} : std::vector<Command>{});
  }
}

TEST(SongCues, TheBranchValueFollowsTheLeadingSide) {
  Cues s;
  // The value is 127 x the leader's count / target, rounded down and capped at 127: 30 of 21 would
  // give 181. With goal 1 the trick points count instead, so 127 x 7 / 21 gives 42, and with goal
  // 2 the value is 0.
  s.world.rules.target = 21;
  s.world.goal_scores = {10, 4};
  (void)s.run({});
  EXPECT_EQ(s.link.inbox->value, 60);  // 127 x 10 / 21
  s.world.goal_scores = {4, 30};
  (void)s.run({});
  EXPECT_EQ(s.link.inbox->value, 127);
  s.world.rules.goal = 1;
  s.world.teams[1].trick_points = 7;
  (void)s.run({});
  EXPECT_EQ(s.link.inbox->value, 42);
  s.world.rules.goal = 2;
  (void)s.run({});
  EXPECT_EQ(s.link.inbox->value, 0);
}

TEST(SongCues, SpecialMovesAndTheirEnd) {
  Cues s;
  s.world.teams[1].meter = 50000;
  s.world.teams[1].level = 1;
  EXPECT_EQ(s.run({Event{ev::BrevantoReady{1}}}), std::vector<Command>{Command::of(6)});
  EXPECT_FALSE(s.link.theme);
  EXPECT_EQ(s.run({Event{ev::BrevantoReady{0}}}), std::vector<Command>{Command::of(3)});

  // Player 4 belongs to team 1. The link keeps the team along with the running flag, so that a
  // later event can end the move.
  EXPECT_EQ(s.run({Event{ev::Brevanto{4, 2}}}), std::vector<Command>{Command::of(10)});
  EXPECT_TRUE(s.link.brevanto_running);
  EXPECT_EQ(s.link.brevanto_team, 1);
  // Team 1's move ends at the rim: team 0's meter is not full, so back to the main theme.
  EXPECT_EQ(s.run({Event{ev::RimOut{}}}), (std::vector<Command>{kStop, Command::of(1)}));
  EXPECT_FALSE(s.link.brevanto_running);
  EXPECT_TRUE(s.link.theme);
  // The same event again does nothing, because the first one cleared the running flag.
  EXPECT_TRUE(s.run({Event{ev::RimOut{}}}).empty());

  // A special-move basket of team 0 with team 1's meter full gives team 1's theme.
  const kovo_sim::rules::kovo::Basket special{0, 0, 1};
  // No move is flagged as running here; the basket's own special-move record is enough to bring
  // the change of theme.
  EXPECT_EQ(s.run({Event{ev::Score{0, 1, 2, special}}}), (std::vector<Command>{kStop, Command::of(6)}));

  // Past 7200 ticks the end of a special move ends the song.
  s.world.teams[1].meter = 0;
  s.world.tick = 7201;
  EXPECT_EQ(s.run({Event{ev::Brevanto{99, 0}}, Event{ev::Block{0, 3}}}),
            (std::vector<Command>{Command::of(9)}));
  EXPECT_FALSE(s.link.brevanto_running);  // 99 is no player: his "team" is 99, and nothing runs
  EXPECT_EQ(s.link.brevanto_team, 99);
  // Events are taken in order within one call: the move starts, the block ends it and with it the
  // song, and the pocket that follows finds the song finished and adds nothing.
  EXPECT_EQ(s.run({Event{ev::Brevanto{0, 0}}, Event{ev::Block{0, 3}}, Event{ev::Pocket{0}}}),
            (std::vector<Command>{Command::of(9), kStop}));
  EXPECT_TRUE(s.link.finished);
  EXPECT_TRUE(s.run({Event{ev::Pocket{0}}}).empty());
}

TEST(SongCues, PocketsAndCancelsPickTheTheme) {
  Cues s;
  // With neither meter full, the main theme is started over, this time by command 2 and not the 1
  // that follows a rim-out.
  EXPECT_EQ(s.run({Event{ev::Pocket{1}}}), (std::vector<Command>{kStop, Command::of(2)}));
  EXPECT_TRUE(s.link.theme);
  s.world.teams[0].meter = 60000;
  s.world.teams[0].level = 7;  // levels past 3 play level 3's theme
  EXPECT_EQ(s.run({Event{ev::Cancel{1}}}), (std::vector<Command>{kStop, Command::of(10)}));
  EXPECT_FALSE(s.link.theme);
}

TEST(SongCues, LeapsDropTheMusicOutAndPlayBringsItBack) {
  Cues s;
  (void)s.run({Event{ev::TakeOff{0, false, 2, 0}}});
  EXPECT_TRUE(s.link.muted);
  EXPECT_TRUE(s.link.inbox->muted);
  (void)s.run({Event{ev::Launched{0, 1, false, false}}});
  EXPECT_FALSE(s.link.muted);
  (void)s.run({Event{ev::Launched{0, 1, false, true}}});
  EXPECT_TRUE(s.link.muted);
  (void)s.run({Event{ev::Catch{1}}});
  EXPECT_FALSE(s.link.inbox->muted);

  // The take-off above muted the music with theme and path_music set, no leap and a finish of 2.
  // Each row changes one of these four, and any single change must keep the music playing.
  for (const auto& [theme, path_music, leap, finish] : {std::tuple{false, true, false, 2},
                                                        {true, false, false, 2},
                                                        {true, true, true, 2},
                                                        {true, true, false, 1}}) {
    Cues q;
    q.link.theme = theme;
    q.path_music = path_music;
    (void)q.run({Event{ev::TakeOff{0, leap, static_cast<std::uint8_t>(finish), 0}}});
    EXPECT_FALSE(q.link.muted) << theme << path_music << leap << finish;
  }
}

TEST(SongCues, TricksStingAtMostEveryTwoSeconds) {
  Cues s;
  const Event trick{ev::Trick{0, 5, 0, std::nullopt, 0}};
  EXPECT_EQ(s.run({trick}, 10.0), std::vector<Command>{Command::of(14)});
  EXPECT_TRUE(s.run({trick}, 11.0).empty());
  EXPECT_TRUE(s.run({Event{ev::Trick{0, 3, 0, std::nullopt, 0}}}, 20.0).empty());
  // The time steps back to 12.5, which is 2.5 s after the sting at 10. It sounds again, so neither
  // the trick refused at 11 nor the lesser one at 20 restarted the two-second wait.
  EXPECT_EQ(s.run({trick}, 12.5), std::vector<Command>{Command::of(14)});
}

TEST(SongCues, TheSongEndsAtGameOverOrWhenTheThemeHasPlayedLongEnough) {
  Cues s;
  s.world.tick = 14400;
  EXPECT_TRUE(s.run({Event{ev::Catch{0}}}).empty());
  s.world.tick = 14401;
  // The inbound past tick 14400 stops the song, and the pocket after it must not start a theme
  // again, so a single stop is posted.
  EXPECT_EQ(s.run({Event{ev::Inbound{0}}, Event{ev::Pocket{0}}}), std::vector<Command>{kStop});
  EXPECT_TRUE(s.link.finished);

  Cues over;
  EXPECT_EQ(over.run({Event{ev::GameOver{0}}, Event{ev::Pocket{0}}}), std::vector<Command>{Command::of(15)});
  EXPECT_TRUE(over.link.over);
  // Once the song is over, later events post nothing, not even a second game over.
  EXPECT_TRUE(over.run({Event{ev::Pocket{0}}, Event{ev::GameOver{0}}}).empty());
  over.world.goal_scores = {21, 0};
  (void)over.run({});
  EXPECT_EQ(over.link.inbox->value, 0);  // an over song's value stays
}

}  // namespace
}  // namespace song_cues_test
