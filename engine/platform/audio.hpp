// Sound output: a mixer the audio device pulls from, sample sources, and sound entities.
//
// The mixer. `Mixer` makes the output the device plays: 48000 frames per second, two channels,
// 32-bit float samples interleaved left, right. The device's thread calls `mix`; the game adds
// sources with `play` from any thread and gets a `Voice` back, through which it changes the
// volume, speed, pauses, mutes or stops the source. A mono source feeds both channels. The sum
// is clamped to -1..1.
//
// Rates and speed. A source at 48000 Hz played at speed 1 is copied through bit for bit. Any
// other rate, or any other speed, goes through libsamplerate's linear converter (computed here as
// the library computes it, detail::LinearConverter; aligned so that
// the first output frame is the source's first frame, and the last source frame held for one
// output step, as an interpolator between the frames would), with the ratio 48000 / (rate x
// speed); changing the speed while a voice plays ramps the ratio over the next block. A voice
// that was converted once stays converted. Speed 2 halves the length and raises the pitch an
// octave; a speed that is not positive holds the voice like a pause.
//
// Time. A paused voice does not advance. A muted voice advances and adds nothing: unmuted, it
// goes on where it would have been.
//
// The device's thread. `mix` allocates nothing once every voice has started (buffers and the
// converter are made by `play`, on the caller's thread). Sources run there too: they must not
// block, and they share only immutable or guarded data with the game. A source that writes
// fewer samples than asked has ended.
//
// Sound entities. An entity with an `AudioPlayer<A>` plays its asset of type A, registered with
// `App::add_audio_source<A>()` (A gives a fresh source with `source()`): the audio step
// (PostUpdate) starts it once the asset is loaded, adds an `AudioSink` (the entity's voice,
// through which the game controls it), keeps the voice's group gain at the gain of the entity's
// `VolumeGroup` (from `VolumeGroups`, 1 when unset), and when the sound has played out acts
// as `PlaybackSettings::mode` says. The player's settings count when it starts; later the
// sink is the control. `PcmPlayer` plays a `PcmSound`, registered by `AudioPlugin`.
// Positional (spatial) sound is not built.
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

#include "engine/app/app.hpp"
#include "engine/app/asset.hpp"
#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"

namespace engine {

inline constexpr std::uint32_t kOutputRate = 48000;
inline constexpr std::uint16_t kOutputChannels = 2;

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual std::uint16_t channels() const = 0;
  virtual std::uint32_t sample_rate() const = 0;
  // Fills `out` with interleaved samples (-1..1) from the start; returns how many it wrote.
  virtual std::size_t read(std::span<float> out) = 0;
  // The whole length in seconds, when the source knows it.
  virtual std::optional<double> duration() const { return std::nullopt; }
  // Starts again from the first sample without allocating; false when it cannot. A looping
  // voice rewinds its source at the end; one that cannot rewind is started afresh by the audio
  // step, after a gap of up to a frame.
  virtual bool rewind() { return false; }
};

// How a sound entity plays. A bare volume converts: `PcmPlayer{sound, 0.5f}` is a one-shot
// sound at half volume whose entity goes when it has played.
struct PlaybackSettings {
  enum class Mode : std::uint8_t {
    Once,     // play once; the entity and its sink stay (the sink is then empty)
    Loop,     // start again at the end, for ever
    Despawn,  // play once, then despawn the entity
    Remove,   // play once, then remove the player and the sink from the entity
  };
  Mode mode = Mode::Despawn;
  float volume = 1.0f;  // linear
  float speed = 1.0f;
  bool paused = false;
  bool muted = false;

  PlaybackSettings() = default;
  PlaybackSettings(float linear_volume) : volume(linear_volume) {}  // NOLINT: implicit on purpose
  static PlaybackSettings once() { return with_mode(Mode::Once); }
  static PlaybackSettings loop() { return with_mode(Mode::Loop); }
  static PlaybackSettings despawn() { return with_mode(Mode::Despawn); }
  static PlaybackSettings remove() { return with_mode(Mode::Remove); }
  PlaybackSettings with_volume(float v) const {
    PlaybackSettings s = *this;
    s.volume = v;
    return s;
  }
  PlaybackSettings with_speed(float v) const {
    PlaybackSettings s = *this;
    s.speed = v;
    return s;
  }
  PlaybackSettings start_paused() const {
    PlaybackSettings s = *this;
    s.paused = true;
    return s;
  }
  PlaybackSettings start_muted() const {
    PlaybackSettings s = *this;
    s.muted = true;
    return s;
  }

 private:
  static PlaybackSettings with_mode(Mode m) {
    PlaybackSettings s;
    s.mode = m;
    return s;
  }
};

// The game's side of one playing source. All members may be used from any thread.
class Voice {
 public:
  void set_volume(float v) { volume_.store(v, std::memory_order_relaxed); }
  float volume() const { return volume_.load(std::memory_order_relaxed); }
  // The gain of the voice's volume group; the output is volume x group gain.
  void set_group_gain(float g) { group_gain_.store(g, std::memory_order_relaxed); }
  float group_gain() const { return group_gain_.load(std::memory_order_relaxed); }
  void set_speed(float s) { speed_.store(s, std::memory_order_relaxed); }
  float speed() const { return speed_.load(std::memory_order_relaxed); }
  void pause() { paused_.store(true, std::memory_order_relaxed); }
  void play() { paused_.store(false, std::memory_order_relaxed); }
  bool is_paused() const { return paused_.load(std::memory_order_relaxed); }
  void mute() { muted_.store(true, std::memory_order_relaxed); }
  void unmute() { muted_.store(false, std::memory_order_relaxed); }
  bool is_muted() const { return muted_.load(std::memory_order_relaxed); }
  // Asks the mixer to drop the source at its next block.
  void stop() { stopped_.store(true, std::memory_order_relaxed); }
  bool is_stopped() const { return stopped_.load(std::memory_order_relaxed); }
  // True once the source has ended or was stopped and the mixer has let it go.
  bool finished() const { return finished_.load(std::memory_order_acquire); }

 private:
  friend class Mixer;
  std::atomic<float> volume_{1.0f};
  std::atomic<float> group_gain_{1.0f};
  std::atomic<float> speed_{1.0f};
  std::atomic<bool> paused_{false};
  std::atomic<bool> muted_{false};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> finished_{false};
};

class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  std::shared_ptr<Voice> play(std::shared_ptr<AudioSource> source, float volume = 1.0f);
  // With the settings' volume, speed, pause and mute; `Mode::Loop` rewinds the source at its end.
  std::shared_ptr<Voice> play(std::shared_ptr<AudioSource> source, const PlaybackSettings& settings);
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
  struct Playing;
  // Adds `frames` frames of the voice at `gain` to `out` (nothing when the gain is 0, the voice
  // still moving on); fewer when it ends or its converter waits for more.
  std::size_t render(Playing& p, float* out, std::size_t frames, float speed, float gain);
  std::size_t copy_through(Playing& p, float* out, std::size_t frames, float gain);
  std::size_t convert(Playing& p, float* out, std::size_t frames, double ratio);

  mutable std::mutex mutex_;  // held while mixing
  std::vector<std::unique_ptr<Playing>> voices_;
  std::vector<float> scratch_;
  std::function<void(std::span<const float>)> tap_;
  std::atomic<bool> silent_{false};
  mutable std::mutex incoming_mutex_;  // `play` never waits for a mix
  std::vector<std::unique_ptr<Playing>> incoming_;
};

// The app's mixer, shared with the audio device.
struct AudioOutput {
  std::shared_ptr<Mixer> mixer = std::make_shared<Mixer>();
};

// A decoded sound: 16-bit samples, interleaved when there are two channels.
class PcmSoundSource;
struct PcmSound {
  std::shared_ptr<const std::vector<std::int16_t>> samples;
  std::uint32_t sample_rate = kOutputRate;
  std::uint16_t channels = 1;
  std::unique_ptr<AudioSource> source() const;
};

// The source a PcmSound plays through (shares the samples).
class PcmSoundSource final : public AudioSource {
 public:
  explicit PcmSoundSource(const PcmSound& sound) : sound_(sound) {}
  std::uint16_t channels() const override { return sound_.channels == 0 ? 1 : sound_.channels; }
  std::uint32_t sample_rate() const override {
    return sound_.sample_rate == 0 ? kOutputRate : sound_.sample_rate;
  }
  std::size_t read(std::span<float> out) override;
  std::optional<double> duration() const override;
  bool rewind() override {
    position_ = 0;
    return true;
  }

 private:
  PcmSound sound_;
  std::size_t position_ = 0;
};

// An asset type that can be played: it hands out a fresh source, positioned at the start.
template <class A>
concept Playable = requires(const A& a) {
  { a.source() } -> std::convertible_to<std::shared_ptr<AudioSource>>;
};

template <class A>
struct AudioPlayer {
  Handle<A> source;
  PlaybackSettings settings{};
};
using PcmPlayer = AudioPlayer<PcmSound>;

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

// Added by the audio step when the sound starts: the entity's voice. `empty()` is true once
// the sound has played out or was stopped (a looping sound is empty only once stopped).
struct AudioSink {
  std::shared_ptr<Voice> voice;

  bool empty() const { return voice == nullptr || voice->finished(); }
  void set_volume(float v) const {
    if (voice) voice->set_volume(v);
  }
  float volume() const { return voice ? voice->volume() : 0.0f; }
  void set_speed(float s) const {
    if (voice) voice->set_speed(s);
  }
  float speed() const { return voice ? voice->speed() : 1.0f; }
  void pause() const {
    if (voice) voice->pause();
  }
  void play() const {
    if (voice) voice->play();
  }
  bool is_paused() const { return voice && voice->is_paused(); }
  void mute() const {
    if (voice) voice->mute();
  }
  void unmute() const {
    if (voice) voice->unmute();
  }
  bool is_muted() const { return voice && voice->is_muted(); }
  void stop() const {
    if (voice) voice->stop();
  }
};

namespace detail {
// libsamplerate's linear converter for two interleaved channels, computed as the library
// computes it (the same double arithmetic in the same order, so the same samples to the bit),
// without its per-sample calls: the mixer's rate and speed conversion.
class LinearConverter {
 public:
  // As src_reset: the next input's first frame is also the frame before it.
  void reset();
  struct Step {
    std::size_t used = 0;  // input frames taken
    std::size_t made = 0;  // output frames written
  };
  // As src_process on `in_frames` frames at `in` (in[-2] and in[-1] must be readable: given one
  // frame, the library reads the one before it) into at most `out_frames` at `out`, `ratio`
  // output frames per input frame (1/256..256); a ratio that changed since the last call ramps
  // over this call's output.
  Step process(const float* in, std::size_t in_frames, float* out, std::size_t out_frames, double ratio);

 private:
  double last_ratio_ = 0.0;
  double position_ = 0.0;
  bool primed_ = false;
  float last_[2] = {0.0f, 0.0f};
};

// A looping sound whose source could not rewind starts afresh, as its sink left it.
std::shared_ptr<Voice> restart_loop(Mixer& mixer, std::shared_ptr<AudioSource> source, const Voice& old);
}  // namespace detail

// Starts new players of A, keeps group gains, and ends sounds that have played out.
template <Playable A>
void update_audio_players(World& world) {
  auto& output = world.resource<AudioOutput>();
  const auto& groups = world.resource<VolumeGroups>();
  auto& assets = world.resource<Assets<A>>();
  std::vector<std::pair<Entity, AudioSink>> started;
  std::vector<Entity> despawn, strip;
  Query<Entity, const AudioPlayer<A>&, const VolumeGroup*, AudioSink*> players(world);
  players.each([&](Entity e, const AudioPlayer<A>& player, const VolumeGroup* group, AudioSink* sink) {
    float gain = group ? groups.of(group->group) : 1.0f;
    const A* asset = assets.get(player.source);
    if (sink == nullptr) {
      if (asset == nullptr) return;  // not loaded yet
      auto voice = output.mixer->play(std::shared_ptr<AudioSource>(asset->source()), player.settings);
      voice->set_group_gain(gain);
      started.emplace_back(e, AudioSink{std::move(voice)});
      return;
    }
    if (sink->voice && sink->voice->group_gain() != gain) sink->voice->set_group_gain(gain);
    if (!sink->empty()) return;
    switch (player.settings.mode) {
      case PlaybackSettings::Mode::Once:
        break;
      case PlaybackSettings::Mode::Loop:
        if (asset != nullptr && sink->voice && !sink->voice->is_stopped() && !output.mixer->is_silent())
          sink->voice = detail::restart_loop(*output.mixer, std::shared_ptr<AudioSource>(asset->source()),
                                             *sink->voice);
        break;
      case PlaybackSettings::Mode::Despawn:
        despawn.push_back(e);
        break;
      case PlaybackSettings::Mode::Remove:
        strip.push_back(e);
        break;
    }
  });
  for (auto& [e, sink] : started) world.insert(e, std::move(sink));
  for (Entity e : strip) {
    world.remove<AudioPlayer<A>>(e);
    world.remove<AudioSink>(e);
  }
  for (Entity e : despawn) world.despawn(e);
}

template <class A>
App& App::add_audio_source() {
  insert_resource_if_absent(AudioOutput{});
  init_resource<VolumeGroups>();
  init_asset<A>();
  return add_systems(PostUpdate,
                     system(update_audio_players<A>)
                         .named("engine::update_audio_players<" + std::string(detail::type_name<A>()) + ">"));
}

// Registers AudioOutput, VolumeGroups and the PcmSound players.
struct AudioPlugin {
  void build(App& app);
};

}  // namespace engine
