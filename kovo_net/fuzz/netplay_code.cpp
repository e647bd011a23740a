// Any typed text as a join code: a text that reads as a code names an address whose own code
// reads back to the same address and port.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kovo_net/netplay/code.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace code = kovo_net::netplay::code;
  const auto read = code::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (read && code::decode(code::encode(read->first, read->second)) != read) std::abort();
  return 0;
}
