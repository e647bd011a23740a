// kovo-server: the dedicated netplay referee (kovo_server/serving/start.hpp).
#include <string_view>
#include <vector>

#include "kovo_server/serving/start.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return kovo_server::main(args);
}
