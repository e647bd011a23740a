// The AI blob's byte layer as the reader meets it: the words are decoded as they are read, after
// one check that every varint is whole, and the blob is written straight into the snapshot. Both
// are held against plain forms: the byte-at-a-time decoder over random byte strings (the check
// takes eight bytes at a time, so the cases cross its steps at every offset), and the blob of the
// state's own bytes.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/snapshot/codec.hpp"
#include "kovo_sim/tests/ai_words_reader.hpp"

#include <gtest/gtest.h>

namespace kovo_sim::ai {
namespace ai_blob_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using words::Words;

// The byte layer's plain form: words one varint at a time, failing where a varint is not whole.
struct Plain {
  Words words;
  std::string error;
};
Plain plain_words(const Bytes& bytes) {
  Plain out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::uint32_t z = 0;
    for (std::size_t k = 0;; ++k) {
      if (at >= bytes.size()) return {{}, std::string(words::kCutShort)};
      const std::uint8_t b = bytes[at++];
      z |= static_cast<std::uint32_t>(b & 0x7F) << (7 * k);
      if ((b & 0x80) == 0) break;
      if (k == 4) return {{}, std::string(at == bytes.size() ? words::kCutShort : words::kVarintTooLong)};
    }
    out.words.push_back((z >> 1) ^ (0u - (z & 1)));
  }
  return out;
}

// Random byte strings in which a byte carries on with the given chance in percent.
struct Mix {
  int carry_percent;
  std::uint32_t seed;
};

class AiBytesAgainstPlain : public ::testing::TestWithParam<Mix> {};

TEST_P(AiBytesAgainstPlain, WordsAndFailuresMatchTheByteAtATimeDecoder) {
  std::mt19937 gen(GetParam().seed);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> low(0, 0x7F);
  std::uniform_int_distribution<std::size_t> length(0, 48);
  for (int round = 0; round < 4000; ++round) {
    Bytes bytes(length(gen));
    for (std::uint8_t& b : bytes) {
      b = static_cast<std::uint8_t>(low(gen) | (percent(gen) < GetParam().carry_percent ? 0x80 : 0));
    }
    const Plain want = plain_words(bytes);
    const auto got = kovo_sim::ai::words_reader::decode(bytes);
    if (!want.error.empty()) {
      ASSERT_FALSE(got) << "round " << round;
      EXPECT_EQ(got.error(), want.error) << "round " << round;
      if (!bytes.empty()) {
        EXPECT_EQ(State::decode(bytes).error(), want.error) << "round " << round;
      }
      continue;
    }
    ASSERT_TRUE(got) << "round " << round << ": " << got.error();
    EXPECT_EQ(*got, want.words) << "round " << round;
    // The reader, which finds a varint that is not whole only as it meets it, reads the same
    // words to the end.
    words::Reader reader(bytes);
    words::Words read;
    for (std::uint32_t w = 0; reader.next(w);) read.push_back(w);
    EXPECT_EQ(read, want.words) << "round " << round;
    EXPECT_TRUE(reader.at_end());
  }
}

INSTANTIATE_TEST_SUITE_P(CarryChances, AiBytesAgainstPlain,
                         ::testing::Values(Mix{5, 1}, Mix{30, 2}, Mix{60, 3}, Mix{85, 4}, Mix{97, 5}));

// Varints that are not whole at each place of an eight-byte step, after runs of whole words.
struct Cut {
  std::size_t lead;  // one-byte words ahead
  Bytes tail;
  std::string error;
};

class AiBytesCut : public ::testing::TestWithParam<Cut> {};

TEST_P(AiBytesCut, FailsWithTheByteLayersText) {
  Bytes bytes(GetParam().lead, 0x02);
  bytes.insert(bytes.end(), GetParam().tail.begin(), GetParam().tail.end());
  const auto got = kovo_sim::ai::words_reader::decode(bytes);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), GetParam().error);
  EXPECT_EQ(State::decode(bytes).error(), GetParam().error);
}

std::vector<Cut> cuts() {
  std::vector<Cut> out;
  for (std::size_t lead = 0; lead < 17; ++lead) {
    out.push_back({lead, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, std::string(words::kVarintTooLong)});
    out.push_back({lead, {0x80, 0x80, 0x80, 0x80, 0x80}, std::string(words::kCutShort)});
    out.push_back({lead, {0x81, 0x01, 0x80}, std::string(words::kCutShort)});
    out.push_back(
        {lead, {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, std::string(words::kVarintTooLong)});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryOffset, AiBytesCut, ::testing::ValuesIn(cuts()));

// The blob written straight into the snapshot is the state's own bytes behind their uv count, for
// counts of one, two and three bytes.
class AiBlobWritten : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AiBlobWritten, IsTheStatesBytesBehindTheirCount) {
  State s;
  s.game.holder = 3;
  s.brains.resize(GetParam());
  for (std::size_t k = 0; k < s.brains.size(); ++k)
    s.brains[k].pick_partner = static_cast<std::int32_t>(k * 37);
  snapshot::Writer direct;
  direct.byte(0xAB);
  s.encode_blob(direct);
  snapshot::Writer plain;
  plain.byte(0xAB);
  plain.blob(s.encode());
  EXPECT_EQ(direct.bytes(), plain.bytes());
  // The largest state's count takes three bytes.
  if (GetParam() == 1000) {
    EXPECT_GT(s.encode().size(), 16383u);
  }
  // A stored state holds at most kMaxBrains Brains; the largest one here is only written.
  if (GetParam() > kMaxBrains) return;
  const auto back = State::decode(s.encode());
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
}

INSTANTIATE_TEST_SUITE_P(BrainCounts, AiBlobWritten, ::testing::Values(0, 1, 6, 40, 1000));

// The blob's writer makes room for a listed record's words at once, five bytes (the longest
// varint of a word) for each word it counts: the count is the words the record writes, for every
// act and for the records around them.
template <class T>
void expect_count(std::size_t kind) {
  EXPECT_EQ(words::words_of<T>(), words::of(T{}).size()) << "act kind " << kind;
}
template <std::size_t... K>
void expect_act_counts(std::index_sequence<K...>) {
  (expect_count<std::variant_alternative_t<K, Act>>(K), ...);
}

TEST(AiBlobWritten, ARecordsWordCountIsTheWordsItWrites) {
  expect_act_counts(std::make_index_sequence<std::variant_size_v<Act>>{});
  EXPECT_EQ(words::words_of<Game>(), words::of(Game{}).size());
  EXPECT_EQ(words::words_of<team::Coach>(), words::of(team::Coach{}).size());
  EXPECT_EQ(words::words_of<pad::Pad>(), words::of(pad::Pad{}).size());
}

TEST(AiBlobWritten, TheDefaultStateIsAnEmptyBlob) {
  snapshot::Writer w;
  State{}.encode_blob(w);
  EXPECT_EQ(w.bytes(), Bytes{0x00});
}

}  // namespace
}  // namespace ai_blob_test
}  // namespace kovo_sim::ai
