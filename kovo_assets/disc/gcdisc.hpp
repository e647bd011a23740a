// A GameCube disc image of a sibling title seen as a read-only file system: the case-insensitive
// path index of its files, ranged reads with their bounds checks, the main executable and the
// index of a BIG archive left on the disc.
//
// Paths: "/" before every folder and file name from the root down, ASCII A-Z lowered, every
// other character as it is ("/xf/player.viv"). Look-ups lower the asked path's ASCII letters and
// do nothing else: the leading "/" must be given, "//xf" or "xf/..." are other paths.
//
// Errors:
//   the image, its header, its FST or DOL bytes     format "GameCube disc: {reader's message}"
//   the FST's structure or a name, paths too long   format "GameCube file table: {message}"
//   path not in the index                           not found, the path as the caller wrote it
//   range beyond the file's end                     format "read past the end of {path}"
//   a read past what the image may cost             format "{path}: read of {n:#x} bytes too large
//                                                   for an image file of {size:#x} bytes"
//   reading the file's bytes fails                  I/O, the reader's message
//   BIG archive shorter than 16 bytes               format "read of 4 bytes at 0xc past end ({n:#x})"
// A failed open leaves nothing open; a failed read leaves the disc usable.
//
// Opening walks the FST once; the paths of all nodes together may be at most 16 times the FST's
// size and a sixteenth of the image's budget ("paths too long"), each counted before it is built,
// so deep folders cannot make a small table cost the square of its size. Nothing else is read
// until asked. One read holds at most an eighth of the image's budget (gcn::Disc::read_limit):
// a compressed image of a few kilobytes may declare a file of a whole disc. A GcDisc holds no
// lock; each thread opens its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/gamecube/gcn/disc.hpp"
#include "kovo_assets/gamecube/gcn/error.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::gcdisc {

// A file of the index: its size and where the disc reader finds it.
struct Stat {
  std::uint64_t size = 0;
  gcn::FileNode node;
  friend bool operator==(const Stat&, const Stat&) = default;
};

// The disc reader's failure as this package's error: format, "GameCube disc: {message}".
[[nodiscard]] error::Error reader_error(gcn::Error e);

class GcDisc {
 public:
  [[nodiscard]] static Result<GcDisc> open(const std::filesystem::path& path);
  // The same over an image already open (tests and fuzzing use Image::from_bytes).
  [[nodiscard]] static Result<GcDisc> open(gcn::Image image);

  // Every file path in FST order; a path given to two files is listed twice.
  [[nodiscard]] const std::vector<std::string>& files() const { return files_; }
  // The first six header bytes as UTF-8 (bad bytes replaced): game code and maker code.
  [[nodiscard]] const std::string& game_id() const { return game_id_; }
  // The header's title up to its NUL, trimmed; "[invalid]" without a NUL in 64 bytes or when
  // not UTF-8.
  [[nodiscard]] const std::string& title() const { return title_; }

  // The file under the path (ASCII letters lowered); of two files with one path, the later.
  [[nodiscard]] std::optional<Stat> stat(std::string_view path) const;
  [[nodiscard]] Result<std::vector<std::uint8_t>> read(std::string_view path);
  // Exactly `length` bytes from `offset` of the file; nothing is allocated before the range is
  // checked against the file, and the file against the disc.
  [[nodiscard]] Result<std::vector<std::uint8_t>> read_range(std::string_view path, std::uint64_t offset,
                                                             std::uint64_t length);
  // The DOL the disc boots, from its boot information, read anew at each call.
  [[nodiscard]] Result<std::vector<std::uint8_t>> main_dol();
  // The entries of a BIG archive file: reads the 16-byte header, then the header length it
  // gives (at most the file, at most 16 MiB), never the members; big::table checks each entry
  // against the file.
  [[nodiscard]] Result<std::vector<big::BigEntry>> big_index(std::string_view path);

 private:
  explicit GcDisc(gcn::Disc disc) : disc_(std::move(disc)) {}

  gcn::Disc disc_;
  std::vector<std::string> files_;
  std::string game_id_;
  std::string title_;
  std::map<std::string, Stat> index_;
};

// A BIG index by name with ASCII letters lowered; of entries whose names fold to one, the later.
[[nodiscard]] std::map<std::string, big::BigEntry> big_name_map(const std::vector<big::BigEntry>& entries);

}  // namespace kovo_assets::gcdisc
