// The world check's native clocks of a running staged scene: every tick of a scene that blends
// from one clip into the next, loops and waits at its hold passes, and one change to a clock or to
// the sequence gives exactly the check it breaks.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kovo_sim/tests/brevanto_fixture.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace validate_staged_test {
namespace {

using brevanto::NativeClock;
using brevanto_fixture::playback;
using brevanto_fixture::track;

// The plan's tracks by index.
constexpr std::uint16_t kFirst = 0;   // role 0 from frame 0, the role's first clip
constexpr std::uint16_t kLoop = 1;    // role 1 from frame 0, a looping clip of 24 frames
constexpr std::uint16_t kPlain = 2;   // role 3 from frame 10, no native clip
constexpr std::uint16_t kLater = 3;   // role 3 from frame 25: a delayed start, no blend
constexpr std::uint16_t kBlend = 4;   // role 0 from frame 28: blends in from kFirst
constexpr std::uint16_t kFuture = 5;  // role 0 from frame 60: blends in from kBlend
// Role 4 plays a short first clip (track 6) until frame 50, then a track without one (7).

brevanto::Config config() {
  brevanto::Config c = brevanto_fixture::valid_config();
  brevanto::SequencePlan& p = c.plans[0];
  p.actors.clear();
  p.finishers.clear();
  p.ball_cues.clear();
  brevanto::ActorTrack first = track(0, 0, 1.0f, 2.0f);
  first.ticks = 40;
  first.native = playback(31, 256, true);
  brevanto::ActorTrack loop = track(1, 0, 3.0f, 2.0f);
  loop.native = playback(24, 300, true, true);
  brevanto::ActorTrack later = track(3, 25, -2.0f, 1.0f);
  later.native = playback(36, 256, false);
  later.native->record[10] = 128;  // starts half-way into its clip
  brevanto::ActorTrack blend = track(0, 28, 2.0f, 3.0f);
  blend.native = playback(40, 200, false);
  brevanto::ActorTrack future = track(0, 60, 4.0f, 3.0f);
  future.native = playback(48, 256, false);
  brevanto::ActorTrack short_clip = track(4, 0, -3.0f, 2.0f);
  short_clip.native = playback(12, 256, true);
  p.actors = {first,  loop,       track(3, 10, -1.0f, 0.0f), later, blend,
              future, short_clip, track(4, 50, -3.0f, 4.0f)};
  return c;
}

std::string message(const World& w) {
  const auto r = w.validate();
  return r ? std::string() : r.error().to_string();
}

// The scene started by player 3 (team 1: roles 0 to 2 are players 3 to 5, 3 to 5 players 0 to 2),
// before its first frame.
World started() {
  rules::Rules r;
  r.target = 21;
  World w(Hoop::native(), brevanto_fixture::six_players(), r, 1);
  w.staged_config = std::make_shared<const brevanto::Config>(config());
  w.restart = 0;
  w.ball.state = ball::Held{3};
  EXPECT_TRUE(w.request_staged(3));
  w.promote_staged();
  w.promote_staged();
  EXPECT_TRUE(w.staged.sequence);
  return w;
}

// The scene stepped until its frame is `frame`: role 0 blends from its first clip into the next
// (blend 3 at frame 31), role 1 loops and role 3 plays its delayed clip.
World at_frame(std::uint32_t frame) {
  World w = started();
  for (int k = 0; k < 500 && w.staged.sequence && w.staged.sequence->frame < frame; ++k) w.step_staged();
  EXPECT_TRUE(w.staged.sequence);
  return w;
}

NativeClock& clock(World& w, std::size_t role) { return *w.staged.sequence->clocks[role]; }

TEST(StagedClockCheck, EveryTickOfASceneWithBlendsLoopsAndAHoldPasses) {
  World w = started();
  ASSERT_TRUE(w.staged_config->validate());
  EXPECT_EQ(message(w), "");  // frame 0, no clock yet: nothing is due
  std::size_t blending = 0, resumed = 0, ticks = 0, left = 0;
  while (w.staged.sequence && ticks < 500) {
    w.step_staged();
    ++ticks;
    if (!w.staged.sequence) break;
    const brevanto::Sequence& s = *w.staged.sequence;
    ASSERT_EQ(message(w), "") << "frame " << s.frame << " freeze " << s.freeze;
    if (s.clocks[0] && s.clocks[0]->blend > 0) ++blending;
    if (s.resume) ++resumed;
    if (s.frame > 50 && !s.clocks[4]) ++left;
  }
  EXPECT_EQ(blending, 12u);  // two hand-overs of six ticks
  EXPECT_EQ(resumed, 1u);
  EXPECT_GT(left, 0u);  // role 4's plain track took its clock away
  EXPECT_GT(ticks, 100u);
}

TEST(StagedClockCheck, TheBaselineBlendsLoopsAndWaits) {
  World w = at_frame(31);
  const brevanto::Sequence& s = *w.staged.sequence;
  ASSERT_TRUE(s.clocks[0] && s.clocks[1] && s.clocks[3]);
  EXPECT_FALSE(s.clocks[2]);
  EXPECT_EQ(s.clocks[0]->blend, 3);
  EXPECT_EQ(s.clocks[0]->incoming_track, kBlend);
  EXPECT_EQ(s.clocks[0]->current_track, kFirst);
  EXPECT_EQ(s.clocks[1]->duration_counter, -1);
  EXPECT_EQ(s.clocks[3]->incoming_track, kLater);
  EXPECT_EQ(s.clocks[3]->manager_tick, 30u);
  EXPECT_EQ(message(w), "");
}

struct Case {
  const char* name;  // the whole message; empty: the world passes
  std::function<void(World&)> change;
};

TEST(StagedClockCheck, EachChangeNamesTheCheckItBreaks) {
  const std::string kInvalid = "invalid world field: ";
  const Case cases[] = {
      {"native clock missing processed role", [](World& w) { w.staged.sequence->clocks[1].reset(); }},
      {"native clock scalar domains", [](World& w) { clock(w, 0).blend = 7; }},
      {"native clocks disagree on manager tick", [](World& w) { clock(w, 1).manager_tick = 29; }},
      {"native clock role", [](World& w) { clock(w, 1).incoming_track = kFirst; }},
      {"native clock metadata", [](World& w) { clock(w, 3).current_track = kPlain; }},
      {"native clock blend policy", [](World& w) { clock(w, 0).active = false; }},
      {"native clock current source precedes incoming track",
       [](World& w) { clock(w, 0).current_track = kFuture; }},
      {"native clock current clip phase", [](World& w) { clock(w, 0).shown = 31.0f; }},
      {"", [](World& w) { clock(w, 0).shown = 30.0f; }},  // the first clip's last frame
      {"native clock current clip phase", [](World& w) { clock(w, 1).phase = 24.0f; }},
      {"", [](World& w) { clock(w, 1).phase = 23.75f; }},  // a loop wraps below its count
      {"native clock incoming clip phase", [](World& w) { clock(w, 1).next_phase = -0.0f; }},
      {"native clock incoming clip phase", [](World& w) { clock(w, 3).next_phase = 18.0f; }},
      {"", [](World& w) { clock(w, 3).next_phase = 17.0f; }},  // 35 x 128 / 256, truncated
      {"native clock incoming clip phase", [](World& w) { clock(w, 0).final_phase = 40.0f; }},
      {"native clock latest source track", [](World& w) { clock(w, 0).incoming_track = kFuture; }},
      {"native clock duration counter", [](World& w) { clock(w, 0).duration_counter = 4; }},
      {"native clock duration counter", [](World& w) { clock(w, 1).duration_counter = 10000; }},
      {"native clock duration counter", [](World& w) { clock(w, 1).active = false; }},
      {"native clock duration counter", [](World& w) { clock(w, 3).duration_counter = 15; }},
      {"", [](World& w) { clock(w, 3).duration_counter = 14; }},  // 20 ticks, 6 of them cut
      {"",
       [](World& w) {
         clock(w, 3).active = false;
         clock(w, 3).duration_counter = 15;
       }},
      {"native clock manager tick", [](World& w) { w.staged.sequence->frame = 29; }},
      {"native clock update order", [](World& w) { w.staged.sequence->frame = 32; }},
      {"native clock blend identity", [](World& w) { clock(w, 0).current_track = kBlend; }},
      // The sequence against its plan (91 frames to its end frame 90, hold at frame 40 for 30 ticks,
      // rerun 30..90).
      {"staged frame", [](World& w) { w.staged.sequence->frame = 91; }},
      {"staged freeze", [](World& w) { w.staged.sequence->freeze = 1; }},
      {"native resume lifecycle", [](World& w) { w.staged.sequence->resume = true; }},
      {"",
       [](World& w) {
         w.events = {event::BrevantoFrame{5, 90, false}};
       }},
      {"staged event plan",
       [](World& w) {
         w.events = {event::BrevantoFrame{5, 91, false}};
       }},
      {"staged event plan",
       [](World& w) {
         w.events = {event::BrevantoFrame{6, 0, false}};
       }},
      {"",
       [](World& w) {
         w.events = {event::StagedRerun{5, false, 30, 60, 100, 0}};
       }},
      {"staged replay event plan",
       [](World& w) {
         w.events = {event::StagedRerun{5, false, 31, 60, 100, 0}};
       }},
      {"staged replay event plan",
       [](World& w) {
         w.events = {event::StagedRerun{5, false, 30, 61, 100, 0}};
       }},
      {"staged replay event plan",
       [](World& w) {
         w.events = {event::StagedRerun{6, false, 30, 60, 100, 0}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w = at_frame(31);
    c.change(w);
    EXPECT_EQ(message(w), *c.name ? kInvalid + c.name : std::string());
  }
}

TEST(StagedClockCheck, TrackIndicesPastThePlanGiveBareMessages) {
  World w = at_frame(31);
  const auto tracks = static_cast<std::uint16_t>(w.staged_config->plans[0].actors.size());
  World incoming = w;
  clock(incoming, 0).incoming_track = tracks;
  EXPECT_EQ(message(incoming), "native clock track outside plan");
  World current = w;
  clock(current, 0).current_track = tracks;
  EXPECT_EQ(message(current), "native current clock track outside plan");
  clock(current, 0).current_track = kFuture;
  EXPECT_EQ(message(current), "invalid world field: native clock current source precedes incoming track");
}

TEST(StagedClockCheck, TheReferenceTickComesFromTheFrameWithoutClocks) {
  // Frame 0 and no clock: nothing is due yet. From frame 1 on the roles with clips started by the
  // frame before need their clocks.
  World w = started();
  w.staged.sequence->clocks = {};
  EXPECT_EQ(message(w), "");
  w.staged.sequence->frame = 1;
  EXPECT_EQ(message(w), "invalid world field: native clock missing processed role");
  // A role whose newest track has no clip needs none: role 3 between frames 10 and 24.
  World plain = at_frame(20);
  EXPECT_FALSE(plain.staged.sequence->clocks[3]);
  EXPECT_EQ(message(plain), "");
}

TEST(StagedClockCheck, TheFirstBrokenClockInRoleOrderIsNamed) {
  World w = at_frame(31);
  clock(w, 3).duration_counter = 15;
  clock(w, 1).next_phase = -0.0f;
  EXPECT_EQ(message(w), "invalid world field: native clock incoming clip phase");
}

TEST(StagedClockCheck, AWorldReadBackSkipsTheClocksUntilTheDiscDataIsBack) {
  World w = at_frame(31);
  clock(w, 0).final_phase = 40.0f;
  auto back = World::from_snapshot(w.to_snapshot());
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_TRUE(back->staged_config->plans.empty());
  back->staged_config = w.staged_config;
  EXPECT_EQ(message(*back), "invalid world field: native clock incoming clip phase");
}

}  // namespace
}  // namespace validate_staged_test
}  // namespace kovo_sim
