// Crafted GameCube images (testkit/gamecube/gcn_hostile.hpp) read the way the libraries read a disc, and
// registered the way the game's start-up registers --v3 and --v1 (gc_discs::add): whatever they
// declare, memory stays within the house budget of the image's own size and the reading ends in
// one error line, never in an exception or a read past a buffer.
#include "testkit/gamecube/gcn_hostile.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_discs.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"
#include "testkit/gamecube/gc_sample_discs.hpp"
#include "testkit/gamecube/gcn_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/bounded_work.hpp"
#include "testkit/models/model_writer.hpp"

#include <gtest/gtest.h>

namespace gcn_hostile_test {
namespace {

using namespace kovo_assets;
using Bytes = std::vector<std::uint8_t>;

// A disc of a few kilobytes: a DOL, a table the readers read whole, a BIG archive and files in
// folders, all inside the first 32 KiB.
kovo_testkit::GcnWriter small_disc() {
  kovo_testkit::GcnWriter w;
  w.game_id("GW4E69").title("Crafted");
  w.dol_section(0, kovo_testkit::gcn_pattern(0x400, 1)).dol_section(8, kovo_testkit::gcn_pattern(0x80, 2));
  w.file("database/table.ndf", kovo_testkit::gcn_pattern(0x600, 3))
      .file("xf/archive.viv", kovo_testkit::gcn_pattern(0x900, 4))
      .file("a/b/file.bin", kovo_testkit::gcn_pattern(0x300, 5));
  return w;
}

// Everything a library could ask of the disc: every file whole and as a BIG archive, and the
// main executable. The first error, or "read".
std::string read_everything(const Bytes& bytes) {
  auto image = gcn::Image::from_bytes(bytes);
  if (!image) return gcdisc::reader_error(image.error()).to_string();
  auto disc = gcdisc::GcDisc::open(std::move(*image));
  if (!disc) return disc.error().to_string();
  for (const std::string& path : disc->files()) {
    if (auto whole = disc->read(path); !whole) return whole.error().to_string();
    (void)disc->big_index(path);
  }
  if (auto dol = disc->main_dol(); !dol) return dol.error().to_string();
  return "read";
}

TEST(GcnHostile, ReadsOfCraftedImagesStayWithinTheBudget) {
  const auto shapes = kovo_testkit::hostile_gcn_images(small_disc(), "database/table.ndf");
  for (const kovo_testkit::HostileImage& h : shapes) {
    EXPECT_LE(h.bytes.size(), std::size_t{64} << 10) << h.name;
    const auto run = kovo_testkit::measure(h.bytes.size(), [&] { return read_everything(h.bytes); });
    kovo_testkit::expect_bounded(run, h.name);
    if (!run.result) continue;
    const std::string& got = *run.result;
    EXPECT_EQ(got.find('\n'), std::string::npos) << h.name;
    if (!h.error.empty()) {
      EXPECT_NE(got.find(h.error), std::string::npos) << h.name << ": " << got;
    }
  }
}

// Two raw-data stretches naming one group record for groups of other lengths: each gets the
// output of its own length (a purge group decodes to any length, its tail zeros), and a read of
// one never serves the other, whichever comes first.
TEST(GcnHostile, StretchesSharingAGroupRecordEachDecodeTheirOwnLength) {
  const Bytes plain = small_disc().build().bytes;
  kovo_testkit::WiaOptions o{.method = kovo_testkit::kPurge,
                             .disc_size = 4u << 20,
                             .raw_data = {{0x80, 0x100000 - 0x80, 0, 1}, {0x200000, 0x200000, 0, 1}}};
  auto image = gcn::Image::from_bytes(kovo_testkit::wia(plain, o));
  ASSERT_TRUE(image) << image.error().message();
  Bytes head(0x100), tail(0x100);
  ASSERT_TRUE(image->read(0x1000, head));               // the short stretch first
  ASSERT_TRUE(image->read(0x200000 + 0x180000, tail));  // past the short one's length
  EXPECT_EQ(tail, Bytes(0x100, 0));
  ASSERT_TRUE(image->read(0x200000 + 0x1000, tail));
  EXPECT_EQ(tail, head);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), plain.begin() + 0x1000));
  EXPECT_EQ(image->read(0x180000, head).error().message(), "WIA image holds no data at 0x180000");

  // RVZ: a group of zeros named by a short stretch and a long one.
  kovo_testkit::WiaOptions r{.rvz = true,
                             .method = kovo_testkit::kZstd,
                             .chunk_size = 0x8000,
                             .disc_size = 0x21000,
                             .raw_data = {{0x80, 0x10000 - 0x80, 0, 2}, {0x20000, 0x1000, 1, 1}}};
  auto rvz = gcn::Image::from_bytes(kovo_testkit::wia(plain, r));
  ASSERT_TRUE(rvz) << rvz.error().message();
  Bytes zeros(0x800, 0xEE);
  ASSERT_TRUE(rvz->read(0x20000, zeros));
  EXPECT_EQ(zeros, Bytes(0x800, 0));
  Bytes later(0x4000, 0xEE);
  ASSERT_TRUE(rvz->read(0xC000, later));
  EXPECT_EQ(later, Bytes(0x4000, 0));
}

// ---- the game's registration of --v3 and --v1 discs ----

class GcnHostileRegistration : public ::testing::Test {
 protected:
  void SetUp() override { gc_discs::detail::reset(); }
  void TearDown() override { gc_discs::detail::reset(); }

  // Registers each shape over `title` and, when it registers, loads the character `id`: within
  // the budget every time. A shape with an error is refused with one line holding it, except
  // those whose bytes the title's library never reads (`unread`, a part of their error).
  void register_each(const kovo_testkit::GcnWriter& title, std::string_view table, std::string_view id,
                     std::string_view unread) {
    static const std::vector<qwml::Bone> primary = kovo_testkit::player_skeleton();
    for (const kovo_testkit::HostileImage& h : kovo_testkit::hostile_gcn_images(title, table)) {
      const auto path = dir_.write("hostile.img", h.bytes);
      const auto run = kovo_testkit::measure(h.bytes.size(), [&] {
        auto added = gc_discs::add(path);
        if (!added) return added.error().to_string();
        auto loaded = gc_discs::load(id, 0, primary);
        return loaded ? std::string("registered") : "registered; " + loaded.error().to_string();
      });
      kovo_testkit::expect_bounded(run, h.name);
      gc_discs::detail::reset();
      if (!run.result) continue;
      const std::string& got = *run.result;
      EXPECT_EQ(got.find('\n'), std::string::npos) << h.name;
      const bool refused = !got.starts_with("registered");
      if (h.error.empty() || (!unread.empty() && h.error.find(unread) != std::string::npos)) {
        EXPECT_FALSE(refused) << h.name << ": " << got;
      } else {
        EXPECT_TRUE(refused) << h.name;
        EXPECT_NE(got.find(h.error), std::string::npos) << h.name << ": " << got;
      }
    }
  }

  kovo_testkit::TempDir dir_;
};

TEST_F(GcnHostileRegistration, ThirdTitleDiscsAreRefusedWithinTheBudget) {
  // The third title's library never reads the main executable.
  register_each(kovo_testkit::gc_sample_v3_disc().writer(), "database/xdbplyr.ndf", "v3gc:sam_stock",
                "main executable");
}

TEST_F(GcnHostileRegistration, FirstTitleDiscsAreRefusedWithinTheBudget) {
  register_each(kovo_testkit::gc_sample_v1_disc().writer(), "database/xdbplyr.adf", "v1gc:bob", "");
}

}  // namespace
}  // namespace gcn_hostile_test
