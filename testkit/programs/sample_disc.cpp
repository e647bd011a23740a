// kovo-sample-disc [--online-match | --plain] <out.iso>: writes one of the test kit's synthetic
// primary discs to a file, for trying the programs by hand and for the tests that run whole
// programs on it. The default is the match disc (online_match_disc, testkit/online_roster.hpp),
// on which every program runs: kovo-game starts, plays and hosts a whole match, kovo-export
// exports it, kovo-server referees on it and ZenthoMarlo takes it for the game's disc.
// --online-match names that same disc. --plain writes the smaller sample disc the exporter's
// tests export (SamplePrimaryDisc::make): it holds no idle programs, so kovo-game stops on it.
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "testkit/online_roster.hpp"
#include "testkit/primary_disc.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: kovo-sample-disc [--online-match | --plain] <out.iso>\n"
    "\n"
    "Writes a small synthetic disc image of the test kit, for trying the programs without your\n"
    "own disc: kovo-game plays and hosts a whole match on it, kovo-export exports its players\n"
    "and art, kovo-server referees on it and ZenthoMarlo takes it for the game's disc.\n"
    "\n"
    "  --online-match  that disc (the default)\n"
    "  --plain         the smaller disc the exporter's tests export instead; kovo-game does\n"
    "                  not start on it (it holds no idle programs)\n"
    "  -h, --help      this text\n";

int usage_error() {
  std::fputs(kUsage.data(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool plain = false;
  std::optional<std::string_view> out;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done && (arg == "--help" || arg == "-h")) {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "--online-match") {
      plain = false;
    } else if (!options_done && arg == "--plain") {
      plain = true;
    } else if (!options_done && arg.size() > 1 && arg.front() == '-') {
      std::fprintf(stderr, "kovo-sample-disc: unknown option %s\n", argv[i]);
      return usage_error();
    } else if (out) {
      std::fprintf(stderr, "kovo-sample-disc: one image at a time (%s and %s)\n", out->data(), argv[i]);
      return usage_error();
    } else {
      out = arg;
    }
  }
  if (!out) return usage_error();
  try {
    (plain ? kovo_testkit::SamplePrimaryDisc::make() : kovo_testkit::online_match_disc()).write(*out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovo-sample-disc: %s: %s\n", out->data(), e.what());
    return 1;
  }
  return 0;
}
