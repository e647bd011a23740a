/*
 * Reads the front end's picture files from the disc image, cuts and recolours what the game shows,
 * and gathers it in one Art resource. `start` calls `make`, which runs a Builder once; its read
 * steps take turns filling fields of the same Art. A step whose file or picture is missing leaves
 * its fields empty and the next step still runs, so users of Art must be ready for absent pieces.
 * The sheets of kScreens are read once and shared by three steps. `backdrops`, `crop`, `hue_shift`
 * and `people_badge` work on pixels alone; the Builder turns their results into engine images.
 */
#include "kovo_game/look/art.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "base/num.hpp"
#include "engine/app/log.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_assets/art/ssh_rows.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_game/look/picture.hpp"
#include "kovo_render/picture/convert.hpp"
#include "kovo_render/picture/hires.hpp"

namespace kovo_game::art {

using kovo_assets::ssh::Sheet;
using kovo_assets::ssh::SpriteFrame;
using kovo_assets::ssh::Texture;

namespace {

constexpr std::string_view kBackdrops = "/FE/XAFEBG.BIN";
constexpr std::string_view kTeams = "/FE/XATEAMS.BIN";
constexpr std::string_view kBadges = "/FE/OFFIND.SSH";
constexpr std::string_view kHud = "/FE/HUD.SSH";
constexpr std::string_view kScreens = "/FE/XAFESCRN.BIN";
constexpr std::string_view kCommon = "/FE/XACOMMON.BIN";
constexpr std::string_view kOnscreenArchive = "/XF/XF000003";
// The name of a member inside kOnscreenArchive, not a path on the disc.
constexpr std::string_view kOnscreenSheet = "onscr2.ssh";
constexpr std::string_view kCourts = "/FE/XACOURTS.BIN";
constexpr std::string_view kDialogs = "/FE/XAFEBGEX.BIN";

// The four screen tiles of XAFESCRN sheet 0, picture 11.
constexpr std::uint32_t kTileWidth = 108;
constexpr std::uint32_t kTileHeight = 80;
// The x and y of each tile's top left corner. The last tile covers columns 132 to 239 and rows 99
// to 178.
constexpr std::array<std::array<std::uint32_t, 2>, 4> kTiles = {{{14, 8}, {132, 12}, {14, 99}, {132, 99}}};
// A court frame at least this wide is the large court picture.
constexpr std::int32_t kLargeCourt = 101;
// The badge number's colours, top and bottom (red in the lowest byte).
constexpr std::uint32_t kNumberTop = 0xFFD7F4F6;
constexpr std::uint32_t kNumberBottom = 0xFFBBDCDC;

// Turns a colour value on the 0 to 255 scale into a byte. The clamp comes after the rounding, so
// 255.6 rounds to 256 and still ends as 255 instead of wrapping to 0.
std::uint8_t channel(float v) {
  return static_cast<std::uint8_t>(
      std::clamp(kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(v)), 0, 255));
}

// A picture without a frame list gets the shared empty list, so callers need only test for
// `empty()`. Otherwise the reference points into the sheet and lasts no longer than it does.
const std::vector<SpriteFrame>& frames_of(const Sheet& sheet, std::size_t picture) {
  static const std::vector<SpriteFrame> kNone;
  return picture < sheet.frames.size() ? sheet.frames[picture] : kNone;
}

// A frame's rectangle when it lies whole inside the picture with a size.
std::optional<kovo_assets::ssh::Bounds> inside(const Texture& picture, const SpriteFrame& frame) {
  const auto b = frame.bounds();
  if (b.x < 0 || b.y < 0 || b.width <= 0 || b.height <= 0) return std::nullopt;
  // The sums are made in 64 bits, so a large corner plus a large size cannot overflow and slip
  // past the test.
  if (std::int64_t{b.x} + b.width > picture.width || std::int64_t{b.y} + b.height > picture.height)
    return std::nullopt;
  return b;
}

// Takes only bounds that passed `inside`: a negative value would become a huge unsigned one in
// these casts.
Texture crop_to(const Texture& picture, const kovo_assets::ssh::Bounds& b) {
  return crop(picture, static_cast<std::uint32_t>(b.x), static_cast<std::uint32_t>(b.y),
              static_cast<std::uint32_t>(b.width), static_cast<std::uint32_t>(b.height));
}

glm::vec2 size_of(const Texture& t) { return {static_cast<float>(t.width), static_cast<float>(t.height)}; }

// Holds references to the disc and the image store, so both must outlive it. It serves for one
// `build`, which moves the finished Art out.
class Builder {
 public:
  Builder(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images) : iso_(iso), images_(images) {}

  Art build() {
    read_backdrops();
    read_teams();
    read_badges();
    read_hud();
    // A failed read is reported here once; the three steps that receive `screens` each test it
    // again and quietly do without.
    auto screens = kovo_assets::fe::read(iso_, kScreens);
    if (!screens) warn("reward cards: ", screens.error().to_string());
    read_card_frames(screens);
    read_common(screens);
    read_screen_pictures(screens);
    read_onscreen();
    read_courts();
    read_dialogs();
    engine::log::info(
        kLogTarget, "front end art loaded: {} backdrops, {} logos, {} badges, {} cards, {} courts",
        art_.backdrops.size(), art_.logos.size(), art_.badges.size(), art_.cards.size(), art_.courts.size());
    return std::move(art_);
  }

 private:
  static void warn(std::string_view what, const std::string& error) {
    engine::log::warn(kLogTarget, "{}{}", what, error);
  }

  ImageHandle convert(const Texture& t) { return images_.add(kovo_render::convert::image(t)); }
  Picture picture(const Texture& t) { return {convert(t), size_of(t)}; }
  // None when the sheet has no such sprite; nothing is added to the image store in that case.
  std::optional<Picture> cut(const Sheet& sheet, std::size_t p, std::size_t f) {
    auto c = look::sprite_crop(sheet, p, f);
    if (!c) return std::nullopt;
    return picture(*c);
  }

  void read_backdrops() {
    auto sheets = kovo_assets::fe::read(iso_, kBackdrops);
    if (!sheets) {
      engine::log::warn(kLogTarget, "front-end backdrops: {}; the plain look stays",
                        sheets.error().to_string());
      return;
    }
    for (const Texture& b : backdrops(*sheets)) art_.backdrops.push_back(convert(b));
  }

  void read_teams() {
    auto sheets = kovo_assets::fe::read(iso_, kTeams);
    if (!sheets) {
      warn("team logos: ", sheets.error().to_string());
      return;
    }
    for (const Sheet& sheet : *sheets) {
      if (!sheet.textures.empty()) art_.logos.push_back(convert(logo(sheet)));
      // Pushed for each sheet, with none where the cut fails, so an index into `team_piece` or
      // `team_pair` is also the sheet's index.
      art_.team_piece.push_back(team_piece(sheet));
      art_.team_pair.push_back(team_pair(sheet));
    }
  }

  // Picks the first 64 by 64 picture, or picture 0 when there is none, and cuts its first frame.
  // The sheet must hold at least one picture; `read_teams` checks that before calling.
  static Texture logo(const Sheet& sheet) {
    std::size_t p = 0;
    for (std::size_t k = 0; k < sheet.textures.size(); ++k) {
      if (sheet.textures[k].width == 64 && sheet.textures[k].height == 64) {
        p = k;
        break;
      }
    }
    const Texture& t = sheet.textures[p];
    const auto& frames = frames_of(sheet, p);
    if (frames.empty()) {
      Texture whole = t;
      // Only the colour pixels are kept, as in the results of `crop`, which carry no indices
      // either.
      whole.indices.reset();
      return whole;
    }
    const auto b = frames[0].bounds();
    // A negative corner moves to 0 while the size stays as it was; `crop` then cuts off whatever
    // passes the far edges.
    const auto at_least_0 = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    return crop(t, at_least_0(b.x), at_least_0(b.y), at_least_0(b.width), at_least_0(b.height));
  }

  std::optional<Picture> team_piece(const Sheet& sheet) {
    if (sheet.textures.empty()) return std::nullopt;
    const auto& frames = frames_of(sheet, 0);
    if (frames.empty()) return std::nullopt;
    const auto b = inside(sheet.textures[0], frames[0]);
    if (!b) return std::nullopt;
    return picture(crop_to(sheet.textures[0], *b));
  }

  // Frames 1 and 2 of picture 0, both or neither. One size is stored for the pair, that of frame
  // 1.
  std::optional<Pair> team_pair(const Sheet& sheet) {
    if (sheet.textures.empty()) return std::nullopt;
    const auto& frames = frames_of(sheet, 0);
    if (frames.size() < 3) return std::nullopt;
    const auto b1 = inside(sheet.textures[0], frames[1]);
    const auto b2 = inside(sheet.textures[0], frames[2]);
    if (!b1 || !b2) return std::nullopt;
    const Texture first = crop_to(sheet.textures[0], *b1);
    const Texture second = crop_to(sheet.textures[0], *b2);
    return Pair{{convert(first), convert(second)}, size_of(first)};
  }

  void read_badges() {
    std::optional<kovo_assets::font::Font> font;
    // Font 5 is wanted, hence at least six fonts. Without it the badges are still made, but the
    // last two stay without a number.
    if (auto fonts = kovo_assets::font::fonts(iso_); fonts && fonts->size() >= 6)
      font = std::move((*fonts)[5]);
    auto sheet = kovo_assets::fe::sheet(iso_, kBadges);
    if (!sheet) {
      warn("player badges: ", sheet.error().to_string());
      return;
    }
    if (sheet->textures.empty()) return;
    std::vector<Texture> cuts;
    // The four badges lie side by side, 41 pixels apart: their left edges are at 2, 43, 84 and
    // 125.
    for (std::uint32_t n = 0; n < 4; ++n)
      cuts.push_back(crop(sheet->textures[0], 2 + 41 * n, 1, kBadgeWidth, kBadgeHeight));
    const kovo_assets::font::Font* f = font ? &*font : nullptr;
    // The badges for 5 and 6 are made from the third and the first cut and land at indices 4 and
    // 5, so the place in the list is the number less one.
    cuts.push_back(people_badge(cuts[2], f, 5, kHueTurn5));
    cuts.push_back(people_badge(cuts[0], f, 6, kHueTurn6));
    for (const Texture& c : cuts) art_.badges.push_back(convert(c));
  }

  void read_hud() {
    auto sheet = kovo_assets::fe::sheet(iso_, kHud);
    if (!sheet) {
      warn("HUD art: ", sheet.error().to_string());
      return;
    }
    if (sheet->textures.empty()) return;
    const Texture& t = sheet->textures[0];
    art_.hud = convert(t);
    // The tints use the same turns as badges 5 and 6, in that order, so the colours of the HUD and
    // the badges agree.
    art_.hud_tints.push_back(convert(hue_shift(t, kHueTurn5)));
    art_.hud_tints.push_back(convert(hue_shift(t, kHueTurn6)));
  }

  void read_card_frames(const kovo_assets::Result<std::vector<Sheet>>& screens) {
    if (!screens || screens->size() < 3) return;
    const Sheet& cards = (*screens)[2];
    // A picture without a frame 0 still gets an entry, holding none, which keeps the index equal
    // to the picture's number in the sheet.
    for (std::size_t p = 0; p < cards.textures.size(); ++p) art_.card_frames.push_back(cut(cards, p, 0));
  }

  void read_common(const kovo_assets::Result<std::vector<Sheet>>& screens) {
    auto common = kovo_assets::fe::read(iso_, kCommon);
    if (!common) return;
    const std::size_t m = common->size();
    if (m >= 4) {
      LoadingArt loading;
      const Sheet& strip = (*common)[3];
      for (std::size_t p = 0; p < strip.textures.size(); ++p) {
        // Pictures without a frame 0 are skipped here, so the list is packed and its index need
        // not be the picture's number.
        if (auto c = cut(strip, p, 0)) loading.sheet3.push_back(std::move(*c));
      }
      auto f6 = cut((*common)[0], 1, 6);
      auto f5 = cut((*common)[0], 1, 5);
      // The loading art is stored only when both dots were cut; the strip alone is not enough.
      if (f6 && f5) {
        loading.common0_t1_f6 = std::move(*f6);
        loading.common0_t1_f5 = std::move(*f5);
        art_.loading = std::move(loading);
      }
    }
    if (m >= 1) {
      auto f4 = cut((*common)[0], 6, 4);
      auto f5 = cut((*common)[0], 6, 5);
      if (f4 && f5) art_.school = SchoolArt{std::move(*f4), std::move(*f5)};
    }
    if (screens && !screens->empty() && m >= 1) art_.reward = reward((*screens)[0], (*common)[0]);
  }

  // Fills seven pieces: the first cut, the same cut after a quarter turn, then the five of `rest`
  // in their order at indices 2 to 6. A single missing sprite gives none for the whole set.
  std::optional<RewardArt> reward(const Sheet& screen, const Sheet& common) {
    auto first = look::sprite_crop(screen, 8, 2);
    if (!first) return std::nullopt;
    Texture turned = *first;
    look::turn_quarter(turned);
    const std::array<std::optional<Texture>, 5> rest = {
        look::sprite_crop(screen, 8, 0), look::sprite_crop(screen, 10, 0), look::sprite_crop(common, 1, 7),
        look::sprite_crop(common, 1, 1), look::sprite_crop(screen, 17, 0)};
    // Tested before the first call to `picture`, so an incomplete set leaves no unused images in
    // the store.
    for (const auto& r : rest)
      if (!r) return std::nullopt;
    RewardArt out;
    out.pieces[0] = picture(*first);
    out.pieces[1] = picture(turned);
    for (std::size_t k = 0; k < rest.size(); ++k) out.pieces[k + 2] = picture(*rest[k]);
    return out;
  }

  void read_screen_pictures(const kovo_assets::Result<std::vector<Sheet>>& screens) {
    if (!screens) return;
    // Whole pictures of the same sheet that `read_card_frames` cuts from, in the same order, so
    // one index names the same card in `cards` and `card_frames`.
    if (screens->size() >= 3)
      for (const Texture& t : (*screens)[2].textures) art_.cards.push_back(convert(t));
    // Picture 11 is the twelfth, hence the test for 12.
    if (!screens->empty() && (*screens)[0].textures.size() >= 12) {
      const Texture& t = (*screens)[0].textures[11];
      for (const auto& [x, y] : kTiles)
        art_.screen_tiles.push_back(convert(crop(t, x, y, kTileWidth, kTileHeight)));
    }
    // The reward grid's cursor, sheet frames 2321 and 2322: picture 9 (the high byte), frames 17
    // and 18 (the low byte).
    if (!screens->empty()) {
      auto for_sale = cut((*screens)[0], 9, 17), open = cut((*screens)[0], 9, 18);
      if (for_sale && open) art_.reward_cursor = std::array<Picture, 2>{*for_sale, *open};
    }
  }

  // Opens an archive, a member in it and a sheet in that member. A failure at any of these stages
  // ends the step without a log line and leaves `onscreen` unset.
  void read_onscreen() {
    auto archive = iso_.read(kOnscreenArchive);
    if (!archive) return;
    auto big = kovo_assets::big::Big::parse(*archive);
    if (!big) return;
    auto member = big->get(kOnscreenSheet);
    if (!member) return;
    auto sheet = kovo_assets::ssh::parse(*member);
    if (!sheet || sheet->textures.size() < 4) return;
    // Picture 1 is left out, so entries 1 and 2 of the array are pictures 2 and 3 of the sheet.
    art_.onscreen = std::array<Picture, 3>{picture(sheet->textures[0]), picture(sheet->textures[2]),
                                           picture(sheet->textures[3])};
  }

  void read_courts() {
    auto sheets = kovo_assets::fe::read(iso_, kCourts);
    if (!sheets) {
      warn("court pictures: ", sheets.error().to_string());
      return;
    }
    // One entry for each sheet, none where the court has no usable small picture, so the index
    // stays the sheet's.
    for (const Sheet& sheet : *sheets) art_.courts.push_back(court(sheet));
  }

  // The first frame of picture 0 that `wanted` picks, cut; none when it is missing or lies
  // outside the picture.
  template <class Wanted>
  std::optional<Texture> court_frame(const Sheet& sheet, Wanted wanted) {
    for (const SpriteFrame& f : frames_of(sheet, 0)) {
      if (!wanted(f.bounds().width)) continue;
      const auto b = inside(sheet.textures[0], f);
      // The search ends at the first frame of the wanted width, even when it lies outside the
      // picture; later frames are not tried.
      if (!b) return std::nullopt;
      return crop_to(sheet.textures[0], *b);
    }
    return std::nullopt;
  }

  std::optional<CourtArt> court(const Sheet& sheet) {
    if (sheet.textures.empty()) return std::nullopt;
    // The small picture is required and the large one optional. The width alone decides: a frame
    // 100 wide is small, one 101 wide is large.
    const auto small = court_frame(sheet, [](std::int32_t w) { return w < kLargeCourt; });
    if (!small) return std::nullopt;
    const auto large = court_frame(sheet, [](std::int32_t w) { return w >= kLargeCourt; });
    CourtArt out;
    if (large) out.large = convert(*large);
    out.small = convert(*small);
    return out;
  }

  void read_dialogs() {
    auto sheets = kovo_assets::fe::read(iso_, kDialogs);
    if (!sheets) {
      warn("dialog pictures: ", sheets.error().to_string());
      return;
    }
    const std::size_t k = sheets->size();
    const auto has_picture = [&](std::size_t s) { return s < k && !(*sheets)[s].textures.empty(); };
    if (k >= 4 && has_picture(3)) {
      const Texture& t = (*sheets)[3].textures[0];
      // At most the left 320 columns, at full height.
      art_.dialog_panel = convert(crop(t, 0, 0, std::min<std::uint32_t>(t.width, 320), t.height));
    }
    // Missing or empty sheets are skipped, so the list may hold fewer than four pictures and its
    // index does not always tell the sheet.
    for (std::size_t s = 8; s <= 11; ++s) {
      if (has_picture(s)) art_.dialog_pictures.push_back(picture((*sheets)[s].textures[0]));
    }
    if (k >= 7 && has_picture(6)) {
      if (auto trimmed = opaque_part((*sheets)[6].textures[0])) art_.dialog_piece = picture(*trimmed);
    }
  }

  // The smallest rectangle holding every pixel whose alpha is not 0; none without such a pixel.
  static std::optional<Texture> opaque_part(const Texture& t) {
    // Too few pixel bytes for the stated size would make the loops read past the end. The product
    // is taken in 64 bits so that it cannot wrap.
    if (t.rgba.size() / 4 < std::uint64_t{t.width} * t.height) return std::nullopt;
    // The box starts inside out, so the first pixel found sets all four sides.
    std::uint32_t x0 = t.width, y0 = t.height, x1 = 0, y1 = 0;
    bool any = false;
    for (std::uint32_t y = 0; y < t.height; ++y) {
      for (std::uint32_t x = 0; x < t.width; ++x) {
        if (t.rgba[(std::size_t{y} * t.width + x) * 4 + 3] == 0) continue;
        any = true;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
    }
    if (!any) return std::nullopt;
    // Both ends are inclusive, hence the + 1: columns 3 to 7 are 7 - 3 + 1 = 5 wide.
    return crop(t, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  }

  kovo_assets::iso::Iso& iso_;
  engine::Assets<engine::Image>& images_;
  Art art_;
};

}  // namespace

// Starts from the asset library's own backdrops and replaces each one for which joining the first
// pictures of its three sheets succeeds. Where the join yields nothing, the library's version
// stays.
std::vector<Texture> backdrops(const std::vector<Sheet>& sheets) {
  std::vector<std::optional<Texture>> firsts;
  for (const Sheet& s : sheets) {
    // A sheet without pictures keeps an empty slot; dropping it would shift the later sheets into
    // the wrong group of three.
    firsts.push_back(s.textures.empty() ? std::nullopt : std::optional<Texture>(s.textures[0]));
  }
  std::vector<Texture> out = kovo_assets::fe::backdrops(sheets);
  for (std::size_t g = 0; g < out.size(); ++g) {
    std::vector<Texture> pieces;
    // Backdrop g owns sheets 3g to 3g + 2, so backdrop 1 takes sheets 3, 4 and 5. The upper bound
    // also stops at the last sheet when the final group is short.
    for (std::size_t s = 3 * g; s < std::min(firsts.size(), 3 * g + 3); ++s) {
      if (firsts[s]) pieces.push_back(*firsts[s]);
    }
    if (auto joined = kovo_render::hires::join(pieces, kovo_assets::fe::kBackdropWidth,
                                               kovo_assets::fe::kBackdropHeight)) {
      out[g] = std::move(*joined);
    }
  }
  return out;
}

Texture crop(const Texture& picture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
             std::uint32_t height) {
  // The rectangle is clipped to the picture: 100 columns from x = 200 in a picture 256 wide give
  // 56. A corner beyond the edge gives 0, and the test before the subtraction keeps the unsigned
  // values from wrapping.
  const std::uint32_t w = std::min(width, picture.width > x ? picture.width - x : 0u);
  const std::uint32_t h = std::min(height, picture.height > y ? picture.height - y : 0u);
  Texture out;
  out.name = picture.name;
  if (w == 0 || h == 0) {
    out.width = w;
    out.height = h;
    return out;
  }
  auto rgba = kovo_assets::ssh::copy_rows(picture.rgba, picture.width, 4, x, y, w, h);
  if (!rgba) return out;
  // The size is written only once the rows have been copied, so it never promises pixels that are
  // not there.
  out.rgba = std::move(*rgba);
  out.width = w;
  out.height = h;
  return out;
}

// Turns the hue of each pixel by `degrees`, which may be negative, and keeps its largest and
// smallest channel values, so lightness and contrast stay. Alpha is not touched. Pure red turned
// by 120 has h = 0, then sixth = 2 and x = 0, and sector 2 makes it pure green.
Texture hue_shift(const Texture& picture, float degrees) {
  Texture out;
  out.name = picture.name;
  out.width = picture.width;
  out.height = picture.height;
  out.rgba = picture.rgba;
  for (std::size_t k = 0; k + 4 <= out.rgba.size(); k += 4) {
    std::uint8_t* px = &out.rgba[k];
    const float r = px[0] / 255.0f, g = px[1] / 255.0f, b = px[2] / 255.0f;
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const float c = hi - lo;
    // Greys have no usable hue and stay as they are: a spread of 20 out of 255 is skipped, 21 is
    // turned. This also keeps c = 0 out of the divisions below.
    if (c < 0.08f) continue;
    float h;
    // From here h counts sixths of the colour circle, 0 to 6, starting at red.
    if (hi == r) {
      h = std::fmod((g - b) / c, 6.0f);
      // `fmod` keeps the sign of its first operand, so reds leaning to blue come out negative:
      // -0.5 becomes 5.5.
      if (h < 0.0f) h += 6.0f;
    } else if (hi == g) {
      h = (b - r) / c + 2.0f;
    } else {
      h = (r - g) / c + 4.0f;
    }
    float turned = std::fmod(h * 60.0f + degrees, 360.0f);
    if (turned < 0.0f) turned += 360.0f;
    const float sixth = turned / 60.0f;
    float m = std::fmod(sixth, 2.0f);
    if (m < 0.0f) m += 2.0f;
    const float x = (1.0f - std::fabs(m - 1.0f)) * c;
    const int sector = sixth > 0.0f ? static_cast<int>(sixth) : 0;
    float rgb[3];
    switch (sector) {
      case 0:
        rgb[0] = c, rgb[1] = x, rgb[2] = 0.0f;
        break;
      case 1:
        rgb[0] = x, rgb[1] = c, rgb[2] = 0.0f;
        break;
      case 2:
        rgb[0] = 0.0f, rgb[1] = c, rgb[2] = x;
        break;
      case 3:
        rgb[0] = 0.0f, rgb[1] = x, rgb[2] = c;
        break;
      case 4:
        rgb[0] = x, rgb[1] = 0.0f, rgb[2] = c;
        break;
      // Sector 5, and also 6, which can arise when a tiny negative angle plus 360 rounds to
      // exactly 360. x is 0 there, which gives red, as it should.
      default:
        rgb[0] = c, rgb[1] = 0.0f, rgb[2] = x;
        break;
    }
    // Adding `lo` back restores the grey part that was taken out with c = hi - lo.
    for (int i = 0; i < 3; ++i) px[i] = channel((rgb[i] + lo) * 255.0f);
  }
  return out;
}

// Makes a badge for another number: turns the hue, blanks the printed digit while noting the box
// it filled, then draws `number` from the font at the height of that box. It returns early with
// what is done so far when pixels, font or ink are missing.
Texture people_badge(const Texture& badge, const kovo_assets::font::Font* font, std::uint32_t number,
                     float degrees) {
  Texture out = hue_shift(badge, degrees);
  const std::int64_t w = out.width, h = out.height;
  if (out.rgba.size() / 4 < static_cast<std::uint64_t>(w * h)) return out;
  const auto at = [&](std::int64_t row, std::int64_t col) {
    return &out.rgba[static_cast<std::size_t>((row * w + col) * 4)];
  };
  // Clear the printed number: its light, nearly grey pixels become dark.
  std::int64_t top = h, bottom = -1, left = w, right = -1;
  // A border of 6 pixels is left alone so that light pixels of the rim are not taken for the
  // digit. The signed 64-bit bounds matter for tiny badges: h - 6 goes negative and the loop does
  // not run.
  for (std::int64_t i = 6; i < h - 6; ++i) {
    for (std::int64_t j = 6; j < w - 6; ++j) {
      std::uint8_t* px = at(i, j);
      const int hi = std::max({px[0], px[1], px[2]}), lo = std::min({px[0], px[1], px[2]});
      // Dark pixels and coloured ones are kept. (200, 190, 180) has a spread of 20 and is blanked;
      // (200, 100, 90) has 110 and stays.
      if (hi < 61 || hi - lo > 59) continue;
      px[0] = px[1] = px[2] = 12;
      top = std::min(top, i);
      bottom = std::max(bottom, i);
      left = std::min(left, j);
      right = std::max(right, j);
    }
  }
  // `bottom` is still -1 when nothing was blanked; then there is no box to place a number in.
  if (!font || bottom < 0) return out;
  const kovo_assets::font::Rendered text = font->render(std::to_string(number), kNumberTop, kNumberBottom);
  const std::int64_t tw = text.width, th = text.height;
  if (tw == 0 || th == 0 || text.rgba.size() / 4 < static_cast<std::uint64_t>(tw * th)) return out;
  const auto ink = [&](std::int64_t row, std::int64_t col) {
    return text.rgba[static_cast<std::size_t>((row * tw + col) * 4 + 3)];
  };
  // The box of the inked pixels, so that empty margins in the rendered text affect neither the
  // scale nor the centring.
  std::int64_t ink_top = th, ink_bottom = -1, ink_left = tw, ink_right = -1;
  for (std::int64_t r = 0; r < th; ++r) {
    for (std::int64_t c = 0; c < tw; ++c) {
      if (ink(r, c) == 0) continue;
      ink_top = std::min(ink_top, r);
      ink_bottom = std::max(ink_bottom, r);
      ink_left = std::min(ink_left, c);
      ink_right = std::max(ink_right, c);
    }
  }
  if (ink_bottom < 0) return out;
  const float ink_w = static_cast<float>(ink_right - ink_left + 1);
  const float ink_h = static_cast<float>(ink_bottom - ink_top + 1);
  // One scale for both directions, taken from the heights, so the digit keeps its proportions and
  // may be wider or narrower than the old one.
  const float s = static_cast<float>(bottom - top + 1) / ink_h;
  // Lines up the centres of ink and old digit. With s = 2, ink 6 wide and a box from 12 to 21, the
  // offset is 6 - 17 = -11; columns 11 to 22 are then drawn, centred on 17.
  const float offset = s * ink_w * 0.5f - static_cast<float>(left + right + 1) * 0.5f;
  for (std::int64_t i = 6; i < h - 6; ++i) {
    // Works back from each badge pixel's centre to a row of ink, so an enlarged digit has no gaps.
    const float n = (static_cast<float>(i) + 0.5f - static_cast<float>(top)) / s;
    if (!(n >= 0.0f && n < ink_h)) continue;
    for (std::int64_t j = 6; j < w - 6; ++j) {
      const float l = (static_cast<float>(j) + 0.5f + offset) / s;
      if (!(l >= 0.0f && l < ink_w)) continue;
      const std::int64_t sr = ink_top + static_cast<std::int64_t>(n),
                         sc = ink_left + static_cast<std::int64_t>(l);
      const std::uint8_t* src = &text.rgba[static_cast<std::size_t>((sr * tw + sc) * 4)];
      const unsigned a = src[3];
      std::uint8_t* px = at(i, j);
      // Blends by the ink's alpha: 255 replaces the colour, 0 leaves it. The badge's own alpha is
      // kept.
      for (int k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>((src[k] * a + px[k] * (255 - a)) / 255);
    }
  }
  return out;
}

Art make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images) {
  return Builder(iso, images).build();
}

// The resource is inserted however many reads failed, so its presence does not mean that any given
// picture was loaded.
void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images) {
  commands.insert_resource(make(disc->iso, *images));
}

}  // namespace kovo_game::art
