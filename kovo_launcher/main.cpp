// ZenthoMarlo: the program a player opens first.
#include <string>
#include <vector>

#include "kovo_launcher/screens/launcher.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kovo_launcher::run_program(args);
}
