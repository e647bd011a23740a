// The team tactics' records: each side's coach with its defence, scramble, rebound, fast-break and
// playbook parts, and the restart plan the game memory holds. Members are in stored order (the AI
// word codec, kovo_sim/ai/words.hpp); player references are player indexes with -1 for none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "kovo_sim/ai/acts.hpp"
#include "kovo_sim/ai/words.hpp"

namespace kovo_sim::ai {

namespace defence {
// Man-to-man matchups of the defending side, per defender slot.
struct DefenseCoach {
  std::array<std::int32_t, 3> men{-1, -1, -1};      // the attacker he guards this tick
  std::array<std::int32_t, 3> seconds{-1, -1, -1};  // an attacker he also helps against
  std::array<std::int32_t, 3> marks{-1, -1, -1};    // the lasting matchup
  std::int32_t hold = 0;
  std::int32_t lane_ticks = 0;
  std::array<float, 2> turbo_marks{};  // low and high turbo-saving marks
  std::int32_t call_timer = 0;
  std::int32_t screen_wait = 0;
  std::int32_t screened = -1;
  std::int32_t beaten = -1;

  // Gives the first three players of `team` a fresh defence act each and the slot-for-slot
  // matchups (kovo_sim/ai/defence_coach.cpp). No draw.
  void start(Ctx& ctx, std::span<Brain> brains, std::size_t team);
  // The tick's matchups, switches and help of `team`, published into the view. No draw.
  void update(Ctx& ctx, std::size_t team);
  // Gives slot i the ball's attacker, or makes him slot i's second.
  void switch_(const Ctx& ctx, std::size_t team, std::size_t i);
  // The player of `team` who guards attacker a, if any.
  [[nodiscard]] std::optional<std::size_t> defender_of(const Ctx& ctx, std::size_t team, std::size_t a) const;

  static constexpr auto words() {
    return std::tuple{&DefenseCoach::men,        &DefenseCoach::seconds,     &DefenseCoach::marks,
                      &DefenseCoach::hold,       &DefenseCoach::lane_ticks,  &DefenseCoach::turbo_marks,
                      &DefenseCoach::call_timer, &DefenseCoach::screen_wait, &DefenseCoach::screened,
                      &DefenseCoach::beaten};
  }
  bool operator==(const DefenseCoach&) const = default;
};
}  // namespace defence

namespace strategy {
struct ReboundCoach {
  bool landed = false;
  std::array<std::int32_t, 3> chosen{};
  std::int32_t mode = 0;
  static constexpr auto words() {
    return std::tuple{&ReboundCoach::landed, &ReboundCoach::chosen, &ReboundCoach::mode};
  }
  bool operator==(const ReboundCoach&) const = default;
};
struct FastBreakCoach {
  bool dealt = false;
  bool roles_dealt = false;
  std::int32_t holder = 0;
  std::int32_t flip = 0;
  bool shot_done = false;
  std::int32_t timer = 0;
  bool ahead = false;
  static constexpr auto words() {
    return std::tuple{&FastBreakCoach::dealt, &FastBreakCoach::roles_dealt, &FastBreakCoach::holder,
                      &FastBreakCoach::flip,  &FastBreakCoach::shot_done,   &FastBreakCoach::timer,
                      &FastBreakCoach::ahead};
  }
  bool operator==(const FastBreakCoach&) const = default;
};
}  // namespace strategy

namespace plays {
// The set play a half-court offence runs; kind -1 is none.
struct Play {
  std::int32_t kind = -1;
  std::int32_t age = 0;
  std::int32_t featured = -1;
  std::int32_t handler = -1;
  std::int32_t post = -1;
  std::int32_t perim = -1;
  bool ended = false;
  std::array<std::int32_t, 10> memo{};
  static constexpr auto words() {
    return std::tuple{&Play::kind, &Play::age,   &Play::featured, &Play::handler,
                      &Play::post, &Play::perim, &Play::ended,    &Play::memo};
  }

  // --- The play's life (kovo_sim/ai/plays_begin.cpp) ---
  // A fresh play of `kind` for `team`, with its first orders given at once (their draws in a fixed
  // order). Any kind is taken; one above 15 gives no orders and is over at once.
  [[nodiscard]] static Play begin(Ctx& ctx, std::span<Brain> brains, std::size_t team, std::int32_t kind,
                                  std::optional<std::size_t> featured);
  // One tick: unless the play is over, its update and one more tick of age.
  void run(Ctx& ctx, std::span<Brain> brains, std::size_t team);
  // Whether the play is over; the limits compare the age from before this tick's update.
  [[nodiscard]] bool done(const Ctx& ctx, std::span<const Brain> brains, std::size_t team) const;
  // Whether a caller may take an opportunity now: 0 a pass, 1 the holder's own shot or drive, 3 a
  // post cut, 4 an alley-oop (2 is answered too).
  [[nodiscard]] bool allows(const Ctx& ctx, std::size_t team, std::int32_t opportunity) const;
  // The play's own logic for one tick (kovo_sim/ai/plays_update.cpp).
  void update(Ctx& ctx, std::span<Brain> brains, std::size_t team);

  // --- Steps several kinds share (kovo_sim/ai/plays_steps.cpp) ---
  // A screen for the handler by the team-mate the court suggests, the handler's run off it.
  void set_screen(Ctx& ctx, std::span<Brain> brains);
  // The cutter's cut by the table of his band and the handler's sector ahead; nearer than 20 ft
  // only on the first call.
  void cutter_cut(Ctx& ctx, std::span<Brain> brains, bool first);
  // A pass to `receiver`, who cuts to the top; `other` becomes the post man.
  void hand_off_ball(Ctx& ctx, std::span<Brain> brains, std::size_t receiver, std::size_t other);
  // A pass to `receiver`, who cuts to the top beyond the arc; `other` (or none) becomes the post man.
  void hand_off(Ctx& ctx, std::span<Brain> brains, std::optional<std::size_t> receiver,
                std::optional<std::size_t> other);
  // The kick-out pass to the featured man or the better open shooter; whether it was ordered.
  bool kick_to_shooter(Ctx& ctx, std::span<Brain> brains, std::size_t team);
  // The handler drives or isolates, unless he already does or a pass or shot comes first.
  void pull_up(Ctx& ctx, std::span<Brain> brains);
  // The handler dribbles to the top and holds there.
  void go_to_top(Ctx& ctx, std::span<Brain> brains);
  // The penetration set-up: the handler to the top, a cutter to the corner, a poster to the paint.
  void pen_setup(Ctx& ctx, std::span<Brain> brains);
  // Whether p suits a hand-off from the handler: not the featured man, open enough, at the top or
  // on the handler's side of the court.
  [[nodiscard]] static bool fit(const Ctx& ctx, std::int32_t featured, std::int32_t handler, std::size_t p);

  bool operator==(const Play&) const = default;
};
}  // namespace plays

namespace playbook {
struct Playbook {
  plays::Play play{};
  std::int32_t last_kind = -1;
  std::int32_t next_kind = -1;
  std::int32_t pass_wait = 0;
  std::int32_t pass_out_wait = 0;
  std::int32_t pick_wait = 0;
  std::int32_t hold = 0;
  std::int32_t shot_wait = 0;
  std::int32_t retry_wait = 0;
  std::int32_t clock_shot = 0;
  std::int32_t target = -1;
  std::int32_t open_count = 0;
  std::int32_t patience = 0;
  std::array<std::int32_t, 3> cut_counts{};
  std::int32_t cut_threshold = 0;
  std::int32_t oop_wait = 0;
  bool restricted = false;
  bool pull_up = false;
  bool human_easy = false;
  bool meter_chase = false;
  std::int32_t screener = -1;
  std::int32_t call_lock = 0;
  std::int32_t lesson_ticks = 0;
  std::int32_t guarded_ticks = 0;
  static constexpr auto words() {
    return std::tuple{
        &Playbook::play,          &Playbook::last_kind,  &Playbook::next_kind,     &Playbook::pass_wait,
        &Playbook::pass_out_wait, &Playbook::pick_wait,  &Playbook::hold,          &Playbook::shot_wait,
        &Playbook::retry_wait,    &Playbook::clock_shot, &Playbook::target,        &Playbook::open_count,
        &Playbook::patience,      &Playbook::cut_counts, &Playbook::cut_threshold, &Playbook::oop_wait,
        &Playbook::restricted,    &Playbook::pull_up,    &Playbook::human_easy,    &Playbook::meter_chase,
        &Playbook::screener,      &Playbook::call_lock,  &Playbook::lesson_ticks,  &Playbook::guarded_ticks};
  }
  bool operator==(const Playbook&) const = default;
};
}  // namespace playbook

namespace team {
// One side's tactics state.
struct Coach {
  std::int32_t strategy = 0;
  std::int32_t last_holder = 0;
  std::array<std::int32_t, 3> open_ticks{};
  bool no_turbo = false;
  bool call_latch = false;
  std::int32_t rethink = 0;
  std::array<bool, 3> ai_seen{};  // per slot: the player was AI-driven at the last update
  defence::DefenseCoach defence{};
  loose::Scramble scramble{};
  strategy::ReboundCoach rebound{};
  strategy::FastBreakCoach fast_break{};
  playbook::Playbook playbook{};
  static constexpr auto words() {
    return std::tuple{&Coach::strategy,   &Coach::last_holder, &Coach::open_ticks, &Coach::no_turbo,
                      &Coach::call_latch, &Coach::rethink,     &Coach::ai_seen,    &Coach::defence,
                      &Coach::scramble,   &Coach::rebound,     &Coach::fast_break, &Coach::playbook};
  }
  // Every player reference is -1 or below `players` (the play's also any negative value), the two
  // play kinds lie in -1..15 and the last holder in 0..5.
  [[nodiscard]] bool valid(std::size_t players) const;
  bool operator==(const Coach&) const = default;
};
}  // namespace team

namespace inbound {
// The restart plan both sides' inbound acts share. Counted in words from 1: 8-11 are the four
// slot-ready flags, 12 the throw flag, 13 the go flag and 14 the hand-over request (player + 1).
struct Restart {
  std::int32_t kind = 0;                // 0..5
  std::array<std::int32_t, 3> slots{};  // thrower, second and third player's slots, 0..2 each
  bool planned = false;
  bool replanned = false;
  std::int32_t countdown = 0;  // 0..10
  std::array<bool, 6> ready{};
  std::int32_t stolen = 0;  // 0, or the player to hand the ball to + 1
  static constexpr auto words() {
    return std::tuple{&Restart::kind,      &Restart::slots, &Restart::planned, &Restart::replanned,
                      &Restart::countdown, &Restart::ready, &Restart::stolen};
  }
  [[nodiscard]] bool valid(std::size_t players) const;
  // The four slot-ready flags, the throw flag and the go flag are all set.
  [[nodiscard]] bool all_ready() const {
    for (const bool r : ready) {
      if (!r) return false;
    }
    return true;
  }
  bool operator==(const Restart&) const = default;
};
}  // namespace inbound

}  // namespace kovo_sim::ai
