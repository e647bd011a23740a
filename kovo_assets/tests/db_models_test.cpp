/*
 * Pins down the scale arithmetic and the choice of model entries for players built field by field,
 * without any table behind them. The scales have to equal the console's results to the last bit,
 * so small reference functions repeat the calculation on the FPU with rounding toward zero. The
 * remaining tests follow `model()` to its three outcomes, fixed, stock and created, and check the
 * entry numbers by hand-worked sums.
 */
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "kovo_assets/db/records.hpp"

#include <gtest/gtest.h>

namespace db_models_test {
namespace {

using namespace kovo_assets;

// Comparing bit patterns also tells 0.0 from -0.0, which an ordinary float comparison treats as
// equal.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A player built field by field; `cells` is left empty since the model code reads the fields.
db::Player stock(std::size_t index, std::int16_t build, std::int16_t team = 2) {
  db::Player p;
  p.index = index;
  p.build = build;
  p.team = team;
  p.modelHeightIn = 78;
  p.modelWeightLb = 210;
  p.accessories.fill(-1);
  return p;
}

// The kit goes into the build field. Record 300 is a fixed model when its team is -1, so the
// created players' team has to be considered before the record number.
db::Player created(std::int16_t kit, bool female) {
  db::Player p = stock(300, kit, db::kCreatedPlayerTeam);
  p.female = female;
  p.clothing = 2;
  p.look = 3;
  p.shoes = 8;
  p.hairStyle = 4;
  p.hairColor = 1;
  p.facialHairStyle = 5;
  p.facialHairColor = 2;
  return p;
}

// The console's rounding done by the FPU itself: products and sums rounded toward zero.
struct TowardZero {
  // The rounding mode belongs to the whole thread, so a guard is kept around a single operation
  // and sets the mode back to nearest when it goes out of scope.
  TowardZero() { std::fesetround(FE_TOWARDZERO); }
  ~TowardZero() { std::fesetround(FE_TONEAREST); }
};
float fpu_mul(float a, float b) {
  // Volatile operands and result keep the compiler from working out the product in advance or
  // moving it outside the guard's lifetime, where it would round to nearest.
  volatile float x = a, y = b;
  TowardZero tz;
  volatile float r = x * y;
  return r;
}
float fpu_add(float a, float b) {
  // The smaller-exponent addend loses its low bits first, as the console's adder does.
  auto ua = bits(a), ub = bits(b);
  // The difference of the two exponents says how far the smaller addend would be shifted. With
  // equal exponents neither branch runs, which also keeps a shift by -1 out of `drop`.
  const int d = int((ua >> 23) & 0xFF) - int((ub >> 23) & 0xFF);
  // Clears the low n - 1 bits, so one bit below the larger addend's last place survives: a
  // difference of 3 clears two bits. From 25 on only the sign is left.
  auto drop = [](std::uint32_t u, int n) { return n >= 25 ? u & 0x80000000u : u & ~((1u << (n - 1)) - 1); };
  if (d > 0) ub = drop(ub, d);
  if (d < 0) ua = drop(ua, -d);
  volatile float x = std::bit_cast<float>(ua), y = std::bit_cast<float>(ub);
  TowardZero tz;
  volatile float r = x + y;
  return r;
}

TEST(ModelScale, WorkedExamplesRoundTowardZero) {
  // Ordinary rounding gives 1.1f, and the console's result is the next float toward zero,
  // 1.0999999.
  EXPECT_EQ(bits(db::model_scale_add_sub(0.1f, 1.0f, false)), bits(std::nextafter(0.1f + 1.0f, 0.0f)));
  EXPECT_EQ(db::model_scale_add_sub(0.1f, 1.0f, false), 1.0999999f);
  EXPECT_EQ(bits(db::model_scale_mul(78.0f, 1.2f)), bits(93.599998f));
  EXPECT_EQ(db::model_scale_add_sub(3.0f, 1.0f, true), 2.0f);
  // An addend 25 or more binary places smaller counts only with its sign.
  EXPECT_EQ(db::model_scale_add_sub(1.0f, std::ldexp(1.0f, -25), false), 1.0f);
  // Plain addition toward zero would give the float just below 1 here. Since the tiny addend is
  // first cut down to -0, the sum is exactly 1.
  EXPECT_EQ(db::model_scale_add_sub(-std::ldexp(1.0f, -30), 1.0f, false), 1.0f);
}

TEST(ModelScale, MatchesTheFpuRoundingTowardZero) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
  // Exponents this far apart make the gap between two addends exceed 25 in part of the cases, so
  // the cut down to the bare sign is tested as well.
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int i = 0; i < 20000; ++i) {
    const float a = std::ldexp(mantissa(rng), exponent(rng));
    const float b = std::ldexp(mantissa(rng), exponent(rng));
    ASSERT_EQ(bits(db::model_scale_mul(a, b)), bits(fpu_mul(a, b))) << a << " * " << b;
    ASSERT_EQ(bits(db::model_scale_add_sub(a, b, false)), bits(fpu_add(a, b))) << a << " + " << b;
    // Subtraction is expected to match adding the negated operand, including the bits dropped
    // beforehand.
    ASSERT_EQ(bits(db::model_scale_add_sub(a, b, true)), bits(fpu_add(a, -b))) << a << " - " << b;
  }
}

TEST(BodyScale, HeightOf78IsOneStepBelow1Point2) {
  auto s = stock(200, 0).native_body_scale();  // a fixed model scales evenly
  ASSERT_TRUE(s);
  // The product 78 x 1.2 is cut to 93.599998 before the division by 78, and that lost part leaves
  // the quotient one step below 1.2f.
  EXPECT_EQ(bits((*s)[0]), bits(std::nextafter(1.2f, 0.0f)));
  EXPECT_EQ((*s)[0], 1.1999999f);
  EXPECT_EQ((*s)[1], (*s)[0]);
  EXPECT_EQ((*s)[2], (*s)[0]);
}

// The stock body scale worked through with the FPU's own toward-zero products and sums.
std::array<float, 3> reference_stock_scale(float height, float weight, int build) {
  // The build indexes these tables directly and has to lie between 0 and 3.
  const float k = std::array{1.215444f, 1.215444f, 1.246152f, 1.2f}[build];
  const float P = std::array{215.0f, 218.0f, 254.0f, 150.0f}[build];
  const float R = std::array{1.0f, 0.875f, 0.75f, 0.875f}[build];
  const float pi = 3.14159265358979f;
  // Only products and sums round toward zero; divisions and square roots use the default mode.
  // Since each product is rounded, regrouping the factors could change the last bit of the result.
  const float s = fpu_mul(height, 1.2f) / 78.0f;
  const float K = fpu_mul(k, fpu_mul(fpu_mul(k, pi), k));
  const float q = P / K;
  const float r1 = fpu_mul(s, pi);
  const float r2 = fpu_mul(q, r1);
  float t = std::sqrt(weight / r2);
  // The product u x q is the weight at which the width scale t would equal the height scale s.
  // Above it, only the surplus weight widens the body, divided by R. With R = 1, as for build 0,
  // this is the first formula again apart from rounding, while the 0.75 of build 2 makes the body
  // widen faster.
  if (t > s) {
    const float u = fpu_mul(s, fpu_mul(r1, s));
    t = std::sqrt(fpu_add(fpu_add(weight, -fpu_mul(u, q)) / fpu_mul(R, r2), fpu_mul(s, s)));
  }
  return {s, t, t};
}

TEST(BodyScale, StockBuildsMatchTheConsoleArithmetic) {
  // Counts the cases that are wider than tall in scale. Without it the loops could pass even if no
  // case ever reached the second formula.
  int widened = 0;
  for (int build = 0; build <= 3; ++build) {
    for (std::int16_t height : {60, 72, 78, 84, 90}) {
      for (std::int16_t weight : {1, 150, 210, 300, 400}) {
        db::Player p = stock(10, static_cast<std::int16_t>(build));
        p.modelHeightIn = height;
        p.modelWeightLb = weight;
        auto s = p.native_body_scale();
        ASSERT_TRUE(s);
        const auto want = reference_stock_scale(height, weight, build);
        for (int axis = 0; axis < 3; ++axis) {
          EXPECT_EQ(bits((*s)[axis]), bits(want[axis]))
              << build << " " << height << " " << weight << " " << axis;
        }
        if ((*s)[1] > (*s)[0]) ++widened;
      }
    }
  }
  EXPECT_GT(widened, 10);  // the heavier players take the second formula
}

TEST(BodyScale, NoneWithoutModelHeightOrWeight) {
  // A stock body needs a build from 0 to 3, a team, a height and a weight. The cases below take
  // these away one at a time, starting with build 4.
  EXPECT_FALSE(stock(10, 4).model());
  EXPECT_FALSE(stock(10, 4).native_body_scale());
  EXPECT_FALSE(stock(10, 4).native_head_scale());
  EXPECT_FALSE(stock(10, 1, -1).native_body_scale());
  auto flat = stock(10, 1);
  flat.modelHeightIn = 0;
  EXPECT_FALSE(flat.native_body_scale());
  EXPECT_FALSE(flat.native_head_scale());
  auto light = stock(10, 1);
  light.modelWeightLb = 0;
  EXPECT_FALSE(light.native_body_scale());
  light.index = 150;  // a fixed model needs no weight
  EXPECT_TRUE(light.native_body_scale());
}

TEST(HeadScale, ZeroPercentGivesTheFactorExactly) {
  auto p = stock(10, 2);
  const auto body = p.native_body_scale();
  ASSERT_TRUE(body);
  // The factor undoes the body's height scale: a body at 1.1999999 gives a head factor of about 1.
  // Fixed models skip this and use exactly 1, whatever their height.
  const float f = 1.2f / (*body)[0];
  EXPECT_EQ(p.native_head_scale(), (std::array<float, 3>{f, f, f}));
  EXPECT_EQ(stock(150, 2).native_head_scale(), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
}

TEST(HeadScale, PercentagesMapToAxesInOrderOneTwoZero) {
  auto p = stock(150, 0);  // factor 1.0
  p.bodyScale = {10, -20, 5};
  auto h = p.native_head_scale();
  ASSERT_TRUE(h);
  EXPECT_EQ(bits((*h)[0]), bits(fpu_add(-20.0f / 100.0f, 1.0f)));
  EXPECT_EQ(bits((*h)[1]), bits(fpu_add(5.0f / 100.0f, 1.0f)));
  EXPECT_EQ(bits((*h)[2]), bits(fpu_add(10.0f / 100.0f, 1.0f)));
  // This is 0.1 + 1 rounded toward zero, the same sum as in the worked examples above.
  EXPECT_EQ((*h)[2], 1.0999999f);
}

TEST(Model, FixedEntriesByRecordNumber) {
  struct Case {
    std::size_t record;
    std::array<std::size_t, 3> entries;
  };
  // The expected numbers fit three runs. Records 145 to 157 advance by two entries and repeat the
  // second: 725 + 2 x 12 = 749 for record 157. Records 158 to 183 advance by three: 751 + 3 x 25 =
  // 826 for record 183. From 184 it is two again: 829 + 2 x 116 = 1061 for record 300.
  const Case cases[] = {{145, {725, 726, 726}}, {157, {749, 750, 750}}, {158, {751, 752, 753}},
                        {183, {826, 827, 828}}, {184, {829, 830, 830}}, {300, {1061, 1062, 1062}}};
  for (const Case& c : cases) {
    // Records from 145 are fixed whatever their build.
    auto m = stock(c.record, 7, -1).model();
    ASSERT_TRUE(m) << c.record;
    EXPECT_EQ(std::get<db::FixedModel>(*m).entries, c.entries) << c.record;
  }
}

TEST(Model, StockEntriesAndWornAccessories) {
  auto p = stock(7, 1, 2);
  p.hairStyle = 3;
  p.accessories[0] = 5;  // the unused slot has no part
  p.accessories[1] = 0;  // headband: a part but no model base
  p.accessories[2] = 4;  // left elbow pad
  p.accessories[21] = 1;
  auto m = p.model();
  ASSERT_TRUE(m);
  const auto& s = std::get<db::StockModel>(*m);
  EXPECT_EQ(s.body, (std::array<std::size_t, 3>{934, 935, 936}));
  // Each record has five entries of its own, so record 7 starts at 7 x 5 = 35.
  EXPECT_EQ(s.record_entries, (std::array<std::size_t, 5>{35, 36, 37, 38, 39}));
  EXPECT_EQ(s.team_entry, 1016u);
  EXPECT_EQ(s.team_pair, (std::array<std::size_t, 2>{1047, 1048}));
  EXPECT_EQ(s.base_entry, 1013u);
  EXPECT_TRUE(s.alt);
  // The parts come in slot order, and the last number of each is the value worn in that slot. A
  // value of 0 counts as worn; only -1 leaves a slot empty.
  EXPECT_EQ(s.parts, (std::vector<db::AccessoryPart>{{std::nullopt, "headband", 1, 949, 0},
                                                     {967, "elpdL", 2, 947, 4},
                                                     {1010, "wthnR", 21, 952, 1}}));
  auto b0 = stock(0, 0, 0);
  b0.accessories[3] = 0;
  const auto m0 = b0.model();
  ASSERT_TRUE(m0);
  const auto& s0 = std::get<db::StockModel>(*m0);
  EXPECT_EQ(s0.body[0], 931u);
  EXPECT_EQ(s0.parts.at(0).model, 970u);  // 966 + 4 for build 0
  EXPECT_FALSE(s0.alt);
  const auto m3 = stock(0, 3, 0).model();
  ASSERT_TRUE(m3);
  // Build 3 uses the same body entries as build 0.
  EXPECT_EQ(std::get<db::StockModel>(*m3).body[0], 931u);
}

TEST(CreatedModel, LookFromKitClothingHairAndShoes) {
  auto p = created(1, false);
  auto look = p.created_model(0, 2);
  ASSERT_TRUE(look);
  db::CreatedLook want;
  want.a = 1795;
  want.b = 1506;
  want.c = 547;
  want.d = 682;
  want.e = 118;
  want.f = 1500;
  want.g = 1526;
  want.h = 1542;
  want.i = 795;
  want.j = 874;
  want.k = 287;
  EXPECT_EQ(*look, want);
  auto m = p.model();
  ASSERT_TRUE(m);
  // `model()` takes no arguments and yields the same look as choice 0 in mode 2.
  EXPECT_EQ(std::get<db::CreatedModel>(*m).look, want);
  // A created player scales evenly.
  auto s = p.native_body_scale();
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[1], (*s)[0]);
  EXPECT_EQ(p.native_head_scale(), (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
}

TEST(CreatedModel, OutfitByClothingAndMode) {
  auto p = created(1, false);
  // Any mode but 2 dresses outfit 80 (style 10: m = 44 x 5) with the asked-for choice.
  auto odd = p.created_model(5, 1);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->e, 34u);
  EXPECT_EQ(odd->f, 1456u + 220u);
  EXPECT_EQ(odd->k, 27u + 29u + 252u);
  // The same choice gives 5 in mode 0 and 34 in mode 1, a difference of 29.
  EXPECT_EQ(p.created_model(5, 0)->e, 5u);

  p.clothing = 80;
  // Outfit 80 behaves differently when the player's own clothing names it in mode 2: the choice of
  // 5 is not used and this value is left empty.
  EXPECT_EQ(p.created_model(5, 2)->e, std::nullopt);
  p.clothing = 60;
  EXPECT_EQ(p.created_model(0, 2)->e, 64u);
  p.clothing = 81;
  EXPECT_EQ(p.created_model(0, 2)->e, 28u + 111u);
  EXPECT_EQ(p.created_model(0, 2)->k, 28u + 29u + 252u);
  EXPECT_EQ(p.created_model(0, 2)->f, 1456u + 0u);  // style 9 of kit 1 is 1
  p.clothing = 0x4000 | 3;                          // variant 1 of outfit 3
  EXPECT_EQ(p.created_model(0, 2)->e, 29u + 9u + 84u);
  EXPECT_EQ(p.created_model(0, 2)->k, 10u + 29u + 252u);
  // The top two bits hold the variant and the low bits the outfit. 0xC003 becomes negative as a
  // 16-bit value, so both have to be taken from the bits and not from the signed number. Variant 1
  // gives 10 in the sum where variant 0 gives 9.
  p.clothing = static_cast<std::int16_t>(0xC000 | 3);  // variant 3 counts as 0
  EXPECT_EQ(p.created_model(0, 2)->k, 9u + 29u + 252u);
  p.clothing = 200;
  EXPECT_EQ(p.created_model(0, 2)->e, 28u + 84u);
}

TEST(CreatedModel, KitMustMatchTheFemaleFlag) {
  EXPECT_FALSE(created(2, true).created_model(0, 2));
  EXPECT_FALSE(created(2, true).model());
  EXPECT_FALSE(created(2, true).native_body_scale());
  // Kit 4 and up has no facial hair: a male player there must have none.
  EXPECT_FALSE(created(4, false).created_model(0, 2));
  auto male4 = created(4, false);
  male4.facialHairStyle = -1;
  EXPECT_TRUE(male4.created_model(0, 2));

  // The facial hair style set by `created` is still 5 here. It makes a male player of kit 4 fail,
  // but a female player is accepted and merely has the matching values left empty.
  auto f = created(5, true);
  auto look = f.created_model(0, 2);
  ASSERT_TRUE(look);
  EXPECT_EQ(look->i, 1u + 854u + 2u * 3u);  // kit offset 1
  EXPECT_EQ(look->b, std::nullopt);
  EXPECT_EQ(look->d, std::nullopt);
  EXPECT_EQ(look->c, 426u + 8u * 4u + 1u);
  EXPECT_EQ(look->a, 3352u + 6u * 4u + 3u);

  // A missing look or missing shoes (-1) leave no created look at all, whereas missing hair only
  // empties the two values that depend on it.
  auto bare = created(1, false);
  bare.look = -1;
  EXPECT_FALSE(bare.created_model(0, 2));
  bare = created(1, false);
  bare.shoes = -1;
  EXPECT_FALSE(bare.created_model(0, 2));
  bare = created(1, false);
  bare.hairStyle = -1;
  EXPECT_EQ(bare.created_model(0, 2)->a, std::nullopt);
  EXPECT_EQ(bare.created_model(0, 2)->c, std::nullopt);
  bare.shoes = 40;  // band 2 beyond the table
  EXPECT_EQ(bare.created_model(0, 2)->h, 18u + 2u + 1479u + 44u);
}

TEST(KitLimits, ClampToTheLastKit) {
  EXPECT_EQ(db::kit_limits(0), (std::array<std::size_t, 3>{18, 17, 22}));
  EXPECT_EQ(db::kit_limits(3), (std::array<std::size_t, 3>{18, 17, 22}));
  EXPECT_EQ(db::kit_limits(5), (std::array<std::size_t, 3>{6, 11, 0}));
  // A kit number past the end gets the limits of kit 5 instead of indexing outside the table.
  EXPECT_EQ(db::kit_limits(9), db::kit_limits(5));
}

}  // namespace
}  // namespace db_models_test
