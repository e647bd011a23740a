// Any bytes as an FNTS font and as a C0FB container of fonts; a parsed font measures and renders
// a few fixed texts and one taken from the input's last bytes.
#include "kovo_assets/art/font.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace kovo_assets;

void exercise(const font::Font& f, std::string_view text) {
  (void)f.measure(text);
  (void)f.ink_width(text);
  const font::Rendered r = f.render(text, 0xFF00FF00u, 0x800000FFu);
  if (r.rgba.size() != std::size_t{r.width} * r.height * 4) __builtin_trap();
  if (r.width < 9 || r.height == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bytes::Bytes input(data, size);
  auto f = font::parse(input);
  if (f) {
    if (f->pixels.size() != std::size_t{f->texture_width} * f->texture_height) __builtin_trap();
    for (std::string_view text : {"", "Ab", "WAVE \xC3\xA9\xFF!", "a\\nb"}) exercise(*f, text);
    const std::size_t n = size < 8 ? size : 8;
    exercise(*f, std::string_view(reinterpret_cast<const char*>(data) + size - n, n));
  }
  if (auto fonts = font::fonts_in(input)) {
    for (const font::Font& each : *fonts) exercise(each, "Ab");
  }
  return 0;
}
