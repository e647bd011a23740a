// The export of the primary disc's front-end art under "ui/" with its manifest
// "ui/manifest.json": backdrops, fonts with their metrics, the sprite sheets of the common
// pieces, screens, HUD and offence badges, team logos, named widgets cut from the common sheets,
// the screen layouts and texts, and every texture a created player can wear.
//
// Every JSON object keeps its keys in insertion order; the accessories object alone is sorted.
// Numbers from the disc (frame corners, crop rectangles) are worked in 64 bits, so a rectangle
// that runs negative or past the picture is skipped and never wraps into a valid-looking one.
//
// Failures end the export with the underlying error's own text: a required disc file that
// cannot be read or decoded ("/FE/XAFEBG.BIN", "/FE/XFONTSEN.BIN", "/FE/XACOMMON.BIN",
// "/FE/XAFESCRN.BIN", "/FE/XATEAMS.BIN", "/LOCALE/XLOC_FE.EUS", "/FE/XLAY_FE.BIN", the kit and
// accessory archives' indexes and an image read that fails inside them) or any file write
// ("{path}: {system text}"). "/FE/HUD.SSH" and "/FE/OFFIND.SSH" are optional. The manifest is
// written last, so a failed run leaves no new one.
//
// Kerning pairs whose first character is a UTF-16 surrogate unit name no Unicode character and
// cannot be a JSON string: they are left out of a font's "kerning".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/art/font.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_export/files/json.hpp"
#include "kovo_export/files/out.hpp"

namespace kovo_export::ui {

using kovo_assets::Result;

// The whole export; the manifest it wrote. `export` is the language's own word.
[[nodiscard]] Result<json::Value> export_(kovo_assets::iso::Iso& iso, out::Out& out,
                                          std::span<const kovo_assets::db::Player> players);

// --- Tables ---

struct Alias {
  std::string_view name;
  std::size_t index = 0;
};
inline constexpr std::array<Alias, 14> BACKDROP_ALIASES = {{{"createBaller", 3},
                                                            {"main", 18},
                                                            {"title", 17},
                                                            {"choosePlayer", 5},
                                                            {"chooseCourt", 4},
                                                            {"rules", 25},
                                                            {"options", 28},
                                                            {"region", 6},
                                                            {"story", 2},
                                                            {"map", 19},
                                                            {"rewards", 21},
                                                            {"createTeam", 9},
                                                            {"controls", 10},
                                                            {"credits", 31}}};
inline constexpr std::array<Alias, 7> FONT_ALIASES = {{{"small", 0},
                                                       {"listSmall", 1},
                                                       {"list", 2},
                                                       {"entry", 4},
                                                       {"main", 4},
                                                       {"titleSmall", 5},
                                                       {"title", 6}}};
struct Widget {
  std::string_view name;
  std::size_t picture = 0;
  std::size_t frame = 0;
};
inline constexpr std::array<Widget, 5> COMMON_WIDGETS = {
    {{"star", 5, 0}, {"starLit", 5, 2}, {"tab", 2, 0}, {"barEnd", 6, 6}, {"barMiddle", 6, 7}}};
struct Crop {
  std::string_view name;
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};
inline constexpr std::array<Crop, 3> SLIDER_CROPS = {
    {{"sliderTrack", 4, 45, 175, 19}, {"sliderLeft", 8, 8, 8, 10}, {"sliderRight", 8, 21, 8, 10}}};
inline constexpr std::array<Alias, 6> LAYOUT_ALIASES = {{{"createBaller", 61},
                                                         {"mainMenu", 3},
                                                         {"playIt", 5},
                                                         {"choosePlayer", 29},
                                                         {"options", 40},
                                                         {"createTeam", 53}}};
// The front-end text files a text id picks by its high byte.
inline constexpr std::array<std::string_view, 30> TEXT_FILES = {"common.txt",       "common_fe.txt",
                                                                "help.txt",         "mainmenu.txt",
                                                                "main_help.txt",    "myteam.txt",
                                                                "credits.txt",      "score.txt",
                                                                "entername.txt",    "poster.txt",
                                                                "chooseteam.txt",   "chooseteam1p.txt",
                                                                "chooseplyr.txt",   "choosecrt.txt",
                                                                "setchallenge.txt", "choosergn.txt",
                                                                "options.txt",      "qvdchooseplyr.txt",
                                                                "playit.txt",       "pickupintro.txt",
                                                                "tourneyintro.txt", "kovochallengeintro.txt",
                                                                "bigradio.txt",     "chooselogo.txt",
                                                                "load.txt",         "storymainmenu.txt",
                                                                "storytestbed.txt", "controlconfig.txt",
                                                                "mapscreen.txt",    "createteam.txt"};
static_assert(TEXT_FILES[29] == "createteam.txt");

// --- Kit and accessories ---

// A BIG archive on the disc: its index, read once, and its entries read one at a time as sheets.
struct Archive {
  std::string path;
  std::vector<kovo_assets::big::BigEntry> entries;

  [[nodiscard]] static Result<Archive> open(kovo_assets::iso::Iso& iso, std::string_view path);
  // The sheet of entry `index`: none past the index or for bytes that are no sheet; a failing
  // read of the image is the error.
  [[nodiscard]] Result<std::optional<kovo_assets::ssh::Sheet>> sheet(kovo_assets::iso::Iso& iso,
                                                                     std::size_t index) const;
};

// Every hair, facial-hair, top, bottoms and shoes texture under "ui/kit/"; null without a
// create-a-player record (kind 37) among `players`.
[[nodiscard]] Result<json::Value> kit(kovo_assets::iso::Iso& iso, out::Out& out,
                                      std::span<const kovo_assets::db::Player> players);
// Every accessory sheet's pictures under "ui/acc/", keyed by slot name without "L" or "R".
[[nodiscard]] Result<json::Value> accessories(kovo_assets::iso::Iso& iso, out::Out& out);

// --- Atlases, crops and records ---

// Every picture of every sheet as "{prefix}/{sheet}_{picture}.png" with its atlas record.
[[nodiscard]] Result<std::vector<json::Value>> atlases(out::Out& out, std::string_view prefix,
                                                       std::span<const kovo_assets::ssh::Sheet> sheets);
// The rectangle as a plain RGBA picture; none when empty, not inside the picture or past the end of
// its pixel data.
[[nodiscard]] std::optional<kovo_assets::ssh::Texture> crop(const kovo_assets::ssh::Texture& texture,
                                                            std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                                            std::uint32_t h);
// {"file", "width", "height"}.
[[nodiscard]] json::Value texture_json(const kovo_assets::ssh::Texture& texture, std::string_view file);
// A frame's bounding box [x, y, width, height] worked in 64 bits.
[[nodiscard]] std::array<std::int64_t, 4> bounds(const kovo_assets::ssh::SpriteFrame& frame);

// --- Fonts, layouts and texts ---

// The coverage as white RGBA with the coverage in alpha.
[[nodiscard]] std::vector<std::uint8_t> font_rgba(const kovo_assets::font::Font& font);
[[nodiscard]] json::Value font_json(const kovo_assets::font::Font& font, std::string_view atlas);
[[nodiscard]] json::Value font_entry_json(const kovo_assets::font::Font& font, std::string_view atlas,
                                          std::string_view metrics);
[[nodiscard]] json::Value layout_json(std::size_t index, const kovo_assets::font::Layout& layout,
                                      std::span<const kovo_assets::locale::LocaleText> texts);
[[nodiscard]] json::Value element_json(const kovo_assets::font::Element& element,
                                       std::span<const kovo_assets::locale::LocaleText> texts);
[[nodiscard]] json::Value text_ref_json(std::uint16_t id,
                                        std::span<const kovo_assets::locale::LocaleText> texts);
[[nodiscard]] json::Value props_json(const kovo_assets::font::Element& element);
[[nodiscard]] json::Value locale_json(std::span<const kovo_assets::locale::LocaleText> texts);
// 4294967295 for a layout without a kind-0 element.
[[nodiscard]] std::uint32_t layout_class(const kovo_assets::font::Layout& layout);

}  // namespace kovo_export::ui
