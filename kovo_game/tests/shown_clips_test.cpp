// What each player shows: the program a move selects, the program replayed to the move's frame
// with its blends, events and end, the direct mappings of block jumps, swipes, tricks and the
// simulation's channel, and how a shown clip lands on a figure's animator. Programs, clips and
// the clip list are written here.
#include "kovo_game/match/court/shown_clips.hpp"

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/data/channel_programs.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/tests/body_world_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace shown_clips_test {
namespace {

namespace channel = kovo_game::channel;
namespace playback = kovo_assets::playback;
namespace player = kovo_sim::body::player;
namespace timing = kovo_sim::body::timing;
using kovo_sim::body::ClipAt;

// The result has a name and a frame count and nothing else set: the rotation frames are
// default-made. That is enough here, since the tests read a clip's identity and length, never its
// poses.
std::shared_ptr<const kovo_assets::clip::Clip> clip_of(std::string name, std::size_t frames) {
  auto c = std::make_shared<kovo_assets::clip::Clip>();
  c->name = std::move(name);
  c->rotations.frames.resize(frames);
  return c;
}

// A blend with one clip target. A fade of 0 cuts straight to the clip and leaves no blend in what
// is shown; a fade of n spreads the change over n ticks.
playback::Blend blend_to(std::uint32_t index, std::int32_t frame, std::uint8_t fade) {
  playback::Blend b;
  b.clips = {kovo_assets::scripts::ClipTarget{std::nullopt, index, false}};
  b.frame = frame;
  b.fade = fade;
  return b;
}

// Clip list entries: 1 "ramp" (10 frames), 2 "dribble" mirrored (12), 5 "walk" mirrored (30),
// 6 "spin" (20), 7 a name the disc lacks, 8 unnamed; the block row 0 and swipe kind 0 clips.
constexpr std::uint32_t kRamp = 1, kDribble = 2, kWalk = 5, kSpin = 6, kAbsent = 7, kUnnamed = 8;
// Keys of the programs written below, all stored under kind 0. They stand far enough apart that
// kScript + 1 names no program, which a test relies on.
constexpr std::uint32_t kScript = 0x1000, kBlendScript = 0x2000, kBadClipScript = 0x3000;

struct Clips {
  kovo_game::setup::GameClips clips;

  Clips() {
    auto& list = clips.bank.animations;
    // The list has its full size, so kAnimations is the first index past its end; entries not
    // named below, such as kUnnamed, keep no name.
    list.resize(kovo_assets::timeline::kAnimations);
    // Lists a clip under index i and, unless `frames` is 0, also stores the clip. With 0 frames
    // the name is listed but leads to no clip, which is how kAbsent comes to fail in resolving.
    // `linked` is what the tests later read as a mirrored clip.
    const auto name = [&](std::uint32_t i, std::string n, std::size_t frames, bool linked) {
      list[i] = {n, linked};
      if (frames != 0) clips.clips.insert(clip_of(n, frames));
    };
    name(kRamp, "ramp", 10, false);
    name(kDribble, "dribble", 12, true);
    name(kWalk, "walk", 30, true);
    name(kSpin, "spin", 20, false);
    name(kAbsent, "not_on_disc", 0, false);
    // The block and swipe indices come from the simulation's own tables, because the direct
    // mappings look their clips up through those same tables.
    const auto& block = kovo_sim::body::block::script(0);
    name(block.clips[0], "block_a", 30, false);
    name(block.clips[1], "block_b", 30, true);
    const auto& swipe = kovo_sim::body::swipe::kRows[0];
    // The 23 frames matter: the swipe test expects the swing to advance by 23/22 on its first tick
    // and to stop at 23.
    name(swipe.records[0], "swipe_a", 23, true);

    // Walk from frame 2: three ticks per frame, marker 7 on the fourth tick, then the end.
    clips.programs.kinds[0][kScript] = playback::Program{
        {blend_to(kWalk, 2, 0), playback::Step{3}, playback::Marker{7}, playback::Step{3}, playback::End{}},
        kScript};
    // Walk, then after two ticks a four-tick fade into spin's frame 4.
    clips.programs.kinds[0][kBlendScript] =
        playback::Program{{blend_to(kWalk, 0, 0), playback::Step{2}, blend_to(kSpin, 4, 4),
                           playback::Step{10}, playback::End{}},
                          kBlendScript};
    // The program itself is well formed; what fails is its clip, so it separates a missing clip
    // from a missing program.
    clips.programs.kinds[0][kBadClipScript] =
        playback::Program{{blend_to(kAbsent, 0, 0), playback::Step{5}, playback::End{}}, kBadClipScript};
  }

  // Dereferences the lookup without a check, so it must be asked for entries whose clip was stored
  // above, not for kAbsent or kUnnamed.
  [[nodiscard]] channel::ClipEntry entry(std::uint32_t i) const { return *channel::resolve(clips, i); }
};

// ---- Selecting a program -----------------------------------------------------------------------

TEST(ChannelScripted, EachActionSelectsItsRowKindAndFrame) {
  player::Shooting first;  // a shot on its first tick
  first.script = 2;
  player::Shooting faded;
  faded.script = 3;
  // The frame is the tick less one, less the stall, and with a fade also less the check: 10 - 1 -
  // 2 - 3 = 4. The copy without the fade keeps the check and gives 10 - 1 - 2 = 7.
  faded.tick = 10;
  faded.stall = 2;
  faded.check = 3;
  faded.fade = true;
  player::Shooting unfaded = faded;
  unfaded.fade = false;
  player::Shooting past = first;
  past.script = 36;
  // A dunk has three states of hanging: yes, no and not chosen. Yes selects kind 2; the other two
  // both select kind 0.
  player::Dunking hanging;
  hanging.row = 5;
  hanging.tick = 9;
  hanging.hang = true;
  player::Dunking standing = hanging;
  standing.hang = false;
  player::Dunking unasked = hanging;
  unasked.hang.reset();
  player::Dunking no_row = hanging;
  no_row.row = 138;
  player::Layup layup;
  layup.row = 101;
  layup.tick = 4;
  player::PumpFake fake;
  fake.script = 3;
  fake.tick = 4;
  player::Passing pass;
  pass.row = 10;
  pass.tick = 2;
  player::Passing past_pass = pass;
  past_pass.row = 93;
  // 255 stands for no row. It differs from a row past the table: it lets the pass fall through to
  // the catch path, which finds nothing here because the world has no catch for this player.
  player::Passing no_pass_row = pass;
  no_pass_row.row = 255;
  player::Dive dive;
  dive.script = 1;
  dive.tick = 1;
  player::Dive past_dive = dive;
  past_dive.script = 2;
  player::TipJump tip;
  tip.script = 2;
  tip.tick = 5;
  tip.vy = 0.3f;
  // Differs from `tip` in `up` alone. Both carry the same vy, so the landing time in the expected
  // key comes from being in the air and not from the speed being set.
  player::TipJump rising = tip;
  rising.up = true;
  player::TipJump past_tip = tip;
  past_tip.script = 3;
  // Has a tick but no script to choose, so no key is expected.
  player::ReboundJump rebound;
  rebound.tick = 3;

  // Builds an expected key. Its first field, the flight time that catches fill, stays empty for
  // all of these; the landing is given for the airborne tip jump alone.
  const auto at = [](std::uint32_t script, std::int32_t frame, std::uint8_t kind,
                     std::optional<std::uint32_t> landing = std::nullopt) {
    return std::optional<channel::ProgramKey>(
        channel::ProgramKey{std::nullopt, landing, script, frame, kind});
  };
  // An empty `expected` means the action selects no program.
  struct Case {
    const char* name;
    player::Action action;
    std::optional<channel::ProgramKey> expected;
  };
  const std::vector<Case> cases{
      {"a shot at tick 0 is frame -1", first, at(timing::shot_row(2).script, -1, 0)},
      {"a fading shot less stall and check", faded, at(timing::shot_row(3).script, 4, 0)},
      {"a shot without fade keeps its check", unfaded, at(timing::shot_row(3).script, 7, 0)},
      {"a shot row past the table", past, std::nullopt},
      {"a hanging dunk", hanging, at(timing::move_row(5)->script, 8, 2)},
      {"a dunk not hanging", standing, at(timing::move_row(5)->script, 8, 0)},
      {"a dunk with no hang choice", unasked, at(timing::move_row(5)->script, 8, 0)},
      {"a dunk without a move row", no_row, std::nullopt},
      {"a layup", layup, at(timing::move_row(101)->script, 3, 0)},
      {"a pump fake", fake, at(timing::shot_row(3).script, 3, 1)},
      {"a pass", pass, at(timing::pass_rows()[10].script, 1, 0)},
      {"a pass row past the table", past_pass, std::nullopt},
      {"a pass without a row and no catch", no_pass_row, std::nullopt},
      {"a dive", dive, at(kovo_sim::body::held::kDiveScripts[1], 0, 0)},
      {"a dive past the scripts", past_dive, std::nullopt},
      {"a tip jump on the floor", tip, at(channel::kTipJumpScripts[2], 4, 0)},
      {"a tip jump in the air lands", rising,
       at(channel::kTipJumpScripts[2], 4, 0, timing::airtime(0.3f, 1.5f) + 4u)},
      {"a tip jump past the scripts", past_tip, std::nullopt},
      {"a rebound jump is the simulation's own", rebound, std::nullopt},
      {"standing without a catch", player::Action{}, std::nullopt},
  };
  kovo_sim::World w = kovo_game_test::six_player_world();
  // Must equal the 1.5 given to timing::airtime in the expected landing of the airborne tip jump.
  w.players[1].height = 1.5f;
  // One world serves all the cases: the action is replaced each time and nothing else changes.
  for (const Case& c : cases) {
    w.players[1].action = c.action;
    EXPECT_EQ(channel::scripted(w, 1), c.expected) << c.name;
  }
  // The players are 0 to 5, so 6 is the first index past them; it is answered with nothing instead
  // of being read.
  EXPECT_EQ(channel::scripted(w, 6), std::nullopt);
}

TEST(ChannelScripted, ACatchAnswersWhileHeldBeforeItsEndOrWhileThePassFlies) {
  kovo_sim::World w = kovo_game_test::six_player_world();
  w.tick = 100;
  w.ball.state = kovo_sim::ball::Held{2};
  // In order: the catching player, the end tick, the catch row, the flight in ticks and the start
  // tick. At tick 100 the frame is 100 - 96 - 1 = 3, and the flight of 12 goes into the key as it
  // is.
  w.catch_ = kovo_sim::CatchRecord{2, 105, 3, 12, 96};
  const auto held = channel::scripted(w, 2);
  EXPECT_EQ(held, (channel::ProgramKey{12u, std::nullopt, timing::catch_rows()[3].script, 3, 0}));
  EXPECT_EQ(channel::scripted(w, 1), std::nullopt);  // not his catch

  // Any action but the scripted ones takes the catch path.
  w.players[2].action = player::Stealing{};
  EXPECT_EQ(channel::scripted(w, 2), held);
  // A pass with row 255 has no program of its own, so the catch shows through it. With a valid row
  // the pass would answer first.
  w.players[2].action = player::Passing{0.0f, 255, 0};
  EXPECT_EQ(channel::scripted(w, 2), held);
  w.players[2].action = player::Action{};

  // The end is exclusive: at tick 105 the catch no longer answers.
  w.tick = 105;  // the catch's end tick
  EXPECT_EQ(channel::scripted(w, 2), std::nullopt);
  w.tick = 95;  // before its start: frame 0
  EXPECT_EQ(channel::scripted(w, 2)->frame, 0);
  // The tick stays at 95, where row 3 has just given an answer, so the empty result is due to the
  // row alone.
  w.catch_->row = 39;
  EXPECT_EQ(channel::scripted(w, 2), std::nullopt);

  // The pass in the air to him: 0.425 s is 25.5 ticks, rounded away from zero.
  w.tick = 100;
  // From here the answer comes from the pass in the air. The old catch record still stands, but
  // with row 39 it could not supply the key expected below.
  w.ball.state = kovo_sim::ball::Pass{};
  kovo_sim::ball::PassFlight pass;
  pass.receiver = 2;
  pass.release_tick = 90;
  pass.catch_row = 4;
  w.ball.pass = pass;
  // The first time differs from the other two on purpose: 0.1 s would be 6 ticks, so the expected
  // 26 shows that it is not the one read.
  w.ball.flight_time = {0.1f, 0.425f, 0.425f};
  // The frame counts from the release: 100 - 90 - 1 = 9.
  EXPECT_EQ(channel::scripted(w, 2),
            (channel::ProgramKey{26u, std::nullopt, timing::catch_rows()[4].script, 9, 0}));
  w.ball.pass->catch_row = 255;
  EXPECT_EQ(channel::scripted(w, 2), std::nullopt);

  // A loose or shot ball gives no catch.
  w.ball.pass->catch_row = 4;
  // The row is valid again, so what silences the catch is the state of the ball and not the pass
  // still stored in it.
  for (const kovo_sim::ball::BallState state : {kovo_sim::ball::BallState{kovo_sim::ball::Loose{}},
                                                kovo_sim::ball::BallState{kovo_sim::ball::Shot{}}}) {
    w.ball.state = state;
    EXPECT_EQ(channel::scripted(w, 2), std::nullopt);
  }
}

// ---- Running a program ---------------------------------------------------------------------------

TEST(ChannelShown, AProgramReplaysToTheFrameWithItsEventsAndEnd) {
  const Clips c;
  // Each call replays the program from its start, so the frames can be asked for in any order and
  // do not depend on one another.
  const auto at = [&](std::int32_t frame) {
    return channel::shown(c.clips, channel::ProgramKey{std::nullopt, std::nullopt, kScript, frame, 0}, false);
  };
  const channel::Shown first = std::get<channel::Shown>(at(0));
  EXPECT_EQ(first.clip, c.entry(kWalk).clip);
  EXPECT_TRUE(first.mirrored);
  // The first tick enters walk at frame 2 and takes the first step, which shows 3 and holds it for
  // ticks 0 to 2. Tick 3 passes the marker and shows 4 until tick 5; tick 6 reaches the end.
  EXPECT_EQ(first.frame, 3.0f);
  EXPECT_TRUE(first.events.empty());
  EXPECT_FALSE(first.blend);
  // A frame of -1 is stepped once, as frame 0.
  EXPECT_EQ(std::get<channel::Shown>(at(-1)), first);
  const channel::Shown fourth = std::get<channel::Shown>(at(3));
  EXPECT_EQ(fourth.frame, 4.0f);
  EXPECT_EQ(fourth.events, std::vector<std::uint32_t>{7});
  // A marker is reported on the tick that passes it and not again while the same step goes on.
  EXPECT_TRUE(std::get<channel::Shown>(at(4)).events.empty());
  // Past its last step it has ended, which is not the same as having no program.
  EXPECT_TRUE(std::holds_alternative<channel::Ended>(at(6)));
  // The script exists under kind 0 but not under kind 1: the kind is part of the lookup.
  EXPECT_TRUE(std::holds_alternative<channel::NoProgram>(
      channel::shown(c.clips, channel::ProgramKey{std::nullopt, std::nullopt, kScript, 0, 1}, false)));
  EXPECT_TRUE(std::holds_alternative<channel::NoProgram>(
      channel::shown(c.clips, channel::ProgramKey{std::nullopt, std::nullopt, kScript + 1, 0, 0}, false)));
  // A clip that does not resolve shows nothing of the program.
  EXPECT_TRUE(std::holds_alternative<channel::NoProgram>(
      channel::shown(c.clips, channel::ProgramKey{std::nullopt, std::nullopt, kBadClipScript, 0, 0}, false)));
}

TEST(ChannelShown, AFadeCarriesItsFromClipFrameAndProgress) {
  Clips c;
  const auto at = [&](std::int32_t frame) {
    return std::get<channel::Shown>(channel::shown(
        c.clips, channel::ProgramKey{std::nullopt, std::nullopt, kBlendScript, frame, 0}, false));
  };
  // Walk fills ticks 0 and 1, so tick 2 is the first of the fade.
  const channel::Shown fading = at(2);
  EXPECT_EQ(fading.clip, c.entry(kSpin).clip);
  // The first tick of a fade shows the target's own frame 4, unlike the cut into walk in kScript,
  // which has already moved from 2 to 3 on its first tick.
  EXPECT_EQ(fading.frame, 4.0f);
  ASSERT_TRUE(fading.blend);
  EXPECT_EQ(fading.blend->from, c.entry(kWalk));
  // Walk had reached frame 1 when the fade began, and the fade keeps that frame as its starting
  // pose.
  EXPECT_EQ(fading.blend->from_frame, 1.0f);
  // Progress counts the current tick: 1/4 on tick 2, 4/4 on tick 5. On tick 6 the fade is over and
  // no blend is reported.
  EXPECT_EQ(fading.blend->progress, 0.25f);
  EXPECT_EQ(at(5).blend->progress, 1.0f);
  EXPECT_FALSE(at(6).blend);
  // A from clip that does not resolve fades from whatever shows.
  c.clips.bank.animations[kWalk].name = "not_on_disc";
  EXPECT_EQ(
      std::get<channel::Shown>(
          channel::shown(c.clips, channel::ProgramKey{std::nullopt, std::nullopt, kBlendScript, 2, 0}, false))
          .blend->from,
      std::nullopt);
}

TEST(ChannelShown, PumpFakesWithoutACheckAndLateHangingDunksHaveNoProgram) {
  // The simulation's tables compiled to programs that end at once.
  Clips c;
  // Every program compiled here ends at once, so the outcome tells whether the tables have a
  // program for a key: Ended if they do, NoProgram if they do not.
  auto compiled =
      channel::Programs::compile(channel::ScriptTables::simulation(), [](std::uint32_t a, std::uint8_t) {
        return kovo_assets::Result<playback::Program>(playback::Program{{playback::End{}}, a});
      });
  ASSERT_TRUE(compiled);
  c.clips.programs = std::move(*compiled);

  kovo_sim::World w = kovo_game_test::six_player_world();
  // Dereferences the key unchecked, so it may be given only actions that select a program.
  const auto outcome = [&](const player::Action& a) {
    w.players[0].action = a;
    return channel::shown(c.clips, *channel::scripted(w, 0), false);
  };
  // The rows are found from the shot table instead of being fixed, so the test follows the table.
  // The last row of each sort wins, and both must exist before they are used.
  std::optional<std::uint8_t> checked, unchecked;
  for (std::uint8_t r = 0; r < timing::kShotRowCount; ++r) {
    (timing::shot_row(r).check != 0 ? checked : unchecked) = r;
  }
  ASSERT_TRUE(checked && unchecked);
  EXPECT_TRUE(std::holds_alternative<channel::Ended>(outcome(player::PumpFake{0.0f, *checked, 3})));
  EXPECT_TRUE(std::holds_alternative<channel::NoProgram>(outcome(player::PumpFake{0.0f, *unchecked, 3})));

  player::Dunking dunk;
  dunk.hang = true;
  // Rows 100 and 101 lie on the two sides of the limit: the hanging kind has a program for 100 and
  // none for 101.
  dunk.row = 100;
  EXPECT_TRUE(std::holds_alternative<channel::Ended>(outcome(dunk)));
  dunk.row = 101;
  EXPECT_TRUE(std::holds_alternative<channel::NoProgram>(outcome(dunk)));
  // Without the hang the same row 101 selects kind 0, which does have a program, so the limit
  // concerns hanging dunks alone.
  dunk.hang = false;
  EXPECT_TRUE(std::holds_alternative<channel::Ended>(outcome(dunk)));
}

TEST(ChannelClock, AnswersClipLengthsAndItsStoredValues) {
  const Clips c;
  // The flight, landing and hand are handed back as given; the clip lengths are looked up in the
  // list on request. An empty landing stays empty and does not turn into 0.
  const channel::ClipClock clock(12u, std::nullopt, c.clips, true);
  EXPECT_EQ(clock.frames(kSpin), 20u);
  EXPECT_EQ(clock.frames(kAbsent), std::nullopt);
  EXPECT_EQ(clock.frames(kUnnamed), std::nullopt);
  EXPECT_EQ(clock.frames(kovo_assets::timeline::kAnimations), std::nullopt);
  EXPECT_EQ(clock.frames(0x80000000u | kSpin), std::nullopt);  // negative
  EXPECT_EQ(clock.flight(), 12u);
  EXPECT_EQ(clock.landing(), std::nullopt);
  EXPECT_TRUE(clock.left_hand());
}

// ---- Direct mappings -------------------------------------------------------------------------------

TEST(ChannelBlockShown, BlendsThroughTheLeadInOnly) {
  const Clips c;
  kovo_sim::body::block::Jump j;
  j.script = 0;
  // The branch picks the second entry of both the script's clips and its lead-ins, here the
  // mirrored block_b.
  j.branch = true;
  j.from = ClipAt{static_cast<std::uint16_t>(kRamp), 2.5f};
  const std::uint16_t lead_in = kovo_sim::body::block::script(0).start[1];
  // The progress values below rest on this number: (3 + 1) / 4 = 1 on tick 3 and 1/4 on tick 0.
  // Tick 4 is past the lead-in and has no blend.
  ASSERT_EQ(lead_in, 4);
  j.tick = 3;
  const auto blending = channel::block_shown(c.clips, j);
  ASSERT_TRUE(blending);
  EXPECT_EQ(blending->clip, c.entry(kovo_sim::body::block::script(0).clips[1]).clip);
  EXPECT_TRUE(blending->mirrored);
  EXPECT_EQ(blending->frame, j.frame());
  EXPECT_EQ(blending->blend, (channel::ShownBlend{c.entry(kRamp), 2.5f, 1.0f}));
  j.tick = 0;
  EXPECT_EQ(channel::block_shown(c.clips, j)->blend->progress, 0.25f);
  // A starting clip that cannot be found does not cancel the blend; it leaves the blend without a
  // starting pose.
  j.from = ClipAt{static_cast<std::uint16_t>(kAbsent), 1.0f};
  EXPECT_EQ(channel::block_shown(c.clips, j)->blend->from, std::nullopt);
  j.tick = 4;
  EXPECT_EQ(channel::block_shown(c.clips, j)->blend, std::nullopt);
  EXPECT_EQ(channel::block_shown(c.clips, j)->frame, j.frame());

  j.script = 1;  // its clips are not on this disc
  EXPECT_EQ(channel::block_shown(c.clips, j), std::nullopt);
  // A script number outside the table panics, while a script whose clips are absent merely shows
  // nothing.
  j.script = 15;
  EXPECT_THROW((void)channel::block_shown(c.clips, j), kovo_base::Panic);
}

TEST(ChannelSwipeShown, WindsUpOnFrameZeroThenPlaysItsSpan) {
  const Clips c;
  kovo_sim::body::swipe::Swipe s;
  s.script = 0;
  // The record is the index of the clip in the list, the same one under which swipe_a was stored.
  s.record = kovo_sim::body::swipe::kRows[0].records[0];
  s.from = ClipAt{static_cast<std::uint16_t>(kDribble), 6.0f};
  // The wind-up lasts five ticks, 0 to 4, and the fade fills it: (4 + 1) / 5 = 1 on its last tick
  // and 1/5 on its first. The clip waits on frame 0 meanwhile.
  s.tick = 4;
  const auto wind_up = channel::swipe_shown(c.clips, s);
  ASSERT_TRUE(wind_up);
  EXPECT_EQ(wind_up->frame, 0.0f);
  EXPECT_TRUE(wind_up->mirrored);
  EXPECT_EQ(wind_up->blend, (channel::ShownBlend{c.entry(kDribble), 6.0f, 1.0f}));
  s.tick = 0;
  EXPECT_EQ(channel::swipe_shown(c.clips, s)->blend->progress, 0.2f);
  s.tick = 5;
  const auto swinging = channel::swipe_shown(c.clips, s);
  EXPECT_EQ(swinging->frame, 23.0f / 22.0f);
  EXPECT_EQ(swinging->blend, std::nullopt);
  s.tick = 400;  // held on its last frame
  EXPECT_EQ(channel::swipe_shown(c.clips, s)->frame, 23.0f);

  s.record = static_cast<std::uint16_t>(kAbsent);
  EXPECT_EQ(channel::swipe_shown(c.clips, s), std::nullopt);
  // The record still does not resolve, yet this panics: a bad script number is not passed over as
  // a missing clip is.
  s.script = 5;
  EXPECT_THROW((void)channel::swipe_shown(c.clips, s), kovo_base::Panic);
}

TEST(ChannelScriptOrStandShown, EachActionShowsItsOwnRun) {
  const Clips c;
  kovo_sim::body::trick::Run showing;
  showing.record = static_cast<std::uint16_t>(kRamp);
  showing.frame = 3.0f;
  kovo_sim::body::trick::Run blending = showing;
  // While the span blends, it decides what shows: its clip spin at its frame 6, not the run's ramp
  // at 3. The 4 and the 1 give the progress, 1/4 = 0.25.
  blending.span = kovo_sim::body::trick::Span{true, 4, 1, 1.0f, 6, static_cast<std::uint16_t>(kSpin), 0};
  const ClipAt from{static_cast<std::uint16_t>(kDribble), 2.0f};

  player::Trick trick;
  trick.play.run = blending;
  trick.play.from = from;
  player::Scoop scoop;
  scoop.play.run = showing;
  player::Stealing stealing;
  // The stance carries a starting pose, but its run is not blending, so the pose is not used and
  // plain ramp is expected.
  stealing.stance = kovo_sim::body::counter::Stance{0, showing, from, 0};
  player::Stumbling stumbling;
  stumbling.reaction = kovo_sim::body::trick::Reacting{};
  stumbling.reaction->run = showing;
  // A stand has no starting pose to offer, so its blend is expected with an empty one at frame 0.
  player::Stand stand;
  stand.run = blending;

  // The order is events, blend, clip, frame, mirrored. These direct mappings report no events.
  const channel::Shown ramp{{}, std::nullopt, c.entry(kRamp).clip, 3.0f, false};
  const channel::Shown spin_from_dribble{
      {}, channel::ShownBlend{c.entry(kDribble), 2.0f, 0.25f}, c.entry(kSpin).clip, 6.0f, false};
  const channel::Shown spin_from_anything{
      {}, channel::ShownBlend{std::nullopt, 0.0f, 0.25f}, c.entry(kSpin).clip, 6.0f, false};
  // The stand is passed beside the action and counts only when the player is in no action; the
  // last case gives a stand to a diving player and expects nothing.
  struct Case {
    const char* name;
    player::Action action;
    std::optional<player::Stand> stand;
    std::optional<channel::Shown> expected;
  };
  const std::vector<Case> cases{
      {"a trick blending from its from pose", trick, std::nullopt, spin_from_dribble},
      {"a scoop", scoop, std::nullopt, ramp},
      {"a stance", stealing, std::nullopt, ramp},
      {"a steal without a stance", player::Stealing{}, std::nullopt, std::nullopt},
      {"a reaction", stumbling, std::nullopt, ramp},
      {"a stumble without a reaction", player::Stumbling{}, std::nullopt, std::nullopt},
      {"a stand", player::Action{}, stand, spin_from_anything},
      {"standing without a stand", player::Action{}, std::nullopt, std::nullopt},
      {"a stand belongs to a player in no action", player::Dive{}, stand, std::nullopt},
  };
  for (const Case& k : cases)
    EXPECT_EQ(channel::script_or_stand_shown(c.clips, k.action, k.stand), k.expected) << k.name;

  // Two ways to have no clip: a record whose entry has no name, then no record at all.
  scoop.play.run.record = static_cast<std::uint16_t>(kUnnamed);
  EXPECT_EQ(channel::script_or_stand_shown(c.clips, scoop, std::nullopt), std::nullopt);
  scoop.play.run.record.reset();
  EXPECT_EQ(channel::script_or_stand_shown(c.clips, scoop, std::nullopt), std::nullopt);
}

TEST(ChannelSimShown, ShowsTheSimulationsChannelButNotScriptsOrTheBase) {
  Clips c;
  const auto steps =
      step_fixture::tables({{{kovo_sim::body::steps::Table::JumpShot, 0},
                             {step_fixture::blend(pose_fixture::kRamp, 6, 0), step_fixture::sweep(6, 200)}}});
  kovo_sim::World w = body_world_fixture::posed_world({{0, 0, 0}}, body_world_fixture::poses(), steps);

  // A block jump fades in from its pose.
  kovo_sim::body::block::Jump j;
  // Tick 1 of the lead-in gives a progress of (1 + 1) / 4 = 0.5. The branch is not taken, so the
  // first of the script's clips is expected.
  j.from = ClipAt{static_cast<std::uint16_t>(kRamp), 2.0f};
  j.tick = 1;
  w.players[0].action = player::Jumping{0.0f, false, j};
  const auto block = channel::sim_shown(c.clips, w, 0);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->clip, c.entry(kovo_sim::body::block::script(0).clips[0]).clip);
  EXPECT_EQ(block->frame, j.frame());
  EXPECT_EQ(block->blend, (channel::ShownBlend{c.entry(kRamp), 2.0f, 0.5f}));

  // A trick's run.
  player::Trick t;
  // The record uses the pose fixture's index while the expected clip uses this file's kRamp; the
  // test needs the two to be the same entry.
  t.play.run.record = pose_fixture::kRamp;
  t.play.run.frame = 3.0f;
  w.players[0].action = t;
  EXPECT_EQ(channel::sim_shown(c.clips, w, 0),
            (channel::Shown{{}, std::nullopt, c.entry(kRamp).clip, 3.0f, false}));
  c.clips.bank.animations[kRamp].name.reset();
  EXPECT_EQ(channel::sim_shown(c.clips, w, 0), std::nullopt);

  // A shot's script and the base clip are not the simulation's to show.
  w.players[0].start_shot(0, {30.0f, 0.0f}, 0, false, 0);
  w.players[0].action.get_if<player::Shooting>()->tick = 3;
  // The shot does drive a channel in the simulation, and not by its gait, so the empty answer that
  // follows is a choice of sim_shown and not a lack of anything to show.
  ASSERT_TRUE(w.channel(0) && !w.channel(0)->gait);
  EXPECT_EQ(channel::sim_shown(c.clips, w, 0), std::nullopt);
  w.players[0].action = player::Action{};
  // Likewise the idle player still has a channel, the base clip, which is left out of the answer.
  ASSERT_TRUE(w.channel(0));
  EXPECT_EQ(channel::sim_shown(c.clips, w, 0), std::nullopt);

  EXPECT_EQ(channel::sim_shown(c.clips, w, 1), std::nullopt);
  w.poses.reset();
  w.players[0].action = t;
  EXPECT_EQ(channel::sim_shown(c.clips, w, 0), std::nullopt);
}

// ---- Applying ------------------------------------------------------------------------------------

TEST(ChannelApply, TheSameClipWithoutABlendOnlyClearsTheFadeAndSetsTheFrame) {
  const Clips c;
  kovo_render::animation::Animator a;
  a.play_with_mirror_and_heading(c.entry(kWalk).clip, true, false, true, 1.0f, 0.2f);
  ASSERT_TRUE(a.fade);
  // Values that apply must overwrite, chosen to differ from the frame of 4.5 and the speed of 0
  // expected below.
  a.time = 9.0f;
  a.speed = 1.0f;
  channel::apply(a, channel::Shown{{}, std::nullopt, c.entry(kWalk).clip, 4.5f, true}, 2.0f);
  EXPECT_EQ(a.clip, c.entry(kWalk).clip);
  EXPECT_FALSE(a.fade);
  EXPECT_EQ(a.fade_seconds, 0.2f);  // not restarted
  // The heading of 2 passed to apply is ignored while clip and mirror stay the same; it is taken
  // up when the clip restarts below.
  EXPECT_EQ(a.heading, 1.0f);
  EXPECT_EQ(a.time, 4.5f);
  // The time is set from the shown frame on each call, so the speed is 0 to keep the animator from
  // advancing by itself.
  EXPECT_EQ(a.speed, 0.0f);
  EXPECT_FALSE(a.looping);
  EXPECT_TRUE(a.in_place);

  // Another mirror restarts it.
  channel::apply(a, channel::Shown{{}, std::nullopt, c.entry(kWalk).clip, 4.5f, false}, 2.0f);
  EXPECT_FALSE(a.mirror);
  EXPECT_FALSE(a.fade);
  // A restart without a blend uses the shortest fade and then clears it, so the change is a cut.
  EXPECT_EQ(a.fade_seconds, kovo_render::animation::kMinFadeSeconds);
  EXPECT_EQ(a.heading, 2.0f);
}

TEST(ChannelApply, ABlendDrivesTheFadeFromItsPose) {
  const Clips c;
  kovo_render::animation::Animator a;
  a.play_with_mirror_and_heading(c.entry(kRamp).clip, true, false, false, 0.0f, 0.1f);
  // Starting a clip may leave a fade of its own; it is removed so that the fade checked below can
  // come only from apply.
  a.clear_fade();

  // A new clip fading in from the dribble.
  channel::Shown s{{}, channel::ShownBlend{c.entry(kDribble), 5.0f, 0.25f}, c.entry(kSpin).clip, 2.0f, false};
  channel::apply(a, s, 0.0f);
  EXPECT_EQ(a.clip, c.entry(kSpin).clip);
  // This is the largest finite float. With such a length, passing time does not move the fade
  // noticeably, and the progress is the one set by apply.
  EXPECT_EQ(a.fade_seconds, 3.4028235e38f);
  ASSERT_TRUE(a.fade);
  EXPECT_EQ(a.fade->clip, c.entry(kDribble).clip);
  // The mirror of the fading pose belongs to the dribble's entry, not to spin, which is not
  // mirrored.
  EXPECT_TRUE(a.fade->mirror);
  EXPECT_EQ(a.fade->time, 5.0f);
  EXPECT_FALSE(a.fade->looping);
  EXPECT_TRUE(a.fade->in_place);
  EXPECT_EQ(a.fade->progress, 0.25f);
  EXPECT_EQ(a.fade->speed, 0.0f);
  EXPECT_EQ(a.time, 2.0f);
  EXPECT_EQ(a.speed, 0.0f);

  // The same clip fading further only moves the progress; the fade's pose stays.
  a.fade->time = 7.0f;
  s.blend->progress = 0.5f;
  s.frame = 3.0f;
  channel::apply(a, s, 0.0f);
  EXPECT_EQ(a.fade->progress, 0.5f);
  EXPECT_EQ(a.fade->time, 7.0f);
  EXPECT_EQ(a.time, 3.0f);

  // A fade that ended meanwhile starts again; without a from pose the old clip fades out.
  a.clear_fade();
  s.blend->from.reset();
  channel::apply(a, s, 0.0f);
  ASSERT_TRUE(a.fade);
  // The animator was already playing spin, so without a starting pose spin fades out into itself.
  EXPECT_EQ(a.fade->clip, c.entry(kSpin).clip);
  EXPECT_EQ(a.fade->progress, 0.5f);

  // A finished blend is no fade.
  s.blend->progress = 1.0f;
  channel::apply(a, s, 0.0f);
  EXPECT_FALSE(a.fade);
  // A new clip whose blend is already finished is treated like one without a blend: a cut with the
  // shortest fade length, not the endless one.
  s.clip = c.entry(kWalk).clip;
  channel::apply(a, s, 0.0f);
  EXPECT_EQ(a.clip, c.entry(kWalk).clip);
  EXPECT_FALSE(a.fade);
  EXPECT_EQ(a.fade_seconds, kovo_render::animation::kMinFadeSeconds);
}

}  // namespace
}  // namespace shown_clips_test
