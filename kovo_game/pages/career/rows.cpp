#include "kovo_game/pages/career/rows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/data/story/select.hpp"
#include "kovo_game/pages/career/map_view.hpp"
#include "kovo_sim/career/story.hpp"

#include <fmt/format.h>

namespace kovo_game::story {

namespace {

namespace career = kovo_sim::career::story;
using kovo_sim::career::bracket::Bracket;
using kovo_sim::career::bracket::Entrant;

const career::EventRow& row_of(std::size_t event) {
  if (event >= career::kEventsCount) throw kovo_base::Panic(fmt::format("city event {} out of range", event));
  return career::EVENTS[event];
}

std::size_t kind_of(std::size_t event) { return static_cast<std::size_t>(row_of(event).kind); }

// The pick-up events whose progress counts up to a target: 0, 1, 4 and 6.
bool counted_pickup(std::size_t event) { return event < 32 && ((0x53u >> event) & 1u) != 0; }
// A fixed list that does not consult the table's kind; event_row() uses it to decide whether to
// look for a stored bracket.
bool tournament_event(std::size_t event) {
  return event == 2 || event == 3 || event == 5 || event == 7 || event == 8 || event == 9;
}

// Indexed by the numeric value of the event kind, as are kLongKinds and the line numbers in
// event_help(), so reordering the kinds would shift the words.
constexpr std::array<std::string_view, 3> kShortKinds{"Pick Up", "Tournament", "Kovo Challenge"};
constexpr std::array<std::string_view, 3> kLongKinds{"Pick Up Game", "Tournament", "Kovo Challenge"};
// Indexed by city number, not by the map's cursor row: city 1 is Philly, although map row 1 is
// Chicago.
constexpr std::array<std::string_view, 6> kCities{"New York", "Philly",  "Chicago",
                                                  "Seattle",  "Oakland", "Los Angeles"};
constexpr std::array<std::string_view, 5> kRegions{"North West", "Central", "South West", "North East",
                                                   "South East"};
constexpr std::array<std::string_view, 6> kLevelsUpper{"NONE",     "ROOKIE",    "BALLER",
                                                       "ALL STAR", "SUPERSTAR", "LEGEND"};
constexpr std::array<std::string_view, 3> kLeagueRewards{"1000", "1500", "2000"};
// Rounds played per bracket shape. Rows of kRoundLabels are always five wide, so shape 0 lists its
// three rounds and then repeats "Finals" to fill the row.
constexpr std::array<std::size_t, 5> kRounds{3, 4, 4, 1, 2};
constexpr std::array<std::array<std::string_view, 5>, 5> kRoundLabels{{
    {"Quarters", "Semis", "Finals", "Finals", "Finals"},
    {"Round 1", "Quarters", "Semis", "Finals", "Finals"},
    {"Round 1", "Winner's and Loser's Brackets", "Loser's Bracket Final", "Finals", "Loser's Bracket Final"},
    {"Final Series", "Final Series", "Final Series", "Final Series", "Final Series"},
    {"Series 1", "Final Series", "Final Series", "Final Series", "Final Series"},
}};

// The text padded with spaces to `width` characters.
std::string padded(std::string text, std::size_t width) {
  // Counts characters, not bytes, so that accented names line up: a four-letter name with one
  // two-byte letter gets 10 spaces for width 14, not 9. Longer texts are not cut.
  const std::size_t chars = kovo_base::utf8_decode_lossy(text).size();
  if (chars < width) text.append(width - chars, ' ');
  return text;
}

std::uint32_t target_of(std::size_t event) {
  // Negative targets become 0 before the unsigned cast; -1 would otherwise show as 4294967295.
  return static_cast<std::uint32_t>(std::max<std::int16_t>(row_of(event).target, 0));
}

// Null when the event has no stored bracket. The pointer leads into story.brackets, so it must not
// be kept across a change to that list.
const Bracket* stored_bracket(const Story& story, std::size_t event) {
  for (const auto& b : story.brackets)
    if (b.event == event) return &b.bracket;
  return nullptr;
}

std::string line_or(const Lines& lines, std::size_t line, std::string_view fallback) {
  // `lines` may itself be empty, so it is tested before the call; no reader, no line and a line
  // present() rejects all end in the fallback.
  if (auto t = present(lines ? lines(line) : std::nullopt)) return *t;
  return std::string(fallback);
}

std::optional<std::string> page_line(const std::vector<std::string>& page, std::size_t line) {
  if (line >= page.size()) return std::nullopt;
  return present(page[line]);
}

}  // namespace

// --- Word lists ---

std::string_view event_title(std::size_t event) {
  // These two events carry titles of their own, so they are tested before the kind.
  // long_kind_name() makes no such exception.
  if (event == 9) return "Kovo Championship";
  if (event == 10) return "Legendary Challenge";
  return kShortKinds[kind_of(event)];
}

std::string_view long_kind_name(std::size_t event) { return kLongKinds[kind_of(event)]; }

std::string_view city_name(std::size_t city) { return city < kCities.size() ? kCities[city] : ""; }

std::string_view region_name(std::size_t region) { return region < kRegions.size() ? kRegions[region] : ""; }

std::string_view round_label(std::size_t shape, std::size_t round) {
  if (shape >= kRoundLabels.size()) return "";
  // Rounds past 4 reuse the last label, which keeps the index inside the row.
  return kRoundLabels[shape][std::min<std::size_t>(round, 4)];
}

// --- Helpers ---

std::string court_name(const setup::Disc& disc, std::size_t court) {
  return court < disc.courts.size() ? disc.courts[court].name : std::to_string(court);
}

std::string team_name(const setup::Disc& disc, std::size_t team) {
  return team < disc.teams.size() ? disc.teams[team].full_name() : fmt::format("Team {}", team);
}

std::string player_name(std::span<const kovo_assets::db::Player> players, std::size_t id) {
  return id < players.size() ? players[id].name() : std::string();
}

// --- City events ---

std::vector<std::uint8_t> city_rows(std::size_t city) {
  // Flattens the page's rows, left before right, into the order menu indices count in. City 0
  // gives 0, 2, 12, 4, 6, 9, 10.
  std::vector<std::uint8_t> out;
  for (const auto& [left, right] : map_view::rows(city)) {
    if (left) out.push_back(*left);
    if (right) out.push_back(*right);
  }
  return out;
}

std::string event_row(const Story& story, const setup::Disc& disc, std::size_t event) {
  const career::EventRow& row = row_of(event);
  std::string progress;
  // A cleared event says only "won", even if it counts points. Otherwise a counted pick-up with 40
  // of 100 points reads "PPs 40 / 100", and the rest show just their target, as "100 PPs".
  if (story.cleared(event)) {
    progress = "won";
  } else if (counted_pickup(event)) {
    progress = fmt::format("PPs {} / {}", story.event_points[event], target_of(event));
  } else {
    progress = fmt::format("{} PPs", target_of(event));
  }
  if (tournament_event(event)) {
    if (const Bracket* b = stored_bracket(story, event)) {
      // A bracket with no current game adds no round, so the row ends with its progress and lock.
      if (const auto game = b->current()) progress += fmt::format(", {}", round_label(b->shape, game->round));
    }
  }
  const std::string_view lock = story.open(event) ? "" : "  Locked";
  return fmt::format("{}: {}  {}{}", event_title(event), court_name(disc, row.court), progress, lock);
}

std::vector<std::string> city_items(const Story& story, const setup::Disc& disc, std::size_t city) {
  std::vector<std::string> out;
  for (const std::uint8_t e : city_rows(city)) out.push_back(event_row(story, disc, e));
  // A city without events still yields one blank row, so the result is never empty.
  if (out.empty()) out.emplace_back();
  return out;
}

std::string event_help(const Story& story, const setup::Disc& disc, std::size_t event, const Lines& lines) {
  const career::EventRow& row = row_of(event);
  const auto named = [&](std::size_t court) {
    return court < disc.courts.size() ? disc.courts[court].name : std::string();
  };
  if (story.open(event)) {
    const std::string kind = line_or(lines, 7 + kind_of(event), long_kind_name(event));
    const std::array<std::string, 2> values{kind, named(row.court)};
    return fill(line_or(lines, 16, "Play a %1s at %2s."), values);
  }
  // Gate kind 0 asks for progress points and kind 1 for another event to be cleared; any other
  // kind gives an empty help text.
  const career::Gate& gate = row.open_gate;
  if (gate.kind == 0) {
    const std::array<std::string, 1> values{std::to_string(gate.points)};
    return fill(line_or(lines, 17, "Earn %1d Progress Points to unlock."), values);
  }
  if (gate.kind == 1) {
    const std::size_t other = gate.event;
    std::string kind;
    if (other < career::kEventsCount) {
      static constexpr std::array<std::size_t, 3> kKindLines{19, 20, 22};
      const std::size_t k = kind_of(other);
      kind = line_or(lines, kKindLines[k], kShortKinds[k]);
    }
    // Court first, then kind, the reverse of the open event's text, because the values follow the
    // placeholders' numbers. A gate event outside the table leaves both blank.
    const std::array<std::string, 2> values{
        other < career::kEventsCount ? named(career::EVENTS[other].court) : std::string(), kind};
    return fill(line_or(lines, 18, "Clear %1s %2s to unlock."), values);
  }
  return {};
}

std::string intro_title(const setup::Disc& disc, std::size_t event) {
  std::optional<std::string> line;
  switch (row_of(event).kind) {
    case career::EventKind::Pickup:
      line = page_line(disc.pages.pickupintro, 0);
      break;
    case career::EventKind::Tournament:
      line = page_line(disc.pages.tourneyintro, 0);
      break;
    case career::EventKind::Challenge:
      // The challenge page holds two titles, and event 10 takes the second.
      line = page_line(disc.pages.kovochallengeintro, event == 10 ? 1 : 0);
      break;
  }
  return line ? *line : std::string(long_kind_name(event));
}

std::string unlocked_line(const setup::Disc& disc, std::size_t event) {
  const std::string court =
      row_of(event).court < disc.courts.size() ? disc.courts[row_of(event).court].name : "";
  const std::string_view city = city_name(career::city_of(event));
  // Counted pick-ups are announced in the plural, as games; every other event is a single one with
  // "The".
  if (counted_pickup(event))
    return fmt::format("EVENT UNLOCKED: {} {} games are now available for play in {}.", court,
                       event_title(event), city);
  return fmt::format("EVENT UNLOCKED: The {} {} is now available for play in {}.", court, event_title(event),
                     city);
}

// --- Crew ---

std::string player_row(std::span<const kovo_assets::db::Player> players, std::size_t id) {
  // An unknown player still fills the name column with 14 spaces but shows no height. A known
  // height of 78 inches prints as 6'6".
  if (id >= players.size()) return padded("", 14);
  const kovo_assets::db::Player& p = players[id];
  return fmt::format("{} {}'{}\"", padded(p.name(), 14), p.heightIn / 12, p.heightIn % 12);
}

std::vector<std::string> team_items(std::span<const std::uint16_t> ids, std::size_t first,
                                    std::span<const kovo_assets::db::Player> players) {
  std::vector<std::string> out;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const std::size_t position = first + k;
    // `first` is the crew position of ids[0], so a list may start partway through the crew: with
    // `first` 2 the rows read Starter, Bench, Bench. The role words are padded to equal width.
    const std::string_view role = position == 0 ? "You    " : position <= 2 ? "Starter" : "Bench  ";
    out.push_back(fmt::format("{}  {}", role, player_row(players, ids[k])));
  }
  return out;
}

std::vector<std::string> update_items(std::uint64_t step, std::span<const std::uint16_t> offered,
                                      std::optional<std::uint16_t> picked, const Story& story,
                                      const setup::Disc& disc) {
  std::vector<std::string> out;
  // Step 1 picks an offered player, step 2 the crew place to fill, and any other step asks for
  // confirmation.
  if (step == 1) {
    for (const std::uint16_t id : offered) {
      const bool yours = std::find(story.crew.begin(), story.crew.end(), id) != story.crew.end();
      out.push_back(player_row(disc.players, id) + (yours ? "  (yours)" : ""));
    }
    out.emplace_back("Cancel Update");
  } else if (step == 2) {
    for (std::size_t n = 0; n < story.crew.size(); ++n)
      out.push_back(fmt::format("{}. {}", n + 1, player_row(disc.players, story.crew[n])));
    // A crew of up to four gets one more row for the free place, so four members produce "5. --
    // open --" with the picked name. A crew of five can only replace.
    if (story.crew.size() <= 4) {
      const std::string name = picked ? player_name(disc.players, *picked) : std::string();
      out.push_back(fmt::format("{}. -- open --  ({})", story.crew.size() + 1, name));
    }
  } else {
    out = {"Yes", "No"};
  }
  return out;
}

// --- Tournaments ---

std::string entrant_name(const Entrant& entrant, const Bracket& bracket, std::span<const std::uint16_t> crew,
                         const setup::Disc& disc) {
  switch (entrant.tag) {
    case Entrant::Tag::User:
      if (crew.empty()) return "Your Crew";
      return fmt::format("{}'s Crew (you)", player_name(disc.players, crew.front()));
    case Entrant::Tag::Team:
      return team_name(disc, entrant.team);
    case Entrant::Tag::Cpu: {
      // CPU teams are numbered from the smallest CPU number found anywhere in the bracket: with
      // 40, 41 and 45 the names are Team 1, Team 2 and Team 6. The entrant must therefore come
      // from the bracket passed in.
      std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
      for (const auto& slot : bracket.slots)
        for (const Entrant& side : slot.sides)
          if (side.tag == Entrant::Tag::Cpu) smallest = std::min(smallest, side.number);
      // Unsigned: the numbering wraps in 32 bits as the console's did.
      return fmt::format("Team {}", entrant.number - smallest + 1u);
    }
    default:
      return "--";
  }
}

std::vector<std::string> bracket_items(const Story& story, const setup::Disc& disc, std::size_t event) {
  // Called only for its range check, so a bad event throws before any bracket is looked up.
  row_of(event);
  const Bracket* stored = stored_bracket(story, event);
  // Without a stored bracket one is obtained for display only; the story is const here, so showing
  // the page does not enter the player.
  const Bracket bracket = stored ? *stored : story.tournament(event);
  bool played = false;
  for (const auto& slot : bracket.slots) played = played || slot.wins[0] != 0 || slot.wins[1] != 0;
  const bool finished = bracket.out() || bracket.won();
  // The three choices keep rows 0 to 2 whatever the state, and everything after them is
  // information. A finished bracket offers "Start Tournament" again, just like one with no wins
  // yet.
  std::vector<std::string> out{finished || !played ? "Start Tournament" : "Play Next Game",
                               "Forfeit Tournament", "Back"};
  if (bracket.won()) {
    out.emplace_back("CHAMPION");
  } else if (bracket.out()) {
    out.emplace_back("Knocked out");
  }
  const std::size_t rounds = std::max<std::size_t>(kRounds[std::min<std::size_t>(bracket.shape, 4)], 1);
  for (std::size_t r = 0; r < rounds; ++r) {
    out.emplace_back(round_label(bracket.shape, r));
    for (const std::uint8_t s : bracket.round_rows(r)) {
      const auto& slot = bracket.slots[s];
      std::string line = fmt::format("   {}  vs  {}", entrant_name(slot.sides[0], bracket, story.crew, disc),
                                     entrant_name(slot.sides[1], bracket, story.crew, disc));
      // Each side's wins are a bit mask, so the score counts set bits: masks 101 and 010 in binary
      // print as 2-1. A pairing without wins shows no score.
      if (slot.wins[0] != 0 || slot.wins[1] != 0)
        line += fmt::format("  {}-{}", std::popcount(slot.wins[0]), std::popcount(slot.wins[1]));
      out.push_back(std::move(line));
    }
  }
  return out;
}

// --- Completion and the league ---

std::vector<std::string> completed_items(const Story& story, const setup::Disc& disc, bool legend,
                                         std::uint8_t difficulty) {
  if (!legend)
    return {"You have completed League Challenge Mode.",
            fmt::format("{} Reward Points", kLeagueRewards[std::min<std::uint8_t>(difficulty, 2)]),
            "Continue"};
  std::vector<std::string> out{"You have completed Ru D Uverid Mode."};
  if (!story.crew.empty()) out.push_back(player_name(disc.players, story.crew.front()));
  out.push_back(fmt::format("Win / Loss Record:  {} - {}", story.wins, story.losses));
  out.push_back(
      fmt::format("Reputation Level:  {}", kLevelsUpper[std::min<std::size_t>(story.reputation_level(), 5)]));
  // Counted over all events, but the 7 in the text is fixed and has to be changed by hand if the
  // number of challenges does.
  std::size_t challenges = 0;
  for (std::uint8_t e : challenge_events(0, career::kEventsCount)) challenges += story.cleared(e) ? 1 : 0;
  out.push_back(fmt::format("Kovo Challenges:  {} / 7 COMPLETE", challenges));
  out.emplace_back("Continue");
  return out;
}

std::vector<std::string> league_region_items(const Story& story, const setup::Disc& disc) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < career::kRegions; ++i) {
    const career::Region& r = career::REGIONS[i];
    std::size_t beaten = 0;
    // The loop includes r.length, the legends' game, so a region of six opponents beaten except
    // for its legends reads "6 / 7". The legends are teams 31 to 35, one per region.
    for (std::size_t g = 0; g <= r.length; ++g) beaten += story.league_done(i, g) ? 1 : 0;
    out.push_back(fmt::format("{} {} / {}  legends: {}", padded(std::string(region_name(i)), 13), beaten,
                              r.length + 1, team_name(disc, 31 + i)));
  }
  return out;
}

std::vector<std::string> league_match_items(const Story& story, std::size_t region, const setup::Disc& disc) {
  if (region >= career::kRegions) return {};
  const career::Region& r = career::REGIONS[region];
  std::vector<std::string> out;
  for (std::size_t g = 0; g <= r.length; ++g) {
    // The game past the last opponent is the legends'. The test also keeps r.teams[g] from being
    // read at that index.
    const bool legends = g == r.length;
    const std::size_t team = legends ? 31 + region : r.teams[g];
    const std::string_view suffix = legends && !story.league_boss_open(region)
                                        ? " (locked until every regional league team is beaten)"
                                        : "";
    out.push_back(
        fmt::format("{} {}{}", story.league_done(region, g) ? "[x]" : "[ ]", team_name(disc, team), suffix));
  }
  return out;
}

// --- Reward cards ---

RewardBuy reward_buy(Story& story, const setup::Disc& disc, rewards::CardKind kind, std::size_t row) {
  using rewards::CardKind;
  const RewardBuy back{false, "Back"};
  if (row == 0) return back;
  const kovo_assets::db::Card* card = nullptr;
  std::size_t n = 0;
  // Row 0 is Back, so rows count from 1, and only cards of this kind with a price of 0 or more are
  // counted, in disc order. The menu has to list them by the same rule or a row would buy another
  // card.
  for (const kovo_assets::db::Card& c : disc.cards) {
    if (rewards::kind(c) != static_cast<std::int16_t>(kind) || rewards::price(c) < 0) continue;
    if (++n == row) {
      card = &c;
      break;
    }
  }
  if (card == nullptr) return back;
  const auto id = static_cast<std::uint16_t>(card->id);
  const auto price = static_cast<std::uint32_t>(rewards::price(*card));
  const std::int16_t value = rewards::value(*card);
  const RewardBuy too_poor{
      false, fmt::format("needs {} Reward Points; the player has {}", price, story.reward_points)};

  // Points are bought through spend_reward_points() instead of buy(), so this path never answers
  // "Already owned". A negative card value grants 0 points.
  if (kind == CardKind::DevelopmentPoints) {
    const auto amount = static_cast<std::uint32_t>(std::max<std::int16_t>(value, 0));
    if (!story.spend_reward_points(price, amount)) return too_poor;
    return {true, fmt::format("+{} development points", value)};
  }
  // What the card stands for: a player (0), a court (1) or its value (2).
  std::uint16_t stands_for = 2;
  // The default passes the card's own value. A value outside its kind's table keeps this default
  // instead of indexing past the end.
  auto target = static_cast<std::uint16_t>(value);
  std::span<const std::uint16_t> team;
  if (kind == CardKind::KovoLegend && value >= 0 && value < std::ssize(rewards::LEGEND_TEAM_PLAYERS)) {
    // buy() takes a single target, so the team's first player goes through it and the others are
    // unlocked after the purchase succeeds.
    team = rewards::LEGEND_TEAM_PLAYERS[static_cast<std::size_t>(value)];
    stands_for = 0;
    target = team.front();
  } else if (kind == CardKind::Legend && value >= 0 && value < std::ssize(rewards::LEGEND_PLAYERS)) {
    stands_for = 0;
    target = rewards::LEGEND_PLAYERS[static_cast<std::size_t>(value)];
  } else if (kind == CardKind::Court && value >= 0 && value < std::ssize(rewards::COURT_OF_CARD)) {
    stands_for = 1;
    target = rewards::COURT_OF_CARD[static_cast<std::size_t>(value)];
  }
  if (!story.buy(id, price, stands_for, target)) {
    // A refusal by buy() does not say why, so the owned cards are searched to tell a repeat
    // purchase from a lack of points.
    const bool owned =
        std::find(story.owned_cards.begin(), story.owned_cards.end(), id) != story.owned_cards.end();
    return owned ? RewardBuy{false, "Already owned"} : too_poor;
  }
  // Starts at 1 because buy() was given the first player. For other kinds `team` is empty and the
  // loop does nothing.
  for (std::size_t k = 1; k < team.size(); ++k) story.unlock_player(team[k]);
  const std::string name = kind == CardKind::Cheat ? rewards::cheat_info(disc, *card)
                                                   : rewards::card_name(disc.pages.poster, *card);
  return {true, "Unlocked: " + name};
}

}  // namespace kovo_game::story
