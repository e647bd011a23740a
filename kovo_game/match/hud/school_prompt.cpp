/*
 * Times and draws two overlays of a lessons match: a prompt with a goal, a hint and button glyphs,
 * and a full-screen instruction page. `step` alone advances the prompt's fade and the page's
 * countdown; the drawing code only reads that state and appends pieces from back to front. The
 * page number picks the texts and the picture under them: a target marker, the countdown or a
 * mock-up of the match meter. Art or fonts that are absent cost only the parts that need them.
 */
#include "kovo_game/match/hud/school_prompt.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/match/hud/pictures.hpp"
#include "kovo_game/match/hud/school_menu.hpp"

namespace kovo_game::school_prompt {

namespace {

constexpr std::uint32_t kCountTicks = 60;  // the wait, and each count of the countdown
constexpr std::uint32_t kGoTicks = 240;
constexpr std::uint8_t kCountFrom = 3;

constexpr std::size_t kTextFont = 2, kBodyFont = 1, kTitleFont = 6, kCountFont = 10, kZeroFont = 11;
constexpr std::uint32_t kCream = 0xFFD7F4F6;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kHighlight = 0xFF00ACFB;
constexpr std::uint32_t kContinueColour = 0xFFB9A898;
// Two colour words in one value: the high half is 0xFF350601 and the low half 0xFFA2453B.
constexpr std::uint64_t kTitleColours = std::uint64_t{0xFF350601} << 32 | 0xFFA2453B;
constexpr std::uint16_t kGo = 0x5905;        // "overlays.txt" line 5
constexpr std::uint16_t kContinue = 0x5709;  // "common_gm.txt" line 9
constexpr float kBodyWidth = 400.0f;
constexpr float kBodyX = 123.0f, kBodyMiddle = 179.0f;
// Bits 0-1 align horizontally and bits 2-3 vertically, 1 being the middle: kCentred is 5, centred
// both ways, while kCentredTop hangs the text from its y.
constexpr std::uint8_t kLeftMiddle = 1 << 2, kCentred = 1 | 1 << 2, kCentredTop = 1;
constexpr std::size_t kContinueGlyph = 3;
constexpr float kContinueX = 313.0f, kContinueY = 377.5f, kContinueScale = 0.9f;

// The title and body lines of "school.txt" and the title's x of each page.
struct PageTexts {
  std::uint8_t title = 29;
  std::uint8_t body = 67;
  float title_x = 108.0f;
};
PageTexts texts_of(std::uint8_t page) {
  switch (page) {
    case 27:
      return {30, 68, 108};
    case 28:
      return {31, 69, 108};
    case 29:
      return {32, 70, 108};
    case 30:
      return {33, 71, 103};
    default:
      return {};
  }
}

hud::TextStyle style(std::size_t font, std::uint32_t colour, float scale, bool shadow) {
  hud::TextStyle s;
  s.font = font;
  s.colour = hud::bytes(colour);
  s.scale = scale;
  if (shadow) {
    s.shadow = 1;
    s.shadow_dx = s.shadow_dy = 2.0f;
    s.shadow_colour = {0, 0, 0, 255};
  }
  return s;
}

float width_of(const look::Look& look, std::size_t font, std::string_view text) {
  // A font that is not loaded measures 0, so callers can add the result without checking the font
  // first.
  return font < look.fonts.size() ? static_cast<float>(look.fonts[font].measure(text)) : 0.0f;
}

// A frame of the button-glyph sheet with its left edge at x, centred on y; answers its width,
// none when the sheet has no such frame.
std::optional<float> glyph(std::vector<look::Piece>& out, const look::Look& look, std::uint64_t frame,
                           float x, float y, float alpha) {
  // The caller learns from the empty answer that nothing was drawn and can leave the glyph's width
  // out of its line.
  if (!look.buttons || frame >= look.buttons->icons.size()) return std::nullopt;
  const engine::PixelRect& source = look.buttons->icons[static_cast<std::size_t>(frame)];
  const glm::vec2 size = source.max - source.min;
  look::Piece p;
  p.rect = {x, y - size.y / 2.0f, x + size.x, y + size.y / 2.0f};
  p.image = look.buttons->image;
  p.source = source;
  p.tint = engine::Color::srgba(1, 1, 1, alpha);
  out.push_back(std::move(p));
  return size.x;
}

void placed(std::vector<look::Piece>& out, const look::ImageHandle& image, look::Rect rect,
            engine::Color tint, bool flip_x = false, bool flip_y = false) {
  look::Piece p;
  p.rect = rect;
  p.image = image;
  p.tint = tint;
  p.flip_x = flip_x;
  p.flip_y = flip_y;
  out.push_back(std::move(p));
}

// Every rectangle is centred on (304.8, 311.8), so moving the marker means shifting them all. The
// grey discs lie below the small red one, and a single quarter picture, mirrored across both axes,
// makes the ring of four 33.8-unit pieces.
void target_marker(std::vector<look::Piece>& out, const std::array<look::Picture, 3>& marker) {
  const look::ImageHandle& disc = marker[0].image;
  const look::ImageHandle& quarter = marker[1].image;
  const look::ImageHandle& second = marker[2].image;
  const engine::Color red = engine::Color::srgb_u8(255, 0, 0);
  placed(out, disc, {279.8f, 286.8f, 329.8f, 336.8f}, engine::Color::srgb_u8(48, 48, 48, 159));
  placed(out, second, {279.8f, 286.8f, 329.8f, 336.8f}, engine::Color::srgb_u8(97, 108, 140, 200));
  placed(out, disc, {294.65f, 301.65f, 314.95f, 321.95f}, red);
  placed(out, quarter, {271, 278, 304.8f, 311.8f}, red);
  placed(out, quarter, {304.8f, 278, 338.6f, 311.8f}, red, true, false);
  placed(out, quarter, {271, 311.8f, 304.8f, 345.6f}, red, false, true);
  placed(out, quarter, {304.8f, 311.8f, 338.6f, 345.6f}, red, true, true);
}

void countdown(std::vector<look::Piece>& out, hud::Writer& writer, const boards::Gm& gm, const Page& page) {
  const hud::TextStyle s = style(kCountFont, kHighlight, 1.0f, false);
  // Phase 0, the wait, draws nothing.
  if (page.phase == 1) {
    writer.text(out, std::to_string(page.countdown), s, kCentred, 312, 296, 1.0f);
  } else if (page.phase == 2) {
    writer.text(out, gm.text(kGo), s, kCentredTop, 320, 320, 1.0f);
  }
}

// The match HUD's meter as it looks in play, its top at y0, filled by `fill` (0..1).
void meter_mock_up(std::vector<look::Piece>& out, hud::Writer& writer, const look::ImageHandle& hud,
                   const std::optional<look::Picture>& badge, float y0, float fill, bool points) {
  using hud::data::Part;
  // Shortens the HUD cutter's call: image, part height and full opacity are fixed. Drawn width and
  // source width remain separate, so a bar can be cut short instead of squeezed.
  const auto sprite = [&](const Part& part, float x, float y, bool flip_x, bool flip_y, float width,
                          float source_width, std::uint8_t align = 0) {
    hud::sprite(out, hud, part, {x, y, align}, flip_x, flip_y, width, part.height, source_width, 1.0f);
  };
  sprite(hud::data::kEmblem, 185, y0 + 38, true, false, 45, 47);
  sprite(hud::data::kPanel, 227, y0 + 38, true, false, 174, 174);
  // Both widths shrink together: a fill of 0.25 draws 41.75 units from 42 texel columns. At fill 0
  // both are 0 and `hud::sprite` appends nothing, which leaves the meter empty.
  sprite(hud::data::kMeterGain, 228, y0 + 42, false, false, fill * 167.0f, fill * 168.0f);
  sprite(hud::data::kScoreBox, 399, y0 + 37, true, false, 47, 48);
  // The same rectangle as the lower layer of turbo row 0; the 84 x 10 part further down is cut
  // from that row's upper rows, 38 to 49.
  sprite(Part{84, 12, 114, 112, 198, 124}, 228, y0 + 56, false, false, 84, 84);
  sprite(hud::data::kPlate, 227, y0 + 54, false, true, 92, 92);
  if (badge)
    placed(out, badge->image, {187, y0 + 41, 187 + badge->size.x, y0 + 41 + badge->size.y},
           engine::Color::white());
  sprite(hud::data::kPlateIcon, 303, y0 + 55, true, false, 20, 18);
  sprite(Part{84, 10, 124, 38, 208, 49}, 228, y0 + 56, false, false, 84, 84);
  sprite(hud::data::kLabel, 310, y0 + 40, false, false, 113, 113, kCentred);
  writer.text(out, "0", style(kZeroFont, kCream, 1.0f, false), kCentred, 417, y0 + 53, 1.0f);
  if (points) {
    // These two texts stand at fixed heights and do not follow `y0`, so they match only the height
    // used for page 29.
    writer.text(out, "100,500", style(kBodyFont, kHighlight, 1.0f, true), 0, 226, 305, 1.0f);
    writer.text(out, "1,000", style(kCountFont, kHighlight, 0.86f, true), 0, 380, 329.5f, 1.0f);
  }
}

void continue_line(std::vector<look::Piece>& out, hud::Writer& writer, const look::Look& look,
                   const boards::Gm& gm) {
  // Dereferences `look.buttons` unchecked; `page_pieces` calls this only when the sheet is there.
  const auto& frames = look.buttons->icons;
  const bool has_frame = frames.size() > kContinueGlyph;
  const engine::PixelRect frame = has_frame ? frames[kContinueGlyph] : engine::PixelRect{};
  const glm::vec2 size = has_frame ? frame.max - frame.min : glm::vec2{0.0f};
  const std::string text = gm.text(kContinue);
  const float tw = width_of(look, kBodyFont, text) * kContinueScale;
  // Centres glyph, 6-unit gap and text as one block. A glyph 20 wide and a text 90 wide make 116,
  // so the block starts at 313 - 58 = 255, the text at 281, and it ends at 371.
  const float left = kContinueX - (size.x + 6.0f + tw) / 2.0f;
  look::Piece p;
  p.rect = {left, kContinueY - size.y / 2.0f, left + size.x, kContinueY + size.y / 2.0f};
  p.image = look.buttons->image;
  p.source = frame;
  out.push_back(std::move(p));
  writer.text(out, text, style(kBodyFont, kContinueColour, kContinueScale, false), kLeftMiddle,
              left + size.x + 6.0f, kContinueY, 1.0f);
}

}  // namespace

std::optional<std::uint64_t> button_glyph(std::uint64_t selector) {
  // A selector past the end of the table means no glyph.
  if (selector >= kButtonGlyphs.size()) return std::nullopt;
  return kButtonGlyphs[selector];
}

void step(Prompt& prompt, Page& page) {
  // The cast wraps at 256, so the fade drops by 4 a step, jumps from 0 to 252 and repeats every 64
  // steps. It comes before the page test so that it runs with no page shown.
  if (prompt.shown) prompt.fade = static_cast<std::uint8_t>(prompt.fade - 4);
  if (!page.shown) return;
  // The test is for equality, so `ticks` must not be set above 60 in phase 0 or 1, or the change
  // would be missed. The increment at the end also runs after a change, so a new phase begins at
  // tick 1.
  if (page.phase == 0 && page.ticks == kCountTicks) {
    page.phase = 1;
    page.countdown = kCountFrom;
    page.ticks = 0;
  } else if (page.phase == 1 && page.ticks == kCountTicks) {
    // The numbers 3, 2 and 1 last 60 steps each; when 1 has had its time the go text follows
    // instead of a 0.
    if (page.countdown <= 1) {
      page.phase = 2;
    } else {
      --page.countdown;
    }
    // Restarts the clock for the next number as well as for the go phase.
    page.ticks = 0;
  } else if (page.phase == 2 && page.ticks > kGoTicks) {
    // The go text stays for 241 steps because the test is "greater than". Then the wait starts
    // again, making a cycle of 60 + 180 + 241 = 481 steps.
    page.phase = 0;
    page.ticks = 0;
  }
  ++page.ticks;
}

void Prompt::draw(hud::Writer& writer, std::vector<look::Piece>& pieces, const boards::Gm* gm) const {
  if (!shown) return;
  const float o = static_cast<float>(fade) / 255.0f;
  const hud::TextStyle s = style(kTextFont, kCream, 1.0f, true);
  const auto text = [gm](std::uint16_t id) {
    // Without the game texts each line is empty, but the button glyphs are still drawn.
    return gm != nullptr ? look::unescape(gm->text(id)) : std::string();
  };
  const bool three_fonts = writer.look.fonts.size() >= 3;
  if (goal_shown) writer.text(pieces, text(goal_line), s, kLeftMiddle, 56, 334, o);
  const std::string hint = text(hint_line);
  const float x2 = second_button ? 56.0f : 51.0f;
  writer.text(pieces, hint, s, kLeftMiddle, x2, 360, o);
  // The -5 and +5 cancel, so the glyph starts right at the hint's end: a hint 100 wide at 51 puts
  // it at 151. With fewer than three fonts the hint cannot be measured and a fixed 5 units is
  // used.
  float g = three_fonts ? x2 + (width_of(writer.look, kTextFont, hint) - 5.0f) + 5.0f : x2 + 5.0f;
  // A glyph 24 wide moves the "+" on by 29; one that could not be drawn still adds the 5-unit gap.
  if (button) g += glyph(pieces, writer.look, *button, g, 360, o).value_or(0.0f) + 5.0f;
  if (second_button) {
    writer.text(pieces, "+", s, kLeftMiddle, g, 360, o);
    const float after = three_fonts ? g + (width_of(writer.look, kTextFont, "+") - 5.0f) + 7.0f : g + 7.0f;
    (void)glyph(pieces, writer.look, *second_button, after, 360, o);
  }
}

// Unlike the menu's `wrap`, this one splits at single spaces only and takes no scale, so the text
// must be drawn at scale 1. Two spaces in a row give an empty word and both are kept. A first word
// wider than `width` stays whole on its line.
std::string wrap(const kovo_assets::font::Font& font, std::string_view text, float width) {
  const std::string broken = look::unescape(text);
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(broken.find('\n', start), broken.size());
    const std::string_view line = std::string_view(broken).substr(start, end - start);
    // Only the first line starts at 0, so this restores each line feed of the text, including
    // those around blank lines.
    if (start != 0) out += '\n';
    std::string current;
    bool first = true;
    std::size_t from = 0;
    while (true) {
      const std::size_t space = std::min(line.find(' ', from), line.size());
      const std::string_view word = line.substr(from, space - from);
      if (first) {
        current.assign(word);
        first = false;
      } else {
        std::string candidate = current + " ";
        candidate += word;
        if (static_cast<float>(font.measure(candidate)) > width) {
          out += current;
          out += '\n';
          current.assign(word);
        } else {
          current = std::move(candidate);
        }
      }
      if (space >= line.size()) break;
      from = space + 1;
    }
    out += current;
    if (end >= broken.size()) break;
    start = end + 1;
  }
  return out;
}

std::vector<look::Piece> page_pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                     engine::Assets<engine::Image>& images, boards::Panels& panels,
                                     const Page& page, const PageArt& art) {
  std::vector<look::Piece> out;
  if (!page.shown) return out;
  hud::Writer writer{labels, look, images};
  const PageTexts texts = texts_of(page.page);
  const bool two_fonts = look.fonts.size() >= 2;

  // The nearly opaque black cover has to come first, as it is meant to dim the match and not the
  // page.
  placed(out, gm.white, {0, 0, 640, 480}, engine::Color::srgba(0, 0, 0, 0.92926f));
  out.push_back(panels.get_inked({82.5f, 77.5f, 475, 325}, 255, school_menu::kInk, gm, images));
  look::title(out, writer, kTitleFont, gm.text(school_menu::school_text(texts.title)), texts.title_x, 33,
              kTitleColours, 0);

  const std::string body = gm.text(school_menu::school_text(texts.body));
  const hud::TextStyle body_style = style(kBodyFont, kWhite, 1.0f, true);
  if (two_fonts) {
    const kovo_assets::font::Font& font = look.fonts[kBodyFont];
    const std::string wrapped = wrap(font, body, kBodyWidth);
    const auto lines = static_cast<float>(std::count(wrapped.begin(), wrapped.end(), '\n') + 1);
    // The last line adds only its text height, not a full line step: 3 lines with a step of 20 and
    // a height of 16 make 56, so the block starts at 179 - 28 = 151.
    const float h =
        static_cast<float>(font.line_height) * (lines - 1.0f) + static_cast<float>(font.text_height);
    writer.text(out, wrapped, body_style, 0, kBodyX, kBodyMiddle - h / 2.0f, 1.0f);
  } else {
    // Without the body font nothing can be measured, so the text goes in unwrapped with its top at
    // the middle line.
    writer.text(out, body, body_style, 0, kBodyX, kBodyMiddle, 1.0f);
  }

  if (page.page == 27) {
    if (art.marker) target_marker(out, *art.marker);
  } else if (page.page == 28) {
    countdown(out, writer, gm, page);
  } else if (art.hud) {
    // Page 30 shows a full meter, page 29 a quarter with sample points, and the rest an empty one.
    // Page 26 sets it 9 units lower.
    const float fill = page.page == 30 ? 1.0f : page.page == 29 ? 0.25f : 0.0f;
    meter_mock_up(out, writer, *art.hud, art.badge, page.page == 26 ? 244.0f : 235.0f, fill, page.page == 29);
  }

  // Both conditions are needed: the line measures text in font 1 and reads the button sheet
  // directly.
  if (two_fonts && look.buttons) continue_line(out, writer, look, gm);
  return out;
}

}  // namespace kovo_game::school_prompt
