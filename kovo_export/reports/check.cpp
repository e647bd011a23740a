/*
 * Checks a roster file against two sets of tables, the disc's own and those in force, and gives
 * back a report or an error text. The parsed options drive one straight run: roster file, disc
 * image, disc tables, choice of mod, tables in force, created players of a save, then the check
 * itself. Each step returns its text on failure, so the later ones can use the earlier results
 * without testing them again. The mod has to be installed before the tables in force are read,
 * because those reads go through the process-wide override. The bounded file reader also serves
 * the save-info command.
 */
#include "kovo_export/reports/check.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "base/text.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/disc/iso.hpp"

#include <fmt/format.h>

namespace kovo_export::check {

namespace {

using kovo_assets::db::Player;
using kovo_assets::roster_edits::Created;
namespace story = kovo_sim::career::story;

// 64 << 20 is 67108864 bytes; the error message shifts the same value back down to print 64.
constexpr std::size_t kMostInput = std::size_t{64} << 20;
// Both the position of the template in the players table and the index given to slot 0; slot 3
// becomes kTemplate + 3.
constexpr std::size_t kTemplate = kovo_assets::roster_edits::kCreateAPlayerRecord;

std::string system_text(int error) { return std::generic_category().message(error); }

// The second rating from the shooting skill, in the bands the create-a-player screen uses.
std::int16_t from_shots(std::uint8_t shots) {
  // The first test that holds wins, so the order of the bands matters. Upper bounds are inclusive
  // except the first: 9 gives 0, 10 and 30 give 10, 31 gives 20, and anything above 90 gives 90.
  if (shots < 10) return 0;
  if (shots <= 30) return 10;
  if (shots <= 50) return 20;
  if (shots <= 70) return 40;
  if (shots <= 80) return 60;
  if (shots <= 90) return 80;
  return 90;
}

// Builds 0 to 4 index the table (0 gives 85, 4 gives 80); the bound keeps a larger value from a
// save out of it and gives 70.
std::int16_t from_build(std::uint8_t build) {
  static constexpr std::int16_t kByBuild[] = {85, 75, 65, 55, 80};
  return build < 5 ? kByBuild[build] : 70;
}

// Two levels of result: the outer one fails with a text to print, the inner one is empty when the
// disc's own roster is played and holds the mod's 32-byte id otherwise.
tl::expected<std::optional<std::array<std::uint8_t, 32>>, std::string> choose_mod(
    const Options& options, const kovo_assets::roster_edits::RosterFile& file) {
  // Three answers are possible. True insists on a mod folder, false refuses one, and an empty
  // answer passes both tests, leaving the choice to the option alone.
  const std::optional<bool> wants = file.wants_mod();
  if (!options.roster_db) {
    if (wants == true) {
      return tl::unexpected(fmt::format("{} was made on the {} roster: give --roster-db <its folder>",
                                        options.roster, *file.base));
    }
    return std::nullopt;
  }
  if (wants == false) {
    return tl::unexpected(
        fmt::format("{} was made on the original roster: leave out --roster-db", options.roster));
  }
  const auto dir = kovo_assets::db::find_roster_dir(*options.roster_db);
  if (!dir) {
    return tl::unexpected(
        fmt::format("no {} under {}", kovo_assets::db::kRosterPlayersFile, *options.roster_db));
  }
  if (auto installed = kovo_assets::db::set_roster_override(*dir); !installed) {
    return tl::unexpected(installed.error().to_string());
  }
  auto id = kovo_assets::db::roster_mod_id(*dir);
  if (!id) return tl::unexpected(id.error().to_string());
  return *id;
}

}  // namespace

tl::expected<std::vector<std::uint8_t>, std::string> read_input(const std::string& file) {
  const std::string path = kovo_base::utf8_lossy(file);  // as shown in the messages
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, so that the file type
  // test below gets to refuse it. Regular files read as usual.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return tl::unexpected(fmt::format("{}: {}", path, system_text(errno)));
  // Closes the descriptor on every return below. The error texts are built from errno before this
  // destructor runs, so close cannot disturb them.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return tl::unexpected(fmt::format("{}: {}", path, system_text(errno)));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(fmt::format("{}: not a regular file", path));
  // Tested before the buffer is allocated, so the size of the file cannot ask for more than the
  // limit.
  if (static_cast<std::uint64_t>(st.st_size) > kMostInput) {
    return tl::unexpected(fmt::format("{}: larger than {} MiB", path, kMostInput >> 20));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  // read may deliver less than asked, so the loop goes on from what it has; a call interrupted by
  // a signal is repeated. Bytes appended after fstat are not read.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return tl::unexpected(fmt::format("{}: {}", path, system_text(errno)));
    if (n == 0) break;  // the file shrank while we read it
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// The environment's image is only the starting value, which --vexo2 replaces. A repeated option
// keeps its last value, while a second roster path is an error.
tl::expected<Options, std::string> parse(std::span<const std::string> arguments,
                                         std::optional<std::string> kovo_iso) {
  Options o;
  o.iso = std::move(kovo_iso);
  bool have_roster = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--vexo2" || a == "--save" || a == "--roster-db") {
      if (i + 1 >= arguments.size()) return tl::unexpected(fmt::format("{} needs a value (see usage)", a));
      // The next word is taken as the value whatever it looks like: "--save --vexo2" names a save
      // called "--vexo2".
      const std::string& v = arguments[++i];
      if (a == "--vexo2") o.iso = v;
      if (a == "--save") o.save = v;
      if (a == "--roster-db") o.roster_db = v;
      continue;
    }
    if (a.size() >= 2 && a.starts_with("--"))
      return tl::unexpected(fmt::format("unknown option {} (see usage)", a));
    if (have_roster) return tl::unexpected(fmt::format("unknown argument {} (see usage)", a));
    o.roster = a;
    have_roster = true;
  }
  if (!have_roster) return tl::unexpected(std::string("check-roster needs a roster.json (see usage)"));
  return o;
}

// Starts from a copy, so every field not assigned here keeps the template's value.
Player created_player(const Player& template_record, const story::CreatedBaller& baller) {
  Player p = template_record;
  p.firstName = baller.first_name;
  p.lastName = baller.last_name;
  p.index = kTemplate + baller.slot;
  p.heightIn = p.modelHeightIn = baller.height_in;
  p.weightLb = p.modelWeightLb = static_cast<std::int16_t>(baller.weight_lb);
  const auto& s = baller.skills;  // shots, dunks, power, blocks, steals, handles, rebounds
  // The ratings have their own order: shots and the value derived from them, dunks, rebounds,
  // power, blocks, steals, handles, then the one derived from the build.
  p.ratings[0] = s[0];
  p.ratings[1] = from_shots(s[0]);
  p.ratings[2] = s[1];
  p.ratings[3] = s[6];
  p.ratings[4] = s[2];
  p.ratings[5] = s[3];
  p.ratings[6] = s[4];
  p.ratings[7] = s[5];
  p.ratings[8] = from_build(baller.build);
  p.build = baller.build;
  p.look = baller.look;
  p.shoes = baller.shoes;
  p.hairColor = baller.hair_color;
  p.facialHairColor = baller.facial_hair_color;
  // The variant's low two bits go into bits 14 and 15 above the clothing number. Clothing 5 with
  // variant 2 is 32768 | 5 = 32773, which the signed field holds as -32763.
  p.clothing = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(baller.clothing | ((baller.clothing_variant & 3u) << 14)));
  p.hairStyle = static_cast<std::int8_t>(baller.hair_style);
  // Women get -1 whatever the save holds; otherwise the byte is read as signed, so 255 also
  // becomes -1.
  p.facialHairStyle =
      baller.female ? std::int16_t{-1} : std::int16_t{static_cast<std::int8_t>(baller.facial_hair_style)};
  p.female = baller.female;
  return p;
}

tl::expected<std::map<std::size_t, Created>, std::string> saved_ballers(const std::string& save,
                                                                        std::span<const Player> players) {
  auto bytes = read_input(save);
  if (!bytes) return tl::unexpected(bytes.error());
  const std::optional<story::Story> story = story::Story::read(*bytes);
  if (!story) return tl::unexpected(fmt::format("{}: not a save", save));
  // Guards the players[kTemplate] access below against a table too short to hold the template.
  if (players.size() <= kTemplate) return tl::unexpected(std::string("no create-a-player record"));
  std::map<std::size_t, Created> out;
  for (const story::CreatedBaller& b : story->ballers) {
    Created c;
    c.player = created_player(players[kTemplate], b);
    c.moves = {b.layups, b.dunks, b.tricks};
    out[b.slot] = std::move(c);
  }
  return out;
}

// The roster is read and parsed before the image is asked for, so a bad roster file is reported
// even when no image was given.
tl::expected<kovo_assets::roster_rules::Report, std::string> run(const Options& options) {
  auto text = read_input(options.roster);
  if (!text) return tl::unexpected(text.error());
  const std::string_view chars(reinterpret_cast<const char*>(text->data()), text->size());
  auto file = kovo_assets::roster_edits::RosterFile::parse(chars);
  if (!file) return tl::unexpected(file.error().to_string());
  if (!options.iso)
    return tl::unexpected(std::string("check-roster needs --vexo2 <iso> or $KOVO_ISO (see usage)"));

  auto iso = kovo_assets::iso::Iso::open(*options.iso);
  if (!iso) return tl::unexpected(fmt::format("{}: {}", *options.iso, iso.error().to_string()));
  auto disc_players = kovo_assets::db::original_players(*iso);
  if (!disc_players) return tl::unexpected(disc_players.error().to_string());
  auto disc_teams = kovo_assets::db::original_teams(*iso);
  if (!disc_teams) return tl::unexpected(disc_teams.error().to_string());

  // Must stay ahead of the two reads below, which see the mod's tables only once the override is
  // installed.
  auto mod_id = choose_mod(options, *file);
  if (!mod_id) return tl::unexpected(mod_id.error());
  auto players = kovo_assets::db::players(*iso);
  if (!players) return tl::unexpected(players.error().to_string());
  auto teams = kovo_assets::db::teams(*iso);
  if (!teams) return tl::unexpected(teams.error().to_string());

  // Stays empty without --save; the check is then given no created players.
  std::map<std::size_t, Created> created;
  if (options.save) {
    auto ballers = saved_ballers(*options.save, *players);
    if (!ballers) return tl::unexpected(ballers.error());
    created = std::move(*ballers);
  }
  auto report = kovo_assets::roster_rules::check_file(*file, {*players, *teams, *disc_players, *disc_teams},
                                                      created, *mod_id);
  if (!report) return tl::unexpected(report.error().to_string());
  return std::move(*report);
}

}  // namespace kovo_export::check
