// The console's upload programs, replayed without the hardware: chains of DMA tags whose payloads
// are VIF command streams that unpack vertex data into vector-unit memory and start the vector
// unit's microprogram. `walk_chain` follows the tags, `run` interprets the VIF codes of one
// payload, and every UNPACK and every microprogram start goes to the caller's handler.
//
// DMA tag (one quadword at any offset of `.data` the chain reaches, little-endian):
//
//   offset  size  field
//   0       4     tag word: bits 0-15 quadword count QWC, bits 28-30 tag id
//   4       4     address word: never read; its relocation gives the address
//   8       8     two VIF codes, run before the tag's payload
//
//   id  tag   payload                        next tag
//   0   refe  QWC quadwords at the address   none: the walk ends
//   1   cnt   QWC quadwords after the tag    the quadword after the payload
//   2   next  QWC quadwords after the tag    at the address
//   3   ref   QWC quadwords at the address   the quadword after the tag
//   4   refs  as ref                         as ref
//   5   call  QWC quadwords after the tag    at the address; the quadword after the payload is
//                                            pushed (at most two deep)
//   6   ret   QWC quadwords after the tag    the popped return address; none: the walk ends
//   7   end   QWC quadwords after the tag    none: the walk ends
//
// Every cnt, ret and end tag met while a return address is stacked takes one off the stack; a cnt
// still goes on after its own payload, so a ret after it returns to the address below (or ends
// the walk when none is left).
//
// VIF code (u32 little-endian): bits 0-15 immediate, 16-23 NUM, 24-30 command (bit 31, the
// interrupt bit, is ignored). UNPACK is any command with bits 0x60 set: vn = bits 2-3 (components
// - 1), vl = bits 0-1 (32 >> vl bits per component), 0x0F the packed 16-bit colour format V4-5.
//
// Failures (Format errors; offsets in 0x-prefixed hexadecimal): "DMA tag at {} has no relocated
// address", "DMA CALL at {} nests deeper than two", "DMA chain at {} longer than 4096 tags",
// "UNPACK at {} runs past its packet", "unknown VIF command 0x12 at {}", "DMA chain at {} passes
// the budget of {} bytes of tags and VIF code", plus the byte readers' read and range errors.
// Events already handed out stay handed out; the caller discards them.
//
// Budget: every tag (16 bytes) and every payload range run is counted against a budget of bytes,
// so that chains whose tags refer to one payload over and over (a ref tag repeated 4096 times, a
// call tag looping back) cost what the data really holds. A walk of its own gets
// default_budget(data); the walks of one model share one budget.
//
// Both functions keep no state of their own and may run on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <variant>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::vif {

// A chain longer than this stops the walk: bounds the work on chains that loop.
inline constexpr std::size_t kMaxTags = 4096;

// Bytes of tags and VIF code walks may interpret: sixteen times the data plus 1 MiB. A chain that
// interprets each byte of its data once (every real model) uses a sixteenth of it at most.
[[nodiscard]] constexpr std::size_t default_budget(std::size_t data_bytes) {
  return 16 * data_bytes + (std::size_t{1} << 20);
}

// What is left of a budget; shared by reference between walks.
struct Budget {
  std::size_t limit = 0;
  std::size_t left = 0;
  explicit Budget(std::size_t bytes) : limit(bytes), left(bytes) {}
};

// What the VIF keeps between payloads of one walk.
struct State {
  std::array<std::uint32_t, 4> row = {0, 0, 0, 0};
  std::uint8_t cl = 1;
  std::uint8_t wl = 1;
  std::uint8_t mode = 0;
};

// One UNPACK as the stream holds it; nothing is decoded.
struct Unpack {
  // The unpacked bytes, right after the UNPACK code; a view into the object's `.data`.
  bytes::Bytes data;
  std::size_t size = 0;
  // Elements read from the stream.
  std::uint32_t count = 0;
  // The row in force, present when the mode was non-zero at the UNPACK.
  std::optional<std::array<std::uint32_t, 4>> offset;
  // Destination in vector-unit memory (immediate bits 0-9).
  std::uint16_t addr = 0;
  // Unsigned values (immediate bit 14).
  bool usn = false;
  // Address relative to the double-buffer base (immediate bit 15).
  bool tops = false;
  std::uint8_t components = 0;
  // Bits per component: 32, 16 or 8, or 5 for the packed 16-bit colour format.
  std::uint8_t bits = 0;
};

// A microprogram start (MSCAL, MSCALF or MSCNT).
struct Kick {};

using Event = std::variant<Unpack, Kick>;
// Called synchronously with each event, in stream order; it cannot stop the walk.
using Handler = std::function<void(const Event&)>;
// Location in `.data` -> target offset, as the object's relocations give them.
using Pointers = std::unordered_map<std::uint32_t, std::uint32_t>;

// Interprets the VIF codes in [from, to) of `data`. A command whose extra bytes reach `to` or past
// it ends the run (an UNPACK that would read past `to` is an error instead).
[[nodiscard]] Result<void> run(State& state, bytes::Bytes data, std::size_t from, std::size_t to,
                               const Handler& handler);

// Walks the chain whose first tag is at `start`, from a fresh VIF state, within `budget`.
[[nodiscard]] Result<void> walk_chain(bytes::Bytes data, std::uint32_t start, const Pointers& pointers,
                                      const Handler& handler, Budget& budget);
// The same within a budget of its own, default_budget(data.size()).
[[nodiscard]] Result<void> walk_chain(bytes::Bytes data, std::uint32_t start, const Pointers& pointers,
                                      const Handler& handler);

}  // namespace kovo_assets::vif
