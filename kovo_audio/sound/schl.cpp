/*
 * Finds SCHl streams in a file and decodes their data chunks to interleaved PCM. Stream::at parses
 * the header and walks the chunk sizes to fix the stream's range; a Reader then walks the same
 * chunks again, decoding one at a time into a buffer that its read calls drain. The cursor marks
 * the next chunk and pos_ the next sample of the buffer, and a new chunk is decoded only when the
 * buffer is used up. Stream::decode runs such a reader once from start to end.
 */
#include "kovo_audio/sound/schl.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kovo_assets/io/bytes.hpp"
#include "kovo_audio/sound/adpcm.hpp"

namespace kovo_audio::schl {

namespace {

using kovo_assets::fail;
using kovo_assets::bytes::load_u16_le;
using kovo_assets::bytes::load_u32_le;
using kovo_assets::error::Error;

bool tag_is(Bytes bytes, std::size_t at, const char (&tag)[5]) {
  return at <= bytes.size() && bytes.size() - at >= 4 && std::memcmp(&bytes[at], tag, 4) == 0;
}

// Whether the 8-byte chunk header at `at` fits before `limit`.
bool header_fits(std::size_t at, std::size_t limit) { return at <= limit && limit - at >= 8; }

// A frame of each channel as stereo pairs, left first, into `to`.
void interleave(std::span<const std::int16_t, adpcm::kFrameSamples> left,
                std::span<const std::int16_t, adpcm::kFrameSamples> right, std::int16_t* to) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Three rounds of eight cover 24 samples and the plain loop below does the last 4; without SSE2
  // that loop does all 28, with the same result.
  for (; i + 8 <= adpcm::kFrameSamples; i += 8) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left.data() + i));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right.data() + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i), _mm_unpacklo_epi16(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * i + 8), _mm_unpackhi_epi16(l, r));
  }
#endif
  for (; i < adpcm::kFrameSamples; ++i) {
    to[2 * i] = left[i];
    to[2 * i + 1] = right[i];
  }
}

}  // namespace

std::uint32_t chunk_samples(std::uint32_t declared, std::size_t channel_bytes, std::uint16_t channels,
                            std::uint32_t patch_samples) {
  // Each channel's share of the data, coded at the densest rate a frame allows.
  const std::size_t share = channel_bytes / std::max<std::size_t>(channels, 1);
  // Rounded up to whole frames: a share of 20 bytes counts as 2 frames, so at most 56 samples.
  const std::size_t most = (share + adpcm::kXaFrameBytes - 1) / adpcm::kXaFrameBytes * adpcm::kFrameSamples;
  return static_cast<std::uint32_t>(std::min<std::size_t>({declared, patch_samples, most}));
}

std::size_t decode_reservation(const Stream& stream) {
  const std::size_t declared = std::size_t{stream.patch.samples} * stream.patch.channels;
  const std::size_t length = stream.end > stream.start ? stream.end - stream.start : 0;
  // This sizes a reservation only. 15 bytes make at most 28 samples, so two per byte covers the
  // densest coding.
  return std::min(declared, 2 * length);
}

Result<Stream> Stream::at(Bytes bytes, std::size_t offset) {
  if (!tag_is(bytes, offset, "SCHl")) return fail(Error::format("no SCHl block at {:#x}", offset));
  if (bytes.size() - offset < 8) return fail(Error::format("read past the end"));
  Stream s;
  s.start = offset;
  const std::uint32_t h = load_u32_le(&bytes[offset + 4]);
  // A size below 9 is read as 8, so the chunk walk always starts behind the header's tag and size.
  s.data = offset + (h >= 9 ? h : 8);
  auto patch = patch::Patch::parse(bytes.subspan(offset + 8));
  if (!patch) return fail(std::move(patch).error());
  if (patch->vag) return fail(Error::format("SCHl stream is not XA"));
  s.patch = std::move(*patch);

  std::size_t q = s.data;
  std::size_t end = q;
  for (;;) {
    if (!header_fits(q, bytes.size())) {
      end = q;
      break;
    }
    const std::uint32_t size = load_u32_le(&bytes[q + 4]);
    // Each step is therefore at least 8 bytes, which makes the walk end. An SCEl chunk with a
    // smaller size also stops here, and the stream then ends before it.
    if (size < 8) {
      end = q;
      break;
    }
    if (tag_is(bytes, q, "SCEl")) {
      end = q + size;
      break;
    }
    // Only SCEl ends the stream by its tag; another SCHl on the way is stepped over like any
    // chunk.
    q += size;
  }
  // The last chunk's size may reach past the file.
  s.end = std::min(end, bytes.size());
  return s;
}

Result<std::vector<Stream>> streams(Bytes bytes) {
  std::vector<Stream> found;
  std::size_t p = 0;
  while (header_fits(p, bytes.size())) {
    if (!tag_is(bytes, p, "SCHl")) {
      // Moves to the next multiple of 16, so 40 goes to 48 and 48 to 64. A stream's end need not
      // be aligned, but it is tested once before this step.
      p = (p / 16 + 1) * 16;
      continue;
    }
    auto s = Stream::at(bytes, p);
    if (!s) return fail(std::move(s).error());
    p = std::max(p + 8, s->end);
    found.push_back(std::move(*s));
  }
  return found;
}

Clip Stream::decode(Bytes bytes) const {
  Clip clip;
  clip.loop = patch.loop;
  clip.rate = patch.rate;
  clip.channels = patch.channels;
  // The stream's own range, with its offsets counted from its start, as a copy of it would be.
  const std::size_t from = std::min(start, bytes.size());
  // clamp needs its lower bound not above its upper one, which the min on the line before ensures.
  const std::size_t to = std::clamp(end, from, bytes.size());
  Stream local = *this;
  local.start = 0;
  local.data = data >= from ? data - from : 0;
  local.end = to - from;
  clip.samples.reserve(decode_reservation(local));
  Reader reader(std::move(local), bytes.subspan(from, to - from));
  while (const auto sample = reader.next()) clip.samples.push_back(*sample);
  return clip;
}

// Cutting the end to the bytes held lets fill_chunk read any chunk header that fits before the
// end. Without bytes the reader ends at once.
Reader::Reader(Stream stream, std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool repeat)
    : owner_(std::move(bytes)), stream_(std::move(stream)), repeat_(repeat) {
  if (owner_) bytes_ = Bytes(*owner_);
  stream_.end = std::min(stream_.end, bytes_.size());
  cursor_ = stream_.data;
}

void Reader::restart(const Stream& stream, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                     bool repeat) {
  owner_ = std::move(bytes);
  bytes_ = owner_ ? Bytes(*owner_) : Bytes{};
  stream_ = stream;
  stream_.end = std::min(stream_.end, bytes_.size());
  cursor_ = stream_.data;
  // clear keeps the capacity, and with pos_ at 0 the next read has to decode from the new cursor.
  buffer_.clear();
  pos_ = 0;
  repeat_ = repeat;
}

Reader::Reader(Stream stream, Bytes bytes) : bytes_(bytes), stream_(std::move(stream)) {
  stream_.end = std::min(stream_.end, bytes_.size());
  cursor_ = stream_.data;
}

// Copies what is left of the buffer in one piece, then refills, so a request may span several
// chunks.
std::size_t Reader::read(std::span<std::int16_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (pos_ >= buffer_.size() && !fill()) break;
    const std::size_t n = std::min(out.size() - done, buffer_.size() - pos_);
    std::copy_n(buffer_.data() + pos_, n, out.data() + done);
    pos_ += n;
    done += n;
  }
  return done;
}

bool Reader::read_chunk(std::int16_t& sample) {
  while (pos_ >= buffer_.size()) {
    if (!fill()) return false;
  }
  sample = buffer_[pos_++];
  return true;
}

// Only End wraps to the first chunk; Stop, met at a damaged chunk, gives false even for a
// repeating reader. Clearing repeat_ around the inner call limits the recursion to one level.
bool Reader::fill() {
  const Fill first = fill_chunk();
  if (first != Fill::End) return first == Fill::Ready;
  if (!repeat_) return false;
  // Wrap once; a stream without any samples then ends instead of looping forever.
  cursor_ = stream_.data;
  repeat_ = false;
  const bool ready = fill();
  repeat_ = true;
  return ready;
}

Reader::Fill Reader::fill_chunk() {
  const std::size_t channels = stream_.patch.channels;
  for (;;) {
    if (!header_fits(cursor_, stream_.end)) return Fill::End;
    const std::size_t chunk = cursor_;
    const std::uint32_t size = load_u32_le(&bytes_[chunk + 4]);
    if (size < 8) return Fill::Stop;
    // Moved on before the chunk is decoded, so both a skipped and a decoded chunk leave the cursor
    // at the next one.
    cursor_ = chunk + size;
    if (tag_is(bytes_, chunk, "SCEl")) return Fill::End;
    if (!tag_is(bytes_, chunk, "SCDl")) continue;
    if (bytes_.size() - chunk < 12) return Fill::Stop;
    const std::uint32_t declared = load_u32_le(&bytes_[chunk + 8]);
    if (declared == 0) continue;
    // The whole offset table must lie within the bytes before anything is made for it.
    const std::size_t table = chunk + 12;
    if ((bytes_.size() - table) / 4 < channels) return Fill::Stop;
    const std::size_t frames_at = table + 4 * channels;
    // The declared size may exceed the data, so channel reads are bounded by whichever ends first.
    const std::size_t chunk_end = std::min<std::size_t>(chunk + std::size_t{size}, bytes_.size());
    const std::size_t channel_bytes = chunk_end > frames_at ? chunk_end - frames_at : 0;
    const std::size_t n =
        chunk_samples(declared, channel_bytes, stream_.patch.channels, stream_.patch.samples);
    if (n == 0) continue;

    // Samples that no frame fills later stay zero, which is what makes missing data silent.
    buffer_.assign(n * channels, 0);
    // A channel's frames start at its offset in the table, after its two history words; one whose
    // start lies outside the chunk is silent, and one cut short by the chunk's end is silent
    // from there on.
    const auto channel_at = [&](std::size_t c, adpcm::QwXa& state) -> std::optional<std::size_t> {
      const std::size_t start = frames_at + load_u32_le(&bytes_[table + 4 * c]);
      if (start > chunk_end || chunk_end - start < 4) return std::nullopt;
      // The cast to 16 bits restores the sign: 0xFFFF becomes -1, not 65535.
      state = {static_cast<std::int16_t>(load_u16_le(&bytes_[start])),
               static_cast<std::int16_t>(load_u16_le(&bytes_[start + 2]))};
      return start + 4;
    };
    const auto put = [&](std::size_t c, std::size_t j, std::span<const std::int16_t> frame) {
      // Cuts the last frame at the chunk's count: with n = 30, the frame at j = 28 stores only 2
      // samples.
      for (std::size_t i = 0; i < frame.size() && j + i < n; ++i) buffer_[(j + i) * channels + c] = frame[i];
    };
    std::array<std::array<std::int16_t, adpcm::kFrameSamples>, 2> frame{};
    if (channels == 2) {
      // A stereo chunk's two channels frame by frame, side by side.
      std::array<adpcm::QwXa, 2> state{};
      // Holds each channel's next frame position; none means the channel is silent from here on.
      std::array<std::optional<std::size_t>, 2> at{channel_at(0, state[0]), channel_at(1, state[1])};
      const auto rest = [&](std::size_t c) { return bytes_.subspan(*at[c], chunk_end - *at[c]); };
      for (std::size_t j = 0; j < n && (at[0] || at[1]); j += adpcm::kFrameSamples) {
        std::array<std::optional<std::size_t>, 2> used{};
        if (at[0] && at[1]) {
          used = adpcm::QwXa::frames({&state[0], &state[1]}, {rest(0), rest(1)}, {frame[0], frame[1]});
        } else {
          const std::size_t c = at[0] ? 0 : 1;
          used[c] = state[c].frame(rest(c), frame[c]);
        }
        // interleave writes a full 56 values, so a shorter last frame has to go through put, which
        // stops at n.
        if (used[0] && used[1] && n - j >= adpcm::kFrameSamples) {
          // Both frames whole inside the chunk: laid side by side, left and right.
          interleave(frame[0], frame[1], buffer_.data() + 2 * j);
          *at[0] += *used[0];
          *at[1] += *used[1];
          continue;
        }
        for (std::size_t c = 0; c < 2; ++c) {
          if (!at[c]) continue;
          // No whole frame was left: this channel drops out while the other goes on alone.
          if (!used[c]) {
            at[c].reset();
            continue;
          }
          put(c, j, frame[c]);
          *at[c] += *used[c];
        }
      }
    } else {
      // Other channel counts decode one channel after another, with frame[0] as scratch space.
      for (std::size_t c = 0; c < channels; ++c) {
        adpcm::QwXa state;
        auto at = channel_at(c, state);
        for (std::size_t j = 0; at && j < n; j += adpcm::kFrameSamples) {
          const auto used = state.frame(bytes_.subspan(*at, chunk_end - *at), frame[0]);
          if (!used) break;
          put(c, j, frame[0]);
          *at += *used;
        }
      }
    }
    pos_ = 0;
    return Fill::Ready;
  }
}

}  // namespace kovo_audio::schl
