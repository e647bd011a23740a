/*
 * Loads the front end's fonts, layouts, texts and pictures from the disc into one `Look`, and
 * answers text lookups from it. `make` takes the indispensable parts first and returns nothing if
 * one is missing; the decorative parts follow, each left empty on its own when its source is
 * absent. Pictures are cut from sheets as textures, mirrored, recoloured or faded on the
 * processor, and then handed to the image store through `detail::image_of`. `Prematch` does this
 * for the largest group, all or nothing apart from its replay picture and one set of recolours.
 * `start` publishes the finished look as a resource.
 */
#include "kovo_game/look/look.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/num.hpp"
#include "engine/app/log.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/picture.hpp"

namespace kovo_game::look {

using kovo_assets::ssh::Sheet;
using kovo_assets::ssh::Texture;

// The position in this table is the high byte of a text id, so entries must not be moved, inserted
// or removed: 0x00 is "common.txt", 0x1D "createteam.txt", 0x40 "contconfig.txt", 0x57
// "common_gm.txt" and 0x64, the last, "challengercomes.txt". The names are also the keys of the
// text maps and must match the archives' names letter for letter, capitals included. `Gm::text`
// indexes the same table for the game's own archive.
const std::array<std::string_view, 101> kTextFiles = {"common.txt",
                                                      "common_fe.txt",
                                                      "help.txt",
                                                      "mainmenu.txt",
                                                      "main_help.txt",
                                                      "myteam.txt",
                                                      "credits.txt",
                                                      "score.txt",
                                                      "entername.txt",
                                                      "poster.txt",
                                                      "chooseteam.txt",
                                                      "chooseteam1p.txt",
                                                      "chooseplyr.txt",
                                                      "choosecrt.txt",
                                                      "setchallenge.txt",
                                                      "choosergn.txt",
                                                      "options.txt",
                                                      "qvdchooseplyr.txt",
                                                      "playit.txt",
                                                      "pickupintro.txt",
                                                      "tourneyintro.txt",
                                                      "kovochallengeintro.txt",
                                                      "bigradio.txt",
                                                      "chooselogo.txt",
                                                      "load.txt",
                                                      "storymainmenu.txt",
                                                      "storytestbed.txt",
                                                      "controlconfig.txt",
                                                      "mapscreen.txt",
                                                      "createteam.txt",
                                                      "qvdtcend.txt",
                                                      "bealegendend.txt",
                                                      "createplyr.txt",
                                                      "createplyr_createorchoose.txt",
                                                      "createplyr_choose.txt",
                                                      "createplyr_build.txt",
                                                      "createplyr_clothes.txt",
                                                      "createplyr_confirm.txt",
                                                      "createplyr_facial.txt",
                                                      "createplyr_gender.txt",
                                                      "createplyr_hair.txt",
                                                      "createplyr_height.txt",
                                                      "createplyr_look.txt",
                                                      "createplyr_name.txt",
                                                      "createplyr_skills.txt",
                                                      "wdtm.txt",
                                                      "delete.txt",
                                                      "jointeam.txt",
                                                      "editplyr.txt",
                                                      "editplyr_clothes.txt",
                                                      "editplyr_shoes.txt",
                                                      "editplyr_hair.txt",
                                                      "editplyr_facial.txt",
                                                      "editplyr_skills.txt",
                                                      "editplyr_moves.txt",
                                                      "editplyr_moves_replace.txt",
                                                      "whatsnew.txt",
                                                      "kovoTips.txt",
                                                      "singleko.txt",
                                                      "doubleko.txt",
                                                      "bestof3.txt",
                                                      "updateTeam.txt",
                                                      "gamedata.txt",
                                                      "reputation.txt",
                                                      "contconfig.txt",
                                                      "random_first.txt",
                                                      "random_first_female.txt",
                                                      "random_last.txt",
                                                      "creditsintro.txt",
                                                      "dvdcontent.txt",
                                                      "dvdnewin2.txt",
                                                      "dvdpelundo.txt",
                                                      "difficulty.txt",
                                                      "memcard_ps2.txt",
                                                      "options_ps2.txt",
                                                      "control_chk_ps2.txt",
                                                      "titlescreen_ps2.txt",
                                                      "entername_ps2.txt",
                                                      "memcard_gc.txt",
                                                      "control_chk_gc.txt",
                                                      "titlescreen_gc.txt",
                                                      "entername_gc.txt",
                                                      "memcard_xbox.txt",
                                                      "options_xbox.txt",
                                                      "control_chk_xbox.txt",
                                                      "titlescreen_xbox.txt",
                                                      "entername_xbox.txt",
                                                      "common_gm.txt",
                                                      "pause.txt",
                                                      "overlays.txt",
                                                      "school.txt",
                                                      "pickuprewards.txt",
                                                      "bealegendrewards.txt",
                                                      "bealegendrewards2.txt",
                                                      "topballer.txt",
                                                      "ballerbreakdown.txt",
                                                      "rundown.txt",
                                                      "milestone.txt",
                                                      "givenickname.txt",
                                                      "nicknames.txt",
                                                      "challengercomes.txt"};

// None means that the file or the line does not exist. A line that exists but is empty comes back
// as an empty string, and callers can tell the two apart.
std::optional<std::string> Look::text(std::string_view file, std::size_t index) const {
  const auto found = texts.find(std::string(file));
  if (found == texts.end() || index >= found->second.size()) return std::nullopt;
  return found->second[index];
}

// The fallback replaces a missing line and not an empty one, so a text deliberately left blank on
// the disc stays blank.
std::string Look::text_or(std::string_view file, std::size_t index, std::string_view fallback) const {
  return text(file, index).value_or(std::string(fallback));
}

std::optional<std::string> Look::text_id(std::uint16_t id) const {
  if (id > 0x1DFF) return std::nullopt;
  return text_full(id);
}

// The bound is what keeps the table index valid: 0x64FF still selects the last entry, 0x64, and
// 0x6500 would step past the end. The low byte is checked against the file's line count in `text`.
std::optional<std::string> Look::text_full(std::uint16_t id) const {
  if (id > 0x64FF) return std::nullopt;
  return text(kTextFiles[id >> 8], id & 0xFFu);
}

namespace detail {

// Changes partly transparent pixels in place: the opacity rises along a 2.2 power curve and the
// colour is darkened to go with it. Alpha 128 gives c = 0.502, an opacity of 0.784 and a stored
// alpha of 200; the scale is 0.561, so a colour value of 200 becomes 112. It must run once per
// picture, since a second pass would bend the edges again.
void fade_edges(Texture& picture) {
  for (std::size_t p = 0; p + 4 <= picture.rgba.size(); p += 4) {
    std::uint8_t* px = &picture.rgba[p];
    // Both ends of the curve map to themselves, so skipping them loses nothing. For alpha 0 it is
    // also necessary: the opacity would be 0 and the scale 0 divided by 0.
    if (px[3] == 0 || px[3] == 255) continue;
    // Single precision throughout, as the console's pictures were made.
    const float c = static_cast<float>(px[3]) / 255.0f;
    const float opacity = 1.0f - std::pow(1.0f - c, 2.2f);
    const float scale = c / std::pow(opacity, 0.45454544f);
    const auto scaled = [](float v) {
      // Rounds to the nearest whole value and clamps before narrowing, because a float outside the
      // range of a byte has no defined conversion to it.
      return static_cast<std::uint8_t>(
          std::clamp(kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(v)), 0, 255));
    };
    for (int k = 0; k < 3; ++k) px[k] = scaled(static_cast<float>(px[k]) * scale);
    px[3] = scaled(opacity * 255.0f);
  }
}

// Copies the pixels, so the caller may go on to mirror or fade its texture and add that as a
// second, independent image.
ImageHandle image_of(engine::Assets<engine::Image>& images, const Texture& picture) {
  engine::Image image;
  image.width = picture.width;
  image.height = picture.height;
  image.rgba = picture.rgba;
  return images.add(std::move(image));
}

// A frame's rectangle in picture pixels, or none when it is empty or reaches outside the picture.
// In a picture 256 wide, a frame at x 200 may be 56 wide but not 57. The sums are widened to 64
// bits first, so that large bounds cannot overflow and slip under the limit.
std::optional<engine::PixelRect> frame_rect(const Texture& picture,
                                            const kovo_assets::ssh::SpriteFrame& frame) {
  const auto b = frame.bounds();
  if (b.width <= 0 || b.height <= 0 || b.x < 0 || b.y < 0) return std::nullopt;
  if (std::int64_t{b.x} + b.width > picture.width || std::int64_t{b.y} + b.height > picture.height)
    return std::nullopt;
  return engine::PixelRect{{float(b.x), float(b.y)},
                           {float(b.x) + float(b.width), float(b.y) + float(b.height)}};
}

// Takes everything from the sheet's first picture and its first frame list. Five frames are
// demanded up front because the code indexes up to 4. Frames 4, 0 and 1 must then have valid
// rectangles, while 2 and 3 are optional but count only as a pair: if one is bad, `sprites23`
// stays empty and the slider is still returned.
std::optional<NativeSlider> slider(engine::Assets<engine::Image>& images, const Sheet& sheet) {
  if (sheet.textures.empty() || sheet.frames.empty() || sheet.frames[0].size() < 5) return std::nullopt;
  const Texture& picture = sheet.textures[0];
  const auto& frames = sheet.frames[0];
  const auto rect = [&](std::size_t f) { return frame_rect(picture, frames[f]); };
  const float width = static_cast<float>(picture.width);
  // Trims the sides by a share of the whole picture's width, not of the frame's. For a picture 256
  // wide the left edge moves in by 1.28 pixels and the right edge by 0.64. Frames 1 and 3 get
  // this, the others keep their full rectangle.
  const auto narrowed = [&](engine::PixelRect r) {
    r.min.x += 0.005f * width;
    r.max.x -= 0.0025f * width;
    return r;
  };
  const auto r4 = rect(4), r0 = rect(0), r1 = rect(1);
  if (!r4 || !r0 || !r1) return std::nullopt;
  NativeSlider out{image_of(images, picture), *r4, *r0, narrowed(*r1), std::nullopt};
  const auto r2 = rect(2), r3 = rect(3);
  if (r2 && r3) out.sprites23 = std::pair{*r2, narrowed(*r3)};
  return out;
}

}  // namespace detail

namespace {

using detail::image_of;

constexpr std::string_view kCommon = "/FE/XACOMMON.BIN";
constexpr std::string_view kScreen = "/FE/XAFESCRN.BIN";
constexpr std::string_view kPalettes = "/FE/XPAL_FE.BIN";
constexpr std::string_view kReplay = "/FE/REPLAY.SSH";

glm::vec2 size_of(const Texture& t) { return {float(t.width), float(t.height)}; }

// A cut of a sheet and a second image of it mirrored, at the cut's size; none without the cut.
std::optional<Mirrored> mirrored_cut(engine::Assets<engine::Image>& images, const Sheet& sheet, std::size_t t,
                                     std::size_t f, void (*mirror)(Texture&)) {
  auto c = sprite_crop(sheet, t, f);
  if (!c) return std::nullopt;
  Mirrored out;
  // The plain image has to be made before `mirror` runs, because that turns the same texture over
  // in place. After it the unturned pixels exist only in the image store.
  out.image = image_of(images, *c);
  out.size = size_of(*c);
  mirror(*c);
  out.mirrored = image_of(images, *c);
  return out;
}

// The arrows of the common sheet's first picture: frame 1 points left, its mirror right (the
// shoulder tabs use the same pair); frame 0 points up, and turned over it is the mark under a
// list that goes on below. None without both frames.
std::optional<Arrows> arrows(engine::Assets<engine::Image>& images, const Sheet& sheet0) {
  auto side = mirrored_cut(images, sheet0, 0, 1, flip_horizontal);
  auto up = mirrored_cut(images, sheet0, 0, 0, flip_vertical);
  if (!side || !up) return std::nullopt;
  return Arrows{side->image, side->mirrored, side->size, Picture{up->mirrored, up->size}};
}

// Builds the pre-match pictures; none as soon as a source or cut is missing.
class Prematch {
 public:
  // Keeps references, so the disc, the image store and the common sheets must outlive the object.
  // `make` uses it as a temporary within one statement.
  Prematch(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images,
           const std::vector<Sheet>& common)
      : iso_(iso), images_(images), common_(common) {}

  std::optional<PrematchArt> build() {
    if (common_.size() < 2) return std::nullopt;
    auto screen = kovo_assets::fe::read(iso_, kScreen);
    if (!screen || screen->size() < 2) return std::nullopt;
    auto pal = kovo_assets::fe::read(iso_, kPalettes);
    // These counts cover the fixed palette indexes used below: 0 to 3 of the first set in
    // `faded_recolours`, 0 to 4 of the second for the fill recolours. The third set is not
    // demanded here, and `recolours` tests for it itself.
    if (!pal || pal->size() < 2 || (*pal)[0].palettes.size() < 4 || (*pal)[1].palettes.size() < 5)
      return std::nullopt;
    // Both pointers aim at locals of this function and are valid only while it runs. They must be
    // set before the first `faded_set` call, which already reads the palettes.
    screen_ = &*screen;
    pal_ = &*pal;
    PrematchArt a;
    if (!mirrored(0, 0, 0, flip_vertical, a.common0_t0_f0) ||
        !mirrored(0, 0, 1, flip_horizontal, a.common0_t0_f1) || !picture(common_, 1, 2, 0, a.common1_t2_f0) ||
        !faded_set(cut(common_, 0, 2, 6), a.common0_t2_f6)) {
      return std::nullopt;
    }
    auto turned = cut(common_, 0, 2, 3);
    // Turned before the set is built, so that the faded picture, its four recolours and the
    // recorded size all describe the turned shape.
    if (turned) turn_quarter(*turned);
    if (!faded_set(std::move(turned), a.common0_t2_f3) ||
        !faded_set(cut(common_, 0, 2, 2), a.common0_t2_f2)) {
      return std::nullopt;
    }
    const auto f0 = cut(common_, 0, 2, 0);
    if (!f0) return std::nullopt;
    // This cut is kept in its recolours only; no faded picture in its own colours is made, hence
    // no `faded_set`.
    a.common0_t2_f0 = {faded_recolours(*f0), size_of(*f0)};
    if (!picture(*screen_, 0, 0, 0, a.screen0_t0_f0) || !picture(*screen_, 0, 0, 1, a.screen0_t0_f1) ||
        !picture(*screen_, 0, 0, 3, a.screen0_t0_f3) || !picture(common_, 0, 1, 2, a.common0_t1_f2)) {
      return std::nullopt;
    }
    constexpr std::array<std::size_t, 4> kFrames = {0, 1, 10, 11};
    // The slots do not carry the frame numbers: k = 2 is frame 10 and k = 3 is frame 11. Frame 0
    // supplies the meter's size and frame 10 the fill's size, and frame 10 is also repeated in
    // five palettes. `skill_bar_fills` relies on this order.
    for (std::size_t k = 0; k < kFrames.size(); ++k) {
      const auto c = cut(*screen_, 1, 0, kFrames[k]);
      if (!c) return std::nullopt;
      a.screen1_t0[k] = image_of(images_, *c);
      if (k == 0) a.screen1_t0_f0_size = size_of(*c);
      if (k == 2) {
        a.screen1_t0_f10_size = size_of(*c);
        for (std::size_t p = 0; p < 5; ++p)
          a.screen1_t0_f10_recolours[p] = image_of(images_, c->in_palette((*pal_)[1].palettes[p]));
      }
    }
    if (!picture(*screen_, 0, 7, 33, a.screen0_t7_f33) || !recolours(0, 4, 1, a.screen0_t4_f1) ||
        !picture(*screen_, 0, 5, 0, a.screen0_t5_f0) || !picture(*screen_, 0, 9, 0, a.screen0_t9_f0) ||
        !picture(*screen_, 0, 14, 4, a.screen0_t14_f4) || !recolours(0, 4, 0, a.screen0_t4_f0) ||
        !picture(*screen_, 0, 6, 0, a.screen0_t6_f0) || !picture(*screen_, 0, 1, 5, a.screen0_t1_f5)) {
      return std::nullopt;
    }
    // Assigned without a test, so a disc without the replay picture still yields the pre-match
    // art.
    a.replay = replay();
    return a;
  }

 private:
  // Guards the sheet index before it is used; a cut that cannot be made is reported in the same
  // way, as none.
  static std::optional<Texture> cut(const std::vector<Sheet>& sheets, std::size_t s, std::size_t t,
                                    std::size_t f) {
    if (s >= sheets.size()) return std::nullopt;
    return sprite_crop(sheets[s], t, f);
  }

  bool picture(const std::vector<Sheet>& sheets, std::size_t s, std::size_t t, std::size_t f, Picture& out) {
    const auto c = cut(sheets, s, t, f);
    if (!c) return false;
    out = {image_of(images_, *c), size_of(*c)};
    return true;
  }

  bool mirrored(std::size_t s, std::size_t t, std::size_t f, void (*mirror)(Texture&), Mirrored& out) {
    if (s >= common_.size()) return false;
    auto m = mirrored_cut(images_, common_[s], t, f, mirror);
    if (!m) return false;
    out = std::move(*m);
    return true;
  }

  // Each recolour starts from the unfaded cut and is faded afterwards, because the fade computes
  // its darkening from the pixel it finds and each palette brings other colours. The result holds
  // four images, in palette order.
  std::vector<ImageHandle> faded_recolours(const Texture& c) {
    std::vector<ImageHandle> out;
    for (std::size_t p = 0; p < 4; ++p) {
      Texture recolour = c.in_palette((*pal_)[0].palettes[p]);
      detail::fade_edges(recolour);
      out.push_back(image_of(images_, recolour));
    }
    return out;
  }

  // Fades a copy, as `c` itself is still needed untouched for the recolours. Taking an optional
  // lets the callers pass a failed cut straight in and get false back.
  bool faded_set(std::optional<Texture> c, FadedSet& out) {
    if (!c) return false;
    Texture faded = *c;
    detail::fade_edges(faded);
    out.faded = image_of(images_, faded);
    const auto recolours = faded_recolours(*c);
    std::copy(recolours.begin(), recolours.end(), out.recolours.begin());
    out.size = size_of(*c);
    return true;
  }

  // Makes one image per palette of the third set, however many it holds. Without that set the list
  // stays empty and the call still succeeds; only a missing cut is a failure, so users must check
  // the list before indexing it.
  bool recolours(std::size_t s, std::size_t t, std::size_t f, Recolours& out) {
    const auto c = cut(*screen_, s, t, f);
    if (!c) return false;
    out.images.clear();
    if (pal_->size() >= 3) {
      for (const auto& palette : (*pal_)[2].palettes)
        out.images.push_back(image_of(images_, c->in_palette(palette)));
    }
    out.size = size_of(*c);
    return true;
  }

  // The size test matches the block taken below: 6 + 156 = 162 across and 143 + 95 = 238 down. If
  // the block is changed, both limits have to change with it.
  std::optional<Picture> replay() {
    const auto sheet = kovo_assets::fe::sheet(iso_, kReplay);
    if (!sheet || sheet->textures.empty()) return std::nullopt;
    const Texture& p = sheet->textures[0];
    if (p.width < 162 || p.height < 238) return std::nullopt;
    const auto b = p.block(6, 143, 156, 95);
    if (!b) return std::nullopt;
    return Picture{image_of(images_, *b), size_of(*b)};
  }

  kovo_assets::iso::Iso& iso_;
  engine::Assets<engine::Image>& images_;
  const std::vector<Sheet>& common_;
  const std::vector<Sheet>* screen_ = nullptr;
  const std::vector<Sheet>* pal_ = nullptr;
};

// Cuts the track and the two end pieces out of the sheet's first picture at fixed places. All
// three or none are returned, in the order track, left, right.
std::optional<std::array<ImageHandle, 3>> bar_parts(engine::Assets<engine::Image>& images,
                                                    const Sheet& sheet) {
  if (sheet.textures.empty()) return std::nullopt;
  const Texture& p = sheet.textures[0];
  const auto track = p.block(4, 45, 175, 19), left = p.block(8, 8, 8, 10), right = p.block(8, 21, 8, 10);
  if (!track || !left || !right) return std::nullopt;
  return std::array{image_of(images, *track), image_of(images, *left), image_of(images, *right)};
}

// The created-player panel's bullets and level meter. The disc names no pictures of their own for
// them, so the panel borrows cuts the look already holds:
// - bullets 0 and 1 are the row bullet and the marked bullet, both at the row bullet's size (the
//   panel has one small size, so a marked bullet of another size is drawn at the row bullet's);
// - bullets 2 and 3 stand for the header's shoulder tabs, so they are the pair the other pages'
//   shoulder tabs show: frame 1 of the common sheet's first picture (pointing left) and its mirror;
// - the meter is the pre-match skill bar: frames 0 and 1 of the second screen sheet's first
//   picture are its plain and its highlighted (top level) frame, with its fills by level.
// None without the pre-match art.
std::optional<PanelBullets> panel_bullets(const Look& look) {
  if (!look.prematch) return std::nullopt;
  const PrematchArt& p = *look.prematch;
  PanelBullets b;
  b.bullets = {look.bullet, look.bullet_marked, p.common0_t0_f1.image, p.common0_t0_f1.mirrored};
  b.small_size = look.bullet_size;
  b.large_size = p.common0_t0_f1.size;
  b.meter = p.screen1_t0[0];
  b.meter_full = p.screen1_t0[1];
  b.fills = skill_bar_fills(p);
  b.meter_size = p.screen1_t0_f0_size;
  b.fill_size = p.screen1_t0_f10_size;
  return b;
}

void warn_plain(std::string_view what) { engine::log::warn(kLogTarget, "{}; the plain text stays", what); }

}  // namespace

// Lists the fills by level from 0 to 6: the plain frame 10, its five recolours in palette order,
// then frame 11. Index 3, for example, is the recolour with palette 2.
std::array<ImageHandle, 7> skill_bar_fills(const PrematchArt& art) {
  const auto& levels = art.screen1_t0_f10_recolours;
  return {art.screen1_t0[2], levels[0], levels[1], levels[2], levels[3], levels[4], art.screen1_t0[3]};
}

// Fonts, layouts, both bullets and the row star are required, and each failure is logged before
// returning none. All the required cuts are checked before the first image is added, so a failed
// start puts no picture in the store. Everything after the row star is optional, and its users
// must test for it.
std::optional<Look> make(kovo_assets::iso::Iso& iso, engine::Assets<engine::Image>& images) {
  Look look;
  auto fonts = kovo_assets::font::fonts(iso);
  if (!fonts) {
    warn_plain("front-end fonts: " + fonts.error().to_string());
    return std::nullopt;
  }
  look.fonts = std::move(*fonts);
  auto layouts = kovo_assets::font::layouts(iso, "/FE/XLAY_FE.BIN");
  if (!layouts) {
    warn_plain("front-end layouts: " + layouts.error().to_string());
    return std::nullopt;
  }
  look.layouts = std::move(*layouts);
  // Without the text archive the look still draws; every text lookup answers none.
  if (auto texts = kovo_assets::locale::read(iso, "/LOCALE/XLOC_FE.EUS")) {
    for (auto& file : *texts) look.texts[file.name] = std::move(file.lines);
  }
  if (auto memcard = look.texts.find("memcard_ps2.txt"); memcard != look.texts.end())
    card::to_pc(memcard->second);

  const auto common = kovo_assets::fe::read(iso, kCommon);
  if (!common || common->empty()) {
    warn_plain("front-end bullets missing");
    return std::nullopt;
  }
  const Sheet& sheet0 = (*common)[0];
  const auto bullet = sprite_crop(sheet0, 5, 0), marked = sprite_crop(sheet0, 5, 2);
  if (!bullet || !marked) {
    warn_plain("front-end bullet frames missing");
    return std::nullopt;
  }
  const auto star = sprite_crop(sheet0, 1, 0);
  if (!star) {
    warn_plain("front-end row star missing");
    return std::nullopt;
  }
  look.bullet = image_of(images, *bullet);
  look.bullet_marked = image_of(images, *marked);
  look.row_star = image_of(images, *star);
  look.bullet_size = size_of(*bullet);
  look.bullet_marked_size = size_of(*marked);
  look.row_star_size = size_of(*star);

  if (common->size() >= 2) {
    const Sheet& sheet1 = (*common)[1];
    if (!sheet1.textures.empty() && !sheet1.frames.empty()) {
      ButtonAtlas atlas{image_of(images, sheet1.textures[0]), {}};
      // No frame is skipped, so an icon's index in the atlas equals its frame number on the sheet.
      // Leaving one out would shift all the icons behind it.
      for (const auto& f : sheet1.frames[0]) {
        const auto b = f.bounds();
        atlas.icons.push_back(
            {{float(b.x), float(b.y)}, {float(b.x) + float(b.width), float(b.y) + float(b.height)}});
      }
      look.buttons = std::move(atlas);
    }
    // Depends on the two pictures alone, so the pair can be present even when the sheet has no
    // frames and `buttons` is empty.
    if (sheet1.textures.size() >= 2) {
      look.icon_pair = std::array{image_of(images, sheet1.textures[0]), image_of(images, sheet1.textures[1])};
    }
  }
  if (auto shape = sprite_crop(sheet0, 2, 0)) {
    // Paints the colour channels white and leaves alpha alone. A piece's tint is multiplied with
    // its picture, so the shape then appears in exactly the tint's colour.
    for (std::size_t p = 0; p + 4 <= shape->rgba.size(); p += 4)
      std::fill_n(&shape->rgba[p], 3, std::uint8_t{255});
    look.tint_shape = image_of(images, *shape);
  }
  look.prematch = Prematch(iso, images, *common).build();
  if (!look.prematch)
    engine::log::warn(kLogTarget, "pre-match art missing: User Setup and Choose Team keep plain pieces");
  // Has to follow the pre-match art and the bullets, since it copies handles and sizes out of
  // both. Called earlier it would find no art and answer none.
  look.panel_bullets = panel_bullets(look);
  look.arrows = arrows(images, sheet0);
  const auto cap0 = sprite_crop(sheet0, 6, 6), cap1 = sprite_crop(sheet0, 6, 7);
  // Both caps are recorded with the size of the first one, and neither is kept without the other.
  if (cap0 && cap1) look.caps = Caps{{image_of(images, *cap0), image_of(images, *cap1)}, size_of(*cap0)};
  // The slider and the bar parts read the same third sheet but succeed or fail separately.
  if (common->size() >= 3) {
    look.slider = detail::slider(images, (*common)[2]);
    look.bar_parts = bar_parts(images, (*common)[2]);
  }
  engine::log::info(kLogTarget, "front-end look: {} fonts, {} layouts", look.fonts.size(),
                    look.layouts.size());
  // The system font comes out of the game's executable rather than a font file. If that cannot be
  // read or parsed, the field keeps its initial value and the look is returned all the same.
  if (auto exe = iso.read("/SKPX_408.73")) {
    if (auto system = kovo_assets::font::system(*exe)) look.system_font = std::move(*system);
  }
  return look;
}

void start(engine::Commands commands, engine::ResMut<setup::Disc> disc,
           engine::ResMut<engine::Assets<engine::Image>> images) {
  // On failure no `Look` resource is inserted at all, rather than an empty one, so its absence is
  // the sign that the front-end art is unavailable.
  if (auto look = make(disc->iso, *images)) commands.insert_resource(std::move(*look));
}

}  // namespace kovo_game::look
