/*
 * Pins down the look code's arithmetic and drawing with exact values and a few tolerances. The
 * particle, clock, colour and fade tests call plain functions with times passed in, so no real
 * clock is involved. The Drawing fixture gives the remaining tests an ImGui context of their own,
 * and each of those frames runs from begin() to end(). In between, the tests read back what a call
 * left behind: vertices and indices in the draw list, or ImGui's state for the last item. Such
 * state has to be read before end().
 */
#include "kovo_launcher/window/look.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "kovo_launcher/tests/support.hpp"
#include "testkit/host/temp.hpp"

#include <gtest/gtest.h>

namespace look_test {
namespace {

namespace fs = std::filesystem;
namespace look = kovo_launcher::look;
using look::Align;
using look::HAlign;
using look::VAlign;

TEST(Particles, XorshiftFromTheFixedSeed) {
  look::Xorshift32 rng(look::kParticleSeed);
  EXPECT_EQ(rng.next(), 0x69D66041u);
  EXPECT_EQ(rng.next(), 0x1E1C476Eu);
  EXPECT_EQ(rng.next(), 0x48C84ED6u);
}

TEST(Particles, SameOneHundredSeventyEveryRun) {
  const auto a = look::particles();
  ASSERT_EQ(a.size(), 170u);
  // These values follow from the first three generator words over 2^32. 0x69D66041 gives 0.413427,
  // whose square is the depth 0.170922; 0x1E1C476E gives x and 0x48C84ED6 gives y. Drawing in
  // another order would change the whole field.
  EXPECT_NEAR(a[0].depth, 0.170922f, 1e-6f);
  EXPECT_NEAR(a[0].x, 0.117619f, 1e-6f);
  EXPECT_NEAR(a[0].y, 0.284306f, 1e-6f);
  EXPECT_EQ(a[0].colour, look::kParticleColours[1]);
  const auto b = look::particles();
  int colours[3] = {0, 0, 0};
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Comparing bytes is stricter than comparing floats: even 0.0 against -0.0 would fail.
    EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof a[i]), 0) << i;
    // Every particle keeps to the documented ranges.
    EXPECT_GE(a[i].depth, 0.0f);
    EXPECT_LE(a[i].depth, 1.0f);
    EXPECT_LE(std::abs(a[i].vx), 0.0001f);
    EXPECT_LE(a[i].vy, -0.00015f);
    EXPECT_GE(a[i].vy, -0.00055f);
    for (int c = 0; c < 3; ++c)
      colours[c] += a[i].colour == look::kParticleColours[static_cast<std::size_t>(c)];
  }
  // A colour outside the palette would count nowhere and leave the sum short of 170. The palette's
  // middle entry needs no check of its own below, since a[0] already has it.
  EXPECT_EQ(colours[0] + colours[1] + colours[2], 170);
  EXPECT_GT(colours[0], 0);
  EXPECT_GT(colours[2], 0);
}

TEST(Particles, MoveAndWrapAroundThePanel) {
  struct Case {
    float x, y, vx, vy, depth;
    float want_x, want_y;
    float rate = 1.0f;
  };
  // k = depth + 0.6 = 1 below; the move comes first, then the wraps.
  const Case cases[] = {
      {0.5f, 0.5f, 0.01f, -0.02f, 0.6f, 0.51f, 0.48f},          // plain motion, scaled by depth + 0.4
      {0.5f, -0.04f, 0.0f, -0.02f, 0.6f, 0.5f, -0.06f + 1.1f},  // leaves the top: 1.1 lower
      {0.5f, -0.03f, 0.0f, -0.02f, 0.6f, 0.5f, -0.05f},         // exactly at the edge: stays
      {-0.04f, 0.5f, -0.02f, 0.0f, 0.6f, -0.06f + 1.1f, 0.5f},  // leaves the left
      {1.04f, 0.5f, 0.02f, 0.0f, 0.6f, 1.06f - 1.1f, 0.5f},     // leaves the right
      {0.5f, 0.5f, 0.01f, -0.02f, 0.6f, 0.505f, 0.49f, 0.5f},   // a backdrop slowing down: half as far
      {0.5f, 0.5f, 0.01f, -0.02f, 0.6f, 0.5f, 0.5f, 0.0f},      // one at rest stands still
  };
  // Each case moves a lone particle by one step. A wrap shifts by 1.1 and keeps the overshoot:
  // -0.04 - 0.02 = -0.06 comes back at 1.04, and 1.04 + 0.02 = 1.06 comes back at -0.04.
  for (const auto& c : cases) {
    std::vector<look::Particle> p(1);
    p[0] = look::Particle{c.x, c.y, c.vx, c.vy, c.depth, look::kParticleColours[0]};
    look::step_particles(p, c.rate);
    EXPECT_NEAR(p[0].x, c.want_x, 1e-6f) << c.x << "," << c.y;
    EXPECT_NEAR(p[0].y, c.want_y, 1e-6f) << c.x << "," << c.y;
  }
}

TEST(Backdrop, KeepsTheInputClockWhileStirredThenSlowsToRest) {
  const double start = 10.0;
  look::BackdropClock clock(start);
  // Full pace for the lively seconds after the last stir: the input clock, bit for bit.
  for (const double t : {10.0, 10.5, 13.25, 14.0}) {
    // No stir has happened yet, so the full rate at 14.0 shows that construction counts as a stir
    // at its start time.
    const auto tick = clock.advance(t);
    EXPECT_EQ(tick.seconds, t);
    EXPECT_EQ(tick.rate, 1.0f);
  }
  clock.stir(14.0);
  const double slowing = 14.0 + look::kLivelySeconds;
  const double rest = slowing + look::kSettleSeconds;
  EXPECT_EQ(clock.rate(slowing), 1.0f);
  // The rate falls in a straight line from 1 to 0 over kSettleSeconds.
  EXPECT_FLOAT_EQ(clock.rate(slowing + look::kSettleSeconds / 2), 0.5f);
  EXPECT_EQ(clock.rate(rest), 0.0f);
  EXPECT_TRUE(clock.moving(rest - 0.01));
  EXPECT_FALSE(clock.moving(rest));
  // Frame by frame through the slowing it falls behind by half the settle; at rest it stands.
  double t = 14.0;
  look::BackdropClock::Tick tick;
  while (t < rest) {
    // The min makes the last step land exactly on rest, which ends the loop and leaves tick
    // holding the resting time.
    t = std::min(t + 1.0 / 60.0, rest);
    tick = clock.advance(t);
  }
  // The area under a straight fall from 1 to 0 over S seconds is S / 2. The tolerance leaves room
  // for summing by frames: taking the rate at one end of each 1/60 s frame is off by half a frame
  // in all, about 0.008 s.
  EXPECT_NEAR(rest - tick.seconds, look::kSettleSeconds / 2, 0.02);
  const double stood = tick.seconds;
  // A long gap at rest must add nothing, however late the next frame comes.
  EXPECT_NEAR(clock.advance(rest + 100.0).seconds, stood, 1e-9);
}

TEST(Backdrop, AStirSetsItGoingFromTheRateItHad) {
  look::BackdropClock clock(0.0);
  const double rest = look::kLivelySeconds + look::kSettleSeconds;
  // From rest: the climb starts at 0 and reaches full pace a settle later.
  const double woken = rest + 50.0;
  clock.advance(woken);
  clock.stir(woken);
  // Moving must be true here although the rate is still 0. A loop that draws only while the
  // backdrop moves would otherwise go back to sleep before the climb began.
  EXPECT_TRUE(clock.moving(woken));
  EXPECT_EQ(clock.rate(woken), 0.0f);
  EXPECT_FLOAT_EQ(clock.rate(woken + look::kSettleSeconds / 4), 0.25f);
  EXPECT_EQ(clock.rate(woken + look::kSettleSeconds), 1.0f);
  const double a = clock.advance(woken + look::kSettleSeconds).seconds;
  // Once at full pace the clock runs beside the input clock at a fixed distance. This needs
  // kLivelySeconds to be at least kSettleSeconds + 2, or the slowing would already have begun.
  EXPECT_DOUBLE_EQ(clock.advance(woken + look::kSettleSeconds + 2.0).seconds, a + 2.0);
  // Halfway down, a stir climbs on from half pace, with no jump.
  look::BackdropClock slowing(0.0);
  const double half = look::kLivelySeconds + look::kSettleSeconds / 2;
  slowing.stir(half);
  EXPECT_FLOAT_EQ(slowing.rate(half), 0.5f);
  // The climb has the same slope from any start: 0.5 plus a quarter of a settle is 0.75, and full
  // pace comes after half a settle instead of a whole one.
  EXPECT_FLOAT_EQ(slowing.rate(half + look::kSettleSeconds / 4), 0.75f);
  EXPECT_EQ(slowing.rate(half + look::kSettleSeconds / 2), 1.0f);
  // A stir at full pace only puts the slowing off.
  look::BackdropClock lively(0.0);
  lively.stir(5.0);
  EXPECT_EQ(lively.rate(5.0 + look::kLivelySeconds), 1.0f);
  // The stir at 5.0 moves the resting time to rest + 5, so rest + 4 still moves; without the stir
  // it would be long past rest.
  EXPECT_TRUE(lively.moving(rest + 4.0));
}

TEST(Colours, AlphaIsClampedAndTruncated) {
  EXPECT_EQ(look::alpha_byte(0.0f), 0);
  EXPECT_EQ(look::alpha_byte(1.0f), 255);
  // 0.5 * 255 = 127.5 is cut to 127; rounding would give 128.
  EXPECT_EQ(look::alpha_byte(0.5f), 127);
  EXPECT_EQ(look::alpha_byte(-3.0f), 0);
  EXPECT_EQ(look::alpha_byte(7.0f), 255);
  // NaN fails every ordered comparison, so a plain clamp can let it through, and converting it to
  // an integer is undefined. It needs a defined answer, which is 0.
  EXPECT_EQ(look::alpha_byte(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(look::colour(look::kAccent, 0.5f), IM_COL32(210, 123, 255, 127));
}

TEST(Fade, RisesFourteenPointsOverNineTenths) {
  EXPECT_FLOAT_EQ(look::fade(0.0f).ease, 0.0f);
  EXPECT_FLOAT_EQ(look::fade(0.0f).rise, 14.0f);
  // The ease is 1 - (1 - t / 0.9)^3. At 0.45 that is 1 - 0.5^3 = 0.875, and the rise is the
  // remaining 0.125 of 14 points, 1.75. Past 0.9 the time has to be clamped, or the cube would
  // turn the rise negative.
  EXPECT_FLOAT_EQ(look::fade(0.45f).ease, 0.875f);
  EXPECT_FLOAT_EQ(look::fade(0.45f).rise, 1.75f);
  EXPECT_FLOAT_EQ(look::fade(0.9f).ease, 1.0f);
  EXPECT_FLOAT_EQ(look::fade(5.0f).rise, 0.0f);
}

TEST(Fonts, CondensedFaceLeadsBothFamiliesOnlyWhenItReads) {
  auto defaults = look::default_fonts();
  ASSERT_TRUE(defaults) << defaults.error();
  const auto plain = look::install_fonts(*defaults, std::nullopt);
  EXPECT_EQ(plain.proportional, std::vector<std::string>{"DejaVu Sans"});
  EXPECT_EQ(plain.heavy, std::vector<std::string>{"DejaVu Sans"});

  kovo_testkit::TempDir windir;
  // A Windows folder without the font file gives the same families as no folder at all.
  EXPECT_EQ(look::install_fonts(*defaults, windir.path()).heavy, std::vector<std::string>{"DejaVu Sans"});
  fs::create_directories(windir.path() / "Fonts");
  // The face is looked up by its file name, so DejaVu Sans's bytes under that name are enough and
  // the test runs without a Windows font.
  kovo_launcher_test::write_text(
      windir.path() / "Fonts" / "bahnschrift.ttf",
      std::string(defaults->fonts[0].bytes->begin(), defaults->fonts[0].bytes->end()));
  const auto windows = look::install_fonts(*defaults, windir.path());
  EXPECT_EQ(windows.proportional, (std::vector<std::string>{"condensed", "DejaVu Sans"}));
  EXPECT_EQ(windows.heavy, (std::vector<std::string>{"condensed", "DejaVu Sans"}));
  ASSERT_EQ(windows.fonts.size(), 2u);
  EXPECT_EQ(*windows.fonts[1].bytes, *defaults->fonts[0].bytes);
}

// An ImGui context with the look's fonts, drawing nowhere: frames are built, never rendered.
class Drawing : public testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without an ini file ImGui neither loads nor saves window state, so no run affects another.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1040, 620);
    io.DeltaTime = 1.0f / 60.0f;
    auto defaults = look::default_fonts();
    ASSERT_TRUE(defaults) << defaults.error();
    fonts_ = look::Fonts::bake(*io.Fonts, look::install_fonts(*defaults, std::nullopt), 1.0f);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the texture builds the atlas if that is still to be done. NewFrame() requires a
    // built atlas, and no renderer backend is here to see to it; the pixels themselves are not
    // used.
    io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  }
  void TearDown() override { ImGui::DestroyContext(context_); }

  // Starts a frame with the pointer at `pointer` and one full-window window.
  look::Painter begin(ImVec2 pointer) {
    // The pointer is set before NewFrame(), which works out hovering from it. A pointer at (-1,
    // -1) lies outside the window and hovers nothing.
    ImGui::GetIO().MousePos = pointer;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    return look::Painter{ImGui::GetWindowDrawList(), &fonts_};
  }
  void end() {
    ImGui::End();
    ImGui::Render();
  }

  ImGuiContext* context_ = nullptr;
  // The fonts are baked into the context's atlas, so they must not be used once TearDown() has
  // destroyed the context.
  look::Fonts fonts_;
};

TEST_F(Drawing, WordsAdvanceByGlyphWidthPlusSpacing) {
  look::Painter p = begin(ImVec2(-1, -1));
  const ImFont* font = fonts_.get(22.0f, true);
  ASSERT_NE(font, nullptr);
  const float k = 22.0f / font->FontSize;
  const float plain = (font->GetCharAdvance('P') + font->GetCharAdvance('L')) * k;
  const ImRect at_left =
      look::words(p, ImVec2(100, 50), Align{}, "PL", 22.0f, 0.25f, look::colour(look::kLight), true);
  EXPECT_FLOAT_EQ(at_left.Min.x, 100.0f);
  EXPECT_FLOAT_EQ(at_left.Min.y, 50.0f);
  // Spacing follows each glyph, the last one included: two letters add 2 * 22 * 0.25 = 11 points.
  // Centring and right alignment below work on this full width.
  EXPECT_NEAR(at_left.GetWidth(), plain + 2 * 22.0f * 0.25f, 1e-3f);
  EXPECT_FLOAT_EQ(at_left.GetHeight(), 22.0f);

  const ImRect centred = look::words(p, ImVec2(100, 50), Align{HAlign::Centre, VAlign::Centre}, "PL", 22.0f,
                                     0.25f, 0xFFFFFFFF, true);
  EXPECT_NEAR(centred.GetCenter().x, 100.0f, 1e-3f);
  EXPECT_NEAR(centred.GetCenter().y, 50.0f, 1e-3f);
  const ImRect right = look::words(p, ImVec2(100, 50), Align{HAlign::Right, VAlign::Top}, "PL", 22.0f, 0.25f,
                                   0xFFFFFFFF, true);
  EXPECT_NEAR(right.Max.x, 100.0f, 1e-3f);

  // Measuring draws nothing; neither does an empty text.
  const int before = p.list->VtxBuffer.Size;
  look::words(p, ImVec2(0, 0), Align{}, "PL", 22.0f, 0.25f, IM_COL32(0, 0, 0, 0), true);
  look::words(p, ImVec2(0, 0), Align{}, "", 22.0f, 0.25f, 0xFFFFFFFF, true);
  EXPECT_EQ(p.list->VtxBuffer.Size, before);
  end();
}

TEST_F(Drawing, GlowIsOneMeshFadingToNothing) {
  look::Painter p = begin(ImVec2(-1, -1));
  const int vtx0 = p.list->VtxBuffer.Size;
  const int idx0 = p.list->IdxBuffer.Size;
  look::glow(p, ImVec2(500, 300), 200, 100, 0.8f, look::kViolet);
  // One centre and 20 rings of 72 points make 1441 vertices. The centre fan has 72 triangles and
  // each of the 19 bands between rings has 72 quads of two, 2808 triangles or 8424 indices in all.
  ASSERT_EQ(p.list->VtxBuffer.Size - vtx0, 1 + 20 * 72);
  ASSERT_EQ(p.list->IdxBuffer.Size - idx0, 3 * (72 + 19 * 72 * 2));
  const ImDrawVert* v = p.list->VtxBuffer.Data + vtx0;
  EXPECT_EQ(v[0].col, IM_COL32(155, 48, 255, 204));  // the centre at the full strength
  EXPECT_FLOAT_EQ(v[0].pos.x, 500.0f);
  for (int k = 0; k < 72; ++k) {
    // The outermost ring starts at vertex 1 + 19 * 72 = 1369. Its alpha must be 0, or the glow
    // would end in a visible edge, and its points lie on the ellipse with half-axes 200 and 100.
    const ImDrawVert& outer = v[1 + 19 * 72 + k];
    EXPECT_EQ(outer.col >> IM_COL32_A_SHIFT, 0u) << k;
    EXPECT_NEAR((outer.pos.x - 500) * (outer.pos.x - 500) / (200.0f * 200.0f) +
                    (outer.pos.y - 300) * (outer.pos.y - 300) / (100.0f * 100.0f),
                1.0f, 1e-4f);
  }
  // Every index points into this mesh.
  const auto base = static_cast<unsigned>(vtx0);
  for (int i = idx0; i < p.list->IdxBuffer.Size; ++i) {
    // The window's draw list is shared, so indices count from the vertices already in it. One
    // below base would tie the glow to an earlier shape.
    EXPECT_GE(p.list->IdxBuffer[i], base);
    EXPECT_LT(p.list->IdxBuffer[i], base + 1441u);
  }
  // The first triangle fans from the centre to ring 1's first two vertices.
  EXPECT_EQ(p.list->IdxBuffer[idx0], base);
  EXPECT_EQ(p.list->IdxBuffer[idx0 + 1], base + 1);
  EXPECT_EQ(p.list->IdxBuffer[idx0 + 2], base + 2);
  // The fan's last triangle wraps back to the ring's first vertex.
  EXPECT_EQ(p.list->IdxBuffer[idx0 + 71 * 3 + 2], base + 1);
  end();
}

// Looks only at vertices from `from` on, so what the window drew earlier cannot match. An empty
// range gives false.
bool has_colour(const ImDrawList* list, int from, ImU32 col) {
  for (int i = from; i < list->VtxBuffer.Size; ++i) {
    if (list->VtxBuffer[i].col == col) return true;
  }
  return false;
}

TEST_F(Drawing, ButtonSensesItsLabelPlusMarginsAndUnderlinesWhileHovered) {
  const ImVec2 centre(400, 300);
  const ImU32 secondary_underline = IM_COL32(244, 241, 250, 178);
  struct Frame {
    ImVec2 pointer;
    bool primary;
    bool hovered;
  };
  // A first frame lets ImGui know the window before the pointer can hover it.
  const Frame frames[] = {{ImVec2(-1, -1), false, false},
                          {centre, false, true},
                          {ImVec2(5, 5), false, false},
                          {centre, true, true},
                          {ImVec2(5, 5), true, false}};
  for (const auto& f : frames) {
    look::Painter p = begin(f.pointer);
    const int from = p.list->VtxBuffer.Size;
    look::line_button(p, centre, "Change disc", f.primary);
    const ImVec2 size = ImGui::GetItemRectSize();
    // A null draw list works here because colour 0 only measures. The call adds no ImGui item
    // either, so the item queries after it still describe the button.
    const ImRect label = look::words(look::Painter{nullptr, &fonts_}, ImVec2(0, 0), Align{}, "CHANGE DISC",
                                     f.primary ? 22.0f : 14.0f, 0.24f, 0, true);
    // The label is drawn in capitals, and the sensitive area adds 8 points on each side of its
    // width and 14 points to its height.
    EXPECT_NEAR(size.x, label.GetWidth() + 16.0f, 1e-2f);
    EXPECT_NEAR(size.y, label.GetHeight() + 14.0f, 1e-2f);
    EXPECT_NEAR(ImGui::GetItemRectMin().x + size.x * 0.5f, centre.x, 1e-3f);
    EXPECT_EQ(ImGui::IsItemHovered(), f.hovered);
    // The primary button keeps its underline and only brightens it from alpha 140 to 255 on hover;
    // the secondary one has an underline only while hovered.
    if (f.primary) {
      EXPECT_TRUE(
          has_colour(p.list, from, f.hovered ? IM_COL32(210, 123, 255, 255) : IM_COL32(210, 123, 255, 140)));
    } else {
      EXPECT_EQ(has_colour(p.list, from, secondary_underline), f.hovered);
    }
    // Hovered text is white.
    EXPECT_EQ(has_colour(p.list, from, IM_COL32(255, 255, 255, 255)), f.hovered);
    if (f.hovered) {
      EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    }
    end();
  }
}

TEST_F(Drawing, ButtonReportsAClickOnRelease) {
  const ImVec2 centre(400, 300);
  bool clicked[4] = {};
  const bool down[4] = {false, true, false, false};
  for (int i = 0; i < 4; ++i) {
    // NewFrame() turns the change in this level into a press or a release, so it is set before
    // begin(). Frame 0 makes the window known, frame 1 presses, frame 2 releases and reports the
    // click, and frame 3 shows that it is reported once.
    ImGui::GetIO().MouseDown[0] = down[i];
    look::Painter p = begin(centre);
    clicked[i] = look::line_button(p, centre, "Play", true);
    end();
  }
  EXPECT_FALSE(clicked[0]);
  EXPECT_FALSE(clicked[1]);
  EXPECT_TRUE(clicked[2]);
  EXPECT_FALSE(clicked[3]);
}

}  // namespace
}  // namespace look_test
