// The ball and its physics: flight under gravity and every contact the ball can have on a court
// (floor, optional ceiling, backboard, the bracket between rim and board, the rim as a torus, the
// hoop plane and the net below it, the court walls), the flight starts, deflections off a body and
// the shot forecast.
//
// Units: feet, x along the court, y the height, z across it. The record keeps velocities in feet
// per second; `step` works in feet per tick (a per-second value times 0.016666668) and converts
// back at its end. Spin is in radians per tick. Every operation is single precision in the order
// written and allocation-free: peers compare checksums of the world every tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>

#include "kovo_sim/body/player.hpp"
#include "kovo_sim/core/field_kinds.hpp"
#include "kovo_sim/core/fields.hpp"
#include "kovo_sim/core/rng.hpp"
#include "kovo_sim/rules/kovo.hpp"

namespace kovo_sim::ball {

// Who has the ball: Held 0 (with the holder's player index), Shot 1, Pass 2, Loose 3.
struct Held {
  std::size_t holder = 0;
  bool operator==(const Held&) const = default;
};
struct Shot {
  bool operator==(const Shot&) const = default;
};
struct Pass {
  bool operator==(const Pass&) const = default;
};
struct Loose {
  bool operator==(const Loose&) const = default;
};
using BallState = std::variant<Held, Shot, Pass, Loose>;

// The shot record, written by the shot launch and copied whole into the ball.
struct ShotFlight {
  std::size_t shooter = 0;
  std::size_t hoop = 0;
  std::uint32_t points = 1;                 // 1 or 2; 2 is a long-range shot
  std::uint8_t level = 0;                   // special-move level of the shot, 0..2
  std::uint8_t swatters = 0;                // bit min(i, 7) for player i; carried and saved only
  std::optional<rules::kovo::Basket> slam;  // the basket to score for a dunk or alley-oop
  bool make = false;                        // the odds said this shot goes in
  bool at_rim = false;                      // a lay-in or dunk; required when `slam` is set
  bool operator==(const ShotFlight& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("shooter", &ShotFlight::shooter), Uv{});
    v(field("hoop", &ShotFlight::hoop), Uv{});
    v(field("make", &ShotFlight::make), Flag{});
    v(field("points", &ShotFlight::points), Uv{});
    v(field("level", &ShotFlight::level), Byte{});
    v(field("at_rim", &ShotFlight::at_rim), Flag{});
    v(field("swatters", &ShotFlight::swatters), Byte{});
    v(field("slam", &ShotFlight::slam), Opt<Sec>{});
  }
};

// Where a pass goes: Receiver 0, Glass 1, Player 2 (a toss to that player), Hoop 3 (a toss at a hoop).
struct ToReceiver {
  bool operator==(const ToReceiver&) const = default;
};
struct ToGlass {
  bool operator==(const ToGlass&) const = default;
};
struct ToPlayer {
  std::size_t player = 0;
  bool operator==(const ToPlayer&) const = default;
};
struct ToHoop {
  std::size_t hoop = 0;
  bool operator==(const ToHoop&) const = default;
};
using PassTarget = std::variant<ToReceiver, ToGlass, ToPlayer, ToHoop>;

// The pass record, written by the pass launch and the pass-outs.
struct PassFlight {
  PassTarget target;
  std::size_t thrower = 0;
  std::size_t receiver = 0;  // equals `thrower` for a toss to oneself
  std::uint64_t release_tick = 0;
  std::uint8_t no_steal = 0;     // 255: opponents cannot intercept (pass-outs)
  std::uint8_t catch_row = 255;  // 255 none
  bool operator==(const PassFlight& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("thrower", &PassFlight::thrower), Uv{});
    v(field("receiver", &PassFlight::receiver), Uv{});
    v(field("no_steal", &PassFlight::no_steal), Byte{});
    v(field("catch_row", &PassFlight::catch_row), Byte{});
    v(field("release_tick", &PassFlight::release_tick), Uv{});
    v(field("target", &PassFlight::target), Sec{});  // its route code, then its player or hoop
  }
};

inline constexpr float kRadius = 0.46875f;
// The radii the console's balls have: 0.46875 ft and the float nearest 0.45 ft, as bit patterns.
inline constexpr std::uint32_t kRadiusBits = 0x3EF00000;
inline constexpr std::uint32_t kSmallRadiusBits = 0x3EE66666;

// The options of one physics tick.
struct StepOptions {
  bool gate_board = false;  // with `predict` clear: the hoop on side `gate_side` lets the ball through
  float gate_side = 1.0f;   // +1 or -1
  bool predict = false;     // a forecast: going down through the hoop keeps `under_rim`
  bool no_net = false;      // the net does not catch the ball
  bool no_rim = false;      // no bracket and no rim
};

// What one physics tick met. `rim_touched` and `scored` count both contact passes of the tick, the
// other three describe the last pass.
struct StepResult {
  bool hoop_contact = false;  // board, bracket or rim
  bool board_contact = false;
  bool rim_touched = false;    // rim or bracket
  bool floor_contact = false;  // bounced or rested on the floor, or hit the ceiling
  bool scored = false;         // went down through the hoop
  bool operator==(const StepResult&) const = default;
};

// The end of a shot's flight tick: the shot that ended this tick (none while it flies on), whether
// it counts as made, and this tick's `rim_touched`.
struct ShotEnd {
  std::optional<ShotFlight> shot;
  bool made = false;
  bool rim_touched = false;
  bool operator==(const ShotEnd&) const = default;
};

// A body part the ball runs into: its radius, the normal from the part toward the ball (any
// length) and the part's centre.
struct BodyContact {
  float radius = 0.0f;
  std::array<float, 3> normal{};
  std::array<float, 3> centre{};
};

// A simulated shot: `weight` counts the ticks near the hoop (a quarter for each tick the ball rests
// or rolls), -1 for a ball that went behind the board or stayed up past 600 ticks; `ticks` the ticks
// stepped; `contact_tick` the last tick that met floor or hoop (0 none); `scored` it went through.
struct Forecast {
  float weight = 0.0f;
  std::uint32_t ticks = 0;
  std::uint32_t contact_tick = 0;
  bool scored = false;
  bool operator==(const Forecast&) const = default;
};

struct Ball {
  float radius = kRadius;
  std::array<float, 3> position{0.0f, kRadius, 0.0f};  // centre (x, height, z), feet
  std::array<float, 3> velocity{};                     // feet per second
  BallState state = Loose{};
  std::optional<ShotFlight> shot;
  std::optional<PassFlight> pass;
  // Seconds: remaining flight time, planned flight time, flight time at launch.
  std::array<float, 3> flight_time{};
  std::array<float, 3> spin_axis{1.0f, 0.0f, 0.0f};
  float spin = 0.0f;  // radians per tick, never negative
  bool airborne = false;
  bool in_net = false;
  bool clean_bounce = false;
  bool under_rim = true;
  float ceiling = -1.0f;  // negative: no ceiling
  bool soft_net = false;
  bool rebound = false;          // only while Loose: off a missed shot that touched the hoop
  bool touched = false;          // only while Shot: the shot touched rim, bracket or board
  std::array<float, 3> moved{};  // displacement over the last tick
  std::array<std::optional<std::uint8_t>, 2> credit{};  // per team: credited when a loose ball drops
  std::array<bool, 2> long_range{true, true};           // per team: a dropping loose ball counts long
  std::optional<std::uint8_t> last_shooter;
  bool last_shot_made = false;
  bool operator==(const Ball& o) const { return fields::equal(*this, o); }

  // The ball's fields in stored order; the radius must be one of the console's two.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("radius", &Ball::radius), F32Of{{kRadiusBits, kSmallRadiusBits}, "invalid native ball radius"});
    v(field("position", &Ball::position), F32{});
    v(field("velocity", &Ball::velocity), F32{});
    v(field("state", &Ball::state), Sec{});  // its state byte, then a holder's index
    v(field("shot", &Ball::shot), Opt<Rec>{});
    v(field("pass", &Ball::pass), Opt<Rec>{});
    v(field("flight_time", &Ball::flight_time), F32{});
    v(field("spin_axis", &Ball::spin_axis), F32{});
    v(field("spin", &Ball::spin), F32{});
    v(field("airborne", &Ball::airborne), Flag{});
    v(field("in_net", &Ball::in_net), Flag{});
    v(field("clean_bounce", &Ball::clean_bounce), Flag{});
    v(field("under_rim", &Ball::under_rim), Flag{});
    v(field("ceiling", &Ball::ceiling), F32{});
    v(field("soft_net", &Ball::soft_net), Flag{});
    v(field("rebound", &Ball::rebound), Flag{});
    v(field("touched", &Ball::touched), Flag{});
    v(field("moved", &Ball::moved), F32{});
    v.joint(Interleaved<Opt<Byte>, Flag>{}, field("credit", &Ball::credit),
            field("long_range", &Ball::long_range));
    v(field("last_shooter", &Ball::last_shooter), Opt<Byte>{});
    v(field("last_shot_made", &Ball::last_shot_made), Flag{});
  }

  // The holder's index while the ball is held.
  [[nodiscard]] std::optional<std::size_t> holder() const {
    if (const auto* h = std::get_if<Held>(&state)) return h->holder;
    return std::nullopt;
  }

  // --- Physics --------------------------------------------------------------------------------
  // One tick: integrate, resolve the contacts against the hoop on the ball's side (the first of
  // `hoops` whose x has the sign of the ball's new x, x = 0 counting as negative), keep the ball
  // inside the walls x = +-42, z = +-26.5. Never changes `state`.
  StepResult step(const std::array<std::array<float, 3>, 2>& hoops, const StepOptions& options);

  // One tick of a shot (`state` Shot). A made shot ends when it goes down through the hoop; any
  // other shot when its flight time runs out, or when it meets the floor before touching the hoop.
  ShotEnd fly(const std::array<std::array<float, 3>, 2>& hoops, bool no_rim);
  // One tick of a pass against the native hoops; true when the flight is over. A pass that meets
  // rim or bracket without the board dies loose (and returns false); a pass at a hoop flies through
  // that hoop and ends on its board.
  bool fly_pass_with(std::uint32_t gate_board, float gate_side);

  // Start a pass flight from `from` that reaches `to` after `time` seconds, with backspin.
  // (`throw` is a keyword.)
  void throw_(const std::array<float, 3>& from, const std::array<float, 3>& to, const PassFlight& pass,
              float time);
  // The same with a given velocity (feet per second); a glass pass spins the other way and its
  // first bounce is clean.
  void throw_with_velocity(const std::array<float, 3>& from, const std::array<float, 3>& velocity,
                           const PassFlight& pass, float time);
  // Parks the ball 0.9 ft in front of a player, 3 ft above his base height, at rest. The state
  // does not change.
  void carry(const body::player::Player& player);
  // Knocks the ball off a body part with restitution `restitution`; false (nothing changed) when
  // the ball moves away from the part. A deflected ball is loose and flies.
  bool deflect(const BodyContact& contact, float restitution);
  // Knocked out of a hand, off a shot or out of a pass: loose with no shot or pass, no rebound or
  // touch, flying at `velocity` (feet per second) with its flight clock at 0 and the given spin.
  void knock_loose(const std::array<float, 3>& velocity, const std::array<float, 3>& axis, float rate);
  // Steps a copy of the ball past the hoop near `target` (the board side by target's x sign) and
  // reports how it fared; the ball itself is untouched.
  [[nodiscard]] Forecast forecast(const std::array<std::array<float, 3>, 2>& hoops,
                                  const std::array<float, 3>& target) const;

  // --- Contact operations ---------------------------------------------------------------------
  // Used inside `step`: they read and change `velocity` in feet per tick.
  // A bounce on a surface of unit normal n with restitution and friction.
  void bounce(const std::array<float, 3>& normal, float restitution, float friction);
  // One tick of a resting or rolling contact: support, friction and gravity.
  void rest(const std::array<float, 3>& normal, float friction, float extra);
  // The spin change of a velocity change `impulse` at the contact of normal n.
  void torque(const std::array<float, 3>& impulse, const std::array<float, 3>& normal);
  // The velocity of the ball's surface point touching a surface of normal n.
  [[nodiscard]] std::array<float, 3> surface_velocity(const std::array<float, 3>& normal) const;
};

// A random spin axis from three draws: each component (the draw's low 31 bits) / 2^31 - 0.5,
// normalised; (0, 1, 0) when its length is at most 0.0001.
[[nodiscard]] std::array<float, 3> random_spin_axis(rng::Rng& generator);
// The spin rate of a knocked ball from one draw: 0.075 + 0.075 x (its low 31 bits) / 2^31 per tick.
[[nodiscard]] float knock_spin(std::uint32_t draw) noexcept;

// The launch angle a shot from `release` aimed `aim` feet away needs so that it comes down into
// the hoop steeply enough for a ball of `radius` to pass the rim: `angle` itself when it already
// does, or when the aim lies straight above the release. `bank` judges the entry off the board.
[[nodiscard]] float steepen_entry(const std::array<float, 3>& release, const std::array<float, 3>& aim,
                                  bool bank, float angle, float radius) noexcept;

}  // namespace kovo_sim::ball
