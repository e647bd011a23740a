// A computer player's behaviour queue: nodes of acts, first in first out, the front one running,
// with the player's virtual pad and a little memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "kovo_sim/ai/acts.hpp"
#include "kovo_sim/ai/pad.hpp"
#include "kovo_sim/ai/words.hpp"

namespace kovo_sim::ai {

struct Ctx;

// The 42 acts, in declaration order (the index of the variant). Their numbers on the wire follow
// `kWireOfAct`.
using Act =
    std::variant<offence::CarrierPause, offence::Shoot, offence::Pass, PocketTap, CancelTap, offence::Drive,
                 offence::Iso, defence::Defense, loose::LooseBall, loose::PrepareRebound,
                 fastbreak::FastBreak, spots::PerimPlayer, spots::PostPlayer, spots::CutMove, spots::PostCut,
                 spots::PostPause, moves::CarrierMove, moves::Leaper, moves::Follower, PhaseWait,
                 offball::Pause, offball::Goto, offball::PerimPause, loose::DriftUpCourt, loose::Rebound,
                 loose::GoalTend, loose::BoxOut, fastbreak::OpenLooseBall, Outlet, TransitionWait,
                 inbound::ThrowInbound, inbound::InboundPos, picks::SetPick, picks::Roll, picks::RunPick,
                 picks::PickOffBall, offence::KeepAway, offence::PostUp, offence::Feeder, offence::TrickPass,
                 offence::LessonHold, offence::LessonJuke>;
inline constexpr std::size_t kActKinds = std::variant_size_v<Act>;
static_assert(kActKinds == 42);

// The wire number of each act, by declaration position: the declaration order but for the block of
// numbers 13..29.
inline constexpr std::array<std::uint32_t, kActKinds> kWireOfAct{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 25, 26, 27, 13, 28, 29, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
// The declaration position of each wire number.
inline constexpr std::array<std::size_t, kActKinds> kActOfWire = [] {
  std::array<std::size_t, kActKinds> out{};
  for (std::size_t k = 0; k < kActKinds; ++k) out[kWireOfAct[k]] = k;
  return out;
}();

// The front kind code the tactics compare, by declaration position.
inline constexpr std::array<std::int32_t, kActKinds> kFrontCodes{
    3,  9, 8, 21, 22, 5,  17, 10, 13, 0, 12, 0, 0, 0, 0, 0,  0, 4, 4,  0, 16,
    24, 0, 0, 11, 0,  19, 14, 15, 0,  0, 0,  1, 2, 0, 0, 18, 6, 0, 23, 0, 16};

// One queued act: its age (updates it has had, stopping at 65535) and whether its enter step ran.
struct Node {
  Act act;
  std::uint16_t age = 0;
  bool started = false;
  bool operator==(const Node&) const = default;
};

// The most nodes a stored Brain holds, and the most Brains a stored state holds.
inline constexpr std::size_t kMaxNodes = 64;
inline constexpr std::size_t kMaxBrains = 64;

struct Brain {
  std::vector<Node> nodes;  // the queue, front first
  pad::Pad pad;
  std::uint32_t last_buttons = 0;  // the pad buttons at the end of the previous tick's run, else 0
  std::int64_t last_run = 0;       // the tick of the latest run
  pad::Motion motion;
  std::uint8_t style = 0;  // offensive style 0..3
  std::uint8_t lane = 0;   // fast-break lane 0..2
  bool running = false;    // only while the run of this Brain is on
  bool pick_flag = false;
  std::int32_t pick_side = 0;  // -1..1
  std::int32_t pick_partner = -1;
  std::uint16_t front_age = 0;  // the front node's age while its update runs; not stored

  // Reads one Brain into this (new) one, in place: its nodes with their kinds, then its own fields.
  [[nodiscard]] words::Result<void> get_into(words::Reader& r);
  // Appends the Brain's words to a Words list or the snapshot blob's writer.
  template <class Out>
  void put(Out& out) const;

  // Appends {act, age 0, not started} at the back.
  void push(Act act);
  // The front node's front kind code, 0 for an empty queue.
  [[nodiscard]] std::int32_t front_kind() const;

  // --- Queue operations (the tactics' orders) ---
  // Inside this Brain's own run the same as `push`; otherwise empties the queue, stops the pad and
  // appends the act.
  void replace(const Ctx& ctx, std::size_t p, Act act);
  // Nothing inside this Brain's own run; otherwise empties the queue and stops the pad.
  void clear(const Ctx& ctx, std::size_t p);

  // --- Steering (kovo_sim/ai/pad.cpp) ---
  // The full steering step toward a stick heading: speed hysteresis, avoidance (mode 1, or 2 for the
  // wider one), arrival at `target`, court edges and turn smoothing. A class above 3 is a broken
  // invariant.
  void steer(Ctx& ctx, std::size_t p, std::int32_t heading, std::int32_t speed_class, std::int32_t mode,
             std::optional<Point> target);
  // `steer` toward a point.
  void move_to(Ctx& ctx, std::size_t p, Point point, std::int32_t speed_class, std::int32_t mode);
  // Turns the stick toward a point at once, unless the player already faces it within `tolerance`.
  void face_point(const Ctx& ctx, std::size_t p, Point point, std::int32_t speed_class,
                  std::int32_t tolerance);
  // Sets the stick to a heading at once.
  void face(std::int32_t heading, std::int32_t speed_class);
  // Centres the stick and points the history along the player's facing; the next raise of speed is
  // allowed at once.
  void stop(std::int32_t facing, std::int64_t tick);
  void stop(const Ctx& ctx, std::size_t p);
  // Presses one turbo, unless the player's team saves its turbo.
  void sprint(const Ctx& ctx, std::size_t p);
  // The turn smoothing of `steer`: a heading `v` from the current one `h`.
  void smooth(std::int32_t v, std::int32_t h, std::int32_t mode);
  // Pushes a heading onto the front of the history.
  void shift_history(std::int32_t newest);

  // The front act's target point (the first field of the acts that walk to one), none otherwise.
  [[nodiscard]] std::optional<Point> front_target() const;
  // The same point in its place in the act, null for none: an optional point handed back is put
  // together on the stack and read back whole, which stalls the reader.
  [[nodiscard]] const Point* find_front_target() const;
  // Where this player, as a receiver standing at `at`, wants the ball, his team attacking the hoop
  // centred at `hoop`; none when his front act names no point.
  [[nodiscard]] std::optional<Point> front_pass_target(Point at, Point hoop) const;

  bool operator==(const Brain&) const = default;
};

// The two front readings are inline: every view of the court takes them for every Brain.
inline std::int32_t Brain::front_kind() const {
  return nodes.empty() ? 0 : kFrontCodes[nodes.front().act.index()];
}

inline const Point* Brain::find_front_target() const {
  if (nodes.empty()) return nullptr;
  // Nine kinds of act carry a target: a look at the kind for each, no call through a table.
  const auto& act = nodes.front().act;
  if (const auto* a = std::get_if<fastbreak::FastBreak>(&act)) return &a->target;
  if (const auto* a = std::get_if<moves::CarrierMove>(&act)) return &a->target;
  if (const auto* a = std::get_if<offball::Goto>(&act)) return &a->target;
  if (const auto* a = std::get_if<spots::CutMove>(&act)) return &a->spot;
  if (const auto* a = std::get_if<spots::PostCut>(&act)) return &a->spot;
  if (const auto* a = std::get_if<inbound::ThrowInbound>(&act)) return &a->spot;
  if (const auto* a = std::get_if<inbound::InboundPos>(&act)) return &a->spot;
  if (const auto* a = std::get_if<picks::RunPick>(&act)) return a->to_spot || a->to_rim ? &a->spot : nullptr;
  if (const auto* a = std::get_if<offence::Feeder>(&act)) return a->to_spot ? &a->spot : nullptr;
  return nullptr;
}

inline std::optional<Point> Brain::front_target() const {
  if (const Point* t = find_front_target()) return *t;
  return std::nullopt;
}

}  // namespace kovo_sim::ai
