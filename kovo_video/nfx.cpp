/*
 * Splits a movie held in memory into its video bytes and, where there are any, its audio bytes, in
 * one pass. Movie::parse steps from header to header by the sizes the chunks declare and sorts
 * them by tag; video chunks lose their 8 header bytes, audio chunks keep theirs. A bad size or a
 * missing video payload fails the whole parse.
 */
#include "kovo_video/nfx.hpp"

namespace kovo_video::nfx {

namespace {

using kovo_base::fail;
using kovo_base::error::Error;

std::uint32_t load_u32_le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool is_audio(const std::uint8_t* tag) {
  const std::uint8_t third = tag[2];
  return tag[0] == 'S' && tag[1] == 'C' &&
         (third == 'C' || third == 'D' || third == 'E' || third == 'H' || third == 'L') && tag[3] == 'l';
}

}  // namespace

Result<Movie> Movie::parse(std::span<const std::uint8_t> bytes) {
  Movie m;
  if (bytes.size() < 8) return fail(Error::format("NFX without video"));
  m.video.reserve(bytes.size());
  std::vector<std::uint8_t> audio;
  bool has_audio = false;
  std::size_t at = 0;
  while (bytes.size() - at >= 8) {
    const std::uint8_t* chunk = &bytes[at];
    const std::uint32_t size = load_u32_le(chunk + 4);
    // At least 8 keeps the walk moving; at most the bytes left keeps `at` within the data, so the
    // subtraction cannot wrap.
    if (size < 8 || size > bytes.size() - at) {
      return fail(Error::format("NFX chunk at {:#x} has size {}", at, size));
    }
    if (chunk[0] == 'M' && chunk[1] == 'P' && chunk[2] == 'C' && chunk[3] == 'h') {
      m.video.insert(m.video.end(), chunk + 8, chunk + size);
    } else if (is_audio(chunk)) {
      audio.insert(audio.end(), chunk, chunk + size);
      has_audio = true;
    }
    at += size;
  }
  if (m.video.empty()) return fail(Error::format("NFX without video"));
  if (has_audio) m.audio = std::move(audio);
  return m;
}

}  // namespace kovo_video::nfx
