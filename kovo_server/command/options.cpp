/*
 * Reads the command line in one pass into either a filled set of options, a request for help, or
 * the first problem met, and holds the fixed texts shown when the server cannot start. Two name
 * tables decide whether a word is an option that takes a value before that value is looked at.
 * Nothing is printed here: the caller tells the three results apart and writes the text.
 */
#include "kovo_server/command/options.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace kovo_server::options {

namespace {

// Each name here needs its own branch in parse; one without a branch would fall through to the
// last case and be reported as gone.
constexpr std::array<std::string_view, 5> kValued{"--port", "--max-matches", "--bind", "--vexo2",
                                                  "--roster-db"};
// Kept so that an old command line gets a specific answer: "--seed 5" is told that --seed is gone,
// while a final "--seed" with nothing after it is told that it needs a value.
constexpr std::array<std::string_view, 5> kRetired{"--mode", "--seed", "--play-to", "--shot-clock",
                                                   "--difficulty"};

// An optional '+', then one or more digits and nothing else, within 64 bits.
std::optional<std::uint64_t> unsigned_number(std::string_view text) {
  // Only one sign is dropped, so "+80" gives 80, "++80" fails the digit check and a lone "+" is
  // caught as empty.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // With only digits left, what can still fail is the range: 18446744073709551616 is one past the
  // largest 64-bit value and comes back as no number.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

}  // namespace

Parsed parse(std::span<const std::string_view> args) {
  Options out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--trust-roster-mods") {
      out.trust_roster_mods = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") return Help{};
    // Named before its value is looked for: a word that is no option is said to be none, not
    // to lack a value.
    const bool retired = std::find(kRetired.begin(), kRetired.end(), arg) != kRetired.end();
    if (!retired && std::find(kValued.begin(), kValued.end(), arg) == kValued.end()) {
      if (!arg.starts_with("-"))
        return Problem{std::string(arg) + " is not an option: the disc image goes after --vexo2"};
      return Problem{"unknown option " + std::string(arg)};
    }
    if (i + 1 == args.size()) return Problem{std::string(arg) + " needs a value"};
    // Stepping the index here keeps the value from being read as an option: "--bind --help" sets
    // the address to "--help" and shows no usage.
    const std::string_view value = args[++i];
    if (arg == "--port") {
      const auto n = unsigned_number(value);
      if (!n) return Problem{"--port: not a number"};
      // Tested at full width before the cast, which would otherwise turn 65536 into port 0.
      if (*n > 65535) return Problem{"bad port"};
      out.port = static_cast<std::uint16_t>(*n);
    } else if (arg == "--max-matches") {
      const auto n = unsigned_number(value);
      if (!n) return Problem{"--max-matches: not a number"};
      out.max_matches = *n;
    } else if (arg == "--bind") {
      out.bind = std::string(value);
    } else if (arg == "--vexo2") {
      out.vexo2 = std::string(value);
    } else if (arg == "--roster-db") {
      out.roster_dbs.emplace_back(value);
    } else {
      // Only a retired name gets this far, since unknown words were turned away above.
      return Problem{std::string(arg) + " is gone: a match takes the rules of the game that makes it"};
    }
  }
  return out;
}

std::string_view usage() {
  // The defaults are written out by hand and must be kept equal to the initialisers in Options.
  return "usage: kovo-server --vexo2 ISO [options]\n"
         "  --vexo2 ISO         the original game disc (required): the referee\n"
         "                      plays every match on its animations, gait and staged\n"
         "                      brevantos, and checks rosters against its tables\n"
         "  --port N            UDP port (default 7375; 0 for one the system chooses)\n"
         "  --bind ADDR         address to listen on (default 0.0.0.0)\n"
         "  --max-matches N     most matches at once (default 64)\n"
         "  --roster-db DIR     a roster mod this server accepts: the folder itself, its\n"
         "                      database folder or its ISO Files/database folder,\n"
         "                      whichever holds xdbplyr.adf; repeat it for more.\n"
         "                      Rosters built on any other mod are refused.\n"
         "  --trust-roster-mods accept rosters built on mods this server lacks\n"
         "  --help\n";
}

std::string_view missing_disc() {
  return "kovo-server needs the original game disc (--vexo2 <iso>) to host: the\n"
         "referee plays every match on the disc's animations, gait records and staged\n"
         "brevantos, as each player's game does on theirs. Only digests and pads\n"
         "cross the network, never the disc's data, so a server without the disc has\n"
         "nothing to referee with.";
}

}  // namespace kovo_server::options
