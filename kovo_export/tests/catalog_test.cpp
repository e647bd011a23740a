/*
 * Checks the JSON that describes characters, option lists, the skeleton, teams and animation sets,
 * often as compact text so that key order and number format count too. The helpers build players,
 * gait records and animation rows with just the fields a test needs. The animation-set tests
 * follow one path: a gait record points to a row, the row names a clip, and the clip goes into the
 * list of a role. The last test compares those lists with draws made directly through gs::select.
 */
#include "kovo_export/characters/catalog.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kovo_export/files/json.hpp"
#include "kovo_export/tests/glb_reader.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace catalog_test {
namespace {

using namespace kovo_export;
using kovo_assets::db::Player;
using kovo_export_test::keys_of;
using Keys = std::vector<std::string>;
namespace gs = kovo_sim::body::gait_select;

// The cells are the source: overrides go into 101 zeroed cells first, and team, weight, female and
// ratings are then read from them. So {16 + 7, 10} gives ratings[7] = 10, while a later change to
// cells would leave these fields as they were. Cell numbers must stay below 101, as the index is
// not checked.
Player player(std::size_t index, std::vector<std::pair<std::size_t, std::int16_t>> cells = {}) {
  Player p;
  p.index = index;
  p.firstName = "Ada";
  p.lastName = "Hoop";
  p.cells.assign(101, 0);
  for (const auto& [n, v] : cells) p.cells[n] = v;
  p.team = p.cells[3];
  p.weightLb = p.cells[9];
  p.female = p.cells[12] > 0;
  for (std::size_t r = 0; r < 11; ++r) p.ratings[r] = p.cells[16 + r];
  return p;
}

TEST(CatalogFields, CopiesTheRecordsCellsUnderTwentyFiveKeys) {
  Player p = player(3, {{12, 2}, {13, -1}, {28, 0}, {40, -1}, {16, 90}, {26, 11}, {45, 7}, {67, 5}});
  json::Stream written;
  fields(written, p);
  const json::Value f = json::Value::parse(written.text());
  EXPECT_EQ(keys_of(f), (Keys{"playerId",
                              "position",
                              "jersey",
                              "heightIn",
                              "weightLb",
                              "modelHeightIn",
                              "modelWeightLb",
                              "female",
                              "ratings",
                              "skinTone",
                              "leftHanded",
                              "portraitIndex",
                              "style",
                              "star",
                              "code",
                              "build",
                              "look",
                              "clothing",
                              "shoes",
                              "hairStyle",
                              "hairColor",
                              "facialHairStyle",
                              "facialHairColor",
                              "bodyScale",
                              "accessories"}));
  EXPECT_EQ(f["female"], true);
  EXPECT_EQ(f["leftHanded"], false);
  EXPECT_EQ(f["star"], false);
  EXPECT_EQ(f["code"], "");
  EXPECT_EQ(f["hairColor"], -1);
  EXPECT_EQ(f["ratings"].size(), 11u);
  // Cells 16 and 26 are the two ends of the eleven ratings, so a wrong start or length would show
  // here.
  EXPECT_EQ(f["ratings"][0], 90);
  EXPECT_EQ(f["ratings"][10], 11);
  EXPECT_EQ(f["bodyScale"].size(), 3u);
  // Cell 45 is the last of bodyScale's three and cell 67 the last of the 22 accessories, so the
  // two lists cover cells 43 to 45 and 46 to 67.
  EXPECT_EQ(f["bodyScale"][2], 7);
  EXPECT_EQ(f["accessories"].size(), 22u);
  EXPECT_EQ(f["accessories"][21], 5);
}

TEST(CatalogCharacters, KindByTeamThenRecord) {
  struct Case {
    std::size_t record;
    std::int16_t team;
    const char* kind;
  };
  // The records sit on both sides of each boundary: 144 and 145, 157 and 158, 183 and 184. Team 37
  // goes before the record number, so record 3 is not league and 234 not generic; team 3 changes
  // nothing.
  for (const Case& c :
       {Case{144, 0, "league"}, Case{145, 0, "zentho"}, Case{157, 3, "zentho"}, Case{158, 0, "legend"},
        Case{183, 0, "legend"}, Case{184, 0, "generic"}, Case{3, 37, "created"}, Case{234, 37, "created"}}) {
    EXPECT_EQ(kind(player(c.record, {{3, c.team}})), c.kind) << c.record;
  }
}

TEST(CatalogOptions, FixedVocabularyWithChoicesFromTheArt) {
  const json::Value none = options(nullptr);
  EXPECT_EQ(keys_of(none),
            (Keys{"ratings", "skills", "positions", "builds", "hairColors", "facialHairColors", "shoeStyles",
                  "accessorySlots", "moveSlots", "skillLevels", "skillStepPrices"}));
  // The skills have an order of their own: rebounds comes last though its rating index is 3, and
  // rating 1 belongs to no skill.
  EXPECT_EQ(json::compact(none["skills"]),
            R"([{"name":"shots","rating":0},{"name":"dunks","rating":2},{"name":"power","rating":4},)"
            R"({"name":"blocks","rating":5},{"name":"steals","rating":6},{"name":"handles","rating":7},)"
            R"({"name":"rebounds","rating":3}])");
  const json::Value& slots = none["accessorySlots"];
  ASSERT_EQ(slots.size(), 21u);
  EXPECT_EQ(
      json::compact(slots[0]),
      R"({"slot":1,"name":"headband","base":"headband","side":null,"choices":0,"thumbs":"ui/acc/headband/"})");
  for (const auto& s : slots) EXPECT_EQ(s["choices"], 0);
  const json::Value& build4 = none["builds"][4];
  EXPECT_EQ(keys_of(build4), (Keys{"build", "name", "female", "dp", "sizes", "outfits", "faces", "hairStyles",
                                   "facialHairStyles"}));
  EXPECT_EQ(json::compact(build4["sizes"][3]), R"({"name":"XXL","dp":400,"heightIn":77,"weightLb":190})");
  EXPECT_EQ(json::compact(build4["outfits"][8]), R"({"clothing":5,"dp":250})");
  EXPECT_EQ(build4["faces"], 6);
  EXPECT_EQ(build4["facialHairStyles"], 0);
  EXPECT_EQ(none["builds"][1]["dp"], 400);
  EXPECT_EQ(json::compact(none["moveSlots"]), R"({"layups":6,"dunks":11,"tricks":11})");

  json::Value art = json::Value::object();
  art["accessories"]["elpd"] = json::Value::array({"a", "b", "c"});
  // A value that is not a list counts as no choices rather than as an error.
  art["accessories"]["headband"] = "not a list";
  const json::Value with = options(art);
  // The art is filed under the base name, so the one elpd list of three gives both the L and the R
  // slot 3 choices.
  EXPECT_EQ(json::compact(with["accessorySlots"][1]),
            R"({"slot":2,"name":"elpdL","base":"elpd","side":"L","choices":3,"thumbs":"ui/acc/elpd/"})");
  EXPECT_EQ(with["accessorySlots"][2]["choices"], 3);
  EXPECT_EQ(with["accessorySlots"][2]["side"], "R");
  EXPECT_EQ(with["accessorySlots"][0]["choices"], 0);
  // Setting the counts back to 0 must give the result without art, which shows that this art
  // changes nothing but choices.
  json::Value same = with;
  for (auto& s : same["accessorySlots"]) s["choices"] = 0;
  EXPECT_EQ(same, none);
}

TEST(CatalogClips, SecondsOfAClipInSinglePrecision) {
  struct Case {
    std::uint32_t frames;
    float fps;
    const char* text;
  };
  // The length is the time from first to last frame, (frames - 1) / fps: 10 frames at 30 give 9 /
  // 30, and the long decimals are that float widened to double. No frames give 0.0 instead of a
  // negative time, and an fps of 0 gives null, even for one frame.
  for (const Case& c :
       {Case{0, 30, "0.0"}, Case{1, 30, "0.0"}, Case{2, 30, "0.03333333507180214"},
        Case{10, 30, "0.30000001192092896"}, Case{31, 30, "1.0"}, Case{1, 0, "null"}, Case{5, 0, "null"}}) {
    EXPECT_EQ(json::compact(seconds(c.frames, c.fps)), c.text) << c.frames << " at " << c.fps;
  }
}

TEST(CatalogSkeleton, JointsParentsAndUnits) {
  std::vector<kovo_assets::qwml::Bone> bones(3);
  bones[0].name = "Root";
  bones[1].name = "a";
  bones[1].parent = 0;
  bones[2].name = "b";
  bones[2].parent = 1;
  // The root's parent is never set here, and it comes out as -1.
  EXPECT_EQ(
      json::compact(skeleton_record(bones)),
      R"({"joints":["Root","a","b"],"parents":[-1,0,1],"metresPerUnit":0.2540000081062317,"fps":30.0})");
}

TEST(CatalogTeams, RosterIdsAndALogoOnlyForANumberOfZeroOrMore) {
  kovo_assets::db::Team t;
  t.tag = "HRB";
  t.city = "Harbor";
  t.nickname = "Gulls";
  t.players = {0, 2};
  t.index = 1;
  t.column10 = 4;
  // Player numbers in the roster gain the game's prefix, so 2 becomes vexo2:2, and name carries
  // the tag, not the nickname. The logo number is column10, not the team's index.
  EXPECT_EQ(json::compact(team_record(t)),
            R"({"id":"vexo2:1","game":"vexo2","index":1,"name":"HRB","city":"Harbor",)"
            R"("nickname":"Gulls","roster":["vexo2:0","vexo2:2"],"logo":"ui/logos/4.png"})");
  t.column10 = -1;
  EXPECT_EQ(team_record(t)["logo"], nullptr);
}

// --- Animation sets ----------------------------------------------------------------------------

ClipIndex index_of(std::initializer_list<const char*> names) {
  ClipIndex out;
  for (const char* n : names) out.emplace(n, 0);
  return out;
}

gs::GaitRecord gait(std::uint16_t row, std::int32_t identity, std::uint32_t flags, std::int32_t handles = 0,
                    std::uint32_t category = 7) {
  // An identity of 0 leaves the record open, while 4 makes it player 4's own. The category is a
  // set of the body classes 1, 2 and 4, so the default 7 fits all three and 3 leaves out class 4.
  gs::GaitRecord g;
  g.clips = {row, 0};
  g.identity = identity;
  g.flags = flags;
  g.handles = handles;
  g.category = category;
  return g;
}

std::vector<kovo_assets::timeline::Animation> rows(
    std::initializer_list<std::pair<const char*, bool>> named) {
  std::vector<kovo_assets::timeline::Animation> out;
  for (const auto& [n, linked] : named) {
    kovo_assets::timeline::Animation a;
    // An empty name leaves the optional unset, which stands for a row without a clip. A linked
    // row's clip appears with @mirror.
    if (n[0] != '\0') a.name = n;
    a.linked = linked;
    out.push_back(a);
  }
  return out;
}

TEST(CatalogAnimationSet, WithNoClipsOnlyTheListsAreThere) {
  const json::Value set = animation_set(player(4), "vexo2:4", {}, std::nullopt, {});
  // celebrate, outro and the six gait lists are present even when empty, while default clips such
  // as stand are left out.
  EXPECT_EQ(keys_of(set), (Keys{"id", "game", "label", "skeleton", "file", "clips", "gaits"}));
  EXPECT_EQ(json::compact(set["clips"]), R"({"celebrate":[],"outro":[]})");
  EXPECT_EQ(json::compact(set["gaits"]),
            R"({"walk":[],"jog":[],"run":[],"walkBall":[],"jogBall":[],"runBall":[]})");
  EXPECT_EQ(set["label"], "Ada Hoop");
  EXPECT_EQ(set["file"], "anims/vexo2/base.glb");
}

TEST(CatalogAnimationSet, GaitDefaultsTakeTheRoleTablesPlaceAndPreferTheirOwnClips) {
  const ClipIndex index =
      index_of({"createplayer_stand", "STANDRELAX_ANTICIPATION_01_2", "defensivestand02_faceup",
                "WALK_CYCLE_NOBALL_01_3", "walk_a", "walk_b", "own_walk", "jog_a", "celeb01_FINAL"});
  const auto row_clips =
      rows({{"walk_a", false}, {"walk_b", true}, {"own_walk", false}, {"jog_a", false}, {"", false}});
  // Player 4 (family 4): records 0 and 1 are open walks, 2 his own walk, 3 an open jog, 4 no clip.
  const std::vector<gs::GaitRecord> gaits = {gait(0, 0, 1025, 0), gait(1, 0, 1025, 5), gait(2, 4, 1025),
                                             gait(3, 0, 2049), gait(4, 0, 4097)};
  const json::Value set =
      animation_set(player(4, {{16 + 7, 10}}), "vexo2:4", gaits, RowClips(row_clips), index);
  // Roles no record fits draw record 0 every time: the ball roles all get walk_a.
  EXPECT_EQ(keys_of(set["clips"]), (Keys{"stand", "idle", "defend", "walk", "celebrate", "outro", "jog",
                                         "walkBall", "jogBall", "runBall"}));
  EXPECT_EQ(json::compact(set["gaits"]["runBall"]), R"(["walk_a"])");
  // The walk draws: record 0, record 1 (level 5 fits handles 10; mirrored), his own record 2; a
  // tie of 0 then drops the open records after his.
  EXPECT_EQ(json::compact(set["gaits"]["walk"]), R"(["walk_a","walk_b@mirror","own_walk"])");
  // The index also holds WALK_CYCLE_NOBALL_01_3, but the gait default replaces it, and his own
  // clip goes before walk_a, the first one drawn.
  EXPECT_EQ(set["clips"]["walk"], "own_walk");
  EXPECT_EQ(json::compact(set["gaits"]["jog"]), R"(["jog_a"])");
  EXPECT_EQ(set["clips"]["jog"], "jog_a");
  EXPECT_EQ(json::compact(set["gaits"]["run"]), "[]");  // record 4's row names no clip
  EXPECT_EQ(json::compact(set["own"]), R"(["own_walk"])");
  EXPECT_EQ(json::compact(set["clips"]["celebrate"]), R"(["celeb01_FINAL"])");
}

TEST(CatalogAnimationSet, WithoutACandidateEveryDrawGivesRecordZero) {
  const ClipIndex index = index_of({"walk_a", "walk_b"});
  const auto row_clips = rows({{"walk_a", false}, {"walk_b", false}});
  // Neither record fits a profile of body class 4 (240 lb exactly): every draw yields record 0.
  const std::vector<gs::GaitRecord> gaits = {gait(0, 0, 1025, 0, 3), gait(1, 0, 1025, 0, 3)};
  const json::Value heavy =
      animation_set(player(2, {{9, 240}}), "vexo2:2", gaits, RowClips(row_clips), index);
  EXPECT_EQ(json::compact(heavy["gaits"]["walk"]), R"(["walk_a"])");
  // Both records are open, so own is absent, not an empty list.
  EXPECT_FALSE(heavy.contains("own"));
  // One pound less puts him in class 1, which category 3 (1 + 2) contains, so both records fit and
  // each is drawn for some die value.
  const json::Value light =
      animation_set(player(2, {{9, 239}}), "vexo2:2", gaits, RowClips(row_clips), index);
  EXPECT_EQ(json::compact(light["gaits"]["walk"]), R"(["walk_a","walk_b"])");
  // Without the animation rows no gait clip is known.
  const json::Value rowless = animation_set(player(2), "vexo2:2", gaits, std::nullopt, index);
  EXPECT_EQ(json::compact(rowless["gaits"]["walk"]), "[]");
}

TEST(CatalogAnimationSet, GaitListsAreThoseOfDrawingEveryDieValueOfTheTable) {
  // A table of mixed records, against the lists made by drawing with every die value from 0 to
  // the table's size, one by one, and keeping each record's clip the first time it comes.
  std::vector<gs::GaitRecord> gaits;
  std::vector<kovo_assets::timeline::Animation> row_clips;
  ClipIndex index;
  std::uint32_t seed = 12345;
  // A fixed seed and wrapping unsigned arithmetic give the same sequence on each run. The result
  // is taken from the high 16 bits and lies in 0 to n - 1, so n must not be 0.
  const auto next = [&](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const std::int32_t identities[] = {-1, 0, 0, 3, 4, 9};
  const std::uint32_t flags[] = {1025, 2049, 4097, 1026, 2050, 4098, 0x7FFF, 1};
  const std::int32_t levels[] = {-1, 0, 5, 20};
  const std::uint32_t categories[] = {1, 2, 4, 7};
  for (std::uint16_t r = 0; r < 48; ++r) {
    // C++ leaves the order of these argument calls open, so the table can vary between builds. The
    // check does not depend on one table, because the expected lists are drawn from the same
    // records.
    gaits.push_back(gait(r, identities[next(6)], flags[next(8)], levels[next(4)], categories[next(4)]));
    kovo_assets::timeline::Animation a;
    // Each record gets its own unlinked clip, so g7 can come from record 7 alone and no @mirror
    // suffix is expected.
    a.name = fmt::format("g{}", r);
    row_clips.push_back(a);
    index.emplace(*a.name, 0);
  }
  // The profiles cover body classes 1, 4 and 2, and the player numbers 3, 4 and 9 are all among
  // the identities above.
  for (const Player& p : {player(3), player(4, {{16 + 7, 10}}), player(4, {{9, 250}, {16 + 7, 30}}),
                          player(9, {{12, 1}, {16 + 7, 5}})}) {
    const json::Value set = animation_set(p, "vexo2:x", gaits, RowClips(row_clips), index);
    const std::uint32_t body = p.weightLb >= 240 ? 4 : p.female ? 2 : 1;
    const gs::GaitProfile profile{body, static_cast<std::int32_t>(p.index), p.ratings[7]};
    for (const auto& role : kGaitRoles) {
      json::Value want = json::Value::array();
      std::vector<std::size_t> seen;
      for (std::size_t d = 0; d < gaits.size(); ++d) {
        // select takes the die value in the upper 32 bits of its random number, hence the shift.
        const std::size_t r = gs::select(gaits, false, 0, role.request, profile, std::uint64_t{d} << 32);
        if (std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
        seen.push_back(r);
        want.push_back(fmt::format("g{}", r));
      }
      EXPECT_EQ(json::compact(set["gaits"][std::string(role.role)]), json::compact(want))
          << p.index << " " << role.role;
    }
  }
}

}  // namespace
}  // namespace catalog_test
