// Any bytes as one SHPS sheet and as a C0FB container of sheets; every decoded picture, palette
// and frame is checked against its own sizes, recoloured and bounded.
#include "kovo_assets/art/ssh.hpp"

#include <cstddef>
#include <cstdint>

#include "kovo_assets/art/fe.hpp"

namespace {

using namespace kovo_assets;

void check(const ssh::Sheet& sheet) {
  // The two lists run in parallel: the frames at index i belong to the picture at index i.
  if (sheet.frames.size() != sheet.textures.size()) __builtin_trap();
  for (const ssh::Palette& p : sheet.palettes) {
    if (p.size() != 256) __builtin_trap();
  }
  // Used when the sheet has no palette of its own. It holds 16 colours where a parsed palette
  // holds 256, so it also tries recolouring with a short palette.
  const ssh::Palette fallback(16, ssh::Colour{1, 2, 3, 4});
  for (const ssh::Texture& t : sheet.textures) {
    const std::size_t pixels = std::size_t{t.width} * t.height;
    // Four bytes per pixel here, but one index per pixel below: a 4x2 picture has 32 bytes and, if
    // it is indexed, 8 indices.
    if (t.rgba.size() != pixels * 4) __builtin_trap();
    if (t.indices && t.indices->size() != pixels) __builtin_trap();
    const ssh::Texture redrawn = t.in_palette(sheet.palettes.empty() ? fallback : sheet.palettes.front());
    if (redrawn.rgba.size() != t.rgba.size()) __builtin_trap();
    (void)t.has_alpha();
  }
  for (const auto& frames : sheet.frames) {
    for (const ssh::SpriteFrame& f : frames) (void)f.bounds();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bytes::Bytes input(data, size);
  if (auto sheet = ssh::parse(input)) check(*sheet);
  (void)ssh::palette(input);
  if (auto sheets = fe::sheets(input)) {
    for (const ssh::Sheet& s : *sheets) check(s);
    // Cut only after every sheet has been checked, so the cap limits the work of backdrops()
    // without hiding a sheet from check().
    if (sheets->size() > 9) sheets->resize(9);
    for (const ssh::Texture& b : fe::backdrops(*sheets)) {
      if (b.rgba.size() != std::size_t{fe::kBackdropWidth} * fe::kBackdropHeight * 4) __builtin_trap();
    }
  }
  return 0;
}
