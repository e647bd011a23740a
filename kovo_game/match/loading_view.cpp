/*
 * Turns the state of the loading screen into a list of look::Piece on a 640 x 480 plane,
 * background first. `pieces` is the entry point and picks the page by stage: the loading picture
 * with its spinner and texts before stage 2, the controller page at 2, the school page at 3.
 * next_stage decides which page a press leads to. Texts come from the look's text files with
 * built-in defaults, while many places come from layout elements, and a piece whose element has no
 * position is usually left out. No state is kept here; the elapsed time is passed in.
 */
#include "kovo_game/match/loading_view.hpp"

#include <cmath>
#include <numbers>

#include "base/text.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/look/writer.hpp"
#include "kovo_game/pages/baller/edit_moves.hpp"

namespace kovo_game::loading_view {

namespace {

constexpr float kSpinnerX = 110.0f;
constexpr float kSpinnerY = 334.0f;
constexpr double kSpinnerFrameMs = 52.0;
// 19 frames of 52 ms make one turn in 988 ms.
constexpr std::uint64_t kSpinnerTurn = 19;
// One more dot lights every 2.2 s, so the twelfth lights after 24.2 s unless the load ends sooner.
constexpr double kDotMs = 2200.0;
constexpr std::uint32_t kDots = 12;

// Replaces both a real newline and the two characters backslash and n, which the text files may
// hold, with `with`. "Head\\nCoach" with a space gives "Head Coach". A backslash at the very end
// is kept, because the length test stops the look-ahead there.
std::string line_breaks(std::string_view text, std::string_view with) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += with;
      ++i;
    } else if (text[i] == '\n') {
      out += with;
    } else {
      out += text[i];
    }
  }
  return out;
}

hud::TextStyle heading_style() {
  hud::TextStyle s;
  s.font = 6;
  s.colour = hud::bytes(0xFFD7F4F6u);
  s.outline = 1;
  s.outline_colour = hud::bytes(0xFF350602u);
  s.outline_dx = 2.5f;
  s.outline_dy = 2.5f;
  s.shadow = 1;
  s.shadow_colour = hud::bytes(0xFF350602u);
  s.shadow_dx = 2.5f;
  s.shadow_dy = 2.5f;
  return s;
}

hud::TextStyle caption_style() {
  hud::TextStyle s;
  s.font = 5;
  s.colour = hud::bytes(0xFF3FD0FFu);
  s.outline = 1;
  s.outline_colour = hud::bytes(0xFF540901u);
  s.outline_dx = 3.5f;
  s.outline_dy = 3.5f;
  s.scale = 0.9f;
  return s;
}

hud::TextStyle plain_style(std::uint64_t font, float scale = 1.0f) {
  hud::TextStyle s;
  s.font = font;
  s.colour = hud::bytes(0xFFC0E2E1u);
  s.scale = scale;
  return s;
}

// The first element of the loading screen's layout with that id and a kind other than 0.
const kovo_assets::font::Element* element(const look::Look& look, std::int32_t id) {
  // Only the first layout of the class is searched; if it lacks the element, later layouts of the
  // same class are not tried. The pointer returned points into look.layouts and holds only while
  // those stay unchanged.
  for (const auto& layout : look.layouts) {
    if (layout.class_ != kLayoutClass) continue;
    for (const auto& e : layout.elements)
      if (e.id == id && e.kind != 0) return &e;
    return nullptr;
  }
  return nullptr;
}

// None means either that the element is missing or that it has no position; callers treat both
// alike and draw nothing.
std::optional<kovo_assets::font::Position> position_of(const look::Look& look, std::int32_t id) {
  const auto* e = element(look, id);
  return e != nullptr ? e->position() : std::nullopt;
}

// The picture is stretched to the whole plane whatever its pixel size, so a high-resolution one
// covers the same area.
look::Piece whole_plane(const engine::Handle<engine::Image>& image) {
  look::Piece p;
  p.rect = look::Rect{0.0f, 0.0f, 640.0f, 480.0f};
  p.image = image;
  p.group = 2;
  return p;
}

look::Piece at_own_size(const look::Picture& picture, float x, float y) {
  look::Piece p;
  p.rect = look::Rect{x, y, x + picture.size.x, y + picture.size.y};
  p.image = picture.image;
  p.group = 2;
  return p;
}

void spinner_and_dial(std::vector<look::Piece>& pieces, const LoadingArt& art, double elapsed,
                      std::uint8_t stage) {
  // Elapsed time is in milliseconds. A negative value is raised to 0 before the conversion to an
  // unsigned frame number, which would be undefined for it.
  const double ms = std::max(elapsed, 0.0);
  // At 1000 ms this is floor(19.23) = 19, which wraps to frame 0.
  const auto frame = static_cast<std::uint64_t>(std::floor(ms / kSpinnerFrameMs)) % kSpinnerTurn;
  if (frame < art.sheet3.size()) pieces.push_back(at_own_size(art.sheet3[frame], kSpinnerX, kSpinnerY));
  // Once loaded, every dot is lit whatever the time. Before that, 0 ms lights one dot and 5000 ms
  // lights floor(2.27) + 1 = 3. The minimum is taken as a double, so a very long wait cannot
  // overflow the cast.
  const std::uint32_t reached =
      stage == 1 ? kDots : static_cast<std::uint32_t>(std::min<double>(kDots, std::floor(ms / kDotMs) + 1.0));
  for (std::uint32_t i = 0; i < kDots; ++i) {
    // Dot 0 is at the top of the circle, at (127.5, 305), and the rest follow clockwise; dot 3 is
    // at (172.5, 350). These are the top left corners of the dots, not their centres.
    const double a = 2.0 * std::numbers::pi * i / kDots;
    const float x = 127.5f + 45.0f * static_cast<float>(std::sin(a));
    const float y = 350.0f - 45.0f * static_cast<float>(std::cos(a));
    pieces.push_back(at_own_size(i < reached ? art.common0_t1_f5 : art.common0_t1_f6, x, y));
  }
}

// Frame 3 of the button sheet (the confirming button) at its own size, centred on (x, y); nothing
// without the sheet or that frame.
void button_frame(std::vector<look::Piece>& pieces, const look::Look& look, float x, float y) {
  // Icon 3 is read below, so at least four icons are needed.
  if (!look.buttons || look.buttons->icons.size() < 4) return;
  const engine::PixelRect& r = look.buttons->icons[3];
  const float w = r.max.x - r.min.x;
  const float h = r.max.y - r.min.y;
  look::Piece p;
  p.image = look.buttons->image;
  p.source = r;
  p.rect = look::Rect{x - w / 2.0f, y - h / 2.0f, x + w / 2.0f, y + h / 2.0f};
  p.group = 2;
  pieces.push_back(p);
}

// The pair pictures' titles and bodies in "whatsnew.txt", by slot.
constexpr std::array<std::size_t, 8> kFeatureTitle = {5, 8, 9, 10, 6, 7, 12, 11};

void feature_texts(std::vector<look::Piece>& pieces, hud::Writer& writer, const LoadingScreen& screen) {
  // kFeatureTitle has eight entries, so a larger slot is held at 7 to keep the index in range.
  const std::uint8_t s = std::min<std::uint8_t>(screen.slot, 7);
  const std::string title = writer.look.text("whatsnew.txt", kFeatureTitle[s]).value_or("");
  writer.text(pieces, title, heading_style(), 5, 321.0f, 63.0f, 1.0f);
  const auto line = [&](std::size_t n) { return writer.look.text("whatsnew.txt", n).value_or(""); };
  // The pick-up pictures show a button combination, starting at x 335, and what it does after it.
  const auto combo = [&](std::uint32_t bits, float y) {
    const float w = edit_moves::combo_width(writer.look, bits);
    edit_moves::combo(pieces, writer.look, writer.labels, writer.images, bits, 335.0f + w, y, 1.0f);
    return w;
  };
  constexpr std::uint8_t kLeftMiddle = 4;
  if (s == 0) {
    writer.text(pieces, line(18), plain_style(3, 0.8f), kLeftMiddle, 335.0f, 365.0f, 1.0f);
    // The combination is as wide as its buttons, so its text is placed from the returned width:
    // 340 + w leaves a gap of 5 after the last button.
    const float w = combo(0x14000, 390.0f);
    writer.text(pieces, line(17), plain_style(3, 0.8f), kLeftMiddle, 340.0f + w, 390.0f, 1.0f);
  } else if (s <= 3) {
    // Slots 2 and 3 share one combination and differ in the text after it; slot 1 has its own
    // combination but the same text as slot 2.
    const float w = combo(s == 1 ? 0x800 : 0x14000, 370.0f);
    writer.text(pieces, line(s == 3 ? 22 : 17), plain_style(3), kLeftMiddle, 340.0f + w, 370.0f, 1.0f);
  }
  if (s >= 4) {
    const std::size_t line = s == 4 ? 15 : s == 6 ? 14 : 13;
    const std::string body = line_breaks(writer.look.text("whatsnew.txt", line).value_or(""), "\n");
    writer.text(pieces, body, plain_style(2), 4, s == 6 ? 325.0f : 335.0f, 385.0f, 1.0f);
  }
}

// Property 13 holds the element's font number. It is not checked against look.fonts here, so a
// caller that indexes the fonts with it must check first.
std::uint64_t font_of(const kovo_assets::font::Element& e, std::uint64_t fallback) {
  const auto it = e.props.find(13);
  return it != e.props.end() ? it->second : fallback;
}

// The confirming button centred on (490, 431) and "Continue" beside it, at the foot of the
// controller and school pages.
void continue_prompt(std::vector<look::Piece>& pieces, hud::Writer& writer) {
  button_frame(pieces, writer.look, 490.0f, 431.0f);
  look::place(pieces, writer.labels, writer.look, writer.images, 1,
              writer.look.text_or("load.txt", 1, "Continue"), 503.0f, 420.0f, 0xFFBBDCDCu, 0);
}

// The controller page: the side's heading between two ornaments, the pad picture, the chart of
// the side's buttons and the match's two caption lines.
void controller_page(std::vector<look::Piece>& pieces, hud::Writer& writer, const LoadingScreen& screen) {
  const look::Look& look = writer.look;
  constexpr float kHeadingX = 189.0f;
  constexpr float kHeadingY = 136.0f;
  const std::string heading = look.text_or("contconfig.txt", screen.defence ? 13 : 12, "Offense");
  look::place(pieces, writer.labels, look, writer.images, 2, heading, kHeadingX, kHeadingY, 0xFF00ACFBu, 5);
  // fonts[2] is the font the heading is drawn in, and its measured width places the ornaments.
  // Their centres lie 15 beyond the ends of the text: a heading 100 wide puts them at x 124 and
  // 254. Without that font or the caps picture, only the heading appears.
  if (look.fonts.size() >= 3 && look.caps) {
    const float t = static_cast<float>(look.fonts[2].measure(heading));
    const look::Picture ornament{look.caps->images[0], look.caps->size};
    const glm::vec2 half = ornament.size / 2.0f;
    for (const float x : {kHeadingX - t / 2.0f - 15.0f, kHeadingX + t / 2.0f + 15.0f})
      pieces.push_back(at_own_size(ornament, x - half.x, kHeadingY - half.y));
  }
  // The button sheet's picture is the pad drawing.
  if (look.buttons) {
    // No source rectangle is set, unlike in button_frame, so the picture is used whole rather than
    // one icon of it.
    look::Piece pad;
    pad.rect = look::Rect{68.0f, 121.0f, 324.0f, 419.0f};
    pad.image = look.buttons->image;
    pad.group = 2;
    pieces.push_back(pad);
  }
  pause::controller_rows(pieces, look, writer.labels, writer.images, screen.layout, screen.defence, 70.0f,
                         90.0f);
  constexpr std::uint32_t kLineColour = 0xFF3FD0FFu;
  constexpr std::uint8_t kLeftMiddle = 4;
  // Each caption depends on its own layout element, so one can be missing while the other is still
  // drawn.
  if (const auto at = position_of(look, 11))
    look::place(pieces, writer.labels, look, writer.images, 3, screen.mode_text, at->x, at->y, kLineColour,
                kLeftMiddle);
  if (const auto at = position_of(look, 15))
    look::place(pieces, writer.labels, look, writer.images, 2, screen.second_text, at->x, at->y, kLineColour,
                kLeftMiddle);
  continue_prompt(pieces, writer);
}

// The school introduction: the welcome label (element 21), the programme line (element 23), the
// instructor (element 20) and the prompt.
void school_texts(std::vector<look::Piece>& pieces, hud::Writer& writer) {
  const look::Look& look = writer.look;
  if (const auto* e = element(look, 21); e != nullptr && e->position()) {
    const std::uint64_t font = font_of(*e, 6);
    // The font's height is read next, so an unknown font number skips the label instead of reading
    // past the list.
    if (font < look.fonts.size()) {
      const look::Shadow outline{e->colour(23).value_or(0xFF350704u), e->colour(24).value_or(0xFF9E493Eu)};
      // The element gives the vertical middle, while the label is placed by its top: a position of
      // 100 with a text height of 40 gives 80.
      const float y = e->position()->y - static_cast<float>(look.fonts[font].text_height) / 2.0f;
      if (auto p = writer.labels.text(look, writer.images, font, look.text_or("load.txt", 9, "Welcome"),
                                      e->position()->x, y, e->colour().value_or(0xFFD7F4F6u), outline, 1))
        pieces.push_back(std::move(*p));
    }
  }
  if (const auto* e = element(look, 23); e != nullptr && e->position()) {
    hud::TextStyle s;
    s.font = font_of(*e, 3);
    s.colour = hud::bytes(e->colour().value_or(0xFFD7F4F6u));
    const std::string text = line_breaks(look.text_or("load.txt", 10, "Kovo School\\n Featuring"), "\n");
    writer.text(pieces, text, s, e->align, e->position()->x, e->position()->y, 1.0f);
  }
  if (const auto* e = element(look, 20); e != nullptr && e->position()) {
    hud::TextStyle s;
    s.font = font_of(*e, 6);
    s.colour = hud::bytes(0xFF3FD0FFu);
    s.outline = 1;
    s.outline_colour = hud::bytes(0xFF350704u);
    s.outline_dx = 3.5f;
    s.outline_dy = 3.5f;
    writer.text(pieces, instructor_name(look), s, e->align, e->position()->x, e->position()->y, 1.0f);
  }
  continue_prompt(pieces, writer);
}

// The tip card's text box: element 27's font, width, place and colour, each with its default.
void tip_text(std::vector<look::Piece>& pieces, hud::Writer& writer, const LoadingScreen& screen) {
  const look::Look& look = writer.look;
  const auto* e = element(look, 27);
  hud::TextStyle s;
  s.font = e != nullptr ? font_of(*e, 3) : 3;
  s.colour = hud::bytes(e != nullptr ? e->colour(40).value_or(0xFF13B8FDu) : 0xFF13B8FDu);
  const auto size = e != nullptr ? e->size() : std::nullopt;
  const auto at = e != nullptr ? e->position() : std::nullopt;
  const std::int32_t width = size ? size->width : 505;
  const float x = at ? at->x : 318.0f;
  const float y = at ? at->y : 198.0f;
  // The font is indexed when the text is wrapped below, so this check must come first.
  if (s.font >= look.fonts.size()) return;
  const auto line = look.text("kovotips.txt", std::size_t{screen.tip_card} + 1);
  if (!line) return;
  // Trailing white space goes; leading white space stays.
  const std::string_view kept = kovo_base::trim(*line);
  // The trimmed view points into *line, so its end there gives the length to keep from the start:
  // "  Pass.  " is cut to 7 characters, "  Pass.". An all-blank line is handled apart, because an
  // empty view need not point into the line.
  const std::string_view text =
      kept.empty() ? std::string_view{}
                   : std::string_view(*line).substr(0, kept.data() + kept.size() - line->data());
  std::string joined;
  for (const std::string& l : look::wrap(look.fonts[s.font], text, width)) {
    // A break is added only once there is text, so empty lines at the start leave no gap.
    if (!joined.empty()) joined += '\n';
    joined += l;
  }
  writer.text(pieces, joined, s, 5, x, y, 1.0f);
}

}  // namespace

// A tip takes precedence over a feature text when both flags are set; with neither, nothing is
// added.
void tip_pieces(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
                engine::Assets<engine::Image>& images, const LoadingScreen& screen) {
  hud::Writer writer{labels, look, images};
  if (screen.tip) {
    writer.text(pieces, look.text_or("load.txt", 2, "Kovo Tips"), heading_style(), 5, 321.0f, 73.0f, 1.0f);
    tip_text(pieces, writer, screen);
  } else if (screen.pair) {
    feature_texts(pieces, writer, screen);
  }
}

std::string mode_line(const look::Look& look, const story::Running& running, std::uint8_t game_mode) {
  constexpr std::string_view kFile = "setchallenge.txt";
  // The story context decides first and game_mode is then ignored. A context that is neither a
  // career event nor a league game is taken for a lesson.
  if (running.context) {
    if (std::holds_alternative<story::CareerEvent>(*running.context))
      return look.text_or(kFile, 59, "Game Mode : Ru D Uverid");
    if (std::holds_alternative<story::LeagueGame>(*running.context))
      return look.text_or(kFile, 58, "Game Mode : League Challenge");
    return look.text_or(kFile, 55, "Game Mode : Kovo School");
  }
  if (game_mode >= 1 && game_mode <= 7)
    return look.text_or(kFile, 1, "Game Mode") + " : " + look.text_or(kFile, game_mode + 6u, "Pick Up");
  return look.text_or(kFile, 57, "Game Mode : Pick Up");
}

std::string difficulty_line(const look::Look& look, std::uint8_t difficulty) {
  const auto line = static_cast<std::uint8_t>(difficulty + 21);  // the console adds in 8 bits
  return look.text_or("load.txt", 11, "Difficulty Level") + " : " +
         look.text_or("options.txt", line, "Got Game (Basic)");
}

std::string instructor_line(const look::Look& look) {
  if (auto line = look.text("setchallenge.txt", 56)) return *line;
  // The name may be stored on two lines, so its break becomes a space to fit one caption. The
  // trimmed view refers to a temporary and must be copied into a string within this same
  // statement.
  if (auto name = look.text("load.txt", 7))
    return "Instructor : " + std::string(kovo_base::trim(line_breaks(*name, " ")));
  return "Instructor : Head Coach";
}

// Reads the same name as instructor_line but keeps the break, since the school page has room for
// two lines.
std::string instructor_name(const look::Look& look) {
  return line_breaks(look.text_or("load.txt", 7, "Head\\nCoach"), "\n");
}

// An empty result means that no page is left. A lesson with help on goes from stage 1 to the
// offence page, the defence page, the school page and then none. help_on matters only at stage 1;
// once the controller pages are open, both are shown.
std::optional<NextStage> next_stage(const LoadingScreen& screen, bool help_on) {
  switch (screen.stage) {
    case 1:
      if (help_on) return NextStage{2, false};
      if (screen.school) return NextStage{3, false};
      return std::nullopt;
    case 2:
      if (!screen.defence) return NextStage{2, true};
      if (screen.school) return NextStage{3, true};
      return std::nullopt;
    case 3:
      return std::nullopt;
    default:
      // The current stage is returned rather than nothing, because nothing would end the screen
      // before the load is done.
      return NextStage{screen.stage, screen.defence};  // still loading: the press does nothing
  }
}

std::optional<engine::Handle<engine::Image>> art_picture(
    const std::vector<engine::Handle<engine::Image>>& cards, std::uint8_t stage) {
  if (cards.empty()) return std::nullopt;
  const std::size_t wanted = stage == 3 ? 30 : 34;
  // A list too short for the wanted entry falls back to its first picture; only an empty list
  // gives none.
  return wanted < cards.size() ? cards[wanted] : cards.front();
}

void pieces(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
            engine::Assets<engine::Image>& images, const LoadingArt* art,
            const std::optional<engine::Handle<engine::Image>>& art_picture, double elapsed,
            const LoadingScreen& screen) {
  hud::Writer writer{labels, look, images};
  if (screen.stage == 2) {
    if (art_picture) pieces.push_back(whole_plane(*art_picture));
    controller_page(pieces, writer, screen);
    return;
  }
  // Stages 2 and 3 return early, so the spinner, tip and loading caption belong to the stages
  // before them.
  if (screen.stage == 3) {
    if (art_picture) pieces.push_back(whole_plane(*art_picture));
    school_texts(pieces, writer);
    return;
  }
  if (screen.picture) pieces.push_back(whole_plane(*screen.picture));
  // Until the art is available the screen is drawn without its spinner and dial.
  if (art != nullptr) spinner_and_dial(pieces, *art, elapsed, screen.stage);
  tip_pieces(pieces, look, labels, images, screen);
  if (const auto at = position_of(look, 25)) {
    // The demo caption has a fixed place, yet it still appears only when element 25 has a
    // position.
    if (screen.demo) {
      writer.text(pieces, look.text_or("load.txt", 6, "Loading Demo"), caption_style(), 5, 292.0f, 375.0f,
                  1.0f);
    } else {
      writer.text(pieces, look.text_or("load.txt", 0, "Loading"), caption_style(), 5, at->x, at->y, 1.0f);
    }
  }
  // Stage 1 keeps the loading picture and adds the prompt for a press. Button and label each
  // follow their own element, 0 and 1.
  if (screen.stage == 1) {
    if (const auto at = position_of(look, 0)) button_frame(pieces, look, at->x, at->y);
    if (const auto at = position_of(look, 1))
      look::place(pieces, labels, look, images, 2, look.text_or("load.txt", 1, "Continue"), at->x, at->y,
                  0xFFFFFFFFu, 0);
  }
}

}  // namespace kovo_game::loading_view
