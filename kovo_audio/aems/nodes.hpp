// What every node kind of a sound-script program does at one 10 ms step of its instance, and
// what a fresh instance's cells hold. Node arithmetic is on 32-bit two's-complement integers
// that wrap; where a kind takes 64-bit products they wrap too and keep their low 32 bits.
//
//   kind  role                 kind  role
//   1     hold (not evaluated) 17    table lookup by range
//   2, 3  pulse                18    delayed trigger
//   4     voice                19    delay line
//   5     window trigger       20    constant (not evaluated; its ports carry p0)
//   6     envelope             21    LFO
//   7     counter              22    pass-through
//   8     random choice        23    maximum
//   9     input select         24    minimum
//   10    router               25    edge table
//   11    capped sum           28    end of instance (the engine's own)
//   12    floored difference   29    send
//   13    scaled product       30    ranged table lookup
//   14    capped product       31    ramp
//   15    quotient             32    any-input pulse
//   16    remainder
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "kovo_audio/aems/engine.hpp"
#include "kovo_audio/aems/program.hpp"

namespace kovo_audio::aems {

// What a node's evaluation may reach beyond its own cell.
struct StepContext {
  Mixer& mixer;
  std::size_t slot;
  const Program& program;
  Random& rng;
  std::deque<std::vector<std::int32_t>>& sends;
  std::uint64_t& dropped_sends;
};

// A fresh cell of a new instance (the kinds 7, 8, 10, 18, 19, 25 and 29 start with state).
[[nodiscard]] Cell make_cell(const Node& node);

// One step of `node` on `cell`. Kinds 1, 20 and 28 are the engine's to handle.
void evaluate(const Node& node, Cell& cell, StepContext& context);

// The value output port `port` carries along its links.
[[nodiscard]] std::int32_t port_value(const Node& node, const Cell& cell, std::size_t port);

// The six voice parameters a voice node's inputs give.
[[nodiscard]] VoiceParams voice_params(const Cell& cell);

}  // namespace kovo_audio::aems
