/*
 * Turns the bytes of a story save into one ordered JSON object. The entry point reads the file
 * through the check command's bounded reader, decodes it, looks up the modification time and
 * passes all three on to the summary builder, which touches no files itself. Keys appear in the
 * output in the order they are assigned, so moving an assignment changes the printed text.
 */
#include "kovo_export/reports/save_info.hpp"

#include <array>
#include <sys/stat.h>

#include "base/text.hpp"
#include "kovo_export/reports/check.hpp"

#include <fmt/format.h>

namespace kovo_export::save_info {

namespace {

namespace story = kovo_sim::career::story;
using json::Value;

constexpr std::uint16_t kFirstRecord = story::kFirstCreatedPlayer;
constexpr std::uint32_t kLastBase = 239;  // the last disc character a created player is based on
constexpr std::uint8_t kFirstCareerOnly = 6;

// Begins as an explicit array because a default Value is null: an empty list must print as [] and
// not as null.
template <typename T>
Value array_of(const std::vector<T>& list) {
  Value a = Value::array();
  for (const T& v : list) a.push_back(v);
  return a;
}

// A move list at its fixed length: -1 for an empty place and past the stored list.
Value moves_of(const std::vector<std::uint8_t>& list, std::size_t length) {
  Value a = Value::array();
  for (std::size_t i = 0; i < length; ++i) {
    // The length test comes first, so a short list is never read past its end. With length 6, a
    // stored list of two moves gives those two and four times -1; entries beyond the length are
    // dropped.
    const bool move = i < list.size() && list[i] != story::kEmptyMove;
    a.push_back(move ? std::int64_t{list[i]} : std::int64_t{-1});
  }
  return a;
}

Value baller_json(const story::Story& s, const story::CreatedBaller& b) {
  const std::uint32_t record = kFirstRecord + b.slot;
  Value fields = Value::object();
  fields["firstName"] = b.first_name;
  fields["lastName"] = b.last_name;
  fields["female"] = b.female;
  fields["build"] = b.build;
  fields["heightIn"] = b.height_in;
  fields["weightLb"] = b.weight_lb;
  fields["look"] = b.look;
  // Style bytes are shown as signed numbers, so 255 prints as -1. The facial hair style is the
  // stored one even for women, whereas check::created_player replaces it with -1.
  fields["hairStyle"] = int{static_cast<std::int8_t>(b.hair_style)};
  fields["hairColor"] = b.hair_color;
  fields["facialHairStyle"] = int{static_cast<std::int8_t>(b.facial_hair_style)};
  fields["facialHairColor"] = b.facial_hair_color;
  fields["clothing"] = b.clothing;
  fields["clothingVariant"] = b.clothing_variant;
  fields["shoes"] = b.shoes;
  fields["skills"] = array_of(std::vector<std::uint8_t>(b.skills.begin(), b.skills.end()));
  // Parallel to "skills": the name at a position labels the number at the same position, so the
  // two orders must stay in step.
  fields["skillNames"] = Value::array({"shots", "dunks", "power", "blocks", "steals", "handles", "rebounds"});

  Value moves = Value::object();
  moves["layups"] = moves_of(b.layups, story::kMoveListSizes[0]);
  moves["dunks"] = moves_of(b.dunks, story::kMoveListSizes[1]);
  moves["tricks"] = moves_of(b.tricks, story::kMoveListSizes[2]);

  Value o = Value::object();
  o["id"] = fmt::format("created:{}", b.slot);
  o["slot"] = b.slot;
  o["record"] = record;
  // Slot 5 is record 239 and its own base; slot 6 is record 240 and falls back to 239, as do all
  // higher slots.
  o["base"] = fmt::format("vexo2:{}", std::min(record, kLastBase));
  // Trimming removes the joining space when the first or last name is empty.
  o["name"] = std::string(kovo_base::trim(b.first_name + " " + b.last_name));
  o["fields"] = std::move(fields);
  o["moves"] = std::move(moves);
  o["unlockedMoves"] = array_of(b.unlocked_moves);
  o["careerOnly"] = b.slot >= kFirstCareerOnly;
  o["dp"] = s.points_for(static_cast<std::uint16_t>(record));
  return o;
}

// Days since 1970-01-01 to a proleptic Gregorian date (the civil-from-days method: an epoch of
// 0000-03-01, 400-year eras, months from March).
std::array<std::uint64_t, 3> civil_from_days(std::uint64_t days) {
  // 719468 days lie between 0000-03-01 and 1970-01-01, and 146097 make up a 400-year era. Day 0
  // gives era 4, day of era 135080, year of era 369, day of year 306.
  const std::uint64_t z = days + 719468;
  const std::uint64_t era = z / 146097;
  const std::uint64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365, so the last day of a leap year does not spill
  // into the next year.
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, which puts the leap day at the end of the year. Day of year 306
  // gives month 10, day 1: January 1.
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const std::uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the year that began the March before, hence the added one: 369
  // + 1600 + 1 = 1970.
  const std::uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// The file's modification time in whole seconds, or none before 1970 or without one.
std::optional<std::string> modified_of(const std::string& path) {
  // A failed lookup only leaves the time out; the summary is still made. Negative times are
  // refused before the unsigned cast, which would turn them into huge values.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  if (st.st_mtim.tv_sec < 0) return std::nullopt;
  return utc_text(static_cast<std::uint64_t>(st.st_mtim.tv_sec));
}

}  // namespace

std::string utc_text(std::uint64_t seconds) {
  // Splits into whole days and the seconds left over: 86399 is 23:59:59 on 1970-01-01, and 86400
  // is midnight on 1970-01-02.
  const auto [year, month, day] = civil_from_days(seconds / 86400);
  const std::uint64_t rest = seconds % 86400;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rest / 3600, rest / 60 % 60,
                     rest % 60);
}

Value info(const story::Story& s, const std::string& path, const std::optional<std::string>& modified) {
  Value o = Value::object();
  o["path"] = path;
  o["modified"] = modified ? Value(*modified) : Value(nullptr);
  Value users = Value::array();
  for (const auto& u : s.records.users) {
    Value e = Value::object();
    e["name"] = u.name;
    e["wins"] = u.wins;
    e["losses"] = u.losses;
    users.push_back(std::move(e));
  }
  o["users"] = std::move(users);
  Value ballers = Value::array();
  for (const story::CreatedBaller& b : s.ballers) ballers.push_back(baller_json(s, b));
  o["ballers"] = std::move(ballers);
  Value teams = Value::array();
  for (const story::CreatedTeam& t : s.created_teams) {
    Value e = Value::object();
    e["city"] = t.city;
    e["name"] = t.name;
    e["logo"] = t.logo;
    e["roster"] = array_of(std::vector<std::uint16_t>(t.roster.begin(), t.roster.end()));
    teams.push_back(std::move(e));
  }
  o["teams"] = std::move(teams);

  Value progress = Value::object();
  progress["games"] = s.game;
  progress["wins"] = s.wins;
  progress["losses"] = s.losses;
  progress["developmentPoints"] = s.development_points;
  progress["rewardPoints"] = s.reward_points;
  progress["reputation"] = s.reputation;
  progress["crew"] = array_of(s.crew);
  progress["unlockedPlayers"] = array_of(s.unlocked_players);
  progress["unlockedTeams"] = array_of(s.unlocked_teams);
  progress["ownedCards"] = array_of(s.owned_cards);
  // The key is present either way, with null when no career is active.
  progress["activeCareer"] = s.active_career ? Value(*s.active_career) : Value(nullptr);
  o["progress"] = std::move(progress);
  return o;
}

tl::expected<Value, std::string> read(const std::string& path) {
  // The file is opened by its raw name; this cleaned copy is for the error text and the "path"
  // member.
  const std::string shown = kovo_base::utf8_lossy(path);
  auto bytes = check::read_input(path);
  if (!bytes) return tl::unexpected(bytes.error());
  const std::optional<story::Story> s = story::Story::read(*bytes);
  if (!s) return tl::unexpected(fmt::format("{}: not a kovoplay save", shown));
  return info(*s, shown, modified_of(path));
}

}  // namespace kovo_export::save_info
