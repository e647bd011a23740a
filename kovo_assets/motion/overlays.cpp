/*
 * Follows each table entry's address to its string and appends it in table order, so a name's
 * position in its list equals its entry index. The first failed read returns its error and drops
 * the names gathered so far.
 */
#include "kovo_assets/motion/overlays.hpp"

#include "kovo_assets/anim_scripts/executable.hpp"

namespace kovo_assets::overlays {

Result<MoveNames> MoveNames::from_executable(bytes::Bytes bytes) {
  KOVO_TRY(scripts::Executable exe, scripts::Executable::make(bytes, "move names"));
  MoveNames names;
  for (std::size_t list = 0; list < kMoveNameTables.size(); ++list) {
    names.lists[list].reserve(kMoveNameCounts[list]);
    for (std::uint32_t i = 0; i < kMoveNameCounts[list]; ++i) {
      KOVO_TRY(std::uint32_t address, exe.word(kMoveNameTables[list] + 4 * i));
      KOVO_TRY(std::string name, exe.string(address));
      names.lists[list].push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace kovo_assets::overlays
