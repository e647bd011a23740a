/*
 * Builds small GameCube disc images, texture sheets, models and a skeleton in memory, to serve as
 * starting inputs for fuzzing. One test passes a selection of them to the readers, so a writer
 * change that spoils them shows up in a normal run. The other, disabled by default, writes the
 * full set into one corpus folder per fuzz target. Both call the same builder functions, which
 * take no input and use fixed values, so what is checked matches what is written.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kovo_assets/art/gsh.hpp"
#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/qwml_gc/model.hpp"
#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"
#include "testkit/art/shpg_writer.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/gamecube/gc_model_writer.hpp"
#include "testkit/gamecube/gcn_writer.hpp"

#include <gtest/gtest.h>

namespace gamecube_fuzz_seeds_test {
namespace {

using namespace kovo_testkit;
using Bytes = std::vector<std::uint8_t>;

// Returns the writer and not a finished disc, so that declared_rvz can still change a file's
// declared length before building.
GcnWriter small_disc_writer() {
  JunkSeed seed{};
  // Fills all 17 words. The product wraps at 32 bits, and as the multiplier is odd, the words all
  // differ.
  for (std::uint32_t i = 0; i < 17; ++i) seed[i] = 0x2545F491u * (i + 3);
  GcnWriter w;
  w.game_id("GQ9E69").title("Seed Disc");
  w.dol_section(0, gcn_pattern(0x400, 1)).dol_section(8, gcn_pattern(0x80, 2));
  // The file list holds edge cases on purpose: an archive inside the disc, a file of no bytes, and
  // one name used twice with lengths 3 and 4.
  w.file("XF/Player.VIV",
         BigWriter("BIGF").add("Face.gsh", gcn_pattern(64, 3)).add("skeleton.o", gcn_pattern(40, 4)).build())
      .file("database/xdbplyr.ndf", gcn_pattern(300, 5))
      .file("empty.bin", {})
      .file("dup.bin", gcn_pattern(3, 6))
      .file("dup.bin", gcn_pattern(4, 7));
  w.junk(0x1800, seed, 0x200);
  return w;
}
GcnDisc small_disc() { return small_disc_writer().build(); }

Bytes seed_sheet() {
  Bytes rgba;
  // 15 pixels for the 5 x 3 picture, with the first channel counting from 0 to 14 so that no two
  // are alike.
  for (int i = 0; i < 15; ++i) rgba.insert(rgba.end(), {static_cast<std::uint8_t>(i), 2, 3, 200});
  // Each picture has its own format code. In "hair" all 32 indices are 1, the last entry of its
  // two-colour palette, and the 8 x 8 "eyes" takes four blocks of 4 x 4.
  return shpg_sheet({
      {"face", {shpg_picture(0x16, 5, 3, rgba8_tiles(5, 3, rgba), 12, 34)}},
      {"hair",
       {shpg_picture(0x19, 8, 4, c8_tiles(8, 4, Bytes(32, 1))), shpg_palette(2, 1, {0x8000, 0x6FFF})}},
      {"eyes",
       {shpg_picture(0x1E, 8, 8,
                     cmpr_tiles(8, 8, std::vector<CmprBlock>(4, {0xF800, 0x001F, {0, 1, 2, 3}})))}},
      {"i4i4", {shpg_picture(0x0E, 8, 8, Bytes(32))}},
  });
}

Bytes seed_v3_model() {
  GcModelWriter m;
  m.symbol("__Model:::body", m.text("model"));
  std::vector<float> xyz;
  std::vector<std::int16_t> normals, uvs;
  for (int i = 0; i < 4; ++i) {
    xyz.insert(xyz.end(), {static_cast<float>(i), 1, 0});
    normals.insert(normals.end(), {0, 64, 0});
    uvs.insert(uvs.end(), {static_cast<std::int16_t>(256 * i), 0});
  }
  // The data goes in first because the tables and the batch refer to it by the offsets returned
  // here. The byte sizes in the tables follow from four vertices: 4 x 3 floats are 48, 4 x 3
  // shorts 24 and 4 x 2 shorts 16.
  const std::uint32_t positions = m.floats(xyz), normal_at = m.shorts(normals), uv_at = m.shorts(uvs);
  m.stream_table("Coordinates", {{0, 4, 48, positions}});
  m.stream_table("Normals", {{0, 4, 24, normal_at}});
  m.stream_table("UV", {{0, 4, 16, uv_at}});
  // The last three numbers of a vertex index the streams above and must stay below 4. The first is
  // 0 or 3, as GX numbers its matrix slots three apart, which gives the two rows below.
  const std::uint32_t list =
      m.put(gx_list({{0x98, {{0, 0, 0, 0}, {3, 1, 1, 1}, {0, 2, 2, 2}, {3, 3, 3, 3}}}}));
  // Two rows, matching row_count: one with a single influence, one split in halves. The weights of
  // a row add up to 1.
  const std::uint32_t rows = m.put(gx_rows({{{{1, 1}}}, {{{2, 0.5f}, {3, 0.5f}}}}));
  m.bounds("__BBOX:::body", {0, 0, 0, 3, 1, 0});
  m.v3_batch({.display_list = list,
              .coordinates = positions,
              .texture = "__QWML::TAR:::x;SHAPENAME=Skin,y",
              .rows = rows,
              .row_count = 2});
  return m.build().bytes;
}

Bytes seed_v1_model() {
  GcModelWriter m;
  m.symbol("__Model::body", m.text("model"));
  const std::uint32_t positions = m.shorts({0, 0, 0, 256, 0, 0, 0, 256, 0});
  const std::uint32_t normals = m.put(Bytes{0, 127, 0, 0, 127, 0, 0, 127, 0});
  const std::uint32_t uvs = m.shorts({0, 0, 256, 0, 0, 256});
  const std::uint32_t tex = m.zeros(4);
  // The symbol and the record's texture field share this offset, which is how the record is tied
  // to the texture's name.
  m.symbol("__TAR::tar_Body_01", tex);
  const std::uint32_t list =
      m.put(gx_list({{0x90, {{0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 2, 2}}}}, {2, 2, 2}, false));
  GcModelWriter::V1Record r;
  // Three of each: nine position shorts, nine normal bytes and six uv shorts. Change the counts
  // together with the arrays.
  r.counts = {3, 3, 3};
  r.positions = positions;
  r.normals = normals;
  r.uvs = uvs;
  r.display_list = list;
  r.texture = tex;
  r.rows = m.put(gx_rows({{{{0, 1}}}}));
  r.row_count = 1;
  m.v1_record(r);
  m.bounds("__BBOX::body", {0, 0, 0, 1, 1, 0});
  return m.build().bytes;
}

Bytes seed_skeleton() {
  std::vector<kovo_assets::qwml::Bone> bones(4);
  // Starts at 1 because bone 0 is the root and has no predecessor. The others form a chain in
  // which a parent comes before its child.
  for (std::size_t i = 1; i < bones.size(); ++i) {
    bones[i].parent = i - 1;
    bones[i].translation = {0, 1, 0};
  }
  GcModelWriter m;
  m.skeleton("__Skeleton::player", bones);
  // The names vary on purpose, with two or three colons and a dotted path; the numbers index the
  // four bones above.
  m.bone_symbol("__Bone::Root", 0);
  m.bone_symbol("__Bone::Root.Pelvis", 1);
  m.bone_symbol("__Bone:::Spine", 2);
  m.bone_symbol("__Bone::Head", 3);
  return m.build().bytes;
}

// Crafted containers among the seeds: a whole disc declared with a file of nearly all of it, and
// two raw-data stretches naming one group record.
Bytes declared_rvz() {
  // The file really holds 300 bytes but declares 0x50000000, which is 1.25 GiB. The disc size is
  // raised to the reader's maximum so that the declared length has room.
  return wia(
      GcnWriter(small_disc_writer()).declared_length("database/xdbplyr.ndf", 0x50000000).build(),
      {.rvz = true, .method = kZstd, .chunk_size = 0x8000, .disc_size = kovo_assets::gcn::kMaxDiscSize});
}
Bytes stretches_wia() {
  // The stretches cover 0x80 up to 1 MiB, and 2 MiB up to the disc's end at 4 MiB. Both end in 0,
  // 1 and so share the same group.
  return wia(small_disc(), {.method = kPurge,
                            .disc_size = 4u << 20,
                            .raw_data = {{0x80, 0x100000 - 0x80, 0, 1}, {0x200000, 0x200000, 0, 1}}});
}
// A GCZ head, which the reader refuses.
Bytes gcz_head() {
  kovo_testkit::Writer w;
  // The sizes agree with each other: 0x57058000 divided by 0x8000 is 0xAE0B, the last word before
  // the filler.
  w.u32_le(0xB10BC001).u32_le(0).u32_le(0x4000).u32_le(0).u32_le(0x57058000).u32_le(0).u32_le(0x8000);
  w.u32_le(0xAE0B).fill(0x40);
  return w.bytes();
}

// The seeds parse: a change that breaks one shows here before the fuzzer starts from dead seeds.
TEST(GameCubeFuzzSeeds, SeedsAreReadable) {
  // Taken by value because elements of an initializer list are const, and from_bytes is given the
  // vector by move.
  for (Bytes seed : {wia(small_disc(), {.rvz = true, .method = kZstd, .chunk_size = 0x8000}), declared_rvz(),
                     stretches_wia()}) {
    auto image = kovo_assets::gcn::Image::from_bytes(std::move(seed));
    // Has to stop the test on failure, since the next line dereferences the image.
    ASSERT_TRUE(image) << image.error().message();
    EXPECT_TRUE(kovo_assets::gcdisc::GcDisc::open(std::move(*image)));
  }
  EXPECT_EQ(kovo_assets::gcn::Image::from_bytes(gcz_head()).error().message(),
            "GCZ images are not supported");
  EXPECT_TRUE(kovo_assets::gsh::parse(seed_sheet()));
  auto v3 = kovo_assets::qwml_gc::parse(seed_v3_model());
  ASSERT_TRUE(v3);
  EXPECT_EQ(v3->meshes.size(), 1u);
  auto v1 = kovo_assets::qwml_gc::parse(seed_v1_model());
  ASSERT_TRUE(v1);
  EXPECT_EQ(v1->meshes.size(), 1u);
  EXPECT_TRUE(kovo_assets::qwml_gc::parse_skeleton(seed_skeleton()));
}

// Writes the seed inputs of the GameCube fuzz targets into the source tree; run by hand after
// changing a writer:
//   KOVO_SOURCE_DIR=$PWD build/release/kovo_assets/kovo_assets_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WriteGameCubeFuzzSeeds'
TEST(GameCubeFuzzSeeds, DISABLED_WriteGameCubeFuzzSeeds) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  // Must come before the path is built, as a path can't be made from a null pointer.
  ASSERT_NE(root, nullptr);
  const auto corpus = std::filesystem::path(root) / "kovo_assets" / "fuzz" / "corpus";
  auto write = [&](const char* target, const char* name, const Bytes& bytes) {
    // An output stream doesn't create folders, so the target's folder is made first. Existing
    // seeds of the same name are overwritten.
    std::filesystem::create_directories(corpus / target);
    std::ofstream(corpus / target / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  // Built once: the first six files wrap this same disc in different containers, so they differ in
  // packing and not in content.
  const GcnDisc disc = small_disc();
  write("gcn_image", "plain.iso", disc.bytes);
  write("gcn_image", "blocks.ciso", ciso(disc.bytes));
  write("gcn_image", "purge.wia", wia(disc, {.method = kPurge}));
  write("gcn_image", "lzma2.wia", wia(disc, {.method = kLzma2, .level = 1}));
  write("gcn_image", "zstd.rvz", wia(disc, {.rvz = true, .method = kZstd, .chunk_size = 0x8000}));
  write("gcn_image", "bzip2.rvz", wia(disc, {.rvz = true, .method = kBzip2, .chunk_size = 0x8000}));
  write("gcn_image", "declared.rvz", declared_rvz());
  write("gcn_image", "stretches.wia", stretches_wia());
  write("gcn_image", "head.gcz", gcz_head());
  write("gsh", "four.gsh", seed_sheet());
  write("qwml_gc_model", "third.o", seed_v3_model());
  write("qwml_gc_model", "first.o", seed_v1_model());
  write("qwml_gc_skeleton", "player.o", seed_skeleton());
}

}  // namespace
}  // namespace gamecube_fuzz_seeds_test
