// The end of a match: settling it once into the story (the lines, board notices and extra texts,
// the page to go back to), the result pages and end menu after it, the lesson names and the disc
// tables the settling reads, and the rows of the pause menu's quit question.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/ecs/ecs.hpp"
#include "engine/ecs/system.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/match/boards/post_game.hpp"
#include "kovo_game/pages/page.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::look {
struct Look;
}
namespace kovo_game::setup {
struct Disc;
struct MatchSetup;
}  // namespace kovo_game::setup
namespace kovo_game::game {
struct Stats;
}
namespace kovo_game::tape {
struct Tape;
}

namespace kovo_game::game {

// The 26 lessons by number, as "LESSON COMPLETE: " names them.
inline constexpr std::array<std::string_view, 26> kLessonNames{"Pass",
                                                               "Short Range Shot",
                                                               "Long Range Shot",
                                                               "Dunks",
                                                               "Dunk to Lay-up",
                                                               "Alley-Oop",
                                                               "Trick Move",
                                                               "Switch Players",
                                                               "Steal",
                                                               "Block",
                                                               "Trick Counter",
                                                               "Turbo Block",
                                                               "Pump Fake",
                                                               "Fadeaway",
                                                               "Brevanto",
                                                               "Pick",
                                                               "Dive",
                                                               "Kick Pass",
                                                               "Off the Zarozo",
                                                               "Back 2 Papa",
                                                               "Advanced Trick Move",
                                                               "Advanced Dunks",
                                                               "Give 'n Go",
                                                               "Pocket Brevanto",
                                                               "Cancel Brevanto",
                                                               "Level 2 Brevanto"};
// The name of lesson 0..25; a higher number is a broken invariant.
[[nodiscard]] std::string_view lesson_name(std::uint64_t lesson);

// The player of a player reward card (card kind 3) by its index within the kind, 0..24.
inline constexpr std::array<std::uint16_t, 25> kPlayerCards{165, 164, 162, 163, 177, 179, 161, 183, 176,
                                                            160, 182, 180, 159, 174, 173, 171, 175, 170,
                                                            168, 181, 169, 178, 172, 166, 158};
// The boss move a player's card grants: 41 for player 159, 40 for 173, 47 for 175; none else.
[[nodiscard]] std::optional<std::uint8_t> boss_move(std::uint16_t player);

// --- Settling a finished match into the story ---

// The user's side of the finished match as the story counts it.
struct Summary {
  std::uint32_t score = 0;  // the side's trick points (team counter 11, at least 0)
  std::uint8_t level1 = 0;  // level-1 special moves (team counter 12, 0..255)
  std::uint8_t level2 = 0;
  std::uint8_t difficulty = 0;
  bool won = false;
};

// The match handed to the boards planner.
using BoardsReport = boards::Report;

// The outcome of a lesson attempt: none, passed or failed.
struct LessonPassed {
  struct Passed {
    std::uint64_t lesson = 0;
  };
  struct Failed {
    std::uint64_t lesson = 0;
  };
  std::variant<std::monostate, Passed, Failed> outcome;
};

// The calls of the settling that belong to the post-match rewards, the records and the career's
// texts, so the settling reads as one function over its inputs. A call left empty is not made: a
// notice's line then comes from `describe_notice`, a league game plays straight into the story's
// league, and nothing is granted, recorded or named by it.
struct Rewards {
  std::function<std::optional<kovo_sim::career::story::Notice>(kovo_sim::career::story::Story&,
                                                               std::uint8_t event)>
      event_court;
  std::function<std::string(kovo_sim::career::story::Story&)> give_nickname;
  std::function<std::string(kovo_sim::career::story::Story&, std::uint8_t milestone)> grant_milestone;
  std::function<std::string(std::uint8_t event)> unlocked_line;
  std::function<std::vector<kovo_sim::career::story::Notice>(
      kovo_sim::career::story::Story&, std::uint8_t region, std::uint8_t game, const Summary&)>
      play_league;
  std::function<void(kovo_sim::career::story::Story&, std::uint8_t region)> grant_league_region;
  std::function<std::vector<std::uint16_t>(kovo_sim::career::story::Story&)> pickup_rewards;
  std::function<std::string(const kovo_assets::db::Card&)> card_name;
  std::function<void(kovo_sim::career::story::Story&, std::uint8_t winner)> record_match;
  std::function<std::vector<kovo_sim::career::story::Notice>(kovo_sim::career::story::Story&,
                                                             std::uint8_t winner, bool lesson, bool quick)>
      game_milestones;
  std::function<std::vector<kovo_sim::career::story::Notice>(kovo_sim::career::story::Story&)>
      lesson_completion;
  std::function<std::string(std::uint16_t player)> player_name;
  std::function<std::optional<std::string>(const kovo_sim::career::story::Story&)> nickname_of;
};

// Whether the boards show a story notice of a career event or league game (kinds below 12, 14 and
// 15); the others reach them as extra texts.
[[nodiscard]] bool on_boards(const kovo_sim::career::story::Notice& notice);
// The line of such a notice: a milestone's from granting its card; a career event's nickname and
// unlocked event from their own texts; every other from `describe_notice`.
[[nodiscard]] std::string notice_line(const kovo_sim::career::story::Notice& notice,
                                      kovo_sim::career::story::Story& story, const Rewards& rewards,
                                      bool career_event);

// What the settling leaves for the pages and the boards.
struct Settled {
  std::vector<std::string> lines;  // the notice lines of the match
  BoardsReport report;
  std::optional<menu::Page> after_match;                     // none: the menus' default page
  std::optional<std::array<std::uint16_t, 3>> update_offer;  // the home side's players, for the crew update
  bool rematch_offered = false;
};

// The settling's inputs besides the story.
struct Finish {
  Summary summary;
  std::uint8_t winner = 0;               // 0 or 1
  std::vector<std::uint8_t> seat_sides;  // of the people playing
  std::array<std::uint16_t, 3> home_players{};
  bool computer_only = false;
  bool online = false;
};

// Settles a finished match once: takes the running context and the lesson outcome, plays the
// match into the story and gathers the notices' lines, the boards' notices and texts, the page to
// return to and the update offer. A career event of 17 or more, a lesson above 25 or a winner other
// than 0 or 1 is a broken invariant.
[[nodiscard]] Settled settle(kovo_sim::career::story::Story& story, story::Running& running,
                             LessonPassed& lesson, const Finish& finish,
                             const std::vector<kovo_assets::db::Card>& cards, const Rewards& rewards);

// --- The result pages and the end menu ---

// The hold after the final whistle, one frame of `frame_seconds` of virtual time: frames spent in
// the rematch dialog or while a replay plays do not count. Answers whether 2.5 s have passed.
[[nodiscard]] bool hold(float& finished, float frame_seconds, bool dialog_open, bool replay_busy);

// The end menu's rows: "REMATCH" and the three ways back after an offline quick match; "CONTINUE"
// and "REMATCH" online while a rematch can be asked for; else "CONTINUE" alone.
[[nodiscard]] std::vector<std::string> end_rows(bool rematch_offered, bool online, bool in_match);

// The page at `page` of `pages` text pages, or the menu page past them, with the help line at the
// foot: "Press <confirm> to continue   (k of P + 1)".
[[nodiscard]] std::vector<std::string> page_lines(const std::vector<std::vector<std::string>>& pages,
                                                  std::uint64_t page, std::string_view winner_name,
                                                  const std::vector<std::string>& rows, std::uint64_t cursor,
                                                  bool waiting, std::string_view confirm_name);

// What a confirmed row asks for.
enum class EndChoice : std::uint8_t { None, Return, RematchDialog, OnlineRematch };

struct EndKeys {
  bool up = false;
  bool down = false;
  bool confirm = false;
};

// The keys of one frame over `count` result pages and the menu rows: a confirm on a result page
// only turns it; on the menu page up and down wrap the cursor (1, 2 or 4 rows) and a confirm
// answers the row's choice, setting `after_match` for the rows that say where to go back to.
[[nodiscard]] EndChoice end_keys(std::uint64_t& page, std::uint64_t& cursor, std::size_t count,
                                 const std::vector<std::string>& rows, bool online, const EndKeys& keys,
                                 std::optional<menu::Page>& after_match);

// --- The engine system ---

// The settling's outside calls, an engine resource: the rewards, records and career texts, and
// the boards planner (none, or no boards planned: the results show their own text pages). A
// rewards call left empty is made by the results themselves: the high scores and match milestones
// always, and with a disc the event, region, pick-up and milestone grants and the card and player
// names.
struct SettleCalls {
  Rewards rewards;
  std::function<std::vector<boards::Board>(const BoardsReport&, const setup::Disc&, const look::Look*,
                                           const boards::Gm*)>
      plan;
};

// The calls the client makes itself where `rewards` leaves them empty: the lessons' completion
// rewards for the bound lessons user, the league result for the records user it counts for, the
// high scores and match milestones of the finished match, and with a disc its reward grants, card
// names, unlocked-event lines, the names of its players and the crew leader's nickname.
[[nodiscard]] Rewards with_own_calls(Rewards rewards, const setup::MatchSetup& setup, const setup::Disc* disc,
                                     const kovo_sim::World& match, const Stats& stats);

// What the results keep from frame to frame; it outlives a match and is cleared during the next
// match's hold, so each match settles once.
struct ResultsState {
  std::optional<std::vector<std::string>> settled;  // the notice lines, once settled
  std::uint64_t page = 0;
  std::uint64_t cursor = 0;
  bool rematch_offered = false;
};

// The user's side of a finished match (side 1 in a career event or league game, else side 0) as
// the story counts it: team counters 11, 12 and 13, and whether that side won.
[[nodiscard]] Summary summary_of(const kovo_sim::World& world, std::size_t side, std::uint8_t difficulty);
// Whether the tape holds the results back: a replay plays, waits for its start or is asked for.
[[nodiscard]] bool tape_busy(const tape::Tape& tape);
// The confirm button's name in a menu button style: "Enter", "A", "Cross", or empty for a fourth.
[[nodiscard]] std::string_view confirm_name(std::uint8_t style);

// Update, in Playing: after the final whistle and the 2.5 s hold (outside replays and the rematch
// dialog), settles the match once, then shows the result pages (the boards, or the text node when
// no boards were planned) and the end menu, and carries out its rows: back to the menus, the
// rematch dialog, or an online rematch request. A demo match settles nothing and goes back to the
// menus 0.3 s (0.97 s at the console's pace) of real time after the whistle.
void results(engine::World& world, engine::Local<ResultsState> state);

}  // namespace kovo_game::game
