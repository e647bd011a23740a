/*
 * Finds the step program behind a player's action and rebuilds the state it has reached by running
 * it from its first tick. The `steps`, `tick` and `hang` that `scripted` returns have the form
 * `replay` and `ReplayStart` take. Both `replay` forms share one loop and differ only in the
 * flight count fed to each tick. No run is kept between calls, so the cost grows with the tick
 * asked for.
 */
#include "kovo_sim/body/held.hpp"

#include <algorithm>

#include "base/math.hpp"
#include "kovo_sim/body/timing.hpp"

namespace kovo_sim::body::held {

namespace {

using steps::Table;

// Also ends the loop for a program that never reports done.
constexpr std::int32_t kMaxReplayTicks = 600;
constexpr std::uint8_t kFadeAwayScript = 15;

// `flight` is not set here because `replay_with` writes it before each step.
trick::Run fresh(const ReplayStart& start) {
  trick::Run run;
  run.left = start.left;
  run.handed = start.handed;
  run.side = start.side;
  run.land_at = start.land_at;
  run.hang = start.hang;
  return run;
}

template <class Flight>
std::pair<trick::Run, trick::RunStep> replay_with(std::span<const trick::Step> steps, std::int32_t ticks,
                                                  const ReplayStart& start, Flight flight) {
  std::pair<trick::Run, trick::RunStep> out{fresh(start), trick::RunStep{}};
  auto& [run, last] = out;
  const std::int32_t n = std::min(std::max(ticks, 0), kMaxReplayTicks);
  for (std::int32_t i = 0; i < n; ++i) {
    run.flight = flight(i);
    run.step(steps, 0.0f, last);
    // Tested after the step, so the tick that finishes the program still counts and `last` holds
    // its result.
    if (run.done) break;
  }
  return out;
}

}  // namespace

bool fakes(std::uint8_t script) noexcept {
  switch (script) {
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 16:
    case 18:
    case 19:
    case 20:
    case 21:
    case 23:
    case 31:
      return true;
    default:
      return false;
  }
}

std::optional<HeldScript> scripted(const steps::StepTables& tables, const player::Action& action) {
  using namespace player;
  if (const auto* s = action.get_if<Shooting>()) {
    if (s->script >= timing::kShotRowCount) return std::nullopt;
    HeldScript h;
    h.script = timing::shot_row(s->script).script;
    // Stalled ticks do not advance the program: tick 20 with stall 5 stands at 15. The result may
    // be negative, which `replay` treats as 0 ticks.
    h.tick = std::int32_t{s->tick} - s->stall;
    if (s->script == kFadeAwayScript && s->fade) {
      // The fake's program starts `check` ticks into the shot, so that offset comes off as well:
      // tick 30, stall 4, check 10 gives 16.
      h.fake = s->check;
      h.steps = tables.program(Table::FadeFake, 0);
      h.tick -= s->check;
    } else {
      h.steps = tables.program(Table::JumpShot, s->script);
    }
    return h;
  }
  if (const auto* d = action.get_if<Dunking>()) {
    const auto* row = timing::move_row(d->row);
    if (row == nullptr) return std::nullopt;
    return HeldScript{std::nullopt, tables.program(Table::Move, d->row), row->script, d->tick, d->hang};
  }
  if (const auto* l = action.get_if<Layup>()) {
    const auto* row = timing::move_row(l->row);
    if (row == nullptr) return std::nullopt;
    return HeldScript{std::nullopt, tables.program(Table::Move, l->row), row->script, l->tick, std::nullopt};
  }
  if (const auto* f = action.get_if<PumpFake>()) {
    // Being inside the row table is not enough: script 1 has a shot row but no fake program, so it
    // gives none.
    if (f->script >= timing::kShotRowCount || !fakes(f->script)) return std::nullopt;
    return HeldScript{std::nullopt, tables.program(Table::PumpFake, f->script),
                      timing::shot_row(f->script).script, f->tick, std::nullopt};
  }
  if (const auto* p = action.get_if<Passing>()) {
    if (p->row >= timing::kPassRowCount) return std::nullopt;
    return HeldScript{std::nullopt, tables.program(Table::Pass, p->row), timing::pass_script(p->row), p->tick,
                      std::nullopt};
  }
  if (const auto* d = action.get_if<Dive>()) {
    if (d->script >= kDiveScripts.size()) return std::nullopt;
    return HeldScript{std::nullopt, tables.program(Table::Dive, d->script), kDiveScripts[d->script], d->tick,
                      std::nullopt};
  }
  return std::nullopt;
}

std::pair<trick::Run, trick::RunStep> replay(std::span<const trick::Step> steps, std::int32_t ticks,
                                             const ReplayStart& start) {
  return replay_with(steps, ticks, start, [](std::int32_t) { return std::uint8_t{0}; });
}

std::pair<trick::Run, trick::RunStep> replay(std::span<const trick::Step> steps, std::int32_t ticks,
                                             const ReplayStart& start, std::int32_t flight) {
  return replay_with(steps, ticks, start, [flight](std::int32_t i) {
    // Counted wide: a count far below zero still gives 1.
    const std::int64_t c = std::int64_t{flight} - i;
    // A flight of 3 feeds 3, 2, 1, 1 and so on; 300 feeds 255 until tick 45, then 254. It never
    // reaches 0, the value the other overload feeds.
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(c, 1, 255));
  });
}

std::array<float, 4> yaw(std::int32_t angle) noexcept {
  // Angle 256 gives h = pi/4, so about (0, 0.707, 0, 0.707). The angle is not masked: 1024 gives
  // about (0, 0, 0, -1), the same rotation as angle 0 with the sign flipped.
  const float h = ((static_cast<float>(angle) * 6.2831855f) * 0.0009765625f) * 0.5f;
  return {0.0f, kovo_base::math::sin(h), 0.0f, kovo_base::math::cos(h)};
}

std::optional<std::uint16_t> fake_end(const steps::StepTables& tables, std::uint8_t script) {
  return tables.fake_end(script);
}

}  // namespace kovo_sim::body::held
