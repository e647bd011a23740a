// One tick of one computer player: the front act of his queue is entered, asked whether it is done
// and updated, in a fixed order that fixes the order of every AI draw.
#include "kovo_sim/ai/brain.hpp"

#include <concepts>
#include <type_traits>
#include <utility>

#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/team.hpp"

namespace kovo_sim::ai {

namespace {

// The restart plan's four slot-ready flags, throw flag and go flag, with the phase countdown run out.
bool restart_go(const Ctx& ctx) { return ctx.phase_countdown() == 0 && ctx.game.restart.all_ready(); }

template <class A>
bool stops_pad(const A& act) {
  if constexpr (std::is_same_v<A, offball::Goto>) {
    return act.stop;
  } else {
    return false;
  }
}

bool goto_stops(const Act& act) {
  return std::visit([](const auto& a) { return stops_pad(a); }, act);
}

// An act's own steps, where its module gives them: `enter(ctx, brain, p)` when its node starts,
// `update(ctx, brain, p)` each run it is not done, and `done(ctx, brain, p, age)`, which may act.
template <class A>
concept OwnEnter = requires(A& a, Ctx& ctx, Brain& brain, std::size_t p) {
  a.enter(ctx, brain, p);
};
template <class A>
concept OwnUpdate = requires(A& a, Ctx& ctx, Brain& brain, std::size_t p) {
  a.update(ctx, brain, p);
};
template <class A>
concept OwnDone = requires(A& a, Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) {
  { a.done(ctx, brain, p, age) } -> std::same_as<bool>;
};

void enter(Act& act, Ctx& ctx, Brain& brain, std::size_t p) {
  std::visit(
      [&](auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (OwnEnter<A>) {
          a.enter(ctx, brain, p);
        } else if constexpr (std::is_same_v<A, offence::Pass>) {
          // Turn toward the receiver first when passing from far out over a long way.
          if (a.target >= 0 && ctx.hoop_dist(p) > 19.0f) {
            a.face_first = ctx.between(p, static_cast<std::size_t>(a.target)) >= 15.0f;
          } else {
            a.face_first = false;
          }
        }
      },
      act);
}

void update(Act& act, Ctx& ctx, Brain& brain, std::size_t p) {
  std::visit(
      [&](auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, PocketTap>) {
          brain.stop(ctx, p);
          brain.pad.buttons |= 0x8000000;
          a.fired = true;
        } else if constexpr (std::is_same_v<A, CancelTap>) {
          brain.stop(ctx, p);
          brain.pad.buttons |= 0x10000000;
          a.fired = true;
        } else if constexpr (std::is_same_v<A, PhaseWait>) {
          // Nothing: the stick stays as it was, the buttons as the run cleared them.
        } else if constexpr (std::is_same_v<A, offball::Pause> || std::is_same_v<A, TransitionWait>) {
          brain.stop(ctx, p);
        } else if constexpr (std::is_same_v<A, Outlet>) {
          fastbreak::outlet(ctx, brain, p);
        } else if constexpr (OwnUpdate<A>) {
          a.update(ctx, brain, p);
        } else {
          static_assert(!std::is_same_v<A, A>, "every act has an update step");
        }
      },
      act);
}

}  // namespace

// --- The Goto ---------------------------------------------------------------------------------------------

void offball::Goto::update(Ctx& ctx, Brain& brain, std::size_t p) const {
  std::int32_t s = speed;
  // Easing drops one class for the last 3 ft (not from a walk).
  if (s != 1 && ease && distance_to(ctx, p) < 3.0f) s -= 1;
  brain.move_to(ctx, p, target, std::max(s, 0), 1);
}

float offball::Goto::distance_to(const Ctx& ctx, std::size_t p) const {
  const Point at = ctx.position(p);
  const float dx = at[0] - target[0];
  const float dz = at[1] - target[1];
  return std::sqrt(dx * dx + dz * dz);
}

// --- Queue operations -------------------------------------------------------------------------------------

void Brain::replace(const Ctx& ctx, std::size_t p, Act act) {
  if (!running) {
    nodes.clear();
    stop(ctx, p);
  }
  push(std::move(act));
}

void Brain::clear(const Ctx& ctx, std::size_t p) {
  if (running) return;
  nodes.clear();
  stop(ctx, p);
}

// --- Done tests -------------------------------------------------------------------------------------------

bool done(Act& act, Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) {
  const bool holds = ctx.holds(p);
  const bool held = ctx.holder().has_value();
  const bool attacking = ctx.team(p) == ctx.attacking();
  return std::visit(
      [&](auto& a) -> bool {
        using A = std::decay_t<decltype(a)>;
        using namespace offence;
        if constexpr (OwnDone<A>) {
          return a.done(ctx, brain, p, age);
        } else if constexpr (std::is_same_v<A, CarrierPause> || std::is_same_v<A, KeepAway> ||
                             std::is_same_v<A, TrickPass>) {
          return !holds;
        } else if constexpr (std::is_same_v<A, Shoot> || std::is_same_v<A, Drive> ||
                             std::is_same_v<A, Feeder>) {
          return a.done || !holds;
        } else if constexpr (std::is_same_v<A, Pass>) {
          return a.target < 0 || static_cast<std::size_t>(a.target) == p || !holds;
        } else if constexpr (std::is_same_v<A, PocketTap> || std::is_same_v<A, CancelTap>) {
          return a.fired;
        } else if constexpr (std::is_same_v<A, Iso>) {
          return a.shot || !holds;
        } else if constexpr (std::is_same_v<A, picks::RunPick>) {
          return a.finished || !holds;
        } else if constexpr (std::is_same_v<A, defence::Defense>) {
          return attacking;
        } else if constexpr (std::is_same_v<A, loose::LooseBall>) {
          return held;
        } else if constexpr (std::is_same_v<A, loose::PrepareRebound> ||
                             std::is_same_v<A, loose::DriftUpCourt> || std::is_same_v<A, loose::GoalTend>) {
          return a.done;
        } else if constexpr (std::is_same_v<A, spots::PostPlayer> || std::is_same_v<A, spots::PerimPlayer>) {
          return a.finished;
        } else if constexpr (std::is_same_v<A, fastbreak::FastBreak>) {
          return !attacking || a.done;
        } else if constexpr (std::is_same_v<A, spots::PostCut>) {
          return a.finished || holds;
        } else if constexpr (std::is_same_v<A, moves::CarrierMove>) {
          return a.arrived;
        } else if constexpr (std::is_same_v<A, moves::Leaper>) {
          return a.finished || (a.leapt && !ctx.leaping(p));
        } else if constexpr (std::is_same_v<A, PhaseWait>) {
          return ctx.game.phase != 1;
        } else if constexpr (std::is_same_v<A, offball::Pause>) {
          return a.duration <= age;
        } else if constexpr (std::is_same_v<A, LessonJuke>) {
          return a.until <= age;
        } else if constexpr (std::is_same_v<A, offball::Goto>) {
          return a.limit <= age || a.distance_to(ctx, p) < 0.75f;
        } else if constexpr (std::is_same_v<A, offball::PerimPause>) {
          if (a.duration <= age) return true;
          const std::optional<std::size_t> ball = ctx.ball_player();
          return !ball || ctx.between(p, *ball) <= 10.0f;
        } else if constexpr (std::is_same_v<A, loose::Rebound>) {
          return a.done || ctx.jumping(p) || ctx.height(p) > 0.0f || ctx.game.phase == 6 || held;
        } else if constexpr (std::is_same_v<A, loose::BoxOut>) {
          return ctx.game.situation != 5;
        } else if constexpr (std::is_same_v<A, fastbreak::OpenLooseBall>) {
          return a.done || held;
        } else if constexpr (std::is_same_v<A, Outlet>) {
          return ctx.up_court(p) > 2.0f;
        } else if constexpr (std::is_same_v<A, TransitionWait>) {
          return ctx.game.phase != 4;
        } else if constexpr (std::is_same_v<A, inbound::ThrowInbound>) {
          return restart_go(ctx) && !holds;
        } else if constexpr (std::is_same_v<A, picks::Roll>) {
          return age > 90 || a.finished || ctx.hoop_dist(p) < 3.0f;
        } else if constexpr (std::is_same_v<A, PostUp>) {
          return a.done || age >= 241;
        } else if constexpr (std::is_same_v<A, LessonHold>) {
          return false;
        } else {
          static_assert(!std::is_same_v<A, A>, "every act has a done test");
        }
      },
      act);
}

// --- The run
// ------------------------------------------------------------------------------------------------

void run_player(Ctx& ctx, Brain& brain, std::size_t p) {
  // 1. The buttons and the aim last one run; the stick stays as the last steering left it.
  brain.pad.buttons = 0;
  brain.pad.aim_at = -1;
  // 2. A press held across a missed tick counts as new.
  const auto tick = static_cast<std::int64_t>(ctx.tick);
  if (brain.last_run != static_cast<std::int64_t>(static_cast<std::uint64_t>(tick) - 1))
    brain.last_buttons = 0;
  brain.last_run = tick;
  // 3. An idle player gets his default act.
  if (brain.nodes.empty()) team::decide(ctx, brain, p);
  brain.running = true;

  if (!brain.nodes.empty()) {
    // 4. A started front node found done is dropped; the next one runs in its place.
    // The test runs on a copy: a test that queues nodes may move the queue's storage.
    if (brain.nodes.front().started) {
      Node front = brain.nodes.front();
      if (done(front.act, ctx, brain, p, front.age)) {
        if (goto_stops(front.act)) brain.stop(ctx, p);
        brain.nodes.erase(brain.nodes.begin());
      } else {
        brain.nodes.front() = std::move(front);
      }
    }
  }

  if (!brain.nodes.empty()) {
    // 5. The front node is taken out while it runs: its act may queue further nodes at the back.
    Node node = std::move(brain.nodes.front());
    // 6.
    if (!node.started) {
      node.started = true;
      node.age = 0;
      enter(node.act, ctx, brain, p);
    }
    // 7. A node found done here is not updated, but stays queued: the next run asks again.
    if (done(node.act, ctx, brain, p, node.age)) {
      if (goto_stops(node.act)) brain.stop(ctx, p);
    } else {
      if (node.age < 0xFFFF) ++node.age;
      brain.front_age = node.age;
      update(node.act, ctx, brain, p);
      brain.front_age = 0;
    }
    // 8.
    brain.nodes.front() = std::move(node);
  }

  // 9.
  brain.running = false;
  brain.last_buttons = brain.pad.buttons;
}

}  // namespace kovo_sim::ai
