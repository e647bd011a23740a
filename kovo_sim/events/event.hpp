// What the simulation tells the outside world about one tick. `World::step` empties the world's
// event list first thing and every operation that does something worth hearing appends one event,
// in the order things happen; nothing filters, merges or reorders them. The snapshot and every
// reader number the kinds by their order here (0..38), and the text form (the events log) prints
// the kind name and each field's name and value in this order: `Steal { player: 2, from: 4,
// intercepted_pass: true }`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/ball/passing.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/rules/kovo.hpp"

namespace kovo_sim {

namespace event {
// 0: A jump shot left the shooter's hands.
struct Shot {
  static constexpr std::string_view kName = "Shot";
  std::size_t player{};
  std::size_t hoop{};
  std::uint32_t points{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("hoop", hoop);
    f("points", points);
  }
  bool operator==(const Shot&) const = default;
};
// 1: A dunk started.
struct Dunk {
  static constexpr std::string_view kName = "Dunk";
  std::size_t player{};
  std::size_t hoop{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("hoop", hoop);
  }
  bool operator==(const Dunk&) const = default;
};
// 2: A basket scored.
struct Score {
  static constexpr std::string_view kName = "Score";
  std::size_t team{};
  std::size_t player{};
  std::uint32_t points{};
  rules::kovo::Basket basket{};
  template <class F>
  void fields(F&& f) const {
    f("team", team);
    f("player", player);
    f("points", points);
    f("basket", basket);
  }
  bool operator==(const Score&) const = default;
};
// 3: A shot rimmed out.
struct RimOut {
  static constexpr std::string_view kName = "RimOut";
  template <class F>
  void fields(F&&) const {}
  bool operator==(const RimOut&) const = default;
};
// 4: A block.
struct Block {
  static constexpr std::string_view kName = "Block";
  std::size_t player{};
  std::size_t shooter{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("shooter", shooter);
  }
  bool operator==(const Block&) const = default;
};
// 5: A pass.
struct Pass {
  static constexpr std::string_view kName = "Pass";
  std::size_t from{};
  std::size_t to{};
  ball::passing::PassStyle style{};
  template <class F>
  void fields(F&& f) const {
    f("from", from);
    f("to", to);
    f("style", style);
  }
  bool operator==(const Pass&) const = default;
};
// 6: A pass caught.
struct Catch {
  static constexpr std::string_view kName = "Catch";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const Catch&) const = default;
};
// 7: A steal, from a holder or out of a pass.
struct Steal {
  static constexpr std::string_view kName = "Steal";
  std::size_t player{};
  std::size_t from{};
  bool intercepted_pass{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("from", from);
    f("intercepted_pass", intercepted_pass);
  }
  bool operator==(const Steal&) const = default;
};
// 8: A free ball picked up or given.
struct Pickup {
  static constexpr std::string_view kName = "Pickup";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const Pickup&) const = default;
};
// 9: A rebound taken.
struct Rebound {
  static constexpr std::string_view kName = "Rebound";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const Rebound&) const = default;
};
// 10: The shot clock ran out on the offending team.
struct ShotClockViolation {
  static constexpr std::string_view kName = "ShotClockViolation";
  std::size_t team{};
  template <class F>
  void fields(F&& f) const {
    f("team", team);
  }
  bool operator==(const ShotClockViolation&) const = default;
};
// 11: The ball put back in play by its inbounder.
struct Inbound {
  static constexpr std::string_view kName = "Inbound";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const Inbound&) const = default;
};
// 12: The match is decided.
struct GameOver {
  static constexpr std::string_view kName = "GameOver";
  std::size_t winner{};
  template <class F>
  void fields(F&& f) const {
    f("winner", winner);
  }
  bool operator==(const GameOver&) const = default;
};
// 13: A trick move, with the defender it broke.
struct Trick {
  static constexpr std::string_view kName = "Trick";
  std::size_t player{};
  std::uint8_t level{};
  std::uint16_t script{};
  std::optional<std::size_t> fakeout;
  std::uint32_t points{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("level", level);
    f("script", script);
    f("fakeout", fakeout);
    f("points", points);
  }
  bool operator==(const Trick&) const = default;
};
// 14: Kept for its number and text; nothing pushes it.
struct Fumble {
  static constexpr std::string_view kName = "Fumble";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const Fumble&) const = default;
};
// 15: The ball knocked away.
struct Deflection {
  static constexpr std::string_view kName = "Deflection";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const Deflection&) const = default;
};
// 16: A move countered.
struct Counter {
  static constexpr std::string_view kName = "Counter";
  std::size_t player{};
  std::size_t from{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("from", from);
  }
  bool operator==(const Counter&) const = default;
};
// 17: A combo paid out.
struct Combo {
  static constexpr std::string_view kName = "Combo";
  std::size_t team{};
  std::uint32_t points{};
  std::uint32_t multiplier{};
  std::array<std::int8_t, 6> walked{};
  std::uint32_t paid{};
  std::int32_t newest{};
  template <class F>
  void fields(F&& f) const {
    f("team", team);
    f("points", points);
    f("multiplier", multiplier);
    f("walked", walked);
    f("paid", paid);
    f("newest", newest);
  }
  bool operator==(const Combo&) const = default;
};
// 18: A team's meter became full.
struct BrevantoReady {
  static constexpr std::string_view kName = "BrevantoReady";
  std::size_t team{};
  template <class F>
  void fields(F&& f) const {
    f("team", team);
  }
  bool operator==(const BrevantoReady&) const = default;
};
// 19: A full meter ran out or was set down.
struct MeterDropped {
  static constexpr std::string_view kName = "MeterDropped";
  std::size_t team{};
  template <class F>
  void fields(F&& f) const {
    f("team", team);
  }
  bool operator==(const MeterDropped&) const = default;
};
// 20: The special move pocketed.
struct Pocket {
  static constexpr std::string_view kName = "Pocket";
  std::size_t team{};
  template <class F>
  void fields(F&& f) const {
    f("team", team);
  }
  bool operator==(const Pocket&) const = default;
};
// 21: The special move cancelled.
struct Cancel {
  static constexpr std::string_view kName = "Cancel";
  std::size_t team{};
  template <class F>
  void fields(F&& f) const {
    f("team", team);
  }
  bool operator==(const Cancel&) const = default;
};
// 22: A special move started.
struct Brevanto {
  static constexpr std::string_view kName = "Brevanto";
  std::size_t player{};
  std::uint8_t level{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("level", level);
  }
  bool operator==(const Brevanto&) const = default;
};
// 23: A staged frame shown (script is the player index).
struct BrevantoFrame {
  static constexpr std::string_view kName = "BrevantoFrame";
  std::size_t script{};
  std::uint32_t frame{};
  bool mirrored{};
  template <class F>
  void fields(F&& f) const {
    f("script", script);
    f("frame", frame);
    f("mirrored", mirrored);
  }
  bool operator==(const BrevantoFrame&) const = default;
};
// 24: A lay-up started.
struct Layup {
  static constexpr std::string_view kName = "Layup";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const Layup&) const = default;
};
// 25: A pump fake.
struct PumpFake {
  static constexpr std::string_view kName = "PumpFake";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const PumpFake&) const = default;
};
// 26: A defender bit on a pump fake.
struct PumpFakeBite {
  static constexpr std::string_view kName = "PumpFakeBite";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const PumpFakeBite&) const = default;
};
// 27: A turbo move asked for without turbo.
struct NoTurbo {
  static constexpr std::string_view kName = "NoTurbo";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const NoTurbo&) const = default;
};
// 28: A jump, dunk or lay-up left the floor.
struct TakeOff {
  static constexpr std::string_view kName = "TakeOff";
  std::size_t player{};
  bool leap{};
  std::uint8_t finish{};
  std::uint16_t dunk{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("leap", leap);
    f("finish", finish);
    f("dunk", dunk);
  }
  bool operator==(const TakeOff&) const = default;
};
// 29: A pass left the passer's hands.
struct Launched {
  static constexpr std::string_view kName = "Launched";
  std::size_t from{};
  std::size_t to{};
  bool kick{};
  bool leaper{};
  template <class F>
  void fields(F&& f) const {
    f("from", from);
    f("to", to);
    f("kick", kick);
    f("leaper", leaper);
  }
  bool operator==(const Launched&) const = default;
};
// 30: Goaltending.
struct Goaltend {
  static constexpr std::string_view kName = "Goaltend";
  std::size_t player{};
  std::size_t shooter{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("shooter", shooter);
  }
  bool operator==(const Goaltend&) const = default;
};
// 31: A dive started.
struct Dive {
  static constexpr std::string_view kName = "Dive";
  std::size_t player{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
  }
  bool operator==(const Dive&) const = default;
};
// 32: The ball bounced off the floor in a dribble.
struct Dribble {
  static constexpr std::string_view kName = "Dribble";
  std::size_t holder{};
  template <class F>
  void fields(F&& f) const {
    f("holder", holder);
  }
  bool operator==(const Dribble&) const = default;
};
// 33: A screen set on a defender.
struct Pick {
  static constexpr std::string_view kName = "Pick";
  std::size_t screener{};
  std::size_t defender{};
  template <class F>
  void fields(F&& f) const {
    f("screener", screener);
    f("defender", defender);
  }
  bool operator==(const Pick&) const = default;
};
// 34: A steal reach.
struct Reach {
  static constexpr std::string_view kName = "Reach";
  std::size_t player{};
  bool counter{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("counter", counter);
  }
  bool operator==(const Reach&) const = default;
};
// 35: A jump.
struct Jump {
  static constexpr std::string_view kName = "Jump";
  std::size_t player{};
  bool block{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("block", block);
  }
  bool operator==(const Jump&) const = default;
};
// 36: A dunk finished at the rim.
struct Slam {
  static constexpr std::string_view kName = "Slam";
  std::size_t player{};
  std::size_t hoop{};
  template <class F>
  void fields(F&& f) const {
    f("player", player);
    f("hoop", hoop);
  }
  bool operator==(const Slam&) const = default;
};
// 37: A draw of the match generator for the instant replay.
struct ReplayRoll {
  static constexpr std::string_view kName = "ReplayRoll";
  std::uint32_t draw{};
  template <class F>
  void fields(F&& f) const {
    f("draw", draw);
  }
  bool operator==(const ReplayRoll&) const = default;
};
// 38: A staged scene's replay window (script is the player index).
struct StagedRerun {
  static constexpr std::string_view kName = "StagedRerun";
  std::size_t script{};
  bool mirrored{};
  std::uint32_t from{};
  std::uint32_t frames{};
  std::uint8_t speed{};
  std::uint8_t camera{};
  template <class F>
  void fields(F&& f) const {
    f("script", script);
    f("mirrored", mirrored);
    f("from", from);
    f("frames", frames);
    f("speed", speed);
    f("camera", camera);
  }
  bool operator==(const StagedRerun&) const = default;
};
}  // namespace event

using EventValue =
    std::variant<event::Shot, event::Dunk, event::Score, event::RimOut, event::Block, event::Pass,
                 event::Catch, event::Steal, event::Pickup, event::Rebound, event::ShotClockViolation,
                 event::Inbound, event::GameOver, event::Trick, event::Fumble, event::Deflection,
                 event::Counter, event::Combo, event::BrevantoReady, event::MeterDropped, event::Pocket,
                 event::Cancel, event::Brevanto, event::BrevantoFrame, event::Layup, event::PumpFake,
                 event::PumpFakeBite, event::NoTurbo, event::TakeOff, event::Launched, event::Goaltend,
                 event::Dive, event::Dribble, event::Pick, event::Reach, event::Jump, event::Slam,
                 event::ReplayRoll, event::StagedRerun>;

struct Event : EventValue {
  using EventValue::EventValue;
  using EventValue::operator=;

  // The kind number 0..38.
  [[nodiscard]] std::size_t kind() const { return index(); }
  [[nodiscard]] std::string_view name() const;
  template <class T>
  [[nodiscard]] const T* get_if() const {
    return std::get_if<T>(static_cast<const EventValue*>(this));
  }
  bool operator==(const Event& other) const {
    return static_cast<const EventValue&>(*this) == static_cast<const EventValue&>(other);
  }
};

inline constexpr std::size_t kEventKinds = std::variant_size_v<EventValue>;

// The text form: the kind name, then `{ name: value, ... }` when the kind has fields.
[[nodiscard]] std::string to_string(const Event& event);
// The same form for the ball's state (`Held { holder: 2 }`, `Loose`) and for a player's action
// with every field of its variant, nested records included (`Dive { script: 1, tick: 12 }`).
// Floats print in their shortest round-trip form, optionals as `Some(..)` or `None`.
[[nodiscard]] std::string to_string(const ball::BallState& state);
[[nodiscard]] std::string to_string(const body::player::Action& action);
// A dunk style's variant name: "Normal", "Advanced" or "Putback".
[[nodiscard]] std::string_view name(body::player::DunkStyle style);

}  // namespace kovo_sim
