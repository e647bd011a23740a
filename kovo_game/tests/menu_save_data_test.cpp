/*
 * Exercises the path of settings and saves between memory and disk. Settings turn into a byte
 * record and back, and are applied to the live options, volumes, pads and sounds. A queued card
 * job becomes an open dialog, settle_card carries out the dialog's pending action on a Save, and
 * reload reads the file back into the World's resources. The order matters: a dialog has to be in
 * its running or finished state before settle_card is called, and it already says the load worked
 * when reload runs.
 */
#include <filesystem>
#include <fstream>

#include "kovo_game/data/teams.hpp"
#include "kovo_game/menu/flows/save_data.hpp"
#include "kovo_game/pages/baller/editing.hpp"
#include "kovo_game/tests/menu_support.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace menu_save_data_test {
namespace {

using namespace kovo_game::menu;
namespace fs = std::filesystem;
using kovo_game::card::Shows;
using kovo_game_test::plain;
using kovo_sim::rules::Difficulty;

// The live objects start away from the defaults (zeroed option bytes, volumes 1, 2, 3, vibration
// off), so those expectations hold only if apply_to really wrote them. A default Settings stands
// for a story with no saved record.
TEST(MenuSettings, WithoutASavedRecordTheDefaultsApply) {
  kovo_game::options::Options options;
  options.bytes.fill(0);
  kovo_game::audio::AudioSettings volumes{1, 2, 3};
  kovo_game::pads::PadSettings pads{false};
  kovo_game::audio::Sounds sounds;
  apply_to(Settings{}, LiveSettings{&options, &volumes, &pads, &sounds});
  EXPECT_EQ(options.bytes, kovo_game::options::kDefaults);
  EXPECT_EQ(volumes, (kovo_game::audio::AudioSettings{10, 10, 10}));
  EXPECT_TRUE(pads.vibration);
  EXPECT_TRUE(options.on(17));  // autosave
  EXPECT_EQ(sounds.song_mask, 2048u);
  EXPECT_FALSE(sounds.in_order);
  EXPECT_TRUE(sounds.path_music);
}

TEST(MenuSettings, TheRecordsBytesFollowTheOptionsPages) {
  SettingsBytes b{};
  // Byte i holds i + 1, so a field's value tells where it was read: level 12 comes from byte 11,
  // vibration's 16 from byte 15, autosave's 18 from byte 17, the same index options.on(17) uses
  // above. Bytes 4 to 7 hold 5, 6, 7, 8 and read little-endian as 0x08070605.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i + 1);
  const Settings s = settings_of(b);
  EXPECT_EQ(s.song_bits, 0x08070605u);
  EXPECT_EQ(s.level, 12);
  EXPECT_EQ(s.toggle, 16);    // vibration
  EXPECT_EQ(s.switch_c, 18);  // autosave
  EXPECT_EQ(s.song_switch_a, 26);
  EXPECT_EQ(bytes_of(s), b);
  EXPECT_EQ(bytes_of(Settings{}), kovo_game::options::kDefaults);
}

// The live values are laid over the option bytes: volumes go to bytes 8 to 10, difficulty to 11
// and vibration to 15. Byte 12 has no live source among the arguments, so the 2 set in options
// must come through unchanged.
TEST(MenuSettings, ASaveWritesTheLiveVolumesDifficultyAndVibration) {
  kovo_game::options::Options options;
  options.bytes[12] = 2;
  const Settings s =
      saved_settings(options, {3, 4, 5}, kovo_game::pads::PadSettings{false}, Difficulty::Hard);
  const SettingsBytes b = bytes_of(s);
  EXPECT_EQ(b[8], 3);
  EXPECT_EQ(b[9], 4);
  EXPECT_EQ(b[10], 5);
  EXPECT_EQ(b[11], 2);
  EXPECT_EQ(b[12], 2);
  EXPECT_EQ(b[15], 0);
  EXPECT_EQ(difficulty_of(0), Difficulty::Easy);
  EXPECT_EQ(difficulty_of(1), Difficulty::Medium);
  EXPECT_EQ(difficulty_of(7), Difficulty::Hard);
}

TEST(MenuCardJobs, EachJobOpensOnItsStepAndPutsTheLiveStackAside) {
  struct Case {
    std::uint8_t kind;
    bool autosave;
    Shows first;
  };
  // With kSaveChanges the autosave option picks the first step: on, straight to Checking; off,
  // SaveAsk. kSave asks even with autosave on.
  for (const Case c :
       {Case{job::kSaveChanges, true, Shows::Checking}, Case{job::kSaveChanges, false, Shows::SaveAsk},
        Case{job::kSave, true, Shows::SaveAsk}, Case{job::kLoad, false, Shows::Checking},
        Case{job::kSaveAfterDelete, true, Shows::Deleted}}) {
    Menus menus;
    menus.stack = {Entry{plain(PageKind::Title), 0}, Entry{plain(PageKind::GameData), 2}};
    menus.card_work(c.kind);
    // Copied now because open_card_job empties card_job. The page pushed next makes the live stack
    // differ from the queued one, so the checks below can tell which went to stack and which to
    // card_return.
    const Stack queued = menus.card_job->stack;
    menus.stack.push_back(Entry{plain(PageKind::Options), 0});
    const Stack live = menus.stack;
    kovo_game::card::Card card;
    ASSERT_TRUE(open_card_job(menus, card, kovo_game::card::Holds::Readable, c.autosave));
    EXPECT_EQ(card.flow.shows, c.first) << int{c.kind};
    EXPECT_EQ(card.flow.task, c.kind);
    EXPECT_EQ(card.flow.state, kovo_game::card::kRunning);
    EXPECT_EQ(menus.stack, queued);
    EXPECT_EQ(menus.card_return, live);
    EXPECT_FALSE(menus.card_job);
    EXPECT_FALSE(open_card_job(menus, card, kovo_game::card::Holds::Readable, c.autosave));
  }
}

// A save dialog about to act, with the save in a temporary folder.
struct CardRig {
  // Declared before save so that it is destroyed after it: members go in reverse order, and the
  // folder outlives the object whose path points into it.
  kovo_testkit::TempDir dir;
  kovo_game::story::Save save;
  Menus menus;
  kovo_game::card::Card card;

  CardRig() {
    std::ostringstream log;
    save = kovo_game::story::Save::load(dir.path() / "kovo_save.dat", log);
  }
  // Settles the dialog with one pending action. The running state is set again on each call, so
  // one rig can act several times. The result is true when the caller has to run the reload, as
  // for kRead with a readable file.
  bool act(std::uint8_t action, Settings live = {}) {
    card.flow.state = kovo_game::card::kRunning;
    card.flow.action = action;
    return settle_card(menus, card, CardWork{save, live});
  }
};

TEST(MenuCardDialog, ASaveWritesTheLiveSettingsAndShowsItsOutcome) {
  CardRig rig;
  Settings live;
  live.level = 2;
  EXPECT_FALSE(rig.act(kovo_game::card::kWrite, live));
  EXPECT_EQ(rig.card.flow.shows, Shows::Saved);
  EXPECT_TRUE(rig.card.flow.saved);
  EXPECT_EQ(rig.save.story.settings, live);
  ASSERT_TRUE(fs::exists(rig.save.path));

  CardRig blocked;
  std::ofstream(blocked.dir.path() / "blocked") << "x";  // a file where the save's folder goes
  std::ostringstream log;
  // A plain file cannot contain another, so no save can be written below it. load still returns a
  // Save, and the failure appears at the write, as SaveFailed with saved false.
  blocked.save = kovo_game::story::Save::load(blocked.dir.path() / "blocked" / "kovo_save.dat", log);
  blocked.act(kovo_game::card::kWrite);
  EXPECT_EQ(blocked.card.flow.shows, Shows::SaveFailed);
  EXPECT_FALSE(blocked.card.flow.saved);
}

TEST(MenuCardDialog, ALoadOfNoReadableSaveIsRefusedAndAReadableOneAsksForTheReload) {
  CardRig rig;
  EXPECT_FALSE(rig.act(kovo_game::card::kRead));
  EXPECT_EQ(rig.card.flow.shows, Shows::LoadFailed);
  EXPECT_EQ(rig.card.flow.holds, kovo_game::card::Holds::Unreadable);
  rig.save.store_now();
  EXPECT_TRUE(rig.act(kovo_game::card::kRead));
  EXPECT_EQ(rig.card.flow.shows, Shows::Loaded);
  EXPECT_TRUE(rig.card.flow.loaded);
}

TEST(MenuCardDialog, ClosingPutsTheStackBackAndResetsTheScrollsOfPagesLeft) {
  CardRig rig;
  rig.menus.stack = {Entry{plain(PageKind::Title), 0}, Entry{plain(PageKind::GameData), 0}};
  // Scrolls are judged against this restored stack, not the dialog's: Options is on it, so its 7
  // stays, while Trax is not, so its 3 goes to 0.
  rig.menus.card_return = Stack{Entry{plain(PageKind::Title), 0}, Entry{plain(PageKind::Options), 4}};
  rig.menus.options_scroll = 7;
  rig.menus.trax_scroll = 3;
  rig.card.flow.state = kovo_game::card::kFinished;
  rig.card.flow.saved = true;
  settle_card(rig.menus, rig.card, CardWork{rig.save, {}});
  EXPECT_EQ(rig.card.flow.state, kovo_game::card::kClosed);
  EXPECT_TRUE(rig.card.closed_this_frame);
  EXPECT_EQ(rig.menus.stack.back(), (Entry{plain(PageKind::Options), 4}));
  EXPECT_FALSE(rig.menus.card_return);
  EXPECT_EQ(rig.menus.options_scroll, 7u);  // Options is still on the stack
  EXPECT_EQ(rig.menus.trax_scroll, 0u);
}

TEST(MenuCardDialog, AFailedSaveAfterStoringATeamStepsTheWizardBackAndTheStoryWithIt) {
  // Covers both ways the wizard may have stored the team, and both must end with the list holding
  // just the earlier team. Replaced: Oslo took Rome's place at index 0, and committed_team carries
  // Rome to put back. Added: Oslo sits at index 1 with no earlier team, so undoing removes that
  // entry.
  for (const bool replaced : {false, true}) {
    CardRig rig;
    const kovo_sim::career::story::CreatedTeam before{"Rome", "Lions", {}, 29};
    const kovo_sim::career::story::CreatedTeam stored{"Oslo", "Bears", {}, 30};
    rig.save.story.created_teams = {before, stored};
    if (replaced) {
      rig.save.story.created_teams = {stored};
      rig.menus.committed_team = CommittedTeam{0, before};
    } else {
      rig.menus.committed_team = CommittedTeam{1, std::nullopt};
    }
    rig.menus.post_commit = true;
    rig.menus.team_picks = {11, 12, 13, 14, 15};
    const Stack shown{Entry{plain(PageKind::Title), 0}, Entry{plain(PageKind::TeamWizard), 0}};
    rig.menus.stack = shown;
    rig.menus.card_return = Stack{Entry{plain(PageKind::Title), 0}, Entry{plain(PageKind::CreatedTeams), 0}};
    rig.card.flow.state = kovo_game::card::kFinished;
    rig.card.flow.saved = false;
    settle_card(rig.menus, rig.card, CardWork{rig.save, {}});
    EXPECT_EQ(rig.menus.stack, shown);
    EXPECT_EQ(rig.menus.wizard_step, 1);
    EXPECT_TRUE(rig.menus.roster_return);
    EXPECT_FALSE(rig.menus.post_commit);
    EXPECT_EQ(rig.menus.team_picks, (std::vector<std::uint64_t>{11, 12, 13, 14}));  // the fifth taken back
    EXPECT_EQ(rig.save.story.created_teams, std::vector<kovo_sim::career::story::CreatedTeam>{before});
  }
}

// A world holding what reload reads and writes, over the sample disc.
struct ReloadRig {
  kovo_testkit::TempDir dir;
  engine::World world;

  explicit ReloadRig(bool players = true) {
    auto iso = kovo_assets::iso::Iso::open(
        kovo_assets::iso::ImageReader::from_bytes(kovo_testkit::SamplePrimaryDisc::make().image()));
    auto disc = kovo_game::setup::Disc::read(std::move(*iso));
    EXPECT_TRUE(disc) << disc.error().to_string();
    if (!players) {
      // A disc whose player table cannot be read any more.
      auto tables = kovo_game_test::empty_disc();
      // The rows read from the sample disc are carried over, so a failed reload has real data to
      // leave alone; with empty tables a wipe would go unnoticed.
      tables.players = disc->players;
      tables.teams = disc->teams;
      world.insert_resource(std::move(tables));
    } else {
      world.insert_resource(std::move(*disc));
    }
    std::ostringstream log;
    auto save = kovo_game::story::Save::load(dir.path() / "kovo_save.dat", log);
    save.story.reward_points = 11;
    world.insert_resource(std::move(save));
    world.insert_resource(kovo_game::options::Options{});
    world.insert_resource(kovo_game::audio::AudioSettings{4, 5, 6});
    world.insert_resource(kovo_game::pads::PadSettings{true});
    kovo_game::setup::MatchSetup setup;
    setup.teams = {2, 3};
    world.insert_resource(setup);
    kovo_game::card::Card card;
    card.flow.state = kovo_game::card::kRunning;
    // The dialog claims success before reload runs, as settle_card leaves it after a kRead; a
    // failing reload has to take this back.
    card.flow.show(Shows::Loaded);
    card.flow.loaded = true;
    world.insert_resource(card);
  }
  // Writes raw bytes without going through Save, so a damaged file can be made as well as a valid
  // one. Binary mode keeps newline bytes unchanged on Windows, and the temporary stream closes at
  // the end of the statement, before reload opens the file.
  void write_save(std::span<const std::uint8_t> bytes) {
    std::ofstream(world.resource<kovo_game::story::Save>().path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string& message() { return world.resource<Message>().text; }
};

TEST(MenuReload, AValidSaveReplacesTheStoryTablesAndSettings) {
  ReloadRig rig;
  kovo_game::story::Story stored;
  stored.reward_points = 99;
  Settings s;
  s.level = 7;  // past the hardest
  s.volumes = {1, 2, 3};
  s.toggle = 0;
  stored.settings = s;
  rig.write_save(stored.write());
  kovo_game::teams::TeamEditing editing;
  editing.team = kovo_sim::career::story::CreatedTeam{"Rome", "Lions", {}, 29};
  editing.slot = 3;
  rig.world.insert_resource(editing);
  kovo_game::ballers::Editing baller;
  baller.baller = kovo_sim::career::story::CreatedBaller{};
  baller.budget = 40;
  rig.world.insert_resource(baller);
  ASSERT_TRUE(reload(rig.world));
  const auto& save = rig.world.resource<kovo_game::story::Save>();
  EXPECT_EQ(save.story.reward_points, 99u);
  EXPECT_EQ(rig.world.resource<kovo_game::teams::TeamEditing>(), kovo_game::teams::TeamEditing{});
  // The baller being edited belonged to the story replaced.
  EXPECT_FALSE(rig.world.resource<kovo_game::ballers::Editing>().baller.has_value());
  EXPECT_FALSE(rig.world.resource<kovo_game::ballers::Editing>().budget.has_value());
  EXPECT_EQ(rig.world.resource<kovo_game::audio::AudioSettings>(),
            (kovo_game::audio::AudioSettings{1, 2, 3}));
  EXPECT_FALSE(rig.world.resource<kovo_game::pads::PadSettings>().vibration);
  const auto& setup = rig.world.resource<kovo_game::setup::MatchSetup>();
  EXPECT_EQ(setup.rules.difficulty, Difficulty::Hard);
  EXPECT_EQ(setup.teams, (std::array<std::size_t, 2>{0, 1}));
  EXPECT_EQ(rig.world.resource<kovo_game::card::Card>().flow.shows, Shows::Loaded);
}

TEST(MenuReload, AFailedReloadChangesNothingAndSaysWhy) {
  struct Case {
    const char* what;
    bool players;
    std::optional<std::vector<std::uint8_t>> file;
    std::string message_start;
  };
  kovo_game::story::Story other;
  other.reward_points = 5;
  // The last case pairs a valid save of 5 points with the unreadable disc: the story must stay as
  // it was although the file is good, so the reload is all or nothing.
  const std::vector<Case> cases{
      {"missing", true, std::nullopt, "i/o error: "},
      {"damaged", true, std::vector<std::uint8_t>{1, 2, 3, 4, 5}, "The save file is damaged or unsupported."},
      {"no player table", false, other.write(), "Could not load players: "},
  };
  for (const Case& c : cases) {
    ReloadRig rig(c.players);
    if (c.file) rig.write_save(*c.file);
    // Copies, not references: a reference would follow the resource and compare it with itself
    // after the reload.
    const auto story = rig.world.resource<kovo_game::story::Save>().story;
    const auto players = rig.world.resource<kovo_game::setup::Disc>().players;
    const auto options = rig.world.resource<kovo_game::options::Options>();
    const auto setup_teams = rig.world.resource<kovo_game::setup::MatchSetup>().teams;
    EXPECT_FALSE(reload(rig.world)) << c.what;
    // rfind from position 0 can match only at the start, so this is a prefix test; what follows
    // the prefix is left open.
    EXPECT_EQ(rig.message().rfind(c.message_start, 0), 0u) << c.what << ": " << rig.message();
    EXPECT_EQ(rig.world.resource<kovo_game::story::Save>().story, story) << c.what;
    EXPECT_EQ(rig.world.resource<kovo_game::setup::Disc>().players, players) << c.what;
    EXPECT_EQ(rig.world.resource<kovo_game::options::Options>(), options) << c.what;
    EXPECT_EQ(rig.world.resource<kovo_game::setup::MatchSetup>().teams, setup_teams) << c.what;
    // The dialog had said the load succeeded: it now says it failed.
    const auto& flow = rig.world.resource<kovo_game::card::Card>().flow;
    EXPECT_EQ(flow.shows, Shows::LoadFailed) << c.what;
    EXPECT_FALSE(flow.loaded) << c.what;
  }
}

// ReloadData is a one-shot request. Without it the 42 points in the file are ignored and 11 stay;
// with it the file is loaded and the request removed, so it does not carry over to the next run of
// the system.
TEST(MenuReload, TheSystemRunsOnlyWhenAsked) {
  ReloadRig rig;
  kovo_game::story::Story stored;
  stored.reward_points = 42;
  rig.write_save(stored.write());
  reload_data(rig.world);
  EXPECT_EQ(rig.world.resource<kovo_game::story::Save>().story.reward_points, 11u);
  rig.world.insert_resource(ReloadData{});
  reload_data(rig.world);
  EXPECT_EQ(rig.world.resource<kovo_game::story::Save>().story.reward_points, 42u);
  EXPECT_EQ(rig.world.find_resource<ReloadData>(), nullptr);
}

}  // namespace
}  // namespace menu_save_data_test
