// The front-end art export over the test kit's sample disc and discs grown from it: the kit and
// accessory pictures, sprite atlases and crops, fonts, layouts and texts, the named aliases and
// the manifest.
#include "kovo_export/art/ui.hpp"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kovo_assets/art/fe.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_export/tests/glb_reader.hpp"
#include "kovo_export/tests/png_reader.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ui_test {
namespace {

using namespace kovo_export;
namespace fs = std::filesystem;
using json::Value;
using kovo_assets::ssh::Sheet;
using kovo_assets::ssh::Texture;
using Bytes = std::vector<std::uint8_t>;

Bytes one_picture(std::string name, std::uint16_t w = 1, std::uint16_t h = 1, std::uint8_t red = 9) {
  Bytes rgba;
  for (std::size_t p = 0; p < std::size_t{w} * h; ++p) rgba.insert(rgba.end(), {red, 1, 2, 128});
  return kovo_testkit::ssh_sheet({{std::move(name), {kovo_testkit::ssh_picture(5, w, h, rgba)}}});
}

kovo_assets::iso::Iso open(const kovo_testkit::IsoBuilder& b) {
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  if (!iso) throw std::runtime_error(iso.error().to_string());
  return std::move(*iso);
}

std::vector<std::string> keys(const Value& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

std::size_t files_under(const fs::path& root) {
  if (!fs::exists(root)) return 0;
  std::size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

class Ui : public testing::Test {
 protected:
  kovo_testkit::SamplePrimaryDisc disc = kovo_testkit::SamplePrimaryDisc::make();
  kovo_testkit::TempDir dir;
  out::Out out{dir.path()};

  std::vector<kovo_assets::db::Player> players(kovo_assets::iso::Iso& iso) {
    auto list = kovo_assets::db::players(iso);
    if (!list) throw std::runtime_error(list.error().to_string());
    return std::move(*list);
  }
  kovo_assets::Result<Value> run(const kovo_testkit::IsoBuilder& b) {
    auto iso = open(b);
    return ui::export_(iso, out, players(iso));
  }
  Value manifest(const kovo_testkit::IsoBuilder& b) {
    auto m = run(b);
    if (!m) throw std::runtime_error(m.error().to_string());
    return std::move(*m);
  }
};

// ---- kit and accessories ----

TEST_F(Ui, AFullKitWritesEveryPictureOnce) {
  kovo_testkit::BigWriter parts;
  for (std::size_t n = 0; n < 886; ++n) parts.add(fmt::format("p{}", n), one_picture("x"));
  auto b = disc.builder();
  b.add_file("/XF/XF000001", parts.build());
  auto iso = open(b);
  const auto kit = ui::kit(iso, out, players(iso));
  ASSERT_TRUE(kit) << kit.error();
  EXPECT_EQ(keys(*kit), (std::vector<std::string>{"hair.male", "facialHair", "tops.male", "bottoms.male",
                                                  "hair.female", "tops.female", "bottoms.female", "shoes"}));
  const std::pair<const char*, std::pair<std::size_t, std::size_t>> shapes[] = {
      {"hair.male", {17, 8}},      {"facialHair", {22, 6}},  {"tops.male", {11, 3}},
      {"bottoms.male", {11, 3}},   {"hair.female", {11, 8}}, {"tops.female", {11, 3}},
      {"bottoms.female", {11, 3}},
  };
  for (const auto& [key, shape] : shapes) {
    ASSERT_EQ((*kit)[key].size(), shape.first) << key;
    for (const Value& row : (*kit)[key]) {
      ASSERT_EQ(row.size(), shape.second) << key;
      for (const Value& leaf : row) EXPECT_TRUE(leaf.is_object()) << key;
    }
  }
  EXPECT_EQ((*kit)["shoes"].size(), 20u);
  EXPECT_EQ(files_under(dir.path() / "ui/kit"), 508u);
  EXPECT_EQ(out.files_written(), 508u);
  EXPECT_EQ((*kit)["tops.female"][10][2]["file"], "ui/kit/tops/female/10_2.png");
  EXPECT_EQ((*kit)["facialHair"][21][5]["file"], "ui/kit/facialHair/21_5.png");
}

TEST_F(Ui, KitTakesTheGroupsPictureOrTheFirstAndLeavesHolesAsNull) {
  auto iso = open(disc.builder());
  const auto kit = ui::kit(iso, out, players(iso));  // the create-a-player record is record 3
  ASSERT_TRUE(kit) << kit.error();
  EXPECT_EQ(json::compact((*kit)["hair.male"][0][0]),
            R"({"file":"ui/kit/hair/male/0_0.png","width":3,"height":1})");
  EXPECT_TRUE((*kit)["hair.male"][0][1].is_null());    // entry 515 is no sheet
  EXPECT_EQ((*kit)["facialHair"][0][0]["width"], 2);   // no "berd" picture: the first
  EXPECT_TRUE((*kit)["tops.female"][0][0].is_null());  // a sheet without pictures
  EXPECT_EQ((*kit)["tops.male"][0][0]["file"], "ui/kit/tops/male/0_0.png");
  EXPECT_EQ((*kit)["bottoms.male"][0][0]["file"], "ui/kit/bottoms/male/0_0.png");
  EXPECT_EQ((*kit)["hair.female"][0][0]["file"], "ui/kit/hair/female/0_0.png");
  EXPECT_EQ((*kit)["shoes"][15]["file"], "ui/kit/shoes/15.png");
  EXPECT_EQ(files_under(dir.path() / "ui/kit"), 6u);
  const auto picture =
      kovo_export_test::decode_png(kovo_export_test::read_file(dir.path() / "ui/kit/hair/male/0_0.png"));
  EXPECT_EQ(picture.width, 3u);

  // Without a create-a-player record there is no kit at all.
  auto list = players(iso);
  list.erase(list.begin() + 3);
  const auto none = ui::kit(iso, out, list);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->is_null());
}

TEST_F(Ui, KitEntriesPastTheIndexAreNullButABrokenImageFails) {
  kovo_testkit::BigWriter short_parts;
  for (std::size_t n = 0; n < 100; ++n) short_parts.add(fmt::format("p{}", n), one_picture("x"));
  auto b = disc.builder();
  b.add_file("/XF/XF000001", short_parts.build());
  auto iso = open(b);
  const auto kit = ui::kit(iso, out, players(iso));
  ASSERT_TRUE(kit) << kit.error();
  EXPECT_EQ((*kit)["tops.male"][0][0]["file"], "ui/kit/tops/male/0_0.png");  // entry 84
  EXPECT_TRUE((*kit)["hair.male"][0][0].is_null());                          // entry 514

  // The index promises more bytes than the file holds.
  Bytes cut = short_parts.build();
  cut.resize(cut.size() - 8);
  auto broken = disc.builder();
  broken.add_file("/XF/XF000001", cut);
  auto broken_iso = open(broken);
  EXPECT_FALSE(ui::kit(broken_iso, out, players(broken_iso)));
}

TEST_F(Ui, AccessoriesAreKeyedBySlotNameInByteOrder) {
  kovo_testkit::BigWriter archive;
  for (std::size_t n = 0; n < 960; ++n) {
    if (n == 949) {
      std::vector<kovo_testkit::SshEntry> three;
      for (int t = 0; t < 3; ++t)
        three.push_back({fmt::format("hb{}", t), {kovo_testkit::ssh_picture(5, 2, 1, Bytes(8, 100))}});
      archive.add("headband", kovo_testkit::ssh_sheet(three));
    } else {
      archive.add(fmt::format("a{}", n), n >= 945 && n <= 952 ? one_picture("acc") : Bytes{});
    }
  }
  auto b = disc.builder();
  b.add_file("/XF/XF000002", archive.build());
  auto iso = open(b);
  const auto acc = ui::accessories(iso, out);
  ASSERT_TRUE(acc) << acc.error();
  EXPECT_EQ(keys(*acc), (std::vector<std::string>{"bcep", "elbr", "elpd", "farm", "fawd", "headband", "knbr",
                                                  "knpd", "wrap", "wrst", "wthn"}));
  ASSERT_EQ((*acc)["headband"].size(), 3u);
  for (int t = 0; t < 3; ++t) {
    EXPECT_EQ((*acc)["headband"][t]["file"], fmt::format("ui/acc/headband/{}.png", t));
    EXPECT_TRUE(fs::exists(dir.path() / fmt::format("ui/acc/headband/{}.png", t)));
  }
  // Keys sharing a sheet each get their own copy.
  EXPECT_EQ((*acc)["wrap"][0]["file"], "ui/acc/wrap/0.png");
  EXPECT_EQ((*acc)["wthn"][0]["file"], "ui/acc/wthn/0.png");

  // A sheet entry past the index leaves its keys out.
  kovo_testkit::BigWriter shorter;
  for (std::size_t n = 0; n < 948; ++n) shorter.add(fmt::format("a{}", n), one_picture("acc"));
  b.add_file("/XF/XF000002", shorter.build());
  auto short_iso = open(b);
  const auto fewer = ui::accessories(short_iso, out);
  ASSERT_TRUE(fewer) << fewer.error();
  EXPECT_EQ(keys(*fewer), (std::vector<std::string>{"bcep", "elbr", "elpd"}));
}

// ---- atlases, crops and records ----

Texture picture(std::uint32_t w, std::uint32_t h) {
  Texture t;
  t.name = "pic";
  t.width = w;
  t.height = h;
  for (std::uint32_t p = 0; p < w * h; ++p) {
    t.rgba.insert(t.rgba.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), 7, 255});
  }
  return t;
}

TEST_F(Ui, AtlasesNumberEverySheetAndDescribeFrames) {
  EXPECT_TRUE(ui::atlases(out, "ui/common", std::vector<Sheet>{})->empty());
  std::vector<Sheet> sheets(3);
  sheets[1].textures = {picture(2, 2), picture(3, 1)};
  sheets[2].textures = {picture(1, 1), picture(4, 4)};
  const kovo_assets::ssh::SpriteFrame box{{{{10, 20}, {30, 20}, {10, 5}, {30, 5}}}};
  const kovo_assets::ssh::SpriteFrame negative{{{{-3, -4}, {1, -4}, {-3, 2}, {1, 2}}}};
  sheets[2].frames = {{}, {box, negative}};
  const auto records = ui::atlases(out, "ui/common", sheets);
  ASSERT_TRUE(records) << records.error();
  ASSERT_EQ(records->size(), 4u);
  EXPECT_EQ(json::compact((*records)[0]),
            R"({"file":"ui/common/1_0.png","width":2,"height":2,"sheet":1,"texture":0,"name":"pic"})");
  EXPECT_FALSE((*records)[2].contains("frames"));  // an empty list: no key
  EXPECT_EQ((*records)[3]["file"], "ui/common/2_1.png");
  EXPECT_EQ(json::compact((*records)[3]["frames"]),
            R"([{"rect":[10,5,20,15],"corners":[[10,20],[30,20],[10,5],[30,5]]},)"
            R"({"rect":[-3,-4,4,6],"corners":[[-3,-4],[1,-4],[-3,2],[1,2]]}])");
  const auto png =
      kovo_export_test::decode_png(kovo_export_test::read_file(dir.path() / "ui/common/2_1.png"));
  EXPECT_EQ(png.rgba, picture(4, 4).rgba);
}

TEST(UiCrop, CutsOnlyRectanglesInsideThePicture) {
  Texture t = picture(64, 32);
  t.indices = Bytes(64 * 32, 3);
  const auto whole = ui::crop(t, 0, 0, 64, 32);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->rgba, t.rgba);
  EXPECT_FALSE(whole->indices);  // a crop is plain RGBA
  EXPECT_EQ(whole->name, "pic");
  EXPECT_FALSE(ui::crop(t, 60, 0, 5, 1));
  EXPECT_FALSE(ui::crop(t, 0, 0, 0, 1));
  EXPECT_FALSE(ui::crop(t, 0, 0, 1, 0));
  EXPECT_FALSE(ui::crop(t, 0xFFFFFFFF, 0, 2, 1));  // x + w past 32 bits does not wrap
  EXPECT_FALSE(ui::crop(t, 0, 0xFFFFFFF0, 1, 0x20));
  const auto corner = ui::crop(t, 63, 31, 1, 1);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->rgba, Bytes(t.rgba.end() - 4, t.rgba.end()));
  const auto inner = ui::crop(t, 1, 2, 2, 2);
  ASSERT_TRUE(inner);
  const std::size_t a = (2 * 64 + 1) * 4, b = (3 * 64 + 1) * 4;
  Bytes want;
  want.reserve(16);
  want.insert(want.end(), t.rgba.begin() + a, t.rgba.begin() + a + 8);
  want.insert(want.end(), t.rgba.begin() + b, t.rgba.begin() + b + 8);
  EXPECT_EQ(inner->rgba, want);

  kovo_assets::ssh::SpriteFrame far{{{{INT32_MIN, 0}, {INT32_MAX, 0}, {0, -5}, {0, 5}}}};
  EXPECT_EQ(ui::bounds(far), (std::array<std::int64_t, 4>{INT32_MIN, -5, 0xFFFFFFFFLL, 10}));
}

// ---- fonts, layouts and texts ----

TEST(UiText, FontDocumentsListGlyphsAndKerningInCodePointOrder) {
  auto fonts = kovo_assets::font::fonts_in(kovo_testkit::SamplePrimaryDisc::make().fonts);
  ASSERT_TRUE(fonts) << fonts.error();
  auto& font = (*fonts)[0];
  font.kerning[0xD800u << 16 | 'a'] = 4;  // a surrogate unit names no character
  const Value doc = ui::font_json(font, "ui/fonts/0.png");
  EXPECT_EQ(keys(doc),
            (std::vector<std::string>{"atlas", "width", "height", "lineHeight", "glyphs", "kerning"}));
  EXPECT_EQ(keys(doc["glyphs"]), (std::vector<std::string>{"0", "A", "a"}));
  EXPECT_EQ(json::compact(doc["glyphs"]["A"]),
            R"({"x":0,"y":0,"width":2,"height":2,"advance":3,"xOffset":-2,"top":1})");
  EXPECT_EQ(doc["glyphs"]["a"]["top"], -1);
  EXPECT_EQ(json::compact(doc["kerning"]), R"([["0","a",3],["A","T",-1],["A","V",-2]])");
  EXPECT_EQ(doc["lineHeight"], 12);
  EXPECT_EQ(json::compact(ui::font_entry_json(font, "ui/fonts/0.png", "ui/fonts/0.json")),
            R"({"atlas":"ui/fonts/0.png","metrics":"ui/fonts/0.json","lineHeight":12})");
  const Bytes rgba = ui::font_rgba(font);
  ASSERT_EQ(rgba.size(), 32u);
  EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 8), (Bytes{255, 255, 255, 0, 255, 255, 255, 255}));

  kovo_assets::font::Font bare;
  EXPECT_EQ(json::compact(ui::font_json(bare, "a")["kerning"]), "[]");
}

TEST(UiText, ElementsCarryTheirDerivedValuesAndLookedUpTexts) {
  const auto disc = kovo_testkit::SamplePrimaryDisc::make();
  auto layouts = kovo_assets::font::layouts_in(disc.layouts);
  ASSERT_TRUE(layouts) << layouts.error();
  auto texts = kovo_assets::locale::parse(kovo_testkit::c0fb_container(disc.front_end_texts));
  ASSERT_TRUE(texts) << texts.error();
  ASSERT_EQ(layouts->size(), 3u);
  const Value first = ui::layout_json(0, (*layouts)[0], *texts);
  EXPECT_EQ(first["class"], 3);
  EXPECT_EQ(json::compact(first["elements"][0]),
            R"({"kind":0,"id":3,"align":1,"position":[16,32],"size":[40,12],"colour":[255,0,0,128],)"
            R"("texts":[{"id":2305,"text":"The Pier"}],"props":{"0":12289,"3":2097168,"4":786472,)"
            R"("10":2164195328,"14":2305}})");
  const Value& second = first["elements"][1];
  EXPECT_EQ(keys(second),
            (std::vector<std::string>{"kind", "id", "align", "position", "colour", "texts", "props"}));
  EXPECT_EQ(json::compact(second["texts"]), R"([{"id":2309,"text":null},{"id":7680,"text":null}])");
  EXPECT_EQ(keys(second["props"]), (std::vector<std::string>{"0", "2", "3", "10", "14", "15", "56"}));
  EXPECT_EQ(json::compact(second["colour"]), "[52,86,120,18]");
  EXPECT_EQ(json::compact(ui::text_ref_json(3, *texts)), R"({"id":3,"text":null})");  // no common.txt
  EXPECT_EQ(ui::text_ref_json(7 * 256 + 1, *texts)["text"], "Away");

  EXPECT_EQ(json::compact(ui::layout_json(1, (*layouts)[1], *texts)["elements"][1]),
            R"({"kind":0,"id":0,"align":0,"props":{}})");
  EXPECT_EQ(ui::layout_json(2, (*layouts)[2], *texts)["class"], 4294967295u);

  const std::vector<kovo_assets::locale::LocaleText> twice = {
      {"a.txt", {"1"}}, {"b.txt", {"2"}}, {"a.txt", {"3"}}};
  EXPECT_EQ(json::compact(ui::locale_json(twice)), R"({"a.txt":["3"],"b.txt":["2"]})");
}

// ---- the whole export ----

TEST_F(Ui, ExportWritesTheManifestInOrder) {
  const Value m = manifest(disc.builder());
  EXPECT_EQ(keys(m), (std::vector<std::string>{"version", "screen", "backdrops", "fonts", "common", "screens",
                                               "hud", "logos", "kit", "accessories", "named"}));
  EXPECT_EQ(json::compact(m["screen"]), R"({"width":640,"height":480})");
  ASSERT_EQ(m["backdrops"].size(), 2u);  // four strips: a group of three, then one
  EXPECT_EQ(json::compact(m["backdrops"][1]),
            R"({"file":"ui/backdrops/1.png","width":320,"height":240,"display":[640,480]})");
  EXPECT_EQ(m["fonts"].size(), 2u);
  EXPECT_EQ(m["common"].size(), 10u);
  EXPECT_EQ(m["hud"][0]["file"], "ui/hud/0_0.png");
  EXPECT_EQ(json::compact(m["logos"]), R"([{"file":"ui/logos/0.png","width":64,"height":64},)"
                                       R"({"file":"ui/logos/2.png","width":16,"height":8}])");
  EXPECT_EQ(keys(m["named"]),
            (std::vector<std::string>{"font.small", "font.listSmall", "widget.star", "widget.starLit",
                                      "widget.tab", "widget.barMiddle", "widget.buttons", "widget.controller",
                                      "widget.sliderTrack", "widget.sliderLeft", "widget.sliderRight",
                                      "layout.createBaller", "layout.mainMenu", "text.frontEnd"}));
  EXPECT_EQ(json::compact(m["named"]["widget.starLit"]),
            R"({"file":"ui/widgets/starLit.png","width":4,"height":3})");
  EXPECT_EQ(json::compact(m["named"]["widget.sliderTrack"]),
            R"({"file":"ui/widgets/sliderTrack.png","width":175,"height":19})");
  EXPECT_EQ(json::compact(m["named"]["layout.createBaller"]),
            R"({"file":"ui/layouts.json","index":1,"class":61})");
  EXPECT_EQ(json::compact(m["named"]["layout.mainMenu"]),
            R"({"file":"ui/layouts.json","index":0,"class":3})");
  EXPECT_EQ(m["kit"]["shoes"][15]["file"], "ui/kit/shoes/15.png");

  // The manifest on disc is the returned value, and every written picture decodes.
  const auto text = kovo_export_test::read_file(dir.path() / "ui/manifest.json");
  EXPECT_EQ(std::string(text.begin(), text.end()), json::pretty(m) + "\n");
  const auto layouts =
      nlohmann::ordered_json::parse(kovo_export_test::read_file(dir.path() / "ui/layouts.json"));
  EXPECT_EQ(layouts["textFiles"].size(), 30u);
  EXPECT_EQ(layouts["textFiles"][21], "kovochallengeintro.txt");
  const auto texts = nlohmann::ordered_json::parse(kovo_export_test::read_file(dir.path() / "ui/text.json"));
  EXPECT_EQ(texts.dump(), R"({"poster.txt":["Tonight","The Pier"],"score.txt":["Home","Away"]})");
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (e.path().extension() != ".png") continue;
    EXPECT_NO_THROW(kovo_export_test::decode_png(kovo_export_test::read_file(e.path()))) << e.path();
  }
}

TEST_F(Ui, BackdropAndFontAliasesNeedTheirIndex) {
  for (std::size_t sheets : {94u, 93u}) {
    std::vector<kovo_testkit::Member> strips;
    for (std::size_t i = 0; i < sheets; ++i) strips.push_back({fmt::format("b{}", i), one_picture("s")});
    std::vector<kovo_testkit::Member> fonts;
    for (std::size_t i = 0; i < 7; ++i) {
      kovo_testkit::FontContents f;
      f.texture_width = 1;
      f.texture_height = 1;
      f.texels = {9};
      f.line_height = static_cast<std::uint32_t>(10 + i);
      fonts.push_back({fmt::format("f{}", i), kovo_testkit::fnts_font(f)});
    }
    auto b = disc.builder();
    b.add_file("/FE/XAFEBG.BIN", kovo_testkit::c0fb_container(strips));
    b.add_file("/FE/XFONTSEN.BIN", kovo_testkit::c0fb_container(fonts));
    const Value m = manifest(b);
    std::size_t backdrop_aliases = 0;
    for (const auto& [k, v] : m["named"].items()) backdrop_aliases += k.starts_with("backdrop.") ? 1 : 0;
    EXPECT_EQ(m["backdrops"].size(), sheets == 94 ? 32u : 31u);
    EXPECT_EQ(backdrop_aliases, sheets == 94 ? 14u : 13u);
    EXPECT_EQ(m["named"].contains("backdrop.credits"), sheets == 94);
    EXPECT_EQ(m["named"]["backdrop.createBaller"], m["backdrops"][3]);
    EXPECT_EQ(m["named"]["font.entry"], m["fonts"][4]);
    EXPECT_EQ(m["named"]["font.main"], m["fonts"][4]);
    EXPECT_EQ(m["named"]["font.title"]["lineHeight"], 16);
  }
}

TEST_F(Ui, WidgetsFollowTheCommonSheetsThereAre) {
  const auto common = kovo_assets::fe::sheets(disc.common);
  ASSERT_TRUE(common) << common.error();
  for (std::size_t count : {1u, 2u}) {
    std::vector<kovo_testkit::Member> members;
    const std::string names[] = {"common0", "common1"};
    // Rebuild the first sheets from the disc's own container members.
    const auto entries = kovo_assets::locale::c0fb(disc.common);
    ASSERT_TRUE(entries);
    for (std::size_t i = 0; i < count; ++i) {
      const auto& e = (*entries)[i];
      members.push_back(
          {names[i], Bytes(disc.common.begin() + e.offset, disc.common.begin() + e.offset + e.size)});
    }
    auto b = disc.builder();
    b.add_file("/FE/XACOMMON.BIN", kovo_testkit::c0fb_container(members));
    const Value m = manifest(b);
    std::vector<std::string> widgets;
    for (const auto& [k, v] : m["named"].items()) {
      if (k.starts_with("widget.")) widgets.push_back(k);
    }
    std::vector<std::string> want = {"widget.star", "widget.starLit", "widget.tab", "widget.barMiddle"};
    if (count == 2) want.insert(want.end(), {"widget.buttons", "widget.controller"});
    EXPECT_EQ(widgets, want) << count;
  }
}

TEST_F(Ui, WithoutTheHudSheetItsKeyIsLeftOutButMissingRequiredFilesFail) {
  // An unreadable HUD sheet is passed over.
  auto b = disc.builder();
  b.add_file("/FE/HUD.SSH", kovo_testkit::bytes_of("junk"));
  const Value m = manifest(b);
  EXPECT_FALSE(m.contains("hud"));
  EXPECT_FALSE(m.contains("badges"));

  fs::remove(dir.path() / "ui/manifest.json");
  auto without = kovo_testkit::IsoBuilder();
  disc.add_to(without);
  without.add_file("/FE/XLAY_FE.BIN", kovo_testkit::bytes_of("junk"));
  const auto failed = run(without);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(fs::exists(dir.path() / "ui/manifest.json"));
}

TEST_F(Ui, ABlockedWriteEndsTheExportWithoutAManifest) {
  fs::create_directories(dir.path() / "ui");
  dir.write("ui/fonts", kovo_testkit::bytes_of("a file where the folder goes"));
  const auto failed = run(disc.builder());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().to_string().starts_with((dir.path() / "ui/fonts").string())) << failed.error();
  EXPECT_FALSE(fs::exists(dir.path() / "ui/manifest.json"));
  EXPECT_TRUE(fs::exists(dir.path() / "ui/backdrops/0.png"));  // what was written before stays
}

}  // namespace
}  // namespace ui_test
