// Reactions, counter stances, celebrations and the clear-out: short scripted body moves the match
// imposes on a player (a stumble, a knock-down, a bump, a celebration) or a defender takes up, each
// driven by a step program of the installed tables.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/math.hpp"
#include "base/panic.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using body::ClipAt;
using body::ClipRef;
using body::player::Player;
using body::steps::Table;
using body::trick::Run;
using body::trick::RunStep;
using body::trick::Shown;
using body::trick::Step;

constexpr std::uint8_t kLastReaction = 86;
constexpr std::uint32_t kMeasureCalls = 4096;
constexpr float kTick = 0.016666668f;
constexpr std::int32_t kMaxTurn = 46;

// The facing of 1024ths `u`.
float facing_of(std::int32_t u) { return angle::facing_of_steps(static_cast<std::uint32_t>(u) & 0x3FF); }

// A facing in normalised 1024ths.
std::int32_t units_of(float facing) {
  return static_cast<std::int32_t>(angle::steps_of_facing_wrapped(facing));
}

// The bearing from q to p in 1024ths, unmasked.
std::int32_t bearing(std::array<float, 2> q, std::array<float, 2> p) {
  return angle::unmasked_steps_of_direction(p[0] - q[0], p[1] - q[1]);
}

std::array<float, 2> planar(const std::array<float, 3>& v) { return {v[0], v[2]}; }

void clamp_to_court(std::array<float, 2>& at) {
  at[0] = std::clamp(at[0], -48.0f, 48.0f);
  at[1] = std::clamp(at[1], -32.5f, 32.5f);
}

// What a run shows as a clip slot: the clip and frame, and whether it comes from the flagged
// second slot (a fade in progress).
struct Slot {
  std::optional<std::uint16_t> clip;
  float frame = 0.0f;
  bool second = false;
};
Slot slot_of(const Run& run) {
  const Shown s = run.shown();
  return {s.record, s.frame, s.blend};
}

const std::span<const Step> counter_steps(const body::steps::StepTables& tables, std::uint8_t cls) {
  return tables.program(Table::Counter, cls);
}

}  // namespace

std::span<const Step> body::trick::Reacting::steps(const body::steps::StepTables& tables, std::uint8_t kind) {
  if (kind > kLastReaction)
    throw kovo_base::Panic(fmt::format("reaction kind {} out of range (87 kinds)", kind));
  return tables.program(Table::Reaction, kind);
}

// --- Shared helpers --------------------------------------------------------------------------------

namespace {

// The clip and frame player i shows now, as a move's blend source.
ClipRef shown_now(const World& w, std::size_t i) {
  const auto c = w.channel(i);
  if (!c || !c->clip) return std::nullopt;
  return ClipAt{*c->clip, c->frame};
}

const body::steps::StepTables& tables_of(const World& w) {
  if (!w.steps) throw kovo_base::Panic("a reaction needs the disc's step tables (World::install)");
  return *w.steps;
}

// The root motion of a run between what it showed before its step and after: the change of the
// clip's root (x, z) when it shows the same clip from its first slot both times, scaled by his
// body width and turned by his facing, added to his position, which is then kept on the court.
void root_motion(const World& w, Player& p, const Slot& before, const Slot& after) {
  std::array<float, 2> m{};
  if (w.poses && before.clip && after.clip && *before.clip == *after.clip && !after.second) {
    const auto a = w.poses->local(body::pose::clip_arg(*before.clip, before.frame, false));
    const auto b = w.poses->local(body::pose::clip_arg(*after.clip, after.frame, false));
    if (a && b) m = {b->root[0] - a->root[0], b->root[2] - a->root[2]};
  }
  const float width = World::scales_of(p)[0];
  m = {m[0] * width, m[1] * width};
  const float phi = static_cast<float>(units_of(p.facing)) * angle::kRadiansPerStep;
  const float c = kovo_base::math::cos(phi);
  const float s = kovo_base::math::sin(phi);
  p.position[0] += m[0] * c + m[1] * s;
  p.position[1] += m[1] * c - m[0] * s;
  clamp_to_court(p.position);
}

// When the run asks to follow the root: his facing becomes the yaw of the root of the pose the run
// shows (blended from `from` while it fades), when it poses.
void face_root(const World& w, Player& p, const Run& run, const ClipRef& from, const RunStep& out) {
  if (!out.flag16 || !w.poses) return;
  const Shown shown = run.shown();
  if (!shown.record) return;
  const auto pose = body::trick::pose(*w.poses, shown, from, World::scales_of(p), World::placement_of(p));
  if (!pose) return;
  const body::pose::Vec3 axis = body::pose::root_axis(*pose);
  const auto yaw = static_cast<std::int32_t>(angle::steps_of_direction(axis[0], axis[2]));
  p.facing = facing_of(yaw ^ 512);
}

}  // namespace

// --- Reactions -------------------------------------------------------------------------------------

std::optional<float> ReactionLengths::find(const std::shared_ptr<const body::steps::StepTables>& tables,
                                           std::uint8_t kind, std::uint8_t mirrored, float height) const {
  if (tables != tables_) return std::nullopt;
  const std::uint32_t key = std::uint32_t{kind} | (mirrored != 0 ? 0x100u : 0u);
  const auto bits = std::bit_cast<std::uint32_t>(height);
  for (std::size_t k = 0; k < used_; ++k) {
    if (entries_[k].key == key && entries_[k].height == bits) return entries_[k].seconds;
  }
  return std::nullopt;
}

void ReactionLengths::keep(const std::shared_ptr<const body::steps::StepTables>& tables, std::uint8_t kind,
                           std::uint8_t mirrored, float height, float seconds) {
  if (tables != tables_) {
    clear();
    tables_ = tables;
  }
  entries_[next_] = Entry{std::uint32_t{kind} | (mirrored != 0 ? 0x100u : 0u),
                          std::bit_cast<std::uint32_t>(height), seconds};
  next_ = (next_ + 1) % kEntries;
  used_ = std::max(used_, next_ == 0 ? kEntries : next_);
}

float World::reaction_seconds(std::uint8_t kind, std::uint8_t mirrored, float height) const {
  const auto program = body::trick::Reacting::steps(tables_of(*this), kind);
  if (const auto kept = reaction_lengths.find(steps, kind, mirrored, height)) return *kept;
  Run run;
  run.left = mirrored != 0;
  RunStep out;
  for (std::uint32_t calls = 0; calls < kMeasureCalls && !run.done; ++calls) run.step(program, height, out);
  const float seconds = static_cast<float>(std::max<std::int16_t>(run.tick, 0)) * kTick;
  reaction_lengths.keep(steps, kind, mirrored, height, seconds);
  return seconds;
}

void World::begin_reaction_by(std::size_t i, std::uint8_t kind, std::uint8_t mirrored) {
  check_player(i);
  const float duration = reaction_seconds(kind, mirrored, players[i].height);
  body::trick::Reacting r;
  r.script = kind;
  r.run.left = mirrored != 0;
  r.from = shown_now(*this, i);
  players[i].action = body::player::Stumbling{0.0f, duration, r};
}

void World::react(std::size_t player, std::uint8_t reaction) {
  begin_reaction_by(player, reaction, 0);
  reaction_tick(player);
}

void World::reaction_tick(std::size_t i) {
  check_player(i);
  auto* stumbling = players[i].action.get_if<body::player::Stumbling>();
  if (stumbling == nullptr || !stumbling->reaction) return;
  body::trick::Reacting r = *stumbling->reaction;
  const auto program = body::trick::Reacting::steps(tables_of(*this), r.script);
  Player& p = players[i];

  // 1, 2. The countdown and the run's step.
  if (r.window > 0) --r.window;
  const Slot before = slot_of(r.run);
  const RunStep out = r.run.step(program, p.height);
  if (out.cue5) r.window = out.cue5->first;

  // 3. Looking at the nearest opponent.
  if (out.flag0) {
    if (const auto o = nearest_opponent(i)) p.heading = facing_of(bearing(players[*o].position, p.position));
  }

  // 4. Drifts and turns along the step records, against the bearing from his team's hoop.
  const Hoop& hoop = hoops[target_hoop(p.team)];
  const std::int32_t h = bearing(planar(hoop.centre), p.position);
  for (const Step& e : out.events) {
    if (e.kind == body::trick::kEmptyEvent) break;
    const std::int32_t u = (std::int32_t{e.b} + h) & 0x3FF;
    if (e.kind == 18) {
      const float speed = e.c_float();
      r.drift = {-speed * angle::sin1024(static_cast<std::uint32_t>(u)),
                 -speed * angle::cos1024(static_cast<std::uint32_t>(u))};
      r.vy = e.d;
      r.up = true;
    } else if (e.kind == 24) {
      p.heading = facing_of(u);
    }
  }

  // 5, 6. He stands still but for the reaction's own drift; a stop or a slide.
  p.speed = 0.0f;
  if (out.flag7) {
    r.drift = {};
    r.vy = 0.0f;
  }
  if (out.jump) {
    const auto u = static_cast<std::uint32_t>(std::int32_t{out.jump->b} + units_of(p.facing)) & 0x3FF;
    const float w = static_cast<float>(u) * angle::kTwoPi * (1.0f / 1024.0f);
    const float speed = std::bit_cast<float>(out.jump->c);
    r.drift = {-speed * kovo_base::math::sin(w), -speed * kovo_base::math::cos(w)};
    r.vy = out.jump->d;
    r.up = true;
  }

  // 7. The rise under gravity; a landed drift keeps sliding him on the floor.
  if (r.up) {
    p.height = (r.vy - 0.005625f) + p.height;
    r.vy = r.vy - 0.01125f;
    if (p.height <= 0.0f) {
      p.height = 0.0f;
      r.vy = 0.0f;
      r.up = false;
    }
  }
  p.position[0] += r.drift[0];
  p.position[1] += r.drift[1];

  // 8. The clip's root motion.
  root_motion(*this, p, before, slot_of(r.run));

  // 9. Celebrations and a screener's bump turn toward where he wants to look.
  if (r.script >= 64 || (r.script >= 57 && r.script <= 59)) {
    const std::int32_t f = units_of(p.facing);
    const std::int32_t d = angle::fold(units_of(p.heading) - f);
    if (d != 0) {
      p.facing = std::abs(d) <= kMaxTurn ? p.heading : facing_of(f + (d > 0 ? kMaxTurn : -kMaxTurn));
    }
  }

  // 10, 11. Following the root; the end puts him on the floor.
  face_root(*this, p, r.run, r.from, out);
  if (r.run.done) {
    p.height = 0.0f;
    p.action = body::player::None{};
    return;
  }
  stumbling->reaction = r;
}

// --- Counter stances -------------------------------------------------------------------------------

void World::start_counter(std::size_t i, std::uint32_t facing) {
  check_player(i);
  (void)generator.next_u32();
  const std::uint32_t r2 = generator.next_u32();
  face(i, 120);
  body::counter::Stance stance;
  stance.script = static_cast<std::uint8_t>(r2 & 1);
  stance.from = shown_now(*this, i);
  stance.word = static_cast<std::int32_t>(facing);
  body::player::Stealing s;
  s.counter = true;
  s.stance = stance;
  players[i].action = s;
}

void World::counter_tick(std::size_t i) {
  check_player(i);
  auto* stealing = players[i].action.get_if<body::player::Stealing>();
  if (stealing == nullptr || !stealing->counter || !stealing->stance) return;
  body::counter::Stance stance = *stealing->stance;
  Player& p = players[i];

  const Slot before = slot_of(stance.run);
  const RunStep out = stance.run.step(counter_steps(tables_of(*this), stance.script), p.height);

  p.speed = 0.0f;
  const std::int32_t f = units_of(p.facing);
  const std::int32_t d = angle::fold(stance.word - f);
  if (d != 0) p.facing = facing_of(f + std::clamp(d, -kMaxTurn, kMaxTurn));

  root_motion(*this, p, before, slot_of(stance.run));
  face_root(*this, p, stance.run, stance.from, out);
  if (stance.run.done) {
    p.action = body::player::None{};
    return;
  }
  stealing->stance = stance;
}

// --- Celebrations and the clear-out ----------------------------------------------------------------

void World::celebrate(std::size_t i) {
  check_player(i);
  const std::uint32_t r = generator.next_u32();
  Player& p = players[i];
  p.heading = facing_of(bearing(planar(ball.position), p.position));
  begin_reaction_by(i, static_cast<std::uint8_t>(64 + r % 17), 0);
}

void World::start_clearout(std::size_t i) {
  check_player(i);
  const ClipRef from = shown_now(*this, i);
  Player& p = players[i];
  const bool second_hand = p.gait.side == 2;
  p.gait.mark = second_hand ? 1 : 0;
  constexpr std::uint16_t kClearout = 75;
  body::player::Trick t;
  t.id.slot = 255;  // no latched slot
  t.id.script = kClearout;
  t.id.level = 0;
  t.play = body::trick::Play(kClearout, second_hand, units_of(p.facing));
  t.play.from = from;
  p.action = t;
}

}  // namespace kovo_sim
