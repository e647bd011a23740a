// kovo-game: the command line, the start-up and the exit code.
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kovo_game/shell/args.hpp"
#include "kovo_game/shell/run.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : argc), argv + argc);
  auto parsed = kovo_game::parse_args(args);
  if (!parsed) {
    std::cerr << parsed.error() << '\n';
    return 2;
  }
  auto ran = kovo_game::run(*parsed);
  if (ran) return 0;
  std::cerr << "error: " << ran.error().to_string() << '\n';
  // Started from a terminal with no arguments (a double click): keep the message on screen.
  if (args.empty() && ::isatty(STDIN_FILENO) != 0) {
    std::cerr << "\nPress Enter to close.\n";
    std::string line;
    std::getline(std::cin, line);
  }
  return 1;
}
