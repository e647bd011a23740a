// The bodies of the story save's sections, shared by the save's writer and reader (story.hpp
// gives the framing and the order). Internal to the story save.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kovo_sim/career/records.hpp"
#include "kovo_sim/career/story.hpp"

namespace kovo_sim::career::story::detail {

using Bytes = std::vector<std::uint8_t>;

// Limits the reader holds the save to; the writer keeps within them.
inline constexpr std::size_t kMostCrew = 4096;
inline constexpr std::size_t kMostUnlockedTeams = 1024;
inline constexpr std::size_t kMostUnlockedPlayers = 4096;
inline constexpr std::size_t kMostOwnedCards = 4096;
inline constexpr std::size_t kMostCredits = 4096;
inline constexpr std::size_t kMostSixthMen = 29;
inline constexpr std::size_t kMostBrackets = 255;
inline constexpr std::size_t kLayups = 6;
inline constexpr std::size_t kDunks = 11;
inline constexpr std::size_t kTricks = 11;

// What the writer takes from the story besides its fields.
struct Saved {
  // The ballers the save can address by slot: the first of each slot, at most ten.
  std::vector<const CreatedBaller*> ballers;
  // The guest's league and lesson values (a bound user's live ones go into his record).
  LeagueProgress league;
  std::uint32_t lesson_bits = 0;
  bool school_failed = false;
  // The records with the bound users' live progress copied in.
  records::Records records;
};
[[nodiscard]] Saved saved(const Story& s);

// The brackets a list can save: events 0..16, at most 255, first kept.
[[nodiscard]] std::vector<const EventBracket*> saved_brackets(const std::vector<EventBracket>& list);

// Section bodies. An inline section's writer gives its record count.
std::uint32_t write_balr(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_team(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_recs(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_opts(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_brkt(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_cars(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_pkup(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_mile(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_unlk(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_move(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_dpts(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_lge3(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_lge2(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_sctr(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_nkrw(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_nkpn(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_ward(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_ctem(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_bicn(const Story& s, const Saved& v, Bytes& out);
std::uint32_t write_sixm(const Story& s, const Saved& v, Bytes& out);

// The mask of career slots whose nickname call is pending (the active slot's is the running one).
[[nodiscard]] std::uint16_t nickname_mask(const Story& s);
// Career slots 0..9 whose crew team the save keeps (the running one for the active slot).
[[nodiscard]] bool any_crew_team(const Story& s);

// What the reader keeps for after the loop.
struct Reading {
  Story& story;
  bool cars = false;
  bool lge2 = false;
  bool sctr = false;
  bool nkrw = false;
  struct NicknameCalls {
    std::uint8_t flag = 0;
    std::uint16_t mask = 0;
  };
  std::optional<NicknameCalls> nkpn{};
  struct WardEntry {
    std::uint8_t slot = 0;
    cab::Wardrobe words{};
  };
  std::optional<std::vector<WardEntry>> ward{};
  std::map<std::uint8_t, std::vector<std::uint8_t>> unlocked{};     // the last entry per slot
  std::optional<std::vector<std::array<std::uint8_t, 2>>> icons{};  // (slot, icon)
  std::array<std::optional<CrewTeam>, kCareerSlots> crew_teams{};   // the last entry per slot
  std::bitset<65536> credited{};
};

// Section readers: inline sections read their records from the save's cursor, chunks their body.
// A failure's text reads on after "story save section \"TAG\" at byte N ".
using SectionRead = kovo_base::Result<void> (*)(Reading& r, records::Reader& in);
kovo_base::Result<void> read_balr(Reading& r, records::Reader& in);
kovo_base::Result<void> read_team(Reading& r, records::Reader& in);
kovo_base::Result<void> read_move(Reading& r, records::Reader& in);
kovo_base::Result<void> read_recs(Reading& r, records::Reader& in);
kovo_base::Result<void> read_opts(Reading& r, records::Reader& in);
kovo_base::Result<void> read_brkt(Reading& r, records::Reader& in);
kovo_base::Result<void> read_cars(Reading& r, records::Reader& in);
kovo_base::Result<void> read_pkup(Reading& r, records::Reader& in);
kovo_base::Result<void> read_mile(Reading& r, records::Reader& in);
kovo_base::Result<void> read_unlk(Reading& r, records::Reader& in);
kovo_base::Result<void> read_dpts(Reading& r, records::Reader& in);
kovo_base::Result<void> read_lge3(Reading& r, records::Reader& in);
kovo_base::Result<void> read_lge2(Reading& r, records::Reader& in);
kovo_base::Result<void> read_sctr(Reading& r, records::Reader& in);
kovo_base::Result<void> read_nkrw(Reading& r, records::Reader& in);
kovo_base::Result<void> read_nkpn(Reading& r, records::Reader& in);
kovo_base::Result<void> read_ward(Reading& r, records::Reader& in);
kovo_base::Result<void> read_ctem(Reading& r, records::Reader& in);
kovo_base::Result<void> read_bicn(Reading& r, records::Reader& in);
kovo_base::Result<void> read_sixm(Reading& r, records::Reader& in);

// The failure text of a section whose data ends early.
[[nodiscard]] kovo_base::error::Error cut_short();

// Older saves numbered nicknames from 1 with gaps: the current index of an older number, or none
// for a number that names no nickname now.
[[nodiscard]] std::optional<std::uint16_t> renumbered_nickname(std::uint16_t old);

}  // namespace kovo_sim::career::story::detail
