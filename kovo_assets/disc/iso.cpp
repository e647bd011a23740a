#include "kovo_assets/disc/iso.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#include "base/text.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/image_file.hpp"

namespace kovo_assets::iso {

namespace {

constexpr std::uint64_t kDescriptorOffset = 16 * std::uint64_t{kSectorSize};
constexpr std::size_t kRootRecord = 156;
constexpr std::size_t kRecordMin = 33;
constexpr int kMaxDepth = 17;
// A read this small goes straight into the caller's vector (see FileSource::append, Iso::read).
constexpr std::size_t kSmallRead = 4096;

error::Error end_of_image() {
  return error::Error::io("failed to fill whole buffer", std::make_error_code(std::errc::io_error));
}

error::Error os_error(int number) { return std::error_code(number, std::generic_category()); }

constexpr std::uint64_t kOnes = 0x0101010101010101u, kTop = 0x80 * kOnes;

// The top bit of each byte of `w` that is an ASCII a-z, computed for all eight bytes at once (a
// byte of 0x80 or more never is one).
constexpr std::uint64_t lower_bits(std::uint64_t w) {
  constexpr std::uint64_t kLow7 = 0x7F * kOnes;
  const std::uint64_t low7 = w & kLow7;
  return ((kOnes * (127 + 'z' + 1) - low7) & ~w & (low7 + kOnes * (127 - ('a' - 1)))) & kTop;
}

bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

// Maps in the pages of a large, freshly reserved destination with one call. Touching them one by
// one costs a page fault each, which for a 64 MiB movie is more than the read itself. Where the kernel lacks
// the call, the pages fault in as usual.
void prefault(std::uint8_t* data, std::size_t n) {
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + n) / page * page;
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)n;
#endif
}

}  // namespace

// A byte source of known size. append is only called for ranges inside [0, size()).
struct ImageReader::Impl {
  virtual ~Impl() = default;
  [[nodiscard]] virtual std::uint64_t size() const = 0;
  // Appends the `n` bytes from `offset` to the empty `out`.
  [[nodiscard]] virtual Result<void> append(std::uint64_t offset, std::size_t n,
                                            std::vector<std::uint8_t>& out) = 0;
};

namespace {

// The image file, read at absolute offsets straight into the caller's memory: every read is
// whole extents (a file, a range of one, a directory), so a small file costs one system
// call of its own size and a large one what a plain read() of it costs. No position or buffer is
// kept, so concurrent reads do not disturb each other.
class FileSource final : public ImageReader::Impl {
 public:
  FileSource(image_file::ImageFile file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t size() const override { return size_; }

  // A vector's new bytes are zeroed before anything is read into them, which for a large file
  // costs as much as a tenth of the read. So a larger file is read a slice at a time into the
  // thread's own buffer, which stays in the cache, and appended from there, which fills the
  // vector's memory once. A small file is read straight into the vector: zeroing its few bytes
  // costs less than passing them through a buffer on the stack (whose page the call must reach).
  Result<void> append(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) override {
    constexpr std::size_t kSlice = std::size_t{64} << 10;
    constexpr std::size_t kPrefaultMin = std::size_t{1} << 20;
    if (n <= kSmallRead) {
      out.resize(n);
      return read_exact(offset, std::span(out.data(), n));
    }
    out.reserve(n);
    if (n >= kPrefaultMin) prefault(out.data(), n);
    thread_local std::unique_ptr<std::uint8_t[]> slice;
    if (!slice) slice.reset(new std::uint8_t[kSlice]);
    while (out.size() < n) {
      const std::size_t k = std::min(kSlice, n - out.size());
      KOVO_TRY_VOID(read_exact(offset + out.size(), std::span(slice.get(), k)));
      out.insert(out.end(), slice.get(), slice.get() + k);
    }
    return {};
  }

 private:
  // The file ending first is an unexpected end of the image; any other failure the system's own.
  Result<void> read_exact(std::uint64_t offset, std::span<std::uint8_t> out) const {
    const auto shortfall = file_.read_exact(offset, out);
    if (!shortfall) return {};
    if (shortfall->error == 0) return fail(end_of_image());
    return fail(os_error(shortfall->error));
  }

  image_file::ImageFile file_;
  std::uint64_t size_;
};

class MemorySource final : public ImageReader::Impl {
 public:
  explicit MemorySource(std::vector<std::uint8_t> image) : image_(std::move(image)) {}
  std::uint64_t size() const override { return image_.size(); }
  Result<void> append(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) override {
    if (!fits(offset, n, image_.size())) return fail(end_of_image());
    const auto from = image_.begin() + static_cast<std::ptrdiff_t>(offset);
    out.assign(from, from + static_cast<std::ptrdiff_t>(n));
    return {};
  }

 private:
  std::vector<std::uint8_t> image_;
};

}  // namespace

ImageReader::ImageReader(std::unique_ptr<Impl> impl, int fd)
    : impl_(std::move(impl)), fd_(fd), size_(impl_->size()) {}
ImageReader::ImageReader(ImageReader&&) noexcept = default;
ImageReader& ImageReader::operator=(ImageReader&&) noexcept = default;
ImageReader::~ImageReader() = default;

Result<ImageReader> ImageReader::open_file(const std::filesystem::path& path) {
  auto file = image_file::ImageFile::open(path);
  if (!file) return fail(os_error(file.error()));
  const auto status = file->status();
  if (!status) return fail(os_error(status.error()));
  if (status->directory) return fail(error::Error(std::make_error_code(std::errc::is_a_directory)));
  // The end offset rather than the status's size, so that a disc device works as well as a file.
  const auto end = file->end();
  if (!end) return fail(os_error(end.error()));
  const int fd = file->fd();
  return ImageReader(std::make_unique<FileSource>(std::move(*file), *end), fd);
}

ImageReader ImageReader::from_bytes(std::vector<std::uint8_t> image) {
  return ImageReader(std::make_unique<MemorySource>(std::move(image)), -1);
}

std::uint64_t ImageReader::size() const { return size_; }

Result<std::vector<std::uint8_t>> read_at(ImageReader& reader, std::uint64_t offset, std::uint64_t length) {
  if (!fits(offset, length, reader.size())) return fail(end_of_image());
  std::vector<std::uint8_t> out;
  KOVO_TRY_VOID(reader.impl_->append(offset, static_cast<std::size_t>(length), out));
  return out;
}

std::string normalise(std::string_view path) {
  const std::size_t first = path.find_first_not_of('/');
  path.remove_prefix(first == std::string_view::npos ? path.size() : first);
  std::string out;
  out.reserve(path.size() + 1);
  out += '/';
  for (char c : path) out += kovo_base::ascii_upper(c);
  return out;
}

namespace detail {

namespace {

// Appends a directory record's name as a path component: its version suffix (";1") and trailing
// dots dropped, ASCII letters in upper case; every other byte is the character of its code point.
void append_clean_name(std::string& out, std::span<const std::uint8_t> name) {
  // One pass over the record's bytes, eight at a time, finds the version suffix (the first ';')
  // and whether any byte before it is a lower-case letter or not ASCII. A sound disc's names are
  // neither, and go in as they stand.
  const std::size_t size = name.size();
  std::size_t n = size;
  std::uint64_t cased = 0;  // the top bit of each byte before the suffix that is a-z or not ASCII
  if constexpr (std::endian::native == std::endian::little) {
    for (std::size_t k = 0; k < size; k += 8) {
      std::uint64_t w = 0;
      if (k + 8 <= size) {
        std::memcpy(&w, name.data() + k, 8);
      } else if (size >= 8) {  // the last eight bytes, those already seen shifted out
        std::memcpy(&w, name.data() + size - 8, 8);
        w >>= 8 * (8 - (size - k));
      } else {
        for (std::size_t b = size; b-- > 0;) w = w << 8 | name[b];
      }
      // The lowest byte flagged is exactly the first ';' (a borrow flags only bytes above it).
      const std::uint64_t x = w ^ (kOnes * ';');
      const std::uint64_t semi = (x - kOnes) & ~x & kTop;
      std::uint64_t before = ~std::uint64_t{0};
      if (semi != 0) {
        const std::size_t at = static_cast<std::size_t>(std::countr_zero(semi)) / 8;
        n = k + at;
        before = (std::uint64_t{1} << (8 * at)) - 1;
      }
      cased |= (w | lower_bits(w)) & kTop & before;
      if (semi != 0) break;
    }
  } else {
    for (n = 0; n < size && name[n] != ';'; ++n) cased |= 0x80;
  }
  while (n != 0 && name[n - 1] == '.') --n;
  if (cased == 0) {
    out.append(reinterpret_cast<const char*>(name.data()), n);
    return;
  }
  const auto end = name.begin() + static_cast<std::ptrdiff_t>(n);
  for (auto it = name.begin(); it != end; ++it) {
    if (*it < 0x80) {
      out += kovo_base::ascii_upper(static_cast<char>(*it));
    } else {
      kovo_base::append_utf8(out, *it);
    }
  }
}

}  // namespace

std::string clean_name(std::span<const std::uint8_t> name) {
  std::string out;
  append_clean_name(out, name);
  return out;
}

namespace {

struct Extent {
  std::uint32_t sector;
  std::uint32_t length;
  friend bool operator==(const Extent&, const Extent&) = default;
};

// What one entry of the path map costs besides its path: the map node, the key's string and the
// location, rounded up.
constexpr std::uint64_t kEntryCost = 96;
// How far the tree may outgrow the directories really stored (see Walk::outgrown).
constexpr std::uint64_t kWalkFactor = 64;
constexpr std::uint64_t kEntryFactor = 128;
constexpr std::uint64_t kGrowthAllowance = std::uint64_t{1} << 20;
constexpr std::uint64_t kReadAhead = std::uint64_t{64} << 10;
constexpr std::uint64_t kReadAheadFactor = 16;

struct Walk {
  ImageReader& reader;
  Files& files;
  // The directories between the root and the one being walked.
  std::vector<Extent> ancestors;
  // Directory bytes read so far, every walk of a shared directory counted.
  std::uint64_t walked = 0;
  // The extents walked, and their bytes counted once each: the directory data the image holds.
  std::set<std::pair<std::uint32_t, std::uint32_t>> extents;
  std::uint64_t stored = 0;
  // Path bytes and entries added to the map, as kEntryCost per entry plus its path.
  std::uint64_t entry_bytes = 0;

  // Directory bytes read ahead of the walk: a sound image keeps its directories together, so
  // one read serves many of them. A read reaches at most kReadAheadFactor times the directory
  // it was made for, so a crafted image of scattered directories costs no more than a constant
  // factor of what it holds.
  // A directory being walked keeps the window its bytes lie in while the walk below it reads
  // windows of its own.
  std::shared_ptr<const std::vector<std::uint8_t>> window;  // none before the first read
  std::uint64_t window_at = 0;

  // A directory's bytes: a view of the window that holds them.
  struct DirectoryBytes {
    std::shared_ptr<const std::vector<std::uint8_t>> window;
    bytes::Bytes data;
  };

  // `path` is the directory's own path on the way in and out; in between it holds each entry's.
  Result<void> directory(Extent extent, std::string& path, int depth);
  Result<DirectoryBytes> directory_bytes(std::uint64_t offset, std::uint32_t length);

  // Directories shared by several folders are walked under each of them, as other tools list
  // them; a sound image shares none. A tree is refused once its walks or its entries outgrow the
  // directory data really stored by more than a sound tree can: a sound tree walks each
  // directory once, and even sixteen levels of the longest names cost its entries at most about
  // 110 times their records' bytes.
  [[nodiscard]] bool outgrown() const {
    return walked > kWalkFactor * stored + kGrowthAllowance ||
           entry_bytes > kEntryFactor * stored + kGrowthAllowance;
  }
};

Result<Walk::DirectoryBytes> Walk::directory_bytes(std::uint64_t offset, std::uint32_t length) {
  const bool inside = window && offset >= window_at && offset - window_at <= window->size() &&
                      length <= window->size() - (offset - window_at);
  if (!inside) {
    const std::uint64_t image = reader.size();
    if (!fits(offset, length, image)) return fail(read_at(reader, offset, length).error());
    const std::uint64_t ahead =
        std::max<std::uint64_t>(length, std::min(kReadAhead, kReadAheadFactor * length));
    KOVO_TRY(auto read, read_at(reader, offset, std::min(ahead, image - offset)));
    window = std::make_shared<const std::vector<std::uint8_t>>(std::move(read));
    window_at = offset;
  }
  return DirectoryBytes{window,
                        bytes::Bytes(*window).subspan(static_cast<std::size_t>(offset - window_at), length)};
}

Result<void> Walk::directory(Extent extent, std::string& path, int depth) {
  if (depth >= kMaxDepth) return fail(error::Error::format("directory tree too deep"));
  // A directory that contains itself or one of its ancestors would be walked again and again
  // until the depth limit stops it, with the same outcome; stop it at once.
  if (std::find(ancestors.begin(), ancestors.end(), extent) != ancestors.end()) {
    return fail(error::Error::format("directory tree too deep"));
  }
  // Directories of a sound image do not overlap, so together they are never larger than the
  // image. Records that share one directory among many parents multiply the tree without
  // bound; refuse the tree once it outgrows the image.
  const std::uint64_t offset = std::uint64_t{extent.sector} * kSectorSize;
  const std::uint64_t image = reader.size();
  if (fits(offset, extent.length, image) && walked + extent.length > image) {
    return fail(error::Error::format("directory tree larger than the image"));
  }
  walked += extent.length;
  if (extents.emplace(extent.sector, extent.length).second) stored += extent.length;
  if (outgrown()) return fail(error::Error::format("directory tree larger than the image"));
  KOVO_TRY(const DirectoryBytes held, directory_bytes(offset, extent.length));
  const bytes::Bytes data = held.data;
  ancestors.push_back(extent);

  const std::size_t parent = path.size();
  std::size_t pos = 0;
  while (pos < data.size()) {
    const std::uint8_t len = data[pos];
    if (len == 0) {
      pos = pos / kSectorSize * kSectorSize + kSectorSize;
      continue;
    }
    // (The range checks' failures are made by bytes::range, for its message.)
    if (data.size() - pos < len) return fail(bytes::range(data, pos, len).error());
    const bytes::Bytes record = data.subspan(pos, len);
    if (len < kRecordMin) return fail(error::Error::format("short directory record"));
    if (len - kRecordMin < record[32]) return fail(bytes::range(record, kRecordMin, record[32]).error());
    const bytes::Bytes name = record.subspan(kRecordMin, record[32]);
    pos += len;
    if (name.size() == 1 && (name[0] == 0 || name[0] == 1)) continue;

    path.resize(parent);
    path += '/';
    append_clean_name(path, name);
    const Extent entry{bytes::load_u32_le(record.data() + 2), bytes::load_u32_le(record.data() + 10)};
    if (record[25] & 0x02) {
      KOVO_TRY_VOID(directory(entry, path, depth + 1));
    } else {
      entry_bytes += kEntryCost + path.size();
      if (outgrown()) return fail(error::Error::format("directory tree larger than the image"));
      files.add(path, IsoFile{entry.sector, entry.length});
    }
  }
  path.resize(parent);
  ancestors.pop_back();
  return {};
}

}  // namespace

Result<void> walk(ImageReader& reader, std::uint32_t sector, std::uint32_t length, const std::string& parent,
                  int depth, Files& files) {
  Walk w{reader, files, {}, 0, {}, 0, 0, {}, 0};
  std::string path = parent;
  KOVO_TRY_VOID(w.directory(Extent{sector, length}, path, depth));
  files.finish();
  return {};
}

}  // namespace detail

namespace {

// A hash of a path, eight bytes at a time.
std::uint64_t path_hash(std::string_view path) {
  std::uint64_t h = 0x9E3779B97F4A7C15u ^ path.size();
  std::size_t k = 0;
  for (; k + 8 <= path.size(); k += 8) {
    std::uint64_t word;
    std::memcpy(&word, path.data() + k, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9u;
    h ^= h >> 31;
  }
  // The bytes left over, from the last eight of the path where it has them (one fixed-size
  // load, where a copy of the leftover's own length is a call), byte by byte where it is shorter.
  const std::size_t left = path.size() - k;
  std::uint64_t tail = 0;
  if (left != 0 && path.size() >= 8) {
    std::uint64_t word;
    std::memcpy(&word, path.data() + path.size() - 8, 8);
    tail = word >> (8 * (8 - left));
  } else {
    for (std::size_t b = left; b-- > 0;) tail = tail << 8 | static_cast<std::uint8_t>(path[k + b]);
  }
  h = (h ^ tail) * 0x94D049BB133111EBu;
  return h ^ (h >> 29);
}

// Slots an index probes before it gives up on a path (see Files::index_).
constexpr std::size_t kProbes = 8;

}  // namespace

void Files::add(std::string_view path, IsoFile file) {
  entries_.push_back(Entry{text_.size(), static_cast<std::uint32_t>(path.size()), file});
  text_ += path;
}

void Files::finish() {
  const auto before = [&](const Entry& a, const Entry& b) { return path(a) < path(b); };
  // A sound image's records come sorted, and the walk keeps that order.
  if (std::adjacent_find(entries_.begin(), entries_.end(),
                         [&](const Entry& a, const Entry& b) { return !before(a, b); }) != entries_.end()) {
    std::stable_sort(entries_.begin(), entries_.end(), before);
    // Of the entries of one path, the last added stands.
    std::vector<Entry> kept;
    kept.reserve(entries_.size());
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      if (k + 1 < entries_.size() && path(entries_[k]) == path(entries_[k + 1])) continue;
      kept.push_back(entries_[k]);
    }
    entries_ = std::move(kept);
  }
  std::size_t slots = 16;
  while (slots < 2 * entries_.size()) slots *= 2;
  index_.assign(slots, 0);
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const std::uint64_t h = path_hash(path(entries_[k]));
    for (std::size_t probe = 0; probe < kProbes; ++probe) {
      std::uint32_t& slot = index_[(h + probe) & (slots - 1)];
      if (slot == 0) {
        slot = static_cast<std::uint32_t>(k + 1);
        break;
      }
    }
  }
}

Files::const_iterator Files::lower_bound(std::string_view p) const {
  const auto it =
      std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& e) { return path(e) < p; });
  return {this, static_cast<std::size_t>(it - entries_.begin())};
}

namespace {

// Whether two paths are the same, eight bytes at a time: a disc's paths are a few dozen bytes,
// for which the library's comparison costs a call and its own dispatch.
bool same_path(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n < 8) return a == b;
  std::uint64_t differ = 0;
  for (std::size_t k = 0; k + 8 <= n; k += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + k, 8);
    std::memcpy(&y, b.data() + k, 8);
    differ |= x ^ y;
  }
  std::uint64_t x, y;
  std::memcpy(&x, a.data() + n - 8, 8);
  std::memcpy(&y, b.data() + n - 8, 8);
  return (differ | (x ^ y)) == 0;
}

}  // namespace

Files::const_iterator Files::find(std::string_view p) const {
  const std::uint32_t next = hint_.next.load(std::memory_order_relaxed);
  if (next < entries_.size() && same_path(path(entries_[next]), p)) {
    hint_.next.store(next + 1, std::memory_order_relaxed);
    return {this, next};
  }
  const const_iterator found = find_indexed(p);
  if (found != end()) hint_.next.store(static_cast<std::uint32_t>(found.at_ + 1), std::memory_order_relaxed);
  return found;
}

Files::const_iterator Files::find_listed(std::string_view p) const {
  const std::uint32_t next = hint_.next.load(std::memory_order_relaxed);
  if (next >= entries_.size() || path(entries_[next]).data() != p.data() || entries_[next].length != p.size())
    return end();
  hint_.next.store(next + 1, std::memory_order_relaxed);
  return {this, next};
}

Files::const_iterator Files::find_indexed(std::string_view p) const {
  if (!index_.empty()) {
    const std::uint64_t h = path_hash(p);
    for (std::size_t probe = 0; probe < kProbes; ++probe) {
      const std::uint32_t slot = index_[(h + probe) & (index_.size() - 1)];
      if (slot == 0) return end();  // every indexed path is found before a free slot
      if (same_path(path(entries_[slot - 1]), p)) return {this, slot - 1};
    }
  }
  const auto it = lower_bound(p);
  return it != end() && path(entries_[it.at_]) == p ? it : end();
}

Result<Iso> Iso::open(const std::filesystem::path& image) {
  KOVO_TRY(ImageReader reader, ImageReader::open_file(image));
  return open(std::move(reader));
}

Result<Iso> Iso::open(ImageReader reader) {
  KOVO_TRY(const std::vector<std::uint8_t> pvd, read_at(reader, kDescriptorOffset, kSectorSize));
  if (pvd[0] != 1 || std::memcmp(pvd.data() + 1, "CD001", 5) != 0) {
    return fail(error::Error::format("no ISO9660 primary volume descriptor at sector 16"));
  }
  const std::uint8_t* root = pvd.data() + kRootRecord;
  Files files;
  KOVO_TRY_VOID(
      detail::walk(reader, bytes::load_u32_le(root + 2), bytes::load_u32_le(root + 10), "", 0, files));
  return Iso(std::move(reader), std::move(files));
}

namespace {

// Whether `path` is already in canonical form, so a lookup needs no copy of it.
bool is_canonical(std::string_view path) {
  if (path.size() < 2 || path[0] != '/' || path[1] == '/') return false;
  // No early exit: the whole path is checked eight bytes at a time for ASCII a-z.
  std::uint64_t lower = 0;
  std::size_t k = 0;
  for (; k + 8 <= path.size(); k += 8) {
    std::uint64_t word;
    std::memcpy(&word, path.data() + k, 8);
    lower |= lower_bits(word);
  }
  if (k < path.size()) {
    // The last eight bytes where the path has them (it has at least two), else its bytes alone.
    std::uint64_t word = 0;
    if (path.size() >= 8) {
      std::memcpy(&word, path.data() + path.size() - 8, 8);
    } else {
      std::memcpy(&word, path.data(), path.size());
    }
    lower |= lower_bits(word);
  }
  return lower == 0;
}

}  // namespace

Files::const_iterator Iso::lookup(std::string_view path) const {
  // A path of the list itself, handed back by a caller walking it, is canonical by construction
  // and found by its place in the list's text, without a look at its bytes.
  if (const auto listed = files_.find_listed(path); listed != files_.end()) return listed;
  return is_canonical(path) ? files_.find(path) : files_.find(normalise(path));
}

std::optional<IsoFile> Iso::stat(std::string_view path) const {
  const auto it = lookup(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

Iso::Extent Iso::small_extent(std::string_view path) const {
  const auto it = lookup(path);
  if (it == files_.end() || reader_.fd_ < 0) return {};
  const IsoFile file = it->second;
  const std::uint64_t offset = std::uint64_t{file.sector} * kSectorSize;
  if (file.size == 0 || file.size > kSmallRead || !fits(offset, file.size, reader_.size_)) return {};
  return {static_cast<off_t>(offset), file.size};
}

Result<std::vector<std::uint8_t>> Iso::read_any(std::string_view path) {
  // The entry through the iterator, not stat(): an optional returned through memory costs a
  // stalled load, a fifth of a small read's own work.
  const auto it = lookup(path);
  if (it == files_.end()) return fail(error::Error::not_found(std::string(path)));
  const IsoFile file = it->second;
  // An empty file needs no byte of the image: one whose extent lies past the end of a cut image
  // (a damaged download) is still empty, as other tools read it.
  if (file.size == 0) return std::vector<std::uint8_t>();
  return read_at(reader_, std::uint64_t{file.sector} * kSectorSize, file.size);
}

Result<std::vector<std::uint8_t>> Iso::read_range(std::string_view path, std::uint64_t start,
                                                  std::uint64_t length) {
  const auto it = lookup(path);
  if (it == files_.end()) return fail(error::Error::not_found(std::string(path)));
  const IsoFile file = it->second;
  if (!fits(start, length, file.size)) {
    return fail(error::Error::format("{}: range {:#x}+{:#x} past end of file", path, start, length));
  }
  if (length == 0) return std::vector<std::uint8_t>();
  return read_at(reader_, std::uint64_t{file.sector} * kSectorSize + start, length);
}

}  // namespace kovo_assets::iso
