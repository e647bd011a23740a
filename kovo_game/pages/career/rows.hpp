// The plain-text rows and lines of the career pages: the city event rows and their help line, the
// intro titles, the event-unlocked notice, the crew and team-update rows, a tournament's bracket
// list, the completion screens and the League Challenge region and match lists.
//
// All of them are questions over the story and the disc tables. Every number is plain decimal.
// Disc lines come through a lookup; a line that is missing, empty or exactly "n/a" counts as
// absent and its English text stands in. An id taken from the story or a list that lies past its
// table never reads past it: a player shows an empty name, a team "Team {n}", a court its index.
// An event above 16 handed to these functions is our bug (kovo_base::Panic).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_sim/career/bracket.hpp"

namespace kovo_game::rewards {
enum class CardKind : std::uint8_t;
}

namespace kovo_game::story {

// --- Word lists ---

// The short title of an event's kind: "Pick Up", "Tournament" ("Kovo Championship" for event 9),
// "Kovo Challenge" ("Legendary Challenge" for event 10).
[[nodiscard]] std::string_view event_title(std::size_t event);
// "Pick Up Game", "Tournament", "Kovo Challenge" by the event's kind.
[[nodiscard]] std::string_view long_kind_name(std::size_t event);
// "New York", "Philly", "Chicago", "Seattle", "Oakland", "Los Angeles"; empty past city 5.
[[nodiscard]] std::string_view city_name(std::size_t city);
// "North West", "Central", "South West", "North East", "South East"; empty past region 4.
[[nodiscard]] std::string_view region_name(std::size_t region);
// A bracket round's label by shape 0..4 and round; empty for a shape above 4.
[[nodiscard]] std::string_view round_label(std::size_t shape, std::size_t round);

// --- Helpers ---

// A disc line by its number; none when the disc has no such line.
using Lines = std::function<std::optional<std::string>(std::size_t line)>;

// The text helpers the rows are written with (look/text.hpp).
using look::fill;
using look::present;
using look::replace_all;

// The court's name, or its index in decimal past the court table.
[[nodiscard]] std::string court_name(const setup::Disc& disc, std::size_t court);
// A team's full name, or "Team {n}" past the team table.
[[nodiscard]] std::string team_name(const setup::Disc& disc, std::size_t team);
// A player record's display name; empty past the table.
[[nodiscard]] std::string player_name(std::span<const kovo_assets::db::Player> players, std::size_t id);

// --- City events ---

// The events of a city, row by row of the map's city table, left slot first; empty past city 5.
[[nodiscard]] std::vector<std::uint8_t> city_rows(std::size_t city);
// "{title}: {court}  {progress}{lock}" of one event of the running career.
[[nodiscard]] std::string event_row(const Story& story, const setup::Disc& disc, std::size_t event);
// One event_row per event of the city; a city without events gives one empty row.
[[nodiscard]] std::vector<std::string> city_items(const Story& story, const setup::Disc& disc,
                                                  std::size_t city);
// The help line of an event: how to play it when open, how to open it when not. `lines` reads
// "mapscreen.txt".
[[nodiscard]] std::string event_help(const Story& story, const setup::Disc& disc, std::size_t event,
                                     const Lines& lines);
// The title of an event's intro screen, from the intro pages the disc holds.
[[nodiscard]] std::string intro_title(const setup::Disc& disc, std::size_t event);
// The notice after a match that opened the event.
[[nodiscard]] std::string unlocked_line(const setup::Disc& disc, std::size_t event);

// --- Crew ---

// "{name} {feet}'{inches}\"", the name padded with spaces to 14 characters; a record past the
// table gives only the padded empty name.
[[nodiscard]] std::string player_row(std::span<const kovo_assets::db::Player> players, std::size_t id);
// One row per player, the first at crew position `first`: the role ("You    ", "Starter",
// "Bench  "), two spaces and its player_row.
[[nodiscard]] std::vector<std::string> team_items(std::span<const std::uint16_t> ids, std::size_t first,
                                                  std::span<const kovo_assets::db::Player> players);
// The team-update dialog's rows. Step 1: the offered players ("  (yours)" after those already in
// the crew) and "Cancel Update"; step 2: the numbered crew and, while it has room, an open place
// with the picked player's name; any other step "Yes", "No".
[[nodiscard]] std::vector<std::string> update_items(std::uint64_t step,
                                                    std::span<const std::uint16_t> offered,
                                                    std::optional<std::uint16_t> picked, const Story& story,
                                                    const setup::Disc& disc);

// --- Tournaments ---

// The name of one side of a bracket game: the user's crew, a disc team, a generated team numbered
// from the bracket's smallest generated number, or "--".
[[nodiscard]] std::string entrant_name(const kovo_sim::career::bracket::Entrant& entrant,
                                       const kovo_sim::career::bracket::Bracket& bracket,
                                       std::span<const std::uint16_t> crew, const setup::Disc& disc);
// An event's tournament page: the three commands, the user's standing, then each round's label
// and games.
[[nodiscard]] std::vector<std::string> bracket_items(const Story& story, const setup::Disc& disc,
                                                     std::size_t event);

// --- Completion and the league ---

// The completion screen of the city career (`legend`) or of the League Challenge, whose reward
// goes by `difficulty` (0..2; above 2 counts as 2).
[[nodiscard]] std::vector<std::string> completed_items(const Story& story, const setup::Disc& disc,
                                                       bool legend, std::uint8_t difficulty);
// One row per region: its name, the games won of its games and its legends team.
[[nodiscard]] std::vector<std::string> league_region_items(const Story& story, const setup::Disc& disc);
// One row per game of the region, the legends game last, each marked "[x]" once won; empty past
// region 4.
[[nodiscard]] std::vector<std::string> league_match_items(const Story& story, std::size_t region,
                                                          const setup::Disc& disc);

// --- Reward cards ---

// What a reward purchase answered: the text to show, and whether the card was bought.
struct RewardBuy {
  bool bought = false;
  std::string text;
  friend bool operator==(const RewardBuy&, const RewardBuy&) = default;
};

// Buys the card on row `row` of the reward page of `kind`: row n (from 1) is the n-th card of
// that kind in table order whose price is 0 or more. A development-points card pays its price for
// its amount ("+200 development points"); any other card is bought once with Story::buy, a
// legend team's card unlocking its whole team ("Unlocked: " and the card's name). Refusals: "Back"
// for row 0 or past the cards, "Already owned", "needs {price} Reward Points; the player has {n}".
[[nodiscard]] RewardBuy reward_buy(Story& story, const setup::Disc& disc, rewards::CardKind kind,
                                   std::size_t row);

}  // namespace kovo_game::story
