// The half-court playbook of a computer offence: the choice of its next set play, its star, the
// shot order, and the checks the half-court step runs for the ball holder every tick (the shot
// decision, passes, trick passes out of a move, post cuts, alley-oop lobs, the drive, a person's
// pick call) and the special-move meter's pocket and cancel decisions.
//
// Every check works on the team's `Playbook` (kovo_sim/ai/coach.hpp) and gives its orders by
// replacing Brain queues or by beginning a set play. Their draws are match draws, each taken where
// the check says, so their order is part of the match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/court.hpp"

namespace kovo_sim::ai::playbook {

// The play kinds a choice draws from, a kind standing once per entry (repeats weigh the draw).
struct PlayList {
  std::array<std::int32_t, 32> kinds{};
  std::size_t size = 0;
  void push(std::int32_t kind) {
    if (size < kinds.size()) kinds[size++] = kind;
  }
  [[nodiscard]] std::span<const std::int32_t> view() const { return {kinds.data(), size}; }
};

// The featured player a set play begins with: `target` when it names one.
[[nodiscard]] std::optional<std::size_t> featured(const Playbook& book);
// A computer holder h presses pass or has a pass or trick pass at the front of his queue.
[[nodiscard]] bool about_to_pass(const Ctx& ctx, std::span<const Brain> brains, std::size_t h);

// The team's first three players in World order (its whole squad when shorter).
[[nodiscard]] Players first_three(const Ctx& ctx, std::size_t team);

// --- Choosing the set play ---
// Begins the next set play when the holder is free: the kind asked for, a drive, a kick-out, a
// penetration, or one drawn from the play list. A team without the ball loses its play.
void select(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, bool drive_only);
// The kinds the next choice draws from: those that suit the featured player, else a fresh list
// weighted toward the kinds that suit the holder.
[[nodiscard]] PlayList play_list(const Ctx& ctx, const Playbook& book, std::size_t team, std::size_t holder);
// Begins one kind of `list` by one draw; nothing for an empty list.
void pick(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, const PlayList& list);
// Whether the holder should simply drive: a chance roll while he is alone in his front court
// (one draw unless he is `target`), then his open path and the men between him and the hoop.
[[nodiscard]] bool penetrate_now(Ctx& ctx, std::int32_t target, bool restricted, std::size_t team,
                                 std::size_t holder);
// The team's star: of its first three players, the largest star weight of the box score, the first
// on ties; -1 for an empty squad. No draw.
[[nodiscard]] std::int32_t star_of(const Ctx& ctx, std::size_t team);
// Orders the team's holder to shoot: the set play is cleared and the offence holds 30 ticks.
void shoot(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team);
// p is busy, or a computer holder whose previous pad pressed the shot or whose front act is a shot.
[[nodiscard]] bool busy_shot(const Ctx& ctx, std::span<const Brain> brains, std::size_t p);
// The defence lesson's test: the person g guards the holder h closely, in front of him and on
// his feet.
[[nodiscard]] bool guarded(const Ctx& ctx, std::size_t h, std::size_t g);
// The defence lesson's counter of ticks the holder h has been guarded; it orders the shot when it
// reaches 45.
void lesson_hold(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, std::size_t h);

// --- The holder's opportunities ---
// The end of a computer team's half-court step: the shot at the clock, the meter shot or kick-out,
// the open three and the shot test by the urgency pair (`first`, `second`), the pass checks, the
// drive play, the post cuts and the alley-oop.
void decide_holder(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, std::int32_t first,
                   std::int32_t second, bool drive_only);
// A team with a full meter shoots now.
[[nodiscard]] bool meter_shot(const Ctx& ctx, std::size_t team, std::size_t p);
// p takes an open long jumper.
[[nodiscard]] bool open_three(const Ctx& ctx, std::size_t team, std::size_t p);
// The shot test of the holder h against the urgency pair; a chance shot takes one draw.
void shot_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, std::size_t h,
                std::int32_t first, std::int32_t second, bool drive_only);
void pass_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team);
void pass_out_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team);
void post_cut_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team);
void oop_check(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team);
// The team's person calls a pick: `c` screens for the holder, the third man watches the ball.
void pick_call(Ctx& ctx, Playbook& book, std::span<Brain> brains, std::size_t team, std::size_t c);

// --- The special-move meter ---
// Pocket the team's full meter now. May draw once; may set or clear the game memory's cancel wish.
[[nodiscard]] bool pocket_check(Ctx& ctx, std::size_t team);
// Cancel the other team's pocketed meter with the team's full one now. May draw once; clears the
// game memory's flags it answers from.
[[nodiscard]] bool cancel_check(Ctx& ctx, std::size_t team);

}  // namespace kovo_sim::ai::playbook
