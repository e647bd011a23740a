/*
 * Checks qwml_gc::parse_skeleton on skeletons built in memory by GcModelWriter. The bones from
 * numbered() have fields that depend on their index, so a record read from the wrong place shows
 * up in the comparison. The skeleton symbol locates the bone records, and separate bone symbols
 * supply names by pointing at an index. The last test pins down the sizes at which reading fails.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "kovo_assets/gamecube/qwml_gc/skeleton.hpp"
#include "testkit/bytes/writer.hpp"
#include "testkit/gamecube/gc_model_writer.hpp"

#include <gtest/gtest.h>

namespace qwml_gc_skeleton_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::GcModelWriter;
using Bytes = std::vector<std::uint8_t>;

template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("no error") : r.error().to_string();
}

// Bone i: scale (1, 2, 3) + i, rotation (0.5, 0.5, 0.5, 0.5), translation (i, 0, -i), extra i,
// inverse bind the identity with i in element 13.
std::vector<qwml::Bone> numbered(std::size_t n) {
  std::vector<qwml::Bone> bones(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float f = static_cast<float>(i);
    bones[i].scale = {1 + f, 2 + f, 3 + f};
    bones[i].rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    bones[i].translation = {f, 0, -f};
    bones[i].extra = static_cast<std::uint32_t>(0xABC00000 + i);
    bones[i].inverse_bind[13] = f;
  }
  return bones;
}

// A parent is kept only if its index is below the bone's own, so parents come before children and
// no cycle can form. The name is the part after the dot, or all that follows __Bone:: or __Bone:::
// if there is no dot; a trailing dot gives an empty name.
TEST(GcSkeleton, ReadsTheBoneRecords) {
  GcModelWriter m;
  m.zeros(8);
  const std::vector<qwml::Bone> bones = numbered(4);
  m.skeleton("__Skeleton::player", bones, std::nullopt, {-1, 0, 2, 5});
  m.bone_symbol("__Bone::Root", 0);
  m.bone_symbol("__Bone::Root.Pelvis", 1);
  m.bone_symbol("__Bone:::Spine", 2);
  m.bone_symbol("__Bone::Root.", 3);
  auto got = qwml_gc::parse_skeleton(m.build().bytes);
  ASSERT_TRUE(got) << got.error().to_string();
  ASSERT_EQ(got->size(), 4u);
  const std::vector<std::string> names = {"Root", "Pelvis", "Spine", ""};
  // Stored parents -1, 0, 2 (itself) and 5 (after itself): only bone 1 keeps one.
  const std::vector<std::optional<std::size_t>> parents = {std::nullopt, 0, std::nullopt, std::nullopt};
  for (std::size_t i = 0; i < 4; ++i) {
    const qwml::Bone& b = (*got)[i];
    EXPECT_EQ(b.name, names[i]);
    EXPECT_EQ(b.parent, parents[i]) << i;
    // Plain equality works here: the floats are stored and read back without any arithmetic on
    // them.
    EXPECT_EQ(b.scale, bones[i].scale);
    EXPECT_EQ(b.rotation, bones[i].rotation);
    EXPECT_EQ(b.translation, bones[i].translation);
    EXPECT_EQ(b.extra, bones[i].extra);
    EXPECT_EQ(b.inverse_bind, bones[i].inverse_bind);
  }
}

// An index beyond the bones is ignored, whereas one that cannot be read at all fails the parse, as
// the next test shows.
TEST(GcSkeleton, BoneSymbolsNameTheirIndex) {
  GcModelWriter m;
  m.skeleton("__Skeleton::x", numbered(30));
  m.bone_symbol("__Bone::Pelvis", 4);
  m.bone_symbol("__Bone::Hips", 4);   // later wins
  m.bone_symbol("__Bone::Far", 300);  // past the bones: passed over
  m.bone_symbol("__Bones", 5);        // not a bone symbol at all
  m.symbol("__Skeleton::later", 0);   // the first skeleton symbol counts
  auto got = qwml_gc::parse_skeleton(m.build().bytes);
  ASSERT_TRUE(got) << got.error().to_string();
  ASSERT_EQ(got->size(), 30u);
  EXPECT_EQ((*got)[4].name, "Hips");
  EXPECT_EQ((*got)[5].name, "");
}

TEST(GcSkeleton, RefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string error;
  };
  GcModelWriter no_symbol;
  no_symbol.zeros(64);
  no_symbol.symbol("__Skeleton:", 0);
  GcModelWriter too_many;
  too_many.skeleton("__Skeleton::x", numbered(257));
  GcModelWriter third;
  third.skeleton("__Skeleton::x", numbered(2), 3);  // claims a third record
  GcModelWriter short_record;                       // the second record's last byte missing
  // 8 + 4 + 4 + 2 * 112 - 1 = 239 bytes, or 0xef. The last four-byte read starts at 236, or 0xec,
  // and lacks one byte.
  short_record.symbol(
      "__Skeleton::x",
      short_record.put(kovo_testkit::Writer().fill(8).u32_be(2).fill(4 + 2 * 112 - 1).bytes()));
  GcModelWriter lost_bone;
  lost_bone.skeleton("__Skeleton::x", numbered(2));
  lost_bone.symbol("__Bone::Lost", lost_bone.size() + 100);
  GcModelWriter no_count;
  no_count.symbol("__Skeleton::x", no_count.zeros(8));
  // A 16-byte header, with the count at offset 8, and 112 bytes for each of the two bones: 240 is
  // where a third record would begin and where the data ends.
  const std::size_t end = 16 + 2 * 112;
  const Case cases[] = {
      {"no skeleton symbol", no_symbol.build().bytes, "no __Skeleton symbol"},
      {"257 bones", too_many.build().bytes, "skeleton with 257 bones"},
      {"a third record past the data", third.build().bytes,
       fmt::format("read of 4 bytes at {:#x} past end ({:#x})", end, end)},
      {"a record one byte short", short_record.build().bytes, "read of 4 bytes at 0xec past end (0xef)"},
      {"a bone index past the data", lost_bone.build().bytes,
       fmt::format("read of 4 bytes at {:#x} past end ({:#x})", end + 100, end)},
      {"no count", no_count.build().bytes, "read of 4 bytes at 0x8 past end (0x8)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of(qwml_gc::parse_skeleton(c.bytes)), "unexpected data: " + c.error) << c.what;

  // The largest count accepted; one more bone is refused above.
  GcModelWriter most;
  most.skeleton("__Skeleton::x", numbered(256));
  auto bones = qwml_gc::parse_skeleton(most.build().bytes);
  ASSERT_TRUE(bones);
  EXPECT_EQ(bones->size(), 256u);
}

}  // namespace
}  // namespace qwml_gc_skeleton_test
