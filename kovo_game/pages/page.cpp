#include "kovo_game/pages/page.hpp"

#include <array>
#include <string>

#include "base/panic.hpp"

namespace kovo_game::menu {

namespace {

struct KindRow {
  std::string_view name;
  std::string_view title;
  Carries carries = Carries::Nothing;
  bool dialog = false;
};

constexpr Carries N = Carries::Nothing, B = Carries::Byte, W = Carries::OneWord, WW = Carries::TwoWords;

// In tag order.
constexpr std::array<KindRow, kPageKinds> KINDS{{
    {"Title", "", N, false},
    {"MainMenu", "Main Menu", N, false},
    {"PlayIt", "Play It", N, false},
    {"Difficulty", "Difficulty", N, false},
    {"ChooseSides", "Choose Sides", N, false},
    {"ChooseTeam", "Choose Opponent", W, false},
    {"ChoosePlayers", "Choose Players", N, false},
    {"ChooseCourt", "Choose Court", N, false},
    {"CourtConfirm", "Choose Court", N, true},
    {"MyRules", "My Rules", N, false},
    {"RulesCancelAsk", "My Rules", N, true},
    {"ChooseBaller", "Choose Baller", N, false},
    {"CareerSlot", "Choose Baller", W, true},
    {"PremadeBaller", "Choose Baller", W, false},
    {"PremadeAsk", "Choose Baller", W, true},
    {"CityMap", "The Map", N, false},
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
    {"MyTeam", "My Team", N, false},
    {"CreateABaller", "Create A Baller", N, false},
    {"BallerSlot", "Create A Baller", W, true},
    {"BallerEditor", "Create A Baller", W, false},
    {"BallerWizard", "Create Baller", WW, false},
    {"BallerWizardAsk", "Create Baller", W, true},
    {"BallerAsk", "Create Baller", W, true},
    {"EditMoves", "Edit Moves", W, false},
    {"MoveList", "Edit Moves", WW, false},
    {"MoveAsk", "Edit Moves", WW, true},
    {"OptionsCancelAsk", "Options", N, true},
    {"PcSettings", "PC Settings", N, false},
    {"Tournament", "Tournament", W, false},
    {"GameData", "Game Data", N, false},
    {"DeleteList", "Game Data", W, true},
    {"DeleteAsk", "Game Data", N, true},
    {"Extras", "Inside Vexo. 2", N, false},
    {"WhatsNew", "What's New In 2", N, false},
    {"Spotlight", "Pelundo On...", N, false},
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

const KindRow& row(PageKind kind) { return KINDS[static_cast<std::size_t>(kind) % kPageKinds]; }

}  // namespace

Carries carries(PageKind kind) { return row(kind).carries; }
std::string_view name(PageKind kind) { return row(kind).name; }
std::string_view own_title(PageKind kind) { return row(kind).title; }

Page::Page(PageKind k) : kind(k) {
  if (carries(k) != Carries::Nothing)
    throw kovo_base::Panic("page " + std::string(name(k)) + " made without its data");
}

bool Page::is_dialog() const { return row(kind).dialog; }

Page Page::choose_team(std::uint64_t side) { return {PageKind::ChooseTeam, side, 0}; }
Page Page::career_slot(std::uint64_t slot) { return {PageKind::CareerSlot, slot, 0}; }
Page Page::premade_baller(std::uint64_t slot) { return {PageKind::PremadeBaller, slot, 0}; }
Page Page::premade_ask(std::uint64_t slot) { return {PageKind::PremadeAsk, slot, 0}; }
Page Page::city(std::uint64_t city) { return {PageKind::City, city, 0}; }
Page Page::city_event(std::uint64_t event) { return {PageKind::CityEvent, event, 0}; }
Page Page::update_team(std::uint8_t stage) { return {PageKind::UpdateTeam, stage, 0}; }
Page Page::congratulations(std::uint64_t completion) { return {PageKind::Congratulations, completion, 0}; }
Page Page::development_ask(std::uint64_t card) { return {PageKind::DevelopmentAsk, card, 0}; }
Page Page::league_region(std::uint64_t region) { return {PageKind::LeagueRegion, region, 0}; }
Page Page::baller_slot(std::uint64_t slot) { return {PageKind::BallerSlot, slot, 0}; }
Page Page::baller_editor(std::uint64_t slot) { return {PageKind::BallerEditor, slot, 0}; }
Page Page::baller_wizard(std::uint64_t slot, std::uint64_t step) {
  return {PageKind::BallerWizard, slot, step};
}
Page Page::baller_wizard_ask(std::uint64_t slot) { return {PageKind::BallerWizardAsk, slot, 0}; }
Page Page::baller_ask(std::uint64_t index) { return {PageKind::BallerAsk, index, 0}; }
Page Page::edit_moves(std::uint64_t category) { return {PageKind::EditMoves, category, 0}; }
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
