// Whether a computer offence pockets its full special-move meter, or spends it to cancel the
// other team's pocketed one. Only the game memory's two flags change.
#include "base/num.hpp"
#include "kovo_sim/ai/playbook.hpp"

namespace kovo_sim::ai {

namespace {

// The team may bank or spend its meter now: meters count, its meter is full, no special-move shot
// flies or is being taken, its player holds the ball in its possession, and it has no meter
// pocketed already.
bool ready(const Ctx& ctx, std::size_t team) {
  if (!ctx.meters_on() || ctx.meter(team) < 50000 || ctx.shot_level() != 0) return false;
  const std::optional<std::size_t> h = ctx.holder();
  if (!h) return false;
  if (const auto* shot = ctx.action(*h).get_if<body::player::Shooting>(); shot && shot->brevanto != 0)
    return false;
  return ctx.attacking() == team && !ctx.level_flag(team);
}

constexpr std::uint8_t kLevelGoal = 2;
constexpr std::uint8_t kTrickGoal = 1;

}  // namespace

bool playbook::pocket_check(Ctx& ctx, std::size_t team) {
  const std::size_t other = team == 0 ? 1 : 0;
  const std::optional<std::uint8_t> lesson = ctx.lesson_kind();

  if (ctx.goal() == kLevelGoal && !lesson) {
    // The deciding special move: keep the meter for it unless the other side is about to spend
    // its own pocketed one.
    ctx.game.cancel_armed = false;
    if (ctx.goal_detail() != 2 || !ready(ctx, team)) return false;
    if (ctx.special_ball() != 0) return true;
    if (!ctx.level_flag(other)) return true;
    const auto percent =
        kovo_base::sat_cast<std::int32_t>(static_cast<float>(ctx.meter(other)) * 100.0f / 50000.0f);
    if (percent <= 9) {
      (void)ctx.rand();
      return true;
    }
    const std::int64_t chance = percent < 20 ? 75 : (percent < 30 ? 50 : 0);
    const std::uint32_t draw = ctx.rand();
    if (static_cast<std::int64_t>(draw % 100) < chance) return true;
    ctx.game.cancel_armed = true;
    return false;
  }

  if (!ready(ctx, team)) return false;
  if (ctx.points_goal() && !ctx.dunks_only() && !ctx.meters()) return false;
  if (lesson && *lesson != 23) return false;
  const std::int64_t goal = ctx.goal() == kLevelGoal ? 0 : ctx.goal_target();
  const std::uint32_t draw = ctx.rand();
  const bool by_tricks = ctx.goal() == kTrickGoal && !lesson;
  const std::int64_t bonus = by_tricks ? std::int64_t{draw % 75000} + 25000 : std::int64_t{draw % 3} + 2;
  const auto [previous, current] = ctx.meter_marks(team);
  const std::int64_t margin = (current - previous) + bonus;
  const std::int64_t own = by_tricks ? ctx.trick_points(team) : ctx.score(team);
  const std::int64_t theirs = by_tricks ? ctx.trick_points(other) : ctx.score(other);
  return own + margin < goal && theirs + margin < goal;
}

bool playbook::cancel_check(Ctx& ctx, std::size_t team) {
  const std::size_t other = team == 0 ? 1 : 0;
  const std::optional<std::uint8_t> lesson = ctx.lesson_kind();

  if (ctx.goal() == kLevelGoal && !lesson) {
    if (ctx.goal_detail() != 2 || !ready(ctx, team) || !ctx.level_flag(other)) return false;
    const bool wish = ctx.game.cancel_armed;
    ctx.game.cancel_armed = false;
    return wish;
  }

  if (!ctx.game.meter_rose[team] || !ready(ctx, team) || !ctx.level_flag(other)) return false;
  if (lesson && *lesson != 24) return false;
  const std::uint32_t draw = ctx.rand();
  ctx.game.meter_rose[team] = false;
  return draw % 100 < 8;
}

}  // namespace kovo_sim::ai
