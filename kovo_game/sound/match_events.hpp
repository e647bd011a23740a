// The match's events as sound events: each fixed step turns what the match did into argument
// lists fired into the match's effects engine (the events of sound_ids.hpp), lets the players
// speak and holds or lets go the commentary around replays and special moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/ecs/schedule.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/sound/sfx.hpp"
#include "kovo_game/sound/speech_manager.hpp"
#include "kovo_sim/events/event.hpp"

#include <glm/glm.hpp>

namespace kovo_sim {
class World;
}

namespace kovo_game::sfx {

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
// The fixed-step system that runs `fire_events`: the commentary cues run before it and the
// commentary service after it.
inline constexpr engine::SystemSet MatchEvents{"sfx::MatchEvents"};

}  // namespace kovo_game::sfx
