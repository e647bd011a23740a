/*
 * Builds the sound-effect state from disc files, drives its script engine in 10 ms steps and turns
 * world points into sound positions. Ticks, direct fires and loop stops reach the mixer through a
 * short-lived Link, which queues voice commands on the shared bus and records voices in
 * voice_table. Voice progress comes back over the same bus and is folded into that table before
 * the ticks. Link locks the bus mutex itself, so the engine is never called here with it held.
 */
#include "kovo_game/sound/sfx.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.hpp"
#include "engine/app/log.hpp"
#include "kovo_audio/aems/event_map.hpp"
#include "kovo_audio/aems/program.hpp"
#include "kovo_audio/speech/requests.hpp"

namespace kovo_game::sfx {

// ---- The effects resource ----------------------------------------------------------------------

std::int32_t step_gain(std::uint8_t step) {
  // Steps above 10 count as 10. Step 5 gives 0.25 x 32767, cut to 8191.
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
    // Link::start finds a bank's audio by engine slot, so the index must be the slot that load
    // returned. This is also why both parses are checked before the program is loaded.
    if (fx.banks.size() < slot + 1) fx.banks.resize(slot + 1);
    fx.banks[slot] = BankAudio{std::move(*bank), {}, std::move(stream)};
  }
  // The low bit keeps the dice nonzero for every seed, 0 included.
  fx.dice = seed | 1;
  // The bases go in first because set_volumes loops over them.
  fx.bases.assign(bases.begin(), bases.end());
  fx.effects_step = effects_step;
  fx.set_volumes(effects_step, speech_step);
  // Copied before fx is moved, since the move leaves fx.bus empty.
  SharedBus handle = fx.bus;
  return std::pair{std::move(fx), std::move(handle)};
}

void Effects::run(double ms) {
  elapsed += ms;
  backlog = kovo_base::min_number(backlog + ms, 100.0);
  {
    // The lock ends with this block because the Link used by the ticks takes the same mutex.
    std::lock_guard lock(bus->mutex);
    refresh(bus->bus, voice_table);
  }
  // With 4 ms left over, a 33 ms call runs three steps and keeps 7 ms.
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
  // The token is copied out because erase invalidates the iterator.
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
  // Stopping first keeps the old token from being overwritten, after which that loop could no
  // longer be steered off.
  stop_loop(event);
  const auto [started, token] = fire(args);
  if (started) loops[event] = token;
}

void Effects::set_volumes(std::uint8_t effects, std::uint8_t speech) {
  effects_step = effects;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    // Step 5 with base 88 gives 88 x 8191 / 100 = 7208. With fewer than three bases the speech
    // step has no effect.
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
  // Set only once all checks have passed, so a refused request leaves the previous target in
  // place.
  speech->player_target =
      audio::PlayerTarget{player, static_cast<std::uint32_t>(pan), static_cast<std::uint32_t>(distance)};
  kovo_audio::speech::PlayerRequest request;
  request.masks = masks;
  request.third_mask = third;
  request.voice = voice;
  speech->middleware.post(event, kovo_audio::speech::kPlayerChannel, speech->clock, request.packet());
}

void Effects::warn_dropped_sends() {
  // Warns once per Effects, however many sends are dropped later.
  if (warned_sends || engine.dropped_sends() == 0) return;
  warned_sends = true;
  engine::log::warn("sfx", "sound-script sends beyond {} waiting were dropped",
                    kovo_audio::aems::kMaxQueuedSends);
}

// ---- Sound positions ---------------------------------------------------------------------------

std::pair<std::int32_t, std::int32_t> place(const glm::mat4& camera, std::array<float, 3> point) {
  const glm::vec3 offset = glm::vec3(point[0], point[1], point[2]) - glm::vec3(camera[3]);
  const glm::vec3 local = glm::inverse(glm::mat3(camera)) * offset;
  // The camera looks down its negative z axis, so t is positive ahead. Depth counts a quarter as
  // much as sideways offset, and height is ignored.
  const float t = local.z * -0.25f;
  const float u = local.x;
  std::int32_t angle = 0;
  if (std::fabs(t) < 0.000001f) {
    angle = std::signbit(local.x) ? 90 : -90;
  } else {
    angle = kovo_base::sat_cast<std::int32_t>(std::atan(-u / t) * 57.29578f);
  }
  // The arctangent covers only -90 to 90 degrees, so points behind gain half a turn and those
  // ahead on the right a full one. For t = 1, u = 4, -75 becomes 285 and the pan 51881.
  if (t < 0.0f) {
    angle += 180;
  } else if (u > 0.0f) {
    angle += 360;
  }
  // An angle of 360 wraps to pan 0.
  std::int32_t pan = (angle * 65535 / 360) % 65535;
  if (pan < 0) pan = 0;
  const std::int32_t d = kovo_base::sat_cast<std::int32_t>(t * t + u * u);
  // This is the squared distance times four, widened to 64 bits so that a saturated d cannot
  // overflow. It reaches the 1000 cap at d = 250.
  const std::int64_t d4 =
      std::clamp<std::int64_t>(std::int64_t{d} * 4, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max());
  return {pan, static_cast<std::int32_t>(std::clamp<std::int64_t>(d4, 0, 1000))};
}

}  // namespace kovo_game::sfx
