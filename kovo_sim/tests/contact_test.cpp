#include "kovo_sim/body/contact.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::body {
namespace contact_test {
namespace {

// --- contact::board_push -----------------------------------------------------------------------

pose::WorldPose all_at(float x, float y, float z) {
  pose::WorldPose p;
  for (auto& b : p.bones) b.position = {x, y, z};
  return p;
}

TEST(BoardPush, PushesOutOfTheBoardByTheOverlap) {
  const pose::WorldPose none{};
  struct Case {
    const char* name;
    std::array<float, 2> point;
    float top, side, rise;
    std::optional<std::array<float, 2>> push;
  };
  const Case cases[] = {
      {"in front, centred", {37.5f, 0.0f}, 12.0f, 1.0f, 0.0f, std::array{-0.9f, 0.0f}},
      {"in front of the other board", {-37.5f, 0.0f}, 12.0f, -1.0f, 0.0f, std::array{0.9f, 0.0f}},
      {"3.5 ft off the centre line", {37.5f, 3.5f}, 12.0f, 1.0f, 0.0f, std::array{-0.9f + 0.5f, 0.0f}},
      {"4 ft off: narrower than the overlap", {37.5f, 4.0f}, 12.0f, 1.0f, 0.0f, std::nullopt},
      {"4.4 ft off", {37.9f, 4.4f}, 12.0f, 1.0f, 0.0f, std::nullopt},
      {"-4.4 ft off", {37.9f, -4.4f}, 12.0f, 1.0f, 0.0f, std::nullopt},
      {"too far out", {36.6f, 0.0f}, 12.0f, 1.0f, 0.0f, std::nullopt},
      {"low and falling", {37.5f, 0.0f}, 11.4f, 1.0f, 0.0f, std::nullopt},
      {"low and rising", {37.5f, 0.0f}, 10.0f, 1.0f, 0.1f, std::array{-0.9f * (10.0f / 11.5f), 0.0f}},
  };
  for (const Case& c : cases) {
    const contact::BoardPush out = contact::board_push(c.point, none, false, c.top, c.side, c.rise);
    ASSERT_EQ(out.push.has_value(), c.push.has_value()) << c.name;
    if (c.push) {
      EXPECT_FLOAT_EQ((*out.push)[0], (*c.push)[0]) << c.name;
      EXPECT_EQ((*out.push)[1], 0.0f) << c.name;
    }
    EXPECT_FALSE(out.behind) << c.name;
  }
}

TEST(BoardPush, LimbsStandInForTheBodyAndBehindTheBoardIsReported) {
  // Behind the board, the whole body at x = 38.5 with its head up: pushed toward the baseline.
  pose::WorldPose behind = all_at(38.5f, 11.0f, 0.0f);
  contact::BoardPush out = contact::board_push({38.5f, 0.0f}, behind, false, 12.0f, 1.0f, 0.0f);
  ASSERT_TRUE(out.push.has_value());
  EXPECT_FLOAT_EQ((*out.push)[0], 0.9f);
  EXPECT_TRUE(out.behind);
  // A knee reaching back in front of the board counts behind it, full body or not.
  behind.bones[2].position = {37.8f, 2.0f, 0.0f};
  out = contact::board_push({38.5f, 0.0f}, behind, false, 12.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ((*out.push)[0], 1.4f + (38.0f - 37.8f));
  // Head down: no longer behind, still pushed.
  behind.bones[21].position[1] = 10.5f;
  EXPECT_FALSE(contact::board_push({38.5f, 0.0f}, behind, false, 12.0f, 1.0f, 0.0f).behind);

  // In front, 4.5 ft off the centre line: refused alone, pushed when a hand reaches in to z = 1.
  pose::WorldPose reach = all_at(30.0f, 3.0f, 4.5f);
  EXPECT_FALSE(contact::board_push({37.5f, 4.5f}, reach, true, 12.0f, 1.0f, 0.0f).push.has_value());
  reach.bones[15].position = {36.0f, 9.0f, 1.0f};
  out = contact::board_push({37.5f, 4.5f}, reach, true, 12.0f, 1.0f, 0.0f);
  ASSERT_TRUE(out.push.has_value());
  EXPECT_FLOAT_EQ((*out.push)[0], -0.9f);
  // A raised hand nearer the board is what overlaps it.
  reach.bones[15].position = {37.9f, 9.6f, 1.0f};
  out = contact::board_push({37.5f, 4.5f}, reach, true, 12.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ((*out.push)[0], -1.4f + (38.0f - 37.9f));
}

}  // namespace
}  // namespace contact_test
}  // namespace kovo_sim::body
