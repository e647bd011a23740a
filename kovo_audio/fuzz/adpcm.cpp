// Any bytes as ADPCM data: the first two bytes choose a sample count, the rest is decoded as XA
// frames from a chosen history and as VAG frames. Neither run gives more than the count, nor more
// than its whole frames hold.
#include "kovo_audio/sound/adpcm.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_audio::adpcm;
  if (size < 6) return 0;
  const std::size_t count = std::size_t{data[0]} | std::size_t{data[1]} << 8;
  const auto hist1 = static_cast<std::int16_t>(data[2] | data[3] << 8);
  const auto hist2 = static_cast<std::int16_t>(data[4] | data[5] << 8);
  const Bytes body(data + 6, size - 6);
  const auto xa = qw_xa_frames(hist1, hist2, body, 0, count);
  if (xa.size() > count || xa.size() > kFrameSamples * (body.size() / kXaFrameBytes)) __builtin_trap();
  const auto v = vag(body, count);
  const std::size_t whole = kFrameSamples * (body.size() / kVagFrameBytes);
  if (v.size() != (count < whole ? count : whole)) __builtin_trap();
  // Frame by frame, the consumed sizes add up to at most the data.
  QwXa state{hist1, hist2};
  std::array<std::int16_t, kFrameSamples> out{};
  std::size_t at = 0;
  while (const auto used = state.frame(body.subspan(at), out)) {
    if (*used != kXaFrameBytes && *used != kXaRawFrameBytes) __builtin_trap();
    at += *used;
    if (at > body.size()) __builtin_trap();
  }
  return 0;
}
