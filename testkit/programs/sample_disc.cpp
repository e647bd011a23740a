// kovo-sample-disc <out.iso>: writes the test kit's sample primary disc to a file, for the tests
// that run whole programs on it and for trying the programs by hand.
#include <cstdio>
#include <exception>

#include "testkit/primary_disc.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kovo-sample-disc <out.iso>\n", stderr);
    return 1;
  }
  try {
    kovo_testkit::SamplePrimaryDisc::make().write(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kovo-sample-disc: %s: %s\n", argv[1], e.what());
    return 1;
  }
  return 0;
}
