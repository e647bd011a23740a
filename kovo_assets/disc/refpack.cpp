#include "kovo_assets/disc/refpack.hpp"

#include <algorithm>
#include <cstring>

// The copies are stores of whole 16- or 32-byte chunks. Processors of the x86-64-v3 level (2013
// on) store 32 bytes at once, so there the unpacking loop is built twice and the loader picks the
// build for the processor it runs on; both give the same bytes.
#if defined(__x86_64__) && defined(__ELF__) && defined(__clang__)
// Clang does not multiversion a flattened function; its inliner takes the helpers all the same.
#define KOVO_REFPACK_RUN [[gnu::target_clones("arch=x86-64-v3", "default")]]
#elif defined(__x86_64__) && defined(__ELF__)
#define KOVO_REFPACK_RUN [[gnu::flatten, gnu::target_clones("arch=x86-64-v3", "default")]]
#else
#define KOVO_REFPACK_RUN [[gnu::flatten]]
#endif

namespace kovo_assets::refpack {

namespace {

// The output is allocated once. Where the input could fill the declared size many times over
// (under a fixed ceiling) it is the declared size; otherwise a first pass walks the commands
// without writing, which costs at most a step per input byte, and only a stream that unpacks
// to its declared size is given its buffer. A few input bytes that declare hundreds of MiB
// therefore allocate nothing, and a packed stream's output is never grown and copied.
constexpr std::size_t kPlentyPerInputByte = 16;
constexpr std::size_t kPlentyCeiling = std::size_t{64} << 20;
constexpr std::size_t kLongestCommandOutput = 3 + 1028;
constexpr std::size_t kLongestLiteralRun = 112;

// Bytes a wide copy may write past its end, and read past its source, when there is room.
constexpr std::size_t kWide = 16;
// A copy that repeats a pattern of up to this many bytes keeps it in registers.
constexpr std::size_t kChunk = 32;
constexpr std::size_t kLongestHeldPattern = 4 * kChunk;
// Room past the written output, and input past the command's first byte, that let a command go
// the fast way: its literals and its copy in whole steps.
constexpr std::size_t kFastRoom = kLongestCommandOutput + kLongestHeldPattern + kWide;
constexpr std::size_t kFastInput = 4 + kLongestLiteralRun + kWide;

// The buffer's bytes past the declared size: a fast command's steps near the end.
constexpr std::size_t kSlack = kLongestHeldPattern + kWide;

struct Command {
  std::size_t length = 0;    // command bytes, the first included
  std::size_t literals = 0;  // bytes copied from the input after the command
  std::size_t distance = 0;  // how far back the copy starts in the output
  std::size_t count = 0;     // bytes copied from the output; 0 for none
  bool stop = false;
};

// The length of the command whose first byte is b0.
inline std::size_t command_length(std::size_t b0) {
  return b0 < 0x80 ? 2 : b0 < 0xC0 ? 3 : b0 < 0xE0 ? 4 : 1;
}

// Decodes the command at `in`, whose bytes are all present.
inline Command read_command(const std::uint8_t* in) {
  Command c;
  const std::size_t b0 = in[0];
  if (b0 < 0x80) {
    c.length = 2;
    c.literals = b0 & 3;
    c.distance = ((b0 & 0x60) << 3) + in[1] + 1;
    c.count = ((b0 >> 2) & 7) + 3;
  } else if (b0 < 0xC0) {
    c.length = 3;
    c.literals = in[1] >> 6;
    c.distance = ((in[1] & 0x3F) << 8) + in[2] + 1;
    c.count = (b0 & 0x3F) + 4;
  } else if (b0 < 0xE0) {
    c.length = 4;
    c.literals = b0 & 3;
    c.distance = ((b0 & 0x10) << 12) + (std::size_t{in[1]} << 8) + in[2] + 1;
    c.count = ((b0 & 0x0C) << 6) + in[3] + 5;
  } else if (b0 < 0xFC) {
    c.length = 1;
    c.literals = ((b0 & 0x1F) << 2) + 4;
  } else {
    c.length = 1;
    c.literals = b0 & 3;
    c.stop = true;
  }
  return c;
}

inline void copy16(std::uint8_t* dst, const std::uint8_t* src) { std::memcpy(dst, src, kWide); }

// Copies `n` bytes in 16-byte steps, writing up to 15 bytes past `dst + n` and reading as far
// past `src + n`. Reading behind the write is safe when `src` is at least 16 bytes before `dst`:
// each step reads only bytes an earlier step (or the output before) has written.
inline void wide_copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  for (std::size_t i = 0; i < n; i += kWide) copy16(dst + i, src + i);
}

// Copies `count` bytes that start `distance` bytes back from `dst`, exactly. Where the source
// overlaps the bytes being written, the output repeats the last `distance` bytes: one copy of
// them, then the doubled pattern, and so on, each copy reading only bytes already written. The
// pattern stays in phase because every copy but the last ends on a whole number of periods.
void copy_match(std::uint8_t* dst, std::size_t distance, std::size_t count) {
  const std::uint8_t* src = dst - distance;
  if (distance >= count) {
    std::memcpy(dst, src, count);
  } else if (distance == 1) {
    std::memset(dst, *src, count);
  } else {
    std::size_t done = 0;
    while (done < count) {
      const std::size_t n = std::min(done + distance, count - done);
      std::memcpy(dst + done, src, n);
      done += n;
    }
  }
}

// 32 bytes as one value (two halves where the processor has no 32-byte registers).
using Chunk = std::uint8_t __attribute__((vector_size(kChunk)));

// A copy from `distance` bytes back, less than `count` and at most K chunks: the output repeats
// those bytes, so they are taken into registers once and stored every `distance` bytes. Each
// store also writes what lies after the pattern in the registers, which the next store
// overwrites; the last leaves up to K chunks past the copy. Stores of registers wait on nothing,
// where copies that read what the copy before them wrote wait for it to land.
template <std::size_t K>
inline void repeat_pattern(std::uint8_t* dst, std::size_t distance, std::size_t count) {
  Chunk held[K];
  for (std::size_t i = 0; i < K; ++i) std::memcpy(&held[i], dst - distance + kChunk * i, kChunk);
  for (std::size_t at = 0; at < count; at += distance) {
    for (std::size_t i = 0; i < K; ++i) std::memcpy(dst + at + kChunk * i, &held[i], kChunk);
  }
}

// The same as copy_match() with room for kLongestHeldPattern + 16 bytes past the copy. Short
// copies from 16 or more bytes back go in 16-byte steps; a short copy nearer than that, byte by
// byte, as it repeats its own output. Longer ones are one memcpy, or, when they overlap, their
// pattern repeated from registers.
inline void copy_match_fast(std::uint8_t* dst, std::size_t distance, std::size_t count) {
  const std::uint8_t* src = dst - distance;
  if (distance >= kWide && count <= 2 * kWide) {
    copy16(dst, src);
    if (count > kWide) copy16(dst + kWide, src + kWide);
  } else if (distance >= kWide && count <= 4 * kWide) {
    wide_copy(dst, src, count);
  } else if (count <= kWide && distance != 1) {
    for (std::size_t k = 0; k < count; ++k) dst[k] = src[k];
  } else if (distance < count && distance >= kWide && distance <= kLongestHeldPattern) {
    switch ((distance + kChunk - 1) / kChunk) {
      case 1:
        repeat_pattern<1>(dst, distance, count);
        break;
      case 2:
        repeat_pattern<2>(dst, distance, count);
        break;
      case 3:
        repeat_pattern<3>(dst, distance, count);
        break;
      default:
        repeat_pattern<4>(dst, distance, count);
        break;
    }
  } else {
    copy_match(dst, distance, count);
  }
}

// How many bytes the commands from `pos` unpack to before they stop or reach `declared`, or the
// first failure, exactly as unpacking them would meet it, without writing anything.
Result<std::size_t> measure(std::span<const std::uint8_t> data, std::size_t pos, std::size_t declared) {
  std::size_t out = 0;
  for (;;) {
    if (pos >= data.size() || data.size() - pos < command_length(data[pos]))
      return fail(error::Error::format("RefPack data ends early"));
    const Command c = read_command(data.data() + pos);
    pos += c.length;
    if (data.size() - pos < c.literals)
      return fail(error::Error::format("RefPack literal runs past the end"));
    pos += c.literals;
    out += c.literals;
    if (c.stop) break;
    if (c.count != 0) {
      if (out < c.distance) return fail(error::Error::format("RefPack copies from before the start"));
      out += c.count;
    }
    if (out >= declared) break;
  }
  return out;
}

// Unpacks the commands from `pos` into `out`, which has room for the declared size and the
// slack past it (or the overshoot of a last command), giving the bytes written.
KOVO_REFPACK_RUN Result<std::size_t> run(std::span<const std::uint8_t> data, std::size_t pos,
                                         std::size_t declared, std::vector<std::uint8_t>& out) {
  const std::uint8_t* in = data.data() + pos;
  const std::uint8_t* const in_end = data.data() + data.size();
  std::uint8_t* const base = out.data();
  std::uint8_t* op = base;
  std::uint8_t* const declared_end = base + declared;
  std::uint8_t* const room_end = base + out.size();
  for (;;) {
    if (in_end - in >= static_cast<std::ptrdiff_t>(kFastInput) &&
        room_end - op >= static_cast<std::ptrdiff_t>(kFastRoom)) {
      // Every byte the command and its literals take is there, with 16 to spare, and so is the
      // room for what it writes: whole 16-byte steps.
      const Command c = read_command(in);
      in += c.length;
      if (c.stop) {
        std::memcpy(op, in, c.literals);
        op += c.literals;
        break;
      }
      if (c.literals <= 3) {
        std::memcpy(op, in, 4);
      } else {
        wide_copy(op, in, c.literals);
      }
      op += c.literals;
      in += c.literals;
      if (c.count != 0) {
        if (static_cast<std::size_t>(op - base) < c.distance)
          return fail(error::Error::format("RefPack copies from before the start"));
        copy_match_fast(op, c.distance, c.count);
        op += c.count;
      }
      if (op >= declared_end) break;
      continue;
    }
    if (in >= in_end || in_end - in < static_cast<std::ptrdiff_t>(command_length(*in)))
      return fail(error::Error::format("RefPack data ends early"));
    const Command c = read_command(in);
    in += c.length;
    if (static_cast<std::size_t>(in_end - in) < c.literals)
      return fail(error::Error::format("RefPack literal runs past the end"));
    if (static_cast<std::size_t>(room_end - op) < c.literals + c.count) {
      // Never met: the buffer holds the declared size and what a last command can write past it,
      // or, for a stream walked first, exactly what it unpacks to. No write passes its end.
      return fail(error::Error::format("RefPack unpacked {} bytes, header says {}",
                                       static_cast<std::size_t>(op - base) + c.literals + c.count, declared));
    }
    std::memcpy(op, in, c.literals);
    op += c.literals;
    in += c.literals;
    if (c.stop) break;
    if (c.count != 0) {
      if (static_cast<std::size_t>(op - base) < c.distance)
        return fail(error::Error::format("RefPack copies from before the start"));
      copy_match(op, c.distance, c.count);
      op += c.count;
    }
    if (op >= declared_end) break;
  }
  return static_cast<std::size_t>(op - base);
}

}  // namespace

Result<std::vector<std::uint8_t>> unpack(std::span<const std::uint8_t> data) {
  if (data.empty()) return std::vector<std::uint8_t>{};
  if (data.size() < 5 || data[1] != 0xFB || (data[0] & 0x3E) != 0x10) {
    return std::vector<std::uint8_t>(data.begin(), data.end());
  }
  const std::uint8_t flags = data[0];
  const std::size_t width = (flags & 0x80) != 0 ? 4 : 3;
  const std::size_t header = 2 + ((flags & 1) != 0 ? width : 0) + width;
  if (data.size() < header) return fail(error::Error::format("RefPack header ends early"));

  std::uint32_t declared = 0;
  for (std::size_t i = header - width; i < header; ++i) declared = (declared << 8) | data[i];
  if (declared > kMaxUnpacked) return fail(error::Error::format("RefPack size {} is implausible", declared));
  if (declared == 0) return std::vector<std::uint8_t>{};

  // The output's buffer: the declared size and the room a last command may overshoot it by (the
  // final check refuses that), or, after the first pass, exactly the declared size.
  std::size_t buffer = std::size_t{declared} + kLongestCommandOutput;
  if (std::min(data.size() - header, kPlentyCeiling) * kPlentyPerInputByte < declared) {
    KOVO_TRY(const std::size_t produced, measure(data, header, declared));
    if (produced != declared) {
      return fail(error::Error::format("RefPack unpacked {} bytes, header says {}", produced, declared));
    }
    buffer = declared;
  }
  std::vector<std::uint8_t> out(buffer + kSlack);
  KOVO_TRY(const std::size_t size, run(data, header, declared, out));
  if (size != declared) {
    return fail(error::Error::format("RefPack unpacked {} bytes, header says {}", size, declared));
  }
  out.resize(size);
  return out;
}

}  // namespace kovo_assets::refpack
