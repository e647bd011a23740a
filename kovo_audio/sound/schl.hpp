// SCHl streams: the disc's streamed audio (music, speech and the sound of movies) as runs of
// tagged chunks. Every chunk opens with a 4-byte ASCII tag and a u32 LE size counting the whole
// chunk, its 8 header bytes included.
//
//   "SCHl"  stream header: the PT patch header (kovo_audio/sound/patch.hpp) from byte 8
//   "SCDl"  data chunk:
//             8   u32 LE  n, samples per channel in this chunk
//             12  C x u32 LE channel offsets, counted from the byte after this table (12 + 4C)
//             at each channel's offset: i16 LE hist1 (newer), i16 LE hist2 (older), then XA
//             frames one after another (kovo_audio/sound/adpcm.hpp)
//   "SCEl"  end of stream
//   other   skipped by its size
//
// Only XA-coded streams are accepted. Offsets in error texts are lower-case hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "kovo_assets/io/error.hpp"
#include "kovo_audio/sound/clip.hpp"
#include "kovo_audio/sound/patch.hpp"

namespace kovo_audio::schl {

using kovo_assets::Result;
using Bytes = std::span<const std::uint8_t>;

// Where one stream lies in the file it was found in (offsets from the file's start).
struct Stream {
  std::size_t start = 0;  // its "SCHl" tag
  std::size_t data = 0;   // the first chunk after the header chunk
  std::size_t end = 0;    // just past its "SCEl" chunk, or where the chunk walk stopped; never past the file
  patch::Patch patch;

  // The stream whose "SCHl" chunk starts at `offset`. Messages: "no SCHl block at 0x..", the PT
  // header's messages, "SCHl stream is not XA".
  [[nodiscard]] static Result<Stream> at(Bytes bytes, std::size_t offset);

  // The whole stream as a clip; `bytes` is the file the stream was found in. Never fails: damaged
  // data decodes to silence for what is missing.
  [[nodiscard]] Clip decode(Bytes bytes) const;
};

// Every stream of a file, in file order, or the first error met. Streams are found on 16-byte
// boundaries and directly behind the end of the previous stream.
[[nodiscard]] Result<std::vector<Stream>> streams(Bytes bytes);

// Bounds on what a stream may make, whatever its chunks declare (the one rule for every user):
// - a data chunk's n is cut to the patch's sample count and to what its channel data can code,
//   28 samples per 15 bytes of each channel's share of the bytes behind the offset table;
// - a whole-stream decode reserves at most the patch's sample count times its channels and at
//   most twice the stream's length in bytes.
[[nodiscard]] std::uint32_t chunk_samples(std::uint32_t declared, std::size_t channel_bytes,
                                          std::uint16_t channels, std::uint32_t patch_samples);
[[nodiscard]] std::size_t decode_reservation(const Stream& stream);

// A stream sample by sample, one data chunk at a time. Samples come channel-interleaved. The
// buffer is refilled in place, so once it has grown to the largest chunk nothing is allocated.
class Reader {
 public:
  // `bytes` holds the stream at the offsets `stream` gives; several readers may share it.
  Reader(Stream stream, std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool repeat);

  // The next sample, or none once the stream has ended. A repeating reader starts again at the
  // first chunk after the header each time it meets the end; one over a stream without samples
  // ends instead of looping.
  [[nodiscard]] std::optional<std::int16_t> next() {
    std::int16_t sample = 0;
    if (!read(sample)) return std::nullopt;
    return sample;
  }
  // Starts over on `stream` of `bytes` as a new reader would, keeping the decode buffer (and the
  // nodes of the patch's tags), so a player that cues its streams again allocates nothing.
  void restart(const Stream& stream, std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool repeat);
  // Up to `out.size()` next samples into `out`: fewer only once the stream has ended.
  std::size_t read(std::span<std::int16_t> out);
  // The same as `next`, for a caller's loop over many samples: false once the stream has ended.
  [[nodiscard]] bool read(std::int16_t& sample) {
    if (pos_ < buffer_.size()) [[likely]] {
      sample = buffer_[pos_++];
      return true;
    }
    return read_chunk(sample);
  }

 private:
  friend struct Stream;
  // A reader over bytes the caller keeps alive (a whole-stream decode).
  Reader(Stream stream, Bytes bytes);

  // `read` once the decoded chunk is used up: decodes the following chunks until one has samples.
  bool read_chunk(std::int16_t& sample);

  enum class Fill { Ready, Stop, End };
  bool fill();
  Fill fill_chunk();

  std::shared_ptr<const std::vector<std::uint8_t>> owner_;
  Bytes bytes_;
  Stream stream_;
  std::vector<std::int16_t> buffer_;
  std::size_t cursor_ = 0;
  std::size_t pos_ = 0;
  bool repeat_ = false;
};

}  // namespace kovo_audio::schl
