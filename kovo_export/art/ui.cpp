/*
 * Exports the front end's pictures, fonts, text and layouts from a disc image as PNG and JSON
 * files, and returns the manifest that indexes them. export_ runs the steps in order; most write
 * their files first and then hand back JSON records that go into the manifest, while short names
 * such as "backdrop.x" or "widget.x" gather in one shared object, named. Archive reads sheets out
 * of the two numbered archives, for which a missing or unreadable sheet is a gap and a failed read
 * is an error. The kit pictures come from dressing a copy of one player record again and again and
 * asking which archive entry it would use.
 */
#include "kovo_export/art/ui.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "kovo_assets/art/fe.hpp"

#include <fmt/format.h>

namespace kovo_export::ui {

namespace {

using json::Value;
using kovo_assets::db::Player;
using kovo_assets::iso::Iso;
using kovo_assets::ssh::Sheet;
using kovo_assets::ssh::Texture;

constexpr std::string_view kPartsArchive = "/XF/XF000001";
constexpr std::string_view kAccessoryArchive = "/XF/XF000002";
constexpr std::uint32_t kScreenWidth = 640;
constexpr std::uint32_t kScreenHeight = 480;
// kit() compares this with a player's team to find the record it uses as its template.
constexpr std::int16_t kCreateAPlayerKind = kovo_assets::db::kCreatedPlayerTeam;

// --- Kit ---

struct BodyType {
  std::string_view name;
  std::int16_t build = 0;
  bool female = false;
};
// build is more than a label: kit() passes it to kit_limits, which gives the number of hair and
// facial hair styles to export for that body.
constexpr std::array<BodyType, 2> kBodyTypes = {{{"male", 0, false}, {"female", 4, true}}};
constexpr std::size_t kHairColours = 8;
constexpr std::size_t kFacialHairColours = 6;
// The counts from here and just above are fixed for both bodies, unlike the hair styles. Eleven
// outfits in three variants make 33 tops and 33 bottoms per body.
constexpr std::size_t kOutfits = 11;
constexpr std::size_t kVariants = 3;
constexpr std::size_t kShoes = 20;

// The look fields the kit sets on its copy of the template.
struct Dress {
  // The order of the first two members matters, because kit() fills them by position with
  // Dress{body.build, body.female} and leaves the rest at their defaults.
  std::int16_t build = 0;
  bool female = false;
  std::int16_t clothing = 0;
  std::int16_t shoes = 0;
  std::int16_t hair_style = 0;
  std::int16_t hair_colour = 0;
  // Stays at -1 for the other parts; the facial hair loop is the one place that sets it, counting
  // from 0.
  std::int16_t facial_style = -1;
  std::int16_t facial_colour = 0;
};

// Works on a copy, so the caller's record stays as it was. Fields not set here keep the template's
// values, and look is reset to 0 whatever the template held.
Player dressed(const Player& template_record, const Dress& d) {
  Player p = template_record;
  p.build = d.build;
  p.female = d.female;
  p.look = 0;
  p.clothing = d.clothing;
  p.shoes = d.shoes;
  p.hairStyle = d.hair_style;
  p.hairColor = d.hair_colour;
  p.facialHairStyle = d.facial_style;
  p.facialHairColor = d.facial_colour;
  return p;
}

// The order is part of the contract: group_of uses the value as an index into its names.
enum class Part : std::uint8_t { Hair, FacialHair, Top, Bottoms, Shoes };

// An empty result means the look has no entry for this part, which KitWriter::texture turns into a
// null picture.
std::optional<std::size_t> entry_of(const kovo_assets::db::CreatedLook& look, Part part) {
  switch (part) {
    case Part::Hair:
      return look.c;
    case Part::FacialHair:
      return look.d;
    case Part::Top:
      return look.e;
    case Part::Bottoms:
      return look.k;
    case Part::Shoes:
      return look.j;
  }
  // Reached only by a value outside the enum, since each named part returns above.
  return std::nullopt;
}

// Gives the texture name to look for inside a part's sheet. The names must stand in the order of
// Part, so a new part needs a name at the same place here.
std::string_view group_of(Part part) {
  static constexpr std::array<std::string_view, 5> kGroups = {"hair", "berd", "shir", "shor", "shoe"};
  return kGroups[static_cast<std::size_t>(part)];
}

// Holds references only, so the image, the output, the archive and the template record must
// outlive it. In kit() they do: the archive is a local declared before the writer.
struct KitWriter {
  Iso& iso;
  out::Out& out;
  const Archive& archive;
  const Player& template_record;

  // One picture of the kit: null when the part or its sheet is missing; a failed write fails.
  Result<Value> texture(const std::string& path, const Dress& dress, Part part) {
    const auto look = dressed(template_record, dress).created_model(0, 2);
    if (!look) return Value(nullptr);
    const auto entry = entry_of(*look, part);
    if (!entry) return Value(nullptr);
    // Two outcomes stay apart here: a failed read goes up to the caller, while an entry without a
    // usable sheet arrives as an empty optional and becomes null.
    KOVO_TRY(std::optional<Sheet> sheet, archive.sheet(iso, *entry));
    if (!sheet || sheet->textures.empty()) return Value(nullptr);
    // A sheet may hold several textures, so the one named after the part is preferred. If none
    // bears that name the first is used, which is why an empty sheet must be turned away before
    // this.
    const auto named = std::find_if(sheet->textures.begin(), sheet->textures.end(),
                                    [&](const Texture& t) { return t.name == group_of(part); });
    const Texture& picture = named != sheet->textures.end() ? *named : sheet->textures.front();
    // The console's kit leaves a failed write as a hole and carries on; a missing file reported
    // as success helps nobody, so a write failure ends the export like every other write.
    KOVO_TRY_VOID(out.png(path, picture));
    return texture_json(picture, path);
  }
};

// --- Widgets ---

std::optional<std::array<std::uint32_t, 4>> rectangle(const std::array<std::int64_t, 4>& b) {
  // Frame corners can lie at negative positions, and a plain cast would turn -1 into 4294967295.
  // One number out of range rejects the whole rectangle, and widgets() then skips that widget.
  for (std::int64_t v : b) {
    if (v < 0 || v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return std::array<std::uint32_t, 4>{static_cast<std::uint32_t>(b[0]), static_cast<std::uint32_t>(b[1]),
                                      static_cast<std::uint32_t>(b[2]), static_cast<std::uint32_t>(b[3])};
}

// The picture is written before its name is entered, so a name in the manifest does not point to a
// file whose write failed.
Result<void> widget(out::Out& out, Value& named, std::string_view name, const Texture& picture) {
  const std::string path = fmt::format("ui/widgets/{}.png", name);
  KOVO_TRY_VOID(out.png(path, picture));
  named[fmt::format("widget.{}", name)] = texture_json(picture, path);
  return {};
}

// Sheets, pictures or frames that are absent leave their widgets out without an error; a failed
// write is what ends the export.
Result<void> widgets(out::Out& out, Value& named, const std::vector<Sheet>& common) {
  if (common.empty()) return {};
  const Sheet& first = common[0];
  for (const Widget& w : COMMON_WIDGETS) {
    // Textures and frames are separate lists that share an index, and one may be shorter, so the
    // picture number is checked against both before the frame number is used.
    if (w.picture >= first.textures.size() || w.picture >= first.frames.size()) continue;
    if (w.frame >= first.frames[w.picture].size()) continue;
    // The frame's corners become a box of x, y, width and height, which is then cut out of the
    // picture as a texture of its own.
    const auto rect = rectangle(bounds(first.frames[w.picture][w.frame]));
    if (!rect) continue;
    const auto piece = crop(first.textures[w.picture], (*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]);
    if (!piece) continue;
    KOVO_TRY_VOID(widget(out, named, w.name, *piece));
  }
  if (common.size() > 1 && !common[1].textures.empty()) {
    KOVO_TRY_VOID(widget(out, named, "buttons", common[1].textures[0]));
    if (common[1].textures.size() > 1) KOVO_TRY_VOID(widget(out, named, "controller", common[1].textures[1]));
  }
  if (common.size() > 2 && !common[2].textures.empty()) {
    for (const Crop& c : SLIDER_CROPS) {
      const auto piece = crop(common[2].textures[0], c.x, c.y, c.width, c.height);
      if (piece) KOVO_TRY_VOID(widget(out, named, c.name, *piece));
    }
  }
  return {};
}

// Takes the list by value so that callers can move theirs in, and the elements are moved on rather
// than copied. An empty list gives an empty array, not null.
Value array_of(std::vector<Value> list) {
  Value a = Value::array();
  for (Value& v : list) a.push_back(std::move(v));
  return a;
}

}  // namespace

// --- Archive ---

Result<Archive> Archive::open(Iso& iso, std::string_view path) {
  // Reads just the index. The path is kept as an owned string because sheet() needs it later for
  // its reads.
  KOVO_TRY(auto entries, kovo_assets::big::read_index(iso, path));
  return Archive{std::string(path), std::move(entries)};
}

Result<std::optional<Sheet>> Archive::sheet(Iso& iso, std::size_t index) const {
  // An index past the end and an entry of size 0 both count as "no sheet", so callers can pass
  // entry numbers without checking them first.
  if (index >= entries.size()) return std::optional<Sheet>();
  const auto& e = entries[index];
  if (e.size == 0) return std::optional<Sheet>();
  // A read that fails is the image's fault and fails the export; bytes that are no sheet only
  // leave this entry out.
  KOVO_TRY(std::vector<std::uint8_t> bytes, iso.read_range(path, e.offset, e.size));
  auto sheet = kovo_assets::ssh::parse(bytes);
  if (!sheet) return std::optional<Sheet>();
  return std::optional<Sheet>(std::move(*sheet));
}

Result<json::Value> kit(Iso& iso, out::Out& out, std::span<const Player> players) {
  const auto found = std::find_if(players.begin(), players.end(),
                                  [](const Player& p) { return p.team == kCreateAPlayerKind; });
  // Without a template record the kit is null, and the archive is not even opened.
  if (found == players.end()) return Value(nullptr);
  KOVO_TRY(Archive archive, Archive::open(iso, kPartsArchive));
  KitWriter w{iso, out, archive, *found};
  Value o = Value::object();
  for (const BodyType& body : kBodyTypes) {
    // limits[1] is used as the number of hair styles and limits[2] as the number of facial hair
    // styles for this build.
    const auto limits = kovo_assets::db::kit_limits(static_cast<std::size_t>(body.build));
    std::vector<Value> hair;
    for (std::size_t s = 0; s < limits[1]; ++s) {
      std::vector<Value> colours;
      for (std::size_t c = 0; c < kHairColours; ++c) {
        Dress d{body.build, body.female};
        d.hair_style = static_cast<std::int16_t>(s);
        d.hair_colour = static_cast<std::int16_t>(c);
        // A missing picture comes back as null and still takes its place, so the array position
        // stays equal to the colour number, as the outer position does for the style.
        KOVO_TRY(Value v, w.texture(fmt::format("ui/kit/hair/{}/{}_{}.png", body.name, s, c), d, Part::Hair));
        colours.push_back(std::move(v));
      }
      hair.push_back(array_of(std::move(colours)));
    }
    o[fmt::format("hair.{}", body.name)] = array_of(std::move(hair));

    // A body with no facial styles adds no key at all. Neither the key nor the file paths name the
    // body, so this relies on at most one body type having a limit above 0; a second would replace
    // the first's pictures.
    if (limits[2] > 0) {
      std::vector<Value> styles;
      for (std::size_t s = 0; s < limits[2]; ++s) {
        std::vector<Value> colours;
        for (std::size_t c = 0; c < kFacialHairColours; ++c) {
          Dress d{body.build, body.female};
          d.facial_style = static_cast<std::int16_t>(s);
          d.facial_colour = static_cast<std::int16_t>(c);
          KOVO_TRY(Value v, w.texture(fmt::format("ui/kit/facialHair/{}_{}.png", s, c), d, Part::FacialHair));
          colours.push_back(std::move(v));
        }
        styles.push_back(array_of(std::move(colours)));
      }
      o["facialHair"] = array_of(std::move(styles));
    }

    std::vector<Value> tops, bottoms;
    for (std::size_t outfit = 0; outfit < kOutfits; ++outfit) {
      std::vector<Value> top_variants, bottom_variants;
      for (std::size_t v = 0; v < kVariants; ++v) {
        Dress d{body.build, body.female};
        // The variant sits above the outfit number in steps of 16384. Outfit 3 in variant 1 is
        // 16387; in variant 2 it is 32771, which no longer fits a signed 16-bit field and is
        // stored as -32765 with the same bits.
        d.clothing = static_cast<std::int16_t>(static_cast<std::uint16_t>(outfit + v * 16384));
        // Top and bottom come from the same Dress, so equal positions in the two lists belong to
        // one outfit and variant.
        KOVO_TRY(Value top,
                 w.texture(fmt::format("ui/kit/tops/{}/{}_{}.png", body.name, outfit, v), d, Part::Top));
        KOVO_TRY(Value bottom, w.texture(fmt::format("ui/kit/bottoms/{}/{}_{}.png", body.name, outfit, v), d,
                                         Part::Bottoms));
        top_variants.push_back(std::move(top));
        bottom_variants.push_back(std::move(bottom));
      }
      tops.push_back(array_of(std::move(top_variants)));
      bottoms.push_back(array_of(std::move(bottom_variants)));
    }
    o[fmt::format("tops.{}", body.name)] = array_of(std::move(tops));
    o[fmt::format("bottoms.{}", body.name)] = array_of(std::move(bottoms));
  }
  std::vector<Value> shoes;
  for (std::size_t i = 0; i < kShoes; ++i) {
    // Shoes are exported once, not per body, using the default Dress with build 0 and female
    // false.
    Dress d;
    d.shoes = static_cast<std::int16_t>(i);
    KOVO_TRY(Value v, w.texture(fmt::format("ui/kit/shoes/{}.png", i), d, Part::Shoes));
    shoes.push_back(std::move(v));
  }
  o["shoes"] = array_of(std::move(shoes));
  return o;
}

Result<json::Value> accessories(Iso& iso, out::Out& out) {
  KOVO_TRY(Archive archive, Archive::open(iso, kAccessoryArchive));
  std::map<std::string, Value> by_key;  // byte order
  for (const auto& slot : kovo_assets::db::kAccessorySlots) {
    // Slots that name no part have nothing to look up in the archive.
    if (!slot.part) continue;
    std::string key(slot.name);
    // Left and right slots share one set of pictures: names ending in L and R lose that letter and
    // fall on the same key.
    if (key.ends_with('L') || key.ends_with('R')) key.pop_back();
    // A key is entered only after its sheet was read, so if the first slot of a pair has no usable
    // sheet, the second still gets its turn.
    if (by_key.contains(key)) continue;
    KOVO_TRY(std::optional<Sheet> sheet, archive.sheet(iso, *slot.part));
    if (!sheet) continue;
    Value pictures = Value::array();
    for (std::size_t t = 0; t < sheet->textures.size(); ++t) {
      const std::string path = fmt::format("ui/acc/{}/{}.png", key, t);
      KOVO_TRY_VOID(out.png(path, sheet->textures[t]));
      pictures.push_back(texture_json(sheet->textures[t], path));
    }
    by_key.emplace(std::move(key), std::move(pictures));
  }
  Value o = Value::object();
  for (auto& [key, value] : by_key) o[key] = std::move(value);
  return o;
}

// --- Atlases, crops and records ---

std::array<std::int64_t, 4> bounds(const kovo_assets::ssh::SpriteFrame& frame) {
  // Starts from the first corner rather than from 0, so a frame far from the origin is not
  // stretched to reach it. Corners spanning x 10 to 50 and y 20 to 36 give {10, 20, 40, 16}. The
  // result may have a negative x or y; rectangle() deals with that.
  std::int64_t min_x = frame.corners[0].x, max_x = min_x, min_y = frame.corners[0].y, max_y = min_y;
  for (const auto& c : frame.corners) {
    min_x = std::min<std::int64_t>(min_x, c.x);
    max_x = std::max<std::int64_t>(max_x, c.x);
    min_y = std::min<std::int64_t>(min_y, c.y);
    max_y = std::max<std::int64_t>(max_y, c.y);
  }
  return {min_x, min_y, max_x - min_x, max_y - min_y};
}

// Returns one flat list over the given sheets. The file name and the "sheet" and "texture" fields
// carry both indices, so a reader can find the source again: texture 2 of sheet 1 under
// "ui/common" is ui/common/1_2.png.
Result<std::vector<json::Value>> atlases(out::Out& out, std::string_view prefix,
                                         std::span<const Sheet> sheets) {
  std::vector<Value> records;
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    const Sheet& sheet = sheets[s];
    for (std::size_t t = 0; t < sheet.textures.size(); ++t) {
      const Texture& picture = sheet.textures[t];
      const std::string path = fmt::format("{}/{}_{}.png", prefix, s, t);
      KOVO_TRY_VOID(out.png(path, picture));
      Value r = texture_json(picture, path);
      r["sheet"] = s;
      r["texture"] = t;
      r["name"] = picture.name;
      // The frame lists may be fewer than the textures. A picture without frames gets no "frames"
      // key, rather than an empty one.
      if (t < sheet.frames.size() && !sheet.frames[t].empty()) {
        Value frames = Value::array();
        for (const auto& f : sheet.frames[t]) {
          const auto b = bounds(f);
          Value corners = Value::array();
          for (const auto& c : f.corners) corners.push_back(Value::array({c.x, c.y}));
          Value e = Value::object();
          e["rect"] = Value::array({b[0], b[1], b[2], b[3]});
          e["corners"] = std::move(corners);
          frames.push_back(std::move(e));
        }
        r["frames"] = std::move(frames);
      }
      records.push_back(std::move(r));
    }
  }
  return records;
}

std::optional<Texture> crop(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                            std::uint32_t h) {
  // A frame whose corners fall on one line has no area, and stops here before any pixels are asked
  // for.
  if (w == 0 || h == 0) return std::nullopt;
  return texture.block(x, y, w, h);
}

// The common start of the picture records; callers add their own keys to it. The path given must
// be the one the picture was written to, since nothing here checks it.
json::Value texture_json(const Texture& texture, std::string_view file) {
  Value o = Value::object();
  o["file"] = std::string(file);
  o["width"] = texture.width;
  o["height"] = texture.height;
  return o;
}

// --- The export ---

Result<json::Value> export_(Iso& iso, out::Out& out, std::span<const Player> players) {
  Value manifest = Value::object();
  manifest["version"] = 1;
  manifest["screen"] = Value::object({{"width", kScreenWidth}, {"height", kScreenHeight}});
  Value named = Value::object();

  KOVO_TRY(std::vector<Sheet> backdrop_sheets, kovo_assets::fe::read(iso, "/FE/XAFEBG.BIN"));
  Value backdrops = Value::array();
  const std::vector<Texture> pictures = kovo_assets::fe::backdrops(backdrop_sheets);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const std::string path = fmt::format("ui/backdrops/{}.png", i);
    KOVO_TRY_VOID(out.png(path, pictures[i]));
    Value r = texture_json(pictures[i], path);
    // The size at which the backdrop is shown, kept apart from "width" and "height", which are
    // those of the picture itself.
    r["display"] = Value::array({kScreenWidth, kScreenHeight});
    backdrops.push_back(std::move(r));
  }
  for (const Alias& a : BACKDROP_ALIASES) {
    // Aliases copy the record, so this must run before the list is moved into the manifest below;
    // afterwards there would be nothing to copy from. An index past the list leaves the name out.
    if (a.index < backdrops.size()) named[fmt::format("backdrop.{}", a.name)] = backdrops[a.index];
  }
  manifest["backdrops"] = std::move(backdrops);

  KOVO_TRY(std::vector<kovo_assets::font::Font> fonts, kovo_assets::font::fonts(iso));
  Value font_list = Value::array();
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const auto& font = fonts[i];
    const std::string atlas = fmt::format("ui/fonts/{}.png", i);
    const std::string metrics = fmt::format("ui/fonts/{}.json", i);
    // The font is not a Texture, so one is put together here for the PNG writer; its width and
    // height must describe the pixels font_rgba returns.
    Texture picture;
    picture.name = "font";
    picture.width = font.texture_width;
    picture.height = font.texture_height;
    picture.rgba = font_rgba(font);
    KOVO_TRY_VOID(out.png(atlas, picture));
    KOVO_TRY_VOID(out.json(metrics, font_json(font, atlas)));
    font_list.push_back(font_entry_json(font, atlas, metrics));
  }
  for (const Alias& a : FONT_ALIASES) {
    // As with the backdrops, the names are copied out before font_list is moved away.
    if (a.index < font_list.size()) named[fmt::format("font.{}", a.name)] = font_list[a.index];
  }
  manifest["fonts"] = std::move(font_list);

  KOVO_TRY(std::vector<Sheet> common, kovo_assets::fe::read(iso, "/FE/XACOMMON.BIN"));
  KOVO_TRY(std::vector<Value> common_records, atlases(out, "ui/common", common));
  manifest["common"] = array_of(std::move(common_records));
  // Cuts the named widgets from the same sheets that were just exported whole, so these pixels
  // appear both in ui/common and in ui/widgets.
  KOVO_TRY_VOID(widgets(out, named, common));

  KOVO_TRY(std::vector<Sheet> screens, kovo_assets::fe::read(iso, "/FE/XAFESCRN.BIN"));
  KOVO_TRY(std::vector<Value> screen_records, atlases(out, "ui/screens", screens));
  manifest["screens"] = array_of(std::move(screen_records));

  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kOptionalSheets = {
      {{"hud", "/FE/HUD.SSH"}, {"badges", "/FE/OFFIND.SSH"}}};
  for (const auto& [key, path] : kOptionalSheets) {
    auto sheet = kovo_assets::fe::sheet(iso, path);
    // Unlike the other sheets read here, these two may be absent: the manifest then lacks the key
    // and the export goes on.
    if (!sheet) continue;
    // The span presents the single sheet as a list of one, so its files start with sheet number 0,
    // as in ui/hud/0_0.png.
    KOVO_TRY(std::vector<Value> records, atlases(out, fmt::format("ui/{}", key), std::span(&*sheet, 1)));
    manifest[std::string(key)] = array_of(std::move(records));
  }

  KOVO_TRY(std::vector<Sheet> teams, kovo_assets::fe::read(iso, "/FE/XATEAMS.BIN"));
  Value logos = Value::array();
  for (std::size_t i = 0; i < teams.size(); ++i) {
    const auto& textures = teams[i].textures;
    // Skipped sheets leave a gap in the file numbers but not in the array. If sheet 1 is empty,
    // sheet 2 becomes logos[1] with the file ui/logos/2.png, so the path has to be taken from the
    // record.
    if (textures.empty()) continue;
    // The first 64 by 64 texture is taken as the logo, or the sheet's first texture if none has
    // that size.
    const auto square = std::find_if(textures.begin(), textures.end(),
                                     [](const Texture& t) { return t.width == 64 && t.height == 64; });
    const Texture& logo = square != textures.end() ? *square : textures.front();
    const std::string path = fmt::format("ui/logos/{}.png", i);
    KOVO_TRY_VOID(out.png(path, logo));
    logos.push_back(texture_json(logo, path));
  }
  manifest["logos"] = std::move(logos);

  KOVO_TRY(std::vector<kovo_assets::locale::LocaleText> texts,
           kovo_assets::locale::read(iso, "/LOCALE/XLOC_FE.EUS"));
  KOVO_TRY(std::vector<kovo_assets::font::Layout> layouts,
           kovo_assets::font::layouts(iso, "/FE/XLAY_FE.BIN"));
  Value layout_list = Value::array();
  for (std::size_t i = 0; i < layouts.size(); ++i) layout_list.push_back(layout_json(i, layouts[i], texts));
  for (const Alias& a : LAYOUT_ALIASES) {
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      // Here an alias's index is a layout class, not a position as for backdrops and fonts. The
      // first layout of that class wins, and a class with no layout gets no name.
      if (layout_class(layouts[i]) != a.index) continue;
      named[fmt::format("layout.{}", a.name)] =
          Value::object({{"file", "ui/layouts.json"}, {"index", i}, {"class", a.index}});
      break;
    }
  }
  Value text_files = Value::array();
  for (std::string_view name : TEXT_FILES) text_files.push_back(std::string(name));
  KOVO_TRY_VOID(out.json("ui/layouts.json", Value::object({{"textFiles", std::move(text_files)},
                                                           {"layouts", std::move(layout_list)}})));
  KOVO_TRY_VOID(out.json("ui/text.json", locale_json(texts)));
  named["text.frontEnd"] = Value::object({{"file", "ui/text.json"}});

  KOVO_TRY(Value kit_value, kit(iso, out, players));
  manifest["kit"] = std::move(kit_value);
  KOVO_TRY(Value accessory_value, accessories(iso, out));
  manifest["accessories"] = std::move(accessory_value);

  manifest["named"] = std::move(named);
  // Written last, after the steps above have succeeded; an error in any of them returns earlier
  // and leaves this file unwritten by the run.
  KOVO_TRY_VOID(out.json("ui/manifest.json", manifest));
  return manifest;
}

}  // namespace kovo_export::ui
