// Any bytes as an MPEG-2 video stream: every picture comes out at the decoder's size with whole
// planes, converts to RGBA, and decoding goes on after errors. A picture costs its area whatever
// its bytes, so at most 32 pictures are decoded per input.
#include "kovo_video/mpeg2.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovo_video::mpeg2::Decoder;
  const std::span<const std::uint8_t> stream(data, size);
  (void)kovo_video::mpeg2::pictures(stream);
  auto decoder = Decoder::make(stream);
  if (!decoder) return 0;
  if (decoder->width() == 0 || decoder->width() % 16 != 0 || decoder->height() % 16 != 0) __builtin_trap();
  std::vector<std::uint8_t> rgba;
  int errors = 0;
  for (int pictures = 0; pictures < 32;) {
    auto frame = decoder->next_frame();
    if (!frame) {
      if (++errors > 64) break;
      continue;
    }
    if (!*frame) {
      // Ended: every later call gives none.
      auto again = decoder->next_frame();
      if (!again || *again) __builtin_trap();
      break;
    }
    ++pictures;
    const auto& f = **frame;
    if (f.width != decoder->width() || f.height != decoder->height()) __builtin_trap();
    if (f.y.size() != std::size_t{f.width} * f.height || f.cb.size() * 4 != f.y.size() ||
        f.cr.size() != f.cb.size()) {
      __builtin_trap();
    }
    if (pictures <= 2) {
      f.to_rgba(rgba);
      if (rgba.size() != f.y.size() * 4) __builtin_trap();
    }
  }
  return 0;
}
