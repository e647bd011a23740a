// What happens when two players' bodies meet, once per tick after the rims and before the ball: a
// boxed-out player held behind his boxer, tricks and shoves that throw defenders, leaps that bump
// into them, overlapping bodies pushed apart (with counter steals, box-outs, screens, post-ups and
// drives), and airborne players held off the basket supports. Every draw is made in the order the
// phases run; peers compare them.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/contact.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

using angle::rating_points;
using body::player::Player;
using body::pose::WorldPose;
using body::trick::BoneCapsule;
using Capsules = std::span<const BoneCapsule>;

constexpr std::array<BoneCapsule, 4> kTrickSet{
    {{20, 21, 1.5f, 0.85f}, {20, 0, 1.5f, 1.0f}, {0, 8, 1.0f, 0.5f}, {0, 4, 1.0f, 0.5f}}};
constexpr std::array<BoneCapsule, 2> kLeapSet{{{20, 21, 3.0f, 1.0f}, {20, 0, 3.0f, 2.5f}}};

// The trick clips that never throw anyone.
constexpr std::array<std::uint16_t, 12> kNoThrowClips{202, 203, 222, 223, 234, 235,
                                                      236, 237, 270, 271, 688, 689};
// An empty clip counts as able to throw, so a trick showing nothing is not excused by this list.
bool no_throw(std::optional<std::uint16_t> clip) {
  return clip && std::find(kNoThrowClips.begin(), kNoThrowClips.end(), *clip) != kNoThrowClips.end();
}

constexpr std::uint16_t kClearout = 75;  // the trick id of the clear-out

// Box-out links and flags, as the stands keep them; busy hands beside them.
constexpr std::size_t kBoxing = 0, kBoxedBy = 1;
// These three index a player's body_flags, while kBoxing and kBoxedBy above index his box_out
// links. Mixing the two sets compiles without complaint, since all are plain sizes.
constexpr std::size_t kSeeker = 0, kBusy = 1, kHeld = 3;

// Reactions started here.
constexpr std::uint8_t kKnockedFront = 30, kKnockedBack = 35, kBoard = 35;
constexpr std::uint8_t kCountered = 26, kCounterFailed = 27, kTrickFall = 11;

constexpr std::uint16_t kComputerBit = 0x8000;  // the input of a computer-driven player

std::int32_t pts(const Player& p, std::size_t slot) { return rating_points(p.ratings[slot]); }

// A bearing from q to p in 1024ths (not reduced).
std::int32_t bearing(std::array<float, 2> q, std::array<float, 2> p) {
  // The result can be negative or above 1023, so callers mask it with 0x3FF after adding or
  // subtracting their own angles.
  return angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]);
}

// Distance on the floor plane: a position holds the two floor axes, and height is kept apart. A
// player high above another can therefore be at planar distance 0, which is why the knock and
// shove tests use spatial.
float planar(const Player& a, const Player& b) {
  return kovo_base::vec::planar_distance(a.position, b.position);
}
float spatial(const Player& a, const Player& b) {
  const float dx = a.position[0] - b.position[0];
  const float dz = a.position[1] - b.position[1];
  const float dh = a.height - b.height;
  return std::sqrt(dx * dx + dz * dz + dh * dh);
}

template <class T>
bool is_a(const Player& p) {
  return p.action.get_if<T>() != nullptr;
}
bool reacting(const Player& p) { return is_a<body::player::Stumbling>(p); }
bool diving(const Player& p) { return is_a<body::player::Dive>(p); }
bool airborne(const Player& p) { return p.height > 0.0f; }
bool on_floor(const Player& p) { return !airborne(p); }
bool stand_of(const Player& p, std::uint8_t kind) { return p.stand && p.stand->script == kind; }

// Moving: his speed is not 0 and his gait byte is set, or he is in the air and not idle. Locked:
// reacting or diving, or in a screen stand (49, 50, or 48 in its first 9 ticks).
bool moving(const Player& p) {
  return (p.speed != 0.0f && p.locomotion != 0) || (airborne(p) && !p.action.is_none());
}
bool locked(const Player& p) {
  return reacting(p) || diving(p) || stand_of(p, 49) || stand_of(p, 50) ||
         (stand_of(p, 48) && p.stand->run.tick < 9);
}
bool busy_hands(const Player& p) { return p.body_flags[kBusy] != 0; }
// The pointer reaches into the player's action, so it must be fetched again once anything has
// replaced that action. Callers here look it up anew after starting reactions.
const body::player::Trick* trick_of(const Player& p) { return p.action.get_if<body::player::Trick>(); }
bool in_trick_not_clearout(const Player& p) {
  const auto* t = trick_of(p);
  return t != nullptr && t->id.script != kClearout;
}
bool shooting_leaping_or_laying(const Player& p) {
  return is_a<body::player::Shooting>(p) || is_a<body::player::Dunking>(p) || is_a<body::player::Layup>(p);
}
bool block_jump(const Player& p) {
  const auto* j = p.action.get_if<body::player::Jumping>();
  return j != nullptr && j->block;
}
bool rebound_jump(const Player& p) { return is_a<body::player::ReboundJump>(p); }

// The counter stance of a stance whose counter is armed.
const body::counter::Stance* armed_counter(const Player& p) {
  // Both the counter flag and a stance are needed. The pointer lives inside the Stealing action
  // and dies when that action is replaced.
  const auto* s = p.action.get_if<body::player::Stealing>();
  return s != nullptr && s->counter && s->stance ? &*s->stance : nullptr;
}

// What a run shows: its flagged second slot, else its first.
bool second_shown(const body::trick::Run& run) { return run.span && run.span->blend && run.span->to_record; }
std::optional<std::uint16_t> shown_of(const body::trick::Run& run) {
  return second_shown(run) ? run.span->to_record : run.record;
}

// Splits a facing_offset into quarters centred on the axes. The xor turns it half way round and
// the 128 centres the sector: offset 0 (facing the other) gives (512 + 128) >> 8 = 2, 256 gives 3,
// 512 (back to him) gives 0 and 768 gives 1. The reaction tables below are indexed by this number.
std::uint32_t quadrant(std::uint32_t off) { return (((off ^ 512u) + 128u) >> 8) & 3u; }
// The same split in eighths: offset 0 gives (512 + 64) >> 7 = 4, and 512 gives 0. Octants 3 to 5
// together cover offsets 832 to 1023 and 0 to 191, which is the wide frontal arc.
std::uint32_t octant(std::uint32_t off) { return (((off ^ 512u) + 64u) >> 7) & 7u; }

// A facing from 1024ths: f x 2 pi / 1024 + pi, less 2 pi above pi.
float facing_of(std::uint32_t f) {
  // The half turn added here is why a player faces along minus sin and minus cos of his 1024ths
  // elsewhere in the code. For example f = 256 gives 1.5 pi, brought back to -0.5 pi, and f = 512
  // gives 0.
  float r = static_cast<float>(f & 0x3FFu) * angle::kTwoPi / 1024.0f + angle::kPi;
  if (r > angle::kPi) r -= angle::kTwoPi;
  return r;
}

// Every player's pose in a contacts step, taken once, on first use, as it stands then. Most
// questions are reaches, which read the root and the head: a pose is sampled and placed only as
// far as the bones asked for so far, the rest from the same recipe when a later question reads
// them. A slot is left unset until used (not zero-filled: 64 of them are 45 KB, and a match poses
// six).
class PoseCache {
 public:
  // The cache keeps a reference to the live world, so it must not outlive it. A pose holds the
  // moment of its first sampling: pushes made later in the step move the player but not his cached
  // bones.
  explicit PoseCache(const World& w) : world_(w) {}

  // Player i's pose with at least `bones` placed (see body::pose::Bones), none when he has none;
  // valid until the cache goes or the next call for him.
  const WorldPose* of(std::size_t i, body::pose::Bones bones = body::pose::kAllBones) {
    sample(i);
    if (!posed_[i]) return nullptr;
    Slot& slot = slots_[i];
    // Bones are a bit set, and placing is skipped when all the asked bits are already there.
    // Otherwise the union of old and new bits, with their parents, is placed again from the stored
    // recipe and not from the world, which may have moved on.
    if ((placed_[i] & bones) != bones) {
      // The bones placed before come out the same again: a bone is sampled and placed alike in
      // every set, and a recipe that samples once samples again.
      const body::pose::Poses& poses = *world_.poses;
      placed_[i] = poses.with_parents(placed_[i] | bones);
      if (!poses.pose_into(slot.pose, slot.sample.recipe, slot.sample.scales, slot.sample.at, placed_[i]))
        throw kovo_base::Panic("a sampled recipe no longer samples");
    }
    return &slot.pose;
  }
  // Takes down what player i's pose is sampled from as he stands now, unless that was done before:
  // `of` places his pose from it whenever it is asked for.
  void sample(std::size_t i) {
    world_.check_player(i);
    // The arrays are indexed without further checks, so an index past 63 must stop here.
    if (i >= slots_.size())
      throw kovo_base::Panic(fmt::format("player index {} out of range (64 players)", i));
    if (sampled_[i]) return;
    // Marked before the world is asked, so a player who has no pose is asked once and then
    // remembered as having none. He still counts in samples.
    sampled_[i] = true;
    ++samples_;
    if (auto s = world_.actor_sampled(i)) {
      std::construct_at(&slots_[i].sample, *s);
      posed_[i] = true;
    }
  }
  [[nodiscard]] bool sampled(std::size_t i) const { return i < sampled_.size() && sampled_[i]; }
  // The players whose poses were sampled.
  [[nodiscard]] std::size_t samples() const { return samples_; }

 private:
  struct Slot {
    // The empty constructor leaves both unions unset, which keeps the array of 64 cheap to create.
    // Whether a slot may be read is told by sampled_ and posed_ alone.
    Slot() {}
    union {
      body::pose::Sampled sample;
    };
    union {
      WorldPose pose;
    };
  };
  // The unions never run a destructor for what they hold, so both types must need none.
  static_assert(std::is_trivially_destructible_v<WorldPose> &&
                std::is_trivially_destructible_v<body::pose::Sampled>);

  const World& world_;
  std::array<Slot, 64> slots_;
  std::array<bool, 64> sampled_{};
  std::array<bool, 64> posed_{};
  std::array<body::pose::Bones, 64> placed_{};
  std::size_t samples_ = 0;
};

// Whether the bodies of a and b touch: the capsules on a's pose against b's body, or without
// either pose planar distance 3.5 ft.
bool touch(const World& w, PoseCache& poses, std::size_t a, std::size_t b, Capsules capsules) {
  // Both poses are asked for before either is tested, so both players are sampled even if one of
  // them turns out to have no pose.
  const WorldPose* pa = poses.of(a);
  const WorldPose* pb = poses.of(b);
  if (pa && pb) return body::trick::capsules_touch(capsules, *pa, *pb);
  return planar(w.players[a], w.players[b]) <= 3.5f;
}

// The clip a player shows (his channel, else his base clip).
std::uint16_t shown_clip(const World& w, std::size_t i) {
  const auto c = w.channel(i);
  return c && c->clip ? *c->clip : w.channel_row(i);
}

// A player showing a clip of his own held move: his stand shows its flagged second slot.
bool shows_held_clip(const Player& p) { return p.stand && second_shown(p.stand->run); }

// Starts the reaction and runs one tick of it at once, so code after the call sees the player
// already reacting. Later pairs in the same phase then skip him through their reacting tests.
void react_now(World& w, std::size_t i, std::uint8_t kind, std::uint8_t mirrored = 0) {
  w.begin_reaction_by(i, kind, mirrored);
  w.reaction_tick(i);
}

// --- The shove ---

bool shove(World& w, PoseCache& poses, std::size_t a, std::size_t b, Capsules capsules) {
  // Returns true only when the shove landed, which callers use to clear their one-shot flag. All
  // refusals come before the first draw, so a refused shove leaves the generator untouched.
  const Player& pa = w.players[a];
  const Player& pb = w.players[b];
  if (pa.team == pb.team || !(spatial(pa, pb) <= 6.0f) || reacting(pb) || diving(pb)) return false;
  // At most six capsules are used, and the min keeps first() within the span when the caller
  // passes fewer.
  if (!touch(w, poses, a, b, capsules.first(std::min<std::size_t>(capsules.size(), 6)))) return false;
  if (!w.faces_within(a, b, 128)) return false;

  const std::uint32_t r1 = w.generator.next_u32();
  const std::int32_t f = pts(pb, 8);
  const std::uint16_t clip = shown_clip(w, b);
  const bool braced = clip == 650 || clip == 651 || clip == 652;
  // A braced target makes it a plain comparison of the two players' slot 8 points; otherwise the
  // shover's side is a number from 0 to 99. r1 is drawn in both cases, so the number of draws does
  // not depend on the clip. With f = 70, a roll of 85 gives kind 6 and a roll of 40 gives one of
  // the light kinds.
  const std::int32_t roll = braced ? pts(pa, 8) : static_cast<std::int32_t>(r1 % 100);
  const std::uint32_t r2 = w.generator.next_u32();
  constexpr std::array<std::uint8_t, 4> kLight{28, 29, 30, 31};
  const std::uint8_t kind = f < roll ? 6 : kLight[r2 & 3u];
  react_now(w, b, kind);
  w.face(b, 120);
  // screen_kind is read after the reaction has begun, so it sees the target as the shove left him.
  w.post_contact(a, w.screen_kind(b));
  return true;
}

// --- Phase 1: box-out hold ---

void hold_box_outs(World& w) {
  // Moves the boxed player s toward a spot set by his boxer's facing. No draws are made and no
  // poses are used, so this phase can run first without disturbing the order of either.
  for (std::size_t s = 0; s < w.players.size(); ++s) {
    const auto link = w.players[s].box_out[kBoxedBy];
    if (!link || *link >= w.players.size()) continue;
    const std::size_t p = *link;
    const Player& ps = w.players[s];
    const Player& pp = w.players[p];
    // The link must hold from both ends: s is flagged as held, p as seeker, and p's own link names
    // s. A link left over on one side moves nobody.
    if (ps.body_flags[kHeld] == 0 || pp.body_flags[kSeeker] == 0 || pp.box_out[kBoxing] != s) continue;
    if (shows_held_clip(ps) || shows_held_clip(pp)) continue;

    const std::uint16_t clip_p = shown_clip(w, p);
    const std::uint16_t clip_s = shown_clip(w, s);
    // Offset is the angle from the boxer's facing and k the gap: 512 is straight behind him at
    // 2.15. Boxer clips 60 and 61 put the spot 112.5 degrees to either side, and boxed clips 58
    // and 59 put it 22.5 degrees off straight behind and closer in. The boxer's clip is tested
    // first and wins.
    std::int32_t offset = 512;
    float k = 2.15f;
    if (clip_p == 60 || clip_p == 61) {
      offset = clip_p == 60 ? 320 : -320;
      k = 2.5f;
    } else if (clip_s == 58 || clip_s == 59) {
      offset = clip_s == 58 ? 448 : 576;
      k = 1.5f;
    }
    const auto fp = static_cast<std::uint16_t>(angle::steps_of_facing_wrapped(pp.facing));
    // The mask also folds negative sums: offset -320 with a facing of 100 gives -220, which
    // becomes 804.
    const auto theta = static_cast<std::uint32_t>(offset + fp) & 0x3FFu;
    // The gap grows with the boxed player's own scale, not the boxer's.
    const float wk = World::scales_of(ps)[0] * k;
    const std::array<float, 2> spot{pp.position[0] - wk * angle::sin1024(theta),
                                    pp.position[1] - wk * angle::cos1024(theta)};
    const float dx = spot[0] - ps.position[0];
    const float dz = spot[1] - ps.position[1];
    const float d = std::sqrt(dx * dx + dz * dz);
    Player& mover = w.players[s];
    // Within 0.4 he lands exactly on the spot; farther off he takes a step of 0.4 toward it. From
    // 1.0 away, with the boxer still, that is 0.4, 0.4 and then the last 0.2. The branch also
    // keeps the division below away from d = 0.
    if (d <= 0.4f) {
      mover.position = spot;
    } else {
      mover.position = {mover.position[0] + dx / d * 0.4f, mover.position[1] + dz / d * 0.4f};
    }
  }
}

// --- Phase 2: tricks and reactions ---

void trick_throw(World& w, PoseCache& poses, std::size_t v, std::size_t l) {
  // The caller must have checked that v is in a trick with knock set, because trick_of(pv) is read
  // without a test below. Returns that do not call disarm leave the knock set, so the trick can
  // still catch this or another player later.
  const Player& pv = w.players[v];
  const Player& pl = w.players[l];
  if (pl.team == pv.team || !(spatial(pv, pl) <= 6.0f) || reacting(pl) || diving(pl)) return;
  // The knock stays set here; counter_steal in the bodies phase may then settle the meeting.
  if (armed_counter(pl) != nullptr && w.faces_within(l, v, 192)) return;  // the counter decides
  if (w.ball.holder() == l) return;
  if (!touch(w, poses, v, l, kTrickSet)) return;

  const body::trick::Play& play = trick_of(pv)->play;
  const std::optional<std::uint16_t> clip = shown_of(play.run);
  // Looks the trick up through the world each time, as the pointers used for reading are const.
  auto disarm = [&] { w.players[v].action.get_if<body::player::Trick>()->play.knock = false; };
  // This comes after the touch test, so a clip that never throws loses its knock only once it has
  // met somebody.
  if (no_throw(clip)) return disarm();
  if (!w.faces_within(v, l, 192)) return;

  constexpr std::array<std::array<std::int32_t, 2>, 5> kChance{
      {{25, 45}, {30, 55}, {35, 65}, {40, 75}, {45, 85}}};
  // Levels above 4 share the last row of the table.
  const std::size_t c = std::min<std::size_t>(trick_of(pv)->id.level, 4);
  const auto [low, high] = kChance[c];
  // The points move the chance from low at 0 to high at 99, in whole numbers. Level 2 with 50
  // points gives 35 + 50 * 30 / 99 = 35 + 15 = 50, and the bonus below can raise that to 60.
  std::int32_t chance = low + pts(pv, 6) * (high - low) / 99;
  const bool computer = v < w.last_inputs.size() && (w.last_inputs[v].buttons & kComputerBit) != 0;
  if (!computer && w.rules.setup_byte == 0) chance += 10;

  const std::uint32_t r1 = w.generator.next_u32();
  // The quarter is measured from the victim, so 2 means the trickster stands in front of him and 0
  // behind him.
  const std::uint32_t q = quadrant(w.facing_offset(l, v));
  // A roll equal to the chance is still a fall: with a chance of 60, rolls 0 to 60 fall and 61 to
  // 99 only stumble.
  const bool stumble = static_cast<std::int32_t>(r1 % 100) > chance;
  static constexpr std::array<std::array<std::uint8_t, 5>, 4> kStumbles{
      {{4, 18, 19}, {7, 25}, {12, 13, 5}, {8, 24}}};
  // Rows of the table shorter than five are padded with 0, and 0 is itself a reaction kind in
  // kFalls. The counts keep the pick inside the real entries and must change together with the
  // rows.
  static constexpr std::array<std::uint8_t, 4> kStumbleCounts{3, 2, 3, 2};
  static constexpr std::array<std::array<std::uint8_t, 5>, 4> kFalls{
      {{0, 1, 2, 3}, {21, 23, 9}, {14, 15, 16, 17, 6}, {20, 22, 10}}};
  static constexpr std::array<std::uint8_t, 4> kFallCounts{4, 3, 5, 3};
  // Drawn before the branch, so a stumble and a fall use the same number of draws up to this
  // point.
  const std::uint32_t r2 = w.generator.next_u32();
  if (stumble) {
    react_now(w, l, kStumbles[q][r2 % kStumbleCounts[q]]);
  } else {
    std::uint8_t kind = kFalls[q][r2 % kFallCounts[q]];
    // These clips replace the picked kind when the victim is met from the front. The draw has been
    // spent already, so the replacement does not shift later ones.
    if (q == 2 && clip && ((*clip >= 262 && *clip <= 265) || *clip == 188 || *clip == 189)) kind = kTrickFall;
    react_now(w, l, kind);
    w.face(v, 120);
    // Fetched again for writing after the victim's reaction; the trick keeps whom it put down. The
    // victim's index fits a byte because step_contacts admits at most 64 players.
    auto& p = w.players[v].action.get_if<body::player::Trick>()->play;
    p.landed = true;
    p.victim = static_cast<std::uint8_t>(l);
  }
  disarm();
}

// Goes through ordered pairs, so each of two players gets his turn as the one acting. Actions are
// read afresh for each pair because an earlier pair may have knocked the actor or used up his
// flag.
void trick_contacts(World& w, PoseCache& poses) {
  constexpr std::array<BoneCapsule, 6> kArmSet{{{12, 13, 0.3f, 0.0f},
                                                {13, 14, 0.3f, 0.0f},
                                                {14, 15, 0.3f, 1.0f},
                                                {16, 17, 0.3f, 0.0f},
                                                {17, 18, 0.3f, 0.0f},
                                                {18, 19, 0.2f, 1.0f}}};
  const std::size_t n = w.players.size();
  for (std::size_t v = 0; v < n; ++v) {
    for (std::size_t l = 0; l < n; ++l) {
      if (l == v) continue;
      // Testing knock inside the inner loop ends the search once a victim is found: a landed throw
      // or shove clears it, and the remaining players are passed over.
      if (const auto* t = trick_of(w.players[v]); t != nullptr && t->play.knock) {
        if (t->id.script == kClearout) {
          if (shove(w, poses, v, l, kArmSet))
            w.players[v].action.get_if<body::player::Trick>()->play.knock = false;
        } else {
          trick_throw(w, poses, v, l);
        }
      }
      const auto* s = w.players[v].action.get_if<body::player::Stumbling>();
      // A stumbling player can carry a shove of his own into an opponent. The flag is cleared on
      // the first that lands, so he does not shove the next one too.
      if (s != nullptr && s->reaction && s->reaction->shove && shove(w, poses, v, l, kArmSet)) {
        w.players[v].action.get_if<body::player::Stumbling>()->reaction->shove = false;
      }
    }
  }
}

// --- Phase 3: leaps into defenders ---

// The ball knocked out of a leaper's hands.
void fumble(World& w, std::size_t l) {
  const std::uint32_t r = w.generator.next_u32();
  const auto f = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(w.players[l].facing));
  // Scatters the ball around the leaper's facing: r % 200 is 0 to 199, so the direction runs from
  // 100 steps above to 99 below, about 35 degrees either way.
  const auto d = static_cast<std::uint32_t>(f - static_cast<std::int32_t>(r % 200) + 100) & 0x3FFu;
  constexpr float kTick = 0.016666668f;
  // 0.35 per tick divided by the tick length gives a level speed of about 21 per second. The minus
  // signs turn the 1024ths into the forward direction.
  const std::array<float, 3> v{-0.35f * angle::sin1024(d) / kTick, 7.4999995f,
                               -0.35f * angle::cos1024(d) / kTick};
  // The spin takes a second draw, which must stay after the one for direction.
  const float spin = ball::knock_spin(w.generator.next_u32());
  w.ball.knock_loose(v, {0.0f, 1.0f, 0.0f}, spin);
}

// The caller guarantees that l has a Dunking action, since dunk is read without a test. A defender
// in the air leads to a contest that either may lose; one on the floor can only be bumped, by a
// ball carrier who is not rising.
void leap_knock(World& w, PoseCache& poses, std::size_t l, std::size_t m) {
  Player& pl = w.players[l];
  const Player& pm = w.players[m];
  const auto* dunk = pl.action.get_if<body::player::Dunking>();
  const bool has_row = body::timing::has_move_row(dunk->row);
  if (has_row) {
    const auto* row = body::timing::move_row(dunk->row);
    std::optional<std::uint16_t> end;
    if (w.steps) end = body::leap::leap_end(*w.steps, dunk->row);
    // A leap with a move row knocks only up to its end tick. Without the step tables there is no
    // end to compare with, and nothing is knocked.
    if (row == nullptr || !row->leaps() || !end || *end < dunk->tick) return;
  }
  // The mask has eight bits, so defenders are told apart by index modulo 8. A set bit means the
  // meeting with m has been settled and is not tried again while the mask stands.
  const auto bit = static_cast<std::uint8_t>(1u << (m % 8));
  if ((pl.flight.knock_mask & bit) != 0 || on_floor(pl) || reacting(pm) || diving(pm) || rebound_jump(pm))
    return;
  const auto* other = pm.action.get_if<body::player::Dunking>();
  const bool both_rows = has_row && (other == nullptr || body::timing::has_move_row(other->row));
  if (!both_rows && !(w.ball.holder() && w.brevanto_ball() == 0)) return;
  // The pose test comes last, so it samples bones only for pairs that passed everything cheaper.
  if (!(spatial(pl, pm) <= 6.0f) || !touch(w, poses, l, m, kLeapSet)) return;

  // Remembered before any reaction starts, since the answer is needed after both players may have
  // been knocked.
  const bool held_by_l = w.ball.holder() == l;
  if (airborne(pm)) {
    // The zero test guards the division on the next step, and the two must be within 2.0 of each
    // other in height.
    if (pl.flight.leap_frames == 0 || !(std::fabs(pl.height - pm.height) <= 2.0f)) return;
    // The first tenth of a leap knocks nobody: of 30 frames, contact counts from the third elapsed
    // one.
    if (!(static_cast<float>(pl.flight.leap_elapsed) / static_cast<float>(pl.flight.leap_frames) >= 0.1f))
      return;
    // 256 is a quarter turn, so neither may have the other behind him.
    if (w.backdown_bump(m, l) > 256 || w.backdown_bump(l, m) > 256) return;
    const auto doubled = [](const Player& p) { return std::min(2 * pts(p, 8), 198); };
    std::int32_t attack = pts(pl, 2) + pl.weight + doubled(pl);
    // A leaper who is level or falling hits harder, and earlier knocks in the flight tire him. An
    // attack of 400 becomes 480 when falling, then 432 after one knock or 384 after two or more.
    if (!(pl.flight.velocity[1] > 0.0f)) attack = attack * 6 / 5;
    if (pl.flight.knocks == 1) attack = attack * 9 / 10;
    if (pl.flight.knocks >= 2) attack = attack * 4 / 5;
    const std::int32_t defence = pts(pm, 4) + pm.weight + doubled(pm);
    // No value means nobody is knocked. Any value knocks the weaker side, and true knocks the
    // stronger as well. The two flags are first set as if the attack were stronger and swapped if
    // the defence is; equal totals leave the defender as the weaker.
    const std::optional<bool> odds = body::trick::knock_odds(w.generator, std::abs(attack - defence));
    bool m_knocked = odds.has_value();
    bool l_knocked = odds.value_or(false);
    if (attack < defence) std::swap(m_knocked, l_knocked);
    if (w.brevanto_ball() != 0) l_knocked = false;
    // Set even when nobody was knocked, so the odds are not drawn again for this pair on the next
    // tick.
    w.players[l].flight.knock_mask |= bit;
    // Counts defenders knocked, not meetings, and feeds the reductions of attack above.
    w.players[l].flight.knocks = static_cast<std::uint8_t>(w.players[l].flight.knocks + (m_knocked ? 1 : 0));
    if (m_knocked) w.knock_contact(m, l);
    if (l_knocked) {
      w.face(l, 120);
      w.knock_contact(l, m);
      // The ball comes loose after both knocks, so its two draws follow any the reactions make.
      if (held_by_l) fumble(w, l);
    }
    return;
  }
  // The defender must face the leaper within 200 steps, about 70 degrees, and have strictly fewer
  // slot 8 points. Equal points bump nobody.
  if (!held_by_l || w.backdown_bump(m, l) > 200 || pl.flight.velocity[1] > 0.0f || !(pts(pm, 8) < pts(pl, 8)))
    return;
  static constexpr std::array<std::array<std::uint8_t, 3>, 4> kBumps{
      {{36}, {37, 38}, {39, 40, 41}, {42, 43}}};
  static constexpr std::array<std::uint8_t, 4> kCounts{1, 2, 3, 2};
  const std::uint32_t q = quadrant(w.facing_offset(m, l));
  const std::uint32_t r = w.generator.next_u32();
  react_now(w, m, kBumps[q][r % kCounts[q]]);
  w.players[l].flight.knock_mask |= bit;
}

// Tries the knock and then the shove for each opponent. The action is tested again for each pair
// because a lost contest replaces the leaper's own action with a reaction.
void leap_contacts(World& w, PoseCache& poses) {
  constexpr std::array<BoneCapsule, 6> kLeapShoveSet{{{20, 21, 3.0f, 0.85f},
                                                      {20, 0, 3.0f, 1.0f},
                                                      {0, 8, 1.0f, 0.5f},
                                                      {0, 4, 1.0f, 0.5f},
                                                      {12, 15, 2.3f, 1.0f},
                                                      {16, 19, 2.3f, 1.0f}}};
  const std::size_t n = w.players.size();
  for (std::size_t l = 0; l < n; ++l) {
    for (std::size_t m = 0; m < n; ++m) {
      if (l == m || !w.players[l].flight.leap_contact || w.players[m].team == w.players[l].team) continue;
      if (!is_a<body::player::Dunking>(w.players[l])) continue;
      leap_knock(w, poses, l, m);
      // By now the knock may have set m reacting, in which case shove refuses him and the flag
      // stays for another opponent.
      if (w.players[l].flight.leap_shove && shove(w, poses, l, m, kLeapShoveSet))
        w.players[l].flight.leap_shove = false;
    }
  }
}

// --- Phase 4: bodies ---

struct Shares {
  // The parts of the overlap that P and Q each give way. Each case below adds up to 1, so full
  // shares part the pair exactly, before the cap on a tick's move.
  float p = 0.0f;
  float q = 0.0f;
};

// The numbered steps run from weakest to strongest: a later one that applies overwrites the share
// chosen before it. Moving a step changes who wins when two apply.
Shares push_shares(const World& w, std::size_t P, std::size_t Q, bool mates) {
  const Player& pp = w.players[P];
  const Player& pq = w.players[Q];
  const bool p_moving = moving(pp);
  const bool q_moving = moving(pq);
  // 1. By mass; two rebound jumpers in the air by their jumping too.
  float mp = static_cast<float>(pp.weight);
  float mq = static_cast<float>(pq.weight);
  if (rebound_jump(pp) && rebound_jump(pq) && airborne(pp) && airborne(pq)) {
    // Slot 3 is rounded to whole points and added to the weight, and the higher jumper gets 50
    // more. Equal heights favour P.
    mp = kovo_base::round_half_away(pp.ratings[3] * 99.0f) + mp;
    mq = kovo_base::round_half_away(pq.ratings[3] * 99.0f) + mq;
    if (pp.height >= pq.height) {
      mp += 50.0f;
    } else {
      mq += 50.0f;
    }
  }
  // Each share uses the other's mass, so the heavier moves less: weights of 200 for P and 250 for
  // Q give P 250 / 450 = 0.56 and Q 0.44.
  const Shares proportional{mq / (mp + mq), mp / (mp + mq)};
  const bool toss = w.toss.state != 0;
  // During a toss, or against an opponent who stands still, mass does not matter and P gives way
  // in full.
  const Shares allowed = !toss && (mates || q_moving) ? proportional : Shares{1.0f, 0.0f};
  // 2. Tricks.
  Shares s = allowed;
  // The one doing the trick keeps his place and the other is moved. When both are in tricks the
  // share from step 1 stands.
  if (in_trick_not_clearout(pq)) s = in_trick_not_clearout(pp) ? allowed : Shares{1.0f, 0.0f};
  if (in_trick_not_clearout(pp) && !in_trick_not_clearout(pq)) s = {0.0f, 1.0f};
  // 3. Who moves into whom.
  if (on_floor(pp) && on_floor(pq) && !busy_hands(pp) && !busy_hands(pq)) {
    // Here the one who moves gives way to the one who stands. If both or neither move, the earlier
    // share is kept.
    if (p_moving && !q_moving) s = {1.0f, 0.0f};
    if (q_moving && !p_moving) s = {0.0f, 1.0f};
  }
  // 4. Locked players stand firm.
  if (locked(pp) && !locked(pq)) s = {0.0f, 1.0f};
  if (locked(pq) && !locked(pp)) s = {1.0f, 0.0f};
  // 5. The receiver of a released pass.
  if (std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass) {
    // The receiver keeps his spot and the other player takes the whole push.
    if (w.ball.pass->receiver == P) s = {0.0f, 1.0f};
    if (w.ball.pass->receiver == Q) s = {1.0f, 0.0f};
  }
  // 6. Busy hands standing still.
  if (busy_hands(pq) && !q_moving) s = {1.0f, 0.0f};
  // 7. Rebound jumps.
  const bool p_offence = pp.team == w.possession;
  if (rebound_jump(pp) && airborne(pp) && on_floor(pq)) {
    // The jumper holds and Q gives way, except when Q is a standing team-mate and their side has
    // possession; then the jumper is moved instead.
    s = !mates || q_moving || !p_offence ? Shares{0.0f, 1.0f} : Shares{1.0f, 0.0f};
  } else if (rebound_jump(pq) && airborne(pq) && on_floor(pp)) {
    // The mirror case, with P on the floor. A moving P gives way; a standing one holds against an
    // opponent, while against a team-mate he holds only if their side has possession.
    if (!mates) s = p_moving ? Shares{1.0f, 0.0f} : Shares{0.0f, 1.0f};
    if (mates) s = p_moving || !p_offence ? Shares{1.0f, 0.0f} : Shares{0.0f, 1.0f};
  }
  // 8. Block jumps.
  if (block_jump(pq) && airborne(pq) && on_floor(pp)) {
    // The blocker holds against a player who moves, but is the one pushed off a player who stands.
    s = p_moving ? Shares{1.0f, 0.0f} : Shares{0.0f, 1.0f};
  } else if (block_jump(pp) && airborne(pp) && on_floor(pq)) {
    s = q_moving ? Shares{0.0f, 1.0f} : Shares{1.0f, 0.0f};
  }
  // 9. Shooters, leapers and lay-ups hold their line.
  if (shooting_leaping_or_laying(pq)) {
    // This comes last and overrides all the steps above. Q is tested first, so when both qualify P
    // gives way.
    s = {1.0f, 0.0f};
  } else if (shooting_leaping_or_laying(pp)) {
    s = {0.0f, 1.0f};
  }
  return s;
}

// The push apart along n (unit, P toward Q), with the carry past the basket supports stopped.
void apply_move(Player& p, std::array<float, 2> n, float m) {
  const std::array<float, 2> from = p.position;
  p.position = {from[0] + m * n[0], from[1] + m * n[1]};
  const bool stopped = airborne(p) || block_jump(p) || rebound_jump(p);
  // Applies to a push that carries a jumper across 38 from the inside near the middle of the end
  // line. From 37.8 a push of 0.4 would end at 38.2, and he is set to 37.9 instead. A player
  // already past 38 is left alone.
  if (stopped && std::fabs(from[0]) < 38.0f && std::fabs(p.position[0]) > 38.0f &&
      std::fabs(p.position[1]) < 4.4f) {
    p.position[0] = p.position[0] > 0.0f ? 37.9f : -37.9f;
  }
}

// Counter steal by P of trickster Q; true when it was tried (the pair ends).
bool counter_steal(World& w, std::size_t P, std::size_t Q) {
  // Stances above 1 are refused. A successful counter gives P a stance with script 2 or 3, so it
  // cannot set off another one.
  const Player& pp = w.players[P];
  const Player& pq = w.players[Q];
  const auto* stance = armed_counter(pp);
  const auto* t = trick_of(pq);
  if (stance == nullptr || stance->script > 1 || t == nullptr || t->id.script == kClearout ||
      second_shown(t->play.run))
    return false;
  if (w.ball.holder() != Q || !w.faces_within(P, Q, 192)) return false;

  bool success = true;
  // In this lesson the counter succeeds without a draw.
  if (!(w.lesson.on && w.lesson.kind == 10)) {
    const std::int32_t d = std::clamp(pts(pp, 5) - pts(pq, 6), -50, 50);
    // The rating gap of -50 to 50 becomes 0 to 80, and the 20 added below makes it 20 to 100. Even
    // ratings give 40 + 20 = 60, so rolls 0 to 60 succeed; a gap of 50 or more cannot fail.
    const auto threshold = kovo_base::sat_cast<std::int32_t>(static_cast<float>(d + 50) * 0.8f);
    success = static_cast<std::int32_t>(w.generator.next_u32() % 100) <= threshold + 20;
  }
  if (!success) {
    react_now(w, P, kCounterFailed);
    // P is already reacting to the failed counter, and clearing the knock keeps the same trick
    // from throwing anybody afterwards.
    if (auto* trick = w.players[Q].action.get_if<body::player::Trick>()) trick->play.knock = false;
    return true;
  }
  // Copied while t still points at Q's trick, because the reaction started next may replace it.
  const std::optional<std::uint16_t> first = t->play.run.record;
  // The draws thrown away between the steps below still advance the shared generator. Removing or
  // moving one would change the results of the draws after it.
  w.react(Q, kCountered);
  (void)w.generator.next_u32();
  w.face(Q, 120);
  (void)w.generator.next_u32();
  w.take_ball(P);
  (void)w.generator.next_u32();
  w.face(P, 120);
  // Script 3 answers a trick whose first clip is on the no-throw list. Other tricks get script 2
  // and cost one more thrown-away draw.
  std::uint8_t cls = 3;
  if (!no_throw(first)) {
    (void)w.generator.next_u32();
    cls = 2;
  }
  body::counter::Stance s;
  s.script = cls;
  // Takes P's present clip and frame as the start of the new stance, so it must be read before his
  // action is replaced.
  if (const auto c = w.channel(P); c && c->clip) s.from = body::ClipAt{*c->clip, c->frame};
  s.word = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(w.players[P].facing));
  body::player::Stealing stealing;
  stealing.counter = true;
  stealing.stance = s;
  w.players[P].action = stealing;
  // Runs the new stance for one tick straight away, which needs the action already in place.
  w.counter_tick(P);
  w.events.push_back(event::Counter{P, Q});
  return true;
}

// Box-out start; true when one started (the pair ends).
bool box_out_start(World& w, std::size_t P, std::size_t Q) {
  // A player can be boxed out only when idle on the floor, not rising, and in neither role of a
  // box-out already.
  const auto idle_free = [&](const Player& p) {
    return p.action.is_none() && on_floor(p) && p.rise == 0.0f && p.body_flags[kSeeker] == 0 &&
           p.body_flags[kHeld] == 0;
  };
  const Player& pp = w.players[P];
  const Player& pq = w.players[Q];
  std::size_t boxer = 0;
  std::size_t boxed = 0;
  std::uint8_t boxer_stand = 0;
  std::uint8_t boxed_stand = 0;
  if (pp.body_flags[kSeeker] != 0 && !pp.box_out[kBoxing] && idle_free(pq)) {
    const std::uint32_t off = w.facing_offset(P, Q);
    const std::uint32_t o = octant(off);
    // Q is in P's frontal arc, so P cannot put his back into him. The reverse case, with Q as the
    // seeker, is not tried either.
    if (o >= 3 && o <= 5) return false;
    boxer = P;
    boxed = Q;
    if (off < 384 || off > 639) {
      // Which side Q is on picks the pair of stands: offsets 640 to 831 give 29 and 32, and 192 to
      // 383 give 28 and 33. No draw is made for the sides, unlike the case straight behind.
      boxer_stand = o <= 2 ? 29 : 28;
      boxed_stand = o <= 2 ? 32 : 33;
    } else {
      const std::uint32_t r = w.generator.next_u32();
      boxer_stand = 27;
      boxed_stand = (r & 1u) == 0 ? 31 : 30;
    }
  } else if (pq.body_flags[kSeeker] != 0 && !pq.box_out[kBoxing] && idle_free(pp) &&
             (((w.facing_offset(Q, P) ^ 512u) + 128u) & 768u) == 0) {
    // When Q is the seeker only the quarter straight behind him starts a box-out, so there are no
    // side stands in this case.
    boxer = Q;
    boxed = P;
    const std::uint32_t r = w.generator.next_u32();
    boxer_stand = 27;
    boxed_stand = (r & 1u) == 0 ? 31 : 30;
  } else {
    return false;
  }
  w.players[P].body_flags[kSeeker] = 0;
  w.players[Q].body_flags[kHeld] = 0;
  w.start_stand(boxer, boxer_stand);
  w.start_stand(boxed, boxed_stand);
  // Both ends of the link are written, because hold_box_outs and the pair test in body_contacts
  // check it from both sides.
  w.players[boxer].box_out[kBoxing] = static_cast<std::uint8_t>(boxed);
  w.players[boxed].box_out[kBoxedBy] = static_cast<std::uint8_t>(boxer);
  w.face(boxer, 180);
  (void)w.generator.next_u32();
  w.face(boxed, 180);
  return true;
}

// Long contact and drives between opponents; true when the pair ends.
bool long_contact(World& w, std::size_t P, std::size_t Q, const std::array<std::uint16_t, 64>& buttons) {
  // Without the ball, Q is running into an opponent who screens him; with it, he may be held in a
  // post-up (stand 48) or start a drive (stands 49 and 50). Only the last two end the pair and
  // skip the push.
  const Player& pp = w.players[P];
  const Player& pq = w.players[Q];
  const auto holder = w.ball.holder();
  // Contact memory has six places. A Q beyond them has no count, so neither a screen nor a post-up
  // can start on him.
  const bool q_slot = Q < 6;
  const std::int32_t count = q_slot ? w.contacts.count[Q] : 0;
  if (!holder || *holder != Q) {
    if (!q_slot || (w.lesson.on && w.lesson.kind == 15) || !holder || locked(pp) || !moving(pq) ||
        count < 30 || !on_floor(pp) || !on_floor(pq) || w.backdown_bump(Q, P) > 160)
      return false;
    // Q gets one of the kinds 57, 58 and 59.
    const std::uint32_t r = w.generator.next_u32();
    react_now(w, Q, static_cast<std::uint8_t>(57 + r % 3));
    // The count rises by one for each step of contact with the same player, so 630 more are needed
    // to reach 30 again. Meeting somebody else starts it from 0.
    w.contacts.count[Q] = -600;
    const std::int32_t a = pts(w.players[P], 8);
    const std::int32_t b = pts(w.players[Q], 8);
    bool set_a = a < b;
    // Drawn only when the points are equal, so the number of draws here depends on the ratings.
    if (a == b) set_a = w.generator.next_u32() % 100 > 50;
    static constexpr std::array<std::array<std::uint8_t, 5>, 4> kSetA{
        {{0, 1, 2, 3, 35}, {48, 49, 50}, {28, 29, 30, 31}, {51, 52, 53}}};
    static constexpr std::array<std::uint8_t, 4> kCountA{5, 3, 4, 3};
    static constexpr std::array<std::array<std::uint8_t, 2>, 4> kSetB{{{54}, {55, 9}, {6}, {56, 10}}};
    static constexpr std::array<std::uint8_t, 4> kCountB{1, 2, 1, 2};
    const std::uint32_t q = quadrant(w.facing_offset(P, Q));
    const std::uint32_t pick = w.generator.next_u32();
    react_now(w, P, set_a ? kSetA[q][pick % kCountA[q]] : kSetB[q][pick % kCountB[q]]);
    const std::uint8_t kind = w.screen_kind(P);
    w.post_contact(Q, kind);
    if (kind == 3) w.events.push_back(event::Pick{Q, P});
    // The pair goes on, so the two are still pushed apart in this step.
    return false;
  }
  const std::uint16_t row = w.channel_row(Q);
  const std::uint16_t clip = shown_clip(w, Q);
  if (clip == 704 || clip == 705) {
    if (!q_slot || reacting(pp) || diving(pp) || locked(pp) || reacting(pq) || diving(pq) || locked(pq))
      return false;
    if (moving(pp) || !moving(pq) || !on_floor(pp) || !on_floor(pq) || count < 15 ||
        (row != 704 && row != 705))
      return false;
    // Both must face each other within 100 steps, about 35 degrees, and P must have strictly fewer
    // points.
    if (w.backdown_bump(P, Q) > 100 || w.backdown_bump(Q, P) > 100 || !(pts(pp, 8) < pts(pq, 8)))
      return false;
    // From -1 it takes 16 further steps of contact to reach the 15 asked for above.
    w.contacts.count[Q] = -1;
    w.start_stand(P, 48);
    return true;
  }
  const bool catching = w.catching && w.catching->player == Q && !w.catching->flags[0];
  if (is_a<body::player::Passing>(pq) || trick_of(pq) != nullptr || catching) return false;
  if (reacting(pp) || diving(pp) || locked(pp) || !on_floor(pp) || !on_floor(pq)) return false;
  const std::size_t team_hoop = pq.team == 0 ? 0 : 1;
  const std::array<float, 2> own{w.hoops[team_hoop].centre[0], w.hoops[team_hoop].centre[2]};
  if (body::timing::facing_angle(own, pq.position, pq.heading).second > 250) return false;
  const std::size_t attacked = w.possession == 0 ? 0 : 1;
  const std::array<float, 2> hoop{w.hoops[attacked].centre[0], w.hoops[attacked].centre[2]};
  const float q_distance = kovo_base::vec::planar_distance(pq.position, hoop);
  // P must be more than 2.1 nearer the rim than Q, with Q between 15 and 18 from the attacked
  // hoop.
  if (!(w.offence_rim_distance(P) < q_distance - 2.1f) || !(q_distance >= 15.0f && q_distance <= 18.0f))
    return false;
  if ((buttons[Q] & 0xF0) == 0 || !moving(pq) || w.phase.state == 6) return false;
  w.start_stand(P, 49);
  w.start_stand(Q, 50);
  return true;
}

void body_contacts(World& w, PoseCache& poses, std::span<const std::array<float, 2>> positions) {
  const std::size_t n = w.players.size();
  std::array<std::array<float, 2>, 64> at{};
  std::array<std::uint16_t, 64> buttons{};
  for (std::size_t i = 0; i < n && i < at.size(); ++i) {
    // Distances between pairs use these copies, while the push directions below use live
    // positions. A push on an earlier pair therefore does not change the measured overlap of a
    // later one.
    at[i] = i < positions.size() ? positions[i] : w.players[i].position;
    buttons[i] = i < w.last_inputs.size() ? w.last_inputs[i].buttons : 0;
  }
  const std::function<const WorldPose*(std::size_t, body::pose::Bones)> pose_of =
      [&poses](std::size_t i, body::pose::Bones bones) { return poses.of(i, bones); };
  // Each player's reach bounds with and without his hands, taken when first wanted: they change
  // with his body's scales only, which nothing here changes.
  constexpr body::pose::Bones kHead = body::pose::bones_of({0, 21});
  std::array<std::array<float, 2>, 64> bounds{};
  std::array<bool, 64> bounded{};
  const auto bound_of = [&](std::size_t i) {
    if (!bounded[i]) {
      bounds[i] = {w.reach_bound(i, kHead), w.reach_bound(i, body::pose::bones_of({0, 21, 19, 15}))};
      bounded[i] = true;
    }
    // The bound without hands applies when his reach reads only the root and the head; any other
    // set uses the wider one.
    return bounds[i][w.reach_points(i) == kHead ? 0 : 1];
  };
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      const float distance = kovo_base::vec::planar_distance(at[a], at[b]);
      // The negated comparison also drops a pair whose distance is not a number.
      if (!(distance <= 12.0f)) continue;
      // 1. Reach. A pair farther apart than both can reach together comes to nothing, and its
      // reaches are not worked out; the poses they would have asked for are still taken down now,
      // as the players stand before the pushes that follow move them.
      if (distance >= bound_of(a) + bound_of(b)) {
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
          if (!poses.sampled(x) && w.reach_bones(x, y) != 0) poses.sample(x);
        }
        continue;
      }
      const float sum = w.reach(a, b, distance, pose_of) + w.reach(b, a, distance, pose_of);
      if (!(sum > distance)) continue;
      const float overlap = sum - distance;
      const bool mates = w.players[a].team == w.players[b].team;
      // 2. Team-mates shooting or leaping, and box-out pairs, are left alone.
      if (mates && (shooting_leaping_or_laying(w.players[a]) || shooting_leaping_or_laying(w.players[b])))
        continue;
      const auto linked = [&](std::size_t x, std::size_t y) {
        return w.players[x].box_out[kBoxing] == y && w.players[y].box_out[kBoxedBy] == x;
      };
      // A linked pair would otherwise be pushed apart here each tick, against the spot
      // hold_box_outs pulls the boxed player to.
      if (linked(a, b) || linked(b, a)) continue;
      // 3. Roles: for opponents Q has the ball's side.
      std::size_t P = a;
      std::size_t Q = b;
      if (!mates && w.players[a].team == w.possession) std::swap(P, Q);
      if (w.toss.state != 0 && w.tip_off.winner >= 0) {
        // The winner is a player index, and dividing by 3 turns it into his team, so indices 3 to
        // 5 give team 1. The swap keeps that team's first player in the role of Q.
        const auto team = static_cast<std::size_t>(w.tip_off.winner) / 3;
        std::size_t first = 0;
        while (first < n && w.players[first].team != team) ++first;
        if (first == P) std::swap(P, Q);
      }
      // 4. Contact memory.
      if (Q < 6) {
        // The memory follows one opponent for each Q. Touching a team-mate wipes it, and touching
        // two opponents in the same step makes each replace the other, so the count starts again
        // from 0.
        if (mates) {
          w.contacts.index[Q] = -1;
          w.contacts.count[Q] = 0;
        } else if (w.contacts.index[Q] == static_cast<std::int32_t>(P)) {
          w.contacts.count[Q] = kovo_base::wrapping_add(w.contacts.count[Q], 1);
        } else {
          w.contacts.index[Q] = static_cast<std::int32_t>(P);
          w.contacts.count[Q] = 0;
        }
      }
      // 6. Counter steal; 7. box-out start.
      if (!mates && counter_steal(w, P, Q)) continue;
      if (box_out_start(w, P, Q)) continue;
      // 8. Push shares.
      const Shares s = push_shares(w, P, Q, mates);
      float dp = s.p * overlap;
      float dq = s.q * overlap;
      Player& pp = w.players[P];
      Player& pq = w.players[Q];
      const float dx = pq.position[0] - pp.position[0];
      const float dz = pq.position[1] - pp.position[1];
      const float d2 = dx * dx + dz * dz;
      // Bodies in nearly the same place have no usable direction between them, so they part along
      // the first axis instead of dividing by almost nothing.
      std::array<float, 2> nv{1.0f, 0.0f};
      if (!(d2 < 0.001f)) {
        const float d = std::sqrt(d2);
        nv = {dx / d, dz / d};
      }
      // 9. Own speed between team-mates on the floor.
      if (dp != 0.0f && dp != 1.0f && dq != 0.0f && dq != 1.0f && on_floor(pp) && on_floor(pq) && mates &&
          pq.weight < pp.weight) {
        // A player's travel along n in one tick, as his speed is divided by 60. Positive means
        // from P toward Q.
        const auto along = [&](const Player& p) {
          return (kovo_base::math::sin(p.course) * p.speed * nv[0] +
                  kovo_base::math::cos(p.course) * p.speed * nv[1]) /
                 60.0f;
        };
        if (moving(pp)) {
          // P, the heavier, gives back only what his own movement pushed in. With an overlap of
          // 0.3, a share of 0.2 and a travel of 0.05, he moves 0.05 and Q takes the other 0.25. If
          // he is not closing in, Q takes it all.
          const float u = along(pp);
          if (u <= 0.0f) {
            dp = 0.0f;
            dq = overlap;
          } else if (u < dp) {
            dp = u;
            dq = overlap - u;
          }
        } else if (moving(pq)) {
          // The same for Q when P stands still. Moving toward P makes u negative, hence the signs
          // below.
          const float u = along(pq);
          if (u >= 0.0f) {
            dp = overlap;
            dq = 0.0f;
          } else if (-u < dq) {
            dp = overlap + u;
            dq = -u;
          }
        }
      }
      // 10. Long contact and drives.
      if (!mates && long_contact(w, P, Q, buttons)) continue;
      // 11. The moves, P first.
      apply_move(w.players[P], {-nv[0], -nv[1]}, kovo_base::min_number(dp, 0.4f));
      // Each move is capped at 0.4 a tick, so a deep overlap is worked off over several ticks.
      apply_move(w.players[Q], nv, kovo_base::min_number(dq, 0.4f));
    }
  }
}

// --- Phase 5: basket supports ---

bool held_off_supports(const Player& p) {
  // Rebound jumpers, and blockers without a branch, count from the start of the jump, even with
  // their feet still down. The other cases need the player to be in the air.
  if (rebound_jump(p)) return true;
  if (const auto* j = p.action.get_if<body::player::Jumping>(); j != nullptr && j->block && !j->block->branch)
    return true;
  if (!airborne(p)) return false;
  return is_a<body::player::Passing>(p) || reacting(p) || diving(p) ||
         (stand_of(p, 48) && p.stand->run.tick < 9) || stand_of(p, 49) || stand_of(p, 50);
}

// A vector longer than the cap cannot have length 0, so the division needs no guard of its own.
std::array<float, 2> capped(std::array<float, 2> v, float cap) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (l > cap) return {v[0] / l * cap, v[1] / l * cap};
  return v;
}

void support_pushes(World& w, PoseCache& poses) {
  constexpr float kPole = 36.75f;
  constexpr float kClear = 1.443225f;
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    if (!held_off_supports(w.players[i])) continue;
    // This may be a pose sampled in an earlier phase. The bone heights come from it, while the
    // position used below is the live one after the pushes.
    const WorldPose* pose = poses.of(i);
    if (pose == nullptr) continue;
    Player& p = w.players[i];
    const auto height = [&](std::size_t bone) { return pose->bones[bone].position[1]; };
    float high = -100.0f;
    for (const std::size_t bone : {15, 19, 21}) high = kovo_base::max_number(high, height(bone));
    const float low = std::isnan(height(7)) ? height(3) : std::min(height(3), height(7));
    const float side = p.position[0] < 0.0f ? -1.0f : 1.0f;
    const std::array<float, 2> before = p.position;

    std::array<float, 2> push{};
    // The push needs a body that spans the height of 12, or one still below it and rising.
    if (low <= 12.0f && (high >= 12.0f || p.rise > 0.0f)) {
      const float ax = std::fabs(p.position[0]);
      const float dx = p.position[0] - side * kPole;
      const float dz = p.position[1];
      const float d = std::sqrt(dx * dx + dz * dz);
      // In front of the pole he is moved out to the edge of a circle around it: 1.0 away gives a
      // push of 0.443, capped to 0.4 below. Exactly on the pole he is sent toward mid-court.
      if (ax <= kPole && d < kClear) {
        push = d > 0.0f ? std::array<float, 2>{dx / d * kClear - dx, dz / d * kClear - dz}
                        : std::array<float, 2>{-side * kClear, 0.0f};
      } else if (ax > kPole && ax <= 38.0f && std::fabs(dz) <= kClear) {
        // Level with the support he is pushed sideways only, to the nearer side, so he is not
        // driven through it.
        push = {0.0f, (dz < 0.0f ? -kClear : kClear) - dz};
      }
      // A body not yet at 12 gets a proportional push, for example three quarters of it at 9.
      if (high < 12.0f) push = {push[0] * high / 12.0f, push[1] * high / 12.0f};
      push = capped(push, 0.4f);
    }
    std::array<float, 2> moved{p.position[0] + push[0], p.position[1] + push[1]};
    const body::contact::BoardPush board =
        body::contact::board_push(moved, *pose, locked(p), high, side, p.rise);
    if (board.push) {
      // The board push is worked out from the position already moved off the pole and is capped
      // separately, so the two together can reach 0.8.
      const std::array<float, 2> extra = capped(*board.push, 0.4f);
      moved = {moved[0] + extra[0], moved[1] + extra[1]};
    }
    const std::array<float, 2> move{moved[0] - before[0], moved[1] - before[1]};
    if (move[0] != 0.0f || move[1] != 0.0f) {
      // A passer keeps his position, but his flight is still slowed below.
      if (!is_a<body::player::Passing>(p)) {
        p.position = moved;
        w.contain(i, before);
      }
      // Chooses the velocity that carries this jump: the block's drift, the rebound's drift, or
      // the flight itself. In the first two cases the write back to flight changes nothing.
      std::array<float, 2>* v = nullptr;
      std::array<float, 2> flight{p.flight.velocity[0], p.flight.velocity[2]};
      if (auto* j = p.action.get_if<body::player::Jumping>(); j != nullptr && j->block) {
        v = &j->block->drift;
      } else if (auto* r = p.action.get_if<body::player::ReboundJump>()) {
        v = &r->drift;
      } else {
        v = &flight;
      }
      for (std::size_t k = 0; k < 2; ++k) {
        // Halves only a component that runs against the move, so he does not drive back in at full
        // speed on the next tick. An axis without a move is left as it is.
        if (((*v)[k] < 0.0f) != (move[k] < 0.0f) && move[k] != 0.0f) (*v)[k] *= 0.5f;
      }
      p.flight.velocity[0] = flight[0];
      p.flight.velocity[2] = flight[1];
    }
    if (board.behind && !is_a<body::player::Passing>(p) && !reacting(p) && !diving(p) && !locked(p) &&
        p.rise > 0.0f) {
      react_now(w, i, kBoard);
      ball::rim::Rim& rim = w.rims[w.players[i].position[0] > 0.0f ? 1 : 0];
      if (!rim.held) {
        rim.shake_on = true;
        rim.shake_start = 1.5f;
      }
    }
  }
}

}  // namespace

// --- Angles between players ------------------------------------------------------------------------

std::uint32_t World::facing_offset(std::size_t a, std::size_t b) const {
  // The result is 0 when a looks straight at b and 512 when his back is to him, always within 0 to
  // 1023. It depends on the order: (a, b) tells where b lies for a.
  const Player& pa = player_at(a);
  const Player& pb = player_at(b);
  const auto f = static_cast<std::int32_t>(angle::steps_of_facing(pa.facing));
  return static_cast<std::uint32_t>(kovo_base::wrapping_sub(f, bearing(pb.position, pa.position))) & 0x3FFu;
}

std::uint32_t World::backdown_bump(std::size_t a, std::size_t b) const {
  const std::uint32_t off = facing_offset(a, b);
  // Folds left and right together, so 24 and 1000 both give 24. The range is 0, facing him, to
  // 512, back to him.
  return std::min(off, 1024u - off);
}

bool World::faces_within(std::size_t a, std::size_t b, std::uint32_t half) const {
  const std::uint32_t off = facing_offset(a, b);
  // There are only two widths: a half up to 128 tests the front quarter, 45 degrees either side,
  // and anything larger tests 67.5 degrees. Other values are not honoured exactly.
  if (half <= 128) return (((off ^ 512u) + 128u) & 768u) == 512u;
  const std::uint32_t o = octant(off);
  return o >= 3 && o <= 5;
}

// --- The knock, the shove and the ball off a body -------------------------------------------------

void World::knock_contact(std::size_t v, std::size_t o) {
  check_player(v);
  check_player(o);
  const std::uint32_t off = facing_offset(v, o);
  // Decided before the facing is changed, as it asks whether o was behind v when they met.
  const bool back = off >= 384 && off <= 639;
  const auto b = static_cast<std::uint32_t>(bearing(players[o].position, players[v].position)) & 0x3FFu;
  // Turns v squarely toward o, or squarely away if he was hit from behind, so the reaction plays
  // along the line between them.
  players[v].facing = facing_of(b ^ (back ? 512u : 0u));
  react_now(*this, v, back ? kKnockedBack : kKnockedFront);
}

bool World::shove_contact(std::size_t a, std::size_t b, std::span<const body::trick::BoneCapsule> capsules) {
  check_player(a);
  check_player(b);
  // A cache of its own, so the poses are those of this moment and are not shared with
  // step_contacts.
  PoseCache poses{*this};
  return shove(*this, poses, a, b, capsules);
}

void World::body_knock(std::size_t i, const ball::BodyContact& contact) {
  check_player(i);
  std::uint32_t code = native_ball_state();
  // A shot counts as 5 while untouched and 6 once touched. This and the shooter are read before
  // deflect, which may change the ball's state.
  if (std::holds_alternative<ball::Shot>(ball.state)) code = ball.touched ? 6 : 5;
  const bool had_shot = ball.shot.has_value();
  const std::size_t shooter = had_shot ? ball.shot->shooter : 0;
  if (ball.deflect(contact, 0.15f)) {
    ball.rebound = code == 0 || code == 6;
    const std::size_t team = players[i].team == 1 ? 1 : 0;
    ball.credit[team] = static_cast<std::uint8_t>(std::min<std::size_t>(i, 255));
    ball.long_range[team] = false;
    catching.reset();
    // A block is the first touch of a shot by the other side. Later touches, and those by the
    // shooter's team, are recorded as deflections.
    if (code == 5 && had_shot && players[i].team != possession) {
      post_block(i, false);
      events.push_back(event::Block{i, shooter});
    } else {
      events.push_back(event::Deflection{i});
    }
  }
  // Set even when the ball was not deflected, and a cooldown already running is not made longer.
  if (players[i].cooldown == 0) players[i].cooldown = 10;
}

std::size_t World::step_contacts(std::span<const std::array<float, 2>> positions) {
  // The pose cache and the arrays in body_contacts have 64 places.
  if (players.size() > 64)
    throw kovo_base::Panic(fmt::format("{} players are too many for contacts (64)", players.size()));
  // One cache serves all the phases, so a player's pose is the one from the phase that first asked
  // for him. Changing the order of the phases changes both the poses and the draws.
  PoseCache poses{*this};
  hold_box_outs(*this);
  trick_contacts(*this, poses);
  leap_contacts(*this, poses);
  body_contacts(*this, poses, positions);
  support_pushes(*this, poses);
  return poses.samples();
}

}  // namespace kovo_sim
