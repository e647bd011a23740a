/*
 * Tests what follows the end of a match. game::settle turns the running context, the finish and
 * the rewards' answers into text lines, a report and a next page, and changes the story on the
 * way; the context picks the path, and without one the match is a pick-up game. Settling bundles
 * settle's arguments and FakeRewards answers its callbacks, so a test sets just the fields its
 * case depends on. The EndMenu tests call the menu's functions directly, with the page, cursor and
 * next page held by the caller and changed in place.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/panic.hpp"
#include "kovo_game/match/postgame.hpp"
#include "kovo_game/match/results.hpp"

#include <gtest/gtest.h>

namespace settle_test {
namespace {

namespace game = kovo_game::game;
namespace career = kovo_sim::career::story;
namespace notice = career::notice;
using Notices = std::vector<career::Notice>;
using kovo_game::menu::Page;
using kovo_game::menu::PageKind;

// The rewards' calls answered from fixed lists and counted.
struct FakeRewards {
  std::optional<career::Notice> court;
  Notices league;
  std::vector<std::uint16_t> pickup_cards;
  Notices milestones;
  Notices lesson_rewards;
  // Counts the record_match calls: a career event and a pick-up game make one, a lesson makes
  // none.
  int records = 0;
  // The regions granted, in call order, so a second grant would show as a second entry.
  std::vector<std::uint8_t> regions;

  // The callbacks hold a pointer to this object, so it must stay in place and outlive the Rewards.
  // They read the lists when they are called, so a test may still fill them after get().
  game::Rewards get() {
    game::Rewards r;
    r.event_court = [this](career::Story&, std::uint8_t) { return court; };
    r.give_nickname = [](career::Story&) { return std::string("THE NICKNAME"); };
    r.grant_milestone = [](career::Story&, std::uint8_t m) { return "MILESTONE " + std::to_string(m); };
    r.unlocked_line = [](std::uint8_t e) { return "OPEN " + std::to_string(e); };
    r.play_league = [this](career::Story&, std::uint8_t, std::uint8_t, const game::Summary&) {
      return league;
    };
    r.grant_league_region = [this](career::Story&, std::uint8_t region) { regions.push_back(region); };
    r.pickup_rewards = [this](career::Story&) { return pickup_cards; };
    r.card_name = [](const kovo_assets::db::Card& c) { return "CARD " + std::to_string(c.id); };
    r.record_match = [this](career::Story&, std::uint8_t) { ++records; };
    r.game_milestones = [this](career::Story&, std::uint8_t, bool, bool) { return milestones; };
    r.lesson_completion = [this](career::Story&) { return lesson_rewards; };
    r.player_name = [](std::uint16_t id) { return "BALLER " + std::to_string(id); };
    // With no nickname to give, the legend test expects the name that player_name answers, BALLER
    // 240.
    r.nickname_of = [](const career::Story&) { return std::optional<std::string>(); };
    return r;
  }
};

// settle works on these members in place and uses some of them up: it empties the running context
// and resets the lesson's outcome. A test that settles the same object twice has to set the
// context again.
struct Settling {
  career::Story story;
  kovo_game::story::Running running;
  game::LessonPassed lesson;
  game::Finish finish;
  std::vector<kovo_assets::db::Card> cards;
  FakeRewards fake;

  Settling() {
    finish.seat_sides = {0};
    finish.home_players = {1, 2, 3};
  }
  game::Settled settle() { return game::settle(story, running, lesson, finish, cards, fake.get()); }
};

TEST(Settle, ACareerEventPutsTheCourtFirstAndGoesBackToItsCity) {
  Settling s;
  s.story.crew = {234};
  s.story.event_points[0] = 13;  // event 0: a win reaches its target of 15
  s.running.context = kovo_game::story::CareerEvent{0};
  s.finish.summary.won = true;
  s.finish.winner = 1;
  s.fake.court = notice::CourtUnlocked{4};
  const game::Settled out = s.settle();
  // The context is used up, so the next match cannot be settled as this event again.
  EXPECT_FALSE(s.running.context.has_value());
  ASSERT_EQ(out.lines.size(), 5u);
  EXPECT_EQ(out.lines[0], "Court unlocked");
  EXPECT_EQ(
      out.lines[1],
      "Trick Points: 0   Level 1 Brevantos: 0   Level 2 Brevantos: 0   Completed Court: 100   Win / Loss "
      "Bonus: 100");
  EXPECT_EQ(out.lines[3], "+2 progress points");
  EXPECT_EQ(out.report.notices.front(), career::Notice{notice::CourtUnlocked{4}});
  EXPECT_EQ(out.report.notices.size(), 5u);  // every kind below 12 and the breakdown
  // Empty because each line here has a notice that the boards show; report.lines is for texts
  // whose notice stays off them.
  EXPECT_TRUE(out.report.lines.empty());
  // The mode names the kind of match: 2 for a career event, and in the tests below 1 for a league
  // game, 3 for a lesson and 0 for a pick-up game.
  EXPECT_EQ(out.report.mode, 2);
  EXPECT_EQ(out.report.own_player, 234);
  EXPECT_EQ(out.report.reputation_change, 1);
  EXPECT_EQ(out.after_match, Page::city(career::city_of(0)));
  EXPECT_FALSE(out.rematch_offered);
  EXPECT_EQ(s.fake.records, 1);
}

TEST(Settle, StoryNoticesGoToTheBoardsOrTheExtraTextsByKind) {
  FakeRewards fake;
  const game::Rewards rewards = fake.get();
  career::Story story;
  struct Case {
    career::Notice notice;
    std::string career_line;
    std::string league_line;
    bool on_boards;
  };
  const Case cases[] = {
      {notice::Nickname{}, "THE NICKNAME", "A new nickname", true},
      {notice::Milestone{3}, "MILESTONE 3", "MILESTONE 3", true},
      {notice::EventUnlocked{9}, "OPEN 9", "Event 9 unlocked", false},
      {notice::NextRound{1, 2}, "On to the Semis", "On to the Semis", false},
      {notice::KnockedOut{}, "Knocked out of the tournament", "Knocked out of the tournament", false},
      {notice::Breakdown{}, game::describe_notice(notice::Breakdown{}, story),
       game::describe_notice(notice::Breakdown{}, story), true},
      {notice::DevelopmentPoints{5}, game::describe_notice(notice::DevelopmentPoints{5}, story),
       game::describe_notice(notice::DevelopmentPoints{5}, story), true},
      {notice::CourtUnlocked{1}, "Court unlocked", "Court unlocked", true},
  };
  // The last argument of notice_line picks the career wording (true) or the league's. Of these
  // kinds only Nickname and EventUnlocked differ: the career asks the rewards for a name where the
  // league has a plain text. on_boards goes by the kind alone.
  for (const Case& c : cases) {
    EXPECT_EQ(game::notice_line(c.notice, story, rewards, true), c.career_line);
    EXPECT_EQ(game::notice_line(c.notice, story, rewards, false), c.league_line);
    EXPECT_EQ(game::on_boards(c.notice), c.on_boards) << c.career_line;
  }
}

TEST(Settle, AClearedEventTenAddsTheChampionJerseyAndATournamentReturnsToItsPage) {
  Settling s;
  s.story.crew = {234};
  s.story.special_cleared = 1u << 6;  // event 10
  s.running.context = kovo_game::story::CareerEvent{2};
  s.finish.summary.won = true;
  s.finish.winner = 1;
  const game::Settled out = s.settle();
  ASSERT_FALSE(out.report.notices.empty());
  // Counted rather than searched for, so that a jersey added twice fails as well.
  EXPECT_EQ(
      std::count(out.report.notices.begin(), out.report.notices.end(), career::Notice{notice::ChampJersey{}}),
      1);
  // Event 2 is a tournament and returns to its own page, where event 0 above returned to its city.
  EXPECT_EQ(out.after_match, Page::tournament(2));
  // Event number 17 is refused with a panic, as a programming error rather than a result to
  // settle.
  EXPECT_THROW(
      {
        Settling bad;
        bad.running.context = kovo_game::story::CareerEvent{17};
        (void)bad.settle();
      },
      kovo_base::Panic);
}

// The league game's notices of a won region game that unlocks a court and a boss card's milestone.
Settling league_game() {
  Settling s;
  s.running.context = kovo_game::story::LeagueGame{2, 1};
  s.finish.summary.won = true;
  s.finish.winner = 1;
  s.fake.league = {notice::CourtUnlocked{7}, notice::Milestone{3}, notice::CourtUnlocked{8},
                   notice::NextRound{0, 1}};
  // Milestone 3 grants card 49, the player card of index 12: player 159 and boss move 41.
  s.cards = {{48, 0, 0, 0, 0, 0}, {49, 3, 12, 0, 0, 0}};
  // Returning by value is fine because the rewards' callbacks, which point into the fake, are made
  // only later, when a test calls get() or settle().
  return s;
}

TEST(Settle, ALeagueGameGrantsItsRegionOnceAndItsBossMove) {
  Settling s = league_game();
  const game::Settled out = s.settle();
  // The league's answer holds two CourtUnlocked notices, yet region 2 is granted once; a grant for
  // each notice would leave {2, 2}.
  EXPECT_EQ(s.fake.regions, (std::vector<std::uint8_t>{2}));
  EXPECT_EQ(out.lines, (std::vector<std::string>{"Court unlocked", "MILESTONE 3", "Court unlocked",
                                                 "On to the Semis", "Boss move unlocked: 41"}));
  // The five lines are split here: NextRound stays off the boards and goes to report.lines as
  // text, the other three league notices keep their order, and the boss move found through
  // milestone 3's card comes last.
  EXPECT_EQ(out.report.notices, (Notices{notice::CourtUnlocked{7}, notice::Milestone{3},
                                         notice::CourtUnlocked{8}, notice::BossMove{41}}));
  EXPECT_EQ(out.report.lines, (std::vector<std::string>{"On to the Semis"}));
  EXPECT_EQ(out.report.mode, 1);
  EXPECT_EQ(out.report.event, 2u);
  EXPECT_EQ(out.after_match, Page::league_region(2));
}

TEST(Settle, TheLeagueCompletionPageShowsOnlyWhenNewlyComplete) {
  // Fills the league's progress: the five low bits of the regions and, whatever the width of the
  // field, every bit of the wins.
  const auto complete = [](career::Story& story) {
    story.regions_cleared = 0x1F;
    story.league_wins = ~decltype(story.league_wins){0};
  };
  Settling s = league_game();
  game::Rewards rewards = s.fake.get();
  // The story becomes complete inside this call, so settle has to compare its state before and
  // after the league's play to see that the completion is new.
  rewards.play_league = [&](career::Story& story, std::uint8_t, std::uint8_t, const game::Summary&) {
    complete(story);
    return Notices{};
  };
  EXPECT_EQ(game::settle(s.story, s.running, s.lesson, s.finish, s.cards, rewards).after_match,
            Page::congratulations(0));
  // The first settle used up its context, so the second match needs one. The story is still
  // complete from before, so completing it again is no news and the region's page comes back.
  s.running.context = kovo_game::story::LeagueGame{3, 0};
  EXPECT_EQ(game::settle(s.story, s.running, s.lesson, s.finish, s.cards, rewards).after_match,
            Page::league_region(3));
}

TEST(Settle, CompletingTheLegendCareerOverridesThePageAndNamesTheLegend) {
  Settling s = league_game();
  s.story.crew = {240};
  s.story.game = 41;
  game::Rewards rewards = s.fake.get();
  // Completes the career during the settling of a league game. The page would otherwise be that of
  // region 2; the finished career takes precedence, with congratulations page 1 where the league's
  // completion has page 0.
  rewards.play_league = [](career::Story& story, std::uint8_t, std::uint8_t, const game::Summary&) {
    story.event_points.fill(255);
    story.tournaments_won = ~0u;
    story.special_cleared = ~0u;
    return Notices{};
  };
  const game::Settled out = game::settle(s.story, s.running, s.lesson, s.finish, s.cards, rewards);
  EXPECT_EQ(out.after_match, Page::congratulations(1));
  EXPECT_EQ(out.lines.back(), "KOVO LEGEND: BALLER 240 in 41 games");
  // The legend's text has no notice of its own, so it must be in the report's lines as well to be
  // shown there.
  EXPECT_EQ(out.report.lines.back(), "KOVO LEGEND: BALLER 240 in 41 games");
  ASSERT_FALSE(s.story.records.legends.empty());
  EXPECT_EQ(s.story.records.legends.front().name, "BALLER 240");
}

TEST(Settle, ALessonOutcomeIsItsOnlyLine) {
  struct Case {
    game::LessonPassed outcome;
    std::string line;
  };
  const Case cases[] = {{{game::LessonPassed::Passed{0}}, "LESSON COMPLETE: Pass"},
                        {{game::LessonPassed::Failed{4}}, "Lesson incomplete. Try again."}};
  for (const Case& c : cases) {
    Settling s;
    s.running.context = kovo_game::story::Lesson{0};
    s.lesson = c.outcome;
    const game::Settled out = s.settle();
    EXPECT_EQ(out.lines, std::vector<std::string>{c.line});
    EXPECT_EQ(out.report.lines, out.lines);
    EXPECT_EQ(out.report.mode, 3);
    EXPECT_EQ(out.after_match, Page(PageKind::PlayIt));
    // The outcome is reset once reported, so a later match does not settle the same lesson again.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(s.lesson.outcome));
    EXPECT_EQ(s.fake.records, 0);
    EXPECT_EQ(game::end_rows(out.rematch_offered, false, false), std::vector<std::string>{"CONTINUE"});
  }
  // No context is set here: the outcome alone leads settle to lesson 26, which it refuses with a
  // panic.
  Settling bad;
  bad.lesson.outcome = game::LessonPassed::Passed{26};
  EXPECT_THROW((void)bad.settle(), kovo_base::Panic);
}

TEST(Settle, APickUpWonByASeatsSidePaysItsRewards) {
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> seats;
    std::uint8_t winner;
    bool computer_only, online, paid;
  };
  // Payment needs a seat on the winning side and a match that is neither online nor played by the
  // computer alone. Each of the last three cases breaks exactly one of these conditions. An empty
  // seat list counts as a seat on side 0.
  const Case cases[] = {
      {"won by the seat's side", {0}, 0, false, false, true},
      {"no seats stand for side 0", {}, 0, false, false, true},
      {"won by the away seat", {0, 1}, 1, false, false, true},
      {"lost to the computer", {0}, 1, false, false, false},
      {"computer only", {0}, 0, true, false, false},
      {"online", {0}, 0, false, true, false},
  };
  for (const Case& c : cases) {
    Settling s;
    s.finish.seat_sides = c.seats;
    s.finish.winner = c.winner;
    s.finish.computer_only = c.computer_only;
    s.finish.online = c.online;
    s.finish.summary.difficulty = 1;
    // Card 99 is missing from the card list below, so it is passed over without a line or a
    // notice, and the cards after it are still handled.
    s.fake.pickup_cards = {48, 99, 50};
    s.cards = {{48, 0, 0, 0, 0, 0}, {50, 3, 1, 0, 0, 0}};
    const game::Settled out = s.settle();
    // The match is recorded whether or not it pays.
    EXPECT_EQ(s.fake.records, 1) << c.name;
    EXPECT_EQ(out.rematch_offered, !c.online) << c.name;
    EXPECT_EQ(out.report.mode, 0) << c.name;
    EXPECT_FALSE(out.after_match.has_value()) << c.name;
    if (!c.paid) {
      EXPECT_TRUE(out.lines.empty()) << c.name;
      EXPECT_EQ(s.story.reward_points, 0u) << c.name;
      continue;
    }
    // The two lists differ in order and content: the report starts with the points, the lines end
    // with them. Card 50, whose second field is 3 and not 0, gets a line but no notice.
    EXPECT_EQ(out.report.notices, (Notices{notice::RewardPoints{100}, notice::CardUnlocked{48}})) << c.name;
    EXPECT_EQ(out.lines, (std::vector<std::string>{"Unlocked: CARD 48", "Unlocked: CARD 50",
                                                   "+100 Reward Points (100 total)"}))
        << c.name;
  }
}

TEST(Settle, OnlyRewardPointAndMilestoneNoticesOfTheMatchReachTheBoards) {
  Settling s;
  // Side 1 beats the only seat, on side 0, so no pick-up pay is mixed in and the milestones'
  // notices stand alone.
  s.finish.winner = 1;
  // The reputation notice in the middle is dropped from the lines too, not turned into text as
  // NextRound is.
  s.fake.milestones = {notice::RewardPoints{7}, notice::Reputation{1}, notice::Milestone{0}};
  const game::Settled out = s.settle();
  EXPECT_EQ(out.report.notices, (Notices{notice::RewardPoints{7}, notice::Milestone{0}}));
  EXPECT_EQ(out.lines, (std::vector<std::string>{"Reward Points: 7", "MILESTONE 0"}));
  // Only sides 0 and 1 exist, so a winner of 2 panics.
  EXPECT_THROW(
      {
        Settling bad;
        bad.finish.winner = 2;
        (void)bad.settle();
      },
      kovo_base::Panic);
}

TEST(EndMenu, TheHoldCountsOnlyFramesOutsideReplaysAndTheDialog) {
  float finished = 0.0f;
  // A replay still running at the whistle: its frames do not count.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(game::hold(finished, 0.5f, false, true));
  // The third argument is the dialog, the fourth the replay; either one stops the count, so the
  // total is still exactly 0 on the next line.
  EXPECT_FALSE(game::hold(finished, 0.5f, true, false));
  EXPECT_EQ(finished, 0.0f);
  // Four counted frames of 0.5 are not yet enough; the fifth, which brings the total to 2.5, ends
  // the hold.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(game::hold(finished, 0.5f, false, false)) << i;
  EXPECT_TRUE(game::hold(finished, 0.5f, false, false));
}

TEST(EndMenu, RowsWrapAndAResultPageOnlyTurns) {
  struct Case {
    std::vector<std::string> rows;
    std::uint64_t from;
    game::EndKeys keys;
    std::uint64_t to;
  };
  // The keys are up, down and confirm, in that order.
  const game::EndKeys up{true, false, false}, down{false, true, false};
  const std::vector<std::string> one{"CONTINUE"}, two{"CONTINUE", "REMATCH"},
      four = game::end_rows(true, false, false);
  // With four rows, up from 0 wraps to 3 and down from 3 wraps to 0; a single row leaves the
  // cursor at 0 either way.
  const Case cases[] = {{one, 0, up, 0},  {one, 0, down, 0},  {two, 0, up, 1},   {two, 1, down, 0},
                        {four, 0, up, 3}, {four, 3, down, 0}, {four, 1, down, 2}};
  for (const Case& c : cases) {
    // There are two result pages, 0 and 1, so page 2 is the menu, the one page where up and down
    // move the cursor.
    std::uint64_t page = 2, cursor = c.from;
    std::optional<Page> after;
    EXPECT_EQ(game::end_keys(page, cursor, 2, c.rows, false, c.keys, after), game::EndChoice::None);
    EXPECT_EQ(cursor, c.to) << c.rows.size() << " rows from " << c.from;
  }
  // On a result page up and down do nothing and confirm turns the page.
  std::uint64_t page = 0, cursor = 0;
  std::optional<Page> after = Page(PageKind::PlayIt);
  EXPECT_EQ(game::end_keys(page, cursor, 2, four, false, {true, false, true}, after), game::EndChoice::None);
  EXPECT_EQ(page, 1u);
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(after, Page(PageKind::PlayIt));
}

TEST(EndMenu, AConfirmedRowSaysWhereToGo) {
  struct Case {
    std::vector<std::string> rows;
    std::uint64_t cursor;
    bool online;
    game::EndChoice choice;
    std::optional<Page> after;
  };
  // Stands for the page that settle chose. Starting each case with it shows which rows keep it,
  // which replace it and that the rematch dialog clears it.
  const std::optional<Page> kept = Page::city(3);
  const auto four = game::end_rows(true, false, false);
  const Case cases[] = {
      {four, 0, false, game::EndChoice::RematchDialog, std::nullopt},
      {four, 1, false, game::EndChoice::Return, Page::choose_team(0)},
      {four, 2, false, game::EndChoice::Return, kept},
      {four, 3, false, game::EndChoice::Return, Page(PageKind::Rewards)},
      {game::end_rows(false, true, true), 1, true, game::EndChoice::OnlineRematch, kept},
      {game::end_rows(false, true, true), 0, true, game::EndChoice::Return, kept},
  };
  for (const Case& c : cases) {
    // With no result pages, page 0 is already the menu, so confirm acts on the row at once.
    std::uint64_t page = 0, cursor = c.cursor;
    std::optional<Page> after = kept;
    EXPECT_EQ(game::end_keys(page, cursor, 0, c.rows, c.online, {false, false, true}, after), c.choice)
        << c.cursor;
    EXPECT_EQ(after, c.after) << c.cursor;
  }
  // Without its third argument, end_rows leaves out the second row, the one that gave
  // OnlineRematch above.
  EXPECT_EQ(game::end_rows(false, true, false), std::vector<std::string>{"CONTINUE"});
}

TEST(EndMenu, TheMenuPageListsTheRowsAndTheWaitingLine) {
  const std::vector<std::vector<std::string>> pages{{"A"}, {"B"}};
  const std::vector<std::string> rows{"CONTINUE", "REMATCH"};
  // The menu counts as the last page, so the second of two result pages is 2 of 3. The cursor and
  // the waiting flag have no effect on a result page.
  EXPECT_EQ(game::page_lines(pages, 1, "Owls", rows, 1, true, "Enter"),
            (std::vector<std::string>{"B", "Press Enter to continue   (2 of 3)"}));
  // The team's name is capitalised beyond ASCII: the two-byte é becomes É, which changing single
  // ASCII letters would miss.
  EXPECT_EQ(game::page_lines(pages, 2, "\xC3\xA9toiles", rows, 1, true, "A"),
            (std::vector<std::string>{"\xC3\x89TOILES WIN", "", "  CONTINUE", "> REMATCH", "",
                                      "Rematch: waiting for the other players...", "",
                                      "Press A to continue   (3 of 3)"}));
  // Without result pages the menu is the only page, 1 of 1.
  EXPECT_EQ(game::page_lines({}, 0, "Owls", {"CONTINUE"}, 0, false, "").back(),
            "Press  to continue   (1 of 1)");
}

}  // namespace
}  // namespace settle_test
