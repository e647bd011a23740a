// A writer of NFX movie files for tests: tagged chunks in any order, with any size field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

class NfxWriter {
 public:
  // A chunk; `size` overrides the size field (the real size is 8 + payload).
  NfxWriter& chunk(std::string_view tag, std::span<const std::uint8_t> payload,
                   std::optional<std::uint32_t> size = {});
  // "MPCh" with a piece of the video stream.
  NfxWriter& video(std::span<const std::uint8_t> piece) { return chunk("MPCh", piece); }
  // Bytes appended as they are (whole audio chunks, trailing bytes).
  NfxWriter& raw(std::span<const std::uint8_t> bytes);

  std::size_t size() const { return out_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return out_.bytes(); }

 private:
  Writer out_;
};

// A movie: the video stream cut into "MPCh" chunks of `piece` bytes, with the chunks of
// `audio` (a run of SCHl-family chunks) placed one before each video chunk while they last.
std::vector<std::uint8_t> nfx_movie(std::span<const std::uint8_t> video, std::span<const std::uint8_t> audio,
                                    std::size_t piece = 2048);

}  // namespace kovo_testkit
