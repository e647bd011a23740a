// What a player record says about the player's looks, turned into entries of the disc's player
// model archives, and the body and head scales the console game gave each player.
//
// Entries are entry numbers of the player model archive. Three kinds of player:
//   stock    records 0..144 of a team: body by build, per-record and per-team entries, accessories
//   fixed    records 145 and up that are not created players: three entries by record number
//   created  team 37: entries computed from the created-player look choices and the body kit
//
// The scales must come out bit for bit as on the console, whose single-precision unit rounds every
// product and sum toward zero and drops the low bits of the smaller addend before adding; the
// helpers below reproduce it. Division and square root are ordinary IEEE single operations.
// The functions of a player themselves are declared with db::Player (records.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace kovo_assets::db {

// One of the 22 accessory slots, in the order of a player's accessory cells.
struct AccessorySlot {
  std::optional<std::size_t> model_base;  // plus the build offset gives the model entry
  std::optional<std::size_t> part;        // part entry; slots without one are never worn
  std::string_view name;
};

inline constexpr std::array<AccessorySlot, 22> kAccessorySlots = {{
    {std::nullopt, std::nullopt, "unused"},
    {std::nullopt, 949, "headband"},
    {965, 947, "elpdL"},
    {966, 947, "elpdR"},
    {959, 946, "elbrL"},
    {960, 946, "elbrR"},
    {989, 951, "knpdL"},
    {990, 951, "knpdR"},
    {983, 950, "knbrL"},
    {984, 950, "knbrR"},
    {953, 945, "bcepL"},
    {954, 945, "bcepR"},
    {971, 948, "farmL"},
    {972, 948, "farmR"},
    {977, 948, "fawdL"},
    {978, 948, "fawdR"},
    {995, 952, "wrapL"},
    {996, 952, "wrapR"},
    {1001, 952, "wrstL"},
    {1002, 952, "wrstR"},
    {1007, 952, "wthnL"},
    {1008, 952, "wthnR"},
}};

// Added to a slot's model base, by stock build 0..3.
inline constexpr std::array<std::size_t, 4> kAccessoryBuildOffset = {4, 2, 0, 0};

// One accessory a stock player wears.
struct AccessoryPart {
  std::optional<std::size_t> model;  // the slot's model base + the build offset
  std::string_view name;             // the slot's name
  std::size_t slot = 0;              // 0..21
  std::size_t part = 0;              // the slot's part entry
  std::int16_t value = 0;            // the player's cell for the slot, >= 0
  friend bool operator==(const AccessoryPart&, const AccessoryPart&) = default;
};

struct StockModel {
  std::vector<AccessoryPart> parts;
  std::array<std::size_t, 3> body{};            // B, B + 1, B + 2 by build
  std::array<std::size_t, 5> record_entries{};  // 5r .. 5r + 4
  std::size_t team_entry = 0;                   // team + 1014
  std::array<std::size_t, 2> team_pair{};       // 2 team + 1043, 2 team + 1044
  std::size_t base_entry = 1013;
  bool alt = false;  // hairStyle is not 0
  friend bool operator==(const StockModel&, const StockModel&) = default;
};

struct FixedModel {
  std::array<std::size_t, 3> entries{};
  friend bool operator==(const FixedModel&, const FixedModel&) = default;
};

// The look of a created player, from its kit, clothing, hair, facial hair and shoes.
struct CreatedLook {
  std::optional<std::size_t> a, b, c, d, e;
  std::size_t f = 0, g = 0, h = 0, i = 0, j = 0, k = 0;
  friend bool operator==(const CreatedLook&, const CreatedLook&) = default;
};

struct CreatedModel {
  CreatedLook look;
  friend bool operator==(const CreatedModel&, const CreatedModel&) = default;
};

// The result of Player::model.
using Model = std::variant<StockModel, FixedModel, CreatedModel>;

// The number of choices body kit min(kit, 5) offers for the look, the hair style and the facial
// hair style: (18, 17, 22) for kits 0..3 and (6, 11, 0) for kits 4 and 5.
[[nodiscard]] std::array<std::size_t, 3> kit_limits(std::size_t kit);

// The console's single-precision product and sum (sum with `subtract`: a - b), both rounded
// toward zero, the sum after dropping the low bits of the addend with the smaller exponent.
[[nodiscard]] float model_scale_mul(float a, float b);
[[nodiscard]] float model_scale_add_sub(float a, float b, bool subtract);

}  // namespace kovo_assets::db
