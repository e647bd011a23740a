#include "kovo_game/menu/draw/draw.hpp"

#include <algorithm>
#include <array>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"
#include "engine/app/asset.hpp"
#include "engine/app/time.hpp"
#include "engine/draw/ui.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/card.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/panels.hpp"
#include "kovo_game/look/portraits.hpp"
#include "kovo_game/menu/draw/draw_pages.hpp"
#include "kovo_game/menu/draw/exit_ask.hpp"
#include "kovo_game/menu/draw/help_view.hpp"
#include "kovo_game/menu/flows/attract.hpp"
#include "kovo_game/menu/flows/typing.hpp"
#include "kovo_game/menu/keys/play_pages.hpp"
#include "kovo_game/menu/stack/items.hpp"
#include "kovo_game/menu/stack/screens.hpp"
#include "kovo_game/pages/career/bracket_view.hpp"
#include "kovo_game/pages/career/careers.hpp"
#include "kovo_game/pages/career/join_view.hpp"
#include "kovo_game/pages/career/region_view.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/pages/my_team/game_data.hpp"
#include "kovo_game/pages/options/trax_view.hpp"
#include "kovo_game/pages/rewards/rewards_view.hpp"
#include "kovo_game/settings/volumes.hpp"
#include "kovo_game/transitions/movie.hpp"
#include "kovo_game/transitions/transition.hpp"

#include <fmt/format.h>

namespace kovo_game::menu {

namespace {

using K = PageKind;

bool one_of(K kind, std::initializer_list<K> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

struct DiscLine {
  std::string_view file;
  std::size_t line = 0;
};

// The disc's title of a page, where it has one.
std::optional<DiscLine> title_line(const Page& page) {
  switch (page.kind) {
    case K::MainMenu:
      return DiscLine{"mainmenu.txt", 0};
    case K::PlayIt:
      return DiscLine{"playit.txt", 0};
    case K::Difficulty:
      return DiscLine{"difficulty.txt", 0};
    case K::ChooseSides:
      return DiscLine{"entername.txt", 0};
    case K::ChooseTeam:
      return DiscLine{"common_fe.txt", 0};
    case K::ChoosePlayers:
      return DiscLine{"common.txt", 21};
    case K::ChooseCourt:
    case K::CourtConfirm:
      return DiscLine{"choosecrt.txt", 0};
    case K::MyRules:
    case K::RulesCancelAsk:
      return DiscLine{"setchallenge.txt", 0};
    case K::ChooseBaller:
    case K::CareerSlot:
      return DiscLine{"storymainmenu.txt", 0};
    case K::CityMap:
      return DiscLine{"mapscreen.txt", 0};
    case K::City:
      return DiscLine{"mapscreen.txt", 1};
    case K::CareerTeam:
    case K::CreatedTeams:
    case K::TeamWizard:
    case K::TeamEditor:
      return DiscLine{"createteam.txt", 0};
    case K::UpdateTeam:
      return DiscLine{"updateteam.txt", 0};
    case K::Congratulations:
      return page.first == 0 ? DiscLine{"qvdtcend.txt", 0} : DiscLine{"bealegendend.txt", 10};
    case K::JoinTeam:
      return DiscLine{"common_fe.txt", 19};
    case K::LeagueChallenge:
    case K::LeagueRegion:
      return DiscLine{"choosergn.txt", 0};
    case K::LeagueTeam:
      return DiscLine{"common_fe.txt", 0};
    case K::MyTeam:
      return DiscLine{"myteam.txt", 0};
    case K::CreateABaller:
    case K::BallerSlot:
      return DiscLine{"myteam.txt", 1};
    case K::BallerEditor:
      return DiscLine{"editplyr.txt", 12};
    case K::BallerWizard:
    case K::BallerWizardAsk:
      return DiscLine{"createplyr.txt", 3};
    case K::EditMoves:
    case K::MoveList:
    case K::MoveAsk:
      return DiscLine{"editplyr_moves.txt", 0};
    case K::OptionsCancelAsk:
    case K::Options:
      return DiscLine{"options.txt", 0};
    case K::Extras:
      return DiscLine{"dvdcontent.txt", 0};
    case K::WhatsNew:
      return DiscLine{"dvdnewin2.txt", 0};
    case K::Spotlight:
      return DiscLine{"dvdpelundo.txt", 0};
    case K::MoveGallery:
      return DiscLine{"editplyr_moves.txt", 14};
    case K::EnterNames:
      return DiscLine{"entername.txt", 0};
    case K::Trax:
      return DiscLine{"bigradio.txt", 0};
    case K::ControllerLayout:
      return DiscLine{"controlconfig.txt", 0};
    default:
      return std::nullopt;
  }
}

std::optional<std::string> text_of(const look::Look* look, std::string_view file, std::size_t line) {
  if (look == nullptr) return std::nullopt;
  return look->text(file, line);
}

std::optional<std::string> text_id_of(const look::Look* look, std::uint16_t id) {
  if (look == nullptr) return std::nullopt;
  return look->text_id(id);
}

// The kinds that show a key hint.
bool shows_hint(K kind) {
  return one_of(kind,
                {K::MainMenu,         K::PlayIt,        K::Difficulty, K::ChoosePlayers,   K::CareerTeam,
                 K::YourTeam,         K::UpdateTeam,    K::School,     K::LeagueChallenge, K::LeagueRegion,
                 K::MyTeam,           K::CreateABaller, K::PcSettings, K::Extras,          K::WhatsNew,
                 K::Spotlight,        K::CreatedTeams,  K::TeamWizard, K::TeamEditor,      K::ChooseAPlayer,
                 K::ControllerLayout, K::OnlineMenu,    K::Matches,    K::Controls});
}

pads::ButtonStyle style_of(std::uint8_t style) {
  return static_cast<pads::ButtonStyle>(std::min<std::uint8_t>(style, 2));
}

bool one_of_screen(std::uint16_t screen, std::initializer_list<std::uint16_t> screens) {
  return std::find(screens.begin(), screens.end(), screen) != screens.end();
}

look::Kind look_kind(const Layout& layout, bool loading_demo) {
  switch (layout.kind) {
    case 0:
      return look::kind::TitleScreen{loading_demo};
    case 2:
      return look::kind::Numbered{layout.number};
    case 4:
      return look::kind::Notice{};
    default:
      return look::kind::List{};
  }
}

}  // namespace

std::size_t backdrop_of(const Page& page, const Menus& menus, const story::Story& story) {
  switch (page.kind) {
    case K::LeagueTeam:
      return 0;
    case K::ChooseBaller:
    case K::CareerSlot:
    case K::CreateABaller:
    case K::BallerSlot:
      return 2;
    case K::PremadeBaller:
    case K::PremadeAsk:
    case K::BallerEditor:
    case K::BallerWizard:
    case K::BallerWizardAsk:
    case K::BallerAsk:
      return 3;
    case K::ChooseCourt:
    case K::CourtConfirm:
      return 4;
    case K::ChoosePlayers:
    case K::YourTeam:
    case K::UpdateTeam:
      return 5;
    case K::LeagueChallenge:
    case K::LeagueRegion:
      return 6;
    case K::ChooseTeam:
      return 7;
    case K::CreditsRoll:
      return 8;
    case K::CareerTeam:
    case K::CreatedTeams:
    case K::TeamWizard:
    case K::TeamEditor:
    case K::ChooseAPlayer:
      return 9;
    case K::ControllerLayout:
    case K::Controls:
      return 10;
    case K::EditMoves:
    case K::MoveList:
    case K::MoveAsk:
    case K::MoveGallery:
      return 12;
    case K::ChooseSides:
    case K::EnterNames:
      return 13;
    case K::CityEvent:
      return 14;
    case K::JoinTeam:
      return 15;
    case K::Congratulations:
      return page.first == 0 ? 20 : 16;
    case K::MainMenu:
    case K::PlayIt:
    case K::Difficulty:
    case K::MyTeam:
    case K::Extras:
    case K::WhatsNew:
    case K::Spotlight:
    case K::OnlineMenu:
      return 18;
    case K::CityMap:
    case K::City:
      return 19;
    case K::Rewards:
    case K::RewardAsk:
    case K::DevelopmentAsk:
      return menus.rewards.viewing ? 22 : 21;
    case K::HighScores:
      return 23;
    case K::Tournament: {
      const std::uint8_t shape = tournament_shape(story, page.first);
      return shape <= 1 ? 24 : shape == 2 ? 11 : 1;
    }
    case K::MyRules:
    case K::RulesCancelAsk:
      return 25;
    case K::Title:
      return 27;
    case K::School:
    case K::OptionsCancelAsk:
    case K::PcSettings:
    case K::GameData:
    case K::DeleteList:
    case K::DeleteAsk:
    case K::Options:
    case K::Trax:
    case K::TraxAsk:
    case K::Matches:
      return 28;
    case K::Credits:
      return 31;
    default:
      return 0;
  }
}

std::string key_hint(const Page& page, bool typing, std::uint8_t style) {
  if (!shows_hint(page.kind)) return "";
  if (typing)
    return style == 0 ? "Type the name   Backspace delete   Enter done" : typing::pad_keys(style_of(style));
  const bool change = one_of(page.kind, {K::PcSettings, K::TeamEditor, K::ControllerLayout});
  return pads::menu_keys(style_of(style), change);
}

std::string plain_title(const Page& page, const Menus& menus, const setup::Disc& disc) {
  switch (page.kind) {
    case K::City: {
      static constexpr std::array<std::string_view, 6> kCities{"New York", "Philly",  "Chicago",
                                                               "Seattle",  "Oakland", "Los Angeles"};
      if (page.first >= kCities.size()) throw kovo_base::Panic("city index out of range");
      return std::string(kCities[page.first]);
    }
    case K::LeagueRegion: {
      static constexpr std::array<std::string_view, 5> kRegions{"North West", "Central", "South West",
                                                                "North East", "South East"};
      if (page.first >= kRegions.size()) throw kovo_base::Panic("league region out of range");
      return std::string(kRegions[page.first]);
    }
    case K::HighScores:
      return disc.pages.score.size() > 12 ? disc.pages.score[12] : std::string("High Scores");
    case K::CityEvent:
      return story::intro_title(disc, static_cast<std::size_t>(page.first));
    case K::Rewards:
    case K::RewardAsk:
    case K::DevelopmentAsk:
      if (menus.rewards.viewing) return "";
      return std::string(own_title(page.kind));
    default:
      return std::string(own_title(page.kind));
  }
}

std::string disc_title(const Page& page, const Page& base, const Menus& menus, const setup::Disc& disc,
                       const look::Look& look) {
  std::string title = plain_title(page, menus, disc);
  if (page.is(K::Rewards) || page.is(K::RewardAsk) || page.is(K::DevelopmentAsk)) return title;
  if (page.is(K::CityEvent)) {
    namespace career = kovo_sim::career::story;
    if (page.first < career::EVENTS.size()) {
      const auto kind = static_cast<std::uint8_t>(career::EVENTS[page.first].kind);
      std::uint16_t id = kind == 0 ? 0x1300 : kind == 1 ? 0x1400 : 0x1500;
      if (id == 0x1500 && page.first == 10) id += 1;
      if (auto t = look.text_id(id)) return *t;
    }
    return title;
  }
  const std::optional<DiscLine> line = title_line(page.is(K::BallerAsk) ? base : page);
  if (line) {
    if (auto t = look.text(line->file, line->line)) return *t;
    // The Update Team texts are stored as "updateTeam.txt"; either spelling is read.
    if (line->file == "updateteam.txt")
      if (auto t = look.text("updateTeam.txt", line->line)) return *t;
  }
  return title;
}

void disc_labels(const Page& page, const look::Look& look, std::vector<std::string>& labels) {
  static const std::array<std::pair<K, std::pair<std::string_view, std::vector<std::size_t>>>, 7> kTable{{
      {K::MainMenu, {"mainmenu.txt", {1, 2, 3, 4, 5, 6}}},
      {K::PlayIt, {"playit.txt", {2, 3, 4, 1}}},
      {K::Difficulty, {"difficulty.txt", {3, 2, 1}}},
      {K::MyTeam, {"myteam.txt", {1, 2}}},
      {K::Extras, {"dvdcontent.txt", {1, 3, 5, 2, 4}}},
      {K::WhatsNew, {"dvdnewin2.txt", {7, 2, 4, 5, 8}}},
      {K::Spotlight, {"dvdpelundo.txt", {1, 2}}},
  }};
  for (const auto& [kind, source] : kTable) {
    if (!page.is(kind)) continue;
    for (std::size_t i = 0; i < source.second.size() && i < labels.size(); ++i)
      if (auto t = look.text(source.first, source.second[i])) labels[i] = *t;
  }
}

std::string line_breaks(std::string_view text) {
  std::string once;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'n' && text[i + 2] == ' ') {
      once += '\n';
      i += 2;
    } else {
      once += text[i];
    }
  }
  std::string out;
  for (std::size_t i = 0; i < once.size(); ++i) {
    if (once[i] == '\\' && i + 1 < once.size() && once[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += once[i];
    }
  }
  return out;
}

namespace {

// The soundtrack row's help line of "bigradio.txt" by the row's kind.
std::optional<std::string> trax_help(const Entry& base, const HelpSources& from) {
  const bool experience = from.options.bytes[25] != 0;
  const std::vector<trax_view::Row> rows = trax_view::rows(experience);
  if (base.cursor >= rows.size()) return std::string();
  using Kind = trax_view::Row::Kind;
  std::size_t line = 45;
  switch (rows[static_cast<std::size_t>(base.cursor)].kind) {
    case Kind::Experience:
      line = 40;
      break;
    case Kind::Song:
      line = 39;
      break;
    case Kind::Rotation:
      line = 41;
      break;
    case Kind::Exit:
      line = 45;
      break;
  }
  return text_of(from.look, "bigradio.txt", line);
}

// The career and created-baller slot lists' line for the slot under `cursor`; none past the last.
std::string slot_help(const HelpSources& from, bool ballers, std::uint64_t cursor) {
  const std::vector<careers::Slot> slots =
      ballers ? careers::baller_slots(*from.story, from.disc->players) : careers::slots(*from.story);
  if (cursor >= slots.size()) return "";
  return careers::help(*from.look, slots[static_cast<std::size_t>(cursor)].name, ballers);
}

// The online form's line: what is being typed, else the row's.
std::string online_help(const Entry& top, const HelpSources& from) {
  const std::uint8_t kind = from.typing != nullptr ? from.typing->kind : typing::kNoEntry;
  if (kind == kTypeJoinText)
    return "Code: " + kovo_base::ascii_upper(from.online_form->text) + "_   Enter to join.";
  if (kind == kTypeOnlineName) return "Name: " + from.online_form->name + "_";
  return from.online_form->help(static_cast<std::size_t>(std::min<std::uint64_t>(top.cursor, 64)));
}

}  // namespace

std::string help_line(const Entry& top, const Entry& base, const HelpSources& from) {
  const Menus& menus = from.menus;
  const K kind = top.page.kind;
  if (kind == K::MainMenu && from.demo_coming)
    return text_of(from.look, "main_help.txt", 6).value_or("Loading Demo...");
  if (!from.message.empty()) return std::string(from.message);
  if ((kind == K::CareerTeam || kind == K::TeamWizard) && menus.wizard_step >= 2) return "";
  if (kind == K::Tournament && from.career_art) return "";
  if (kind == K::TeamWizard && menus.roster_return) return "";
  if (kind == K::ControllerLayout) {
    const std::uint8_t layout = from.options.bytes[std::min<std::uint64_t>(menus.layout_player, 3)];
    return options::layout_help(std::min<std::uint8_t>(layout, 2), style_of(menus.button_style));
  }
  if (base.page.is(K::Trax))
    if (auto line = trax_help(base, from)) return *line;
  if (one_of(kind, {K::EditMoves, K::MoveList, K::MoveAsk})) return "";
  const bool career = from.look != nullptr && from.story != nullptr && from.disc != nullptr;
  if (base.page.is(K::Rewards) && career)
    return rewards_view::help(*from.look, *from.story, *from.disc, menus.rewards);
  if (kind == K::CityMap) {
    if (from.look != nullptr)
      if (auto t = from.look->text_id(0x1C0A)) return *t;
    return "Select City.";
  }
  if (kind == K::ChooseSides || kind == K::EnterNames) {
    const auto& entries = menus.name_entries;
    const bool all_named =
        kind == K::EnterNames && entries.size() >= from.setup.seats.size() &&
        std::all_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(from.setup.seats.size()),
                    [](const NameEntry& e) { return e.state == NameEntry::kReady; });
    std::optional<std::string> text;
    if (all_named) {
      text = text_of(from.look, "entername.txt", 44);
    } else {
      text =
          text_of(from.look, "main_help.txt", menus.league_after_names || menus.school_after_names ? 13 : 14);
    }
    return text ? *text : std::string(own_help(top.page.tag(), top.cursor));
  }
  if (kind == K::CityEvent || kind == K::BallerEditor) return "";
  if (kind == K::City && career) {
    const std::vector<std::uint8_t> events = story::city_rows(static_cast<std::size_t>(top.page.first));
    if (top.cursor >= events.size()) return "";
    const look::Look& look = *from.look;
    return story::event_help(*from.story, *from.disc, events[static_cast<std::size_t>(top.cursor)],
                             [&look](std::size_t line) { return look.text("mapscreen.txt", line); });
  }
  if (base.page.is(K::ChooseBaller) && career) return slot_help(from, false, base.cursor);
  if (kind == K::CreateABaller && career) return slot_help(from, true, top.cursor);
  if (kind == K::LeagueChallenge && from.look != nullptr && from.disc != nullptr)
    return region_view::help(*from.look, *from.disc, std::nullopt);
  if (kind == K::LeagueRegion && career)
    return region_view::help(*from.look, *from.disc,
                             from.story->league_opponent(static_cast<std::size_t>(top.page.first),
                                                         static_cast<std::size_t>(top.cursor)));
  if (kind == K::OnlineMenu && from.online_form != nullptr) return online_help(top, from);
  if (kind == K::MyRules || kind == K::RulesCancelAsk) {
    const std::uint64_t row = top.page.is_dialog() ? base.cursor : top.cursor;
    const std::uint16_t id =
        menus.rules_edit.help_id(static_cast<std::uint32_t>(std::min<std::uint64_t>(row, 64)));
    return text_id_of(from.look, id).value_or("");
  }
  // Every other page: the row's disc help line, else our own; the deletion dialogs take their
  // base page's.
  const Entry& e = kind == K::DeleteList || kind == K::DeleteAsk ? base : top;
  if (const auto line = game_help(e.page.tag(), e.page.byte(), e.cursor))
    if (auto t = text_of(from.look, line->file, line->line)) return line_breaks(*t);
  return std::string(own_help(e.page.tag(), e.cursor));
}

Layout layout_of(const Page& base, const story::Story& story, bool career_art) {
  switch (base.kind) {
    case K::Title:
      return {0, 0};
    case K::Controls:
      return {4, 0};
    case K::MainMenu:
    case K::OnlineMenu:
      return {2, 3};
    case K::PlayIt:
      return {2, 5};
    case K::MyTeam:
      return {2, 6};
    case K::CreditsRoll:
      return {2, 7};
    case K::Credits:
      return {2, 9};
    case K::HighScores:
      return {2, 10};
    case K::ChooseSides:
    case K::EnterNames:
      return {2, 11};
    case K::Rewards:
      return {2, 20};
    case K::ChooseTeam:
    case K::LeagueTeam:
      return {2, 26};
    case K::ChoosePlayers:
      return {2, 29};
    case K::ChooseCourt:
    case K::CourtConfirm:
      return {2, 33};
    case K::MyRules:
    case K::RulesCancelAsk:
      return {2, 39};
    case K::Options:
      return {2, 40};
    case K::LeagueChallenge:
    case K::LeagueRegion:
      return {2, 41};
    case K::Trax:
      return {2, 48};
    case K::CityEvent: {
      namespace career = kovo_sim::career::story;
      if (base.first >= career::EVENTS.size()) throw kovo_base::Panic("city event index out of range");
      return {2, static_cast<std::uint16_t>(49 + static_cast<std::uint8_t>(career::EVENTS[base.first].kind))};
    }
    case K::CareerTeam:
    case K::TeamWizard:
      return {2, 53};
    case K::ChooseBaller:
    case K::CreateABaller:
      return {2, 54};
    case K::ControllerLayout:
      return {2, 55};
    case K::CityMap:
    case K::City:
      return {2, 56};
    case K::Congratulations:
      return {2, static_cast<std::uint16_t>(base.first == 0 ? 59 : 60)};
    case K::PremadeBaller:
    case K::PremadeAsk:
    case K::BallerWizard:
      return {2, 61};
    case K::JoinTeam:
      return {2, 77};
    case K::BallerEditor:
    case K::EditMoves:
    case K::MoveList:
    case K::MoveGallery:
      return {2, 79};
    case K::UpdateTeam:
      return {2, 96};
    case K::GameData:
      return {2, 97};
    case K::Extras:
      return {2, 102};
    case K::WhatsNew:
      return {2, 103};
    case K::Spotlight:
      return {2, 104};
    case K::Difficulty:
      return {2, 105};
    // The tournament's class follows its bracket's shape; without the map and bracket pictures
    // it has none.
    case K::Tournament:
      if (!career_art) return {3, 0};
      return {2, static_cast<std::uint16_t>(bracket_view::layout_of(tournament_shape(story, base.first)))};
    default:
      return {3, 0};
  }
}

bool look_draws_rows(const Page& top, bool career_art) {
  if (career_art && one_of(top.kind, {K::CityMap, K::City, K::Tournament})) return false;
  return !one_of(top.kind, {K::ChooseSides,  K::ChooseTeam,      K::ChoosePlayers,    K::ChooseCourt,
                            K::CourtConfirm, K::ChooseBaller,    K::CareerSlot,       K::PremadeBaller,
                            K::PremadeAsk,   K::CareerTeam,      K::UpdateTeam,       K::Rewards,
                            K::RewardAsk,    K::Congratulations, K::JoinTeam,         K::LeagueChallenge,
                            K::LeagueTeam,   K::DevelopmentAsk,  K::LeagueRegion,     K::BallerSlot,
                            K::BallerEditor, K::BallerWizard,    K::BallerWizardAsk,  K::EditMoves,
                            K::MoveList,     K::MoveAsk,         K::OptionsCancelAsk, K::HighScores,
                            K::EnterNames,   K::TeamWizard,      K::Options,          K::Trax,
                            K::TraxAsk,      K::ControllerLayout});
}

std::string plain_body(const Entry& top, std::span<const std::string> labels, std::string_view message,
                       std::optional<std::uint64_t> exit_question) {
  constexpr std::size_t kWindow = 14;
  const std::size_t count = labels.size();
  const std::uint64_t cursor = top.cursor;
  const std::size_t first = static_cast<std::size_t>(
      std::min<std::uint64_t>(cursor > 7 ? cursor - 7 : 0, count > kWindow ? count - kWindow : 0));
  // Controls and Credits mark only their last row, their one choice.
  const bool last_only = top.page.is(K::Controls) || top.page.is(K::Credits);
  std::vector<std::string> lines;
  if (top.page.is(K::Title)) lines.emplace_back("Zentho Marlo\n");
  for (std::size_t i = first; i < count && i < first + kWindow; ++i) {
    const bool marked = i == cursor && (!last_only || i + 1 == count);
    lines.push_back((marked ? "> " : "  ") + labels[i]);
  }
  if (!message.empty()) {
    lines.emplace_back();
    lines.emplace_back(message);
  }
  if (exit_question) {
    lines.emplace_back();
    lines.emplace_back("Exit to Main Menu?");
    lines.push_back(std::string(*exit_question == 0 ? ">" : " ") + " Yes");
    lines.push_back(std::string(*exit_question == 1 ? ">" : " ") + " No");
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

bool cursor_shown(const Page& top, std::optional<std::uint16_t> changing_to,
                  std::optional<std::uint16_t> demo) {
  if (changing_to && one_of_screen(*changing_to, {3, 5, 6, 102, 103, 104, 105})) return false;
  return !(top.is(K::MainMenu) && demo == attract::kMainPage);
}

std::uint64_t PageTimer::frames(const Page& top, double now) {
  if (page != top) {
    page = top;
    since = now;
    return 0;
  }
  return kovo_base::sat_cast<std::uint64_t>(std::max(0.0, now - since) * 60.0);
}

namespace {

// The loop movie's current frame under the page, in its screen's rectangle.
std::optional<look::Piece> movie_frame(const Menus& menus, const story::Story& story,
                                       const movie::FilmRoom* room) {
  if (room == nullptr || !room->current) return std::nullopt;
  const Page& top = menus.top().page;
  if (one_of(top.kind, {K::Rewards, K::RewardAsk, K::DevelopmentAsk, K::EditMoves, K::MoveList, K::MoveAsk,
                        K::MoveGallery}))
    return std::nullopt;
  const auto screen = screen_of(top, menus.career_pick, story);
  if (!screen) return std::nullopt;
  const auto loop = screen_loop(*screen);
  if (!loop) return std::nullopt;
  const auto [x, y, w, h] = loop->rect;
  look::Piece frame;
  frame.rect = look::Rect{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
  frame.image = room->current->second.image;
  return frame;
}

template <class Marker>
void write_text(engine::World& world, const std::string& text) {
  std::vector<engine::Entity> nodes;
  engine::Query<engine::Entity, const engine::TextNode&, engine::With<Marker>>(world).each(
      [&](engine::Entity e, const engine::TextNode& node) {
        if (node.text != text) nodes.push_back(e);
      });
  for (engine::Entity e : nodes) world.get_mut<engine::TextNode>(e)->text = text;
}

void set_background(engine::World& world, const Page& top, const Menus& menus, const story::Story& story,
                    bool look) {
  const auto* art = world.find_resource<art::Art>();
  if (art == nullptr) return;
  const std::size_t n = backdrop_of(top, menus, story);
  const auto& set = art->backdrops;
  const engine::Handle<engine::Image> image = set.empty()      ? engine::Handle<engine::Image>{}
                                              : n < set.size() ? set[n]
                                                               : set[0];
  const engine::Color tint =
      look ? engine::Color::white()
           : engine::Color::srgba(kPlainTint[0], kPlainTint[1], kPlainTint[2], kPlainTint[3]);
  std::vector<engine::Entity> changed;
  engine::Query<engine::Entity, const engine::ImageNode&, engine::With<MenuBg>>(world).each(
      [&](engine::Entity e, const engine::ImageNode& node) {
        if (!(node.image == image) || !(node.color == tint)) changed.push_back(e);
      });
  for (engine::Entity e : changed) {
    auto* node = world.get_mut<engine::ImageNode>(e);
    node->image = image;
    node->color = tint;
  }
}

}  // namespace

std::optional<pause::Dialog> join_question(const look::Look& look, const setup::Disc& disc,
                                           const story::Story& story, const JoinState& join,
                                           std::uint64_t shown) {
  pause::Dialog box;
  box.frames = shown;
  box.min_width = 350.0f;
  if (join.notice) {
    // The answered question: its box says so until confirm clears it.
    box.rows = {look.text_or("common.txt", 20, "Continue")};
    return box;
  }
  if (!join.question || join.position >= join.players.size()) return std::nullopt;
  const std::string text =
      join_view::question(look, disc.teams, disc.players, story, join.players[join.position], join.cursor);
  if (text.empty()) return std::nullopt;
  box.title = pause::wrap(look, text, 350.0f);
  box.rows = {look.text_or("common.txt", 2, "Yes"), look.text_or("common.txt", 3, "No")};
  box.selected = static_cast<std::size_t>(std::min<std::uint64_t>(*join.question, 1));
  return box;
}

void draw(engine::World& world, engine::Local<PageTimer> timer) {
  const Menus& menus = world.resource<Menus>();
  const Entry& top = menus.top();
  const Entry base = under_dialog(menus.stack).value_or(top);
  const auto& disc = world.resource<setup::Disc>();
  const auto& setup = world.resource<setup::MatchSetup>();
  const auto& save = world.resource<story::Save>();
  static const options::Options kNoOptions;
  static const audio::AudioSettings kNoVolumes;
  const auto* options = world.find_resource<options::Options>();
  const auto* volumes = world.find_resource<audio::AudioSettings>();
  const auto* pad_settings = world.find_resource<pads::PadSettings>();
  const options::Options& opts = options != nullptr ? *options : kNoOptions;
  const ItemSources sources{menus,
                            disc,
                            setup,
                            save,
                            opts,
                            volumes != nullptr ? *volumes : kNoVolumes,
                            pad_settings == nullptr || pad_settings->vibration,
                            world.find_resource<ballers::Editing>(),
                            world.find_resource<teams::TeamEditing>(),
                            world.find_resource<online::OnlineForm>()};
  std::vector<std::string> labels = items(top.page, sources);
  const auto* look = world.find_resource<look::Look>();
  set_background(world, top.page, menus, save.story, look != nullptr);

  const auto* typing = world.find_resource<typing::Typing>();
  const bool typing_open = typing != nullptr && typing->kind != typing::kNoEntry;
  const std::string hint = key_hint(top.page, typing_open, menus.button_style);
  const auto* message = world.find_resource<Message>();
  const std::string_view notice = message != nullptr ? std::string_view(message->text) : std::string_view();
  const double now = world.resource<engine::RealTime>().elapsed_secs_f64();
  const std::uint64_t shown = timer->frames(top.page, now);

  std::vector<look::Piece> drawn;
  engine::Commands commands(world);
  look::SlotNodes slots(world);
  if (look == nullptr) {
    look::show(commands, slots, drawn, Screen::Menu);
    write_text<TitleText>(world, plain_title(top.page, menus, disc));
    write_text<BodyText>(world, plain_body(top, labels, notice, menus.ask_dialog));
    write_text<HintText>(world, hint);
    return;
  }

  const std::string title = disc_title(top.page, base.page, menus, disc, *look);
  disc_labels(top.page, *look, labels);
  const auto* career_art = world.find_resource<bracket_view::ScreenArt>();
  const auto* idle = world.find_resource<attract::Idle>();
  const std::optional<std::uint16_t> demo = idle != nullptr ? attract::demo_coming(*idle) : std::nullopt;
  HelpSources help_from{menus, setup, opts, look, notice, career_art != nullptr};
  help_from.story = &save.story;
  help_from.disc = &disc;
  help_from.typing = typing;
  help_from.online_form = sources.online_form;
  help_from.demo_coming = demo == attract::kMainPage;
  const std::string help = help_line(top, base, help_from);
  std::vector<std::string> rows;
  if (top.page.is(K::RulesCancelAsk)) {
    rows = items(Page(K::MyRules), sources);
  } else if (base.page.is(K::GameData)) {
    rows = game_data::rows(*look);
  } else if (look_draws_rows(top.page, career_art != nullptr)) {
    rows = labels;
  }
  const Layout layout = layout_of(base.page, save.story, career_art != nullptr);
  look::Page request;
  request.kind = look_kind(layout, demo == attract::kTitlePage);
  request.title = title;
  request.rows = rows;
  request.help = help;
  request.footer = hint;
  const auto* change = world.find_resource<transition::Transition>();
  request.cursor =
      cursor_shown(top.page, change != nullptr ? transition::changing_to(*change) : std::nullopt, demo)
          ? static_cast<std::size_t>(std::min<std::uint64_t>(base.cursor, look::kNoCursor))
          : look::kNoCursor;
  request.pulse = shown;
  request.indent = one_of(base.page.kind, {K::Extras, K::WhatsNew, K::Spotlight}) ? 352.0f : 92.0f;
  request.alt_title =
      one_of(top.page.kind, {K::Title, K::MainMenu, K::Rewards, K::RewardAsk, K::DevelopmentAsk});

  auto& labels_cache = world.resource<look::Labels>();
  auto& images = world.resource<engine::Assets<engine::Image>>();
  drawn = look::build(request, *look, labels_cache, images);
  if (auto frame = movie_frame(menus, save.story, world.find_resource<movie::FilmRoom>()))
    drawn.insert(drawn.begin(), *frame);
  const auto* gm = world.find_resource<boards::Gm>();
  auto* panels = world.find_resource<boards::Panels>();
  PageSources sources_of_page{*look,
                              labels_cache,
                              images,
                              world.find_resource<art::Art>(),
                              menus,
                              disc,
                              setup,
                              save.story,
                              opts,
                              volumes != nullptr ? *volumes : kNoVolumes,
                              shown,
                              world.find_resource<portraits::Portraits>(),
                              gm != nullptr ? gm->white : look::ImageHandle{},
                              career_art};
  sources_of_page.gm = gm;
  sources_of_page.panels = panels;
  sources_of_page.typing = typing;
  sources_of_page.team_editing = sources.team_editing;
  sources_of_page.save = &save;
  sources_of_page.editing = world.find_resource<ballers::Editing>();
  sources_of_page.cab_art = world.find_resource<cab_view::CabArt>();
  if (const auto* room = world.find_resource<movie::FilmRoom>(); room != nullptr && room->current)
    sources_of_page.film = room->current->second.image;
  sources_of_page.vibration = pad_settings == nullptr || pad_settings->vibration;
  sources_of_page.big_card = world.find_resource<rewards_view::BigCard>();
  sources_of_page.turn = world.find_resource<rewards_view::Turn>();
  sources_of_page.top_labels = labels;
  page_blocks(drawn, top, base, sources_of_page);

  // The arriving page settles and moves in; the page as drawn is what a change slides away.
  if (auto* moving_change = world.find_resource<transition::Transition>()) {
    moving_change->arrive(drawn, now);
    moving_change->keep(drawn);
  }
  // The join question, the exit question, the held help page and the save dialog go over the
  // page, outside any change.
  if (gm != nullptr && panels != nullptr) {
    if (top.page.is(K::JoinTeam)) {
      if (auto box = join_question(*look, disc, save.story, menus.join, shown)) {
        std::vector<look::Piece> ask = pause::dialog(*look, *gm, labels_cache, images, *panels, *box);
        drawn.insert(drawn.end(), ask.begin(), ask.end());
      }
    }
    if (menus.ask_dialog) {
      std::vector<look::Piece> ask = exit_ask::pieces(*look, *gm, labels_cache, images, *panels,
                                                      static_cast<std::size_t>(*menus.ask_dialog), shown);
      drawn.insert(drawn.end(), ask.begin(), ask.end());
    }
    if (menus.help_held) {
      if (const auto help = screen_class(top.page, menus, save.story, disc.cards)) {
        std::vector<look::Piece> box = help_view::pieces(*look, *gm, labels_cache, images, *panels, *help);
        drawn.insert(drawn.end(), box.begin(), box.end());
      }
    }
    const auto* card = world.find_resource<card::Card>();
    if (card != nullptr && card->flow.state == card::kRunning) {
      std::vector<look::Piece> box =
          card::pieces(*look, *gm, labels_cache, images, *panels, card::kMenuFade, card->flow, shown);
      drawn.insert(drawn.end(), box.begin(), box.end());
    }
  }
  look::show(commands, slots, drawn, Screen::Menu);
  write_text<TitleText>(world, "");
  write_text<BodyText>(world, "");
  write_text<HintText>(world, "");
}

}  // namespace kovo_game::menu
