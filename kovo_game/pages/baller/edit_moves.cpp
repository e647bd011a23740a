/*
 * Decides which moves a created baller may put in which slots, changes the slots, charges for
 * bought moves and builds the editor page with its questions. A group names a range of moves and a
 * range of slots. standing judges a move, select turns that into an assignment or a question, and
 * buy assigns and charges after checking again. values and extra work from the same View and the
 * same scroll window, so that row texts and button glyphs line up.
 */
#include "kovo_game/pages/baller/edit_moves.hpp"

#include <algorithm>
#include <limits>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_game/data/clip.hpp"
#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_game/pages/baller/prices.hpp"
#include "kovo_game/pages/play/users.hpp"

#include <fmt/format.h>

namespace kovo_game::edit_moves {

namespace {

// Kind 0 is layups, 1 is dunks and anything higher is tricks, so no kind is out of range; native
// caps the kind at 2 to agree with this.
std::vector<std::uint8_t>& list_of(CreatedBaller& baller, std::uint64_t kind) {
  return kind == 0 ? baller.layups : kind == 1 ? baller.dunks : baller.tricks;
}
const std::vector<std::uint8_t>& list_of(const CreatedBaller& baller, std::uint64_t kind) {
  return kind == 0 ? baller.layups : kind == 1 ? baller.dunks : baller.tricks;
}

std::vector<std::uint8_t> native(const setup::Disc& disc, const CreatedBaller& baller, std::uint64_t kind) {
  return clip::native_move_slots(disc, static_cast<std::uint8_t>(std::min<std::uint64_t>(kind, 2)),
                                 list_of(baller, kind));
}

bool holds(std::span<const std::uint8_t> list, std::uint8_t move) {
  return std::find(list.begin(), list.end(), move) != list.end();
}

std::span<const std::uint8_t> starting(std::int64_t list) {
  if (list <= 0) return kStartingLayups;
  if (list == 1) return kStartingDunks;
  return kStartingTricks;
}

const kovo_assets::db::Card* card_record(const setup::Disc& disc, std::uint16_t id) {
  for (const kovo_assets::db::Card& c : disc.cards)
    if (static_cast<std::uint16_t>(c.id) == id) return &c;
  return nullptr;
}

bool owns_card(const story::Story& story, std::uint16_t card) {
  return std::find(story.owned_cards.begin(), story.owned_cards.end(), card) != story.owned_cards.end();
}

}  // namespace

// With slot_end this forms a half-open range. No category means slots 0 to 5; category 4 is slot 0
// alone, category 3 is slots 1 to 4, and any other is slots 5 to 10.
std::size_t Group::slot_begin() const {
  if (!category) return 0;
  return *category == 3 ? 1 : *category == 4 ? 0 : 5;
}

std::size_t Group::slot_end() const {
  if (!category) return 6;
  return *category == 3 ? 5 : *category == 4 ? 1 : 11;
}

// An index past the table gives its last group instead of reading outside.
const Group& group(std::uint64_t index) { return GROUPS[std::min<std::uint64_t>(index, GROUPS.size() - 1)]; }

std::optional<std::uint16_t> card_of(std::uint8_t move) {
  for (const auto& [m, card] : MOVE_CARDS)
    if (m == move) return card;
  return std::nullopt;
}

Standing standing(const setup::Disc& disc, const story::Story& story, const CreatedBaller& baller,
                  std::uint8_t move) {
  if (move >= disc.moves.size()) return {};
  // A move tied to a card is settled by the card alone: it is usable when the story owns the card
  // or the card's record has no unlock above 0. Its price and the starting lists are not looked
  // at.
  if (const auto card = card_of(move)) {
    if (owns_card(story, *card)) return {Standing::Kind::Usable, 0};
    const kovo_assets::db::Card* record = card_record(disc, *card);
    if (record == nullptr || record->unlock > 0) return {};
    return {Standing::Kind::Usable, 0};
  }
  const kovo_assets::db::Move& record = disc.moves[move];
  // The clamp makes any list number from the disc fall on one of the three starting lists.
  if (holds(starting(std::clamp<std::int64_t>(record.column2, 0, 2)), move))
    return {Standing::Kind::Usable, 0};
  if (baller.owns(move)) return {Standing::Kind::Usable, 0};
  // A negative price counts as 0; cast to unsigned without the max, -1 would become 4294967295.
  return {Standing::Kind::Buyable, static_cast<std::uint32_t>(std::max<std::int16_t>(record.column4, 0))};
}

// Gives one entry for each slot of the group, filled with kEmptySlot where the native list is
// shorter, so an index here is the distance from slot_begin.
std::vector<std::uint8_t> slot_moves(const setup::Disc& disc, const CreatedBaller& baller,
                                     const Group& group) {
  const std::vector<std::uint8_t> slots = native(disc, baller, group.kind);
  std::vector<std::uint8_t> out;
  for (std::size_t s = group.slot_begin(); s < group.slot_end(); ++s)
    out.push_back(s < slots.size() ? slots[s] : clip::kEmptySlot);
  return out;
}

std::vector<std::uint8_t> pick_list(const setup::Disc& disc, const story::Story& story,
                                    const CreatedBaller& baller, const Group& group) {
  const std::vector<std::uint8_t> slots = native(disc, baller, group.kind);
  std::vector<std::uint8_t> offered, locked;
  // The counter is wider than a move number: in a range that ends at 255 a byte would wrap to 0
  // and the loop would not end.
  for (unsigned m = group.first; m < unsigned{group.first} + group.count; ++m) {
    const auto move = static_cast<std::uint8_t>(m);
    // This looks at all slots of the kind, not just those of the group, because assign refuses a
    // move the list holds anywhere.
    if (holds(slots, move)) continue;
    (standing(disc, story, baller, move).kind == Standing::Kind::Unavailable ? locked : offered)
        .push_back(move);
  }
  // Locked moves go last; within each part the moves stay in rising order.
  offered.insert(offered.end(), locked.begin(), locked.end());
  return offered;
}

// Moves tied to a card follow the plain ones. Unlike pick_list, this keeps the moves the baller
// already uses and does not ask whether a move is locked.
std::vector<std::uint8_t> browse_list(const Group& group) {
  std::vector<std::uint8_t> plain, carded;
  for (unsigned m = group.first; m < unsigned{group.first} + group.count; ++m) {
    const auto move = static_cast<std::uint8_t>(m);
    (card_of(move) ? carded : plain).push_back(move);
  }
  plain.insert(plain.end(), carded.begin(), carded.end());
  return plain;
}

// Only the card counts here: a move without one is not locked, even if the baller would have to
// buy it. A card with no record on the disc reads as locked.
bool browse_locked(const setup::Disc& disc, const story::Story& story, std::uint8_t move) {
  const auto card = card_of(move);
  if (!card || owns_card(story, *card)) return false;
  const kovo_assets::db::Card* record = card_record(disc, *card);
  return record == nullptr || record->unlock > 0;
}

bool assign(const setup::Disc& disc, ballers::Editing& editing, const Group& group, std::uint64_t slot,
            std::uint8_t move) {
  if (!editing.baller) return false;
  CreatedBaller& baller = *editing.baller;
  std::vector<std::uint8_t>& list = list_of(baller, group.kind);
  // The stored list takes its native form first, so that s below counts the same slots that
  // slot_moves shows. A call that returns false after this point has still stored that form.
  list = native(disc, baller, group.kind);
  if (slot >= group.slots()) return false;
  // The caller's slot counts from the start of the group: slot 2 of category 3 is 1 + 2 = 3 in the
  // list.
  const std::size_t s = group.slot_begin() + static_cast<std::size_t>(slot);
  if (holds(list, move)) return false;
  // The move about to be replaced is noted as unlocked, once, before the slot is overwritten;
  // afterwards its number would be gone from the list.
  if (s < list.size() && list[s] != clip::kEmptySlot && !holds(baller.unlocked_moves, list[s]))
    baller.unlocked_moves.push_back(list[s]);
  return baller.assign_in_slot(static_cast<std::size_t>(std::min<std::uint64_t>(group.kind, 2)), s, move);
}

// An empty result means that nothing is left to ask. That includes a usable move which assign
// turned down, for instance because another slot holds it, since its result is dropped.
std::optional<Ask> select(const setup::Disc& disc, const story::Story& story, ballers::Editing& editing,
                          const Group& group, std::uint64_t slot, std::uint8_t move) {
  if (!editing.baller) return Ask{};
  const Standing st = standing(disc, story, *editing.baller, move);
  if (st.kind == Standing::Kind::Usable) {
    (void)assign(disc, editing, group, slot, move);
    return std::nullopt;
  }
  if (st.kind == Standing::Kind::Unavailable) return Ask{};
  // The comparison is signed, so a negative balance also counts as too little. Short carries price
  // 0 because its text names only the move.
  if (ballers::points_left(editing, story) < std::int64_t{st.price}) return Ask{Ask::Kind::Short, move, 0};
  return Ask{Ask::Kind::Unlock, move, st.price};
}

// Standing and points are worked out afresh, so the answer to an earlier question is judged by the
// state at the time of the call.
bool buy(const setup::Disc& disc, const story::Story& story, ballers::Editing& editing, const Group& group,
         std::uint64_t slot, std::uint8_t move) {
  if (!editing.baller) return false;
  const Standing st = standing(disc, story, *editing.baller, move);
  if (st.kind != Standing::Kind::Buyable) return false;
  if (ballers::points_left(editing, story) < std::int64_t{st.price}) return false;
  // The price is added only once the assignment has worked, so a refused slot costs nothing.
  if (!assign(disc, editing, group, slot, move)) return false;
  editing.moves_spent += st.price;
  return true;
}

// --- Questions ---------------------------------------------------------------------------------

namespace {

std::string move_name(const setup::Disc& disc, std::uint8_t move) {
  return move < disc.moves.size() ? disc.moves[move].name : std::string();
}

}  // namespace

std::pair<std::string, float> Ask::words(const Ask& ask, const look::Look& look, const setup::Disc& disc) {
  switch (ask.kind) {
    case Kind::Unlock: {
      std::string text = look.text_or("editplyr.txt", 4, "Use %1d development points to unlock %2S?");
      // The price goes in before the name, so the text of a name is not searched for the price
      // mark.
      text = look::replace_all(text, "%1d", users::count(ask.price));
      return {look::replace_all(text, "%2S", move_name(disc, ask.move)), 350.0f};
    }
    case Kind::Short: {
      const std::string text =
          look.text_or("editplyr.txt", 6, "You do not have enough development points to unlock %2S.");
      return {look::replace_all(text, "%2S", move_name(disc, ask.move)), 350.0f};
    }
    case Kind::Locked:
      break;
  }
  return {look.text_or("editplyr.txt", 22, "This move is currently locked."), 250.0f};
}

std::vector<std::string> Ask::rows(Kind kind, const look::Look& look) {
  if (kind == Kind::Unlock)
    return {look.text_or("common.txt", 2, "Yes"), look.text_or("common.txt", 3, "No")};
  return {look.text_or("common.txt", 20, "Continue")};
}

// --- The editor's page ---------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kLit = 0xFF00ACFB;
constexpr std::uint32_t kLight = 0xFFBBDCDC;
constexpr std::uint64_t kSlotRows = 3;
constexpr std::uint64_t kMoveRows = 7;

// The first row shown of `n` rows in a window of `w`, following the cursor from the stored offset.
std::uint64_t window_top(std::uint64_t n, std::uint64_t w, std::uint64_t scroll, std::uint64_t cursor) {
  // When all rows fit, the window starts at the top whatever offset was stored.
  if (n <= w) return 0;
  // With 10 rows, a window of 3 and offset 9, t is min(9, 7) = 7: cursor 5 moves the top up to 5,
  // while cursor 8 leaves it at 7. With offset 2, cursor 8 gives 8 - 3 + 1 = 6, which makes its
  // row the last one shown.
  const std::uint64_t t = std::min(scroll, n - w);
  if (cursor < t) return cursor;
  if (cursor < t + w) return t;
  return cursor - w + 1;
}

std::string trimmed(std::string_view text) { return std::string(kovo_base::trim(text)); }

std::string text_or(const look::Look& look, std::uint16_t id, std::string_view fallback) {
  return trimmed(look.text_full(id).value_or(std::string(fallback)));
}

bool step_two(const View& view) { return view.picking && !view.browsing; }

// The list the page shows: the slots on step 1, the pick list on step 2, the catalogue's moves.
std::vector<std::uint8_t> shown_list(const View& view) {
  if (!view.picking) return slot_moves(view.disc, view.baller, view.group);
  if (view.browsing) return browse_list(view.group);
  return pick_list(view.disc, view.story, view.baller, view.group);
}

std::optional<std::uint8_t> highlighted(const View& view, std::span<const std::uint8_t> list) {
  const std::uint64_t at = view.picking ? view.cursor : view.slot;
  // An empty slot and an index past the list both give nothing, so an empty list needs no check of
  // its own.
  if (at >= list.size() || list[at] == clip::kEmptySlot) return std::nullopt;
  return list[at];
}

// The catalogue's own group names follow the group's row; a copy not in the table reads as row 0.
std::uint16_t group_row(const Group& group) {
  // Groups are matched by kind, first move and count rather than by address, so a copy of a table
  // entry finds its row.
  for (std::size_t r = 0; r < GROUPS.size(); ++r)
    if (GROUPS[r].kind == group.kind && GROUPS[r].first == group.first && GROUPS[r].count == group.count)
      return static_cast<std::uint16_t>(r);
  return 0;
}

look::Piece box(const look::ImageHandle& plain, look::Rect rect, engine::Color tint) {
  look::Piece p;
  p.rect = rect;
  p.image = plain;
  p.tint = tint;
  return p;
}

// A glyph of the button sheet at its own size, centred on a point.
void glyph(std::vector<look::Piece>& pieces, const look::ButtonAtlas& sheet, std::size_t frame, float x,
           float y) {
  // Not checked here: the frame must exist in the sheet, which extra tests before each call.
  const engine::PixelRect& r = sheet.icons[frame];
  const glm::vec2 size = r.max - r.min;
  look::Piece p;
  p.image = sheet.image;
  p.source = r;
  p.rect = {x - size.x / 2.0f, y - size.y / 2.0f, x + size.x / 2.0f, y + size.y / 2.0f};
  pieces.push_back(p);
}

}  // namespace

cab_view::Values values(const look::Look& look, const View& view) {
  using cab_view::PanelPicture;
  cab_view::Values v;
  v.pictures.push_back({144, PanelPicture::kNothing, 0, 0, 0});
  v.pictures.push_back({145, PanelPicture::kBullet, 2, 0, 0});
  v.pictures.push_back({146, PanelPicture::kBullet, 3, 0, 0});
  v.pictures.push_back({460, PanelPicture::kBullet, 0, 0, 0});
  v.pictures.push_back({461, PanelPicture::kBullet, 1, 0, 0});
  for (std::uint32_t id = 101; id <= 107; ++id) v.pictures.push_back({id, PanelPicture::kCrop, 0, 6, 9});
  for (std::uint32_t id = 110; id <= 112; ++id) v.pictures.push_back({id, PanelPicture::kCrop, 0, 1, 1});

  const std::string noun = text_or(look, view.group.noun, "move");
  // Browsing is tested before picking because both can be set at once; step_two means picking
  // without browsing.
  std::string caption = view.browsing ? look.text_or("editplyr_moves.txt", 15, "Preview the highlighted %1s.")
                        : view.picking
                            ? look.text_or("editplyr_moves.txt", 3, "Step 2:  Pick a new %1s.")
                            : look.text_or("editplyr_moves.txt", 2, "Step 1:  Pick a %1s to replace.");
  v.caption = look::replace_all(caption, "%1s", noun);

  const std::vector<std::uint8_t> list = shown_list(view);
  const std::optional<std::uint8_t> lit_move = highlighted(view, list);
  if (lit_move) {
    // The catalogue goes by the card alone, the two editor steps by what this baller may use or
    // buy.
    const bool locked = view.browsing ? browse_locked(view.disc, view.story, *lit_move)
                                      : standing(view.disc, view.story, view.baller, *lit_move).kind ==
                                            Standing::Kind::Unavailable;
    v.texts.emplace_back(147, locked ? text_or(look, 0x3617, "Locked") : move_name(view.disc, *lit_move));
  }

  const std::uint64_t n = list.size();
  if (!view.picking) {
    // Among the ids hidden on step 1 are the move list's end markers, 460 and 461, and the point
    // texts 3 and 19, which only step 2 fills.
    v.hidden = {101, 102, 103, 104, 105, 106, 107, 460, 461, 3, 19, 462, 463, 464, 465, 466};
    const std::uint64_t top = window_top(n, kSlotRows, view.scroll[0], view.cursor);
    for (std::uint64_t k = 0; k < kSlotRows && top + k < n; ++k) {
      // Each row owns two ids: the rows get 21, 23 and 25 for their text, and the even id after
      // each is where extra places the button glyphs. Both are dimmed unless the cursor is on the
      // row.
      const auto at = static_cast<std::uint32_t>(21 + 2 * k);
      const bool lit = top + k == view.cursor;
      const std::uint8_t move = list[top + k];
      const std::string name = move == clip::kEmptySlot ? std::string() : move_name(view.disc, move);
      v.rows.push_back({fmt::format("{}.  {}", top + k + 1, name), at, 152, lit});
      if (!lit) {
        v.dimmed.push_back(at);
        v.dimmed.push_back(at + 1);
      }
    }
    // An end marker is hidden when nothing lies beyond it: with 6 slots and top 3, 3 + 3 reaches 6
    // and marker 5 goes.
    if (top == 0) v.hidden.push_back(4);
    if (top + kSlotRows >= n) v.hidden.push_back(5);
    return v;
  }

  v.hidden =
      view.browsing ? std::vector<std::uint32_t>{4, 5, 3, 19} : std::vector<std::uint32_t>{4, 5, 145, 146};
  const std::uint64_t top = window_top(n, kMoveRows, view.scroll[1], view.cursor);
  // The seven rows use the odd ids from 441 to 453.
  for (std::uint64_t k = 0; k < kMoveRows && top + k < n; ++k)
    v.rows.push_back({move_name(view.disc, list[top + k]), static_cast<std::uint32_t>(441 + 2 * k), 260,
                      top + k == view.cursor});
  if (top == 0) v.hidden.push_back(460);
  if (top + kMoveRows >= n) v.hidden.push_back(461);

  if (step_two(view)) {
    // Stays 0 for a move that is not for sale, so the item line then shows a price of 0.
    std::uint32_t price = 0;
    if (lit_move) {
      const Standing st = standing(view.disc, view.story, view.baller, *lit_move);
      if (st.kind == Standing::Kind::Buyable) price = st.price;
    }
    // The clamp comes before the cast, so a negative balance shows as 0 instead of wrapping to a
    // huge total.
    const auto total = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(view.points, 0, std::numeric_limits<std::uint32_t>::max()));
    v.texts.emplace_back(
        19, look::replace_all(look.text_or("editplyr.txt", 20, "Item: %1d DP"), "%1d", users::count(price)));
    v.texts.emplace_back(
        3, look::replace_all(look.text_or("editplyr.txt", 21, "Total: %1d DP"), "%1d", users::count(total)));
  }
  return v;
}

std::pair<std::vector<look::Piece>, std::vector<look::Piece>> extra(
    const look::Look& look, look::Labels& labels, engine::Assets<engine::Image>& images,
    const look::ImageHandle& plain, const cab_view::Elements& layout, const View& view) {
  std::pair<std::vector<look::Piece>, std::vector<look::Piece>> out;
  auto& [under, over] = out;
  if (!view.picking) {
    const std::vector<std::uint8_t> slots = slot_moves(view.disc, view.baller, view.group);
    const std::uint64_t n = slots.size();
    // Same list length, window and offset as in values; a difference here would put glyphs beside
    // the wrong row.
    const std::uint64_t top = window_top(n, kSlotRows, view.scroll[0], view.cursor);
    constexpr std::array<float, 3> kRowY{149.0f, 227.0f, 303.0f};
    // Runs over the three places, not the slots, so a group with a single slot still gets boxes on
    // the two places without one.
    for (std::uint64_t r = 0; r < kRowY.size(); ++r) {
      // cursor >= top must be tested first, as the unsigned subtraction would wrap for a cursor
      // above the window.
      if (view.cursor >= top && view.cursor - top == r) continue;
      under.push_back(box(plain, {51.0f, kRowY[r], 51.0f + 281.0f, kRowY[r] + 72.0f},
                          engine::Color{0.0f, 0.0f, 0.0f, 0.7804803f}));
    }
    for (std::uint64_t r = 0; r < kSlotRows && top + r < n; ++r) {
      // The layout decides where the glyphs go; a row whose element or position is absent is drawn
      // without them.
      const kovo_assets::font::Element* e =
          cab_view::find(layout, static_cast<std::uint32_t>(22 + 2 * r), 10);
      const auto at = e ? cab_view::position(*e) : std::nullopt;
      if (!at) continue;
      // slot_combo counts slots over the whole kind, not within the group: the first row of
      // category 3 is slot 1.
      std::uint64_t slot = view.group.slot_begin() + top + r;
      if (slot >= view.group.slot_end()) slot = 0;
      const float brightness = top + r == view.cursor ? 1.0f : 159.0f / 255.0f;
      combo(over, look, labels, images, slot_combo(view.group.family, slot), at->first, at->second,
            brightness);
    }
    if (look.buttons) {
      if (look.buttons->icons.size() > 5) glyph(over, *look.buttons, 5, 104.0f, 109.0f);
      if (look.buttons->icons.size() > 6) glyph(over, *look.buttons, 6, 279.0f, 109.0f);
    }
  }

  const kovo_assets::font::Element* spot = cab_view::find(layout, 143, 10);
  const kovo_assets::font::Element* style = cab_view::find(layout, 360, 4);
  const auto at = spot ? cab_view::position(*spot) : std::nullopt;
  // Element 143 gives the place of the title and element 360 its font and alignment; without
  // either there is no title.
  if (at && style) {
    const std::uint32_t font = look::property(*style, 13).value_or(2);
    // The catalogue's title ids follow the rows of GROUPS, so the third row reads text 0x3612.
    // Reordering that table would shift the titles.
    const std::string title =
        view.browsing ? text_or(look, static_cast<std::uint16_t>(0x3610 + group_row(view.group)), "Moves")
                      : text_or(look, view.group.title, "Moves");
    look::place(over, labels, look, images, font, title, at->first, at->second,
                step_two(view) ? kLight : kLit, style->align);
  }

  if (view.browsing)
    over.push_back(box(plain, {53.0f, 368.0f, 332.0f, 395.0f},
                       engine::Color{1.0f / 255.0f, 9.0f / 255.0f, 85.0f / 255.0f, 1.0f}));
  return out;
}

// --- Button combinations ---------------------------------------------------------------------------

std::uint32_t slot_combo(std::uint64_t family, std::uint64_t slot) {
  // The slot's own bits are joined to a base set by the family. Family 2 reads the layup table and
  // the others share the second one; a slot past its table gives the base alone.
  const std::uint32_t base = family == 1 ? 0x10 : 0x80;
  if (family == 2) return slot < SLOT_BUTTONS.layups.size() ? base | SLOT_BUTTONS.layups[slot] : base;
  return slot < SLOT_BUTTONS.others.size() ? base | SLOT_BUTTONS.others[slot] : base;
}

std::vector<std::uint64_t> combo_frames(std::uint32_t bits) {
  std::vector<std::uint64_t> out;
  // The glyphs come out in the order of the table, not of the bits, and one shared bit is enough
  // for an icon to show.
  for (const ComboIcon& icon : COMBO_ICONS)
    if ((icon.mask & bits) != 0) out.push_back(icon.frame);
  return out;
}

namespace {

struct ComboItem {
  float x = 0.0f;
  std::optional<std::size_t> frame;  // none: a "+" between two glyphs
};

// The items of a combination from x 0, and its whole width; empty without the sheet or font 1.
std::pair<std::vector<ComboItem>, float> combo_items(const look::Look& look, std::uint32_t bits) {
  std::pair<std::vector<ComboItem>, float> out{{}, 0.0f};
  if (!look.buttons || look.fonts.size() < 2) return out;
  const auto& icons = look.buttons->icons;
  const auto plus = static_cast<float>(look.fonts[1].measure("+"));
  float x = 0.0f;
  const std::vector<std::uint64_t> frames = combo_frames(bits);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // A frame the sheet lacks is left out together with its plus and takes no width.
    if (frames[i] >= icons.size()) continue;
    if (i != 0) {
      // With two glyphs 20 wide and a plus 10 wide, the first glyph is at 0, the plus at 20 + 8 =
      // 28 and the second glyph at 28 + 10 - 5 = 33, for a width of 53.
      x += 8.0f;
      out.first.push_back({x, std::nullopt});
      x += plus - 5.0f;
    }
    out.first.push_back({x, static_cast<std::size_t>(frames[i])});
    x += icons[frames[i]].max.x - icons[frames[i]].min.x;
  }
  out.second = x;
  return out;
}

}  // namespace

float combo_width(const look::Look& look, std::uint32_t bits) { return combo_items(look, bits).second; }

void combo(std::vector<look::Piece>& pieces, const look::Look& look, look::Labels& labels,
           engine::Assets<engine::Image>& images, std::uint32_t bits, float x, float y, float brightness) {
  const auto [items, width] = combo_items(look, bits);
  // Having items also proves that the button sheet and font 1 are there, so the reads below need
  // no further check.
  if (items.empty()) return;
  // x is the right edge: a combination 53 wide drawn at x 300 starts at 247, and its last glyph
  // ends at 300.
  const float start = x - width;
  const auto channel = [&](float full) {
    // The cap at 255 keeps a brightness above 1 from spilling into the next channel of the packed
    // colour.
    return kovo_base::sat_cast<std::uint32_t>(std::min(255.0f, full * brightness));
  };
  // At brightness 1 this is 0xFFBBDCDC, the same value as kLight.
  const std::uint32_t colour = 0xFF000000u | channel(187.0f) << 16 | channel(220.0f) << 8 | channel(220.0f);
  const float half_glyph = static_cast<float>(look.fonts[1].text_height) / 2.0f;
  for (const ComboItem& item : items) {
    if (!item.frame) {
      // The plus is raised by half the font's height and a glyph by half its own, which centres
      // both on y.
      if (auto p = labels.text(look, images, 1, "+", start + item.x - 6.0f, y - half_glyph, colour,
                               std::nullopt, 0))
        pieces.push_back(*p);
      continue;
    }
    const engine::PixelRect& r = look.buttons->icons[*item.frame];
    const glm::vec2 size = r.max - r.min;
    look::Piece p;
    p.image = look.buttons->image;
    p.source = r;
    p.rect = {start + item.x, y - size.y / 2.0f, start + item.x + size.x, y + size.y / 2.0f};
    p.tint = engine::Color{brightness, brightness, brightness, 1.0f};
    pieces.push_back(p);
  }
}

}  // namespace kovo_game::edit_moves
