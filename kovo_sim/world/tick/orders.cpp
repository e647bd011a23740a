// A person's presses while a computer team-mate holds the ball: shoot, pass it back to me, or throw
// a trick pass. Each order becomes an act on the holder's behaviour queue, made with the AI state
// and a copy of the match generator lent to a court view and given back at once.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>

#include "base/num.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/world/tick/tick.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim::tick {

namespace {

constexpr std::uint16_t kShoot = 0x0001;
constexpr std::uint16_t kPass = 0x0002;
constexpr std::uint16_t kTurbos = 0x00F0;
// Holder bits of a shooting, dunking or lay-up motion: no shot order then.
constexpr std::uint32_t kShotMotion = 0xA088;
// The aim stick's strength that counts as a flick.
constexpr std::int32_t kFlick = 60;

enum class Order : std::uint8_t { PassToMe = 0, TrickPass = 1, Shoot = 2 };

bool person(const World& w, std::size_t i) { return i < w.person.size() && w.person[i] != 0; }

std::size_t side_of(const World& w, std::size_t i) { return w.players[i].team == 0 ? 0 : 1; }

// A stick's strength from its two signed bytes: (sqrt(x^2 + y^2) + 0.5) x 64 / 127, truncated.
std::int32_t strength(std::uint16_t word) {
  const auto x = static_cast<float>(static_cast<std::int8_t>(word & 0xFF));
  const auto y = static_cast<float>(static_cast<std::int8_t>(word >> 8));
  return kovo_base::sat_cast<std::int32_t>((std::sqrt(x * x + y * y) + 0.5f) * 64.0f / 127.0f);
}

// A pass-out toss in the air: a pass at a head or at the board whose thrower is its receiver.
bool passout_in_air(const ball::Ball& b) {
  if (!std::holds_alternative<ball::Pass>(b.state) || !b.pass) return false;
  const bool toss = std::holds_alternative<ball::ToPlayer>(b.pass->target) ||
                    std::holds_alternative<ball::ToHoop>(b.pass->target);
  return toss && b.pass->thrower == b.pass->receiver;
}

// Whether the holder h takes player i's order now.
bool takes(const World& w, std::size_t i, std::size_t h, Order order) {
  if (h == i || w.players[h].team != w.players[i].team || person(w, h)) return false;
  if (order == Order::Shoot) {
    if ((w.holder_bits_of(h) & kShotMotion) != 0) return false;
  } else {
    if (w.pass_windup && w.pass_windup->passer == h) return false;
    if (w.players[h].action.get_if<body::player::Passing>() != nullptr) return false;
  }
  return h < w.ai.brains.size();
}

// Gives the order's act to holder h: the AI state and a copy of the generator go to a court view,
// the act is made with it and replaces h's queue, and both come back.
void give(World& w, const ai::Frame& frame, std::size_t i, std::size_t h, Order order) {
  ai::State state = std::exchange(w.ai, ai::State{});
  rng::Rng draws = w.generator;
  ai::Ctx ctx = frame.ctx(w, draws, state);
  ai::Act act;
  switch (order) {
    case Order::Shoot:
      act = ai::offence::Shoot::make(ctx, h);
      break;
    case Order::PassToMe:
      act = ai::offence::Pass::make(ctx, i);
      break;
    case Order::TrickPass:
      act = ai::offence::TrickPass::new_out(ctx);
      break;
  }
  state.brains[h].replace(ctx, h, std::move(act));
  state.game = ctx.game;
  w.generator = draws;
  w.ai = std::move(state);
}

}  // namespace

void order_holder(World& w, std::size_t i, Tick& t) {
  w.check_player(i);
  if (!person(w, i) || (i < kMaxPlayers && t.pad_off[i]) || w.ball.holder() == i) return;

  const std::size_t side = side_of(w, i);
  std::size_t people = 0;
  for (std::size_t j = 0; j < w.players.size(); ++j) {
    if (side_of(w, j) == side && person(w, j)) ++people;
  }
  const bool held = w.ball.holder().has_value();
  const bool blocked = !((people != 1 || w.stick_latch[side]) && (held || passout_in_air(w.ball)) &&
                         w.phase.side == static_cast<std::int32_t>(side));

  const input::Input now = i < kMaxPlayers ? t.inputs[i] : input::Input{};
  const input::Input before = i < w.last_inputs.size() ? w.last_inputs[i] : input::Input{};
  const auto pressed = static_cast<std::uint16_t>(now.buttons & ~before.buttons);
  const std::uint16_t turbos = now.buttons & kTurbos;

  std::array<Order, 2> orders{};
  std::size_t count = 0;
  if (turbos == 0 && (pressed & kShoot) != 0 && !blocked) {
    orders[count++] = Order::Shoot;
    if ((pressed & kPass) != 0) orders[count++] = Order::PassToMe;
  } else if ((pressed & kPass) != 0 && !blocked) {
    orders[count++] = std::popcount(turbos) >= 2 ? Order::TrickPass : Order::PassToMe;
  } else if (people == 1 && w.stick_latch[side] && strength(now.aim_word) >= kFlick &&
             strength(before.aim_word) < kFlick) {
    // The side's only person flicked his aim stick without an order.
    w.stick_latch[side] = false;
  }
  if (i < kMaxPlayers) t.ordered[i] = count > 0;

  if (!t.ai_ran) return;
  for (std::size_t k = 0; k < count; ++k) {
    const auto h = w.ball.holder();
    if (!h || !takes(w, i, *h, orders[k])) continue;
    give(w, t.frame, i, *h, orders[k]);
  }
}

}  // namespace kovo_sim::tick
