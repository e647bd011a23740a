// NFX movie files: a flat run of tagged chunks interleaving the MPEG-2 video elementary stream with
// the disc's SCHl-family audio chunks.
//
//   offset in chunk  size      content
//   0                4         tag, four ASCII bytes
//   4                4         chunk size, u32 LE, counting the 8 header bytes
//   8                size - 8  payload
//
//   "MPCh"                                    video: the payload is appended to the video bytes
//   "SCHl", "SCCl", "SCDl", "SCEl", "SCLl"    audio: the whole chunk is appended to the audio bytes
//   any other tag                             skipped
// Fewer than 8 bytes left after the last chunk are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kovo_video::nfx {

using kovo_base::Result;

struct Movie {
  // The payloads of every "MPCh" chunk in file order: one MPEG-2 video elementary stream.
  std::vector<std::uint8_t> video;
  // Every audio chunk in file order with its header, itself a run of SCHl-family chunks; none
  // when the file has no audio chunk.
  std::optional<std::vector<std::uint8_t>> audio;

  // Splits a whole file. Messages: "NFX without video" (under 8 bytes, or no video payload) and
  // "NFX chunk at 0x.. has size N" (a size under 8 or past the end of the file).
  [[nodiscard]] static Result<Movie> parse(std::span<const std::uint8_t> bytes);
};

}  // namespace kovo_video::nfx
