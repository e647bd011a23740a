// Sound output: a mixer the audio device pulls from, sample sources, and one-shot PCM sounds.
//
// The mixer. `Mixer` makes the output the device plays: 48000 frames per second, two channels,
// 32-bit float samples interleaved left, right. The device's thread calls `mix`; the game adds
// sources with `play` from any thread and gets a `Voice` back, through which it changes the
// volume, pauses, or stops the source. A source that has another rate is resampled (linear
// interpolation), a mono source feeds both channels. The sum is clamped to -1..1.
//
// Sources. An `AudioSource` hands out its samples in blocks, interleaved in its own channel
// count and rate; it runs on the device's thread, so it shares only immutable or guarded data
// with the game. A source that writes fewer samples than asked has ended. The sound engine's
// own mixer is one long-lived source at 48000 Hz.
//
// One-shot sounds. An entity with a `PcmPlayer` plays its `PcmSound` asset once: the audio step
// (PostUpdate) starts it, adds an `AudioSink` (the entity's voice), keeps the voice's volume at
// `volume` times the gain of its `VolumeGroup` (from `VolumeGroups`, 1 when unset), and
// despawns the entity once the sound has played out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "engine/asset.hpp"
#include "engine/ecs.hpp"
#include "engine/system.hpp"

namespace engine {

class App;

inline constexpr std::uint32_t kOutputRate = 48000;
inline constexpr std::uint16_t kOutputChannels = 2;

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual std::uint16_t channels() const = 0;
  virtual std::uint32_t sample_rate() const = 0;
  // Fills `out` with interleaved samples (-1..1) from the start; returns how many it wrote.
  virtual std::size_t read(std::span<float> out) = 0;
};

// The game's side of one playing source. All members may be used from any thread.
class Voice {
 public:
  void set_volume(float v) { volume_.store(v, std::memory_order_relaxed); }
  float volume() const { return volume_.load(std::memory_order_relaxed); }
  void pause() { paused_.store(true, std::memory_order_relaxed); }
  void play() { paused_.store(false, std::memory_order_relaxed); }
  bool is_paused() const { return paused_.load(std::memory_order_relaxed); }
  // Asks the mixer to drop the source at its next block.
  void stop() { stopped_.store(true, std::memory_order_relaxed); }
  // True once the source has ended or was stopped and the mixer has let it go.
  bool finished() const { return finished_.load(std::memory_order_acquire); }

 private:
  friend class Mixer;
  std::atomic<float> volume_{1.0f};
  std::atomic<bool> paused_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> finished_{false};
};

class Mixer {
 public:
  std::shared_ptr<Voice> play(std::shared_ptr<AudioSource> source, float volume = 1.0f);
  // Replaces `out` (interleaved stereo at 48000 Hz) with the mix of every voice.
  void mix(std::span<float> out);
  // Voices still held by the mixer.
  std::size_t voice_count() const;
  // With no device to pull the output, sounds would wait for ever: a silent mixer lets every
  // source go at once, so one-shot sounds end (unheard) and their entities go.
  void set_silent(bool silent) { silent_.store(silent, std::memory_order_relaxed); }
  bool is_silent() const { return silent_.load(std::memory_order_relaxed); }
  // Calls `tap` with every finished block, on the device's thread (recording, tests).
  void set_tap(std::function<void(std::span<const float>)> tap);

 private:
  struct Playing {
    std::shared_ptr<AudioSource> source;
    std::shared_ptr<Voice> voice;
    std::vector<float> block;   // source samples read but not used yet
    std::size_t block_pos = 0;  // in frames
    std::size_t block_frames = 0;
    bool ended = false;   // the source wrote its last sample
    bool tail = false;    // b is past the last frame
    bool done = false;    // the last frame has been mixed
    double phase = 0.0;   // position between frames a and b, 0..1
    float a[2] = {0, 0};  // the frames around the output position (resampling)
    float b[2] = {0, 0};
    bool primed = false;
  };
  static bool next_frame(Playing& p, float out[2]);
  static bool fetch(Playing& p, float frame[2]);

  mutable std::mutex mutex_;           // held while mixing
  std::vector<Playing> voices_;
  std::function<void(std::span<const float>)> tap_;
  std::atomic<bool> silent_{false};
  mutable std::mutex incoming_mutex_;  // `play` never waits for a mix
  std::vector<Playing> incoming_;
};

// The app's mixer, shared with the audio device.
struct AudioOutput {
  std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
};

// A decoded sound: 16-bit samples, interleaved when there are two channels.
struct PcmSound {
  std::shared_ptr<const std::vector<std::int16_t>> samples;
  std::uint32_t sample_rate = kOutputRate;
  std::uint16_t channels = 1;
};

// The source a PcmSound plays through (shares the samples).
class PcmSource final : public AudioSource {
 public:
  explicit PcmSource(const PcmSound& sound) : sound_(sound) {}
  std::uint16_t channels() const override { return sound_.channels == 0 ? 1 : sound_.channels; }
  std::uint32_t sample_rate() const override { return sound_.sample_rate == 0 ? kOutputRate : sound_.sample_rate; }
  std::size_t read(std::span<float> out) override;

 private:
  PcmSound sound_;
  std::size_t position_ = 0;
};

struct PcmPlayer {
  Handle<PcmSound> sound;
  float volume = 1.0f;
};
struct VolumeGroup {
  std::uint8_t group = 0;
};
struct VolumeGroups {
  std::map<std::uint8_t, float> gain;
  float of(std::uint8_t group) const {
    auto it = gain.find(group);
    return it == gain.end() ? 1.0f : it->second;
  }
};
// Added by the audio step when the sound starts.
struct AudioSink {
  std::shared_ptr<Voice> voice;
  bool empty() const { return voice == nullptr || voice->finished(); }
};

// Starts new PcmPlayers, keeps sink volumes, despawns players that have played out.
void update_pcm_players(World& world);

// Registers AudioOutput, VolumeGroups, the PcmSound assets and `update_pcm_players`.
struct AudioPlugin {
  void build(App& app);
};

}  // namespace engine
