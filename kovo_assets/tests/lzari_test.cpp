#include "kovo_assets/disc/lzari.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "testkit/disc/lzari_writer.hpp"

#include <gtest/gtest.h>

namespace lzari_test {
namespace {

using kovo_assets::lzari::decode;
using kovo_testkit::lzari_pack;
using kovo_testkit::LzariWriter;
using Bytes = std::vector<std::uint8_t>;

std::string error_of(const Bytes& in, std::size_t length) {
  auto r = decode(in, length);
  return r ? std::string("<ok>") : r.error().message();
}

Bytes make_data(std::size_t length, int kind, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out;
  static const char* words[] = {"rebound ", "steal ", "block ", "and-one ", "buzzer ", "\r\n"};
  while (out.size() < length) {
    if (kind == 0) {
      out.push_back(static_cast<std::uint8_t>(rng()));
    } else if (kind == 1) {
      for (const char* p = words[rng() % 6]; *p && out.size() < length; ++p)
        out.push_back(static_cast<std::uint8_t>(*p));
    } else if (kind == 2) {
      out.push_back(static_cast<std::uint8_t>("xyzzy"[out.size() % 5]));
    } else if (kind == 3) {
      // Runs of one byte, up to a few hundred long: matches one byte back, of the longest length.
      const auto b = static_cast<std::uint8_t>(rng());
      for (std::size_t n = 1 + rng() % 400; n > 0 && out.size() < length; --n) out.push_back(b);
    } else {
      // Text with blocks of noise between, as the save's compressed blocks mix names and tables.
      for (std::size_t n = 500 + rng() % 2000; n > 0 && out.size() < length; --n) {
        for (const char* p = words[rng() % 6]; *p && out.size() < length; ++p)
          out.push_back(static_cast<std::uint8_t>(*p));
      }
      for (std::size_t n = 50 + rng() % 300; n > 0 && out.size() < length; --n)
        out.push_back(static_cast<std::uint8_t>(rng()));
    }
  }
  return out;
}

// The coder as the 1989 reference writes it: one bit of renormalisation at a time, a search of
// each cumulative table, a ring of its own. The decoder must agree with it on every input,
// whatever it does to be faster: the same bytes, or the same failure.
namespace reference {

constexpr std::size_t kRing = 4096, kLookAhead = 60, kSymbols = 314;
constexpr std::uint64_t kQ1 = 0x8000, kQ2 = 0x10000, kQ3 = 0x18000, kQ4 = 0x20000;

struct Failed {
  std::string message;
};

class Decoder {
 public:
  explicit Decoder(const Bytes& input) : input_(input) {
    for (std::size_t c = 0; c < kSymbols; ++c) sym_to_char_[c + 1] = static_cast<std::uint16_t>(c);
    for (std::size_t i = 1; i <= kSymbols; ++i) sym_freq_[i] = 1;
    for (std::size_t i = kSymbols; i >= 1; --i) sym_cum_[i - 1] = sym_cum_[i] + sym_freq_[i];
    for (std::size_t i = kRing; i >= 1; --i)
      position_cum_[i - 1] = position_cum_[i] + static_cast<std::uint32_t>(10000 / (i + 200));
    for (int i = 0; i < 17; ++i) value_ = 2 * value_ + bit();
    std::fill(ring_.begin(), ring_.begin() + (kRing - kLookAhead), std::uint8_t{0x20});
  }

  Bytes run(std::size_t length) {
    Bytes out;
    std::size_t r = kRing - kLookAhead;
    while (out.size() < length) {
      const std::uint32_t c = decode_char();
      if (c < 256) {
        out.push_back(static_cast<std::uint8_t>(c));
        ring_[r] = static_cast<std::uint8_t>(c);
        r = (r + 1) % kRing;
        continue;
      }
      const std::size_t j = c - 253;
      if (length - out.size() < j) throw Failed{"MAX LZARI match exceeds declared length"};
      const std::size_t s = (r + kRing - decode_position()) % kRing;
      for (std::size_t k = 0; k < j; ++k) {
        const std::uint8_t b = ring_[(s + k) % kRing];
        out.push_back(b);
        ring_[r] = b;
        r = (r + 1) % kRing;
      }
    }
    return out;
  }

 private:
  std::uint64_t bit() {
    const std::size_t byte = bit_pos_ / 8;
    if (byte >= input_.size() && bit_pos_ - input_.size() * 8 >= 32)
      throw Failed{"truncated MAX LZARI stream"};
    const std::uint64_t b = byte < input_.size() ? (input_[byte] >> (7 - bit_pos_ % 8)) & 1 : 0;
    ++bit_pos_;
    return b;
  }

  void interval(std::uint64_t cum_low, std::uint64_t cum_high, std::uint64_t total) {
    const std::uint64_t range = high_ - low_;
    high_ = low_ + range * cum_high / total;
    low_ = low_ + range * cum_low / total;
    for (;;) {
      if (low_ >= kQ2) {
        value_ -= kQ2, low_ -= kQ2, high_ -= kQ2;
      } else if (low_ >= kQ1 && high_ <= kQ3) {
        value_ -= kQ1, low_ -= kQ1, high_ -= kQ1;
      } else if (high_ > kQ2) {
        break;
      }
      low_ += low_;
      high_ += high_;
      value_ = 2 * value_ + bit();
    }
  }

  // The smallest index whose cumulative frequency is at most the code value's place.
  template <std::size_t N>
  std::size_t search(const std::array<std::uint32_t, N>& cum) const {
    if (!(low_ <= value_ && value_ < high_)) throw Failed{"invalid MAX arithmetic interval"};
    const std::uint64_t x = ((value_ - low_ + 1) * cum[0] - 1) / (high_ - low_);
    const auto first =
        std::partition_point(cum.begin() + 1, cum.end(), [&](std::uint32_t c) { return c > x; });
    return static_cast<std::size_t>(first - cum.begin());
  }

  std::uint32_t decode_char() {
    const std::size_t sym = search(sym_cum_);
    interval(sym_cum_[sym], sym_cum_[sym - 1], sym_cum_[0]);
    const std::uint32_t ch = sym_to_char_[sym];
    if (sym_cum_[0] >= kQ1 - 1) {
      std::uint32_t c = 0;
      for (std::size_t i = kSymbols; i > 0; --i) {
        sym_cum_[i] = c;
        c += (sym_freq_[i] = (sym_freq_[i] + 1) >> 1);
      }
      sym_cum_[0] = c;
    }
    std::size_t i = sym;
    while (sym_freq_[i] == sym_freq_[i - 1]) --i;
    std::swap(sym_to_char_[i], sym_to_char_[sym]);
    ++sym_freq_[i];
    while (i > 0) ++sym_cum_[--i];
    return ch;
  }

  std::uint32_t decode_position() {
    const std::size_t p = search(position_cum_);
    interval(position_cum_[p], position_cum_[p - 1], position_cum_[0]);
    return static_cast<std::uint32_t>(p);
  }

  const Bytes& input_;
  std::size_t bit_pos_ = 0;
  std::uint64_t low_ = 0, high_ = kQ4, value_ = 0;
  std::array<std::uint32_t, kSymbols + 1> sym_freq_{}, sym_cum_{};
  std::array<std::uint16_t, kSymbols + 1> sym_to_char_{};
  std::array<std::uint32_t, kRing + 1> position_cum_{};
  std::array<std::uint8_t, kRing> ring_{};
};

// The reference's bytes, or its failure as the decoder words it.
std::string outcome(const Bytes& input, std::size_t length) {
  if (length == 0) return "<ok>";
  try {
    const Bytes out = Decoder(input).run(length);
    return "<ok>" + std::string(out.begin(), out.end());
  } catch (const Failed& f) {
    return f.message;
  }
}

}  // namespace reference

std::string outcome(const Bytes& input, std::size_t length) {
  auto r = decode(input, length);
  return r ? "<ok>" + std::string(r->begin(), r->end()) : r.error().message();
}

TEST(Lzari, AgreesWithTheBitSerialReferenceOnPackedDamagedAndRandomStreams) {
  std::mt19937 rng(90);
  std::size_t decoded = 0, failed = 0;
  for (int trial = 0; trial < 600; ++trial) {
    Bytes input;
    std::size_t length = 0;
    const int shape = trial % 4;
    if (shape == 3) {
      // Noise, with a declared length of up to a few thousand bytes.
      input.resize(rng() % 400);
      for (auto& b : input) b = static_cast<std::uint8_t>(rng());
      length = 1 + rng() % 4000;
    } else {
      // A packed stream of any of make_data's shapes (the model halves on the longer ones), then
      // for two shapes in three damaged: bits flipped, cut short, or a wrong length.
      const Bytes data =
          make_data(1 + rng() % 40000, static_cast<int>(rng() % 5), static_cast<std::uint32_t>(trial));
      input = lzari_pack(data);
      length = data.size();
      if (shape == 1) {
        for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips)
          input[rng() % input.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      } else if (shape == 2) {
        if (rng() % 2 == 0) {
          input.resize(rng() % input.size());
        } else {
          length = length + rng() % 300 - std::min<std::size_t>(length - 1, 150);
        }
      }
    }
    const std::string want = reference::outcome(input, length);
    ASSERT_EQ(outcome(input, length), want)
        << "trial " << trial << ", " << input.size() << " bytes in, " << length << " out";
    ++(want.starts_with("<ok>") ? decoded : failed);
  }
  // Both outcomes were put to the test.
  EXPECT_GT(decoded, 150u);
  EXPECT_GT(failed, 100u);
}

TEST(Lzari, ZeroLengthReadsNothing) {
  auto r = decode({}, 0);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
}

TEST(Lzari, OneLiteralHasTheReferenceBits) {
  // 'A' worked through the reference coder by hand: bits 1100101, then the end bits 01.
  LzariWriter w;
  w.literal('A');
  EXPECT_EQ(w.finish(), (Bytes{0xCA, 0x80}));
  auto r = decode(Bytes{0xCA, 0x80}, 1);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, Bytes{'A'});
}

TEST(Lzari, EmptyInputDecodesLongestMatchAndRefusesIt) {
  // Seventeen zero bits select the last symbol, a match of 60 bytes.
  EXPECT_EQ(error_of({}, 1), "MAX LZARI match exceeds declared length");
  EXPECT_EQ(error_of({}, 59), "MAX LZARI match exceeds declared length");
}

TEST(Lzari, MatchesBeforeFirstWriteReadTheRingsStartingContents) {
  LzariWriter w;
  w.match(10, 1);    // from ring index 4035: spaces, then its own output
  w.match(5, 4082);  // ring index 4050..4054, still zero
  w.literal('!');
  w.match(3, 3995);  // ring index 4052 - 3995 = 57: spaces
  Bytes expected(10, 0x20);
  expected.insert(expected.end(), 5, 0x00);
  expected.push_back('!');
  expected.insert(expected.end(), 3, 0x20);
  auto r = decode(w.finish(), expected.size());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, expected);
}

// The greedy packer (like the classic encoder) never reaches more than 4036 bytes back, so these
// streams are written token by token. The ring starts as 4036 spaces, then the 60 zero bytes the
// first write goes over.
TEST(Lzari, FarthestMatchesReadTheZeroFilledEndOfTheStartingRing) {
  LzariWriter w;
  w.match(60, 4096);  // ring 4036..4095: the 60 zeros, just before they are written over
  w.match(3, 4096);   // ring 0..2: the first spaces
  w.match(4, 4037);   // ring 3 - 4037 = 62 (mod 4096) up: spaces again
  w.literal('Z');
  w.match(8, 4091);  // ring 8 - 4091 = 13 up: spaces
  Bytes expected(60, 0x00);
  expected.insert(expected.end(), 7, 0x20);
  expected.push_back('Z');
  expected.insert(expected.end(), 8, 0x20);
  auto r = decode(w.finish(), expected.size());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, expected);
}

TEST(Lzari, MatchesReachEveryDistanceUpToTheWholeRing) {
  // 4096 literals fill the ring once round; then matches at the far distances, each checked
  // against the output itself: byte i of a match at distance d is output byte (here - d + i).
  LzariWriter w;
  Bytes expected;
  for (std::size_t i = 0; i < 4096; ++i) {
    const auto b = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    w.literal(b);
    expected.push_back(b);
  }
  const std::pair<std::size_t, std::size_t> matches[] = {{60, 4096}, {3, 4096}, {17, 4095}, {5, 4037},
                                                         {60, 4036}, {3, 1},    {60, 2048}, {59, 4093}};
  for (const auto& [length, distance] : matches) {
    w.match(length, distance);
    for (std::size_t i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
  }
  // A match straddling the ring's end: 4036 + 4096 + 267 bytes put the write index at ring 207,
  // so a distance of 213 starts at ring 4090, 6 bytes before the end.
  w.match(12, 213);
  for (std::size_t i = 0; i < 12; ++i) expected.push_back(expected[expected.size() - 213]);
  auto r = decode(w.finish(), expected.size());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, expected);
  // The first far match repeats the ring's first round exactly.
  EXPECT_TRUE(std::equal(r->begin() + 4096, r->begin() + 4156, r->begin()));
}

struct PackCase {
  const char* name;
  std::size_t length;
  int kind;  // 0 random, 1 text, 2 short period, 3 runs of one byte, 4 text and noise
};
void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class LzariRoundTrip : public testing::TestWithParam<PackCase> {};

TEST_P(LzariRoundTrip, PackedStreamDecodesToInput) {
  const Bytes data = make_data(GetParam().length, GetParam().kind, 5);
  const Bytes packed = lzari_pack(data);
  auto r = decode(packed, data.size());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, data);
  EXPECT_LE(r->capacity(), data.size());  // the output never outgrows the declared length
}

INSTANTIATE_TEST_SUITE_P(Data, LzariRoundTrip,
                         testing::Values(PackCase{"RandomHalvesModel", 120000, 0}, PackCase{"OneByte", 1, 0},
                                         PackCase{"Text", 200000, 1}, PackCase{"TextShort", 61, 1},
                                         PackCase{"PeriodEndsInsideMatch", 4097, 2},
                                         PackCase{"PeriodShort", 7, 2}, PackCase{"LongRuns", 100000, 3},
                                         PackCase{"TextWithNoise", 150000, 4}),
                         [](const testing::TestParamInfo<PackCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Lzari, EveryLengthOfAPeriodicTextRoundTrips) {
  // The last match is cut to the data's end at every length.
  for (std::size_t n = 1; n <= 200; ++n) {
    const Bytes data = make_data(n, 2, 0);
    auto r = decode(lzari_pack(data), n);
    ASSERT_TRUE(r) << n << ": " << r.error().to_string();
    EXPECT_EQ(*r, data) << n;
  }
}

TEST(Lzari, DeclaredLengthEndingInsideAMatchIsRefused) {
  const Bytes data = make_data(500, 2, 0);  // ends with a long match
  const Bytes packed = lzari_pack(data);
  EXPECT_EQ(error_of(packed, data.size() - 1), "MAX LZARI match exceeds declared length");
  // A shorter declared length that ends on a token boundary is a valid prefix.
  auto r = decode(packed, 5);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, Bytes(data.begin(), data.begin() + 5));
}

TEST(Lzari, CutStreamIsTruncatedNotOverread) {
  const Bytes data = make_data(50000, 1, 9);
  const Bytes packed = lzari_pack(data);
  for (std::size_t cut :
       {std::size_t{0}, std::size_t{1}, packed.size() / 3, packed.size() / 2, packed.size() - 40}) {
    const Bytes part(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::string e = error_of(part, data.size());
    EXPECT_TRUE(e == "truncated MAX LZARI stream" || e == "MAX LZARI match exceeds declared length")
        << cut << ": " << e;
  }
  EXPECT_EQ(error_of(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2)),
                     data.size()),
            "truncated MAX LZARI stream");
}

TEST(Lzari, HugeDeclaredLengthFromRandomBytesEndsInAnError) {
  std::mt19937 rng(1);
  for (int trial = 0; trial < 20; ++trial) {
    Bytes junk(64);
    for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
    EXPECT_FALSE(decode(junk, std::size_t{1} << 30));
  }
}

TEST(LzariDivisor, AgreesWithDivisionOverTheModelsTotalsAndProducts) {
  // Every total the symbol model can reach (314 ones up to the halving at 2^15 - 1), each with the
  // products the interval asks it to divide (a width up to 2^17 times a cumulative frequency up to
  // the total): the 40 largest, where the reciprocal's error is largest, and random ones, each also
  // moved to just below and onto a multiple of the total.
  std::mt19937 rng(17);
  for (std::uint32_t d = 2; d < kovo_assets::lzari::kQ1; ++d) {
    const kovo_assets::lzari::detail::Divisor divisor(d);
    const std::uint32_t top = (std::uint32_t{1} << 17) * d;
    for (std::uint32_t k = 0; k < 40; ++k) {
      const std::uint32_t n = top - k;
      ASSERT_EQ(divisor.divide(n), n / d) << n << " / " << d;
    }
    for (int k = 0; k < 8; ++k) {
      const std::uint32_t n = static_cast<std::uint32_t>(rng()) % top;
      ASSERT_EQ(divisor.divide(n), n / d) << n << " / " << d;
      const std::uint32_t q = n / d;
      ASSERT_EQ(divisor.divide(q * d), q) << q * d << " / " << d;
      if (q > 0) {
        ASSERT_EQ(divisor.divide(q * d - 1), q - 1) << q * d - 1 << " / " << d;
      }
    }
  }
  // The reciprocal holds for any 32-bit numerator, as the bound says.
  const kovo_assets::lzari::detail::Divisor big(0x7FFF);
  for (const std::uint32_t n : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x7FFFu * 0x20000u, 0x7FFFu * 0x1FFFFu - 1}) {
    EXPECT_EQ(big.divide(n), n / 0x7FFF) << n;
  }
}

TEST(LzariRenormalisation, StepsAgreeWithTheBitAtATimeLoop) {
  // The reference coder's loop, counting its steps.
  const auto steps = [](std::uint64_t low, std::uint64_t high) {
    using reference::kQ1, reference::kQ2, reference::kQ3;
    unsigned n = 0;
    for (;; ++n) {
      if (low >= kQ2) {
        low -= kQ2, high -= kQ2;
      } else if (low >= kQ1 && high <= kQ3) {
        low -= kQ1, high -= kQ1;
      } else if (high > kQ2) {
        return n;
      }
      low += low;
      high += high;
    }
  };
  constexpr std::uint32_t kQ4 = 0x20000;
  const auto agree = [&](std::uint32_t low, std::uint32_t width) {
    return kovo_assets::lzari::detail::renormalisation_steps(low, width) == steps(low, low + width);
  };
  // Every low with the narrowest widths, every width from the quarters' edges and the ends, then
  // random intervals.
  for (std::uint32_t low = 0; low < kQ4; ++low) {
    for (std::uint32_t width = 1; width <= 40 && low + width <= kQ4; ++width)
      ASSERT_TRUE(agree(low, width)) << low << " + " << width;
  }
  for (const std::uint32_t low : {0u, 1u, 0x7FFFu, 0x8000u, 0x8001u, 0xFFFFu, 0x10000u, 0x17FFFu, 0x18000u}) {
    for (std::uint32_t width = 1; low + width <= kQ4; ++width)
      ASSERT_TRUE(agree(low, width)) << low << " + " << width;
  }
  std::mt19937 rng(23);
  for (int k = 0; k < 1000000; ++k) {
    const std::uint32_t a = rng() % (kQ4 + 1), b = rng() % (kQ4 + 1);
    if (a == b) continue;
    ASSERT_TRUE(agree(std::min(a, b), std::max(a, b) - std::min(a, b))) << a << ", " << b;
  }
}

TEST(LzariPlace, AgreesWithDivisionAfterTheRenormalisation) {
  // Random states of every shape the decoder meets: a width of 1..2^17 before the steps, steps
  // that leave it in (Q1, Q4], the value anywhere inside, any bits after, any model total; the
  // place must be what division gives once the bits are in.
  std::mt19937_64 rng(29);
  for (int k = 0; k < 2000000; ++k) {
    const auto total = static_cast<std::uint32_t>(k % 7 == 0 ? 0x7FFF : 2 + rng() % 0x7FFE);
    const auto width = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(0x20000, 1 + rng() % (std::uint64_t{1} << (1 + rng() % 17))));
    unsigned n = 0;
    while ((std::uint64_t{width} << n) <= 0x8000) ++n;
    if ((std::uint64_t{width} << (n + 1)) <= 0x20000 && rng() % 2 == 0) ++n;
    const std::uint64_t distance = k % 5 == 0 ? width - 1 : rng() % width;
    const std::uint64_t window = k % 11 == 0 ? ~std::uint64_t{0} : k % 13 == 0 ? 0 : rng();
    const std::uint64_t bits = n == 0 ? 0 : window >> (64 - n);
    const std::uint64_t v = (distance << n) + bits;
    const std::uint64_t dividend = (((v + 1) * total - 1) >> n);
    const auto place = kovo_assets::lzari::detail::next_place(distance, width, n, window, total);
    ASSERT_EQ(place.above, ((v + 1) * total - 1) / (std::uint64_t{width} << n) + 1)
        << "total " << total << ", width " << width << " << " << n << ", value " << v;
    ASSERT_EQ(place.key, dividend + 1)
        << "total " << total << ", width " << width << " << " << n << ", value " << v;
  }
}

TEST(LzariDecoder, ValueLeftOutsideTheIntervalIsRefused) {
  // All-ones input puts the code value at the top; narrowing to the lower half leaves it outside.
  const Bytes ones(8, 0xFF);
  kovo_assets::lzari::Decoder d(ones);
  ASSERT_TRUE(d.interval(0, 1, 2));
  auto c = d.decode_char();
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().message(), "invalid MAX arithmetic interval");
  auto p = d.decode_position();
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().message(), "invalid MAX arithmetic interval");
}

TEST(LzariDecoder, IntervalFailsOnlyPastThirtyTwoZeroBits) {
  // With no input the window is all zero bits; each halving consumes one more.
  kovo_assets::lzari::Decoder d({});
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(d.interval(0, 1, 2)) << i;  // 17 + 15 = 32 bits
  auto last = d.interval(0, 1, 2);
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().message(), "truncated MAX LZARI stream");
}

}  // namespace
}  // namespace lzari_test
