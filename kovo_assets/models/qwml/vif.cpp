/*
 * Replays DMA chains held in an object's data and reports what they upload. `walk_chain` decodes
 * each tag, runs the two codes stored inside it, then runs its payload and picks the next tag from
 * the tag id, a relocated address or the return stack. `run` steps through one byte range of VIF
 * codes, keeps the register settings and leaves UNPACK to `unpack`, which sizes the packed data
 * without decoding it. One `State` lasts a whole walk, so settings made in one payload shape the
 * unpacks of later ones, and ranges must be run in chain order.
 */
#include "kovo_assets/models/qwml/vif.hpp"

#include <algorithm>

namespace kovo_assets::vif {

namespace {

using error::Error;

enum Tag : std::uint32_t { Refe = 0, Cnt = 1, Next = 2, Ref = 3, Refs = 4, Call = 5, Ret = 6, End = 7 };

// Extra bytes the command at `code` consumes after its own word, or none for an unknown command.
std::optional<std::size_t> extra_bytes(std::uint32_t cmd, std::uint32_t num, std::uint32_t immediate) {
  switch (cmd) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x17:
      return 0;
    case 0x20:
      return 4;
    case 0x30:
    case 0x31:
      return 16;
    case 0x4A:
      // A zero count stands for the field's full range: 256 x 8 = 2048 bytes here, and 65536 x 16
      // = 1048576 bytes for the 16-bit count below.
      return num == 0 ? 2048 : std::size_t{num} * 8;
    case 0x50:
    case 0x51:
      return immediate == 0 ? 1048576 : std::size_t{immediate} * 16;
    default:
      // Without a length the next code cannot be located, so `run` has to fail here and cannot
      // skip the command.
      return std::nullopt;
  }
}

// Runs one UNPACK at `at`; gives the position of the next code.
Result<std::size_t> unpack(const State& state, bytes::Bytes data, std::size_t at, std::size_t to,
                           std::uint32_t cmd, std::uint32_t num, std::uint32_t immediate,
                           const Handler& handler) {
  const std::uint32_t vn = (cmd >> 2) & 3, vl = cmd & 3;
  const std::uint32_t written = num == 0 ? 256 : num;
  std::uint32_t read = written;
  // With CL 1, WL 4 and NUM 10, two full cycles give 2 elements and the 2 left over give min(1, 2)
  // = 1, so 3 are read. CL below WL also means WL is not zero in the divisions.
  if (state.cl < state.wl && state.cl != 0) {
    // Filling write: only CL of every WL written elements come from the stream.
    read = (written / state.wl) * state.cl + std::min<std::uint32_t>(state.cl, written % state.wl);
  }
  Unpack u;
  std::uint32_t element_bits = 0;
  // The general formula would also give 16 bits per element here, but would report 4 bits per
  // component where this format needs 5.
  if ((cmd & 0x0F) == 0x0F) {
    u.components = 4;
    u.bits = 5;
    element_bits = 16;
  } else {
    u.components = static_cast<std::uint8_t>(vn + 1);
    u.bits = static_cast<std::uint8_t>(32 >> vl);
    element_bits = (vn + 1) * (32 >> vl);
  }
  // Packed data is padded to whole 32-bit words to keep the next code aligned: five elements of
  // three 8-bit components are 120 bits, which take 16 bytes.
  const std::size_t extra = (std::size_t{read} * element_bits + 31) / 32 * 4;
  if (at + 4 + extra > to) return fail(Error::format("UNPACK at {:#x} runs past its packet", at));
  u.data = data.subspan(at + 4, extra);
  u.size = extra;
  u.count = read;
  // The row is copied, so a later change to the state leaves this event as it was.
  if (state.mode != 0) u.offset = state.row;
  u.addr = static_cast<std::uint16_t>(immediate & 0x3FF);
  u.usn = (immediate >> 14) & 1;
  u.tops = (immediate >> 15) & 1;
  handler(Event{std::move(u)});
  return at + 4 + extra;
}

}  // namespace

Result<void> run(State& state, bytes::Bytes data, std::size_t from, std::size_t to, const Handler& handler) {
  // `from` must not exceed `to`, as the difference is unsigned. This check also keeps the subspan
  // taken in `unpack` inside the data.
  KOVO_TRY_VOID(bytes::range(data, from, to - from));
  std::size_t at = from;
  while (at < to) {
    KOVO_TRY(const std::uint32_t code, bytes::u32_le(data, at));
    const std::uint32_t immediate = code & 0xFFFF;
    const std::uint32_t num = (code >> 16) & 0xFF;
    const std::uint32_t cmd = (code >> 24) & 0x7F;
    std::size_t next = 0;
    if ((cmd & 0x60) == 0x60) {
      KOVO_TRY(next, unpack(state, data, at, to, cmd, num, immediate, handler));
    } else {
      const auto extra = extra_bytes(cmd, num, immediate);
      if (!extra) return fail(Error::format("unknown VIF command {:#04x} at {:#x}", cmd, at));
      switch (cmd) {
        case 0x01:
          state.cl = static_cast<std::uint8_t>(immediate & 0xFF);
          state.wl = static_cast<std::uint8_t>(immediate >> 8);
          break;
        case 0x05:
          state.mode = static_cast<std::uint8_t>(immediate & 3);
          break;
        case 0x14:
        case 0x15:
        case 0x17:
          handler(Event{Kick{}});
          break;
        case 0x30:
          for (std::size_t i = 0; i < 4; ++i) {
            KOVO_TRY(state.row[i], bytes::u32_le(data, at + 4 + 4 * i));
          }
          break;
        default:
          break;
      }
      next = at + 4 + *extra;
    }
    // Each command moves on by at least its own 4 bytes, so the loop ends.
    at = next;
  }
  return {};
}

Result<void> walk_chain(bytes::Bytes data, std::uint32_t start, const Pointers& pointers,
                        const Handler& handler) {
  Budget budget(default_budget(data.size()));
  return walk_chain(data, start, pointers, handler, budget);
}

Result<void> walk_chain(bytes::Bytes data, std::uint32_t start, const Pointers& pointers,
                        const Handler& handler, Budget& budget) {
  State state;
  std::array<std::size_t, 2> stack{};
  std::size_t depth = 0;
  std::size_t tag = start;
  const auto address = [&](std::size_t at) -> Result<std::size_t> {
    // A tag beyond 4 GiB cannot have a relocation.
    const auto found =
        at + 4 <= 0xFFFFFFFFu ? pointers.find(static_cast<std::uint32_t>(at + 4)) : pointers.end();
    // The map is keyed by the address word's location: a tag at 0x100 is looked up as 0x104.
    if (found == pointers.end()) return fail(Error::format("DMA tag at {:#x} has no relocated address", at));
    return std::size_t{found->second};
  };
  // Every tag and every payload is charged before it runs.
  const auto spend = [&](std::size_t bytes) -> Result<void> {
    if (bytes > budget.left) {
      // Emptying the budget makes other walks that share it fail at their first tag.
      budget.left = 0;
      return fail(Error::format("DMA chain at {:#x} passes the budget of {} bytes of tags and VIF code",
                                start, budget.limit));
    }
    budget.left -= bytes;
    return {};
  };
  // A payload, charged once its range is known to lie in the data (else the range error as before).
  const auto payload = [&](std::size_t from, std::size_t to) -> Result<void> {
    KOVO_TRY_VOID(bytes::range(data, from, to - from));
    KOVO_TRY_VOID(spend(to - from));
    return run(state, data, from, to, handler);
  };
  for (std::size_t tags = 1;; ++tags) {
    KOVO_TRY(const std::uint32_t word, bytes::u32_le(data, tag));
    KOVO_TRY_VOID(spend(16));
    // These codes may set the cycle, mode or row that the payload relies on, so they run first.
    KOVO_TRY_VOID(run(state, data, tag + 8, tag + 16, handler));
    const std::uint32_t id = (word >> 28) & 7;
    // A word of 0x50000002 is a call with 32 payload bytes; at 0x100 its return address is 0x130.
    const std::size_t length = std::size_t{word & 0xFFFF} * 16;
    const std::size_t after = tag + 16 + length;
    switch (id) {
      case Refe:
      case Ref:
      case Refs: {
        KOVO_TRY(const std::size_t at, address(tag));
        KOVO_TRY_VOID(payload(at, at + length));
        if (id == Refe) return {};
        tag += 16;
        break;
      }
      case Next:
      case Call: {
        KOVO_TRY_VOID(payload(tag + 16, after));
        if (id == Call) {
          if (depth == stack.size())
            return fail(Error::format("DMA CALL at {:#x} nests deeper than two", tag));
          stack[depth++] = after;
        }
        // The lookup comes after the payload has run, so a missing relocation is reported once
        // that payload's events are out.
        KOVO_TRY(tag, address(tag));
        break;
      }
      default: {  // cnt, ret, end
        KOVO_TRY_VOID(payload(tag + 16, after));
        // Every cnt, ret and end tag met with a return address stacked takes one off the stack;
        // a cnt still goes on after its own payload, and a ret with nothing left ends the walk.
        std::optional<std::size_t> popped;
        if (depth > 0) popped = stack[--depth];
        if (id == End) return {};
        if (id == Ret) {
          if (!popped) return {};
          tag = *popped;
        } else {
          // Only cnt gets here, since the other cases take ids 0 and 2 to 5.
          tag = after;
        }
        break;
      }
    }
    // Tags that end the walk have already returned, so a chain of exactly 4096 tags succeeds.
    if (tags == kMaxTags)
      return fail(Error::format("DMA chain at {:#x} longer than {} tags", start, kMaxTags));
  }
}

}  // namespace kovo_assets::vif
