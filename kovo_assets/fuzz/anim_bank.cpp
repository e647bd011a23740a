// Parses an animation bank from arbitrary bytes, loads and samples the clip of every animation,
// decodes every track of its first animations and runs each decoder at its first records' channels.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kovo_assets/motion/anim.hpp"
#include "kovo_assets/motion/clip.hpp"

namespace {

using namespace kovo_assets;

void sample(const clip::Clip& c) {
  for (float t : {0.0f, 0.5f, 3.75f, -1.25f, 1e9f}) {
    for (std::size_t bone = 0; bone < 4; ++bone) {
      (void)c.rotation(bone, true, t);
      (void)c.rotation(bone, false, t);
    }
    (void)c.root(true, false, t);
    (void)c.root(false, true, t);
    (void)c.state_at_mirrored(static_cast<std::size_t>(t < 0 ? 0 : t), true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bank = anim::Bank::parse({data, size});
  if (!bank) return 0;

  // Every clip, as the client loads them all; the separate tracks of the first few.
  std::size_t n = 0;
  for (const std::string& name : bank->animations()) {
    if (n++ < 16) {
      (void)bank->native_rotations(name);
      (void)bank->rotations(name);
      (void)bank->root_motion(name);
      (void)bank->states(name);
    }
    if (auto c = clip::Clips::load(*bank, name)) sample(*c);
  }

  n = 0;
  for (const auto& [name, record] : bank->records()) {
    if (n++ == 32) break;
    const auto c = bank->pointer(std::uint64_t{record} + 12);
    if (!c) continue;
    for (bool normalise : {false, true}) {
      (void)anim::raw_pose(*bank, *c, normalise);
      (void)anim::delta_quat(*bank, *c, normalise);
      (void)anim::delta_q_fast(*bank, *c, normalise);
      (void)anim::delta_single_q(*bank, *c, normalise);
    }
    (void)anim::delta_floats(*bank, *c, 3, name);
    (void)anim::delta_floats(*bank, *c, 1, name);
    (void)anim::raw_states(*bank, *c);
  }
  return 0;
}
