// kovo-sample-disc [--online-match | --plain] <out.iso>: writes one of the test kit's synthetic
// primary discs to a file, for trying the programs by hand and for the tests that run whole
// programs on it. The default is the showcase disc (testkit/samples/showcase_disc.hpp), on which every
// program does its main work: kovo-game shows its pages and plays and hosts a whole match,
// kovo-export exports every character, kovo-server referees on it and ZenthoMarlo takes it for
// the game's disc. --online-match writes the match disc the game's online tests play on
// (online_match_disc, testkit/samples/online_roster.hpp): it has the small front end and models for the
// two teams' players only. --plain writes the smaller sample disc the exporter's tests export
// (SamplePrimaryDisc::make): it holds no idle programs, so kovo-game stops on it.
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "testkit/samples/online_roster.hpp"
#include "testkit/samples/primary_disc.hpp"
#include "testkit/samples/showcase_disc.hpp"

namespace {

constexpr std::string_view kUsage =
    "usage: kovo-sample-disc [--online-match | --plain] <out.iso>\n"
    "\n"
    "Writes a small synthetic disc image of the test kit, for trying the programs without your\n"
    "own disc: kovo-game shows its pages and plays and hosts a whole match on it, kovo-export\n"
    "exports every character and the art, kovo-server referees on it and ZenthoMarlo takes it\n"
    "for the game's disc. Its pictures, sounds and tables are all made up.\n"
    "\n"
    "  --online-match  the plainer match disc the game's online tests play on instead (the\n"
    "                  small front end, models for the two teams' players only)\n"
    "  --plain         the smaller disc the exporter's tests export instead; kovo-game does\n"
    "                  not start on it (it holds no idle programs)\n"
    "  -h, --help      this text\n";

int usage_error() {
  std::fputs(kUsage.data(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  enum class Disc { Showcase, OnlineMatch, Plain } disc = Disc::Showcase;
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
      disc = Disc::OnlineMatch;
    } else if (!options_done && arg == "--plain") {
      disc = Disc::Plain;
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
    switch (disc) {
      case Disc::Showcase:
        kovo_testkit::showcase_disc().write(*out);
        break;
      case Disc::OnlineMatch:
        kovo_testkit::online_match_disc().write(*out);
        break;
      case Disc::Plain:
        kovo_testkit::SamplePrimaryDisc::make().write(*out);
        break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovo-sample-disc: %s: %s\n", out->data(), e.what());
    return 1;
  }
  return 0;
}
