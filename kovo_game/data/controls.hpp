// Who plays with what: the device that drives a person, the set-up's people list and `Control`,
// the local and remote seats of a match, which match/controls reads and hands to the world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "engine/ecs/query.hpp"
#include "engine/platform/input.hpp"
#include "kovo_sim/core/input.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_game::controls {

// The device that drives a person: the keyboard, or one connected pad.
struct Device {
  enum class Kind : std::uint8_t { Keyboard, Pad };
  Kind kind = Kind::Keyboard;
  engine::Entity pad;  // Pad only

  static Device keyboard() { return {}; }
  static Device of_pad(engine::Entity pad) { return {Kind::Pad, pad}; }
  [[nodiscard]] bool is_pad() const { return kind == Kind::Pad; }
  friend bool operator==(const Device&, const Device&) = default;
};

// One entry of the set-up's people list.
struct Person {
  Device device;
  std::size_t side = 0;  // 0 home, 1 away
  friend bool operator==(const Person&, const Person&) = default;
};

struct Seat {
  std::optional<Device> device;  // none: the keyboard and every pad
  std::size_t person = 0;        // position in the people list
  std::size_t side = 0;
  std::size_t player = 0;        // the World player this person steers
  kovo_sim::input::Input input;  // built by the last read
  std::uint16_t held = 0;        // buttons after the layout remap
  std::uint16_t pressed = 0;     // in held now, not at the previous read
  std::uint16_t released = 0;    // in held at the previous read, not now
};

// A seat played by another netplay peer.
struct Remote {
  std::size_t person = 0;
  std::size_t side = 0;
  std::size_t player = 0;
};

struct PersonView {
  std::size_t person = 0;
  std::size_t side = 0;
  std::size_t player = 0;
  friend auto operator<=>(const PersonView&, const PersonView&) = default;
};

// The computer's record: every word 0 but the buttons' computer bit.
inline constexpr kovo_sim::input::Input kComputer{0, 0, kovo_sim::input::button::kComputer, 0, 0};

struct Control {
  std::vector<Seat> seats;
  std::vector<Remote> remotes;
  bool demo = false;  // every World player is the computer's

  // The seats of a new match: at most the first four people (none: one person with every device
  // on side 0), each steering the next free player of his side; a person with no free player
  // gets no seat but keeps his number.
  [[nodiscard]] static Control make(std::span<const Person> people, bool demo, const kovo_sim::World& world);
  // Who steers whom, seats and remotes sorted by person, side, player; nothing in a demo.
  [[nodiscard]] std::vector<PersonView> people() const;
};

using Pads = engine::Query<engine::Entity, const engine::Gamepad&>;

}  // namespace kovo_game::controls

template <>
struct std::hash<kovo_game::controls::Device> {
  std::size_t operator()(const kovo_game::controls::Device& d) const noexcept {
    if (!d.is_pad()) return 0x9E3779B97F4A7C15ull;
    return (std::size_t{d.pad.index} << 32 | d.pad.generation) * 0x9E3779B97F4A7C15ull + 1;
  }
};
