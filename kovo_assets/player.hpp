// The player skeleton shared by every player model: entry 941 of the player model archive
// "/XF/XF000002" (a BIG archive), a skeleton object (kovo_assets/qwml/model.hpp).
#pragma once

#include "kovo_assets/error.hpp"
#include "kovo_assets/iso.hpp"
#include "kovo_assets/qwml/model.hpp"

namespace kovo_assets::player {

inline constexpr const char* kSkeletonArchive = "/XF/XF000002";
inline constexpr std::size_t kSkeletonEntry = 941;

// NotFound "player skeleton" when the archive has no entry 941; the archive's and the skeleton
// reader's errors pass through.
[[nodiscard]] Result<qwml::Skeleton> skeleton(iso::Iso& disc);

}  // namespace kovo_assets::player
