// What the match being played counts for in the story: a career event, a league game or a lesson.
// None for an ordinary match, at start and once a demo starts.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace kovo_game::story {

struct CareerEvent {
  std::uint8_t event = 0;  // 0..16
  friend bool operator==(const CareerEvent&, const CareerEvent&) = default;
};
struct LeagueGame {
  std::uint8_t region = 0;  // 0..4
  std::uint8_t game = 0;    // the region's boss game after its last
  friend bool operator==(const LeagueGame&, const LeagueGame&) = default;
};
struct Lesson {
  std::uint8_t lesson = 0;  // 0..25
  friend bool operator==(const Lesson&, const Lesson&) = default;
};

// The client's resource. The context's index is its kind: 0 career event, 1 league game, 2 lesson.
struct Running {
  std::optional<std::variant<CareerEvent, LeagueGame, Lesson>> context;
  [[nodiscard]] bool lesson() const { return context && std::holds_alternative<Lesson>(*context); }
  // The context when it is of that kind; null otherwise.
  [[nodiscard]] const CareerEvent* event() const {
    return context ? std::get_if<CareerEvent>(&*context) : nullptr;
  }
  [[nodiscard]] const LeagueGame* league() const {
    return context ? std::get_if<LeagueGame>(&*context) : nullptr;
  }
  friend bool operator==(const Running&, const Running&) = default;
};

}  // namespace kovo_game::story
