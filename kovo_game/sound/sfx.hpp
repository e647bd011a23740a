// The sound effects on the game side: the effects resource, which holds one sound-script engine
// with its banks, its voice bus to the effects mixer (sfx_mixer.hpp) and the counters the match's
// sound rules keep between ticks; and the sound position every rule places its sounds at.
//
// Sound positions. `place` turns a court point into (pan, distance) as the sideline camera sees
// it: pan 0 straight ahead, 16383 a quarter turn left, 32767 behind, 49151 right; distance 0 to
// 1000.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_audio/aems/engine.hpp"
#include "kovo_game/sound/sfx_mixer.hpp"
#include "kovo_game/sound/speech_manager.hpp"

#include <glm/glm.hpp>

namespace kovo_game::sfx {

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

// ---- Sound positions ------------------------------------------------------------------------

// The sound position of `point` as the camera whose global matrix is `camera` sees it.
[[nodiscard]] std::pair<std::int32_t, std::int32_t> place(const glm::mat4& camera,
                                                          std::array<float, 3> point);

}  // namespace kovo_game::sfx
