// The sound effects' own mixer: the voice bus between the game side and the audio thread, the
// sound-script engine's mixer link on the game side and the 48 kHz effects mixer on the audio
// thread.
//
// Threads. The game side (the script engine through `Link`, and the effects resource's refresh)
// and the audio thread (`SfxSource`) share only a `LockedBus`: commands go one way, voice times
// and ended voices the other. Decoded clips and stream files are shared read-only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "engine/platform/audio.hpp"
#include "kovo_audio/aems/engine.hpp"
#include "kovo_audio/sound/bank.hpp"
#include "kovo_audio/sound/schl.hpp"

namespace kovo_game::sfx {

using kovo_audio::aems::VoiceParams;
using kovo_audio::aems::VoiceStatus;

// A bank sound decoded for mixing: samples scaled to -1..1, interleaved.
struct DecodedClip {
  std::shared_ptr<const std::vector<float>> samples;
  std::size_t channels = 1;
  std::uint32_t rate = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;  // start, end frame
};

// One engine slot's sound data: its bank, the sounds decoded so far and its stream file.
struct BankAudio {
  kovo_audio::bank::Bank bank;
  std::map<std::uint16_t, DecodedClip> clips;
  std::shared_ptr<const std::vector<std::uint8_t>> stream;  // the slot's .AST file, if any
};

struct ClipSrc {
  std::shared_ptr<const std::vector<float>> samples;
  std::size_t total = 0;  // samples, all channels
  std::size_t channels = 1;
  std::uint32_t rate = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> loop;
};
struct StreamSrc {
  kovo_audio::schl::Reader reader;
  std::size_t channels = 1;
};
using Src = std::variant<ClipSrc, StreamSrc>;

namespace cmd {
struct Start {
  Src src;
  std::uint32_t id = 0;
  std::uint32_t rate = 0;
  VoiceParams params{};
};
struct Update {
  std::uint32_t id = 0;
  VoiceParams params{};
};
struct Stop {
  std::uint32_t id = 0;
};
struct StopAll {};
}  // namespace cmd
using Cmd = std::variant<cmd::Start, cmd::Update, cmd::Stop, cmd::StopAll>;

// What the game side and the audio thread exchange; always under `LockedBus::mutex`.
struct Bus {
  std::vector<Cmd> cmds;                                        // game -> audio, emptied by the source
  std::vector<std::pair<std::uint32_t, std::uint32_t>> status;  // (voice, elapsed ms), every block
  std::vector<std::uint32_t> ended;                             // voices that finished
};
struct LockedBus {
  std::mutex mutex;
  Bus bus;
};
using SharedBus = std::shared_ptr<LockedBus>;

// The game side's view of the voices: voice id -> (elapsed, remaining ms).
using VoiceTable = std::map<std::uint32_t, VoiceStatus>;

// The script engine's mixer on the game side: decodes bank sounds on demand, opens streams and
// posts voice commands. Voice ids count up from 1 and skip 0 when they wrap.
class Link final : public kovo_audio::aems::Mixer {
 public:
  Link(std::vector<std::optional<BankAudio>>& banks, LockedBus& bus, VoiceTable& table, std::uint32_t& next)
      : banks_(banks), bus_(bus), table_(table), next_(next) {}
  kovo_audio::aems::Started start(std::size_t slot, std::uint64_t sound, const VoiceParams& params) override;
  void update(std::uint32_t voice, const VoiceParams& params) override;
  void stop(std::uint32_t voice) override;
  std::optional<VoiceStatus> status(std::uint32_t voice) override;

 private:
  std::vector<std::optional<BankAudio>>& banks_;
  LockedBus& bus_;
  VoiceTable& table_;
  std::uint32_t& next_;
};

// The owner's refresh of the voice table from the bus (once per frame, before the engine steps):
// ended voices leave the table, the others take the elapsed time the mixer reports.
void refresh(Bus& bus, VoiceTable& table);

// The effects mixer on the audio thread: 48000 Hz stereo, endless, mixed in blocks of 256 frames.
// Each voice plays at its own pitch with linear interpolation between frames (the pitch stepping
// is part of the sound), at its volume and with an equal-power pan; the block is clamped to
// -1..1 and folded to mono while `audio::MONO` is set (read once per block).
class SfxSource final : public engine::AudioSource {
 public:
  static constexpr std::size_t kBlockFrames = 256;
  // Stream frames decoded at a time for a voice.
  static constexpr std::size_t kAheadFrames = 64;

  explicit SfxSource(SharedBus bus);
  std::uint16_t channels() const override { return 2; }
  std::uint32_t sample_rate() const override { return 48000; }
  std::size_t read(std::span<float> out) override;
  // Mixes the next block (exposed for benchmarks).
  void refill();
  [[nodiscard]] std::size_t voice_count() const { return voices_.size(); }

 private:
  struct Voice {
    Src src;
    std::uint32_t id = 0;
    std::uint32_t rate = 1;
    float pitch = 1.0f;
    double step = 0.0;
    double pos = 0.0;
    float gain_l = 0.0f;
    float gain_r = 0.0f;
    std::uint64_t frames = 0;
    bool finished = false;
    // A stream's frames, left and right: the previous frame at `ahead_at`, the current one after
    // it and the frames read ahead of them up to `ahead_count`. A read-ahead moves the previous
    // and the current frame to the front and reads behind them, so a frame and the next one always
    // lie side by side. Both start silent.
    std::array<float, 2 * (2 + kAheadFrames)> ahead{};
    std::uint16_t ahead_at = 0;
    std::uint16_t ahead_count = 2;
  };
  static void set_params(Voice& v, const VoiceParams& p);
  // Refills the voice's read-ahead from its stream; false when the stream has no more frames.
  bool read_ahead(Voice& v, StreamSrc& s);
  bool stream_frame(Voice& v, StreamSrc& s);
  // Add up to `count` frames of the voice into `out` (stereo pairs), each frame counted as
  // played; they stop early, marking the voice finished, at the frame where it ends.
  static void mix_clip(Voice& v, const ClipSrc& clip, float* out, std::size_t count);
  void mix_stream(Voice& v, StreamSrc& stream, float* out, std::size_t count);
  void apply(Cmd& c);
  void refill_or_silence() noexcept;

  SharedBus bus_;
  std::vector<Voice> voices_;
  std::vector<Cmd> taken_;
  std::vector<std::uint32_t> done_;
  std::vector<std::int16_t> samples_;  // one read-ahead's stream samples, all channels
  std::array<float, 2 * kBlockFrames> block_{};
  std::size_t cursor_ = 2 * kBlockFrames;
};

// The bus as a playable engine asset: each player gets a new `SfxSource` over the same bus.
struct SfxBus {
  SharedBus bus;
  [[nodiscard]] std::unique_ptr<engine::AudioSource> source() const {
    return std::make_unique<SfxSource>(bus);
  }
};

}  // namespace kovo_game::sfx
