// The snapshot reader's runs: a run of zig-zag i32 values read without a call for the one-byte
// ones, and a run of floats with one bounds test. Each must give what reading its values one by
// one gives: the same values, or the first failure's text.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovo_sim/snapshot/codec.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::snapshot {
namespace snapshot_runs_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The count is in values, not bytes, and the bytes may go on past the run. NanPayloadKept has five
// bytes for one float, so the reader must stop at 4.
struct Case {
  std::string name;
  Bytes bytes;
  std::size_t count;
  std::string error;  // empty: the run reads whole
};

// GoogleTest needs these names to be unique within a suite and free of spaces and punctuation.
std::string name_of(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// What reading the values one at a time gives, and where it leaves the reader.
template <class T, class One>
std::pair<std::string, std::vector<T>> one_by_one(const Case& run, One one, std::size_t& position) {
  Reader r(run.bytes);
  std::vector<T> values;
  for (std::size_t k = 0; k < run.count; ++k) {
    auto v = one(r);
    // A failure hands back the values read before it and leaves the caller's position untouched,
    // so position means something only when the error text is empty.
    if (!v) return {v.error().to_string(), values};
    values.push_back(*v);
  }
  position = r.position();
  return {"", values};
}

class I32Run : public ::testing::TestWithParam<Case> {};

TEST_P(I32Run, ReadsAsTheValuesOneByOne) {
  const Case& run = GetParam();
  std::size_t position = 0;
  const auto [error, want] = one_by_one<std::int32_t>(
      run, [](Reader& r) { return r.i32(); }, position);
  // Pins the one-by-one path to the expected text first, so the two paths can't pass by agreeing
  // on a wrong answer.
  ASSERT_EQ(error, run.error);
  Reader r(run.bytes);
  // The vector's size tells the run how many values to read. The filler 99 is a value no crafted
  // case holds, so a slot left unwritten shows up in the comparison with want.
  std::vector<std::int32_t> got(run.count, 99);
  const auto done = r.i32s(got);
  // After a failure just the error is compared; the contents of got and the reader's position are
  // left unchecked.
  if (!run.error.empty()) {
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), run.error);
    return;
  }
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(got, want);
  EXPECT_EQ(r.position(), position);
}

// Zig-zag maps 0, -1, 1, -2 to 0, 1, 2, 3, so 0x7F is -64 and 0x7E is 63, the ends of the one-byte
// range. FE FF FF FF 0F is 2147483647, while 80 80 80 80 10 is 2^32, which would be 2147483648 and
// is refused. FirstFailureWins puts that before a cut-short varint, so the earlier error must be
// the one reported.
INSTANTIATE_TEST_SUITE_P(
    Crafted, I32Run,
    ::testing::Values(Case{"OneByteValues", {0x00, 0x01, 0x02, 0x7F, 0x7E}, 5, ""},
                      Case{"LongerValues",
                           {0x80, 0x01, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
                           4,
                           ""},
                      Case{"OverLongZero", {0x80, 0x00, 0x05}, 2, ""}, Case{"EmptyRun", {}, 0, ""},
                      Case{"TwoByteValuesBesideLongerOnes",
                           {0x80, 0x01, 0xFF, 0x7F, 0xFF, 0xFF, 0x01, 0x81, 0x00, 0x05, 0xFE, 0x03},
                           6,
                           ""},
                      Case{"TwoByteValueAtTheEnd", {0x01, 0x02, 0x80, 0x01}, 3, ""},
                      Case{"CutShortAtTheStart", {}, 1, "world snapshot cut short"},
                      Case{"CutShortAfterOneByteValues", {0x02, 0x04}, 3, "world snapshot cut short"},
                      Case{"CutShortInsideAVarint", {0x02, 0x80}, 2, "world snapshot cut short"},
                      Case{"BeyondI32", {0x02, 0x80, 0x80, 0x80, 0x80, 0x10}, 2, "value out of range"},
                      Case{"VarintTooLong",
                           {0x02, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00},
                           2,
                           "varint too long"},
                      Case{
                          "FirstFailureWins", {0x80, 0x80, 0x80, 0x80, 0x10, 0x80}, 2, "value out of range"}),
    name_of);

class FloatRun : public ::testing::TestWithParam<Case> {};

TEST_P(FloatRun, ReadsAsTheValuesOneByOne) {
  const Case& run = GetParam();
  std::size_t position = 0;
  const auto [error, want] = one_by_one<float>(
      run, [](Reader& r) { return r.f(); }, position);
  ASSERT_EQ(error, run.error);
  Reader r(run.bytes);
  std::vector<float> got(run.count, 9.0f);
  const auto done = r.fs(got);
  if (!run.error.empty()) {
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), run.error);
    return;
  }
  ASSERT_TRUE(done) << done.error();
  ASSERT_EQ(got.size(), want.size());
  // Compared as bits because a NaN never equals itself and -0.0f equals 0.0f, so a float
  // comparison would reject the first and miss a lost sign on the second.
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(want[k])) << k;
  }
  EXPECT_EQ(r.position(), position);
}

// TwoFloats holds 1.0f and -0.0f. CutShortInTheLast has seven of the eight bytes it needs, so the
// run must fail although its first float is complete.
INSTANTIATE_TEST_SUITE_P(
    Crafted, FloatRun,
    ::testing::Values(
        Case{"TwoFloats", {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x80}, 2, ""},
        Case{"NanPayloadKept", {0x01, 0x00, 0xC0, 0x7F, 0xAA}, 1, ""},
        Case{"CutShortInTheLast", {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00}, 2, "world snapshot cut short"},
        Case{"CutShortAtTheStart", {0x00}, 3, "world snapshot cut short"}, Case{"NoFloats", {}, 0, ""}),
    name_of);

// The float codec of an array and the zig-zag codec of one read through the runs, as a record's
// fields do.
TEST(SnapshotRuns, ArrayCodecsReadWhatTheyWrite) {
  const std::array<float, 3> floats{1.5f, -0.0f, 1e30f};
  // 63 and -64 are the last one-byte values and 64 (zig-zag 128) the first two-byte one, so the
  // run has to switch between short and long forms.
  const std::array<std::int32_t, 7> ints{0, -1, 63, -64, 64, 1 << 30, -2147483647 - 1};
  Writer w;
  write_as(w, kind::F32{}, floats);
  write_as(w, kind::Each<kind::Zz>{}, ints);
  Reader r(w.bytes());
  std::array<float, 3> floats_back{};
  std::array<std::int32_t, 7> ints_back{};
  ASSERT_TRUE(read_as(r, kind::F32{}, floats_back));
  ASSERT_TRUE(read_as(r, kind::Each<kind::Zz>{}, ints_back));
  EXPECT_EQ(r.remaining(), 0u);
  // The array comparison below can't see the sign of zero, so it is checked here by its bits.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(floats_back[1]), std::bit_cast<std::uint32_t>(-0.0f));
  EXPECT_EQ(floats_back, floats);
  EXPECT_EQ(ints_back, ints);
}

}  // namespace
}  // namespace snapshot_runs_test
}  // namespace kovo_sim::snapshot
