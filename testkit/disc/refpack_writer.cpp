/*
 * Writes RefPack streams command by command, and packs whole buffers with them. The constructor
 * lays down the header with the unpacked size, each command method appends its bytes and counts
 * itself, and finish() fills in the packed size once the length is known. refpack_pack() searches
 * greedily, holding back unmatched bytes until a copy or the stop command can carry the last 0 to
 * 3 of them.
 */
#include "testkit/disc/refpack_writer.hpp"

#include <algorithm>
#include <stdexcept>

namespace kovo_testkit {

namespace {

// This table and the two below are indexed by the numeric value of Form, so their order must
// follow that enum.
constexpr std::size_t kMinCount[] = {3, 4, 5};
constexpr std::size_t kMaxCount[] = {10, 67, 1028};
constexpr std::size_t kMaxDistance[] = {1024, 16384, 131072};
constexpr std::size_t kWindow = 131072;
constexpr std::size_t kMaxMatch = 1028;

// Big-endian: 0x012345 becomes 01 23 45, with a zero byte in front when wide.
void put_size(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, bool wide) {
  const int width = wide ? 4 : 3;
  for (int i = 0; i < width; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

}  // namespace

RefpackWriter::RefpackWriter(std::uint32_t unpacked_size, RefpackHeader header) : header_(header) {
  const std::size_t width = header.wide ? 4 : 3;
  out_.push_back(
      static_cast<std::uint8_t>(0x10 | (header.packed_size ? 0x01 : 0) | (header.wide ? 0x80 : 0)));
  out_.push_back(0xFB);
  // Reserves the optional packed size ahead of the unpacked one. Narrow with both is 8 bytes, with
  // the unpacked size at byte 5.
  out_.resize(2 + (header.packed_size ? width : 0) + width);
  put_size(out_, out_.size() - width, unpacked_size, header.wide);
}

bool RefpackWriter::fits(Form form, std::size_t distance, std::size_t count) {
  const auto f = static_cast<std::size_t>(form);
  return distance >= 1 && distance <= kMaxDistance[f] && count >= kMinCount[f] && count <= kMaxCount[f];
}

RefpackWriter& RefpackWriter::copy(std::span<const std::uint8_t> literals, std::size_t distance,
                                   std::size_t count, std::optional<Form> form) {
  if (literals.size() > 3) throw std::invalid_argument("a copy command carries at most 3 literals");
  if (!form) {
    // Tries the forms from 2 to 4 command bytes, so the shortest that fits wins. A form named by
    // the caller skips this but is still checked below.
    for (Form f : {Form::Short, Form::Medium, Form::Long}) {
      if (fits(f, distance, count)) {
        form = f;
        break;
      }
    }
  }
  if (!form || !fits(*form, distance, count)) throw std::invalid_argument("copy does not fit a command form");
  const std::size_t lit = literals.size(), d = distance - 1;
  switch (*form) {
    case Form::Short: {
      const std::size_t n = count - 3;
      // Distance bits 8 and 9 move to bits 5 and 6. Distance 300, count 5 and 1 literal give d =
      // 0x12B and the bytes 29 2B.
      out_.push_back(static_cast<std::uint8_t>(((d >> 3) & 0x60) | (n << 2) | lit));
      out_.push_back(static_cast<std::uint8_t>(d & 0xFF));
      break;
    }
    case Form::Medium: {
      const std::size_t n = count - 4;
      out_.push_back(static_cast<std::uint8_t>(0x80 | n));
      // d is at most 0x3FFF, so its high part fills 6 bits and leaves the top two for the literal
      // count.
      out_.push_back(static_cast<std::uint8_t>((lit << 6) | (d >> 8)));
      out_.push_back(static_cast<std::uint8_t>(d & 0xFF));
      break;
    }
    case Form::Long: {
      const std::size_t n = count - 5;
      // Bit 16 of the distance lands in bit 4, and bits 8 and 9 of the count in bits 2 and 3.
      // Count 1028 gives n = 0x3FF, which sets both count bits and makes the last byte FF.
      out_.push_back(static_cast<std::uint8_t>(0xC0 | ((d >> 12) & 0x10) | ((n >> 6) & 0x0C) | lit));
      out_.push_back(static_cast<std::uint8_t>((d >> 8) & 0xFF));
      out_.push_back(static_cast<std::uint8_t>(d & 0xFF));
      out_.push_back(static_cast<std::uint8_t>(n & 0xFF));
      break;
    }
  }
  out_.insert(out_.end(), literals.begin(), literals.end());
  ++tally_[static_cast<std::size_t>(*form)];
  return *this;
}

RefpackWriter& RefpackWriter::literals(std::span<const std::uint8_t> run) {
  if (run.size() < 4 || run.size() > 112 || run.size() % 4 != 0)
    throw std::invalid_argument("bad literal run");
  // Runs of 4 to 112 map to E0 to FB, just below the stop commands at FC to FF; that is why longer
  // runs are refused.
  out_.push_back(static_cast<std::uint8_t>(0xE0 | ((run.size() - 4) >> 2)));
  out_.insert(out_.end(), run.begin(), run.end());
  ++tally_[kLiteralRun];
  return *this;
}

RefpackWriter& RefpackWriter::stop(std::span<const std::uint8_t> trailing) {
  if (trailing.size() > 3) throw std::invalid_argument("a stop command carries at most 3 literals");
  out_.push_back(static_cast<std::uint8_t>(0xFC | trailing.size()));
  out_.insert(out_.end(), trailing.begin(), trailing.end());
  ++tally_[kStop];
  return *this;
}

// Appends bytes unchecked and leaves the tally alone.
RefpackWriter& RefpackWriter::raw(std::span<const std::uint8_t> bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<std::uint8_t> RefpackWriter::finish() const {
  // Works on a copy, so more commands can follow and finish() can be called again. The packed size
  // counts the header too.
  std::vector<std::uint8_t> out = out_;
  if (header_.packed_size) put_size(out, 2, static_cast<std::uint32_t>(out.size()), header_.wide);
  return out;
}

RefpackPacked refpack_pack(std::span<const std::uint8_t> data, RefpackHeader header, bool stop) {
  // A size above 0xFFFFFF does not fit 3 bytes, so this overrides the caller's choice.
  if (data.size() > 0xFFFFFF) header.wide = true;
  RefpackWriter w(static_cast<std::uint32_t>(data.size()), header);

  // Hash chains over 3-byte prefixes.
  constexpr std::size_t kHashBits = 16, kChainDepth = 48;
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<std::int64_t> prev(data.size(), -1);
  auto hash = [&](std::size_t i) {
    const std::uint32_t v = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](std::size_t i) {
    if (i + 3 > data.size()) return;
    const auto h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };

  std::size_t pending = 0;  // start of the literals not yet written
  auto flush_runs = [&](std::size_t upto) {
    // Writes literal runs until fewer than 4 literals are pending.
    while (upto - pending >= 4) {
      // Rounds down to a multiple of 4: 118 pending bytes go out as runs of 112 and 4, leaving 2.
      const std::size_t n = std::min<std::size_t>(112, (upto - pending) & ~std::size_t{3});
      w.literals(data.subspan(pending, n));
      pending += n;
    }
  };

  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t best_len = 0, best_dist = 0;
    if (i + 3 <= data.size()) {
      const std::size_t limit = std::min(kMaxMatch, data.size() - i);
      std::size_t depth = 0;
      for (std::int64_t j = head[hash(i)]; j >= 0 && depth < kChainDepth; j = prev[j], ++depth) {
        const std::size_t dist = i - static_cast<std::size_t>(j);
        if (dist > kWindow) break;
        std::size_t len = 0;
        while (len < limit && data[j + len] == data[i + len]) ++len;
        // Mirrors the limits in fits(), so copy() will find a form: 4 bytes at distance 20000 are
        // passed over, 5 are taken.
        const bool encodable = len >= 5 || (len == 4 && dist <= 16384) || (len == 3 && dist <= 1024);
        if (encodable && len > best_len) {
          best_len = len;
          best_dist = dist;
          if (len == limit) break;
        }
      }
    }
    // The byte stays pending, since `pending` is not moved.
    if (best_len == 0) {
      insert(i);
      ++i;
      continue;
    }
    // Must come before the copy, which accepts at most 3 literals.
    flush_runs(i);
    w.copy(data.subspan(pending, i - pending), best_dist, best_len);
    for (std::size_t k = 0; k < best_len; ++k) insert(i + k);
    i += best_len;
    pending = i;
  }
  flush_runs(data.size());
  // Leftover literals need a stop command to carry them, so one is written even when `stop` is
  // false.
  if (stop || pending != data.size()) w.stop(data.subspan(pending));
  return {w.finish(), w.tally()};
}

}  // namespace kovo_testkit
