// Builds ISO 9660 disc images in memory for tests and benchmarks.
//
//   kovo_testkit::IsoBuilder b;
//   b.add_file("/FE/XFONTSEN.BIN", bytes);      // parent folders are made as needed
//   std::vector<std::uint8_t> image = b.build().bytes;
//
// Names are recorded exactly as written: "/fe/xfontsen.bin;1" makes a folder record "fe" and a
// file record "xfontsen.bin;1". Records keep the order in which they were added (folders where
// they were first named), so a path added twice gives two records, the later one last.
//
// Image layout: sectors 0-15 zero, 16 the primary volume descriptor, 17 the set terminator, then
// the little- and big-endian path tables, every folder's directory (in breadth-first order, each
// a whole number of sectors, no record crossing a sector), then the files' data (in the order
// added, each from a sector boundary; an empty file takes no sector).
//
// For bad-input tests: add_raw_record() puts arbitrary bytes among a folder's records, and the
// built image tells where every directory, file and record lies so tests can patch them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kovo_testkit {

struct IsoExtent {
  std::uint32_t sector = 0;
  std::uint32_t size = 0;
};

struct IsoImage {
  std::vector<std::uint8_t> bytes;
  // By path as added, with one leading "/" ("/" is the root): where the directory data of each
  // folder and the data of each file lie.
  std::map<std::string, IsoExtent> folders;
  std::map<std::string, IsoExtent> files;
  // Byte offset in `bytes` of the directory record naming each folder or file; for "/" the root
  // record inside the primary volume descriptor.
  std::map<std::string, std::size_t> records;

  // Rewrites both byte orders of the extent sector and data length of the record at `record`.
  void set_extent(std::size_t record, std::uint32_t sector, std::uint32_t size);
  // Writes the image to `path`.
  void write(const std::filesystem::path& path) const;
};

class IsoBuilder {
 public:
  IsoBuilder();
  ~IsoBuilder();
  IsoBuilder(IsoBuilder&&) noexcept;
  IsoBuilder& operator=(IsoBuilder&&) noexcept;

  // A file at `path`, its folders made as needed. Throws std::invalid_argument when a folder of
  // the path is already a file.
  IsoBuilder& add_file(std::string_view path, std::vector<std::uint8_t> data);
  IsoBuilder& add_file(std::string_view path, std::string_view text);
  // An (empty) folder at `path`, and its parents.
  IsoBuilder& add_folder(std::string_view path);
  // `record` copied verbatim after the folder's records so far (moved to the next sector first
  // when it would cross one). The folder is made when missing.
  IsoBuilder& add_raw_record(std::string_view folder, std::vector<std::uint8_t> record);
  // The volume identifier of the descriptor ("KOVO" unless set).
  IsoBuilder& volume_id(std::string_view id);

  [[nodiscard]] IsoImage build() const;

  // One directory record: 33 fixed bytes, the name, a pad byte when the name length is even.
  [[nodiscard]] static std::vector<std::uint8_t> record(std::string_view name, std::uint32_t sector,
                                                        std::uint32_t size, bool directory);

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace kovo_testkit
