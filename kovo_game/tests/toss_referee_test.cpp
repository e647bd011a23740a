#include "kovo_game/match/court/toss_referee.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/vec.hpp"
#include "engine/draw/transform.hpp"
#include "engine/ecs/ecs.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/core/input.hpp"

#include <gtest/gtest.h>

namespace toss_referee_test {
namespace {

using kovo_game::referee::ClipTable;
using kovo_game::referee::Referee;
using kovo_sim::Toss;
using Quat = std::array<float, 4>;
namespace angle = kovo_sim::angle;

// A clip of `frames` frames whose root turns by `rotation` throughout and moves by `root(i)` (bank
// units) at frame i when given.
std::shared_ptr<const kovo_assets::clip::Clip> clip(
    std::size_t frames, Quat rotation = {0, 0, 0, 1},
    std::optional<std::array<float, 3>> stride = std::nullopt) {
  auto c = std::make_shared<kovo_assets::clip::Clip>();
  c->rotations.bones = {0};
  c->rotations.frames.assign(frames, std::vector<Quat>{rotation});
  c->index_bones();
  if (stride) {
    std::vector<std::array<float, 3>> track;
    for (std::size_t i = 0; i < frames; ++i) {
      const float k = static_cast<float>(i);
      track.push_back({(*stride)[0] * k, (*stride)[1] * k, (*stride)[2] * k});
    }
    c->root_track = std::move(track);
  }
  return c;
}

// The four clips without root motion; the toss has 30 frames.
ClipTable still_clips() { return {clip(40), clip(30), clip(20), clip(24)}; }

// A rotation about +y by `phi` after one that takes +y to +z: the image of +y lies at angle phi
// on the court plane (atan2(x, z) = phi).
Quat facing_plane(float phi) {
  const float h = std::sqrt(0.5f);
  return kovo_base::vec::multiply(Quat{0, std::sin(phi / 2), 0, std::cos(phi / 2)}, Quat{h, 0, 0, h});
}

Toss countdown_at(std::int32_t elapsed) { return {1, static_cast<std::uint16_t>(118 - elapsed)}; }

TEST(RefereeStep, CountdownCradlesThenTossesOnTheConsolesTimeline) {
  const ClipTable clips = still_clips();
  Referee r;
  std::uint64_t tick = 100;
  float cradle = 0.0f;
  for (std::int32_t e = 1; e <= 117; ++e) {
    r.step(tick++, countdown_at(e), clips);
    ASSERT_TRUE(r.active) << e;
    ASSERT_FALSE(r.leaving) << e;
    if (e == 1) {
      // Restarted at the start spot facing the centre, the cradle's first frame held.
      EXPECT_EQ(r.position, kovo_game::referee::kStartSpot);
      EXPECT_EQ(r.heading, static_cast<std::uint32_t>(angle::native_heading({-0.9f, 0, -3.0f}, {0, 0, 0})));
      EXPECT_EQ(r.target_heading, r.heading);
      EXPECT_EQ(r.hold, 7);
    }
    if (e < 60) {
      EXPECT_EQ(r.clip, 0) << e;
      if (e >= 9) cradle += 0.4f;  // seven ticks held (2..8), then 0.4 a tick
      EXPECT_EQ(r.frame, cradle) << e;
    } else {
      EXPECT_EQ(r.clip, 1) << e;
      if (e == 60) {
        EXPECT_EQ(r.hold, 7);
      }
      if (e <= 67) {
        EXPECT_EQ(r.frame, 0.0f) << e;
      }
    }
  }
  EXPECT_NEAR(cradle, 51 * 0.4f, 1e-4f);  // 51 cradle ticks, summed as he sums them
  EXPECT_EQ(r.frame, 6.0f);               // the ball goes up on the next tick
  EXPECT_EQ(r.hold, 0);
  EXPECT_EQ(r.position, kovo_game::referee::kStartSpot);
}

TEST(RefereeStep, LeavingFinishesTheTossThenRunsToTheExit) {
  const ClipTable clips = still_clips();
  Referee r;
  std::uint64_t tick = 0;
  for (std::int32_t e = 1; e <= 117; ++e) r.step(tick++, countdown_at(e), clips);

  const Toss tossed{2, 0};
  r.step(tick++, tossed, clips);
  EXPECT_TRUE(r.leaving);
  EXPECT_EQ(r.clip, 1);
  EXPECT_FLOAT_EQ(r.frame, 6.0f + 2.0f / 3.0f);
  EXPECT_TRUE(r.has_aim);
  EXPECT_EQ(r.aim, angle::native_heading(kovo_game::referee::kStartSpot, kovo_game::referee::kExit));

  // The toss plays on at 2/3 of a frame a tick to its last frame, 29.
  int ticks = 0;
  while (r.clip == 1 && ticks < 100) {
    r.step(tick++, tossed, clips);
    ++ticks;
  }
  EXPECT_EQ(ticks, 35);  // 34 more ticks to reach frame 29, one to switch
  EXPECT_EQ(r.clip, 2);  // the runoff clip, for one tick
  EXPECT_EQ(r.frame, 0.0f);
  EXPECT_EQ(r.hold, 7);
  const auto before_run = r.position;
  r.step(tick++, tossed, clips);
  EXPECT_EQ(r.clip, 3);
  EXPECT_EQ(r.position, before_run);  // no movement on the switch
  EXPECT_EQ(r.target_heading, static_cast<std::uint32_t>(r.aim));

  // Then a third of a foot a tick along the aim until within 0.75 ft of the exit.
  int run = 0;
  while (!r.arrived && run < 1000) {
    const auto p = r.position;
    r.step(tick++, tossed, clips);
    if (r.arrived) break;
    const auto v = kovo_sim::input::native_velocity_step(static_cast<std::uint32_t>(r.aim), 1.0f / 3.0f);
    EXPECT_EQ(r.position[0], p[0] + v[0]);
    EXPECT_EQ(r.position[2], p[2] + v[1]);
    ++run;
  }
  ASSERT_TRUE(r.arrived);
  EXPECT_GT(run, 140);  // 48.5 ft at 1/3 ft a tick
  EXPECT_LT(std::hypot(r.position[0], r.position[2] + 51.5f), 0.75f);
  EXPECT_FALSE(r.has_aim);

  // Arrived: the run clip plays in place.
  const auto there = r.position;
  const float frame = r.frame;
  r.step(tick++, tossed, clips);
  EXPECT_EQ(r.position, there);
  EXPECT_EQ(r.hold, 0);
  EXPECT_EQ(r.frame, frame + 1.0f);

  // A player takes the ball: he is off; a new countdown restarts him from there.
  r.step(tick++, Toss{0, 0}, clips);
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.position, there);
  r.step(tick++, countdown_at(1), clips);
  EXPECT_TRUE(r.active);
  EXPECT_FALSE(r.leaving);
  EXPECT_EQ(r.position, kovo_game::referee::kStartSpot);
}

TEST(RefereeStep, TurnsAtMostFortyEightUnitsATick) {
  struct Case {
    std::uint32_t heading, target, after;
  };
  const Case cases[] = {
      {100, 148, 148},  // 48 snaps
      {100, 149, 148},  // 49 turns by 48
      {100, 52, 52},    // -48 snaps
      {100, 51, 52},    // -49 turns back by 48
      {1000, 20, 24},   // across 0 the short way: +48
      {20, 1000, 996},  // and back: -48
      {0, 512, 48},     // half a turn goes left
      {0, 513, 976},    // past it, right
  };
  for (const Case& c : cases) {
    Referee r;
    r.active = true;
    r.hold = 3;
    r.heading = c.heading;
    r.target_heading = c.target;
    r.step(1, countdown_at(10), {});
    EXPECT_EQ(r.heading, c.after) << c.heading << " -> " << c.target;
    EXPECT_EQ(r.yaw, kovo_game::referee::yaw_of(c.after));
  }
}

TEST(RefereeStep, ReaimsTowardTheExitOnlyForSixUnitsOrMore) {
  const ClipTable clips = still_clips();
  const std::array<float, 3> at{10.0f, 0.0f, -20.0f};
  const std::int32_t h = angle::native_heading(at, kovo_game::referee::kExit);
  for (const std::int32_t off : {-6, -5, 0, 5, 6}) {
    Referee r;
    r.active = r.leaving = r.has_aim = true;
    r.clip = 3;
    r.position = at;
    r.aim = h + off;
    r.step(1, Toss{2, 0}, clips);
    EXPECT_EQ(r.aim, std::abs(off) >= 6 ? h : h + off) << off;
  }
}

TEST(RefereeStep, UnseenTossSameTickAndNoTossLeaveHimOff) {
  const ClipTable clips = still_clips();
  Referee r;
  r.step(5, Toss{2, 0}, clips);  // the ball is up without a countdown seen
  Referee expected;
  expected.stepped_tick = 5;
  EXPECT_EQ(r, expected);

  r.step(6, countdown_at(3), clips);
  const Referee once = r;
  r.step(6, countdown_at(4), clips);  // the same world tick again
  EXPECT_EQ(r, once);

  r.step(7, Toss{0, 0}, clips);
  EXPECT_FALSE(r.active);
  Referee off = once;
  off.stepped_tick = 7;
  off.active = false;
  EXPECT_EQ(r, off);
}

TEST(RefereeStep, MissingClipsNeverStopTheToss) {
  const ClipTable none{};
  Referee r;
  std::uint64_t tick = 0;
  for (std::int32_t e = 0; e <= 117; ++e) r.step(tick++, countdown_at(e), none);
  EXPECT_EQ(r.frame, 6.0f);
  const std::uint32_t heading = r.heading;
  r.step(tick++, Toss{2, 0}, none);  // the toss counts as ending at frame 0
  EXPECT_EQ(r.clip, 2);
  EXPECT_EQ(r.heading, heading);  // start keeps the heading without clips
  r.step(tick++, Toss{2, 0}, none);
  EXPECT_EQ(r.clip, 3);
  int run = 0;
  while (!r.arrived && run++ < 1000) r.step(tick++, Toss{2, 0}, none);
  EXPECT_TRUE(r.arrived);
}

TEST(RefereeStep, RootMotionIsTurnedByTheHeading) {
  // The cradle moves one bank unit along +x a frame.
  ClipTable clips = still_clips();
  clips[0] = clip(40, {0, 0, 0, 1}, std::array<float, 3>{1.0f, 0.0f, 0.0f});
  const float unit = kovo_assets::clip::kRootUnit;
  struct Case {
    std::uint32_t heading;
    float dx, dz;
  };
  // Heading 0 is no turn, 512 half a turn, 256 a quarter turn (+x to -z).
  for (const Case& c : {Case{0, 0.4f, 0.0f}, Case{512, -0.4f, 0.0f}, Case{256, 0.0f, -0.4f}}) {
    Referee r;
    r.active = true;
    r.heading = r.target_heading = c.heading;
    r.frame = 2.0f;
    r.step(1, countdown_at(20), clips);
    EXPECT_FLOAT_EQ(r.frame, 2.4f);
    EXPECT_NEAR(r.position[0], c.dx * unit, 1e-6f) << c.heading;
    EXPECT_NEAR(r.position[2], c.dz * unit, 1e-6f) << c.heading;
  }
}

TEST(RefereeHeadings, YawAndRotationOfAHeading) {
  EXPECT_EQ(kovo_game::referee::yaw_of(0), -angle::kPi);
  EXPECT_EQ(kovo_game::referee::yaw_of(512), 0.0f);
  EXPECT_LT(kovo_game::referee::yaw_of(1023), angle::kPi);
  const Quat none = kovo_game::referee::heading_rotation(0);  // the step sine's 0 is cos(pi / 2)
  EXPECT_NEAR(none[1], 0.0f, 1e-16f);
  EXPECT_EQ(none[3], 1.0f);
  const Quat half = kovo_game::referee::heading_rotation(512);  // the half angle is a quarter turn
  EXPECT_EQ(half[1], 1.0f);
  EXPECT_NEAR(half[3], 0.0f, 1e-7f);
  // Truncated toward zero and signed: a quarter turn left is -255, not 769.
  EXPECT_EQ(kovo_game::referee::heading_of_rotation(facing_plane(angle::kHalfPi)), 256);
  EXPECT_EQ(kovo_game::referee::heading_of_rotation(facing_plane(-angle::kHalfPi)), -255);
  EXPECT_EQ(kovo_game::referee::heading_of_rotation({0, 0, 0, 1}), 0);  // +y stays up: atan2(0, 0)
}

TEST(RefereeStart, TurnsToKeepTheRootFacingUnlessTheChangeIsSmall) {
  // The current clip's root keeps +y up (G = 0); the new clip's root points its +y at angle
  // phi, so H = -F.
  struct Case {
    float phi_units;  // F before rounding
    std::uint32_t heading, after;
  };
  const Case cases[] = {
      {22.2f, 0, 0},        // F = 22, H = -22: a change of 22 keeps the heading
      {23.2f, 0, 1001},     // H = -23: turned, the left half-turn kept (-23 AND 1023)
      {-22.6f, 0, 0},       // F = -22 (truncated toward zero), H = 22: 1002 keeps it too
      {-23.6f, 0, 23},      // H = 23: 1001 turns
      {256.0f, 0, 768},     // H = -256
      {-256.0f, 0, 255},    // F = -255, H = 255
      {30.0f, 1000, 1000},  // H = -30 lies 6 below 1000 (modulo 1024): kept
  };
  for (const Case& c : cases) {
    ClipTable clips = still_clips();
    clips[3] = clip(24, facing_plane(c.phi_units / angle::kStepsPerRadian));
    Referee r;
    r.clip = 2;
    r.frame = 5.0f;
    r.heading = c.heading;
    r.start(3, clips);
    EXPECT_EQ(r.heading, c.after) << c.phi_units;
    EXPECT_EQ(r.yaw, kovo_game::referee::yaw_of(c.after));
    EXPECT_EQ(r.clip, 3);
    EXPECT_EQ(r.frame, 0.0f);
    EXPECT_EQ(r.hold, 7);
  }
}

struct Scene {
  engine::World w;
  engine::Entity figure;
  Scene() {
    kovo_game::setup::GameClips clips;
    for (std::size_t i = 0; i < 4; ++i) {
      auto c = std::make_shared<kovo_assets::clip::Clip>(*clip(30));
      c->name = kovo_game::referee::kClipNames[i];
      clips.clips.insert(std::move(c));
    }
    w.insert_resource(std::move(clips));
    w.insert_resource(Referee{});
    figure = w.spawn(engine::Transform{}, engine::Visibility::Hidden, kovo_render::animation::Animator{},
                     kovo_game::referee::RefereeView{});
  }
};

TEST(RefereeSync, HiddenWhileOffThenPlacedAndPlayingHisFrame) {
  Scene s;
  kovo_game::referee::sync(s.w);
  EXPECT_EQ(*s.w.get<engine::Visibility>(s.figure), engine::Visibility::Hidden);
  EXPECT_FALSE(s.w.get<kovo_render::animation::Animator>(s.figure)->clip);

  Referee& r = s.w.resource<Referee>();
  r.active = true;
  r.position = {1.0f, 0.0f, -4.0f};
  r.heading = 512;
  r.yaw = kovo_game::referee::yaw_of(512);
  r.clip = 1;
  r.frame = 3.5f;
  kovo_game::referee::sync(s.w);
  EXPECT_EQ(*s.w.get<engine::Visibility>(s.figure), engine::Visibility::Inherited);
  const auto& t = *s.w.get<engine::Transform>(s.figure);
  EXPECT_EQ(t.translation, glm::vec3(1.0f, 0.0f, -4.0f));
  EXPECT_EQ(t.rotation.y, 1.0f);
  const auto& a = *s.w.get<kovo_render::animation::Animator>(s.figure);
  ASSERT_TRUE(a.clip);
  EXPECT_EQ(a.clip->name, "ref01_regcourt_toss");
  EXPECT_FALSE(a.looping);
  EXPECT_TRUE(a.in_place);
  EXPECT_EQ(a.time, 3.5f);
  EXPECT_EQ(a.speed, 0.0f);

  // The next clip fades in from the toss, whose clock stops too.
  r.clip = 2;
  r.frame = 0.0f;
  kovo_game::referee::sync(s.w);
  const auto& b = *s.w.get<kovo_render::animation::Animator>(s.figure);
  EXPECT_EQ(b.clip->name, "ref01_regcourt_runoff");
  ASSERT_TRUE(b.fade);
  EXPECT_EQ(b.fade->speed, 0.0f);
  EXPECT_EQ(b.fade->clip->name, "ref01_regcourt_toss");
}

TEST(RefereeSync, AMissingClipLeavesTheAnimatorAsItIs) {
  Scene s;
  s.w.resource<kovo_game::setup::GameClips>() = kovo_game::setup::GameClips{};
  Referee& r = s.w.resource<Referee>();
  r.active = true;
  r.frame = 9.0f;
  kovo_game::referee::sync(s.w);
  EXPECT_EQ(*s.w.get<engine::Visibility>(s.figure), engine::Visibility::Inherited);
  const auto& a = *s.w.get<kovo_render::animation::Animator>(s.figure);
  EXPECT_FALSE(a.clip);
  EXPECT_EQ(a.time, 0.0f);
  EXPECT_EQ(a.speed, 1.0f);
}

}  // namespace
}  // namespace toss_referee_test
