// Assembling third-title characters: the recipe's model list and texture layers, the alpha-over
// composition and its guards, bone maps, and whole characters read from a synthetic disc.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/gc_character/assembly.hpp"
#include "kovo_assets/tests/gc_fixture.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace gc_assembly_test {
namespace {

using namespace kovo_assets;
using namespace kovo_assets::gc_character;
using gc_fixture::error_of;
using kovo_testkit::GcPicture;

// Puts all names in a single item in the given order, which matters to the tests of layer order.
// The names are taken by value so they can be moved into the recipe.
Recipe with_textures(std::vector<std::string> names, std::uint32_t skin = 0, std::uint32_t hair = 1,
                     bool kid = false) {
  Recipe r;
  r.skin = skin;
  r.hair_colour = hair;
  r.kid = kid ? 1 : 0;
  Item item;
  for (std::string& n : names) item.textures.push_back({std::move(n), false});
  r.items.push_back(std::move(item));
  return r;
}

TEST(GcTextureLayers, ResolvesNamesAgainstSkinAndHair) {
  struct Case {
    const char* name;
    std::uint32_t skin;
    std::uint32_t hair;
    bool kid;
    const char* group;
    std::int32_t order;
    const char* resolved;
  };
  // The order is the next-to-last part if that is a number, else 0: "ab_x_1" gives 0. A "fix"
  // ending is replaced after the first four parts, so face_00_00_00_1_skinkidfix loses its "_1".
  // Skin or hair 0 counts as 1. For hair the letter comes from the skin: 3 gives "a", 7 gives "b".
  // The accented name shows that the group is cut between whole characters and that an order may
  // be negative.
  const Case cases[] = {
      {"head_01_02_03_skinfix", 0, 0, false, "head", 3, "head_01_02_03_skin01"},
      {"head_01_02_03_skinfix", 12, 1, false, "head", 3, "head_01_02_03_skin12"},
      {"face_00_00_00_1_skinkidfix", 0, 1, true, "face", 1, "face_00_00_00_kid01"},
      {"face_00_00_00_1_skinkidfix", 0, 1, false, "face", 1, "face_00_00_00_skin01"},
      {"hair_10_20_30_2_longhairfix", 3, 4, false, "hair", 2, "hair_10_20_30_long4a"},
      {"hair_10_20_30_2_longhairfix", 7, 4, false, "hair", 2, "hair_10_20_30_long4b"},
      {"hair_1_2_3_hairfix", 0, 0, false, "hair", 3, "hair_1_2_3_1a"},
      {"eyes_blue", 0, 1, false, "eyes", 0, "eyes_blue"},
      {"eyes", 0, 1, false, "eyes", 0, "eyes"},
      {"ab_x_1", 0, 1, false, "ab", 0, "ab_x_1"},
      {"\xC3\xA9t\xC3\xA9s_-2_x", 0, 1, false, "\xC3\xA9t\xC3\xA9s", -2, "\xC3\xA9t\xC3\xA9s_-2_x"},
      {"_5_x", 0, 1, false, "", 5, "_5_x"},
  };
  for (const Case& c : cases) {
    const auto layers = with_textures({c.name}, c.skin, c.hair, c.kid).texture_layers();
    // Stops here on an empty result, because begin() is dereferenced next.
    ASSERT_EQ(layers.size(), 1u) << c.name;
    EXPECT_EQ(layers.begin()->first, c.group) << c.name;
    EXPECT_EQ(layers.begin()->second, (std::vector<TextureLayer>{{c.order, c.resolved}})) << c.name;
  }
}

TEST(GcTextureLayers, OrdersLayersStablyAndGroupsByBytes) {
  // head_b and head_d both have order 1 and must keep the recipe's sequence, while head_a with 2
  // moves behind them. "body" comes first because the groups are sorted by key, not by appearance.
  const auto layers = with_textures({"head_a_2_x", "head_b_1_y", "body_c", "head_d_1_z"}).texture_layers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers.begin()->first, "body");
  EXPECT_EQ(layers.at("head"),
            (std::vector<TextureLayer>{{1, "head_b_1_y"}, {1, "head_d_1_z"}, {2, "head_a_2_x"}}));
}

TEST(GcRecipeModels, GroupsBySlotAndDropsTheStockPart) {
  Recipe r;
  const auto item = [](std::string slot, std::vector<std::string> names) {
    Item i;
    i.slot = std::move(slot);
    for (std::string& n : names) i.models.push_back({std::move(n), std::nullopt, false});
    return i;
  };
  // "Body" and "body" are one slot, reported in the spelling met first. "BLINK" is left out
  // whatever its case, and the empty Legs item adds no entry.
  r.items = {item("Body", {"b1"}), item("BLINK", {"eyes"}), item("Head", {"h1"}), item("body", {"b2", "b3"}),
             item("Legs", {})};
  const auto models = r.models();
  std::vector<std::pair<std::string, std::string>> got;
  for (const SlotModel& m : models) got.emplace_back(std::string(m.slot), m.model->name);
  // Three models in slot Body: the second and third; one in Head: kept; blink: none.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"Body", "b2"}, {"Body", "b3"}, {"Head", "h1"}}));

  // No model names a skeleton yet, so the default name is returned.
  EXPECT_EQ(main_skeleton_name(models), "skeleton");
  r.items[0].models[0].skeleton = "first";  // dropped with its model
  // Of the two Body models that remain, the first is marked as shorts, so its rig is passed over
  // and "big" from the next one wins. The model list is built again below, after these changes.
  r.items[3].models[0].skeleton = "shorts_rig";
  r.items[3].models[0].shorts = true;
  r.items[3].models[1].skeleton = "big";
  EXPECT_EQ(main_skeleton_name(r.models()), "big");
}

TEST(GcBoneMap, MapsByNameThenIndexThenZero) {
  const auto bones = [](std::vector<std::string> names) {
    std::vector<qwml::Bone> out(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) out[i].name = names[i];
    return out;
  };
  const auto main = bones({"Root", "Spine", "Head"});
  // Names match without regard to case, and the result holds indices into the main skeleton: HEAD
  // is 2, root is 0.
  EXPECT_EQ(bone_map(bones({"HEAD", "root"}), main), (std::vector<std::uint16_t>{2, 0}));
  // Both skeletons have three bones, so the unknown "a" and "b" keep their own indices 0 and 1,
  // while "spine" is found by name.
  EXPECT_EQ(bone_map(bones({"a", "b", "spine"}), main), (std::vector<std::uint16_t>{0, 1, 1}));
  // With two bones against three the index is not used, so "b" becomes 0 and not 1.
  EXPECT_EQ(bone_map(bones({"a", "b"}), main), (std::vector<std::uint16_t>{0, 0}));
  // A name must match in full: neither a shortened nor a lengthened one counts.
  EXPECT_EQ(bone_map(bones({"Hea", "Spines"}), main), (std::vector<std::uint16_t>{0, 0}));
}

ssh::Texture picture(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> pixel) {
  ssh::Texture t;
  t.width = w;
  t.height = h;
  for (std::uint32_t i = 0; i < w * h; ++i) t.rgba.insert(t.rgba.end(), pixel.begin(), pixel.end());
  return t;
}

// Rows are stored top to bottom with four bytes a pixel. The caller must keep x and y inside the
// picture, as nothing is checked here.
std::array<std::uint8_t, 4> pixel_at(const character::Texture& t, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * t.width + x) * 4;
  return {t.rgba[at], t.rgba[at + 1], t.rgba[at + 2], t.rgba[at + 3]};
}

TEST(GcCompose, BlendsAlphaOverInSinglePrecision) {
  using P = std::array<std::uint8_t, 4>;
  const ssh::Texture half_white = picture(1, 1, {255, 255, 255, 128});
  const ssh::Texture half_grey = picture(1, 1, {10, 20, 30, 128});
  const ssh::Texture opaque = picture(1, 1, {1, 2, 3, 255});
  const ssh::Texture clear = picture(1, 1, {200, 200, 200, 0});
  struct Case {
    const char* what;
    std::vector<const ssh::Texture*> layers;
    P want;
  };
  // Worked for red in "128 twice": 128/255 is about 0.502, so the first draw gives 10 x 0.502 =
  // 5.02 and the second 10 x 0.502 + 5.02 x 0.498 = 7.52, stored as 8. Alpha goes from 128 to 128
  // + 128 x 0.498 = 191.7, stored as 192.
  const Case cases[] = {
      {"white at 128 over nothing", {&half_white}, {128, 128, 128, 128}},
      // Colours are not premultiplied: each draw moves them halfway to the source.
      {"128 once", {&half_grey}, {5, 10, 15, 128}},
      {"128 twice", {&half_grey, &half_grey}, {8, 15, 23, 192}},
      {"opaque replaces", {&half_white, &opaque}, {1, 2, 3, 255}},
      {"alpha 0 leaves the canvas", {&opaque, &clear}, {1, 2, 3, 255}},
  };
  for (const Case& c : cases) {
    // Layers are drawn in list order, the first at the bottom. Placed holds a pointer, so the
    // pictures must outlive the compose call.
    std::vector<Placed> placed;
    for (const ssh::Texture* t : c.layers) placed.push_back({t, 0, 0});
    const character::Texture out = compose("g", placed);
    EXPECT_EQ(pixel_at(out, 0, 0), c.want) << c.what;
    EXPECT_EQ(out.translucent, c.want[3] != 255) << c.what;
  }
  // One layer placed at (2, 3): two columns and three rows of transparent black before it.
  const ssh::Texture red = picture(2, 2, {255, 0, 0, 255});
  // The canvas runs from the origin to the far edge of the layer, so it is 2 + 2 wide and 3 + 2
  // high. The uncovered margin is enough to make the result translucent although the picture
  // itself is opaque.
  const character::Texture moved = compose("g", std::vector<Placed>{{&red, 2, 3}});
  EXPECT_EQ(moved.width, 4u);
  EXPECT_EQ(moved.height, 5u);
  EXPECT_EQ(pixel_at(moved, 1, 4), (P{0, 0, 0, 0}));
  EXPECT_EQ(pixel_at(moved, 2, 3), (P{255, 0, 0, 255}));
  EXPECT_TRUE(moved.translucent);
}

// A third-title disc with the test kit's body rig as "player" and these looks on one player.
struct V3Disc {
  kovo_testkit::V3DiscBuilder d;
  V3Disc() { d.member("player.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton())); }
  // The numbers are look ids, which must also be added with d.look. The tests ask for this player
  // as "test", the part of the last name after "Kt_".
  void player(std::vector<std::uint32_t> looks) {
    kovo_testkit::V3DiscBuilder::Player p{.id = 9, .last = "Kt_TEST", .height = 80};
    for (std::size_t i = 0; i < looks.size(); ++i) p.looks.emplace_back(30 + i, looks[i]);
    d.player(p);
  }
};

TEST(GcAssemble, BuildsACharacterFromItsRecipe) {
  V3Disc v;
  // The overlay is listed before the base on purpose: the orders 2 and 1 in the names decide what
  // is drawn first. tex:head has no sheet on the disc and must end as a note, not as an error.
  v.d.look(1, "Body", "Body",
           "mod:torso?skeletontype=player, tex:body_00_00_2_over, tex:body_00_00_1_base, tex:head");
  v.d.look(2, "Legs", "Shorts", "mod:shorts_a?skeletontype=legs&shorts=yes");
  v.d.look(3, "Hat", "Cap", "mod:missing_hat");
  // This model isn't on the disc either, but the Blink slot is dropped before parts are read, so
  // no note about it is expected.
  v.d.look(4, "Blink", "Eyes", "mod:eyes_closed");
  v.player({1, 2, 3, 4});
  auto torso = kovo_testkit::gc_column("torso", 2, 0, 4, 3);
  // Ties the mesh to the texture group "body", made of the two sheets below.
  torso.texture = "body";
  v.d.member("torso.o", kovo_testkit::gc_part(torso));
  v.d.member("shorts_a.o", kovo_testkit::gc_part(kovo_testkit::gc_column("shorts_a", 1, 0, 1, 2)), false);
  // The shorts have a three-bone rig of their own. Their column hangs on bone 2, LThigh, which has
  // to be found by name among the 22 bones of the main skeleton.
  std::vector<qwml::Bone> legs(3);
  legs[0].name = "Root";
  legs[1].name = "Foo";
  legs[2].name = "LThigh";
  v.d.member("legs.o", kovo_testkit::gc_skeleton_object(legs));
  v.d.member("body_00_00_1_base.gsh",
             kovo_testkit::gc_sheet({{.name = "base", .width = 2, .height = 2, .fill = {255, 0, 0, 255}}}));
  // The file name differs in case from the recipe's, so the lookup must ignore case. The sheet is
  // one pixel placed at (1, 1), leaving the other three of the base untouched.
  v.d.member("Body_00_00_2_Over.gsh",
             kovo_testkit::gc_sheet(
                 {{.name = "over", .width = 1, .height = 1, .fill = {255, 255, 255, 128}, .x = 1, .y = 1}}));
  auto o = gc_fixture::open_library(v.d.image());
  ASSERT_TRUE(o);
  auto c = o->library.assemble(o->disc, "v3gc:TEST", 0);
  ASSERT_TRUE(c) << error_of(c);
  // Asked for as "v3gc:TEST", yet the id comes back in lower case.
  EXPECT_EQ(c->id, "v3gc:test");
  EXPECT_EQ(c->name, "Test");
  EXPECT_EQ(c->height_in, 80.0f);
  EXPECT_EQ(c->bones.size(), 22u);
  // Missing parts don't stop the assembly. The texture notes come before the model notes.
  EXPECT_EQ(c->notes, (std::vector<std::string>{"no texture head.gsh", "no model missing_hat.o"}));
  ASSERT_EQ(c->textures.size(), 1u);
  const character::Texture& body = c->textures[0];
  EXPECT_EQ(body.name, "body");
  EXPECT_EQ(pixel_at(body, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  // White at alpha 128 over opaque red: green and blue rise from 0 to 255 x 0.502 = 128, while red
  // and alpha stay at 255.
  EXPECT_EQ(pixel_at(body, 1, 1), (std::array<std::uint8_t, 4>{255, 128, 128, 255}));
  ASSERT_EQ(c->meshes.size(), 2u);
  EXPECT_EQ(c->meshes[0].name, "Body/torso/body");
  EXPECT_EQ(c->meshes[0].texture, 0u);
  EXPECT_EQ(c->meshes[0].joints[0][0], 3);  // its own skeleton is the main one
  // A mesh name is slot, part and texture group; the last is empty here because the shorts have no
  // texture.
  EXPECT_EQ(c->meshes[1].name, "Legs/shorts_a/");
  EXPECT_EQ(c->meshes[1].texture, std::nullopt);
  EXPECT_EQ(c->meshes[1].joints[0][0], 1);  // LThigh by name
  EXPECT_EQ(c->meshes[0].positions.size(), 6u);

  // The error repeats the id as it was asked for, with its case unchanged.
  EXPECT_EQ(error_of(o->library.assemble(o->disc, "V3GC:nobody", 0)), "not found: character V3GC:nobody");
}

TEST(GcAssemble, FailsOnWhatItCannotDo) {
  struct Case {
    const char* what;
    std::string look_text;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
    std::string error;
  };
  // In the first case no skeleton is named, so the default "skeleton" is looked for and isn't
  // there. In the second, "add:2" brings in look 2, whose part wants the rig "gone". The last two
  // have members that exist but can't be parsed, which is an error where a missing one would be a
  // note.
  const Case cases[] = {
      {"no main skeleton", "mod:a", {}, "not found: skeleton skeleton"},
      {"no part skeleton",
       "mod:a?skeletontype=player, add:2",
       {{"a.o", kovo_testkit::gc_part(kovo_testkit::gc_column("a", 1, 0, 1))},
        {"b.o", kovo_testkit::gc_part(kovo_testkit::gc_column("b", 1, 0, 1))}},
       "not found: skeleton gone"},
      {"a broken part", "mod:a?skeletontype=player", {{"a.o", {1, 2, 3}}}, "unexpected data: a: "},
      {"a broken sheet",
       "mod:a?skeletontype=player, tex:skin",
       {{"skin.gsh", {'S', 'H', 'P', 'G'}}},
       "unexpected data: "},
  };
  for (const Case& c : cases) {
    V3Disc v;
    v.d.look(1, "Body", "Body", c.look_text);
    // Present on every disc but not among the player's looks, so it takes part only when a look
    // text adds it.
    v.d.look(2, "Legs", "Shorts", "mod:b?skeletontype=gone&shorts=yes");
    v.player({1});
    for (const auto& [name, bytes] : c.members) v.d.member(name, bytes);
    auto o = gc_fixture::open_library(v.d.image());
    ASSERT_TRUE(o) << c.what;
    const std::string got = error_of(o->library.assemble(o->disc, "test", 0));
    // Only the beginning is compared, because the text after it comes from the parser that failed.
    EXPECT_EQ(got.substr(0, c.error.size()), c.error) << c.what << ": " << got;
    EXPECT_NE(got, "no error") << c.what;
  }
}

TEST(GcAssemble, RepairsABentBindPose) {
  V3Disc v;
  auto bent = kovo_testkit::gc_body_skeleton();
  // Element 12 is part of the matrix's translation, so bone 4's inverse bind no longer agrees with
  // its place in the skeleton.
  bent[4].inverse_bind[12] += 0.5f;
  v.d.member("bent.o", kovo_testkit::gc_skeleton_object(bent));
  v.d.look(1, "Body", "Body", "mod:a?skeletontype=bent");
  v.d.member("a.o", kovo_testkit::gc_part(kovo_testkit::gc_column("a", 1, 0, 1)));
  v.player({1});
  auto o = gc_fixture::open_library(v.d.image());
  ASSERT_TRUE(o);
  auto c = o->library.assemble(o->disc, "test", 0);
  ASSERT_TRUE(c) << error_of(c);
  // The bent rig is repaired and reported in a note, and the character is still returned. The
  // mismatch is then measured on the finished bones.
  EXPECT_EQ(c->notes, (std::vector<std::string>{"bent: bones made rigid at the bind pose"}));
  EXPECT_LE(character::bind_mismatch(c->bones), 0.001f);
}

TEST(GcAssemble, RefusesCanvasesPastTheLimit) {
  V3Disc v;
  // Tiny sheets placed at the far corner: each group asks for a 4096 x 4096 canvas, one more
  // column makes 4097.
  std::string text = "mod:a?skeletontype=player, tex:wide";
  // 4095 + 2 = 4097 columns, one past the side limit, so it is refused for its width although the
  // canvas would be a single row high.
  v.d.member("wide.gsh", kovo_testkit::gc_sheet({{.name = "w", .width = 2, .height = 1, .x = 4095, .y = 0}}));
  // Eight groups, each of whose canvases is exactly at the limit: 4096 x 4096 x 4 bytes is 64 MiB,
  // or 512 MiB for all eight. The sheets are one pixel each, so a tiny disc asks for all that
  // memory.
  for (char g = 'a'; g <= 'h'; ++g) {
    const std::string name = std::string("far") + g;
    text += ", tex:" + name;
    v.d.member(name + ".gsh",
               kovo_testkit::gc_sheet({{.name = "f", .width = 1, .height = 1, .x = 4095, .y = 4095}}));
  }
  v.d.look(1, "Body", "Body", text);
  v.d.member("a.o", kovo_testkit::gc_part(kovo_testkit::gc_column("a", 1, 0, 1)));
  v.player({1});
  const auto image = v.d.image();
  auto o = gc_fixture::open_library(image);
  ASSERT_TRUE(o);
  // The work is measured against the size of the disc image, so the cost of a small input has to
  // stay small too.
  const auto run =
      kovo_testkit::measure(image.size(), [&] { return o->library.assemble(o->disc, "test", 0); });
  kovo_testkit::expect_bounded(run, "eight far-placed one-pixel sheets");
  // The outer result is empty if the call threw, so it is tested before the inner one is looked
  // at.
  ASSERT_TRUE(run.result && *run.result) << (run.result ? error_of(*run.result) : "threw");
  const character::Character& c = **run.result;
  // A group is the first four characters, "far" and the letter: eight groups in byte order, then
  // "wide". The first composes; the others would take the character past its total.
  ASSERT_EQ(c.textures.size(), 1u);
  EXPECT_EQ(c.textures[0].name, "fara");
  EXPECT_EQ(c.textures[0].width, 4096u);
  // Notes follow the byte order of the groups, so "wide" comes last although the recipe names it
  // first.
  std::vector<std::string> want;
  for (char g = 'b'; g <= 'h'; ++g) want.push_back(std::string("texture far") + g + " is 4096x4096");
  want.push_back("texture wide is 4097x1");
  EXPECT_EQ(c.notes, want);
}

TEST(GcAssemble, BoundsTheReadsOfARecipeNamingOnePartOverAndOver) {
  V3Disc v;
  std::string text = "mod:a?skeletontype=player";
  // With the first mention this makes 20001 uses of one small part, so the cost comes from the
  // recipe and not from the disc's size.
  for (int i = 0; i < 20000; ++i) text += ", mod:a?skeletontype=player";
  v.d.look(1, "Body", "Body", text);
  v.d.member("a.o", kovo_testkit::gc_part(kovo_testkit::gc_column("a", 64, 0, 1)));
  v.player({1});
  const auto image = v.d.image();
  auto o = gc_fixture::open_library(image);
  ASSERT_TRUE(o);
  const auto run =
      kovo_testkit::measure(image.size(), [&] { return o->library.assemble(o->disc, "test", 0); });
  kovo_testkit::expect_bounded(run, "one part named 20001 times");
  ASSERT_TRUE(run.result);
  // The vertices run out before the reads here: a small archive allows 65,536 and a little.
  EXPECT_EQ(error_of(*run.result), fmt::format("unexpected data: v3gc:test: its parts pass {} vertices",
                                               o->disc.stat("/xf/player.viv")->size / 4 + 65536));
}

TEST(GcAssemble, BoundsTheReadsOfAPackedPartNamedOverAndOver) {
  // A part of 1 MiB that packs to a few kilobytes, named 40 times: 40 MiB unpacked.
  V3Disc v;
  std::string text = "mod:a?skeletontype=player";
  for (int i = 0; i < 40; ++i) text += ", mod:a?skeletontype=player";
  v.d.look(1, "Body", "Body", text);
  auto part = kovo_testkit::gc_column("a", 1, 0, 1);
  // The padding adds bytes but no vertices, so here the limit on bytes read is met before the one
  // on vertices.
  part.padding = 1 << 20;
  v.d.member("a.o", kovo_testkit::gc_part(part));
  v.player({1});
  const auto image = v.d.image();
  auto o = gc_fixture::open_library(image);
  ASSERT_TRUE(o);
  const auto run =
      kovo_testkit::measure(image.size(), [&] { return o->library.assemble(o->disc, "test", 0); });
  kovo_testkit::expect_bounded(run, "a packed part named 41 times");
  ASSERT_TRUE(run.result);
  // The limit is twice the archive's size plus 4 MiB. With an archive of 10,000 bytes that is
  // 4,214,304, which a fifth reading of the part would pass, long before the list is done.
  EXPECT_EQ(error_of(*run.result), fmt::format("unexpected data: v3gc:test: its parts read past {} bytes",
                                               2 * o->disc.stat("/xf/player.viv")->size + (4 << 20)));
}

}  // namespace
}  // namespace gc_assembly_test
