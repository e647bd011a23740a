// The AI state inside the world: the game memory, the coaches and one Brain per player, with its
// blob (the AI state's bytes inside the world snapshot) and its check against the world.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/coach.hpp"
#include "kovo_sim/ai/game.hpp"
#include "kovo_sim/ai/words.hpp"
#include "kovo_sim/core/fields.hpp"
#include "kovo_sim/snapshot/codec.hpp"

namespace kovo_sim::ai {

// The AI's spot run: a receiver steered to a spot while a pass to him is wound up or flies.
struct SpotRun {
  struct Steer {
    std::size_t player = 0;
    std::int32_t direction = 0;  // 0..1023
    std::int32_t magnitude = 0;  // 0..64
    bool operator==(const Steer& o) const { return fields::equal(*this, o); }

    template <class V>
    static void fields(V& v) {
      using namespace field_kinds;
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
    using namespace field_kinds;
    using fields::field;
    v(field("count", &SpotRun::count), Byte{});
    v(field("spot", &SpotRun::spot), F32{});
    v(field("receiver", &SpotRun::receiver), OptIndexZz{"bad spot run receiver"});
    v(field("steer", &SpotRun::steer), Opt<Rec>{"bad spot run steer flag {}"});
  }
};

// The whole AI state of a match: the game memory, the two coaches and one Brain per player (or none).
struct State {
  Game game;
  std::array<team::Coach, 2> coaches{};
  std::vector<Brain> brains;

  // The AI blob: the words of the game memory, both coaches, the Brain count and the Brains as
  // zig-zag LEB128 varints; no bytes at all for a state equal to the default.
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  // The same bytes as a snapshot blob (uv byte count, then the bytes), written straight into `w`.
  void encode_blob(snapshot::Writer& w) const;
  // The state of a blob (the default for none), or the first failure's message.
  [[nodiscard]] static words::Result<State> decode(std::span<const std::uint8_t> bytes);
  // Consistency with a world of `players` players: "invalid world field: AI {part}".
  [[nodiscard]] words::Result<void> validate(std::size_t players) const;
  // Appends the words of a state that is not the default (encode's words before the byte layer) to
  // a Words list or the snapshot blob's writer.
  template <class Out>
  void put(Out& out) const;

  // The front kind code of a player's Brain, 0 without one.
  [[nodiscard]] std::int32_t front_kind(std::size_t player) const {
    return player < brains.size() ? brains[player].front_kind() : 0;
  }
  // Player i's virtual pad; none for a player without a Brain.
  [[nodiscard]] const pad::Pad* pad_of(std::size_t player) const {
    return player < brains.size() ? &brains[player].pad : nullptr;
  }
  // The stick magnitude of a player's virtual pad, none for a player without a Brain.
  [[nodiscard]] std::optional<std::uint32_t> pad_magnitude(std::size_t player) const {
    if (const pad::Pad* p = pad_of(player)) return static_cast<std::uint32_t>(p->magnitude);
    return std::nullopt;
  }
  // The target player of an aimed press on a player's virtual pad (-1 none), none for a player
  // without a Brain.
  [[nodiscard]] std::optional<std::int32_t> pad_aim_at(std::size_t player) const {
    if (const pad::Pad* p = pad_of(player)) return p->aim_at;
    return std::nullopt;
  }
  // Where a player, as a receiver standing at `at`, wants the ball with his team attacking the
  // hoop at `hoop`; none for a player without a Brain or whose front act names no point.
  [[nodiscard]] std::optional<std::array<float, 2>> front_pass_target(std::size_t player,
                                                                      std::array<float, 2> at,
                                                                      std::array<float, 2> hoop) const;
  // The defending coach's matchups of team `team`: per defender slot the attacker he guards, -1 for
  // none.
  [[nodiscard]] const std::array<std::int32_t, 3>& men(std::size_t team) const {
    return coaches[team == 0 ? 0 : 1].defence.men;
  }
  // The matchup entry of the player in slot `slot` (his place among his team-mates, at most 2) of
  // team `team`: the attacker he guards, negative for none. A team past 1 or a slot past 2 has none.
  [[nodiscard]] std::int32_t man(std::size_t team, std::size_t slot) const {
    return team < coaches.size() && slot < 3 ? coaches[team].defence.men[slot] : -1;
  }
  bool operator==(const State&) const = default;
};

}  // namespace kovo_sim::ai
