/*
 * Draws the launcher's screens with ImGui, from font loading up to the buttons. Font definitions
 * pass through default_fonts and install_fonts into Fonts::bake, and words then picks a baked font
 * through the Painter for the text drawn here. BackdropClock::advance turns the input time into a
 * Tick, which draw_backdrop uses to pulse the glows and to move the caller's particles in place.
 * draw_middle acts on no click itself but returns an Action for the caller to carry out.
 */
#include "kovo_launcher/window/look.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include "base/num.hpp"
#include "base/text.hpp"
#include "engine/sdl/text.hpp"
#include "kovo_assets/disc/game_disc.hpp"

namespace kovo_launcher::look {

namespace game_disc = kovo_assets::game_disc;

namespace {

// Scales a 32-bit random number to the range 0 to 1. The top end can be reached, because
// 4294967295 rounds up to 4294967296 as a float.
constexpr float kTwoPowMinus32 = 1.0f / 4294967296.0f;

// Glyphs baked at the sizes that show file names and messages: Latin, Greek, Cyrillic, general
// punctuation (the ellipsis), currency, arrows and the replacement character. The large sizes only
// show the look's own words.
constexpr ImWchar kWideRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0x2000, 0x206F,
                                   0x20A0, 0x20BF, 0x2190, 0x21FF, 0xFFFD, 0xFFFD, 0};
// Pairs of first and last character, closed by a zero. ImGui keeps the pointer instead of copying
// the list, so these arrays need static storage.
constexpr ImWchar kNarrowRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0xFFFD, 0xFFFD, 0};

// Gives nothing for a missing path, a folder or a failed read, without throwing from the file
// check. An empty file gives an empty vector, so callers that need content must test for that
// themselves.
std::optional<std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The first font of that name wins. The pointer leads into d.fonts and dies when that vector
// changes.
const FontFile* find_font(const FontDefinitions& d, const std::string& name) {
  for (const auto& f : d.fonts) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// One family at one size: its first font, then the others merged in for the glyphs it lacks.
ImFont* bake_family(ImFontAtlas& atlas, const FontDefinitions& d, const std::vector<std::string>& family,
                    float size, float scale) {
  ImFont* font = nullptr;
  // The test uses the size before scaling, so 22 counts as large and 14 as small on any display.
  // Large glyphs take much atlas space, hence the narrow ranges and single oversampling.
  const bool large = size >= 20.0f;
  for (const auto& name : family) {
    const FontFile* file = find_font(d, name);
    // An unknown name or an empty file is passed over, so the next usable font becomes the base.
    // With none usable the result is null.
    if (file == nullptr || file->bytes->empty()) continue;
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // Fonts keeps the bytes
    // Merging needs a font already in the atlas to merge into, so the first one added must have
    // this off.
    config.MergeMode = font != nullptr;
    config.OversampleH = large ? 1 : 2;
    config.OversampleV = 1;
    // ImGui takes a non-const pointer. The bytes are still read when the atlas is built, so they
    // must stay alive past this call.
    auto* data = const_cast<std::uint8_t*>(file->bytes->data());
    ImFont* added = atlas.AddFontFromMemoryTTF(data, static_cast<int>(file->bytes->size()), size * scale,
                                               &config, large ? kNarrowRanges : kWideRanges);
    if (font == nullptr) font = added;
  }
  return font;
}

// The scalar values of a UTF-8 text, as ImGui's 16-bit glyph index has them: a bad sequence and a
// scalar past the index show as U+FFFD. Decodes in place, allocating nothing (the look is drawn
// every frame).
template <typename F>
void for_each_glyph(std::string_view text, F&& f) {
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    unsigned int c = 0;
    const int n = ImTextCharFromUtf8(&c, at, end);
    if (n <= 0) break;
    // A sequence cut off at the end of the text must not carry the position past it, since the
    // view need not end in a zero byte.
    at += std::min<std::ptrdiff_t>(n, end - at);
    f(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD));
  }
}

float text_width(const ImFont* font, std::string_view text, float size, float spacing) {
  const float k = size / font->FontSize;
  float width = 0.0f;
  for_each_glyph(text, [&](ImWchar c) { width += font->GetCharAdvance(c) * k + size * spacing; });
  return width;
}

}  // namespace

// Pins the value to 0 to 1 before scaling, so 1.4 gives 255 and -0.2 gives 0 instead of wrapping
// round.
std::uint8_t alpha_byte(float x) {
  return kovo_base::sat_cast<std::uint8_t>(kovo_base::clamp_number(x, 0.0f, 1.0f) * 255.0f);
}

ImU32 colour(Rgb c, float alpha) { return IM_COL32(c.r, c.g, c.b, alpha_byte(alpha)); }

// Fonts -----------------------------------------------------------------------------------------

tl::expected<FontDefinitions, std::string> default_fonts() {
  const std::string missing = "no DejaVu Sans font found (install fonts-dejavu-core)";
  // Outline fonts are asked for because the bytes end up in ImGui's TrueType loader.
  const auto path = engine::sdl::find_system_font(/*outline_only=*/true);
  if (!path) return tl::unexpected(missing);
  auto bytes = read_whole(*path);
  if (!bytes || bytes->empty()) return tl::unexpected(missing);
  FontDefinitions d;
  d.fonts.push_back({"DejaVu Sans", std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes))});
  d.proportional = {"DejaVu Sans"};
  return d;
}

// Builds the heavy list anew and puts the condensed face, if found, ahead of the others in both
// lists. Starting from DejaVu Sans alone, both become condensed, DejaVu Sans with the face and
// just DejaVu Sans without it.
FontDefinitions install_fonts(FontDefinitions d, const std::optional<std::filesystem::path>& windir) {
  d.heavy.clear();
  // A Windows system's condensed face suits the title and buttons; elsewhere it is simply absent.
  if (windir) {
    if (auto bytes = read_whole(*windir / "Fonts" / "bahnschrift.ttf")) {
      d.fonts.push_back({"condensed", std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes))});
      d.proportional.insert(d.proportional.begin(), "condensed");
      d.heavy.push_back("condensed");
    }
  }
  for (const auto& name : d.proportional) {
    // The condensed face was already put at the front of the heavy list, so it is left out here.
    // The others keep their fallback order.
    if (name != "condensed") d.heavy.push_back(name);
  }
  return d;
}

Fonts Fonts::bake(ImFontAtlas& atlas, const FontDefinitions& d, float scale) {
  Fonts fonts;
  // The atlas holds bare pointers to these bytes, so the shared pointers are kept here to hold
  // them alive as long as this object lives.
  for (const auto& f : d.fonts) fonts.keep_.push_back(f.bytes);
  // Equal lists would bake identical glyphs twice, so both weights then share one font.
  const bool same = d.heavy == d.proportional;
  for (float size : kFontSizes) {
    Baked b{size, bake_family(atlas, d, d.proportional, size, scale), nullptr};
    b.heavy = same ? b.regular : bake_family(atlas, d, d.heavy, size, scale);
    // Each weight stands in for the other when one has no usable font, so an entry that is kept
    // has both pointers set. A size with neither is dropped, which can leave the list empty.
    if (b.regular == nullptr) b.regular = b.heavy;
    if (b.heavy == nullptr) b.heavy = b.regular;
    if (b.regular != nullptr) fonts.baked_.push_back(b);
  }
  // Must follow the last added font, since this step packs and draws the glyphs of all of them.
  atlas.Build();
  return fonts;
}

// Picks the baked size nearest to the one asked for. On a tie the earlier entry stays: with 14
// baked before 16, asking for 15 gives 14. Null means nothing was baked.
ImFont* Fonts::get(float size, bool heavy) const {
  const Baked* best = nullptr;
  for (const auto& b : baked_) {
    if (best == nullptr || std::abs(b.size - size) < std::abs(best->size - size)) best = &b;
  }
  if (best == nullptr) return nullptr;
  return heavy ? best->heavy : best->regular;
}

// Drawing operations -----------------------------------------------------------------------------

ImRect words(const Painter& painter, ImVec2 anchor, Align align, std::string_view text, float size,
             float spacing, ImU32 colour, bool heavy) {
  // Without a font the width is 0 but the height stays, so callers still get a rectangle they can
  // lay out with.
  const ImFont* font = painter.fonts != nullptr ? painter.fonts->get(size, heavy) : nullptr;
  const float width = font != nullptr ? text_width(font, text, size, spacing) : 0.0f;
  const float height = size;
  ImVec2 pos = anchor;
  // The anchor is the right edge here: a text 40 wide anchored at 100 runs from 60 to 100.
  if (align.h == HAlign::Right) pos.x -= width;
  if (align.h == HAlign::Centre) pos.x -= width * 0.5f;
  if (align.v == VAlign::Centre) pos.y -= height * 0.5f;
  const ImRect rect(pos, ImVec2(pos.x + width, pos.y + height));
  // Checked after the rectangle is worked out, so a call with no draw list or a clear colour still
  // measures the text. line_button relies on this.
  if (font == nullptr || text.empty() || (colour & IM_COL32_A_MASK) == 0 || painter.list == nullptr)
    return rect;
  const float k = size / font->FontSize;
  float x = pos.x;
  for_each_glyph(text, [&](ImWchar c) {
    font->RenderChar(painter.list, size, ImVec2(x, pos.y), colour, c);
    x += font->GetCharAdvance(c) * k + size * spacing;
  });
  return rect;
}

// Builds an ellipse as one centre vertex with rings around it, coloured per vertex so that the GPU
// blends between them.
void glow(const Painter& painter, ImVec2 centre, float radius_x, float radius_y, float strength, Rgb rgb) {
  ImDrawList* list = painter.list;
  const ImVec2 uv = list->_Data->TexUvWhitePixel;
  // The reserve must match what is written below: 1 + kGlowRings * kGlowSegments vertices and
  // kGlowSegments * (2 * kGlowRings - 1) triangles. Any difference leaves the draw list's buffers
  // out of step.
  list->PrimReserve(kGlowTriangles * 3, kGlowVertices);
  // Read after the reserve, which may start a new vertex range and reset this counter, and before
  // the first vertex, which moves it on.
  const auto base = static_cast<unsigned>(list->_VtxCurrentIdx);
  list->PrimWriteVtx(centre, uv, colour(rgb, strength));
  for (int i = 1; i <= kGlowRings; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(kGlowRings);
    // Falls to zero at the outermost ring, so the glow has no visible edge. Halfway out, 0.5 to
    // the power 2.2 leaves about 22 percent of the strength.
    const ImU32 col = colour(rgb, std::pow(1.0f - f, 2.2f) * strength);
    for (int k = 0; k < kGlowSegments; ++k) {
      const float angle =
          2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / static_cast<float>(kGlowSegments);
      list->PrimWriteVtx(
          ImVec2(centre.x + std::cos(angle) * radius_x * f, centre.y + std::sin(angle) * radius_y * f), uv,
          col);
    }
  }
  // Vertex number of segment k on ring i (rings from 1).
  auto at = [base](int ring, int k) {
    // The remainder closes the ring: k equal to kGlowSegments comes back to the ring's first
    // vertex. The 1 skips the centre, so ring 1, segment 0 is base + 1.
    return static_cast<ImDrawIdx>(base + 1 +
                                  static_cast<unsigned>((ring - 1) * kGlowSegments + k % kGlowSegments));
  };
  for (int k = 0; k < kGlowSegments; ++k) {
    list->PrimWriteIdx(static_cast<ImDrawIdx>(base));
    list->PrimWriteIdx(at(1, k));
    list->PrimWriteIdx(at(1, k + 1));
  }
  // Joins each ring to the next with two triangles per segment. It stops one ring short because
  // the body reaches for ring + 1.
  for (int ring = 1; ring < kGlowRings; ++ring) {
    for (int k = 0; k < kGlowSegments; ++k) {
      list->PrimWriteIdx(at(ring, k));
      list->PrimWriteIdx(at(ring + 1, k));
      list->PrimWriteIdx(at(ring + 1, k + 1));
      list->PrimWriteIdx(at(ring, k));
      list->PrimWriteIdx(at(ring + 1, k + 1));
      list->PrimWriteIdx(at(ring, k + 1));
    }
  }
}

bool line_button(const Painter& painter, ImVec2 centre, std::string_view label, bool primary) {
  const float size = primary ? 22.0f : 14.0f;
  const std::string text = kovo_base::ascii_upper(label);
  // Measures without drawing. The spot doesn't matter, as just the width and height are used. The
  // spacing is the resting 0.24 even under the mouse, so the hit area stays put when the drawn
  // text widens to 0.28 and hover can't flicker at the edge.
  const ImRect measured = words(Painter{nullptr, painter.fonts}, ImVec2(-10000.0f, -10000.0f), Align{}, text,
                                size, 0.24f, IM_COL32(0, 0, 0, 0), true);
  const ImVec2 hit(measured.GetWidth() + 16.0f, measured.GetHeight() + 14.0f);
  ImGui::SetCursorScreenPos(ImVec2(centre.x - hit.x * 0.5f, centre.y - hit.y * 0.5f));
  // The label is also the ImGui id, so two buttons in one window need different labels.
  const std::string id(label);
  // Comes before the drawing because the colour, spacing and line below depend on its hover state.
  // The padding keeps the area above zero, which ImGui requires, even with no font.
  const bool clicked = ImGui::InvisibleButton(id.c_str(), hit);
  const bool hovered = ImGui::IsItemHovered();

  const ImU32 text_colour = hovered ? colour(kWhite) : colour(primary ? kLight : kMid);
  const ImRect drawn = words(painter, centre, Align{HAlign::Centre, VAlign::Centre}, text, size,
                             hovered ? 0.28f : 0.24f, text_colour, true);
  const ImVec2 from(drawn.Min.x, drawn.Max.y + 6.0f);
  const ImVec2 to(drawn.Max.x, drawn.Max.y + 6.0f);
  if (primary) {
    painter.list->AddLine(from, to,
                          hovered ? colour(kAccent) : IM_COL32(kAccent.r, kAccent.g, kAccent.b, 140), 1.0f);
  } else if (hovered) {
    painter.list->AddLine(from, to, IM_COL32(kLight.r, kLight.g, kLight.b, 178), 1.0f);
  }
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return clicked;
}

// Particles --------------------------------------------------------------------------------------

std::vector<Particle> particles() {
  // The fixed seed gives the same field on each call. The order of the draws below is part of that
  // result, so moving one changes every value after it.
  Xorshift32 rng(kParticleSeed);
  auto u = [&rng] { return static_cast<float>(rng.next()) * kTwoPowMinus32; };
  std::vector<Particle> out;
  out.reserve(kParticleCount);
  for (std::size_t i = 0; i < kParticleCount; ++i) {
    Particle p;
    const float u1 = u();
    // Squaring crowds the depths towards 0, so 0.5 becomes 0.25 and few particles are near, large
    // and fast.
    p.depth = u1 * u1;
    p.x = u();
    p.y = u();
    p.vx = (u() - 0.5f) * 0.0002f;
    // Always negative, from -0.00015 to -0.00055, so particles drift up the panel.
    p.vy = -(0.00015f + u() * 0.0004f);
    // A draw of exactly 1 gives 3, which the remainder turns back to 0 to stay inside the three
    // colours used.
    const int index = kovo_base::sat_cast<int>(u() * 3.0f) % 3;
    p.colour = kParticleColours[static_cast<std::size_t>(index)];
    out.push_back(p);
  }
  return out;
}

// Moves each particle by one step per call, whatever time has passed, and a rate of 0 holds them
// still. Depth scales the step from 0.4 to 1.4, which gives the parallax.
void step_particles(std::span<Particle> particles, float rate) {
  for (auto& p : particles) {
    const float k = (p.depth + 0.4f) * rate;
    p.x += p.vx * k;
    p.y += p.vy * k;
    // The field reaches 0.05 beyond each edge, so the jump of 1.1 happens out of the panel: -0.06
    // becomes 1.04. The lower edge needs no test, as particles only rise.
    if (p.y < -0.05f) p.y += 1.1f;
    if (p.x < -0.05f) {
      p.x += 1.1f;
    } else if (p.x > 1.05f) {
      p.x -= 1.1f;
    }
  }
}

void draw_particles(const Painter& painter, std::span<const Particle> particles, ImRect panel, float t) {
  const float w = panel.GetWidth();
  const float h = panel.GetHeight();
  for (const auto& p : particles) {
    const ImVec2 at(panel.Min.x + p.x * w, panel.Min.y + p.y * h);
    // Swings between 0.3 and 1. The particle's x shifts the phase, so neighbours don't blink
    // together.
    const float twinkle = 0.65f + 0.35f * std::sin(p.x * 40.0f + (p.depth + 0.6f) * t);
    const float radius = p.depth * 2.2f + 0.6f;
    // A faint halo three times as wide goes under the core. It fades out at depth 0, where the
    // core keeps a quarter of the twinkle.
    painter.list->AddCircleFilled(at, radius * 3.0f, colour(p.colour, twinkle * 0.05f * p.depth));
    painter.list->AddCircleFilled(at, radius, colour(p.colour, twinkle * (0.6f * p.depth + 0.25f)));
  }
}

// The backdrop's clock --------------------------------------------------------------------------

float BackdropClock::rate(double now) const {
  // The pace is the lower of a climb since waking and a fall that starts kLivelySeconds after the
  // last stir, held within 0 to 1.
  const double rising = (now - woke_) / kSettleSeconds;
  const double falling = 1.0 - (now - stirred_ - kLivelySeconds) / kSettleSeconds;
  return static_cast<float>(std::clamp(std::min(rising, falling), 0.0, 1.0));
}

void BackdropClock::stir(double now) {
  // From a stop, or on the way to one, the climb starts at the rate it has now.
  if (const float r = rate(now); r < 1.0f) woke_ = now - r * kSettleSeconds;
  stirred_ = now;
}

BackdropClock::Tick BackdropClock::advance(double now) {
  const float r = rate(now);
  // While it runs at full pace its time goes with the input clock, bit for bit.
  if (r < 1.0f) lag_ += (1.0 - r) * std::max(now - last_, 0.0);
  last_ = now;
  return Tick{now - lag_, r};
}

// Screens ----------------------------------------------------------------------------------------

Fade fade(float seconds) {
  // A cubic ease-out over 0.9 seconds. At 0.45 seconds the ease is already 0.875 and the rise is
  // 1.75 of its 14 pixels. Later calls give 1 and 0.
  const float e = std::min(seconds / 0.9f, 1.0f);
  const float rest = 1.0f - e;
  return Fade{1.0f - rest * rest * rest, 14.0f * rest * rest * rest};
}

void draw_backdrop(const Painter& painter, std::span<Particle> parts, ImRect panel,
                   BackdropClock::Tick tick) {
  const float t = static_cast<float>(tick.seconds);
  const ImVec2 c = panel.GetCenter();
  const float w = panel.GetWidth();
  const float h = panel.GetHeight();

  // Follows the slowed clock, so the pulse, between 0.8 and 1, comes to rest together with the
  // particles.
  const float pulse = 0.9f + 0.1f * std::sin(0.5f * t);
  glow(painter, ImVec2(c.x, c.y + 0.32f * h), 0.55f * w, 0.42f * h, 0.22f * pulse, kViolet);
  glow(painter, ImVec2(c.x, c.y + 0.3f * h), 0.22f * w, 0.14f * h, 0.1f * pulse, kAccent);

  // Changes the caller's particles, so a second call in the same frame would double their speed.
  step_particles(parts, tick.rate);
  draw_particles(painter, parts, panel, t);

  words(painter, ImVec2(panel.Min.x + 34.0f, panel.Min.y + 30.0f), Align{}, "ZENTHO MARLO", 15.0f, 0.3f,
        colour(kLight), true);
  words(painter, ImVec2(panel.Min.x + 34.0f, panel.Min.y + 52.0f), Align{}, "BETA", 11.0f, 0.4f,
        colour(kAccent), true);
}

Action draw_middle(const Painter& painter, ImRect panel, Middle middle, bool show_back,
                   std::string_view disc_line, const std::optional<Status>& status, float seconds) {
  const Fade f = fade(seconds);
  const float cx = panel.GetCenter().x;
  // The remaining rise is added to the centre that everything below is placed from, so buttons and
  // their hit areas slide up with the text.
  const float cy = panel.GetCenter().y + f.rise;
  const Align centred{HAlign::Centre, VAlign::Centre};
  Action action = Action::None;

  if (middle == Middle::Locate) {
    words(painter, ImVec2(cx, cy - 92.0f), centred, "Locate your disc", 52.0f, 0.02f, colour(kLight, f.ease),
          true);
    // Built once and kept, as its parts never change and this runs every frame.
    static const std::string choose = "Choose the .iso disc image of your own PlayStation 2 copy (USA, " +
                                      std::string(game_disc::kSerial) + ").";
    words(painter, ImVec2(cx, cy - 34.0f), centred, choose, 16.0f, 0.02f, colour(kMid, f.ease), false);
    words(painter, ImVec2(cx, cy - 10.0f), centred,
          "Nothing from the disc is copied or sent anywhere. You can also drop it here.", 14.0f, 0.02f,
          colour(kDim, f.ease), false);
    if (line_button(painter, ImVec2(cx, cy + 46.0f), "Browse", true)) action = Action::Browse;
    // The test on show_back comes first, so a hidden button is neither drawn nor clickable.
    if (show_back && line_button(painter, ImVec2(cx, cy + 96.0f), "Back", false)) action = Action::Back;
  } else {
    words(painter, ImVec2(cx, cy - 96.0f), centred, "Ready to play", 52.0f, 0.02f, colour(kLight, f.ease),
          true);
    words(painter, ImVec2(cx, cy - 40.0f), centred, disc_line, 15.0f, 0.06f, colour(kMid, f.ease), false);
    // Grows from the middle outwards with the fade, up to 320 pixels wide.
    painter.list->AddLine(ImVec2(cx - 160.0f * f.ease, cy - 14.0f), ImVec2(cx + 160.0f * f.ease, cy - 14.0f),
                          colour(kAccent, 0.5f * f.ease), 1.0f);
    // Any other state on this branch keeps the title and disc line but offers no buttons, so the
    // action stays None.
    if (middle == Middle::Ready) {
      if (line_button(painter, ImVec2(cx, cy + 36.0f), "Play", true)) action = Action::Play;
      if (line_button(painter, ImVec2(cx - 90.0f, cy + 96.0f), "Change disc", false))
        action = Action::ChangeDisc;
      if (line_button(painter, ImVec2(cx + 90.0f, cy + 96.0f), "Quit", false)) action = Action::Quit;
    }
  }
  if (status) {
    // Drawn at full strength from the first frame, without the fade's alpha, so a message can be
    // read at once.
    words(painter, ImVec2(cx, cy + 150.0f), centred, status->text, 14.0f, 0.02f, colour(status->rgb), false);
  }
  return action;
}

void draw_footer(const Painter& painter, ImRect panel) {
  words(painter, ImVec2(panel.GetCenter().x, panel.Max.y - 26.0f), Align{HAlign::Centre, VAlign::Centre},
        "Unofficial fan project. Not affiliated with or endorsed by the original game's makers or its "
        "league. You "
        "need your own disc.",
        11.5f, 0.02f, colour(kDim), false);
  // Right aligned, so a longer version text grows to the left and the margin of 30 pixels holds.
  words(painter, ImVec2(panel.Max.x - 30.0f, panel.Min.y + 30.0f), Align{HAlign::Right, VAlign::Top},
        "v0.1.0", 11.0f, 0.2f, colour(kDim), false);
}

}  // namespace kovo_launcher::look
