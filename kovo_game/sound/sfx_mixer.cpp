#include "kovo_game/sound/sfx_mixer.hpp"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kovo_game/settings/volumes.hpp"

namespace kovo_game::sfx {

namespace {

constexpr std::uint32_t kNoEnd = 0xFFFFFFFF;
constexpr double kOutputRate = 48000.0;

std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t s = std::uint64_t{a} + b;
  return s > kNoEnd ? kNoEnd : static_cast<std::uint32_t>(s);
}

}  // namespace

// ---- Link --------------------------------------------------------------------------------------

kovo_audio::aems::Started Link::start(std::size_t slot, std::uint64_t sound, const VoiceParams& params) {
  if (slot >= banks_.size() || !banks_[slot]) return {};
  BankAudio& data = *banks_[slot];
  Src src;
  std::uint32_t rate = 0;
  std::uint32_t length = kNoEnd;
  if ((sound & 1) == 0) {
    const auto number = static_cast<std::uint16_t>(sound >> 16);
    auto it = data.clips.find(number);
    if (it == data.clips.end()) {
      auto clip = data.bank.clip(number);
      if (!clip) return {};
      auto samples = std::make_shared<std::vector<float>>(clip->samples.size());
      for (std::size_t i = 0; i < clip->samples.size(); ++i)
        (*samples)[i] = clip->samples[i] * (1.0f / 32768.0f);
      DecodedClip decoded{std::move(samples), std::max<std::size_t>(clip->channels, 1), clip->rate,
                          clip->loop};
      it = data.clips.emplace(number, std::move(decoded)).first;
    }
    const DecodedClip& clip = it->second;
    rate = clip.rate;
    if (!clip.loop) {
      const std::uint64_t ms =
          (clip.samples->size() / clip.channels) * 1000 / std::max<std::uint32_t>(clip.rate, 1);
      length = static_cast<std::uint32_t>(std::min<std::uint64_t>(ms, kNoEnd));
    }
    src = ClipSrc{clip.samples, clip.samples->size(), clip.channels, clip.rate, clip.loop};
  } else {
    if (!data.stream) return {};
    auto stream = kovo_audio::schl::Stream::at(*data.stream, static_cast<std::size_t>(sound >> 32));
    if (!stream) return {};
    const bool repeat = ((sound >> 8) & 0xFF) != 0;
    rate = stream->patch.rate;
    const std::size_t channels = std::max<std::size_t>(stream->patch.channels, 1);
    src = StreamSrc{kovo_audio::schl::Reader(std::move(*stream), data.stream, repeat), channels};
  }
  next_ = next_ == kNoEnd ? 1 : next_ + 1;
  const std::uint32_t id = next_;
  {
    std::lock_guard lock(bus_.mutex);
    bus_.bus.cmds.emplace_back(cmd::Start{std::move(src), id, rate, params});
  }
  table_[id] = VoiceStatus{0, length};
  return {true, id};
}

void Link::update(std::uint32_t voice, const VoiceParams& params) {
  std::lock_guard lock(bus_.mutex);
  bus_.bus.cmds.emplace_back(cmd::Update{voice, params});
}

void Link::stop(std::uint32_t voice) {
  table_.erase(voice);
  std::lock_guard lock(bus_.mutex);
  bus_.bus.cmds.emplace_back(cmd::Stop{voice});
}

std::optional<VoiceStatus> Link::status(std::uint32_t voice) {
  const auto it = table_.find(voice);
  if (it == table_.end()) return std::nullopt;
  return it->second;
}

void refresh(Bus& bus, VoiceTable& table) {
  for (const std::uint32_t id : bus.ended) table.erase(id);
  bus.ended.clear();
  if (table.empty()) return;
  for (const auto& [id, elapsed] : bus.status) {
    const auto it = table.find(id);
    if (it == table.end()) continue;
    const std::uint32_t total = saturating_add(it->second.elapsed_ms, it->second.remaining_ms);
    it->second = VoiceStatus{elapsed, total < elapsed ? 0 : total - elapsed};
  }
}

// ---- The mixer ---------------------------------------------------------------------------------

SfxSource::SfxSource(SharedBus bus) : bus_(std::move(bus)) {
  voices_.reserve(256);
  taken_.reserve(256);
  done_.reserve(256);
  samples_.reserve(2 * kAheadFrames);
}

void SfxSource::set_params(Voice& v, const VoiceParams& p) {
  const float pitch = std::clamp(static_cast<float>(p[0]) * (1.0f / 4096.0f), 0.05f, 8.0f);
  v.pitch = pitch;
  v.step = static_cast<double>(pitch) * static_cast<double>(v.rate) / kOutputRate;
  const float gain = (static_cast<float>(p[5]) * (static_cast<float>(p[1]) / 32767.0f)) / 32767.0f;
  const float s =
      std::clamp(std::sin(static_cast<float>(p[2]) * (-1.0f / 65536.0f) * 6.2831855f), -1.0f, 1.0f);
  const float a = (s + 1.0f) * 0.7853982f;
  v.gain_l = gain * std::min(std::cos(a) * 1.4142135f, 1.0f);
  v.gain_r = gain * std::min(std::sin(a) * 1.4142135f, 1.0f);
}

// A stream frame's first sample is the left side; with two or more channels the next one is the
// right side (the left again when the stream has none) and any further ones are dropped; a mono
// stream feeds both sides. The frames are read a read-ahead at a time, which ends where the
// stream does, so a voice still ends at the frame where its reader runs out. The previous and the
// current frame move to the front first, and the frames read go behind them.
bool SfxSource::read_ahead(Voice& v, StreamSrc& s) {
  std::copy_n(v.ahead.begin() + 2 * std::ptrdiff_t{v.ahead_at}, 4, v.ahead.begin());
  float* const ahead = v.ahead.data() + 4;
  const std::size_t channels = std::max<std::size_t>(s.channels, 1);
  samples_.resize(kAheadFrames * channels);
  const std::size_t got = s.reader.read(samples_);
  constexpr float kScale = 1.0f / 32768.0f;
  std::size_t frames = got / channels;
  if (channels == 2) {
    // A stereo stream's samples already lie as the frames do, left and right.
    const std::int16_t* from = samples_.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(kScale);
    for (; i + 8 <= 2 * frames; i += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
      const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
      const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
      _mm_storeu_ps(ahead + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
      _mm_storeu_ps(ahead + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
    }
#endif
    for (; i < 2 * frames; ++i) ahead[i] = static_cast<float>(from[i]) * kScale;
  } else {
    for (std::size_t f = 0; f < frames; ++f) {
      const float left = static_cast<float>(samples_[f * channels]) * kScale;
      ahead[2 * f] = left;
      ahead[2 * f + 1] = channels >= 2 ? static_cast<float>(samples_[f * channels + 1]) * kScale : left;
    }
  }
  if (const std::size_t part = got % channels; part != 0) {
    const float left = static_cast<float>(samples_[frames * channels]) * kScale;
    ahead[2 * frames] = left;
    ahead[2 * frames + 1] = part >= 2 ? static_cast<float>(samples_[frames * channels + 1]) * kScale : left;
    ++frames;
  }
  v.ahead_at = 0;
  v.ahead_count = static_cast<std::uint16_t>(2 + frames);
  return frames != 0;
}

// Passes a stream frame: the current frame becomes the previous one and the next frame read the
// current one; false at the stream's end.
bool SfxSource::stream_frame(Voice& v, StreamSrc& s) {
  if (v.ahead_at + 2 == v.ahead_count && !read_ahead(v, s)) return false;
  ++v.ahead_at;
  return true;
}

namespace {

#if defined(__SSE2__)
// The frames of a mono or a stereo clip voice four at a time while the four lie within the clip
// (the frame after each is there) and none lies below its first frame, with the frame loop's
// arithmetic lane by lane, so the sound is the same to the bit; the whole frames fit in 32 bits.
// Gives the frames mixed, a multiple of four; the frame loop goes on from there.
template <std::size_t kStride>
std::size_t clip_quads(double& pos, double step, float gain_l, float gain_r, const float* x, double limit,
                       float* out, std::size_t count) {
  static_assert(kStride == 1 || kStride == 2);
  const __m128 gl = _mm_set1_ps(gain_l);
  const __m128 gr = _mm_set1_ps(gain_r);
  const __m128 glr = _mm_setr_ps(gain_l, gain_r, gain_l, gain_r);
  std::size_t j = 0;
  for (; j + 4 <= count; j += 4) {
    const double p0 = pos;
    const double p1 = p0 + step;
    const double p2 = p1 + step;
    const double p3 = p2 + step;
    if (!(p0 >= 0.0 && p3 < limit)) break;
    const __m128d p01 = _mm_setr_pd(p0, p1);
    const __m128d p23 = _mm_setr_pd(p2, p3);
    const __m128 f01 = _mm_cvtpd_ps(_mm_sub_pd(p01, _mm_cvtepi32_pd(_mm_cvttpd_epi32(p01))));
    const __m128 f23 = _mm_cvtpd_ps(_mm_sub_pd(p23, _mm_cvtepi32_pd(_mm_cvttpd_epi32(p23))));
    const float* x0 = x + kStride * static_cast<std::size_t>(static_cast<std::int32_t>(p0));
    const float* x1 = x + kStride * static_cast<std::size_t>(static_cast<std::int32_t>(p1));
    const float* x2 = x + kStride * static_cast<std::size_t>(static_cast<std::int32_t>(p2));
    const float* x3 = x + kStride * static_cast<std::size_t>(static_cast<std::int32_t>(p3));
    float* o = out + 2 * j;
    if constexpr (kStride == 1) {
      // Each frame's sample and the next one's, then the four frames' first samples and seconds.
      const auto pair = [](const float* p) {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
      };
      const __m128 q01 = _mm_movelh_ps(pair(x0), pair(x1));
      const __m128 q23 = _mm_movelh_ps(pair(x2), pair(x3));
      const __m128 xa = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 xb = _mm_shuffle_ps(q01, q23, _MM_SHUFFLE(3, 1, 3, 1));
      const __m128 side = _mm_add_ps(xa, _mm_mul_ps(_mm_sub_ps(xb, xa), _mm_movelh_ps(f01, f23)));
      const __m128 l = _mm_mul_ps(side, gl);
      const __m128 r = _mm_mul_ps(side, gr);
      _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(l, r)));
      _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(l, r)));
    } else {
      // Each frame's two sides and the next frame's, two frames to a vector.
      const auto two = [&](const float* a, const float* b, __m128 f, float* to) {
        const __m128 qa = _mm_loadu_ps(a);
        const __m128 qb = _mm_loadu_ps(b);
        const __m128 xa = _mm_movelh_ps(qa, qb);
        const __m128 xb = _mm_movehl_ps(qb, qa);
        const __m128 sides = _mm_add_ps(xa, _mm_mul_ps(_mm_sub_ps(xb, xa), _mm_unpacklo_ps(f, f)));
        _mm_storeu_ps(to, _mm_add_ps(_mm_loadu_ps(to), _mm_mul_ps(sides, glr)));
      };
      two(x0, x1, f01, o);
      two(x2, x3, f23, o + 4);
    }
    pos = p3 + step;
  }
  return j;
}
#endif

// The frames of a clip voice until the block is full or the voice ends, with the clip's samples
// `stride` apart per frame (`kStride` when it is not 0), the left side first and the right after
// it (a mono clip's one sample feeds both). Gives the frames played, the one it ends at included,
// and whether it ended.
template <std::size_t kStride>
std::pair<std::size_t, bool> clip_frames(double& pos, double step, float gain_l, float gain_r,
                                         const ClipSrc& clip, std::size_t stride, std::size_t frames,
                                         float* out, std::size_t count) {
  if constexpr (kStride != 0) stride = kStride;
  constexpr std::size_t right = kStride == 1 ? 0 : 1;
  const auto last = static_cast<std::int64_t>(frames - 1);
  const auto limit = static_cast<double>(last);
  const float* x = clip.samples->data();
  std::size_t j = 0;
#if defined(__SSE2__)
  if constexpr (kStride == 1 || kStride == 2) {
    if (limit <= 2147483647.0) j = clip_quads<kStride>(pos, step, gain_l, gain_r, x, limit, out, count);
  }
#endif
  for (; j < count; ++j) {
    std::int64_t a = 0;
    std::int64_t b = 0;
    float f = 0.0f;
    // The whole frame is tested, not the position: below 0 it is frame 0, whose next frame a clip
    // of one frame does not have.
    if (pos < limit && (pos >= 0.0 || last > 0)) [[likely]] {
      const std::int64_t whole = pos > 0.0 ? static_cast<std::int64_t>(pos) : 0;
      a = whole;
      b = whole + 1;
      f = static_cast<float>(pos - static_cast<double>(whole));
    } else {
      if (!clip.loop || clip.loop->first >= clip.loop->second) return {j + 1, true};
      const auto end = std::min<std::size_t>(frames, clip.loop->second);
      pos -= static_cast<double>(end) - static_cast<double>(clip.loop->first);
      const std::int64_t whole = pos > 0.0 ? static_cast<std::int64_t>(pos) : 0;
      a = std::min(whole, last);
      b = std::min(whole + 1, last);
      f = static_cast<float>(pos - static_cast<double>(whole));
    }
    const float* xa = x + stride * static_cast<std::size_t>(a);
    const float* xb = x + stride * static_cast<std::size_t>(b);
    // Both sides are read before the block is written (it could alias the samples).
    const float left = xa[0] + (xb[0] - xa[0]) * f;
    const float right_side = right == 0 ? left : xa[right] + (xb[right] - xa[right]) * f;
    out[2 * j] += left * gain_l;
    out[2 * j + 1] += right_side * gain_r;
    pos += step;
  }
  return {count, false};
}

}  // namespace

// A clip frame interpolates at the read position; once the frame after it would lie past the
// clip's end, a looped clip steps back by its loop's length (with both frames held to the last
// one) and any other clip ends. The whole frame below the position is taken as 0 while the
// position is negative, which a loop that starts at frame 0 can make it for a frame or two: the
// sample is then drawn on from the first two frames.
void SfxSource::mix_clip(Voice& v, const ClipSrc& clip, float* out, std::size_t count) {
  const std::size_t n = std::max<std::size_t>(clip.channels, 1);
  const std::size_t frames = clip.total / n;
  if (frames == 0) {
    ++v.frames;
    v.finished = true;
    return;
  }
  double pos = v.pos;
  const auto [played, ended] =
      n == 1   ? clip_frames<1>(pos, v.step, v.gain_l, v.gain_r, clip, 1, frames, out, count)
      : n == 2 ? clip_frames<2>(pos, v.step, v.gain_l, v.gain_r, clip, 2, frames, out, count)
               : clip_frames<0>(pos, v.step, v.gain_l, v.gain_r, clip, n, frames, out, count);
  v.pos = pos;
  v.frames += played;
  v.finished = ended;
}

// A stream frame moves the read position on by the step, passing the next stream frames as it
// passes whole frames, and interpolates between the previous and the current one; the voice ends
// when the reader has no more samples.
void SfxSource::mix_stream(Voice& v, StreamSrc& stream, float* out, std::size_t count) {
  // The position and the read-ahead's place stay in locals while the block is mixed: the output
  // could otherwise alias them and force a reload at every frame.
  const double step = v.step;
  double pos = v.pos;
  std::size_t at = v.ahead_at;
  std::size_t held = v.ahead_count;
  const float* ahead = v.ahead.data();
  bool ended = false;
  std::size_t j = 0;
#if defined(__SSE2__)
  const __m128 gains = _mm_setr_ps(v.gain_l, v.gain_r, 0.0f, 0.0f);
#endif
  for (; j < count; ++j) {
    pos += step;
    while (pos >= 1.0) {
      pos -= 1.0;
      if (at + 2 == held) {
        v.ahead_at = static_cast<std::uint16_t>(at);
        if (!read_ahead(v, stream)) {
          ended = true;
          break;
        }
        at = 0;
        held = v.ahead_count;
      }
      ++at;
    }
    if (ended) {
      ++j;  // the frame it ends at counts as played
      break;
    }
    const float t = static_cast<float>(pos);
    const float* frame = ahead + 2 * at;
#if defined(__SSE2__)
    // The previous frame's two sides and the current one's, in one vector: the low half is the
    // interpolated frame.
    const __m128 q = _mm_loadu_ps(frame);
    const __m128 sides = _mm_add_ps(q, _mm_mul_ps(_mm_sub_ps(_mm_movehl_ps(q, q), q), _mm_set1_ps(t)));
    float* o = out + 2 * j;
    const __m128 mixed = _mm_add_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(o))),
                                    _mm_mul_ps(sides, gains));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_castps_si128(mixed));
#else
    out[2 * j] += (frame[0] + (frame[2] - frame[0]) * t) * v.gain_l;
    out[2 * j + 1] += (frame[1] + (frame[3] - frame[1]) * t) * v.gain_r;
#endif
  }
  v.pos = pos;
  v.ahead_at = static_cast<std::uint16_t>(at);
  v.frames += j;
  v.finished = ended;
}

void SfxSource::apply(Cmd& c) {
  if (auto* start = std::get_if<cmd::Start>(&c)) {
    Voice v{std::move(start->src), start->id, std::max<std::uint32_t>(start->rate, 1)};
    set_params(v, start->params);
    if (auto* stream = std::get_if<StreamSrc>(&v.src)) {
      if (!stream_frame(v, *stream)) v.finished = true;
    }
    voices_.push_back(std::move(v));
  } else if (const auto* update = std::get_if<cmd::Update>(&c)) {
    const auto it =
        std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == update->id; });
    if (it != voices_.end()) set_params(*it, update->params);
  } else if (const auto* stop = std::get_if<cmd::Stop>(&c)) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == stop->id; });
  } else {
    voices_.clear();
  }
}

void SfxSource::refill() {
  {
    std::lock_guard lock(bus_->mutex);
    taken_.swap(bus_->bus.cmds);
    for (Cmd& c : taken_) {
      try {
        apply(c);
      } catch (...) {
        // A voice that cannot be made (memory) is not started; the audio thread goes on.
      }
    }
    bus_->bus.status.clear();
    for (const Voice& v : voices_) {
      bus_->bus.status.emplace_back(
          v.id, static_cast<std::uint32_t>(std::min<std::uint64_t>(v.frames * 1000 / 48000, kNoEnd)));
    }
  }
  taken_.clear();
  block_.fill(0.0f);
  bool any_finished = false;
  for (Voice& v : voices_) {
    if (!v.finished) {
      if (const auto* clip = std::get_if<ClipSrc>(&v.src)) {
        mix_clip(v, *clip, block_.data(), kBlockFrames);
      } else {
        try {
          mix_stream(v, std::get<StreamSrc>(v.src), block_.data(), kBlockFrames);
        } catch (...) {
          v.finished = true;  // a stream that fails mid-play ends its voice
        }
      }
    }
    any_finished = any_finished || v.finished;
  }
  for (float& s : block_) s = std::clamp(s, -1.0f, 1.0f);
  if (any_finished) {
    done_.clear();
    for (const Voice& v : voices_) {
      if (v.finished) done_.push_back(v.id);
    }
    std::erase_if(voices_, [](const Voice& v) { return v.finished; });
    std::lock_guard lock(bus_->mutex);
    bus_->bus.ended.insert(bus_->bus.ended.end(), done_.begin(), done_.end());
  }
  if (audio::MONO.load(std::memory_order_relaxed)) {
    for (std::size_t j = 0; j < kBlockFrames; ++j) {
      const float m = (block_[2 * j] + block_[2 * j + 1]) * 0.5f;
      block_[2 * j] = m;
      block_[2 * j + 1] = m;
    }
  }
  cursor_ = 0;
}

// No exception leaves the audio thread: a block that cannot be mixed (memory) is silence.
void SfxSource::refill_or_silence() noexcept {
  try {
    refill();
  } catch (...) {
    block_.fill(0.0f);
    cursor_ = 0;
  }
}

std::size_t SfxSource::read(std::span<float> out) {
  std::size_t written = 0;
  while (written < out.size()) {
    if (cursor_ >= block_.size()) refill_or_silence();
    const std::size_t n = std::min(out.size() - written, block_.size() - cursor_);
    std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(cursor_), n,
                out.begin() + static_cast<std::ptrdiff_t>(written));
    cursor_ += n;
    written += n;
  }
  return written;
}

}  // namespace kovo_game::sfx
