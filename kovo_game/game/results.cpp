/*
 * Turns a finished match into its rewards and its end screen. settle applies the result to the
 * story, gathers text lines, board notices and extra texts in one Lists, and returns them with the
 * next menu page and the report. The running context picks the path: a career event, a league
 * game, or anything else, lessons included. The steps after that are shared and ordered, because
 * the boss moves are read from the milestone notices gathered before them. The last four functions
 * run the end screen: its delay, its choices, its text and its keys.
 */
#include "kovo_game/game/results.hpp"

#include <algorithm>
#include <utility>

#include "base/latin1.hpp"
#include "base/panic.hpp"
#include "kovo_game/game/postgame.hpp"

#include <fmt/format.h>

namespace kovo_game::game {

std::string_view lesson_name(std::uint64_t lesson) {
  if (lesson >= kLessonNames.size())
    throw kovo_base::Panic(fmt::format("lesson {} is past lesson 25", lesson));
  return kLessonNames[lesson];
}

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

std::vector<std::string> quit_rows(const boards::Gm& gm, std::uint8_t kind) {
  std::vector<std::string> rows{gm.text(2), gm.text(3)};
  // The mask ignores the lowest bit: kind 2 adds the row, while 5 & 6 is 4 and adds none.
  if ((kind & 6) == 2) rows.push_back(gm.text(0x580E));
  return rows;
}

namespace {

namespace career = kovo_sim::career::story;
using Notice = career::Notice;

constexpr std::size_t kEventCount = 17;
constexpr std::uint32_t kTournamentEvents = 0x3AC;  // events 2, 3, 5, 7, 8, 9
// Indexes of Notice's alternatives, compared with index(), so they must follow any change in their
// order.
constexpr std::size_t kCourtUnlocked = 2, kNickname = 10, kMilestone = 15, kEventUnlocked = 16;
constexpr std::uint16_t kMilestoneCards = 46;
constexpr std::int16_t kPlayerCardKind = 3;

// The settling's three lists.
struct Lists {
  std::vector<std::string> lines;
  std::vector<Notice> notices;
  std::vector<std::string> extra;

  // A story notice of a career event or league game: its line always; the notice itself for the
  // boards when they show its kind, else a copy of its line as an extra text.
  void add_story_notice(Notice notice, std::string line) {
    if (on_boards(notice)) {
      notices.push_back(std::move(notice));
    } else {
      // Copied here, because the same line is still moved into lines below.
      extra.push_back(line);
    }
    lines.push_back(std::move(line));
  }
  // Takes the notice as given, without the on_boards test, and adds no extra text.
  void add_board_notice(Notice notice, std::string line) {
    notices.push_back(std::move(notice));
    lines.push_back(std::move(line));
  }
};

const kovo_assets::db::Card* card_row(const std::vector<kovo_assets::db::Card>& cards, std::uint16_t id) {
  for (const auto& c : cards)
    if (static_cast<std::uint16_t>(c.id) == id) return &c;
  // Null means no card has this id, so callers test before use.
  return nullptr;
}

// Call only after checking index() against kMilestone; std::get throws on any other kind.
std::uint8_t milestone_of(const Notice& n) { return std::get<career::notice::Milestone>(n).number; }

}  // namespace

bool on_boards(const Notice& notice) {
  const std::size_t kind = notice.index();
  // Kinds 12, 13 and 16 fail this test, so a story notice of those kinds survives only as text.
  return kind < 12 || kind == 14 || kind == kMilestone;
}

// More than formatting: milestones and career nicknames go through Rewards calls that take the
// mutable story. Call it once for each notice, in list order.
std::string notice_line(const Notice& notice, career::Story& story, const Rewards& rewards,
                        bool career_event) {
  if (notice.index() == kMilestone) return rewards.grant_milestone(story, milestone_of(notice));
  if (career_event && notice.index() == kNickname) return rewards.give_nickname(story);
  if (career_event && notice.index() == kEventUnlocked)
    return rewards.unlocked_line(std::get<career::notice::EventUnlocked>(notice).event);
  return describe_notice(notice, story);
}

// Call once per finished match. It changes the story and takes running.context, so a second call
// would treat the same match as one without a context.
Settled settle(career::Story& story, story::Running& running, LessonPassed& lesson, const Finish& finish,
               const std::vector<kovo_assets::db::Card>& cards, const Rewards& rewards) {
  if (finish.winner > 1)
    throw kovo_base::Panic(fmt::format("the winning side {} is neither 0 nor 1", finish.winner));
  Settled out;
  // Must be read before the context is taken below, or every offline match would offer a rematch.
  out.rematch_offered = !running.context && !finish.online;
  Lists l;
  // Both earlier values are saved before the story changes; the legend step and the report's
  // reputation sign compare against them.
  const bool legend_before = story.legend_complete();
  const std::int16_t reputation_before = story.reputation;
  const auto context = std::exchange(running.context, std::nullopt);
  const bool lesson_context = context && std::holds_alternative<story::Lesson>(*context);
  const career::Outcome outcome{finish.summary.score, finish.summary.level1, finish.summary.level2,
                                finish.summary.difficulty, finish.summary.won};

  if (context && std::holds_alternative<story::CareerEvent>(*context)) {
    const std::uint8_t e = std::get<story::CareerEvent>(*context).event;
    if (e >= kEventCount) throw kovo_base::Panic(fmt::format("career event {} is past event 16", e));
    std::vector<Notice> notices = story.play(e, outcome);
    if (auto court = rewards.event_court(story, e)) notices.insert(notices.begin(), std::move(*court));
    for (Notice& n : notices) {
      // The line is made first, because the next statement moves the notice away.
      std::string line = notice_line(n, story, rewards, true);
      l.add_story_notice(std::move(n), std::move(line));
    }
    // Goes to the boards without a text line.
    if (story.cleared(10) && !legend_before) l.notices.emplace_back(career::notice::ChampJersey{});
    // Event 5 shifts 0x3AC to 0x1D, whose low bit is set: tournament page. Event 4 gives 0x3A:
    // city page. The range check above keeps the shift below 32.
    if ((kTournamentEvents >> e) & 1) {
      out.after_match = menu::Page::tournament(e);
    } else {
      out.after_match = menu::Page::city(career::city_of(e));
    }
    if (story.offers_update(e, finish.summary.won, finish.home_players))
      out.update_offer = finish.home_players;
    out.report.kind = 2;
    out.report.number = e;
  } else if (context && std::holds_alternative<story::LeagueGame>(*context)) {
    const auto [region, game] = std::get<story::LeagueGame>(*context);
    // Read before the game is played, so only the game that completes the league leads to the
    // congratulations page; later ones return to their region.
    const bool complete_before = story.complete_league();
    std::vector<Notice> notices = rewards.play_league(story, region, game, finish.summary);
    for (const Notice& n : notices) {
      if (n.index() == kCourtUnlocked) {
        rewards.grant_league_region(story, region);
        // One grant per game, even if several notices of this kind came back.
        break;
      }
    }
    for (Notice& n : notices) {
      std::string line = notice_line(n, story, rewards, false);
      l.add_story_notice(std::move(n), std::move(line));
    }
    out.after_match = !complete_before && story.complete_league() ? menu::Page::congratulations(0)
                                                                  : menu::Page::league_region(region);
    out.report.kind = 1;
    out.report.number = region;
  } else {
    if (lesson_context) out.report.number = std::get<story::Lesson>(*context).lesson;
    // Taken rather than read, so a pass or failure is not reported again after the next match.
    const auto taken = std::exchange(lesson.outcome, std::monostate{});
    if (const auto* passed = std::get_if<LessonPassed::Passed>(&taken)) {
      l.lines.push_back(fmt::format("LESSON COMPLETE: {}", lesson_name(passed->lesson)));
      out.after_match = menu::Page(menu::PageKind::PlayIt);
      out.report.kind = 3;
    } else if (std::holds_alternative<LessonPassed::Failed>(taken)) {
      l.lines.emplace_back("Lesson incomplete. Try again.");
      out.after_match = menu::Page(menu::PageKind::PlayIt);
      out.report.kind = 3;
    } else {
      std::vector<std::uint8_t> sides = finish.seat_sides;
      // With no seats listed, side 0 counts as the users' side.
      if (sides.empty()) sides.push_back(0);
      const bool users_won = std::find(sides.begin(), sides.end(), finish.winner) != sides.end();
      // A lesson that ended with neither pass nor failure also gets here, but its context keeps it
      // from earning points.
      if (!context && !finish.computer_only && !finish.online && users_won) {
        const std::uint32_t points = story.win_pickup(finish.summary.difficulty);
        l.notices.emplace_back(career::notice::RewardPoints{points});
        for (const std::uint16_t id : rewards.pickup_rewards(story)) {
          const kovo_assets::db::Card* card = card_row(cards, id);
          // A reward id without a card row gives neither a notice nor a line.
          if (card == nullptr) continue;
          // Only group 0 cards get a board notice; every card found gets its line.
          if (card->group == 0) l.notices.emplace_back(career::notice::CardUnlocked{id});
          l.lines.push_back("Unlocked: " + rewards.card_name(*card));
        }
        l.lines.push_back(fmt::format("+{} Reward Points ({} total)", points, story.reward_points));
      }
    }
  }
  const bool lesson_outcome = out.report.kind == 3;

  // Records, then the milestones the match earned.
  if (!lesson_context && std::holds_alternative<std::monostate>(lesson.outcome))
    rewards.record_match(story, finish.winner);
  std::vector<Notice> milestones = rewards.game_milestones(story, finish.winner, lesson_context, !context);
  if (lesson_context) {
    std::vector<Notice> more = rewards.lesson_completion(story);
    milestones.insert(milestones.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
  }
  for (Notice& n : milestones) {
    if (n.index() == 0) {
      std::string line = describe_notice(n, story);
      l.add_board_notice(std::move(n), std::move(line));
    } else if (n.index() == kMilestone) {
      std::string line = rewards.grant_milestone(story, milestone_of(n));
      l.add_board_notice(std::move(n), std::move(line));
    }
  }

  if (!legend_before && story.legend_complete()) {
    // Replaces the page chosen above, whichever path the match took, and only in the match that
    // completes the legend.
    out.after_match = menu::Page::congratulations(1);
    const std::string name = story.crew.empty() ? std::string() : rewards.player_name(story.crew.front());
    story.records.legend({name, rewards.nickname_of(story).value_or(""), story.wins, story.losses});
    std::string line = fmt::format("KOVO LEGEND: {} in {} games", name, story.game);
    l.extra.push_back(line);
    l.lines.push_back(std::move(line));
  }

  // Boss moves of the player cards the milestones granted, in milestone order.
  std::vector<Notice> bosses;
  // Collected in a separate list, because adding to l.notices inside this loop could invalidate
  // its iterators. The scan also covers milestones that came from the event or league game.
  for (const Notice& n : l.notices) {
    if (n.index() != kMilestone) continue;
    const kovo_assets::db::Card* card =
        card_row(cards, static_cast<std::uint16_t>(milestone_of(n) + kMilestoneCards));
    // column2 indexes kPlayerCards, so both ends are checked first. A value of 12 gives player
    // 159, whose boss move is 41.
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
  for (Notice& n : story.trophy_rewards()) {
    std::string line = describe_notice(n, story);
    l.add_board_notice(std::move(n), std::move(line));
  }
  // Replaces any extra texts gathered so far. It has to be a copy, since lines is still moved into
  // the result below.
  if (lesson_outcome) l.extra = l.lines;

  if (!story.crew.empty()) out.report.first_player = story.crew.front();
  // A larger number would not fit the report's signed 16-bit field and is left out.
  if (story.has_nickname && story.nickname <= 0x7FFF)
    out.report.nickname = static_cast<std::int16_t>(story.nickname);
  out.report.notices = std::move(l.notices);
  out.report.extra_texts = std::move(l.extra);
  // Only the direction is reported: 40 before and 37 after gives -1.
  out.report.reputation = story.reputation < reputation_before   ? -1
                          : story.reputation > reputation_before ? 1
                                                                 : 0;
  out.lines = std::move(l.lines);
  return out;
}

// Meant to be called every frame with the same finished, which carries the time shown so far. An
// open dialog or busy replay stops the clock and answers false, even when 2.5 seconds have already
// passed.
bool hold(float& finished, float frame_seconds, bool dialog_open, bool replay_busy) {
  if (dialog_open || replay_busy) return false;
  finished += frame_seconds;
  return finished >= 2.5f;
}

// end_keys compares these texts literally, so a label changed here must change there too. The row
// count must stay a power of two for its cursor mask.
std::vector<std::string> end_rows(bool rematch_offered, bool online, bool in_match) {
  if (rematch_offered) return {"REMATCH", "QUIT TO CHOOSE TEAM", "QUIT TO MAIN MENU", "QUIT TO REWARDS"};
  if (online && in_match) return {"CONTINUE", "REMATCH"};
  return {"CONTINUE"};
}

std::vector<std::string> page_lines(const std::vector<std::vector<std::string>>& pages, std::uint64_t page,
                                    std::string_view winner_name, const std::vector<std::string>& rows,
                                    std::uint64_t cursor, bool waiting, std::string_view confirm_name) {
  std::vector<std::string> lines;
  // Indexes below pages.size() show prepared pages; from there on it is the closing page with the
  // winner and the choices.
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
  // With two prepared pages, page 0 reads "1 of 3" and the closing page "3 of 3"; min caps an
  // index beyond that.
  lines.push_back(fmt::format("Press {} to continue   ({} of {})", confirm_name,
                              std::min(page + 1, count + 1), count + 1));
  return lines;
}

// Confirm first turns the pages, and only on the closing page does it act on the row under the
// cursor. after_match is set by two of the quit rows, cleared by an offline rematch, and otherwise
// kept.
EndChoice end_keys(std::uint64_t& page, std::uint64_t& cursor, std::size_t count,
                   const std::vector<std::string>& rows, bool online, const EndKeys& keys,
                   std::optional<menu::Page>& after_match) {
  if (page >= count && !rows.empty()) {
    // 1, 2 or 4 rows: the mask wraps the cursor.
    const std::uint64_t n = rows.size();
    // With 4 rows, up from 0 gives 3 & 3 = 3, and down from 3 gives 4 & 3 = 0. Three rows would
    // make the mask 2 and leave row 1 unreachable.
    if (keys.up) cursor = (cursor + n - 1) & (n - 1);
    if (keys.down) cursor = (cursor + 1) & (n - 1);
  }
  if (!keys.confirm) return EndChoice::None;
  if (page < count) {
    ++page;
    return EndChoice::None;
  }
  // With no rows or a cursor past them, the empty text matches no label and the screen simply
  // returns.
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
    after_match.reset();
    return EndChoice::RematchDialog;
  }
  // "CONTINUE" and "QUIT TO MAIN MENU" both end here, with after_match as settled earlier.
  return EndChoice::Return;
}

}  // namespace kovo_game::game
