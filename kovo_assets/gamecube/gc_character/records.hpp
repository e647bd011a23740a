// The roster records of a sibling title's GameCube disc (characters and teams), the title itself,
// the outfit selector and the third title's look recipes. Plain values: the roster steps fill
// them once when a library is opened, and everyone else only reads them.
//
// Texts of the titles' tables are single-byte (Latin-1) and held here as UTF-8. Keys, names and
// archive entry names are compared and lowered with ASCII rules only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovo_assets::gc_character {

// Which sibling title a GameCube disc holds. A class around the two values so that the title can
// carry its own recognition and prefix: `Game::V3`, `Game::from_id("GW4E69")`, `game.prefix()`.
class Game {
 public:
  enum Value : std::uint8_t {
    V3,  // the third title: character ids "v3gc:<key>"
    V1,  // the first title: character ids "v1gc:<key>"
  };
  constexpr Game(Value value) noexcept : value_(value) {}       // NOLINT: a Game is its value
  constexpr operator Value() const noexcept { return value_; }  // NOLINT

  // The title of a disc's game id: its first four bytes exactly "GW4" or "GQ9" and a region
  // letter E, P, J, D or F. Shorter ids, and ids whose fifth byte continues a UTF-8 sequence
  // (the first four bytes would cut a character), name no title.
  [[nodiscard]] static std::optional<Game> from_id(std::string_view game_id);
  // "v3gc" or "v1gc".
  [[nodiscard]] constexpr std::string_view prefix() const noexcept { return value_ == V3 ? "v3gc" : "v1gc"; }

 private:
  Value value_;
};

// The outfit asked for. The first title reads 1 as the away kit and anything else as home; the
// third reads 0, 1 and "any other value" as three ranges of look columns.
using Look = std::uint8_t;

// Character kinds (`CharacterInfo::kind`).
inline constexpr std::uint8_t kKindLeague = 0;
inline constexpr std::uint8_t kKindLegend = 1;
inline constexpr std::uint8_t kKindKovo = 2;
inline constexpr std::uint8_t kKindGuest = 3;
inline constexpr std::uint8_t kKindGeneric = 4;
inline constexpr std::uint8_t kKindPreset = 5;

struct CharacterInfo {
  // "v3gc:" or "v1gc:" and `key`.
  std::string id;
  // Unique within the library, lower case; `Library::find` compares against it.
  std::string key;
  std::string name;
  std::string first_name;
  std::string last_name;
  std::vector<std::int32_t> ratings;
  // Every field of the player record, one value per field.
  std::vector<std::int64_t> raw;
  std::optional<std::string> nickname;
  std::optional<std::string> team_name;
  std::optional<std::int32_t> team;
  std::optional<std::int32_t> jersey;
  std::optional<std::int32_t> position;
  std::optional<std::int32_t> height_in;
  std::optional<std::int32_t> weight_lb;
  // The player-table record the character came from.
  std::size_t record = 0;
  // Every text field of the record that holds a text, by field index.
  std::map<std::size_t, std::string> strings;
  std::int32_t player_id = 0;
  bool first_title = false;
  bool female = false;
  bool kid = false;
  std::uint8_t kind = kKindLeague;

  friend bool operator==(const CharacterInfo&, const CharacterInfo&) = default;
};

struct TeamInfo {
  std::string name;
  // The `id` of each of its characters.
  std::vector<std::string> roster;
  std::optional<std::string> city;
  std::optional<std::string> nickname;
  std::int32_t id = 0;

  friend bool operator==(const TeamInfo&, const TeamInfo&) = default;
};

// --- Look recipes (third title) ----------------------------------------------------------------

// One model part: its archive name without ".o", the skeleton type it is skinned to, and whether
// it is a pair of shorts (whose skeleton never becomes the character's).
struct ModelRef {
  std::string name;
  std::optional<std::string> skeleton;
  bool shorts = false;
  friend bool operator==(const ModelRef&, const ModelRef&) = default;
};

struct TextureRef {
  // Lower case; every reference a recipe makes carries a name.
  std::optional<std::string> name;
  bool tattoo = false;
  friend bool operator==(const TextureRef&, const TextureRef&) = default;
};

// One look applied to the character.
struct Item {
  std::string slot;
  std::string name;
  std::vector<ModelRef> models;
  std::vector<TextureRef> textures;
  std::uint32_t look = 0;
  friend bool operator==(const Item&, const Item&) = default;
};

struct Morph {
  std::string name;  // lower case
  float weight = 0;
  friend bool operator==(const Morph&, const Morph&) = default;
};

// A model part with the slot it is worn in, borrowed from a recipe.
struct SlotModel {
  std::string_view slot;
  const ModelRef* model = nullptr;
};

// One layer of a texture group: its drawing order and the resolved sheet name.
struct TextureLayer {
  std::int32_t order = 0;
  std::string name;
  friend bool operator==(const TextureLayer&, const TextureLayer&) = default;
};

struct Recipe {
  // In the order the looks were completed.
  std::vector<Item> items;
  std::vector<Morph> morphs;
  // The skin tone a hand texture names; 0 when none does.
  std::uint32_t skin = 0;
  std::uint32_t hair_colour = 1;
  std::uint8_t female = 0;
  std::uint8_t kid = 0;

  // The model parts to build, slot by slot. Slots group case-insensitively in the order first
  // seen; "blink" items are left out; a slot of two or more parts drops its first (the stock
  // part that a later look replaces). The pairs borrow from the recipe.
  [[nodiscard]] std::vector<SlotModel> models() const;
  // The texture names resolved against the skin tone and hair colour, grouped by the first four
  // characters of their first "_"-part, each group sorted stably by its layer order.
  [[nodiscard]] std::map<std::string, std::vector<TextureLayer>> texture_layers() const;

  friend bool operator==(const Recipe&, const Recipe&) = default;
};

}  // namespace kovo_assets::gc_character
