// The post-match boards of the match just finished, with the end menu drawn after them: the pages
// the boards planner made and what the results feed the drawing each frame; what a finished match
// hands to the planner; and one player's line of counters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "kovo_sim/career/story.hpp"

namespace kovo_game::boards {

// What a finished match hands to the boards planner.
struct Report {
  std::optional<std::uint16_t> own_player;  // first of the story's team list; none when it is empty
  std::optional<std::uint16_t> nickname;    // the career player's nickname, when the story gave one
  std::uint8_t mode = 0;                    // 0 ordinary match, 1 league game, 2 career event, 3 lesson
  // The city event (0..16) of a career event; a league game keeps its region here and a lesson
  // its number, for the results' own use.
  std::uint32_t event = 0;
  std::vector<kovo_sim::career::story::Notice> notices;  // in the order they arose
  std::vector<std::string> lines;                        // shown on boards of their own
  std::int8_t reputation_change = 0;                     // +1 rose, -1 fell, 0 as before
  friend bool operator==(const Report&, const Report&) = default;
};

// One player's line of counters on the boards, in this order; taken from the match statistics by
// the player's index in the world (a column too short for the index reads 0).
struct Line6 {
  std::uint32_t points = 0;
  std::uint32_t dunks = 0;
  std::uint32_t blocks = 0;
  std::uint32_t steals = 0;
  std::uint32_t rebounds = 0;
  std::uint32_t trick_points = 0;
  friend bool operator==(const Line6&, const Line6&) = default;
};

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
