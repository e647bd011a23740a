// Finishers: the timed frame moves of the finishing animations that end the staged special
// moves, taken from their animation scripts in the main executable so that the staged-move data
// needs no bytecode later.
//
// Source tables (little-endian, console virtual addresses), read in this order:
//
//   address   record  count  fields read
//   0x415740  20      22     +0 animation index, +4 script address (the other 12 bytes unused)
//   0x414DF0  20      119    as above
//
// Only animation indices 900 to 1143 have finishers, at most one each (the first record wins).
// A script's body ends at the next registry address. Walking the body in address order:
//   0x83 with operand 21     the end marker: the finisher is complete
//   0x8D EE <to> <ticks>     a move to frame <to> (signed) over 1..127 ticks; any other form of
//                            0x8D, or a tick count of 0 or 0x80 and above, ends the walk
//   0x8E                     a blend: its start frame becomes the current frame
//   0x9B <word>              remembered as the last 0x9B operand
//
// Messages (Format errors), besides those of the executable reader and the decoder:
//   "finisher lacks registry boundary"   no registry address above the script
//   "finisher operand exceeds body"      an instruction running past the body's end
//   "finisher instruction limit"         a body of more than 4096 reachable instructions (the
//                                        console has no limit; we refuse such a runaway)
//   "finishers decode more than {} instruction bytes"  bodies that alias decoding past the
//                                        executable's size plus 64 KiB (scripts::DecodeBudget)
//   "finishers hold more than {} spans"  more spans in all than a quarter of that
// Each script is collected and walked once, however many records name it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::scripts {

inline constexpr std::uint32_t kFinisherTables[] = {0x415740, 0x414DF0};
inline constexpr std::uint32_t kFinisherCounts[] = {22, 119};
inline constexpr std::uint32_t kFinisherRecordSize = 20;
inline constexpr std::uint32_t kFirstFinisherAnimation = 900;
inline constexpr std::size_t kFinisherInstructionLimit = 4096;

// One timed move between two frames.
struct FinisherSpan {
  std::uint32_t start = 0;   // ticks from the finisher's start
  std::uint32_t length = 0;  // 1 to 127 ticks
  std::int32_t from = 0;     // frame before the move
  std::int32_t to = 0;       // frame reached at its end

  friend bool operator==(const FinisherSpan&, const FinisherSpan&) = default;
};

struct Finisher {
  std::vector<FinisherSpan> spans;  // back to back, in script order
  bool complete = false;            // the walk reached the end marker
  std::uint32_t length = 0;         // the sum of the span lengths
  std::uint32_t address = 0;        // the script's start address
  std::uint32_t last_9b_operand = 0;
  std::uint16_t animation = 0;  // 900 to 1143

  friend bool operator==(const Finisher&, const Finisher&) = default;
};

// The finishers, in table order.
[[nodiscard]] Result<std::vector<Finisher>> finishers_from_executable(bytes::Bytes bytes);

}  // namespace kovo_assets::scripts
