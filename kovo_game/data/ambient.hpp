// The court ambience's assets, read while a match loads: what the court's effect settings ask for
// (wind, steam vents, a cold court, the litter's drift) and the effect art of "/XF/XF000004"
// (litter) and "/XF/XF000003" (smoke, fire, spark, motion and flag sheets). match/effects/ambience
// spawns and runs the effects from them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/models/courtfx.hpp"
#include "kovo_assets/models/qwml/model.hpp"

namespace kovo_game::ambience {

// One kind of litter: its model and sheet, how many copies, their resting height and scale (the
// first kind of the drift line 0.25 and 0.5, the second 0.375 and 1.0).
struct LitterKind {
  kovo_assets::qwml::Model model;
  std::map<std::string, kovo_assets::ssh::Texture> textures;  // by picture name; a later name wins
  std::uint32_t count = 0;
  float height = 0.0f;
  float scale = 1.0f;
};

struct AmbientAssets {
  std::vector<LitterKind> litter;  // at most two, in the drift line's order
  std::vector<kovo_assets::courtfx::Steam> steam;
  std::optional<kovo_assets::ssh::Texture> smoke, fire, spark, motion,
      flag;                                  // first pictures of "<name>.ssh"
  std::optional<std::array<float, 3>> wind;  // the wind line's numbers as read
  std::array<float, 2> drift_extent{};  // half-size (x, z) of the litter area; (0, 0) without a drift line
  bool cold = false;

  // Never fails: a missing "/XF/XF000004" is the warning "/XF/XF000004: <error>" and no litter; a
  // kind whose model or sheet is missing is "litter <name>: not in /XF/XF000004" and only that
  // kind is dropped; an unreadable "/XF/XF000003" or a missing sheet leaves its texture absent.
  [[nodiscard]] static AmbientAssets load(kovo_assets::iso::Iso& iso,
                                          const kovo_assets::courtfx::CourtFx& fx);
};

}  // namespace kovo_game::ambience
