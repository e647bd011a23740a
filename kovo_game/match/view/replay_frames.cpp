/*
 * Turns the replay manager's slots, state and pending command into answers for the view, keeping
 * no state of its own.
 */
#include "kovo_game/match/view/replay_frames.hpp"

#include "kovo_game/match/court/replay_tape.hpp"

namespace kovo_game::view {

std::optional<ShownFrames> shown_frames(const tape::Tape* tape) {
  if (tape == nullptr) return std::nullopt;
  const auto shown = tape->manager.shown_slots();
  if (!shown) return std::nullopt;
  const tape::Frame* a = tape->exact(shown->slot.tick);
  const tape::Frame* b = tape->exact(shown->next.tick);
  // One missing frame drops the pair, so callers can dereference both pointers unchecked.
  if (a == nullptr || b == nullptr) return std::nullopt;
  return ShownFrames{a, b, shown->fraction};
}

bool replay_showing(const tape::Tape* tape) {
  return tape != nullptr && tape->manager.state == kovo_sim::replay::State::Playing;
}

bool replay_coming(const tape::Tape* tape) {
  // replay_showing is also false for a null tape, so the pointer is tested again before pending is
  // read.
  return replay_showing(tape) ||
         (tape != nullptr && tape->manager.pending == kovo_sim::replay::Command::Start);
}

}  // namespace kovo_game::view
