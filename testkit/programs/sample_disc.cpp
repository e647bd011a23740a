// kovo-sample-disc [--online-match] <out.iso>: writes the test kit's sample primary disc to a
// file, for the tests that run whole programs on it and for trying the programs by hand;
// --online-match writes the disc on which kovo-game plays and hosts a whole match instead
// (online_match_disc, testkit/online_roster.hpp).
#include <cstdio>
#include <exception>
#include <string_view>

#include "testkit/online_roster.hpp"
#include "testkit/primary_disc.hpp"

int main(int argc, char** argv) {
  const bool online = argc == 3 && std::string_view(argv[1]) == "--online-match";
  if (argc != 2 && !online) {
    std::fputs("usage: kovo-sample-disc [--online-match] <out.iso>\n", stderr);
    return 1;
  }
  const char* out = argv[argc - 1];
  try {
    (online ? kovo_testkit::online_match_disc() : kovo_testkit::SamplePrimaryDisc::make()).write(out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovo-sample-disc: %s: %s\n", out, e.what());
    return 1;
  }
  return 0;
}
