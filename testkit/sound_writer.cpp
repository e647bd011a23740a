/*
 * Assembles sound headers, frames and chunked streams byte by byte, leaving the caller free to
 * state wrong sizes or offsets for a reader to meet. The free functions return finished pieces,
 * which the stream writer wraps in tagged, sized chunks and appends to one growing buffer in call
 * order. Nothing checks that order, so a well-formed stream depends on calling for the header
 * first, then the data chunks, then the end. The last function does exactly this with repeatable
 * codes.
 */
#include "testkit/sound_writer.hpp"

#include <algorithm>

namespace kovo_testkit {

namespace {

// Keeps the low four bits of the two's complement form, so -1 becomes 0xF and -8 becomes 0x8.
std::uint8_t nibble(std::int8_t code) { return static_cast<std::uint8_t>(code) & 0x0F; }

void put_be(Writer& w, std::uint32_t value, std::size_t length) {
  // Counts down from the highest byte: 0xAC44 at length 2 goes out as AC 44, and length 0 writes
  // nothing. The length must not pass 4, as a shift of 32 bits or more is undefined.
  for (std::size_t i = length; i-- > 0;) w.u8(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> pt_header(std::span<const PtTag> tags, bool end) {
  Writer w;
  w.text("PT").u16_le(0);
  for (const PtTag& t : tags) {
    w.u8(t.tag);
    if (t.tag >= 0xFC) continue;  // one-byte tags (and 0xFF) have no value
    // Starting at 1 gives a value of 0 one byte of its own. For 44100 (0xAC44), a shift by 8
    // leaves 0xAC and one by 16 leaves 0, so the length is 2.
    std::size_t length = 1;
    if (t.length) {
      length = *t.length;
    } else {
      while (length < 4 && (t.value >> (8 * length)) != 0) ++length;
    }
    w.u8(static_cast<std::uint8_t>(length));
    if (length > 4) {
      w.fill(length, 0xAB);
    } else {
      put_be(w, t.value, length);
    }
  }
  if (end) w.u8(0xFF);
  return w.bytes();
}

std::vector<std::uint8_t> pt_xa_header(std::uint32_t rate, std::uint16_t channels, std::uint32_t samples) {
  // For 44100 Hz, 2 channels and 28 samples the header is 50 54 00 00, 82 01 02, 84 02 AC 44, 85
  // 01 1C, A0 01 0A, FF.
  const PtTag tags[] = {{0x82, channels}, {0x84, rate}, {0x85, samples}, {0xA0, 10}};
  return pt_header(tags);
}

std::vector<std::uint8_t> xa_frame(std::uint8_t predictor, std::uint8_t shift_code,
                                   const std::array<std::int8_t, 28>& codes) {
  std::vector<std::uint8_t> f;
  f.push_back(static_cast<std::uint8_t>((predictor << 4) | (shift_code & 0x0F)));
  // The earlier code of each pair takes the high nibble: 1 then -1 gives 0x1F, where vag_frame
  // gives 0xF1.
  for (std::size_t i = 0; i < 28; i += 2) f.push_back(static_cast<std::uint8_t>((nibble(codes[i]) << 4) | nibble(codes[i + 1])));
  return f;
}

std::vector<std::uint8_t> xa_raw_frame(std::int16_t hist1, std::int16_t hist2,
                                       const std::array<std::int16_t, 28>& samples) {
  Writer w;
  w.u8(0xEE).u16_be(static_cast<std::uint16_t>(hist1)).u16_be(static_cast<std::uint16_t>(hist2));
  for (std::int16_t s : samples) w.u16_be(static_cast<std::uint16_t>(s));
  return w.bytes();
}

std::vector<std::uint8_t> vag_frame(std::uint8_t predictor, std::uint8_t shift, std::uint8_t flags,
                                    const std::array<std::int8_t, 28>& codes) {
  std::vector<std::uint8_t> f;
  f.push_back(static_cast<std::uint8_t>((predictor << 4) | (shift & 0x0F)));
  f.push_back(flags);
  for (std::size_t i = 0; i < 28; i += 2) f.push_back(static_cast<std::uint8_t>(nibble(codes[i]) | (nibble(codes[i + 1]) << 4)));
  return f;
}

SchlWriter& SchlWriter::chunk(std::string_view tag, std::span<const std::uint8_t> payload,
                              std::optional<std::uint32_t> size) {
  // The size field counts its own four bytes and the tag's four, so a chunk with no payload says
  // 8.
  out_.fixed(tag, 4, 0).u32_le(size.value_or(static_cast<std::uint32_t>(8 + payload.size()))).raw(payload);
  return *this;
}

SchlWriter& SchlWriter::header(std::span<const std::uint8_t> pt, std::optional<std::uint32_t> size) {
  return chunk("SCHl", pt, size);
}

SchlWriter& SchlWriter::data(std::uint32_t n, std::span<const SchlChannel> channels,
                             std::optional<std::vector<std::uint32_t>> offsets, std::optional<std::uint32_t> size) {
  Writer body;
  std::vector<std::uint32_t> table;
  for (const SchlChannel& c : channels) {
    // Offsets count from the end of the table, where the body begins. With two 15-byte frames a
    // channel, the first channel is at 0 and the second at 4 + 30 = 34.
    table.push_back(static_cast<std::uint32_t>(body.size()));
    body.u16_le(static_cast<std::uint16_t>(c.hist1)).u16_le(static_cast<std::uint16_t>(c.hist2));
    for (const auto& f : c.frames) body.raw(f);
  }
  // The override replaces the whole table and may differ in length from the channel list; the body
  // stays as laid out.
  if (offsets) table = *offsets;
  Writer payload;
  payload.u32_le(n);
  for (std::uint32_t o : table) payload.u32_le(o);
  payload.raw(body.bytes());
  return chunk("SCDl", payload.bytes(), size);
}

SchlWriter& SchlWriter::end(std::optional<std::uint32_t> size) { return chunk("SCEl", {}, size); }

SchlWriter& SchlWriter::align(std::size_t alignment) {
  out_.align(alignment);
  return *this;
}

SchlWriter& SchlWriter::pad_to(std::size_t offset) {
  out_.pad_to(offset);
  return *this;
}

SchlWriter& SchlWriter::raw(std::span<const std::uint8_t> bytes) {
  out_.raw(bytes);
  return *this;
}

std::vector<std::uint8_t> schl_stream(std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                      std::size_t chunk_frames, std::uint32_t seed) {
  SchlWriter w;
  w.header(pt_xa_header(rate, channels, static_cast<std::uint32_t>(frames * 28)));
  // Zero would stay zero through every xor and shift below, so seed 0 gives the same stream as
  // seed 1.
  std::uint32_t x = seed == 0 ? 1 : seed;
  auto code = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<std::int8_t>(static_cast<int>(x % 16) - 8);
  };
  // The last chunk takes what is left: 10 frames by 4 give chunks of 4, 4 and 2. chunk_frames must
  // be above 0, or done would never advance.
  for (std::size_t done = 0; done < frames; done += chunk_frames) {
    const std::size_t here = std::min(chunk_frames, frames - done);
    std::vector<SchlChannel> cs(channels);
    for (SchlChannel& c : cs) {
      for (std::size_t f = 0; f < here; ++f) {
        std::array<std::int8_t, 28> codes{};
        // One generator runs on through channels and chunks, so with several channels a new
        // chunk_frames also changes which codes each channel gets.
        for (auto& k : codes) k = code();
        c.frames.push_back(xa_frame(1, 4, codes));
      }
    }
    w.data(static_cast<std::uint32_t>(here * 28), cs);
  }
  w.end();
  return w.bytes();
}

}  // namespace kovo_testkit
