// pages/: the front end's page views and models by menu area; this header holds the pages' record.
//
// The front end's pages: 65 kinds numbered 0 to 64, each with the data it carries.
//
// A page is its kind and two 64-bit data words. Kinds that carry one index keep it in the first
// word, the two kinds that carry two indices (BallerWizard, MoveList, MoveAsk) use both, and the
// two byte kinds (UpdateTeam's stage, CreditsRoll's roll) keep the byte in the first word. Unused
// words are 0, so two pages are equal exactly when their kinds and their data are. Pages are made
// only through the factories below, one per kind that carries data and `Page(kind)` for the rest;
// `Page(kind)` refuses a kind that carries data.
//
// Dialog kinds (drawn over the page beneath them): 8, 10, 12, 14, 22, 28, 32, 35, 36, 39, 40, 44,
// 45 and 58.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kovo_game::menu {

enum class PageKind : std::uint8_t {
  Title = 0,
  MainMenu = 1,
  PlayIt = 2,
  Difficulty = 3,
  ChooseSides = 4,
  ChooseTeam = 5,
  ChoosePlayers = 6,
  ChooseCourt = 7,
  CourtConfirm = 8,
  MyRules = 9,
  RulesCancelAsk = 10,
  ChooseBaller = 11,
  CareerSlot = 12,
  PremadeBaller = 13,
  PremadeAsk = 14,
  CityMap = 15,
  City = 16,
  CityEvent = 17,
  CareerTeam = 18,
  YourTeam = 19,
  UpdateTeam = 20,
  Rewards = 21,
  RewardAsk = 22,
  Congratulations = 23,
  JoinTeam = 24,
  School = 25,
  LeagueChallenge = 26,
  LeagueTeam = 27,
  DevelopmentAsk = 28,
  LeagueRegion = 29,
  MyTeam = 30,
  CreateABaller = 31,
  BallerSlot = 32,
  BallerEditor = 33,
  BallerWizard = 34,
  BallerWizardAsk = 35,
  BallerAsk = 36,
  EditMoves = 37,
  MoveList = 38,
  MoveAsk = 39,
  OptionsCancelAsk = 40,
  PcSettings = 41,
  Tournament = 42,
  GameData = 43,
  DeleteList = 44,
  DeleteAsk = 45,
  Extras = 46,
  WhatsNew = 47,
  Spotlight = 48,
  MoveGallery = 49,
  HighScores = 50,
  EnterNames = 51,
  CreatedTeams = 52,
  TeamWizard = 53,
  TeamEditor = 54,
  ChooseAPlayer = 55,
  Options = 56,
  Trax = 57,
  TraxAsk = 58,
  ControllerLayout = 59,
  OnlineMenu = 60,
  Matches = 61,
  Controls = 62,
  Credits = 63,
  CreditsRoll = 64,
};

inline constexpr std::size_t kPageKinds = 65;

// What a kind carries besides its tag.
enum class Carries : std::uint8_t { Nothing, Byte, OneWord, TwoWords };
[[nodiscard]] Carries carries(PageKind kind);

struct Page {
  PageKind kind = PageKind::Title;
  std::uint64_t first = 0;   // the index (or byte) of a kind with data
  std::uint64_t second = 0;  // the second index of a two-word kind

  Page() = default;
  // A kind without data; throws kovo_base::Panic for a kind that carries some.
  explicit Page(PageKind kind);

  [[nodiscard]] std::uint8_t tag() const { return static_cast<std::uint8_t>(kind); }
  // The byte of UpdateTeam and CreditsRoll (0 for every other kind).
  [[nodiscard]] std::uint8_t byte() const { return static_cast<std::uint8_t>(first); }
  [[nodiscard]] bool is(PageKind k) const { return kind == k; }
  // Drawn over the page beneath it.
  [[nodiscard]] bool is_dialog() const;

  // One factory per kind with data.
  [[nodiscard]] static Page choose_team(std::uint64_t side);
  [[nodiscard]] static Page career_slot(std::uint64_t slot);
  [[nodiscard]] static Page premade_baller(std::uint64_t slot);
  [[nodiscard]] static Page premade_ask(std::uint64_t slot);
  [[nodiscard]] static Page city(std::uint64_t city);
  [[nodiscard]] static Page city_event(std::uint64_t event);
  [[nodiscard]] static Page update_team(std::uint8_t stage);
  [[nodiscard]] static Page congratulations(std::uint64_t completion);
  [[nodiscard]] static Page development_ask(std::uint64_t card);
  [[nodiscard]] static Page league_region(std::uint64_t region);
  [[nodiscard]] static Page baller_slot(std::uint64_t slot);
  [[nodiscard]] static Page baller_editor(std::uint64_t slot);
  [[nodiscard]] static Page baller_wizard(std::uint64_t slot, std::uint64_t step);
  [[nodiscard]] static Page baller_wizard_ask(std::uint64_t slot);
  [[nodiscard]] static Page baller_ask(std::uint64_t index);
  [[nodiscard]] static Page edit_moves(std::uint64_t category);
  [[nodiscard]] static Page move_list(std::uint64_t category, std::uint64_t slot);
  [[nodiscard]] static Page move_ask(std::uint64_t category, std::uint64_t slot);
  [[nodiscard]] static Page tournament(std::uint64_t event);
  [[nodiscard]] static Page delete_list(std::uint64_t list);
  [[nodiscard]] static Page move_gallery(std::uint64_t category);
  [[nodiscard]] static Page team_editor(std::uint64_t index);
  [[nodiscard]] static Page credits_roll(std::uint8_t roll);

  friend bool operator==(const Page&, const Page&) = default;

 private:
  constexpr Page(PageKind k, std::uint64_t a, std::uint64_t b) : kind(k), first(a), second(b) {}
};

// The kind's name as the code spells it ("MainMenu"), for log lines and test names.
[[nodiscard]] std::string_view name(PageKind kind);
// The page's own English title; empty for the kinds without one (Title, CreditsRoll) and for
// the titles taken from the data (City, CityEvent, LeagueRegion).
[[nodiscard]] std::string_view own_title(PageKind kind);
// The labels of a page whose rows are always the same words, in row order; empty for the kinds whose
// rows follow the data.
[[nodiscard]] std::span<const std::string_view> own_labels(PageKind kind);

}  // namespace kovo_game::menu
