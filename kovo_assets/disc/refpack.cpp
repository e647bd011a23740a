#include "kovo_assets/disc/refpack.hpp"

#include <algorithm>
#include <cstring>

namespace kovo_assets::refpack {

namespace {

// The output is reserved up front only as far as the input can plausibly fill it (a generous
// multiple of the input, under a fixed ceiling), then grows by doubling as commands write, never
// past the declared size plus what one command can overshoot it by. A few input bytes that
// declare hundreds of MiB therefore allocate next to nothing.
constexpr std::size_t kFirstReservationPerInputByte = 16;
constexpr std::size_t kFirstReservationCeiling = std::size_t{64} << 20;
constexpr std::size_t kLongestCommandOutput = 3 + 1028;

struct Command {
  std::size_t length = 0;    // command bytes, the first included
  std::size_t literals = 0;  // bytes copied from the input after the command
  std::size_t distance = 0;  // how far back the copy starts in the output
  std::size_t count = 0;     // bytes copied from the output; 0 for none
  bool stop = false;
};

// Decodes the command whose first byte is at `in[0]`; `avail` bytes are left in the input.
bool read_command(const std::uint8_t* in, std::size_t avail, Command& c) {
  const std::size_t b0 = in[0];
  if (b0 < 0x80) {
    c.length = 2;
  } else if (b0 < 0xC0) {
    c.length = 3;
  } else if (b0 < 0xE0) {
    c.length = 4;
  } else {
    c.length = 1;
  }
  if (avail < c.length) return false;
  if (b0 < 0x80) {
    c.literals = b0 & 3;
    c.distance = ((b0 & 0x60) << 3) + in[1] + 1;
    c.count = ((b0 >> 2) & 7) + 3;
  } else if (b0 < 0xC0) {
    c.literals = in[1] >> 6;
    c.distance = ((in[1] & 0x3F) << 8) + in[2] + 1;
    c.count = (b0 & 0x3F) + 4;
  } else if (b0 < 0xE0) {
    c.literals = b0 & 3;
    c.distance = ((b0 & 0x10) << 12) + (std::size_t{in[1]} << 8) + in[2] + 1;
    c.count = ((b0 & 0x0C) << 6) + in[3] + 5;
  } else if (b0 < 0xFC) {
    c.literals = ((b0 & 0x1F) << 2) + 4;
  } else {
    c.literals = b0 & 3;
    c.stop = true;
  }
  return true;
}

// Bytes a wide copy may write past its end, and read past its source, when there is room.
constexpr std::size_t kWide = 16;

// Matches up to this long from 16 or more bytes back go in 16-byte steps; longer ones are faster
// as one memcpy, or a few when they overlap.
constexpr std::size_t kWideMatch = 64;

// Copies `n` bytes in 16-byte steps, writing up to 15 bytes past `dst + n` and reading as far
// past `src + n`. Reading behind the write is safe when `src` is at least 16 bytes before `dst`:
// each step reads only bytes an earlier step (or the output before) has written.
inline void wide_copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
  for (std::size_t i = 0; i < n; i += kWide) std::memcpy(dst + i, src + i, kWide);
}

// Copies `count` bytes that start `distance` bytes back from `dst`. Where the source overlaps
// the bytes being written, the output repeats the last `distance` bytes: one copy of them, then
// the doubled pattern, and so on, each copy reading only bytes already written. The pattern stays
// in phase because every copy but the last ends on a whole number of periods. With `wide`, the
// buffer has room for 15 bytes past the copy, and short copies from 16 or more bytes back go in
// 16-byte steps.
void copy_match(std::uint8_t* dst, std::size_t distance, std::size_t count, bool wide) {
  const std::uint8_t* src = dst - distance;
  if (wide && distance >= kWide && count <= kWideMatch) {
    wide_copy(dst, src, count);
  } else if (distance >= count) {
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

// The output under construction: a buffer larger than what has been written, grown by
// doubling, so commands write through a pointer without per-byte bookkeeping.
class Output {
 public:
  Output(std::size_t reserve, std::size_t limit) : buf_(std::min(reserve, limit)), limit_(limit) {}
  std::size_t size() const { return size_; }
  // Bytes of the buffer past what has been written.
  std::size_t room() const { return buf_.size() - size_; }
  std::uint8_t* extend(std::size_t n) {
    if (buf_.size() - size_ < n) {
      const std::size_t grown = std::max(std::min(buf_.size() * 2, limit_), size_ + n);
      buf_.reserve(grown);  // exactly; resize alone would round the capacity up further
      buf_.resize(grown);
    }
    std::uint8_t* p = buf_.data() + size_;
    size_ += n;
    return p;
  }
  std::vector<std::uint8_t> take() && {
    buf_.resize(size_);
    return std::move(buf_);
  }

 private:
  std::vector<std::uint8_t> buf_;
  std::size_t limit_;
  std::size_t size_ = 0;
};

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

  const std::size_t input_left = std::min(data.size() - header, kFirstReservationCeiling);
  Output out(std::min(input_left * kFirstReservationPerInputByte, kFirstReservationCeiling),
             std::size_t{declared} + kLongestCommandOutput);
  const std::uint8_t* in = data.data();
  std::size_t pos = header;
  for (;;) {
    if (pos >= data.size()) return fail(error::Error::format("RefPack data ends early"));
    Command c;
    if (!read_command(in + pos, data.size() - pos, c))
      return fail(error::Error::format("RefPack data ends early"));
    pos += c.length;
    if (data.size() - pos < c.literals)
      return fail(error::Error::format("RefPack literal runs past the end"));
    if (c.literals != 0) {
      // Literals go in 16-byte steps where both the input and the buffer have room past them.
      const bool wide = data.size() - pos >= c.literals + kWide && out.room() >= c.literals + kWide;
      std::uint8_t* dst = out.extend(c.literals);
      if (wide) {
        wide_copy(dst, in + pos, c.literals);
      } else {
        std::memcpy(dst, in + pos, c.literals);
      }
    }
    pos += c.literals;
    if (c.stop) break;
    if (c.count != 0) {
      if (out.size() < c.distance) return fail(error::Error::format("RefPack copies from before the start"));
      const bool wide = out.room() >= c.count + kWide;
      copy_match(out.extend(c.count), c.distance, c.count, wide);
    }
    if (out.size() >= declared) break;
  }
  if (out.size() != declared) {
    return fail(error::Error::format("RefPack unpacked {} bytes, header says {}", out.size(), declared));
  }
  return std::move(out).take();
}

}  // namespace kovo_assets::refpack
