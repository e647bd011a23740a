/*
 * Turns a page and the game's saved and working state into the text rows the cursor moves over,
 * and into the four seat columns of the side and name pages. `items` switches on the page kind:
 * short lists are built here, longer ones come from the page's own module, and kinds without a
 * case take fixed labels from `own_labels`. Nothing is kept between calls, so rows follow the
 * sources each time. Since the cursor is a row index, missing teams, courts and careers hold their
 * place as empty text.
 */
#include "kovo_game/menu/stack/items.hpp"

#include <algorithm>
#include <string_view>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/pages/baller/rows.hpp"
#include "kovo_game/pages/career/rows.hpp"
#include "kovo_game/pages/options/trax_view.hpp"
#include "kovo_game/pages/play/chooseteam.hpp"

#include <fmt/format.h>

namespace kovo_game::menu {

namespace {

using K = PageKind;
using Labels = std::vector<std::string>;

Labels fixed(std::initializer_list<std::string_view> labels) { return {labels.begin(), labels.end()}; }

// The first `n` characters of a text read lossily.
std::string cut_characters(std::string_view text, std::size_t n) {
  // Counting decoded characters instead of bytes keeps a multi-byte character from being split: 20
  // two-byte characters are 40 bytes, yet pass a limit of 32 whole.
  const std::vector<char32_t> scalars = kovo_base::utf8_decode_lossy(text);
  std::string out;
  for (std::size_t i = 0; i < scalars.size() && i < n; ++i) kovo_base::append_utf8(out, scalars[i]);
  return out;
}

// Trimming serves only the test: a last name of nothing but blanks yields the first name alone,
// while other last names are appended with their blanks as stored.
std::string baller_name(const kovo_sim::career::story::CreatedBaller& b) {
  const std::string_view last = kovo_base::trim(b.last_name);
  return last.empty() ? b.first_name : b.first_name + " " + b.last_name;
}

// Matches the baller's own `slot` field, which need not equal his position in the list. The
// pointer aims into `story.ballers`, so it holds only until that list changes; null means the slot
// is free.
const kovo_sim::career::story::CreatedBaller* baller_in(const story::Story& story, std::uint64_t slot) {
  for (const auto& b : story.ballers)
    if (b.slot == slot) return &b;
  return nullptr;
}

// The star of a career slot: his created baller's name, else the disc player's.
std::string career_name(const story::Story& story, const setup::Disc& disc, std::size_t slot) {
  // A slot without a career, or with an empty crew, gives an empty label; the test also guards
  // `front()`, which needs at least one member.
  const auto career = story.career_at(slot);
  if (!career || career->crew.empty()) return "";
  const std::uint16_t star = career->crew.front();
  // Ids from 234 up stand for created ballers, 234 plus the slot: 236 is the baller in slot 2. If
  // that slot holds nobody, control falls through to the disc table below, where an id past its
  // end gives an empty name.
  if (star >= 234)
    if (const auto* b = baller_in(story, star - 234u)) return baller_name(*b);
  return star < disc.players.size() ? disc.players[star].name() : std::string();
}

Labels controller_layout(const ItemSources& from) {
  const Menus& m = from.menus;
  // The player number indexes the option bytes and comes from the menus' own state, so a value
  // above 3 is a broken rule and throws, unlike the layout byte below, which is clamped.
  if (m.layout_player > 3) throw kovo_base::Panic("controller layout player out of range");
  static constexpr std::array<std::string_view, 3> kLayouts{"Layout A", "Layout B", "Layout C"};
  static constexpr std::array<std::string_view, 3> kFocus{"Offense", "Defense", "Advanced"};
  // The layout byte comes from the save unchecked: a byte past the last layout shows the last,
  // as the page's drawing does.
  const std::uint8_t layout = std::min<std::uint8_t>(from.options.bytes[m.layout_player], 2);
  // Players are stored from 0 and shown from 1, so `layout_player` 0 reads "Player 1". Back is row
  // 4 whatever the values are.
  return {fmt::format("Player {}", m.layout_player + 1), std::string(kLayouts[layout]),
          std::string(kFocus[std::min<std::uint8_t>(m.layout_focus, 2)]),
          std::string("Vibration  ") + (from.vibration ? "ON" : "OFF"), "Back"};
}

// Kind 0 lists the saved users, 1 the created teams and any other value the created ballers. Rows
// follow the order of the stored lists, so a row index is also the index of the entry in its list.
Labels delete_list(std::uint64_t kind, const story::Story& story) {
  Labels out;
  if (kind == 0) {
    for (const auto& user : story.records.users) out.push_back(user.name);
  } else if (kind == 1) {
    for (const auto& team : story.created_teams) out.push_back(team.city + " " + team.name);
  } else {
    // The number shown is the position in the list plus one, not the baller's slot: a lone baller
    // in slot 7 reads "1.".
    for (std::size_t k = 0; k < story.ballers.size(); ++k)
      out.push_back(fmt::format("{}.  {}", k + 1, baller_name(story.ballers[k])));
  }
  return out;
}

// One label per grid cell: the full name of a team the disc holds, else nothing.
Labels team_cells(std::span<const chooseteam::Cell> cells, const setup::Disc& disc) {
  Labels out;
  out.reserve(cells.size());
  for (const chooseteam::Cell& cell : cells) {
    // The kind is tested before the team number is used, and the number before it indexes the
    // disc's teams; a cell failing either test still gets its empty label, so label i stays with
    // cell i.
    const bool shown = cell.kind == chooseteam::Cell::Kind::Team && cell.team < disc.teams.size();
    out.push_back(shown ? disc.teams[cell.team].full_name() : std::string());
  }
  return out;
}

Labels update_rows(const Page& page, const ItemSources& from) {
  const auto& offer = from.menus.update;
  // A named const list gives both arms of the conditional below the same type, so the candidates
  // are passed without first copying them; with no offer the rows are built from no candidates and
  // no player.
  const std::vector<std::uint16_t> none;
  return story::update_items(page.byte(), offer ? offer->players : none, offer ? offer->player : std::nullopt,
                             from.save.story, from.disc);
}

// The recipients of a development card by name. A recipient past the player table (the table
// comes from the disc, roster mods and edits) keeps its row with an empty name, so the rows stay
// on their recipients.
Labels recipients(const ItemSources& from) {
  Labels out;
  for (const std::uint16_t id : rewards::development_recipients(from.save.story))
    out.push_back(id < from.disc.players.size() ? from.disc.players[id].name() : std::string());
  return out;
}

Labels trax_rows(const options::Options& options) {
  Labels out;
  for (const trax_view::Row& row : trax_view::rows(options.on(options::byte::SOUNDTRACK_FLAG_B)))
    out.push_back(trax_view::debug_text(row));
  return out;
}

Labels matches(const Menus& m) {
  Labels out;
  for (const auto& match : m.matches) out.push_back(match_row(match));
  // The placeholder takes a row of its own, so Back is at row 1 with no matches, also at row 1
  // with one match, and at row 3 with three. The row number alone does not tell a match from the
  // placeholder.
  if (m.matches.empty()) out.emplace_back(m.no_matches ? "No matches" : "Looking for matches...");
  out.emplace_back("Back");
  return out;
}

}  // namespace

std::string court_row(const kovo_assets::db::Court& court) {
  std::string row = court.name;
  // The width is counted in characters so that names with multi-byte letters line up too. A
  // 14-character name gets 6 blanks and then the separating one; a name of 20 or more gets only
  // the separator.
  const std::size_t chars = kovo_base::utf8_decode_lossy(court.name).size();
  if (chars < 20) row.append(20 - chars, ' ');
  return row + " " + court.label;
}

std::string match_row(const kovo_net::netplay::protocol::MatchInfo& match) {
  // Finished is tested first, so a match with both flags set reads "Finished".
  const std::string_view state = match.finished ? "Finished" : match.playing ? "Playing" : "Lobby";
  return fmt::format("{}  {}  {}/6  {}", cut_characters(match.name, 32), cut_characters(match.court, 32),
                     match.people, state);
}

std::vector<std::string> items(const Page& page, const ItemSources& from) {
  const story::Story& story = from.save.story;
  switch (page.kind) {
    case K::ChooseCourt: {
      Labels out;
      // The list has 11 court rows however many courts the disc holds, which keeps Random Select
      // at row 11; a missing court leaves a blank row.
      for (std::size_t i = 0; i < 11; ++i)
        out.push_back(i < from.disc.courts.size() ? court_row(from.disc.courts[i]) : "");
      out.emplace_back("Random Select");
      return out;
    }
    case K::ChooseBaller: {
      Labels out;
      // One row per career slot, blank when unused, so the row is the slot number.
      for (std::size_t slot = 0; slot < 10; ++slot) out.push_back(career_name(story, from.disc, slot));
      return out;
    }
    case K::CareerSlot:
      // `page.first` is the career slot. Both lists have four rows with Cancel last, but rows 0 to
      // 2 mean different things for a free and a used slot.
      if (!story.career_at(page.first)) return fixed({"Male", "Female", "Premade", "Cancel"});
      return fixed({"Continue Career", "Edit Baller", "Edit Moves", "Cancel"});
    case K::BallerSlot:
      // A used slot lists three rows and a free one four, so Cancel moves from row 2 to row 3.
      if (baller_in(story, page.first) != nullptr) return fixed({"Edit Baller", "Edit Moves", "Cancel"});
      return fixed({"Male", "Female", "Premade", "Cancel"});
    case K::PcSettings:
      return options::pc_items(from.options, from.vibration);
    case K::DeleteList:
      return delete_list(page.first, story);
    case K::EnterNames:
      // Only the count matters here: the labels are empty, one per seat, with at least one row
      // even before anyone is seated.
      return Labels(std::max<std::size_t>(from.setup.seats.size(), 1));
    case K::Options:
      return options::items(options::ROWS, from.options, from.volumes,
                            static_cast<std::uint8_t>(from.setup.rules.difficulty));
    case K::ControllerLayout:
      return controller_layout(from);
    case K::Matches:
      return matches(from.menus);
    case K::ChooseTeam:
      return team_cells(chooseteam::grid(from.disc, story), from.disc);
    case K::LeagueTeam:
      return team_cells(chooseteam::league_grid(from.disc, story.owned_cards), from.disc);
    case K::YourTeam: {
      Labels out = story::team_items(story.crew, 0, from.disc.players);
      out.emplace_back("Back");
      return out;
    }
    case K::City:
      return story::city_items(story, from.disc, page.first);
    case K::LeagueChallenge:
      return story::league_region_items(story, from.disc);
    case K::LeagueRegion:
      return story::league_match_items(story, page.first, from.disc);
    case K::Tournament:
      return story::bracket_items(story, from.disc, page.first);
    case K::Congratulations:
      return story::completed_items(story, from.disc, page.first != 0,
                                    static_cast<std::uint8_t>(from.setup.rules.difficulty));
    case K::UpdateTeam:
      return update_rows(page, from);
    case K::DevelopmentAsk:
      return recipients(from);
    case K::CreateABaller:
      return ballers::slot_items(from.disc.players, story);
    case K::BallerEditor:
      // The editor may be absent or hold no baller yet; both are ruled out before the dereference
      // below.
      if (from.editing == nullptr || !from.editing->baller) return {};
      return ballers::rows(*from.editing->baller, std::min<std::uint64_t>(from.editing->skill_row, 6),
                           *from.editing);
    case K::Trax:
      return trax_rows(from.options);
    case K::OnlineMenu:
      return from.online_form != nullptr ? from.online_form->rows() : Labels{};
    case K::CreatedTeams:
      return teams::slot_items(story);
    case K::TeamEditor:
      if (from.team_editing == nullptr || !from.team_editing->team) return {};
      // The last argument tells whether `page.first` names a stored team: with three created
      // teams, 2 does and 3 does not.
      return teams::rows(*from.team_editing->team, from.disc.players,
                         page.first < story.created_teams.size());
    case K::ChooseAPlayer:
      return teams::pick_items(from.disc.players, from.disc.teams, story);
    case K::Controls: {
      // The style is clamped to 2 before the cast, so a larger byte cannot become an enum value
      // outside the known styles.
      Labels out =
          pads::controls(pads::CONTROL_ROWS,
                         static_cast<pads::ButtonStyle>(std::min<std::uint8_t>(from.menus.button_style, 2)));
      out.emplace_back("Back");
      return out;
    }
    // A page kind added without a case of its own lands here and shows whatever `own_labels` gives
    // for it.
    default: {
      const std::span<const std::string_view> labels = own_labels(page.kind);
      return {labels.begin(), labels.end()};
    }
  }
}

std::vector<std::string> saved_names(const story::Save& save, const setup::MatchSetup& setup,
                                     std::size_t seat) {
  // These views point into `setup.user_names`, which stays unchanged during the call. The seat's
  // own name is left out of the taken ones, so a seat that already has a name still finds it in
  // its list.
  std::vector<std::string_view> taken;
  for (std::size_t i = 0; i < setup.user_names.size(); ++i)
    if (i != seat && setup.user_names[i]) taken.push_back(*setup.user_names[i]);
  std::vector<std::string> out;
  for (const auto& user : save.story.records.users)
    if (std::find(taken.begin(), taken.end(), user.name) == taken.end()) out.push_back(user.name);
  return out;
}

std::array<users::Column, 4> user_columns(const Menus& menus, const setup::MatchSetup& setup,
                                          const story::Save& save) {
  using Column = users::Column;
  using Kind = Column::Kind;
  auto column = [](Kind kind) {
    Column c;
    c.kind = kind;
    return c;
  };
  std::array<Column, 4> out{};
  if (menus.top().page.is(K::ChooseSides)) {
    for (std::size_t i = 0; i < out.size() && i < menus.devices.size(); ++i) {
      const controls::Device& device = menus.devices[i];
      // A seat is looked for first because only it knows the side. A device that has joined
      // without a seat yet shows as joined with the column's default side.
      const auto seat = std::find_if(setup.seats.begin(), setup.seats.end(),
                                     [&](const controls::Person& p) { return p.device == device; });
      if (seat != setup.seats.end()) {
        out[i] = column(Kind::Joined);
        out[i].side = seat->side;
      } else if (std::find(menus.joined_devices.begin(), menus.joined_devices.end(), device) !=
                 menus.joined_devices.end()) {
        out[i] = column(Kind::Joined);
      } else {
        out[i] = column(Kind::NotJoined);
      }
    }
    return out;
  }
  // Worked out over all seats before the columns are filled, since each ready column carries the
  // result. Fewer entries than seats means someone has not started, so it is false.
  bool all_ready = menus.name_entries.size() >= setup.seats.size();
  for (std::size_t i = 0; all_ready && i < setup.seats.size(); ++i)
    all_ready = menus.name_entries[i].state == NameEntry::kReady;
  for (std::size_t i = 0; i < out.size() && i < setup.seats.size(); ++i) {
    // A seat without an entry is treated as a fresh one: choosing, on the name row.
    const NameEntry entry = i < menus.name_entries.size() ? menus.name_entries[i] : NameEntry{};
    Column& c = out[i];
    switch (entry.state) {
      case NameEntry::kBrowsing:
        c = column(Kind::Browsing);
        c.names = saved_names(save, setup, i);
        c.cursor = entry.list_cursor;
        c.scroll = entry.list_scroll;
        break;
      case NameEntry::kTyping:
        // The menus hold one typed text and one typing seat, so another seat in this state shows
        // as choosing, with its name row marked.
        if (menus.typing_seat == i) {
          c = column(Kind::Typing);
          c.text = menus.typed_name;
        } else {
          c = column(Kind::Choosing);
          c.row = 1;
        }
        break;
      case NameEntry::kNamed: {
        // The conditional yields a temporary optional, which this reference keeps alive to the end
        // of the case. A seat with no name, or a name without a saved record, is shown as having
        // no name.
        const auto& name = i < setup.user_names.size() ? setup.user_names[i] : std::nullopt;
        const auto user = name ? save.story.records.user(*name) : std::nullopt;
        c = column(user ? Kind::Named : Kind::NoName);
        if (user) c.user = *user;
        break;
      }
      case NameEntry::kNoName:
        c = column(Kind::NoName);
        break;
      case NameEntry::kReady:
        c = column(Kind::Ready);
        c.side = setup.seats[i].side;
        c.all_ready = all_ready;
        break;
      default:
        c = column(Kind::Choosing);
        c.row = entry.row;
        break;
    }
  }
  return out;
}

}  // namespace kovo_game::menu
