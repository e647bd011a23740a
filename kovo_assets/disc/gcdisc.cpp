/*
 * Opens a GameCube disc image and presents its files by lower-cased path. GcDisc::open walks the
 * file table once, rebuilding full paths from the nested folders into a list and an index. stat()
 * answers from that index, and read(), read_range() and big_index() resolve their paths through
 * it, with read_range() applying the limits on how much is read.
 */
#include "kovo_assets/disc/gcdisc.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "kovo_assets/io/bytes.hpp"

namespace kovo_assets::gcdisc {

namespace {

constexpr std::size_t kTitle = 32;
constexpr std::size_t kTitleLength = 64;
constexpr std::size_t kPathsPerTableByte = 16;
// The paths are kept twice (the list and the index): together at most this share of the image's
// budget.
constexpr std::uint64_t kPathsShare = 16;
// A compressed image may declare a file of a whole disc of zeros; an archive's index is never
// near this long, so no header length makes one read allocate more.
constexpr std::uint64_t kMaxBigIndex = 16u << 20;

error::Error table_error(const gcn::Error& e) {
  return error::Error::format("GameCube file table: {}", e.message());
}

// The title must end in a NUL within its 64 bytes and be valid UTF-8; one that fills the whole
// field comes back as "[invalid]" too.
std::string title_of(const std::array<std::uint8_t, gcn::kHeaderSize>& header) {
  const auto begin = header.begin() + kTitle;
  const auto end = begin + kTitleLength;
  const auto nul = std::find(begin, end, 0);
  const std::string raw(begin, nul);
  if (nul == end || !kovo_base::utf8_valid(raw)) return "[invalid]";
  return std::string(kovo_base::trim(raw));
}

}  // namespace

error::Error reader_error(gcn::Error e) { return error::Error::format("GameCube disc: {}", e.message()); }

Result<GcDisc> GcDisc::open(const std::filesystem::path& path) {
  auto image = gcn::Image::open(path);
  if (!image) return fail(reader_error(std::move(image).error()));
  return open(std::move(*image));
}

Result<GcDisc> GcDisc::open(gcn::Image image) {
  auto disc = gcn::Disc::open(std::move(image));
  if (!disc) return fail(reader_error(std::move(disc).error()));
  GcDisc out(std::move(*disc));
  const auto& header = out.disc_.header();
  out.game_id_ = kovo_base::utf8_lossy(std::string_view(reinterpret_cast<const char*>(header.data()), 6));
  out.title_ = title_of(header);

  auto table_bytes = out.disc_.fst_bytes();
  if (!table_bytes) return fail(reader_error(std::move(table_bytes).error()));
  auto fst = gcn::Fst::parse(std::move(*table_bytes));
  if (!fst) return fail(table_error(fst.error()));

  // A folder whose contents are still being walked; `end` is the index of the first node after
  // them.
  struct Folder {
    std::uint32_t end;
    std::string path;
  };
  std::vector<Folder> open_folders;
  // The smaller limit holds: an fst size of 1000 allows 16000 bytes of paths, unless a sixteenth
  // of the image's budget is less.
  const std::uint64_t path_limit =
      std::min(kPathsPerTableByte * std::uint64_t{fst->size()}, out.disc_.image().budget() / kPathsShare);
  std::uint64_t path_bytes = 0;
  // Node 0 is the root folder and adds nothing to a path. A folder at node 1 with end 4 holds
  // nodes 2 and 3 and is popped when n reaches 4, along with any nested folder ending there.
  for (std::size_t n = 1; n < fst->count(); ++n) {
    while (!open_folders.empty() && open_folders.back().end <= n) open_folders.pop_back();
    const gcn::Node node = fst->node(n);
    auto name = fst->name(node);
    if (!name) return fail(table_error(name.error()));
    // Counted before it is built: a deep folder's paths are long, and building each would cost
    // the square of the table.
    const std::string_view parent = open_folders.empty() ? std::string_view() : open_folders.back().path;
    // The extra 1 is the slash: "a.big" in "/data" counts 5 + 1 + 5 = 11. Folders count as well as
    // files.
    path_bytes += parent.size() + 1 + name->size();
    if (path_bytes > path_limit) return fail(error::Error::format("GameCube file table: paths too long"));
    std::string path;
    path.reserve(parent.size() + 1 + name->size());
    path += parent;
    path += '/';
    path += kovo_base::ascii_lower(*name);
    if (node.kind == gcn::Node::Folder) {
      open_folders.push_back(Folder{node.length, std::move(path)});
    } else if (node.kind == gcn::Node::File) {
      // Must come before the push, which moves the path away. When two files have the same
      // lower-cased path, the index keeps the later one while the list holds both.
      out.index_.insert_or_assign(path, Stat{node.length, gcn::FileNode{node.offset, node.length}});
      out.files_.push_back(std::move(path));
    }
  }
  return out;
}

std::optional<Stat> GcDisc::stat(std::string_view path) const {
  // Lower-cased just as open() did for the keys, so ASCII case in the request does not matter.
  const auto found = index_.find(kovo_base::ascii_lower(path));
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

Result<std::vector<std::uint8_t>> GcDisc::read(std::string_view path) {
  const auto s = stat(path);
  if (!s) return fail(error::Error::not_found(std::string(path)));
  return read_range(path, 0, s->size);
}

Result<std::vector<std::uint8_t>> GcDisc::read_range(std::string_view path, std::uint64_t offset,
                                                     std::uint64_t length) {
  const auto s = stat(path);
  if (!s) return fail(error::Error::not_found(std::string(path)));
  // Written without offset + length, which could wrap. For a size of 100 and an offset of 90, a
  // length of 20 fails against the remaining 10; testing the offset first keeps that subtraction
  // from going below zero.
  if (offset > s->size || length > s->size - offset)
    return fail(error::Error::format("read past the end of {}", path));
  if (length > disc_.read_limit()) {
    return fail(error::Error::format("{}: read of {:#x} bytes too large for an image file of {:#x} bytes",
                                     path, length, disc_.image().file_size()));
  }
  auto bytes = disc_.read_file(s->node, offset, length);
  if (!bytes) return fail(error::Error::io(bytes.error().message()));
  return std::move(*bytes);
}

Result<std::vector<std::uint8_t>> GcDisc::main_dol() {
  auto dol = disc_.dol();
  if (!dol) return fail(reader_error(std::move(dol).error()));
  return std::move(*dol);
}

Result<std::vector<big::BigEntry>> GcDisc::big_index(std::string_view path) {
  const auto s = stat(path);
  if (!s) return fail(error::Error::not_found(std::string(path)));
  KOVO_TRY(std::vector<std::uint8_t> head, read_range(path, 0, std::min<std::uint64_t>(s->size, 16)));
  // The load below reads bytes 12 to 15 without a check of its own, so all 16 must be present.
  if (head.size() < 16)
    return fail(error::Error::format("read of {} bytes at {:#x} past end ({:#x})", 4, 0xc, head.size()));
  const std::uint32_t header_length = bytes::load_u32_be(head.data() + 12);
  KOVO_TRY(std::vector<std::uint8_t> index,
           read_range(path, 0, std::min<std::uint64_t>({s->size, header_length, kMaxBigIndex})));
  return big::table(index, s->size);
}

// Of entries whose names differ only in ASCII case, the last wins here, whereas Big::get() returns
// the first. The stored entry keeps its name as spelled in the archive.
std::map<std::string, big::BigEntry> big_name_map(const std::vector<big::BigEntry>& entries) {
  std::map<std::string, big::BigEntry> out;
  for (const big::BigEntry& e : entries) out.insert_or_assign(kovo_base::ascii_lower(e.name), e);
  return out;
}

}  // namespace kovo_assets::gcdisc
