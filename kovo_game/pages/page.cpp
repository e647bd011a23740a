/*
 * Describes the page kinds in one constant table and builds page records that agree with it.
 * Questions about a kind (its name, title, fixed labels, whether it is a dialog, what data it
 * carries) all go through row(), which picks the table entry by the kind's number, so the order of
 * the entries holds the answers together. The public one-argument constructor asks the same table
 * in order to turn away kinds that need data, while the factories fill in the data words
 * themselves and skip that test. Nothing here changes at run time.
 */
#include "kovo_game/pages/page.hpp"

#include <array>
#include <span>
#include <string>

#include "base/panic.hpp"

namespace kovo_game::menu {

namespace {

// Entries are filled by position, and name and title have the same type, so swapping the two still
// compiles. The members from carries on have defaults, which lets an entry stop after its dialog
// flag when its page has no fixed labels.
struct KindRow {
  std::string_view name;
  std::string_view title;
  Carries carries = Carries::Nothing;
  bool dialog = false;
  // A view, not a copy: the array behind it has to live as long as the table, which the
  // namespace-scope arrays below do. A kind that gives none keeps an empty span, so own_labels
  // returns five entries for MyRules and zero for Rewards.
  std::span<const std::string_view> labels{};
};

// Short names that keep the table's third column narrow. They must match what the factories store:
// W for one index, WW for two, B for a single byte.
constexpr Carries N = Carries::Nothing, B = Carries::Byte, W = Carries::OneWord, WW = Carries::TwoWords;

// The labels of the pages whose rows are always the same words.
constexpr std::array<std::string_view, 1> kTitle{"Press Start"};
// The element count is written out by hand. One label too many fails to compile, but one too few
// leaves an empty label at the end that the span still counts as a row, so change the count
// together with the words.
constexpr std::array<std::string_view, 6> kMainMenu{"Play It", "My Team",     "Rewards",
                                                    "Options", "High Scores", "Inside Vexo. 2"};
constexpr std::array<std::string_view, 4> kPlayIt{"Pick Up Game", "League Challenge", "Ru D Uverid",
                                                  "Kovo School"};
constexpr std::array<std::string_view, 3> kDifficulty{"Legendary", "Mad Game", "Got Game"};
constexpr std::array<std::string_view, 1> kChooseSides{""};
constexpr std::array<std::string_view, 2> kCourtConfirm{"Play Game", "My Rules"};
constexpr std::array<std::string_view, 5> kMyRules{"Game Mode", "Play To", "Spot Points", "Shot Clock",
                                                   "Play Game"};
constexpr std::array<std::string_view, 2> kRulesCancelAsk{"Yes", "No"};
// Shared by PremadeAsk and BallerWizardAsk, so a change to the words or their order shows up in
// both dialogs.
constexpr std::array<std::string_view, 3> kKeepAsk{"YES", "EDIT", "CANCEL"};
constexpr std::array<std::string_view, 6> kCityMap{"New York", "Chicago", "Philly",
                                                   "Seattle",  "Oakland", "Los Angeles"};
constexpr std::array<std::string_view, 2> kMyTeam{"Create A Baller", "Create Team"};
constexpr std::array<std::string_view, 6> kGameData{
    "Save", "Load", "Delete Name", "Delete Created Team", "Delete Created Baller", "Exit"};
constexpr std::array<std::string_view, 5> kExtras{"What's New In 2", "The Moves", "Pelundo Ravesk",
                                                  "Vexo. 2 Trailer", "KWTX 3 Preview"};
constexpr std::array<std::string_view, 5> kWhatsNew{"Play All", "New Game", "Take On The League",
                                                    "Ru D Uverid", "Vexo. 2 Rewards"};
constexpr std::array<std::string_view, 2> kSpotlight{"New York City", "Vexo. 2"};

// In tag order.
constexpr std::array<KindRow, kPageKinds> KINDS{{
    {"Title", "", N, false, kTitle},
    {"MainMenu", "Main Menu", N, false, kMainMenu},
    {"PlayIt", "Play It", N, false, kPlayIt},
    {"Difficulty", "Difficulty", N, false, kDifficulty},
    {"ChooseSides", "Choose Sides", N, false, kChooseSides},
    {"ChooseTeam", "Choose Opponent", W, false},
    {"ChoosePlayers", "Choose Players", N, false},
    {"ChooseCourt", "Choose Court", N, false},
    {"CourtConfirm", "Choose Court", N, true, kCourtConfirm},
    {"MyRules", "My Rules", N, false, kMyRules},
    {"RulesCancelAsk", "My Rules", N, true, kRulesCancelAsk},
    {"ChooseBaller", "Choose Baller", N, false},
    {"CareerSlot", "Choose Baller", W, true},
    {"PremadeBaller", "Choose Baller", W, false},
    {"PremadeAsk", "Choose Baller", W, true, kKeepAsk},
    {"CityMap", "The Map", N, false, kCityMap},
    {"City", "", W, false},
    {"CityEvent", "", W, false},
    {"CareerTeam", "Create Team", N, false},
    {"YourTeam", "Your Team", N, false},
    {"UpdateTeam", "Update Team", B, false},
    {"Rewards", "Rewards", N, false},
    {"RewardAsk", "Rewards", N, true},
    {"Congratulations", "Congratulations!", W, false},
    {"JoinTeam", "Join Team", N, false},
    {"School", "Kovo School", N, false},
    {"LeagueChallenge", "League Challenge", N, false},
    {"LeagueTeam", "Choose Team", N, false},
    {"DevelopmentAsk", "Which Baller Receives Development Points?", W, true},
    {"LeagueRegion", "", W, false},
    {"MyTeam", "My Team", N, false, kMyTeam},
    {"CreateABaller", "Create A Baller", N, false},
    {"BallerSlot", "Create A Baller", W, true},
    {"BallerEditor", "Create A Baller", W, false},
    {"BallerWizard", "Create Baller", WW, false},
    {"BallerWizardAsk", "Create Baller", W, true, kKeepAsk},
    {"BallerAsk", "Create Baller", W, true},
    {"EditMoves", "Edit Moves", W, false},
    {"MoveList", "Edit Moves", WW, false},
    {"MoveAsk", "Edit Moves", WW, true},
    {"OptionsCancelAsk", "Options", N, true},
    {"PcSettings", "PC Settings", N, false},
    {"Tournament", "Tournament", W, false},
    {"GameData", "Game Data", N, false, kGameData},
    {"DeleteList", "Game Data", W, true},
    {"DeleteAsk", "Game Data", N, true},
    {"Extras", "Inside Vexo. 2", N, false, kExtras},
    {"WhatsNew", "What's New In 2", N, false, kWhatsNew},
    {"Spotlight", "Pelundo On...", N, false, kSpotlight},
    {"MoveGallery", "The Moves", W, false},
    {"HighScores", "High Scores", N, false},
    {"EnterNames", "Enter Names", N, false},
    {"CreatedTeams", "Create Team", N, false},
    {"TeamWizard", "Create Team", N, false},
    {"TeamEditor", "Create Team", W, false},
    {"ChooseAPlayer", "Choose A Player", N, false},
    {"Options", "Options", N, false},
    {"Trax", "Trax", N, false},
    {"TraxAsk", "Trax", N, true},
    {"ControllerLayout", "Controller Layout", N, false},
    {"OnlineMenu", "Online", N, false},
    {"Matches", "Matches", N, false},
    {"Controls", "Controls", N, false},
    {"Credits", "Credits", N, false},
    {"CreditsRoll", "", B, false},
}};

// Works only while KINDS stays in the order of the enum's numbers; an entry put in the wrong place
// compiles and shifts the answers for the kinds after it. The remainder keeps the index inside the
// table for a value that is no enumerator: 65 % 65 is 0, so such a kind reads as Title.
const KindRow& row(PageKind kind) { return KINDS[static_cast<std::size_t>(kind) % kPageKinds]; }

}  // namespace

Carries carries(PageKind kind) { return row(kind).carries; }
// The view returned here, like those of own_title and own_labels, points at constant data that
// lasts for the whole program, so callers may keep it without copying.
std::string_view name(PageKind kind) { return row(kind).name; }
std::string_view own_title(PageKind kind) { return row(kind).title; }
std::span<const std::string_view> own_labels(PageKind kind) { return row(kind).labels; }

// The two data words keep their default of 0, which is what makes two pages of the same plain kind
// equal. Page(PageKind::MyTeam) passes, while Page(PageKind::City) throws with the text "page City
// made without its data".
Page::Page(PageKind k) : kind(k) {
  if (carries(k) != Carries::Nothing)
    throw kovo_base::Panic("page " + std::string(name(k)) + " made without its data");
}

bool Page::is_dialog() const { return row(kind).dialog; }

// The braces in this and the following factories select the private three-argument constructor,
// which does not consult the table. The kind named in a factory therefore has to agree with its
// carries column by hand, and a one-index factory passes 0 as the second word so that equality
// depends on the index alone.
Page Page::choose_team(std::uint64_t side) { return {PageKind::ChooseTeam, side, 0}; }
Page Page::career_slot(std::uint64_t slot) { return {PageKind::CareerSlot, slot, 0}; }
Page Page::premade_baller(std::uint64_t slot) { return {PageKind::PremadeBaller, slot, 0}; }
Page Page::premade_ask(std::uint64_t slot) { return {PageKind::PremadeAsk, slot, 0}; }
Page Page::city(std::uint64_t city) { return {PageKind::City, city, 0}; }
Page Page::city_event(std::uint64_t event) { return {PageKind::CityEvent, event, 0}; }
// The byte widens into the first word and Page::byte() narrows it back, so a stage from 0 to 255
// survives the round trip unchanged.
Page Page::update_team(std::uint8_t stage) { return {PageKind::UpdateTeam, stage, 0}; }
Page Page::congratulations(std::uint64_t completion) { return {PageKind::Congratulations, completion, 0}; }
Page Page::development_ask(std::uint64_t card) { return {PageKind::DevelopmentAsk, card, 0}; }
Page Page::league_region(std::uint64_t region) { return {PageKind::LeagueRegion, region, 0}; }
Page Page::baller_slot(std::uint64_t slot) { return {PageKind::BallerSlot, slot, 0}; }
Page Page::baller_editor(std::uint64_t slot) { return {PageKind::BallerEditor, slot, 0}; }
// The step goes in the second word, so each step of the wizard is a page of its own:
// baller_wizard(1, 2) and baller_wizard(1, 3) compare unequal.
Page Page::baller_wizard(std::uint64_t slot, std::uint64_t step) {
  return {PageKind::BallerWizard, slot, step};
}
Page Page::baller_wizard_ask(std::uint64_t slot) { return {PageKind::BallerWizardAsk, slot, 0}; }
Page Page::baller_ask(std::uint64_t index) { return {PageKind::BallerAsk, index, 0}; }
Page Page::edit_moves(std::uint64_t category) { return {PageKind::EditMoves, category, 0}; }
// Category first, slot second, the same order as move_ask. Both are plain 64-bit numbers, so
// exchanged arguments compile and give a different page.
Page Page::move_list(std::uint64_t category, std::uint64_t slot) {
  return {PageKind::MoveList, category, slot};
}
Page Page::move_ask(std::uint64_t category, std::uint64_t slot) {
  return {PageKind::MoveAsk, category, slot};
}
Page Page::tournament(std::uint64_t event) { return {PageKind::Tournament, event, 0}; }
Page Page::delete_list(std::uint64_t list) { return {PageKind::DeleteList, list, 0}; }
Page Page::move_gallery(std::uint64_t category) { return {PageKind::MoveGallery, category, 0}; }
Page Page::team_editor(std::uint64_t index) { return {PageKind::TeamEditor, index, 0}; }
Page Page::credits_roll(std::uint8_t roll) { return {PageKind::CreditsRoll, roll, 0}; }

}  // namespace kovo_game::menu
