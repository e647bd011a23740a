/*
 * Chooses the archive entry for each load and turns an entry number into an image. Most choices
 * are bit masks in LoadingCards: the lowest unset bit of a range is taken and set, and a full
 * range starts over. match_entry and back therefore usually change the state, so one load should
 * make one call. Separately, picture reads the entry, parses it, lets compose lay out the tiles
 * and top cut the result; the two halves meet only in the entry number.
 */
#include "kovo_game/match/loading_cards.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "kovo_assets/disc/big.hpp"
#include "kovo_render/picture/hires.hpp"

namespace kovo_game::loading {

namespace {

constexpr std::uint32_t kCards = 25;
constexpr std::uint32_t kUnlockMask = (1u << 20) - 1;
constexpr std::uint32_t kTiles = 10;
constexpr std::uint32_t kTileWidth = 128;
constexpr std::uint32_t kTileHeight = 256;

// The lowest clear bit of `bits` in `from`..`to` (inclusive); none when all are set.
std::optional<std::uint32_t> lowest_clear(std::uint32_t bits, std::uint32_t from, std::uint32_t to) {
  // `to` must stay below 32, or the shift is undefined; the callers here go no higher than 24.
  for (std::uint32_t b = from; b <= to; ++b)
    if ((bits & (1u << b)) == 0) return b;
  return std::nullopt;
}

// Bytes of a w x h RGBA picture; none when the count does not fit.
std::optional<std::size_t> rgba_bytes(std::uint32_t w, std::uint32_t h) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(w) * h;  // fits: both below 2^32
  // Dividing the limit by 4 keeps the multiplication below from overflowing where size_t has 32
  // bits.
  if (pixels > std::numeric_limits<std::size_t>::max() / 4) return std::nullopt;
  return static_cast<std::size_t>(pixels) * 4;
}

// Uses only the upper half of `pairs`; the lower half belongs to match_entry and must survive.
// With pairs 0x35, bits 4 and 5 are taken, so slot 6 is chosen and pairs becomes 0x75. With 0xF5
// the upper half is cleared first, giving slot 4 and 0x15.
ReturnCard return_picture(LoadingCards& c) {
  std::uint8_t slot = 4;
  if (const auto f = lowest_clear(c.pairs, 4, 7)) {
    slot = static_cast<std::uint8_t>(*f);
  } else {
    c.pairs &= 0x0F;
  }
  c.pairs |= static_cast<std::uint8_t>(1u << slot);
  c.pair_next = false;
  return ReturnCard{ReturnCard::Pair{slot}};
}

ReturnCard pickup_return(LoadingCards& c, std::uint32_t unlocked) {
  unlocked &= kUnlockMask;
  c.unlocks |= unlocked;
  // With nothing unlocked and no return picture due, the record of shown cards is dropped, so a
  // later pass begins again at the lowest card.
  if (unlocked == 0 && !c.pair_next) {
    c.unlocks_shown = 0;
    return return_picture(c);
  }
  // A card reported on this return is not lost: it was merged into `unlocks` above and can be
  // shown on a later one.
  if (c.pair_next) return return_picture(c);
  // For example, unlocks 0b1011 with unlocks_shown 0b0001 leaves 0b1010, so card 1 is next.
  const std::uint32_t waiting = c.unlocks & ~c.unlocks_shown & kUnlockMask;
  if (waiting == 0) {
    c.unlocks_shown = 0;
    return return_picture(c);
  }
  const auto k = static_cast<std::uint8_t>(std::countr_zero(waiting));
  // pair_next takes the old toggle, so from the start state two unlocked cards are shown, then one
  // return picture, for as long as cards are waiting.
  c.pair_next = c.pair_toggle;
  c.pair_toggle = !c.pair_toggle;
  c.unlocks_shown |= 1u << k;
  return ReturnCard{ReturnCard::Unlocked{k}};
}

// The levels jump from 3 at 129 points to 6 at 130; 4 and 5 are never returned.
std::uint32_t level_of(std::uint32_t points) {
  if (points < 9) return 0;
  if (points < 17) return 1;
  if (points < 45) return 2;
  if (points < 130) return 3;
  if (points < 160) return 6;
  if (points < 200) return 7;
  if (points < 300) return 8;
  if (points < 400) return 9;
  if (points < 450) return 10;
  return 11;
}

ReturnCard legend_return(LoadingCards& c, std::uint64_t progress) {
  const auto points = static_cast<std::uint32_t>(progress & 0xFFFFFFFFu);
  auto picture = [](std::uint32_t n) { return ReturnCard{ReturnCard::Picture{35 + n}}; };
  // From 500 points, or once bit 48 is set, the points no longer matter and the twelve pictures
  // are shown in turn. After the twelfth, only bit 0 stays set and entry 35 is shown again.
  if (points >= 500 || (progress >> 48 & 1) != 0) {
    std::uint32_t p = 0;
    if (const auto free = lowest_clear(c.progress_shown, 0, 11)) {
      p = *free;
      c.progress_shown = static_cast<std::uint16_t>(c.progress_shown | (1u << p));
    } else {
      c.progress_shown = 1;
    }
    return picture(p);
  }
  const std::uint32_t level = level_of(points);
  // Without a cleared level the picture follows the points, and the level is remembered for later
  // returns: 50 points give level 3, entry 38.
  if ((progress >> 32 & 1) == 0) {
    c.level = static_cast<std::uint8_t>(level);
    return picture(level);
  }
  const auto cleared = static_cast<std::uint32_t>(progress >> 40 & 0xFF);
  if (c.level == 255) {
    if (level >= 6) {
      c.level = static_cast<std::uint8_t>(level);
      return picture(level);
    }
    return picture(cleared);
  }
  // An unchanged level shows the cleared level's picture, a changed one the new level's. The
  // remembered level is not updated here.
  return picture(c.level == level ? cleared : level);
}

}  // namespace

LoadingCards LoadingCards::start(std::uint32_t d) {
  LoadingCards c;
  // Marks the cards below the chosen one as shown, so card() finds it first: d = 30 gives 5, cycle
  // 0b11111 and card 5. Those skipped cards wait for the next pass.
  c.cycle = (1u << (d % kCards)) - 1;
  return c;
}

std::uint32_t LoadingCards::card() {
  if (const auto k = lowest_clear(cycle, 0, kCards - 1)) {
    cycle |= 1u << *k;
    return *k;
  }
  cycle = 1;
  return 0;
}

std::uint32_t LoadingCards::match_entry(std::uint8_t mode) {
  if (mode == Mode::kDemo) return 34;
  if (mode == Mode::kPickUp) {
    // Pick-up loads alternate, beginning with a card when the flag is unset. With pairs 0x1F the
    // lower half is full, so it is cleared, bit 0 is set, pairs becomes 0x11 and entry 26 is
    // shown.
    if (!pickup_turn) {
      pickup_turn = true;
      return card();
    }
    pickup_turn = false;
    std::uint32_t bit = 0;
    if (const auto free = lowest_clear(pairs, 0, 3)) {
      bit = *free;
    } else {
      pairs &= 0xF0;
    }
    pairs = static_cast<std::uint8_t>(pairs | (1u << bit));
    return bit + 26;
  }
  return card();
}

ReturnCard LoadingCards::back(std::uint8_t mode, std::uint32_t unlocked, std::uint64_t progress) {
  if (mode == Mode::kPickUp) return pickup_return(*this, unlocked);
  if (mode == Mode::kLegend) return legend_return(*this, progress);
  return ReturnCard{ReturnCard::Picture{34}};
}

kovo_assets::ssh::Texture compose(const kovo_assets::ssh::Sheet& sheet) {
  kovo_assets::ssh::Texture canvas;
  canvas.width = kCanvasWidth;
  canvas.height = kCanvasHeight;
  canvas.rgba.assign(static_cast<std::size_t>(kCanvasWidth) * kCanvasHeight * 4, 0);
  const std::size_t n = std::min<std::size_t>(sheet.textures.size(), kTiles);
  for (std::size_t i = 0; i < n; ++i) {
    const kovo_assets::ssh::Texture& tile = sheet.textures[i];
    const auto bytes = rgba_bytes(tile.width, tile.height);
    if (!bytes || tile.rgba.size() < *bytes) continue;  // a picture whose pixels are not all there
    const auto x0 = static_cast<std::uint32_t>(i % 5) * kTileWidth;
    const auto y0 = static_cast<std::uint32_t>(i / 5) * kTileHeight;
    // The subtractions cannot wrap, since x0 is at most 512 and y0 at most 256. A tile wider than
    // 128 runs into its right neighbour's place and is overwritten there if that neighbour is
    // valid.
    const std::uint32_t cols = std::min(tile.width, kCanvasWidth - x0);
    const std::uint32_t rows = std::min(tile.height, kCanvasHeight - y0);
    for (std::uint32_t y = 0; y < rows; ++y) {
      const std::uint8_t* from = tile.rgba.data() + static_cast<std::size_t>(y) * tile.width * 4;
      std::uint8_t* to = canvas.rgba.data() + (static_cast<std::size_t>(y0 + y) * kCanvasWidth + x0) * 4;
      std::memcpy(to, from, static_cast<std::size_t>(cols) * 4);
    }
  }
  return canvas;
}

std::optional<engine::Image> top(const kovo_assets::ssh::Texture& picture) {
  const auto bytes = rgba_bytes(picture.width, picture.height);
  if (!bytes || picture.rgba.size() != *bytes) return std::nullopt;
  // The cut is a proportion, so a larger replacement picture works too: 1024 rows leave 960. A
  // height of 1 leaves 0 rows and gives no image.
  const std::uint32_t rows = static_cast<std::uint32_t>(static_cast<std::uint64_t>(picture.height) * 15 / 16);
  if (rows == 0 || picture.width == 0) return std::nullopt;
  engine::Image image;
  image.width = picture.width;
  image.height = rows;
  image.rgba.assign(picture.rgba.begin(),
                    picture.rgba.begin() + static_cast<std::ptrdiff_t>(*rgba_bytes(picture.width, rows)));
  return image;
}

std::optional<engine::Handle<engine::Image>> picture(kovo_assets::iso::Iso& disc,
                                                     engine::Assets<engine::Image>& images,
                                                     std::size_t entry) {
  try {
    auto index = kovo_assets::big::read_index(disc, kArchive);
    if (!index || entry >= index->size()) return std::nullopt;
    const auto& member = (*index)[entry];
    auto bytes = disc.read_range(kArchive, member.offset, member.size);
    if (!bytes) return std::nullopt;
    auto sheet = kovo_assets::ssh::parse(*bytes);
    if (!sheet) return std::nullopt;
    const kovo_assets::ssh::Texture canvas = compose(*sheet);
    const std::optional<kovo_assets::ssh::Texture> hd = kovo_render::hires::picture(entry, canvas);
    auto image = top(hd ? *hd : canvas);
    if (!image) return std::nullopt;
    return images.add(std::move(*image));
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // a picture too large to hold is no picture
  }
}

}  // namespace kovo_game::loading
