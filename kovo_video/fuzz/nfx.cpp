// Any bytes as an NFX movie file: what it gathers never exceeds the file, video is never empty,
// and the audio, when present, is a whole run of chunks.
#include "kovo_video/nfx.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto movie = kovo_video::nfx::Movie::parse({data, size});
  if (!movie) return 0;
  const std::size_t audio = movie->audio ? movie->audio->size() : 0;
  if (movie->video.empty() || movie->video.size() + audio > size) __builtin_trap();
  if (movie->audio) {
    std::size_t at = 0;
    const auto& a = *movie->audio;
    while (at < a.size()) {
      if (a.size() - at < 8) __builtin_trap();
      const std::size_t n = a[at + 4] | a[at + 5] << 8 | a[at + 6] << 16 | std::size_t{a[at + 7]} << 24;
      if (n < 8 || n > a.size() - at) __builtin_trap();
      at += n;
    }
  }
  return 0;
}
