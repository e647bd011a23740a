// Reads arbitrary bytes as a GameCube disc image of either sibling title: opens its character
// library, then assembles the first characters and rebinds them onto a 22-bone body skeleton.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/library.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"

namespace {

// The primary player skeleton's names and parents, each bone a quarter unit above its parent.
std::vector<kovo_assets::qwml::Bone> body_skeleton() {
  static constexpr int kParents[] = {-1, 0,  1,  2,  3,  0,  5,  6,  7,  0,  9,
                                     10, 11, 12, 13, 14, 11, 16, 17, 18, 11, 20};
  std::vector<kovo_assets::qwml::Bone> bones;
  for (std::size_t i = 0; i < kovo_assets::canonical::kBodyBones.size(); ++i) {
    kovo_assets::qwml::Bone b;
    b.name = std::string(kovo_assets::canonical::kBodyBones[i]);
    if (kParents[i] >= 0) b.parent = static_cast<std::size_t>(kParents[i]);
    b.translation = {0, i == 0 ? 1.0f : 0.25f, 0};
    bones.push_back(b);
  }
  return bones;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  static const std::vector<qwml::Bone> primary = body_skeleton();
  auto image = gcn::Image::from_bytes(std::vector<std::uint8_t>(data, data + size));
  if (!image) return 0;
  auto disc = gcdisc::GcDisc::open(std::move(*image));
  if (!disc) return 0;
  auto library = gc_character::Library::open(*disc);
  if (!library) return 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(library->characters.size(), 3); ++i) {
    const std::string key = library->characters[i].key;
    if (library->find(key) == nullptr) __builtin_trap();
    auto character = library->assemble(*disc, key, static_cast<gc_character::Look>(i));
    if (!character) continue;
    auto rebound = canonical::rebind(*character, primary);
    if (rebound && rebound->character.bones.size() != primary.size()) __builtin_trap();
  }
  (void)gc_character::find_guest(*library, *disc);
  return 0;
}
