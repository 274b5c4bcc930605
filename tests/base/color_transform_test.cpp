// Colour channel conversions, relative luminance and the affine transform's composition.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/color.h"
#include "base/geometry.h"
#include "base/transform.h"

namespace {

using vx::ui::Transform;

TEST(Color, ChannelToByte) {
  const std::pair<float, int> cases[] = {
      {0.0f, 0},  {1.0f, 255}, {0.5f, 128},
      {-3.0f, 0}, {7.0f, 255}, {std::numeric_limits<float>::quiet_NaN(), 0},
      {0.2f, 51},
  };
  for (const auto& [c, byte] : cases) EXPECT_EQ(vx::ColorChannelToByte(c), byte) << c;
}

TEST(Color, FromRgb) {
  const vx::Color c = vx::ColorFromRgb(0x12FF8033u, 0.25f);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 51.0f / 255.0f);
  EXPECT_EQ(c.a, 0.25f);
}

TEST(Color, RelativeLuminance) {
  // Expected values worked out by hand from the sRGB curve: channels at or
  // below 0.03928 on the linear part, the others on the power part.
  const struct {
    vx::Color color;
    float luminance;
  } cases[] = {
      {{0, 0, 0, 1}, 0.0f},
      {{1, 1, 1, 0}, 1.0f},  // alpha is ignored
      {{1, 0, 0, 1}, 0.2126f},
      {{0, 1, 0, 1}, 0.7152f},
      {{0, 0, 1, 1}, 0.0722f},
      {{0.5f, 0.5f, 0.5f, 1}, 0.2140411f},
      {{0.2f, 0.4f, 0.6f, 1}, 0.1250646f},
      {{0.02f, 0, 0, 1}, 0.2126f * 0.02f / 12.92f},
      {{0, 0.02f, 1, 0.5f}, 0.0733071f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(vx::ui::RelativeLuminance(c.color), c.luminance, 2e-6f)
        << c.color.r << ", " << c.color.g << ", " << c.color.b;
  }
}

TEST(Transform, TranslateThenScaleComposes) {
  const Transform translate{.dx = 10, .dy = 20};
  const Transform scale{.m11 = 2, .m22 = 2};
  // A pushed transform applies first, then the one in force.
  const Transform t = Transform::Compose(scale, translate);
  EXPECT_EQ(t.m11, 2);
  EXPECT_EQ(t.m22, 2);
  EXPECT_EQ(t.dx, 10);
  EXPECT_EQ(t.dy, 20);
  const vx::Point p = t.Apply({1, 1});
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 22);
  // The other order scales the offset too.
  const Transform u = Transform::Compose(translate, scale);
  EXPECT_EQ(u.dx, 20);
  EXPECT_EQ(u.dy, 40);
}

TEST(Transform, TranslateThenRotateComposes) {
  // A quarter turn (x to y, y to -x) after a translation turns the offset too.
  const Transform translate{.dx = 3, .dy = 10};
  const Transform turn{.m11 = 0, .m12 = 1, .m21 = -1, .m22 = 0};
  const Transform t = Transform::Compose(translate, turn);
  EXPECT_EQ(t.dx, -10);
  EXPECT_EQ(t.dy, 3);
  const vx::Point p = turn.Apply({2, 5});
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 2);
}

TEST(Transform, IdentityIsExact) {
  EXPECT_TRUE(Transform{}.IsIdentity());
  const Transform cases[] = {{.m11 = 1.0001f}, {.m12 = -0.0001f}, {.m21 = 1},
                             {.m22 = 0},       {.dx = 1e-30f},    {.dy = 3}};
  for (const Transform& t : cases) EXPECT_FALSE(t.IsIdentity());
}

TEST(Transform, MirrorAboutTheCentre) {
  using vx::ui::MirrorX;
  using vx::ui::MirrorY;
  const vx::Rect r{10, 20, 30, 40};  // centre (25, 40)
  const Transform both = vx::ui::MirrorTransform(r, MirrorX::Flip, MirrorY::Flip);
  const vx::Point p = both.Apply({10, 20});
  EXPECT_EQ(p.x, 40);
  EXPECT_EQ(p.y, 60);
  const Transform x_only = vx::ui::MirrorTransform(r, MirrorX::Flip, MirrorY::Keep);
  EXPECT_EQ(x_only.m22, 1);
  EXPECT_EQ(x_only.dy, 0);
  EXPECT_EQ(x_only.dx, 50);
  EXPECT_TRUE(vx::ui::MirrorTransform(r, MirrorX::Keep, MirrorY::Keep).IsIdentity());
}

}  // namespace
