// The match's and the front end's sound effects: the sound-script engine on the game side, its
// voice bus to our own 48 kHz effects mixer on the audio thread, and the systems that turn what a
// match does into sound events.
//
// Threads. The game side (the script engine through `Link`, and `Effects::run`'s refresh) and the
// audio thread (`SfxSource`) share only a `LockedBus`: commands go one way, voice times and
// ended voices the other. Decoded clips and stream files are shared read-only.
//
// Sound positions. `place` turns a court point into (pan, distance) as the sideline camera sees
// it: pan 0 straight ahead, 16383 a quarter turn left, 32767 behind, 49151 right; distance 0 to
// 1000.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/app.hpp"
#include "engine/audio.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/iso.hpp"
#include "kovo_assets/timeline.hpp"
#include "kovo_audio/aems/engine.hpp"
#include "kovo_audio/bank.hpp"
#include "kovo_audio/schl.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_render/crowd.hpp"
#include "kovo_sim/event.hpp"

#include <glm/glm.hpp>

namespace kovo_sim {
class World;
}
namespace kovo_game::game {
struct Replay;
}

namespace kovo_game::sfx {

using kovo_audio::aems::VoiceParams;
using kovo_audio::aems::VoiceStatus;

// ---- The voice bus and the mixer ------------------------------------------------------------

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

// ---- The effects resource -------------------------------------------------------------------

// One bank to load: its file and, optionally, its stream file.
struct BankFiles {
  std::string bank;
  std::optional<std::string> stream;
};

// The volume bases of the match's seven global parameters and of the front end's two.
inline constexpr std::array<std::int32_t, 7> kMatchBases = {54, 40, 88, 90, 87, 86, 60};
inline constexpr std::array<std::int32_t, 2> kMenuBases = {0, 69};

// (min(step, 10) / 10)^2 x 32767, truncated.
[[nodiscard]] std::int32_t step_gain(std::uint8_t step);

// One sound-script engine with its banks, bus and the counters the match systems keep between
// ticks. Exists while a match plays (`Effects`) and, for the front end, for the whole run
// (`MenuSfx`).
struct Effects {
  std::optional<std::pair<std::size_t, std::uint32_t>> cue;  // staged move: script index, last frame
  kovo_audio::aems::Engine engine;
  std::vector<std::optional<BankAudio>> banks;  // by engine slot
  std::vector<std::int32_t> builds;             // per match player: 0 light, 1 heavy, 2 side flag
  std::vector<std::optional<std::uint16_t>> voices;
  std::vector<std::uint8_t> signatures;
  SharedBus bus = std::make_shared<LockedBus>();
  VoiceTable voice_table;
  std::map<std::int32_t, std::uint32_t> loops;  // event -> token of the fire that started it
  std::vector<std::int32_t> bases;
  double backlog = 0.0;  // ms not yet stepped, at most 100
  double elapsed = 0.0;  // ms given to run
  std::uint32_t next_voice = 0;
  std::int32_t violations = 0;
  float last_ball_speed = 0.0f;
  std::int32_t last_second = 2147483647;
  std::uint32_t dice = 1;
  std::int32_t takeoffs = 0;
  std::int32_t reaches = 0;
  bool replay_loop = false;
  bool crowd_started = false;
  bool fresh = false;
  bool first_pass = false;
  bool in_flight = false;
  std::uint8_t effects_step = 10;
  bool warned_sends = false;
  // Called with every argument list fired through `fire` (tests, the events log).
  std::function<void(std::span<const std::int32_t>)> tap;

  explicit Effects(kovo_audio::aems::Engine e) : engine(std::move(e)) {}

  // Reads and parses the event map, then each bank (as a program and as a bank; a failing file
  // is logged "<path>: <error>" and skipped, so the later banks take the next slots) with its
  // optional stream file (a failing stream is logged and the bank kept without it). None, after
  // the warning, when the event map cannot be used. The returned handle shares the bus.
  [[nodiscard]] static std::optional<std::pair<Effects, SharedBus>> with_banks(
      kovo_assets::iso::Iso& iso, const std::string& event_map, std::span<const BankFiles> banks,
      std::uint32_t seed, std::uint8_t effects_step, std::uint8_t speech_step,
      std::span<const std::int32_t> bases);

  // Refreshes the voice table, then steps the engine once per whole 10 ms of backlog (the backlog
  // never holds more than 100 ms, so one call runs at most ten steps).
  void run(double ms);
  // (Re)starts the looping event args[0]: a running loop of it is steered off first.
  void start_loop(std::span<const std::int32_t> args);
  // Steers a running loop of `event` off and forgets it; nothing when it is not looping.
  void stop_loop(std::int32_t event);
  // Global i = bases[i] x gain / 100, the gain of the speech step for global 2 and of the
  // effects step for the others.
  void set_volumes(std::uint8_t effects, std::uint8_t speech);
  // Fires args into the engine through this resource's mixer link.
  std::pair<bool, std::uint32_t> fire(std::span<const std::int32_t> args);
  std::pair<bool, std::uint32_t> fire(std::initializer_list<std::int32_t> args) {
    return fire(std::span<const std::int32_t>(args.begin(), args.size()));
  }
  // Lets player `player` speak with the request masks: his request goes on the players' channel
  // of `speech`, and he becomes the player target. Without a speech manager nobody speaks, nor
  // while a staged special move is being sounded or speech is closed or held.
  void say_masks(audio::SpeechManager* speech, std::size_t player, std::array<std::uint32_t, 2> masks,
                 std::uint32_t third, std::int32_t pan, std::int32_t distance);

  [[nodiscard]] Link link() { return Link(banks, *bus, voice_table, next_voice); }

 private:
  void warn_dropped_sends();
};

// The front end's effects engine, with a handle on its bus for each screen's bus player.
struct MenuSfx {
  Effects effects;
  SharedBus bus;
};

// ---- Match sounds ---------------------------------------------------------------------------

// The sound position of `point` as the camera whose global matrix is `camera` sees it.
[[nodiscard]] std::pair<std::int32_t, std::int32_t> place(const glm::mat4& camera,
                                                          std::array<float, 3> point);
// The third player of `team` in the world's player order; player 0 when it has no third.
[[nodiscard]] std::size_t third(const kovo_sim::World& world, std::size_t team);
// Player p's teammate as the players' lines choose him (see the source).
[[nodiscard]] std::size_t teammate(const kovo_sim::World& world, std::size_t p);

// The pre-match intro as the sounds see it.
struct IntroView {
  bool playing = false;     // an intro part is playing
  std::uint32_t phase = 0;  // 2 while it plays its slowed stretch
};

// What `fire_events` reads of one fixed step.
struct MatchView {
  const kovo_sim::World& world;
  std::span<const kovo_sim::Event> events;
  bool replaying = false;       // the step was played by the replay tape
  bool replay_playing = false;  // an instant replay is playing
  std::uint32_t replay_mode = 0;
  // The staged timelines by script index (setup::GameClips); none: no staged sounds.
  const std::vector<kovo_assets::timeline::Timeline>* staged = nullptr;
  std::optional<IntroView> intro;
  const glm::mat4& camera;
  audio::SpeechManager* speech = nullptr;  // none: nobody speaks
};

// Turns one step of the match into sound events: the crowd switch, the staged move's sound
// commands, the replay loop, the step's events, the shot-clock calls and ball bounces.
void fire_events(Effects& fx, const MatchView& view);
// The fixed-step system that runs `fire_events`: the match's sound cues run before it and the
// commentary service after it.
inline constexpr engine::SystemSet MatchEvents{"sfx::MatchEvents"};

// ---- Floor contacts -------------------------------------------------------------------------

struct Contact {
  bool present = false;
  float height = 0.0f;
  friend bool operator==(const Contact&, const Contact&) = default;
};
// The contact bone heights of the tick in `tick`.
struct FloorContacts {
  bool valid = false;
  std::uint64_t tick = 0;
  std::vector<Contact> contacts;  // one per world player
};
// The bone whose height tells a floor contact: position 10 of a player model's rig (a rig of fewer
// bones has none).
inline constexpr std::size_t kContactBone = 10;
// One player model: its world player index and its contact bone's height, when it has one.
struct ModelBone {
  std::size_t player = 0;
  std::optional<float> height;
};
struct ContactView {
  const kovo_sim::World& world;
  bool active = true;                 // no replay, no replay-tape step, no pause, no intro, no staged move
  const glm::mat4* camera = nullptr;  // none unless exactly one sideline camera exists
  std::span<const ModelBone> models;  // in the engine's query order
  std::vector<kovo_render::crowd::Reaction>* crowd = nullptr;  // none without the crowd's reactions
};
// Once per frame: a contact bone that comes down to 1.5 ft or below from above it plays a landing
// sound by the drop, event 41 and the player's exertion sound, and asks the crowd to react.
void floor_contacts(Effects& fx, FloorContacts& state, const ContactView& view);

// The crowd's reaction to a contact: by how near the leading side is to the target.
[[nodiscard]] float contact_intensity(const kovo_sim::World& world);

// ---- The plugin -----------------------------------------------------------------------------

// The files of a court's own sounds: its court bank and its crowd bank with the crowd's stream.
struct CourtSounds {
  std::string bank;
  std::string crowd;
  std::string crowd_stream;
};
// By the court's position in the disc's court table; none (not found, or a lesson) gives the
// default court's. The positions whose files are not known play the default court's, with one
// information line.
[[nodiscard]] CourtSounds court_sounds(std::optional<std::size_t> position);
// The banks of a match, in slot order: the six shared banks, the court's, the crowd's with its
// stream, and the players' speech bank with its stream.
[[nodiscard]] std::vector<BankFiles> match_banks(const CourtSounds& court);

// Per match player, from his disc record: the build class (2 side flag, 1 for 201 lb or more,
// else 0), the speech voice and the signature bits of the special players.
struct PlayerSounds {
  std::vector<std::int32_t> builds;
  std::vector<std::optional<std::uint16_t>> voices;
  std::vector<std::uint8_t> signatures;
};
[[nodiscard]] PlayerSounds player_sounds(const std::vector<kovo_assets::db::Player>& table,
                                         const std::array<std::array<std::size_t, 3>, 2>& players);

// The bus asset, the front end's engine (loaded at start-up, stepped in Menu and Returning), the
// match's engine from entering Playing to leaving it, the match's events, floor contacts and
// script steps.
struct SfxPlugin {
  void build(engine::App& app);
};

}  // namespace kovo_game::sfx
