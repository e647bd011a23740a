/*
 * Plays the crew builder and the team builder through key presses and checks the model functions
 * they rest on. Each crew() or team() call is one frame: it advances the keys, presses the given
 * ones and runs the builder's handler on the state held in the rig. Both builders keep their step,
 * picks and question row in the same Menus, so a test has to start from a fresh rig or reset them.
 * Finished work goes into the save's story, and the page is left afterwards. The model tests call
 * the pool, category and naming functions directly, with fixed seeds where dice are involved.
 */
#include <optional>
#include <string>
#include <vector>

#include "kovo_game/menu/keys/builders.hpp"
#include "kovo_game/pages/my_team/create_team.hpp"
#include "kovo_game/tests/menu_keys.hpp"
#include "kovo_game/tests/menu_support.hpp"

#include <gtest/gtest.h>

namespace menu_builders_test {
namespace {

using namespace kovo_game::menu;
using engine::KeyCode;
using kovo_game::create_team::CardAsk;
using kovo_game_test::MenuKeys;
using kovo_sim::career::story::CreatedTeam;

// Records whose index divides by seven are women, which puts seven of them among the locals'
// records 184 to 233 (189, 196 and so on to 231). Tests that need other women overwrite the flag.
kovo_game::setup::Disc disc_with_players(std::size_t count) {
  auto disc = kovo_game_test::empty_disc();
  for (std::size_t i = 0; i < count; ++i) {
    kovo_assets::db::Player p;
    p.index = i;
    p.female = i % 7 == 0;
    disc.players.push_back(p);
  }
  return disc;
}

// An empty key list is still a frame: the naming steps move on in such frames. The stack starts
// with two pages, and each test pushes the pages its builder would have been opened from.
struct Rig {
  MenuKeys keys;
  Menus menus;
  kovo_game::story::Save save;
  kovo_game::setup::Disc disc = disc_with_players(240);
  kovo_game::teams::TeamEditing editing;
  kovo_game::typing::Typing typing;

  Rig() { menus.stack = {Entry{Page(PageKind::Title), 0}, Entry{Page(PageKind::MainMenu), 0}}; }
  void crew(std::initializer_list<KeyCode> codes) {
    keys.next().press(codes);
    crew_navigate(keys.input(), menus, save, typing, nullptr);
  }
  void team(std::initializer_list<KeyCode> codes) {
    keys.next().press(codes);
    team_navigate(keys.input(), menus, editing, save, disc, typing, nullptr);
  }
};

// The grid shows two rows of five, and a choice is scroll, column, row, so the chosen index is
// (scroll + row) * 5 + column. Down from {0, 3, 1} with 12 entries scrolls by one. The new bottom
// row holds entries 10 and 11, so column 3 is pulled back to 1.
TEST(BuilderGrid, MovesHoldAtTheEdgesScrollAndLandOnShortRows) {
  struct Case {
    BuilderGrid from;
    std::size_t count;
    int h, v;
    BuilderGrid to;
  };
  const std::vector<Case> cases = {
      {{0, 4, 0}, 12, 1, 0, {0, 4, 0}},   // right from column 4 stays
      {{0, 0, 0}, 12, 0, -1, {0, 0, 0}},  // above the first row with no scroll
      {{0, 3, 1}, 12, 0, 1, {1, 1, 1}},   // scrolls onto the short row of two, its last column
      {{1, 0, 1}, 12, 0, 1, {1, 0, 1}},   // no further row
      {{1, 2, 0}, 12, 0, -1, {0, 2, 0}},  // scrolls back up
      {{0, 4, 0}, 7, 0, 1, {0, 1, 1}},    // the second row holds two
      {{0, 0, 0}, 3, 0, 1, {0, 0, 0}},    // no second row at all
      {{0, 0, 0}, 0, 1, 0, {0, 0, 0}},    // an empty list
  };
  for (const Case& c : cases) {
    BuilderGrid g = c.from;
    builder_grid_move(g, c.count, c.h, c.v);
    EXPECT_EQ(g, c.to) << c.from.scroll << c.from.column << c.from.row << " " << c.count;
  }
}

TEST(CrewBuilder, ASecondVisitKeepsThePoolInItsOrder) {
  Rig rig;
  const std::vector<std::uint16_t> crew{240};
  auto dice = kovo_game::session::Session::fixed(77);
  begin_crew(rig.menus, rig.disc, crew, &dice);
  const auto first = rig.menus.local_pool;
  // An ASSERT, because first[0] is read below.
  ASSERT_EQ(first.size(), 10u);
  for (std::uint64_t p : first) {
    EXPECT_GE(p, 184u);
    EXPECT_LE(p, 233u);
  }
  // A pick and a late step stand for a visit that was broken off. Starting again clears both but
  // keeps the pool, although the second dice have another seed.
  rig.menus.crew_picks = {first[0]};
  rig.menus.wizard_step = 4;
  auto other = kovo_game::session::Session::fixed(5);
  begin_crew(rig.menus, rig.disc, crew, &other);
  EXPECT_EQ(rig.menus.local_pool, first);
  EXPECT_TRUE(rig.menus.crew_picks.empty());
  EXPECT_EQ(rig.menus.wizard_step, 0);
  EXPECT_EQ(rig.menus.page_crew, crew);
  EXPECT_EQ(dice.seed, 77u);  // the run's dice are not advanced

  Menus fresh;
  // The dice are still at 77 after the first call, and that is what makes a fresh menu draw the
  // same ten players.
  begin_crew(fresh, rig.disc, crew, &dice);
  EXPECT_EQ(fresh.local_pool, first);  // the same seed draws the same pool
}

// Walks the whole crew builder: an opening step, two picks, hometown, team name and logo. The
// second pick moves on by itself, and the default hometown is filled in and its text entry opened
// in that same frame.
TEST(CrewBuilder, PicksTwoTypesTheDefaultsAndStoresTheCrewWithLogoThirtyEight) {
  Rig rig;
  rig.save.story.crew = {240};
  rig.menus.stack.push_back(Entry{Page(PageKind::CityMap), 0});
  rig.menus.stack.push_back(Entry{Page(PageKind::CareerTeam), 0});
  begin_crew(rig.menus, rig.disc, rig.save.story.crew, nullptr);
  const auto pool = rig.menus.local_pool;
  rig.crew({KeyCode::Enter});
  EXPECT_EQ(rig.menus.wizard_step, 1);
  rig.crew({KeyCode::Enter});
  // The cursor has not moved, so this confirms the player already picked. Counting him twice would
  // fill both places with one player.
  rig.crew({KeyCode::Enter});  // the same player again is ignored
  EXPECT_EQ(rig.menus.crew_picks.size(), 1u);
  rig.crew({KeyCode::Escape});  // back takes the pick back
  EXPECT_TRUE(rig.menus.crew_picks.empty());
  rig.crew({KeyCode::Enter});
  rig.crew({KeyCode::ArrowRight});
  rig.crew({KeyCode::Enter});
  EXPECT_EQ(rig.menus.wizard_step, 2);
  EXPECT_EQ(rig.menus.crew_hometown, "NEW YORK");
  EXPECT_EQ(rig.typing.kind, 7);
  rig.typing.kind = kovo_game::typing::kNoEntry;
  rig.crew({});
  EXPECT_EQ(rig.menus.wizard_step, 3);
  EXPECT_EQ(rig.menus.crew_name, "BALLERS");
  EXPECT_EQ(rig.typing.kind, 8);
  // A frame without keys accepts the default name and goes on to the logo.
  rig.crew({});
  EXPECT_EQ(rig.menus.wizard_step, 4);

  rig.crew({KeyCode::Escape});  // back from the logo reopens the team name
  EXPECT_EQ(rig.menus.wizard_step, 3);
  EXPECT_EQ(rig.typing.kind, 8);
  rig.crew({});
  for (int i = 0; i < 6; ++i) rig.crew({KeyCode::ArrowRight});
  rig.crew({KeyCode::ArrowDown});
  rig.crew({KeyCode::ArrowDown});  // stays on the bottom row
  // The logos form two rows of five. Six rights stop at column 4 and down adds five, so the choice
  // is 9; a second down changes nothing. It is stored as 29 + 9 = 38.
  EXPECT_EQ(rig.menus.logo_choice, 9u);
  // The rig does not record the stack at the start of a frame, so it is set by hand before the
  // frame that stores the crew and leaves.
  rig.menus.frame_start_stack = rig.menus.stack;
  rig.crew({KeyCode::Enter});
  // The career player stays first, and the picks follow in the order they were made.
  EXPECT_EQ(rig.save.story.crew, (std::vector<std::uint16_t>{240, static_cast<std::uint16_t>(pool[0]),
                                                             static_cast<std::uint16_t>(pool[1])}));
  EXPECT_EQ(rig.save.story.crew_team, (kovo_sim::career::story::CrewTeam{"NEW YORK", "BALLERS", 38}));
  EXPECT_EQ(rig.menus.page_crew, rig.save.story.crew);
  EXPECT_EQ(rig.menus.top().page.kind, PageKind::CityMap);
  EXPECT_TRUE(rig.menus.card_job);
}

// Back with a pick in hand takes the pick back; with none it asks. The question is step 5 of the
// same wizard, not a page of its own, so the stack still has four entries after "No". "Yes"
// removes the city map together with the builder.
TEST(CrewBuilder, BackWithNoPickAsksAndYesLeavesTheMapToo) {
  Rig rig;
  rig.menus.stack.push_back(Entry{Page(PageKind::CityMap), 0});
  rig.menus.stack.push_back(Entry{Page(PageKind::CareerTeam), 0});
  begin_crew(rig.menus, rig.disc, std::vector<std::uint16_t>{240}, nullptr);
  rig.menus.wizard_step = 1;
  rig.crew({KeyCode::Escape});
  EXPECT_EQ(rig.menus.wizard_step, 5);
  EXPECT_EQ(rig.menus.question_row, 1u);  // "No" highlighted
  rig.crew({KeyCode::Escape});            // back answers "No"
  EXPECT_EQ(rig.menus.wizard_step, 1);
  EXPECT_EQ(rig.menus.stack.size(), 4u);
  rig.crew({KeyCode::Escape});
  rig.crew({KeyCode::ArrowUp});
  rig.crew({KeyCode::Enter});
  EXPECT_EQ(rig.menus.top().page.kind, PageKind::MainMenu);
}

// The story's crew is empty here, so there is no career player to put before the two picks. The
// confirm then stores nothing and stays on the page, even with both picks made and the logo step
// reached.
TEST(CrewBuilder, AStoryWithoutItsCareerPlayerStoresNoCrew) {
  Rig rig;
  rig.menus.stack.push_back(Entry{Page(PageKind::CareerTeam), 0});
  rig.menus.crew_picks = {190, 191};
  rig.menus.wizard_step = 4;
  rig.crew({KeyCode::Enter});
  EXPECT_TRUE(rig.save.story.crew.empty());
  EXPECT_EQ(rig.menus.top().page.kind, PageKind::CareerTeam);
}

// Categories run from 0 to 3, and a shoulder key goes round until it finds one with players. With
// league players alone it comes back to 0; with a created baller added, 0 and 3 follow each other
// and 1 and 2 are passed over. Changing category also puts the grid back to its start.
TEST(TeamBuilder, TheShouldersSkipEmptyCategories) {
  Rig rig;
  kovo_assets::db::Team t;
  t.players = {1, 2, 3, 4, 5, 6};
  rig.disc.teams = {t};
  rig.menus.stack.push_back(Entry{Page(PageKind::TeamWizard), 0});
  rig.team({KeyCode::KeyE});  // every other category is empty
  EXPECT_EQ(rig.menus.category, 0u);
  kovo_sim::career::story::CreatedBaller b;
  b.slot = 4;
  rig.save.story.ballers = {b};
  rig.menus.team_grid = {0, 3, 0};
  rig.team({KeyCode::KeyE});
  EXPECT_EQ(rig.menus.category, 3u);
  EXPECT_EQ(rig.menus.team_grid, BuilderGrid{});
  rig.team({KeyCode::KeyE});
  EXPECT_EQ(rig.menus.category, 0u);
  rig.team({KeyCode::KeyQ});
  EXPECT_EQ(rig.menus.category, 3u);
  rig.team({KeyCode::Enter});
  // The created baller of slot 4 is picked by his record number, 234 + 4.
  EXPECT_EQ(rig.menus.team_picks, std::vector<std::uint64_t>{238});
}

// Picks five league players, types nothing and reaches the save question.
void build_team(Rig& rig) {
  // The five players stand in columns 0 to 4 of the first row, so one right press after each pick
  // reaches the next. There is none after the fifth, since that pick has already moved the wizard
  // to the city name.
  kovo_assets::db::Team t;
  t.players = {11, 12, 13, 14, 15};
  rig.disc.teams = {t, t};
  rig.menus.stack.push_back(Entry{Page(PageKind::MyTeam), 1});
  rig.menus.stack.push_back(Entry{Page(PageKind::TeamWizard), 0});
  rig.editing.team = CreatedTeam{};
  reset_team_wizard(rig.menus);
  for (int i = 0; i < 5; ++i) {
    rig.team({KeyCode::Enter});
    if (i < 4) rig.team({KeyCode::ArrowRight});
  }
  ASSERT_EQ(rig.menus.wizard_step, 2);
  // Two frames without keys accept the default city and then the default nickname, which leads to
  // the logo step.
  rig.team({});
  rig.team({});
  ASSERT_EQ(rig.menus.wizard_step, 4);
  rig.team({KeyCode::Enter});
  // A failed ASSERT here ends this helper, not the test that called it, so the later checks in
  // that test would fail as well.
  ASSERT_EQ(rig.menus.wizard_step, 6);
  rig.menus.frame_start_stack = rig.menus.stack;
}

TEST(TeamBuilder, AStoredTeamIsNamedByTheDefaultsAndRecordedForTheSave) {
  Rig rig;
  build_team(rig);
  rig.team({KeyCode::Enter});  // "YES" to creating it
  ASSERT_EQ(rig.save.story.created_teams.size(), 1u);
  const CreatedTeam& stored = rig.save.story.created_teams[0];
  EXPECT_EQ(kovo_game::create_team::full_name(stored), "NEW YORK BALLERS");
  EXPECT_EQ(stored.roster, (std::array<std::uint16_t, 5>{11, 12, 13, 14, 15}));
  // The logo choice was never moved, so this is the first logo: 29 + 0.
  EXPECT_EQ(stored.logo, 29);
  EXPECT_TRUE(rig.editing.apply_pending);
  EXPECT_FALSE(rig.editing.team);
  EXPECT_TRUE(rig.menus.post_commit);
  // The team went into place 0 and replaced nothing.
  EXPECT_EQ(rig.menus.committed_team, (CommittedTeam{0, std::nullopt}));
  EXPECT_EQ(rig.menus.top().page.kind, PageKind::MyTeam);
  EXPECT_TRUE(rig.menus.card_job);
}

// The first question opens on "YES", but the overwrite question opens on "NO", so confirming twice
// cannot replace a stored team. "NO" leads back to the first question rather than out of the
// wizard. After "YES" the new team takes the old one's place in the list, and the old team is kept
// in committed_team.
TEST(TeamBuilder, TheSameNameAsksToOverwriteAndNoGoesBackToTheFirstQuestion) {
  Rig rig;
  rig.save.story.created_teams = {CreatedTeam{"NEW YORK", "BALLERS", {1, 2, 3, 4, 5}, 30}};
  build_team(rig);
  rig.team({KeyCode::Enter});
  EXPECT_EQ(rig.menus.card_ask, (CardAsk{CardAsk::Kind::Overwrite, 0}));
  EXPECT_EQ(rig.menus.question_row, 1u);
  rig.team({KeyCode::Enter});  // "NO"
  EXPECT_EQ(rig.menus.card_ask.kind, CardAsk::Kind::Create);
  EXPECT_EQ(rig.menus.question_row, 0u);
  rig.team({KeyCode::Enter});
  rig.team({KeyCode::ArrowUp});
  rig.team({KeyCode::Enter});  // "YES": replaces it
  ASSERT_EQ(rig.save.story.created_teams.size(), 1u);
  EXPECT_EQ(rig.save.story.created_teams[0].roster[0], 11);
  ASSERT_TRUE(rig.menus.committed_team);
  EXPECT_EQ(rig.menus.committed_team->replaced, (CreatedTeam{"NEW YORK", "BALLERS", {1, 2, 3, 4, 5}, 30}));
}

TEST(TeamBuilder, TenTeamsRefuseANewNameAndItsOnlyRowLeadsBackToTheRoster) {
  Rig rig;
  // None of these names equals "NEW YORK BALLERS", so the new team would need an eleventh place.
  // With an equal name the question would be about overwriting instead.
  for (int i = 0; i < 10; ++i)
    rig.save.story.created_teams.push_back(CreatedTeam{"C" + std::to_string(i), "N"});
  build_team(rig);
  rig.team({KeyCode::Enter});
  EXPECT_EQ(rig.menus.card_ask.kind, CardAsk::Kind::Full);
  rig.team({KeyCode::ArrowDown});
  EXPECT_EQ(rig.menus.question_row, 0u);  // one row only
  rig.team({KeyCode::Enter});
  EXPECT_EQ(rig.menus.wizard_step, 1);
  // Five picks would count as a finished roster, so going back to it has to free one place.
  EXPECT_EQ(rig.menus.team_picks.size(), 4u);  // the last pick taken back
  EXPECT_TRUE(rig.menus.roster_return);
  EXPECT_EQ(rig.save.story.created_teams.size(), 10u);
}

// The cancel question opens on "NO", which is why an up press comes before the confirm. Only the
// title and the main menu lie below the wizard here, so leaving it ends on the main menu.
TEST(TeamBuilder, CancellingDropsTheEditedTeam) {
  Rig rig;
  rig.menus.stack.push_back(Entry{Page(PageKind::TeamWizard), 0});
  rig.editing.team = CreatedTeam{};
  rig.team({KeyCode::Escape});
  EXPECT_EQ(rig.menus.wizard_step, 5);
  rig.team({KeyCode::ArrowUp});
  rig.team({KeyCode::Enter});
  EXPECT_FALSE(rig.editing.team);
  EXPECT_EQ(rig.menus.top().page.kind, PageKind::MainMenu);
}

TEST(CreateTeamModel, LocalsTakeTheirLastTwoFromTheWomenAndAllWhenFewerThanTen) {
  auto disc = disc_with_players(240);
  std::uint32_t seed = 1;
  const auto pool = kovo_game::create_team::locals(disc, seed, [](std::uint64_t) { return false; });
  ASSERT_EQ(pool.size(), 10u);
  EXPECT_GE(std::count_if(pool.begin(), pool.end(), [&](std::uint64_t p) { return disc.players[p].female; }),
            2);
  // The draw advances the seed it is given, so a caller that must keep its dice has to pass a
  // copy.
  EXPECT_NE(seed, 1u);

  auto few = disc_with_players(190);  // 184..189
  std::uint32_t s = 9;
  // The predicate names players who may not be drawn. Six records from 184 on, less 185, leave
  // five, fewer than ten, so all of them are taken. They come in drawn order and are sorted before
  // comparing.
  auto small = kovo_game::create_team::locals(few, s, [](std::uint64_t p) { return p == 185; });
  std::sort(small.begin(), small.end());
  EXPECT_EQ(small, (std::vector<std::uint64_t>{184, 186, 187, 188, 189}));
}

// Pins the exact order and the seed left behind, so a change in the number or order of the draws
// shows up even if the same players are chosen. The pool of six ends in 187 and 186, and 186 is a
// man: below ten players the rule about the last two does not hold.
TEST(CreateTeamModel, LocalsDrawTheSamePoolAndStepsFromTheSameSeed) {
  struct Case {
    std::size_t records;
    std::vector<std::uint64_t> women;
    std::uint32_t seed;
    std::vector<std::uint64_t> pool;
    std::uint32_t after;  // 17 steps for the first, 10 for the second
  };
  const std::vector<Case> cases{{190, {187, 189}, 1, {188, 189, 184, 185, 187, 186}, 3791773014u},
                                {186, {}, 7, {184, 185}, 2862681365u}};
  for (const Case& c : cases) {
    auto disc = disc_with_players(c.records);
    for (auto& p : disc.players)
      p.female = std::find(c.women.begin(), c.women.end(), p.index) != c.women.end();
    std::uint32_t seed = c.seed;
    EXPECT_EQ(kovo_game::create_team::locals(disc, seed, [](std::uint64_t) { return false; }), c.pool)
        << c.seed;
    EXPECT_EQ(seed, c.after) << c.seed;
  }
}

TEST(CreateTeamModel, CategoriesTakeFiveOfEachLeagueTeamTheUnlockedLegendsAndTheBallers) {
  auto disc = disc_with_players(240);
  disc.teams.resize(20);
  for (std::size_t t = 0; t < disc.teams.size(); ++t) {
    disc.teams[t].city = "C" + std::to_string(t);
    disc.teams[t].nickname = "N";
    // Six players per team, so that the sixth, t + 100, shows that no more than five are taken.
    disc.teams[t].players = {t, t + 20, t + 40, t + 60, t + 80, t + 100};
  }
  disc.teams[3].players = {7, 8, 9};  // a short roster adds its three and nothing more
  const std::vector<std::uint64_t> ballers{234, 236};
  const auto unlocked = [](std::uint64_t p) { return p == 150 || p == 158 || p == 183; };
  const auto cats = kovo_game::create_team::categories(disc, unlocked, ballers);
  ASSERT_EQ(cats.size(), 4u);
  EXPECT_EQ(cats[0].players.size(), 19u * 5 + 3);
  // Two teams of five come first, so team 2 starts at place 10. Its five are followed directly by
  // the three of team 3, with no gap left for the missing two.
  EXPECT_EQ(std::vector<std::uint64_t>(cats[0].players.begin() + 10, cats[0].players.begin() + 18),
            (std::vector<std::uint64_t>{2, 22, 42, 62, 82, 7, 8, 9}));
  ASSERT_EQ(cats[0].row_names.size(), 20u);
  EXPECT_EQ(cats[0].row_names[3], "C3 N");
  EXPECT_EQ(cats[1].players, (std::vector<std::uint64_t>{150}));
  EXPECT_EQ(cats[2].players, (std::vector<std::uint64_t>{158, 183}));
  EXPECT_EQ(cats[3].players, ballers);
  std::vector<std::uint64_t> titles;
  for (const auto& c : cats) titles.push_back(c.title_line);
  EXPECT_EQ(titles, (std::vector<std::uint64_t>{2, 4, 3, 5}));
  // Nothing unlocked and no ballers: those three are empty.
  const auto bare = kovo_game::create_team::categories(disc, [](std::uint64_t) { return false; }, {});
  EXPECT_TRUE(bare[1].players.empty() && bare[2].players.empty() && bare[3].players.empty());
}

// Case counts: "NEW YORK BALLERS" does not match the stored "New York Ballers", so the answer is
// to store a new team with no index to replace. The exact name asks to overwrite team 0.
TEST(CreateTeamModel, NamesCompareExactly) {
  const std::vector<CreatedTeam> teams{CreatedTeam{"New York", "Ballers"}};
  EXPECT_EQ(std::get<CardAsk::Store>(CardAsk{}.answer(0, teams, "NEW YORK BALLERS")).index, std::nullopt);
  EXPECT_EQ(std::get<CardAsk>(CardAsk{}.answer(0, teams, "New York Ballers")),
            (CardAsk{CardAsk::Kind::Overwrite, 0}));
  EXPECT_TRUE(std::holds_alternative<CardAsk::Back>(CardAsk{}.answer(1, teams, "X")));
  // The name is put in as it stands, so a "%1s" inside it is not filled in again. The line break
  // is a backslash and an n, two characters, not a newline.
  EXPECT_EQ(CardAsk{}.words(nullptr, "A %1s"), "Create team\\nA %1s?");
  // Step 4 is the logo step and has no question, while step 5 is the cancel question.
  EXPECT_FALSE(kovo_game::create_team::question(nullptr, 4, true));
  EXPECT_EQ(kovo_game::create_team::question(nullptr, 5, false)->text, "Cancel and Return\\nto My Team?");
}

}  // namespace
}  // namespace menu_builders_test
