// Reads arbitrary bytes as a third-title look table and player table and builds the recipes of
// the first players for the three kinds of look. Input: a big-endian u32 length L, the look
// table's L bytes, then the player table's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kovo_assets/gamecube/gc_character/v3.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets;
  if (size < 4) return 0;
  const std::size_t split =
      std::min<std::size_t>(size - 4, (std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) |
                                          (std::size_t{data[2]} << 8) | data[3]);
  auto look_table = db::Table::parse(std::vector<std::uint8_t>(data + 4, data + 4 + split));
  if (!look_table) return 0;
  auto looks = gc_character::read_looks(*look_table);
  if (!looks) return 0;
  const std::vector<std::uint8_t> player_bytes(data + 4 + split, data + size);
  auto players = db::Table::parse(player_bytes);
  auto teams = db::Table::parse(player_bytes);
  if (!players || !teams) return 0;
  const gc_character::V3 v3(std::move(*players), std::move(*teams), std::move(*looks), {});
  for (std::size_t r = 0; r < std::min<std::size_t>(v3.players.records(), 4); ++r) {
    gc_character::CharacterInfo c;
    c.record = r;
    c.female = r % 2 == 1;
    for (gc_character::Look look : {0, 1, 2}) {
      gc_character::RecipeWork work;
      auto recipe = v3.recipe(c, look, work);
      if (work.pieces > gc_character::kMaxRecipePieces + 1) __builtin_trap();
      if (recipe) {
        (void)recipe->models();
        (void)recipe->texture_layers();
      }
    }
  }
  return 0;
}
