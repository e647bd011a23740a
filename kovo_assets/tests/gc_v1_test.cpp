// The first title's character library and assembly: its roster and teams, the kit table in the
// main executable, the file names a character is built from, and its sheets and bone maps.
#include "kovo_assets/gamecube/gc_character/gc_v1.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/tests/gc_fixture.hpp"
#include "testkit/bytes/writer.hpp"

#include <gtest/gtest.h>

namespace gc_v1_test {
namespace {

using namespace kovo_assets;
using gc_fixture::error_of;
using kovo_testkit::V1DiscBuilder;
using Player = V1DiscBuilder::Player;
using Kit = V1DiscBuilder::Kit;

// Records that the roster skips, up to record `n`.
void skip_to(V1DiscBuilder& d, std::size_t n) {
  while (d.players().records() < n) d.player({.team = 31});
}

// A letter is raised only where a word begins. The apostrophe and a digit count as part of the
// word, so "o'neil" becomes "O'neil" and "3rd" stays; a hyphen, a blank or a full stop ends it.
// Later letters are left as stored, which keeps "McDONALD". The two bytes of a non-ASCII letter
// pass through unchanged and the letter after them is raised.
TEST(GcV1Title, RaisesTheFirstLetterOfEachWord) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {{"o'neil-smith jr", "O'neil-Smith Jr"},
                        {"mcDONALD", "McDONALD"},
                        {"3rd street", "3rd Street"},
                        {"", ""},
                        {"a.b", "A.B"},
                        {"\xC3\xA9mile x", "\xC3\xA9Mile X"}};
  for (const Case& c : cases) EXPECT_EQ(gc_v1::title(c.in), c.out) << c.in;
}

TEST(GcV1Roster, TakesLeagueOwnAndCrewRecords) {
  V1DiscBuilder d;
  d.player({.id = 1,
            .last = "smith",
            .first = "joe",
            .team = 0,
            .position = 2,
            .jersey = 9,
            .height = 77,
            .weight = 200});
  d.player({.id = 2, .last = "own", .team = 29});
  d.player({.id = 3, .last = "crew", .team = 30, .size = 3});
  // Teams 31 and -1 put a record outside the library, so both "gone" records vanish and the later
  // characters close up behind them. Team 28, just below, is still a league team.
  d.player({.id = 4, .last = "gone", .team = 31});
  d.player({.id = 5, .last = "gone", .team = -1});
  d.player({.id = 6, .last = "late", .team = 28});
  // Sex on team 29 goes by the position of the record, not by its id, so filler records push the
  // next six to positions 155 to 160.
  skip_to(d, 155);
  // The last letter follows the record number: 155 is "hera" and 160 is "herf", one record past
  // the female range.
  for (std::int16_t r = 155; r <= 160; ++r)
    d.player({.id = r, .last = "her" + std::string(1, static_cast<char>('a' + r - 155)), .team = 29});
  d.team({.full = "first team", .city = "reno", .nickname = "reds", .jersey = "red"});
  d.team({.full = "second team", .city = "york"});
  // Fills team slots 2 to 28, so that the crew's team lands on index 29 and "late" of team 28 gets
  // the name "Filler".
  for (int j = 2; j < 29; ++j) d.team({.full = "filler"});
  d.team({.full = "the kovo crew", .city = "x", .nickname = "y"});
  auto o = gc_fixture::open_library(d.image());
  ASSERT_TRUE(o);
  const auto& cs = o->library.characters;
  std::vector<std::string> keys;
  std::vector<std::uint8_t> kinds;
  for (const auto& c : cs) {
    keys.push_back(c.key);
    kinds.push_back(c.kind);
  }
  // A key is the first and last name joined by an underscore, or the last name alone where no
  // first name is stored. Characters keep the order of their records.
  EXPECT_EQ(keys, (std::vector<std::string>{"joe_smith", "own", "crew", "late", "hera", "herb", "herc",
                                            "herd", "here", "herf"}));
  // The kind follows the team number: 0 for teams up to 28, 2 for team 29 and 4 for team 30.
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{0, 2, 4, 0, 2, 2, 2, 2, 2, 2}));
  const auto& joe = cs[0];
  EXPECT_EQ(joe.id, "v1gc:joe_smith");
  EXPECT_EQ(joe.name, "Joe Smith");
  EXPECT_EQ(joe.strings.at(1), "smith");  // as stored
  EXPECT_EQ(joe.position, 2);
  EXPECT_EQ(joe.jersey, 9);
  EXPECT_EQ(joe.height_in, 77);
  EXPECT_EQ(joe.weight_lb, 200);
  // The whole 42-byte record is kept beside the decoded fields.
  EXPECT_EQ(joe.raw.size(), 42u);
  EXPECT_EQ(joe.team_name, "Reno Reds");
  EXPECT_TRUE(joe.first_title);
  EXPECT_EQ(cs[1].name, "Own");  // no first name: no leading blank
  // A team 29 character has no team name, although the team table does have an entry 29.
  EXPECT_EQ(cs[1].team_name, std::nullopt);
  EXPECT_TRUE(cs[2].female);  // size class 3
  EXPECT_EQ(cs[3].team_name, "Filler");
  // Records 155 to 159 of team 29 are female, 160 is not.
  for (std::size_t i = 4; i < 9; ++i) EXPECT_TRUE(cs[i].female) << cs[i].key;
  // Checks the upper bound: this is record 160, with the same team as the five before it.
  EXPECT_FALSE(cs[9].female);

  const auto& teams = o->library.teams;
  ASSERT_EQ(teams.size(), 30u);
  EXPECT_EQ(teams[0].name, "Reno Reds");
  // Rosters hold character ids with their "v1gc:" prefix, not bare keys.
  EXPECT_EQ(teams[0].roster, (std::vector<std::string>{"v1gc:joe_smith"}));
  EXPECT_EQ(teams[1].name, "Second Team");  // no nickname: the full name, title-cased
  EXPECT_EQ(teams[1].city, "York");
  EXPECT_EQ(teams[28].roster, (std::vector<std::string>{"v1gc:late"}));
  EXPECT_EQ(teams[29].name, "The Kovo Crew");  // from 29 on the full name, no members
  EXPECT_TRUE(teams[29].roster.empty());
  EXPECT_EQ(teams[29].id, 29);
  // The jersey texts are kept by team index, and a team without one has an empty string, so the
  // indices stay in step with the team table.
  EXPECT_EQ(o->library.v1()->team_texts[0], "red");
  EXPECT_EQ(o->library.v1()->team_texts[1], "");
}

// A DOL of `sections` (file offset, load address, size), its header cut to `header` bytes.
std::vector<std::uint8_t> dol(const std::vector<std::array<std::uint32_t, 3>>& sections, std::size_t header,
                              std::size_t size = 0x200) {
  kovo_testkit::Writer w;
  // At least `header` bytes are laid down first, as the patches below only overwrite. The header
  // is three tables of 18 big-endian words: file offsets at 0, load addresses at 0x48 and sizes at
  // 0x90.
  w.fill(std::max(size, header));
  for (std::size_t i = 0; i < sections.size(); ++i) {
    w.patch_u32_be(4 * i, sections[i][0]);
    w.patch_u32_be(0x48 + 4 * i, sections[i][1]);
    w.patch_u32_be(0x90 + 4 * i, sections[i][2]);
  }
  std::vector<std::uint8_t> out = w.bytes();
  // Only a header shorter than 0x100 cuts the image. With 0x94 the bytes end after the first size
  // word, at 0x90 to 0x93; with 0x100 all of `size` stays.
  if (header < out.size() && header < 0x100) out.resize(header);
  return out;
}

TEST(GcV1Dol, MapsLoadAddressesThroughTheSections) {
  const auto full =
      dol({{0x100, 0x80000000, 0x100}, {0x300, 0x80001000, 0}, {0x400, 0x80002000, 0x10}}, 0x100);
  // The offset is the section's file offset plus the distance from its load address: 0x100 +
  // (0x80000010 - 0x80000000) = 0x110.
  EXPECT_EQ(gc_v1::dol_offset(full, 0x80000010), 0x110u);
  EXPECT_EQ(gc_v1::dol_offset(full, 0x80000100), std::nullopt);  // past its end
  EXPECT_EQ(gc_v1::dol_offset(full, 0x80001000), std::nullopt);  // a section of size 0
  // The last byte of the third section: 0x400 + 0xF. The image itself is only 0x200 bytes long, so
  // the result comes from the header alone and a caller has to check it against the file before
  // reading there.
  EXPECT_EQ(gc_v1::dol_offset(full, 0x8000200F), 0x40Fu);
  // Cut after section 0's size word: only section 0 resolves.
  const auto cut = dol({{0x100, 0x80000000, 0x100}, {0x400, 0x80002000, 0x10}}, 0x94);
  EXPECT_EQ(gc_v1::dol_offset(cut, 0x80000010), 0x110u);
  EXPECT_EQ(gc_v1::dol_offset(cut, 0x80002000), std::nullopt);
  EXPECT_EQ(error_of(gc_v1::read_kits(cut)), "unexpected data: no kit table in main.dol");
}

TEST(GcV1Kits, ReadsTheKitTableOrNone) {
  V1DiscBuilder d;
  // Two kits are given but the table always reads as 40 entries, and entry 39 comes back as the
  // second kit. The number in a kit is signed, hence the -2.
  d.kits({{"shirt", 3, "skin"}, {"cap", -2, "face"}});
  d.player({.id = 1, .last = "a", .team = 30, .body_kit = 0, .head_kit = 1});
  auto o = gc_fixture::open_library(d.image());
  ASSERT_TRUE(o);
  const auto& kits = o->library.v1()->kits;
  ASSERT_EQ(kits.size(), 40u);
  EXPECT_EQ(kits[0], (gc_v1::Kit{"shirt", 3, "skin"}));
  EXPECT_EQ(kits[39], (gc_v1::Kit{"cap", -2, "face"}));

  // A kit name outside the executable: the library has no kits, and a crew member then fails.
  d.first_kit_address(0x90000000);
  auto outside = gc_fixture::open_library(d.image());
  ASSERT_TRUE(outside);
  // A table that can't be read does not stop the library from opening. It only leaves the kits
  // empty, and the error waits until a crew member is assembled.
  EXPECT_TRUE(outside->library.v1()->kits.empty());
  EXPECT_EQ(error_of(outside->library.assemble(outside->disc, "a", 0)),
            "unexpected data: crew body kit not in main.dol's table");
  // Reading the kits directly from the same executable gives the underlying reason, which the
  // error from assembling does not carry.
  auto dol_bytes = outside->disc.main_dol();
  ASSERT_TRUE(dol_bytes);
  EXPECT_EQ(error_of(gc_v1::read_kits(*dol_bytes)), "unexpected data: kit name outside main.dol");
}

// The character of record `record` assembled from a disc whose archives hold only the skeleton
// models: its notes name every file it asked for.
std::vector<std::string> requested(V1DiscBuilder d, const std::string& key, gc_character::Look look = 0) {
  // The builder is taken by value, so the skeletons added here stay out of the caller's copy and
  // one builder can serve several looks. All three sizes are present because the record's size
  // class picks one of them.
  const auto rig = kovo_testkit::gc_body_skeleton();
  for (const char* s : {"small.o", "medium.o", "large.o"})
    d.member(0, s, kovo_testkit::gc_skeleton_object(rig));
  auto o = gc_fixture::open_library(d.image());
  // An empty list matches none of the expected ones, so a library that fails to open fails the
  // caller's comparison.
  if (!o) return {};
  auto c = o->library.assemble(o->disc, key, look);
  EXPECT_TRUE(c) << error_of(c);
  return c ? c->notes : std::vector<std::string>{};
}

TEST(GcV1Assemble, AsksForTheFilesOfItsCategory) {
  {
    V1DiscBuilder d;
    // The model name is lowered in each file name, and shoe 6 asks for 0007.gsh, one higher than
    // the stored number. Size class 3 takes the large hands.
    d.player(
        {.id = 1, .last = "bob", .team = 28, .size = 3, .model = "Bob", .skin = 9, .shoe = 6, .variant = 0});
    // This is team 0, while bob plays for team 28, which has no jersey text here. The jersey sheet
    // is "jers", the text and then "h" or "a", so his is jersh.gsh.
    d.team({.jersey = "red"});
    const std::vector<std::string> home = {"no texture headbob.gsh",       "no texture body5db0.gsh",
                                           "no texture jersh.gsh",         "no texture 0007.gsh",
                                           "no texture mout.gsh",          "no model headbob.o",
                                           "no model large_lhand_relax.o", "no model large_rhand_relax.o"};
    EXPECT_EQ(requested(d, "bob"), home);
    std::vector<std::string> away = home;
    // Look 1 changes the jersey sheet alone, from "h" to "a".
    away[2] = "no texture jersa.gsh";
    EXPECT_EQ(requested(d, "bob", 1), away);
  }
  {
    V1DiscBuilder d;
    d.player({.id = 1,
              .last = "amy",
              .team = 0,
              .size = 1,
              .model = "amy",
              .shoe = -8,
              .variant = 2,
              .own_body = 1});
    d.team({.jersey = "red"});
    // With a body of her own, amy gets bodyamy.gsh, named after her model. Her team 0 has the
    // jersey text "red", giving jersredh.gsh. Shoe -8 becomes -7 after the step of one and is
    // padded to four characters with the sign included: -007.gsh.
    EXPECT_EQ(requested(d, "amy"),
              (std::vector<std::string>{"no texture headamy.gsh", "no texture bodyamy.gsh",
                                        "no texture jersredh.gsh", "no texture -007.gsh",
                                        "no texture mout.gsh", "no model headamy.o",
                                        "no model medium_lhand_relax.o", "no model medium_rhand_relax.o"}));
  }
}

TEST(GcV1Assemble, DressesCrewFromTheirKits) {
  struct Case {
    std::int32_t value;
    std::vector<std::string> notes;
  };
  const auto rig = kovo_testkit::gc_body_skeleton();
  auto body = kovo_testkit::gc_column("bodyshirt", 1, 0, 1);
  // No skeleton model is put on this disc, so the 22 bones expected below come from the body
  // model.
  body.skeleton = rig;
  // The number in the body kit picks the build: 3 takes headcapw.o and the female hands, 7 gives
  // the same files as 3, and -2 takes headcaps.o and the small hands.
  const Case cases[] = {
      {3,
       {"no texture headcap.gsh", "no texture clthshirt.gsh", "no texture bodyface.gsh",
        "no texture 0006.gsh", "no texture mout.gsh", "no model headcapw.o", "no model s0006.o",
        "no model female_lhand_relax.o", "no model female_rhand_relax.o"}},
      {7,
       {"no texture headcap.gsh", "no texture clthshirt.gsh", "no texture bodyface.gsh",
        "no texture 0006.gsh", "no texture mout.gsh", "no model headcapw.o", "no model s0006.o",
        "no model female_lhand_relax.o", "no model female_rhand_relax.o"}},
      {-2,
       {"no texture headcap.gsh", "no texture clthshirt.gsh", "no texture bodyface.gsh",
        "no texture 0006.gsh", "no texture mout.gsh", "no model headcaps.o", "no model s0006.o",
        "no model small_lhand_relax.o", "no model small_rhand_relax.o"}},
  };
  for (const Case& c : cases) {
    V1DiscBuilder d;
    // The head kit's number stays 1 while the results differ, so only the body kit's number
    // counts. The skin sheet, bodyface.gsh, takes the third field of the head kit; the third field
    // of the body kit appears in no name.
    d.kits({{"shirt", c.value, "unused"}, {"cap", 1, "face"}});
    // Crew shoes are used as stored: 6 gives 0006.gsh and s0006.o, without the step of one that
    // league players get.
    d.player({.id = 1, .last = "crew", .team = 30, .shoe = 6, .body_kit = 0, .head_kit = 1});
    // Stored in mixed case but asked for as bodyshirt.o, so members are found regardless of case.
    d.member(2, "BodyShirt.o", kovo_testkit::gc_part(body));
    auto o = gc_fixture::open_library(d.image());
    ASSERT_TRUE(o);
    auto got = o->library.assemble(o->disc, "crew", 0);
    ASSERT_TRUE(got) << error_of(got);
    EXPECT_EQ(got->notes, c.notes) << c.value;
    EXPECT_EQ(got->bones.size(), 22u);
    // Missing head, shoe and hand models cost a note each, and the character is still built from
    // the body alone.
    EXPECT_EQ(got->meshes.size(), 1u);
    EXPECT_EQ(got->meshes[0].name, "bodyshirt/");
  }
  V1DiscBuilder d;
  d.kits({{"shirt", 0, "x"}});
  d.player({.id = 1, .last = "crew", .team = 30, .body_kit = 0, .head_kit = 1});
  // Kit indices run from 0 to 39, so 40 is the first one outside the table.
  d.player({.id = 2, .last = "lost", .team = 30, .body_kit = 0, .head_kit = 40});
  auto o = gc_fixture::open_library(d.image());
  ASSERT_TRUE(o);
  EXPECT_EQ(error_of(o->library.assemble(o->disc, "lost", 0)),
            "unexpected data: crew head kit not in main.dol's table");
  // Unlike the other parts, the body model is required: without it the assembly fails instead of
  // adding a note.
  EXPECT_EQ(error_of(o->library.assemble(o->disc, "crew", 0)), "not found: bodyshirt.o");
}

TEST(GcV1Assemble, OwnCharactersUseTheirModelAndHands) {
  const auto rig = kovo_testkit::gc_body_skeleton();
  V1DiscBuilder d;
  // Record 152 lies below the female range of 155 to 159, and record 157 inside it. That alone
  // decides the hands here: "big" asks for hands named after its model, "her" for the shared
  // female ones.
  skip_to(d, 152);
  d.player({.id = 1, .last = "big", .team = 29, .model = "Ogre"});
  skip_to(d, 157);
  d.player({.id = 2, .last = "her", .team = 29, .model = "lady"});
  for (const char* m : {"ogre", "lady"}) {
    auto part = kovo_testkit::gc_column(m, 1, 0, 1);
    part.skeleton = rig;
    d.member(4, std::string(m) + ".o", kovo_testkit::gc_part(part));
  }
  auto o = gc_fixture::open_library(d.image());
  ASSERT_TRUE(o);
  auto big = o->library.assemble(o->disc, "big", 1);
  ASSERT_TRUE(big) << error_of(big);
  // Look 1 puts "aw" after the model name in the sheet, and look 0, used for "her" below, puts
  // "ho".
  EXPECT_EQ(big->notes,
            (std::vector<std::string>{"no texture ogreaw.gsh", "no texture mout.gsh",
                                      "no model ogre_lhand_relax.o", "no model ogre_rhand_relax.o"}));
  auto her = o->library.assemble(o->disc, "her", 0);
  ASSERT_TRUE(her) << error_of(her);
  EXPECT_EQ(her->notes,
            (std::vector<std::string>{"no texture ladyho.gsh", "no texture mout.gsh",
                                      "no model female_lhand_relax.o", "no model female_rhand_relax.o"}));
}

TEST(GcV1Assemble, FindsPicturesAndMapsBones) {
  // The model's own skeleton names its bones in another order: bone 0 "Head", bone 1 "Root".
  std::vector<qwml::Bone> own(2);
  own[0].name = "Head";
  own[1].name = "Root";
  auto larm = kovo_testkit::gc_column("headbob", 2, 0, 1, 0);
  larm.texture = "larm";
  larm.skeleton = own;
  auto bare = kovo_testkit::gc_column("large_lhand_relax", 1, 0, 1, 5);
  bare.texture = "nope";
  const auto rig = kovo_testkit::gc_body_skeleton();
  V1DiscBuilder d;
  d.player({.id = 1, .last = "bob", .team = 0, .size = 2, .model = "bob", .own_body = 1});
  d.member(0, "large.o", kovo_testkit::gc_skeleton_object(rig));
  d.member(0, "headbob.o", kovo_testkit::gc_part(larm));
  d.member(1, "HEADBOB.O", kovo_testkit::gc_part(bare));  // shadowed by the first archive's
  d.member(1, "large_lhand_relax.o", kovo_testkit::gc_part(bare));
  // The hands lie in archives 1 and 3, so a part is found in whichever archive holds it.
  d.member(3, "large_rhand_relax.o", kovo_testkit::gc_part(bare));
  // Picture names are compared trimmed and in lower case, so " ARM" serves as "arm". The next
  // sheet has an "arm" of another colour, which shows that the first match wins.
  d.member(0, "headbob.gsh",
           kovo_testkit::gc_sheet({{.name = " ARM", .fill = {1, 2, 3, 255}}, {.name = "leg "}}));
  d.member(0, "bodybob.gsh", kovo_testkit::gc_sheet({{.name = "arm", .fill = {9, 9, 9, 255}}}));
  // Present only to keep the shoe sheet out of the notes: no shoe is set, and 0 plus one gives
  // 0001.gsh.
  d.member(0, "0001.gsh", kovo_testkit::gc_sheet({{.name = "sole", .fill = {5, 5, 5, 255}}}));
  auto o = gc_fixture::open_library(d.image());
  ASSERT_TRUE(o);
  auto c = o->library.assemble(o->disc, "bob", 0);
  ASSERT_TRUE(c) << error_of(c);
  // "larm" takes the picture "arm" of the first sheet that has one, under its own name.
  ASSERT_EQ(c->textures.size(), 1u);
  EXPECT_EQ(c->textures[0].name, "larm");
  EXPECT_EQ(c->textures[0].rgba, (std::vector<std::uint8_t>{1, 2, 3, 255}));
  ASSERT_EQ(c->meshes.size(), 3u);
  EXPECT_EQ(c->meshes[0].texture, 0u);
  EXPECT_EQ(c->meshes[0].joints[0][0], 21);  // own bone 0 "Head" is the rig's 21
  EXPECT_EQ(c->meshes[1].joints[0][0], 5);   // no skeleton of its own: kept
  // The hands' two missing pictures are one note each, though the two hands are two models.
  EXPECT_EQ(c->notes, (std::vector<std::string>{"no texture jersh.gsh", "no texture mout.gsh",
                                                "no image for large_lhand_relax.o/nope",
                                                "no image for large_rhand_relax.o/nope"}));
}

TEST(GcV1Assemble, ListsARepeatedNoteOnce) {
  // One model of two meshes that both name a missing picture: the same note twice in a row.
  auto twice = kovo_testkit::gc_column("headbob", 1, 0, 1);
  twice.texture = "nope";
  twice.batches = 2;
  V1DiscBuilder d;
  d.player({.id = 1, .last = "bob", .team = 0, .model = "bob", .own_body = 1});
  d.member(0, "small.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton()));
  d.member(0, "headbob.o", kovo_testkit::gc_part(twice));
  auto o = gc_fixture::open_library(d.image());
  ASSERT_TRUE(o);
  auto c = o->library.assemble(o->disc, "bob", 0);
  ASSERT_TRUE(c) << error_of(c);
  EXPECT_EQ(c->meshes.size(), 2u);
  // The notes follow the order of the work: sheets first, then the head model and its picture,
  // then the hands. The repeated picture note therefore stands once, between the two groups. With
  // no size set, the small hands are asked for.
  EXPECT_EQ(c->notes, (std::vector<std::string>{
                          "no texture headbob.gsh", "no texture bodybob.gsh", "no texture jersh.gsh",
                          "no texture 0001.gsh", "no texture mout.gsh", "no image for headbob.o/nope",
                          "no model small_lhand_relax.o", "no model small_rhand_relax.o"}));
}

}  // namespace
}  // namespace gc_v1_test
