// Seed inputs of the GameCube character fuzz targets: a disc of each sibling title with a
// character that assembles and rebinds, a look table and player table whose recipes nest, and the
// first title's animation banks with the executable holding their tables.
// The seeds are committed under kovo_assets/fuzz/corpus/<target>/; after changing a writer, write
// them again:
//   KOVO_SOURCE_DIR=$PWD build/release/kovo_assets/kovo_assets_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WriteGcCharacterFuzzSeeds'
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/gc_character/canonical.hpp"
#include "kovo_assets/gamecube/gc_character/gc_v1.hpp"
#include "kovo_assets/tests/gc_fixture.hpp"
#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace gc_fuzz_seeds_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

kovo_testkit::V3DiscBuilder seed_third_title() {
  kovo_testkit::V3DiscBuilder d;
  d.member("player.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton()));
  // Look 1 adds look 2, and look 2 inlines look 3, so one character runs through both ways of
  // nesting. The player also wears look 2 directly in column 31, so it is reached twice.
  d.look(1, "Body", "Body", "mod:body?skeletontype=player, tex:skin_1_a, tex:skin_2_b, add:2");
  d.look(2, "Hair", "HairNoHat", "aref:3, morph:chin_long_250, haircolour:2");
  d.look(3, "Hair", "x", "tex:hand_r_skin4?tattoo=yes, mod:hat?skeletontype=player&shorts=yes");
  auto body = kovo_testkit::gc_column("body", 4, 0, 4, 3);
  body.texture = "skin";
  d.member("body.o", kovo_testkit::gc_part(body));
  d.member("skin_1_a.gsh", kovo_testkit::gc_sheet({{.name = "a", .width = 4, .height = 4}}));
  d.member("skin_2_b.gsh",
           kovo_testkit::gc_sheet({{.name = "b", .width = 2, .height = 2, .fill = {9, 9, 9, 128}, .x = 1}}));
  d.player({.id = 1,
            .last = "Kt_SEED",
            .first = "Kt_A",
            .kind = 0,
            .team = 1,
            .height = 78,
            .looks = {{30, 1}, {31, 2}}});
  d.team({.id = 1, .key = "KtTEAM_SEEDS", .city = "Seed", .nickname = "City", .players = {1}});
  return d;
}

// The two players cover both ways to describe a body: "bob" names a model of his own, while "crew"
// names none and takes entry 0 of the kits for body and head.
kovo_testkit::V1DiscBuilder seed_first_title() {
  kovo_testkit::V1DiscBuilder d;
  d.kits({{"shirt", 1, "face"}});
  d.player({.id = 1, .last = "bob", .team = 0, .height = 75, .model = "bob"});
  d.player({.id = 2, .last = "crew", .team = 30, .body_kit = 0, .head_kit = 0});
  d.team({.full = "team", .city = "a", .nickname = "b", .jersey = "red"});
  d.member(0, "small.o", kovo_testkit::gc_skeleton_object(kovo_testkit::gc_body_skeleton()));
  auto head = kovo_testkit::gc_column("headbob", 2, 0, 4);
  head.texture = "face";
  d.member(1, "headbob.o", kovo_testkit::gc_part(head));
  // The sheet holds the texture "face" that the head part asks for, so this head has its texture.
  d.member(2, "headbob.gsh", kovo_testkit::gc_sheet({{.name = "face", .width = 2, .height = 2}}));
  return d;
}

// The gc_recipe input: the look table's length (big-endian), the look table, the player table.
Bytes seed_recipe() {
  // Both tables come from one builder, so the look ids in the player table exist in the look
  // table.
  auto d = seed_third_title();
  const Bytes looks = d.looks().bytes();
  const Bytes players = d.players().bytes();
  // Only the look table carries a length, since the player table runs to the end of the input.
  // Each cast keeps the low byte of the shifted size: a length of 0x1234 is written as 00 00 12
  // 34.
  Bytes out = {static_cast<std::uint8_t>(looks.size() >> 24), static_cast<std::uint8_t>(looks.size() >> 16),
               static_cast<std::uint8_t>(looks.size() >> 8), static_cast<std::uint8_t>(looks.size())};
  out.insert(out.end(), looks.begin(), looks.end());
  out.insert(out.end(), players.begin(), players.end());
  return out;
}

// The v1_animations input: byte 0 bit 0 set for "anibot.ani", the executable's length
// (big-endian), the executable (taken from a disc that holds the three tables), the bank.
struct V1AnimationSeed {
  // Kept beside the input so that a test can open the same disc and load the same bank by name.
  kovo_testkit::V1DiscBuilder disc;
  std::string bank;
  Bytes input;
};

// Builds a disc with the tables and the bank, then reads the executable back out of its image. The
// tables must therefore be set before image() is called, or the executable in the input would lack
// them.
V1AnimationSeed seed_v1_animations(bool bottom, std::vector<kovo_testkit::V1Animation> animations) {
  V1AnimationSeed seed;
  std::vector<float> deltas(256);
  // One step for each value a byte can take, centred on 128: byte 0 gives -0.25, byte 128 gives 0
  // and byte 130 gives 2/512.
  for (int i = 0; i < 256; ++i) deltas[i] = static_cast<float>(i - 128) / 512.0f;
  seed.disc.deltas(deltas).mirror({{5, 0}, {6, 3}, {2, 2}, {1, 1}, {4, 4}});
  std::vector<std::string> names;
  // One name per animation in bank order: "move_0", "move_1" and so on.
  for (std::size_t i = 0; i < animations.size(); ++i) names.push_back("move_" + std::to_string(i));
  seed.disc.bot_names(names);
  seed.bank = bottom ? "anibot.ani" : "anifront.ani";
  const Bytes bank = kovo_testkit::v1_bank(animations);
  seed.disc.bank(seed.bank, bank);
  auto disc = gc_fixture::disc_of(seed.disc.image());
  const Bytes dol = disc.value().main_dol().value();
  // A header of five bytes: the flag for the bank's name, then the executable's length. The bank
  // has no length of its own and fills the rest of the input.
  seed.input = {static_cast<std::uint8_t>(bottom ? 1 : 0), static_cast<std::uint8_t>(dol.size() >> 24),
                static_cast<std::uint8_t>(dol.size() >> 16), static_cast<std::uint8_t>(dol.size() >> 8),
                static_cast<std::uint8_t>(dol.size())};
  seed.input.insert(seed.input.end(), dol.begin(), dol.end());
  seed.input.insert(seed.input.end(), bank.begin(), bank.end());
  return seed;
}

// Raw, packed, mirrored and shared animations of seven bones.
V1AnimationSeed seed_v1_small() {
  using kovo_testkit::V1Animation;
  // One pose is a rotation of four floats for each of the seven bones.
  const std::vector<std::array<float, 4>> pose(7, {0.1f, 0.2f, 0.3f, 0.9f});
  // Bit 1 of the flags goes with packed data and bit 0 with mirroring, so the second animation is
  // both. It stores one full pose and three root positions, hence 56 delta bytes: 2 later frames
  // of 4 components for 7 bones. The last one has no data and points at animation 1, giving only
  // its own frame and bone counts.
  return seed_v1_animations(true, {
                                      {.root = {{1, 2, 3}, {2, 3, 4}}, .poses = {pose, pose}},
                                      {.flags = 3,
                                       .root = {{1, 2, 3}, {2, 3, 4}, {3, 4, 5}},
                                       .poses = {pose},
                                       .deltas = Bytes(2 * 4 * 7, 130)},
                                      {.flags = 1, .root = {{1, 0, 0}}, .poses = {pose}},
                                      {.flags = 2, .frames = 3, .bones = 7, .data_of = 1},
                                  });
}

// One long packed animation of 22 bones: an input of over 200 KiB.
V1AnimationSeed seed_v1_large() {
  constexpr std::size_t kFrames = 2000;
  // The first frame is a full pose, so deltas are needed for 1999 frames: 4 * 22 * 1999 = 175912
  // bytes. The root positions, the bank's other data and the executable have to make up the rest
  // of the 200 KiB.
  Bytes deltas(4 * 22 * (kFrames - 1));
  // The bytes cycle through 120 to 136, which are steps of -8/512 to 8/512. They add up to zero
  // over each run of 17, so the values stay small.
  for (std::size_t i = 0; i < deltas.size(); ++i) deltas[i] = static_cast<std::uint8_t>(120 + i % 17);
  return seed_v1_animations(false, {{.flags = 2,
                                     .root = std::vector<std::array<float, 3>>(kFrames, {0, 1, 0}),
                                     .poses = {std::vector<std::array<float, 4>>(22, {0, 0, 0, 1})},
                                     .deltas = deltas}});
}

// The discs in the compressed containers the fuzzer starts from too.
Bytes third_rvz() {
  return kovo_testkit::wia(seed_third_title().writer().build(),
                           {.rvz = true, .method = kovo_testkit::kZstd, .chunk_size = 0x8000});
}
// Uses the other container and another compression method than the third title's RVZ, so the two
// seeds start the fuzzer in different decoders.
Bytes first_wia() {
  return kovo_testkit::wia(seed_first_title().writer().build(), {.method = kovo_testkit::kLzma2, .level = 1});
}

// The seeds reach deep: every character assembles and rebinds.
TEST(GcCharacterFuzzSeeds, SeedsAssembleAndRebind) {
  const auto primary = kovo_testkit::player_skeleton();
  // Each image is taken by value because the elements of a braced list are const, and the move
  // into open_library needs a copy it may empty.
  for (Bytes image : {seed_third_title().image(), seed_first_title().image(), third_rvz(), first_wia()}) {
    auto o = gc_fixture::open_library(std::move(image));
    ASSERT_TRUE(o);
    // Takes the library's first character, at look 0; on the third title's disc that is the only
    // one.
    const auto& c = o->library.characters.front();
    auto assembled = o->library.assemble(o->disc, c.key, 0);
    ASSERT_TRUE(assembled) << gc_fixture::error_of(assembled);
    auto rebound = kovo_assets::canonical::rebind(*assembled, primary);
    EXPECT_TRUE(rebound) << gc_fixture::error_of(rebound);
  }
  // The length prefix alone is 4 bytes, so anything above that means the tables were not empty.
  EXPECT_GT(seed_recipe().size(), 4u);
}

// Every animation of the bank seeds decodes, within the bank's budget.
TEST(GcCharacterFuzzSeeds, AnimationSeedsDecodeEveryAnimation) {
  for (const V1AnimationSeed& seed : {seed_v1_small(), seed_v1_large()}) {
    auto disc = gc_fixture::disc_of(seed.disc.image());
    ASSERT_TRUE(disc) << gc_fixture::error_of(disc);
    auto animations = kovo_assets::gc_v1::V1Animations::load(*disc, seed.bank);
    ASSERT_TRUE(animations) << gc_fixture::error_of(animations);
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < animations->entries.size(); ++i) {
      // The cost is summed over the whole bank, the animation with shared data included, because
      // the budget is for the bank and not for a single animation.
      cost += animations->decode_cost(i);
      auto rotations = animations->rotations(i);
      EXPECT_TRUE(rotations) << gc_fixture::error_of(rotations);
      EXPECT_TRUE(animations->root(i)) << i;
    }
    EXPECT_LE(cost, animations->decode_budget());
  }
  // The first byte is the flag that selects "anibot.ani".
  EXPECT_EQ(seed_v1_small().input.front(), 1);
  EXPECT_GE(seed_v1_large().input.size(), std::size_t{200} << 10);
}

// The DISABLED_ prefix keeps normal runs from writing into the source tree; GoogleTest runs this
// only when disabled tests are asked for.
TEST(GcCharacterFuzzSeeds, DISABLED_WriteGcCharacterFuzzSeeds) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  // Must stop the test here, since a path cannot be built from a null pointer.
  ASSERT_NE(root, nullptr);
  const auto corpus = std::filesystem::path(root) / "kovo_assets" / "fuzz" / "corpus";
  auto write = [&](const char* target, const char* name, const Bytes& bytes) {
    std::filesystem::create_directories(corpus / target);
    // Binary mode keeps platforms that translate line ends from altering the bytes. Opening for
    // output also empties an older seed of the same name, so a shorter one leaves no old tail.
    std::ofstream(corpus / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write("gc_library", "third.iso", seed_third_title().image());
  write("gc_library", "first.iso", seed_first_title().image());
  write("gc_library", "third.rvz", third_rvz());
  write("gc_library", "first.wia", first_wia());
  write("gc_recipe", "looks_and_players.bin", seed_recipe());
  write("v1_animations", "bottom.bin", seed_v1_small().input);
  write("v1_animations", "long.bin", seed_v1_large().input);
}

}  // namespace
}  // namespace gc_fuzz_seeds_test
