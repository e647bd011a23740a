// kovo-export: the exporter's command line (kovo_export/command/cli.hpp).
#include <string>
#include <vector>

#include "kovo_export/command/cli.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kovo_export::cli::main(arguments);
}
