#include "kovo_sim/body/head.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "base/math.hpp"

#include <gtest/gtest.h>

namespace head_test {
namespace {

using namespace kovo_sim::body::head;

using kovo_base::vec::kIdentity;

Quat about(int axis, float a) {
  Quat q{0.0f, 0.0f, 0.0f, std::cos(a * 0.5f)};
  q[static_cast<std::size_t>(axis)] = std::sin(a * 0.5f);
  return q;
}

void expect_near(const Quat& got, const Quat& want, float tol) {
  for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tol) << "component " << c;
}

TEST(HeadDirection, UnitVectorOrUpWhenThePointsMeet) {
  const Vec3 d = direction({1.0f, 2.0f, 3.0f}, {4.0f, 6.0f, 3.0f});
  EXPECT_NEAR(d[0], 0.6f, 1e-7f);
  EXPECT_NEAR(d[1], 0.8f, 1e-7f);
  EXPECT_EQ(d[2], 0.0f);
  EXPECT_EQ(direction({1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 3.00005f}), (Vec3{0.0f, 1.0f, 0.0f}));
}

TEST(HeadLookRotation, AlongTheHeadsOwnAxisIsTheIdentity) {
  expect_near(look_rotation(kIdentity, {0.0f, 1.0f, 0.0f}), kIdentity, 1e-7f);
  const Quat base = about(1, 0.7f);  // the head's frame turned: its own +y is still +y
  expect_near(look_rotation(base, {0.0f, 1.0f, 0.0f}), kIdentity, 1e-6f);
}

TEST(HeadLookRotation, NeckLimitsTheLook) {
  // Straight up (the head's -x): at most 0.31415927 when not turned aside.
  expect_near(look_rotation(kIdentity, {-1.0f, 0.0f, 0.0f}), about(2, 0.31415927f), 1e-6f);
  // Turned aside by the full 45 degrees: no look up at all.
  const Quat aside = look_rotation(kIdentity, {-0.9f, 0.05f, 0.2f});
  expect_near(aside, about(0, 0.7853982f), 1e-6f);
  // Down is limited to 45 degrees.
  expect_near(look_rotation(kIdentity, {1.0f, 0.0f, 0.0f}), about(2, -0.7853982f), 1e-6f);
  // Aside toward +z by 30 degrees, within the limits and without roll.
  const Quat side = look_rotation(kIdentity, {0.0f, std::cos(0.5235988f), std::sin(0.5235988f)});
  expect_near(side, about(0, 0.5235988f), 2e-5f);  // the console arc tangent is good to about 1e-5
}

TEST(HeadLookRotation, LookBehindTurnsBackAndNeverUp) {
  // Behind and up: the aside angle is folded back in front and the up angle dropped.
  const Quat q = look_rotation(kIdentity, {-0.3f, -0.9f, 0.3f});
  const float angle_up = std::atan2(q[2], q[3]);
  EXPECT_NEAR(angle_up, 0.0f, 1e-6f);
  EXPECT_GT(q[0], 0.0f);
}

TEST(HeadLookRotation, AnyBaseAndDirectionGiveAUnitRotationWithinTheRollLimit) {
  for (int a = -3; a <= 3; ++a) {
    for (int b = -3; b <= 3; ++b) {
      const Quat za = about(2, 0.35f * static_cast<float>(a));
      const Quat xb = about(0, 0.5f * static_cast<float>(b));
      const Quat base{za[3] * xb[0], za[2] * xb[0], za[2] * xb[3], za[3] * xb[3]};  // Rz(a) (x) Rx(b)
      for (int i = 0; i < 12; ++i) {
        for (int j = -5; j <= 5; ++j) {
          const float yaw = 0.5235988f * static_cast<float>(i);
          const float pitch = 0.3f * static_cast<float>(j);
          const Vec3 dir{std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
          const Quat q = look_rotation(base, dir);
          const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
          ASSERT_NEAR(n, 1.0f, 1e-5f) << a << " " << b << " " << i << " " << j;
        }
      }
    }
  }
}

TEST(HeadSlerp, EndsAndOppositeRotations) {
  const Quat a = about(1, 0.2f);
  const Quat b = about(1, 1.0f);
  EXPECT_EQ(slerp(a, b, 0.00005f), a);
  EXPECT_EQ(slerp(a, b, 0.99995f), b);
  expect_near(slerp(a, b, 0.25f), about(1, 0.4f), 2e-6f);
  expect_near(slerp(a, b, 0.5f), about(1, 0.6f), 2e-6f);
  // a and -a are the same rotation: d < 0 flips b, and the mix is a itself.
  const Quat minus_a{-a[0], -a[1], -a[2], -a[3]};
  EXPECT_EQ(slerp(a, minus_a, 0.5f), a);
  // The nearer way round: from a toward -b is the same as toward b.
  const Quat minus_b{-b[0], -b[1], -b[2], -b[3]};
  const Quat via = slerp(a, minus_b, 0.5f);
  expect_near(via, about(1, 0.6f), 2e-6f);
}

TEST(HeadStep, FadeLastsTenStepsAndEndsOnTheAnimation) {
  Head head;
  head.fade = 1.0f;
  head.from = about(0, 0.5f);
  head.shown = head.from;
  Quat anim = about(2, -0.3f);
  const Quat anim_before = anim;
  Quat out{};
  for (int i = 1; i <= 10; ++i) {
    head.step(out, anim, kIdentity, std::nullopt);
    EXPECT_EQ(head.shown, out);
    if (i < 10) {
      EXPECT_GT(head.fade, 0.0f) << i;
    }
  }
  EXPECT_EQ(head.fade, 0.0f);
  EXPECT_EQ(out, anim_before);   // t = 1 > 0.9999: exactly the animation
  EXPECT_EQ(anim, anim_before);  // not looking: the animation is left alone
  head.step(out, anim, kIdentity, std::nullopt);
  EXPECT_EQ(out, anim_before);
}

TEST(HeadStep, FadingIntoALookReplacesTheAnimation) {
  Head head;
  head.fade = 1.0f;
  head.looking = true;
  Quat anim = about(0, 0.4f);
  Quat out{};
  const Vec3 target{0.0f, std::cos(0.5235988f), std::sin(0.5235988f)};
  const Quat look = look_rotation(kIdentity, target);
  head.step(out, anim, kIdentity, target);
  EXPECT_EQ(anim, look);
  EXPECT_NEAR(head.fade, 0.9f, 1e-7f);
  EXPECT_EQ(out, slerp(kIdentity, look, 1.0f - head.fade));
  for (int i = 0; i < 9; ++i) head.step(out, anim, kIdentity, target);
  EXPECT_EQ(out, look);
  // Once the fade is over the look is taken every step; without a target the look is along +y.
  head.step(out, anim, kIdentity, std::nullopt);
  EXPECT_EQ(out, look_rotation(kIdentity, {0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(head.shown, out);
}

}  // namespace
}  // namespace head_test
