/*
 * Builds small disc images in memory and checks what the player code makes of them: the models,
 * textures and shown groups of a look, and the wording of failures. The helpers nest: strip3()
 * feeds model(), models and sheets go into an Entries map, archive() turns the map into an archive
 * by entry number, and disc() puts two archives into one image. A picture from sheet() is one
 * pixel whose red value follows from the sheet's tag and the picture's position, so red() shows
 * which picture won for a texture name. league_entries() and created_parts() are the base sets
 * that tests use as they are or copy and alter.
 */
#include "kovo_assets/models/player.hpp"

#include <map>
#include <string>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/meter/bounded_work.hpp"
#include "testkit/models/model_writer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace player_test {
namespace {

using namespace kovo_assets;
using Bytes = std::vector<std::uint8_t>;
using Entries = std::map<std::size_t, Bytes>;

// Success gives a text too, so a comparison with an expected message fails readably instead of
// asking a successful result for its error.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

kovo_testkit::StaticBatch strip3() {
  kovo_testkit::StaticBatch b;
  for (int i = 0; i < 3; ++i) {
    // The y value alternates 0, 1, 0, so the points (0, 0), (1, 1) and (2, 0) span a real triangle
    // instead of lying on one line.
    b.positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    b.uvs.push_back({0, 0});
    b.colours.push_back({9, 9, 9, 9});
  }
  return b;
}

Bytes model(const std::string& name, std::vector<std::string> textures = {"tar_skin"}) {
  kovo_testkit::ModelBuilder m(name);
  // One piece per texture, with the same three vertices and the same piece name; only the texture
  // name differs between pieces.
  for (const auto& t : textures) m.piece("p", t).payloads = {kovo_testkit::static_batch_stream(strip3())};
  return m.build().bytes;
}

// One 1 x 1 picture per name, red = `tag` + its position.
Bytes sheet(std::vector<std::string> names, std::uint8_t tag) {
  std::vector<kovo_testkit::SshEntry> entries;
  for (std::size_t i = 0; i < names.size(); ++i) {
    entries.push_back(
        {names[i], {kovo_testkit::ssh_picture(5, 1, 1, {static_cast<std::uint8_t>(tag + i), 0, 0, 128})}});
  }
  return kovo_testkit::ssh_sheet(entries);
}

Bytes morph() { return kovo_testkit::MorphBuilder().build().bytes; }

// An archive of `count` entries, empty but for `entries`.
Bytes archive(std::size_t count, const Entries& entries) {
  kovo_testkit::BigWriter w;
  // Only indices below `count` are written, and an entry at or above it is dropped without an
  // error. The skeleton test relies on this: archive(942, league_entries()) ends at entry 941 and
  // leaves out 947 to 1014.
  for (std::size_t i = 0; i < count; ++i) {
    const auto it = entries.find(i);
    w.add(fmt::format("e{:04}", i), it == entries.end() ? Bytes{} : it->second);
  }
  return w.build();
}

// The default parts archive holds a single empty entry, which is enough for looks that take
// nothing from it.
iso::Iso disc(const Bytes& players, const Bytes& parts = archive(1, {})) {
  kovo_testkit::IsoBuilder b;
  b.add_file("/XF/XF000002", players).add_file("/XF/XF000001", parts);
  return iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes)).value();
}

db::Player league_player() {
  db::Player p;
  p.firstName = "Ada";
  p.lastName = "Hoop";
  p.index = 0;
  p.team = 0;
  p.build = 0;
  p.hairStyle = 1;  // dreadlocks
  p.heightIn = 78;
  p.modelHeightIn = 78;
  p.modelWeightLb = 200;
  // -1 leaves a slot without an accessory, so the two slots set below are the only accessories
  // this player wears.
  p.accessories.fill(-1);
  p.accessories[1] = 5;  // headband: picture 5 of a two-picture sheet falls back to picture 0
  p.accessories[2] = 1;  // left elbow pad: model 965 + 4, sheet 947
  return p;
}

// What a look of league_player() draws on: 0 is the morph target, 3 the main sheet, 4 the second
// kit, 931 the body for build 0, 949 the headband pictures, 969 and 947 the elbow pad's model and
// pictures, 1014 the shorts. The numbers are those the player code asks for, so they can't be
// chosen freely here.
Entries league_entries() {
  return {
      {0, morph()},
      {3, sheet({"skin", "jers", "elbw"}, 30)},
      {4, sheet({"jers"}, 40)},
      {931, model("body")},
      {941, kovo_testkit::skeleton_object(kovo_testkit::player_skeleton()).bytes},
      {947, sheet({"pad0", "pad1"}, 70)},
      {949, sheet({"hb0", "hb1"}, 90)},
      {969, model("elbow", {"tar_elbw", "tar_pad"})},
      {1014, sheet({"s0", "s1", "s2"}, 100)},
  };
}

using player::Look;
std::uint8_t red(const Look& look, const std::string& name) { return look.textures.at(name).rgba.at(0); }

std::vector<std::string> model_names(const Look& look) {
  std::vector<std::string> out;
  for (const auto& m : look.models) out.push_back(m.name);
  return out;
}

TEST(PlayerLook, DressesALeaguePlayerWithShortsAccessoriesAndKit) {
  auto iso = disc(archive(1016, league_entries()));
  const auto look = player::look_dressed(iso, league_player(), false, std::nullopt, 7);
  ASSERT_TRUE(look) << error_of(look);
  EXPECT_EQ(model_names(*look), (std::vector<std::string>{"body", "elbow"}));
  // default_groups() hides both of these groups, so the look has to list them. They come from the
  // headband and from hair style 1.
  EXPECT_EQ(look->shown, (std::vector<std::string>{"HEADBAND", "zdreds"}));
  EXPECT_EQ(red(*look, "shor"), 101u);  // pick 7 of 3 pictures is picture 1
  EXPECT_EQ(red(*look, "hdbd"), 90u);
  // Accessory value 1 picks the second picture of entry 947, 70 + 1. The elbow model names
  // tar_elbw as well, but there the main sheet's third picture, 30 + 2, replaces the pad.
  EXPECT_EQ(red(*look, "pad"), 71u);
  EXPECT_EQ(red(*look, "elbw"), 32u);  // the main sheet, read last, wins
  EXPECT_EQ(red(*look, "jers"), 31u);
  // skin, jers and elbw come from entry 3, shor from 1014, hdbd from 949 and pad from 947. The
  // look's names lack the tar_ prefix that the meshes use.
  EXPECT_EQ(look->textures.size(), 6u);
  EXPECT_EQ(look->height_scale, 93.599998f / 78.0f);
  EXPECT_TRUE(look->body_scale);
  EXPECT_TRUE(look->head_scale);

  const auto second = player::look_dressed(iso, league_player(), true, std::nullopt, 2);
  ASSERT_TRUE(second) << error_of(second);
  // The second kit takes jers from entry 4. Shorts pick 2 is within the three pictures, so it
  // stays picture 2, 100 + 2.
  EXPECT_EQ(red(*second, "jers"), 40u);
  EXPECT_EQ(red(*second, "shor"), 102u);
}

TEST(PlayerLook, FixedModelPlayersTakeTheirEntriesByRecordNumber) {
  db::Player p = league_player();
  p.index = 145;
  // Only the model and its sheet are filled, and the archive ends at entry 729, before body 931
  // and the accessory entries. Success therefore shows that a fixed model needs none of them, nor
  // the morph target in entry 0.
  auto iso = disc(archive(730, {{725, model("star")}, {726, sheet({"jers"}, 5)}}));
  const auto look = player::look_dressed(iso, p, true, std::nullopt, 0);
  ASSERT_TRUE(look) << error_of(look);
  EXPECT_EQ(model_names(*look), (std::vector<std::string>{"star"}));
  EXPECT_EQ(red(*look, "jers"), 5u);
}

TEST(PlayerLook, FailuresNameTheEntryOrThePlayer) {
  db::Player far = league_player();
  far.index = 300;  // model entry 1061
  auto iso = disc(archive(1016, league_entries()));
  // The archive ends at entry 1015, so 1061 is missing and the error gives the archive path with
  // the entry number.
  const auto past = player::look_dressed(iso, far, false, std::nullopt, 0);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), error::Error::not_found("/XF/XF000002 entry 1061"));

  db::Player shapeless = league_player();
  shapeless.build = 7;
  EXPECT_EQ(error_of(player::look_dressed(iso, shapeless, false, std::nullopt, 0)), "Ada Hoop has no model");

  Entries broken = league_entries();
  broken[931] = Bytes{1, 2, 3};
  auto bad_body = disc(archive(1016, broken));
  EXPECT_THAT(error_of(player::look_dressed(bad_body, league_player(), false, std::nullopt, 0)),
              ::testing::StartsWith("/XF/XF000002 entry 931: unexpected data: "));
  broken = league_entries();
  // A broken morph target is reported under the player's name, where the broken body above is
  // reported by path and entry.
  broken[0] = Bytes{1, 2, 3};
  auto bad_head = disc(archive(1016, broken));
  EXPECT_THAT(error_of(player::look_dressed(bad_head, league_player(), false, std::nullopt, 0)),
              ::testing::StartsWith("morph target of Ada Hoop: unexpected data: "));
}

db::Player created_player() {
  db::Player p;
  p.firstName = "New";
  p.lastName = "Guy";
  p.index = 150;
  // This team value makes the look draw on the parts archive instead of the league archive.
  p.team = db::kCreatedPlayerTeam;
  p.build = 0;
  // -1 stands for no facial hair, which is why the look has no berd texture.
  p.facialHairStyle = -1;
  p.heightIn = 70;
  p.accessories.fill(-1);
  return p;
}

Entries created_parts() {
  return {
      {32, sheet({"jers"}, 32)},  // the second kit of side 3
      {84, sheet({"jers"}, 84)},
      {252, sheet({"glas", "shor"}, 52)},
      {514, sheet({"h0", "h1"}, 14)},
      {782, sheet({"shir", "glas", "skin"}, 82)},
      {866, sheet({"sh0"}, 66)},
      {886, model("cbody")},
      {909, morph()},
      {927, morph()},
      {1150, model("hair")},
      // A side's kit is asked with the outfit choice, which takes the style of the last outfit.
      {279, sheet({"shor"}, 79)},
      {1106, model("kbody")},
      {1129, morph()},
      {1147, morph()},
  };
}

TEST(PlayerLook, DressesACreatedPlayerFromTheCreatedParts) {
  const Entries parts = created_parts();
  // The league archive is ten empty entries, so whatever the look holds must come from the parts
  // archive. That one needs 1151 entries to reach the hair model at 1150.
  auto iso = disc(archive(10, {}), archive(1151, parts));
  const auto look = player::look_dressed(iso, created_player(), false, std::nullopt, 0);
  ASSERT_TRUE(look) << error_of(look);
  EXPECT_EQ(model_names(*look), (std::vector<std::string>{"cbody", "hair"}));
  // The list may hold a name twice; this comparison covers count and order.
  EXPECT_EQ(look->shown, (std::vector<std::string>{"zzGlasses", "zzGlasses"}));
  EXPECT_EQ(red(*look, "jers"), 84u);  // stored before the shirt copies: stays
  // No sheet has a tank picture. The name gets a copy of shir, the first picture of entry 782.
  EXPECT_EQ(red(*look, "tank"), 82u);
  EXPECT_EQ(red(*look, "shir"), 82u);
  // Entry 782 has a glas picture too, with red 83, but the one from entry 252 stays.
  EXPECT_EQ(red(*look, "glas"), 52u);
  EXPECT_EQ(red(*look, "hair"), 14u);
  EXPECT_EQ(red(*look, "shoe"), 66u);
  EXPECT_FALSE(look->textures.contains("berd"));

  // For this look created_parts() stores the body and its morph targets at 1106, 1129 and 1147,
  // each 220 above the 886, 909 and 927 of the plain look.
  const auto side = player::look_dressed(iso, created_player(), true, 3, 0);
  ASSERT_TRUE(side) << error_of(side);
  EXPECT_EQ(model_names(*side), (std::vector<std::string>{"kbody", "hair"}));
  EXPECT_EQ(red(*side, "jers"), 32u);
  // Side 29 has no kit to offer, so the look still succeeds and jers falls back to entry 84.
  const auto no_side = player::look_dressed(iso, created_player(), true, 29, 0);
  ASSERT_TRUE(no_side) << error_of(no_side);
  EXPECT_EQ(red(*no_side, "jers"), 84u);

  Entries broken = parts;
  // created_parts() has two morph targets for this look, 909 and 927, and the message names the
  // broken entry as well as the player.
  broken[927] = Bytes{9};
  auto bad = disc(archive(10, {}), archive(1151, broken));
  EXPECT_THAT(error_of(player::look_dressed(bad, created_player(), false, std::nullopt, 0)),
              ::testing::StartsWith("morph target 927 of New Guy: unexpected data: "));
}

TEST(PlayerLook, LooksFromArchiveTablesReadBeforeAreThoseReadForEachLook) {
  const auto same = [](const Result<Look>& a, const Result<Look>& b) {
    // A failed assertion returns from the lambda, so the lines below don't ask for a value or an
    // error that only one of the two results has.
    ASSERT_EQ(a.has_value(), b.has_value());
    if (!a) {
      EXPECT_EQ(a.error(), b.error());
      return;
    }
    EXPECT_EQ(model_names(*a), model_names(*b));
    EXPECT_EQ(a->shown, b->shown);
    EXPECT_EQ(a->textures, b->textures);
    EXPECT_EQ(a->height_scale, b->height_scale);
  };
  db::Player fixed = league_player();
  fixed.index = 145;
  db::Player far = league_player();
  far.index = 300;
  Entries players = league_entries();
  players[725] = model("star");
  players[726] = sheet({"jers"}, 5);
  // Both archives; the parts archive missing (only a created player needs it); the player
  // archive missing too.
  for (int shape = 0; shape < 3; ++shape) {
    kovo_testkit::IsoBuilder b;
    if (shape < 2) b.add_file("/XF/XF000002", archive(1016, players));
    if (shape < 1) b.add_file("/XF/XF000001", archive(1151, created_parts()));
    // Keeps the image from having no file at all in shape 2.
    b.add_file("/OTHER.BIN", "x");
    auto iso = iso::Iso::open(iso::ImageReader::from_bytes(b.build().bytes)).value();
    // Read once per image and reused for eight looks, four players with two kits. A missing
    // archive isn't checked here: it has to surface in the look, as the same error that a fresh
    // read gives.
    const auto archives = player::Archives::read(iso);
    for (const db::Player& p : {league_player(), fixed, far, created_player()}) {
      for (const bool second : {false, true}) {
        SCOPED_TRACE(fmt::format("shape {} player {} second kit {}", shape, p.index, second));
        same(player::look_dressed(iso, archives, p, second, 3, 7),
             player::look_dressed(iso, p, second, 3, 7));
      }
    }
  }
}

// An accessory's picture is bound under every texture name of its model's meshes: a model of
// many meshes naming textures of their own would copy one picture once each. The look's copies
// are budgeted by the bytes read for it.
TEST(PlayerBoundedWork, AnAccessoryOfManyTextureNamesCopiesWithinTheBudget) {
  std::vector<std::string> names;
  for (int k = 0; k < 2000; ++k) names.push_back(fmt::format("tar_t{:04}", k));
  Entries entries = league_entries();
  entries[969] = model("elbow", names);
  // One picture is 256 * 128 * 4 = 131072 bytes, so a copy for each of the 2000 names would take
  // 262144000 bytes.
  const std::vector<std::uint8_t> pixels(256 * 128 * 4, 128);
  entries[947] = kovo_testkit::ssh_sheet({{"pad0", {kovo_testkit::ssh_picture(5, 256, 128, pixels)}}});
  kovo_testkit::IsoBuilder b;
  b.add_file("/XF/XF000002", archive(1016, entries)).add_file("/XF/XF000001", archive(1, {}));
  const auto image = b.build().bytes;
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(image)).value();
  const auto run = kovo_testkit::measure(image.size(), [&] {
    return error_of(player::look_dressed(iso, league_player(), false, std::nullopt, 0));
  });
  kovo_testkit::expect_bounded(run, "2000 texture names over one 256 x 128 picture");
  // A result may be absent, and then expect_bounded() alone judges the run. If there is one, it
  // must be the budget error, not success or some other failure.
  if (run.result) {
    EXPECT_THAT(*run.result, ::testing::StartsWith("textures of Ada Hoop take more than ")) << *run.result;
  }
}

TEST(PlayerSkeleton, ReadsEntry941) {
  auto iso = disc(archive(942, league_entries()));
  const auto skeleton = player::skeleton(iso);
  ASSERT_TRUE(skeleton) << error_of(skeleton);
  EXPECT_EQ(skeleton->bones.size(), kovo_testkit::player_skeleton().size());
  // With 941 entries the last index is 940, so the skeleton's entry doesn't exist and the error
  // names the skeleton, not the entry.
  auto short_disc = disc(archive(941, {}));
  EXPECT_EQ(player::skeleton(short_disc).error(), error::Error::not_found("player skeleton"));
}

TEST(PlayerParts, FindsBodyPartModelsByName) {
  const Bytes hand = model("hand_l");
  auto iso = disc(archive(1, {}), archive(3, {{1, hand}, {2, Bytes{1}}}));
  player::Parts parts;
  // The two members work as a pair: index turns a name into an entry number, and entries tells
  // where that entry lies. Entry 2 is a single byte, so junk is found by name and then fails to
  // decode.
  parts.entries = big::read_index(iso, "/XF/XF000001").value();
  ASSERT_EQ(player::model_name(hand), "hand_l");
  parts.index = {{"hand_l", 1}, {"junk", 2}};
  const auto m = parts.model(iso, "hand_l");
  ASSERT_TRUE(m) << error_of(m);
  EXPECT_EQ(m->name, "hand_l");
  EXPECT_EQ(parts.model(iso, "Hand_l").error(), error::Error::not_found("player model Hand_l"));
  EXPECT_THAT(error_of(parts.model(iso, "junk")), ::testing::StartsWith("junk: unexpected data: "));
}

TEST(PlayerParts, ModelNameNeedsTheMarkerAndAnEnd) {
  auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
  // The length is given because the text contains zero bytes: 2 + 10 + 3 + 1 for arm and 10 + 3 +
  // 1 for leg make 30. The first marker decides the name.
  EXPECT_EQ(player::model_name(bytes(std::string_view("xx__Model:::arm\0__Model:::leg\0", 30))), "arm");
  // Built from a plain literal, the view stops before the terminating zero, so the name has no end
  // and nothing is returned.
  EXPECT_EQ(player::model_name(bytes("xx__Model:::arm")), std::nullopt);
  EXPECT_EQ(player::model_name(bytes("__Model::arm")), std::nullopt);
}

TEST(PlayerParts, DefaultGroupsHideArmPosesExtrasDreadsAndHeadbands) {
  struct Case {
    const char* name;
    bool shown;
  };
  // AL and AR names are hidden except for the two relax poses, and so are names starting with zz.
  // A lone A or z is too short for these prefixes and stays visible.
  for (const Case c : {Case{"ALrelax", true}, Case{"ARrelax", true}, Case{"ALpoint", false},
                       Case{"AR", false}, Case{"zzBeard", false}, Case{"zdreds", false},
                       Case{"HEADBAND", false}, Case{"A", true}, Case{"torso", true}, Case{"z", true}}) {
    EXPECT_EQ(player::default_groups(c.name), c.shown) << c.name;
  }
}

// A look shows every default group, and a hidden one only when it turns it on by exactly that name.
TEST(PlayerLook, ShowsDefaultGroupsAndTheHiddenOnesItListsByExactName) {
  Look look;
  // Listing a group only adds to the defaults: ALrelax and torso stay visible though they are not
  // named here.
  look.shown = {"HEADBAND", "zzGlasses"};
  struct Case {
    const char* group;
    bool shown;
  };
  for (const Case c :
       {Case{"HEADBAND", true}, Case{"zzGlasses", true}, Case{"zdreds", false}, Case{"ALrelax", true},
        Case{"ARrelax", true}, Case{"ALpoint", false}, Case{"zzBeard", false}, Case{"zzglasses", false},
        Case{"A", true}, Case{"torso", true}}) {
    EXPECT_EQ(look.shows(c.group), c.shown) << c.group;
  }
}

}  // namespace
}  // namespace player_test
