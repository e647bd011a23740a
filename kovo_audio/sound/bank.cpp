/*
 * Turns a sound bank file into a table of patches and decodes its sounds to PCM. parse takes over
 * the file's bytes, finds the BNKl bank in them and reads a patch header for each filled slot;
 * clip then decodes one sound from that patch and the same bytes. Channel offsets in a patch count
 * from base, so bytes, base and patches belong together as parse left them.
 */
#include "kovo_audio/sound/bank.hpp"

#include <algorithm>
#include <cstring>
#include <map>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_audio/sound/adpcm.hpp"

namespace kovo_audio::bank {

namespace {

using kovo_assets::fail;
using kovo_assets::bytes::load_u16_le;
using kovo_assets::bytes::load_u32_le;
using kovo_assets::error::Error;

constexpr std::size_t kTable = 20;
constexpr std::uint8_t kChannelData = 0x88;

// Testing the position before subtracting keeps a large offset read from the file from wrapping
// the difference, and memcmp from reading past the end.
bool magic_at(std::span<const std::uint8_t> bytes, std::size_t at, const char (&magic)[5]) {
  return at <= bytes.size() && bytes.size() - at >= 4 && std::memcmp(&bytes[at], magic, 4) == 0;
}

// Where the BNKl bank of a file starts, or none for a container that holds none.
Result<std::optional<std::size_t>> find_bank(std::span<const std::uint8_t> bytes) {
  if (magic_at(bytes, 0, "BNKl")) return std::optional<std::size_t>{0};
  if (bytes.size() < 2 || bytes[0] != 'A' || bytes[1] != 'B')
    return fail(Error::format("not a BNKl or ABK sound bank"));
  // The offset field spans 0x1C to 0x1F, so 32 bytes must exist before it is read.
  if (bytes.size() >= 32) {
    const std::size_t at = load_u32_le(&bytes[0x1C]);
    if (magic_at(bytes, at, "BNKl")) return std::optional<std::size_t>{at};
  }
  static constexpr char kMagic[] = "BNKl";
  const auto it = std::search(bytes.begin(), bytes.end(), kMagic, kMagic + 4);
  if (it == bytes.end()) return std::optional<std::size_t>{};
  return std::optional<std::size_t>{static_cast<std::size_t>(it - bytes.begin())};
}

}  // namespace

Result<Bank> Bank::parse(std::vector<std::uint8_t> file) {
  Bank bank;
  bank.bytes = std::move(file);
  const std::span<const std::uint8_t> bytes(bank.bytes);
  KOVO_TRY(const auto found, find_bank(bytes));
  if (!found) return bank;
  bank.base = *found;
  if (bytes.size() - bank.base < 8) return fail(Error::format("BNKl header cut short"));
  const std::size_t count = load_u16_le(&bytes[bank.base + 6]);
  const std::size_t table = bank.base + kTable;
  // The table start is tested first because the subtraction would otherwise wrap.
  if (table > bytes.size() || (bytes.size() - table) / 4 < count) {
    return fail(Error::format("BNKl offset table cut short"));
  }
  bank.patches.resize(count);
  // Headers are parsed from their start to the end of the file. Slots naming one header share
  // its value, and headers that overlap may not make the parse walk much more than the file.
  std::map<std::size_t, std::shared_ptr<const patch::Patch>> parsed;
  // A 10000-byte file allows 24096 bytes of headers in total.
  const std::uint64_t walk_limit = 2 * std::uint64_t{bytes.size()} + 4096;
  std::uint64_t walked = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = table + 4 * i;
    const std::uint32_t value = load_u32_le(&bytes[entry]);
    if (value == 0) continue;
    // An entry pointing past the file is clamped to its end; the empty span then makes
    // Patch::parse fail, and the whole bank with it.
    const std::size_t at = std::min(bytes.size(), entry + std::size_t{value});
    // The key is the header's position, not the entry's value, since entries count from
    // themselves: 100 in slot 0 and 96 in slot 1 name the same header.
    auto& shared = parsed[at];
    if (!shared) {
      KOVO_TRY(auto p, patch::Patch::parse(bytes.subspan(at)));
      walked += p.header_len;
      if (walked > walk_limit) return fail(Error::format("sound bank larger than its file"));
      shared = std::make_shared<const patch::Patch>(std::move(p));
    }
    bank.patches[i] = shared;
  }
  return bank;
}

Result<Clip> Bank::clip(std::size_t index) const {
  if (index >= patches.size() || !patches[index]) return fail(Error::format("bank sound {}", index));
  const patch::Patch& p = *patches[index];
  const std::size_t channels = p.channels;
  const std::size_t frames = p.samples;
  // Padding included, a sound may not make more samples than its bank could plausibly code.
  if (std::uint64_t{channels} * frames > max_clip_samples(bytes.size())) {
    return fail(Error::format("bank sound {} longer than its data", index));
  }
  std::vector<std::size_t> starts(channels);
  for (std::size_t c = 0; c < channels; ++c) {
    const auto offset = p.tag(static_cast<std::uint8_t>(kChannelData + c));
    if (!offset) return fail(Error::format("bank sound {} has no data for channel {}", index, c));
    starts[c] = base + *offset;
    // A start exactly at the end passes and leaves the channel silent.
    if (starts[c] > bytes.size()) return fail(Error::format("bank sound {} data past the end", index));
  }
  Clip clip;
  clip.loop = p.loop;
  clip.rate = p.rate;
  clip.channels = p.channels;
  clip.samples.assign(channels * frames, 0);
  const std::span<const std::uint8_t> all(bytes);
  for (std::size_t c = 0; c < channels; ++c) {
    const auto data = all.subspan(starts[c]);
    const auto decoded = p.vag ? adpcm::vag(data, frames) : adpcm::qw_xa_frames(0, 0, data, 0, frames);
    // In stereo, sample 3 of channel 1 lands at 3 * 2 + 1 = 7; places past the decoded samples
    // keep their zeros.
    for (std::size_t j = 0; j < decoded.size(); ++j) clip.samples[j * channels + c] = decoded[j];
  }
  return clip;
}

}  // namespace kovo_audio::bank
