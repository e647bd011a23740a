/*
 * Presents plain, CISO, WIA and RVZ files as one flat disc that can be read at any offset.
 * Image::open and from_bytes wrap the input in a Source, and detect picks a container from the
 * first bytes and confirms that a GameCube disc is inside. Image::read checks the range once and
 * hands it to the container's read_inside, which maps disc offsets to file offsets and relies on
 * that check. WIA and RVZ reads go through group, which decodes a whole group and keeps it in a
 * small cache, so even reading changes state. Sizes declared by the file are bounded before memory
 * is spent on them.
 */
#include "kovo_assets/gamecube/gcn/image.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "kovo_assets/gamecube/gcn/compression.hpp"
#include "kovo_assets/gamecube/gcn/junk.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/image_file.hpp"

namespace kovo_assets::gcn {

namespace {

constexpr std::uint32_t kGamecubeMagic = 0xC2339F3D;  // at 0x1C of the disc
constexpr std::uint32_t kWiiMagic = 0x5D1C9EA3;       // at 0x18 of a Wii disc
constexpr std::uint32_t kGczMagic = 0xB10BC001;       // little-endian at 0 of a GCZ image

constexpr std::size_t kCisoHeader = 0x8000;
// One map byte per block fills the header after its first 8 bytes, which makes 32760 entries.
constexpr std::size_t kCisoMap = kCisoHeader - 8;
constexpr std::uint32_t kCisoMinBlock = 32u << 10;
constexpr std::uint32_t kCisoMaxBlock = 16u << 20;

constexpr std::size_t kWiaHead = 0x48;
// The hash covers the first 0x34 bytes and takes up the remaining 20: 0x34 + 0x14 = 0x48.
constexpr std::size_t kWiaHeadHashed = 0x34;
// The property bytes begin at 0xD5 and number at most 7, so they end at 0xDC. This minimum keeps
// every fixed field read in Wia::open inside the struct.
constexpr std::size_t kWiaDiscMin = 0xDC;
constexpr std::size_t kWiaDiscMax = 0x1000;
constexpr std::size_t kDhead = 0x80;
constexpr std::uint32_t kWiaVersion = 0x01000000;
constexpr std::uint64_t kWiaMinChunk = 32u << 10;
constexpr std::uint64_t kWiaChunkStep = 2u << 20;
constexpr std::uint64_t kWiaMaxChunk = 32u << 20;
constexpr std::uint32_t kWiaMaxRawData = 1u << 16;
constexpr std::uint64_t kRawDataAlign = 0x8000;

constexpr std::size_t kCacheEntries = 8;
constexpr std::size_t kCacheBytes = 64u << 20;
// Shares of an image's budget: one group's decoding, and the decoded groups kept.
constexpr std::uint64_t kDecodeShare = 8;
constexpr std::uint64_t kCacheShare = 16;
// Setting up the padding generator costs about as much as generating one state's worth of bytes.
constexpr std::uint64_t kJunkSetup = 521 * 4;

std::uint64_t load_u64_be(const std::uint8_t* p) {
  return (std::uint64_t{bytes::load_u32_be(p)} << 32) | bytes::load_u32_be(p + 4);
}

// Subtracts instead of adding, so offsets and lengths taken from a file cannot wrap around.
bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

// --- The image file ---------------------------------------------------------------------------

class Source {
 public:
  virtual ~Source() = default;
  [[nodiscard]] virtual std::uint64_t size() const = 0;
  // Exactly out.size() bytes at `offset`; the caller has checked the range against size().
  [[nodiscard]] virtual Result<void> read_inside(std::uint64_t offset, std::span<std::uint8_t> out) = 0;

  [[nodiscard]] Result<void> read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!fits(offset, out.size(), size())) {
      return fault("image file of {:#x} bytes ends before {:#x}+{:#x}", size(), offset, out.size());
    }
    return read_inside(offset, out);
  }
  [[nodiscard]] Result<std::vector<std::uint8_t>> read_vector(std::uint64_t offset, std::uint64_t length) {
    // Checked before the vector is made, so a length field beyond the file's size cannot trigger a
    // large allocation.
    if (!fits(offset, length, size()))
      return fault("image file of {:#x} bytes ends before {:#x}+{:#x}", size(), offset, length);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(length));
    if (auto r = read_inside(offset, out); !r) return tl::unexpected(r.error());
    return out;
  }
};

class FileSource final : public Source {
 public:
  // The size is fixed at opening. A file that shrinks afterwards still passes the range checks and
  // is then caught as a shortfall in read_inside.
  FileSource(image_file::ImageFile file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t size() const override { return size_; }
  Result<void> read_inside(std::uint64_t offset, std::span<std::uint8_t> out) override {
    const auto shortfall = file_.read_exact(offset, out);
    // An empty result means that all the bytes arrived. A shortfall with error 0 is an early end
    // of file; otherwise error is a system error number.
    if (!shortfall) return {};
    if (shortfall->error == 0) return fault("image file ends at {:#x}", shortfall->at);
    return fault("image file read failed: {}", std::generic_category().message(shortfall->error));
  }

 private:
  image_file::ImageFile file_;
  std::uint64_t size_;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Result<void> read_inside(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // The guard avoids passing memcpy a null pointer when the span or the vector is empty.
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return {};
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The first 0x20 bytes of a disc tell a GameCube disc from a Wii disc and from anything else.
Result<void> check_disc_magic(std::span<const std::uint8_t> head) {
  // Tested before the GameCube magic so that a Wii disc gets its own message. The word at 0x18
  // ends at 0x1C, so even a head too short for the second test can be recognised here.
  if (head.size() >= 0x1C && bytes::load_u32_be(head.data() + 0x18) == kWiiMagic)
    return fault("Wii discs are not supported");
  if (head.size() < 0x20 || bytes::load_u32_be(head.data() + 0x1C) != kGamecubeMagic) {
    return fault("not a GameCube disc image");
  }
  return {};
}

}  // namespace

// --- Containers -------------------------------------------------------------------------------

struct Image::Impl {
  virtual ~Impl() = default;
  [[nodiscard]] virtual Format format() const = 0;
  [[nodiscard]] virtual std::uint64_t size() const = 0;
  [[nodiscard]] virtual std::uint64_t file_size() const = 0;
  // The range lies inside the disc.
  [[nodiscard]] virtual Result<void> read_inside(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

namespace {

// The file is the disc, so offsets pass through unchanged and the range check against size() also
// covers the file.
class Plain final : public Image::Impl {
 public:
  explicit Plain(std::unique_ptr<Source> source) : source_(std::move(source)) {}
  Format format() const override { return Format::Plain; }
  std::uint64_t size() const override { return source_->size(); }
  std::uint64_t file_size() const override { return source_->size(); }
  Result<void> read_inside(std::uint64_t offset, std::span<std::uint8_t> out) override {
    return source_->read_inside(offset, out);
  }

 private:
  std::unique_ptr<Source> source_;
};

// A disc cut into equal blocks, of which the file stores those marked present, back to back after
// the header. open turns the map into positions, and read_inside uses them to find a block without
// counting again.
class Ciso final : public Image::Impl {
 public:
  static Result<std::unique_ptr<Image::Impl>> open(std::unique_ptr<Source> source) {
    std::array<std::uint8_t, kCisoHeader> header{};
    if (source->size() < kCisoHeader) return fault("CISO header cut short");
    if (auto r = source->read(0, header); !r) return tl::unexpected(r.error());
    const std::uint32_t block = bytes::load_u32_le(header.data() + 4);
    if (block < kCisoMinBlock || block > kCisoMaxBlock) {
      return fault("CISO block size {:#x} outside 32 KiB to 16 MiB", block);
    }
    std::vector<std::int32_t> index(kCisoMap, -1);
    std::int32_t present = 0;
    for (std::size_t i = 0; i < kCisoMap; ++i) {
      const std::uint8_t entry = header[8 + i];
      if (entry > 1) return fault("CISO block map entry {} is {}", i, entry);
      // present numbers the stored blocks in file order: map bytes 1, 0, 1 become 0, -1, 1, so the
      // third disc block is the second one in the file.
      if (entry == 1) index[i] = present++;
    }
    // Computed in 64 bits, since 32760 blocks of up to 16 MiB go far beyond 32 bits.
    const std::uint64_t need = kCisoHeader + std::uint64_t{block} * static_cast<std::uint64_t>(present);
    if (source->size() < need) {
      return fault("CISO image cut short: {} blocks need {:#x} bytes, the file holds {:#x}", present, need,
                   source->size());
    }
    // The format has no field for the disc's length, so it follows from the map: blocks of 32 KiB
    // give 0x8000 * 0x7FF8 = 0x3FFC0000 bytes, unless kMaxDiscSize is lower. Never exceeding the
    // map keeps every block index in read_inside within index_.
    const std::uint64_t size = std::min<std::uint64_t>(std::uint64_t{block} * kCisoMap, kMaxDiscSize);
    return std::unique_ptr<Image::Impl>(new Ciso(std::move(source), block, std::move(index), size));
  }

  Format format() const override { return Format::Ciso; }
  std::uint64_t size() const override { return size_; }
  std::uint64_t file_size() const override { return source_->size(); }
  Result<void> read_inside(std::uint64_t offset, std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const std::uint64_t at = offset + done;
      const std::uint64_t block = at / block_;
      const std::uint64_t within = at % block_;
      // Each pass stops at a block border, because neighbouring disc blocks may be far apart in
      // the file or absent. With blocks of 0x200000, a read of 0x20 bytes at 0x1FFFF0 takes 0x10
      // from block 0 and then 0x10 from block 1.
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - done, block_ - within));
      const std::span<std::uint8_t> piece = out.subspan(done, n);
      if (index_[block] < 0) {
        std::fill(piece.begin(), piece.end(), 0);
      } else if (auto r = source_->read(
                     kCisoHeader + std::uint64_t{block_} * static_cast<std::uint64_t>(index_[block]) + within,
                     piece);
                 !r) {
        return r;
      }
      done += n;
    }
    return {};
  }

 private:
  Ciso(std::unique_ptr<Source> source, std::uint32_t block, std::vector<std::int32_t> index,
       std::uint64_t size)
      : source_(std::move(source)), block_(block), index_(std::move(index)), size_(size) {}

  std::unique_ptr<Source> source_;
  std::uint32_t block_;
  // Map entry -> position among the stored blocks, or -1 for a block of zeros.
  std::vector<std::int32_t> index_;
  std::uint64_t size_;
};

// Which group output this is: its record, where it lies on the disc and how long it is. Two
// raw-data stretches may name the same record for groups of other places and lengths, and the
// output of each is its own.
struct GroupKey {
  std::uint64_t record = 0;
  std::uint64_t start = 0;
  std::size_t length = 0;
  friend bool operator==(const GroupKey&, const GroupKey&) = default;
};

// Decompressed groups, least recently used dropped first. At most kCacheEntries groups and
// `limit` bytes, except that a group larger than the limit is kept alone until the next one.
class GroupCache {
 public:
  explicit GroupCache(std::size_t limit = kCacheBytes) : limit_(limit) {}

  // The returned pointer leads into entries_ and holds until the next add, which may erase or move
  // entries. A hit gets a fresh clock value, which makes it the last candidate for removal.
  const std::vector<std::uint8_t>* find(const GroupKey& key) {
    for (Entry& e : entries_) {
      if (e.key == key) {
        e.used = ++clock_;
        return &e.bytes;
      }
    }
    return nullptr;
  }
  // Meant to follow a failed find for the same key, since duplicates are not looked for.
  const std::vector<std::uint8_t>* add(const GroupKey& key, std::vector<std::uint8_t> bytes) {
    // Makes room before inserting. With a limit of 64 MiB and groups of 32 MiB, two stay and a
    // third pushes out the oldest; with 2 MiB groups the limit of eight entries applies first. An
    // oversized group empties the cache, and the next add then drops it.
    while (!entries_.empty() && (entries_.size() >= kCacheEntries || held_ + bytes.size() > limit_)) {
      auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                     [](const Entry& a, const Entry& b) { return a.used < b.used; });
      held_ -= oldest->bytes.size();
      entries_.erase(oldest);
    }
    // held_ is the sum of the sizes in entries_, so it has to be updated before bytes is moved
    // away.
    held_ += bytes.size();
    entries_.push_back(Entry{key, std::move(bytes), ++clock_});
    return &entries_.back().bytes;
  }

 private:
  struct Entry {
    GroupKey key;
    std::vector<std::uint8_t> bytes;
    std::uint64_t used;
  };
  std::vector<Entry> entries_;
  std::size_t limit_;
  std::size_t held_ = 0;
  std::uint64_t clock_ = 0;
};

// A stretch of the disc stored as consecutive groups.
struct RawData {
  std::uint64_t start = 0;  // rounded down to 32 KiB
  std::uint64_t end = 0;
  std::uint32_t first_group = 0;
};

struct Group {
  std::uint64_t offset = 0;  // in the file
  std::uint32_t stored = 0;  // bytes in the file; 0: a group of zeros
  bool compressed = true;
  std::uint32_t packed = 0;  // RVZ: bytes after decompression, before unpacking; 0: not packed
};

// Reader for both WIA and RVZ, which share their header and tables; rvz_ selects the differences.
// The disc is described by raw_, whose stretches name consecutive records in groups_. After open
// these tables no longer change, and reading alters just the decompressor and the cache.
class Wia final : public Image::Impl {
 public:
  static Result<std::unique_ptr<Image::Impl>> open(std::unique_ptr<Source> source, bool rvz);

  Format format() const override { return rvz_ ? Format::Rvz : Format::Wia; }
  std::uint64_t size() const override { return size_; }
  std::uint64_t file_size() const override { return source_->size(); }
  Result<void> read_inside(std::uint64_t offset, std::span<std::uint8_t> out) override;

 private:
  // Private because the object is incomplete at this point: open still has to fill in the sizes,
  // the disc head and both tables before a read makes sense.
  Wia(std::unique_ptr<Source> source, bool rvz, detail::Decompressor decompressor)
      : source_(std::move(source)),
        rvz_(rvz),
        decompressor_(std::move(decompressor)),
        decode_limit_(budget_of(source_->size()) / kDecodeShare),
        cache_(static_cast<std::size_t>(
            std::min<std::uint64_t>(kCacheBytes, budget_of(source_->size()) / kCacheShare))) {}

  const char* name() const { return rvz_ ? "RVZ" : "WIA"; }
  // The group's output; the group stores data (its size is not 0).
  Result<const std::vector<std::uint8_t>*> group(const GroupKey& key);
  Result<void> unpack_rvz(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out,
                          std::uint64_t start) const;
  // Leaves room for data that grew when stored: 2 MiB chunks allow 4 MiB + 64 KiB. It follows the
  // chunk size, not the group's own length, so a short last group gets the same allowance.
  std::uint64_t stored_limit() const { return 2 * chunk_ + 0x10000; }

  // Must stay declared ahead of decode_limit_ and cache_: members are initialised in declaration
  // order, and both are sized from source_->size().
  std::unique_ptr<Source> source_;
  bool rvz_;
  detail::Decompressor decompressor_;
  std::uint64_t size_ = 0;
  std::uint64_t chunk_ = 0;
  std::array<std::uint8_t, kDhead> dhead_{};
  std::vector<RawData> raw_;  // by start, disjoint
  std::vector<Group> groups_;
  // The most one group's stored, unpacked and output bytes together may take.
  std::uint64_t decode_limit_;
  GroupCache cache_;
};

Result<std::unique_ptr<Image::Impl>> Wia::open(std::unique_ptr<Source> source, bool rvz) {
  const char* kind = rvz ? "RVZ" : "WIA";
  std::array<std::uint8_t, kWiaHead> head{};
  if (source->size() < kWiaHead) return fault("{} file head cut short", kind);
  if (auto r = source->read(0, head); !r) return tl::unexpected(r.error());
  // Checked before the fields are used. The disc struct's hash at 0x10 lies in the covered part,
  // so damage to it is noticed here first.
  if (detail::sha1(std::span(head).first(kWiaHeadHashed)) !=
      *reinterpret_cast<const std::array<std::uint8_t, 20>*>(head.data() + kWiaHeadHashed)) {
    return fault("{} file head fails its hash", kind);
  }
  const std::uint32_t compatible = bytes::load_u32_be(head.data() + 0x08);
  if (compatible > kWiaVersion) return fault("{} version {:#x} is newer than this reader", kind, compatible);
  const std::uint32_t disc_size = bytes::load_u32_be(head.data() + 0x0C);
  // Bounds the read that follows; the minimum also makes the fixed offsets up to 0xDB readable
  // without further checks.
  if (disc_size < kWiaDiscMin || disc_size > kWiaDiscMax)
    return fault("{} disc struct of {} bytes", kind, disc_size);
  KOVO_TRY(std::vector<std::uint8_t> disc, source->read_vector(kWiaHead, disc_size));
  if (detail::sha1(disc) != *reinterpret_cast<const std::array<std::uint8_t, 20>*>(head.data() + 0x10)) {
    return fault("{} disc struct fails its hash", kind);
  }
  const std::uint64_t iso_size = load_u64_be(head.data() + 0x24);

  const std::uint8_t* d = disc.data();
  const std::uint32_t disc_type = bytes::load_u32_be(d);
  if (disc_type == 2) return fault("Wii discs are not supported");
  if (disc_type != 1) return fault("{} disc type {} unknown", kind, disc_type);
  // Besides refusing oversized discs, this keeps the sums of iso_size and chunk below from
  // wrapping.
  if (iso_size > kMaxDiscSize)
    return fault("{} disc of {:#x} bytes is larger than a GameCube disc", kind, iso_size);

  const std::uint32_t method = bytes::load_u32_be(d + 0x04);
  // Purge (1) is accepted in WIA alone and zstd (5) in RVZ alone; the others are open to both.
  const bool allowed = rvz ? (method == 0 || (method >= 2 && method <= 5)) : method <= 4;
  if (!allowed) return fault("{} compression method {} unknown", kind, method);
  const std::uint8_t properties_length = d[0xD4];
  if (properties_length > 7) return fault("{} compressor properties of {} bytes", kind, properties_length);
  KOVO_TRY(detail::Decompressor decompressor,
           detail::Decompressor::make(static_cast<detail::Method>(method),
                                      std::span(d + 0xD5, properties_length)));

  const std::uint64_t chunk = bytes::load_u32_be(d + 0x0C);
  // Also true for zero, which is why chunk_ok tests that separately.
  const bool power_of_two = (chunk & (chunk - 1)) == 0;
  // Both kinds take multiples of 2 MiB up to 32 MiB; RVZ also takes powers of two from 32 KiB to 2
  // MiB. So 128 KiB passes for RVZ but not for WIA, and 3 MiB fails for both.
  const bool chunk_ok = chunk != 0 && chunk <= kWiaMaxChunk &&
                        (chunk % kWiaChunkStep == 0 ||
                         (rvz && power_of_two && chunk >= kWiaMinChunk && chunk <= kWiaChunkStep));
  if (!chunk_ok) return fault("{} chunk size {:#x} not allowed", kind, chunk);

  // The source moves into the image here, so later reads go through image->source_; the local
  // pointer is empty from now on.
  std::unique_ptr<Wia> image(new Wia(std::move(source), rvz, std::move(decompressor)));
  image->size_ = iso_size;
  image->chunk_ = chunk;
  std::copy(d + 0x10, d + 0x10 + kDhead, image->dhead_.begin());
  // detect returns a WIA or RVZ image without looking at the disc again, so the magic has to be
  // checked here, on the copied disc head.
  if (auto r = check_disc_magic(image->dhead_); !r) return tl::unexpected(r.error());

  const std::uint32_t partitions = bytes::load_u32_be(d + 0x90);
  if (partitions != 0) return fault("{} image with {} partitions is not a GameCube image", kind, partitions);

  // The two tables: counts capped first, their stored bytes checked against the file, then each
  // decompressed into exactly its records' size.
  const std::uint32_t raw_count = bytes::load_u32_be(d + 0xB4);
  const std::uint32_t group_count = bytes::load_u32_be(d + 0xC4);
  // Each stretch can end in one partly filled group, hence the extra raw_count. A 5 MiB disc in 2
  // MiB chunks with two stretches may have 3 + 2 = 5 groups. The 64-bit sum is harmless even
  // before raw_count is checked.
  const std::uint64_t group_cap = (iso_size + chunk - 1) / chunk + raw_count;
  if (raw_count > kWiaMaxRawData) return fault("{} raw-data count {} too large", kind, raw_count);
  if (group_count > group_cap)
    return fault("{} group count {} too large for {:#x} bytes", kind, group_count, iso_size);
  // Both tables are packed with the same method as the groups, so the image's own decompressor
  // reads them. Their unpacked length comes from the counts, and a table that yields fewer bytes
  // is an error.
  const auto table = [&](std::uint64_t offset, std::uint32_t stored,
                         std::size_t length) -> Result<std::vector<std::uint8_t>> {
    KOVO_TRY(std::vector<std::uint8_t> packed, image->source_->read_vector(offset, stored));
    std::vector<std::uint8_t> out(length);
    if (auto r = image->decompressor_.unpack(packed, out); !r)
      return fault("{} table: {}", kind, r.error().message());
    return out;
  };
  KOVO_TRY(std::vector<std::uint8_t> raw,
           table(load_u64_be(d + 0xB8), bytes::load_u32_be(d + 0xC0), std::size_t{raw_count} * 24));
  const std::size_t group_record = rvz ? 12 : 8;
  KOVO_TRY(std::vector<std::uint8_t> groups, table(load_u64_be(d + 0xC8), bytes::load_u32_be(d + 0xD0),
                                                   std::size_t{group_count} * group_record));

  for (std::size_t i = 0; i < group_count; ++i) {
    const std::uint8_t* g = groups.data() + i * group_record;
    Group group;
    // The field counts units of 4 bytes, which lets 32 bits reach 16 GiB: 0x8000 means file offset
    // 0x20000.
    group.offset = std::uint64_t{bytes::load_u32_be(g)} * 4;
    const std::uint32_t size = bytes::load_u32_be(g + 4);
    // RVZ uses the top bit as the compressed flag: 0x80012345 is 0x12345 compressed bytes. WIA has
    // no such flag, so its groups always go through the decompressor, which for method 0 simply
    // copies.
    group.stored = rvz ? size & 0x7FFFFFFFu : size;
    group.compressed = rvz ? (size & 0x80000000u) != 0 : true;
    group.packed = rvz ? bytes::load_u32_be(g + 8) : 0;
    image->groups_.push_back(group);
  }
  for (std::size_t i = 0; i < raw_count; ++i) {
    const std::uint8_t* r = raw.data() + i * 24;
    const std::uint64_t offset = load_u64_be(r);
    const std::uint64_t size = load_u64_be(r + 8);
    const std::uint32_t first = bytes::load_u32_be(r + 16);
    const std::uint32_t count = bytes::load_u32_be(r + 20);
    // An empty stretch covers nothing and is dropped before its other fields are judged.
    if (size == 0) continue;
    // Stretches start on 32 KiB: the first one says 0x80, past the disc struct's copy of the
    // disc's first bytes, but its groups hold the disc from 0.
    const std::uint64_t start = offset - offset % kRawDataAlign;
    if (!fits(offset, size, iso_size))
      return fault("{} raw data {:#x}+{:#x} past the disc", kind, offset, size);
    const std::uint64_t end = offset + size;
    // The count must be what the length implies: 0x80+0x4FFF80 covers 0 to 0x500000 and needs 3
    // groups of 0x200000. Testing first before the subtraction keeps it from wrapping. Together
    // these checks let read_inside index groups_ without a test.
    if ((end - start + chunk - 1) / chunk != count || first > group_count || count > group_count - first) {
      return fault("{} raw data {:#x}+{:#x} does not match its {} groups from {}", kind, offset, size, count,
                   first);
    }
    image->raw_.push_back(RawData{start, end, first});
  }
  // The lookup in read_inside is a binary search and needs this order. Each stretch carries its
  // own first_group, so sorting does not disturb the group numbers.
  std::stable_sort(image->raw_.begin(), image->raw_.end(),
                   [](const RawData& a, const RawData& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < image->raw_.size(); ++i) {
    // Touching stretches are fine. The comparison uses the rounded start, so a stretch beginning
    // in the same 32 KiB block where the previous one ends also counts as overlapping.
    if (image->raw_[i].start < image->raw_[i - 1].end) return fault("{} raw data stretches overlap", kind);
  }
  return std::unique_ptr<Image::Impl>(std::move(image));
}

Result<void> Wia::read_inside(std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = offset + done;
    // The first 0x80 bytes are served from the disc struct's copy, so reading the disc head needs
    // no group to be decoded.
    if (at < kDhead) {
      const std::size_t n = std::min<std::size_t>(out.size() - done, static_cast<std::size_t>(kDhead - at));
      std::memcpy(out.data() + done, dhead_.data() + at, n);
      done += n;
      continue;
    }
    // Finds the first stretch that starts after at; the one before it is the only one that can
    // contain at, since stretches are disjoint. A position in a gap is an error, not zeros.
    auto stretch = std::upper_bound(raw_.begin(), raw_.end(), at,
                                    [](std::uint64_t x, const RawData& r) { return x < r.start; });
    if (stretch == raw_.begin() || at >= std::prev(stretch)->end)
      return fault("{} image holds no data at {:#x}", name(), at);
    const RawData& r = *std::prev(stretch);
    // Groups are counted from the start of their stretch, not of the disc. With r.start 0x8000 and
    // chunks of 0x200000, position 0x308000 lies in group 1, which starts at 0x208000, at 0x100000
    // within it.
    const std::uint64_t index = (at - r.start) / chunk_;
    const std::uint64_t start = r.start + index * chunk_;
    // The last group of a stretch stops at the stretch's end and may be shorter than a chunk.
    const std::size_t length = static_cast<std::size_t>(std::min(chunk_, r.end - start));
    const std::size_t within = static_cast<std::size_t>(at - start);
    const std::size_t n = std::min(out.size() - done, length - within);
    const GroupKey key{r.first_group + index, start, length};
    if (groups_[static_cast<std::size_t>(key.record)].stored == 0) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), n, 0);  // a group of zeros
    } else {
      // The pointer belongs to the cache and is used up before the next pass, whose call to group
      // may invalidate it.
      KOVO_TRY(const std::vector<std::uint8_t>* bytes, group(key));
      if (bytes->size() != length || within + n > bytes->size()) {
        return fault("{} group {} holds {:#x} bytes, not {:#x}", name(), key.record, bytes->size(), length);
      }
      std::memcpy(out.data() + done, bytes->data() + within, n);
    }
    done += n;
  }
  return {};
}

// Returns the decoded group from the cache or decodes it: stored bytes, then decompression if
// flagged, then the unpacking of runs if packed is not 0. Size limits come before the first read.
// The pointer is valid until another group is decoded.
Result<const std::vector<std::uint8_t>*> Wia::group(const GroupKey& key) {
  if (const auto* hit = cache_.find(key)) return hit;
  const Group& g = groups_[static_cast<std::size_t>(key.record)];
  const std::size_t length = key.length;
  if (g.stored > stored_limit() || g.packed > stored_limit()) {
    return fault("{} group {} stores {:#x} bytes for {:#x}", name(), key.record, std::max(g.stored, g.packed),
                 length);
  }
  // What decoding holds at once: the stored bytes, the packed runs between decompression and
  // unpacking, and the output.
  const std::uint64_t inner = g.packed != 0 && g.compressed ? g.packed : 0;
  const std::uint64_t need = std::uint64_t{g.stored} + inner + length;
  if (need > decode_limit_) {
    return fault("{} group {} needs {:#x} bytes to decode, too many for an image file of {:#x} bytes", name(),
                 key.record, need, source_->size());
  }
  KOVO_TRY(std::vector<std::uint8_t> stored, source_->read_vector(g.offset, g.stored));
  std::vector<std::uint8_t> out;
  if (g.packed == 0) {
    if (g.compressed) {
      out.resize(length);
      if (auto r = decompressor_.unpack(stored, out); !r)
        return fault("{} group {}: {}", name(), key.record, r.error().message());
    } else {
      // Uncompressed bytes become the output as they are, so their number has to match exactly.
      if (stored.size() != length)
        return fault("{} group {} stores {:#x} bytes for {:#x}", name(), key.record, stored.size(), length);
      out = std::move(stored);
    }
  } else {
    std::vector<std::uint8_t> unpacked;
    if (g.compressed) {
      // The decompressor needs an exact output size, and for packed groups that is the length of
      // the runs, not of the group.
      unpacked.resize(g.packed);
      if (auto r = decompressor_.unpack(stored, unpacked); !r)
        return fault("{} group {}: {}", name(), key.record, r.error().message());
      stored = {};
    } else {
      if (stored.size() != g.packed)
        return fault("{} group {} stores {:#x} bytes for {:#x}", name(), key.record, stored.size(), g.packed);
      unpacked = std::move(stored);
    }
    out.resize(length);
    if (auto r = unpack_rvz(unpacked, out, key.start); !r)
      return fault("{} group {}: {}", name(), key.record, r.error().message());
  }
  // Reached only after complete success, so a failed group is never cached and the next read tries
  // it again.
  return cache_.add(key, std::move(out));
}

// Packed RVZ data: runs of a u32 size, top bit clear for that many stored bytes, set for a
// 68-byte seed whose padding fills them.
Result<void> Wia::unpack_rvz(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out,
                             std::uint64_t start) const {
  std::size_t at = 0, filled = 0;
  // Each padding run sets up a generator and regenerates up to 32 KiB it throws away; real groups
  // need less than one such block per 32 KiB they hold. The work is counted before it is done.
  std::uint64_t overhead = 0;
  // With 32 KiB blocks, a 2 MiB group may spend 2 * (0x200000 + 0x8000) = 0x410000 bytes of extra
  // work.
  const std::uint64_t overhead_limit = 2 * (out.size() + kJunkAlign);
  while (at < packed.size()) {
    if (packed.size() - at < 4) return fault("packed run header cut short at {:#x}", at);
    const std::uint32_t word = bytes::load_u32_be(packed.data() + at);
    at += 4;
    const std::size_t size = word & 0x7FFFFFFFu;
    // Keeps filled <= out.size() for both kinds of run, so neither the copy nor the generator can
    // write past the group.
    if (size > out.size() - filled) return fault("packed runs overrun the group's {:#x} bytes", out.size());
    if (word & 0x80000000u) {
      // A packer writes no empty padding run; each would cost a generator for nothing.
      if (size == 0) return fault("empty padding run at {:#x}", at - 4);
      if (packed.size() - at < kJunkSeedWords * 4) return fault("padding seed cut short at {:#x}", at);
      // Padding is generated from block borders on the disc, so a run that begins inside a block
      // must discard what comes before it. In 32 KiB blocks, start 0x200000 with 0x9000 bytes
      // filled gives a skip of 0x1000, and 2084 + 4096 = 6180 is added to the overhead.
      const std::uint64_t skip = (start + filled) % kJunkAlign;
      overhead += kJunkSetup + skip;
      if (overhead > overhead_limit) return fault("packed runs regenerate too much padding");
      std::array<std::uint32_t, kJunkSeedWords> seed{};
      for (std::size_t k = 0; k < kJunkSeedWords; ++k)
        seed[k] = bytes::load_u32_be(packed.data() + at + 4 * k);
      at += kJunkSeedWords * 4;
      Junk junk(seed);
      // The skip must come before the fill, because the generator produces its bytes in sequence.
      junk.skip(skip);
      junk.fill(out.subspan(filled, size));
    } else {
      if (packed.size() - at < size) return fault("packed run of {:#x} bytes cut short", size);
      // A stored run of size 0 is allowed: it uses up its 4 header bytes, so the loop still
      // advances.
      if (size != 0) std::memcpy(out.data() + filled, packed.data() + at, size);
      at += size;
    }
    filled += size;
  }
  if (filled != out.size())
    return fault("packed runs fill {:#x} of the group's {:#x} bytes", filled, out.size());
  return {};
}

// Chooses the container from the file's first bytes and takes ownership of the source. Containers
// are tried before the bare disc, whose magic lies further in, at 0x1C.
Result<std::unique_ptr<Image::Impl>> detect(std::unique_ptr<Source> source) {
  std::array<std::uint8_t, 0x20> head{};
  // Files shorter than 0x20 bytes are read as far as they go; n then keeps the unread zeros from
  // being taken for data.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(source->size(), head.size()));
  if (auto r = source->read(0, std::span(head).first(n)); !r) return tl::unexpected(r.error());
  std::unique_ptr<Image::Impl> image;
  if (n >= 4 && std::memcmp(head.data(), "CISO", 4) == 0) {
    // CISO is the one branch that continues to the check at the end, since its header says nothing
    // about the disc it holds.
    KOVO_TRY(image, Ciso::open(std::move(source)));
  } else if (n >= 4 &&
             (std::memcmp(head.data(), "WIA\x01", 4) == 0 || std::memcmp(head.data(), "RVZ\x01", 4) == 0)) {
    return Wia::open(std::move(source), head[0] == 'R');
  } else if (n >= 4 && bytes::load_u32_le(head.data()) == kGczMagic) {
    return fault("GCZ images are not supported");
  } else {
    if (auto r = check_disc_magic(std::span(head).first(n)); !r) return tl::unexpected(r.error());
    return std::unique_ptr<Image::Impl>(new Plain(std::move(source)));
  }
  // A container around some other disc.
  std::array<std::uint8_t, 0x20> disc{};
  if (image->size() < disc.size()) return fault("not a GameCube disc image");
  // Goes through the block map, so a CISO whose first block is absent reads as zeros here and is
  // refused.
  if (auto r = image->read_inside(0, disc); !r) return tl::unexpected(r.error());
  if (auto r = check_disc_magic(disc); !r) return tl::unexpected(r.error());
  return image;
}

}  // namespace

Image::Image(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted in this file because destroying the unique_ptr needs the complete Impl. A moved-from
// Image has no Impl, and its other methods must not be called.
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;
Image::~Image() = default;

Result<Image> Image::open(const std::filesystem::path& path) {
  auto file = image_file::ImageFile::open(path);
  if (!file) return fault("cannot open {}: {}", path.string(), std::generic_category().message(file.error()));
  const auto status = file->status();
  // Asked of the opened file rather than the path, so the answer and the size belong to the file
  // that will be read.
  if (!status || !status->regular) return fault("{} is not a regular file", path.string());
  // Copied out first, since the file itself is moved into the source on the next line.
  const std::uint64_t size = status->size;
  KOVO_TRY(std::unique_ptr<Impl> impl, detect(std::make_unique<FileSource>(std::move(*file), size)));
  return Image(std::move(impl));
}

Result<Image> Image::from_bytes(std::vector<std::uint8_t> bytes) {
  KOVO_TRY(std::unique_ptr<Impl> impl, detect(std::make_unique<MemorySource>(std::move(bytes))));
  return Image(std::move(impl));
}

Format Image::format() const { return impl_->format(); }
std::uint64_t Image::size() const { return impl_->size(); }
std::uint64_t Image::file_size() const { return impl_->file_size(); }
// Derived from the file's size and not the disc's, so a tiny file that declares a large disc does
// not gain a large budget.
std::uint64_t Image::budget() const { return budget_of(impl_->file_size()); }

// The gate for disc reads: the containers' read_inside relies on this range check. When a read
// fails midway, out may already hold the pieces copied before the failure.
Result<void> Image::read(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (!fits(offset, out.size(), impl_->size())) {
    return fault("read of {} bytes at {:#x} past the end of the disc ({:#x})", out.size(), offset,
                 impl_->size());
  }
  // An empty read within the disc succeeds without touching the container.
  if (out.empty()) return {};
  return impl_->read_inside(offset, out);
}

}  // namespace kovo_assets::gcn
