/*
 * Feeds refpack::unpack with hand-written streams, streams written one command at a time and
 * streams from the test kit's compressor, then compares the bytes or the error message. A stream
 * is a header with the unpacked size, followed by commands that emit literals, copy earlier output
 * or stop. Reaching the declared size exactly is what makes a stream succeed, with or without a
 * stop command. The writer tests grow the expected output alongside the stream, while the
 * compressor tests start from generated data and go round. Two tests also bound memory, one for
 * tiny inputs that declare a huge size and one for the capacity of the result.
 */
#include "kovo_assets/disc/refpack.hpp"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "testkit/disc/refpack_writer.hpp"
#include "testkit/meter/alloc_meter.hpp"

#include <gtest/gtest.h>

namespace refpack_test {
namespace {

using kovo_assets::refpack::unpack;
using kovo_testkit::RefpackHeader;
using kovo_testkit::RefpackWriter;
using Bytes = std::vector<std::uint8_t>;

// A success gives "<ok>", which equals none of the expected messages, so an input accepted by
// mistake fails the comparison.
std::string error_of(const Bytes& in) {
  auto r = unpack(in);
  return r ? std::string("<ok>") : r.error().message();
}

// One input with its expected result. An empty error selects the comparison of bytes; otherwise
// the whole message must match, numbers included, and the output field is not looked at.
struct Vector {
  const char* name;
  Bytes input;
  Bytes output;       // when `error` is empty
  const char* error;  // the Format message, or ""
};

// GoogleTest finds this overload through the type's namespace and prints the name in place of the
// fields.
void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }

class RefpackVectors : public testing::TestWithParam<Vector> {};

TEST_P(RefpackVectors, UnpackGivesExpectedBytesOrMessage) {
  const Vector& v = GetParam();
  auto r = unpack(v.input);
  if (std::string(v.error).empty()) {
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(*r, v.output);
  } else {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), kovo_assets::error::Error::Kind::Format);
    EXPECT_EQ(r.error().message(), v.error);
  }
}

// In OverlappingCopyRepeatsByte the command 0x05 0x00 brings one literal, 0x58, and then copies 4
// bytes from distance 1, which makes the declared 5. With 0x01 as second byte the distance is 2
// while only one byte has been written, hence the error in CopyBeforeStart. Literals of a command
// therefore count as output before its copy begins. The size is stored high byte first, so
// 0x20000000 is the largest accepted and one more is called implausible.
INSTANTIATE_TEST_SUITE_P(
    HandWritten, RefpackVectors,
    testing::Values(
        Vector{"EmptyDeclaredSize", {0x10, 0xFB, 0, 0, 0}, {}, ""},
        Vector{"StopBeforeAnyOutput",
               {0x10, 0xFB, 0, 0, 4, 0xFC},
               {},
               "RefPack unpacked 0 bytes, header says 4"},
        Vector{"LiteralRunWithoutStop",
               {0x10, 0xFB, 0, 0, 4, 0xE0, 0x41, 0x42, 0x43, 0x44},
               {0x41, 0x42, 0x43, 0x44},
               ""},
        Vector{"LiteralRunPastDeclared",
               {0x10, 0xFB, 0, 0, 3, 0xE0, 0x41, 0x42, 0x43, 0x44},
               {},
               "RefPack unpacked 4 bytes, header says 3"},
        Vector{"OverlappingCopyRepeatsByte",
               {0x10, 0xFB, 0, 0, 5, 0x05, 0x00, 0x58},
               {0x58, 0x58, 0x58, 0x58, 0x58},
               ""},
        Vector{"SecondCommandByteMissing", {0x10, 0xFB, 0, 0, 5, 0x05}, {}, "RefPack data ends early"},
        Vector{"NoCommandAfterHeader", {0x10, 0xFB, 0, 0, 5}, {}, "RefPack data ends early"},
        Vector{"InputEndsBeforeDeclared",
               {0x10, 0xFB, 0, 0, 8, 0xE0, 1, 2, 3, 4},
               {},
               "RefPack data ends early"},
        Vector{"CopyBeforeStart",
               {0x10, 0xFB, 0, 0, 5, 0x05, 0x01, 0x58},
               {},
               "RefPack copies from before the start"},
        Vector{"CopyWithNoOutputYet",
               {0x10, 0xFB, 0, 0, 5, 0x00, 0x00},
               {},
               "RefPack copies from before the start"},
        Vector{"LiteralRunCutShort",
               {0x10, 0xFB, 0, 0, 4, 0xE0, 0x41, 0x42},
               {},
               "RefPack literal runs past the end"},
        Vector{"StopLiteralsCutShort",
               {0x10, 0xFB, 0, 0, 3, 0xFF, 0x41, 0x42},
               {},
               "RefPack literal runs past the end"},
        Vector{"CopyLiteralsCutShort",
               {0x10, 0xFB, 0, 0, 6, 0x07, 0x00, 0x41},
               {},
               "RefPack literal runs past the end"},
        Vector{"StopWithTrailingLiterals",
               {0x10, 0xFB, 0, 0, 3, 0xFF, 0x41, 0x42, 0x43},
               {0x41, 0x42, 0x43},
               ""},
        Vector{"InputAfterDeclaredSizeIgnored", {0x10, 0xFB, 0, 0, 1, 0xFD, 0x41, 0xAA, 0xBB}, {0x41}, ""},
        Vector{"Bit6IgnoredShortForm",
               {0x50, 0xFB, 0, 0, 5, 0x05, 0x00, 0x58},
               {0x58, 0x58, 0x58, 0x58, 0x58},
               ""},
        Vector{"Bit6IgnoredWideForm",
               {0xD0, 0xFB, 0, 0, 0, 5, 0x05, 0x00, 0x58},
               {0x58, 0x58, 0x58, 0x58, 0x58},
               ""},
        Vector{"PackedSizeFieldSkipped", {0x11, 0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0xFD, 0x41}, {0x41}, ""},
        Vector{"WidePackedSizeFieldSkipped", {0x91, 0xFB, 9, 9, 9, 9, 0, 0, 0, 1, 0xFD, 0x41}, {0x41}, ""},
        Vector{"WideHeaderEndsEarly", {0x90, 0xFB, 0, 0, 0}, {}, "RefPack header ends early"},
        Vector{"PackedSizeHeaderEndsEarly", {0x11, 0xFB, 0, 0, 0, 0, 0}, {}, "RefPack header ends early"},
        Vector{"ImplausibleSize",
               {0x90, 0xFB, 0x20, 0x00, 0x00, 0x01},
               {},
               "RefPack size 536870913 is implausible"},
        Vector{"LargestPlausibleSizeStillUnpacks",
               {0x90, 0xFB, 0x20, 0x00, 0x00, 0x00, 0xFC},
               {},
               "RefPack unpacked 0 bytes, header says 536870912"}),
    [](const testing::TestParamInfo<Vector>& info) { return std::string(info.param.name); });

// Input that does not look like RefPack comes back as it is and is not an error. That covers
// anything under 5 bytes, a second byte other than 0xFB, and a first byte with the wrong bits,
// such as 0x12 or 0x00. Once 5 bytes with a good signature are there, a header that is too short
// is an error, as the WideHeaderEndsEarly vector shows.
TEST(Refpack, PassesUnpackedDataThroughUnchanged) {
  const std::vector<Bytes> inputs = {{},
                                     {0x10},
                                     {0x10, 0xFB},
                                     {0x10, 0xFB, 0, 0},
                                     {0x10, 0xFA, 0, 0, 4, 0xE0},
                                     {0x12, 0xFB, 0, 0, 4, 0xE0},
                                     {0x00, 0xFB, 0, 0, 4, 0xE0},
                                     {'h', 'e', 'l', 'l', 'o', '!'}};
  for (const Bytes& in : inputs) {
    auto r = unpack(in);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, in);
  }
}

TEST(Refpack, EveryCommandFormDecodesAtItsLimits) {
  // One stream that writes each copy form at its smallest and largest distance and count.
  Bytes plain;
  // The total is not known yet, so the size is given as 0 and written into the finished stream
  // further down.
  RefpackWriter w(0, RefpackHeader{.packed_size = true, .wide = true});
  auto lits = [&](std::size_t n, std::uint8_t seed) {
    Bytes run;
    for (std::size_t k = 0; k < n; ++k) run.push_back(static_cast<std::uint8_t>(seed + 37 * k));
    return run;
  };
  // Keeps the expected output and the stream in step. The literals go in first, because the
  // distance counts back from the end of the output that includes them.
  auto copy = [&](Bytes literals, std::size_t distance, std::size_t count, RefpackWriter::Form form) {
    plain.insert(plain.end(), literals.begin(), literals.end());
    w.copy(literals, distance, count, form);
    // One byte at a time, so a copy longer than its distance reads bytes it has just written.
    for (std::size_t k = 0; k < count; ++k) plain.push_back(plain[plain.size() - distance]);
  };
  // The longest distance is 131072, and 1200 runs of 112 bytes, the longest literal run, are
  // enough to reach that far back.
  for (int i = 0; i < 1200; ++i) {  // 134400 bytes of history for the far copies
    Bytes run = lits(112, static_cast<std::uint8_t>(i * 7));
    plain.insert(plain.end(), run.begin(), run.end());
    w.literals(run);
  }
  using F = RefpackWriter::Form;
  // The short form reaches 1 to 1024 back for 3 to 10 bytes, the medium form 1 to 16384 for 4 to
  // 67, and the long form 1 to 131072 for 5 to 1028. Each pair of calls takes both ends of one
  // form, with different numbers of literals in front.
  copy(lits(3, 1), 1, 3, F::Short);
  copy(lits(2, 2), 1024, 10, F::Short);
  copy(lits(1, 3), 1, 4, F::Medium);
  copy({}, 16384, 67, F::Medium);
  copy(lits(3, 4), 1, 5, F::Long);
  copy(lits(2, 5), 131072, 1028, F::Long);
  // A long copy from between its limits, following one at the maximum.
  copy({}, 70000, 600, F::Long);
  Bytes tail = lits(2, 9);
  plain.insert(plain.end(), tail.begin(), tail.end());
  w.stop(tail);
  // The output comes to 136130 bytes, 0x000213C2, so the four bytes patched in below are 00 02 13
  // C2. They start at 6: two signature bytes, then the packed-size field.
  Bytes stream = w.finish();
  // The unpacked size goes into the wide size field, after the 4-byte packed-size field.
  for (int i = 0; i < 4; ++i) stream[6 + i] = static_cast<std::uint8_t>(plain.size() >> (8 * (3 - i)));

  auto r = unpack(stream);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, plain);
}

// Overlapping copies, the output repeating its last `distance` bytes, checked against a
// byte-by-byte copy: right after the first `distance` bytes of the output, ending exactly at the
// declared size (no stop command) after a long run of literals, and with more than a longest
// command's worth of literals after it, where the copy has room to write past its end and the
// pattern is held in registers (up to 128 bytes, in chunks of 32).
TEST(Refpack, OverlappingCopiesRepeatTheirPattern) {
  const std::size_t distances[] = {1,  2,  3,  7,  15, 16,  17,  31,  32, 33,
                                   49, 64, 65, 96, 97, 127, 128, 129, 264};
  const std::size_t counts[] = {3,  4,   5,   9,   10,  11,  33,   64,   65,
                                67, 100, 129, 263, 265, 529, 1000, 1027, 1028};
  enum class Place { Start, End, Followed };
  for (const Place place : {Place::Start, Place::End, Place::Followed}) {
    for (const std::size_t distance : distances) {
      for (const std::size_t count : counts) {
        // A count up to the distance reads only bytes that were there before, so nothing overlaps.
        if (count <= distance) continue;
        if (count == 3 && distance > 1024) continue;
        // With the history equal to the distance, the copy begins at the very first byte of the
        // output, the furthest back it may reach.
        const std::size_t history = place == Place::Start ? distance : 1500;
        Bytes plain;
        for (std::size_t k = 0; k < history; ++k)
          plain.push_back(static_cast<std::uint8_t>(k * 29 + k / 7 + 1));
        // 1232 is 11 * 112, so the literals after the copy split into full runs and the subspan of
        // 112 further down never passes the end.
        const std::size_t after = place == Place::Followed ? 1232 : 0;
        const std::size_t declared = history + count + after;
        RefpackWriter w(static_cast<std::uint32_t>(declared));
        std::size_t written = 0;
        // A literal run holds a multiple of 4 bytes, from 4 to 112. The 0 to 3 bytes left over
        // travel with the copy command: a history of 33 is written as one run of 32 and one
        // literal with the copy, while 1500 becomes 13 runs of 112 and one of 44.
        while (history - written >= 4) {
          const std::size_t n = std::min<std::size_t>(112, (history - written) / 4 * 4);
          w.literals(std::span(plain).subspan(written, n));
          written += n;
        }
        // Must come before the expected output grows: the rest of plain is passed as the literals,
        // and here it still ends where the history ends.
        w.copy(std::span(plain).subspan(written), distance, count);
        for (std::size_t k = 0; k < count; ++k) plain.push_back(plain[plain.size() - distance]);
        for (std::size_t k = 0; k < after; ++k) plain.push_back(static_cast<std::uint8_t>(k * 7 + 3));
        for (std::size_t k = history + count; k < plain.size(); k += 112)
          w.literals(std::span(plain).subspan(k, 112));
        // No stop command is written in any of the three places, so the declared size alone ends
        // the stream.
        auto r = unpack(w.finish());
        ASSERT_TRUE(r) << r.error().to_string();
        ASSERT_EQ(*r, plain) << "distance " << distance << ", count " << count << ", place "
                             << static_cast<int>(place);
      }
    }
  }
}

// One round trip: the data to generate, the header layout to use, and whether the packer ends with
// a stop command.
struct PackCase {
  const char* name;
  std::size_t length;
  int kind;  // 0 random, 1 text-like, 2 one repeated byte, 3 short period
  RefpackHeader header;
  bool stop;
};

// The generator is seeded, and std::mt19937 gives the same numbers on every platform, so a failing
// case can be repeated exactly. The result has exactly the requested length: the word loop stops
// in the middle of a word when it is reached.
Bytes make_data(std::size_t length, int kind, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  out.reserve(length);
  static const char* words[] = {"rim ", "dunk ", "crossover ", "court ", "alley-oop ", "fadeaway ", "\n"};
  while (out.size() < length) {
    switch (kind) {
      case 0:
        out.push_back(static_cast<std::uint8_t>(rng()));
        break;
      case 1:
        for (const char* p = words[rng() % 7]; *p && out.size() < length; ++p)
          out.push_back(static_cast<std::uint8_t>(*p));
        break;
      case 2:
        out.push_back(0x5A);
        break;
      default:
        // Repeats with a period of 5, giving abcababcab and so on.
        out.push_back(static_cast<std::uint8_t>("abcab"[out.size() % 5]));
        break;
    }
  }
  return out;
}

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class RefpackRoundTrip : public testing::TestWithParam<PackCase> {};

// The header and stop choices affect only the packed form, so the result must equal the data
// whichever were used.
TEST_P(RefpackRoundTrip, PackedStreamUnpacksToInput) {
  const PackCase& c = GetParam();
  const Bytes data = make_data(c.length, c.kind, 7);
  const auto packed = kovo_testkit::refpack_pack(data, c.header, c.stop);
  auto r = unpack(packed.bytes);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, data);
}

// The cases without a stop rely on the declared size to end decoding. The lengths 1031 and 77 are
// not multiples of the 5-byte period, so the data ends partway through a repeat.
INSTANTIATE_TEST_SUITE_P(
    Data, RefpackRoundTrip,
    testing::Values(PackCase{"Random", 70000, 0, {}, true}, PackCase{"RandomOneByte", 1, 0, {}, true},
                    PackCase{"TextWide", 300000, 1, {.packed_size = false, .wide = true}, true},
                    PackCase{"TextPackedSize", 50001, 1, {.packed_size = true, .wide = false}, true},
                    PackCase{"TextNoStop", 40000, 1, {}, false},
                    PackCase{"OneByteRepeated", 100003, 2, {}, false},
                    PackCase{"ShortPeriodEndsInsideMatch", 1031, 3, {}, false},
                    PackCase{"ShortPeriodOddLength", 77, 3, {.packed_size = true, .wide = true}, true}),
    [](const testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST(Refpack, CompressorUsesEveryCommandForm) {
  // Text with long repeats far apart exercises all copy forms, literal runs and the stop.
  Bytes data = make_data(200000, 1, 3);
  // Random bytes offer few matches worth a copy, so this stretch calls for literal runs.
  const Bytes random = make_data(150000, 0, 4);
  data.insert(data.end(), random.begin(), random.end());
  data.insert(data.end(), data.begin() + 1000, data.begin() + 3000);
  data.push_back('!');
  const auto packed = kovo_testkit::refpack_pack(data);
  // A form that was never used would still pass the round trip below, so the counts are checked on
  // their own.
  for (std::size_t form = 0; form < 5; ++form) EXPECT_GT(packed.tally[form], 0u) << "form " << form;
  auto r = unpack(packed.bytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, data);
}

TEST(Refpack, EveryTruncationOfAStreamFailsCleanly) {
  const Bytes data = make_data(3000, 1, 11);
  const Bytes stream = kovo_testkit::refpack_pack(data).bytes;
  // Starts at 5 because shorter input is returned unchanged and counts as a success.
  for (std::size_t n = 5; n < stream.size(); ++n) {
    const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
    auto r = unpack(cut);
    // A cut stream can still succeed when just the last byte is gone and it was a stop without
    // literals: the output had already reached its declared size.
    if (r) {  // only the stop command may go
      EXPECT_EQ(cut.size() + 1, stream.size());
      EXPECT_EQ(*r, data);
      continue;
    }
    // Which message appears depends on where the cut falls: between or inside commands, or among
    // literals. The third is matched by its start, since it goes on with numbers.
    const std::string e = r.error().message();
    EXPECT_TRUE(e == "RefPack data ends early" || e == "RefPack literal runs past the end" ||
                e.rfind("RefPack unpacked ", 0) == 0)
        << n << ": " << e;
  }
}

TEST(Refpack, HugeDeclaredSizeFromTinyInputFailsWithoutReservingIt) {
  // 512 MiB declared by a few bytes: a stream that cannot fill its declared size many times over
  // is walked first, and only one that unpacks to it gets its buffer, so these allocate nothing
  // for the output (a stream that stops short of it included).
  const Bytes in = {0x90, 0xFB, 0x20, 0x00, 0x00, 0x00, 0xE0, 1, 2, 3, 4};
  // This long copy asks for a distance of 65536 when only its own 3 literals have been written.
  const Bytes stop = {0x90, 0xFB, 0x20, 0x00, 0x00, 0x00, 0xC3, 0xFF, 0xFF, 0xFF, 9, 9, 9, 0xFC};
  // Four literals, then the longest copy, 1028 bytes from distance 1. That makes 1032 bytes, the
  // number in the message expected once a stop is added below.
  const Bytes copies = {0x90, 0xFB, 0x20, 0x00, 0x00, 0x00, 0xE0, 1, 2, 3, 4, 0xCC, 0x00, 0x00, 0xFF};
  Bytes stopped = copies;
  stopped.push_back(0xFC);
  for (const auto& [input, message] :
       {std::pair{in, "RefPack data ends early"}, std::pair{stop, "RefPack copies from before the start"},
        std::pair{copies, "RefPack data ends early"},
        std::pair{stopped, "RefPack unpacked 1032 bytes, header says 536870912"}}) {
    kovo_testkit::Meter meter(std::size_t{1} << 20);
    const std::string error = error_of(input);
    // The bound also has to cover the error message itself, so it is small but not zero.
    EXPECT_LE(meter.peak(), 4096u) << message;
    EXPECT_EQ(meter.refused(), 0u) << message;
    EXPECT_EQ(error, message);
  }
}

TEST(Refpack, OutputBufferNeverOutgrowsTheDeclaredSize) {
  // 1 MiB from a few KiB of longest copies: the buffer grows with the output, capped near the
  // declared size.
  const std::uint32_t declared = 1u << 20;
  // Nothing but sevens: a copy from distance 1 repeats the last byte, so the result is easy to
  // check in full.
  RefpackWriter w(declared);
  w.literals(Bytes{7, 7, 7, 7});
  std::size_t written = 4;
  // Runs 1020 times and leaves written at 1048564, so the copy after the loop supplies the last 12
  // bytes. That remainder must be at least 3, the shortest copy there is, if the declared size is
  // changed.
  while (written + 1028 <= declared) {
    w.copy({}, 1, 1028);
    written += 1028;
  }
  w.copy({}, 1, declared - written);
  auto r = unpack(w.finish());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->size(), declared);
  // 1031 is the most a single copy command can write, 3 literals and 1028 copied bytes, so the
  // buffer may exceed the declared size by one such command.
  EXPECT_LE(r->capacity(), declared + 1031u);
  EXPECT_EQ(std::count(r->begin(), r->end(), 7), declared);
}

}  // namespace
}  // namespace refpack_test
