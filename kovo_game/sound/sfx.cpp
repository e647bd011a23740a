#include "kovo_game/sound/sfx.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/num.hpp"
#include "engine/log.hpp"
#include "engine/transform.hpp"
#include "kovo_audio/aems/event_map.hpp"
#include "kovo_audio/aems/program.hpp"
#include "kovo_audio/speech/requests.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_intro.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/sound/menu_music.hpp"
#include "kovo_render/animation.hpp"
#include "kovo_sim/world/world.hpp"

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

// ---- The effects resource ----------------------------------------------------------------------

std::int32_t step_gain(std::uint8_t step) {
  const float g = static_cast<float>(std::min<std::uint8_t>(step, 10)) / 10.0f;
  return kovo_base::sat_cast<std::int32_t>(g * g * 32767.0f);
}

std::optional<std::pair<Effects, SharedBus>> Effects::with_banks(
    kovo_assets::iso::Iso& iso, const std::string& event_map, std::span<const BankFiles> banks,
    std::uint32_t seed, std::uint8_t effects_step, std::uint8_t speech_step,
    std::span<const std::int32_t> bases) {
  auto map_bytes = iso.read(event_map);
  if (!map_bytes) {
    engine::log::warn("sfx", "{}: {}", event_map, map_bytes.error().to_string());
    return std::nullopt;
  }
  auto map = kovo_audio::aems::EventMap::parse(*map_bytes);
  if (!map) {
    engine::log::warn("sfx", "{}: {}", event_map, map.error().to_string());
    return std::nullopt;
  }
  Effects fx{kovo_audio::aems::Engine(std::move(*map), seed)};
  for (const BankFiles& files : banks) {
    auto bytes = iso.read(files.bank);
    if (!bytes) {
      engine::log::warn("sfx", "{}: {}", files.bank, bytes.error().to_string());
      continue;
    }
    auto program = kovo_audio::aems::Program::parse(*bytes);
    auto bank = kovo_audio::bank::Bank::parse(*bytes);
    if (!program || !bank) {
      engine::log::warn("sfx", "{}: {}", files.bank, (!program ? program.error() : bank.error()).to_string());
      continue;
    }
    std::shared_ptr<const std::vector<std::uint8_t>> stream;
    if (files.stream) {
      if (auto s = iso.read(*files.stream)) {
        stream = std::make_shared<const std::vector<std::uint8_t>>(std::move(*s));
      } else {
        engine::log::warn("sfx", "{}: {}", *files.stream, s.error().to_string());
      }
    }
    const std::size_t slot = fx.engine.load(std::move(*program));
    if (fx.banks.size() < slot + 1) fx.banks.resize(slot + 1);
    fx.banks[slot] = BankAudio{std::move(*bank), {}, std::move(stream)};
  }
  fx.dice = seed | 1;
  fx.bases.assign(bases.begin(), bases.end());
  fx.effects_step = effects_step;
  fx.set_volumes(effects_step, speech_step);
  SharedBus handle = fx.bus;
  return std::pair{std::move(fx), std::move(handle)};
}

void Effects::run(double ms) {
  elapsed += ms;
  backlog = kovo_base::min_number(backlog + ms, 100.0);
  {
    std::lock_guard lock(bus->mutex);
    refresh(bus->bus, voice_table);
  }
  while (backlog >= 10.0) {
    backlog -= 10.0;
    Link l = link();
    engine.tick(l);
    fresh = false;
  }
  warn_dropped_sends();
}

std::pair<bool, std::uint32_t> Effects::fire(std::span<const std::int32_t> args) {
  if (tap) tap(args);
  Link l = link();
  const auto result = engine.fire(args, l);
  warn_dropped_sends();
  return result;
}

void Effects::stop_loop(std::int32_t event) {
  const auto it = loops.find(event);
  if (it == loops.end()) return;
  const std::uint32_t token = it->second;
  loops.erase(it);
  const std::array<std::int32_t, 1> args{event};
  engine.steer(token, args, true);
  Link l = link();
  engine.run_sends(l);
  warn_dropped_sends();
}

void Effects::start_loop(std::span<const std::int32_t> args) {
  if (args.empty()) return;
  const std::int32_t event = args[0];
  stop_loop(event);
  const auto [started, token] = fire(args);
  if (started) loops[event] = token;
}

void Effects::set_volumes(std::uint8_t effects, std::uint8_t speech) {
  effects_step = effects;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    const std::int32_t gain = step_gain(i == 2 ? speech : effects);
    engine.set_global(i, kovo_base::wrapping_mul(bases[i], gain) / 100);
  }
}

void Effects::say_masks(audio::SpeechManager* speech, std::size_t player, std::array<std::uint32_t, 2> masks,
                        std::uint32_t third, std::int32_t pan, std::int32_t distance) {
  if (speech == nullptr || cue) return;
  const std::uint16_t voice = player < voices.size() && voices[player] ? *voices[player] : 0;
  if (!speech->open || speech->held || !speech->player_speech.event) return;
  const kovo_audio::speech::SpeechEvent event = *speech->player_speech.event;
  speech->player_target =
      audio::PlayerTarget{player, static_cast<std::uint32_t>(pan), static_cast<std::uint32_t>(distance)};
  kovo_audio::speech::PlayerRequest request;
  request.masks = masks;
  request.third_mask = third;
  request.voice = voice;
  speech->middleware.post(event, kovo_audio::speech::kPlayerChannel, speech->clock, request.packet());
}

void Effects::warn_dropped_sends() {
  if (warned_sends || engine.dropped_sends() == 0) return;
  warned_sends = true;
  engine::log::warn("sfx", "sound-script sends beyond {} waiting were dropped",
                    kovo_audio::aems::kMaxQueuedSends);
}

// ---- Positions and players ---------------------------------------------------------------------

std::pair<std::int32_t, std::int32_t> place(const glm::mat4& camera, std::array<float, 3> point) {
  const glm::vec3 offset = glm::vec3(point[0], point[1], point[2]) - glm::vec3(camera[3]);
  const glm::vec3 local = glm::inverse(glm::mat3(camera)) * offset;
  const float t = local.z * -0.25f;
  const float u = local.x;
  std::int32_t angle = 0;
  if (std::fabs(t) < 0.000001f) {
    angle = std::signbit(local.x) ? 90 : -90;
  } else {
    angle = kovo_base::sat_cast<std::int32_t>(std::atan(-u / t) * 57.29578f);
  }
  if (t < 0.0f) {
    angle += 180;
  } else if (u > 0.0f) {
    angle += 360;
  }
  std::int32_t pan = (angle * 65535 / 360) % 65535;
  if (pan < 0) pan = 0;
  const std::int32_t d = kovo_base::sat_cast<std::int32_t>(t * t + u * u);
  const std::int64_t d4 =
      std::clamp<std::int64_t>(std::int64_t{d} * 4, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  return {pan, static_cast<std::int32_t>(std::clamp<std::int64_t>(d4, 0, 1000))};
}

std::size_t third(const kovo_sim::World& world, std::size_t team) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < world.players.size(); ++i) {
    if (world.players[i].team != team) continue;
    if (seen == 2) return i;
    ++seen;
  }
  return 0;
}

// The players of p's team (p included) in index order: the one at position 1 when p stands at
// position 2, else the one at position 2 (also when p is not in the list); the first when the
// list is that short; p himself when it is empty.
std::size_t teammate(const kovo_sim::World& world, std::size_t p) {
  std::vector<std::size_t> mates;
  if (p < world.players.size()) {
    for (std::size_t i = 0; i < world.players.size(); ++i) {
      if (world.players[i].team == world.players[p].team) mates.push_back(i);
    }
  }
  if (mates.empty()) return p;
  const std::size_t want = mates.size() > 2 && mates[2] == p ? 1 : 2;
  return want < mates.size() ? mates[want] : mates.front();
}

// ---- Match events -------------------------------------------------------------------------------

namespace {

using Pos = std::pair<std::int32_t, std::int32_t>;
using kovo_sim::Event;
namespace ev = kovo_sim::event;

// The helpers of one run of fire_events.
struct Match {
  Effects& fx;
  const MatchView& view;
  const kovo_sim::World& w;

  void fire(std::initializer_list<std::int32_t> args) const { fx.fire(args); }

  bool is_player(std::size_t p) const { return p < w.players.size(); }
  Pos P(std::size_t p) const {
    if (!is_player(p)) return place(view.camera, {0.0f, 0.0f, 0.0f});
    const auto& pl = w.players[p];
    return place(view.camera, {pl.position[0], pl.height + 3.0f, pl.position[1]});
  }
  Pos B() const { return place(view.camera, w.ball.position); }
  Pos H(std::size_t i) const { return place(view.camera, w.hoops[i].centre); }
  static std::int32_t side(std::size_t team) { return team == 1 ? 57343 : 8192; }
  std::int32_t side_of(std::size_t p) const { return side(is_player(p) ? w.players[p].team : 0); }
  std::int32_t lead(std::size_t p) const {
    const std::size_t team = p < 3 ? 0 : 1;
    return w.goal_scores[team] > w.goal_scores[1 - team] ? 1 : 0;
  }
  std::int32_t holds(std::size_t p) const {
    const auto* held = std::get_if<kovo_sim::ball::Held>(&w.ball.state);
    return held != nullptr && held->holder == p ? 1 : 0;
  }
  std::int32_t build(std::size_t p) const { return p < fx.builds.size() ? fx.builds[p] : 0; }
  // The speech manager, none on a step played by the replay tape: those steps speak no lines and
  // neither hold nor release the commentary.
  audio::SpeechManager* speech() const { return view.replaying ? nullptr : view.speech; }
  void say(std::size_t p, std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    const Pos at = P(p);
    fx.say_masks(speech(), p, {a, b}, c, at.first, at.second);
  }
  // Holds the commentary: the queued lines go and nothing new is accepted until a release.
  void hold() const {
    if (audio::SpeechManager* s = speech()) {
      s->middleware.clear();
      s->held = true;
    }
  }
  void release() const {
    if (audio::SpeechManager* s = speech()) {
      s->middleware.clear();
      s->held = false;
    }
  }
  const std::uint8_t* signature(std::size_t p) const {
    return p < fx.signatures.size() ? &fx.signatures[p] : nullptr;
  }
};

void crowd_switch(Match& m) {
  Effects& fx = m.fx;
  if (fx.crowd_started || m.w.tick <= 239) return;
  // The pre-match loop gets one step of script time before it is replaced.
  if (fx.fresh) fx.run(10.0 - fx.backlog);
  fx.stop_loop(32);
  m.fire({74, 0, 0, 1000, 14});
  fx.crowd_started = true;
}

void play_command(Match& m, const kovo_assets::timeline::SoundCue& cue, bool mirrored) {
  std::array<float, 3> point = cue.position;
  if (mirrored) point[0] = -point[0];
  const auto [pan, dist] = place(m.view.camera, point);
  const std::int32_t id = cue.sound;
  const auto a = static_cast<std::int32_t>(cue.value);
  const auto b = static_cast<std::int32_t>(cue.param_a);
  const auto c = static_cast<std::int32_t>(cue.param_b);
  switch (id) {
    case 43:
    case 47:
    case 48:
    case 49:
    case 52:
    case 58:
    case 62:
    case 63:
      return m.fire({id, pan, dist});
    case 31:
    case 80:
      return m.fire({id, pan, dist, b});
    case 54:
    case 56:
    case 68:
    case 69:
    case 78:
      return m.fire({id, pan, dist, a});
    case 57:
    case 60:
    case 70:
    case 73:
    case 74:
    case 79:
      return m.fire({id, pan, dist, a, b});
    case 39:
    case 61:
    case 65:
    case 76:
    case 81:
      return m.fire({id, b});
    case 37:
    case 38:
    case 41:
    case 53:
      return m.fire({id});
    case 66:
    case 67:
    case 72:
      return m.fire({id, pan, a});
    case 42:
    case 50:
      return m.fire({id, pan});
    case 64:
      return m.fire({64, pan, a, b});
    case 71:
      return m.fire({71, pan, b});
    case 51:
      return m.fire({51, pan, dist, b, c});
    case 77:
      return m.fire({77, b, c});
    case 40:
      return m.fire({40, a});
    case 59:
      return m.fire(
          {59, pan, dist, std::min(kovo_base::sat_cast<std::int32_t>(static_cast<double>(a) * 4.0), 1000)});
    case 44:
    case 45:
    case 46:
      return m.fire({id, pan, b, c});
    case 33: {
      const std::array<std::int32_t, 2> args{33, b};
      return m.fx.start_loop(args);
    }
    default:
      return;
  }
}

void staged_sounds(Match& m) {
  Effects& fx = m.fx;
  const auto& sequence = m.w.staged.sequence;
  if (!sequence) {
    fx.cue.reset();
    return;
  }
  if (m.view.staged == nullptr || m.view.replay_playing) return;
  const std::size_t s = sequence->script;
  const std::uint32_t f = sequence->frame;
  const bool fresh_move = !fx.cue || fx.cue->first != s;
  const std::uint32_t last = fresh_move ? 0 : fx.cue->second;
  if (s < m.view.staged->size()) {
    // The command records due since the last frame played (all up to this frame for a new move).
    for (const kovo_assets::timeline::Record& r : (*m.view.staged)[s].records) {
      const auto* command = std::get_if<kovo_assets::timeline::Command>(&r.payload);
      if (r.kind != kovo_assets::timeline::Kind::Command || command == nullptr || r.frame > f ||
          (!fresh_move && r.frame <= last))
        continue;
      if (const auto cue = command->sound()) play_command(m, *cue, sequence->team == 0);
    }
  }
  fx.cue = std::pair{s, f};
}

void replay_loop(Match& m) {
  Effects& fx = m.fx;
  const bool on = (m.view.replay_playing && m.view.replay_mode != 5 && m.view.replay_mode != 7) ||
                  (m.view.intro && m.view.intro->playing && m.view.intro->phase == 2);
  if (on == fx.replay_loop) return;
  fx.replay_loop = on;
  if (on) {
    const std::array<std::int32_t, 1> args{35};
    fx.start_loop(args);
    m.fire({76, 0});
  } else {
    fx.stop_loop(35);
  }
  // The commentary is held through the replay (unless a staged move holds it already) and let go
  // after it with what it had queued meanwhile.
  if (m.w.staged.sequence) return;
  if (on) {
    m.hold();
  } else if (audio::SpeechManager* s = m.speech()) {
    s->held = false;
  }
}

// A special player's own sound for a trick or a dunk.
void trick_signature(Match& m, std::size_t player, std::uint16_t script) {
  const std::uint8_t* sig = m.signature(player);
  if (sig == nullptr) return;
  std::optional<std::int32_t> n;
  if (script == 10 && *sig == 8) n = 3;
  if (script == 18 && *sig == 1) n = 5;
  if (script == 60 && *sig == 16) n = 6;
  if (script == 68 && *sig == 4) n = 1;
  if (n) m.fire({71, m.P(player).first, *n});
}
bool dunk_signature(Match& m, std::size_t player, std::uint16_t dunk) {
  const std::uint8_t* sig = m.signature(player);
  if (sig == nullptr) return false;
  if (dunk == 53 && *sig == 16) {
    m.fire({71, m.P(player).first, 6});
    return true;
  }
  if (dunk == 56 && *sig == 2) {
    m.fire({71, m.P(player).first, 0});
    return true;
  }
  return false;
}

void score(Match& m, const ev::Score& e) {
  Effects& fx = m.fx;
  const std::size_t h = e.team == 0 ? 0 : 1;
  const Pos hoop = m.H(h);
  const std::uint8_t kind = e.basket.kind;
  const bool dunk_like = kind == 3 || kind == 5;
  if (kind == 2 || kind == 4) {
    m.fire({69, hoop.first, hoop.second});
  } else if (kind == 3) {
    const std::int32_t bonus = e.basket.flags != 0 ? 1 : 0;
    m.fire({54, hoop.first, hoop.second, 1000});
    m.fire({64, hoop.first, 1000, bonus});
    m.fire({72, m.B().first, bonus ? 700 : 300});
  } else if (kind == 5) {
    m.fire({54, hoop.first, hoop.second, 1000});
    m.fire({64, hoop.first, 1000, 1});
    m.fire({72, m.B().first, 900});
  } else {
    // The special-move baskets (kinds 0, 1 and 6).
    m.fire({64, hoop.first, 1000, 1});
    m.fire({72, m.B().first, 900});
    fx.stop_loop(33);
  }
  m.fire({77, m.side_of(e.player), 9});
  const Pos ball = m.B();
  m.fire({62, ball.first, ball.second});
  if (dunk_like) m.say(teammate(m.w, e.player), 32, 0, 2);
  if (m.w.restart != 2) m.fire({61, 1});
}

void steal_sounds(Match& m, std::size_t player) {
  m.fire({39, m.lead(player)});
  m.say(player, 1024, 0, 4);
  const Pos p = m.P(player);
  m.fire({73, p.first, p.second, 1000, m.holds(player)});
}

void grunt_on_even(Match& m, std::int32_t& counter, std::size_t player) {
  const std::int32_t k = counter;
  counter = kovo_base::wrapping_add(counter, 1);
  if (k % 2 == 0) {
    const Pos p = m.P(player);
    m.fire({80, p.first, p.second, m.build(player)});
  }
}

void event_sounds(Match& m, const Event& event) {
  Effects& fx = m.fx;
  const kovo_sim::World& w = m.w;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::Shot>) {
          fx.in_flight = false;
          const Pos b = m.B();
          m.fire({63, b.first, b.second});
          m.say(e.player, 0x4000, 1, 2);
        } else if constexpr (std::is_same_v<E, ev::Layup>) {
          fx.in_flight = false;
          const Pos b = m.B();
          m.fire({74, b.first, b.second, 1000, 6});
        } else if constexpr (std::is_same_v<E, ev::Score>) {
          score(m, e);
        } else if constexpr (std::is_same_v<E, ev::RimOut>) {
          const Pos hoop = m.H(w.ball.position[0] >= 0.0f ? 0 : 1);
          m.fire({67, hoop.first, 1000});
          if (const audio::SpeechManager* s = m.speech(); s != nullptr && s->last_shot_kind != 255) {
            const auto shooter = static_cast<std::size_t>(s->last_shooter);
            m.say(shooter, 0x4000, 2, 2);
            m.say(shooter, 16, 0, 1);
          }
        } else if constexpr (std::is_same_v<E, ev::Block>) {
          const Pos p = m.P(e.player);
          m.fire({57, p.first, p.second, 1000, m.holds(e.player)});
          if (fx.in_flight) {
            fx.in_flight = false;
            m.fire({74, p.first, p.second, 1000, 3});
          }
          m.fire({39, m.lead(e.player)});
          m.fire({80, p.first, p.second, m.build(e.player)});
          m.say(e.player, 512, 0, 4);
        } else if constexpr (std::is_same_v<E, ev::Pass>) {
          if (w.toss.state == 2 && !fx.first_pass) {
            fx.first_pass = true;
            m.fire({37});
            if (audio::SpeechManager* s = m.speech()) s->may_interrupt = false;
          }
        } else if constexpr (std::is_same_v<E, ev::Catch> || std::is_same_v<E, ev::Goaltend>) {
          const Pos p = m.P(e.player);
          m.fire({56, p.first, p.second, 1000});
        } else if constexpr (std::is_same_v<E, ev::Steal>) {
          steal_sounds(m, e.player);
        } else if constexpr (std::is_same_v<E, ev::Counter>) {
          steal_sounds(m, e.player);
          const Pos f = m.P(e.from);
          m.fire({79, f.first, f.second, 1000, 0});
        } else if constexpr (std::is_same_v<E, ev::Rebound>) {
          const Pos p = m.P(e.player);
          m.fire({58, p.first, p.second});
          m.fire({39, m.lead(e.player)});
          // Every other rebound the rebounder's teammate speaks instead of him.
          if (audio::SpeechManager* s = m.speech()) {
            const std::uint32_t n = s->rebound_counter;
            s->rebound_counter = n + 1;
            if ((n & 1) != 0) {
              m.say(teammate(w, e.player), 2, 0, 1);
            } else {
              m.say(e.player, 1, 0, 1);
            }
          }
        } else if constexpr (std::is_same_v<E, ev::ShotClockViolation>) {
          m.fire({77, Match::side(e.team), 11});
          const std::int32_t k = fx.violations;
          fx.violations = kovo_base::wrapping_add(fx.violations, 1);
          const bool odd = (k & 1) != 0;
          const std::size_t speaking = odd ? (e.team == 0 ? 1 : 0) : e.team;
          m.say(third(w, speaking), odd ? 256 : 16, 0, 1);
        } else if constexpr (std::is_same_v<E, ev::GameOver>) {
          m.fire({65, 1});
          fx.stop_loop(34);
          fx.stop_loop(33);
        } else if constexpr (std::is_same_v<E, ev::Trick>) {
          const Pos p = m.P(e.player);
          if (e.level >= 1 && e.level <= 3) m.fire({74, p.first, p.second, 1000, e.level + 6});
          trick_signature(m, e.player, e.script);
          m.fire({77, m.side_of(e.player), 4});
          m.fire({41});
          m.say(e.player, 8, 0, 2);
          if (e.fakeout) {
            const Pos f = m.P(*e.fakeout);
            if (e.level <= 1) {
              m.fire({79, f.first, f.second, 1000, 0});
            } else {
              m.fire({79, f.first, f.second, 1000, 1});
              m.fire({74, f.first, f.second, 1000, 5});
            }
          }
        } else if constexpr (std::is_same_v<E, ev::Combo>) {
          if (e.points > 5000) m.fire({77, Match::side(e.team), e.points > 12000 ? 7 : 6});
        } else if constexpr (std::is_same_v<E, ev::BrevantoReady>) {
          const auto& team = w.teams[e.team == 0 ? 0 : 1];
          const std::int32_t v = team.meter < 50000 ? 2 : team.level * 16 + 2;
          m.fire({77, Match::side(e.team), v});
          const std::array<std::int32_t, 1> args{34};
          fx.start_loop(args);
          m.hold();
        } else if constexpr (std::is_same_v<E, ev::MeterDropped>) {
          if (w.teams[e.team == 0 ? 0 : 1].meter <= 49999) m.release();
        } else if constexpr (std::is_same_v<E, ev::Pocket>) {
          m.fire({77, Match::side(e.team), 16});
          fx.stop_loop(34);
          if (w.teams[e.team == 0 ? 0 : 1].meter <= 49999) m.release();
        } else if constexpr (std::is_same_v<E, ev::Cancel>) {
          m.fire({61, 1});
          fx.stop_loop(34);
          m.release();
        } else if constexpr (std::is_same_v<E, ev::Brevanto>) {
          m.fire({76, 1});
          const std::array<std::int32_t, 2> args{33, 0};
          fx.start_loop(args);
        } else if constexpr (std::is_same_v<E, ev::NoTurbo>) {
          m.fire({77, 1000, 5});
        } else if constexpr (std::is_same_v<E, ev::TakeOff>) {
          grunt_on_even(m, fx.takeoffs, e.player);
          const Pos b = m.B();
          if (e.leap) {
            if (!(w.lesson.on && w.lesson.kind == 0)) m.fire({74, b.first, b.second, 1000, 10});
          } else {
            fx.in_flight = true;
          }
          if (!e.leap && dunk_signature(m, e.player, e.dunk)) return;
          if (e.finish >= 2) m.fire({74, b.first, b.second, 1000, 13});
        } else if constexpr (std::is_same_v<E, ev::Launched>) {
          const Pos b = m.B();
          m.fire({74, b.first, b.second, 1000, 0});
          if (e.kick) m.fire({56, b.first, b.second, 1000});
          if (e.leaper) fx.in_flight = true;
        } else if constexpr (std::is_same_v<E, ev::Dive>) {
          const Pos p = m.P(e.player);
          m.fire({80, p.first, p.second, m.build(e.player)});
        } else if constexpr (std::is_same_v<E, ev::Dribble>) {
          const Pos p = m.P(e.holder);
          m.fire({68, p.first, p.second, 1000});
        } else if constexpr (std::is_same_v<E, ev::Pick>) {
          const Pos s = m.P(e.screener);
          m.fire({80, s.first, s.second, m.build(e.screener)});
          const Pos d = m.P(e.defender);
          m.fire({79, d.first, d.second, 1000, 0});
        } else if constexpr (std::is_same_v<E, ev::Reach>) {
          const Pos p = m.P(e.player);
          m.fire({74, p.first, p.second, 1000, 12});
          grunt_on_even(m, fx.reaches, e.player);
        } else if constexpr (std::is_same_v<E, ev::Jump>) {
          if (!e.block) return;
          grunt_on_even(m, fx.takeoffs, e.player);
          const Pos p = m.P(e.player);
          m.fire({74, p.first, p.second, 1000, 11});
        } else if constexpr (std::is_same_v<E, ev::Slam>) {
          const Pos p = m.P(e.player);
          m.fire({80, p.first, p.second, m.build(e.player)});
          m.fire({77, m.side_of(e.player), 4});
        }
        // The other kinds make no sound.
      },
      static_cast<const kovo_sim::EventValue&>(event));
}

void shot_clock_calls(Match& m) {
  Effects& fx = m.fx;
  const kovo_sim::World& w = m.w;
  if (w.restart != 0) return;
  const std::int32_t s = kovo_base::sat_cast<std::int32_t>(std::ceil(w.shot_clock));
  if (s == fx.last_second) return;
  const std::size_t k = w.shot_clock_side == 1 ? 1 : 0;
  if (s >= 1 && s <= 8 && !m.view.replaying) m.fire({77, Match::side(k), 10});
  if (s == 5) {
    m.say(third(w, k), 4, 0, 1);
  } else if (s == 21) {
    std::uint32_t x = fx.dice == 0 ? 1 : fx.dice;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    fx.dice = x;
    if ((x & 1) != 0) m.say(third(w, 1 - k), 128, 0, 1);
  }
  fx.last_second = s;
}

void ball_bounce(Match& m) {
  Effects& fx = m.fx;
  const kovo_sim::World& w = m.w;
  const float vy = w.ball.velocity[1];
  if (std::holds_alternative<kovo_sim::ball::Loose>(w.ball.state) && vy > 0.0f &&
      fx.last_ball_speed < -2.0f) {
    const Pos b = m.B();
    const std::int32_t volume =
        std::min(std::abs(kovo_base::sat_cast<std::int32_t>(-50.0f * fx.last_ball_speed)), 1000);
    m.fire({68, b.first, b.second, volume});
  }
  fx.last_ball_speed = vy;
}

}  // namespace

void fire_events(Effects& fx, const MatchView& view) {
  Match m{fx, view, view.world};
  crowd_switch(m);
  staged_sounds(m);
  replay_loop(m);
  for (const kovo_sim::Event& e : view.events) event_sounds(m, e);
  shot_clock_calls(m);
  ball_bounce(m);
}

// ---- Floor contacts -----------------------------------------------------------------------------

float contact_intensity(const kovo_sim::World& world) {
  std::uint32_t lead = 0;
  if (world.rules.goal == 0) {
    lead = std::max(world.goal_scores[0], world.goal_scores[1]);
  } else if (world.rules.goal == 1) {
    lead = std::max(world.teams[0].trick_points, world.teams[1].trick_points);
  } else {
    return 0.5f;
  }
  const auto target = static_cast<std::uint32_t>(world.rules.target);
  const float p = static_cast<float>(target == 0 ? 21 : target);
  return std::min(static_cast<float>(lead) / p * 0.5f + 0.5f, 1.0f);
}

void floor_contacts(Effects& fx, FloorContacts& state, const ContactView& view) {
  const kovo_sim::World& w = view.world;
  if (!view.active) {
    state = FloorContacts{};
    return;
  }
  if (state.valid && state.tick == w.tick) return;  // this tick has been heard
  if (state.valid && state.tick > w.tick) state.contacts.clear();
  state.valid = true;
  state.tick = w.tick;
  if (state.contacts.size() < w.players.size()) state.contacts.resize(w.players.size());
  if (view.camera == nullptr) {
    for (Contact& c : state.contacts) c.present = false;
    return;
  }
  for (const ModelBone& model : view.models) {
    const std::size_t b = model.player;
    if (b >= w.players.size() || b >= state.contacts.size()) continue;
    if (!model.height) {
      state.contacts[b].present = false;
      continue;
    }
    const float h = *model.height;
    const Contact before = state.contacts[b];
    state.contacts[b] = Contact{std::isfinite(h), h};
    if (!(before.present && std::isfinite(h) && h <= 1.5f && before.height > 1.5f)) continue;
    const std::int32_t volume =
        std::clamp(kovo_base::sat_cast<std::int32_t>(std::trunc((before.height - h) * 500.0f)), 0, 1000);
    const auto& pl = w.players[b];
    const auto [pan, dist] = place(*view.camera, {pl.position[0], pl.height + 3.0f, pl.position[1]});
    fx.fire({79, pan, dist, volume, 2});
    fx.fire({41});
    if (view.crowd != nullptr) view.crowd->push_back(kovo_render::crowd::Reaction{contact_intensity(w), 0});
    fx.fire({80, pan, dist, b < fx.builds.size() ? fx.builds[b] : 0});
  }
}

// ---- The plugin ---------------------------------------------------------------------------------

CourtSounds court_sounds(std::optional<std::size_t> position) {
  static constexpr std::string_view kDefaultBank = "/SFX/SFX_REC_.ABK";
  static constexpr std::string_view kDefaultCrowd = "/SFX/CRD_VOKR";
  const auto row = [](std::string_view bank, std::string_view crowd) {
    return CourtSounds{std::string(bank), std::string(crowd) + ".ABK", std::string(crowd) + ".AST"};
  };
  if (!position) return row(kDefaultBank, kDefaultCrowd);
  switch (*position) {
    case 0:
      return row("/SFX/SFX_REC_.ABK", "/SFX/CRD_RECK");
    case 2:
      return row("/SFX/SFX_FOST.ABK", "/SFX/CRD_FOS");
    case 3:
      return row("/SFX/SFX_SOUL.ABK", "/SFX/CRD_SOUL");
    case 4:
      return row("/SFX/SFX_4TH_.ABK", "/SFX/CRD_CAGE");
    case 5:
      return row("/SFX/SFX_MOSS.ABK", "/SFX/CRD_MOSW");
    case 6:
      return row("/SFX/SFX_ROOF.ABK", "/SFX/CRD_PARK");
    case 7:
      return row("/SFX/SFX_SEAT.ABK", "/SFX/CRD_SEAT");
    case 8:
      return row("/SFX/SFX_INDO.ABK", "/SFX/CRD_IND");
    default:
      break;
  }
  // Positions 1, 9 and beyond: which of the disc's files belong to these courts is not known yet.
  engine::log::info("sfx",
                    "the sound banks of court position {} are not known; it plays the default court's sounds",
                    *position);
  return row(kDefaultBank, kDefaultCrowd);
}

std::vector<BankFiles> match_banks(const CourtSounds& court) {
  std::vector<BankFiles> banks;
  for (const char* path : {"/SFX/SFX_COUR.ABK", "/SFX/SFX_EXER.ABK", "/SFX/SFX_SIGN.ABK", "/SFX/SFX_SWEE.ABK",
                           "/SFX/SFX_HUD_.ABK", "/SFX/SFX_TRAN.ABK"}) {
    banks.push_back(BankFiles{path, std::nullopt});
  }
  banks.push_back(BankFiles{court.bank, std::nullopt});
  banks.push_back(BankFiles{court.crowd, court.crowd_stream});
  banks.push_back(BankFiles{"/SPEECH/SPCH_PLY.ABK", std::string("/SPEECH/SPCH_PLY.AST")});
  return banks;
}

PlayerSounds player_sounds(const std::vector<kovo_assets::db::Player>& table,
                           const std::array<std::array<std::size_t, 3>, 2>& players) {
  PlayerSounds out;
  std::vector<std::uint16_t> taken;  // the voices earlier players of the match speak with
  for (const auto& side : players) {
    for (const std::size_t record : side) {
      std::int32_t build = 0;
      std::uint8_t signature = 0;
      if (record < table.size()) {
        const auto& r = table[record];
        build = r.female ? 2 : static_cast<std::uint16_t>(r.weightLb) >= 201 ? 1 : 0;
        switch (static_cast<std::uint16_t>(r.id)) {
          case 145:
            signature = 0x10;
            break;
          case 146:
            signature = 0x02;
            break;
          case 147:
            signature = 0x01;
            break;
          case 148:
            signature = 0x04;
            break;
          case 149:
            signature = 0x20;
            break;
          case 151:
            signature = 0x08;
            break;
          default:
            break;
        }
      }
      out.builds.push_back(build);
      std::optional<std::uint16_t> voice;
      if (record < table.size()) {
        const kovo_audio::speech::Voice v = kovo_audio::speech::player_voice(table[record].cells, taken);
        if (v.free) {
          taken.push_back(v.voice);
          voice = v.bank_voice;
        }
      }
      out.voices.push_back(voice);
      out.signatures.push_back(signature);
    }
  }
  return out;
}

namespace {

using Cameras = engine::Query<const engine::GlobalTransform&, engine::With<view::SidelineCamera>>;

// The sideline camera's global matrix when exactly one exists.
std::optional<glm::mat4> sideline_camera(Cameras& cameras) {
  std::optional<glm::mat4> found;
  std::size_t n = 0;
  cameras.each([&](const engine::GlobalTransform& t) {
    ++n;
    found = t.matrix;
  });
  if (n != 1) return std::nullopt;
  return found;
}

audio::AudioSettings settings_or_default(const engine::OptRes<audio::AudioSettings>& settings) {
  return settings ? *settings : audio::AudioSettings{};
}

// Spawns a player of a new bus asset, removed when the screen `scope` is left.
void spawn_bus_player(engine::Commands& commands, engine::Assets<SfxBus>& buses, SharedBus bus,
                      Screen scope) {
  const engine::Handle<SfxBus> handle = buses.add(SfxBus{std::move(bus)});
  commands.spawn(
      engine::AudioPlayer<SfxBus>{handle, engine::PlaybackSettings{}.with_volume(1.0f).with_speed(1.0f)},
      audio::Part::Bus, engine::VolumeGroup{static_cast<std::uint8_t>(audio::Part::Bus)},
      engine::DespawnOnExit<Screen>{scope});
}

void load_menu_sfx(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                   engine::OptRes<audio::AudioSettings> settings) {
  const audio::AudioSettings s = settings_or_default(settings);
  const std::array<BankFiles, 1> banks{BankFiles{"/SFX/FE_MOD.ABK", std::nullopt}};
  auto made = Effects::with_banks(disc->iso, "/SFX/FE_EVT.AEM", banks, 1, s.effects, s.speech, kMenuBases);
  if (!made) return;
  commands.insert_resource(MenuSfx{std::move(made->first), std::move(made->second)});
}

void menu_sfx_player(engine::Commands& commands, const engine::OptRes<MenuSfx>& menu,
                     engine::Assets<SfxBus>& buses, Screen screen) {
  if (!menu) return;
  spawn_bus_player(commands, buses, menu->bus, screen);
}
void start_menu_sfx(engine::Commands commands, engine::OptRes<MenuSfx> menu,
                    engine::ResMut<engine::Assets<SfxBus>> buses) {
  menu_sfx_player(commands, menu, *buses, Screen::Menu);
}
void start_return_sfx(engine::Commands commands, engine::OptRes<MenuSfx> menu,
                      engine::ResMut<engine::Assets<SfxBus>> buses) {
  menu_sfx_player(commands, menu, *buses, Screen::Returning);
}

void run_menu_sfx(engine::OptResMut<MenuSfx> menu, engine::OptRes<audio::AudioSettings> settings,
                  engine::Res<engine::RealTime> real) {
  if (!menu) return;
  if (settings && settings.is_changed()) menu->effects.set_volumes(settings->effects, settings->speech);
  menu->effects.run(real->delta_secs_f64() * 1000.0);
}

void start_match(engine::Commands commands, engine::ResMut<setup::Disc> disc,
                 engine::ResMut<engine::Assets<SfxBus>> buses, engine::Res<setup::MatchSetup> setup,
                 engine::OptRes<story::Running> running, engine::OptRes<audio::AudioSettings> settings) {
  // A running lesson plays the default court's sounds, whatever court it is on.
  const std::optional<std::size_t> position =
      running && running->lesson() ? std::nullopt : audio::court_position(disc->courts, setup->court);
  const audio::AudioSettings s = settings_or_default(settings);
  const std::vector<BankFiles> banks = match_banks(court_sounds(position));
  auto made = Effects::with_banks(disc->iso, "/SFX/GAME_EVT.AEM", banks, setup->seed, s.effects, s.speech,
                                  kMatchBases);
  if (!made) return;  // the match plays without sound effects
  Effects& fx = made->first;
  PlayerSounds players = player_sounds(disc->players, setup->players);
  fx.builds = std::move(players.builds);
  fx.voices = std::move(players.voices);
  fx.signatures = std::move(players.signatures);
  fx.fire({40, 500});
  const std::array<std::int32_t, 1> crowd{32};
  fx.start_loop(crowd);
  fx.fresh = true;
  spawn_bus_player(commands, *buses, std::move(made->second), Screen::Playing);
  commands.insert_resource(std::move(fx));
  commands.insert_resource(FloorContacts{});
}

void end_match(engine::Commands commands, engine::OptResMut<Effects> fx) {
  if (!fx) return;
  {
    std::lock_guard lock(fx->bus->mutex);
    fx->bus->bus.cmds.emplace_back(cmd::StopAll{});
  }
  commands.remove_resource<Effects>();
  commands.remove_resource<FloorContacts>();
}

void fire_events_system(engine::OptResMut<Effects> fx, engine::OptRes<game::Sim> sim,
                        engine::OptRes<game::TickEvents> events, engine::OptRes<game::Replay> replay,
                        engine::OptRes<setup::GameClips> clips, engine::OptRes<intro::MatchIntro> intro,
                        Cameras cameras, engine::OptResMut<audio::SpeechManager> speech) {
  if (!fx || !sim) return;
  const auto camera = sideline_camera(cameras);
  if (!camera) return;
  std::optional<IntroView> intro_view;
  if (intro) intro_view = IntroView{intro->playing(), intro->phase};
  const MatchView view{
      sim->world,
      events ? std::span<const kovo_sim::Event>(events->events) : std::span<const kovo_sim::Event>(),
      events && events->replaying,
      replay && replay->playing,
      replay ? replay->mode : 0,
      clips ? &clips->bank.timelines : nullptr,
      intro_view,
      *camera,
      speech ? &*speech : nullptr};
  fire_events(*fx, view);
}

using Models = engine::Query<const view::SimPlayer&, const kovo_render::animation::Rig&>;
using Bones = engine::Query<const engine::GlobalTransform&>;

void floor_contacts_system(engine::OptResMut<Effects> fx, engine::OptResMut<FloorContacts> state,
                           engine::OptRes<game::Sim> sim, engine::OptRes<game::Replay> replay,
                           engine::OptRes<game::TickEvents> events, engine::OptRes<game::Paused> paused,
                           engine::OptRes<intro::MatchIntro> intro, Models models, Bones bones,
                           Cameras cameras, engine::OptResMut<kovo_render::crowd::CrowdReactions> crowd) {
  if (!fx || !state || !sim) return;
  const kovo_sim::World& w = sim->world;
  const bool active = !(replay && replay->playing) && !(events && events->replaying) &&
                      !(paused && paused->frozen) && !(intro && intro->playing()) && !w.staged.sequence;
  const auto camera = sideline_camera(cameras);
  // Each model's contact bone, as high as its global transform stands after this frame's pose.
  std::vector<ModelBone> heights;
  models.each([&](const view::SimPlayer& player, const kovo_render::animation::Rig& rig) {
    ModelBone bone{player.index, std::nullopt};
    if (kContactBone < rig.bones.size()) {
      if (const auto g = bones.get(rig.bones[kContactBone])) bone.height = std::get<0>(*g).translation().y;
    }
    heights.push_back(bone);
  });
  const ContactView view{w, active, camera ? &*camera : nullptr, heights, crowd ? &crowd->queue : nullptr};
  floor_contacts(*fx, *state, view);
}

void run_scripts(engine::OptResMut<Effects> fx, engine::OptRes<game::Paused> paused,
                 engine::Res<engine::RealTime> real, engine::OptRes<audio::AudioSettings> settings) {
  if (!fx) return;
  if (settings && (settings->effects != fx->effects_step || settings.is_changed()))
    fx->set_volumes(settings->effects, settings->speech);
  if (paused && paused->frozen) return;  // no script time passes while the game is paused
  fx->run(real->delta_secs_f64() * 1000.0);
}

}  // namespace

void SfxPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(audio::AudioSettings{});
  app.add_audio_source<SfxBus>();
  app.add_systems(engine::Startup, engine::system(load_menu_sfx).after(audio::load_front_end));
  app.add_systems(engine::OnEnter(Screen::Menu), start_menu_sfx);
  app.add_systems(engine::OnEnter(Screen::Returning), start_return_sfx);
  app.add_systems(engine::Update,
                  engine::system(run_menu_sfx)
                      .run_if(engine::in_state(Screen::Menu) || engine::in_state(Screen::Returning)));
  app.add_systems(engine::OnEnter(Screen::Playing), start_match);
  app.add_systems(engine::OnExit(Screen::Playing), end_match);
  app.add_systems(engine::FixedUpdate, engine::system(fire_events_system)
                                           .in_set(MatchEvents)
                                           .after(game::SimStep)
                                           .run_if(engine::in_state(Screen::Playing)));
  app.add_systems(engine::PostUpdate, engine::system(floor_contacts_system)
                                          .after(engine::TransformPropagate)
                                          .run_if(engine::in_state(Screen::Playing)));
  app.add_systems(engine::Update, engine::system(run_scripts).run_if(engine::in_state(Screen::Playing)));
}

}  // namespace kovo_game::sfx
