/*
 * Draws a panel page by combining a fixed layout with the values of the moment. One pass over the
 * layout emits its boxes, pictures, texts and caption, with the values able to hide or replace
 * them by id. Then the values' own shadows, boxes, images, meters, bullets, bars, rows and texts
 * are appended, most of them placed at layout elements. All output goes into one ordered list of
 * pieces, and anything whose element or picture is missing is left out.
 */
#include "kovo_game/pages/baller/panel.hpp"

#include <algorithm>

#include "kovo_game/look/place.hpp"
#include "kovo_game/look/rows.hpp"

namespace kovo_game::cab_view {

namespace {

using kovo_assets::font::Element;

constexpr std::uint32_t kLabelColour = 0xFFBBDCDC;
constexpr std::uint32_t kLitColour = 0xFF00ACFB;
constexpr std::uint32_t kRowColour = 0xFFBEA088;

// Red is in the lowest byte and alpha in the highest, so 0xFF00ACFB is red 251, green 172, blue 0,
// opaque.
engine::Color colour_of(std::uint32_t c) {
  return engine::Color::srgb_u8(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24);
}

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::uint32_t id_of(const Element& e) { return static_cast<std::uint32_t>(e.id); }

// Elements without property 13 use font 1.
std::uint64_t font_of(const Element& e) { return look::property(e, 13).value_or(1); }

// A picture of size (w, h) at (x, y), placed by an anchor byte.
look::Rect anchored(float x, float y, glm::vec2 size, std::uint8_t anchor) {
  // Bits 0 and 1 place the picture across, bits 2 and 3 down: 0 starts at the point, 1 centres on
  // it, 2 ends at it, and 3 acts like 0. Anchor 5 centres both ways, so a 64 by 32 picture at
  // (100, 100) has its corner at (68, 84).
  const std::uint8_t h = anchor & 3;
  const std::uint8_t v = (anchor >> 2) & 3;
  const float left = x - (h == 1 ? size.x / 2.0f : h == 2 ? size.x : 0.0f);
  const float top = y - (v == 1 ? size.y / 2.0f : v == 2 ? size.y : 0.0f);
  return {left, top, left + size.x, top + size.y};
}

// Bullet b of the look's panel bullets (3 and above are bullet 3) with its size.
std::optional<look::Picture> bullet(const look::Look& look, std::size_t b) {
  if (!look.panel_bullets) return std::nullopt;
  const look::PanelBullets& art = *look.panel_bullets;
  b = std::min<std::size_t>(b, 3);
  // Bullets 0 and 1 are drawn small, 2 and 3 large.
  return look::Picture{art.bullets[b], b < 2 ? art.small_size : art.large_size};
}

// The bullet a picture spot falls back on: the picture entry's, else id - 4 for ids 4..7.
std::optional<look::Picture> bullet_fallback(const look::Look& look, std::uint32_t id,
                                             const PanelPicture* entry) {
  // An explicit bullet in the entry goes before the one implied by the id, so spot 4 can show
  // something other than bullet 0.
  if (entry && entry->state == PanelPicture::kBullet) return bullet(look, entry->bullet);
  if (id >= 4 && id <= 7) return bullet(look, id - 4);
  return std::nullopt;
}

template <std::size_t N>
OptPicture frame_of(const std::array<OptPicture, N>& strip, std::size_t frame) {
  // Gives nothing for a frame past the strip's end, so frame numbers from the values need no check
  // by the caller.
  return frame < N ? strip[frame] : std::nullopt;
}

// What a picture spot shows when the values say nothing about it, by its id.
OptPicture spot_default(const CabArt& art, std::uint32_t id) {
  // Spots 90 to 97 do not follow the strip's order: spot 92, for one, takes frame 5.
  static constexpr std::array<std::size_t, 8> kTabs{8, 6, 5, 4, 2, 1, 7, 9};
  if (id >= 90 && id <= 97) return frame_of(art.screen_strip, kTabs[id - 90]);
  if (id == 100) return art.common_strip[1];
  if (id >= 101 && id <= 109) return art.common_strip[0];
  if (id >= 110 && id <= 112) return art.common_1_8;
  if (id == 113 || id == 114) return art.common_1_1;
  if (id == 115) return art.screen_3_0;
  if (id == 119) return art.common_strip[3];
  if (id >= 120 && id <= 129) return art.common_strip[2];
  if (id >= 130 && id <= 133) return art.screen_strip[27];
  if (id >= 134 && id <= 141) return art.screen_strip[22];
  if (id >= 142 && id <= 145) return art.screen_strip[29];
  if (id >= 146 && id <= 149) return art.screen_strip[28];
  if (id >= 150 && id <= 153) return art.screen_strip[30];
  return std::nullopt;
}

// Looks in order at the values' pictures, the values' frames, the default for the id and the
// bullet for the id. An entry in either of the first two lists settles the matter: if its art is
// missing, only a bullet may stand in, not the id's default.
OptPicture spot_picture(const look::Look& look, const CabArt& art, const Values& values, std::uint32_t id) {
  const auto entry = std::find_if(values.pictures.begin(), values.pictures.end(),
                                  [&](const PanelPicture& p) { return p.id == id; });
  if (entry != values.pictures.end()) {
    // Leaves the spot empty on purpose, even where the id has a default picture.
    if (entry->state == PanelPicture::kNothing) return std::nullopt;
    if (entry->state == PanelPicture::kCrop) {
      // A crop that was not loaded falls through to the bullet below.
      const auto crop = art.crops.find({entry->row, entry->col});
      if (crop != art.crops.end()) return crop->second;
    }
    return bullet_fallback(look, id, &*entry);
  }
  const auto frame =
      std::find_if(values.frames.begin(), values.frames.end(), [&](const auto& f) { return f.first == id; });
  if (frame != values.frames.end()) {
    if (auto p = frame_of(art.screen_strip, frame->second)) return p;
    return bullet_fallback(look, id, nullptr);
  }
  if (auto p = spot_default(art, id)) return p;
  return bullet_fallback(look, id, nullptr);
}

void element_pass(std::vector<look::Piece>& out, const look::Look& look, look::Labels& labels,
                  engine::Assets<engine::Image>& images, const CabArt& art, const look::ImageHandle& plain,
                  const Elements& layout, const Values& values) {
  // Walks the layout backwards, so its first element is the last to be appended. Changing the
  // direction changes the order of overlapping pieces.
  for (auto it = layout.rbegin(); it != layout.rend(); ++it) {
    const Element& e = *it;
    const auto at = position(e);
    // An element without a position cannot be drawn, whatever its kind.
    if (!at) continue;
    const auto [x, y] = *at;
    const std::uint32_t id = id_of(e);
    switch (e.kind) {
      case 2: {
        const auto w = look::property(e, 4);
        if (contains(values.hidden, id) || !w) break;
        // The halves are signed: a box of negative size covers the same area as its positive one.
        const float x1 = x + static_cast<float>(static_cast<std::int16_t>(*w & 0xFFFF));
        // Width is the low half of property 4 and height the high half. At (100, 100) a size of 10
        // by -10 covers 100 to 110 across and 90 to 100 down, which is why the corners are sorted
        // below.
        const float y1 = y + static_cast<float>(static_cast<std::int16_t>(*w >> 16));
        look::add_piece(out, plain, {std::min(x, x1), std::min(y, y1), std::max(x, x1), std::max(y, y1)},
                        colour_of(e.colour().value_or(0xFF000000)));
        break;
      }
      case 3: {
        if (contains(values.hidden, id)) break;
        if (const auto p = spot_picture(look, art, values, id))
          look::add_piece(out, p->image, anchored(x, y, p->size, e.align));
        break;
      }
      case 4: {
        if (contains(values.hidden, id)) break;
        // Replaced texts are left to the end of panel_pieces; drawing the layout's text here too
        // would put both on the same spot.
        if (std::any_of(values.texts.begin(), values.texts.end(),
                        [&](const auto& t) { return t.first == id; }))
          break;
        std::uint32_t text_id = look::property(e, 15).value_or(0);
        // Property 16 is read only when property 15 is missing or zero.
        if (text_id == 0) text_id = look::property(e, 16).value_or(0);
        // Text ids have 16 bits. Without this test the cast would turn 0x1011B into 0x011B and
        // show an unrelated text.
        if (text_id == 0 || text_id > 0xFFFF) break;
        if (const auto text = look.text_full(static_cast<std::uint16_t>(text_id)))
          look::place(out, labels, look, images, font_of(e), *text, x, y, e.colour().value_or(kLabelColour),
                      e.align);
        break;
      }
      case 5:
        // Only element 1 of this kind carries the caption; without a caption nothing is drawn for
        // it.
        if (id == 1 && values.caption)
          look::place(out, labels, look, images, font_of(e), *values.caption, x, y,
                      e.colour().value_or(kLabelColour), e.align);
        break;
      default:
        break;
    }
  }
}

// A level meter with its top-left at (x, y).
void meter(std::vector<look::Piece>& out, const look::PanelBullets& art, float x, float y,
           std::uint8_t level) {
  // Level 6 and above changes the frame as well as the fill. The fill index stops at 6, so a
  // larger level looks the same as 6.
  look::add_piece(out, level >= 6 ? art.meter_full : art.meter,
                  {x, y, x + art.meter_size.x, y + art.meter_size.y});
  const look::ImageHandle& fill = art.fills[std::min<std::size_t>(level, 6)];
  // The fill sits 2 to the right of and 17 below the meter's corner and keeps its own size.
  look::add_piece(out, fill, {x + 2.0f, y + 17.0f, x + 2.0f + art.fill_size.x, y + 17.0f + art.fill_size.y});
}

}  // namespace

// Ids are matched together with the kind, and the first match in layout order wins. Kind 0 finds
// nothing. The pointer refers into `layout` and is valid only as long as that is unchanged.
const Element* find(const Elements& layout, std::uint32_t id, std::uint8_t kind) {
  if (kind == 0) return nullptr;
  for (const Element& e : layout)
    if (e.kind == kind && id_of(e) == id) return &e;
  return nullptr;
}

// Property 3 packs x in the low half and y in the high half, both signed: 0x0078FFF0 is x = -16, y
// = 120. Without the signed casts, places left of or above the origin would land far off the page.
std::optional<std::pair<float, float>> position(const Element& element) {
  const auto p = look::property(element, 3);
  if (!p) return std::nullopt;
  return std::pair{static_cast<float>(static_cast<std::int16_t>(*p & 0xFFFF)),
                   static_cast<float>(static_cast<std::int16_t>(*p >> 16))};
}

std::vector<look::Piece> panel_pieces(const look::Look& look, look::Labels& labels,
                                      engine::Assets<engine::Image>& images, const CabArt& art,
                                      const look::ImageHandle& plain, const Elements& layout,
                                      const Values& values) {
  std::vector<look::Piece> out;
  // The layout's pieces go in first, so everything taken from the values follows them in the list.
  element_pass(out, look, labels, images, art, plain, layout, values);
  // The place of the first element of a kind with an id, when it has one.
  const auto spot = [&](std::uint32_t id, std::uint8_t kind) -> std::optional<std::pair<float, float>> {
    const Element* e = find(layout, id, kind);
    return e ? position(*e) : std::nullopt;
  };
  for (const Shadow& s : values.shadows) {
    if (const auto at = spot(s.id, 10)) {
      const auto [x, y] = *at;
      // A 19 by 24 block in the given colour at half strength. Halving rounds down, 255 to 127,
      // and the given alpha is ignored in favour of full opacity.
      look::add_piece(out, plain, {x, y, x + 19.0f, y + 24.0f},
                      engine::Color::srgb_u8(s.rgba[0] / 2, s.rgba[1] / 2, s.rgba[2] / 2, 255));
    }
  }
  for (const Box& b : values.boxes) look::add_piece(out, plain, b.rect, colour_of(b.colour));
  for (const FreeImage& i : values.images)
    look::add_piece(out, i.image, i.rect,
                    engine::Color::srgba(i.brightness, i.brightness, i.brightness, 1.0f));
  // Everything from here on, rows and replaced texts included, is added only when the look has the
  // panel bullet art.
  if (!look.panel_bullets) return out;
  const look::PanelBullets& kit = *look.panel_bullets;

  // Meters stand at elements of kind 20, while the bars further down draw the same picture at
  // elements of kind 10.
  for (const auto& [id, level] : values.meters)
    if (const auto at = spot(id, 20)) meter(out, kit, at->first, at->second, level);
  for (const Bullet& b : values.bullets) {
    if (const auto at = spot(b.id, 10)) {
      const glm::vec2 size = kit.large_size;
      // The element's position plus the offset is the bullet's centre, not its corner.
      const float cx = at->first + b.dx;
      const float cy = at->second + b.dy;
      look::add_piece(out, kit.bullets[3],
                      {cx - size.x / 2.0f, cy - size.y / 2.0f, cx + size.x / 2.0f, cy + size.y / 2.0f});
    }
  }
  for (const auto& [id, level] : values.bars)
    if (const auto at = spot(id, 10)) meter(out, kit, at->first, at->second, level);
  for (const PanelRow& row : values.rows) {
    const auto at = spot(row.at, 10);
    const Element* style = find(layout, row.style, 19);
    // A row takes its place from one element and its font and alignment from another, so both must
    // exist.
    if (!at || !style) continue;
    std::uint32_t colour = row.lit ? kLitColour : kRowColour;
    if (contains(values.dimmed, row.at)) {
      // Scales one channel to 159/255 and puts it back in its place; the shift applies last
      // because it binds more loosely than the arithmetic. The lit colour's red 251 becomes 156
      // and its green 172 becomes 107, giving 0xFF006B9C. Alpha is not scaled but set to full
      // again.
      const auto dim = [&](int shift) { return ((colour >> shift) & 0xFF) * 159 / 255 << shift; };
      colour = dim(0) | dim(8) | dim(16) | 0xFF000000u;
    }
    look::place(out, labels, look, images, font_of(*style), row.text, at->first, at->second, colour,
                style->align);
  }
  // Draws the texts that the layout pass skipped, with the font, colour and alignment of the
  // element each one replaces.
  for (const auto& [id, text] : values.texts) {
    const Element* e = find(layout, id, 4);
    if (!e) continue;
    if (const auto at = position(*e))
      look::place(out, labels, look, images, font_of(*e), text, at->first, at->second,
                  e->colour().value_or(kLabelColour), e->align);
  }
  return out;
}

}  // namespace kovo_game::cab_view
