#include "kovo_sim/body/player.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/leap.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/body/speed_class.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::player {

namespace {

constexpr float kTick = 0.016666668f;  // one tick in seconds
using angle::kPi;
using angle::kTwoPi;
constexpr float kHalfGravity = 0.005625f;  // feet per tick², halved
constexpr float kGravity = 0.01125f;       // feet per tick²

constexpr float kMaxX = 48.0f;
constexpr float kMaxZ = 32.5f;

void clamp_court(std::array<float, 2>& p) {
  p[0] = kovo_base::min_number(kovo_base::max_number(p[0], -kMaxX), kMaxX);
  p[1] = kovo_base::min_number(kovo_base::max_number(p[1], -kMaxZ), kMaxZ);
}

std::uint16_t saturating_inc(std::uint16_t v) {
  return v == std::numeric_limits<std::uint16_t>::max() ? v : static_cast<std::uint16_t>(v + 1);
}

// Folds an angle difference into -pi..pi: fmod(d + pi, 2pi), plus 2pi when negative, minus pi,
// plus 2pi when still below -pi.
float wrap_pi(float d) {
  float v = std::fmod(d + kPi, kTwoPi);
  if (v < 0.0f) v += kTwoPi;
  v -= kPi;
  if (v < -kPi) v += kTwoPi;
  return v;
}

// The move stick's two signed bytes, each over 127.
std::array<float, 2> stick_axes(std::uint16_t word) {
  const auto x = static_cast<std::int8_t>(word & 0xFF);
  const auto y = static_cast<std::int8_t>(word >> 8);
  return {static_cast<float>(x) / 127.0f, static_cast<float>(y) / 127.0f};
}

}  // namespace

// --- Construction and queries -------------------------------------------------------------------

Player::Player(std::size_t team_, std::array<float, 2> position_, float facing_)
    : team(team_), position(position_), facing(facing_), course(facing_), heading(facing_) {}

void Player::stop_at(std::array<float, 2> at, float facing_) {
  position = at;
  facing = facing_;
  course = facing_;
  heading = facing_;
  speed = 0.0f;
  height = 0.0f;
  action = None{};
}

Player Player::with_weight(std::uint16_t w) const {
  Player p = *this;
  p.weight = w == 0 ? std::uint16_t{1} : w;
  return p;
}

std::array<StandClock, 2> Stand::clocks() const {
  std::array<StandClock, 2> c{};
  if (run.record) c[0] = StandClock{1, *run.record};
  if (run.span && run.span->to_record) c[1] = StandClock{1, *run.span->to_record};
  return c;
}

std::array<float, 2> Player::velocity() const {
  return {kovo_base::math::sin(course) * speed, kovo_base::math::cos(course) * speed};
}

bool Player::leaping(const steps::StepTables& tables) const { return body::leap::leaping(tables, action); }

float Action::elapsed() const {
  struct Visitor {
    float operator()(const None&) const { return 0.0f; }
    float operator()(const Shooting& a) const { return a.elapsed; }
    float operator()(const Dunking& a) const { return a.elapsed; }
    float operator()(const Layup& a) const { return a.elapsed; }
    float operator()(const PumpFake& a) const { return a.elapsed; }
    float operator()(const Passing& a) const { return a.elapsed; }
    float operator()(const Stealing& a) const { return a.elapsed; }
    float operator()(const Jumping& a) const { return a.elapsed; }
    float operator()(const Stumbling& a) const { return a.elapsed; }
    float operator()(const Trick& a) const { return ticks(a.play.run.tick); }
    float operator()(const Scoop& a) const { return ticks(a.play.run.tick); }
    float operator()(const Dive& a) const { return static_cast<float>(a.tick) * kTick; }
    float operator()(const TipJump& a) const { return static_cast<float>(a.tick) * kTick; }
    float operator()(const ReboundJump& a) const { return static_cast<float>(a.tick) * kTick; }
    static float ticks(std::int16_t t) { return static_cast<float>(t < 0 ? 0 : t) * kTick; }
  };
  return std::visit(Visitor{}, static_cast<const ActionValue&>(*this));
}

// --- Starting actions ---------------------------------------------------------------------------

void Player::begin_flight() {
  flight = Flight{};
  // A new move replays its steps with no landing tick of its own: a limit left from an earlier
  // flight (0 would land every replay at once) must not carry into it.
  script_limit = 0xFFFF;
  flight.velocity = {kovo_base::math::sin(course) * speed * kTick, rise,
                     kovo_base::math::cos(course) * speed * kTick};
}

void Player::start_dive(std::uint8_t script) {
  begin_flight();
  action = Dive{script, 0};
}

namespace {
// Turns the heading toward a target unless the target is (nearly) where he stands.
void head_toward(Player& p, std::array<float, 2> to) {
  const float dx = to[0] - p.position[0];
  const float dz = to[1] - p.position[1];
  if (kovo_base::vec::planar_length(dx, dz) > 0.001f) p.heading = kovo_base::math::atan2(dx, dz);
}
}  // namespace

void Player::start_dunk(std::size_t hoop, std::array<float, 2> to, DunkStyle style, std::uint8_t row,
                        std::uint8_t release, std::uint8_t end) {
  begin_flight();
  head_toward(*this, to);
  Dunking d;
  d.hoop = hoop;
  d.from = position;
  d.to = to;
  d.style = style;
  d.release = release;
  d.end = end;
  d.row = row;
  action = d;
}

void Player::start_layup(std::size_t hoop, std::array<float, 2> to, std::uint8_t row, std::uint8_t release,
                         std::uint8_t end) {
  begin_flight();
  head_toward(*this, to);
  Layup l;
  l.hoop = hoop;
  l.from = position;
  l.to = to;
  l.release = release;
  l.end = end;
  l.row = row;
  action = l;
}

void Player::start_shot(std::size_t hoop, std::array<float, 2> target, std::uint8_t level, bool fade,
                        std::size_t script) {
  const body::timing_tables::ShotRow& row =
      body::timing::shot_row(script);  // refuses a script past the table
  begin_flight();
  head_toward(*this, target);
  speed = 0.0f;
  locomotion = 0;
  Shooting s;
  s.hoop = hoop;
  s.brevanto = level;
  s.fade = fade || script == 16;
  s.script = static_cast<std::uint8_t>(script);
  s.release = row.release;
  s.check = row.check;
  s.end = row.end;
  s.gate = row.gate;
  s.latest = row.latest;
  action = s;
}

// --- The body step ------------------------------------------------------------------------------

namespace {

// One tick of an airborne arc: the new height and the vertical speed after gravity.
void fall(float h0, float& height, float& vy) {
  height = h0 + vy - kHalfGravity;
  vy -= kGravity;
}

void drift_by(std::array<float, 2>& p, const std::array<float, 2>& drift) {
  p[0] += drift[0];
  p[1] += drift[1];
}

// What an action's tick reads: the step tables, his tick input and his height before the tick.
struct ActionTick {
  const steps::StepTables& tables;
  const input::Input& input;
  float h0 = 0.0f;
};

// What an action's tick gives back: whether the action ends, and what it released.
struct Ticked {
  bool end = false;
  StepOutcome out;
};

// A jump shot's tick: its clock, the stall while the shoot button is held at its gate, its end once
// he is down past the end frame (or 120 ticks past it), and the release at its frame.
Ticked shooting_tick(Player& self, Shooting* s, const ActionTick& in) {
  Ticked ticked;
  const float h0 = in.h0;
  const input::Input& input = in.input;
  s->elapsed += kTick;
  s->tick = static_cast<std::uint16_t>(s->tick + 1);
  const std::int32_t t = s->tick;
  if ((input.buttons & 0x8000) == 0 && s->gate != 0) {
    if (t - s->stall - 1 == s->gate && (input.buttons & 0x0001) != 0 && t <= s->latest && s->stall < 255) {
      ++s->stall;
    }
  }
  const std::int32_t f = t - s->stall - 1;
  const std::int32_t e = std::max<std::int32_t>(s->end, s->release + 1);
  if (f >= e && (h0 <= 0.0f || f >= e + 120)) {
    ticked.end = true;
    self.height = 0.0f;
  }
  if (f == s->release) ticked.out = {StepOutcome::Kind::ShotReleased, s->hoop};
  return ticked;
}

// A dunk's tick: its clock; without a move row a plain arc from take-off to the target; its end once
// he is down past the end frame (or 120 ticks past it), and the release at its frame.
Ticked dunking_tick(Player& self, Dunking* d, const ActionTick& in) {
  Ticked ticked;
  const float h0 = in.h0;
  d->elapsed += kTick;
  const float t = static_cast<float>(d->tick);
  d->tick = static_cast<std::uint16_t>(d->tick + 1);
  const float release = static_cast<float>(d->release);
  const float e = static_cast<float>(std::max<std::int32_t>(1 + d->release, d->end));
  float h = h0;
  if (d->row >= 138) {
    // No move row: a plain arc from take-off to target, peaking at 4.5 ft on the release tick.
    const float p = kovo_base::min_number(t / release, 1.0f);
    const float ease = 1.0f - (1.0f - p) * (1.0f - p);
    self.position[0] = d->from[0] + (d->to[0] - d->from[0]) * ease;
    self.position[1] = d->from[1] + (d->to[1] - d->from[1]) * ease;
    self.speed = 0.0f;
    const float a = static_cast<float>(std::min<std::int32_t>(d->release - 1, 12));
    if (t < a || t >= e) {
      h = 0.0f;
    } else {
      const float span = t < release ? release - a : e - release;
      const float r = (t - release) / span;
      h = 4.5f * (1.0f - r * r);
    }
    self.height = h;
  }
  if (t >= e && (t >= e + 120.0f || h <= 0.0f)) {
    ticked.end = true;
    self.height = 0.0f;
  }
  if (t == release) ticked.out = {StepOutcome::Kind::DunkReleased, d->hoop};
  return ticked;
}

// A lay-up's tick: its clock, its end once he is down past the end frame (or 120 ticks past it),
// and the release at its frame.
Ticked layup_tick(Player& self, Layup* l, const ActionTick& in) {
  Ticked ticked;
  const float h0 = in.h0;
  l->elapsed += kTick;
  const std::int32_t t = l->tick;
  l->tick = static_cast<std::uint16_t>(l->tick + 1);
  const std::int32_t e = std::max<std::int32_t>(1 + l->release, l->end);
  if (t >= e && (t >= e + 120 || h0 <= 0.0f)) {
    ticked.end = true;
    self.height = 0.0f;
  }
  if (t == l->release) ticked.out = {StepOutcome::Kind::LayupReleased, l->hoop};
  return ticked;
}

// A pump fake's tick: its clock, standing still, and its end past the fake's end in the step
// tables (at once without one).
Ticked pump_fake_tick(Player& self, PumpFake* pf, const ActionTick& in) {
  Ticked ticked;
  const steps::StepTables& tables = in.tables;
  pf->elapsed += kTick;
  pf->tick = static_cast<std::uint16_t>(pf->tick + 1);
  const auto done = body::held::fake_end(tables, pf->script);
  if (!done.has_value() || *done < pf->tick) ticked.end = true;
  self.speed = 0.0f;
  return ticked;
}

// A pass's tick: its clock; the standing rows keep him still, the rows from 93 walk him at half
// speed for 0.35 s, any other row begins its flight.
Ticked passing_tick(Player& self, Passing* ps, const ActionTick& in) {
  Ticked ticked;
  const input::Input& input = in.input;
  ps->elapsed += kTick;
  ps->tick = static_cast<std::uint16_t>(ps->tick + 1);
  const std::uint8_t row = ps->row;
  if ((row >= 83 && row <= 90) || (row >= 61 && row <= 79)) {
    self.speed = 0.0f;
    self.locomotion = 0;
  } else if (row >= 93) {
    if (ps->elapsed >= 0.35f) ticked.end = true;
    self.walk(input, true, FaceLock{}, 0.5f);
  } else {
    if (self.flight.script != body::timing::pass_script(row)) self.begin_flight();
    self.speed = 0.0f;
    self.locomotion = 0;
  }
  return ticked;
}

// A steal's tick: a counter steal stands; an empty-handed steal walks at 0.4 for 32 ticks and
// strikes once; a swipe stands until its script has run with 5 ticks more.
Ticked stealing_tick(Player& self, Stealing* st, const ActionTick& in) {
  Ticked ticked;
  const input::Input& input = in.input;
  const float e0 = st->elapsed;
  st->elapsed += kTick;
  const float e1 = st->elapsed;
  if (st->counter) {
    self.speed = 0.0f;
    self.locomotion = 0;
  } else if (!st->swipe.has_value()) {
    // An empty-handed steal: 32 ticks, striking once half-way through the 13th.
    if (e1 >= 0.53333336f) ticked.end = true;
    self.walk(input, false, FaceLock{}, 0.4f);
    if (e0 < 0.20833333f && 0.20833333f <= e1) ticked.out = {StepOutcome::Kind::SwipeStrike, 0};
  } else {
    if (st->swipe->tick > body::swipe::script_length(st->swipe->script) + 5) ticked.end = true;
    self.speed = 0.0f;
    self.locomotion = 0;
  }
  return ticked;
}

// A jump's tick: a plain jump arcs for 0.8 s (3.8 ft high for a high one, else 3) and drifts as
// its speed dies away; a block jump falls with its drift once up, and ends on the floor past its
// length.
Ticked jumping_tick(Player& self, Jumping* j, const ActionTick& in) {
  Ticked ticked;
  const float h0 = in.h0;
  j->elapsed += kTick;
  const float t = j->elapsed;
  if (!j->block.has_value()) {
    if (t >= 0.0f && t < 0.8f) {
      const float r = (t - 0.4f) / 0.4f;
      self.height = (1.0f - r * r) * (j->high ? 3.8f : 3.0f);
    } else {
      self.height = 0.0f;
    }
    self.speed = self.speed * 0.97f;
    const float step = self.speed * kTick;
    self.position[0] += kovo_base::math::sin(self.course) * step;
    self.position[1] += kovo_base::math::cos(self.course) * step;
    clamp_court(self.position);
    if (t >= 0.8f) {
      ticked.end = true;
      self.height = 0.0f;
    }
  } else {
    body::block::Jump& b = *j->block;
    self.speed = 0.0f;
    self.locomotion = 0;
    if (b.up) {
      float landed_height = h0;
      if (h0 > 0.0f || b.flown == 0) {
        fall(h0, self.height, b.vy);
        drift_by(self.position, b.drift);
        b.flown = saturating_inc(b.flown);
        if (self.height <= 0.0f) {
          self.height = 0.0f;
          b.vy = 0.0f;
          b.drift = {0.0f, 0.0f};
        }
        landed_height = self.height;
      }
      if (static_cast<std::uint32_t>(b.tick) + 1 >= body::block::length(b) && landed_height <= 0.0f) {
        ticked.end = true;
        self.height = 0.0f;
      }
    }
    clamp_court(self.position);
  }
  return ticked;
}

// A stumble's tick: a reaction stands still; a plain stumble slides to a stop over its duration.
Ticked stumbling_tick(Player& self, Stumbling* sb, const ActionTick&) {
  Ticked ticked;
  sb->elapsed += kTick;
  if (sb->reaction.has_value()) {
    self.locomotion = 0;
  } else {
    if (sb->elapsed >= sb->duration) ticked.end = true;
    self.speed = self.speed * 0.9f;
    self.locomotion = 0;
    const float step = self.speed * kTick;
    self.position[0] += kovo_base::math::sin(self.course) * step;
    self.position[1] += kovo_base::math::cos(self.course) * step;
    clamp_court(self.position);
  }
  return ticked;
}

// A tip-off jump's tick: up, he falls with his drift, and the jump ends on the floor.
Ticked tip_jump_tick(Player& self, TipJump* tj, const ActionTick& in) {
  Ticked ticked;
  const float h0 = in.h0;
  tj->tick = saturating_inc(tj->tick);
  self.speed = 0.0f;
  self.locomotion = 0;
  if (tj->up) {
    fall(h0, self.height, tj->vy);
    drift_by(self.position, tj->drift);
    clamp_court(self.position);
    if (self.height <= 0.0f) {
      self.height = 0.0f;
      ticked.end = true;
    }
  }
  return ticked;
}

// A rebound jump's tick (a script past the 17 rows is a broken invariant): up, he falls with his
// drift, and his landing sets the jump's end its script's landing ticks later; it ends there.
Ticked rebound_jump_tick(Player& self, ReboundJump* rj, const ActionTick& in) {
  Ticked ticked;
  const float h0 = in.h0;
  if (rj->script >= 17)
    throw kovo_base::Panic(fmt::format("rebound script {} out of range (17 rows)", rj->script));
  rj->tick = saturating_inc(rj->tick);
  self.speed = 0.0f;
  self.locomotion = 0;
  if (rj->up) {
    fall(h0, self.height, rj->vy);
    drift_by(self.position, rj->drift);
    clamp_court(self.position);
    if (self.height <= 0.0f) {
      self.height = 0.0f;
      rj->up = false;
      const std::uint32_t end = std::uint32_t{rj->tick} + body::rebound::landing_ticks(rj->script);
      rj->end = static_cast<std::uint16_t>(std::min<std::uint32_t>(end, 65535));
    }
  }
  if (rj->tick >= rj->end) ticked.end = true;
  return ticked;
}

}  // namespace

StepOutcome Player::step(const steps::StepTables& tables, const input::Input& input, bool holding,
                         const FaceLock& lock) {
  const float h0 = height;
  const ActionTick in{tables, input, h0};
  // The action is set None after its tick, so that no tick replaces its own variant.
  Ticked ticked;

  if (action.is_none()) {
    walk(input, holding, lock, 1.0f);
  } else if (auto* s = action.get_if<Shooting>()) {
    ticked = shooting_tick(*this, s, in);
  } else if (auto* d = action.get_if<Dunking>()) {
    ticked = dunking_tick(*this, d, in);
  } else if (auto* l = action.get_if<Layup>()) {
    ticked = layup_tick(*this, l, in);
  } else if (auto* pf = action.get_if<PumpFake>()) {
    ticked = pump_fake_tick(*this, pf, in);
  } else if (auto* ps = action.get_if<Passing>()) {
    ticked = passing_tick(*this, ps, in);
  } else if (auto* st = action.get_if<Stealing>()) {
    ticked = stealing_tick(*this, st, in);
  } else if (auto* j = action.get_if<Jumping>()) {
    ticked = jumping_tick(*this, j, in);
  } else if (action.get_if<Trick>() != nullptr) {
    locomotion = 0;
  } else if (auto* sb = action.get_if<Stumbling>()) {
    ticked = stumbling_tick(*this, sb, in);
  } else if (auto* dv = action.get_if<Dive>()) {
    dv->tick = saturating_inc(dv->tick);
    speed = 0.0f;
    locomotion = 0;
  } else if (action.get_if<Scoop>() != nullptr) {
    speed = 0.0f;
    locomotion = 0;
  } else if (auto* tj = action.get_if<TipJump>()) {
    ticked = tip_jump_tick(*this, tj, in);
  } else if (auto* rj = action.get_if<ReboundJump>()) {
    ticked = rebound_jump_tick(*this, rj, in);
  }

  if (ticked.end) action = None{};

  // Moves that own the body's turn keep the heading on the facing.
  const bool keeps_facing = action.get_if<PumpFake>() != nullptr || action.get_if<Jumping>() != nullptr ||
                            action.get_if<Trick>() != nullptr || action.get_if<Stumbling>() != nullptr ||
                            action.get_if<Scoop>() != nullptr || action.get_if<TipJump>() != nullptr ||
                            action.get_if<ReboundJump>() != nullptr ||
                            (action.get_if<Dunking>() != nullptr && action.get_if<Dunking>()->row >= 138);
  if (keeps_facing) heading = facing;

  for (std::size_t k = facing_history.size() - 1; k > 0; --k) facing_history[k] = facing_history[k - 1];
  facing_history[0] = static_cast<std::int32_t>(angle::steps_of_facing_wrapped(facing));

  rise = height - h0;
  return ticked.out;
}

// --- Stick locomotion ---------------------------------------------------------------------------

void Player::walk(const input::Input& input, bool holding, const FaceLock& lock, float scale) {
  height = 0.0f;

  const auto [sx, sy] = stick_axes(input.move_word);
  const std::int32_t m = kovo_base::sat_cast<std::int32_t>(
      kovo_base::round_half_away(64.0f * kovo_base::vec::planar_length(sx, sy)));
  const std::int32_t mc = std::clamp(m, 0, 64);
  const bool boost = (input.buttons & 0x00F0) != 0 && turbo > 0.0f;

  // Speed class with hysteresis; the bands of the class he was in decide.
  const std::int32_t hi = body::speed_class::band(gait.class_bits)[1];
  gait.class_bits = body::speed_class::of(gait.class_bits, m);

  const std::uint32_t r = kovo_base::sat_cast<std::uint32_t>(kovo_base::round_half_away(99.0f * ratings[7]));
  const float s = kovo_base::min_number(static_cast<float>(r) / 99.0f, 1.0f);

  const bool has_record = gait.record.has_value();
  float a = 0.0f;
  float b = 6.0f;
  if (has_record) {
    a = 60.0f * gait.low;
    b = 60.0f * gait.high;
  } else if (m >= hi) {
    a = 11.7f;
    b = 14.3f;
  }
  const float stick_frac = kovo_base::min_number(static_cast<float>(mc) / 64.0f, 1.0f);
  const float frac = (m < hi || body_flags[2] != 0) ? stick_frac : s;
  float v = a + (b - a) * frac;
  if (boost) v = v * (1.25f - 0.1f * s);
  if (!has_record && !boost && m >= hi && m >= 64 && std::fabs(ratings[7] - 0.5f) < 0.0001f) v = 13.0f;

  std::uint8_t mode = 0;
  float wanted = heading;
  if (scale < 1.0f) {
    const float target = m <= 15 ? 0.0f : scale * v;
    if (m > 15) {
      const float w = kovo_base::math::atan2(sx, sy);
      float d = wrap_pi(w - facing);
      d = kovo_base::min_number(kovo_base::max_number(d, -0.20000002f), 0.20000002f);
      facing = wrap_pi(facing + d);
    }
    const float g = target > speed ? 1.0f : 0.75000006f;
    speed += kovo_base::min_number(kovo_base::max_number(target - speed, -g), g);
    course = facing;
    heading = facing;
    mode = m < 16 ? 0 : boost ? 3 : m < hi ? 1 : 2;
    wanted = facing;
  } else if (m < 16) {
    speed = 0.0f;
    mode = 0;
    wanted = heading;
  } else {
    const float v_locked = a + (b - a) * stick_frac;
    speed = scale * (lock.active ? v_locked : v);
    course = kovo_base::math::atan2(sx, sy);
    if (lock.active) {
      heading = angle::facing_of_steps(lock.heading);
      mode = boost ? 3 : 1;
    } else {
      heading = course;
      mode = boost ? 3 : m < hi ? 1 : 2;
    }
    wanted = heading;
  }

  // Turn toward the wanted heading by at most L 1024ths of a turn.
  const std::int32_t f_steps = angle::unmasked_steps_of_facing_wrapped(facing);
  const std::int32_t d =
      angle::fold(static_cast<std::int32_t>(angle::steps_of_facing_wrapped(wanted)) - (f_steps & 0x3FF));
  std::int32_t limit = 46;
  if (body_flags[1] != 0 && holding) {
    limit = 23;
  } else if (stand.has_value()) {
    const std::array<StandClock, 2> clocks = stand->clocks();
    const bool use_second = stand->second() && clocks[1].state != 2;
    const StandClock& clock = clocks[use_second ? 1 : 0];
    if (clock.state == 1 && (clock.script == 718 || clock.script == 719) && d >= -57 && d <= 57) limit = 11;
  }
  const std::int32_t ad = d < 0 ? -d : d;
  if (ad > limit) {
    const std::int32_t n = kovo_base::wrapping_add(f_steps, d > 0 ? limit : -limit) & 0x3FF;
    facing = angle::facing_of_steps(static_cast<std::uint32_t>(n));
  } else if (ad > 0) {
    facing = wanted;
  }

  if (mode != 0) {
    locomotion = mode;
  } else {
    locomotion = speed < 0.5f ? 0 : speed > 6.5f ? 2 : 1;
  }

  // The gait channel.
  const float body = body_scales.has_value() ? (*body_scales)[0] : angle::body_scale(reach);
  const bool moving = locomotion != 0;
  const bool on_record = moving && has_record;
  std::uint16_t clip = 65;
  if (on_record) {
    clip = gait.side == 2 ? gait.clips[1] : gait.clips[0];
  } else if (moving) {
    clip = holding ? 88 : 89;
  }
  if (clip != gait.clip) {
    gait.previous = GaitChannel::Previous{gait.clip, gait.phase};
    gait.clip = clip;
    gait.blend = 6;
    gait.phase = 0.0f;
  } else if (gait.blend > 0) {
    --gait.blend;
  }
  const float stride = body * (on_record ? gait.stride : holding ? 0.59039f : 0.58245f);
  const float step = speed * kTick;
  gait.frame_step = (stride <= 0.0001f || step <= 0.000001f) ? 1.0f / 6.0f : step / stride;
  gait.phase += gait.frame_step;
  gait.frame = kovo_base::sat_cast<std::int32_t>(gait.phase);
  gait.holding = holding ? 1 : 0;
  gait.moving = moving;

  if (moving) {
    position[0] += kovo_base::math::sin(facing) * step;
    position[1] += kovo_base::math::cos(facing) * step;
  }
  gait.facing1024 = static_cast<std::int32_t>(angle::steps_of_radians(facing));
  clamp_court(position);
}

}  // namespace kovo_sim::body::player
