#include "engine/platform/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/app/app.hpp"

namespace engine {

namespace {
constexpr std::size_t kBlockFrames = 512;  // source frames read at a time
constexpr std::size_t kChunkFrames = 512;  // output frames rendered per voice at a time
// Source frames a voice holds: the frame before the unused ones (see `Playing::input`), one
// block, what the converter left of the last one, and the copy of the last frame it is given at
// the end.
constexpr std::size_t kInputFrames = 2 * kBlockFrames + 2;
// libsamplerate's limits on the ratio of output to input rate.
constexpr double kMinRatio = 1.0 / 256.0;
constexpr double kMaxRatio = 256.0;
}  // namespace

namespace {
// The mixer's sample loops run eight samples a step and then one at a time: a loop of a fixed
// count the compiler turns into vector instructions, where a loop of any count it leaves alone.
constexpr std::size_t kLanes = 8;

// out[i] += from[i] * gain for `n` samples.
void add(float* __restrict out, const float* __restrict from, std::size_t n, float gain) {
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) out[i + k] += from[i + k] * gain;
  }
  for (; i < n; ++i) out[i] += from[i] * gain;
}

// Each of `frames` mono samples into both channels of a stereo frame.
void spread(float* __restrict to, const float* __restrict from, std::size_t frames) {
  std::size_t f = 0;
  for (; f + kLanes <= frames; f += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) to[2 * (f + k)] = to[2 * (f + k) + 1] = from[f + k];
  }
  for (; f < frames; ++f) to[2 * f] = to[2 * f + 1] = from[f];
}

// The stereo frame at `t` of the way from frame `a` to frame `b`, in the library's double
// arithmetic, into out[0] and out[1].
void interpolate(const float* a, const float* b, double t, float* out) {
  out[0] = static_cast<float>(a[0] + t * (static_cast<double>(b[0]) - a[0]));
  out[1] = static_cast<float>(a[1] + t * (static_cast<double>(b[1]) - a[1]));
}
}  // namespace

namespace detail {

// The round to nearest (ties to even) that libsamplerate's lrint gives, inline.
long round_to_long(double x) {
#if defined(__SSE2__)
  return _mm_cvtsd_si64(_mm_set_sd(x));
#else
  return std::lrint(x);
#endif
}

// x - lrint(x), moved into [0, 1) (libsamplerate's fmod_one).
double fraction(double x) {
  const double r = x - static_cast<double>(round_to_long(x));
  return r < 0.0 ? r + 1.0 : r;
}

void LinearConverter::reset() {
  last_ratio_ = 0.0;
  position_ = 0.0;
  primed_ = false;
  last_[0] = last_[1] = 0.0f;
}

LinearConverter::Step LinearConverter::process(const float* in, std::size_t in_frames, float* out,
                                               std::size_t out_frames, double ratio) {
  // As src_process: a fresh converter takes the first ratio as its last.
  if (last_ratio_ < 1.0 / 256.0) last_ratio_ = ratio;
  Step step;
  if (in_frames == 0) return step;
  if (!primed_) {
    last_[0] = in[0];
    last_[1] = in[1];
    primed_ = true;
  }
  // Counts in samples, two a frame, as the library keeps them; its double arithmetic in its order.
  const auto in_count = static_cast<long>(2 * in_frames);
  const auto out_count = static_cast<long>(2 * out_frames);
  long in_used = 0, out_gen = 0;
  double src_ratio = last_ratio_;
  const bool ramp = out_count > 0 && std::fabs(last_ratio_ - ratio) > 1e-20;
  // The ratio towards `ratio` at the frame being made: a ramp over the block, else the last one.
  const auto ratio_now = [&] {
    if (ramp)
      src_ratio =
          last_ratio_ + static_cast<double>(out_gen) * (ratio - last_ratio_) / static_cast<double>(out_count);
    return src_ratio;
  };
  const double steady = 1.0 / src_ratio;
  double index = position_;

  // Frames between the last frame of the previous input and the first of this one.
  while (index < 1.0 && out_gen < out_count) {
    if (static_cast<double>(in_used) + 2.0 * (1.0 + index) >= static_cast<double>(in_count)) break;
    ratio_now();
    interpolate(last_, in, index, out + out_gen);
    out_gen += 2;
    index += ramp ? 1.0 / src_ratio : steady;
  }
  double rem = fraction(index);
  in_used += 2 * round_to_long(index - rem);
  index = rem;

  if (!ramp) {
    // A held ratio: the library's next index is the fraction of index + step, and it moves on by
    // the whole part, which is the step's whole part or one more. Found by one subtraction each,
    // both exact here, where the library rounds twice and converts: the same numbers, sooner.
    const double whole = std::floor(steady), next = whole + 1.0;
    const auto frames_whole = static_cast<long>(whole);
    while (out_gen < out_count &&
           static_cast<double>(in_used) + 2.0 * index < static_cast<double>(in_count)) {
      interpolate(in + in_used - 2, in + in_used, index, out + out_gen);
      out_gen += 2;
      const double x = index + steady;
      const double past = x - next;
      if (past >= 1.0) {
        // Rounded up to the whole part plus two (a step a hair below a whole number): as the
        // library does it.
        index = fraction(x);
        in_used += 2 * round_to_long(x - index);
        continue;
      }
      const bool carry = past >= 0.0;
      index = carry ? past : x - whole;
      in_used += 2 * (frames_whole + (carry ? 1 : 0));
    }
  }
  while (out_gen < out_count && static_cast<double>(in_used) + 2.0 * index < static_cast<double>(in_count)) {
    ratio_now();
    // in_used is 0 only on an input of one frame: then the library reads the frame before it.
    interpolate(in + in_used - 2, in + in_used, index, out + out_gen);
    out_gen += 2;
    index += ramp ? 1.0 / src_ratio : steady;
    rem = fraction(index);
    in_used += 2 * round_to_long(index - rem);
    index = rem;
  }
  if (in_used > in_count) {
    index += static_cast<double>((in_used - in_count) / 2);
    in_used = in_count;
  }
  position_ = index;
  if (in_used > 0) {
    last_[0] = in[in_used - 2];
    last_[1] = in[in_used - 1];
  }
  last_ratio_ = src_ratio;
  step.used = static_cast<std::size_t>(in_used / 2);
  step.made = static_cast<std::size_t>(out_gen / 2);
  return step;
}

}  // namespace detail

struct Mixer::Playing {
  std::shared_ptr<AudioSource> source;
  std::shared_ptr<Voice> voice;
  std::uint32_t rate = kOutputRate;
  std::size_t channels = 1;
  bool loop = false;

  std::vector<float> raw;  // one block as the source writes it
  // Source frames as stereo, not yet used, from frame 1 on; frame 0 repeats the last frame used.
  // The linear converter, given fewer than two frames, reads the one before its input: this
  // keeps that frame there.
  std::vector<float> input;
  std::size_t in_pos = 0;  // in frames, counted from frame 1
  std::size_t in_frames = 0;

  float* frame(std::size_t i) { return input.data() + 2 * (i + 1); }
  float last[2] = {0, 0};  // the last frame read
  bool any = false;        // a frame was read at all
  bool ended = false;      // the source has no more frames

  detail::LinearConverter converter;
  bool converting = false;
  bool final = false;    // the converter has been told that the input ends
  std::size_t skip = 0;  // lead-in frames of the converter still to drop
  bool done = false;

  Playing() = default;
  Playing(const Playing&) = delete;
  Playing& operator=(const Playing&) = delete;
  ~Playing() = default;

  // Appends the next block to `input`; false when the source has nothing more.
  bool fill() {
    if (in_pos > 0) {
      std::memmove(input.data(), frame(in_pos - 1), 2 * (in_frames - in_pos + 1) * sizeof(float));
      in_frames -= in_pos;
      in_pos = 0;
    }
    std::size_t want = std::min(kBlockFrames, kInputFrames - 2 - in_frames);
    for (int rewinds = 0; !ended && want > 0;) {
      std::span<float> block(raw.data(), want * channels);
      std::size_t got = std::min(source->read(block), block.size());
      std::size_t frames = got / channels;
      float* to = frame(in_frames);
      const float* from = raw.data();
      if (channels == 1) {
        spread(to, from, frames);
      } else {
        for (std::size_t f = 0; f < frames; ++f) {
          to[2 * f] = from[f * channels];
          to[2 * f + 1] = from[f * channels + 1];
        }
      }
      in_frames += frames;
      if (frames > 0) {
        last[0] = to[2 * frames - 2];
        last[1] = to[2 * frames - 1];
        any = true;
      }
      if (got < block.size()) {
        // A looping source starts again; one that yields nothing twice after rewinding is over.
        if (!loop || !source->rewind() || (frames == 0 && ++rewinds > 1)) ended = true;
      }
      if (frames > 0) return true;
    }
    return false;
  }

  // More frames for the converter, or, once the source has none, the end of its input: the
  // last frame once more, so that it is held for one step as the frame after it would be.
  // False when the converter has been told the end already.
  bool feed() {
    if (final) return false;
    if (fill()) return true;
    if (any && in_frames < kInputFrames - 1) {
      frame(in_frames)[0] = last[0];
      frame(in_frames)[1] = last[1];
      ++in_frames;
    }
    final = true;
    return true;
  }

  // The number of frames the converter makes before the first source frame: all copies of it,
  // since a fresh converter starts from the first frame it is given.
  static std::size_t lead_in(double ratio) {
    std::size_t n = 0;
    for (double index = 0.0; index < 1.0; index += 1.0 / ratio) ++n;
    return n;
  }
};

Mixer::Mixer() : scratch_(2 * kChunkFrames) { voices_.reserve(256); }
Mixer::~Mixer() = default;

std::shared_ptr<Voice> Mixer::play(std::shared_ptr<AudioSource> source, float volume) {
  PlaybackSettings settings = PlaybackSettings::once();
  settings.volume = volume;
  return play(std::move(source), settings);
}

std::shared_ptr<Voice> Mixer::play(std::shared_ptr<AudioSource> source, const PlaybackSettings& settings) {
  auto voice = std::make_shared<Voice>();
  voice->set_volume(settings.volume);
  voice->set_speed(settings.speed);
  if (settings.paused) voice->pause();
  if (settings.muted) voice->mute();
  if (is_silent() || source == nullptr) {
    voice->finished_.store(true, std::memory_order_release);
    return voice;
  }
  auto p = std::make_unique<Playing>();
  p->rate = source->sample_rate() == 0 ? kOutputRate : source->sample_rate();
  p->channels = std::max<std::size_t>(source->channels(), 1);
  p->loop = settings.mode == PlaybackSettings::Mode::Loop;
  p->raw.resize(kBlockFrames * p->channels);
  p->input.resize(2 * kInputFrames);
  p->source = std::move(source);
  p->voice = voice;
  std::lock_guard lock(incoming_mutex_);
  incoming_.push_back(std::move(p));
  return voice;
}

std::size_t Mixer::voice_count() const {
  std::scoped_lock lock(mutex_, incoming_mutex_);
  return voices_.size() + incoming_.size();
}

// Frames as the source gives them: 48000 Hz at speed 1.
std::size_t Mixer::copy_through(Playing& p, float* out, std::size_t frames, float gain) {
  std::size_t made = 0;
  while (made < frames) {
    if (p.in_pos == p.in_frames && !p.fill()) {
      p.done = true;
      break;
    }
    std::size_t n = std::min(frames - made, p.in_frames - p.in_pos);
    // Added where it is, with no copy in between: the same sum as through the scratch block.
    if (gain != 0.0f) add(out + 2 * made, p.frame(p.in_pos), 2 * n, gain);
    p.in_pos += n;
    made += n;
  }
  return made;
}

// Frames through the converter at `ratio` output frames per source frame.
std::size_t Mixer::convert(Playing& p, float* out, std::size_t frames, double ratio) {
  if (!p.converting) {
    p.converting = true;
    p.converter.reset();
    p.skip = Playing::lead_in(ratio);
    if (p.in_pos == p.in_frames) p.feed();
    if (p.in_pos < p.in_frames) std::memcpy(p.frame(p.in_pos) - 2, p.frame(p.in_pos), 2 * sizeof(float));
  }
  std::size_t made = 0;
  while (made < frames) {
    if (p.in_pos == p.in_frames) p.feed();
    const detail::LinearConverter::Step step =
        p.converter.process(p.frame(p.in_pos), p.in_frames - p.in_pos, out + 2 * made, frames - made, ratio);
    p.in_pos += step.used;
    std::size_t made_now = step.made;
    if (p.skip > 0 && made_now > 0) {
      std::size_t drop = std::min(p.skip, made_now);
      std::memmove(out + 2 * made, out + 2 * (made + drop), 2 * (made_now - drop) * sizeof(float));
      p.skip -= drop;
      made_now -= drop;
    }
    made += made_now;
    if (step.used == 0 && step.made == 0) {
      // The converter wants more frames at once than it has: more behind them, or the end.
      if (!p.feed()) {
        p.done = true;
        break;
      }
    }
  }
  return made;
}

std::size_t Mixer::render(Playing& p, float* out, std::size_t frames, float speed, float gain) {
  if (p.done) return 0;
  if (!p.converting && p.rate == kOutputRate && speed == 1.0f) return copy_through(p, out, frames, gain);
  double ratio = std::clamp(double(kOutputRate) / (double(p.rate) * double(speed)), kMinRatio, kMaxRatio);
  const std::size_t got = convert(p, scratch_.data(), frames, ratio);
  if (gain != 0.0f) add(out, scratch_.data(), 2 * got, gain);
  return got;
}

void Mixer::mix(std::span<float> out) {
  std::lock_guard lock(mutex_);
  {
    std::lock_guard in(incoming_mutex_);
    for (auto& p : incoming_) voices_.push_back(std::move(p));
    incoming_.clear();
  }
  std::fill(out.begin(), out.end(), 0.0f);
  std::size_t frames = out.size() / kOutputChannels;
  for (auto& playing : voices_) {
    Playing& p = *playing;
    Voice& v = *p.voice;
    if (v.stopped_.load(std::memory_order_relaxed)) p.done = true;
    float speed = v.speed();
    if (!p.done && (v.is_paused() || !(speed > 0.0f) || !std::isfinite(speed))) continue;
    float gain = v.is_muted() ? 0.0f : v.volume() * v.group_gain();
    for (std::size_t at = 0; at < frames && !p.done;) {
      std::size_t n = std::min(kChunkFrames, frames - at);
      std::size_t got = render(p, out.data() + 2 * at, n, speed, gain);
      at += got;
      if (got < n && !p.done) break;  // nothing more this block (a converter waiting)
    }
    if (p.done) v.finished_.store(true, std::memory_order_release);
  }
  std::erase_if(voices_, [](const std::unique_ptr<Playing>& p) { return p->done; });
  std::size_t i = 0;
  for (; i + kLanes <= out.size(); i += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) out[i + k] = std::clamp(out[i + k], -1.0f, 1.0f);
  }
  for (; i < out.size(); ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  if (tap_) tap_(out);
}

void Mixer::set_tap(std::function<void(std::span<const float>)> tap) {
  std::lock_guard lock(mutex_);
  tap_ = std::move(tap);
}

std::unique_ptr<AudioSource> PcmSound::source() const { return std::make_unique<PcmSoundSource>(*this); }

std::size_t PcmSoundSource::read(std::span<float> out) {
  // Runs on the device's thread: reads the shared samples in place, never copies them.
  std::span<const std::int16_t> samples;
  if (sound_.samples) samples = *sound_.samples;
  std::size_t n = std::min(out.size(), samples.size() - std::min(position_, samples.size()));
  const std::int16_t* __restrict from = samples.data() + position_;
  float* __restrict to = out.data();
  std::size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (std::size_t k = 0; k < kLanes; ++k) to[i + k] = from[i + k] * (1.0f / 32768.0f);
  }
  for (; i < n; ++i) to[i] = from[i] * (1.0f / 32768.0f);
  position_ += n;
  return n;
}

std::optional<double> PcmSoundSource::duration() const {
  std::size_t n = sound_.samples ? sound_.samples->size() : 0;
  return double(n) / double(channels()) / double(sample_rate());
}

namespace detail {
std::shared_ptr<Voice> restart_loop(Mixer& mixer, std::shared_ptr<AudioSource> source, const Voice& old) {
  PlaybackSettings settings = PlaybackSettings::loop();
  settings.volume = old.volume();
  settings.speed = old.speed();
  settings.paused = old.is_paused();
  settings.muted = old.is_muted();
  auto voice = mixer.play(std::move(source), settings);
  voice->set_group_gain(old.group_gain());
  return voice;
}
}  // namespace detail

void AudioPlugin::build(App& app) { app.add_audio_source<PcmSound>(); }

}  // namespace engine
