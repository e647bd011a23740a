#include "engine/audio.hpp"

#include <algorithm>

#include "engine/app.hpp"

namespace engine {

namespace {
constexpr std::size_t kBlockFrames = 512;
}

std::shared_ptr<Voice> Mixer::play(std::shared_ptr<AudioSource> source, float volume) {
  auto voice = std::make_shared<Voice>();
  voice->set_volume(volume);
  if (is_silent()) {
    voice->finished_.store(true, std::memory_order_release);
    return voice;
  }
  Playing p;
  p.source = std::move(source);
  p.voice = voice;
  std::lock_guard lock(incoming_mutex_);
  incoming_.push_back(std::move(p));
  return voice;
}

std::size_t Mixer::voice_count() const {
  std::scoped_lock lock(mutex_, incoming_mutex_);
  return voices_.size() + incoming_.size();
}

// One source frame as stereo; false once the source has nothing left.
bool Mixer::fetch(Playing& p, float frame[2]) {
  std::size_t channels = std::max<std::uint16_t>(p.source->channels(), 1);
  if (p.block_pos >= p.block_frames) {
    if (p.ended) return false;
    p.block.resize(kBlockFrames * channels);
    std::size_t got = std::min(p.source->read(p.block), p.block.size());
    p.block_frames = got / channels;
    p.block_pos = 0;
    if (got < p.block.size()) p.ended = true;
    if (p.block_frames == 0) return false;
  }
  const float* s = &p.block[p.block_pos * channels];
  frame[0] = s[0];
  frame[1] = channels >= 2 ? s[1] : s[0];
  ++p.block_pos;
  return true;
}

// The next output frame; false when the voice has played out.
bool Mixer::next_frame(Playing& p, float out[2]) {
  if (p.done) return false;
  if (!p.primed) {
    p.primed = true;
    if (!fetch(p, p.a)) return false;
    if (!fetch(p, p.b)) {
      p.tail = true;
      p.b[0] = p.a[0];
      p.b[1] = p.a[1];
    }
  }
  float t = static_cast<float>(p.phase);
  out[0] = p.a[0] + (p.b[0] - p.a[0]) * t;
  out[1] = p.a[1] + (p.b[1] - p.a[1]) * t;
  p.phase += static_cast<double>(std::max<std::uint32_t>(p.source->sample_rate(), 1)) / kOutputRate;
  while (p.phase >= 1.0) {
    p.phase -= 1.0;
    if (p.tail) {  // this was the last frame; the next call ends the voice
      p.done = true;
      return true;
    }
    p.a[0] = p.b[0];
    p.a[1] = p.b[1];
    if (!fetch(p, p.b)) {
      p.tail = true;
      p.b[0] = p.a[0];
      p.b[1] = p.a[1];
    }
  }
  return true;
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
  for (auto& p : voices_) {
    Voice& v = *p.voice;
    if (v.stopped_.load(std::memory_order_relaxed)) {
      v.finished_.store(true, std::memory_order_release);
      continue;
    }
    if (v.is_paused()) continue;
    float gain = v.volume();
    for (std::size_t i = 0; i < frames; ++i) {
      float f[2];
      if (!next_frame(p, f)) {
        v.finished_.store(true, std::memory_order_release);
        break;
      }
      out[2 * i] += f[0] * gain;
      out[2 * i + 1] += f[1] * gain;
    }
  }
  std::erase_if(voices_, [](const Playing& p) { return p.voice->finished(); });
  for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
  if (tap_) tap_(out);
}

void Mixer::set_tap(std::function<void(std::span<const float>)> tap) {
  std::lock_guard lock(mutex_);
  tap_ = std::move(tap);
}

std::size_t PcmSource::read(std::span<float> out) {
  // Runs on the device's thread: reads the shared samples in place, never copies them.
  std::span<const std::int16_t> samples;
  if (sound_.samples) samples = *sound_.samples;
  std::size_t n = std::min(out.size(), samples.size() - std::min(position_, samples.size()));
  for (std::size_t i = 0; i < n; ++i) out[i] = samples[position_ + i] * (1.0f / 32768.0f);
  position_ += n;
  return n;
}

void update_pcm_players(World& world) {
  auto& output = world.resource<AudioOutput>();
  const auto& groups = world.resource<VolumeGroups>();
  auto& sounds = world.resource<Assets<PcmSound>>();
  std::vector<Entity> done;
  Query<Entity, const PcmPlayer&, const VolumeGroup*, AudioSink*> players(world);
  std::vector<std::pair<Entity, AudioSink>> started;
  players.each([&](Entity e, const PcmPlayer& player, const VolumeGroup* group, AudioSink* sink) {
    float volume = player.volume * (group ? groups.of(group->group) : 1.0f);
    if (sink == nullptr) {
      const PcmSound* sound = sounds.get(player.sound);
      if (sound == nullptr) return;  // not loaded yet
      started.emplace_back(e, AudioSink{output.mixer->play(std::make_shared<PcmSource>(*sound), volume)});
      return;
    }
    if (sink->empty()) {
      done.push_back(e);
      return;
    }
    if (sink->voice->volume() != volume) sink->voice->set_volume(volume);
  });
  for (auto& [e, sink] : started) world.insert(e, std::move(sink));
  for (Entity e : done) world.despawn(e);
}

void AudioPlugin::build(App& app) {
  app.insert_resource_if_absent(AudioOutput{});
  app.init_resource<VolumeGroups>();
  app.init_asset<PcmSound>();
  app.add_systems(PostUpdate, update_pcm_players);
}

}  // namespace engine
