// pages/rewards/: the reward cards page and the development points' recipient page.
//
// The reward cards page's rules: the cards of each tab, the cards the big-card view can show, the
// purchase question and its answers, the help line, the cursor frame and the number grouping of
// its point amounts. Pure functions over the story, the disc's card table, the page cursor
// (RewardsView, ask.hpp) and the front-end texts; nothing here changes the story.
//
// Tabs (groups): 0..4 hold the cards of CardKind 0..4 whose price is 0 or more, in table order;
// 5 is the trophies. A grid row holds 4 cards in tabs 0 and 1, 3 in tabs 2..4, 1 past tab 4. The
// card under the cursor is (first_row + row) x per-row + column of its tab's list. A free or owned
// card is open; a priced card not owned is for sale.
//
// Texts are lines of "poster.txt" (lines from 0) and "common.txt"; each falls back to the English
// quoted here when the disc lacks it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/pages/rewards/ask.hpp"

namespace kovo_game::rewards_view {

inline constexpr std::size_t kTrophyTab = 5;
// The sheet frames of the grid cursor, pictures of the rewards layout: open card, card for sale
// (also past the tab's list).
inline constexpr std::uint16_t kCursorForSale = 2321;
inline constexpr std::uint16_t kCursorOpen = 2322;

// One side of the enlarged card: its picture, size in pixels and the sheet number it was cut from.
struct CardPicture {
  look::ImageHandle image;
  float width = 0.0f;
  float height = 0.0f;
  std::size_t picture = 0;
};
// The enlarged card of the big-card view (none until one is shown) and its flip over to the back
// and again: `squash` 0 face-on to 1 edge-on, `up` the side turned up and `shown` the side drawn
// (0 front, 1 back). Engine resources.
struct BigCard {
  std::optional<CardPicture> card;
};
struct Turn {
  bool turning = false;
  double started = 0.0;  // real seconds
  std::optional<CardPicture> back;
  float squash = 0.0f;
  std::uint8_t up = 0;
  std::uint8_t shown = 0;
};

// The enlarged card as the page draws it: the side shown and how far the flip has squashed it,
// 0 face-on to 1 edge-on.
struct Shown {
  CardPicture picture;
  float progress = 0.0f;
};
// The side of the enlarged card to draw: the back while the flip shows it and it was cut, else
// the front; none without a card.
[[nodiscard]] std::optional<Shown> shown_card(const BigCard& big, const Turn& turn);

// The sheet numbers of a card's enlarged front and back: the front 74 for kind 4, else 73 for
// subject 103, the subject below 68, else the subject - 28 (0 when negative). Only kinds 0 and 1
// have a back: 34 for subject 103, the subject - 1 below 31, else the subject - 66; none when
// negative.
[[nodiscard]] std::size_t front_picture(const kovo_assets::db::Card& card);
[[nodiscard]] std::optional<std::size_t> back_picture(const kovo_assets::db::Card& card);

// One frame of the card's flip at real time `now`. A set `back_flag` with a back picture and no
// flip running starts one; a flip runs nine frames of 1/60 s, squashing the card edge-on over the
// first four and back over the next four, the other side shown from the fifth; at the ninth the
// side turned up changes, the flip stops and `back_flag` is cleared.
void step_turn(Turn& turn, bool& back_flag, double now);

// The tab's cards; empty past tab 4.
[[nodiscard]] std::vector<kovo_assets::db::Card> cards(std::span<const kovo_assets::db::Card> table,
                                                       std::size_t group);
// The cards the big-card view shows: of kinds 0..4, price 0 or more, free or owned, in table order.
[[nodiscard]] std::vector<kovo_assets::db::Card> viewable(std::span<const kovo_assets::db::Card> table,
                                                          const story::Story& story);
// Cards per grid row of a tab.
[[nodiscard]] std::size_t per_row(std::size_t group);
// The index of the card under the cursor in its tab's list (it may be past the list).
[[nodiscard]] std::size_t cursor_index(const RewardsView& cursor);
// A number with "," before every third digit from the right: 1000 "1,000", -1000 "-1,000".
[[nodiscard]] std::string grouped(std::int32_t n);
// Whether a card has a back side to turn to: kinds 0 and 1 whose subject (the record's fifth
// field) is 103, 1 to 30, or 66 and above.
[[nodiscard]] bool has_back(const kovo_assets::db::Card& card);

// The question for the card under the cursor: none when the cursor is past the tab's list or the
// card is free or owned; NotEnough when the story's reward points are below its price; else Buy.
[[nodiscard]] std::optional<Ask> ask(const look::Look& look, const story::Story& story,
                                     const setup::Disc& disc, const RewardsView& cursor);
// The page's help line (empty when its line is missing): the big card's kind line, the trophy's
// line, or the grid card's: open 32, for sale its tab's line with the grouped price.
[[nodiscard]] std::string help(const look::Look& look, const story::Story& story, const setup::Disc& disc,
                               const RewardsView& cursor);
// The grid cursor's sheet frame: kCursorOpen over an open card, else kCursorForSale.
[[nodiscard]] std::uint16_t cursor_frame(const story::Story& story, const setup::Disc& disc,
                                         const RewardsView& cursor);

// --- The cards page ---

// Where the page's texts and the enlarged card stand: the layout's elements by id.
inline constexpr std::int32_t kTitleElement = 27;
inline constexpr std::int32_t kPointsElement = 20;
inline constexpr std::int32_t kCounterElement = 19;
inline constexpr std::int32_t kBigCardNoteElement = 50;
// The shoulder tabs: the left and right tabs' elements, then the left and right icons'.
inline constexpr std::array<std::uint32_t, 4> kShoulderTabElements{28, 35, 24, 33};
inline constexpr float kBigCardX = 322.0f;
inline constexpr float kBigCardLandscapeY = 216.0f;
inline constexpr float kBigCardPortraitY = 239.0f;
inline constexpr float kBigCardWidthScale = 1.1399318f;
inline constexpr float kBigCardHeightScale = 0.9818182f;
inline constexpr std::int32_t kCursorElement = 17;
inline constexpr std::int32_t kPriceElement = 18;
inline constexpr std::int32_t kFirstTrophyElement = 39;      // 39..42: the trophies' pictures
inline constexpr std::int32_t kFirstTrophyTextElement = 43;  // 43..46: the selected trophy's line
// The grid: two rows of cards, the card in row r and column c at picture element 1 + r x per-row +
// c (elements of kind 3).
inline constexpr std::int32_t kFirstCardElement = 1;
inline constexpr std::size_t kShownRows = 2;
inline constexpr std::uint8_t kPictureKind = 3;
inline constexpr std::uint8_t kLegendKind = 34;
inline constexpr std::uint32_t kPointsLabelColour = 0xFFD7F4F6;  // packed ff d7 f4 f6
inline constexpr std::uint32_t kPointsColour = 0xFF00ACFB;       // packed ff 00 ac fb

// What the cards page draws besides the story and its view: the front-end art (the grid's card
// pictures, frame 0 of the card's front picture of XAFESCRN sheet 2, and the grid cursor), the film
// room's frame while a movie plays (empty: none) and the enlarged card.
struct Context {
  const art::Art* art = nullptr;
  look::ImageHandle film{};
  std::optional<Shown> card;
};

// The cards page over the rewards layout `layout`, in order: the film frame (centred where a
// landscape card is enlarged, at its own size), the tab's title at element 27 in the pulsing
// highlight (`pulse` frames), the shoulder tabs, the enlarged card while `view` shows one (centred
// at x 322, y 216 for a landscape picture and 239 for a portrait one, its width narrowed by the
// flip), on a card tab the grid (the shown rows' card pictures, the cursor frame over the card
// under the cursor, open or for sale, and a card for sale's price line, poster line 1, at element
// 18), the story's reward points at element 20 (poster line 19, then the grouped points 9 units
// after it), the counter at element 19: poster line 20 with the card's number and the tab's count,
// or while a card is enlarged line 21 with its number among the viewable cards, and line 26 at
// element 50; on the trophies tab the four trophy slots and the selected one's line; and the
// layout's button legend. A text whose element or line is missing is left out.
[[nodiscard]] std::vector<look::Piece> pieces(const look::Look& look, look::Labels& labels,
                                              engine::Assets<engine::Image>& images,
                                              const kovo_assets::font::Layout& layout,
                                              const story::Story& story, const setup::Disc& disc,
                                              const RewardsView& view, const Context& context,
                                              std::uint64_t pulse);

// --- The development points' recipient page ---

// The page's panel: a dialog's content box over the screen's middle.
inline constexpr boards::Box kRecipientBox{72.0f, 80.0f, 496.0f, 346.0f};
inline constexpr std::uint8_t kRecipientAlpha = 255;
inline constexpr std::uint32_t kRecipientTitle = 0xFFBBDCDC;  // packed ff bb dc dc, as the writer takes it

// The page that asks which created baller gets bought development points: its inked panel, the
// question (poster line 22; line 23 when no baller can take them) centred at (320, 76), one row
// "i. name" per baller from y 170, 30 apart, the `selected` one highlighted (`pulse` drives it),
// and the page's button legend.
[[nodiscard]] std::vector<look::Piece> recipient_pieces(
    const look::Look& look, const boards::Gm& gm, look::Labels& labels, engine::Assets<engine::Image>& images,
    boards::Panels& panels, std::span<const std::string> names, std::size_t selected, std::uint64_t pulse);

}  // namespace kovo_game::rewards_view
