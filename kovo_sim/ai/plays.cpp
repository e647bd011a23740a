// The set plays' shared court tests, and the orders every kind gives.
#include "kovo_sim/ai/plays.hpp"

#include <algorithm>
#include <cmath>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/ai/offence.hpp"
#include "kovo_sim/ai/plays_orders.hpp"
#include "kovo_sim/core/angle.hpp"

#include <fmt/format.h>

namespace kovo_sim::ai {

// --- Orders -------------------------------------------------------------------------------------------

Brain& plays::orders::brain(std::span<Brain> brains, std::size_t p) {
  // std::span does not check its index, so this throw stops a bad p before it reads past the
  // Brains; p equal to the size is already out of range.
  if (p >= brains.size())
    throw kovo_base::Panic(fmt::format("player {} has no Brain ({} Brains)", p, brains.size()));
  return brains[p];
}

const Brain& plays::orders::brain(std::span<const Brain> brains, std::size_t p) {
  if (p >= brains.size())
    throw kovo_base::Panic(fmt::format("player {} has no Brain ({} Brains)", p, brains.size()));
  return brains[p];
}

void plays::orders::give(const Ctx& ctx, std::span<Brain> brains, std::size_t p, Act act) {
  brain(brains, p).replace(ctx, p, std::move(act));
}

// Unlike give, this goes through push and leaves out the context; start_cutter_play uses the pair
// to give a carry first and the pause after it.
void plays::orders::queue(std::span<Brain> brains, std::size_t p, Act act) {
  brain(brains, p).push(std::move(act));
}

std::optional<std::size_t> plays::orders::with_role(const Ctx& ctx, std::span<const Brain> brains,
                                                    std::size_t team, std::uint8_t role) {
  // The role bytes are copied out because the context takes plain bytes, not Brains. Brains past
  // kMaxBrains are ignored, and the span passed on covers just the n copied, so the zero padding
  // is never read as somebody's role.
  std::array<std::uint8_t, kMaxBrains> roles{};
  const std::size_t n = std::min(brains.size(), roles.size());
  for (std::size_t k = 0; k < n; ++k) roles[k] = brains[k].style;
  return ctx.with_role(team, role, std::span<const std::uint8_t>(roles.data(), n));
}

// Both coordinates are multiplied by the side attacked, so the two ends give the same bearing for
// the same spot. At (10, -4) attacking the positive end and at (-10, 4) attacking the negative
// one, f is -26.75 and the direction passed is (26.75, 4).
std::int32_t plays::orders::hoop_bearing(const Ctx& ctx, std::size_t p) {
  const float side = ctx.hoop(ctx.team(p))[0] >= 0.0f ? 1.0f : -1.0f;
  const Point at = ctx.position(p);
  const float f = side * at[0] - 36.75f;
  return static_cast<std::int32_t>(angle::steps_of_direction(-f, -side * at[1]));
}

float plays::orders::apart(Point a, Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

float plays::orders::to_go(const Ctx& ctx, std::size_t p) {
  return apart(ctx.position(p), ctx.heading_for(p));
}

bool plays::orders::stick_free(const Ctx& ctx, std::size_t p) { return ctx.strength_class(p) == 0; }

// --- Court tests ----------------------------------------------------------------------------------------

namespace {

// A player's height in feet from his reach, at least 4.
float height_of(const Ctx& ctx, std::size_t p) {
  // The floor takes over below a reach of about 6.28, so two players under it compare as equally
  // tall.
  return kovo_base::max_number(ctx.player(p).reach / 1.5694f, 4.0f);
}

// Whether p's defender (if any) leaves him room to post: not taller, or at most a quarter foot
// taller and no stronger.
bool post_match(const Ctx& ctx, std::size_t p) {
  const std::optional<std::size_t> d = plays::defender(ctx, p);
  if (!d) return true;
  const float taller = height_of(ctx, *d) - height_of(ctx, p);
  if (taller <= 0.0f) return true;
  if (taller > 0.25f) return false;
  // Reached when the defender is taller by up to and including 0.25; equal ratings count against
  // p.
  return ctx.rating(p, 4) > ctx.rating(*d, 4);
}

}  // namespace

std::optional<std::size_t> plays::defender(const Ctx& ctx, std::size_t p) {
  const std::size_t other = ctx.team(p) == 0 ? 1 : 0;
  const Players them = ctx.squad(other);
  // The table belongs to the other team's coach, and its entries are player numbers, not slots.
  // They are compared as signed values, so a negative entry matches nobody; if two slots name p,
  // the lower slot wins.
  const std::array<std::int32_t, 3>& marks = ctx.coaches[other].marks;
  for (std::size_t slot = 0; slot < them.size() && slot < marks.size(); ++slot) {
    if (marks[slot] == static_cast<std::int32_t>(p)) return them[slot];
  }
  // Nobody marks him: the man in his own slot.
  const std::size_t mine = std::min<std::size_t>(ctx.slot(p), 2);
  if (mine < them.size()) return them[mine];
  return std::nullopt;
}

bool plays::can_post(const Ctx& ctx, std::size_t team, std::size_t p) {
  if (ctx.up_court(p) <= -6.0f) {
    // Behind the centre line only close to the ball.
    const std::optional<std::size_t> b = holder(ctx, team);
    // Just the distance along the court's length counts, not the true distance. The negated
    // comparison also refuses a NaN, and p passes when he is the holder himself.
    if (!b || !(std::fabs(ctx.position(*b)[0] - ctx.position(p)[0]) < 15.0f)) return false;
  }
  return post_match(ctx, p);
}

bool plays::partner_ok(const Ctx& ctx, std::size_t team, bool strict, std::size_t p) {
  const std::optional<std::size_t> b = holder(ctx, team);
  if (!b) return false;
  if (strict ? ctx.rating(p, 1) < 45 : ctx.rating(p, 7) < 46) return false;
  // The sign turns x so that larger means nearer the attacked hoop. Attacking the negative end
  // with the holder at -20, a partner at -6 passes (6 > 5), while one at -5 does not (5 > 5) and
  // falls to the distance test.
  const float sign = ctx.hoop(team)[0] < 0.0f ? -1.0f : 1.0f;
  if (ctx.position(p)[0] * sign > ctx.position(*b)[0] * sign - 15.0f) return true;
  return ctx.hoop_dist(*b) <= 28.75f && ctx.hoop_dist(p) <= 52.0f;
}

bool plays::can_pass_now(const Ctx& ctx, const Brain& brain, std::size_t p, std::int32_t threshold) {
  if (!ctx.holds(p)) return false;
  if (offence::juking(ctx, brain.pad.buttons, p)) return false;
  if (ctx.action(p).get_if<body::player::Passing>() != nullptr) return false;
  // These checks bind computer seats alone; for any other seat the pass bit and the front act are
  // ignored.
  if (ctx.computer_seat(p)) {
    const std::int32_t kind = brain.front_kind();
    if ((brain.pad.buttons & 0x100) != 0 || kind == 8 || kind == 23) return false;
  }
  if (ctx.leaping(p)) return false;
  if (ctx.hoop_dist(p) > 38.75f) return true;
  // The comparison is strict: with a threshold of 6, a quality of 5 allows the pass and 6 does
  // not.
  return static_cast<std::int32_t>(offence::quality(ctx, p)) < threshold;
}

// The Brain is looked up before any test runs, so a p without one panics even when he does not
// hold the ball.
bool plays::can_pass(const Ctx& ctx, std::span<const Brain> brains, std::size_t p, std::int32_t threshold) {
  return can_pass_now(ctx, orders::brain(brains, p), p, threshold);
}

bool plays::double_teamed(const Ctx& ctx, std::size_t p, float margin) {
  const std::optional<std::size_t> a = ctx.nth_opponent(p, 0, false);
  const std::optional<std::size_t> b = ctx.nth_opponent(p, 1, false);
  if (!a || !b) return false;
  if (!(ctx.between(p, *a) <= margin) || !(ctx.between(p, *b) <= margin)) return false;
  // Two men on him, unless both stand well behind him.
  const float d = ctx.hoop_dist(p) + 4.0f;
  // With p 20 ft from the hoop, d is 24: opponents at 25 and 26 ft are no double team, but at 25
  // and 23 ft they are.
  return !(ctx.hoop_dist(*a) >= d && ctx.hoop_dist(*b) >= d);
}

std::optional<std::size_t> plays::holder(const Ctx& ctx, std::size_t team) {
  const std::optional<std::size_t> h = ctx.holder();
  if (h && ctx.team(*h) == team) return h;
  return std::nullopt;
}

// Play::done relies on this rather than holder in kind 0, so a pass on its way to the post man
// does not end the play after 210 ticks.
std::optional<std::size_t> plays::owner(const Ctx& ctx, std::size_t team) {
  const std::optional<std::size_t> o = ctx.ball_player();
  if (o && ctx.team(*o) == team) return o;
  return std::nullopt;
}

// Callers can hand over an optional role, such as a third man, untested; with no player the act is
// dropped.
void plays::put(const Ctx& ctx, std::span<Brain> brains, std::optional<std::size_t> p, Act act) {
  if (p) orders::give(ctx, brains, *p, std::move(act));
}

bool plays::suits(const Ctx& ctx, std::size_t team, std::int32_t kind, std::size_t p) {
  const bool holds = ctx.holds(p);
  const std::int32_t skill = ctx.rating(p, 1);
  const std::int32_t shooting = ctx.rating(p, 7);
  switch (kind) {
    case 0:
      return !holds && can_post(ctx, team, p);
    case 1:
      return holds && post_match(ctx, p);
    case 2:
      return holds || partner_ok(ctx, team, false, p);
    case 3:
      // A holder skips partner_ok, so the skill test is repeated here to bind him too.
      return (holds || partner_ok(ctx, team, true, p)) && skill >= 45;
    case 4:
      return holds;
    case 5:
      return !holds;
    case 6:
      // Without the ball the shooting rating is not looked at, only how far up the court p stands;
      // exactly -5 fails.
      return holds ? shooting >= 50 : ctx.up_court(p) > -5.0f;
    case 7:
      return holds && shooting >= 50 && skill >= 50;
    case 8:
      return true;
    case 9:
    case 11:
    case 13:
      return skill >= 50;
    case 12:
      return !holds && skill >= 50;
    default:
      // Kinds 10, 14 and 15 land here as well, so nobody suits them, although Play::begin can
      // start them.
      return false;
  }
}

}  // namespace kovo_sim::ai
