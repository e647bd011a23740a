// The third sibling title's character data: three tables under "/database/" (big-endian NDF
// tables of the ADF layout, see kovo_assets/db/table.hpp) and the archive "/xf/player.viv".
//
//   xdbplyr.ndf  players   0 player id, 1 last name, 2 first name, 4 jersey, 5 kind (stored 0..5,
//                          see roster.cpp), 12 team id, 13 position, 14 nickname, 18 height in,
//                          19 weight lb, 22 female, 23 kid, 30..89 look ids (pool words),
//                          91..101 the eleven ratings
//   xdbteam.ndf  teams     0 team id, 1 key, 2 city, 3 nickname, 5..10 player ids
//   xdbagame.ndf  looks    0 look id (pool word), 1 slot, 2 name, 3 recipe text
//   player.viv  BIG        model parts "<name>.o", skeletons "<name>.o", texture sheets
//                          "<name>.gsh"; members RefPack-packed or plain
//
// The recipe language: a look's text is comma-separated pieces, each trimmed, a head and an
// optional "?query" (key=value pairs joined by "&"):
//   arefmale:N, areffemale:N   inline look N when the character is (not) female
//   aref:N                     inline look N's text into the current item
//   add:N                      add look N as an item of its own (it lands before this item)
//   morph:NAME_W               a morph of weight W / 1000
//   haircolour:N               the hair colour
//   tex:NAME?tattoo=yes        a texture ("hand_..._skinN" also sets the skin tone)
//   mod:NAME?skeletontype=T&shorts=yes   a model part
// Anything else is ignored. Looks nest at most 16 levels below the player's own columns
// ("look {}: recipes nest too deep"); one recipe parses at most 65,536 pieces and 16 MiB of look
// texts and names ("look {}: recipe too large", the column's look), so looks that each inline the
// next several times cannot multiply into billions of parses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/character.hpp"
#include "kovo_assets/gamecube/gc_character/records.hpp"
#include "kovo_assets/gamecube/gc_character/settings.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/models/qwml/bone.hpp"

namespace kovo_assets::gc_character {

inline constexpr std::string_view kV3Players = "/database/xdbplyr.ndf";
inline constexpr std::string_view kV3Teams = "/database/xdbteam.ndf";
inline constexpr std::string_view kV3Looks = "/database/xdbagame.ndf";
inline constexpr std::string_view kV3Archive = "/xf/player.viv";

// Nesting below the player's own look columns (level 0).
inline constexpr std::uint32_t kMaxLookLevel = 16;
// What one recipe may parse: pieces, and bytes of look texts and item names.
inline constexpr std::size_t kMaxRecipePieces = 65536;
inline constexpr std::size_t kMaxRecipeBytes = std::size_t{16} << 20;

struct LookRecord {
  std::string slot;
  std::string name;
  std::string text;
};

// A roster: the characters and the teams, in the title's orders.
struct Roster {
  std::vector<CharacterInfo> characters;
  std::vector<TeamInfo> teams;
};

// What one recipe has parsed so far; `look` is the column's look being added.
struct RecipeWork {
  std::uint32_t look = 0;
  std::size_t pieces = 0;
  std::size_t bytes = 0;
};

class V3 {
 public:
  V3(db::Table players, db::Table teams, std::unordered_map<std::uint32_t, LookRecord> looks,
     std::map<std::string, big::BigEntry> archive)
      : players(std::move(players)),
        teams(std::move(teams)),
        looks(std::move(looks)),
        archive(std::move(archive)) {}

  db::Table players;
  db::Table teams;
  std::unordered_map<std::uint32_t, LookRecord> looks;
  // Entry names lowered in ASCII.
  std::map<std::string, big::BigEntry> archive;

  // --- The archive ----------------------------------------------------------------------------
  // The unpacked bytes of the member of that name (looked up with ASCII letters lowered); none
  // when the archive has no such member. Read and unpack errors are passed on.
  [[nodiscard]] Result<std::optional<std::vector<std::uint8_t>>> entry(gcdisc::GcDisc& disc,
                                                                       std::string_view name) const;
  // The bones of the skeleton object "<name>.o": not found "skeleton {name}" when there is none.
  [[nodiscard]] Result<std::vector<qwml::Bone>> skeleton(gcdisc::GcDisc& disc, std::string_view name) const;

  // --- Recipes --------------------------------------------------------------------------------
  // The character's recipe for a look: look 0 reads the look columns 30..69, look 1 30..74, any
  // other 30..69 then 75..89. The second form also reports what the recipe parsed.
  [[nodiscard]] Result<Recipe> recipe(const CharacterInfo& character, Look look) const;
  [[nodiscard]] Result<Recipe> recipe(const CharacterInfo& character, Look look, RecipeWork& work) const;

  // --- Roster (roster.cpp) --------------------------------------------------------------------
  // The characters and teams of the tables; `team_names` are fixed display names beyond the two
  // built in.
  [[nodiscard]] Result<Roster> roster(const std::vector<TeamName>& team_names = {}) const;

  // --- Assembly (assembly.cpp) ----------------------------------------------------------------
  // A recipe may name one part thousands of times and an archive list one member under thousands
  // of names, so an assembly reads at most twice the archive's size (and 4 MiB) of it and builds
  // at most a quarter of its size (and 65,536) vertices; past either it fails (format "{id}: its
  // parts read past {} bytes", "{id}: its parts pass {} vertices").
  [[nodiscard]] Result<character::Character> assemble(gcdisc::GcDisc& disc, const CharacterInfo& entry,
                                                      Look look) const;

 private:
  struct Build;
  // One look as an item of its own, appended after the items its text adds.
  [[nodiscard]] Result<void> add(Build& build, std::uint32_t look_id, std::uint32_t level) const;
  // One look's text merged into the current item (`inline` is a C++ keyword).
  [[nodiscard]] Result<void> inline_look(Build& build, Item& item, std::uint32_t look_id,
                                         std::uint32_t level) const;
  [[nodiscard]] Result<void> parse(Build& build, Item& item, std::string_view text,
                                   std::uint32_t level) const;
};

// The look map of a look table: by the pool word of field 0 (records without one skipped, a later
// id replacing an earlier), the texts of fields 1 to 3 (empty where a field holds none).
[[nodiscard]] Result<std::unordered_map<std::uint32_t, LookRecord>> read_looks(const db::Table& table);

// Opens the third title's tables and archive index on a disc (the title already recognised).
[[nodiscard]] Result<V3> open_v3(gcdisc::GcDisc& disc);

}  // namespace kovo_assets::gc_character
