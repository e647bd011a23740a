// Any bytes as a song list: every song has a name, and none of its texts is longer than the text
// (a name may hold a quote, so the name and the first quoted text can overlap).
#include "kovo_audio/music/music.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& song : kovo_audio::music::songs(text)) {
    if (song.name.empty() || song.name.size() > size || song.first.size() > size) __builtin_trap();
    if (song.map().empty()) __builtin_trap();
  }
  return 0;
}
