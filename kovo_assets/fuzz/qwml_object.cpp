// Reads a model container from arbitrary bytes and follows every pointer it resolves.
#include <cstddef>
#include <cstdint>

#include "kovo_assets/models/qwml/object.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto object = kovo_assets::qwml::Object::read({data, size});
  if (!object) return 0;
  // Every view and index the object hands out must stay inside what it describes.
  std::uint32_t sum = 0;
  for (std::uint8_t b : object->data) sum += b;
  for (const auto& [location, symbol] : object->externals) {
    if (symbol >= object->symbols.size()) __builtin_trap();
    sum += location;
  }
  for (const auto& s : object->symbols) sum += static_cast<std::uint32_t>(s.name.size());
  return static_cast<int>(sum & 0);
}
