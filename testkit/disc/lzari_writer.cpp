/*
 * Packs bytes into an arithmetic-coded stream. lzari_pack() picks literals and matches, and
 * LzariWriter codes each as a symbol, followed for a match by its position. Symbol frequencies
 * adapt after every token, so a decoder stays in step only by making the same updates in the same
 * order; a symbol is therefore coded before the model learns it. Position weights stay fixed.
 */
#include "testkit/disc/lzari_writer.hpp"

#include <algorithm>
#include <stdexcept>

namespace kovo_testkit {

namespace {
constexpr std::uint64_t kQ1 = 0x8000, kQ2 = 0x10000, kQ3 = 0x18000, kQ4 = 0x20000;
// After encode() has rescaled, the interval is wider than kQ1. A total below kQ1 thus leaves every
// symbol a non-empty share.
constexpr std::uint32_t kMaxCum = kQ1 - 1;
// 256 byte values plus the 58 match lengths from 3 to 60 make 314 symbols.
constexpr std::size_t kSymbols = 314, kRing = 4096, kLookAhead = 60;
}  // namespace

LzariWriter::LzariWriter() : high_(kQ4) {
  for (std::size_t c = 0; c < kSymbols; ++c) {
    char_to_sym_[c] = static_cast<std::uint16_t>(c + 1);
    sym_to_char_[c + 1] = static_cast<std::uint16_t>(c);
  }
  for (std::size_t i = 1; i <= kSymbols; ++i) sym_freq_[i] = 1;
  // Cumulative counts run downwards: entry 0 holds the total, and symbol i owns the span from
  // sym_cum_[i] up to sym_cum_[i - 1]. Symbols start at 1, and sym_freq_[0] stays 0 as a sentinel
  // for update_model().
  for (std::size_t i = kSymbols; i >= 1; --i) sym_cum_[i - 1] = sym_cum_[i] + sym_freq_[i];
  for (std::size_t i = kRing; i >= 1; --i) {
    // Near positions weigh more: position 1 gets 10000 / 201 = 49, position 4096 gets 2.
    position_cum_[i - 1] = position_cum_[i] + static_cast<std::uint32_t>(10000 / (i + 200));
  }
}

void LzariWriter::put_bit(int bit) {
  byte_ = static_cast<std::uint8_t>((byte_ << 1) | (bit & 1));
  if (++bits_ == 8) {
    out_.push_back(byte_);
    byte_ = 0;
    bits_ = 0;
  }
}

// One bit, followed by the complements owed for the middle-half expansions.
void LzariWriter::output(int bit) {
  put_bit(bit);
  for (; shifts_ > 0; --shifts_) put_bit(!bit);
}

void LzariWriter::encode(std::uint64_t cum_low, std::uint64_t cum_high, std::uint64_t total) {
  const std::uint64_t range = high_ - low_;
  // high_ is exclusive and goes first, because both lines need the old low_.
  high_ = low_ + range * cum_high / total;
  low_ = low_ + range * cum_low / total;
  for (;;) {
    if (high_ <= kQ2) {
      output(0);
    } else if (low_ >= kQ2) {
      output(1);
      low_ -= kQ2;
      high_ -= kQ2;
    } else if (low_ >= kQ1 && high_ <= kQ3) {
      // The interval straddles the midpoint, so the next bit is still open; the count makes
      // output() add its complement later. With 2 owed, output(0) writes 0 1 1.
      ++shifts_;
      low_ -= kQ1;
      high_ -= kQ1;
    } else {
      break;
    }
    low_ += low_;
    high_ += high_;
  }
}

void LzariWriter::update_model(std::size_t sym) {
  if (sym_cum_[0] >= kMaxCum) {
    std::uint32_t c = 0;
    for (std::size_t i = kSymbols; i > 0; --i) {
      sym_cum_[i] = c;
      // Halving rounds up so that no frequency drops to 0.
      sym_freq_[i] = (sym_freq_[i] + 1) >> 1;
      c += sym_freq_[i];
    }
    sym_cum_[0] = c;
  }
  // Finds the first symbol of the run with equal frequency. Swapping with it before the increment
  // keeps frequencies in falling order: in 5, 3, 3, 3 the fourth moves to slot 2, giving 5, 4, 3,
  // 3.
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
  while (i > 0) ++sym_cum_[--i];
}

void LzariWriter::literal(std::uint8_t byte) {
  const std::size_t sym = char_to_sym_[byte];
  encode(sym_cum_[sym], sym_cum_[sym - 1], sym_cum_[0]);
  update_model(sym);
}

void LzariWriter::match(std::size_t length, std::size_t position) {
  if (length < 3 || length > kLookAhead || position < 1 || position > kRing) {
    throw std::invalid_argument("LZARI match out of range");
  }
  // Length 3 maps to 256, the first code after the bytes, and 60 to 313.
  const std::size_t sym = char_to_sym_[253 + length];
  encode(sym_cum_[sym], sym_cum_[sym - 1], sym_cum_[0]);
  update_model(sym);
  encode(position_cum_[position], position_cum_[position - 1], position_cum_[0]);
}

std::vector<std::uint8_t> LzariWriter::finish() {
  // The extra owed bit makes output() write 01 or 10, naming a quarter that lies wholly inside the
  // interval. Empty input gives the single byte 0x40.
  ++shifts_;
  output(low_ < kQ1 ? 0 : 1);
  while (bits_ != 0) put_bit(0);
  return std::move(out_);
}

std::vector<std::uint8_t> lzari_pack(std::span<const std::uint8_t> data) {
  // The ring as a flat history: the initial spaces, then the data.
  const std::size_t lead = kRing - kLookAhead;
  std::vector<std::uint8_t> text(lead + data.size(), 0x20);
  std::copy(data.begin(), data.end(), text.begin() + static_cast<std::ptrdiff_t>(lead));

  constexpr std::size_t kHashBits = 15, kChainDepth = 32;
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1), prev(text.size(), -1);
  auto hash = [&](std::size_t i) {
    const std::uint32_t v = text[i] | (text[i + 1] << 8) | (text[i + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](std::size_t i) {
    // The hash reads 3 bytes, so the last two positions cannot be entered.
    if (i + 3 > text.size()) return;
    const auto h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };
  // The spaces just behind the start are matchable, as in the reference coder.
  for (std::size_t i = lead - kLookAhead; i < lead; ++i) insert(i);

  LzariWriter w;
  std::size_t i = lead;
  while (i < text.size()) {
    std::size_t best_len = 0, best_dist = 0;
    if (i + 3 <= text.size()) {
      const std::size_t limit = std::min(kLookAhead, text.size() - i);
      std::size_t depth = 0;
      for (std::int64_t j = head[hash(i)]; j >= 0 && depth < kChainDepth; j = prev[j], ++depth) {
        const std::size_t dist = i - static_cast<std::size_t>(j);
        // Chains run from near to far, so all later candidates are too far as well.
        if (dist > kRing - kLookAhead) break;
        std::size_t len = 0;
        while (len < limit && text[j + len] == text[i + len]) ++len;
        // The strict comparison keeps the nearest of equally long matches, which has the cheaper
        // position code.
        if (len > best_len) {
          best_len = len;
          best_dist = dist;
          if (len == limit) break;
        }
      }
    }
    if (best_len < 3) {
      w.literal(text[i]);
      insert(i);
      ++i;
      continue;
    }
    w.match(best_len, best_dist);
    // Enters the covered positions too, so later matches can start inside this one.
    for (std::size_t k = 0; k < best_len; ++k) insert(i + k);
    i += best_len;
  }
  return w.finish();
}

}  // namespace kovo_testkit
