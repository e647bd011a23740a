// The GameCube export's pieces: the libraries' clips and roles, the catalogue entries, the model
// conversion and the portraits.
#include "kovo_export/characters/gamecube.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gamecube_test {
namespace {

using namespace kovo_export;
using gamecube::Lib;
using json::Value;
using kovo_assets::gc_character::CharacterInfo;
using kovo_assets::gc_character::TeamInfo;

// Only the name and the frame count are set, with no tracks, since the library tests look at
// nothing else. Differing frame counts let a test tell apart clips whose names collide.
model::Clip clip(std::string name, std::uint32_t frames = 1) {
  model::Clip c;
  c.name = std::move(name);
  c.frames = frames;
  return c;
}

// Names go in through add in the order given, so a name that repeats an earlier one in another
// case is dropped, and the library order that roles depends on is the order of the list.
Lib library_of(const std::vector<std::string>& names) {
  Lib lib = Lib::make("v3gc", "base");
  for (const std::string& n : names) lib.add(clip(n));
  return lib;
}

TEST(GamecubeLib, NamesItsFileByTitleAndKeepsTheFirstClipOfAName) {
  Lib lib = Lib::make("v1gc", "front");
  EXPECT_EQ(lib.file, "anims/v1gc/front.glb");
  EXPECT_EQ(lib.key, "v1gc");
  lib.add(clip("Run", 3));
  // "RUN" matches "Run" when case is ignored, so it is dropped: two clips remain, and the 3 frames
  // checked at index 0 show that the later clip, with 5, did not replace the first.
  lib.add(clip("RUN", 5));
  lib.add(clip("walk"));
  ASSERT_EQ(lib.clips.size(), 2u);
  EXPECT_EQ(lib.clips[0].frames, 3u);
}

TEST(GamecubeLib, RolesTakeThePreferredClipThenTheFallbacks) {
  // An unmatched "walk" or "jog" is expected to be missing from the value altogether, while
  // "celebrate" and "outro" stay as empty arrays.
  struct Case {
    std::vector<std::string> clips;
    Value want;
  };
  for (const Case& c : std::vector<Case>{
           {{}, Value{{"celebrate", Value::array()}, {"outro", Value::array()}}},
           // Matching ignores case; the value is the clip's own name.
           {{"walk_cycle_noball_01_3"},
            Value{{"walk", "walk_cycle_noball_01_3"},
                  {"celebrate", Value::array()},
                  {"outro", Value::array()}}},
           // "jog" only from the fallback rows; "walk" from its fallback candidates in order.
           {{"RUN_3", "WALK_1", "bm_wlk_no_ball"},
            Value{{"walk", "bm_wlk_no_ball"},
                  {"jog", "RUN_3"},
                  {"celebrate", Value::array()},
                  {"outro", Value::array()}}},
           // Celebrations: the list's in list order, then prefixed clips in library order, once.
           {{"stand_dance_2", "CELEB05_final", "celeb01_FINAL", "Celeb_Short_a", "OUTRO_GENERIC_2_1_L",
             "outro_generic_1_1_l"},
            Value{{"celebrate", {"celeb01_FINAL", "CELEB05_final", "stand_dance_2", "Celeb_Short_a"}},
                  {"outro", {"outro_generic_1_1_l", "OUTRO_GENERIC_2_1_L"}}}},
       }) {
    EXPECT_EQ(library_of(c.clips).roles(), c.want) << c.want.dump();
  }
}

TEST(GamecubeLib, ClipsKeepTracksWithKeysAndARootPathWithAKey) {
  kovo_assets::canonical::Baked baked;
  // Joint 0 has one rotation key and joint 3 has none, so just joint 0 may yield a rotation track.
  // The root path becomes a translation track on joint 0, and clearing it below must leave no
  // track rather than an empty one.
  baked.tracks = {{0, {{0, 0, 0, 1}}}, {3, {}}};
  baked.root = {{1, 2, 3}};
  const model::Clip c = gamecube::clip_of("run", baked, 1);
  ASSERT_EQ(c.rotations.size(), 1u);
  EXPECT_EQ(c.rotations[0].joint, 0u);
  ASSERT_EQ(c.translations.size(), 1u);
  EXPECT_EQ(c.translations[0].joint, 0u);
  EXPECT_EQ(c.fps, 30.0f);
  baked.root.clear();
  EXPECT_TRUE(gamecube::clip_of("run", baked, 1).translations.empty());
}

TEST(GamecubeEntries, RoundsTheModelHeightToTenthsInSinglePrecision) {
  // 77.25 is exact in binary, so it is a true half: 772.5 tenths goes up to 773, where rounding
  // halves to even would give 77.2.
  EXPECT_EQ(gamecube::tenths(77.25f), 77.3f);
  EXPECT_EQ(gamecube::tenths(77.24f), 77.2f);
  // The long digits are the single-precision value widened to double. Rounding in double instead
  // would print 77.3 and change the catalogue's text.
  EXPECT_EQ(json::compact(json::number(gamecube::tenths(77.25f))), "77.30000305175781");
  EXPECT_EQ(json::compact(json::number(gamecube::tenths(77.24f))), "77.19999694824219");
  // Keys are ordered as numbers; sorted as text, "10" would come before "2".
  EXPECT_EQ(json::compact(gamecube::numbered_texts({{10, "b"}, {2, "a"}})), R"({"2":"a","10":"b"})");
}

// The nickname, position, jersey and weight are left unset so that the full entry below shows them
// as null.
CharacterInfo entry() {
  CharacterInfo c;
  c.id = "v3gc:ace";
  c.key = "ace";
  c.name = "Ace Dee";
  c.first_name = "Ace";
  c.last_name = "Dee";
  c.team = 7;
  c.team_name = "Visitors";
  c.kind = 3;
  c.record = 4;
  c.player_id = 12;
  c.height_in = 80;
  c.ratings = {1, 2};
  c.raw = {5};
  return c;
}

TEST(GamecubeEntries, DescribesACharacter) {
  const std::vector<TeamInfo> teams = {{"Far Away", {"v3gc:ace"}, "Far", "Away", 7}};
  const gamecube::ModelResult result{"v3gc:ace", 77.25f, "tovani", false};
  // The last argument is matched against the character's team_name: "Visitors" gives the kind
  // "tovani", while another name or none gives "guest" for the same character.
  const Value e = gamecube::character_entry(entry(), result, teams, "v3gc", std::string("Visitors"));
  EXPECT_EQ(
      json::compact(e),
      R"({"id":"v3gc:ace","game":"v3gc","record":4,"kind":"tovani","name":"Ace Dee","firstName":"Ace",)"
      R"("lastName":"Dee","nickname":null,"team":"v3gc:7","model":"models/v3gc/ace.glb","portrait":null,)"
      R"("skeleton":"vexo2","sourceSkeleton":"tovani","fields":{"playerId":12,"position":null,"jersey":null,)"
      R"("heightIn":80,"weightLb":null,"modelHeightIn":77.30000305175781,"female":false,"kid":false,)"
      R"("ratings":[1,2]},"raw":[5],"strings":{},"animationSet":"v3gc:ace"})");
  // Another team name, no guest team, no such team.
  EXPECT_EQ(gamecube::character_entry(entry(), result, teams, "v3gc", std::string("Others"))["kind"],
            "guest");
  EXPECT_EQ(gamecube::character_entry(entry(), result, teams, "v3gc", std::nullopt)["kind"], "guest");
  // The character still carries team 7, but with no such team in the list its link must be null
  // instead of naming an id the catalogue lacks.
  EXPECT_EQ(gamecube::character_entry(entry(), result, {}, "v3gc", std::nullopt)["team"], nullptr);
  EXPECT_EQ(json::compact(gamecube::team_entries(teams, "v3gc")),
            R"([{"id":"v3gc:7","game":"v3gc","index":0,"name":"Far Away","city":"Far","nickname":"Away",)"
            R"("roster":["v3gc:ace"]}])");
}

TEST(GamecubeModels, ConvertsMeshesWithTheFallbackMaterialAndTheScale) {
  kovo_assets::canonical::Rebound r;
  r.character.bones = {kovo_assets::qwml::Bone{}};
  r.character.textures = {{"skin", {1, 2, 3, 4}, 1, 1, true}};
  kovo_assets::character::Mesh textured, untextured, stray, empty;
  // Three ways to have no usable texture or geometry: no texture index, index 5 where one texture
  // exists, and a mesh left without vertices or indices.
  textured.texture = 0;
  untextured.texture = std::nullopt;
  stray.texture = 5;
  for (auto* m : {&textured, &untextured, &stray}) {
    m->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->indices = {0, 1, 2};
  }
  // The empty mesh sits second, so skipping it shifts the later ones: meshes 2 and 3 become
  // primitives 1 and 2.
  r.character.meshes = {textured, empty, untextured, stray};
  // With a zero model height and no listed height, the scale has to come from the 80 inches passed
  // in and a floor of 0.001 under the division.
  r.model_height = 0;
  CharacterInfo e = entry();
  e.height_in = std::nullopt;
  const model::Character m = gamecube::to_model(r, e, "v3gc", 80.0f);
  // One material for the texture, then a single fallback shared by the untextured and the stray
  // mesh.
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[1].name, "-");
  EXPECT_EQ(m.materials[1].color, (std::array<float, 4>{0.35f, 0.35f, 0.38f, 1.0f}));
  EXPECT_TRUE(m.materials[0].mask);
  ASSERT_EQ(m.primitives.size(), 3u);  // the empty mesh makes none
  EXPECT_EQ(m.primitives[0].material, 0u);
  EXPECT_EQ(m.primitives[1].material, 1u);
  EXPECT_EQ(m.primitives[2].material, 1u);
  // The 80 inches used for scaling are not reported as the character's own height.
  EXPECT_EQ(m.extras["heightIn"], nullptr);
  // 80 inches are 2.032 metres, which over 0.001 gives about 2032. The comparison is exact, so
  // reordering the arithmetic on either side can break it by a last bit.
  EXPECT_EQ(m.scale, (80.0f * 0.0254f) / 0.001f);
  EXPECT_TRUE(m.half_turn);
}

}  // namespace
}  // namespace gamecube_test
