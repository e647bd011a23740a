// What a player's buttons start in one tick. A free player without the ball may leap for an
// alley-oop, dive for a loose ball, make a strategy call, swipe or counter for a steal, block or
// jump for a rebound; the holder shoots, dunks, lays up, passes, clears out, plays a trick or
// pockets his special move; a player already in a move may still pocket, pass out of it or turn a
// dunk or rebound jump into a lay-up in the air. Only the start is decided here: the moves run in
// the later phases of his turn.
#include <bit>
#include <cmath>
#include <optional>
#include <span>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ball/putback_moves.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::player::Player;
namespace button = input::button;

// Added to the pool before it is compared with a cost, so a pool that rounding left a hair short
// still pays. A pool of 0.4999995 passes the 0.5 strategy cost, while 0.49 does not.
constexpr float kPoolSlack = 0.000001f;
constexpr float kCounterCost = 0.2f;
constexpr float kStrategyCost = 0.5f;
constexpr float kTrickCost = 0.2f;
constexpr std::int32_t kFaceTicks = 120;
// Marks a trick that did not come from one of the player's own trick slots: the fake-out and the
// tricks drawn from the candidate list carry it.
constexpr std::uint8_t kNoSlot = 0xFF;

// The press of one call: the player's input and what follows from it, computed once.
struct Press {
  input::Input input;
  std::uint32_t presses = 0;  // new this tick
  bool ordered = false;       // his presses ordered a computer team-mate holding the ball
  bool flick = false;         // the aim stick reached 60 this tick and not the tick before
  bool pass_like = false;
  std::uint32_t turbos = 0;  // turbo buttons held, 0 with an empty pool
  bool two_turbos = false;   // two turbo buttons held, whatever the pool
  bool computer = false;
  std::span<const std::array<float, 2>> positions;  // every player's ground position at the tick start

  [[nodiscard]] std::uint16_t held() const { return input.buttons; }
  [[nodiscard]] bool pressed(std::uint32_t bit) const { return (presses & bit) != 0; }
};

// A stick word's strength as the aim flick reads it: int((sqrt(x x x + y x y) + 0.5) x 64 / 127).
std::int32_t flick_strength(std::uint16_t word) {
  // A word with bytes (119, 0) gives 119.5 x 64 / 127 = 60.2, so 60, which is enough for a flick.
  // (118, 0) gives 59.7, so 59, which is not. The squares are summed as 32-bit integers, so full
  // deflection on both axes can't overflow.
  const input::StickBytes b = input::stick_bytes(word);
  const std::int32_t x = b.first;
  const std::int32_t y = b.second;
  const float r = std::sqrt(static_cast<float>(x * x + y * y));
  return kovo_base::sat_cast<std::int32_t>((r + 0.5f) * 64.0f / 127.0f);
}

std::array<std::int8_t, 2> stick_of(std::uint16_t word) {
  const input::StickBytes b = input::stick_bytes(word);
  return {b.first, b.second};
}

// The per-player arrays of the tick are indexed without a check here; World::buttons has already
// turned away an index past the player list.
Press press_of(const World& w, std::size_t i, const tick::Tick& t) {
  Press pr;
  pr.input = t.inputs[i];
  pr.presses = t.presses[i];
  pr.ordered = t.ordered[i];
  const std::uint16_t previous_aim = i < w.last_inputs.size() ? w.last_inputs[i].aim_word : 0;
  // Comparing with last tick's aim word makes the flick an edge: a stick held out past 60 counts
  // once and must drop below 60 before it can count again.
  pr.flick = flick_strength(pr.input.aim_word) >= 60 && flick_strength(previous_aim) < 60;
  pr.pass_like = pr.pressed(button::kPass) || pr.flick;
  const auto held =
      static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(pr.held() & button::kTurbos)));
  // An empty pool zeroes this count but leaves two_turbos alone. So an alley-oop needs something
  // in the pool, while a counter steal or a special move can still be asked for by the buttons and
  // is then judged by its own conditions.
  pr.turbos = w.players[i].turbo > 0.0f ? held : 0;
  pr.two_turbos = held >= 2;
  pr.computer = pr.input.is_computer();
  // The span points into the tick's own array, cut to the smaller of its count and its size, so a
  // Press must not outlive the tick it was made from.
  pr.positions = {t.positions_at_start.data(), std::min(t.count, t.positions_at_start.size())};
  return pr;
}

std::array<float, 2> court_point(const Hoop& h) { return {h.centre[0], h.centre[2]}; }

// The heading (1024ths, unmasked) that looks from a toward b: the direction of (a - b) in the
// facing steps' reckoning, where a facing along (dx, dz) is the direction's steps plus 512.
std::int32_t facing_toward(std::array<float, 2> a, std::array<float, 2> b) {
  return angle::unmasked_steps_of_direction(a[0] - b[0], a[1] - b[1]);
}

float facing_of(std::int32_t steps) {
  // The mask also wraps negative headings: -256 becomes 768, the same direction. Callers can
  // therefore add or subtract quarter turns without normalising first.
  return angle::facing_of_steps(static_cast<std::uint32_t>(steps) & 0x3FF);
}

std::int32_t facing_steps(float facing) { return static_cast<std::int32_t>(angle::steps_of_facing(facing)); }

// Standing and moving are exact opposites. Either a zero speed or a zero locomotion is enough to
// stand, so a player with leftover speed but no locomotion counts as standing.
bool standing(const Player& p) { return p.speed == 0.0f || p.locomotion == 0; }
bool moving(const Player& p) { return p.speed != 0.0f && p.locomotion != 0; }

// A person steers player i.
bool person_steered(const World& w, std::size_t i) { return i < w.person.size() && w.person[i] != 0; }

// The receiver of the pass under way: the wind-up's while its passer still holds the ball, else
// the receiver of a pass in the air.
std::optional<std::size_t> pass_receiver(const World& w) {
  // The wind-up counts only while its passer is the holder. With no holder the comparison is
  // false, and the test falls through to a pass in the air.
  if (w.pass_windup && w.ball.holder() == w.pass_windup->passer) return w.pass_windup->receiver;
  if (std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass) return w.ball.pass->receiver;
  return std::nullopt;
}

// A jump shot that is past its gate: the shooter can no longer turn it into a pump fake, so a
// pass out of it or a lay-up in the air no longer take over. A shot without a gate is past it at once.
bool committed_shot(const Player& p) {
  const auto* s = p.action.get_if<body::player::Shooting>();
  if (s == nullptr) return false;
  // Stalled ticks don't bring the shot closer to its gate. With tick 12, stall 2 and gate 8, f is
  // 9 and the shot is committed; at tick 11 f is 8 and it still is not. The signed widening lets f
  // go below zero early in the shot.
  const std::int32_t f = std::int32_t{s->tick} - std::int32_t{s->stall} - 1;
  return s->gate == 0 || f > std::int32_t{s->gate};
}

const body::timing_tables::MoveRow& move_row_of(std::uint8_t id, const char* what) {
  const auto* row = body::timing::move_row(id);
  // For rows that must exist. The alley-oop looks its row up directly instead, because it handles
  // a missing one itself.
  if (row == nullptr) throw kovo_base::Panic(what);
  return *row;
}

// --- Players without the ball ----------------------------------------------------------------------

// The alley-oop leap: true when it started; `tried` tells whether the leap's own requirements were
// reached (the human off-ball shot follows only then).
bool alley_oop(World& w, std::size_t i, const Press& pr, bool& tried) {
  Player& p = w.players[i];
  tried = false;
  if (!pr.pressed(button::kShoot) || w.possession != p.team || pr.turbos < 1) return false;
  // A person holding block along with shoot is turned away while a shot is up or a rebound is
  // loose. `tried` is still false at this point, so the off-ball shot is skipped too and the press
  // can go on to the later branches, the block or rebound jump among them.
  if (!pr.computer && (pr.held() & button::kBlock) != 0) {
    if (std::holds_alternative<ball::Shot>(w.ball.state)) return false;
    if (std::holds_alternative<ball::Loose>(w.ball.state) && w.toss.state != 2 && w.ball.rebound)
      return false;
  }
  tried = true;
  const bool ball_up =
      std::holds_alternative<ball::Held>(w.ball.state) || std::holds_alternative<ball::Pass>(w.ball.state);
  // The distance test is written as a negated less-than, so a position that is not a number is
  // refused as well. These refusals come after `tried` is set, which is what lets a person's press
  // become an off-ball shot.
  if ((w.holder_bits_of(i) & 0xC088) != 0 || w.dunk_on(i, false) != 2 || !ball_up || p.height != 0.0f ||
      !(std::fabs(p.position[0]) < 35.0f))
    return false;

  const Hoop& hoop = w.hoops[target_hoop(p.team)];
  const std::array<float, 2> h = court_point(hoop);
  std::uint8_t id = 0;
  // The first draw's value is dropped, yet it moves the shared generator on. Removing it would
  // change the row picked below and every later draw.
  if (pr.turbos == 1) {
    (void)w.generator.next_u32();
    w.face(i, kFaceTicks);
    const Player& q = w.players[i];
    const std::int32_t from_hoop =
        angle::unmasked_steps_of_direction(q.position[0] - h[0], q.position[1] - h[1]);
    const std::int32_t from_ball = angle::unmasked_steps_of_direction(q.position[0] - w.ball.position[0],
                                                                      q.position[1] - w.ball.position[2]);
    // Compares the bearings from hoop and ball to the player in eighths of a turn, 128 steps each.
    // The 576 is a half turn (512) plus half an eighth (64), which centres each eighth on its
    // direction. Equal bearings give 576 >> 7 = 4; opposite ones give 1088 >> 7 = 8, masked to 0.
    const auto octant = static_cast<std::uint8_t>(((from_hoop - from_ball + 576) >> 7) & 7);
    const float d = kovo_base::vec::planar_distance(q.position, h);
    const body::leap::MoveIds rows = body::leap::leap_candidates(d, octant, q.gait.side);
    // With no candidate, row 50 is used and no second draw is made. The emptiness test also keeps
    // the modulo below from dividing by zero.
    if (rows.empty()) {
      id = 50;
    } else {
      id = rows[w.generator.next_u32() % static_cast<std::uint32_t>(rows.size())];
    }
  } else {
    // The two super alley-oop dunks.
    id = static_cast<std::uint8_t>(99 + (w.generator.next_u32() & 1));
  }
  // A missing row starts nothing but still returns true, so the press is used up and no other
  // off-ball move is tried with it.
  const auto* row = body::timing::move_row(id);
  if (row == nullptr) return true;
  w.begin_script(i, row->script);
  Player& q = w.players[i];
  q.start_dunk(target_hoop(q.team), ball::putback::toward(h[0], h[1], q.position, 1.2f),
               body::player::DunkStyle::Normal, id, row->release, row->end);
  return true;
}

// A person's shoot press off the ball when no leap could start: a jump toward the ball's path
// (reaction 85 or 86), unless he is the one the pass under way goes to.
bool off_ball_shot(World& w, std::size_t i) {
  // With no pass under way the optional is empty and never equals an index, so nobody is held
  // back.
  if (pass_receiver(w) == i) return false;
  const Player& p = w.players[i];
  if (p.height != 0.0f || w.phase.state < 2 || w.phase.state > 5) return false;
  std::array<body::rebound::PathPoint, 30> path;
  w.ball_path(path);
  const std::array<float, 2> h = court_point(w.hoops[target_hoop(p.team)]);
  const std::int32_t heading =
      static_cast<std::int32_t>(angle::steps_of_direction(p.position[0] - h[0], p.position[1] - h[1]));
  const bool b = body::rebound::branch_47(p.position, heading, path);
  // The script depends on which way branch_47 reads the next 30 ticks of the ball's path against
  // his bearing from the hoop: 85 when it returns false, 86 when true.
  w.react(i, static_cast<std::uint8_t>(85 + (b ? 1 : 0)));
  return true;
}

bool dive(World& w, std::size_t i, const Press& pr) {
  if (!pr.pressed(button::kDive)) return false;
  const Player& p = w.players[i];
  if ((w.holder_bits_of(i) & 0x9388) != 0 || !std::holds_alternative<ball::Loose>(w.ball.state) ||
      w.toss.state == 2 || w.ball.rebound || p.height != 0.0f || w.phase.state == 6)
    return false;
  std::array<body::rebound::PathPoint, 40> path;
  w.ball_path(path);
  // He dives for where the ball will be at the end of the 40-tick forecast, not for where it is
  // now.
  const std::array<float, 2> target{path.back().position[0], path.back().position[2]};
  const float d = kovo_base::vec::planar_distance(p.position, target);
  const float size = kovo_base::max_number(p.reach / 1.5694f, 4.0f);
  // The side in possession reaches 6.5 times its first body scale. The other side reaches its
  // standing reach over 1.5694, but at least 4: a reach of 7.847 gives 5. Falling short doesn't
  // cancel the dive; it picks the other script and passes 0 to start_dive.
  const float r = p.team == w.possession ? 6.5f * World::scales_of(p)[0] : size;
  const bool reaches = r >= d;
  w.begin_script(i, reaches ? 0x45776A : 0x4576D1);
  w.players[i].start_dive(reaches ? 1 : 0);
  w.events.push_back(event::Dive{i});
  return true;
}

bool strategy_call(World& w, std::size_t i, const Press& pr) {
  const bool asked = pr.computer ? pr.pressed(button::kAiStrategy) : pr.pressed(button::kStrategy);
  if (!asked) return false;
  const Player& p = w.players[i];
  // A catch blocks the call only in the stage where its first flag is clear and its second is set.
  const bool catching =
      w.catching && w.catching->player == i && !w.catching->flags[0] && w.catching->flags[1];
  if ((w.holder_bits_of(i) & 0x9388) != 0 || p.action.get_if<body::player::Jumping>() != nullptr ||
      p.action.get_if<body::player::ReboundJump>() != nullptr || catching || p.height != 0.0f ||
      w.phase.state == 6)
    return false;
  // A computer player draws reactions 61 to 63 and pays no turbo. A person draws 57 to 59, and
  // must hold two turbo buttons and pay half a unit.
  if (pr.computer) {
    const std::uint32_t r = w.generator.next_u32();
    w.react(i, static_cast<std::uint8_t>(61 + r % 3));
    return true;
  }
  // Both refusals here return false, so the same tick's other presses, such as a steal or a block,
  // are still considered.
  if (pr.turbos < 2) return false;
  if (p.turbo + kPoolSlack < kStrategyCost) {
    w.no_turbo(i);
    return false;
  }
  w.drain_turbo(i, kStrategyCost);
  const std::uint32_t r = w.generator.next_u32();
  w.react(i, static_cast<std::uint8_t>(57 + r % 3));
  return true;
}

// The kind of a steal swipe (0..4) and its clip, from the swiper's pose and where the ball is.
struct SwipeStart {
  std::uint8_t kind = 0;
  std::uint16_t record = 0;
};

// Whether swiper i stands within 5 ft behind holder j, facing him while j faces away.
bool behind_holder(const World& w, std::size_t i, std::size_t j) {
  const Player& p = w.players[i];
  const Player& h = w.players[j];
  if (!(kovo_base::vec::planar_distance(p.position, h.position) <= 5.0f)) return false;
  const std::int32_t hf = facing_steps(h.facing);
  const std::int32_t to_i = facing_toward(h.position, p.position);  // j looking at i
  // d is 0 when the holder looks straight at the swiper and 512 when he looks straight away. The
  // exclusive-or with 512 adds half a turn, so facing away lands in eighth 0, and only that eighth
  // and its two neighbours pass.
  const std::int32_t d = hf - to_i;
  const std::int32_t octant = (((d ^ 512) + 64) >> 7) & 7;
  if (octant >= 2 && octant <= 6) return false;
  // The swiper must look at the holder to within 200 steps either way, about 70 degrees. The last
  // test below then wants the holder turned away to within 112 steps of 512, about 39 degrees.
  const std::int32_t own = (facing_steps(p.facing) - facing_toward(p.position, h.position)) & 1023;
  if (own >= 201 && own <= 823) return false;
  const std::int32_t away = d & 1023;
  return away >= 400 && away <= 624;
}

SwipeStart swipe_kind(World& w, std::size_t i, std::uint16_t clip, float frame) {
  const Player& p = w.players[i];
  const auto& rows = body::swipe::kRows;
  std::optional<body::pose::LocalPose> local;
  if (w.poses) local = w.poses->local(body::pose::clip_arg(clip, frame, !p.stand.has_value()));
  const float b = w.ball.position[1];

  std::uint8_t kind = 0;
  const std::optional<std::size_t> holder = w.ball.holder();
  // A ball nobody holds has no holder to judge by, so one random bit picks kind 0 or 1. With a
  // holder, by_height gets the generator too, so the number of draws can differ by branch.
  if (!holder) {
    kind = (w.generator.next_u32() & 1) == 0 ? 1 : 0;
  } else if (clip == 718 || clip == 719 || behind_holder(w, i, *holder)) {
    kind = 4;
  } else {
    // Without a pose the ball's own height stands in for the root's, so by_height sees no
    // difference between the two.
    kind = body::swipe::by_height(w.generator, local ? local->root[1] : b, b);
  }

  // Kind 4 returns before the hands are measured: its record depends on the clip alone, the second
  // for clip 718 and the first for anything else.
  if (kind == 4) return {kind, rows[4].records[clip == 718 ? 1 : 0]};
  if (!local) return {kind, rows[kind].records[0]};
  const body::pose::Scales scales = World::scales_of(p);
  const body::pose::WorldPose placed = w.poses->place(*local, scales, World::placement_of(p));
  // The pose was taken at the fractional frame, while hand_point wants a whole one.
  const auto whole = kovo_base::sat_cast<std::int32_t>(frame);
  const body::pose::Vec3 first = body::pose::hand_point(placed, clip, whole, 1, scales, 0.0f, false);
  const body::pose::Vec3 second = body::pose::hand_point(placed, clip, whole, 2, scales, 0.0f, false);
  // An exact tie goes to hand 1, and with it to the row's first record.
  const bool nearer_first =
      kovo_base::vec::distance(first, w.ball.position) <= kovo_base::vec::distance(second, w.ball.position);
  return {kind, rows[kind].records[nearer_first ? 0 : 1]};
}

void steal(World& w, std::size_t i, const Press& pr) {
  // A nonzero second byte of the setup word turns counters off. A two-turbo press then falls
  // through to an ordinary swipe, which costs nothing here.
  const bool counters_off = ((w.rules.setup_word >> 8) & 0xFF) != 0;
  if (pr.two_turbos && !counters_off) {
    // Too small a pool leaves his action empty, and without_ball relies on that to let a block
    // pressed in the same tick go ahead.
    if (w.players[i].turbo + kPoolSlack < kCounterCost) {
      w.no_turbo(i);
      return;
    }
    w.drain_turbo(i, kCounterCost);
    w.start_counter(i, w.wanted_facing(i, stick_of(pr.input.move_word)));
    w.events.push_back(event::Reach{i, true});
    return;
  }

  // The gait's clip and frame are read before his action is replaced, because they both decide the
  // swipe and are stored as the clip it starts from.
  const auto [frame, clip] = w.gait_frame(i);
  const SwipeStart s = swipe_kind(w, i, clip, frame);
  Player& p = w.players[i];
  p.face_time = kFaceTicks;
  const std::optional<std::size_t> holder = w.ball.holder();
  // One usable turbo turns the swiper toward the holder. With none, or with a ball nobody holds,
  // he swipes along the heading he already has.
  if (pr.turbos >= 1 && holder) p.heading = facing_of(facing_toward(p.position, w.players[*holder].position));
  body::swipe::Swipe swipe;
  swipe.script = s.kind;
  swipe.record = s.record;
  swipe.from = body::ClipAt{clip, frame};
  body::player::Stealing stealing;
  stealing.swipe = swipe;
  p.action = stealing;
  w.events.push_back(event::Reach{i, false});
}

void block_or_rebound(World& w, std::size_t i, const Press& pr) {
  const Player& p = w.players[i];
  const bool aimed_at_i =
      std::holds_alternative<ball::Pass>(w.ball.state) && w.ball.pass && w.ball.pass->receiver == i;
  // The side in possession gets a putback first, provided he is on the floor, not in a rebound
  // jump and not the target of a pass in the air. When putback returns true, the press ends there.
  if (w.possession == p.team && p.height == 0.0f && p.action.get_if<body::player::ReboundJump>() == nullptr &&
      !aimed_at_i && w.putback(i, pr.held()))
    return;

  bool rebound = false;
  if (std::holds_alternative<ball::Loose>(w.ball.state)) {
    rebound = w.toss.state != 2;
  } else if (std::holds_alternative<ball::Shot>(w.ball.state)) {
    // A shot still in the air is a rebound only once something has touched it; until then the
    // press is a block attempt. A held or passed ball also leads to a block jump.
    rebound = w.ball.touched;
  }
  if (rebound) {
    w.start_rebound_jump(i);
  } else {
    const std::optional<body::block::Jump> jump = w.start_block_jump(i, pr.turbos);
    // A refused block jump leaves his action as it was and pushes no Jump event.
    if (!jump) return;
    body::player::Jumping jumping;
    jumping.block = *jump;
    w.players[i].action = jumping;
  }
  w.events.push_back(event::Jump{i, !rebound});
}

// The order is the priority: the first move that accepts the press ends the turn. Leap, dive and
// strategy call come before the two early exits, so a player whose press was an order, or whose
// team holds the ball, may still do those but can't steal, block or rebound.
void without_ball(World& w, std::size_t i, const Press& pr) {
  bool tried = false;
  if (alley_oop(w, i, pr, tried)) return;
  if (tried && !pr.computer && off_ball_shot(w, i)) return;
  if (dive(w, i, pr)) return;
  if (strategy_call(w, i, pr)) return;
  if (pr.ordered) return;
  if (const auto h = w.ball.holder(); h && w.players[*h].team == w.players[i].team) return;
  if (pr.pressed(button::kSteal)) {
    steal(w, i, pr);
    // The block is tried in the same tick only if the steal left him without an action.
    if (!w.players[i].action.is_none()) return;
  }
  if (pr.pressed(button::kBlock)) block_or_rebound(w, i, pr);
}

// --- The ball holder ---------------------------------------------------------------------------------

void start_jump_shot(World& w, std::size_t i, std::size_t script, std::uint8_t level) {
  const std::size_t hoop = target_hoop(w.players[i].team);
  // The script begins before start_shot sets the action. The table index `script` is stored with
  // the shot, while begin_script gets the script value from that table row.
  w.begin_script(i, body::timing::shot_row(script).script);
  w.players[i].start_shot(hoop, court_point(w.hoops[hoop]), level, false, script);
}

void forced_shot(World& w, std::size_t i) { start_jump_shot(w, i, 4, 0); }

// A dunk or lay-up that a press chose: move m (0..98) toward the hoop.
void start_move(World& w, std::size_t i, std::uint8_t m, bool advanced) {
  // The row's form, not the caller, decides between lay-up and dunk. `advanced` matters for dunks
  // alone, and the two forms aim with different offsets, 1.8 and 1.2.
  const body::timing_tables::MoveRow& row = body::timing::ordinary_row(m);
  w.begin_script(i, row.script);
  Player& p = w.players[i];
  const std::size_t hoop = target_hoop(p.team);
  const std::array<float, 2> h = court_point(w.hoops[hoop]);
  if (row.form == body::timing_tables::kLayup) {
    p.start_layup(hoop, ball::putback::toward(h[0], h[1], p.position, 1.8f), m, row.release, row.end);
    w.events.push_back(event::Layup{i});
  } else {
    p.start_dunk(hoop, ball::putback::toward(h[0], h[1], p.position, 1.2f),
                 advanced ? body::player::DunkStyle::Advanced : body::player::DunkStyle::Normal, m,
                 row.release, row.end);
    w.events.push_back(event::Dunk{i, hoop});
  }
}

void ordinary_shot(World& w, std::size_t i, const Press& pr) {
  // A result of 2 opens the dunk and lay-up choice. Anything else ends in a jump shot or the
  // behind-board shot, and a 1 is also passed on to shot_script.
  const std::uint8_t v = w.dunk_on(i, true);
  const Player& p = w.players[i];
  const std::size_t hoop = target_hoop(p.team);
  const std::array<float, 2> h = court_point(w.hoops[hoop]);
  const float x = p.position[0];
  const float ax = std::fabs(x);
  const float az = std::fabs(p.position[1]);
  if (v != 2) {
    const bool own_half = p.team == 0 ? x >= 0.0f : x <= 0.0f;
    // The zone is a narrow strip that widens farther out: (37.5, 1.5) is inside, (37.5, 5) is not,
    // and (38.5, 5) is inside again.
    if (own_half && ((ax > 37.0f && az <= 2.0f) || (ax > 38.0f && az <= 10.0f))) {
      w.behind_board_shot(i, hoop);
      return;
    }
    const bool long_range = w.is_long_range(p.position, hoop);
    start_jump_shot(w, i, w.shot_script(i, pr.held(), long_range, false, v == 1), 0);
    return;
  }
  if (ax > 36.5f) {
    const std::uint8_t sector = body::timing::sector(h[0] >= 0.0f ? 256u : 768u, h, p.position);
    const auto a =
        static_cast<std::uint32_t>(angle::unmasked_steps_of_direction(h[0] - x, h[1] - p.position[1]));
    // Both sides use the same measure, half a turn apart: -32 and +480 differ by 512. The unsigned
    // arithmetic wraps and the mask brings it back into 0 to 1023, so a bearing below 32 is fine.
    const std::uint32_t behind = p.team == 1 ? (a - 32u) & 1023u : (a + 480u) & 1023u;
    // Beyond 36.5 ft from mid-court a dunk or lay-up survives only with sector 2 to 6, `behind` at
    // 449 or more and at least 2 ft to the hoop. Failing one of them gives the behind-board shot.
    if (sector < 2 || sector > 6 || behind < 449 || kovo_base::vec::planar_distance(p.position, h) < 2.0f) {
      w.behind_board_shot(i, hoop);
      return;
    }
  }
  const body::timing::PressChoice choice = w.press_move(i, pr.held());
  if (const auto* shot = std::get_if<body::timing::PressShot>(&choice)) {
    start_jump_shot(w, i, shot->script, 0);
  } else {
    const auto& move = std::get<body::timing::PressMove>(choice);
    start_move(w, i, move.row, move.advanced);
  }
}

// A full meter cashed with two turbo buttons: true when the special move started (the staged
// scene, or the special shot).
void special_move(World& w, std::size_t i, const Press& pr) {
  const std::size_t t = w.players[i].team;
  // Exactly one team ends up as starter, so the other side's flag is cleared as well as this one
  // set.
  for (std::size_t k = 0; k < 2; ++k) w.teams[k].starter = k == t ? 1 : 0;
  rules::kovo::TeamRecord& r = w.teams[t];
  // The level must be read before it is reset: it decides whether the meter is emptied and which
  // special move follows. From level 0 the move is number 1 and the meter is left alone here; from
  // level 1 it is number 2 and the meter goes to zero.
  const std::uint8_t before = r.level;
  r.level = 0;
  r.hold = 1;
  if (before == 1) {
    r.meter = 0;
    r.meter_fraction = 0.0f;
  }
  const auto n = static_cast<std::uint8_t>(before + 1);
  w.events.push_back(event::Brevanto{i, n});
  if (n == 2 && w.staged_config) {
    const bool started = w.request_staged(i);
    // The task's second field records whether the scene was refused. After a refusal the code
    // falls through to the special jump shot, and the guard below keeps the task made here.
    if (!w.brevanto_task) w.brevanto_task = BrevantoTask{0, static_cast<std::uint8_t>(started ? 0 : 1), 0};
    if (started) return;
  }
  if (!w.brevanto_task) w.brevanto_task = BrevantoTask{0, 1, 0};
  const std::size_t hoop = target_hoop(t);
  const bool long_range = w.is_long_range(w.players[i].position, hoop);
  start_jump_shot(w, i, w.shot_script(i, pr.held(), long_range, true, false), n);
}

bool team_has_person(const World& w, std::size_t team) {
  for (std::size_t k = 0; k < w.players.size(); ++k) {
    if (w.players[k].team == team && person_steered(w, k)) return true;
  }
  return false;
}

void shoot(World& w, std::size_t i, const Press& pr) {
  const bool forced_lesson = w.lesson.on && (w.lesson.kind == 9 || w.lesson.kind == 11);
  const auto take = [&] {
    // Taking a shot clears the flag that demands a new press, so from then on a held shoot button
    // is enough for holder().
    w.fresh_press = false;
    if (forced_lesson) {
      forced_shot(w, i);
    } else {
      ordinary_shot(w, i, pr);
    }
  };
  if (!pr.two_turbos) return take();
  // In a lesson, two turbos cash the meter only for kinds 14 and 25; every other kind gets the
  // plain shot.
  if (w.lesson.on && w.lesson.kind != 14 && w.lesson.kind != 25) return take();
  const Player& p = w.players[i];
  // A computer player cashes the meter only when no person steers anyone on his team, so he can't
  // spend it on a person's behalf. The meter must be full and no earlier special-move task may be
  // pending.
  const bool may_cash = w.teams[p.team].meter >= rules::kovo::kMeterCapacity && w.rules.game_flags[2] != 0 &&
                        !w.brevanto_task && (person_steered(w, i) || !team_has_person(w, p.team));
  if (may_cash) return special_move(w, i, pr);
  take();
}

// The nearest opponent and the geometry the fake-out and the trick's side read.
struct Opponent {
  std::size_t index = 0;
  float distance = 0.0f;
  std::int32_t facing_him = 0;  // the heading (unmasked) that looks from the holder toward him
};

std::optional<Opponent> opponent_of(const World& w, std::size_t i) {
  const std::optional<std::size_t> o = w.nearest_opponent(i);
  if (!o) return std::nullopt;
  const Player& p = w.players[i];
  const Player& q = w.players[*o];
  return Opponent{*o, kovo_base::vec::planar_distance(p.position, q.position),
                  facing_toward(p.position, q.position)};
}

bool down(const Player& p) {
  return p.action.get_if<body::player::Stumbling>() != nullptr ||
         p.action.get_if<body::player::Dive>() != nullptr;
}

body::ClipRef gait_clip(const World& w, std::size_t i) {
  const auto [frame, clip] = w.gait_frame(i);
  return body::ClipAt{clip, frame};
}

// The fake-out of a standing opponent close in front: true when it started.
bool fake_out(World& w, std::size_t i, const Press& pr, const std::optional<Opponent>& o) {
  if (pr.turbos > 1 || !o) return false;
  const Player& p = w.players[i];
  const Player& q = w.players[o->index];
  // The folded differences are signed, so one limit covers both sides. The holder must face the
  // opponent to within 64 steps (22.5 degrees), while the opponent may be off by up to 128 (45
  // degrees).
  const std::int32_t mine = angle::fold((facing_steps(p.facing) - o->facing_him) & 1023);
  const std::int32_t his =
      angle::fold((facing_steps(q.facing) - facing_toward(q.position, p.position)) & 1023);
  if (std::abs(mine) > 64 || std::abs(his) > 128) return false;
  if (q.height != 0.0f || down(q) || !standing(q)) return false;
  if (moving(p) && body::timing::stick_magnitude(pr.input.move_word) > 15) return false;
  // The gap is measured in body scales, so taller players may stand farther apart. The 0.001 floor
  // keeps the division finite. A gap of 6 at scale 1.2 gives 5, which uses the far rows; at scale
  // 1.5 it gives 4, which uses the near ones.
  const float scale =
      kovo_base::max_number(p.body_scales ? (*p.body_scales)[1] : angle::body_scale(p.reach), 0.001f);
  const float ratio = o->distance / scale;
  if (!(ratio <= 8.0f)) return false;
  const bool near = ratio <= 4.75f;

  struct Row {
    std::uint16_t trick;
    std::uint8_t reaction;
  };
  constexpr std::array<Row, 3> kNear{{{35, 32}, {50, 32}, {51, 32}}};
  constexpr std::array<Row, 3> kFar{{{11, 32}, {45, 33}, {58, 34}}};
  // The draw comes after every refusal, so a fake-out that doesn't start leaves the generator
  // untouched for regular_trick. The three rows get 33, 33 and 34 chances in 100.
  const std::uint32_t r = w.generator.next_u32() % 100;
  const std::size_t pick = r < 33 ? 0 : r < 66 ? 1 : 2;
  const Row row = near ? kNear[pick] : kFar[pick];

  w.players[o->index].heading = facing_of(facing_toward(q.position, p.position));
  body::player::Trick trick;
  trick.id = {kNoSlot, row.trick, 2, std::nullopt};
  trick.play = body::trick::Play(row.trick, p.gait.side == 2, o->facing_him & 0x3FF);
  trick.play.from = gait_clip(w, i);
  const auto* stealing = q.action.get_if<body::player::Stealing>();
  // An opponent whose swipe has already been tested keeps his move. The trick still plays and he
  // is still turned toward the holder, but it has no victim.
  const bool swiping = stealing != nullptr && stealing->swipe && stealing->swipe->tested;
  if (!swiping) {
    w.react(o->index, row.reaction);
    const auto faked = static_cast<std::uint8_t>(o->index);
    trick.play.landed = true;
    trick.play.victim = faked;
    trick.play.faked = faked;
  }
  w.players[i].action = trick;
  return true;
}

void regular_trick(World& w, std::size_t i, const Press& pr, const std::optional<Opponent>& o) {
  w.fresh_press = false;
  w.face(i, kFaceTicks);
  {
    Player& p = w.players[i];
    const bool lesson16 = w.lesson.on && w.lesson.kind == 16;
    // Both fields are written every time, so a fumble from an earlier trick can't carry over.
    // Lesson 16 forces one after 30 ticks.
    p.fumble = lesson16;
    p.fumble_delay = lesson16 ? 30 : 0;
  }
  const Player& p = w.players[i];
  const auto heading = static_cast<std::int32_t>(w.wanted_facing(i, stick_of(pr.input.move_word)));
  std::uint8_t code = 0;
  std::uint8_t half = 0;
  if (o) {
    std::tie(code, half) = body::trick::sector_half(static_cast<std::uint32_t>(heading), p.position,
                                                    w.players[o->index].position);
    // Code 4 names no side, so it is split by which side of the opponent the wanted heading falls
    // on. A difference of 100 gives (0 & 2) = 0 and code 3; -100 shifts to -1, whose bit 2 is set,
    // and gives code 5.
    if (code == 4) code = static_cast<std::uint8_t>(3 + (((heading - o->facing_him) >> 8) & 2));
  }

  body::player::TrickIdentity id;
  // The low byte of the held buttons picks one of his own tricks. If it matches no slot, the
  // script is drawn from the candidates that suit his side, movement and level.
  if (const auto slot = body::player::NativeTricks::slot(static_cast<std::uint8_t>(pr.held() & 0xFF))) {
    id = body::player::NativeTricks::of(p, *slot);
  } else {
    id.slot = kNoSlot;
    id.level = pr.turbos >= 1 ? 1 : 0;
    const std::uint8_t hand = p.gait.side;
    std::uint8_t side = 0;
    if ((code == 5 && hand == 1) || (code == 3 && hand == 2)) side = 1;
    if ((code == 3 && hand == 1) || (code == 5 && hand == 2)) side = 2;
    const std::uint16_t base = w.channel_row(i);
    const bool only_special = p.clip704_gait != 0 && base != 704 && base != 705 && base != 712 && base != 713;
    body::leap::TrickAsk ask;
    // A one-bit mask of the level: 1 for level 0 and 2 for level 1.
    ask.inputs = static_cast<std::uint8_t>(1u << id.level);
    ask.moving = moving(p);
    ask.side = only_special ? 0 : side;
    ask.only_special = only_special;
    ask.last = w.last_trick_script;
    if (!w.steps) throw kovo_base::Panic("a match can't play without the disc's animations (World::install)");
    const body::leap::TrickIds candidates = body::leap::trick_candidates(*w.steps, 0, 75, ask);
    // Drawn before the emptiness test, so the generator advances by one even when no candidate
    // fits and no trick starts.
    const std::uint32_t r = w.generator.next_u32();
    if (candidates.empty()) return;
    id.script = candidates[r % static_cast<std::uint32_t>(candidates.size())];
    w.last_trick_script = static_cast<std::uint8_t>(id.script);
  }

  // The candidate branch gives level 0 or 1, so this roll concerns tricks from a slot. The test is
  // strict: a chance of 25 fumbles on 0 to 24, and a chance of 0 never does.
  if (id.level >= 2) {
    const std::uint32_t c = body::trick::fumble_chance(angle::rating_points(p.ratings[6]), id.level);
    if (w.generator.next_u32() % 100 < c) {
      Player& q = w.players[i];
      q.fumble = true;
      q.fumble_delay = 30;
    }
  }

  Player& q = w.players[i];
  const std::int32_t facing =
      half == 2 && o ? o->facing_him : static_cast<std::int32_t>(angle::steps_of_facing_wrapped(q.facing));
  body::player::Trick trick;
  trick.id = id;
  trick.play = body::trick::Play(id.script, q.gait.side == 2, facing & 0x3FF);
  trick.play.from = gait_clip(w, i);
  q.action = trick;
}

void clear_out_or_trick(World& w, std::size_t i, const Press& pr) {
  const Player& p = w.players[i];
  // Read as signed: a negative value rules out both tricks and, unless he qualifies first, any way
  // past the next return. A value of 1 rules out the clear-out but leaves tricks open.
  const auto clear_byte = static_cast<std::int8_t>(p.hold_state);
  // The clear-out is tried first and needs him standing still. A moving player, or one this test
  // turns away, goes on to the trick, which has its own pool check.
  if (standing(p) && p.height == 0.0f && w.phase.state != 6 && clear_byte != 1 && p.clip704_gait == 0 &&
      p.turbo + kPoolSlack >= kCounterCost) {
    w.start_clearout(i);
    (void)w.spend_turbo(i, kTrickCost);
    return;
  }
  if (clear_byte < 0 || p.height != 0.0f) return;
  if (p.turbo + kPoolSlack < kTrickCost) {
    w.no_turbo(i);
    return;
  }
  w.drain_turbo(i, kTrickCost);
  const std::optional<Opponent> o = opponent_of(w, i);
  if (fake_out(w, i, pr, o)) return;
  regular_trick(w, i, pr, o);
}

void holder(World& w, std::size_t i, const Press& pr) {
  // A person must press shoot anew while fresh_press is set; once it is cleared, holding the
  // button is enough. A computer player's held button counts at any time.
  const bool shoot_bit =
      pr.computer || !w.fresh_press ? (pr.held() & button::kShoot) != 0 : pr.pressed(button::kShoot);
  if (shoot_bit) return shoot(w, i, pr);
  if (pr.pass_like) return w.pass_button(i, pr.input, pr.flick, pr.positions);
  if (pr.pressed(button::kSteal)) return clear_out_or_trick(w, i, pr);
  if (pr.pressed(button::kPocket)) w.pocket(i, pr.turbos);
}

// --- Players in a move -------------------------------------------------------------------------------

// The lay-up a dunker or rebound jumper turns his move into in the air.
void mid_air_layup(World& w, std::size_t i, const Press& pr) {
  const Player& p = w.players[i];
  const std::size_t hoop = target_hoop(p.team);
  const std::array<float, 2> h = court_point(w.hoops[hoop]);
  const float d = kovo_base::vec::planar_distance(p.position, h);
  const std::uint32_t bits = w.holder_bits_of(i);
  const float x = p.position[0];
  // A dunk can change only from above 0.5 ft and more than 1.5 ft from the hoop. A jump needs more
  // than 1 ft of height and the right half of the court, and a computer player must also be within
  // 33 ft of mid-court. Both need the hoop within 10 ft.
  const bool dunking = (bits & 0x80) != 0 && d > 1.5f && p.height > 0.5f;
  const bool jumping = ((bits & 0x100) != 0 && (bits & 0x2008) == 0) ||
                       p.action.get_if<body::player::ReboundJump>() != nullptr;
  const bool own_half = p.team == 0 ? x >= 0.0f : x < 0.0f;
  const bool rebounding = jumping && own_half && p.height > 1.0f && (!pr.computer || std::fabs(x) <= 33.0f);
  if (!(dunking || rebounding) || committed_shot(p) || !(d <= 10.0f)) return;

  const std::uint32_t r = w.generator.next_u32();
  // Within 5.25 ft the rows are 102 to 107; farther out they run to 111.
  const std::uint32_t k = r % (d <= 5.25f ? 6u : 10u);
  const auto m = static_cast<std::uint8_t>(102 + k);
  if (k < 6) {
    const std::int32_t base = h[0] >= 0.0f ? 256 : 768;
    const std::int32_t a = angle::unmasked_steps_of_direction(h[0] - x, h[1] - p.position[1]);
    // The quarter of the court he comes from, with the half turn added by the exclusive-or and 128
    // centring each quarter. At base 256 a bearing of 256 gives 640 >> 8 = 2, straight on, and a
    // bearing of 0 gives 896 >> 8 = 3. From a side quarter with the matching hand, he is headed a
    // quarter turn off the hoop.
    const std::int32_t q = ((((base - a) ^ 512) + 128) >> 8) & 3;
    const std::uint8_t hand = p.gait.side;
    if ((q == 3 && hand == 2) || (q == 1 && hand == 1)) {
      const std::int32_t faces = facing_toward(p.position, h);
      w.players[i].heading = facing_of(faces + (q == 3 ? 256 : -256));
    }
  }
  const body::timing_tables::MoveRow& row = move_row_of(m, "a mid-air row");
  w.begin_script(i, row.script);
  Player& q = w.players[i];
  body::player::Layup layup;
  layup.hoop = hoop;
  layup.from = q.position;
  layup.to = ball::putback::toward(h[0], h[1], q.position, 1.8f);
  layup.release = row.release;
  layup.end = row.end;
  layup.row = m;
  q.action = layup;
  w.events.push_back(event::Layup{i});
}

void busy(World& w, std::size_t i, const Press& pr) {
  // Asked afresh at each use, because the pocket and pass calls in between may take the ball out
  // of his hands.
  const auto holds = [&] { return w.ball.holder() == i; };
  if (holds() && pr.pressed(button::kPocket)) {
    if (w.players[i].turbo <= 0.0f || (pr.held() & button::kTurbos) == 0) w.pocket(i, 0);
  }
  if (holds() && pr.pass_like) {
    const body::player::Action& a = w.players[i].action;
    const bool shooting_on = a.get_if<body::player::Shooting>() != nullptr &&
                             (w.holder_bits_of(i) & 0xA088) != 0 && committed_shot(w.players[i]);
    if (a.get_if<body::player::Stumbling>() == nullptr && a.get_if<body::player::Dive>() == nullptr &&
        a.get_if<body::player::Passing>() == nullptr && !shooting_on) {
      // The action is copied and cleared so that pass_button runs as for a player without a move.
      // If no wind-up began and he still has the ball, the copy goes back and his move continues;
      // if the ball has left him, the old action must not return.
      const body::player::Action saved = a;
      w.players[i].action = body::player::None{};
      w.pass_button(i, pr.input, pr.flick, pr.positions);
      const bool wound_up = w.pass_windup && w.pass_windup->passer == i;
      if (!wound_up && holds()) w.players[i].action = saved;
    }
  }
  if (!pr.ordered && pr.pressed(button::kShoot) && holds()) mid_air_layup(w, i, pr);
}

}  // namespace

void World::buttons(std::size_t i, const tick::Tick& tick) {
  if (i >= players.size()) return;
  const Press pr = press_of(*this, i, tick);
  // The branches exclude one another: a player in a move goes to busy() whether or not he has the
  // ball, and his action_buttons keep the value from when he was last free.
  if (!players[i].action.is_none()) return busy(*this, i, pr);
  players[i].action_buttons = pr.held();
  if (ball.holder() == i) return holder(*this, i, pr);
  without_ball(*this, i, pr);
}

}  // namespace kovo_sim
