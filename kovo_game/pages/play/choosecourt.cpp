/*
 * Builds the court page as a flat list of pieces and holds the rules for which courts may be
 * played or rolled. A call to pieces makes the list afresh from the cursor, the rolled court, the
 * story and the frame count, and nothing is kept between calls. Tiles go in first, then the
 * cursor, the titles and the preview, so a later piece can lie over an earlier one. The same open
 * test decides the lock marks, the picture of row 10 and the rows a random roll draws from, so
 * they agree on what is locked.
 */
#include "kovo_game/pages/play/choosecourt.hpp"

#include <array>
#include <string>

#include "kovo_game/data/rewards.hpp"

namespace kovo_game::choosecourt {

namespace {

constexpr float kTileWidth = 81.0f, kTileHeight = 77.0f;
// Top left corners by row number, not in reading order: the columns start at x 66, 147 and 230,
// the lines at y 98, 176, 254 and 332. Row 6 is the top left tile and row 11, Random Select, the
// bottom right one. Changing an entry moves the tile, its lock mark and the cursor together.
constexpr std::array<std::array<float, 2>, 12> kTiles{{{230, 98},
                                                       {147, 98},
                                                       {66, 254},
                                                       {66, 176},
                                                       {147, 176},
                                                       {230, 176},
                                                       {66, 98},
                                                       {147, 254},
                                                       {230, 254},
                                                       {66, 332},
                                                       {147, 332},
                                                       {230, 332}}};
constexpr std::size_t kLastCourtRow = 10;
constexpr std::size_t kRandomPicture = 12, kLockedLastPicture = 13;

// Packed colours keep red in the lowest byte and opacity in the highest: 0x83 is red 131, 0x84
// green 132, 0x97 blue 151.
constexpr std::uint32_t kLockColour = 0xFF978483;      // (131, 132, 151)
constexpr std::uint32_t kTitleColour = 0xFFBBDCDC;     // (220, 220, 187)
constexpr std::uint32_t kSubtitleColour = 0xFFD4837C;  // (124, 131, 212)
constexpr look::Shadow kBlackShadow{0xFF000000, 0xFF000000};
constexpr std::size_t kLockFont = 1, kTitleFont = 2, kSubtitleFont = 1, kLockedFont = 5;
constexpr float kTextX = 338.0f;

constexpr look::Rect kPreview{321, 146, 569, 320};
// Top, left, bottom and right edges, each 3 thick, just outside kPreview: the left one ends at x
// 320.5 and the picture begins at 321. Moving the preview means moving these too.
constexpr std::array<look::Rect, 4> kBars{{{318, 142.5f, 574, 145.5f},
                                           {317.5f, 144, 320.5f, 323},
                                           {318, 321.5f, 574, 324.5f},
                                           {570.5f, 144, 573.5f, 323}}};

// The picture number a row shows.
std::size_t picture_of(const story::Story& story, const setup::Disc& disc, std::size_t row) {
  // Row 11 has to be caught first, because its picture is number 12, not 11. Among the courts only
  // row 10 swaps its picture while locked; the others keep theirs.
  if (row == kRandomRow) return kRandomPicture;
  if (row == kLastCourtRow && !open(story, disc, row)) return kLockedLastPicture;
  return row;
}

// The cursor's opacity over the page's 52-frame pulse.
float pulse(std::uint64_t frames) {
  // Falls by 5 a frame and climbs back: 255 at t = 0, 125 at t = 26, 130 at t = 27, 250 at t = 51,
  // then 255 again. Each step is 5, the wrap included, so the pulse never jumps and never fades
  // out fully.
  const auto t = static_cast<float>(frames % 52);
  return (t < 27.0f ? 255.0f - 5.0f * t : 5.0f * t - 5.0f) / 255.0f;
}

using look::picture;

// Half of a font's glyph height, or `fallback` when the look lacks the font.
float half_height(const look::Look& look, std::size_t font, float fallback) {
  return font < look.fonts.size() ? static_cast<float>(look.fonts[font].text_height) / 2.0f : fallback;
}

}  // namespace

bool open(const story::Story& story, const setup::Disc& disc, std::size_t row) {
  return row == kRandomRow || rewards::court_unlocked(story, disc, row);
}

std::optional<std::size_t> random_court(const story::Story& story, const setup::Disc& disc,
                                        std::optional<std::size_t> avoid, std::uint32_t random) {
  std::vector<std::size_t> rows;
  std::optional<std::size_t> first_open;
  for (std::size_t row = 0; row < kCourtRows; ++row) {
    if (!open(story, disc, row)) continue;
    if (!first_open) first_open = row;
    // An empty avoid differs from every row, so no open row is left out then.
    if (row != avoid) rows.push_back(row);
  }
  // With rows 0, 3 and 6 open, avoid 3 and random 7, the list is {0, 6} and 7 % 2 = 1 picks row 6.
  // The emptiness test also guards the modulo against a zero count.
  if (!rows.empty()) return rows[random % rows.size()];
  return first_open;
}

std::vector<look::Piece> pieces(const look::Look* look, look::Labels& labels, const Drawing& drawing,
                                std::span<const std::optional<art::CourtArt>> courts, const setup::Disc& disc,
                                std::size_t cursor, std::optional<std::size_t> random,
                                const story::Story& story, std::uint64_t frames) {
  std::vector<look::Piece> out;
  if (look == nullptr) return out;
  const auto text = [&](std::size_t font, std::string_view t, float x, float y, std::uint32_t colour,
                        std::optional<look::Shadow> shadow, std::uint8_t align) {
    if (auto p = labels.text(*look, drawing.images, font, t, x, y, colour, shadow, align)) out.push_back(*p);
  };
  const auto tile_of = [&](std::size_t number) -> const look::ImageHandle* {
    if (number >= courts.size() || !courts[number]) return nullptr;
    return &courts[number]->small;
  };
  const auto preview_of = [&](std::size_t number) -> const look::ImageHandle* {
    if (number >= courts.size() || !courts[number] || !courts[number]->large) return nullptr;
    return &*courts[number]->large;
  };
  // The bound keeps Random Select, and any number past the courts, from counting as locked.
  const auto locked = [&](std::size_t row) { return row < kCourtRows && !open(story, disc, row); };

  // 1. The tiles, with the lock mark on a locked court.
  for (std::size_t row = 0; row < kTiles.size(); ++row) {
    const auto [x, y] = kTiles[row];
    if (const auto* image = tile_of(picture_of(story, disc, row)))
      out.push_back(picture(*image, {x, y, x + kTileWidth, y + kTileHeight}));
    if (locked(row))
      text(kLockFont, look->text_or("common_fe.txt", 43, "Locked"), x + 69, y + 52, kLockColour, kBlackShadow,
           2);
  }
  // 2. The cursor.
  if (cursor < kTiles.size() && look->prematch) {
    const look::Picture& frame = look->prematch->common0_t1_f2;
    // The frame shares the tile's top left corner but keeps its own picture size, not the tile's.
    const auto [x, y] = kTiles[cursor];
    out.push_back(picture(frame.image, {x, y, x + frame.size.x, y + frame.size.y},
                          engine::Color::srgba(1.0f, 1.0f, 1.0f, pulse(frames))));
  }
  // 3. The shown court: the cursor's, or on Random Select the court it rolled.
  std::optional<std::size_t> shown;
  // On Random Select this is row 11 until a rolled court replaces it. Without a roll, picture_of
  // turns row 11 into the Random Select picture; a cursor past the tiles leaves shown empty, and
  // the preview uses that same picture.
  if (cursor < kTiles.size()) shown = cursor;
  if (cursor == kRandomRow && random) shown = random;
  const bool on_random = cursor == kRandomRow;
  const bool shown_locked = shown && locked(*shown) && !on_random;
  // 4. The title and its rule, 5. the second line.
  std::optional<std::string> title;
  const kovo_assets::db::Court* court = nullptr;
  // Only the last branch sets court, so the second line appears just for a named court. Random
  // Select keeps its own title after a roll, row 10 hides its name while locked, and other locked
  // courts still show theirs. A row past the disc's table gets no title.
  if (on_random) {
    title = look->text_or("choosecrt.txt", 8, "Random Select");
  } else if (shown && *shown == kLastCourtRow && locked(*shown)) {
    title = "?????";
  } else if (shown && *shown < disc.courts.size()) {
    court = &disc.courts[*shown];
    title = court->name;
  }
  if (drawing.rule) {
    const look::Picture& rule = *drawing.rule;
    out.push_back(
        picture(rule.image, {318, 106 - rule.size.y / 2, 318 + rule.size.x, 106 + rule.size.y / 2}));
  }
  if (title) {
    text(kTitleFont, *title, kTextX, 107 - half_height(*look, kTitleFont, 10.5f), kTitleColour, std::nullopt,
         0);
    // Measuring needs the font itself, so a look without it gets no second rule. The rule starts 2
    // past the title: a title 120 wide puts it at 338 + 120 + 2 = 460.
    if (drawing.rule && kTitleFont < look->fonts.size()) {
      const look::Picture& rule = *drawing.rule;
      const float x = kTextX + static_cast<float>(look->fonts[kTitleFont].measure(*title)) + 2;
      out.push_back(picture(rule.image, {x, 106 - rule.size.y / 2, x + rule.size.x, 106 + rule.size.y / 2}));
    }
  }
  if (court != nullptr)
    text(kSubtitleFont, court->label, kTextX, 128 - half_height(*look, kSubtitleFont, 9.5f), kSubtitleColour,
         std::nullopt, 0);
  // 6. The preview in its frame, 7. greyed and marked while the court is locked.
  const std::size_t number = shown ? picture_of(story, disc, *shown) : kRandomPicture;
  if (const auto* image = preview_of(number))
    out.push_back(
        picture(*image, kPreview,
                shown_locked ? engine::Color::srgba(0.45f, 0.45f, 0.45f, 1.0f) : engine::Color::white()));
  const engine::Color bar =
      shown_locked ? engine::Color::srgb_u8(145, 69, 162) : engine::Color::srgb_u8(59, 173, 192);
  for (const look::Rect& r : kBars) out.push_back(picture(drawing.white, r, bar));
  if (shown_locked)
    text(kLockedFont, look->text_or("choosecrt.txt", 7, "Locked"), 450,
         382 - half_height(*look, kLockedFont, 0.0f), kTitleColour, std::nullopt, 1);
  return out;
}

}  // namespace kovo_game::choosecourt
