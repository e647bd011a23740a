/*
 * Turns the argument list into one command and an exit code. main wraps run_command in the
 * exception handlers, and run_command chooses by the first word. A characters run keeps a fixed
 * order: options parsed, disc examined, texture pack opened, export run, report printed. Failures
 * travel as text and end in error, whose test of the wording decides whether the usage follows, so
 * the words of a message are part of the behaviour. Help and JSON results go to standard output,
 * errors and progress to standard error.
 */
#include "kovo_export/command/cli.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_export/characters/hires.hpp"
#include "kovo_export/files/json.hpp"
#include "kovo_export/reports/check.hpp"
#include "kovo_export/reports/save_info.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kovo_export::cli {

namespace {

constexpr std::string_view kUsage = R"(usage:
  kovo-export characters --out <dir> [--vexo2 <iso>] [--roster-db <dir>]
                           [--hires <dir>] [--v3 <disc>] [--v1 <disc>]
                           [--only <id,...>] [--all-anims] [--no-ui] [--threads <n>]
  kovo-export save-info <kovo_save.dat>
  kovo-export check-roster <roster.json> [--vexo2 <iso>] [--roster-db <dir>]
                             [--save <kovo_save.dat>]

  --vexo2      the original game's USA PS2 disc image. Default: $KOVO_ISO.
  --roster-db  a roster mod (the folder, or its database folder), e.g. the
               Tarnwell Edition; its xdbplyr.adf/xdbteam.adf replace the disc's.
  --hires      a GameCube emulator HD texture pack folder (Textures/GQ8E69).
  --v3, --v1   Kovo V3 / the original game GameCube discs (.rvz, .ciso, .iso):
               their characters on Vexo. 2's skeleton (models/v3gc, models/v1gc),
               animation libraries (anims/v3gc, anims/v1gc), head shots, teams.
  --only       character ids, e.g. vexo2:0,v3gc:pellix,v1gc:orvo_kalbert
               (default: every character of every disc given).
  --all-anims  also write every animation bank whole (anims/vexo2/<bank>.glb)
               and V3's intro and judges banks.
  --no-ui      leave out ui/ (front-end art).
  --threads    worker threads (default: the machine's cores).

  check-roster prints a JSON report (version, legal, fingerprint, problems)
  and exits 0 when the roster may be played online, 2 when not, 1 on an error.
  --save       a kovoplay save, for created:<n> characters.
)";

void print(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

// Declared ahead because main calls it from outside this unnamed namespace, before the definition
// further down.
int run_command(std::span<const std::string> arguments);

// The error line, then the usage when the text asks for it; exit code 1.
int error(std::string_view text, bool narrow = false) {
  print(stderr, fmt::format("kovo-export: {}\n", text));
  // "save-info needs a save file" brings the usage through "needs" alone. With narrow only "usage"
  // counts, so text passed on from a reader or an exception does not bring it by chance.
  const bool asks =
      text.find("usage") != std::string_view::npos ||
      (!narrow && (text.starts_with("unknown") || text.find("needs") != std::string_view::npos));
  if (asks) print(stderr, kUsage);
  return 1;
}

// The text without Unicode white space at either end (a bad UTF-8 sequence reads as U+FFFD).
std::string trim(std::string_view s) {
  // Decoded first so that white space of several bytes, such as U+3000, is recognised and no
  // character is cut in half. Text of white space only moves begin up to end and gives an empty
  // string.
  const std::vector<char32_t> scalars = kovo_base::utf8_decode_lossy(s);
  std::size_t begin = 0, end = scalars.size();
  while (begin < end && kovo_base::is_unicode_white_space(scalars[begin])) ++begin;
  while (end > begin && kovo_base::is_unicode_white_space(scalars[end - 1])) --end;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) kovo_base::append_utf8(out, scalars[i]);
  return out;
}

// The disc at `iso` checked before anything else is read of it: nothing for the game's disc in
// good order; else it is said first, as every program says it, then the reader's own words of
// it, and true: the command ends with exit code 1.
bool refuse_disc(const std::string& iso) {
  const auto finding = kovo_assets::game_disc::examine(iso);
  if (finding.verdict == kovo_assets::game_disc::Verdict::TheGame) return false;
  print(stderr, fmt::format("kovo-export: {}\n", kovo_assets::game_disc::first_line(iso, finding.verdict)));
  if (!finding.detail.empty()) print(stderr, fmt::format("kovo-export: {}\n", finding.detail));
  return true;
}

// Pieces that are empty after trimming are dropped: " a,,b " gives "a" and "b", and "," gives an
// empty list, which counts as no filter.
std::vector<std::string> split_ids(std::string_view value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    // Without a further comma, npos is the length and substr takes the rest. After a trailing
    // comma start equals the size, which find and substr both accept, so the last piece is just
    // empty.
    std::string piece = trim(value.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

int characters_command(std::span<const std::string> arguments) {
  const char* env = std::getenv("KOVO_ISO");
  // An unset variable arrives as a null pointer, which std::string must not be built from; it
  // becomes nullopt, and --vexo2 is then required.
  auto options = parse_characters(arguments, env != nullptr ? std::optional<std::string>(env) : std::nullopt,
                                  default_threads());
  if (!options) return error(options.error());
  if (refuse_disc(options->iso)) return 1;

  // One of the two branches below fills hd or the command returns, so the dereference in the
  // export call never meets null.
  std::unique_ptr<hires::Hires> hd;
  if (options->hires) {
    auto pack = hires::Pack::open(*options->hires);
    if (!pack) return error(pack.error().to_string());
    hd = std::make_unique<hires::Pack>(std::move(*pack));
  } else {
    hd = std::make_unique<hires::None_>();
  }

  print(stderr, fmt::format("kovo-export: {} from {} into {}\n", describe(options->only), options->iso,
                            options->out));
  Progress progress(stderr);
  const auto report = characters(*options, *hd, progress);
  if (!report) return error(report.error().to_string());
  // The warnings, the summary, then each job that failed as an error line: the run exits 1.
  std::string tail;
  // Index of the next entry of report->failed, which holds positions in report->warnings. One pass
  // is enough only while those positions rise. With warnings a, b, c and failed {1}, a and c
  // become warning lines and b an error line after the summary.
  std::size_t next_failure = 0;
  std::string failures;
  for (std::size_t k = 0; k < report->warnings.size(); ++k) {
    if (next_failure < report->failed.size() && report->failed[next_failure] == k) {
      ++next_failure;
      failures += fmt::format("kovo-export: {}\n", report->warnings[k]);
    } else {
      tail += fmt::format("warning: {}\n", report->warnings[k]);
    }
  }
  tail +=
      fmt::format("kovo-export: {} characters, {} clips, {} files, {} MB in {:.1f} s\n", report->characters,
                  report->clips, report->files, megabytes(report->bytes), report->seconds);
  print(stderr, tail + failures);
  return failures.empty() ? 0 : 1;
}

}  // namespace

std::string_view usage() { return kUsage; }

std::size_t default_threads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 4 : n;
}

// Flags are handled first; each other option takes the next word as its value, whatever that word
// looks like. A repeated option overwrites its earlier value, so a second --only replaces the
// first list instead of adding to it.
tl::expected<Options, std::string> parse_characters(std::span<const std::string> arguments,
                                                    std::optional<std::string> kovo_iso, std::size_t cores) {
  Options o;
  o.threads = cores;
  std::optional<std::string> out;
  // The environment gives only the starting value; --vexo2 overwrites it in the loop.
  std::optional<std::string> iso = std::move(kovo_iso);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--all-anims") {
      o.all_anims = true;
      continue;
    }
    if (a == "--no-ui") {
      o.no_ui = true;
      continue;
    }
    static constexpr std::string_view kValued[] = {"--out",   "--vexo2", "--only", "--roster-db",
                                                   "--hires", "--v3",    "--v1",   "--threads"};
    // The name is tested before the value, so a misspelt option at the end is reported as unknown
    // and not as lacking a value.
    if (std::find(std::begin(kValued), std::end(kValued), a) == std::end(kValued)) {
      return tl::unexpected(fmt::format("unknown option {} (see usage)", a));
    }
    if (i + 1 >= arguments.size()) return tl::unexpected(fmt::format("{} needs a value (see usage)", a));
    // Advancing i here keeps the loop from reading the value as an option of its own.
    const std::string& v = arguments[++i];
    if (a == "--out") out = v;
    if (a == "--vexo2") iso = v;
    if (a == "--only") o.only = split_ids(v);
    if (a == "--roster-db") o.roster_db = v;
    if (a == "--hires") o.hires = v;
    if (a == "--v3") o.v3 = v;
    if (a == "--v1") o.v1 = v;
    if (a == "--threads") {
      const auto n = kovo_base::parse_unsigned<std::size_t>(v);
      if (!n) return tl::unexpected(std::string("--threads needs a number (see usage)"));
      // 0 is accepted; the primary disc's worker pool still starts one thread.
      o.threads = *n;
    }
  }
  // Required values are checked after the loop, so the options may come in any order. With both
  // missing, --out is the one reported.
  if (!out) return tl::unexpected(std::string("characters needs --out <dir> (see usage)"));
  if (!iso) return tl::unexpected(std::string("characters needs --vexo2 <iso> or $KOVO_ISO (see usage)"));
  o.out = std::move(*out);
  o.iso = std::move(*iso);
  return o;
}

std::string describe(std::span<const std::string> only) {
  if (only.empty()) return "every character";
  return fmt::format("{}", fmt::join(only, ","));
}

std::string utc_stamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // floor rounds towards the past: half a second before 1970 gives -1, not 0. Negative counts are
  // set to 0 before the cast, which would otherwise wrap them to a huge unsigned number.
  const auto since = floor<seconds>(when.time_since_epoch()).count();
  return save_info::utc_text(since < 0 ? 0 : static_cast<std::uint64_t>(since));
}

std::string time_now() { return utc_stamp(std::chrono::system_clock::now()); }

std::string megabytes(std::uint64_t bytes) { return fmt::format("{:.1f}", static_cast<double>(bytes) / 1e6); }

int main(std::span<const std::string> arguments) {
  // Nothing leaves the program as an exception: a broken check of our own, or memory running
  // out, ends it with its line and exit code 1 like any other error.
  try {
    return run_command(arguments);
  } catch (const kovo_base::Panic& e) {
    return error(fmt::format("internal error: {}", e.what()), true);
  } catch (const std::bad_alloc&) {
    // This handler must stay ahead of the std::exception one, which would also catch bad_alloc.
    return error("out of memory", true);
  } catch (const std::exception& e) {
    return error(e.what(), true);
  }
}

namespace {

int run_command(std::span<const std::string> arguments) {
  // No arguments at all counts as asking for help: exit code 0, not an error. Past this test
  // arguments[0] exists and subspan(1) is valid, if perhaps empty.
  if (arguments.empty() || arguments[0] == "-h" || arguments[0] == "--help") {
    print(stdout, kUsage);
    return 0;
  }
  const std::string& command = arguments[0];
  const auto rest = arguments.subspan(1);
  if (command == "characters") return characters_command(rest);
  if (command == "save-info") {
    if (rest.empty()) return error("save-info needs a save file");
    const auto summary = save_info::read(rest[0]);
    if (!summary) return error(summary.error());
    print(stdout, json::pretty(*summary) + "\n");
    return 0;
  }
  if (command == "check-roster") {
    const char* env = std::getenv("KOVO_ISO");
    const auto options = check::parse(rest, env != nullptr ? std::optional<std::string>(env) : std::nullopt);
    if (!options) return error(options.error(), true);
    // The image is optional here, unlike for characters, so the disc is examined only when the
    // options hold one.
    if (options->iso) {
      if (refuse_disc(*options->iso)) return 1;
    }
    const auto report = check::run(*options);
    if (!report) return error(report.error(), true);
    print(stdout, json::pretty(report->to_json()) + "\n");
    // A roster that fails the check is still a finished run: its report is printed, and 2 keeps it
    // apart from an error's 1.
    return report->legal() ? 0 : 2;
  }
  // Beginning with "unknown" is what makes error add the usage.
  return error(fmt::format("unknown command {}", command));
}

}  // namespace

}  // namespace kovo_export::cli
