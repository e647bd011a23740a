/*
 * Settles a finished match into the story and then drives the result screens until the player
 * leaves them. `results` is the per-frame entry: it waits for the rematch dialog, a reload, the
 * replay and the end delay, then calls `settle_match` while `ResultsState::settled` is empty, and
 * `show_and_keys` after that. `settle` works without the engine world: it takes the story, the
 * running context, the lesson outcome and a table of callbacks, and passes one `Lists` through its
 * helpers to gather texts and notices. Its order matters, because later steps read the story and
 * the lists as earlier steps left them. `end_keys` and `page_lines` share one numbering, in which
 * the page after the last result page is the menu.
 */
#include "kovo_game/match/results.hpp"

#include <algorithm>
#include <utility>

#include "base/latin1.hpp"
#include "base/panic.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/ui.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/highscores.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/prepare.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/pause/rematch_rules.hpp"
#include "kovo_game/match/postgame.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/settings/pace.hpp"
#include "kovo_net/netplay/client.hpp"

#include <fmt/format.h>

namespace kovo_game::game {

std::string_view lesson_name(std::uint64_t lesson) {
  if (lesson >= kLessonNames.size())
    throw kovo_base::Panic(fmt::format("lesson {} is past lesson 25", lesson));
  return kLessonNames[lesson];
}

// The keys are player ids as stored in `kPlayerCards`, not card ids. `bosses_and_trophies` adds no
// notice for a player that gets nullopt.
std::optional<std::uint8_t> boss_move(std::uint16_t player) {
  switch (player) {
    case 159:
      return 41;
    case 173:
      return 40;
    case 175:
      return 47;
    default:
      return std::nullopt;
  }
}

namespace {

namespace career = kovo_sim::career::story;
using Notice = career::Notice;

constexpr std::size_t kEventCount = 17;
// Bit e stands for event e. For event 5, 0x3AC >> 5 is 0x1D, whose low bit is 1, so a tournament
// page follows; for event 4, 0x3AC >> 4 is 0x3A, whose low bit is 0, so a city page follows.
constexpr std::uint32_t kTournamentEvents = 0x3AC;  // events 2, 3, 5, 7, 8, 9
// Positions of alternatives in the `Notice` variant, compared with `index()`. Reordering the
// variant's alternatives would break these without a compile error.
constexpr std::size_t kCourtUnlocked = 2, kNickname = 10, kMilestone = 15, kEventUnlocked = 16;
// Added to a milestone's number to get the id of its card: milestone 3 belongs to card 49.
constexpr std::uint16_t kMilestoneCards = 46;
constexpr std::int16_t kPlayerCardKind = 3;

// The settling's three lists.
struct Lists {
  // Every text of the settling, in order; ends up as `Settled::lines`, which the plain-text pages
  // use.
  std::vector<std::string> lines;
  // What the boards draw; `bosses_and_trophies` also searches it for milestones.
  std::vector<Notice> notices;
  // Texts the boards show as plain lines, mostly for notices they have no drawing for.
  std::vector<std::string> extra;

  // A story notice of a career event or league game: its line always; the notice itself for the
  // boards when they show its kind, else a copy of its line as an extra text.
  void add_story_notice(Notice notice, std::string line) {
    // The kind has to be tested before the notice is moved away.
    if (on_boards(notice)) {
      notices.push_back(std::move(notice));
    } else {
      // A copy, because the line itself is moved into `lines` below.
      extra.push_back(line);
    }
    lines.push_back(std::move(line));
  }
  // Does not ask `on_boards`; the caller passes only kinds that the boards draw.
  void add_board_notice(Notice notice, std::string line) {
    notices.push_back(std::move(notice));
    lines.push_back(std::move(line));
  }
};

// Returns the first match, as a pointer into `cards` that is valid only while that vector is
// unchanged, or null when no card has the id.
const kovo_assets::db::Card* card_row(const std::vector<kovo_assets::db::Card>& cards, std::uint16_t id) {
  for (const auto& c : cards)
    if (static_cast<std::uint16_t>(c.id) == id) return &c;
  return nullptr;
}

// `std::get` throws for any other alternative, so callers check the index against `kMilestone`
// first.
std::uint8_t milestone_of(const Notice& n) { return std::get<career::notice::Milestone>(n).number; }

}  // namespace

// Kinds 12, 13 and 16 are the ones left out of the boards; an unlocked event (16) therefore
// reaches them as an extra text.
bool on_boards(const Notice& notice) {
  const std::size_t kind = notice.index();
  return kind < 12 || kind == 14 || kind == kMilestone;
}

// Building a line can change the story: the milestone and nickname callbacks receive it as
// mutable. Call this once per notice, and before the notice is moved.
std::string notice_line(const Notice& notice, career::Story& story, const Rewards& rewards,
                        bool career_event) {
  // Milestones go to their callback in every mode, while nicknames and unlocked events do so only
  // after a career event. An empty callback falls through to the plain description.
  if (notice.index() == kMilestone && rewards.grant_milestone)
    return rewards.grant_milestone(story, milestone_of(notice));
  if (career_event && notice.index() == kNickname && rewards.give_nickname)
    return rewards.give_nickname(story);
  if (career_event && notice.index() == kEventUnlocked && rewards.unlocked_line)
    return rewards.unlocked_line(std::get<career::notice::EventUnlocked>(notice).event);
  return describe_notice(notice, story);
}

namespace {

// A career event played: its notices (the event's court first) with their lines, the champion's
// jersey when the legend's event is first cleared, the tournament's or the city's page after it,
// the Update Team offer, and the boards' mode and event.
void settle_event(career::Story& story, std::uint8_t e, const career::Outcome& outcome, const Finish& finish,
                  const Rewards& rewards, bool legend_before, Lists& l, Settled& out) {
  // Checked before the story is touched, and before `e` is used as a shift count on the 32-bit
  // mask.
  if (e >= kEventCount) throw kovo_base::Panic(fmt::format("career event {} is past event 16", e));
  std::vector<Notice> notices = story.play(e, outcome);
  // Asked after `play`, so the callback sees the story with this event already played, then put in
  // front so that the court is shown first.
  if (auto court = rewards.event_court ? rewards.event_court(story, e) : std::nullopt)
    notices.insert(notices.begin(), std::move(*court));
  for (Notice& n : notices) {
    // The line is built first because the next statement moves the notice out.
    std::string line = notice_line(n, story, rewards, true);
    l.add_story_notice(std::move(n), std::move(line));
  }
  // `legend_before` was read before `play`, so a story whose legend was already complete gets no
  // second jersey. The notice goes straight into the list and adds no text line.
  if (story.cleared(10) && !legend_before) l.notices.emplace_back(career::notice::ChampJersey{});
  if ((kTournamentEvents >> e) & 1) {
    out.after_match = menu::Page::tournament(e);
  } else {
    out.after_match = menu::Page::city(career::city_of(e));
  }
  // Also asked after `play`. When set, `settle_match` hands the three players to the menus
  // together with the event number.
  if (story.offers_update(e, finish.summary.won, finish.home_players)) out.update_offer = finish.home_players;
  out.report.mode = 2;
  out.report.event = e;
}

// A league game played: its notices with their lines (an unlocked court grants the region's), the
// congratulations when it completed the league, else the region's page, and the boards' mode and
// region.
void settle_league(career::Story& story, const story::LeagueGame& played, const career::Outcome& outcome,
                   const Finish& finish, const Rewards& rewards, Lists& l, Settled& out) {
  const auto [region, game] = played;
  // Read before the game is played, so that the congratulations page appears only for the game
  // that completes the league, not for later games in a finished one.
  const bool complete_before = story.complete_league();
  // Both branches get the same result values; the callback takes the `Summary`, the story's own
  // method the `Outcome` made from it.
  std::vector<Notice> notices = rewards.play_league ? rewards.play_league(story, region, game, finish.summary)
                                                    : story.play_league(region, game, outcome);
  // The region is granted at most once, at the first court notice, however many there are. This
  // runs before the lines are built, so texts that read the story see it after the grant.
  for (const Notice& n : notices) {
    if (n.index() == kCourtUnlocked && rewards.grant_league_region) {
      rewards.grant_league_region(story, region);
      break;
    }
  }
  for (Notice& n : notices) {
    // Passing false keeps the nickname and unlocked-event callbacks for career events; a league
    // game uses the plain descriptions for those.
    std::string line = notice_line(n, story, rewards, false);
    l.add_story_notice(std::move(n), std::move(line));
  }
  out.after_match = !complete_before && story.complete_league() ? menu::Page::congratulations(0)
                                                                : menu::Page::league_region(region);
  out.report.mode = 1;
  out.report.event = region;
}

// A pick-up game the users won (not the computer's alone, nor online): its reward points and the
// cards they unlocked, each a line.
void settle_pickup(career::Story& story, const Finish& finish,
                   const std::vector<kovo_assets::db::Card>& cards, const Rewards& rewards, Lists& l) {
  // With no seats listed the user is taken to be on side 0. Seats on sides {0, 1} count as a win
  // whichever side won; seats on {1} need winner 1.
  std::vector<std::uint8_t> sides = finish.seat_sides;
  if (sides.empty()) sides.push_back(0);
  const bool users_won = std::find(sides.begin(), sides.end(), finish.winner) != sides.end();
  // Must come before `win_pickup`, which changes the story's points.
  if (finish.computer_only || finish.online || !users_won) return;
  const std::uint32_t points = story.win_pickup(finish.summary.difficulty);
  l.notices.emplace_back(career::notice::RewardPoints{points});
  // Runs after `win_pickup`, so the callback works on the story as that call left it.
  const std::vector<std::uint16_t> ids =
      rewards.pickup_rewards ? rewards.pickup_rewards(story) : std::vector<std::uint16_t>();
  for (const std::uint16_t id : ids) {
    const kovo_assets::db::Card* card = card_row(cards, id);
    // An id without a card row is passed over and leaves neither a notice nor a line.
    if (card == nullptr) continue;
    // Only cards of group 0 get a board notice; the other groups appear as a text line alone.
    if (card->group == 0) l.notices.emplace_back(career::notice::CardUnlocked{id});
    l.lines.push_back("Unlocked: " + (rewards.card_name ? rewards.card_name(*card) : std::string()));
  }
  l.lines.push_back(fmt::format("+{} Reward Points ({} total)", points, story.reward_points));
}

// A lesson's outcome, taken (its line and the Play It page after it), else a pick-up game's
// rewards when it had no context.
void settle_lesson_or_pickup(career::Story& story, LessonPassed& lesson, bool has_context,
                             const Finish& finish, const std::vector<kovo_assets::db::Card>& cards,
                             const Rewards& rewards, Lists& l, Settled& out) {
  // Taking the outcome leaves monostate behind, so the next match cannot report the same lesson
  // again.
  const auto taken = std::exchange(lesson.outcome, std::monostate{});
  if (const auto* passed = std::get_if<LessonPassed::Passed>(&taken)) {
    l.lines.push_back(fmt::format("LESSON COMPLETE: {}", lesson_name(passed->lesson)));
    out.after_match = menu::Page(menu::PageKind::PlayIt);
    out.report.mode = 3;
  } else if (std::holds_alternative<LessonPassed::Failed>(taken)) {
    l.lines.emplace_back("Lesson incomplete. Try again.");
    out.after_match = menu::Page(menu::PageKind::PlayIt);
    // Mode 3 is also how `settle` recognises afterwards that a lesson outcome was taken.
    out.report.mode = 3;
  } else if (!has_context) {
    // A lesson context without an outcome does not get here, so it earns no pick-up points.
    settle_pickup(story, finish, cards, rewards, l);
  }
}

// The records of the match, then the milestones it earned (with a lesson's completion rewards),
// each on the boards.
void record_milestones(career::Story& story, const LessonPassed& lesson, bool lesson_context,
                       bool has_context, const Finish& finish, const Rewards& rewards, Lists& l) {
  if (!lesson_context && std::holds_alternative<std::monostate>(lesson.outcome) && rewards.record_match)
    rewards.record_match(story, finish.winner);
  // The last argument is true for a match without any context, meaning neither career event,
  // league game nor lesson.
  std::vector<Notice> milestones =
      rewards.game_milestones ? rewards.game_milestones(story, finish.winner, lesson_context, !has_context)
                              : std::vector<Notice>();
  if (lesson_context && rewards.lesson_completion) {
    // Appended after the game's own milestones, so both kinds go through the same loop below and
    // the completion rewards are shown last.
    std::vector<Notice> more = rewards.lesson_completion(story);
    milestones.insert(milestones.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
  }
  // Only kind 0 and milestones are taken over; a notice of another kind returned by these
  // callbacks leaves no trace in the lists.
  for (Notice& n : milestones) {
    if (n.index() == 0) {
      std::string line = describe_notice(n, story);
      l.add_board_notice(std::move(n), std::move(line));
    } else if (n.index() == kMilestone) {
      // Goes through `notice_line` rather than `describe_notice`, because the milestone callback
      // does its granting while it makes the line.
      std::string line = notice_line(n, story, rewards, false);
      l.add_board_notice(std::move(n), std::move(line));
    }
  }
}

// The legend completed by this match: the congratulations page, the legends' table row and its
// line.
void crown_legend(career::Story& story, const Rewards& rewards, Lists& l, Settled& out) {
  // Replaces the page that the event, league or pick-up step chose.
  out.after_match = menu::Page::congratulations(1);
  // An empty crew, or no name callback, gives an empty name; the row and the line are still
  // written.
  const std::string name =
      story.crew.empty() || !rewards.player_name ? std::string() : rewards.player_name(story.crew.front());
  const std::string nickname = rewards.nickname_of ? rewards.nickname_of(story).value_or("") : std::string();
  // The wins and losses are read after the match was played into the story, so the row holds the
  // state at the moment of completion.
  story.records.legend({name, nickname, story.wins, story.losses});
  std::string line = fmt::format("KOVO LEGEND: {} in {} games", name, story.game);
  l.extra.push_back(line);
  l.lines.push_back(std::move(line));
}

// The boss moves of the player cards the milestones granted, in milestone order, then the
// trophies' rewards, each on the boards.
void bosses_and_trophies(career::Story& story, const std::vector<kovo_assets::db::Card>& cards, Lists& l) {
  // Collected apart because `add_board_notice` appends to `l.notices`; doing that inside the loop
  // over the same vector could reallocate it and invalidate the iteration.
  std::vector<Notice> bosses;
  for (const Notice& n : l.notices) {
    if (n.index() != kMilestone) continue;
    const kovo_assets::db::Card* card =
        card_row(cards, static_cast<std::uint16_t>(milestone_of(n) + kMilestoneCards));
    // `column2` is an index into `kPlayerCards` only for cards of the player kind, and it must lie
    // within the table before it is used as one.
    if (card == nullptr || card->group != kPlayerCardKind || card->column2 < 0 ||
        static_cast<std::size_t>(card->column2) >= kPlayerCards.size())
      continue;
    if (const auto move = boss_move(kPlayerCards[static_cast<std::size_t>(card->column2)]))
      bosses.emplace_back(career::notice::BossMove{*move});
  }
  for (Notice& n : bosses) {
    std::string line = describe_notice(n, story);
    l.add_board_notice(std::move(n), std::move(line));
  }
  // Asked last, when the match, its milestones and a completed legend are already in the story.
  for (Notice& n : story.trophy_rewards()) {
    std::string line = describe_notice(n, story);
    l.add_board_notice(std::move(n), std::move(line));
  }
}

// The boards' report: the crew leader and his nickname, the notices and lines, the reputation's
// change; and the results' lines.
void report(const career::Story& story, std::int16_t reputation_before, Lists l, Settled& out) {
  if (!story.crew.empty()) out.report.own_player = story.crew.front();
  // A value above 0x7FFF leaves the report's nickname at its default instead of being narrowed to
  // 16 bits.
  if (story.has_nickname && story.nickname <= 0x7FFF)
    out.report.nickname = static_cast<std::uint16_t>(story.nickname);
  out.report.notices = std::move(l.notices);
  out.report.lines = std::move(l.extra);
  // Only the direction is reported, against the value read before anything was played: 120 to 135
  // gives 1, 120 to 90 gives -1.
  out.report.reputation_change = story.reputation < reputation_before   ? -1
                                 : story.reputation > reputation_before ? 1
                                                                        : 0;
  out.lines = std::move(l.lines);
}

}  // namespace

// Changes `story`, and empties `running.context`, so a second call would treat the match as one
// without context. Steps run in the order play, milestones, legend, bosses and trophies, report.
Settled settle(career::Story& story, story::Running& running, LessonPassed& lesson, const Finish& finish,
               const std::vector<kovo_assets::db::Card>& cards, const Rewards& rewards) {
  // Thrown before anything is changed, so a broken winner leaves the story and the context as they
  // were.
  if (finish.winner > 1)
    throw kovo_base::Panic(fmt::format("the winning side {} is neither 0 nor 1", finish.winner));
  Settled out;
  // Has to be read before the context is taken below; afterwards every offline match would look
  // like a pick-up game and offer a rematch.
  out.rematch_offered = !running.context && !finish.online;
  Lists l;
  // This and the reputation are the state before the match; later steps compare against them to
  // find what the match changed.
  const bool legend_before = story.legend_complete();
  const std::int16_t reputation_before = story.reputation;
  const auto context = std::exchange(running.context, std::nullopt);
  const bool lesson_context = context && std::holds_alternative<story::Lesson>(*context);
  const career::Outcome outcome{finish.summary.score, finish.summary.level1, finish.summary.level2,
                                finish.summary.difficulty, finish.summary.won};
  if (context && std::holds_alternative<story::CareerEvent>(*context)) {
    settle_event(story, std::get<story::CareerEvent>(*context).event, outcome, finish, rewards, legend_before,
                 l, out);
  } else if (context && std::holds_alternative<story::LeagueGame>(*context)) {
    settle_league(story, std::get<story::LeagueGame>(*context), outcome, finish, rewards, l, out);
  } else {
    // The lesson number is reported even when no outcome was left; the mode is set only when one
    // was.
    if (lesson_context) out.report.event = std::get<story::Lesson>(*context).lesson;
    settle_lesson_or_pickup(story, lesson, context.has_value(), finish, cards, rewards, l, out);
  }
  const bool lesson_outcome = out.report.mode == 3;
  record_milestones(story, lesson, lesson_context, context.has_value(), finish, rewards, l);
  // Checked after the milestones, and only a change from incomplete to complete counts, so a
  // finished legend is crowned once.
  if (!legend_before && story.legend_complete()) crown_legend(story, rewards, l, out);
  bosses_and_trophies(story, cards, l);
  // After a lesson the boards get the full text list. Replacing `extra` loses nothing, since what
  // was put there is in `lines` too.
  if (lesson_outcome) l.extra = l.lines;
  report(story, reputation_before, std::move(l), out);
  return out;
}

// Adds up frame time and turns true once 2.5 seconds are reached, about 150 frames at 60 per
// second. An open dialog or a replay stops the count and gives false even when the time had
// already passed.
bool hold(float& finished, float frame_seconds, bool dialog_open, bool replay_busy) {
  if (dialog_open || replay_busy) return false;
  finished += frame_seconds;
  return finished >= 2.5f;
}

// The number of rows must stay a power of two, because `end_keys` wraps the cursor with a mask.
// The texts are also compared literally there, so renaming a row changes what it does.
std::vector<std::string> end_rows(bool rematch_offered, bool online, bool in_match) {
  if (rematch_offered) return {"REMATCH", "QUIT TO CHOOSE TEAM", "QUIT TO MAIN MENU", "QUIT TO REWARDS"};
  if (online && in_match) return {"CONTINUE", "REMATCH"};
  return {"CONTINUE"};
}

// `page` indexes `pages`; any value from `pages.size()` on gives the menu page with the winner and
// the rows.
std::vector<std::string> page_lines(const std::vector<std::vector<std::string>>& pages, std::uint64_t page,
                                    std::string_view winner_name, const std::vector<std::string>& rows,
                                    std::uint64_t cursor, bool waiting, std::string_view confirm_name) {
  std::vector<std::string> lines;
  if (page < pages.size()) {
    lines = pages[page];
  } else {
    lines.push_back(kovo_base::latin1_upper(winner_name) + " WIN");
    lines.emplace_back();
    for (std::size_t r = 0; r < rows.size(); ++r)
      lines.push_back(fmt::format("{} {}", r == cursor ? ">" : " ", rows[r]));
    lines.emplace_back();
    if (waiting) {
      lines.emplace_back("Rematch: waiting for the other players...");
      lines.emplace_back();
    }
  }
  const std::uint64_t count = pages.size();
  // The menu counts as one more page: with 3 result pages, page 0 reads (1 of 4) and the menu (4
  // of 4). The minimum keeps a page beyond the menu from showing a number above the total.
  lines.push_back(fmt::format("Press {} to continue   ({} of {})", confirm_name,
                              std::min(page + 1, count + 1), count + 1));
  return lines;
}

// `count` is the number of result pages before the menu. `page`, `cursor` and `after_match` are
// updated in place; the caller carries out the returned choice.
EndChoice end_keys(std::uint64_t& page, std::uint64_t& cursor, std::size_t count,
                   const std::vector<std::string>& rows, bool online, const EndKeys& keys,
                   std::optional<menu::Page>& after_match) {
  if (page >= count && !rows.empty()) {
    // 1, 2 or 4 rows: the mask wraps the cursor.
    const std::uint64_t n = rows.size();
    // Adding n before subtracting keeps the unsigned value from going below zero. With 4 rows, up
    // from 0 gives 3 & 3 = 3, and down from 3 gives 4 & 3 = 0.
    if (keys.up) cursor = (cursor + n - 1) & (n - 1);
    if (keys.down) cursor = (cursor + 1) & (n - 1);
  }
  if (!keys.confirm) return EndChoice::None;
  // On a result page confirm only turns the page, so the press that opens the menu cannot also
  // pick a row in it.
  if (page < count) {
    ++page;
    return EndChoice::None;
  }
  // A cursor past the rows yields an empty text, which matches no row below and ends in a plain
  // return.
  const std::string_view row = cursor < rows.size() ? std::string_view(rows[cursor]) : std::string_view();
  if (row == "QUIT TO CHOOSE TEAM") {
    after_match = menu::Page::choose_team(0);
    return EndChoice::Return;
  }
  if (row == "QUIT TO REWARDS") {
    after_match = menu::Page(menu::PageKind::Rewards);
    return EndChoice::Return;
  }
  if (row == "REMATCH") {
    if (online) return EndChoice::OnlineRematch;
    // Drops the page chosen by the settling, since the players are about to play again rather than
    // go back to it.
    after_match.reset();
    return EndChoice::RematchDialog;
  }
  // CONTINUE and QUIT TO MAIN MENU end here, with `after_match` left as it was passed in.
  return EndChoice::Return;
}

// ---- The engine system -------------------------------------------------------------------------

Summary summary_of(const kovo_sim::World& world, std::size_t side, std::uint8_t difficulty) {
  const auto counter = [&](std::size_t k) { return world.stats.team(side, k); };
  Summary s;
  // A negative counter becomes 0 before the cast; as an unsigned value, -1 would turn into a score
  // of over four billion.
  s.score = static_cast<std::uint32_t>(std::max(counter(11), 0));
  // Clamped rather than just narrowed: 300 becomes 255, where a bare cast to 8 bits would give 44.
  s.level1 = static_cast<std::uint8_t>(std::clamp(counter(12), 0, 255));
  s.level2 = static_cast<std::uint8_t>(std::clamp(counter(13), 0, 255));
  s.difficulty = difficulty;
  s.won = world.restart_team == side;
  return s;
}

// Besides actual playback this covers a pending delay and a start command not yet carried out, so
// the results do not appear in the frames between the request and the replay.
bool tape_busy(const tape::Tape& tape) {
  const auto& m = tape.manager;
  return m.state == kovo_sim::replay::State::Playing || m.delay.has_value() ||
         m.pending == kovo_sim::replay::Command::Start;
}

std::string_view confirm_name(std::uint8_t style) {
  switch (style) {
    case 0:
      return "Enter";
    case 1:
      return "A";
    case 2:
      return "Cross";
    default:
      return "";
  }
}

namespace {

constexpr std::uint32_t kMatchOver = 2;  // the world's restart state once the match is over
// Seconds of real time that a finished demo stays on screen; `pace::ORIGINAL` selects the longer
// one.
constexpr double kDemoEnd = 0.3, kDemoEndOriginal = 0.97;

// Looks first, so a resource that already exists keeps its contents; `T` must be default
// constructible.
template <class T>
T& resource_or_default(engine::World& world) {
  if (auto* r = world.find_resource<T>()) return *r;
  return world.insert_resource(T{});
}

// Without a `NextState` resource the request is dropped silently.
void request(engine::World& world, Screen screen) {
  if (auto* next = world.find_resource<engine::NextState<Screen>>()) next->set(screen);
}

// Whether the online client may ask for a rematch now: in the match's state with a match.
bool online_in_match(const online::Online* online) {
  return online != nullptr && online->client &&
         online->client->state() == kovo_net::netplay::client::ClientState::Playing &&
         online->client->session() != nullptr;
}

// The match's inputs to the settling, read from the set-up, the disc and the world.
Finish finish_of(const kovo_sim::World& world, const setup::MatchSetup& setup, const setup::Disc* disc,
                 std::size_t user_side) {
  Finish f;
  f.summary = summary_of(world, user_side, static_cast<std::uint8_t>(setup.rules.difficulty));
  // Checked before the narrowing below, which could otherwise turn a large value such as 256 into
  // a valid side.
  if (world.restart_team > 1)
    throw kovo_base::Panic(fmt::format("the winning side {} is neither 0 nor 1", world.restart_team));
  f.winner = static_cast<std::uint8_t>(world.restart_team);
  for (const auto& person : setup.seats) f.seat_sides.push_back(static_cast<std::uint8_t>(person.side));
  for (std::size_t k = 0; k < 3; ++k) {
    // A line-up entry is a position in the disc's player list, not an id. Without a disc, or past
    // its end, the position itself stands in for the id.
    const std::size_t record = setup.players[0][k];
    f.home_players[k] = disc != nullptr && record < disc->players.size()
                            ? static_cast<std::uint16_t>(disc->players[record].id)
                            : static_cast<std::uint16_t>(record);
  }
  f.computer_only = setup.computer_only;
  f.online = setup.online;
  return f;
}

// Settles the finished match into the save once: the story, the boards and the page to go back to.
void settle_match(engine::World& world, ResultsState& st, const kovo_sim::World& match) {
  resource_or_default<AfterGame>(world).save_needed = true;
  const auto& stats = resource_or_default<Stats>(world);
  const auto& setup = world.resource<setup::MatchSetup>();
  const auto* disc = world.find_resource<setup::Disc>();
  auto& running = resource_or_default<story::Running>(world);
  auto& save = resource_or_default<story::Save>(world);
  auto& lesson = resource_or_default<LessonPassed>(world);
  const SettleCalls& calls = resource_or_default<SettleCalls>(world);

  // In a career event or league game the user's side is 1; in a lesson or a match without context
  // it is 0. This must be read before `settle`, which empties the context.
  const bool career = running.context && !std::holds_alternative<story::Lesson>(*running.context);
  const Finish finish = finish_of(match, setup, disc, career ? 1 : 0);
  // Stands in when there is no disc, so that card lookups simply find nothing.
  const std::vector<kovo_assets::db::Card> no_cards;
  Settled settled = settle(save.story, running, lesson, finish, disc != nullptr ? disc->cards : no_cards,
                           with_own_calls(calls.rewards, setup, disc, match, stats));
  save.store();
  // The events log closes the match with its final score, as the result pages show it.
  if (auto* log = world.find_resource<EventLog>()) {
    (void)log->line(match.tick, fmt::format("Final {{ home: {}, away: {}, winner: {} }}",
                                            match.goal_scores[0], match.goal_scores[1], finish.winner));
    (void)log->writer.flush();
  }

  st.page = 0;
  st.cursor = 0;
  st.rematch_offered = settled.rematch_offered;
  if (auto* menus = world.find_resource<menu::Menus>()) {
    menus->return_page = settled.after_match;
    if (settled.update_offer) {
      const auto& ids = *settled.update_offer;
      const auto& report = settled.report;
      menus->offer_update(report.event, std::vector<std::uint16_t>(ids.begin(), ids.end()));
    }
  }
  std::vector<boards::Board> planned;
  // Without a plan callback or a disc the list stays empty, which makes `show_and_keys` fall back
  // to the text pages.
  if (calls.plan && disc != nullptr)
    planned = calls.plan(settled.report, *disc, world.find_resource<look::Look>(),
                         world.find_resource<boards::Gm>());
  world.resource_mut<boards::PostGame>().boards = std::move(planned);
  // Filling this marks the match as settled; `results` checks it on later frames and does not
  // settle again.
  st.settled = std::move(settled.lines);
}

// The menu keys of this frame.
EndKeys keys_of(engine::World& world) {
  return menu::read_keys(world, [](const menu::MenuInput& input) {
    return EndKeys{input.up(), input.down(), input.confirm()};
  });
}

// Shows the current page, the boards' or the text node's, and carries out this frame's keys.
void show_and_keys(engine::World& world, ResultsState& st, const kovo_sim::World& match) {
  const auto& setup = world.resource<setup::MatchSetup>();
  auto& post = resource_or_default<boards::PostGame>(world);
  const bool boards_shown = !post.boards.empty();
  const auto& names = resource_or_default<setup::PlayerNames>(world);
  const auto& sides = resource_or_default<setup::TeamNames>(world);
  const auto& stats = resource_or_default<Stats>(world);
  const std::uint8_t winner = static_cast<std::uint8_t>(match.restart_team);

  std::vector<std::vector<std::string>> pages;
  // `st.settled` is filled by this point, because `results` settles before it calls this function.
  if (!boards_shown) pages = postgame_pages(match, stats, names.names, sides, winner, *st.settled);
  // Also the index of the menu page: `st.page` equal to `count` means all result pages have been
  // read.
  const std::size_t count = boards_shown ? post.boards.size() : pages.size();

  auto* online = world.find_resource<online::Online>();
  const bool in_match = online_in_match(online);
  const bool waiting = online != nullptr && online->rematch_requested != 0;
  const std::vector<std::string> rows = end_rows(st.rematch_offered, setup.online, in_match);

  if (boards_shown) {
    auto& p = world.resource_mut<boards::PostGame>();
    p.current = st.page;
    // The boards get the rows only on the menu page; an empty list means there is no menu to draw.
    p.menu = st.page >= count ? rows : std::vector<std::string>();
    p.cursor = st.cursor;
    p.waiting = setup.online && waiting;
    engine::Query<engine::Visibility&, engine::With<ResultsText>>(world).each(
        [](engine::Visibility& v) { v = engine::Visibility::Hidden; });
  } else {
    const auto* menus = world.find_resource<menu::Menus>();
    const std::uint8_t style = menus != nullptr ? menus->button_style : 0;
    // A text page has as many pages as the text; past them the menu page names the winner.
    const std::vector<std::string> lines =
        page_lines(pages, st.page, winner <= 1 ? std::string_view(sides.sides[winner].second) : "", rows,
                   st.cursor, setup.online && waiting, confirm_name(style));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += '\n';
      text += lines[i];
    }
    engine::Query<engine::TextNode&, engine::Visibility&, engine::With<ResultsText>>(world).each(
        [&](engine::TextNode& node, engine::Visibility& v) {
          // Written only when the text differs, so the node is left alone while the same page
          // stays up.
          if (node.text != text) node.text = text;
          v = engine::Visibility::Visible;
        });
  }

  auto* menus = world.find_resource<menu::Menus>();
  // A copy that `end_keys` may change or clear; it is written back only for the choices that leave
  // this menu.
  std::optional<menu::Page> after = menus != nullptr ? menus->return_page : std::nullopt;
  // Keys are applied after the page was built, so a turned page or moved cursor shows on the next
  // frame.
  const EndChoice choice = end_keys(st.page, st.cursor, count, rows, setup.online, keys_of(world), after);
  switch (choice) {
    case EndChoice::None:
      return;
    case EndChoice::Return:
      if (menus != nullptr) menus->return_page = after;
      request(world, Screen::Returning);
      return;
    case EndChoice::OnlineRematch:
      // The flag is set only when the client accepts the request; from then on the waiting message
      // is shown.
      if (online != nullptr && online->client && online->client->request_rematch())
        online->rematch_requested = 1;
      return;
    case EndChoice::RematchDialog:
      if (menus != nullptr) menus->return_page = after;
      // While this dialog is open, `results` returns early and the keys no longer reach this menu.
      resource_or_default<rematch_rules::RematchRules>(world).dialog =
          rematch_rules::RulesDialog::make(setup.rules);
      return;
  }
}

}  // namespace

// Fills in only the callbacks that are still empty, so those set by the caller win. The added ones
// refer to `setup`, `match`, `stats` and the disc without copying them, so the result must not
// outlive those objects.
Rewards with_own_calls(Rewards rewards, const setup::MatchSetup& setup, const setup::Disc* disc,
                       const kovo_sim::World& match, const Stats& stats) {
  using kovo_sim::career::story::Story;
  if (!rewards.lesson_completion) {
    rewards.lesson_completion = [&setup](Story& story) {
      return school::completion_rewards_for_setup(story, setup);
    };
  }
  if (!rewards.play_league) {
    rewards.play_league = [&setup](Story& story, std::uint8_t region, std::uint8_t game, const Summary& s) {
      const kovo_sim::career::story::Outcome outcome{s.score, s.level1, s.level2, s.difficulty, s.won};
      return story::play_league_for_setup(story, setup, region, game, outcome);
    };
  }
  if (!rewards.record_match) {
    rewards.record_match = [&](Story& story, std::uint8_t winner) {
      highscores::record_match(story, match, stats, setup, winner);
    };
  }
  if (!rewards.game_milestones) {
    rewards.game_milestones = [&](Story& story, std::uint8_t winner, bool lesson, bool quick) {
      return kovo_game::rewards::game_milestones(story, match, stats, setup, winner, lesson, quick);
    };
  }
  // The remaining callbacks all need the disc. Without it they stay empty, and the settling tests
  // for that before each call.
  if (disc == nullptr) return rewards;
  if (!rewards.event_court) {
    rewards.event_court = [disc](Story& story, std::uint8_t event) {
      return kovo_game::rewards::grant_event_court(story, disc->cards, event);
    };
  }
  if (!rewards.grant_milestone) {
    rewards.grant_milestone = [disc](Story& story, std::uint8_t milestone) {
      return kovo_game::rewards::grant_milestone(story, *disc, milestone);
    };
  }
  if (!rewards.grant_league_region) {
    rewards.grant_league_region = [disc](Story& story, std::uint8_t region) {
      kovo_game::rewards::grant_league_region(story, *disc, region);
    };
  }
  if (!rewards.pickup_rewards) {
    rewards.pickup_rewards = [disc](Story& story) {
      return kovo_game::rewards::pickup_rewards(story, disc->cards);
    };
  }
  if (!rewards.card_name) {
    rewards.card_name = [disc](const kovo_assets::db::Card& card) {
      return kovo_game::rewards::card_name(disc->pages.poster, card);
    };
  }
  if (!rewards.unlocked_line)
    rewards.unlocked_line = [disc](std::uint8_t event) { return story::unlocked_line(*disc, event); };
  if (!rewards.give_nickname)
    rewards.give_nickname = [disc](Story& story) { return story::give_nickname(story, *disc); };
  if (!rewards.nickname_of)
    rewards.nickname_of = [disc](const Story& story) { return story::nickname_of(story, *disc); };
  if (!rewards.player_name) {
    // An id that no player on the disc has gives an empty name.
    rewards.player_name = [disc](std::uint16_t id) {
      for (const auto& p : disc->players)
        if (static_cast<std::uint16_t>(p.id) == id) return p.firstName + " " + p.lastName;
      return std::string();
    };
  }
  return rewards;
}

// Runs every frame and does nothing until the match is over. The early returns are ordered so that
// neither settling nor key handling happens while something else owns the screen.
void results(engine::World& world, engine::Local<ResultsState> state) {
  ResultsState& st = *state;
  const auto* sim = world.find_resource<Sim>();
  if (sim == nullptr || world.find_resource<setup::MatchSetup>() == nullptr) return;
  const kovo_sim::World& match = sim->world;
  if (match.restart != kMatchOver) return;

  // Creates the resource when it is missing, so that the later `resource_mut` calls here and in
  // the helpers find it.
  auto& post = resource_or_default<boards::PostGame>(world);
  const auto* rematch = world.find_resource<rematch_rules::RematchRules>();
  if (rematch != nullptr && rematch->dialog) {
    // Takes the rows off the boards while the rules dialog is open.
    world.resource_mut<boards::PostGame>().menu.clear();
    return;
  }
  // Accepted: the match is being loaded again, and the frame's confirm was the dialog's.
  if (const auto* again = world.find_resource<Rematch>(); again != nullptr && again->rematch) {
    world.resource_mut<boards::PostGame>().menu.clear();
    return;
  }
  const auto* tape = world.find_resource<tape::Tape>();
  if (tape != nullptr && tape_busy(*tape)) return;

  if (auto* before = world.find_resource<attract::Before>()) {
    world.set_resource_changed<attract::Before>();
    // A running attract demo (the set-up it replaced is kept) settles nothing and goes back to the
    // menus; a demo match asked for on the command line shows its results like any other.
    if (before->setup) {
      const double now = world.resource<engine::RealTime>().elapsed_secs_f64();
      // Remembers the first frame on which the ended demo was seen; with a limit of 0.3, an end
      // seen at 12.0 seconds leaves at 12.3.
      if (!before->ending) before->ending = now;
      if (now - *before->ending >= (pace::ORIGINAL ? kDemoEndOriginal : kDemoEnd))
        request(world, Screen::Returning);
      return;
    }
  }

  auto& finished = resource_or_default<Finished>(world);
  const float frame = world.resource<engine::VirtualTime>().delta_secs();
  // Both flags are false because the dialog and the replay have already returned above. Until the
  // delay is over, every frame clears the previous match's lines, page, cursor and boards, which
  // is what allows the new match to be settled.
  if (!hold(finished.seconds, frame, false, false)) {
    st.settled.reset();
    st.page = 0;
    st.cursor = 0;
    if (!post.boards.empty()) world.resource_mut<boards::PostGame>() = boards::PostGame{};
    return;
  }
  if (!st.settled) settle_match(world, st, match);
  show_and_keys(world, st, match);
}

}  // namespace kovo_game::game
