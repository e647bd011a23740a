// Builders of the console game's sound data for tests: PT patch headers, SCHl streams with data
// chunks of XA frames, and XA and VAG frames made from chosen codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "testkit/writer.hpp"

namespace kovo_testkit {

// One PT tag. With `length` unset the value is written in the fewest big-endian bytes that hold it
// (1 to 4); with it set, in exactly that many bytes (0 to 4), or, above 4, as that many 0xAB bytes
// (a tag the reader steps over).
struct PtTag {
  PtTag(std::uint8_t t, std::uint32_t v = 0, std::optional<std::uint8_t> l = {}) : tag(t), value(v), length(l) {}
  std::uint8_t tag;
  std::uint32_t value;
  std::optional<std::uint8_t> length;
};

// "PT", two zero bytes, the tags in order, then 0xFF (left out with `end = false`).
std::vector<std::uint8_t> pt_header(std::span<const PtTag> tags, bool end = true);
// A header of an XA stream: rate, channels, sample count and the codec tag 10.
std::vector<std::uint8_t> pt_xa_header(std::uint32_t rate, std::uint16_t channels, std::uint32_t samples);

// One XA-style ADPCM frame (15 bytes): predictor 0-15, shift code 0-15 (shift = code + 8) and 28
// signed four-bit codes (-8..7).
std::vector<std::uint8_t> xa_frame(std::uint8_t predictor, std::uint8_t shift_code,
                                   const std::array<std::int8_t, 28>& codes);
// One raw XA frame (61 bytes): 0xEE, the new history and 28 samples, big-endian.
std::vector<std::uint8_t> xa_raw_frame(std::int16_t hist1, std::int16_t hist2,
                                       const std::array<std::int16_t, 28>& samples);
// One VAG frame (16 bytes): predictor, shift, flags and 28 codes, low nibble first.
std::vector<std::uint8_t> vag_frame(std::uint8_t predictor, std::uint8_t shift, std::uint8_t flags,
                                    const std::array<std::int8_t, 28>& codes);

// A data chunk's channel: the two history samples, then its frames.
struct SchlChannel {
  std::int16_t hist1 = 0;
  std::int16_t hist2 = 0;
  std::vector<std::vector<std::uint8_t>> frames;
};

class SchlWriter {
 public:
  // A chunk with any tag; `size` overrides the size field (the real size is 8 + payload).
  SchlWriter& chunk(std::string_view tag, std::span<const std::uint8_t> payload,
                    std::optional<std::uint32_t> size = {});
  // "SCHl" with the patch header bytes.
  SchlWriter& header(std::span<const std::uint8_t> pt, std::optional<std::uint32_t> size = {});
  // "SCDl" with n and the channels laid out one after another; `offsets` overrides the table.
  SchlWriter& data(std::uint32_t n, std::span<const SchlChannel> channels,
                   std::optional<std::vector<std::uint32_t>> offsets = {}, std::optional<std::uint32_t> size = {});
  // "SCEl".
  SchlWriter& end(std::optional<std::uint32_t> size = {});
  // Zero bytes up to the next multiple of `alignment`, or up to an absolute offset.
  SchlWriter& align(std::size_t alignment);
  SchlWriter& pad_to(std::size_t offset);
  SchlWriter& raw(std::span<const std::uint8_t> bytes);

  std::size_t size() const { return out_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return out_.bytes(); }

 private:
  Writer out_;
};

// A whole XA stream of `frames` frames per channel, `chunk_frames` of them per data chunk, with
// pseudo-random codes from `seed` at predictor 1, shift code 4, then "SCEl".
std::vector<std::uint8_t> schl_stream(std::uint32_t rate, std::uint16_t channels, std::size_t frames,
                                      std::size_t chunk_frames, std::uint32_t seed = 1);

}  // namespace kovo_testkit
