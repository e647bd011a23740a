// The GameCube export over the test kit's sample discs of both sibling titles: the animation
// libraries of each title, their files and clip entries, the model workers, and the whole export
// of a disc with its choice of characters.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/library.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"
#include "kovo_assets/motion/anim.hpp"
#include "kovo_export/characters/gamecube.hpp"
#include "testkit/gamecube/gc_sample_discs.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/motion/anim_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace gamecube_export_test {
namespace {

namespace fs = std::filesystem;
namespace ka = kovo_assets;
using namespace kovo_export;
using gamecube::Lib;
using json::Value;
using kovo_testkit::gc_sample_v1_disc;
using kovo_testkit::gc_sample_v3_disc;

// Built once and shared by const reference, since many tests need the same target skeleton. A test
// that wants other bones must copy it first, as the one that renames "Neck" in the skeleton does.
const std::vector<ka::qwml::Bone>& primary() {
  static const std::vector<ka::qwml::Bone> bones = kovo_testkit::player_skeleton();
  return bones;
}

// Keeps a disc next to the library read from it, because baking animations and assembling a
// character take both, and the two must belong together.
struct Opened {
  ka::gcdisc::GcDisc disc;
  ka::gc_character::Library library;
};

// Errors are thrown instead of returned: a sample disc that does not open is a mistake in the
// setup, and GoogleTest reports the exception as a failure of the running test. The bytes are
// moved into the image, so callers hand in a temporary.
Opened open(std::vector<std::uint8_t> image) {
  auto disc = ka::gcdisc::GcDisc::open(ka::gcn::Image::from_bytes(std::move(image)).value());
  if (!disc) throw std::runtime_error(disc.error().to_string());
  auto library = ka::gc_character::Library::open(*disc);
  if (!library) throw std::runtime_error(library.error().to_string());
  return {std::move(*disc), std::move(*library)};
}

// Keeps the library's order, so comparing the result also checks the order of the clips.
std::vector<std::string> names(const Lib& lib) {
  std::vector<std::string> out;
  for (const model::Clip& c : lib.clips) out.push_back(c.name);
  return out;
}

// The reference points into lib.clips, so the library must outlive it. A missing name throws,
// which ends the test instead of reading past the last clip.
const model::Clip& clip_named(const Lib& lib, std::string_view name) {
  const auto it =
      std::find_if(lib.clips.begin(), lib.clips.end(), [&](const model::Clip& c) { return c.name == name; });
  if (it == lib.clips.end()) throw std::runtime_error("no clip " + std::string(name));
  return *it;
}

// libs holds either the libraries or the error that stopped them. The warnings are collected
// beside it, so a test can compare them whole and in order.
struct Libraries {
  ka::Result<std::vector<Lib>> libs;
  std::vector<std::string> warnings;
};

// With with_guest false the guest rig is withheld even when the disc has one, which reaches the
// path where nothing can bake the guest's animations.
Libraries libraries_of(Opened& o, bool all_anims, bool with_guest = true) {
  const auto guest = with_guest ? ka::gc_character::find_guest(o.library, o.disc) : std::nullopt;
  Libraries out;
  out.libs = gamecube::libraries(o.disc, o.library, primary(), all_anims, guest, out.warnings);
  return out;
}

// Both texts follow from the default sample disc: its stray rig, face_blink, cannot be baked, and
// it carries no anibs2.bin. Tests that change either of these expect another count or no such
// line.
const std::string kLeftOutOne = "V3: 1 animations left out (face, cloth and prop rigs, or undecoded)";
const std::string kNoFillIn = "V3 anibs2.bin: not found: /xf/anims.viv anibs2.bin";

TEST(GamecubeLibraries, TheThirdTitleBakesEachRigsAnimationsIntoBaseAndTheGuestsLibrary) {
  Opened o = open(gc_sample_v3_disc().image());
  const Libraries l = libraries_of(o, false);
  ASSERT_TRUE(l.libs) << l.libs.error().to_string();
  ASSERT_EQ(l.libs->size(), 2u);
  const Lib& base = (*l.libs)[0];
  const Lib& guest = (*l.libs)[1];
  EXPECT_EQ(base.file, "anims/v3gc/base.glb");
  EXPECT_EQ(base.key, "v3gc");
  EXPECT_EQ(guest.file, "anims/v3gc/tovani.glb");
  EXPECT_EQ(guest.key, "v3gc:tovani");
  EXPECT_EQ(guest.name, "tovani");
  // Each bank's animations in its name order; "CREATEPLAYER_STAND" repeats a name in another
  // letter case; "face_blink" has no rig of ours.
  EXPECT_EQ(names(base), (std::vector<std::string>{"celeb01_FINAL", "createplayer_stand",
                                                   "walk_cycle_noball_01_3", "run_cycle_noball_01_2"}));
  EXPECT_EQ(names(guest), std::vector<std::string>{"tova_stand"});
  // One left-out warning over every bank, after the bank that could not be read.
  EXPECT_EQ(l.warnings, (std::vector<std::string>{kNoFillIn, kLeftOutOne}));
  // Nothing left out, no such warning.
  Opened every = open(gc_sample_v3_disc({.stray_rig = false}).image());
  EXPECT_EQ(libraries_of(every, false).warnings, std::vector<std::string>{kNoFillIn});

  // Every body bone of the primary skeleton gets a track of one key per frame, at 30 a second.
  const model::Clip& stand = clip_named(base, "createplayer_stand");
  EXPECT_EQ(stand.frames, 3u);
  EXPECT_EQ(stand.fps, 30.0f);
  EXPECT_EQ(stand.rotations.size(), 22u);
  for (const auto& track : stand.rotations) EXPECT_EQ(track.keys.size(), 3u);
  EXPECT_TRUE(stand.translations.empty());
  // The root path: the primary banks' root scale, then the rig's (the league player's root stands
  // 2.025 units above its soles: 4.05 / 2.025 = 2).
  const model::Clip& run = clip_named(base, "run_cycle_noball_01_2");
  ASSERT_EQ(run.translations.size(), 1u);
  EXPECT_EQ(run.translations[0].joint, 0u);
  ASSERT_EQ(run.translations[0].keys.size(), 3u);
  // Frame 2 is the last of the three and component 2 is z: 6 in the animation, times the root
  // scale, times the rig's scale of 2.
  EXPECT_EQ(run.translations[0].keys[2][2], (6.0f * gamecube::kRootScale) * 2.0f);
}

// 400 names sharing the records of one animation of 300 frames: the bank decodes four frames x
// bones per byte of it and leaves the rest out.
TEST(GamecubeLibraries, AThirdTitleBankBakesWithinItsBudget) {
  // Two bones over 300 frames make each decoded animation cost 600 frames x bones.
  std::vector<std::vector<std::array<float, 4>>> frames(300, {{0, 0, 0, 1}, {0, 0, 0, 1}});
  kovo_testkit::AnimBankBuilder shared("ANIBS2");
  shared.big_endian().animation("long", {kovo_testkit::raw_pose_quaternions({0, 4}, frames)}, std::nullopt,
                                std::nullopt);
  shared.rig("long", 0xC036);
  // An alias adds a name without adding pose data, so 399 of them bring the bank to 400 animations
  // while the poses stay those of one. A budget tied to the bank's bytes is what holds this back.
  for (int k = 0; k < 399; ++k) shared.alias(fmt::format("long_{:03}_r", k), "long_r");
  const std::vector<std::uint8_t> bytes = shared.build().bytes;
  // The budget counts the parsed bank's data, not the length of the whole file, so the test parses
  // its own bytes to get the same size.
  const std::size_t data = ka::anim::Bank::parse(bytes).value().data().size();
  // The division drops the remainder: an animation that would fit only in part is left out whole.
  const std::size_t baked = gamecube::kV3DecodeFactor * data / (300 * 2);
  // Were the budget enough for all 400, nothing would be left out and the checks below would say
  // nothing about it.
  ASSERT_LT(baked, 400u);
  kovo_testkit::V3DiscBuilder d = gc_sample_v3_disc({.stray_rig = false});
  d.bank("anibs2.bin", bytes);
  Opened o = open(d.image());
  const Libraries l = libraries_of(o, false);
  ASSERT_TRUE(l.libs) << l.libs.error().to_string();
  // The 4 are base's usual clips from the other banks. Supplying anibs2.bin also removes the
  // not-found warning, and with no stray rig the left-out count comes from the budget alone.
  EXPECT_EQ((*l.libs)[0].clips.size(), 4 + baked);
  EXPECT_EQ(l.warnings,
            std::vector<std::string>{fmt::format(
                "V3: {} animations left out (face, cloth and prop rigs, or undecoded)", 400 - baked)});
}

TEST(GamecubeLibraries, AllAnimationsAddIntroAndJudgesAndALaterLibraryTakesAClipsEntry) {
  Opened o = open(gc_sample_v3_disc({.all_banks = true}).image());
  const Libraries l = libraries_of(o, true);
  ASSERT_TRUE(l.libs) << l.libs.error().to_string();
  ASSERT_EQ(l.libs->size(), 4u);
  EXPECT_EQ((*l.libs)[2].file, "anims/v3gc/intro.glb");
  EXPECT_EQ((*l.libs)[3].file, "anims/v3gc/judges.glb");
  kovo_testkit::TempDir dir;
  out::Out out(dir.path());
  Value clips = Value::object();
  // Fills clips with one entry per id. An entry's seconds run from the first key to the last at 30
  // frames a second: 31 frames give 30/30 = 1.0, 5 give 4/30 and 3 give 2/30. The long decimals
  // expected below are single-precision values printed as doubles.
  const auto written = gamecube::write_libraries(*l.libs, primary(), out, clips);
  ASSERT_TRUE(written) << written.error().to_string();
  // This counts clips, not entries: 4 in base, 1 in tovani, 2 in intro and 1 in judges make 8,
  // though the shared id leaves 7 entries in the JSON.
  EXPECT_EQ(*written, 8u);
  for (const char* file : {"base", "tovani", "intro", "judges"}) {
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "anims/v3gc" / (std::string(file) + ".glb"))) << file;
  }
  // "createplayer_stand" of base and of intro share the id "v3gc:createplayer_stand": one entry,
  // in base's place, holding intro's clip.
  EXPECT_EQ(json::compact(clips),
            R"({"v3gc:celeb01_FINAL":{"file":"anims/v3gc/base.glb","bank":"base","frames":31,"seconds":1.0},)"
            R"("v3gc:createplayer_stand":{"file":"anims/v3gc/intro.glb","bank":"intro","frames":5,)"
            R"("seconds":0.13333334028720856},)"
            R"("v3gc:walk_cycle_noball_01_3":{"file":"anims/v3gc/base.glb","bank":"base","frames":3,)"
            R"("seconds":0.06666667014360428},)"
            R"("v3gc:run_cycle_noball_01_2":{"file":"anims/v3gc/base.glb","bank":"base","frames":3,)"
            R"("seconds":0.06666667014360428},)"
            R"("v3gc:tovani:tova_stand":{"file":"anims/v3gc/tovani.glb","bank":"tovani","frames":3,)"
            R"("seconds":0.06666667014360428},)"
            R"("v3gc:intro_wave":{"file":"anims/v3gc/intro.glb","bank":"intro","frames":3,)"
            R"("seconds":0.06666667014360428},)"
            R"("v3gc:judge_nod":{"file":"anims/v3gc/judges.glb","bank":"judges","frames":3,)"
            R"("seconds":0.06666667014360428}})");
}

TEST(GamecubeLibraries, TheGuestsLibraryIsWrittenWithoutItsBankAndWithoutAGuest) {
  struct Case {
    std::string name;
    bool guest_bank;
    bool with_guest;
    std::vector<std::string> warnings;
  };
  // Without the guest rig the left-out count rises from 1 to 2: face_blink, which has no rig in
  // either case, and now tova_stand as well.
  for (const Case& c : std::vector<Case>{
           {"no guest bank",
            false,
            true,
            {kNoFillIn, "V3 anibtrex.bin: not found: /xf/anims.viv anibtrex.bin", kLeftOutOne}},
           // No guest rig: no guest baker, so its animation is left out too.
           {"no guest",
            true,
            false,
            {kNoFillIn, "V3: 2 animations left out (face, cloth and prop rigs, or undecoded)"}},
       }) {
    Opened o = open(gc_sample_v3_disc({.guest_bank = c.guest_bank}).image());
    const Libraries l = libraries_of(o, false, c.with_guest);
    ASSERT_TRUE(l.libs) << c.name << ": " << l.libs.error().to_string();
    ASSERT_EQ(l.libs->size(), 2u) << c.name;
    // The guest's library keeps its place in the list even when it has no clips, so index 1 is
    // valid in both cases.
    EXPECT_TRUE((*l.libs)[1].clips.empty()) << c.name;
    EXPECT_EQ(l.warnings, c.warnings) << c.name;
    // With no clips there is neither a stand nor a jog entry, while the two list roles stay as
    // empty arrays.
    EXPECT_EQ(json::compact((*l.libs)[1].roles()), R"({"celebrate":[],"outro":[]})");
    kovo_testkit::TempDir dir;
    out::Out out(dir.path());
    Value clips = Value::object();
    ASSERT_TRUE(gamecube::write_libraries(*l.libs, primary(), out, clips));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "anims/v3gc/tovani.glb")) << c.name;
  }
}

// Unlike the third title, where several banks feed the base library, each bank here becomes a
// library of its own, anibot.ani as base and anifront.ani as front, and left-out animations are
// reported per bank.
TEST(GamecubeLibraries, TheFirstTitleBakesEachBankItReads) {
  Opened o = open(gc_sample_v1_disc().image());
  const Libraries l = libraries_of(o, false);
  ASSERT_TRUE(l.libs) << l.libs.error().to_string();
  ASSERT_EQ(l.libs->size(), 2u);
  EXPECT_EQ((*l.libs)[0].file, "anims/v1gc/base.glb");
  EXPECT_EQ(names((*l.libs)[0]), (std::vector<std::string>{"STANDTALL", "RUN_3"}));
  EXPECT_EQ((*l.libs)[1].file, "anims/v1gc/front.glb");
  EXPECT_EQ(names((*l.libs)[1]), std::vector<std::string>{"front_0"});
  EXPECT_EQ(l.warnings, std::vector<std::string>{"Kovo V1 anifront.ani: 1 animations left out"});
  // A mirrored animation's root path runs the other way in x; the rig's scale is 2 here too.
  const model::Clip& mirrored = clip_named((*l.libs)[0], "RUN_3");
  ASSERT_EQ(mirrored.translations.size(), 1u);
  EXPECT_EQ(mirrored.translations[0].keys[0], (std::array<float, 3>{-2, 0, 0}));
  // stand and jog each name a single clip and appear when one fits; celebrate and outro are lists
  // and appear even when empty.
  EXPECT_EQ(json::compact((*l.libs)[0].roles()),
            R"({"stand":"STANDTALL","jog":"RUN_3","celebrate":[],"outro":[]})");

  // A missing bank costs its library but not the whole result. front then moves up to the first
  // place, so code must not take index 0 for base without looking at the name.
  Opened no_bottom = open(gc_sample_v1_disc({.bottom_bank = false}).image());
  const Libraries front = libraries_of(no_bottom, false);
  ASSERT_TRUE(front.libs);
  ASSERT_EQ(front.libs->size(), 1u);
  EXPECT_EQ(front.libs->front().name, "front");
  EXPECT_EQ(front.warnings, (std::vector<std::string>{"Kovo V1 anibot.ani: not found: /anim/anibot.ani",
                                                      "Kovo V1 anifront.ani: 1 animations left out"}));
}

// Animations of no frames decode to nothing to play: glTF has no animation without a keyed
// channel, so they are left out, eight of them named in the bank's warning.
TEST(GamecubeLibraries, AnimationsWithoutFramesAreLeftOutByName) {
  using kovo_testkit::V1Animation;
  const std::vector<std::array<float, 4>> pose(6, {0, 0, 0, 1});
  std::vector<V1Animation> front(10, V1Animation{.poses = {pose}, .frames = 0});
  // Entry 4 alone has a root key and a pose to play. Of the nine others, eight are named (0 to 3
  // and 5 to 8) and front_9 becomes the "1 more". Names follow the position in the bank, so the
  // survivor is still front_4.
  front[4] = {.root = {{0, 0, 0}}, .poses = {pose}};
  Opened o = open(gc_sample_v1_disc({.front = front}).image());
  const Libraries l = libraries_of(o, false);
  ASSERT_TRUE(l.libs) << l.libs.error().to_string();
  EXPECT_EQ(names((*l.libs)[1]), std::vector<std::string>{"front_4"});
  EXPECT_EQ(l.warnings,
            std::vector<std::string>{"Kovo V1 anifront.ani: front_0, front_1, front_2, front_3, "
                                     "front_5, front_6, front_7, front_8 and 1 more left out: no frames"});
}

// 4096 entries sharing one animation of 1000 frames: the bank decodes a quarter of its bytes'
// worth of frames x bones and leaves the rest out.
TEST(GamecubeLibraries, AFirstTitleBankBakesWithinItsBudget) {
  using kovo_testkit::V1Animation;
  // data_of points each entry at the data of entry 0, so 4096 animations of 1000 frames are
  // declared while the frames are stored once.
  std::vector<V1Animation> sharing(4096, V1Animation{.flags = 2, .frames = 1000, .bones = 1, .data_of = 0});
  // The entry that owns the data holds a root position for each of the 1000 frames, one full pose,
  // and 4 delta bytes for each of the 999 frames after the first.
  sharing[0] = {.flags = 2,
                .root = std::vector<std::array<float, 3>>(1000),
                .poses = {{{0, 0, 0, 1}}},
                .deltas = std::vector<std::uint8_t>(4 * 999, 129)};
  const std::size_t size = kovo_testkit::v1_bank(sharing).size();
  // Each animation costs 1000 frames times 1 bone, so a budget of size / 4 admits this many whole
  // ones. A bank of 80000 bytes, for example, would admit 20.
  const std::size_t baked = size / 4 / 1000;
  Opened o = open(gc_sample_v1_disc({.front = sharing}).image());
  const Libraries l = libraries_of(o, false);
  ASSERT_TRUE(l.libs) << l.libs.error().to_string();
  ASSERT_EQ(l.libs->size(), 2u);
  EXPECT_EQ((*l.libs)[1].clips.size(), baked);
  EXPECT_EQ(l.warnings, std::vector<std::string>{
                            fmt::format("Kovo V1 anifront.ani: {} animations left out", 4096 - baked)});
}

// The rig's scale is measured on a league player, so a disc without one has nothing to scale root
// paths by. The whole result is then an error, not a warning beside unscaled clips.
TEST(GamecubeLibraries, WithoutALeaguePlayerTheRigCannotBeMeasured) {
  Opened third = open(gc_sample_v3_disc({.league = 0}).image());
  const Libraries v3 = libraries_of(third, false);
  ASSERT_FALSE(v3.libs);
  EXPECT_EQ(v3.libs.error().to_string(), "V3: no league player to measure the rig by");
  kovo_testkit::V1DiscBuilder crew;
  // This disc does hold a player, but one of team 30 does not count as a league player for the
  // measurement.
  crew.player({.id = 3, .last = "ace", .team = 30});
  Opened first = open(crew.image());
  const Libraries v1 = libraries_of(first, false);
  ASSERT_FALSE(v1.libs);
  EXPECT_EQ(v1.libs.error().to_string(), "Kovo V1: no league player to measure the rig by");
}

// ---- the model workers ----

TEST(GamecubeModels, NamesTheSourceSkeletonByTitleAndBoneCount) {
  const Opened third = open(gc_sample_v3_disc().image());
  const Opened first = open(gc_sample_v1_disc().image());
  // On the third title the bone count tells the two rigs apart: 21 bones mean the guest's, 22 the
  // title's own.
  EXPECT_EQ(gamecube::source_skeleton(third.library, 21), "tovani");
  EXPECT_EQ(gamecube::source_skeleton(third.library, 22), "v3gc");
  EXPECT_EQ(gamecube::source_skeleton(first.library, 16), "v1gc");
}

TEST(GamecubeModels, APortraitNeedsBonesNamedExactlyNeckAndHead) {
  Opened o = open(gc_sample_v3_disc().image());
  auto assembled = o.library.assemble(o.disc, "sam_stock", 0);
  ASSERT_TRUE(assembled) << assembled.error().to_string();
  auto rebound = ka::canonical::rebind(*assembled, primary());
  ASSERT_TRUE(rebound) << rebound.error().to_string();
  EXPECT_TRUE(gamecube::portrait(*rebound));
  // The bone is renamed after rebinding, so the skeleton stays complete and the spelling of one
  // name is all that changes between the two portrait checks.
  for (auto& bone : rebound->character.bones) {
    if (bone.name == "Neck") bone.name = "neck";
  }
  EXPECT_FALSE(gamecube::portrait(*rebound));
  // The model is made all the same.
  const auto info = o.library.find("sam_stock");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(gamecube::to_model(*rebound, *info, "v3gc", 78).joints.size(), 22u);
}

// The pointers refer to elements of library.characters, so the library must outlive the list, and
// its characters must not be added to or moved meanwhile.
std::vector<const ka::gc_character::CharacterInfo*> all(const ka::gc_character::Library& library) {
  std::vector<const ka::gc_character::CharacterInfo*> out;
  for (const auto& c : library.characters) out.push_back(&c);
  return out;
}

TEST(GamecubeModels, WritesEachCharacterOrItsWarning) {
  kovo_testkit::TempDir dir;
  // The workers open the disc by its path, so the image must be a real file. The library handed to
  // them is read from an equal image in memory.
  const fs::path disc = dir.write("v3.iso", gc_sample_v3_disc().image());
  Opened o = open(gc_sample_v3_disc().image());
  out::Out out(dir.path() / "out");
  gamecube::Models made;
  // Shared by the workers: each takes the next index from it until the index passes the end of the
  // list. It must start at 0, or the first characters would be skipped.
  std::atomic<std::size_t> counter{0};
  const auto chosen = all(o.library);
  gamecube::models(chosen, 3, counter, o.library, disc.string(), primary(), o.library.stock_units(o.disc),
                   out, "v3gc", made);
  EXPECT_EQ(made.warnings,
            std::vector<std::string>{"v3gc:float: unexpected data: v3gc:float: root at the soles"});
  ASSERT_EQ(made.results.size(), 2u);
  // Parallel workers finish in no fixed order, so the results are sorted by id before they are
  // read by index.
  std::sort(made.results.begin(), made.results.end(),
            [](const auto& a, const auto& b) { return a.id < b.id; });
  EXPECT_EQ(made.results[0].id, "v3gc:sam_stock");
  EXPECT_EQ(made.results[0].source_skeleton, "v3gc");
  EXPECT_EQ(made.results[0].height_in, 78.0f);
  EXPECT_TRUE(made.results[0].portrait);
  EXPECT_EQ(made.results[1].id, "v3gc:tova");
  EXPECT_EQ(made.results[1].source_skeleton, "tovani");
  // 70 inches at 3.8 units against the league player's 4.
  EXPECT_EQ(made.results[1].height_in, 70.0f * 3.8f / 4.0f);
  for (const char* file : {"models/v3gc/sam_stock.glb", "portraits/v3gc/sam_stock.png",
                           "models/v3gc/tova.glb", "portraits/v3gc/tova.png"}) {
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "out" / file)) << file;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out/models/v3gc/float.glb"));
  // With three characters and three workers, 3 takes that found a character and 3 that did not
  // leave the counter at 6.
  EXPECT_EQ(counter.load(), chosen.size() + 3);  // each worker's last take found no work
}

TEST(GamecubeModels, ACharacterWithoutABoneNamedExactlyNeckHasAModelButNoPortrait) {
  kovo_testkit::TempDir dir;
  const fs::path disc = dir.write("v3.iso", gc_sample_v3_disc().image());
  Opened o = open(gc_sample_v3_disc().image());
  // Rebinding matches "neck" to the rig's "Neck"; the portrait looks for "Neck" exactly.
  std::vector<ka::qwml::Bone> skeleton = primary();
  // The name is changed in the skeleton before the export, so it passes through rebinding and the
  // workers, where the earlier portrait test calls portrait() directly.
  for (auto& bone : skeleton) {
    if (bone.name == "Neck") bone.name = "neck";
  }
  out::Out out(dir.path() / "out");
  gamecube::Models made;
  std::atomic<std::size_t> counter{0};
  const std::vector<const ka::gc_character::CharacterInfo*> chosen = {o.library.find("sam_stock")};
  gamecube::models(chosen, 1, counter, o.library, disc.string(), skeleton, o.library.stock_units(o.disc), out,
                   "v3gc", made);
  EXPECT_TRUE(made.warnings.empty());
  ASSERT_EQ(made.results.size(), 1u);
  EXPECT_FALSE(made.results[0].portrait);
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "out/models/v3gc/sam_stock.glb"));
  // Even the folder is absent, so it is made when a portrait is written and not beforehand.
  EXPECT_FALSE(fs::exists(dir.path() / "out/portraits"));
}

TEST(GamecubeModels, RunsOneWorkerPerThreadUpToTheCharacters) {
  // Each worker opens the disc once; on a missing disc each says so once, and every character
  // none of them could take is a failure of its own.
  const Opened o = open(gc_sample_v3_disc().image());
  const auto chosen = all(o.library);
  struct Case {
    // workers is the expected count: the smaller of threads and entries, but at least 1. So 3
    // entries on 0 threads and 0 entries on 8 threads both still run one.
    std::size_t entries, threads, workers;
  };
  for (const Case& c : std::vector<Case>{{1, 8, 1}, {3, 2, 2}, {0, 8, 1}, {3, 0, 1}, {2, 8, 2}}) {
    kovo_testkit::TempDir dir;
    out::Out out(dir.path());
    gamecube::Models made;
    std::atomic<std::size_t> counter{0};
    gamecube::models(std::span(chosen).first(c.entries), c.threads, counter, o.library, "/nowhere/v3.iso",
                     primary(), 4.0f, out, "v3gc", made);
    // Traced for 3 entries on 2 threads: warnings 0 and 1 are the workers' failures to open the
    // disc, and 2 to 4 belong to the characters, which makes 5.
    ASSERT_EQ(made.warnings.size(), c.workers + c.entries)
        << c.entries << " entries, " << c.threads << " threads";
    for (std::size_t k = 0; k < c.workers; ++k)
      EXPECT_TRUE(made.warnings[k].starts_with("/nowhere/v3.iso: ")) << made.warnings[k];
    ASSERT_EQ(made.failed.size(), c.entries);
    for (std::size_t k = 0; k < c.entries; ++k) {
      // failed holds positions in warnings, not indexes of characters: with 2 workers the first
      // character's value is 2.
      EXPECT_EQ(made.failed[k], c.workers + k);
      EXPECT_EQ(made.warnings[c.workers + k],
                chosen[k]->id + ": not exported: no worker could open the disc");
    }
    EXPECT_TRUE(made.results.empty());
  }
}

// ---- the export of a disc ----

struct Exported {
  ka::Result<gamecube::GameExport> result;
  std::vector<std::string> warnings;
  fs::path out;
};

// Writes the image to disc.iso in dir and exports into dir/out. What a test puts under out
// beforehand stays there, which the failure test relies on.
Exported export_disc(const kovo_testkit::TempDir& dir, const std::vector<std::uint8_t>& image,
                     std::vector<std::string> only = {}, bool all_anims = false) {
  const fs::path disc = dir.write("disc.iso", image);
  // Starts as an error so that it cannot pass for a finished export; the call below replaces it.
  Exported e{ka::fail(ka::error::Error::text("not run")), {}, dir.path() / "out"};
  out::Out out(e.out);
  e.result = gamecube::export_(disc.string(), primary(), out, only, all_anims, 2, e.warnings, {});
  return e;
}

// Keeps the order of the list, which is how the tests tell roster order from the order of the
// request.
std::vector<std::string> ids(const Value& list) {
  std::vector<std::string> out;
  for (const Value& v : list) out.push_back(v["id"].get<std::string>());
  return out;
}

TEST(GamecubeExport, ChoosesTheOnlyIdsIgnoringLetterCase) {
  struct Case {
    std::vector<std::string> only;
    std::vector<std::string> characters;
  };
  // The last row asks for ids of other titles. Matching none of them is no error and gives an
  // export without characters, whereas an empty list means no restriction. The sample's third
  // character, float, is absent even from the first row because its model cannot be made.
  for (const Case& c : std::vector<Case>{
           {{}, {"v3gc:sam_stock", "v3gc:tova"}},
           {{"V3GC:SAM_STOCK"}, {"v3gc:sam_stock"}},
           {{"v3gc:tova", "v3gc:sam_stock"}, {"v3gc:sam_stock", "v3gc:tova"}},  // roster order
           {{"vexo2:0", "v1gc:sam_stock"}, {}},
       }) {
    kovo_testkit::TempDir dir;
    const Exported e = export_disc(dir, gc_sample_v3_disc().image(), c.only);
    ASSERT_TRUE(e.result) << e.result.error().to_string();
    EXPECT_EQ(ids(e.result->characters), c.characters);
    EXPECT_EQ(ids(e.result->animation_sets), c.characters);
    EXPECT_EQ(e.result->characters_written, c.characters.size());
    // The libraries and teams come whatever was chosen.
    EXPECT_EQ(e.result->clips_written, 5u);
    EXPECT_EQ(ids(e.result->teams), (std::vector<std::string>{"v3gc:1", "v3gc:7"}));
    EXPECT_TRUE(fs::is_regular_file(e.out / "anims/v3gc/base.glb"));
    EXPECT_EQ(json::compact(e.result->game),
              R"({"id":"v3gc","title":"Kovo V3","platform":"gamecube","disc":"GW4E69"})");
  }
}

TEST(GamecubeExport, TheDiscDecidesTheTitleAndACharacterWithoutABaseLibraryHasNoSet) {
  kovo_testkit::TempDir dir;
  const Exported e = export_disc(dir, gc_sample_v1_disc({.bottom_bank = false}).image());
  ASSERT_TRUE(e.result) << e.result.error().to_string();
  EXPECT_EQ(e.result->game["id"], "v1gc");
  EXPECT_EQ(ids(e.result->characters), (std::vector<std::string>{"v1gc:bob", "v1gc:tim"}));
  // An animation set needs the base library, which comes from anibot.ani. Without that bank both
  // characters are still listed, but neither gets a set.
  EXPECT_TRUE(e.result->animation_sets.empty());
  EXPECT_TRUE(fs::is_regular_file(e.out / "anims/v1gc/front.glb"));
  EXPECT_FALSE(fs::exists(e.out / "anims/v1gc/base.glb"));
  EXPECT_EQ(e.warnings, (std::vector<std::string>{"Kovo V1 anibot.ani: not found: /anim/anibot.ani",
                                                  "Kovo V1 anifront.ani: 1 animations left out"}));
}

TEST(GamecubeExport, AFailureAfterTheModelsLeavesTheirFilesAndReturnsTheError) {
  kovo_testkit::TempDir dir;
  // The library's folder is taken by a file: writing "anims/v3gc/base.glb" fails.
  dir.write("out/anims/v3gc", std::vector<std::uint8_t>{1});
  const Exported e = export_disc(dir, gc_sample_v3_disc().image());
  ASSERT_FALSE(e.result);
  EXPECT_NE(e.result.error().to_string().find("anims/v3gc"), std::string::npos)
      << e.result.error().to_string();
  // The models are written before the libraries, and nothing already written is taken back when a
  // later step fails.
  EXPECT_TRUE(fs::is_regular_file(e.out / "models/v3gc/sam_stock.glb"));
  // Not a title of ours, and no disc at all.
  kovo_testkit::TempDir other;
  kovo_testkit::V3DiscBuilder zelda = gc_sample_v3_disc();
  // The rest of the disc stays that of the third title's sample, so the refusal rests on the game
  // id alone.
  zelda.game_id("GZLE01");
  EXPECT_EQ(export_disc(other, zelda.image()).result.error().to_string(),
            "unexpected data: GZLE01 is not Kovo V1 or Kovo V3");
}

}  // namespace
}  // namespace gamecube_export_test
