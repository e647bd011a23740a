// The post-match boards of the match just finished, with the end menu drawn after them: the pages
// the boards planner made and what the results feed the drawing each frame.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace kovo_game::boards {

// One entry of a hook-ups page.
struct Item {
  std::string text;  // may hold several lines
  std::uint32_t font = 0;
  std::uint32_t colour = 0;
  std::optional<std::tuple<std::string, std::uint32_t, std::uint32_t>> heading;  // text, font, colour
  float gap = 0.0f;  // between the heading and the text
  bool marked = false;
  friend bool operator==(const Item&, const Item&) = default;
};

// The kinds of board page, in their order.
namespace board {
struct Teams {
  friend bool operator==(const Teams&, const Teams&) = default;
};
struct TopBallers {
  friend bool operator==(const TopBallers&, const TopBallers&) = default;
};
struct Player {
  std::optional<std::uint16_t> player;
  friend bool operator==(const Player&, const Player&) = default;
};
struct EventReward {
  std::array<std::uint32_t, 5> values{};
  std::uint8_t flag = 0;
  friend bool operator==(const EventReward&, const EventReward&) = default;
};
struct Items {
  std::vector<Item> items;
  std::uint8_t style = 0;  // 0 or 1
  friend bool operator==(const Items&, const Items&) = default;
};
struct Milestone {
  std::uint8_t number = 0;
  friend bool operator==(const Milestone&, const Milestone&) = default;
};
struct Nickname {
  std::uint16_t index = 0;
  friend bool operator==(const Nickname&, const Nickname&) = default;
};
struct Lines {
  std::vector<std::string> lines;  // at most eight
  friend bool operator==(const Lines&, const Lines&) = default;
};
}  // namespace board

using Board = std::variant<board::Teams, board::TopBallers, board::Player, board::EventReward, board::Items,
                           board::Milestone, board::Nickname, board::Lines>;

// Engine resource; the default has no boards and no menu rows. `current` reaches the board count
// once the boards are done and the end menu shows.
struct PostGame {
  std::vector<Board> boards;
  std::vector<std::string> menu;  // the end menu's rows, drawn only past the last board
  std::uint64_t current = 0;
  std::uint64_t cursor = 0;
  bool waiting = false;  // an online rematch waits for the other players
  friend bool operator==(const PostGame&, const PostGame&) = default;
};

}  // namespace kovo_game::boards
