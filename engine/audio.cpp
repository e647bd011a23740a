#include "engine/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <samplerate.h>

#include "engine/app.hpp"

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

  SRC_STATE* converter = nullptr;
  bool converting = false;
  bool final = false;    // the converter has been told that the input ends
  std::size_t skip = 0;  // lead-in frames of the converter still to drop
  bool done = false;

  Playing() = default;
  Playing(const Playing&) = delete;
  Playing& operator=(const Playing&) = delete;
  ~Playing() {
    if (converter != nullptr) src_delete(converter);
  }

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
        for (std::size_t f = 0; f < frames; ++f) to[2 * f] = to[2 * f + 1] = from[f];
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
  int error = 0;
  p->converter = src_new(SRC_LINEAR, 2, &error);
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
std::size_t Mixer::copy_through(Playing& p, float* out, std::size_t frames) {
  std::size_t made = 0;
  while (made < frames) {
    if (p.in_pos == p.in_frames && !p.fill()) {
      p.done = true;
      break;
    }
    std::size_t n = std::min(frames - made, p.in_frames - p.in_pos);
    std::memcpy(out + 2 * made, p.frame(p.in_pos), 2 * n * sizeof(float));
    p.in_pos += n;
    made += n;
  }
  return made;
}

// Frames through the converter at `ratio` output frames per source frame.
std::size_t Mixer::convert(Playing& p, float* out, std::size_t frames, double ratio) {
  if (p.converter == nullptr) {
    p.done = true;
    return 0;
  }
  if (!p.converting) {
    p.converting = true;
    src_reset(p.converter);
    p.skip = Playing::lead_in(ratio);
    if (p.in_pos == p.in_frames) p.feed();
    if (p.in_pos < p.in_frames) std::memcpy(p.frame(p.in_pos) - 2, p.frame(p.in_pos), 2 * sizeof(float));
  }
  std::size_t made = 0;
  while (made < frames) {
    if (p.in_pos == p.in_frames) p.feed();
    SRC_DATA data{};
    data.data_in = p.frame(p.in_pos);
    data.input_frames = static_cast<long>(p.in_frames - p.in_pos);
    data.data_out = out + 2 * made;
    data.output_frames = static_cast<long>(frames - made);
    data.src_ratio = ratio;
    data.end_of_input = p.final ? 1 : 0;
    if (src_process(p.converter, &data) != 0) {
      p.done = true;
      break;
    }
    p.in_pos += static_cast<std::size_t>(data.input_frames_used);
    auto made_now = static_cast<std::size_t>(data.output_frames_gen);
    if (p.skip > 0 && made_now > 0) {
      std::size_t drop = std::min(p.skip, made_now);
      std::memmove(out + 2 * made, out + 2 * (made + drop), 2 * (made_now - drop) * sizeof(float));
      p.skip -= drop;
      made_now -= drop;
    }
    made += made_now;
    if (data.input_frames_used == 0 && data.output_frames_gen == 0) {
      // The converter wants more frames at once than it has: more behind them, or the end.
      if (!p.feed()) {
        p.done = true;
        break;
      }
    }
  }
  return made;
}

std::size_t Mixer::render(Playing& p, float* out, std::size_t frames, float speed) {
  if (p.done) return 0;
  if (!p.converting && p.rate == kOutputRate && speed == 1.0f) return copy_through(p, out, frames);
  double ratio = std::clamp(double(kOutputRate) / (double(p.rate) * double(speed)), kMinRatio, kMaxRatio);
  return convert(p, out, frames, ratio);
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
      std::size_t got = render(p, scratch_.data(), n, speed);
      if (gain != 0.0f) {
        float* __restrict o = out.data() + 2 * at;
        const float* __restrict from = scratch_.data();
        for (std::size_t i = 0; i < 2 * got; ++i) o[i] += from[i] * gain;
      }
      at += got;
      if (got < n && !p.done) break;  // nothing more this block (a converter waiting)
    }
    if (p.done) v.finished_.store(true, std::memory_order_release);
  }
  std::erase_if(voices_, [](const std::unique_ptr<Playing>& p) { return p->done; });
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
  if (tap_) tap_(out);
}

void Mixer::set_tap(std::function<void(std::span<const float>)> tap) {
  std::lock_guard lock(mutex_);
  tap_ = std::move(tap);
}

std::unique_ptr<AudioSource> PcmSound::source() const { return std::make_unique<PcmSource>(*this); }

std::size_t PcmSource::read(std::span<float> out) {
  // Runs on the device's thread: reads the shared samples in place, never copies them.
  std::span<const std::int16_t> samples;
  if (sound_.samples) samples = *sound_.samples;
  std::size_t n = std::min(out.size(), samples.size() - std::min(position_, samples.size()));
  for (std::size_t i = 0; i < n; ++i) out[i] = samples[position_ + i] * (1.0f / 32768.0f);
  position_ += n;
  return n;
}

std::optional<double> PcmSource::duration() const {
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
