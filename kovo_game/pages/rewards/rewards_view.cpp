/*
 * Lays out the reward cards page and answers the questions its menu asks: which cards a tab lists,
 * what confirming one should ask, which help line fits. The lists come from the card table
 * filtered by cards or viewable, and the cursor is an index into them, so drawing, help and ask
 * agree because they go through the same filters. pieces builds the page from back to front for
 * the current view, taking positions from the layout's numbered elements. For the full-size card,
 * step_turn advances the flip, shown_card turns it into a picture and a squash, and pieces draws
 * that.
 */
#include "kovo_game/pages/rewards/rewards_view.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string_view>

#include "kovo_game/data/rewards.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/tabs.hpp"
#include "kovo_game/look/writer.hpp"

#include <fmt/format.h>

namespace kovo_game::rewards_view {

namespace {

using kovo_assets::db::Card;

constexpr std::string_view kPoster = "poster.txt";
constexpr std::string_view kCommon = "common.txt";
// The poster line of each tab's label, which is also the kind word of its cards.
constexpr std::array<std::size_t, 6> kGroupLabels{10, 9, 11, 12, 13, 16};
// The first poster line of each tab's for-sale help, by card index.
constexpr std::array<std::size_t, 5> kSaleHelp{135, 144, 124, 170, 195};

// Without a fallback a missing line becomes an empty text.
std::string poster(const look::Look& look, std::size_t line, std::string_view fallback = "") {
  return look.text(kPoster, line).value_or(std::string(fallback));
}

// The story keeps owned cards as 16-bit numbers, so the card's id is narrowed before the search.
bool owns(const story::Story& story, const Card& c) {
  const auto id = static_cast<std::uint16_t>(c.id);
  return std::find(story.owned_cards.begin(), story.owned_cards.end(), id) != story.owned_cards.end();
}
// A card priced 0 is open to everybody without being owned. This test decides between the open and
// the for-sale treatment throughout the page.
bool open(const story::Story& story, const Card& c) { return rewards::price(c) == 0 || owns(story, c); }

// Replaces the first `key` in `text` by `with`.
void put(std::string& text, std::string_view key, std::string_view with) {
  if (const auto at = text.find(key); at != std::string::npos) text.replace(at, key.size(), with);
}

// The card under the grid cursor; none past its tab's list.
std::optional<Card> under_cursor(const setup::Disc& disc, const RewardsView& cursor) {
  // Filters the table anew on each call, so the index always refers to the current tab. The
  // trophies tab has an empty list and therefore gives no card.
  const std::vector<Card> list = cards(disc.cards, cursor.tab);
  const std::size_t i = cursor_index(cursor);
  if (i >= list.size()) return std::nullopt;
  return list[i];
}

// The first element of `id` in the layout; none when it has no such element.
const kovo_assets::font::Element* element_of(const kovo_assets::font::Layout& layout, std::int32_t id) {
  // Elements of kind 0 are passed over even when their id matches.
  for (const auto& e : layout.elements)
    if (e.id == id && e.kind != 0) return &e;
  return nullptr;
}

// A text in font 1 at an element, aligned by the element's anchor, in `colour` or, without one,
// the element's own text colour (white when it has none).
void text_at(std::vector<look::Piece>& out, look::Labels& labels, const look::Look& look,
             engine::Assets<engine::Image>& images, const kovo_assets::font::Layout& layout, std::int32_t id,
             std::string_view text, std::optional<std::uint32_t> colour = std::nullopt) {
  const auto* e = element_of(layout, id);
  // A missing element also leaves `at` empty, so the one test below covers both cases and `e` may
  // be used after it.
  const auto at = e != nullptr ? e->position() : std::nullopt;
  if (!at) return;
  look::place(out, labels, look, images, 1, text, at->x, at->y,
              colour.value_or(e->colour().value_or(0xFFFFFFFFu)), e->align);
}

std::string numbered(std::string text, std::uint64_t first, std::uint64_t second) {
  put(text, "%1d", std::to_string(first));
  put(text, "%2d", std::to_string(second));
  return text;
}

// The picture element of `id` (kind 3); none when the layout has none with a position.
std::optional<glm::vec2> picture_at(const kovo_assets::font::Layout& layout, std::int32_t id) {
  // Unlike element_of, this goes on past a matching id of another kind or without a position.
  for (const auto& e : layout.elements)
    if (e.id == id && e.kind == kPictureKind)
      if (const auto at = e.position()) return glm::vec2{float(at->x), float(at->y)};
  return std::nullopt;
}

look::Piece centred_on(const look::ImageHandle& image, glm::vec2 size, glm::vec2 at) {
  look::Piece p;
  p.image = image;
  p.rect = look::centred(at, size);
  return p;
}

// The grid of a card tab: the shown rows' card pictures at their places, the cursor over the card
// under it (the open or the for-sale frame, in element 17's size when it gives one), and the price
// line of a card for sale.
void grid(std::vector<look::Piece>& out, look::Labels& labels, const look::Look& look,
          engine::Assets<engine::Image>& images, const kovo_assets::font::Layout& layout,
          const story::Story& story, const setup::Disc& disc, const RewardsView& view, const art::Art* art) {
  const std::vector<Card> list = cards(disc.cards, view.tab);
  const std::size_t across = per_row(view.tab);
  // Without the art there are neither card pictures nor a cursor, but the price line further down
  // is still written.
  if (art != nullptr) {
    for (std::size_t row = 0; row < kShownRows; ++row) {
      for (std::size_t column = 0; column < across; ++column) {
        // Scrolling changes which card a place shows, not the place itself. With four across and
        // first_row 2, row 1 and column 3 show card (2 + 1) * 4 + 3 = 15 at the place numbered 7.
        const std::size_t index = (view.first_row + row) * across + column;
        const auto at =
            picture_at(layout, kFirstCardElement + static_cast<std::int32_t>(row * across + column));
        // The last row may be partly filled and a layout may lack a place; either just leaves a
        // gap.
        if (index >= list.size() || !at) continue;
        const std::size_t picture = front_picture(list[index]);
        if (picture < art->card_frames.size() && art->card_frames[picture])
          out.push_back(centred_on(art->card_frames[picture]->image, art->card_frames[picture]->size, *at));
      }
    }
    // The cursor's place uses the row on screen, without first_row, since the places do not
    // scroll.
    const auto at =
        picture_at(layout, kFirstCardElement + static_cast<std::int32_t>(view.row * across + view.column));
    if (art->reward_cursor && at) {
      // Frame 1 is for an open card, frame 0 for one on sale or for a place without a card.
      const look::Picture& frame =
          (*art->reward_cursor)[cursor_frame(story, disc, view) == kCursorOpen ? 1 : 0];
      glm::vec2 size = frame.size;
      if (const auto* e = element_of(layout, kCursorElement); e != nullptr && e->size())
        size = {float(e->size()->width), float(e->size()->height)};
      out.push_back(centred_on(frame.image, size, *at));
    }
  }
  const std::optional<Card> card = under_cursor(disc, view);
  // An open card shows no price.
  if (card && !open(story, *card)) {
    std::string line = poster(look, 1);
    put(line, "%1N", grouped(rewards::price(*card)));
    text_at(out, labels, look, images, layout, kPriceElement, line);
  }
}

// The trophies tab: each of the four slots at element 39 + t holds the star, bright when the
// trophy is held; the selected slot's line 33 + t stands at its element 43 + t.
void trophies(std::vector<look::Piece>& out, look::Labels& labels, const look::Look& look,
              engine::Assets<engine::Image>& images, const kovo_assets::font::Layout& layout,
              const story::Story& story, const RewardsView& view) {
  // A position above 3 counts as the last trophy, so one line of text is always chosen.
  const std::size_t selected = static_cast<std::size_t>(std::min<std::uint64_t>(view.info, 3));
  for (std::size_t t = 0; t < 4; ++t) {
    // Each trophy has one byte of the packed value, the first in the lowest. For t = 2 the shift
    // is 16, so 0x00010000 means that only trophy 2 is held; any value but zero counts.
    const bool held = ((story.trophies() >> (8 * t)) & 0xFF) != 0;
    if (const auto at = picture_at(layout, kFirstTrophyElement + static_cast<std::int32_t>(t))) {
      look::Piece star = centred_on(look.row_star, look.row_star_size, *at);
      if (!held) star.tint = engine::Color::srgba(0.31f, 0.31f, 0.31f, 1.0f);
      out.push_back(std::move(star));
    }
    if (t == selected)
      text_at(out, labels, look, images, layout, kFirstTrophyTextElement + static_cast<std::int32_t>(t),
              poster(look, 33 + t));
  }
}

}  // namespace

std::optional<Shown> shown_card(const BigCard& big, const Turn& turn) {
  if (!big.card) return std::nullopt;
  // The back is used only if that side is turned up and has a picture; otherwise the front stands
  // in. The clamp keeps progress between 0 and 1, so the width worked out in pieces cannot turn
  // negative.
  Shown out{turn.shown == 1 && turn.back ? *turn.back : *big.card, std::clamp(turn.squash, 0.0f, 1.0f)};
  return out;
}

// The order of the steps is the order of the layers: the film frame, the title and tabs, the large
// card or the grid, the points and counters, and the legends on top. The large card and the grid
// exclude each other through view.viewing.
std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                engine::Assets<engine::Image>& images,
                                const kovo_assets::font::Layout& layout, const story::Story& story,
                                const setup::Disc& disc, const RewardsView& view, const Context& context,
                                std::uint64_t pulse) {
  std::vector<look::Piece> out;
  // The film room's frame under the page, where the enlarged card stands.
  if (context.film != look::ImageHandle{}) {
    // The frame's picture may not be available yet; the page is then drawn without it.
    if (const engine::Image* frame = images.get(context.film); frame != nullptr) {
      const float w = static_cast<float>(frame->width), h = static_cast<float>(frame->height);
      look::Piece film;
      film.image = context.film;
      film.rect = look::Rect{kBigCardX - w / 2, kBigCardLandscapeY - h / 2, kBigCardX + w / 2,
                             kBigCardLandscapeY + h / 2};
      out.push_back(std::move(film));
    }
  }
  // Tabs past the last count as the trophies tab, which keeps the index into kGroupLabels in
  // range.
  const std::size_t tab = std::min<std::uint64_t>(view.tab, kTrophyTab);
  // The pulse gives the top byte, the alpha, over a fixed colour, so the title fades without
  // changing its hue.
  text_at(out, labels, look, images, layout, kTitleElement, poster(look, kGroupLabels[tab]),
          look::pulse_alpha(pulse) << 24 | 0x00ACFBu);
  const auto& [left_tab, right_tab, left_icon, right_icon] = kShoulderTabElements;
  look::shoulder_tabs(out, look, layout, left_tab, right_tab, left_icon, right_icon);

  const std::optional<Shown>& card = context.card;
  // At progress 1 the card stands edge on and has no width, so no piece is made.
  if (view.viewing && card && card->progress < 1.0f) {
    const CardPicture& p = card->picture;
    // Only the width shrinks, which makes the card seem to turn about its upright axis: at
    // progress 0.25 three quarters of it remain. The height keeps its full size.
    const float w = p.width * kBigCardWidthScale * (1.0f - card->progress);
    const float h = p.height * kBigCardHeightScale;
    // Wide and tall cards have different centre heights; a square one counts as wide.
    const float y = p.height <= p.width ? kBigCardLandscapeY : kBigCardPortraitY;
    look::Piece piece;
    piece.image = p.image;
    piece.rect = look::Rect{kBigCardX - w / 2, y - h / 2, kBigCardX + w / 2, y + h / 2};
    out.push_back(std::move(piece));
  }
  if (!view.viewing && tab < kTrophyTab)
    grid(out, labels, look, images, layout, story, disc, view, context.art);

  if (const auto* e = element_of(layout, kPointsElement); e != nullptr && e->position()) {
    // The points follow the label, 9 units after its measured width, on the same line.
    const std::string label = poster(look, 19);
    text_at(out, labels, look, images, layout, kPointsElement, label, kPointsLabelColour);
    // Measured in font 1, the font text_at writes with. Another font here would put the points at
    // the wrong distance.
    const float width = look.fonts.size() > 1 ? static_cast<float>(look.fonts[1].measure(label)) : 0.0f;
    // Finds the label's left edge from the low two bits of the alignment: 1 is centred, 2 right,
    // the rest left. A centred label 80 wide at 100 starts at 60, so the points start at 60 + 80 +
    // 9 = 149.
    const float x = static_cast<float>(e->position()->x) - ((e->align & 3) == 1   ? width / 2
                                                            : (e->align & 3) == 2 ? width
                                                                                  : 0.0f);
    // Points are unsigned but grouped takes a signed number; without the limit a very large total
    // would read as negative.
    const auto points = static_cast<std::int32_t>(std::min<std::uint32_t>(story.reward_points, INT32_MAX));
    // Masking with 0xC clears the two horizontal bits, so the number begins at the computed x, and
    // keeps the label's other alignment bits.
    look::place(out, labels, look, images, 1, grouped(points), x + width + 9.0f, e->position()->y,
                kPointsColour, static_cast<std::uint8_t>(e->align & 0xC));
  }

  if (view.viewing) {
    // In the full-size view the card number runs through the open cards of all card tabs, not
    // through the current tab, so the total comes from viewable.
    const std::size_t count = viewable(disc.cards, story).size();
    if (const auto line = look.text(kPoster, 21))
      text_at(out, labels, look, images, layout, kCounterElement, numbered(*line, view.card + 1, count));
    if (const auto line = look.text(kPoster, 26))
      text_at(out, labels, look, images, layout, kBigCardNoteElement, *line);
  } else if (tab < kTrophyTab) {
    if (const auto line = look.text(kPoster, 20))
      text_at(out, labels, look, images, layout, kCounterElement,
              numbered(*line, cursor_index(view) + 1, cards(disc.cards, tab).size()));
  } else {
    trophies(out, labels, look, images, layout, story, view);
  }
  for (const auto& e : layout.elements)
    if (e.kind == kLegendKind)
      look::legend(out, labels, look, images, e, [&look](std::uint16_t id) { return look.text_id(id); });
  return out;
}

// Keeps the table's order. The index in this list is what the cursor, the reward number in ask and
// the help lines count by, so sorting it here would shift all three. Cards with a negative price
// are left out.
std::vector<Card> cards(std::span<const Card> table, std::size_t group) {
  std::vector<Card> out;
  if (group >= kTrophyTab) return out;
  for (const Card& c : table) {
    if (rewards::kind(c) == static_cast<std::int16_t>(group) && rewards::price(c) >= 0) out.push_back(c);
  }
  return out;
}

// Joins the open cards of kinds 0 to 4 into one list in table order. RewardsView::card indexes
// this list, so it can point at another card once a purchase adds an entry before it.
std::vector<Card> viewable(std::span<const Card> table, const story::Story& story) {
  std::vector<Card> out;
  for (const Card& c : table) {
    const std::int16_t k = rewards::kind(c);
    if (k >= 0 && k <= 4 && rewards::price(c) >= 0 && open(story, c)) out.push_back(c);
  }
  return out;
}

// Tabs 0 and 1 have four cards in a row, tabs 2 to 4 have three, and the trophies tab has one.
std::size_t per_row(std::size_t group) { return group <= 1 ? 4 : group <= 4 ? 3 : 1; }

// Rows scrolled away count too: on tab 2 with first_row 3, row 1 and column 2 the index is (3 + 1)
// * 3 + 2 = 14. The result may lie past the list, so users of it check the size.
std::size_t cursor_index(const RewardsView& cursor) {
  return static_cast<std::size_t>((cursor.first_row + cursor.row) * per_row(cursor.tab) + cursor.column);
}

// True for exactly those cards for which back_picture gives an index. A change to the ranges in
// one needs the same change in the other.
bool has_back(const Card& card) {
  const std::int16_t kind = rewards::kind(card);
  const std::int16_t subject = card.column4;
  return (kind == 0 || kind == 1) && (subject == 103 || (subject >= 1 && subject <= 30) || subject >= 66);
}

// Kind 4 shares one picture and subject 103 has its own. Below 68 the subject is the index itself;
// from 68 on it moves down by 28, so 68 gives 40 and 100 gives 72. A negative subject falls back
// to picture 0.
std::size_t front_picture(const Card& card) {
  const auto kind = static_cast<std::uint16_t>(rewards::kind(card));
  const std::int32_t subject = card.column4;
  if (kind == 4) return 74;
  if (subject == 103) return 73;
  const std::int32_t n = subject < 68 ? subject : subject - 28;
  return n < 0 ? 0 : static_cast<std::size_t>(n);
}

// Subjects 1 to 30 map to 0 to 29 and 103 to 34. Those from 31 to 65 come out negative, as 0 does,
// and so have no back.
std::optional<std::size_t> back_picture(const Card& card) {
  const auto kind = static_cast<std::uint16_t>(rewards::kind(card));
  if (kind != 0 && kind != 1) return std::nullopt;
  const std::int32_t subject = card.column4;
  const std::int32_t n = subject == 103 ? 34 : subject < 31 ? subject - 1 : subject - 66;
  if (n < 0) return std::nullopt;
  return static_cast<std::size_t>(n);
}

// Runs one flip on a clock of sixtieths of a second. `up` is the side that faces up between flips,
// `shown` the side to draw now, and `back_flag` the request that starts a flip, cleared when it
// ends. A card without a back never starts, and a request during a flip does not restart it.
void step_turn(Turn& turn, bool& back_flag, double now) {
  if (back_flag && turn.back && !turn.turning) {
    turn.turning = true;
    turn.started = now;
  }
  turn.shown = turn.up;
  turn.squash = 0.0f;
  if (!turn.turning) return;
  const double elapsed = now > turn.started ? now - turn.started : 0.0;  // a clock stepped back counts as 0
  const double k = std::floor(elapsed * 60.0);
  // Steps 0 to 4 narrow the card by quarters to nothing, steps 5 to 8 widen it again with the
  // other side showing, and step 9 ends the flip. The side changes while the squash is 1 and
  // nothing is drawn, so the swap is not seen. After 0.11 seconds, k is 6: the other side at
  // squash 0.75.
  if (k < 5.0) {
    turn.squash = static_cast<float>(k) * 0.25f;
  } else if (k <= 8.0) {
    turn.squash = static_cast<float>(9.0 - k) * 0.25f;
    turn.shown = static_cast<std::uint8_t>(1 - turn.up);
  } else {
    // Toggling rather than setting 1 lets the next request turn the card to its front again. A
    // long pause between calls lands here directly and still ends the flip properly.
    turn.up = static_cast<std::uint8_t>(1 - turn.up);
    turn.shown = turn.up;
    turn.turning = false;
    back_flag = false;
  }
}

std::string grouped(std::int32_t n) {
  // The magnitude in 64 bits, so the most negative value has one too.
  const std::int64_t wide = n;
  const std::string digits = std::to_string(wide < 0 ? -wide : wide);
  // The sign stays outside the digits being counted, so -123 does not gain a comma after the
  // minus; -1234 gives "-1,234".
  std::string out = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::vector<std::string> Ask::rows(const look::Look& look) const {
  if (kind == Kind::NotEnough) return {look.text(kCommon, 20).value_or("Continue")};
  // Yes is row 0 and No is row 1; whoever handles the answer depends on that order.
  return {look.text(kCommon, 2).value_or("Yes"), look.text(kCommon, 3).value_or("No")};
}

// Builds the question only and takes no points. It gives none when the cursor is on no card or on
// an open one, as there is nothing to buy.
std::optional<Ask> ask(const look::Look& look, const story::Story& story, const setup::Disc& disc,
                       const RewardsView& cursor) {
  const std::optional<Card> card = under_cursor(disc, cursor);
  if (!card || open(story, *card)) return std::nullopt;
  const std::string number = std::to_string(cursor_index(cursor) + 1);
  std::string title;
  // These two cards use a title with the number alone, without the kind word and name.
  if (card->id == 34 || card->id == 45) {
    title = poster(look, 7, "Reward #%1d");
    put(title, "%1d", number);
  } else {
    title = poster(look, 5, "Reward #%1d %2s %3s");
    const std::int16_t k = rewards::kind(*card);
    // The word is read from the card's kind, which must lie inside kGroupLabels; any other kind
    // leaves it empty.
    const std::string word =
        k >= 0 && k <= 5 ? poster(look, kGroupLabels[static_cast<std::size_t>(k)]) : std::string();
    put(title, "%1d", number);
    put(title, "%2s", word);
    // The name goes in last, so nothing inside it can be taken for one of the earlier keys.
    put(title, "%3s", rewards::card_name(disc.pages.poster, *card));
  }
  const std::int16_t price = rewards::price(*card);
  // Having exactly the price is enough. The cast cannot meet a negative price, because cards has
  // dropped those.
  if (story.reward_points < static_cast<std::uint32_t>(price)) {
    std::string text = poster(look, 8, "You do not possess enough Reward Points to unlock %1s.");
    put(text, "%1s", title);
    return Ask{Ask::Kind::NotEnough, std::move(text), 0};
  }
  std::string text = poster(look, 4, "Use %1N Reward Points to Unlock %2s?");
  put(text, "%1N", grouped(price));
  put(text, "%2s", title);
  return Ask{Ask::Kind::Buy, std::move(text), static_cast<std::uint16_t>(card->id)};
}

std::string help(const look::Look& look, const story::Story& story, const setup::Disc& disc,
                 const RewardsView& cursor) {
  if (cursor.viewing) {
    // cursor.card counts through the open cards, as in the counter that pieces writes; past the
    // end there is no help.
    const std::vector<Card> shown = viewable(disc.cards, story);
    if (cursor.card >= shown.size()) return {};
    const Card& c = shown[static_cast<std::size_t>(cursor.card)];
    switch (rewards::kind(c)) {
      case 2:
        return poster(look, 27);
      case 3:
        return poster(look, 30);
      case 4:
        return poster(look, 31);
      case 0:
        if (rewards::value(c) == 2) return poster(look, 29);  // the five-player legend team
        return poster(look, 28);
      default:
        return poster(look, 28);
    }
  }
  if (cursor.tab == kTrophyTab) {
    const std::size_t t = static_cast<std::size_t>(std::min<std::uint64_t>(cursor.info, 3));
    const bool held = ((story.trophies() >> (8 * t)) & 0xFF) != 0;
    return poster(look, held ? 200 + t : 37 + t);
  }
  const std::optional<Card> card = under_cursor(disc, cursor);
  if (!card) return {};
  if (open(story, *card)) return poster(look, 32);
  if (cursor.tab >= kSaleHelp.size()) return {};
  std::string text = poster(look, kSaleHelp[static_cast<std::size_t>(cursor.tab)] + cursor_index(cursor));
  put(text, "%1N", grouped(rewards::price(*card)));
  return text;
}

// An empty place gets the for-sale frame too.
std::uint16_t cursor_frame(const story::Story& story, const setup::Disc& disc, const RewardsView& cursor) {
  const std::optional<Card> card = under_cursor(disc, cursor);
  return card && open(story, *card) ? kCursorOpen : kCursorForSale;
}

std::vector<look::Piece> recipient_pieces(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                          engine::Assets<engine::Image>& images, boards::Panels& panels,
                                          std::span<const std::string> names, std::size_t selected,
                                          std::uint64_t pulse) {
  constexpr std::size_t kFont = 2;
  std::vector<look::Piece> out;
  out.push_back(panels.get_inked(kRecipientBox, kRecipientAlpha, boards::kCommonInk, gm, images));

  // An empty list of names changes the title and leaves the page without rows.
  std::string title = names.empty()
                          ? poster(look, 23)
                          : poster(look, 22, "Which Created Baller will\\nreceive these development points?");
  // The disc text marks a break with two characters, and the writer is given a real newline
  // instead. One character replaces two, so the search goes on at at + 1.
  for (std::size_t at = title.find("\\n"); at != std::string::npos; at = title.find("\\n", at + 1))
    title.replace(at, 2, "\n");
  hud::TextStyle style;
  style.font = kFont;
  style.colour = hud::bytes(kRecipientTitle);
  hud::Writer writer{labels, look, images};
  writer.text(out, title, style, 1, 320.0f, 76.0f, 1.0f);

  std::vector<look::Piece> marks;
  // Rows are 30 units apart from 170 and numbered from 1, so the third name reads "3." at 230. A
  // `selected` past the end lights no row.
  for (std::size_t i = 0; i < names.size(); ++i) {
    const look::RowSpot spot{{320.0f, 170.0f + 30.0f * static_cast<float>(i)}, kFont, 1, 1};
    look::screen_row(out, marks, labels, look, images, spot, fmt::format("{}. {}", i + 1, names[i]),
                     i == selected, true, pulse);
  }
  // The markers come after all the rows, so none is covered by a later row's text.
  out.insert(out.end(), std::make_move_iterator(marks.begin()), std::make_move_iterator(marks.end()));

  // No layout is passed in here, so the legend's element is put together by hand and drawn by the
  // same function that handles the elements of a layout.
  kovo_assets::font::Element legend;
  legend.kind = 34;
  legend.props = {{3, 0x01920140u}, {13, 1u}, {56, 5u}, {57, 0x1003u}, {60, 1u}, {61, 0u}};
  look::legend(out, labels, look, images, legend, [&look](std::uint16_t id) { return look.text_id(id); });
  return out;
}

}  // namespace kovo_game::rewards_view
