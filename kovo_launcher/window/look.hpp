// The launcher's look: colours, fonts, the four drawing operations (letter-spaced words, soft
// glows, text-only buttons, drifting particles) and where everything sits on the screens.
//
// Everything is drawn with Dear ImGui's draw list in logical points; the fonts are baked at the
// window's scale factor so text stays sharp on high-density screens. Colours carry straight
// (unmultiplied) alpha, as ImGui's own colours do.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <tl/expected.hpp>

namespace kovo_launcher::look {

// Colours ---------------------------------------------------------------------------------------

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kBackground{7, 4, 13};
inline constexpr Rgb kLight{244, 241, 250};
inline constexpr Rgb kMid{164, 156, 184};
inline constexpr Rgb kDim{111, 103, 130};
inline constexpr Rgb kAccent{210, 123, 255};
inline constexpr Rgb kViolet{155, 48, 255};
inline constexpr Rgb kWhite{255, 255, 255};
// The status line: failures in red, the start notice in green.
inline constexpr Rgb kFailure{252, 165, 165};
inline constexpr Rgb kNotice{110, 231, 160};
inline constexpr std::array<Rgb, 3> kParticleColours{Rgb{255, 243, 224}, Rgb{201, 182, 255},
                                                     Rgb{210, 123, 255}};

// An alpha fraction as a byte: clamp(x, 0, 1) x 255, truncated (NaN gives 0).
[[nodiscard]] std::uint8_t alpha_byte(float x);
// The colour with alpha fraction `alpha`, in ImGui's packed form.
[[nodiscard]] ImU32 colour(Rgb c, float alpha = 1.0f);

// Fonts -----------------------------------------------------------------------------------------
//
// Two families: the proportional one for running text and "heavy" for the title, headings and
// buttons. Each family is a list of fonts in order of preference; a glyph missing from the first
// is taken from the next.

struct FontFile {
  std::string name;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the whole font file
};

struct FontDefinitions {
  std::vector<FontFile> fonts;
  std::vector<std::string> proportional;
  std::vector<std::string> heavy;
};

// The default definitions: DejaVu Sans, found through fontconfig, as the proportional family.
// Fails with "no DejaVu Sans font found (install fonts-dejavu-core)".
[[nodiscard]] tl::expected<FontDefinitions, std::string> default_fonts();

// The launcher's font set-up over the defaults: when `windir` is given and
// windir/"Fonts"/"bahnschrift.ttf" reads whole, that file becomes "condensed", first in the
// proportional family and first in "heavy"; "heavy" then lists every other proportional font in
// order. Without the file both families hold the default proportional fonts.
[[nodiscard]] FontDefinitions install_fonts(FontDefinitions defaults,
                                            const std::optional<std::filesystem::path>& windir);

// The point sizes the look uses; each is baked once per family.
inline constexpr std::array<float, 7> kFontSizes{11.0f, 11.5f, 14.0f, 15.0f, 16.0f, 22.0f, 52.0f};

// The baked fonts. Lives as long as the ImGui context whose atlas holds them.
class Fonts {
 public:
  Fonts() = default;
  // Adds every size of both families to `atlas`, `scale` pixels per point, and builds it.
  [[nodiscard]] static Fonts bake(ImFontAtlas& atlas, const FontDefinitions& definitions, float scale);

  // The font baked nearest to `size` points; null when nothing was baked.
  [[nodiscard]] ImFont* get(float size, bool heavy) const;

 private:
  struct Baked {
    float size;
    ImFont* regular;
    ImFont* heavy;
  };
  std::vector<Baked> baked_;
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> keep_;  // the atlas reads these
};

// Drawing operations -----------------------------------------------------------------------------

// Where drawing goes: a draw list and the fonts to write with.
struct Painter {
  ImDrawList* list = nullptr;
  const Fonts* fonts = nullptr;
};

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Centre };
struct Align {
  HAlign h = HAlign::Left;
  VAlign v = VAlign::Top;
};

// One line of text with extra letter spacing: each glyph advances by its own width plus
// size x spacing (the last one too), in the heavy or the proportional family. The text's top-left
// corner goes to the anchor, moved left by its width (right) or half of it (centre), and up by
// half its height (vertical centre). Returns the rectangle the text occupies; nothing is drawn for
// an empty text, and a fully transparent colour only measures.
ImRect words(const Painter& painter, ImVec2 anchor, Align align, std::string_view text, float size,
             float spacing, ImU32 colour, bool heavy);

// The number of vertices and triangles of one glow mesh.
inline constexpr int kGlowRings = 20;
inline constexpr int kGlowSegments = 72;
inline constexpr int kGlowVertices = 1 + kGlowRings * kGlowSegments;
inline constexpr int kGlowTriangles = kGlowSegments + (kGlowRings - 1) * kGlowSegments * 2;

// A soft radial gradient: one mesh of a centre and 20 rings of 72 vertices, alpha
// clamp((1 - f)^2.2 x strength, 0, 1) at ring fraction f (the outer ring is transparent).
void glow(const Painter& painter, ImVec2 centre, float radius_x, float radius_y, float strength, Rgb rgb);

// A text-only button in the current ImGui window: the label in upper case, heavy, 22 points
// (primary) or 14 (secondary), centred on `centre`. Its hit rectangle is the label's size at
// spacing 0.24 plus 16 x 14 points. Hovered: white, spacing 0.28 and the pointing hand. A primary
// button is underlined always (accent, alpha 140; opaque when hovered), a secondary one only
// while hovered (light, alpha 178). True on the frame it is clicked.
bool line_button(const Painter& painter, ImVec2 centre, std::string_view label, bool primary);

// Particles --------------------------------------------------------------------------------------

struct Particle {
  float x = 0, y = 0;    // fractions of the panel's width and height
  float vx = 0, vy = 0;  // fractions of the panel per frame
  float depth = 0;       // 0 to 1: nearer particles are faster, bigger and brighter
  Rgb colour;
};

inline constexpr std::size_t kParticleCount = 170;
inline constexpr std::uint32_t kParticleSeed = 0x5EED1234;

// The 32-bit xorshift generator (shifts 13, 17, 5) the particles are drawn from.
class Xorshift32 {
 public:
  explicit Xorshift32(std::uint32_t seed) : x_(seed) {}
  std::uint32_t next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return x_;
  }

 private:
  std::uint32_t x_;
};

// The 170 particles, the same on every run.
[[nodiscard]] std::vector<Particle> particles();
// One frame of motion, in place, at `rate` of the full pace (1 while the backdrop runs freely,
// less while it slows down or gathers speed): the motion is per frame, and a particle leaving the
// top comes back 1.1 panels lower, one leaving a side comes back on the other.
void step_particles(std::span<Particle> particles, float rate = 1.0f);
// Each particle as a faint halo and a twinkling core, at input time `t` seconds.
void draw_particles(const Painter& painter, std::span<const Particle> particles, ImRect panel, float t);

// The backdrop's clock --------------------------------------------------------------------------
//
// The glows' pulse, the particles' drift and their twinkle run on the backdrop's own clock. It
// keeps to the input clock while somebody is about, for kLivelySeconds after the last event or
// screen change, then slows to a stop over kSettleSeconds and stands still: a launcher left alone
// shows a still picture and draws nothing more until the next event, which sets the backdrop going
// again, gathering speed over kSettleSeconds from the rate it had. Until its first stop it reads
// exactly the input clock.

inline constexpr double kLivelySeconds = 6.0;
inline constexpr double kSettleSeconds = 1.5;

class BackdropClock {
 public:
  // Running at full pace, as if stirred at input time `now`.
  explicit BackdropClock(double now = 0.0) : stirred_(now), woke_(now - kSettleSeconds), last_(now) {}

  // An event or a change of the screen at input time `now`.
  void stir(double now);

  struct Tick {
    double seconds = 0.0;  // the backdrop's time
    float rate = 1.0f;     // of the full pace, 0 to 1
  };
  // Moves the clock on to the frame at input time `now`.
  Tick advance(double now);

  // The rate at input time `now`, 0 to 1.
  [[nodiscard]] float rate(double now) const;
  // Whether the backdrop still moves at `now`, or will without another stir.
  [[nodiscard]] bool moving(double now) const { return now < stirred_ + kLivelySeconds + kSettleSeconds; }

 private:
  double stirred_;    // the last stir
  double woke_;       // when the rate last began to climb from 0 (or would have, to stand where it did)
  double last_;       // the last frame's input time
  double lag_ = 0.0;  // how far the backdrop's time stands behind the input clock
};

// Screens ----------------------------------------------------------------------------------------

// What the middle of the window shows.
enum class Middle { Locate, Ready, Starting };

struct Status {
  std::string text;
  Rgb rgb;
};

// A click on one of the screen's buttons.
enum class Action { None, Browse, Back, Play, ChangeDisc, Quit };

// The 0.9 s fade-in of a screen's middle: its alpha and how far below its place it still is.
struct Fade {
  float ease = 1.0f;  // 0 to 1
  float rise = 0.0f;  // points below the resting place
};
[[nodiscard]] Fade fade(float seconds_since_screen_start);

// The two glows, the particles (moved one frame first, at the tick's rate) and the title block, at
// the backdrop's time. The panel's fill is the window's clear to the background colour, which
// saves the software renderer a whole pass over the window each frame.
void draw_backdrop(const Painter& painter, std::span<Particle> particles, ImRect panel,
                   BackdropClock::Tick tick);
// The heading, lines, divider and buttons of `middle` and the status line, faded in.
Action draw_middle(const Painter& painter, ImRect panel, Middle middle, bool show_back,
                   std::string_view disc_line, const std::optional<Status>& status,
                   float seconds_since_screen_start);
// The footer and the version mark.
void draw_footer(const Painter& painter, ImRect panel);

}  // namespace kovo_launcher::look
