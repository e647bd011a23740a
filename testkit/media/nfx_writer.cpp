/*
 * Builds movie bytes by appending tagged chunks to one growing buffer. The movie builder walks
 * audio and video in a single loop, copying each audio chunk unchanged and wrapping each video
 * piece in a new chunk, until both inputs run out.
 */
#include "testkit/media/nfx_writer.hpp"

#include <algorithm>

namespace kovo_testkit {

NfxWriter& NfxWriter::chunk(std::string_view tag, std::span<const std::uint8_t> payload,
                            std::optional<std::uint32_t> size) {
  out_.fixed(tag, 4, 0).u32_le(size.value_or(static_cast<std::uint32_t>(8 + payload.size()))).raw(payload);
  return *this;
}

NfxWriter& NfxWriter::raw(std::span<const std::uint8_t> bytes) {
  out_.raw(bytes);
  return *this;
}

std::vector<std::uint8_t> nfx_movie(std::span<const std::uint8_t> video, std::span<const std::uint8_t> audio,
                                    std::size_t piece) {
  NfxWriter w;
  std::size_t a = 0;
  for (std::size_t v = 0; v < video.size() || a < audio.size(); v += piece) {
    if (a + 8 <= audio.size()) {
      // The audio chunk's own size field sets the step, held between 8 and the bytes left, so a
      // zero size still advances.
      const std::size_t size = std::min<std::size_t>(
          audio.size() - a,
          std::max<std::uint32_t>(
              8, static_cast<std::uint32_t>(audio[a + 4] | audio[a + 5] << 8 | audio[a + 6] << 16 |
                                            static_cast<std::uint32_t>(audio[a + 7]) << 24)));
      w.raw(audio.subspan(a, size));
      a += size;
    } else if (a < audio.size()) {
      // A tail under 8 bytes is dropped.
      a = audio.size();
    }
    if (v < video.size()) w.video(video.subspan(v, std::min(piece, video.size() - v)));
  }
  return w.bytes();
}

}  // namespace kovo_testkit
