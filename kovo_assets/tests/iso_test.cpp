#include "kovo_assets/disc/iso.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/bounded_work.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace iso_test {
namespace {

using namespace kovo_assets;
using iso::ImageReader;
using iso::Iso;
using iso::IsoFile;
using kovo_testkit::IsoBuilder;
using kovo_testkit::IsoImage;
using Bytes = std::vector<std::uint8_t>;

Bytes as_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes pattern(std::size_t n, std::uint32_t seed) {
  Bytes out(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

Result<Iso> open_bytes(Bytes image) { return Iso::open(ImageReader::from_bytes(std::move(image))); }

Iso must_open(Bytes image) {
  auto iso = open_bytes(std::move(image));
  if (!iso) throw std::runtime_error("open failed: " + iso.error().to_string());
  return std::move(*iso);
}

std::string open_error(Bytes image) {
  auto iso = open_bytes(std::move(image));
  return iso ? std::string("opened") : iso.error().to_string();
}

std::vector<std::string> paths(const Iso& iso) {
  std::vector<std::string> out;
  for (const auto& [path, file] : iso.files()) out.emplace_back(path);
  return out;
}

// ---- lookups ------------------------------------------------------------------------------------

TEST(Iso, NormaliseStripsLeadingSlashesAndUpperCasesAsciiOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"/FE/XFONTSEN.BIN", "/FE/XFONTSEN.BIN"},
      {"fe/xfontsen.bin", "/FE/XFONTSEN.BIN"},
      {"///skpx_408.73", "/SKPX_408.73"},
      {"", "/"},
      {"/", "/"},
      {"a//b;1.", "/A//B;1."},
      {"fe\\x.bin", "/FE\\X.BIN"},
      {"\xc3\xa9t\xc3\xa9", "/\xc3\xa9T\xc3\xa9"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(iso::normalise(in), out) << in;
}

TEST(Iso, StatMatchesAnyCaseAndLeadingSlashesButNothingElse) {
  IsoBuilder b;
  b.add_file("/FE/XFONTSEN.BIN", "font");
  const IsoImage image = b.build();
  const Iso iso = must_open(image.bytes);
  const IsoFile want{image.files.at("/FE/XFONTSEN.BIN").sector, 4};
  for (const char* p : {"/FE/XFONTSEN.BIN", "FE/XFONTSEN.BIN", "fe/xfontsen.bin", "//FE/xfontsen.bin"}) {
    EXPECT_EQ(iso.stat(p), want) << p;
  }
  for (const char* p : {"FE\\XFONTSEN.BIN", "/FE/XFONTSEN.BIN;1", "/FE", "/FE/", "/FE//XFONTSEN.BIN"}) {
    EXPECT_FALSE(iso.stat(p)) << p;
  }
}

TEST(Iso, LookupsInAnyOrderFindEachPathsOwnFile) {
  // Paths of every length from 2 to 20 bytes, neighbours in the list that differ only in their
  // last byte or in one byte of the middle, and one that is the start of the next: read in list
  // order (each found where the last one was followed), backwards, twice in a row and in any case.
  IsoBuilder b;
  std::vector<std::string> names;
  for (std::size_t n = 1; n <= 19; ++n) names.push_back("/" + std::string(n, 'Q'));
  for (const char* p : {"/A/B/FILE0000.BIM", "/A/B/FILE0000.BIN", "/A/B/FILE0001.BIN", "/A/B/FILE1000.BIN",
                        "/A/B/FILE1000.BI"}) {
    names.emplace_back(p);
  }
  for (std::size_t k = 0; k < names.size(); ++k) b.add_file(names[k], std::to_string(k));
  Iso iso = must_open(b.build().bytes);
  std::vector<std::string> order;
  for (const auto& [path, file] : iso.files()) order.emplace_back(path);
  std::vector<std::string> lookups = order;
  lookups.insert(lookups.end(), order.rbegin(), order.rend());
  for (const std::string& p : order) lookups.insert(lookups.end(), {p, p});
  for (const std::string& p : order) {
    std::string lower = p;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lookups.push_back(lower);
  }
  for (const std::string& p : lookups) {
    const std::size_t k = static_cast<std::size_t>(
        std::find_if(names.begin(), names.end(),
                     [&](const std::string& n) { return iso::normalise(n) == iso::normalise(p); }) -
        names.begin());
    ASSERT_LT(k, names.size()) << p;
    auto r = iso.read(p);
    ASSERT_TRUE(r) << p;
    EXPECT_EQ(*r, as_bytes(std::to_string(k))) << p;
  }
  for (const char* p :
       {"/A/B/FILE0002.BIN", "/A/B/FILE1000.BINX", "/QQQQQQQQQQQQQQQQQQQQ", "/A/B/FILE1000.B"}) {
    EXPECT_FALSE(iso.stat(p)) << p;
  }
}

TEST(Iso, TheListsOwnPathsFindTheirFilesAndViewsCutShortFindTheirOwn) {
  // A caller walking the list hands back views of the list's own text. A view of the start of the
  // next listed path ("/QQ" of "/QQQ") begins where that path does, and is still its own path.
  IsoBuilder b;
  for (std::size_t n = 1; n <= 6; ++n) b.add_file("/" + std::string(n, 'Q'), std::to_string(n));
  b.add_file("/X.BIN", "x").add_file("/X.BINS", "xs");
  Iso iso = must_open(b.build().bytes);
  std::vector<std::pair<std::string_view, IsoFile>> listed(iso.files().begin(), iso.files().end());
  ASSERT_EQ(listed.size(), 8u);
  const auto own = [&](std::string_view path) {
    const auto at =
        std::find_if(listed.begin(), listed.end(), [&](const auto& e) { return e.first == path; });
    return at == listed.end() ? std::nullopt : std::optional(at->second);
  };
  // In list order each found where the last one was followed; then the one after it cut short,
  // where the next is expected; and backwards.
  for (std::size_t k = 0; k < listed.size(); ++k) {
    EXPECT_EQ(iso.stat(listed[k].first), listed[k].second) << listed[k].first;
    if (k + 1 == listed.size()) continue;
    const std::string_view next = listed[k + 1].first;
    EXPECT_EQ(iso.stat(next.substr(0, next.size() - 1)), own(next.substr(0, next.size() - 1))) << next;
  }
  for (std::size_t k = listed.size(); k-- > 0;) EXPECT_EQ(iso.stat(listed[k].first), listed[k].second);
  auto r = iso.read(listed[1].first);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, as_bytes("2"));
}

// ---- names --------------------------------------------------------------------------------------

struct NameCase {
  std::string record;
  std::string path;
};

class RecordName : public testing::TestWithParam<NameCase> {};

TEST_P(RecordName, IsEnteredUnderItsCleanedPath) {
  IsoBuilder b;
  b.add_file("/FE/" + GetParam().record, "x");
  EXPECT_EQ(paths(must_open(b.build().bytes)), std::vector<std::string>{GetParam().path});
}

INSTANTIATE_TEST_SUITE_P(
    Iso, RecordName,
    testing::Values(NameCase{"XFONTSEN.BIN;1", "/FE/XFONTSEN.BIN"}, NameCase{"XFONTSEN.", "/FE/XFONTSEN"},
                    NameCase{"xfontsen.bin", "/FE/XFONTSEN.BIN"}, NameCase{"NOEXT.;1", "/FE/NOEXT"},
                    NameCase{"A.B..;1;2", "/FE/A.B"}, NameCase{"v1.2.;3", "/FE/V1.2"},
                    // nothing left: the entry is the folder's path and "/"
                    NameCase{";1", "/FE/"}, NameCase{"...", "/FE/"},
                    // single-byte text: 0xE9 is U+00E9, two bytes in UTF-8
                    NameCase{"caf\xe9.txt", "/FE/CAF\xc3\xa9.TXT"},
                    NameCase{"abcdefgh\xe9;1", "/FE/ABCDEFGH\xc3\xa9"}, NameCase{"abc;\xe9", "/FE/ABC"},
                    // the suffix and the letters on either side of eight bytes
                    NameCase{"abcdefg;1", "/FE/ABCDEFG"}, NameCase{"abcdefgh;1", "/FE/ABCDEFGH"},
                    NameCase{"abcdefghijklmnop", "/FE/ABCDEFGHIJKLMNOP"}, NameCase{"AB;1", "/FE/AB"},
                    NameCase{"ABCDEFGHIJKLMNOPQRS.BIN;1", "/FE/ABCDEFGHIJKLMNOPQRS.BIN"},
                    NameCase{"ABCDEFGHI\xe9", "/FE/ABCDEFGHI\xc3\xa9"},
                    NameCase{"long_name.with.dots..;1", "/FE/LONG_NAME.WITH.DOTS"},
                    // the bytes beside a and z are not letters
                    NameCase{"`az{@AZ[.~", "/FE/`AZ{@AZ[.~"},
                    NameCase{std::string(200, 'q') + ";1", "/FE/" + std::string(200, 'Q')}));

TEST(Iso, FolderNamesAreCleanedLikeFileNames) {
  IsoBuilder b;
  b.add_file("/fe./sub;1/x.bin;1", "x");
  EXPECT_EQ(paths(must_open(b.build().bytes)), std::vector<std::string>{"/FE/SUB/X.BIN"});
}

TEST(Iso, LaterRecordOfTheSamePathReplacesTheEarlier) {
  IsoBuilder b;
  b.add_file("/FE/A.BIN;1", "old").add_file("/FE/B.BIN", "b");
  b.add_file("/FE/a.bin", "newer");
  Iso iso = must_open(b.build().bytes);
  EXPECT_EQ(*iso.read("/FE/A.BIN"), as_bytes("newer"));
  EXPECT_EQ(*iso.read("/FE/B.BIN"), as_bytes("b"));
}

// ---- reads --------------------------------------------------------------------------------------

TEST(Iso, ReadsWholeFilesRangesAndEmptyFiles) {
  const Bytes big = pattern(200 * 1024 + 7, 1);
  const Bytes hundred = pattern(100, 2);
  IsoBuilder b;
  b.add_file("/DATA/BIG.BIN", big)
      .add_file("/DATA/EMPTY.BIN", Bytes{})
      .add_file("/DATA/HUNDRED.BIN", hundred);
  Iso iso = must_open(b.build().bytes);

  EXPECT_EQ(*iso.read("data/big.bin"), big);
  EXPECT_EQ(*iso.read("/DATA/HUNDRED.BIN"), hundred);
  auto empty = iso.read("/DATA/EMPTY.BIN");
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_TRUE(empty->empty());

  EXPECT_EQ(*iso.read_range("/DATA/HUNDRED.BIN", 96, 4), Bytes(hundred.begin() + 96, hundred.end()));
  EXPECT_EQ(*iso.read_range("/DATA/HUNDRED.BIN", 100, 0), Bytes{});
  EXPECT_EQ(*iso.read_range("/DATA/BIG.BIN", 70000, 3), Bytes(big.begin() + 70000, big.begin() + 70003));
}

TEST(Iso, RangePastEndOfFileNamesTheCallersPath) {
  IsoBuilder b;
  b.add_file("/DATA/HUNDRED.BIN", pattern(100, 2));
  Iso iso = must_open(b.build().bytes);
  const std::tuple<std::uint64_t, std::uint64_t, std::string> cases[] = {
      {96, 5, "unexpected data: data/Hundred.bin: range 0x60+0x5 past end of file"},
      {101, 0, "unexpected data: data/Hundred.bin: range 0x65+0x0 past end of file"},
      {1, UINT64_MAX, "unexpected data: data/Hundred.bin: range 0x1+0xffffffffffffffff past end of file"},
      {UINT64_MAX, 2, "unexpected data: data/Hundred.bin: range 0xffffffffffffffff+0x2 past end of file"},
  };
  for (const auto& [start, length, message] : cases) {
    auto r = iso.read_range("data/Hundred.bin", start, length);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().to_string(), message);
  }
}

TEST(Iso, MissingFileIsNotFoundInTheCallersSpelling) {
  IsoBuilder b;
  b.add_file("/FE/XFONTSEN.BIN", "font");
  Iso iso = must_open(b.build().bytes);
  const auto read = iso.read("fe//xfontsen.bin");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), error::Error::Kind::NotFound);
  EXPECT_EQ(read.error().to_string(), "not found: fe//xfontsen.bin");
  EXPECT_EQ(iso.read_range("/fe/Missing.bin", 0, 0).error().to_string(), "not found: /fe/Missing.bin");
  EXPECT_TRUE(iso.read("/FE/XFONTSEN.BIN"));
}

// The buffered file reader must hand back exactly the image's bytes whatever mix of small reads
// (served from its buffer), reads straddling the buffer and large direct reads comes its way.
TEST(Iso, FileReaderAgreesWithTheImageForAnyMixOfReads) {
  const Bytes image = pattern(300 * 1024 + 123, 9);
  kovo_testkit::TempDir dir;
  const auto path = dir.write("img.iso", image);
  auto reader = ImageReader::open_file(path);
  ASSERT_TRUE(reader) << reader.error().to_string();
  ASSERT_EQ(reader->size(), image.size());

  std::mt19937 rng(5);
  const std::uint64_t lengths[] = {0, 1, 33, 2048, 8191, 8192, 8193, 20000, 100000};
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t length = lengths[rng() % std::size(lengths)];
    // Mostly near the previous read, as the directory walk and archive readers read.
    const std::uint64_t offset = rng() % (image.size() - length + 1);
    auto got = iso::read_at(*reader, offset, length);
    ASSERT_TRUE(got) << got.error().to_string();
    ASSERT_EQ(*got, Bytes(image.begin() + static_cast<std::ptrdiff_t>(offset),
                          image.begin() + static_cast<std::ptrdiff_t>(offset + length)))
        << "offset " << offset << " length " << length;
  }
  EXPECT_EQ(iso::read_at(*reader, image.size(), 0)->size(), 0u);
}

TEST(Iso, ReadsPastTheImageEndAreIoErrorsOfEitherSource) {
  const Bytes image = pattern(5000, 3);
  kovo_testkit::TempDir dir;
  auto file = ImageReader::open_file(dir.write("img.iso", image));
  ASSERT_TRUE(file);
  ImageReader memory = ImageReader::from_bytes(image);
  for (ImageReader* r : {&*file, &memory}) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{4999, 2},
                                                             {5000, 1},
                                                             {5001, 0},
                                                             {0, 5001},
                                                             {1, UINT64_MAX},
                                                             {UINT64_MAX, 1},
                                                             {0, std::uint64_t{1} << 40}};
    for (const auto& [offset, length] : cases) {
      auto got = iso::read_at(*r, offset, length);
      ASSERT_FALSE(got) << offset << "+" << length;
      EXPECT_EQ(got.error().kind(), error::Error::Kind::Io);
      EXPECT_EQ(got.error().to_string(), "i/o error: failed to fill whole buffer");
    }
    EXPECT_EQ(iso::read_at(*r, 4990, 10)->size(), 10u);  // still usable
  }
}

// ---- opening ------------------------------------------------------------------------------------

TEST(Iso, OpensAnImageFileAndServesItsFiles) {
  const Bytes big = pattern(70000, 4);
  IsoBuilder b;
  b.add_file("/SKPX_408.73;1", big).add_file("/FE/XFONTSEN.BIN;1", "font");
  kovo_testkit::TempDir dir;
  const auto path = dir.path() / "disc.iso";
  b.build().write(path);
  auto iso = Iso::open(path);
  ASSERT_TRUE(iso) << iso.error().to_string();
  EXPECT_EQ(paths(*iso), (std::vector<std::string>{"/FE/XFONTSEN.BIN", "/SKPX_408.73"}));
  EXPECT_EQ(*iso->read("/skpx_408.73"), big);
  EXPECT_EQ(*iso->read_range("/SKPX_408.73", 69990, 10), Bytes(big.end() - 10, big.end()));
  EXPECT_EQ(*iso->read("FE/XFONTSEN.BIN"), as_bytes("font"));
}

// Reads keep no position in the Iso, so threads sharing one each see their own files whole.
TEST(Iso, ThreadsSharingAnImageFileReadTheirOwnFiles) {
  IsoBuilder b;
  std::vector<Bytes> contents;
  for (int i = 0; i < 4; ++i) {
    contents.push_back(pattern(3000 + 9000 * i, static_cast<std::uint8_t>(i + 1)));
    b.add_file(fmt::format("/F{};1", i), contents.back());
  }
  kovo_testkit::TempDir dir;
  const auto path = dir.path() / "disc.iso";
  b.build().write(path);
  auto iso = Iso::open(path);
  ASSERT_TRUE(iso) << iso.error().to_string();
  std::vector<int> wrong(contents.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < contents.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 200; ++k) {
        auto whole = iso->read(fmt::format("/F{}", t));
        auto tail = iso->read_range(fmt::format("/F{}", t), 1000, 1500);
        if (!whole || *whole != contents[t] || !tail ||
            *tail != Bytes(contents[t].begin() + 1000, contents[t].begin() + 2500)) {
          ++wrong[t];
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(contents.size(), 0));
}

TEST(Iso, UnreadableImageFilesAreIoErrors) {
  kovo_testkit::TempDir dir;
  for (const auto& path : {dir.path() / "missing.iso", dir.path()}) {
    auto iso = Iso::open(path);
    ASSERT_FALSE(iso) << path;
    EXPECT_EQ(iso.error().kind(), error::Error::Kind::Io) << path;
    EXPECT_EQ(iso.error().to_string().rfind("i/o error: ", 0), 0u);
  }
}

TEST(Iso, ImageEndingBeforeTheDescriptorIsAnIoError) {
  IsoBuilder b;
  b.add_file("/A", "a");
  const Bytes whole = b.build().bytes;
  for (std::size_t size : {std::size_t{0}, std::size_t{2048}, std::size_t{0x8000}, std::size_t{34815}}) {
    auto iso = open_bytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    ASSERT_FALSE(iso) << size;
    EXPECT_EQ(iso.error().to_string(), "i/o error: failed to fill whole buffer") << size;
  }
  // Exactly the descriptor's sector is enough to check it; the root directory then lies beyond.
  EXPECT_EQ(open_error(Bytes(whole.begin(), whole.begin() + 34816)),
            "i/o error: failed to fill whole buffer");
}

TEST(Iso, RefusesAnythingButAPrimaryDescriptorAtSector16) {
  IsoBuilder b;
  b.add_file("/A", "a");
  const Bytes good = b.build().bytes;
  const std::pair<std::size_t, std::uint8_t> breaks[] = {
      {0x8000, 2}, {0x8000, 255}, {0x8000, 0}, {0x8001, 'c'}, {0x8005, '2'}};
  for (const auto& [at, value] : breaks) {
    Bytes image = good;
    image[at] = value;
    EXPECT_EQ(open_error(image), "unexpected data: no ISO9660 primary volume descriptor at sector 16") << at;
  }
  Bytes other_version = good;
  other_version[0x8006] = 9;  // the descriptor version is not checked
  EXPECT_EQ(paths(must_open(other_version)), std::vector<std::string>{"/A"});
}

// ---- directory walk -----------------------------------------------------------------------------

// A zero length byte ends the records of its sector: what follows in that sector is padding, even
// when it looks like a (broken) record, and the walk goes on in the next sector.
TEST(Iso, ZeroLengthByteSkipsToTheNextSector) {
  const Bytes a = IsoBuilder::record("A.BIN;1", 0, 0, false);
  Bytes first = a;
  first.push_back(0);
  first.push_back(20);  // would be a short record if it were read
  first.resize(2048 - 2 * 34, 0x55);
  IsoBuilder b;
  b.add_raw_record("/FE", first).add_raw_record("/FE", IsoBuilder::record("B.BIN;1", 0, 0, false));
  const IsoImage image = b.build();
  ASSERT_EQ(image.folders.at("/FE").size, 2 * 2048u);
  EXPECT_EQ(paths(must_open(image.bytes)), (std::vector<std::string>{"/FE/A.BIN", "/FE/B.BIN"}));
}

TEST(Iso, DirectoryDataMayEndRightAfterItsLastRecord) {
  IsoBuilder b;
  b.add_file("/FE/A.BIN", "a").add_file("/FE/LAST.BIN", "last");
  IsoImage image = b.build();
  const auto fe = image.folders.at("/FE");
  const std::size_t last = image.records.at("/FE/LAST.BIN");
  const auto end = static_cast<std::uint32_t>(last + image.bytes[last] - std::size_t{fe.sector} * 2048);

  image.set_extent(image.records.at("/FE"), fe.sector, end);
  EXPECT_EQ(paths(must_open(image.bytes)), (std::vector<std::string>{"/FE/A.BIN", "/FE/LAST.BIN"}));

  // One byte less cuts the last record: the range error of the directory data.
  image.set_extent(image.records.at("/FE"), fe.sector, end - 1);
  const std::size_t at = end - image.bytes[last];
  EXPECT_EQ(open_error(image.bytes), fmt::format("unexpected data: range {:#x}+{:#x} past end ({:#x})", at,
                                                 image.bytes[last], end - 1));
}

struct BadRecord {
  const char* what;
  Bytes record;
  std::string message;
};

Bytes with_length(Bytes record, std::size_t at, std::uint8_t value) {
  record[at] = value;
  return record;
}

class BadDirectoryRecord : public testing::TestWithParam<BadRecord> {};

TEST_P(BadDirectoryRecord, FailsTheWholeOpen) {
  IsoBuilder b;
  b.add_file("/FE/GOOD.BIN", "good").add_raw_record("/FE", GetParam().record).add_file("/OTHER.BIN", "o");
  EXPECT_EQ(open_error(b.build().bytes), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Iso, BadDirectoryRecord,
    testing::Values(
        BadRecord{"length 20", with_length(Bytes(20, 0), 0, 20), "unexpected data: short directory record"},
        BadRecord{"length 1", Bytes{1}, "unexpected data: short directory record"},
        BadRecord{"length 32", with_length(Bytes(32, 0), 0, 32), "unexpected data: short directory record"},
        // a 34-byte record whose name claims 10 bytes
        BadRecord{"name past record", with_length(IsoBuilder::record("N", 0, 0, false), 32, 10),
                  "unexpected data: range 0x21+0xa past end (0x22)"}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(Iso, WalksSixteenLevelsBelowTheRootButNotSeventeen) {
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "/D" + std::to_string(i);
  IsoBuilder ok;
  ok.add_file(sixteen + "/LEAF.BIN", "leaf");
  EXPECT_EQ(paths(must_open(ok.build().bytes)), std::vector<std::string>{sixteen + "/LEAF.BIN"});

  IsoBuilder deep;
  deep.add_file("/TOP.BIN", "t").add_folder(sixteen + "/D16");  // even an empty 17th level
  EXPECT_EQ(open_error(deep.build().bytes), "unexpected data: directory tree too deep");
}

// A folder record that leads back to its own directory or an ancestor's must end, not loop.
TEST(Iso, DirectoryLeadingBackToItselfOrAnAncestorIsTooDeep) {
  const std::pair<const char*, const char*> loops[] = {
      {"/A", "/"}, {"/A/B", "/A"}, {"/A/B/C", "/A/B"}, {"/A/B/C", "/A"}, {"/A/B/C", "/"}};
  for (const auto& [record, target] : loops) {
    IsoBuilder b;
    b.add_file("/A/B/C/D.BIN", "d").add_file("/A/SIDE.BIN", "s");
    IsoImage image = b.build();
    const auto t = image.folders.at(target);
    image.set_extent(image.records.at(record), t.sector, t.size);
    EXPECT_EQ(open_error(image.bytes), "unexpected data: directory tree too deep")
        << record << " -> " << target;
  }
}

// Many folder records sharing one directory, level after level, would make a tree far larger
// than the image (and take years to walk); it is refused once the walk outgrows the image.
TEST(Iso, RefusesSharedDirectoriesThatOutgrowTheImage) {
  IsoBuilder b;
  std::string level;
  for (int depth = 0; depth < 8; ++depth) {
    for (int i = 0; i < 40; ++i) b.add_folder(level + "/S" + std::to_string(i));
    level += "/L" + std::to_string(depth);
    b.add_folder(level);
  }
  b.add_file(level + "/END.BIN", "end");
  IsoImage image = b.build();
  ASSERT_EQ(paths(must_open(image.bytes)).size(), 1u);

  level.clear();
  for (int depth = 0; depth < 8; ++depth) {
    const std::string next = level + "/L" + std::to_string(depth);
    const auto shared = image.folders.at(next);
    for (int i = 0; i < 40; ++i)
      image.set_extent(image.records.at(level + "/S" + std::to_string(i)), shared.sector, shared.size);
    level = next;
  }
  EXPECT_EQ(open_error(image.bytes), "unexpected data: directory tree larger than the image");
}

TEST(Iso, ExtentsPastTheImageEnd) {
  IsoBuilder b;
  b.add_file("/FE/A.BIN", "a").add_file("/FE/B.BIN", "b");
  const IsoImage good = b.build();
  const auto sectors = static_cast<std::uint32_t>(good.bytes.size() / 2048);

  // A file's extent is only read when the file is: the image opens, that read fails, others work,
  // from an image in memory as from an image file.
  kovo_testkit::TempDir dir;
  for (const auto& [sector, size] : {std::pair<std::uint32_t, std::uint32_t>{sectors, 1},
                                     {sectors - 1, 2049},
                                     {sectors - 1, 4096},
                                     {0xFFFFFFFF, 0xFFFFFFFF},
                                     {0, 0xFFFFFFFF}}) {
    IsoImage image = good;
    image.set_extent(image.records.at("/FE/A.BIN"), sector, size);
    const auto path = dir.path() / "cut.iso";
    image.write(path);
    auto from_file = Iso::open(path);
    ASSERT_TRUE(from_file) << from_file.error().to_string();
    Iso in_memory = must_open(image.bytes);
    for (Iso* iso : {&*from_file, &in_memory}) {
      auto a = iso->read("/FE/A.BIN");
      ASSERT_FALSE(a) << sector << "+" << size;
      EXPECT_EQ(a.error().to_string(), "i/o error: failed to fill whole buffer");
      EXPECT_FALSE(iso->read_range("/FE/A.BIN", size - 1, 1));
      EXPECT_EQ(*iso->read("/FE/B.BIN"), as_bytes("b"));
    }
  }
  // A directory's extent is read at open.
  for (const char* record : {"/", "/FE"}) {
    IsoImage image = good;
    image.set_extent(image.records.at(record), sectors - 1, 0xFFFFF000);
    EXPECT_EQ(open_error(image.bytes), "i/o error: failed to fill whole buffer") << record;
  }
}

// An image file that loses its end while it is open (a download still being written over it): a
// file whose bytes are gone is an I/O error, whatever its size, and the files before the cut read.
TEST(Iso, ImageFileCutWhileOpenFailsTheFilesPastTheCut) {
  for (const std::size_t size : {std::size_t{100}, std::size_t{5000}}) {
    IsoBuilder b;
    b.add_file("/A.BIN", "kept").add_file("/Z.BIN", pattern(size, 7));
    const IsoImage image = b.build();
    kovo_testkit::TempDir dir;
    const auto path = dir.path() / "disc.iso";
    image.write(path);
    auto iso = Iso::open(path);
    ASSERT_TRUE(iso) << iso.error().to_string();
    const IsoFile a = *iso->stat("/A.BIN"), z = *iso->stat("/Z.BIN");
    ASSERT_LT(a.sector, z.sector);
    std::filesystem::resize_file(path, std::uint64_t{z.sector} * kovo_assets::iso::kSectorSize + size / 2);
    auto cut = iso->read("/Z.BIN");
    ASSERT_FALSE(cut) << size;
    EXPECT_EQ(cut.error().to_string(), "i/o error: failed to fill whole buffer");
    EXPECT_EQ(*iso->read("/A.BIN"), as_bytes("kept"));
  }
}

// A cut image (a damaged download) may leave an empty file's extent past its end; the file holds
// no byte of the image and reads as empty, as other tools read it.
TEST(Iso, EmptyFileWhoseExtentLiesPastACutImageReadsEmpty) {
  IsoBuilder b;
  b.add_file("/FE/EMPTY.BIN", Bytes{}).add_file("/FE/B.BIN", "b");
  IsoImage image = b.build();
  const auto sectors = static_cast<std::uint32_t>(image.bytes.size() / 2048);
  for (const std::uint32_t sector : {sectors, sectors + 100, 0xFFFFFFFFu}) {
    image.set_extent(image.records.at("/FE/EMPTY.BIN"), sector, 0);
    Iso iso = must_open(image.bytes);
    auto whole = iso.read("/FE/EMPTY.BIN");
    ASSERT_TRUE(whole) << sector << ": " << whole.error().to_string();
    EXPECT_TRUE(whole->empty());
    auto none = iso.read_range("/FE/EMPTY.BIN", 0, 0);
    ASSERT_TRUE(none) << none.error().to_string();
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(iso.read_range("/FE/EMPTY.BIN", 0, 1).error().to_string(),
              "unexpected data: /FE/EMPTY.BIN: range 0x0+0x1 past end of file");
  }
}

// ---- bounded work -------------------------------------------------------------------------------

// Folder records that share one directory level after level: `shares` folders per level all lead
// to the next level's directory, and the deepest holds `files` files. The image file is then made
// `sparse_size` bytes long with a hole, as a crafted download costs next to nothing on disk.
struct SharedTree {
  int levels = 8;
  int shares = 40;
  int files = 0;
};

std::filesystem::path shared_tree_image(const kovo_testkit::TempDir& dir, const SharedTree& shape,
                                        std::uint64_t sparse_size, std::size_t& real_bytes) {
  IsoBuilder b;
  std::string level;
  for (int depth = 0; depth < shape.levels; ++depth) {
    for (int i = 0; i < shape.shares; ++i) b.add_folder(level + "/S" + std::to_string(i));
    level += "/L" + std::to_string(depth);
    b.add_folder(level);
  }
  for (int i = 0; i < shape.files; ++i) b.add_file(fmt::format("{}/FILE{:04}.BIN", level, i), "f");
  IsoImage image = b.build();
  level.clear();
  for (int depth = 0; depth < shape.levels; ++depth) {
    const std::string next = level + "/L" + std::to_string(depth);
    const auto shared = image.folders.at(next);
    for (int i = 0; i < shape.shares; ++i) {
      image.set_extent(image.records.at(level + "/S" + std::to_string(i)), shared.sector, shared.size);
    }
    level = next;
  }
  real_bytes = image.bytes.size();
  const auto path = dir.write("sparse.iso", image.bytes);
  std::filesystem::resize_file(path, sparse_size);
  return path;
}

// Sharing may not make the walk or the path map outgrow the directory data the image really
// holds, however large its holes make the image file.
TEST(IsoBoundedWork, SharedDirectoriesInASparseImageCostOnlyWhatTheImageHolds) {
  const std::pair<const char*, SharedTree> shapes[] = {
      {"eight levels of forty shares over sixty files", {8, 40, 60}},
      {"three levels of sixty shares over sixty files", {3, 60, 60}},
  };
  for (const auto& [name, shape] : shapes) {
    kovo_testkit::TempDir dir;
    std::size_t real = 0;
    const auto path = shared_tree_image(dir, shape, std::uint64_t{256} << 20, real);
    const auto run = kovo_testkit::measure(real, [&] { return Iso::open(path); });
    kovo_testkit::expect_bounded(run, name);
    if (run.result) {
      ASSERT_FALSE(*run.result) << name;
      EXPECT_EQ(run.result->error().to_string(), "unexpected data: directory tree larger than the image")
          << name;
    }
  }
}

// A little sharing stays readable: each folder that names the shared directory lists its files.
TEST(IsoBoundedWork, ALittleSharingListsTheSharedFilesUnderEachFolder) {
  kovo_testkit::TempDir dir;
  std::size_t real = 0;
  const auto path = shared_tree_image(dir, {1, 3, 2}, std::uint64_t{1} << 20, real);
  const auto iso = Iso::open(path);
  ASSERT_TRUE(iso) << iso.error().to_string();
  EXPECT_EQ(paths(*iso), (std::vector<std::string>{"/L0/FILE0000.BIN", "/L0/FILE0001.BIN", "/S0/FILE0000.BIN",
                                                   "/S0/FILE0001.BIN", "/S1/FILE0000.BIN", "/S1/FILE0001.BIN",
                                                   "/S2/FILE0000.BIN", "/S2/FILE0001.BIN"}));
}

TEST(Iso, IgnoresFlagsOtherThanDirectoryAndTheSystemUseArea) {
  Bytes hidden = IsoBuilder::record("HIDDEN.BIN;1", 0, 0, false);
  hidden[25] = 0x01 | 0x04 | 0x80;  // hidden, associated, multi-extent
  Bytes extra = IsoBuilder::record("EXTRA.BIN;1", 0, 0, false);
  extra.insert(extra.end(), {'N', 'M', 5, 1, 0, 'x', 0});  // a system-use entry after the name
  extra[0] = static_cast<std::uint8_t>(extra.size());
  IsoBuilder b;
  b.add_raw_record("/", hidden).add_raw_record("/", extra);
  EXPECT_EQ(paths(must_open(b.build().bytes)), (std::vector<std::string>{"/EXTRA.BIN", "/HIDDEN.BIN"}));
}

// ---- against an image made by a real mastering tool ---------------------------------------------

TEST(Iso, ReadsEveryFileOfAnImageMadeByXorriso) {
  kovo_testkit::TempDir dir;
  std::map<std::string, Bytes> tree;  // relative path on the host -> contents
  tree["README.TXT"] = as_bytes("read me\n");
  tree["lower.txt"] = as_bytes("lower-case names are upper-cased on the disc");
  tree["NOEXT"] = as_bytes("no extension");
  tree["EMPTY.BIN"] = {};
  tree["BIG.BIN"] = pattern(200 * 1024 + 123, 7);
  tree["A/SIDE.BIN"] = pattern(3000, 8);
  tree["A/B/C/D/E/F/DEEP.BIN"] = pattern(10, 9);
  for (int i = 0; i < 150; ++i)
    tree[fmt::format("MANY/F{:03}.DAT", i)] = pattern(static_cast<std::size_t>(i * 37), i);
  for (const auto& [rel, data] : tree) dir.write("tree/" + rel, data);
  std::filesystem::create_directories(dir.path() / "tree" / "EMPTYDIR");

  const auto image = dir.path() / "img.iso";
  const std::string command =
      fmt::format("xorriso -as mkisofs -o '{}' -V TEST '{}' > '{}' 2>&1", image.string(),
                  (dir.path() / "tree").string(), (dir.path() / "xorriso.log").string());
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << command << " failed (xorriso comes with scripts/install-deps.sh)";

  auto iso = Iso::open(image);
  ASSERT_TRUE(iso) << iso.error().to_string();
  std::vector<std::string> want;
  for (const auto& [rel, data] : tree) want.push_back(iso::normalise(rel));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(paths(*iso), want);
  for (const auto& [rel, data] : tree) {
    auto got = iso->read(rel);
    ASSERT_TRUE(got) << rel << ": " << got.error().to_string();
    EXPECT_EQ(*got, data) << rel;
  }
}

// ---- fuzz seeds --------------------------------------------------------------------------------

// Writes the seed images of the iso fuzz target; run by hand after changing the builder:
//   KOVO_SOURCE_DIR=$PWD build/release/kovo_assets/kovo_assets_tests
//       --gtest_also_run_disabled_tests --gtest_filter='*WriteIsoFuzzSeeds'
TEST(IsoFuzzSeeds, DISABLED_WriteIsoFuzzSeeds) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  const auto dir = std::filesystem::path(root) / "kovo_assets" / "fuzz" / "corpus" / "iso";
  std::filesystem::create_directories(dir);

  IsoBuilder basic;
  basic.add_file("/SKPX_408.73;1", pattern(300, 1)).add_file("/FE/XFONTSEN.BIN;1", "font");
  basic.add_file("/fe/lower.bin", Bytes{}).add_file("/NOEXT.;1", "x");
  basic.build().write(dir / "basic.iso");

  IsoBuilder deep;
  deep.add_file("/A/B/C/D/E/F/LEAF.BIN;1", Bytes{}).add_file("/A/B/SIDE.BIN;1", Bytes{});
  deep.build().write(dir / "deep.iso");

  IsoBuilder many;  // a directory of two sectors
  for (int i = 0; i < 60; ++i) many.add_file(fmt::format("/MANY/F{:03}.DAT;1", i), Bytes{});
  many.build().write(dir / "many.iso");

  IsoBuilder padded;  // a zero length byte before the end of a sector
  Bytes first = IsoBuilder::record("A.BIN;1", 0, 0, false);
  first.resize(2048 - 2 * 34, 0);
  padded.add_raw_record("/", first).add_raw_record("/", IsoBuilder::record("B.BIN;1", 0, 0, false));
  padded.build().write(dir / "padded.iso");
}

}  // namespace
}  // namespace iso_test
