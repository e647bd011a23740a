// The AI state inside the world: the coaches, one brain per player and the game memory. The AI
// runtime and the team tactics fill in this record; until they do it holds only the coaches'
// lesson slots, and a new world starts with them clear.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kovo_sim/fields.hpp"
#include "kovo_sim/snapshot/codec.hpp"

namespace kovo_sim::ai {

// One team's coach.
struct Coach {
  // Per slot of the team (its players in player order): the slot is computer-played in a lesson.
  std::array<bool, 3> computer_slots{};
  // Man-to-man matchups per slot of the defending team: the attacker each defender guards (a
  // player index), -1 for none.
  std::array<std::int32_t, 3> men{-1, -1, -1};
  bool operator==(const Coach&) const = default;
};

// The AI's spot run: a receiver steered to a spot while a pass to him is wound up or flies.
struct SpotRun {
  struct Steer {
    std::size_t player = 0;
    std::int32_t direction = 0;  // 0..1023
    std::int32_t magnitude = 0;  // 0..64
    bool operator==(const Steer& o) const { return fields::equal(*this, o); }

    template <class V>
    static void fields(V& v) {
      using namespace snapshot::code;
      using fields::field;
      v(field("player", &SpotRun::Steer::player), Uv{});
      v(field("direction", &SpotRun::Steer::direction), Zz{});
      v(field("magnitude", &SpotRun::Steer::magnitude), Zz{});
    }
  };
  std::uint8_t count = 0;
  std::array<float, 2> spot{};
  std::optional<std::size_t> receiver;
  std::optional<Steer> steer;
  bool operator==(const SpotRun& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace snapshot::code;
    using fields::field;
    v(field("count", &SpotRun::count), Byte{});
    v(field("spot", &SpotRun::spot), F32{});
    v(field("receiver", &SpotRun::receiver), OptIndexZz{"bad spot run receiver"});
    v(field("steer", &SpotRun::steer), Opt<Rec>{"bad spot run steer flag {}"});
  }
};

struct State {
  std::array<Coach, 2> coaches{};
  // The act kind at the front of a player's brain; 0 for every player until the brains are built.
  [[nodiscard]] std::uint8_t front_kind(std::size_t) const { return 0; }
  // The stick magnitude of a player's virtual pad, none for a player without a brain; none for
  // every player until the brains are built.
  [[nodiscard]] std::optional<std::uint32_t> pad_magnitude(std::size_t) const { return std::nullopt; }
  // The target player of an aimed press on a player's virtual pad (-1 none), none for a player
  // without a brain; none for every player until the brains are built.
  [[nodiscard]] std::optional<std::int32_t> pad_aim_at(std::size_t) const { return std::nullopt; }
  // Where a player, as a receiver standing at `at`, wants the ball with his team attacking the
  // hoop at `hoop`; none for a player without a brain or whose front act names no point, and for
  // every player until the brains are built.
  [[nodiscard]] std::optional<std::array<float, 2>> front_pass_target(std::size_t, std::array<float, 2>,
                                                                      std::array<float, 2>) const {
    return std::nullopt;
  }
  // The matchup entry of the player in slot `slot` (his place among his team-mates, at most 2) of
  // team `team`: the attacker he guards, negative for none. A team past 1 or a slot past 2 has none.
  [[nodiscard]] std::int32_t man(std::size_t team, std::size_t slot) const {
    return team < coaches.size() && slot < 3 ? coaches[team].men[slot] : -1;
  }
  bool operator==(const State&) const = default;
};

}  // namespace kovo_sim::ai
