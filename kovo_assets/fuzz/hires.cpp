// Any bytes as an HD texture pack: a mapping table and up to four pack files.
//   u32 LE  T, the table's length (cut to what is left)
//   T       the table text
//   then up to four files, each: u8 name length N, N bytes of file name, u32 LE length L, L bytes
// The table text is parsed and the files written to a folder of this process; each name is read
// as a pack key and each file as a PNG, through the pack opened over the folder with the table
// where it parses. Every picture of the pack is loaded, the strips joined, and the rows matched
// against zero-filled disc textures of their sizes (a seed's row hash can be that of such a
// texture).
#include "kovo_assets/art/hires.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using namespace kovo_assets;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::size_t left() const { return size - at; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && at < size; ++i) v |= std::uint32_t{data[at++]} << (8 * i);
    return v;
  }
  std::string_view take(std::size_t n) {
    n = n < left() ? n : left();
    const std::string_view out(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    return out;
  }
};

// A folder of this process, emptied for every input and removed at exit.
struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovo-hires-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path))
      std::filesystem::remove_all(entry.path());
  }
};

// A name that stays inside the folder.
std::string file_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

void check(const ssh::Texture& t) {
  if (t.rgba.size() != std::size_t{t.width} * t.height * 4 || t.rgba.size() > hires::kDecodeLimit)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Folder folder;
  Reader in{data, size};
  const std::string_view table = in.take(in.u32());
  const auto rows = hires::parse_table(table);

  struct File {
    std::string name;
    std::string_view bytes;
  };
  std::vector<File> files;
  while (files.size() < 4 && in.left() > 0) {
    const std::size_t n = static_cast<std::uint8_t>(in.take(1)[0]);
    File f{file_name(in.take(n)), {}};
    f.bytes = in.take(in.u32());
    files.push_back(std::move(f));
  }

  folder.clear();
  for (const File& f : files) {
    const auto path = folder.path / f.name;
    std::ofstream(path, std::ios::binary).write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    // With a table, a file named by a key is decoded through the pack below.
    if (rows && hires::Key::parse(f.name)) continue;
    if (auto png = hires::read_png(path)) {
      check(*png);
      (void)hires::rgba_hash(*png);
      (void)hires::score(*png, *png);
    }
  }

  if (!rows) return 0;
  std::size_t warnings = 0;
  auto pack = hires::Pack::open_with(folder.path, table, [&](std::string_view) { ++warnings; });
  if (!pack) return 0;
  for (const hires::Key& key : pack->used()) {
    if (!pack->files().contains(key)) __builtin_trap();
  }
  for (const auto& [key, path] : pack->files()) {
    if (auto picture = pack->load(key)) check(*picture);
  }
  for (const auto& [where, keys] : pack->strips()) {
    if (!where.second) continue;
    if (auto joined = pack->picture(*where.second)) check(*joined);
  }
  for (const hires::Row& row : *rows) {
    if (std::uint64_t{row.width} * row.height > 512 * 512) continue;
    ssh::Texture disc;
    disc.width = row.width;
    disc.height = row.height;
    disc.rgba.assign(std::size_t{row.width} * row.height * 4, 0);
    if (auto replaced = pack->replace(disc)) check(*replaced);
    if (row.use == hires::Use::Strip && row.entry) (void)pack->picture_over(*row.entry, disc);
  }
  return 0;
}
