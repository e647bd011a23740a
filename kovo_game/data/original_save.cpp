/*
 * Turns a console save into this game's story and stores that story next to the original
 * container. import tells the two formats apart: a GameCube file is first rebuilt, section by
 * section, in the PlayStation 2 byte order, and from there both take the same path through
 * import_ps2. import_ps2 works in a set order, because created players need their new ids before
 * teams and careers can refer to them. Import::store_new then writes both files, or removes what
 * it created. The score functions also serve the executable's default score table, which is sorted
 * before it is imported.
 */
#include "kovo_game/data/original_save.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/whole_file.hpp"

#include <fmt/format.h>

namespace kovo_game::original_save {

namespace {

using kovo_assets::save::GciSave;
using kovo_assets::save::Ps2Save;
using Error = kovo_base::error::Error;

tl::unexpected<Error> failure(std::string text) { return kovo_base::fail(Error::text(std::move(text))); }

// One GameCube section and the PlayStation 2 section it fills.
struct Converter {
  // Both are views and own nothing. A field has the same offset in both sections; only its byte
  // order differs. The two must not overlap, since the swaps read bytes of `from` after writing
  // others of `to`.
  std::span<const std::uint8_t> from;
  std::span<std::uint8_t> to;

  // The bytes 01 F5, 501 in big-endian order, become F5 01. Offsets are not checked here:
  // rebuild_sections compares the section lengths before any conversion starts.
  void swap16(std::size_t o) const {
    to[o] = from[o + 1];
    to[o + 1] = from[o];
  }
  void swap32(std::size_t o) const {
    for (std::size_t k = 0; k < 4; ++k) to[o + k] = from[o + 3 - k];
  }
  // Takes a start and an end, not a length: copy(28, 45) moves 17 bytes.
  void copy(std::size_t a, std::size_t b) const {
    std::copy(from.begin() + a, from.begin() + b, to.begin() + a);
  }
  // Narrows both views together, so a record's conversion can use offsets counted from the
  // record's own start.
  [[nodiscard]] Converter at(std::size_t offset, std::size_t length) const {
    return {from.subspan(offset, length), to.subspan(offset, length)};
  }
};

void header(const Converter& c) {
  for (std::size_t o = 0; o <= 28; o += 4) c.swap32(o);
}

void options(const Converter& c) {
  c.swap16(0);
  for (std::size_t o : {4, 8, 12}) c.swap32(o);
}

void scores(const Converter& c) {
  // The names are plain bytes and keep their order. The copy has to come first, because the swaps
  // then write the two numbers of each row over their copied bytes.
  c.copy(0, 2660);
  for (std::size_t row = 0; row < kScoreRows; ++row) {
    c.swap32(row * kScoreRow + 20);
    c.swap32(row * kScoreRow + 24);
  }
}

void user(const Converter& c) {
  c.copy(0, 10);
  for (std::size_t o = 12; o <= 44; o += 4) c.swap32(o);
  for (std::size_t o : {52, 56, 60}) c.swap32(o);
  // The last word starts at 184 and ends at 188, the length of a user record.
  for (std::size_t o = 64; o <= 184; o += 4) c.swap32(o);
  c.swap16(50);
}

void career(const Converter& c) {
  for (std::size_t o = 12; o <= 24; o += 4) c.swap32(o);
  c.copy(28, 45);
  // Six tournament blocks of 260 bytes, each with 16 slots of 16 bytes and 4 bytes more. The last
  // block starts at 1352, so its slots end at 1608, the offset of the byte copied after the loop.
  for (std::size_t t = 0; t < 6; ++t) {
    for (std::size_t s = 0; s < 16; ++s) {
      // Two 16-bit codes, two 32-bit values and two bytes of wins. Each is swapped at its own
      // width: swapping the first four bytes as one word would exchange the two sides' codes.
      const Converter slot = c.at(52 + 260 * t + 16 * s, 16);
      slot.swap16(0);
      slot.swap16(2);
      slot.swap32(4);
      slot.swap32(8);
      slot.copy(12, 14);
    }
  }
  c.copy(1608, 1609);
  for (std::size_t o : {1612, 1616, 1620}) c.swap32(o);
  const Converter team = c.at(1636, 112);
  team_scalars(team.from, team.to);
  // Five player blocks; the last starts at 2916 and ends at 3208, the length of a career record.
  for (std::size_t block = 1748; block <= 2916; block += 292) {
    const Converter b = c.at(block, 292);
    // Copying the whole block first carries the names over as they are. The swaps then rewrite
    // just the 16-bit fields, so they have to follow the copy.
    b.copy(0, 292);
    b.swap16(0);
    for (std::size_t o = 66; o <= 116; o += 2) b.swap16(o);
    for (std::size_t o = 150; o <= 290; o += 2) b.swap16(o);
  }
}

// The blank game data: six sections, each its length and zeros.
std::vector<std::uint8_t> blank_game_data() {
  std::vector<std::uint8_t> out;
  out.reserve(Ps2Save::kSize);
  for (std::size_t length : Ps2Save::kSectionLengths) {
    // The length goes in as four bytes, lowest first; the zeros are appended after it.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
    out.resize(out.size() + length, 0);
  }
  return out;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t o) {
  // Each byte is widened to unsigned before its shift; promoted to int, a byte of 128 or more
  // would reach the sign bit when shifted by 24. The caller has to make sure that four bytes are
  // there.
  return static_cast<std::uint32_t>(b[o]) | static_cast<std::uint32_t>(b[o + 1]) << 8 |
         static_cast<std::uint32_t>(b[o + 2]) << 16 | static_cast<std::uint32_t>(b[o + 3]) << 24;
}

std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t o) {
  return static_cast<std::uint16_t>(b[o] | b[o + 1] << 8);
}
std::int16_t i16(std::span<const std::uint8_t> b, std::size_t o) {
  return static_cast<std::int16_t>(le16(b, o));
}
std::int32_t i32(std::span<const std::uint8_t> b, std::size_t o) {
  return static_cast<std::int32_t>(le32(b, o));
}
std::uint32_t not_negative(std::int32_t v) { return v < 0 ? 0u : static_cast<std::uint32_t>(v); }
// A signed 16-bit field clamped into lo..hi.
std::int32_t clamped(std::span<const std::uint8_t> b, std::size_t o, std::int32_t lo, std::int32_t hi) {
  return std::clamp<std::int32_t>(i16(b, o), lo, hi);
}
// A signed 16-bit field with negatives as 0, into a byte (larger values as 255).
std::uint8_t byte_of(std::span<const std::uint8_t> b, std::size_t o) {
  return static_cast<std::uint8_t>(clamped(b, o, 0, 255));
}

// A legend's or high-score row's name: the two name fields joined by a space, trimmed.
std::string joined_name(std::span<const std::uint8_t> row) {
  // The trim also settles missing parts: with one field empty the joining space goes, and with
  // both empty the result is empty, which import_scores takes as no row.
  const std::string first = text(row.subspan(0, 9), 9);
  const std::string second = text(row.subspan(9, 9), 9);
  return std::string(kovo_base::trim(first + " " + second));
}

// --- The import ---

using kovo_sim::career::story::Story;
namespace story_ns = kovo_sim::career::story;
namespace records = kovo_sim::career::records;

// Owned cards are bits in four header words from offset 8. The highest id, 112, is bit 16 of the
// word at 20.
constexpr std::size_t kCardIds = 113;
constexpr std::uint16_t kFirstConsoleCreated = 245;
// Moves 0 to 92 are known; move_list turns everything from here up into an empty entry.
constexpr std::uint8_t kFirstUnknownMove = 93;
// The players a card of kind 1 unlocks, by its value, and those of kind 0, by group.
constexpr std::array<std::uint16_t, 26> kPlayerCards = {165, 164, 162, 163, 161, 166, 168, 173, 177,
                                                        179, 183, 176, 182, 180, 174, 171, 175, 170,
                                                        160, 159, 181, 169, 178, 172, 158, 167};
// Indexed by the card's value: value 2 unlocks the five players 153 to 157, the other values one
// player each.
const std::array<std::vector<std::uint16_t>, 9> kPlayerGroups = {
    {{151}, {152}, {153, 154, 155, 156, 157}, {145}, {147}, {149}, {148}, {150}, {146}}};
// The tournament events in the order of the career record's six tournament blocks.
constexpr std::array<std::size_t, 6> kTournamentEvents = {2, 3, 5, 7, 8, 9};
// Their points are read from the career record's bytes 28 + event. With the six tournament events
// they cover events 0 to 9 without overlap.
constexpr std::array<std::size_t, 4> kCountedEvents = {0, 1, 4, 6};
// Where each of the seven skills' ratings lies in a player block (the player table's ratings
// 0, 2, 4, 5, 6, 7, 3).
constexpr std::array<std::size_t, 7> kSkillRatings = {0, 2, 4, 5, 6, 7, 3};
// The first of the five player blocks of a career record; it holds the created player.
constexpr std::size_t kPlayerBlock = 1748;

constexpr const char* kLeagueLine =
    "League Challenge progress imported separately for each user name; guest progress is not stored in "
    "original user records. Original team IDs and packed region flags are retained with each profile.";
constexpr const char* kSchoolLine =
    "Kovo School's33 result nibbles,26 signed launch counters and completion payout flag imported "
    "separately for each user. Shared lifetime School trophy follows the original game record.";
constexpr const char* kKeptLine =
    "Original bytes retained, including unused records, extra player fields and memory-card-only metadata.";
constexpr const char* kGameCubeLine =
    "GameCube scalar records, player fields, brackets, options, and ordinary unlock bitsets imported. Full "
    "original container preserved.";

// Console player ids and the story's: the created player of career record j is 245 + j there and
// 234 + slot here; other ids stay when they are players of the disc.
struct Ids {
  // Console id first, story id second. ballers_into fills it, so before that step no created
  // player can be found.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  std::size_t player_count = 0;

  [[nodiscard]] std::optional<std::uint16_t> created(std::uint16_t console) const {
    for (const auto& [from, to] : pairs) {
      if (from == console) return to;
    }
    return std::nullopt;
  }
  [[nodiscard]] std::optional<std::uint16_t> map(std::uint16_t console) const {
    // Created players are looked up first, so their ids win even where the disc's player count
    // reaches past 245.
    if (auto id = created(console)) return id;
    // Codes with the top bit set, such as 0xFFFF, are negative as signed values and name no
    // player.
    if (static_cast<std::int16_t>(console) >= 0 && console < player_count) return console;
    return std::nullopt;
  }
  // Ids that map to nothing are dropped and later ones move up, so the result can be shorter than
  // the input. Callers look at its size before they index it.
  [[nodiscard]] std::vector<std::uint16_t> mapped(std::span<const std::uint16_t> console) const {
    std::vector<std::uint16_t> out;
    for (std::uint16_t id : console) {
      if (auto m = map(id)) out.push_back(*m);
    }
    return out;
  }
};

void header_into(std::span<const std::uint8_t> h, Story& story) {
  story.reward_points = le32(h, 0);
  story.pickup_wins = le32(h, 4);
  // Keeps the low 19 bits.
  story.milestones = le32(h, 28) & 0x7FFFF;
  // The console's words are little-endian here, so byte 24 holds bits 0 to 7 of the word at 24.
  story.school_trophy = (h[24] & 1) != 0;
  story.league_complete = (h[24] & 2) != 0;
}

void cards_into(std::span<const std::uint8_t> h, std::span<const kovo_assets::db::Card> cards, Story& story) {
  for (const kovo_assets::db::Card& card : cards) {
    // An id outside 0 to 112 has no bit in the header. The test also keeps the word offset below
    // within the four card words.
    if (card.id < 0 || static_cast<std::size_t>(card.id) >= kCardIds) continue;
    const auto id = static_cast<std::uint16_t>(card.id);
    // Card 40 is bit 8 of the word at 8 + 4 * 1 = 12.
    if (((le32(h, 8 + 4 * (id / 32)) >> (id % 32)) & 1) == 0) continue;
    if (std::find(story.owned_cards.begin(), story.owned_cards.end(), id) == story.owned_cards.end())
      story.owned_cards.push_back(id);
    // In group 1 the value picks one player, in group 0 a whole set. Cards of other groups, or
    // with a value outside the table, are owned without unlocking a player.
    const std::int16_t value = card.column2;
    if (card.group == 1 && value >= 0 && static_cast<std::size_t>(value) < kPlayerCards.size()) {
      story.unlock_player(kPlayerCards[static_cast<std::size_t>(value)]);
    } else if (card.group == 0 && value >= 0 && static_cast<std::size_t>(value) < kPlayerGroups.size()) {
      for (std::uint16_t player : kPlayerGroups[static_cast<std::size_t>(value)]) story.unlock_player(player);
    }
  }
}

records::Settings settings_of(std::span<const std::uint8_t> o) {
  const std::uint32_t t = le16(o, 0);
  const std::uint32_t u = le32(o, 4);
  const std::uint32_t f2 = le32(o, 8);
  const std::uint32_t f = le32(o, 12);
  // The packed fields can hold more than the settings allow: a volume has four bits, so a stored
  // 13 becomes 10.
  const auto up_to = [](std::uint32_t v, std::uint32_t top) {
    return static_cast<std::uint8_t>(std::min(v, top));
  };
  const auto bit = [](std::uint32_t v, unsigned n) { return static_cast<std::uint8_t>((v >> n) & 1); };
  records::Settings s;
  // Mode k has two bits from bit 1 + 3k: mode 2 is read from bits 7 and 8. A stored 3 is lowered
  // to 2.
  for (unsigned k = 0; k < 4; ++k) s.modes[k] = up_to((f >> (1 + 3 * k)) & 3, 2);
  // The console's song switches are set when a song is off; ours are set when it plays, and
  // numbered differently.
  s.song_bits = 0;
  // Song n is bit n + 3, as bits 0 to 2 are the three switches read further down. Songs 0 and 1 go
  // to bits 21 and 20, songs 2 to 8 to bits 22 to 28, and songs 9 to 23 to bits 0 to 14, so no two
  // share a bit.
  for (unsigned n = 0; n < 24; ++n) {
    const unsigned to = n == 0 ? 21 : n == 1 ? 20 : n <= 8 ? 20 + n : n - 9;
    if (bit(f2, n + 3) == 0) s.song_bits |= 1u << to;
  }
  s.volumes = {up_to((u >> 24) & 15, 10), up_to((u >> 20) & 15, 10), up_to(u >> 28, 10)};
  s.level = up_to(t & 3, 2);
  s.show_mode = up_to((t >> 12) & 3, 2);
  s.sound_mode = up_to((u >> 2) & 7, 2);
  // Eight entries, one for each value of the three-bit index, so the lookup cannot leave the
  // table. 4 becomes 5, and 5 to 7 become 0.
  static constexpr std::array<std::uint8_t, 8> kExtra = {0, 1, 2, 3, 5, 0, 0, 0};
  s.extra = kExtra[(t >> 6) & 7];
  s.toggle = bit(f, 0);
  s.switch_a = bit(t, 2);
  s.switch_c = bit(t, 3);
  s.switch_d = bit(t, 4);
  s.pc_switch_a = 0;
  s.switch_b = bit(t, 5);
  s.full_screen = 0;
  s.pc_switch_b = 1;
  // Stored the other way round, like the song bits: a clear bit gives 1.
  s.song_switch_b = bit(f2, 1) == 0 ? 1 : 0;
  s.song_switch_c = bit(f2, 2);
  s.song_switch_a = bit(f2, 0);
  return s;
}

// A user name the records can hold: not empty once trimmed, and no control characters (below 32,
// or 127 to 159).
bool usable_name(const std::string& name) {
  // The trimmed text is only tested; the name is stored as it was read.
  if (kovo_base::trim(name).empty()) return false;
  for (char32_t c : kovo_base::utf8_decode_lossy(name)) {
    if (c < 32 || (c >= 127 && c <= 159)) return false;
  }
  return true;
}

records::User user_of(const kovo_assets::save::User& from, const Tables& tables) {
  const auto b = from.bytes();
  records::User u;
  u.name = from.name();
  const std::uint16_t team = le16(b, 50);
  // With the top bit set the user holds no team, and the league fields filled here keep their
  // defaults.
  if ((team & 0x8000) == 0) {
    u.league_held = team;
    // The records keep a league crew of three or none.
    if (team < tables.teams.size() && tables.teams[team].players.size() >= 3) {
      // Only the first three players are taken. If the team is not in the table or has fewer than
      // three, the roster stays empty while the team id is still kept.
      for (std::size_t k = 0; k < 3; ++k)
        u.league_roster.push_back(static_cast<std::uint16_t>(tables.teams[team].players[k]));
    }
  }
  // Six bits per region in the console's word, a byte per region in ours.
  const std::uint64_t courts = le32(b, 52);
  // Region 1, for example, moves from bits 6 to 11 to bits 8 to 13. `courts` is 64 bits wide for
  // the sake of the fifth region below, whose five bits go to bit 32; a 32-bit value cannot be
  // shifted that far.
  for (unsigned r = 0; r < 4; ++r) u.league_wins |= ((courts >> (6 * r)) & 0x3F) << (8 * r);
  u.league_wins |= ((courts >> 24) & 0x1F) << 32;
  u.league_region = le16(b, 48);
  u.regions_cleared = static_cast<std::uint8_t>(le32(b, 56) & 0x1F);
  for (std::size_t k = 0; k < records::kLessons; ++k) u.school.attempts[k] = le32(b, 84 + 4 * k);
  u.school.payouts = from.school_flags();
  // One run of indexes covers both kinds: the lessons come first, then the pages, which are stored
  // from index 0 again.
  for (std::size_t i = 0; i < records::kLessons + records::kPages; ++i) {
    const auto r = from.challenge(i).value();
    // The flag becomes bit 3: value 3 with the flag set gives 11.
    const auto nibble = static_cast<std::uint8_t>(r.value | (r.flag ? 8 : 0));
    if (i < records::kLessons) {
      u.school.lessons[i] = nibble;
    } else {
      u.school.pages[i - records::kLessons] = nibble;
    }
  }
  // The console's lesson-completion reward counts as paid: it is not paid here again.
  u.school.reward_open = 0;
  u.wins = le32(b, 12);
  u.losses = le32(b, 16);
  // Word numbers counted from offset 12. Words 0 and 1 are the wins and losses above, and word 7
  // is passed over, so the last total, word 8, is read from offset 44. Negative totals become 0.
  static constexpr std::array<std::size_t, 6> kTotals = {2, 3, 4, 5, 6, 8};
  for (std::size_t k = 0; k < kTotals.size(); ++k) u.totals[k] = not_negative(i32(b, 12 + 4 * kTotals[k]));
  return u;
}

void users_into(const kovo_assets::save::Ps2Save& save, const Tables& tables, Story& story) {
  for (std::size_t i = 0; i < records::kMostUsers; ++i) {
    const auto user = save.user_info(i);
    // A zero first byte means that the name is empty and the record unused.
    if (!user || user->bytes()[0] == 0) continue;
    const std::string name = user->name();
    // Where two records share a name, the first one stays and later ones are skipped.
    if (!usable_name(name)) continue;
    // The records hold each name once.
    if (story.records.user(name)) continue;
    story.records.users.push_back(user_of(*user, tables));
  }
}

std::vector<std::uint8_t> move_list(std::span<const std::uint8_t> block, std::size_t at, std::size_t count) {
  std::vector<std::uint8_t> out;
  bool any = false;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint16_t move = le16(block, at + 2 * k);
    // An unknown move becomes an empty entry instead of being left out, so the others keep their
    // places in the list.
    out.push_back(move < kFirstUnknownMove ? static_cast<std::uint8_t>(move) : story_ns::kEmptyMove);
    any = any || out.back() != story_ns::kEmptyMove;
  }
  // A list of nothing but empty entries is returned as an empty list.
  if (!any) out.clear();
  return out;
}

// Needs a career record of at least 1748 + 292 = 2040 bytes. `slot` is the story's slot, which can
// differ from the record's number in the save.
story_ns::CreatedBaller baller_of(std::span<const std::uint8_t> career, std::uint8_t slot) {
  const auto block = career.subspan(kPlayerBlock, 292);
  story_ns::CreatedBaller p;
  p.slot = slot;
  // The last name comes first in the block, at 2, and the first name follows at 34.
  p.first_name = text(block.subspan(34, 32), 32);
  p.last_name = text(block.subspan(2, 32), 32);
  p.layups = move_list(block, 226, 6);
  p.dunks = move_list(block, 248, 11);
  p.tricks = move_list(block, 270, 11);
  // Owned moves are the union of those in the three lists and those in the bit set, so a move in
  // use counts as owned even when its bit is clear.
  std::vector<std::uint8_t> owned;
  for (const auto* list : {&p.layups, &p.dunks, &p.tricks}) {
    for (std::uint8_t m : *list) {
      if (m != story_ns::kEmptyMove) owned.push_back(m);
    }
  }
  for (std::uint8_t n = 0; n < kFirstUnknownMove; ++n) {
    // Move 70 is bit 6 of the word at 1612 + 4 * 2 = 1620.
    if ((le32(career, 1612 + 4 * (n / 32)) >> (n % 32)) & 1) owned.push_back(n);
  }
  // unique removes neighbours only, so the sort has to come first. It leaves the moves in
  // ascending order.
  std::sort(owned.begin(), owned.end());
  owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
  p.unlocked_moves = std::move(owned);
  // The masks keep 9, 27 and 20 bits.
  p.wardrobe = {le32(career, 1624) & 0x1FF, le32(career, 1628) & 0x7FFFFFF, le32(career, 1632) & 0xFFFFF};
  // Skill 6 uses rating 3, read at 92 + 6 = 98, and is held within 0 to 99.
  for (std::size_t k = 0; k < kSkillRatings.size(); ++k)
    p.skills[k] = static_cast<std::uint8_t>(clamped(block, 92 + 2 * kSkillRatings[k], 0, 99));
  p.weight_lb = static_cast<std::uint16_t>(clamped(block, 78, 100, 350));
  p.female = i16(block, 84) != 0;
  p.build = static_cast<std::uint8_t>(clamped(block, 150, 0, 5));
  p.height_in = static_cast<std::uint8_t>(clamped(block, 76, 60, 92));
  p.look = byte_of(block, 154);
  p.shoes = byte_of(block, 166);
  p.hair_color = byte_of(block, 170);
  p.facial_hair_color = byte_of(block, 174);
  // The low byte is taken directly here: a stored 0xFFFF gives 0xFF, which the check of online
  // created players accepts as a hair or facial hair style. byte_of would turn it into style 0.
  p.hair_style = block[168];
  p.facial_hair_style = block[172];
  // One 16-bit field holds both values, the outfit in its low byte and the colour in its top two
  // bits: 0x8036 is outfit 54 in colour 2.
  p.clothing = block[162];
  p.clothing_variant = static_cast<std::uint8_t>(le16(block, 162) >> 14);
  p.icon = static_cast<std::uint8_t>(clamped(block, 88, 0, 6));
  return p;
}

void ballers_into(const kovo_assets::save::Ps2Save& save, Story& story, Ids& ids) {
  for (std::size_t j = 0; j < story_ns::kCareerSlots; ++j) {
    const auto career = save.career(j);
    // Once the story is full, later records are passed over and get no id pair, so references to
    // their players drop out in Ids::map.
    if (!career || story.ballers.size() >= story_ns::kMostBallers) continue;
    const auto block = career->bytes().subspan(kPlayerBlock, 292);
    // A record counts as used when at least one of the two names has text.
    if (text(block.subspan(2, 32), 32).empty() && text(block.subspan(34, 32), 32).empty()) continue;
    // Slots close up over unused records: with records 0 and 2 in use, console ids 245 and 247
    // become the story's first and second created players.
    const auto slot = static_cast<std::uint8_t>(story.ballers.size());
    story.ballers.push_back(baller_of(career->bytes(), slot));
    ids.pairs.emplace_back(static_cast<std::uint16_t>(kFirstConsoleCreated + j),
                           static_cast<std::uint16_t>(story_ns::kFirstCreatedPlayer + slot));
  }
}

// A side of a console bracket slot: 0xFFFF (and every other negative code) nobody, 37 the user,
// 36 a computer crew carrying its number, any other code a disc team.
kovo_sim::career::bracket::Entrant entrant_of(std::uint16_t code, std::uint32_t value) {
  using kovo_sim::career::bracket::Entrant;
  // The two special codes have to be tested before the last line, which would take 36 and 37 for
  // disc teams.
  if (code == 37) return Entrant::user();
  if (code == 36) return Entrant::cpu(value);
  if (static_cast<std::int16_t>(code) < 0) return Entrant::open();
  return Entrant::of_team(code);
}

// A team record's name part k (2 + 32k, 32 bytes) as a record text.
std::string name_part(std::span<const std::uint8_t> team, std::size_t k) {
  // Part 1 is at bytes 34 to 65, part 2 at 66 to 97; the 16-bit fields begin right after, at 98.
  return text(team.subspan(2 + 32 * k, 32), 32);
}
std::uint8_t logo_of(std::span<const std::uint8_t> team) {
  // The code is read as unsigned, so 0xFFFF also ends up as 255.
  return static_cast<std::uint8_t>(std::min<std::uint16_t>(le16(team, 110), 255));
}

// `ids` has to be complete already, as crew members may be created players of other career
// records.
story_ns::Career career_of(std::span<const std::uint8_t> c, const Ids& ids) {
  story_ns::Career out;
  out.game = not_negative(i32(c, 12));
  out.wins = not_negative(i32(c, 16));
  out.losses = not_negative(i32(c, 20));
  out.reputation = std::max<std::int16_t>(i16(c, 1838), 0);
  out.nickname = le16(c, 1820);
  // The raw code is kept either way; this flag tells whether it counts. 0xFFFF is negative as a
  // signed value and so means no nickname.
  out.has_nickname = i16(c, 1820) >= 0;
  out.nickname_flag = c[1] & 1;
  std::array<std::uint16_t, 6> console{};
  // These six ids belong to the crew's team record, which starts at 1636: 1636 + 98 = 1734.
  for (std::size_t k = 0; k < 6; ++k) console[k] = le16(c, 1734 + 2 * k);
  out.crew = ids.mapped(console);
  // Cut only after mapping, so ids that map to nothing take up none of the kept places.
  if (out.crew.size() > story_ns::kCrewKept) out.crew.resize(story_ns::kCrewKept);
  const auto team = c.subspan(1636, 112);
  out.crew_team = story_ns::CrewTeam{name_part(team, 1), name_part(team, 2), logo_of(team)};
  for (std::size_t e : kCountedEvents) out.event_points[e] = c[28 + e];
  // Supplies each event's bracket as a new story has it; the loop below then replaces the sides
  // and wins of its slots.
  const Story fresh;
  for (std::size_t t = 0; t < kTournamentEvents.size(); ++t) {
    const std::size_t event = kTournamentEvents[t];
    auto bracket = fresh.tournament(event);
    for (std::size_t s = 0; s < kovo_sim::career::bracket::kSlotCount; ++s) {
      // Slot 2 of the second block is at 52 + 260 + 32 = 344. The two codes lie side by side, then
      // the two values, so the second side pairs offset 2 with offset 8.
      const std::size_t at = 52 + 260 * t + 16 * s;
      auto& slot = bracket.slots[s];
      slot.sides = {entrant_of(le16(c, at), le32(c, at + 4)), entrant_of(le16(c, at + 2), le32(c, at + 8))};
      slot.wins = {c[at + 12], c[at + 13]};
    }
    // Asked only after all slots are filled, since the answer comes from the bracket itself.
    if (bracket.won()) out.tournaments_won |= 1u << event;
    out.brackets.push_back(story_ns::EventBracket{static_cast<std::uint8_t>(event), bracket});
  }
  // The challenge events: event 10 is bit 0 there and bit 6 here; events 11..16 are bits 1..6
  // there and 0..5 here.
  for (std::size_t e = 10; e < story_ns::kEventsCount; ++e) {
    if (((c[1608] >> (e - 10)) & 1) == 0) continue;
    // Event 12 is bit 2 in the console's byte and becomes bit 1 here.
    out.special_cleared |= e == 10 ? 1u << 6 : 1u << (e - 11);
    out.event_points[e] = e == 10 ? 50 : 0;
  }
  return out;
}

void careers_into(const kovo_assets::save::Ps2Save& save, const Ids& ids, Story& story) {
  for (std::size_t j = 0; j < story_ns::kCareerSlots; ++j) {
    const auto career = save.career(j);
    // The career stays at index j, although its player may have moved to a lower slot. A record
    // whose player was not imported is skipped as a whole.
    const auto baller = ids.created(static_cast<std::uint16_t>(kFirstConsoleCreated + j));
    if (!career || !baller) continue;
    story.careers[j] = career_of(career->bytes(), ids);
    // The word at 24 goes to the player and not into the career; a negative amount is credited as
    // 0.
    story.credit_baller(*baller, not_negative(i32(career->bytes(), 24)));
  }
}

void teams_into(const kovo_assets::save::Ps2Save& save, const Ids& ids, Story& story) {
  for (std::size_t i = 0; i < story_ns::kMostCreatedTeams; ++i) {
    const auto team = save.team_info(i);
    if (!team) continue;
    const auto console = team->player_ids();
    const std::vector<std::uint16_t> m = ids.mapped(console);
    // Counted after mapping: a team needs three players that the story knows, or it is left out.
    if (m.size() < 3) continue;
    const auto b = team->bytes();
    story_ns::CreatedTeam out{name_part(b, 1), name_part(b, 2), {}, logo_of(b)};
    // Missing fourth and fifth places are filled with the first player: 10, 20, 30 becomes 10, 20,
    // 30, 10, 10.
    out.roster = {m[0], m[1], m[2], m.size() > 3 ? m[3] : m[0], m.size() > 4 ? m[4] : m[0]};
    story.created_teams.push_back(std::move(out));
  }
}

// Takes the save by value because it ends up in the result. `head` is a view into it, so the move
// has to stay behind the last read.
Import import_ps2(kovo_assets::save::Ps2Save save, const Tables& tables) {
  Import out;
  Story& story = out.story;
  const auto head = std::span<const std::uint8_t>(save.sections[0]);
  header_into(head, story);
  cards_into(head, tables.cards, story);
  story.settings = settings_of(save.sections[1]);
  users_into(save, tables, story);
  out.report.emplace_back(kLeagueLine);
  out.report.emplace_back(kSchoolLine);
  import_scores(save.sections[2], story);
  Ids ids;
  ids.player_count = tables.player_count;
  // Everything below looks up created players in `ids`, so this step comes before the teams, the
  // careers and the created teams.
  ballers_into(save, story, ids);
  // One 16-bit player id per team, 29 of them from offset 36. Only ids of imported created players
  // lead to a join.
  for (std::uint16_t k = 0; k < 29; ++k) {
    if (auto player = ids.created(le16(head, 36 + 2 * k))) story.join_team(k, *player);
  }
  careers_into(save, ids, story);
  teams_into(save, ids, story);
  for (std::size_t j = 0; j < story_ns::kCareerSlots; ++j) {
    // Stops at the first slot that switch_career accepts.
    if (story.switch_career(j)) break;
  }
  out.report.emplace_back(kKeptLine);
  out.original = std::move(save);
  return out;
}

std::string system_text(int code) { return std::error_code(code, std::generic_category()).message(); }

// Writes all of `bytes` to `fd` and flushes them to the device; the system's text on failure.
std::optional<std::string> write_and_sync(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered, so the loop goes on from `done`. A call interrupted
    // by a signal has written nothing and is repeated.
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return system_text(errno);
    done += static_cast<std::size_t>(put);
  }
  // A successful write may have reached only the system's cache; fsync reports errors that appear
  // on the way to the device.
  if (::fsync(fd) != 0) return system_text(errno);
  return std::nullopt;
}

}  // namespace

Tables tables_of(const setup::Disc& disc) { return Tables{disc.players.size(), disc.teams, disc.cards}; }

kovo_base::Result<Import> import(std::span<const std::uint8_t> bytes, const Tables& tables) {
  static constexpr std::string_view kGameCube = "GQ8E69";
  // The size test guarantees the six bytes that equal reads from the input.
  if (bytes.size() > 5 && std::equal(kGameCube.begin(), kGameCube.end(), bytes.begin())) {
    auto gci = GciSave::parse(bytes);
    if (!gci) return failure(gci.error().to_string());
    if (auto valid = gci->validate_sections(); !valid) return failure(valid.error().to_string());
    KOVO_TRY(Ps2Save rebuilt, gamecube_scalar_fields(*gci));
    // The rebuilt save goes through the same reader a PlayStation 2 file does.
    auto game_data = Ps2Save::parse(rebuilt.to_bytes());
    if (!game_data) return failure(game_data.error().to_string());
    Import out = import_ps2(std::move(*game_data), tables);
    // import_ps2 stored the rebuilt save as the original. The file's own bytes replace it, and
    // that also makes side_path choose the GameCube ending.
    out.original = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    out.report.emplace_back(kGameCubeLine);
    return out;
  }
  auto save = Ps2Save::read(bytes);
  if (!save) return failure(save.error().to_string());
  return import_ps2(std::move(*save), tables);
}

std::vector<std::uint8_t> Import::original_bytes() const {
  // The byte vector is held for a GameCube file; a PlayStation 2 save is held parsed and written
  // out again here.
  if (const auto* file = std::get_if<std::vector<std::uint8_t>>(&original)) return *file;
  return std::get<Ps2Save>(original).to_bytes();
}

std::filesystem::path Import::side_path(const std::filesystem::path& save) const {
  std::filesystem::path side = save;
  // Appends to the whole file name and keeps its extension: a.sav becomes a.sav.original.gci.
  side += std::holds_alternative<std::vector<std::uint8_t>>(original) ? ".original.gci" : ".original-ps2.dat";
  return side;
}

kovo_base::Result<void> Import::store_new(const std::filesystem::path& save) const {
  const std::filesystem::path side = side_path(save);
  const auto create = [](const std::filesystem::path& path) {
    // O_EXCL makes the call fail when the path exists, so an earlier save or side file is not
    // overwritten.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  };
  const int save_fd = create(save);
  // Nothing has been created at this point, so nothing is removed; the path may hold someone's
  // existing file.
  if (save_fd < 0) return failure(save.string() + ": " + system_text(errno));
  const int side_fd = create(side);
  if (side_fd < 0) {
    // The text is built before the clean-up, because close and unlink may change errno.
    const std::string why = side.string() + ": " + system_text(errno);
    ::close(save_fd);
    ::unlink(save.c_str());
    return failure(why);
  }
  std::optional<std::string> why;
  // The original goes first: the story is written only once the original has been flushed.
  if (auto e = write_and_sync(side_fd, original_bytes())) why = side.string() + ": " + *e;
  if (!why) {
    if (auto e = write_and_sync(save_fd, story.write())) why = save.string() + ": " + *e;
  }
  // close stands before the test of `why`, so both descriptors are closed even after a failure.
  // The first error is the one reported.
  if (::close(side_fd) != 0 && !why) why = side.string() + ": " + system_text(errno);
  if (::close(save_fd) != 0 && !why) why = save.string() + ": " + system_text(errno);
  if (why) {
    ::unlink(side.c_str());
    ::unlink(save.c_str());
    return failure(*why);
  }
  return {};
}

kovo_base::Result<std::vector<std::uint8_t>> read_console_save(const std::filesystem::path& path) {
  // Far past any console save: reading one this large would only cost memory.
  return whole_file::read(path, kMaxConsoleSave, "larger than 32 MiB, more than any console save holds");
}

void team_scalars(std::span<const std::uint8_t> gamecube, std::span<std::uint8_t> ps2) {
  const Converter c{gamecube.first(112), ps2.first(112)};
  // Bytes 2 to 97 are names and stay as copied. The code at 0 and the seven 16-bit fields from 98
  // to 110 are then swapped over the copy.
  c.copy(0, 112);
  c.swap16(0);
  for (std::size_t o = 98; o <= 110; o += 2) c.swap16(o);
}

kovo_base::Result<Ps2Save> gamecube_scalar_fields(const GciSave& save) {
  // These are views into `save`, used up by rebuild_sections before this function returns.
  std::array<std::span<const std::uint8_t>, 6> sections;
  for (std::size_t i = 0; i < 6; ++i) {
    auto section = save.section(i);
    if (!section) return failure(section.error().to_string());
    sections[i] = *section;
  }
  return rebuild_sections(sections);
}

kovo_base::Result<Ps2Save> rebuild_sections(std::span<const std::span<const std::uint8_t>, 6> sections) {
  // Starting from an all-zero save means that any field a conversion does not write reads as 0.
  auto rebuilt = Ps2Save::parse(blank_game_data());
  if (!rebuilt) return failure(rebuilt.error().to_string());
  // What each conversion reads of its GameCube section.
  static constexpr std::array<std::size_t, 6> kNeeded = {32, 16, 2660, 32 * 188, 10 * 3208, 10 * 112};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::span<const std::uint8_t> from = sections[i];
    // The console leaves short sections to chance; a rebuild from one would read past it.
    if (i == 2 && from.size() != 2660)
      return failure(fmt::format("GameCube save scores are {} bytes, not 2660", from.size()));
    // The converters do not check offsets themselves, so this test is what keeps their reads
    // inside the section.
    if (from.size() < kNeeded[i]) {
      return failure(
          fmt::format("GameCube save section {} has {} bytes; {} needed", i, from.size(), kNeeded[i]));
    }
    // `to` looks straight into the rebuilt save, so each conversion writes its result in place.
    const Converter c{from, rebuilt->sections[i]};
    switch (i) {
      case 0:
        header(c);
        break;
      case 1:
        options(c);
        break;
      case 2:
        scores(c);
        break;
      case 3:
        // Record 2 covers bytes 376 to 563; 32 records make the 6016 bytes required above.
        for (std::size_t r = 0; r < 32; ++r) user(c.at(188 * r, 188));
        break;
      case 4:
        for (std::size_t r = 0; r < 10; ++r) career(c.at(3208 * r, 3208));
        break;
      case 5:
        for (std::size_t r = 0; r < 10; ++r)
          team_scalars(from.subspan(112 * r, 112), c.to.subspan(112 * r, 112));
        break;
    }
  }
  return std::move(*rebuilt);
}

std::string text(std::span<const std::uint8_t> bytes, std::size_t length) {
  const auto field = bytes.first(std::min(length, bytes.size()));
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  // Each byte is taken as one code point, so 0xE9 becomes é and takes two bytes in the result.
  // Bytes after the first zero are ignored.
  std::vector<std::uint32_t> chars(field.begin(), end);
  auto first = std::find_if_not(chars.begin(), chars.end(), kovo_base::is_unicode_white_space);
  auto last = std::find_if_not(chars.rbegin(), chars.rend(), kovo_base::is_unicode_white_space).base();
  std::string out;
  // The comparison is `<` because in a field of nothing but white space `first` is at the end and
  // `last` at the beginning; the loop then does not run and the text is empty.
  for (auto it = first; it < last; ++it) kovo_base::append_utf8(out, *it);
  return out;
}

std::optional<std::vector<std::uint8_t>> default_score_bytes(std::span<const std::uint8_t> executable) {
  auto words = kovo_assets::scripts::executable_words(executable, kDefaultScoresAddress, kDefaultScoresWords);
  if (!words) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(4 * words->size());
  for (std::uint32_t w : *words) {
    // Lowest byte first, the order in which le32 reads the rows back.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
  }
  return out;
}

std::int32_t ratio_key(std::span<const std::uint8_t> row) {
  // The words at 20 and 24 are the same two that import_scores stores for legends and win rows.
  return kovo_sim::career::records::win_ratio(le32(row, 20), le32(row, 24));
}

void import_scores(std::span<const std::uint8_t> section, kovo_sim::career::story::Story& story) {
  namespace records = kovo_sim::career::records;
  // Console table k is the story's table kTableOf[k].
  static constexpr std::array<std::size_t, 8> kTableOf = {0, 1, 2, 5, 4, 3, 6, 7};
  // A section that is too short gives fewer rows, and an incomplete last row is not read.
  const std::size_t rows = std::min(kScoreRows, section.size() / kScoreRow);
  for (std::size_t r = 0; r < rows; ++r) {
    const auto row = section.subspan(r * kScoreRow, kScoreRow);
    // Rows 0 to 4 are legends, 5 to 14 win rows, and the rest are tables of ten rows. Rows without
    // a name are skipped in all three.
    if (r < 5) {
      std::string name = joined_name(row);
      if (!name.empty())
        story.records.legends.push_back(records::Legend{std::move(name), {}, le32(row, 20), le32(row, 24)});
    } else if (r < 15) {
      // Win rows use the first name field alone, while the other two kinds join both.
      std::string name = text(row, 9);
      if (!name.empty())
        story.records.win_rows.push_back(records::WinRow{std::move(name), le32(row, 20), le32(row, 24)});
    } else {
      std::string name = joined_name(row);
      // Row 47 gives (47 - 15) / 10 = 3, which is the story's table 5. The eight entries cover
      // rows up to 94.
      const std::size_t table = kTableOf[(r - 15) / 10];
      if (!name.empty())
        story.records.tables[table].push_back(records::Row{std::move(name), {}, le32(row, 20)});
    }
  }
}

std::optional<std::vector<std::uint8_t>> default_scores(std::span<const std::uint8_t> executable) {
  auto bytes = default_score_bytes(executable);
  if (!bytes) return std::nullopt;
  using RowBytes = std::array<std::uint8_t, kScoreRow>;
  // Whole rows as values, so that sorting moves a name together with its numbers.
  std::vector<RowBytes> rows(kScoreRows);
  for (std::size_t r = 0; r < kScoreRows; ++r)
    std::memcpy(rows[r].data(), bytes->data() + r * kScoreRow, kScoreRow);
  const auto by = [](std::int32_t (*key)(std::span<const std::uint8_t>)) {
    return [key](const RowBytes& a, const RowBytes& b) { return compare_keys(key(a), key(b)); };
  };
  const std::span<RowBytes> all(rows);
  // Each group is sorted by itself, so rows stay within the range that import_scores assigns to
  // their kind: the first two groups by win ratio, the eight tables by value.
  kovo_sim::career::records::c_qsort(all.subspan(0, 5), by(ratio_key));
  kovo_sim::career::records::c_qsort(all.subspan(5, 10), by(ratio_key));
  for (std::size_t t = 0; t < 8; ++t)
    kovo_sim::career::records::c_qsort(all.subspan(15 + 10 * t, 10), by(value_key));
  for (std::size_t r = 0; r < kScoreRows; ++r)
    std::memcpy(bytes->data() + r * kScoreRow, rows[r].data(), kScoreRow);
  return bytes;
}

std::optional<kovo_sim::career::records::Records> default_records(std::span<const std::uint8_t> executable) {
  const auto scores = default_scores(executable);
  if (!scores) return std::nullopt;
  kovo_sim::career::story::Story story;
  // The sorted rows pass through the same reader as a save's scores, and the rest of the temporary
  // story is dropped.
  import_scores(*scores, story);
  return std::move(story.records);
}

std::int32_t value_key(std::span<const std::uint8_t> row) { return static_cast<std::int32_t>(le32(row, 20)); }

// Subtracting the first key from the second puts larger keys first: for 10 and 30 the result is
// 20, so 30 goes ahead. The wrapping form avoids signed overflow, which would be undefined.
std::int32_t compare_keys(std::int32_t a, std::int32_t b) { return kovo_base::wrapping_sub(b, a); }

}  // namespace kovo_game::original_save
