/*
 * Finds one entry through the archive's index, checks that the index reaches it, then reads that
 * entry's byte range from the disc and parses the bytes as a skeleton.
 */
#include "kovo_assets/player.hpp"

#include "kovo_assets/big.hpp"

namespace kovo_assets::player {

Result<qwml::Skeleton> skeleton(iso::Iso& disc) {
  KOVO_TRY(const std::vector<big::BigEntry> entries, big::read_index(disc, kSkeletonArchive));
  if (entries.size() <= kSkeletonEntry) return fail(error::Error::not_found("player skeleton"));
  const big::BigEntry& entry = entries[kSkeletonEntry];
  KOVO_TRY(const std::vector<std::uint8_t> object,
           disc.read_range(kSkeletonArchive, entry.offset, entry.size));
  return qwml::parse_skeleton(object);
}

}  // namespace kovo_assets::player
