// The character library of one sibling title's GameCube disc: its roster, its teams and the
// title's own tables, read once when the disc is registered and immutable afterwards, so any
// number of threads may find and assemble characters of one library at once. The library keeps
// no disc handle: whatever reads the disc is given the caller's own `GcDisc`, and reads only
// through it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/character.hpp"
#include "kovo_assets/gamecube/gc_character/gc_v1.hpp"
#include "kovo_assets/gamecube/gc_character/records.hpp"
#include "kovo_assets/gamecube/gc_character/settings.hpp"
#include "kovo_assets/gamecube/gc_character/v3.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::gc_character {

// The title's own data, kept for assembly.
using Inner = std::variant<gc_v1::V1, std::unique_ptr<V3>>;

struct Library {
  std::vector<CharacterInfo> characters;
  std::vector<TeamInfo> teams;
  Inner inner;
  Game game;
  // The settings the library was opened with (the guest search reads them too).
  Settings settings;

  // Recognises the title by the disc's game id (format "{game id} is not Kovo V1 or Kovo V3"),
  // reads its tables and builds the roster. The third title's tables missing: not found with the
  // path; every reader's error is passed on.
  [[nodiscard]] static Result<Library> open(gcdisc::GcDisc& disc, Settings settings = {});

  // The character of a key: a leading "v3gc:" (third title) or "v1gc:" (first), exactly so
  // written, is dropped; the rest is compared with ASCII letters lowered. Borrowed from the
  // library; none when no character has the key.
  [[nodiscard]] const CharacterInfo* find(std::string_view key) const;
  // The height of the first league player assembled at look 0, in the title's units (the extent
  // of its vertices in y); 0 when there is no league player, it does not assemble or has no
  // vertex.
  [[nodiscard]] float stock_units(gcdisc::GcDisc& disc) const;
  // The character of a key in the title's own skeleton and units: not found "character {key}"
  // (the key as given) when the roster has none; else the title's assembler's result.
  [[nodiscard]] Result<character::Character> assemble(gcdisc::GcDisc& disc, std::string_view key,
                                                      Look look) const;

  // The title's data; null for the other title.
  [[nodiscard]] const V3* v3() const;
  [[nodiscard]] const gc_v1::V1* v1() const;
};

// What the guest search may parse of the guests' recipes in all.
inline constexpr std::size_t kGuestSearchPieces = 16 * kMaxRecipePieces;

// The third title's guest: the character whose own skeleton is the guest rig, its team's display
// name and its skeleton's archive entry.
struct Guest {
  std::string key;
  std::optional<std::string> team_name;
  std::string skeleton;
  friend bool operator==(const Guest&, const Guest&) = default;
};

// The guest of a third-title library, read from the disc's own data: in roster order the guest
// characters (kind 3), each by the main skeleton of its look-0 recipe; skeletons named "skeleton"
// (the stock rig) are passed over, and each other name is read once. The first whose skeleton
// reads and has fewer than the 22 body bones is the guest, with the skeleton entry "<name>.o".
// The library's settings replace each value they give; with no guest on the disc they make one
// when they give both the key and the skeleton. None for a first-title library, and none is a
// valid answer: the disc simply has no guest. The search stops (without a guest from the disc)
// once it has parsed kGuestSearchPieces recipe pieces or read twice the archive's size (and
// 4 MiB) of skeletons.
[[nodiscard]] std::optional<Guest> find_guest(const Library& library, gcdisc::GcDisc& disc);

}  // namespace kovo_assets::gc_character
