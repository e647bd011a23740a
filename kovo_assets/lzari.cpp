#include "kovo_assets/lzari.hpp"

#include <algorithm>

namespace kovo_assets::lzari {

namespace {

// Bits past the end of the input read as zero, up to this many; the encoder's final flush never
// needs more, so a stream that asks for more is cut short.
constexpr std::size_t kZeroBitsPastEnd = 32;

// The first reservation of the output: the declared length, but no more than this ceiling plus a
// multiple of the input, so a short stream cannot ask for a large buffer up front.
constexpr std::size_t kFirstReservationFloor = std::size_t{1} << 20;
constexpr std::size_t kFirstReservationPerInputByte = 64;

// The smallest index in 1..size-1 whose cumulative frequency is at most `x` (the tables
// descend to 0 at their last index, so one always exists). Branch-free halving: the comparisons
// depend on the coded data and would be mispredicted half the time.
template <std::size_t N>
std::size_t first_at_most(const std::array<std::uint32_t, N>& cum, std::uint32_t x) {
  std::size_t base = 1, n = N - 1;
  while (n > 1) {
    const std::size_t half = n / 2;
    base = cum[base + half] > x ? base + half : base;
    n -= half;
  }
  return base + (cum[base] > x ? 1 : 0);
}

}  // namespace

Decoder::Decoder(std::span<const std::uint8_t> input) : input_(input) {
  for (std::size_t c = 0; c < kSymbols; ++c) {
    char_to_sym_[c] = static_cast<std::uint16_t>(c + 1);
    sym_to_char_[c + 1] = static_cast<std::uint16_t>(c);
  }
  sym_freq_[0] = 0;
  for (std::size_t i = 1; i <= kSymbols; ++i) sym_freq_[i] = 1;
  sym_cum_[kSymbols] = 0;
  for (std::size_t i = kSymbols; i >= 1; --i) sym_cum_[i - 1] = sym_cum_[i] + sym_freq_[i];

  position_cum_[kRing] = 0;
  for (std::size_t i = kRing; i >= 1; --i) {
    position_cum_[i - 1] = position_cum_[i] + static_cast<std::uint32_t>(10000 / (i + 200));
  }

  // Seventeen bits never reach past the zero bits allowed after the end.
  for (int i = 0; i < 17; ++i) {
    std::uint64_t bit = 0;
    next_bit(bit);
    value_ = 2 * value_ + bit;
  }

  std::fill(text_buf_.begin(), text_buf_.begin() + (kRing - kLookAhead), std::uint8_t{0x20});
}

bool Decoder::next_bit(std::uint64_t& bit) {
  const std::size_t byte = bit_pos_ >> 3;
  if (byte < input_.size()) {
    bit = (input_[byte] >> (7 - (bit_pos_ & 7))) & 1;
  } else {
    if (bit_pos_ - input_.size() * 8 >= kZeroBitsPastEnd) return false;
    bit = 0;
  }
  ++bit_pos_;
  return true;
}

Result<void> Decoder::interval(std::uint64_t cum_low, std::uint64_t cum_high, std::uint64_t total) {
  // The interval is at most 2^17 wide and both models' totals stay below 2^15, so the products
  // fit 32 bits and the narrower division gives the same quotients, faster.
  const auto range = static_cast<std::uint32_t>(high_ - low_);
  const auto t = static_cast<std::uint32_t>(total);
  high_ = low_ + range * static_cast<std::uint32_t>(cum_high) / t;
  low_ = low_ + range * static_cast<std::uint32_t>(cum_low) / t;
  for (;;) {
    if (low_ >= kQ2) {
      value_ -= kQ2;
      low_ -= kQ2;
      high_ -= kQ2;
    } else if (low_ >= kQ1 && high_ <= kQ3) {
      value_ -= kQ1;
      low_ -= kQ1;
      high_ -= kQ1;
    } else if (high_ > kQ2) {
      break;
    }
    low_ += low_;
    high_ += high_;
    std::uint64_t bit = 0;
    if (const std::size_t byte = bit_pos_ >> 3; byte < input_.size()) {
      bit = (input_[byte] >> (7 - (bit_pos_ & 7))) & 1;
      ++bit_pos_;
    } else if (!next_bit(bit)) {
      return fail(error::Error::format("truncated MAX LZARI stream"));
    }
    // Unsigned arithmetic: a value that left the interval on damaged input wraps harmlessly
    // and is refused by the next interval check.
    value_ = 2 * value_ + bit;
  }
  return {};
}

std::uint32_t Decoder::scaled_value(std::uint32_t total) const {
  // After check_interval: value - low + 1 is at most the width, 2^17, and total below 2^15.
  const auto width = static_cast<std::uint32_t>(high_ - low_);
  return (static_cast<std::uint32_t>(value_ - low_ + 1) * total - 1) / width;
}

Result<void> Decoder::check_interval() const {
  if (!(low_ <= value_ && value_ < high_))
    return fail(error::Error::format("invalid MAX arithmetic interval"));
  return {};
}

Result<std::uint32_t> Decoder::decode_char() {
  KOVO_TRY_VOID(check_interval());
  const std::uint32_t x = scaled_value(sym_cum_[0]);
  const std::size_t sym = first_at_most(sym_cum_, x);
  if (sym < 1 || sym > kSymbols) return fail(error::Error::format("invalid MAX LZARI symbol"));
  KOVO_TRY_VOID(interval(sym_cum_[sym], sym_cum_[sym - 1], sym_cum_[0]));
  const std::uint32_t ch = sym_to_char_[sym];
  update_model(sym);
  return ch;
}

void Decoder::update_model(std::size_t sym) {
  if (sym_cum_[0] >= kMaxCum) {
    std::uint32_t c = 0;
    for (std::size_t i = kSymbols; i > 0; --i) {
      sym_cum_[i] = c;
      sym_freq_[i] = (sym_freq_[i] + 1) >> 1;
      c += sym_freq_[i];
    }
    sym_cum_[0] = c;
  }
  // sym_freq[0] is 0 and every other frequency at least 1, so the walk stops at 1.
  std::size_t i = sym;
  while (sym_freq_[i] == sym_freq_[i - 1]) --i;
  if (i < sym) {
    const std::uint16_t ch_i = sym_to_char_[i], ch_sym = sym_to_char_[sym];
    sym_to_char_[i] = ch_sym;
    sym_to_char_[sym] = ch_i;
    char_to_sym_[ch_i] = static_cast<std::uint16_t>(sym);
    char_to_sym_[ch_sym] = static_cast<std::uint16_t>(i);
  }
  ++sym_freq_[i];
  for (std::size_t k = 0; k < i; ++k) ++sym_cum_[k];
}

Result<std::uint32_t> Decoder::decode_position() {
  KOVO_TRY_VOID(check_interval());
  const std::uint32_t x = scaled_value(position_cum_[0]);
  const std::size_t p = first_at_most(position_cum_, x);
  if (p < 1 || p > kRing) return fail(error::Error::format("invalid MAX LZARI distance"));
  KOVO_TRY_VOID(interval(position_cum_[p], position_cum_[p - 1], position_cum_[0]));
  return static_cast<std::uint32_t>(p);
}

Result<std::vector<std::uint8_t>> Decoder::run(std::size_t length) {
  std::vector<std::uint8_t> out;
  out.reserve(std::min(length, kFirstReservationFloor + kFirstReservationPerInputByte * input_.size()));
  while (out.size() < length) {
    if (out.capacity() - out.size() < kLookAhead) {
      // Grow by doubling, but never beyond the declared length.
      out.reserve(std::min(length, std::max(out.capacity() * 2, out.size() + kLookAhead)));
    }
    KOVO_TRY(const std::uint32_t c, decode_char());
    if (c < 256) {
      out.push_back(static_cast<std::uint8_t>(c));
      text_buf_[r_] = static_cast<std::uint8_t>(c);
      r_ = (r_ + 1) & (kRing - 1);
      continue;
    }
    const std::size_t j = c - 255 + kThreshold;
    if (length - out.size() < j) return fail(error::Error::format("MAX LZARI match exceeds declared length"));
    KOVO_TRY(const std::uint32_t p, decode_position());
    const std::size_t s = (r_ - p) & (kRing - 1);
    const std::size_t at = out.size();
    out.resize(at + j);
    std::uint8_t* dst = out.data() + at;
    for (std::size_t k = 0; k < j; ++k) {
      const std::uint8_t b = text_buf_[(s + k) & (kRing - 1)];
      dst[k] = b;
      text_buf_[r_] = b;
      r_ = (r_ + 1) & (kRing - 1);
    }
  }
  return out;
}

Result<std::vector<std::uint8_t>> decode(std::span<const std::uint8_t> input, std::size_t length) {
  if (length == 0) return std::vector<std::uint8_t>{};
  Decoder decoder(input);
  return decoder.run(length);
}

}  // namespace kovo_assets::lzari
