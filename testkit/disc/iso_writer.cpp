/*
 * Collects folders, files and raw records in a tree and turns the tree into the bytes of a disc
 * image. The add calls split a path into components and walk or extend the tree, and build() reads
 * it without changing it. Directory records must hold the sectors of data that lies further on, so
 * build() runs directory() and path_table() twice: first to measure sizes while extents are still
 * missing, then to write the bytes once Layout is complete. The two passes agree because a
 * record's length depends on its name and not on the numbers in it.
 */
#include "testkit/disc/iso_writer.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "testkit/bytes/writer.hpp"

namespace kovo_testkit {

namespace {

constexpr std::size_t kSector = 2048;

// Splits at slashes and drops empty parts: "//FE//A.BIN" gives "FE" and "A.BIN", while "" and "/"
// give nothing, which callers read as the root. The views point into `path`, so they must not
// outlive it.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    // find() returns npos for the last component. Clamping it to the size keeps the `j + 1` below
    // from wrapping to 0, which would restart the loop.
    const std::size_t j = std::min(path.find('/', i), path.size());
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Rebuilds a path with one leading slash and single separators, so "FE/A.BIN" and "/FE//A.BIN"
// both become the key "/FE/A.BIN" in the image's maps.
std::string join(const std::vector<std::string_view>& parts, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.append("/").append(parts[i]);
  return out.empty() ? "/" : out;
}

// Rounds up: 0 bytes take 0 sectors, 1 and 2048 take 1, 2049 take 2.
std::uint32_t sectors_for(std::size_t bytes) {
  return static_cast<std::uint32_t>((bytes + kSector - 1) / kSector);
}

void put_u32_le(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_u32_be(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + 3 - i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// The tree behind the builder. File data sits in one flat list, so its index also gives the order
// of the data on the disc, while subfolders and raw records belong to their folder.
struct IsoBuilder::State {
  struct File {
    std::string name;
    std::string path;
    std::vector<std::uint8_t> data;
  };
  struct Folder {
    enum class Kind { File, Folder, Raw };
    struct Child {
      Kind kind;
      std::size_t index;  // into State::files, Folder::folders or Folder::raws
    };
    std::string name;
    std::string path;
    Folder* parent = nullptr;
    // One entry per record in the order added, across all three kinds; directory() writes the
    // records in this order.
    std::vector<Child> children;
    // Held by pointer so that a Folder keeps its address when the vector grows; `parent` and the
    // keys of Layout::dirs rely on that.
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<std::vector<std::uint8_t>> raws;
  };

  // The null parent marks the root; directory() and path_table() test for it.
  Folder root{"", "/", nullptr, {}, {}, {}};
  std::vector<File> files;
  std::string volume_id = "KOVO";

  // The folder named by the first `n` components, made as needed.
  Folder& folder(const std::vector<std::string_view>& parts, std::size_t n) {
    Folder* f = &root;
    for (std::size_t i = 0; i < n; ++i) {
      // A folder made during this call has no children, so this check can throw only before
      // anything has been added, and a failed call leaves the tree as it was.
      for (const auto& c : f->children) {
        if (c.kind == Folder::Kind::File && files[c.index].name == parts[i]) {
          throw std::invalid_argument("iso builder: " + files[c.index].path + " is a file, not a folder");
        }
      }
      auto it = std::find_if(f->folders.begin(), f->folders.end(),
                             [&](const auto& sub) { return sub->name == parts[i]; });
      if (it == f->folders.end()) {
        auto sub = std::make_unique<Folder>();
        sub->name = std::string(parts[i]);
        sub->path = join(parts, i + 1);
        sub->parent = f;
        // The index is taken before the push below, so it is the slot the new folder is about to
        // fill.
        f->children.push_back({Folder::Kind::Folder, f->folders.size()});
        f->folders.push_back(std::move(sub));
        // push_back may have moved the vector's storage, so the iterator has to be taken again.
        it = f->folders.end() - 1;
      }
      f = it->get();
    }
    return *f;
  }
};

// State lives on the heap, so moving a builder leaves the root at the same address and the
// `parent` pointers of its subfolders stay valid.
IsoBuilder::IsoBuilder() : s_(std::make_unique<State>()) {}
IsoBuilder::~IsoBuilder() = default;
IsoBuilder::IsoBuilder(IsoBuilder&&) noexcept = default;
IsoBuilder& IsoBuilder::operator=(IsoBuilder&&) noexcept = default;

IsoBuilder& IsoBuilder::add_file(std::string_view path, std::vector<std::uint8_t> data) {
  const auto parts = components(path);
  if (parts.empty()) throw std::invalid_argument("iso builder: a file needs a name");
  // Resolves everything but the last component, so the parent exists before the file's index and
  // data are stored.
  auto& parent = s_->folder(parts, parts.size() - 1);
  parent.children.push_back({State::Folder::Kind::File, s_->files.size()});
  s_->files.push_back({std::string(parts.back()), join(parts, parts.size()), std::move(data)});
  return *this;
}

IsoBuilder& IsoBuilder::add_file(std::string_view path, std::string_view text) {
  return add_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Naming an existing folder, or "/", adds no record.
IsoBuilder& IsoBuilder::add_folder(std::string_view path) {
  const auto parts = components(path);
  s_->folder(parts, parts.size());
  return *this;
}

IsoBuilder& IsoBuilder::add_raw_record(std::string_view folder, std::vector<std::uint8_t> record) {
  const auto parts = components(folder);
  auto& f = s_->folder(parts, parts.size());
  f.children.push_back({State::Folder::Kind::Raw, f.raws.size()});
  f.raws.push_back(std::move(record));
  return *this;
}

IsoBuilder& IsoBuilder::volume_id(std::string_view id) {
  s_->volume_id = std::string(id);
  return *this;
}

std::vector<std::uint8_t> IsoBuilder::record(std::string_view name, std::uint32_t sector, std::uint32_t size,
                                             bool directory) {
  Writer w;
  // The pad byte keeps the record length even: a 1-byte name gives 34, a 2-byte name 33 + 2 + 1 =
  // 36.
  const std::size_t len = 33 + name.size() + (name.size() % 2 == 0 ? 1 : 0);
  // Puts the sector at byte 2 and the size at byte 10, both in little- and then big-endian order;
  // set_extent() patches these same positions.
  w.u8(static_cast<std::uint8_t>(len)).u8(0).u32_both(sector).u32_both(size);
  w.u8(100).u8(1).u8(1).u8(0).u8(0).u8(0).u8(0);  // recorded 2000-01-01 00:00:00 UTC
  w.u8(directory ? 2 : 0).u8(0).u8(0).u16_both(1).u8(static_cast<std::uint8_t>(name.size())).text(name);
  w.pad_to(len);
  return std::move(w.bytes());
}

namespace {

using State = IsoBuilder::State;
using Folder = State::Folder;

// Where everything lies. It is still incomplete while build() measures, so readers fall back to
// zero extents; `files` runs parallel to State::files.
struct Layout {
  std::vector<const Folder*> folders;  // breadth-first
  std::map<const Folder*, IsoExtent> dirs;
  std::vector<IsoExtent> files;
};

// A folder's directory data, padded to whole sectors; `offsets` gets each child's record offset.
std::vector<std::uint8_t> directory(const State& s, const Folder& f, const Layout& layout,
                                    std::vector<std::size_t>* offsets) {
  std::vector<std::uint8_t> out;
  auto place = [&](const std::vector<std::uint8_t>& rec) {
    const std::size_t used = out.size() % kSector;
    // Fills the rest of the sector with zeros when the record would cross its end: with 2000 bytes
    // used, a 60-byte record is preceded by 48 zeros. At a sector boundary nothing is added, as
    // that would leave an empty sector.
    if (used != 0 && used + rec.size() > kSector) out.resize(out.size() + kSector - used);
    const std::size_t at = out.size();
    out.insert(out.end(), rec.begin(), rec.end());
    return at;
  };
  auto dir_of = [&](const Folder* d) {
    auto it = layout.dirs.find(d);
    return it == layout.dirs.end() ? IsoExtent{} : it->second;
  };
  const IsoExtent self = dir_of(&f);
  // The root has no parent, so its parent record points back to itself.
  const IsoExtent parent = dir_of(f.parent ? f.parent : &f);
  // The explicit length 1 is needed: from the bare literal, string_view would stop at the zero
  // byte and give an empty name.
  place(IsoBuilder::record(std::string_view("\0", 1), self.sector, self.size, true));
  place(IsoBuilder::record(std::string_view("\1", 1), parent.sector, parent.size, true));
  for (const auto& c : f.children) {
    std::size_t at = 0;
    switch (c.kind) {
      case Folder::Kind::File: {
        const IsoExtent e = c.index < layout.files.size() ? layout.files[c.index] : IsoExtent{};
        at = place(IsoBuilder::record(s.files[c.index].name, e.sector, e.size, false));
        break;
      }
      case Folder::Kind::Folder: {
        const Folder& sub = *f.folders[c.index];
        const IsoExtent e = dir_of(&sub);
        at = place(IsoBuilder::record(sub.name, e.sector, e.size, true));
        break;
      }
      case Folder::Kind::Raw:
        at = place(f.raws[c.index]);
        break;
    }
    // Matches f.children index for index; the self and parent records above are left out.
    if (offsets) offsets->push_back(at);
  }
  out.resize(std::max<std::size_t>(sectors_for(out.size()), 1) * kSector);
  return out;
}

std::vector<std::uint8_t> path_table(const Layout& layout, bool big_endian) {
  std::map<const Folder*, std::uint16_t> number;
  Writer w;
  for (const Folder* f : layout.folders) {
    // The size is read before operator[] inserts the entry (the right side of an assignment is
    // evaluated first), so the root gets number 1.
    number[f] = static_cast<std::uint16_t>(number.size() + 1);
    const std::string name = f->parent ? f->name : std::string(1, '\0');
    // Breadth-first order has numbered the parent already; in another order at() would throw.
    const std::uint16_t parent = f->parent ? number.at(f->parent) : 1;
    const std::uint32_t sector = layout.dirs.count(f) ? layout.dirs.at(f).sector : 0;
    w.u8(static_cast<std::uint8_t>(name.size())).u8(0);
    if (big_endian) {
      w.u32_be(sector).u16_be(parent);
    } else {
      w.u32_le(sector).u16_le(parent);
    }
    w.text(name);
    if (name.size() % 2) w.u8(0);
  }
  return std::move(w.bytes());
}

}  // namespace

IsoImage IsoBuilder::build() const {
  const State& s = *s_;
  Layout layout;
  layout.folders.push_back(&s.root);
  // Indexes instead of iterating because the loop appends to the vector it walks, which is what
  // makes the order breadth-first.
  for (std::size_t i = 0; i < layout.folders.size(); ++i) {
    for (const auto& sub : layout.folders[i]->folders) layout.folders.push_back(sub.get());
  }

  // Sizes do not depend on where things lie, so a first pass with empty extents fixes the layout.
  const std::size_t table_size = path_table(layout, false).size();
  // With a root-only tree the table is 10 bytes, so the two tables take sectors 18 and 19 and the
  // root directory starts at 20.
  std::uint32_t next = 18 + 2 * std::max<std::uint32_t>(sectors_for(table_size), 1);
  const std::uint32_t l_table = 18;
  const std::uint32_t m_table = 18 + std::max<std::uint32_t>(sectors_for(table_size), 1);
  for (const Folder* f : layout.folders) {
    const auto size = static_cast<std::uint32_t>(directory(s, *f, layout, nullptr).size());
    layout.dirs[f] = {next, size};
    next += size / kSector;
  }
  for (const auto& file : s.files) {
    // An empty file gets the next free sector with size 0 and `next` stays put, so the following
    // file shares that sector number.
    layout.files.push_back({next, static_cast<std::uint32_t>(file.data.size())});
    next += sectors_for(file.data.size());
  }

  IsoImage image;
  image.bytes.assign(std::size_t{next} * kSector, 0);
  auto& b = image.bytes;

  Writer pvd;
  pvd.u8(1).text("CD001").u8(1).u8(0).fixed("", 32).fixed(s.volume_id, 32).fill(8);
  // `next` is now one past the last sector used, which makes it the volume's size in sectors.
  pvd.u32_both(next).fill(32).u16_both(1).u16_both(1).u16_both(kSector);
  pvd.u32_both(static_cast<std::uint32_t>(table_size)).u32_le(l_table).u32_le(0).u32_be(m_table).u32_be(0);
  const IsoExtent root = layout.dirs.at(&s.root);
  pvd.raw(record(std::string_view("\0", 1), root.sector, root.size, true));
  pvd.fixed("", 128 * 4).fixed("", 37 * 3);
  // Two real timestamps, then two made of zero digits, which ISO 9660 reads as not specified.
  for (int i = 0; i < 4; ++i) pvd.text(i < 2 ? "2000010100000000" : "0000000000000000").u8(0);
  pvd.u8(1);
  pvd.pad_to(kSector);
  std::copy(pvd.bytes().begin(), pvd.bytes().end(), b.begin() + 16 * kSector);
  // The root record starts at byte 156 of the descriptor, so a change to the fields written before
  // it must keep that offset.
  image.records["/"] = 16 * kSector + 156;

  Writer term;
  term.u8(255).text("CD001").u8(1);
  std::copy(term.bytes().begin(), term.bytes().end(), b.begin() + 17 * kSector);

  const auto l = path_table(layout, false);
  const auto m = path_table(layout, true);
  std::copy(l.begin(), l.end(), b.begin() + std::size_t{l_table} * kSector);
  std::copy(m.begin(), m.end(), b.begin() + std::size_t{m_table} * kSector);

  for (const Folder* f : layout.folders) {
    const IsoExtent e = layout.dirs.at(f);
    std::vector<std::size_t> offsets;
    // Layout is complete now, so this pass writes the final extents; the data has the size
    // measured before and fits its place.
    const auto data = directory(s, *f, layout, &offsets);
    const std::size_t base = std::size_t{e.sector} * kSector;
    std::copy(data.begin(), data.end(), b.begin() + base);
    image.folders[f->path] = e;
    for (std::size_t i = 0; i < f->children.size(); ++i) {
      const auto& c = f->children[i];
      // When a path was added twice, the later record overwrites the earlier one in the map, as
      // the later extent does in `files` below.
      if (c.kind == Folder::Kind::File) image.records[s.files[c.index].path] = base + offsets[i];
      if (c.kind == Folder::Kind::Folder) image.records[f->folders[c.index]->path] = base + offsets[i];
    }
  }
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    const auto& data = s.files[i].data;
    std::copy(data.begin(), data.end(), b.begin() + std::size_t{layout.files[i].sector} * kSector);
    image.files[s.files[i].path] = layout.files[i];
  }
  return image;
}

// Patches the bytes alone: the `folders` and `files` maps keep the extents from build(). `record`
// is not checked and must have 18 bytes of `bytes` from its offset on.
void IsoImage::set_extent(std::size_t record, std::uint32_t sector, std::uint32_t size) {
  put_u32_le(bytes, record + 2, sector);
  put_u32_be(bytes, record + 6, sector);
  put_u32_le(bytes, record + 10, size);
  put_u32_be(bytes, record + 14, size);
}

void IsoImage::write(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state and makes write() do nothing, so this
  // one test covers both.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kovo_testkit
