// The user's disc image: an ISO 9660 file system read once at open into a map from canonical
// path to file extent, then served as whole files, file ranges and raw image ranges.
//
// Primary volume descriptor, sector 16 (byte 0x8000), 2048 bytes:
//   0    1   type, must be 1
//   1    5   "CD001"
//   156  34  root directory record
// Directory record (little-endian halves of the both-endian fields are used):
//   0    1   record length L (0: rest of the sector is padding)
//   2    4   extent sector, u32 LE
//   10   4   data length, u32 LE
//   25   1   file flags (bit 1: directory)
//   32   1   name length n
//   33   n   name ("\0" and "\1" are the self and parent entries; ";1" versions are dropped)
//
// Canonical paths are "/" + upper-case ASCII components joined by "/", e.g. /FE/XAFESCRN.BIN.
// Lookups accept any letter case and any number of leading slashes (see normalise()).
//
// Threads: reads go to absolute offsets of the image (pread) and change nothing in the Iso, so
// once opened one Iso may be shared by threads for reads (read, read_range, read_at).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {

inline constexpr std::uint32_t kSectorSize = 2048;

// Where a file lies in the image: `size` contiguous bytes from byte `sector * 2048`.
struct IsoFile {
  std::uint32_t sector = 0;
  std::uint32_t size = 0;
  friend bool operator==(const IsoFile&, const IsoFile&) = default;
};

// A byte source read at absolute offsets: the image file, or (for tests and fuzzing) image bytes
// held in memory. Reads past the end of the source are Io errors.
class ImageReader {
 public:
  [[nodiscard]] static Result<ImageReader> open_file(const std::filesystem::path& path);
  [[nodiscard]] static ImageReader from_bytes(std::vector<std::uint8_t> image);

  ImageReader(ImageReader&&) noexcept;
  ImageReader& operator=(ImageReader&&) noexcept;
  ~ImageReader();

  // Total length of the source in bytes.
  [[nodiscard]] std::uint64_t size() const;

  struct Impl;

 private:
  ImageReader(std::unique_ptr<Impl> impl, int fd);
  std::unique_ptr<Impl> impl_;
  // The image file's descriptor, -1 for a source in memory: a small file is read with one pread
  // straight from Iso::read (see there).
  int fd_ = -1;
  std::uint64_t size_ = 0;
  friend Result<std::vector<std::uint8_t>> read_at(ImageReader&, std::uint64_t, std::uint64_t);
  friend class Iso;
};

// Exactly `length` bytes from absolute byte `offset` of the image. Reaching the end of the image
// first is an Io error (unexpected end of file); nothing is allocated for a range the image
// cannot hold. A length of 0 gives an empty vector.
[[nodiscard]] Result<std::vector<std::uint8_t>> read_at(ImageReader& reader, std::uint64_t offset,
                                                        std::uint64_t length);

// Canonical form of a caller's path: leading "/" characters removed, ASCII a-z upper-cased, one
// "/" prefixed. Versions, trailing dots, doubled inner slashes and backslashes are left alone.
[[nodiscard]] std::string normalise(std::string_view path);

// Files by canonical path in byte order; looked up by any string view without a copy. The paths
// are kept end to end in one text and the entries in one sorted list, with a hash index beside it
// for exact lookups: a disc of ten thousand files costs three allocations, not twenty thousand.
// An element is a (path, IsoFile) pair whose path views the Files' own text, valid as long as
// the Files is.
class Files {
 public:
  using value_type = std::pair<std::string_view, IsoFile>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Files::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type element;
      const value_type* operator->() const { return &element; }
    };

    const_iterator() = default;
    value_type operator*() const { return files_->element(at_); }
    pointer operator->() const { return {**this}; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

   private:
    friend class Files;
    const_iterator(const Files* files, std::size_t at) : files_(files), at_(at) {}
    const Files* files_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;

  [[nodiscard]] const_iterator begin() const { return {this, 0}; }
  [[nodiscard]] const_iterator end() const { return {this, entries_.size()}; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  // The first file whose path does not sort before `path`.
  [[nodiscard]] const_iterator lower_bound(std::string_view path) const;
  // The file of exactly `path`, or end().
  [[nodiscard]] const_iterator find(std::string_view path) const;
  // The file whose path `path` is, as a view of the list's own text, when it is the one after the
  // last found (a caller walking the list hands its paths back); else end().
  [[nodiscard]] const_iterator find_listed(std::string_view path) const;

  // Building, as the directory walk does: every file added, in any order (a later one of the
  // same path replaces an earlier), then finish() once before any lookup.
  void add(std::string_view path, IsoFile file);
  void finish();

 private:
  struct Entry {
    std::size_t at = 0;  // into text_
    std::uint32_t length = 0;
    IsoFile file;
  };
  [[nodiscard]] std::string_view path(const Entry& e) const { return {text_.data() + e.at, e.length}; }
  [[nodiscard]] const_iterator find_indexed(std::string_view path) const;
  [[nodiscard]] value_type element(std::size_t k) const { return {path(entries_[k]), entries_[k].file}; }

  // Where the last path found is followed: callers that read the files in list order (a whole-disc
  // export, a loader walking a folder) find each one there without a probe of the hash index, which
  // on a large disc misses the cache on nearly every lookup. Only a hint, checked like any probe;
  // threads sharing the Files race on it harmlessly (relaxed atomic), and a copy starts afresh.
  struct Hint {
    mutable std::atomic<std::uint32_t> next{0};
    Hint() = default;
    Hint(const Hint&) noexcept {}
    Hint& operator=(const Hint&) noexcept { return *this; }
  };

  std::string text_;
  std::vector<Entry> entries_;
  Hint hint_;
  // Open addressing: an entry's number plus one, 0 for a free slot; a power of two long. An
  // entry that finds no free slot within a few probes (crafted paths of one hash) is left out
  // and found by halving the sorted list.
  std::vector<std::uint32_t> index_;
};

class Iso {
 public:
  // Opens the image file, checks the primary volume descriptor and walks the whole tree.
  [[nodiscard]] static Result<Iso> open(const std::filesystem::path& image);
  // The same over any image reader (an in-memory image in tests).
  [[nodiscard]] static Result<Iso> open(ImageReader reader);

  // No I/O: the entry of the canonical form of `path`, exact match only.
  [[nodiscard]] std::optional<IsoFile> stat(std::string_view path) const;
  // The whole file. A path not on the disc is NotFound with the path as the caller wrote it. An
  // empty file (and an empty range) is read without touching the image, wherever its extent lies.
  [[nodiscard]] Result<std::vector<std::uint8_t>> read(std::string_view path) {
    // Most of a disc's files are small, and a small read's own work is mostly the system call: on
    // its way back every return through a layer of calls is a jump the processor guesses afresh.
    // So the lookup is a call that returns before it, and the one pread of a small file of an
    // image file is made here, in the caller's own code; any other read, and one that comes back
    // short, goes through read_any and its errors.
    const Extent small = small_extent(path);
    if (small.size != 0) {
      std::vector<std::uint8_t> out(small.size);
      if (::pread(reader_.fd_, out.data(), small.size, small.offset) == static_cast<ssize_t>(small.size))
        return out;
    }
    return read_any(path);
  }
  // `length` bytes from byte `start` of the file; start + length must not pass the file's end
  // ("{path}: range {start:#x}+{length:#x} past end of file").
  [[nodiscard]] Result<std::vector<std::uint8_t>> read_range(std::string_view path, std::uint64_t start,
                                                             std::uint64_t length);

  // Every file, by canonical path in byte order.
  [[nodiscard]] const Files& files() const { return files_; }
  [[nodiscard]] ImageReader& reader() { return reader_; }

 private:
  Iso(ImageReader reader, Files files) : reader_(std::move(reader)), files_(std::move(files)) {}
  [[nodiscard]] Files::const_iterator lookup(std::string_view path) const;
  // Where a small file (1 to 4096 bytes) of an image file lies, when it lies wholly inside the
  // image; a size of 0 for any other path.
  struct Extent {
    off_t offset = 0;
    std::size_t size = 0;
  };
  [[nodiscard]] Extent small_extent(std::string_view path) const;
  // read, every path through read_at.
  [[nodiscard]] Result<std::vector<std::uint8_t>> read_any(std::string_view path);

  ImageReader reader_;
  Files files_;
};

namespace detail {

// Walks the directory at `sector` (`length` bytes of records) below `parent` ("" for the root,
// at depth 0), adding every file to `files`; a later record of the same path replaces an earlier.
// Fails with "directory tree too deep" seventeen levels down, and for a directory that contains
// itself or an ancestor; with "directory tree larger than the image" when directories shared by
// several parents make the tree outgrow the image, or outgrow the directory data the image
// really holds by far more than a sound tree can (a sparse image is mostly holes).
[[nodiscard]] Result<void> walk(ImageReader& reader, std::uint32_t sector, std::uint32_t length,
                                const std::string& parent, int depth, Files& files);

// A record's name as a path component: cut at ';', trailing '.' removed, ASCII upper case.
[[nodiscard]] std::string clean_name(std::span<const std::uint8_t> name);

}  // namespace detail

}  // namespace kovo_assets::iso
