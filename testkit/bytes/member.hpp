// A named member of a synthetic archive (BIG, C0FB).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovo_testkit {

struct Member {
  std::string name;  // written byte for byte, then a NUL
  std::vector<std::uint8_t> bytes;
};

// The bytes of a text, for members whose content is readable text.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace kovo_testkit
