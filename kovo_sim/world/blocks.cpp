// Blocks: choosing and building a defender's block jump, and what his hand does to the ball when
// it gets there (a knock away from the shooter, holder or passer, or a glance off the arm).
#include <cmath>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/block.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using angle::rating_points;
using body::block::Jump;
using body::player::Jumping;
using body::player::Player;

constexpr std::uint16_t kNotStarted = 0xFFFF;
constexpr std::uint16_t kSlowKnock = 437;  // the turbo block's slap: a quarter of the speed

// The knock's turn off the blocker's facing, by block move 438..459.
constexpr std::array<std::int32_t, 22> kKnockOffsets{512, 512, 0, 0,   0,    0, 512, 512, 0, 0,   0,
                                                     0,   0,   0, 256, -256, 0, 0,   0,   0, 256, -256};

// Moves outside 438..459 add no turn, and that includes kSlowKnock at 437. Move 438 reads entry 0
// and turns 512 steps, half a circle; move 452 reads entry 14 and turns 256, a quarter.
std::int32_t knock_offset(std::uint16_t move) {
  if (move < 438 || move > 459) return 0;
  return kKnockOffsets[move - 438];
}

// The bearing from q to p in 1024ths, unmasked.
std::int32_t bearing(std::array<float, 2> q, std::array<float, 2> p) {
  return angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]);
}

// An x of exactly 0 counts as the negative side.
std::int32_t sign_of_x(const Hoop& h) { return h.centre[0] > 0.0f ? 1 : -1; }

}  // namespace

// Modes 2 and up ask for the turbo jump, which is always kind 2 and draws no random number here.
// Lower modes describe the situation in s, let it pick a class and draw one of that class's jump
// kinds. The jump is returned, not put into the player's action.
std::optional<Jump> World::start_block_jump(std::size_t i, std::uint32_t mode) {
  const Player& p = player_at(i);
  if (mode >= 2) {
    // Written as a negated comparison so that a NaN turbo value is refused too.
    if (!(turbo_of(i).value >= 0.5f)) {
      no_turbo(i);
      return std::nullopt;
    }
    const bool refills = (rules.setup_word & 0xFF) != 0;
    if (!refills) drain_turbo(i, 0.5f);
    return new_block_jump(i, 2, true);
  }

  body::block::BlockSituation s;
  std::array<float, 3> target = ball.position;
  if (const auto holder = ball.holder()) {
    const Player& h = player_at(*holder);
    s.held = 1;
    s.holder = h.position;
    s.bits = holder_bits_of(*holder);
    // The holder's facing is taken relative to the bearing from the jumper to him, then turned
    // half a circle and rounded to the nearest of eight sectors. A difference of 0 gives (512 +
    // 64) >> 7 = 4; a difference of 450 gives (962 + 64) >> 7 = 8, which the last mask wraps to 0.
    const std::int32_t off =
        static_cast<std::int32_t>(angle::steps_of_facing(h.facing)) - bearing(p.position, h.position);
    s.octant = ((static_cast<std::uint32_t>(off & 0x3FF) ^ 512u) + 64u) >> 7 & 7u;
  } else {
    // With nobody holding the ball the jump looks ahead to the last of 28 forecast points; for a
    // held ball the target stays at its present position.
    std::array<body::rebound::PathPoint, 28> path;
    ball_path(path);
    target = path[27].position;
  }
  s.jumper = p.position;
  s.side = sign_of_x(hoops[target_hoop(p.team)]);
  s.dir = sign_of_x(hoops[1 - target_hoop(p.team)]);
  s.rating = rating_points(p.ratings[4]);
  s.ball = ball.position;
  s.ahead = target;
  s.radius = ball.radius;
  const Hoop& in_play = hoops.at(possession);
  s.hoop = {in_play.centre[0], in_play.centre[2]};
  // A shot that has been touched no longer counts as live.
  s.live_shot = std::holds_alternative<ball::Shot>(ball.state) && !ball.touched;

  const std::size_t cls = body::block::kind(s);
  const auto list = body::block::candidates(cls);
  // Stops an empty class here, before the remainder below would divide by zero.
  if (list.empty()) throw kovo_base::Panic(fmt::format("block class {} has no jump kinds", cls));
  const std::uint32_t r = generator.next_u32();
  return new_block_jump(i, list[r % list.size()], false);
}

// Builds the jump from the player's present pose and the ball's position, leaving the player
// himself unchanged.
Jump World::new_block_jump(std::size_t i, std::uint8_t kind, bool turbo) {
  const Player& p = player_at(i);
  if (kind > 14) throw kovo_base::Panic(fmt::format("block jump kind {} out of range (15 kinds)", kind));
  const body::block::BlockScript& row = body::block::script(kind);

  Jump j;
  if (const auto c = channel(i); c && c->clip) {
    float frame = c->frame;
    if (const std::size_t n = poses->frame_count(*c->clip); n > 0) {
      const auto length = static_cast<float>(n);
      // Brings the frame into the clip's length, since fmod keeps the sign: in a 60-frame clip
      // 65.5 becomes 5.5, and -3 becomes 57.
      frame = std::fmod(frame, length);
      if (frame < 0.0f) frame += length;
    }
    j.from = body::ClipAt{*c->clip, frame};
  }

  const std::int32_t v = bearing({ball.position[0], ball.position[2]}, p.position) & 0x3FF;
  if (row.flag != 0) {
    // Multiplying by the hoop's sign mirrors the choice between the two ends: at z = -4 the branch
    // is taken towards a hoop at positive x and not towards one at negative x.
    j.branch = p.position[1] * static_cast<float>(sign_of_x(hoops[target_hoop(p.team)])) < 0.0f;
  } else if (row.clips[0] != row.clips[1]) {
    std::array<body::rebound::PathPoint, 15> path;
    ball_path(path);
    // The branch follows how far the bearing from the ball to the jumper will have swung by the
    // last of 15 forecast points.
    j.branch =
        body::block::forecast_branch(bearing({path[14].position[0], path[14].position[2]}, p.position) - v);
  }
  j.script = kind;
  j.tick = kNotStarted;
  j.word = v;
  j.turbo = turbo && kind == 2;
  return j;
}

void World::block_cooldown(std::size_t i) {
  check_player(i);
  Player& p = players[i];
  const std::uint32_t r = generator.next_u32();
  // The wait is 12 to 26 ticks, but never shorter than the rest of a block jump already in the
  // air. With airtime 40 and flown 10, a draw giving 17 is raised to 30.
  std::uint32_t ticks = 12 + r % 15;
  if (const auto* j = p.action.get_if<Jumping>(); j != nullptr && j->block && j->block->up) {
    const std::int32_t left = std::int32_t{j->block->airtime} - std::int32_t{j->block->flown};
    const auto air = static_cast<std::uint32_t>(left > 0 ? left : 0);
    if (air > ticks) ticks = air;
  }
  p.catch_wait = static_cast<std::uint16_t>(ticks);
}

void World::knock_spin() {
  ball.spin_axis = ball::random_spin_axis(generator);
  ball.spin = ball::knock_spin(generator.next_u32());
}

void World::block_knock(std::size_t i, std::uint16_t move, std::optional<std::size_t> holder,
                        std::optional<std::size_t> target) {
  // The indices are checked before the first draw, so a bad one throws with the generator and the
  // ball untouched.
  check_player(i);
  if (holder) check_player(*holder);
  if (target) check_player(*target);

  const std::uint32_t d1 = generator.next_u32();
  const std::int32_t facing = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(players[i].facing));
  // The draw scatters the direction by -127 to 128 steps, about an eighth of a turn either way.
  // Facing 1000 with move 452 and a low byte of 28 gives 1000 + 256 + 100 = 1356, masked to 332.
  const auto m =
      static_cast<std::uint32_t>(facing + knock_offset(move) + 128 - static_cast<std::int32_t>(d1 & 255)) &
      0x3FF;

  block_cooldown(i);
  if (target) block_cooldown(*target);
  knock_spin();

  // The ball state and the holder's bits are read before the ball is made loose below, because the
  // rebound flag and the choice of event depend on how things stood before the knock.
  const std::uint32_t c = native_ball_state();
  const bool holder_moving = holder && holder_bits_of(*holder) != 0;

  const float s = move == kSlowKnock ? 0.25f : 1.0f;
  constexpr float kTick = 0.016666668f;
  ball.state = ball::Loose{};
  ball.shot.reset();
  ball.pass.reset();
  ball.touched = false;
  ball.rebound = c == 0 || c == 6;
  // Per-tick speeds are divided by the tick length to give speeds per second: about 21 across and
  // 7.5 up, or 5.25 and 1.875 for the slow knock.
  ball.velocity = {-0.35f * angle::sin1024(m) * s / kTick, 0.125f * s / kTick,
                   -0.35f * angle::cos1024(m) * s / kTick};
  ball.flight_time = {};
  ball.airborne = true;

  // It is a mere deflection when the blocker's own team has possession, or when the ball state is
  // not 5 and no holder with set bits was given. Otherwise it is a block, credited against the
  // target, or against the blocker's own index when there is none.
  if (players[i].team == possession || (c != 5 && !holder_moving)) {
    events.push_back(event::Deflection{i});
  } else {
    post_block(i, holder_moving);
    events.push_back(event::Block{i, target.value_or(i)});
  }
}

void World::block_deflect(std::size_t i, const std::optional<ball::BodyContact>& contact, bool against_holder,
                          std::size_t holder, std::optional<std::size_t> other) {
  check_player(i);
  if (against_holder) {
    const std::int32_t blocker = rating_points(players[i].ratings[4]);
    // Against a holder the blocker needs a rating of at least 65, one of two holder bits set, and
    // a rating strictly above the holder's: 80 against 80 does nothing.
    if (blocker < 65) return;
    if ((holder_bits_of(holder) & (0x80u | 0x8000u)) == 0) return;
    if (!(rating_points(player_at(holder).ratings[2]) < blocker)) return;
  }
  if (!contact) return;
  // The other player's wait is set before the deflection is tried, whether or not it succeeds.
  if (other) block_cooldown(*other);
  if (ball.deflect(*contact, 0.15f)) events.push_back(event::Deflection{i});
  // A cooldown already running is left as it is, neither shortened nor started again.
  if (players[i].cooldown == 0) players[i].cooldown = 10;
}

}  // namespace kovo_sim
