/*
 * Turns a player record into model archive entries and into body and head scales. The model choice
 * comes first: the created team goes through the kit tables, other records from 145 up through
 * fixed formulas, and the rest through build, team and accessories. The body scale depends on
 * which kind results, and the head scale on both, so a record without a model has no scales
 * either.
 */
#include "kovo_assets/db/models.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "base/console_float.hpp"
#include "kovo_assets/db/records.hpp"

namespace kovo_assets::db {

namespace {

// Kit table, by body kit 0..5: K0 .. K7.
struct Kit {
  // k7, k5 and k3 count the looks, hair styles and facial hair styles; k0 is the size of one
  // clothing style's block and the others are first entries. In kit 0 a block holds 1 entry from
  // k1, 22 from k2, 18 from k6 and 3 shoe bands, which makes 44, so these numbers must change
  // together.
  std::int64_t k0, k1, k2, k3, k4, k5, k6, k7;
};
constexpr std::array<Kit, 6> kKits = {{
    {44, 886, 887, 22, 1150, 17, 909, 18},
    {44, 1456, 1457, 22, 1720, 17, 1479, 18},
    {44, 2026, 2027, 22, 2290, 17, 2049, 18},
    {44, 2596, 2597, 22, 2860, 17, 2619, 18},
    {10, 3166, 3167, 0, 3226, 11, 3167, 6},
    {10, 3292, 3293, 0, 3352, 11, 3293, 6},
}};

// Style table, by body kit and style index 0..10.
constexpr std::array<std::array<std::int64_t, 11>, 6> kStyles = {{
    {1, 1, 2, 2, 2, 3, 4, 5, 5, 2, 6},
    {1, 1, 2, 2, 2, 3, 4, 5, 5, 1, 6},
    {1, 1, 1, 2, 2, 3, 4, 5, 5, 1, 6},
    {1, 2, 2, 2, 3, 3, 4, 5, 5, 2, 6},
    {1, 1, 2, 2, 3, 4, 5, 5, 5, 1, 6},
    {1, 1, 2, 2, 3, 4, 5, 5, 5, 1, 6},
}};

// Shoe band by shoe choice; any larger choice is band 2.
std::int64_t shoe_band(std::int64_t shoes) { return shoes <= 6 ? 0 : shoes <= 12 ? 1 : 2; }

constexpr std::array<std::size_t, 4> kStockBody = {931, 934, 937, 931};
// Stock records use five entries each, so record 144 ends at 5 * 144 + 4 = 724 and the fixed
// formulas go on from 2 * 145 + 435 = 725.
constexpr std::size_t kFixedFirst = 145;

// Stock body shapes by build: the k factor, the weight constant P and the blend R.
constexpr std::array<float, 4> kBuildK = {1.215444f, 1.215444f, 1.246152f, 1.2f};
constexpr std::array<float, 4> kBuildP = {215.0f, 218.0f, 254.0f, 150.0f};
constexpr std::array<float, 4> kBuildR = {1.0f, 0.875f, 0.75f, 0.875f};
constexpr float kPi = std::numbers::pi_v<float>;

float mul(float a, float b) { return model_scale_mul(a, b); }
float add(float a, float b) { return model_scale_add_sub(a, b, false); }
float sub(float a, float b) { return model_scale_add_sub(a, b, true); }

}  // namespace

std::array<std::size_t, 3> kit_limits(std::size_t kit) {
  const Kit& k = kKits[std::min<std::size_t>(kit, 5)];
  return {static_cast<std::size_t>(k.k7), static_cast<std::size_t>(k.k5), static_cast<std::size_t>(k.k3)};
}

float model_scale_mul(float a, float b) { return kovo_base::console_mul(a, b); }

float model_scale_add_sub(float a, float b, bool subtract) {
  return subtract ? kovo_base::console_sub(a, b) : kovo_base::console_add(a, b);
}

std::optional<Model> Player::model() const {
  if (team == kCreatedPlayerTeam) {
    // Mode 2 takes the clothing from the record and never uses the choice, so the 0 has no effect.
    auto look = created_model(0, 2);
    if (!look) return std::nullopt;
    return Model(CreatedModel{*look});
  }
  const std::size_t r = index;
  if (r >= kFixedFirst) {
    FixedModel fixed;
    if (r < 158) {
      fixed.entries = {2 * r + 435, 2 * r + 436, 2 * r + 436};
    } else if (r < 184) {
      fixed.entries = {3 * r + 277, 3 * r + 278, 3 * r + 279};
    } else {
      fixed.entries = {2 * r + 461, 2 * r + 462, 2 * r + 462};
    }
    return Model(fixed);
  }
  if (build < 0 || build > 3 || team < 0) return std::nullopt;
  const auto b = static_cast<std::size_t>(build);
  const auto t = static_cast<std::size_t>(team);
  StockModel stock;
  for (std::size_t s = 0; s < kAccessorySlots.size(); ++s) {
    const AccessorySlot& slot = kAccessorySlots[s];
    // A negative cell means the slot is not worn. The headband has a part but no model base, so
    // its model stays empty.
    if (accessories[s] < 0 || !slot.part) continue;
    AccessoryPart part;
    if (slot.model_base) part.model = *slot.model_base + kAccessoryBuildOffset[b];
    part.name = slot.name;
    part.slot = s;
    part.part = *slot.part;
    part.value = accessories[s];
    stock.parts.push_back(part);
  }
  stock.body = {kStockBody[b], kStockBody[b] + 1, kStockBody[b] + 2};
  stock.record_entries = {5 * r, 5 * r + 1, 5 * r + 2, 5 * r + 3, 5 * r + 4};
  stock.team_entry = t + 1014;
  stock.team_pair = {2 * t + 1043, 2 * t + 1044};
  stock.base_entry = 1013;
  stock.alt = hairStyle != 0;
  return Model(std::move(stock));
}

// Only mode 2 reads the clothing cell; other modes keep s at 80 and derive e from the choice,
// adding 29 when the mode is odd. An empty field means the look has no such entry.
std::optional<CreatedLook> Player::created_model(std::size_t choice, std::uint8_t mode) const {
  // Every cell is a 16-bit value and every table entry small, so 64-bit sums cannot overflow.
  const std::int64_t k = build;
  if (k < 0) return std::nullopt;
  const std::int64_t n = std::min<std::int64_t>(k, 5);
  const bool F = female;
  if (F && k < 4) return std::nullopt;
  const std::int64_t v = F ? n - 4 : n;
  const Kit& kit = kKits[static_cast<std::size_t>(n)];

  std::int64_t s = 80, g = 0, x = 10;
  if (mode == 2) {
    const auto L = static_cast<std::uint16_t>(clothing);
    s = L & 0x3FFF;
    // The low 14 bits are the garment and the top two its variant: 0x4003 gives s = 3 and g = 1.
    // Variant 3 counts as 0, and x stays within the 11 style columns.
    const std::int64_t q = L >> 14;
    g = (s >= 54 && s <= 81) || q == 3 ? 0 : q;
    x = s >= 54 && s <= 80 ? 10 : s == 81 ? 9 : std::min<std::int64_t>(s, 10);
  }

  const std::int64_t H = look;
  if (H < 0) return std::nullopt;
  const std::int64_t H0 = std::min(H, kit.k7 - 1);
  // Styles count from 1, so style 1 adds nothing and style 3 in kit 0 adds 88.
  const std::int64_t m = kit.k0 * (kStyles[static_cast<std::size_t>(n)][static_cast<std::size_t>(x)] - 1);

  const std::int64_t T = hairStyle;
  const std::int64_t t = T >= 0 ? std::min(T, kit.k5 - 1) : 0;
  const std::int64_t V = facialHairStyle;
  const bool W = F || V < 0;
  std::int64_t A = 0;
  if (!W) {
    // Kits 4 and 5 have no facial hair (k3 is 0), so the clamp below would give -1.
    if (k > 3) return std::nullopt;
    A = std::min(V, kit.k3 - 1);
  }

  const std::int64_t X = shoes;
  if (X < 0) return std::nullopt;
  const std::int64_t band = shoe_band(X);

  std::optional<std::size_t> e;
  std::int64_t C = 27;
  if (s >= 54 && s <= 79) {
    e = static_cast<std::size_t>(s + 4);
  } else if (s == 80) {
    if (mode != 2) e = (mode & 1) != 0 ? choice + 29 : choice;
  } else if (s == 81) {
    e = static_cast<std::size_t>(28 * n + 111);
    C = 28;
  } else {
    // 28 * n has its two low bits clear and g is at most 2, so the OR adds: n = 1, s = 3, g = 1
    // gives 29 + 9 + 84 = 122.
    e = static_cast<std::size_t>(((28 * n) | g) + (s <= 10 ? 3 * s : 0) + 84);
    C = s < 9 ? 3 * s + g : 27;
  }

  auto entry = [](std::int64_t value) { return static_cast<std::size_t>(value); };
  CreatedLook look_out;
  if (T >= 0) look_out.a = entry(kit.k4 + kit.k7 * t + H0);
  if (!W) look_out.b = entry(kit.k2 + m + A);
  // Eight colours per hair style: the female block runs from 426 for 11 styles up to 513, and the
  // other starts at 514.
  if (hairStyle >= 0 && hairColor >= 0) look_out.c = entry((F ? 426 : 514) + 8 * t + hairColor);
  if (!W && facialHairColor >= 0) look_out.d = entry(650 + 6 * A + facialHairColor);
  look_out.e = e;
  look_out.f = entry(kit.k1 + m);
  look_out.g = entry(kit.k6 + m + H0);
  look_out.h = entry(kit.k7 + band + kit.k6 + m);
  look_out.i = entry(v + (F ? 854 + 2 * H0 : 782 + 4 * H0));
  look_out.j = entry(X + 866);
  look_out.k = entry(C + 29 * n + 252);
  return look_out;
}

std::optional<std::array<float, 3>> Player::native_body_scale() const {
  const float s = mul(static_cast<float>(modelHeightIn), 1.2f) / 78.0f;
  if (!(s > 0.0f)) return std::nullopt;
  const auto m = model();
  if (!m) return std::nullopt;
  if (!std::holds_alternative<StockModel>(*m)) return std::array<float, 3>{s, s, s};
  if (build < 0 || build > 3 || modelWeightLb <= 0) return std::nullopt;
  const auto b = static_cast<std::size_t>(build);
  const float k = kBuildK[b];
  // K is pi times k cubed. The nesting of the products matters, because each one truncates and
  // another grouping can change the last bits.
  const float K = mul(k, mul(mul(k, kPi), k));
  const float q = kBuildP[b] / K;
  const float r1 = mul(s, kPi);
  const float r2 = mul(q, r1);
  const auto w = static_cast<float>(modelWeightLb);
  // Solves w = q * pi * s * t * t for the width t, so a player whose s equals k and whose weight
  // equals P gets a width of about k.
  float t = std::sqrt(w / r2);
  if (t > s) {
    const float u = mul(s, mul(r1, s));
    // Past uniform scale, only the weight above that of t = s is divided by R. If w / r2 is 1.3
    // with s = 1 and R = 0.75, t squared becomes 1 + 0.3 / 0.75 = 1.4.
    t = std::sqrt(add(sub(w, mul(u, q)) / mul(kBuildR[b], r2), mul(s, s)));
  }
  return std::array<float, 3>{s, t, t};
}

std::optional<std::array<float, 3>> Player::native_head_scale() const {
  const auto body = native_body_scale();
  if (!body) return std::nullopt;
  const auto m = model();
  if (!m) return std::nullopt;
  // For stock models this cancels the player's height relative to 78 inches, where s is about 1.2
  // and f about 1. A cell of 10 then enlarges its axis by about a tenth.
  const float f = std::holds_alternative<StockModel>(*m) ? 1.2f / (*body)[0] : 1.0f;
  auto axis = [&](std::int16_t percent) { return mul(add(static_cast<float>(percent) / 100.0f, 1.0f), f); };
  return std::array<float, 3>{axis(bodyScale[1]), axis(bodyScale[2]), axis(bodyScale[0])};
}

}  // namespace kovo_assets::db
