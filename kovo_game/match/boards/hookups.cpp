/*
 * Turns the notices of a match into the text entries of the hook-ups board and measures the band
 * they may fill. hookups() searches the report's notices anew for each kind of entry, so the
 * output follows the order of its sections and not that of the notices. Cards pass through
 * player_of_card() and card_player() to a player id, which player_name() turns into a name.
 * Nothing is kept between calls; plan.cpp later splits the entries into pages by the height that
 * hookups_room() gives.
 */
#include "kovo_game/match/boards/hookups.hpp"

#include <algorithm>
#include <string>

#include "base/text.hpp"
#include "kovo_game/match/boards/boards.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_game::boards {

namespace {

namespace notice = kovo_sim::career::story::notice;
using kovo_sim::career::story::Notice;

// Card values by kind: the legend team's players (kind 0), the legends (kind 1), the jerseys
// (kind 3).
constexpr std::array<std::uint16_t, 9> kLegendTeamPlayers{151, 152, 153, 145, 147, 149, 148, 150, 146};
// The position in the table is the card's value, so the order is data: value 4 gives player 161
// here but 177 in the jersey table, and reordering would put other names on the board.
constexpr std::array<std::uint16_t, 26> kLegendPlayers{165, 164, 162, 163, 161, 166, 168, 173, 177,
                                                       179, 183, 176, 182, 180, 174, 171, 175, 170,
                                                       160, 159, 181, 169, 178, 172, 158, 167};
constexpr std::array<std::uint16_t, 25> kJerseyPlayers{165, 164, 162, 163, 177, 179, 161, 183, 176,
                                                       160, 182, 180, 159, 174, 173, 171, 175, 170,
                                                       168, 181, 169, 178, 172, 166, 158};

constexpr std::uint16_t kCaptionPlayer = 167;  // the one unlocked player shown with a caption
constexpr std::uint16_t kCourtTen = 10;

// Text ids of the two caption files.
constexpr std::uint16_t kPickup = 0x5B00;
constexpr std::uint16_t kEvent = 0x5D00;

// Each search resumes behind the inserted text, so a replacement that holds the placeholder itself
// is not expanded again. The placeholder must not be empty: an empty one is found at every
// position and the loop would not end.
std::string replaced(std::string text, std::string_view placeholder, std::string_view with) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + with.size()))
    text.replace(at, placeholder.size(), with);
  return text;
}

template <class T>
const T* first_of(const std::vector<Notice>& notices) {
  for (const Notice& n : notices)
    if (const auto* t = std::get_if<T>(&n)) return t;
  return nullptr;
}

// The heading stands in font 3 over the text in font 2, 4 units apart. The colour argument changes
// the text alone; the heading keeps kCaptionColour.
Item standard(std::string heading, std::string text, std::uint32_t colour = kItemColour) {
  Item item;
  item.text = std::move(text);
  item.font = 2;
  item.colour = colour;
  item.heading = std::make_tuple(std::move(heading), std::uint32_t{3}, kCaptionColour);
  item.gap = 4.0f;
  return item;
}

Item marked(std::string text) {
  Item item;
  item.text = std::move(text);
  item.font = 3;
  item.colour = kItemColour;
  item.marked = true;
  return item;
}

const kovo_assets::db::Card* card_of(std::span<const kovo_assets::db::Card> cards, std::uint16_t id) {
  const auto found = std::find_if(cards.begin(), cards.end(), [id](const kovo_assets::db::Card& c) {
    return static_cast<std::uint16_t>(c.id) == id;
  });
  return found == cards.end() ? nullptr : &*found;
}

std::optional<std::uint16_t> player_of_card(std::span<const kovo_assets::db::Card> cards, std::uint16_t id) {
  const auto* card = card_of(cards, id);
  return card != nullptr ? card_player(*card) : std::nullopt;
}

// Player 167 gets the two-part entry, caption above name, and is marked here because standard()
// does not mark. Other players get the name alone, and `caption` goes unread.
Item player_entry(const Gm& gm, const setup::Disc& disc, std::uint16_t player, std::uint16_t caption) {
  std::string name = player_name(disc.players, player);
  if (player != kCaptionPlayer) return marked(std::move(name));
  Item item = standard(gm.text(caption), std::move(name));
  item.marked = true;
  return item;
}

// The word of the progress-points entry, by the class of the played event: pick-ups line 13,
// tournaments line 14, the challenge of event 10 line 16.
std::string progress_word(const Gm& gm, std::uint32_t event) {
  if (event >= kovo_sim::career::story::EVENTS.size()) return {};
  switch (kovo_sim::career::story::EVENTS[event].kind) {
    case kovo_sim::career::story::EventKind::Pickup:
      return gm.text(kEvent + 13);
    case kovo_sim::career::story::EventKind::Tournament:
      return gm.text(kEvent + 14);
    default:
      return event == 10 ? gm.text(kEvent + 16) : std::string();
  }
}

}  // namespace

std::optional<std::uint16_t> card_player(const kovo_assets::db::Card& card) {
  if (card.column2 < 0) return std::nullopt;
  const auto value = static_cast<std::size_t>(card.column2);
  // The length of the chosen table is the limit, so value 25 is player 167 among the legends and
  // nothing among the jerseys, whose table ends at 24.
  const auto pick = [value](std::span<const std::uint16_t> table) -> std::optional<std::uint16_t> {
    return value < table.size() ? std::optional<std::uint16_t>(table[value]) : std::nullopt;
  };
  switch (card.group) {
    case 0:
      return pick(kLegendTeamPlayers);
    case 1:
      return pick(kLegendPlayers);
    case 3:
      return pick(kJerseyPlayers);
    default:
      return std::nullopt;
  }
}

std::string player_name(std::span<const kovo_assets::db::Player> players, std::size_t id,
                        std::string_view between) {
  if (id >= players.size()) return {};
  const auto& p = players[id];
  if (kovo_base::trim(p.lastName).empty()) return p.firstName;
  return p.firstName + std::string(between) + p.lastName;
}

std::vector<Item> hookups(const Report& report, const setup::Disc& disc, const Gm& gm) {
  std::vector<Item> out;
  if (report.mode > 2) return out;
  // Decides the caption file for the entries below. The same entry has different line numbers in
  // the two files, so base and offset must be chosen together, as in kEvent + 3 against kPickup +
  // 1 for the court.
  const bool event = report.mode == 2;
  const auto& notices = report.notices;

  // 1, 2: the court, and the credit of court 10 in a career event.
  if (const auto* court = first_of<notice::CourtUnlocked>(notices)) {
    const auto found =
        std::find_if(disc.courts.begin(), disc.courts.end(),
                     [c = court->court](const kovo_assets::db::Court& k) { return k.index == c; });
    out.push_back(standard(gm.text(event ? kEvent + 3 : kPickup + 1),
                           found != disc.courts.end() ? found->name : std::string()));
    if (event && court->court == kCourtTen)
      out.push_back(standard(gm.text(kEvent + 10), std::string(kCourtTenCredit)));
  }
  // 3: the team and its players.
  if (const auto* team = first_of<notice::TeamUnlocked>(notices)) {
    std::vector<std::string> names;
    if (team->team < disc.teams.size())
      for (const std::size_t p : disc.teams[team->team].players)
        names.push_back(player_name(disc.players, p));
    out.push_back(standard(gm.text(event ? kEvent + 6 : kPickup + 2), joined(names)));
  }
  // 4: the first unlocked card that stands for a player.
  std::optional<std::uint16_t> unlocked;
  for (const Notice& n : notices) {
    if (const auto* card = std::get_if<notice::CardUnlocked>(&n)) {
      // The test also assigns: a card without a player leaves `unlocked` empty and the search goes
      // on to the next notice.
      if ((unlocked = player_of_card(disc.cards, card->card))) break;
    }
  }
  // In an ordinary match the player is listed here. In an event the same value waits for section
  // 8, so it follows the rival and the boss moves and is not listed twice.
  if (unlocked && !event) out.push_back(player_entry(gm, disc, *unlocked, kPickup + 5));
  // 5: up to three jerseys that stand for players.
  std::vector<std::string> jerseys;
  for (const Notice& n : notices) {
    const auto* card = std::get_if<notice::JerseyCard>(&n);
    // The limit counts names already taken, not notices read: with five jersey cards of which the
    // second stands for no player, the first, third and fourth are listed.
    if (card == nullptr || jerseys.size() == 3) continue;
    if (const auto p = player_of_card(disc.cards, card->card))
      jerseys.push_back(player_name(disc.players, *p));
  }
  if (!jerseys.empty()) out.push_back(standard(gm.text(event ? kEvent + 7 : kPickup + 3), joined(jerseys)));
  // 6: the rival who asked to join the crew.
  if (const auto* rival = first_of<notice::RivalJoins>(notices); rival != nullptr && event)
    out.push_back(standard(gm.text(kEvent + 1), player_name(disc.players, rival->player)));
  // 7: up to three boss moves the disc has.
  std::vector<std::string> moves;
  for (const Notice& n : notices) {
    const auto* move = std::get_if<notice::BossMove>(&n);
    // The index test belongs to the same condition, so a move past the disc's table uses up none
    // of the three places.
    if (move != nullptr && moves.size() < 3 && move->move < disc.moves.size())
      moves.push_back(disc.moves[move->move].name);
  }
  if (!moves.empty()) out.push_back(standard(gm.text(event ? kEvent + 2 : kPickup + 4), joined(moves)));

  if (event) {
    // 8: the career's own entries.
    if (unlocked) out.push_back(player_entry(gm, disc, *unlocked, kEvent + 8));
    if (first_of<notice::ChampJersey>(notices) != nullptr) out.push_back(marked(gm.text(kEvent + 9)));
    if (const auto* progress = first_of<notice::ProgressPoints>(notices)) {
      out.push_back(standard(replaced(gm.text(kEvent + 4), "%1d", std::to_string(progress->points)),
                             replaced(gm.text(kEvent + 5), "%1s", progress_word(gm, report.event)),
                             kCaptionColour));
    }
    if (first_of<notice::Reputation>(notices) != nullptr) {
      if (report.reputation_change == 0) {
        out.push_back(standard(replaced(gm.text(kEvent + 4), "%1d", "10"),
                               replaced(gm.text(kEvent + 5), "%1s", gm.text(kEvent + 15)), kCaptionColour));
      } else {
        out.push_back(marked(gm.text(report.reputation_change == -1 ? kEvent + 12 : kEvent + 11)));
      }
    }
  } else if (const auto* points = first_of<notice::RewardPoints>(notices)) {
    // 9: the reward points of an ordinary match or a league game.
    out.push_back(marked(replaced(gm.text(kPickup), "%1d", number(points->points))));
  }
  return out;
}

Room hookups_room(std::span<const kovo_assets::font::Font> fonts, const Gm& gm, std::int32_t screen) {
  const std::string title = gm.text(screen == 34 ? kPickup + 6 : kEvent);
  const float advance = fonts.size() >= 3 ? static_cast<float>(fonts[2].line_height) : 20.0f;
  const float t = static_cast<float>(lines_of(title).size()) * advance;
  float y100 = 0.0f, y101 = 0.0f;
  const auto layout = kovo_assets::font::find_class(gm.layouts, screen);
  if (layout != nullptr) {
    const auto y_of = [&layout](std::int32_t id) {
      const auto e = std::find_if(layout->elements.begin(), layout->elements.end(),
                                  [id](const kovo_assets::font::Element& el) { return el.id == id; });
      if (e == layout->elements.end()) return 0.0f;
      const auto p = e->position();
      return p ? static_cast<float>(p->y) : 0.0f;
    };
    y100 = y_of(100);
    y101 = y_of(101);
  }
  // The title's height pushes the upper edge down. With a one-line title, an advance of 20,
  // element 100 at y 60 and element 101 at y 400, a is 76, the centre 238 and the room 308.
  // Without the screen a is 16 and the room -32.
  const float a = t + y100 - 4.0f;
  return {a + (y101 - a) / 2.0f, y101 - a - 16.0f};
}

}  // namespace kovo_game::boards
