/*
 * Builds small GameCube disc images in memory, some with broken or oversized file tables, and
 * checks what GcDisc makes of them. Bytes go from GcnWriter through gcn::Image::from_bytes into
 * GcDisc::open, by way of opened() where the disc has to open and open_error() where the outcome
 * is the thing under test. fst() lays out file tables by hand, for shapes that a normal build
 * would not give. Errors are compared by their text, in full or by their beginning, so rewording a
 * message in the reader means changing it here too.
 */
#include "kovo_assets/disc/gcdisc.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "testkit/bytes/writer.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/gamecube/gcn_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <gtest/gtest.h>

namespace gcdisc_test {
namespace {

using namespace kovo_assets;
using gcdisc::GcDisc;
using kovo_testkit::GcnWriter;
using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Only for images that have to open: a failed EXPECT is recorded but does not leave the function,
// and the result is dereferenced next. Images that may be refused go through open_error().
GcDisc opened(const Bytes& plain) {
  auto image = gcn::Image::from_bytes(plain);
  EXPECT_TRUE(image) << image.error().message();
  auto disc = GcDisc::open(std::move(*image));
  EXPECT_TRUE(disc) << disc.error().to_string();
  return std::move(*disc);
}

GcDisc sample() { return opened(kovo_testkit::sample_gcn_disc().build().bytes); }

// What opening a disc fails with.
std::string open_error(const Bytes& plain) {
  auto image = gcn::Image::from_bytes(plain);
  // Both stages report through the same error type, so a caller can compare the text without
  // knowing whether the image or the file table was refused.
  if (!image) return gcdisc::reader_error(image.error()).to_string();
  auto disc = GcDisc::open(std::move(*image));
  return disc ? std::string("opened") : disc.error().to_string();
}

template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("no error") : r.error().to_string();
}

// A raw FST: nodes (kind, name offset, offset or parent, length or end), then the names.
Bytes fst(const std::vector<std::array<std::uint32_t, 4>>& nodes, std::string_view names) {
  // Each node takes 12 bytes: {0, 4, 0x10, 0} becomes 00 000004 00000010 00000000. Nothing is
  // checked against the names or the node count, which lets the tests below write tables that
  // contradict themselves.
  kovo_testkit::Writer w;
  for (const auto& n : nodes) w.u8(static_cast<std::uint8_t>(n[0])).u24_be(n[1]).u32_be(n[2]).u32_be(n[3]);
  w.text(names);
  return w.bytes();
}

TEST(GcDiscOpen, IndexesEveryFileUnderItsLoweredPath) {
  GcDisc disc = sample();
  // The list follows the table and keeps both files named dup.bin, although a lookup by path
  // reaches only one of them.
  EXPECT_EQ(disc.files(),
            (std::vector<std::string>{"/xf/player.viv", "/database/xdbplyr.ndf", "/a/b/c/d/deep.bin",
                                      "/empty.bin", "/dup.bin", "/dup.bin", "/movies/big.thp"}));
  struct Case {
    const char* path;
    bool found;
  };
  // A lookup ignores case but nothing else: the leading slash is needed, and doubled slashes are
  // not folded.
  const Case cases[] = {{"/xf/player.viv", true}, {"/XF/PLAYER.VIV", true},   {"/Xf/Player.viv", true},
                        {"xf/player.viv", false}, {"//xf/player.viv", false}, {"/xf//player.viv", false}};
  for (const Case& c : cases) EXPECT_EQ(disc.stat(c.path).has_value(), c.found) << c.path;
  // Of two files with one path the later is read.
  auto dup = disc.read("/dup.bin");
  ASSERT_TRUE(dup);
  EXPECT_EQ(*dup, text("second"));
  EXPECT_EQ(disc.stat("/empty.bin")->size, 0u);
  EXPECT_EQ(disc.game_id(), "GW4E69");
  EXPECT_EQ(disc.title(), "Kovo Street Three");
}

TEST(GcDiscRead, ChecksRangesAgainstTheFile) {
  GcDisc disc = sample();
  const std::uint64_t size = disc.stat("/xf/player.viv")->size;
  constexpr std::uint64_t kTop = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* path;
    std::uint64_t offset, length;
    std::string error;  // empty: the read succeeds
  };
  // A read of no bytes at the very end is valid, one byte more is not. The two cases with kTop
  // would wrap if offset and length were simply added: (2^64 - 2) + 4 gives 2 and 4 + (2^64 - 1)
  // gives 3, both of which look like small ends. A missing file fails even for length 0, and
  // errors quote the path as the caller wrote it.
  const Case cases[] = {
      {"/XF/Player.VIV", size, 0, ""},
      {"/XF/Player.VIV", size, 1, "unexpected data: read past the end of /XF/Player.VIV"},
      {"/XF/Player.VIV", kTop - 1, 4, "unexpected data: read past the end of /XF/Player.VIV"},
      {"/XF/Player.VIV", 4, kTop, "unexpected data: read past the end of /XF/Player.VIV"},
      {"/XF/None.bin", 0, 0, "not found: /XF/None.bin"},
      {"/empty.bin", 0, 0, ""},
  };
  for (const Case& c : cases) {
    auto got = disc.read_range(c.path, c.offset, c.length);
    if (c.error.empty()) {
      ASSERT_TRUE(got) << c.path << " " << got.error().to_string();
      EXPECT_EQ(got->size(), c.length);
    } else {
      EXPECT_EQ(error_of(got), c.error) << c.path << " " << c.offset;
    }
  }
  EXPECT_EQ(error_of(disc.read("/XF/Missing")), "not found: /XF/Missing");
  auto empty = disc.read("/EMPTY.BIN");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto part = disc.read_range("/xf/player.viv", 0, 4);
  ASSERT_TRUE(part);
  EXPECT_EQ(*part, text("BIGF"));
}

TEST(GcDiscRead, FileLyingPastTheDiscIsAnIoError) {
  GcnWriter w;
  w.file("far.bin", text("abc"));
  kovo_testkit::GcnDisc built = w.build();
  // The file's offset word in the FST, node 1: moved past the end of the disc.
  const std::size_t node = built.fst_offset + 12 + 4;
  for (int i = 0; i < 4; ++i) built.bytes[node + i] = 0x7F;
  // The disc still opens: where a file lies is checked when it is read, not when the table is
  // indexed.
  GcDisc disc = opened(built.bytes);
  auto r = disc.read("/far.bin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), error::Error::Kind::Io);
  EXPECT_EQ(r.error().message(),
            fmt::format("file at 0x7f7f7f7f+0x3 lies past the end of the disc ({:#x})", built.bytes.size()));
}

TEST(GcDiscRead, MainDolEndsAtItsLastSection) {
  GcnWriter w;
  // Uses the first, a middle and the last of the 18 section slots. The sizes 0x10 and 0x21 are not
  // multiples of 0x20, so the end of the last section, 0x160 + 0x21 = 0x181, can be told from a
  // padded one.
  w.dol_section(0, Bytes(0x40, 1)).dol_section(6, Bytes(0x10, 2)).dol_section(17, Bytes(0x21, 3));
  const kovo_testkit::GcnDisc built = w.build();
  GcDisc disc = opened(built.bytes);
  auto dol = disc.main_dol();
  ASSERT_TRUE(dol) << dol.error().to_string();
  // Header, 0x40 at 0x100, 0x10 at 0x140, 0x21 at 0x160.
  EXPECT_EQ(dol->size(), 0x181u);
  EXPECT_EQ(*dol,
            Bytes(built.bytes.begin() + built.dol_offset, built.bytes.begin() + built.dol_offset + 0x181));

  kovo_testkit::GcnDisc huge = w.build();
  const std::size_t size17 = huge.dol_offset + 0x90 + 4 * 17;
  // This is the top byte of the size word, so the size becomes 0x02000021. Added to the section's
  // offset 0x160 it gives the 33554817 bytes named in the error.
  huge.bytes[size17] = 0x02;  // section 17 grows to 32 MiB and more
  EXPECT_EQ(error_of(opened(huge.bytes).main_dol()),
            "unexpected data: GameCube disc: main executable of 33554817 bytes too large");
  // Header word 0x420 holds the offset of the main executable. Opening the disc does not check it,
  // only main_dol() does.
  kovo_testkit::GcnDisc outside = GcnWriter().header_word(0x420, 0x7FFFFF00).build();
  EXPECT_EQ(error_of(opened(outside.bytes).main_dol()),
            fmt::format("unexpected data: GameCube disc: main executable at 0x7fffff00 lies past the end of "
                        "the disc ({:#x})",
                        outside.bytes.size()));
}

TEST(GcDiscOpen, RefusesBrokenFileTables) {
  // With the NUL after it, this name ends one byte too late: 255 characters and a NUL are the most
  // that fit in 256 bytes.
  const std::string long_name(256, 'n');
  struct Case {
    const char* what;
    GcnWriter writer;
    std::string error;
  };
  const auto with_fst = [](Bytes table) { return GcnWriter().fst_bytes(std::move(table)); };
  // Header words 0x424 and 0x428 hold the offset and size of the file table. The other cases
  // replace the table itself and break one rule each; for example, 3 nodes need 36 bytes but only
  // 24 are there. In the last case the table ends before any NUL, which gives the same error as a
  // name that is too long.
  Case cases[] = {
      {"table past the disc", GcnWriter().header_word(0x424, 0x7FFFFFF0),
       "GameCube disc: file table at 0x7ffffff0+0xc lies past the end of the disc"},
      {"table of 16 MiB and one byte", GcnWriter().header_word(0x428, (16u << 20) + 1),
       "GameCube disc: file table of 16777217 bytes too large"},
      {"table without a root", with_fst(Bytes(8, 1)),
       "GameCube file table: file table of 8 bytes holds no root"},
      {"root that is a file", with_fst(fst({{0, 0, 0, 1}}, "")),
       "GameCube file table: root node is not a folder"},
      {"more nodes than bytes", with_fst(fst({{1, 0, 0, 3}, {0, 0, 0, 0}}, "")),
       "GameCube file table: 3 nodes do not fit in 24 bytes"},
      {"name offset outside the names", with_fst(fst({{1, 0, 0, 2}, {0, 4, 0x10, 0}}, "abc")),
       "GameCube file table: name offset 0x4 outside the names (0x3)"},
      {"name not ended within 256 bytes", with_fst(fst({{1, 0, 0, 2}, {0, 0, 0x10, 0}}, long_name + '\0')),
       "GameCube file table: name at 0x0 not ended within 256 bytes"},
      {"last name without an end", with_fst(fst({{1, 0, 0, 2}, {0, 0, 0x10, 0}}, "abc")),
       "GameCube file table: name at 0x0 not ended within 256 bytes"},
  };
  for (Case& c : cases) {
    const std::string got = open_error(c.writer.build().bytes);
    // Looks for the expected text at the start only, so a message may go on with further details.
    EXPECT_EQ(got.rfind("unexpected data: " + c.error, 0), 0u) << c.what << ": " << got;
  }
}

TEST(GcDiscOpen, WalksFoldersByTheirEndIndexAndSkipsOtherKinds) {
  // root, folder "A" ending at 3, its file "x", a node of kind 2, file "y" at the root again.
  const Bytes table = fst({{1, 0, 0, 5}, {1, 0, 0, 3}, {0, 2, 0, 0}, {2, 4, 0, 0}, {0, 6, 0, 0}},
                          std::string_view("A\0x\0z\0y\0", 8));
  // The end index 3 means that folder "A" holds node 2 alone. Node 3 has neither of the known
  // kinds and is passed over, so "z" is not listed, and "y" belongs to the root again. The names
  // need an explicit length of 8 because they contain NULs.
  GcDisc disc = opened(GcnWriter().fst_bytes(table).build().bytes);
  EXPECT_EQ(disc.files(), (std::vector<std::string>{"/a/x", "/y"}));
}

TEST(GcDiscOpen, TitlesAndGameIds) {
  // Fills the whole title field, leaving no room for a terminator.
  std::array<std::uint8_t, 64> no_nul{};
  no_nul.fill('T');
  struct Case {
    const char* what;
    GcnWriter writer;
    std::string id, title;
  };
  // A title that can't be decoded becomes "[invalid]" as a whole, while a bad byte in a game id is
  // replaced by U+FFFD and the rest is kept. The blanks trimmed from a title include the
  // ideographic space U+3000. The id literals are split before "69" because a hex escape would
  // otherwise take those digits as well.
  Case cases[] = {
      {"no NUL in the 64 bytes", GcnWriter().title_field(no_nul), "GW4E69", "[invalid]"},
      {"not UTF-8", GcnWriter().title("Caf\xE9"), "GW4E69", "[invalid]"},
      {"white space around", GcnWriter().title("\t Street \xE3\x80\x80"), "GW4E69", "Street"},
      {"Latin-1 game id",
       GcnWriter().game_id("GQ9\xC9"
                           "69"),
       "GQ9\xEF\xBF\xBD"
       "69",
       ""},
  };
  for (Case& c : cases) {
    GcDisc disc = opened(c.writer.build().bytes);
    EXPECT_EQ(disc.game_id(), c.id) << c.what;
    EXPECT_EQ(disc.title(), c.title) << c.what;
  }
}

TEST(GcDiscBig, ReadsTheIndexAndNeverTheMembers) {
  GcDisc disc = sample();
  auto entries = disc.big_index("/XF/PLAYER.VIV");
  ASSERT_TRUE(entries) << entries.error().to_string();
  ASSERT_EQ(entries->size(), 3u);
  const auto names = gcdisc::big_name_map(*entries);
  // Three entries give two names, as the map's keys are in lower case and a later entry replaces
  // an earlier one.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names.at("face.gsh"), (*entries)[1]);  // Face.gsh then face.gsh: the second
  EXPECT_EQ(names.at("skeleton.o").name, "skeleton.o");

  const Bytes big = kovo_testkit::BigWriter("BIGF").add("a.bin", text("12345")).build();
  Bytes long_header = big;
  long_header[12] = 0x7F;  // header length far past the file: read to its end only
  GcnWriter w;
  // Twelve bytes stop just before the header length, the fourth word of the archive header, so
  // reading it fails at 0xc.
  w.file("short.big", Bytes(big.begin(), big.begin() + 12)).file("long.big", long_header);
  GcDisc small = opened(w.build().bytes);
  EXPECT_EQ(error_of(small.big_index("/short.big")),
            "unexpected data: read of 4 bytes at 0xc past end (0xc)");
  auto long_entries = small.big_index("/long.big");
  ASSERT_TRUE(long_entries) << long_entries.error().to_string();
  EXPECT_EQ(long_entries->front().name, "a.bin");
  EXPECT_EQ(error_of(small.big_index("/none.big")), "not found: /none.big");
}

// Tables whose paths would cost the square of their size: folders nested thousands deep, and
// thousands of nodes sharing one long name.
Bytes deep_folders(std::uint32_t depth) {
  std::vector<std::array<std::uint32_t, 4>> nodes{{1, 0, 0, depth + 1}};
  // Each folder lies in the one before it and all end with the table. At level i the path is 2i
  // bytes long, so 60000 levels add up to about 3.6 billion bytes from a table of 720014.
  for (std::uint32_t i = 1; i <= depth; ++i) nodes.push_back({1, 0, i - 1, depth + 1});
  return fst(nodes, std::string_view("d\0", 2));
}
Bytes shared_name(std::uint32_t count) {
  std::vector<std::array<std::uint32_t, 4>> nodes{{1, 0, 0, count + 1}};
  // All nodes share name offset 0, so each one costs only 12 bytes in the table but 256 in its
  // path, slash included.
  for (std::uint32_t i = 1; i <= count; ++i) nodes.push_back({0, 0, 0x10, 0});
  return fst(nodes, std::string(255, 'n') + '\0');
}

TEST(GcDiscBoundedWork, PathsStayWithinSixteenTimesTheTable) {
  struct Case {
    const char* what;
    Bytes table;
    bool opens;
  };
  // For 60000 files the paths take 15360000 bytes, more than 16 times the table's 720268. For 20
  // files they take 5120, within 16 times 508. The small cases show that the limit does not refuse
  // such shapes as such.
  const Case cases[] = {
      {"folders 20 deep", deep_folders(20), true},
      {"folders 60000 deep", deep_folders(60000), false},
      {"60000 files named by one 255-byte name", shared_name(60000), false},
      {"20 files named by one 255-byte name", shared_name(20), true},
  };
  for (const Case& c : cases) {
    const Bytes plain = GcnWriter().fst_bytes(c.table).build().bytes;
    // The measured part covers opening only; the image is built beforehand, so its cost does not
    // count.
    const auto run = kovo_testkit::measure(plain.size(), [&] { return open_error(plain); });
    kovo_testkit::expect_bounded_work(run, c.what);
    EXPECT_LE(run.peak, kovo_testkit::budget(plain.size(), 64, 1 << 20)) << c.what;
    // A run without a result reads as "refused", which is neither "opened" nor the expected error,
    // so it fails whichever outcome the case wants.
    const std::string got = run.result.value_or("refused");
    EXPECT_EQ(got == "opened", c.opens) << c.what << ": " << got;
    // The refusal has to come from the path limit, not from another rule that the table might
    // break.
    if (!c.opens) {
      EXPECT_EQ(got, "unexpected data: GameCube file table: paths too long") << c.what;
    }
  }
}

}  // namespace
}  // namespace gcdisc_test
