/*
 * Builds an event's intro page as a list of pieces. pieces() finds the event's row, picks the
 * layout by its kind and wraps both in a Page, whose methods look up an element by id and append
 * to the one output list. Calls to Page therefore run in drawing order, the picture first and the
 * body last. The title must be placed before the bullets, which are set out from its box. An
 * element that is missing, of another kind or without a position drops its own part and leaves the
 * rest of the page standing.
 */
#include "kovo_game/pages/career/event_intro.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "base/text.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_sim/career/story.hpp"

#include <fmt/format.h>

namespace kovo_game::event_intro {

namespace {

namespace career = kovo_sim::career::story;
using kovo_assets::font::Element;

constexpr std::uint32_t kTitle = 0, kBody = 1, kPicture = 2, kProgress = 3, kCourtLine = 4, kExtra = 5;
constexpr std::uint16_t kFontProperty = 13, kBodyColourProperty = 40;
constexpr std::size_t kDefaultFont = 1;
constexpr std::uint32_t kTextColour = 0xFFD7F4F6;
constexpr std::uint32_t kBodyColour = 0xFFB9A898;
constexpr std::int32_t kBodyWidth = 250;
constexpr glm::vec2 kPictureHalf{124.0f, 87.0f};  // the 248 x 174 court picture
constexpr float kBulletGap = 20.0f;
// Event 10 belongs to both sides of this limit: progress_line still counts it with numbers (`<=`),
// while pieces() already gives it the extra line (`>=`). Changing one comparison without the other
// moves only one of the two.
constexpr std::size_t kFirstChallenge = 10, kLastEvent = 16;
constexpr std::uint16_t kExtraLines = 0x1510;

struct KindTexts {
  std::uint16_t progress;
  std::uint16_t body;
  std::uint16_t not_won, won;  // events 11..16 of the tournament and challenge kinds
  std::string_view not_won_text, won_text;
};
constexpr std::array<KindTexts, 3> kKinds{{
    {0x1301, 0x1302, 0, 0, "", ""},
    {0x1401, 0x1404, 0x1402, 0x1403, "You have not completed this tournament.",
     "You have completed this tournament."},
    {0x1504, 0x1505, 0x1503, 0x1502, "You have not completed this Kovo Challenge.",
     "You have completed this Kovo Challenge."},
}};
// Stands in when the look has no such text. With 3, 5 and a court "X" it becomes "Progress: 3/5 at
// X".
constexpr std::string_view kProgressText = "Progress: %1d/%2d at %3S";

// The box a placed text takes.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
  [[nodiscard]] float middle() const { return (top + bottom) / 2; }
};

bool drawn_kind(const Element& e) { return e.kind == 3 || e.kind == 4 || e.kind == 11; }

// The number comes straight from the layout and is not checked here, so place and body compare it
// with the look's font count before they index.
std::size_t font_of(const Element& e) {
  const auto p = e.props.find(kFontProperty);
  return p == e.props.end() ? kDefaultFont : p->second;
}

// Holds references only, so it must not outlive the call to pieces() that makes it; `out` is the
// very list that pieces() returns.
struct Page {
  const look::Look& look;
  look::Labels& labels;
  engine::Assets<engine::Image>& images;
  const kovo_assets::font::Layout& layout;
  std::vector<look::Piece>& out;

  // The element of `id` when it is drawn into and has a position.
  std::optional<std::pair<const Element*, glm::vec2>> spot(std::uint32_t id) const {
    const Element* e = look::element(layout.elements, id);
    if (e == nullptr || !drawn_kind(*e)) return std::nullopt;
    const auto at = look::position(*e);
    if (!at) return std::nullopt;
    return std::pair{e, *at};
  }

  // The text in the element, aligned by its alignment byte; its box when it was placed.
  std::optional<Box> place(std::uint32_t id, std::string_view text) {
    const auto s = spot(id);
    if (!s) return std::nullopt;
    const auto& [e, at] = *s;
    const std::size_t font = font_of(*e);
    if (font >= look.fonts.size()) return std::nullopt;
    const auto w = static_cast<float>(look.fonts[font].measure(text));
    const auto h = static_cast<float>(look.fonts[font].text_height);
    // Bits 0 and 1 align across, bits 2 and 3 down; 0 starts at the point, 1 centres on it, 2 ends
    // at it. An align of 5 centres both ways: a text 40 wide at x 100 starts at 80.
    const std::uint8_t across = e->align & 3u, down = (e->align >> 2) & 3u;
    const float x = across == 2 ? at.x - w : (across == 1 ? at.x - w / 2 : at.x);
    const float y = down == 2 ? at.y - h : (down == 1 ? at.y - h / 2 : at.y);
    auto piece =
        labels.text(look, images, font, text, x, y, e->colour().value_or(kTextColour), std::nullopt, 0);
    if (piece) out.push_back(std::move(*piece));
    // The box comes from the font's measurements, so it is returned even when the label gave no
    // piece; pieces() relies on it for the bullets.
    return Box{x, y, x + w, y + h};
  }

  void picture(const look::ImageHandle& image, glm::vec2 centre, glm::vec2 half) {
    look::Piece p;
    p.image = image;
    p.rect = {centre.x - half.x, centre.y - half.y, centre.x + half.x, centre.y + half.y};
    out.push_back(std::move(p));
  }

  void body(std::string_view text) {
    const auto s = spot(kBody);
    if (!s) return;
    const auto& [e, at] = *s;
    const std::size_t font = font_of(*e);
    if (font >= look.fonts.size()) return;
    const auto size = e->size();
    const std::int32_t width = size ? static_cast<std::int32_t>(size->width) : kBodyWidth;
    const std::uint32_t colour = e->colour(kBodyColourProperty).value_or(kBodyColour);
    // Wrapping measures with the same font that draws the lines, so the width limit holds for what
    // is shown. Line i then sits i line heights below the element's position.
    const auto lines = wrap(look.fonts[font], text, width);
    const auto step = static_cast<float>(look.fonts[font].line_height);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto piece = labels.text(look, images, font, lines[i], at.x, at.y + static_cast<float>(i) * step,
                               colour, std::nullopt, 0);
      if (piece) out.push_back(std::move(*piece));
    }
  }
};

// The text when the disc has it and it is not exactly "n/a".
std::optional<std::string> shown(std::optional<std::string> text) {
  if (!text || *text == "n/a") return std::nullopt;
  return text;
}

std::string progress_line(const look::Look& look, const story::Story& story, std::size_t event,
                          const career::EventRow& row, const std::string& court) {
  const auto kind = static_cast<std::size_t>(row.kind);
  const KindTexts& t = kKinds[kind];
  const bool cleared = story.cleared(event);
  // A negative target counts as 0, since the cast to unsigned would otherwise print a huge number.
  const auto target = static_cast<std::uint32_t>(std::max<std::int16_t>(row.target, 0));
  std::uint32_t first = 0;
  std::string text;
  // Pick-ups and events up to 10 show numbers; later ones only say won or not won. Kind 2 has no
  // running count here, so its first number is the whole target once cleared and 0 before: a
  // target of 5 reads 0/5, then 5/5.
  if (kind == 0 || event <= kFirstChallenge) {
    text = look.text_id(t.progress).value_or(std::string(kProgressText));
    if (kind == 2) {
      first = cleared ? target : 0;
    } else {
      first = story.event_points[event];
    }
  } else {
    text = look.text_id(cleared ? t.won : t.not_won)
               .value_or(std::string(cleared ? t.won_text : t.not_won_text));
  }
  // The court's name goes in last, so a "%1d" or "%2d" inside a name is left as it is and not
  // filled with a number.
  text = look::replace_all(text, "%1d", fmt::format("{}", first));
  text = look::replace_all(text, "%2d", fmt::format("{}", target));
  return look::replace_all(text, "%3S", court);
}

}  // namespace

std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                engine::Assets<engine::Image>& images, const art::Art& art,
                                const setup::Disc& disc, const story::Story& story, std::size_t event) {
  std::vector<look::Piece> out;
  // This check must come first: the event number indexes the EVENTS table below and the story's
  // points in progress_line.
  if (event > kLastEvent) return out;
  const career::EventRow& row = career::EVENTS[event];
  const auto kind = static_cast<std::size_t>(row.kind);
  const auto layout =
      kovo_assets::font::find_class(look.layouts, static_cast<std::int32_t>(kFirstLayout + kind));
  if (layout == nullptr) return out;
  Page page{look, labels, images, *layout, out};
  const std::size_t court = row.court;
  // A court number past the disc's table leaves no record: the name is then empty and the court's
  // second line is skipped, but the page is still built.
  const kovo_assets::db::Court* record = court < disc.courts.size() ? &disc.courts[court] : nullptr;
  const std::string name = record != nullptr ? record->name : std::string();

  if (const auto s = page.spot(kPicture)) {
    if (court < art.courts.size() && art.courts[court] && art.courts[court]->large)
      page.picture(*art.courts[court]->large, s->second, kPictureHalf);
  }
  const auto title = page.place(kTitle, name);
  // Bullets stand 20 units outside the title's box, centred on its height: a title from 100 to 180
  // gets them at 200 and 80.
  if (title && look.bullet) {
    const glm::vec2 half = look.bullet_size / 2.0f;
    page.picture(look.bullet, {title->right + kBulletGap, title->middle()}, half);
    page.picture(look.bullet, {title->left - kBulletGap, title->middle()}, half);
  }
  if (record != nullptr) (void)page.place(kCourtLine, record->label);
  if (event >= kFirstChallenge) {
    if (const auto extra = shown(look.text_id(static_cast<std::uint16_t>(kExtraLines + court))))
      (void)page.place(kExtra, *extra);
  }
  (void)page.place(kProgress, progress_line(look, story, event, row, name));
  if (const auto body = shown(look.text_id(static_cast<std::uint16_t>(kKinds[kind].body + court))))
    page.body(*body);
  return out;
}

}  // namespace kovo_game::event_intro
