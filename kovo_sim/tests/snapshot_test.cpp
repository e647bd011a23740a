// The snapshot's primitives, its header and the world round trip. Golden bytes are written out
// by hand from the encodings in kovo_sim/snapshot/codec.hpp.
#include "kovo_sim/snapshot/snapshot.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/panic.hpp"
#include "kovo_sim/world/world.hpp"

#include <gtest/gtest.h>

namespace kovo_sim {
namespace snapshot_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using snapshot::Reader;
using snapshot::Writer;

std::vector<body::player::Player> players_of(std::size_t n) {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < n; ++i) {
    ps.emplace_back(i % 2, std::array<float, 2>{static_cast<float>(i) * 3.0f - 7.5f, 1.25f},
                    0.5f * static_cast<float>(i));
  }
  return ps;
}

World world_of(std::size_t n) {
  rules::Rules rules;
  rules.shot_clock_on = 1;
  rules.shot_clock_seconds = 24.0f;
  rules.target = 21;
  rules.game_flags = {0, 1, 1, 1};
  return World(Hoop::native(), players_of(n), rules, 7);
}

// The index of the first byte where two snapshots differ.
std::size_t first_difference(const Bytes& a, const Bytes& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

std::string read_error(const Bytes& bytes) {
  auto w = World::from_snapshot(bytes);
  return w ? std::string("(read fine)") : w.error().to_string();
}

// --- Primitives ----------------------------------------------------------------------------------

TEST(SnapshotWriterTest, WritesShortestVarints) {
  const std::vector<std::pair<std::uint64_t, Bytes>> cases{
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {std::numeric_limits<std::uint64_t>::max(),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& [value, bytes] : cases) {
    Writer w;
    w.uv(value);
    EXPECT_EQ(w.bytes(), bytes) << value;
    Reader r(w.bytes());
    EXPECT_EQ(r.uv().value(), value);
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST(SnapshotWriterTest, ZigZagsSignedValues) {
  const std::vector<std::pair<std::int64_t, Bytes>> cases{
      {0, {0}},
      {-1, {1}},
      {1, {2}},
      {-2, {3}},
      {std::numeric_limits<std::int32_t>::min(), {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {std::numeric_limits<std::int64_t>::min(),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
  };
  for (const auto& [value, bytes] : cases) {
    Writer w;
    w.zz(value);
    EXPECT_EQ(w.bytes(), bytes) << value;
    Reader r(w.bytes());
    EXPECT_EQ(r.iv().value(), value);
  }
  Writer w;
  w.zz(std::numeric_limits<std::int32_t>::min());
  Reader r(w.bytes());
  EXPECT_EQ(r.i32().value(), std::numeric_limits<std::int32_t>::min());
}

TEST(SnapshotReaderTest, VarintEdges) {
  // An over-long zero is accepted.
  Bytes overlong{0x80, 0x00};
  EXPECT_EQ(Reader(overlong).uv().value(), 0u);
  // A tenth byte contributes only bit 63.
  Bytes tenth{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_EQ(Reader(tenth).uv().value(), std::numeric_limits<std::uint64_t>::max());
  Bytes tenth_zero{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7E};
  EXPECT_EQ(Reader(tenth_zero).uv().value(), 0u);
  Bytes too_long{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00};
  EXPECT_EQ(Reader(too_long).uv().error(), "varint too long");
  Bytes cut{0xFF, 0xFF};
  EXPECT_EQ(Reader(cut).uv().error(), "world snapshot cut short");
  // A uv reads the same, to the same place, with the bytes ending right after it and with more
  // bytes behind it (where its bytes are read without a look at the end).
  for (const Bytes& v :
       {Bytes{0x85, 0x01}, Bytes{0xFF, 0xFF, 0x03}, Bytes{0x80, 0x80, 0x80, 0x80, 0x01}, tenth, tenth_zero,
        Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}}) {
    Bytes padded = v;
    padded.insert(padded.end(), 12, 0x2A);
    Reader alone(v);
    Reader ahead(padded);
    const auto a = alone.uv();
    const auto b = ahead.uv();
    ASSERT_EQ(a.has_value(), b.has_value());
    if (a) {
      EXPECT_EQ(*a, *b);
      EXPECT_EQ(alone.position(), ahead.position());
      EXPECT_EQ(ahead.u8().value(), 0x2A);
    } else {
      EXPECT_EQ(a.error(), b.error());
    }
  }
}

TEST(SnapshotReaderTest, RefusesWhatDoesNotFit) {
  Writer w;
  w.zz(std::int64_t{1} << 31);
  w.uv(std::uint64_t{1} << 32);
  w.uv(65);
  w.uv(64);
  w.byte(2);
  Reader r(w.bytes());
  EXPECT_EQ(r.i32().error(), "value out of range");
  EXPECT_EQ(r.u32().error(), "value out of range");
  EXPECT_EQ(r.len(64).error(), "list of 65, more than 64");
  EXPECT_EQ(r.len(64).value(), 64u);
  EXPECT_EQ(r.flag().error(), "bad flag 2");
  EXPECT_EQ(r.u8().error(), "world snapshot cut short");
  EXPECT_EQ(r.take(1).error(), "world snapshot cut short");
  EXPECT_EQ(r.f().error(), "world snapshot cut short");
}

TEST(SnapshotReaderTest, FloatsKeepTheirBits) {
  const float nan_payload = std::bit_cast<float>(std::uint32_t{0x7FC01234});
  Writer w;
  w.f(-0.0f);
  w.f(nan_payload);
  w.f(1.0f);
  EXPECT_EQ(w.bytes(), (Bytes{0, 0, 0, 0x80, 0x34, 0x12, 0xC0, 0x7F, 0, 0, 0x80, 0x3F}));
  Reader r(w.bytes());
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r.f().value()), 0x80000000u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r.f().value()), 0x7FC01234u);
  EXPECT_EQ(r.f().value(), 1.0f);
}

TEST(SnapshotInputTest, PacksFiveWordsIntoEightBytes) {
  input::Input in{0x1234, 0xABCD, 0x8001, 0x3FF, 0x2A};
  Writer w;
  snapshot::input_out(w, in);
  // 0x1234 | 0xABCD << 16 | 0x8001 << 32 | 0x3FF << 48 | 0x2A << 58
  EXPECT_EQ(w.bytes(), (Bytes{0x34, 0x12, 0xCD, 0xAB, 0x01, 0x80, 0xFF, 0xAB}));
  Reader r(w.bytes());
  EXPECT_EQ(snapshot::input_in(r).value(), in);
}

TEST(SnapshotInputTest, DropsButtonBitFourteenAndOutOfRangeWords) {
  const input::Input in{1, 2, 0xFFFF, 0x7FF, 0xFF};
  const input::Input back = snapshot::unpack_input(snapshot::pack_input(in));
  EXPECT_EQ(back.move_word, 1);
  EXPECT_EQ(back.aim_word, 2);
  EXPECT_EQ(back.buttons, 0xBFFF);
  EXPECT_EQ(back.yaw, 0x3FF);
  EXPECT_EQ(back.offscreen, 0x3F);
}

TEST(SnapshotChecksumTest, IsFnv1a64) {
  EXPECT_EQ(snapshot::fnv1a64({}), 0xcbf29ce484222325ull);
  const Bytes a{'a'};
  EXPECT_EQ(snapshot::fnv1a64(a), 0xaf63dc4c8601ec8cull);
  const Bytes foobar{'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(snapshot::fnv1a64(foobar), 0x85944171f73967e8ull);
}

// The hashes taken several at a time are those taken one by one, whatever the inputs' count (a
// group of four and the rest) and lengths (the part the group shares and each one's own tail).
TEST(SnapshotChecksumTest, HashesTakenTogetherAreTheHashesOneByOne) {
  std::vector<Bytes> inputs;
  for (std::size_t n : {0u, 1u, 6u, 4000u, 3999u, 4100u, 17u, 4096u, 1u}) {
    Bytes b(n);
    for (std::size_t k = 0; k < n; ++k) b[k] = static_cast<std::uint8_t>(k * 131 + n);
    inputs.push_back(std::move(b));
  }
  for (std::size_t count = 0; count <= inputs.size(); ++count) {
    std::vector<std::span<const std::uint8_t>> spans(inputs.begin(),
                                                     inputs.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<std::uint64_t> out(count, 0);
    snapshot::fnv1a64_each(spans, out);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(out[i], snapshot::fnv1a64(inputs[i])) << "input " << i << " of " << count;
      const std::span<const std::uint8_t> whole(inputs[i]);
      const std::size_t half = whole.size() / 2;
      EXPECT_EQ(snapshot::fnv1a64(snapshot::fnv1a64(whole.first(half)), whole.subspan(half)), out[i]);
    }
  }
}

// The hash is the byte-at-a-time loop's, whichever way the machine takes it: lengths around the
// 512-byte stretches the vector units take and the groups of eight they work side by side, one
// group and part of the next, a world-sized input, bytes of every value and of few values (long
// runs of zeros and ones carry through the low byte's chain differently), from the basis and from
// states part-way through a hash.
TEST(SnapshotChecksumTest, TheHashOfLongInputsIsTheByteLoops) {
  const auto by_bytes = [](std::uint64_t h, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
    return h;
  };
  std::uint64_t seed = 0x9e3779b97f4a7c15ull;
  const auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (const std::size_t n :
       {511u, 512u, 513u, 1023u, 1024u, 1536u, 2047u, 4096u, 4108u, 4608u, 6143u, 8192u}) {
    for (const unsigned spread : {256u, 3u, 2u, 1u}) {
      Bytes b(n);
      for (auto& x : b) x = static_cast<std::uint8_t>(next() % spread);
      const std::uint64_t from = next();
      EXPECT_EQ(snapshot::fnv1a64(b), by_bytes(0xcbf29ce484222325ull, b)) << n << " bytes below " << spread;
      EXPECT_EQ(snapshot::fnv1a64(from, b), by_bytes(from, b)) << n << " bytes below " << spread;
    }
  }
}

// A hashing writer's hash is the hash of the bytes a plain writer writes for the same calls, for
// runs of small values, runs longer than the stretch it hashes at a time, room made in place, a
// look at the bytes part-way, a blob opened while the hash still lags behind the one before and
// the writing that takes up the lag, whatever room it starts with.
TEST(SnapshotChecksumTest, AHashingWriterHashesWhatItWrites) {
  Bytes long_run(300);
  for (std::size_t k = 0; k < long_run.size(); ++k) long_run[k] = static_cast<std::uint8_t>(k * 7 + 3);
  const auto write = [&](Writer& w, bool look) {
    for (std::uint64_t v = 0; v < 200; ++v) {
      w.uv(v * v * 977);
      w.byte(static_cast<std::uint8_t>(v));
      if (v % 3 == 0) w.f(static_cast<float>(v) * 0.25f);
    }
    w.blob(long_run);
    std::uint8_t* p = w.extend(40);
    for (std::uint8_t k = 0; k < 40; ++k) p[k] = k;
    if (look) (void)w.bytes();
    w.raw(std::span(long_run).first(31));
    w.blob_of([](Writer& b) {
      for (std::uint64_t v = 0; v < 100; ++v) b.uv(v * 1000003);
    });
    w.blob_of([](Writer& b) {
      for (std::uint64_t v = 0; v < 60; ++v) b.zz(-static_cast<std::int64_t>(v * v));
    });
    for (std::uint64_t v = 0; v < 150; ++v) w.uv(v * 31);
    w.blob_of([](Writer& b) {
      for (std::uint64_t v = 0; v < 200; ++v) b.uv(v << 9);
    });
    w.zz(-123456789);
  };
  for (const std::size_t room : {std::size_t{1}, std::size_t{33}, std::size_t{8192}}) {
    for (const bool look : {false, true}) {
      Writer plain(room);
      write(plain, look);
      Writer hashing = Writer::hashing(room);
      write(hashing, look);
      EXPECT_EQ(hashing.hash(), snapshot::fnv1a64(plain.bytes())) << "room " << room << ", look " << look;
      EXPECT_EQ(hashing.bytes(), plain.bytes());
    }
  }
  EXPECT_EQ(Writer::hashing(16).hash(), snapshot::fnv1a64({}));
}

// A run of zz values is written as each value's zz, across the widths of a varint and the ends
// of the i32 range, whatever room the writer has left.
TEST(SnapshotWriterTest, ARunOfZzValuesIsEachValuesZz) {
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kLeast = std::numeric_limits<std::int32_t>::min();
  const std::vector<std::int32_t> values{
      0, -1, 1, 63, -64, 64, -65, 8191, -8192, 8192, 1 << 20, -(1 << 27), 1 << 30, kMost, kLeast, kLeast + 1};
  for (const std::size_t room : {std::size_t{1}, std::size_t{20}, std::size_t{4096}}) {
    Writer each(room), run(room);
    each.byte(9);
    run.byte(9);
    for (const std::int32_t v : values) each.zz(v);
    run.zzs(values);
    run.zzs({});
    EXPECT_EQ(run.bytes(), each.bytes()) << "room " << room;
  }
}

// A blob written in place is the blob of the same bytes written apart: empty, with a one-byte
// count, with a two-byte count, and one that makes the writer grow while it is open.
TEST(SnapshotWriterTest, ABlobWrittenInPlaceIsTheBlobOfItsBytes) {
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{127}, std::size_t{128}, std::size_t{5000}}) {
    const auto fill = [length](Writer& b) {
      for (std::size_t k = 0; k < length; ++k) b.byte(static_cast<std::uint8_t>(k * 13 + 1));
    };
    Writer apart;
    fill(apart);
    Writer expected(1);
    expected.byte(0xAB);
    expected.blob(apart.bytes());
    expected.byte(0xCD);
    for (const bool hashing : {false, true}) {
      Writer w = hashing ? Writer::hashing(1) : Writer(1);
      w.byte(0xAB);
      w.blob_of(fill);
      w.byte(0xCD);
      if (hashing) {
        EXPECT_EQ(w.hash(), snapshot::fnv1a64(expected.bytes())) << "length " << length;
      }
      EXPECT_EQ(w.bytes(), expected.bytes()) << "length " << length << ", hashing " << hashing;
    }
  }
}

// A kind's quick read is its full read wherever it takes anything: over every input of up to two
// bytes and a few longer ones, it either leaves the reader where it was or ends where the full read
// ends with the same value, and it takes nothing the full read refuses.
template <class T, class Kind>
void expect_quick_reads_as_read(const Kind& kind, const std::string& name) {
  using Codec = snapshot::Codec<Kind>;
  std::vector<Bytes> inputs{{},
                            {0x80, 0x80, 0x01},
                            {0xFF, 0xFF, 0x03},
                            {0x81, 0x01, 0x00},
                            {1, 2, 3, 4, 5},
                            {1, 0, 0, 0x80, 0x3F, 9},
                            {2, 0, 0, 0x80, 0x3F},
                            {1, 1, 0, 2, 0, 0, 0, 0, 0},
                            {0, 1, 0x80, 0x01, 7, 0x81, 0x80, 0x01}};
  for (unsigned a = 0; a < 256; ++a) {
    inputs.push_back({static_cast<std::uint8_t>(a)});
    for (unsigned b = 0; b < 256; ++b)
      inputs.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
  }
  std::size_t taken = 0;
  for (const Bytes& in : inputs) {
    Reader quick(in);
    T quick_value{};
    const bool took = Codec::quick(kind, quick, quick_value);
    Reader full(in);
    T full_value{};
    const auto read = Codec::read(kind, full, full_value);
    if (!took) {
      ASSERT_EQ(quick.position(), 0u) << name << ": a quick read that takes nothing moved";
      continue;
    }
    ++taken;
    ASSERT_TRUE(read.has_value()) << name << ": quick took what the read refuses";
    ASSERT_EQ(quick.position(), full.position()) << name;
    if constexpr (std::is_same_v<T, float>) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(quick_value), std::bit_cast<std::uint32_t>(full_value)) << name;
    } else {
      ASSERT_EQ(quick_value, full_value) << name;
    }
  }
  EXPECT_GT(taken, 0u) << name;
}

TEST(SnapshotCodecTest, QuickReadsAreTheFullReadsWhereTheyTakeAnything) {
  using namespace field_kinds;
  for (const std::uint64_t max : {0u, 5u, 127u, 128u, 200u, 0x3FFFu, 0x4000u, 0xFFFFu}) {
    const UvAtMost codec{max, "too big"};
    expect_quick_reads_as_read<std::uint16_t>(codec, "uv at most " + std::to_string(max));
    expect_quick_reads_as_read<std::uint32_t>(codec, "uv at most " + std::to_string(max) + " (u32)");
  }
  expect_quick_reads_as_read<std::int32_t>(Zz{}, "zz");
  expect_quick_reads_as_read<std::int16_t>(Zz16{"too big"}, "zz 16");
  expect_quick_reads_as_read<bool>(Flag{}, "flag");
  expect_quick_reads_as_read<std::uint8_t>(Flag{}, "flag byte");
  expect_quick_reads_as_read<std::uint8_t>(Byte{}, "byte");
  expect_quick_reads_as_read<std::optional<std::uint8_t>>(OptByte{}, "optional byte");
  expect_quick_reads_as_read<std::optional<std::uint8_t>>(OptBytePlusOne{}, "optional byte plus one");
  expect_quick_reads_as_read<float>(F32{}, "f32");
  expect_quick_reads_as_read<std::uint32_t>(Uv{}, "uv (u32)");
  expect_quick_reads_as_read<std::uint64_t>(Uv{}, "uv");
  expect_quick_reads_as_read<std::array<float, 1>>(F32{}, "f32 array");
  expect_quick_reads_as_read<std::array<float, 2>>(F32{}, "f32 pair");
  expect_quick_reads_as_read<std::array<bool, 2>>(Each<Flag>{}, "each flag");
  expect_quick_reads_as_read<std::array<std::int32_t, 3>>(Each<Zz>{}, "each zz");
  expect_quick_reads_as_read<std::optional<float>>(Opt<F32>{"bad flag {}"}, "optional f32");
  expect_quick_reads_as_read<std::optional<float>>(Opt<F32>{}, "optional f32, any tag");
  expect_quick_reads_as_read<std::optional<std::array<std::int32_t, 2>>>(Opt<Each<Zz>>{"bad flag {}"},
                                                                         "optional zz pair");
}

// A run of i32 values reads each value as i32 does, one and two bytes long and longer, and stops
// at the first that fails with its text.
TEST(SnapshotReaderTest, ARunOfI32ValuesReadsEachAsI32Does) {
  const std::vector<std::int32_t> values{0,
                                         -1,
                                         63,
                                         -64,
                                         64,
                                         -65,
                                         8191,
                                         -8192,
                                         8192,
                                         -8193,
                                         1 << 20,
                                         std::numeric_limits<std::int32_t>::max(),
                                         std::numeric_limits<std::int32_t>::min()};
  Writer w;
  for (const std::int32_t v : values) w.zz(v);
  std::vector<std::int32_t> back(values.size());
  Reader r(w.bytes());
  ASSERT_TRUE(r.i32s(back).has_value());
  EXPECT_EQ(back, values);
  EXPECT_EQ(r.remaining(), 0u);

  Writer wide;
  wide.zz(5);
  wide.zz(std::int64_t{1} << 40);
  std::vector<std::int32_t> two(2);
  Reader too_wide(wide.bytes());
  const auto failed = too_wide.i32s(two);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().to_string(), "value out of range");
  EXPECT_EQ(two[0], 5);

  const Bytes cut{0x02, 0x80};
  Reader short_run(cut);
  ASSERT_FALSE(short_run.i32s(two).has_value());
}

// --- Header ------------------------------------------------------------------------------------

TEST(WorldSnapshotTest, HeaderFailures) {
  EXPECT_EQ(read_error({}), "world snapshot cut short");
  EXPECT_EQ(read_error({'K'}), "world snapshot cut short");
  EXPECT_EQ(read_error({'K', 'W'}), "world snapshot cut short");
  EXPECT_EQ(read_error({'K', 'X'}), "not a world snapshot");
  EXPECT_EQ(read_error({'W', 'K', 95}), "not a world snapshot");
  EXPECT_EQ(read_error({'K', 'W', 94}), "world snapshot version 94, expected 96");
  // 95 is the layout before item 62.
  EXPECT_EQ(read_error({'K', 'W', 95}), "world snapshot version 95, expected 96");
  EXPECT_EQ(read_error({'K', 'W', 96}), "world snapshot cut short");
}

// --- The world ---------------------------------------------------------------------------------

class WorldRoundTrip : public testing::TestWithParam<std::size_t> {};

TEST_P(WorldRoundTrip, WriteReadWriteGivesTheSameBytes) {
  const World w = world_of(GetParam());
  const Bytes first = w.to_snapshot();
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first[0], 'K');
  EXPECT_EQ(first[1], 'W');
  EXPECT_EQ(first[2], 96);
  EXPECT_EQ(w.to_snapshot(), first);
  auto back = World::from_snapshot(first);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->to_snapshot(), first);
  EXPECT_EQ(back->checksum(), w.checksum());
  EXPECT_EQ(w.checksum(), snapshot::fnv1a64(first));
  // Put into a kept room from a place in it: the same bytes from there, the bytes before them and
  // the room's leftovers after them as they were; a room too short grows to hold them.
  Bytes kept(3 + first.size() + 100, 0xEE);
  kept[0] = 1;
  EXPECT_EQ(w.put_snapshot(kept, 1), 1 + first.size());
  EXPECT_EQ(kept.size(), 3 + first.size() + 100);
  EXPECT_EQ(kept[0], 1);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), kept.begin() + 1));
  EXPECT_TRUE(std::all_of(kept.begin() + 1 + static_cast<std::ptrdiff_t>(first.size()), kept.end(),
                          [](std::uint8_t b) { return b == 0xEE; }));
  Bytes short_room{1, 2, 3};
  EXPECT_EQ(w.put_snapshot(short_room, 3), 3 + first.size());
  ASSERT_GE(short_room.size(), first.size() + 3);  // grown with room to spare
  EXPECT_EQ(short_room[2], 3);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), short_room.begin() + 3));
  EXPECT_EQ(back->players.size(), GetParam());
  EXPECT_EQ(back->generator, w.generator);
  EXPECT_EQ(back->poses, nullptr);
  EXPECT_TRUE(*back == w) << diff(*back, w).value_or("(no field named)");
}

TEST_P(WorldRoundTrip, EveryCutFailsAsCutShort) {
  const Bytes full = world_of(GetParam()).to_snapshot();
  for (std::size_t n = 0; n < full.size(); ++n) {
    // A copy of exactly n bytes, so a read past it is caught by the sanitizers.
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(read_error(cut), "world snapshot cut short") << "cut at " << n << " of " << full.size();
  }
}

TEST_P(WorldRoundTrip, OneByteTooManyIsLeftOver) {
  Bytes bytes = world_of(GetParam()).to_snapshot();
  bytes.push_back(0);
  EXPECT_EQ(read_error(bytes), "1 bytes left over");
  bytes.push_back(0);
  EXPECT_EQ(read_error(bytes), "2 bytes left over");
}

INSTANTIATE_TEST_SUITE_P(Players, WorldRoundTrip, testing::Values(0u, 1u, 6u));

TEST(WorldSnapshotTest, EmptyWorldWritesZeroCounts) {
  const Bytes bytes = world_of(0).to_snapshot();
  // Behind the header: tick 0 (one byte), two hoops (32 bytes), then the player count.
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(bytes[36], 0);
  // The end: the last full turbo pool, no turbo-owner pairs, two clear side-pad flags, two zero
  // packed pads, four absent tags (frozen receiver, tables, task, staged start), then item 62:
  // restart hold, the story word 0 and weight, four tick flags, the goal detail, set-up word and
  // byte, the pass bonus, the two team numbers and no players.
  Bytes tail{0x00, 0x00, 0x80, 0x3F};
  tail.resize(tail.size() + 2 + 16 + 4 + 1 + 5 + 4 + 3 + 1 + 4 + 1, 0);
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(Bytes(bytes.end() - static_cast<std::ptrdiff_t>(tail.size()), bytes.end()), tail);
}

TEST(WorldSnapshotTest, PressTicksShiftByOne) {
  World w = world_of(1);
  const Bytes never = w.to_snapshot();  // all four never pressed: bytes 0
  w.turbo_taps[0] = {0, 0, 0, 0};
  const Bytes zero = w.to_snapshot();
  ASSERT_EQ(never.size(), zero.size());
  const std::size_t at = first_difference(never, zero);
  EXPECT_EQ(Bytes(never.begin() + at, never.begin() + at + 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(Bytes(zero.begin() + at, zero.begin() + at + 4), (Bytes{1, 1, 1, 1}));
  auto back = World::from_snapshot(zero);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->turbo_taps, w.turbo_taps);
  auto back_never = World::from_snapshot(never);
  ASSERT_TRUE(back_never) << back_never.error();
  EXPECT_EQ(back_never->turbo_taps[0][2], std::numeric_limits<std::uint64_t>::max());
}

// A peer's snapshot may name a ball holder the world does not hold: the read refuses it with the
// world check's message, and a world that holds such an index anyway (built in place) stops the
// operations that look the holder up with a broken invariant, never a library exception.
TEST(WorldSnapshotTest, RefusesABallHolderPastThePlayers) {
  World held = world_of(6);
  held.ball.state = ball::Held{5};
  ASSERT_TRUE(World::from_snapshot(held.to_snapshot()));

  World stray = world_of(6);
  stray.ball.state = ball::Held{6};
  EXPECT_EQ(read_error(stray.to_snapshot()), "invalid world field: player reference");
  EXPECT_THROW((void)stray.phase_context(false, false), kovo_base::Panic);
  EXPECT_THROW((void)stray.ready_for_over(stray.ball_situation(false)), kovo_base::Panic);
  EXPECT_THROW(stray.start_restart(1), kovo_base::Panic);
}

TEST(WorldSnapshotTest, TagsOfPlayerPairAssistAndToss) {
  const World plain = world_of(2);
  const Bytes base = plain.to_snapshot();

  World paired = plain;
  paired.player_pair = std::array<std::size_t, 2>{1, 0};
  Bytes pair_bytes = paired.to_snapshot();
  const std::size_t pair_at = first_difference(base, pair_bytes);
  pair_bytes[pair_at] = 2;  // any tag but 0 is present
  auto read_pair = World::from_snapshot(pair_bytes);
  ASSERT_TRUE(read_pair) << read_pair.error();
  EXPECT_EQ(read_pair->player_pair, paired.player_pair);

  World assisted = plain;
  assisted.assister = Assister{1, 5};
  Bytes assist_bytes = assisted.to_snapshot();
  const std::size_t assist_at = first_difference(base, assist_bytes);
  ASSERT_EQ(assist_bytes[assist_at + 2], 5);  // tag, player, window
  Bytes bad_tag = assist_bytes;
  bad_tag[assist_at] = 2;
  EXPECT_EQ(read_error(bad_tag), "bad assist flag 2");
  Bytes wide = assist_bytes;
  wide[assist_at + 2] = 0x80;
  wide.insert(wide.begin() + static_cast<std::ptrdiff_t>(assist_at) + 3, {0x80, 0x04});  // 65536
  EXPECT_EQ(read_error(wide), "assist window out of range");

  World tossing = plain;
  tossing.toss = Toss{1, 5};
  Bytes toss_bytes = tossing.to_snapshot();
  const std::size_t toss_at = first_difference(base, toss_bytes);
  ASSERT_EQ(toss_bytes[toss_at], 1);
  ASSERT_EQ(toss_bytes[toss_at + 1], 5);
  Bytes bad_toss = toss_bytes;
  bad_toss[toss_at] = 3;
  EXPECT_EQ(read_error(bad_toss), "bad opening toss 3");
  Bytes long_wait = toss_bytes;
  long_wait[toss_at + 1] = 0x80;
  long_wait.insert(long_wait.begin() + static_cast<std::ptrdiff_t>(toss_at) + 2, {0x80, 0x04});
  EXPECT_EQ(read_error(long_wait), "opening toss wait out of range");
}

TEST(WorldSnapshotTest, MostNegativeI32ItemAndOneOutOfRange) {
  World w = world_of(1);
  w.pump_fake_tick = 0;
  const Bytes base = w.to_snapshot();
  w.pump_fake_tick = std::numeric_limits<std::int32_t>::min();
  const Bytes low = w.to_snapshot();
  const std::size_t at = first_difference(base, low);
  EXPECT_EQ(Bytes(low.begin() + at, low.begin() + at + 5), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  auto back = World::from_snapshot(low);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->pump_fake_tick, std::numeric_limits<std::int32_t>::min());
  Bytes wide = low;
  wide[at + 4] = 0x1F;  // zz 2^33 - 1: -2^32, outside the i32 range
  EXPECT_EQ(read_error(wide), "value out of range");
}

TEST(WorldSnapshotTest, SignOfZeroAndNanPayloadChangeTheChecksum) {
  World a = world_of(1);
  a.shot_clock = 0.0f;
  World b = a;
  b.shot_clock = -0.0f;
  EXPECT_NE(a.to_snapshot(), b.to_snapshot());
  EXPECT_NE(a.checksum(), b.checksum());
  // A float the world check leaves alone: the pass wind-up's last value.
  World c = a;
  c.pass_windup = PassWindup{0, 0, ball::passing::PassStyle::Normal, {}, 1, 85, 0, 0.0f};
  World d = c;
  c.pass_windup->value = std::bit_cast<float>(std::uint32_t{0x7FC00000});
  d.pass_windup->value = std::bit_cast<float>(std::uint32_t{0x7FC00001});
  EXPECT_NE(c.checksum(), d.checksum());
  auto back = World::from_snapshot(d.to_snapshot());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(std::bit_cast<std::uint32_t>(back->pass_windup->value), 0x7FC00001u);
}

TEST(WorldSnapshotTest, PerPlayerListsMustMatchThePlayers) {
  World w = world_of(2);
  w.last_inputs.push_back(input::Input{});
  EXPECT_EQ(read_error(w.to_snapshot()), "per-player lists differ in length");
  World t = world_of(2);
  t.turbo_taps.pop_back();
  EXPECT_EQ(read_error(t.to_snapshot()), "per-player lists differ in length");
}

TEST(WorldSnapshotTest, CountsAboveTheirMaximaAreRefusedBeforeReading) {
  // 65 players: the count is refused at once, whatever follows.
  World w = world_of(0);
  Bytes bytes = w.to_snapshot();
  bytes[36] = 65;
  EXPECT_EQ(read_error(bytes), "list of 65, more than 64");
  // A count near 2^64 in the same place.
  Bytes huge(bytes.begin(), bytes.begin() + 36);
  for (int i = 0; i < 9; ++i) huge.push_back(0xFF);
  huge.push_back(0x01);
  EXPECT_EQ(read_error(huge), "list of 18446744073709551615, more than 64");
}

// A six-player world with every optional record present and unusual values in most items.
World full_world() {
  World w = world_of(6);
  w.tick = 123456789;
  w.restart = 2;
  w.restart_team = 1;
  w.events = {Event{event::Steal{2, 4, true}},
              Event{event::Combo{0, 4500, 2, {-1, -1, 10, 19, 20, 21}, 9000, -1}}, Event{event::RimOut{}}};
  w.player_pair = std::array<std::size_t, 2>{3, 4};
  w.stick_latch = {true, false};
  w.pass_windup = PassWindup{1, 2, ball::passing::PassStyle::Oop, {1.5f, -2.0f}, 4, 92, 1, 0.25f};
  w.catch_ = CatchRecord{3, 500, 38, 7, 450};
  w.turbo_taps[2] = {1, 2, 3, 4};
  w.last_inputs[1] = input::Input{0x1111, 0x2222, 0x8003, 512, 9};
  auto gait = std::make_shared<body::gait_select::GaitConfig>();
  gait->profiles = {{1, 2, -1}, {4, 0, 3}};
  w.gait = gait;
  w.staged.variety.masks[12] = 15;
  w.combo.slots[5] = body::combo::Slot{3, 2, 77, 250, 4};
  w.combo.pending = true;
  w.assister = Assister{5, 65535};
  w.pump_fake_watch[3] = 1;
  w.shot_clock_flags = {true, false, true, false};
  w.lesson = Lesson{true, 23, 1};
  w.story_weight = StoryWeight{1, 0.5f};
  w.marker_pair = {-1, 300};
  w.toss = Toss{1, 118};
  w.tip_off.rolls = {-1, 20};
  w.tip_off.winner = 3;
  w.tip_off.jumped = {true, true};
  w.first_pass = true;
  w.last_scorer = 4;
  w.contacts.index[2] = 5;
  w.contacts.count[2] = -600;
  w.meter_clock = 2;
  w.stats.rows[1][0] = 12;
  w.stats.ticks[5] = 4000;
  Catching c;
  c.player = 2;
  c.row = 38;
  c.run.span = body::trick::Span{true, 6, 3, 0.5f, 2, 65535, 9};
  c.run.hang = true;
  c.from = body::ClipAt{704, 3.5f};
  c.value = 12;
  c.lower = Catching::LowerClip{65535, 1.0f, 0.5f};
  w.catching = c;
  w.spot_run.receiver = 1;
  w.spot_run.steer = ai::SpotRun::Steer{1, 1023, 64};
  // The tail of a head pass-out counts while its passer tosses on a head or board row.
  w.players[0].action = body::player::Passing{0.5f, 85, 3};
  w.passout = Passout{0, 2, 5, {1, 2, 3}, Passout::Hand{{4, 5, 6}, -7}, true, 255};
  w.held_anchor = HeldAnchor{3, {0.5f, 0.25f, 0.125f}};
  w.turbo_owner[4] = 1;
  w.side_pads[1] = input::Input{5, 6, 7, 8, 9};
  w.frozen_receiver = FrozenReceiver{2, 0xBEEF, 0x0102};
  w.control_tables =
      ControlTables{{{1.0f, 2.0f}, {3.0f, 4.0f}, {}, {}, {}, {0.5f, -0.5f}}, {5.0f, 6.0f, 7.0f}};
  w.brevanto_task = BrevantoTask{60, 1, 3};
  auto staged_config = std::make_shared<brevanto::Config>();
  staged_config->scales = {1.0f, 1.1f, 0.9f, 1.0f, 1.0f, 1.2f};
  staged_config->width_ratios = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.5f};
  w.staged_config = staged_config;
  brevanto::Sequence running;
  running.actors[0] = 2;
  running.actors[3] = 5;
  running.script = 12;
  running.shooter = 2;
  running.frame = 40;
  running.clocks[0] = brevanto::NativeClock{};
  w.staged.sequence = running;
  return w;
}

// The full world with a staged start waiting in place of the running sequence.
World waiting_world() {
  World w = full_world();
  w.staged.sequence.reset();
  brevanto::Sequence waiting;
  waiting.team = 1;
  w.staged.start = waiting;
  w.staged.wait = 2;
  return w;
}

void expect_full_round_trip(const World& w) {
  const auto& gait = w.gait;
  const auto& staged_config = w.staged_config;
  const Bytes first = w.to_snapshot();
  auto back = World::from_snapshot(first);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->to_snapshot(), first);
  EXPECT_EQ(back->events, w.events);
  EXPECT_EQ(back->pass_windup, w.pass_windup);
  EXPECT_EQ(back->catching, w.catching);
  EXPECT_EQ(back->passout, w.passout);
  EXPECT_EQ(back->combo, w.combo);
  EXPECT_EQ(back->stats, w.stats);
  EXPECT_EQ(back->lesson, w.lesson);
  EXPECT_EQ(back->tip_off, w.tip_off);
  EXPECT_EQ(back->side_pads, w.side_pads);
  EXPECT_EQ(back->control_tables, w.control_tables);
  EXPECT_EQ(back->brevanto_task, w.brevanto_task);
  ASSERT_NE(back->gait, nullptr);
  EXPECT_EQ(back->gait->profiles, gait->profiles);
  EXPECT_TRUE(back->gait->records.empty());
  EXPECT_EQ(back->staged, w.staged);
  ASSERT_NE(back->staged_config, nullptr);
  EXPECT_EQ(back->staged_config->scales, staged_config->scales);
  EXPECT_EQ(back->staged_config->width_ratios, staged_config->width_ratios);
  EXPECT_TRUE(back->staged_config->plans.empty());
  EXPECT_EQ(back->checksum(), w.checksum());
  EXPECT_TRUE(*back == w) << diff(*back, w).value_or("(no field named)");
}

TEST(WorldSnapshotTest, TheChainsPumpFakeFlagIsItsThirdFlag) {
  World w = full_world();
  w.combo.pump_fake = true;
  EXPECT_NE(w.checksum(), full_world().checksum());
  expect_full_round_trip(w);
}

TEST(WorldSnapshotTest, FullRecordsRoundTrip) {
  for (const World& w : {full_world(), waiting_world()}) {
    expect_full_round_trip(w);
  }
}

// The whole byte form pinned: the checksum of a plain, a six-player and a full world, and of the
// full world with its ball held, in a shot and in each kind of pass, its teams' meters and combos
// set and its players moved, and with a staged start waiting. Any change to an item's encoding changes one of
// these.
TEST(WorldSnapshotTest, GoldenChecksums) {
  std::vector<World> worlds{world_of(0), world_of(6), full_world()};
  World held = full_world();
  held.ball.state = ball::Held{3};
  held.ball.radius = 0.45f;
  held.ball.credit = {std::uint8_t{2}, std::nullopt};
  held.ball.long_range = {true, false};
  held.ball.last_shooter = 5;
  held.ball.last_shot_made = true;
  worlds.push_back(held);
  World shot = full_world();
  shot.ball.state = ball::Shot{};
  shot.ball.shot = ball::ShotFlight{2, 1, 3, 0, 0x81, rules::kovo::Basket{5, 1, 0}, true, true};
  shot.ball.velocity = {1.5f, -2.25f, 0.125f};
  shot.ball.spin = -0.0f;
  worlds.push_back(shot);
  for (const ball::PassTarget& target :
       {ball::PassTarget{ball::ToReceiver{}}, ball::PassTarget{ball::ToGlass{}},
        ball::PassTarget{ball::ToPlayer{4}}, ball::PassTarget{ball::ToHoop{1}}}) {
    World pass = full_world();
    pass.ball.state = ball::Pass{};
    pass.ball.pass = ball::PassFlight{target, 1, 2, 99, 255, 7};
    worlds.push_back(pass);
  }
  World teams = full_world();
  teams.teams[0].meter = 50000;
  teams.teams[0].meter_fraction = 0.75f;
  teams.teams[1].second_weight = 1.5f;
  teams.teams[1].recent_tricks = {74, 3, -1, 75};
  teams.teams[1].combo_points = 4500;
  teams.teams[1].changed = true;
  teams.teams[1].meter_possession = -1;
  teams.players[2].ratings[9] = 0.125f;
  teams.players[2].reach = 11.5f;
  teams.players[5].facing = -3.1415927f;
  teams.players[5].speed = 21.0f;
  worlds.push_back(teams);
  worlds.push_back(waiting_world());

  const std::uint64_t want[] = {0x43fd6d1f8107f289ull, 0xdc377181b2429e2full, 0xfdd0c7851c160f67ull,
                                0x75bf3ab6d6d7c182ull, 0xe4b10b09129f9ad1ull, 0x341ff71a2240ed2dull,
                                0x9c926a83846a63ccull, 0xa04c170ad735a490ull, 0x5f5478e9d64befecull,
                                0x8dea1bb939c8a1d3ull, 0xb8dddd8b5db9bd14ull};
  ASSERT_EQ(worlds.size(), std::size(want));
  for (std::size_t k = 0; k < worlds.size(); ++k) {
    EXPECT_EQ(worlds[k].checksum(), want[k])
        << "world " << k << std::hex << " gives 0x" << worlds[k].checksum();
    const auto back = World::from_snapshot(worlds[k].to_snapshot());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->checksum(), want[k]) << "world " << k;
  }
}

TEST(WorldSnapshotTest, StagedListsAndSequencesKeepTheirCaps) {
  Writer big;
  big.uv(1025);
  Reader r(big.bytes());
  EXPECT_EQ(snapshot::sequence_in(r).error(), "list of 1025, more than 1024");
  // 1024 bytes pass the count; what they hold is the sequence decoder's to judge.
  Writer full;
  full.blob(Bytes(1024, 0));
  Reader rf(full.bytes());
  const auto read = snapshot::sequence_in(rf);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message().find("list of"), std::string::npos);
  EXPECT_EQ(rf.remaining(), 0u);

  Writer seven;
  seven.flag(true);
  seven.uv(7);
  Reader rs(seven.bytes());
  EXPECT_EQ(snapshot::staged_config_in(rs).error(), "list of 7, more than 6");
  const Bytes bad_tag{2};
  Reader rt(bad_tag);
  EXPECT_EQ(snapshot::staged_config_in(rt).error(), "bad staged players flag 2");
  // The configuration's own check has the last word: a zero body scale is refused.
  const Bytes zero_scale{1, 1, 0, 0, 0, 0, 0};
  Reader rz(zero_scale);
  EXPECT_EQ(snapshot::staged_config_in(rz).error(), "invalid staged hand tracks or model scales");
}

}  // namespace
}  // namespace snapshot_test
}  // namespace kovo_sim
