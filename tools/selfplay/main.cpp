// kovo-selfplay: a whole computer-against-computer match, its hash and its events.
#include <cstdio>
#include <string_view>
#include <vector>

#include "tools/selfplay/selfplay.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return kovo_selfplay::main(args, stdout, stderr);
}
