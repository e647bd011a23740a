// Reads back what the exporter's writers made: a .glb file's header, its JSON document (key order
// kept) and its binary buffer, and the values an accessor holds.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovo_export_test {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

// Assembles the bytes low end first whatever the host's byte order: 67 6C 54 46 reads as
// 0x46546C67. The bounds check turns a file cut short in a header, or a float view running past
// the buffer, into an exception.
inline std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  if (at + 4 > b.size()) throw std::out_of_range("u32 past the end");
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

struct Glb {
  std::uint32_t length = 0;
  std::string json_text;  // the JSON chunk with its padding
  Json doc;
  Bytes bin;
  bool has_bin = false;

  // Offsets follow the container: 12 bytes of header, 8 of chunk header, then j bytes of JSON from
  // 20. A BIN chunk, if there is one, has its header at 20 + j and its data at 28 + j. The stated
  // length is only stored, so a test has to compare it with the file's size itself.
  explicit Glb(const Bytes& file) {
    if (u32_at(file, 0) != 0x46546C67 || u32_at(file, 4) != 2) throw std::runtime_error("not a glTF binary");
    length = u32_at(file, 8);
    const std::uint32_t j = u32_at(file, 12);
    if (u32_at(file, 16) != 0x4E4F534A) throw std::runtime_error("no JSON chunk");
    json_text.assign(file.begin() + 20, file.begin() + 20 + j);
    doc = Json::parse(json_text);
    // A file that ends with its JSON chunk leaves bin empty and has_bin false.
    if (file.size() > 20 + j) {
      const std::uint32_t b = u32_at(file, 20 + j);
      if (u32_at(file, 24 + j) != 0x004E4942) throw std::runtime_error("no BIN chunk");
      bin.assign(file.begin() + 28 + j, file.begin() + 28 + j + b);
      has_bin = true;
    }
  }

  [[nodiscard]] const Json& accessor(std::size_t i) const { return doc.at("accessors").at(i); }
  [[nodiscard]] const Json& view_of(std::size_t accessor_index) const {
    return doc.at("bufferViews").at(accessor(accessor_index).at("bufferView").get<std::size_t>());
  }
  // Decodes the whole buffer view and ignores the accessor's count, so a 28-byte view gives 7
  // floats even where the accessor counts two VEC3 elements. The result is flat: component c of
  // element e is at e * components + c.
  [[nodiscard]] std::vector<float> floats(std::size_t accessor_index) const {
    const Json& v = view_of(accessor_index);
    const std::size_t at = v.at("byteOffset"), n = v.at("byteLength");
    std::vector<float> out;
    for (std::size_t k = 0; k + 4 <= n; k += 4) out.push_back(std::bit_cast<float>(u32_at(bin, at + k)));
    return out;
  }
  [[nodiscard]] std::vector<std::uint16_t> shorts(std::size_t accessor_index) const {
    const Json& v = view_of(accessor_index);
    const std::size_t at = v.at("byteOffset"), n = v.at("byteLength");
    std::vector<std::uint16_t> out;
    for (std::size_t k = 0; k + 2 <= n; k += 2)
      out.push_back(static_cast<std::uint16_t>(bin[at + k] | bin[at + k + 1] << 8));
    return out;
  }
  // The order means something only because Json is ordered_json; plain nlohmann::json would sort
  // the keys.
  [[nodiscard]] std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : doc.items()) out.push_back(k);
    return out;
  }
};

// A path that can't be opened gives an empty vector, on which Glb then throws.
inline Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.items()) out.push_back(k);
  return out;
}

}  // namespace kovo_export_test
