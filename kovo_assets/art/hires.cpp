/*
 * Ties PNG files in a folder to disc pictures through a text table, and serves the replacements.
 * Opening parses the table, walks the folder into a map from key to path, and keeps the rows whose
 * key has a file: single pictures indexed by size and pixel hash, strips as ordered lists of keys.
 * A lookup turns a disc texture or an entry number into keys and passes each to load(), which
 * decodes on first demand and shares the result. Those maps stay fixed after opening, so they are
 * read without a lock; the decode cache changes later, under its mutex.
 */
#include "kovo_assets/art/hires.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <xxhash.h>

#include "base/text.hpp"

#include <fmt/format.h>
#include <spng.h>

namespace kovo_assets::hires {

namespace {

// The GameCube edition's pictures matched to this disc's. Only the rows below are built in so
// far; the pack works with whatever rows the table holds.
constexpr std::string_view kBuiltin =
    "# key\tuse\tps2 file\tentry\timage\tname\tsize\tps2 rgba xxh64\tgc file\tentry\timage\tscore\n"
    "128x256_10d1e6d6f99358c3_6\timage\t/fe/xafebg.bin\t78\t0\t0000\t128x256\td4d98eaf72992d0c\t/fe/"
    "xafebg.bin\t78\t0\t0.000\n"
    "128x256_7649f3499671adac_6\tstrip\t/fe/xafeload.bin\t3\t0\t-\t128x256\t0000000000000000\t/fe/"
    "xafeload.bin\t3\t0\t0.000\n"
    "128x256_5394b8fb66138d20_6\tstrip\t/fe/xafeload.bin\t3\t1\t-\t128x256\t0000000000000000\t/fe/"
    "xafeload.bin\t3\t1\t0.000\n"
    "64x256_c1c54a59cd0fd8ba_6\tstrip\t/fe/xafeload.bin\t3\t2\t-\t64x256\t0000000000000000\t/fe/"
    "xafeload.bin\t3\t2\t0.000\n"
    "128x128_64384e3f2466ddb2_fda93acbf19847b7_9\timage\t/fe/"
    "xaports.bin\t0\t0\t0000\t128x128\t09bd9878c9340642\t/fe/xaports.bin\t0\t0\t0.000\n"
    "256x128_20c7e1768cedcff7_14\timage\t/xf/xf000002\t3\t0\tjers\t256x128\t4cb9b662375356f1\t/xf/"
    "xf000002\t3\t0\t0.002\n"
    "512x256_145c9c677ee41135_6\timage\t/xldscrn.bin\t-\t0\t0000\t512x256\t0a5443675da546c8\t/"
    "xldscrn.bin\t-\t0\t0.000\n";

// Must equal the table's ps2 file field byte for byte, since picture() uses it as the first half
// of a StripKey.
constexpr std::string_view kLoadingScreens = "/fe/xafeload.bin";

// Keeps empty fields, so n separators give n + 1 views and an empty input gives one empty view.
// The views point into the caller's text, which has to outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

// Cuts at the first 'x': "128x256" becomes {128, 256}. Both halves have to parse, or there is no
// pair.
std::optional<std::pair<std::uint32_t, std::uint32_t>> size_pair(std::string_view s) {
  const std::size_t x = s.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto w = kovo_base::parse_unsigned<std::uint32_t>(s.substr(0, x));
  auto h = kovo_base::parse_unsigned<std::uint32_t>(s.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return std::pair{*w, *h};
}

// The outer optional tells whether the field is well formed, the inner one whether it names an
// entry: "-" gives a present but empty inner value, and a bad number gives nothing at all.
std::optional<std::optional<std::size_t>> entry_field(std::string_view s) {
  // The inner type is spelled out because a plain nullopt would empty the outer optional and make
  // "-" look malformed.
  if (s == "-") return std::optional<std::size_t>();
  auto v = kovo_base::parse_unsigned<std::size_t>(s);
  if (!v) return std::nullopt;
  return std::optional<std::size_t>(*v);
}

std::optional<double> decimal(std::string_view s) {
  // from_chars takes a minus sign but no plus, so a leading plus is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole field has to be consumed; "0.5x" stops at the 'x' and is refused.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. An empty line
// counts as blank, and so does a line of nothing but tabs.
bool is_blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= 9 && c <= 13); });
}

// One bad field discards the whole row; parse_table() turns that into an error with the line's
// number.
std::optional<Row> parse_row(std::string_view line) {
  const auto f = split(line, '\t');
  // Because split() keeps empty fields, this demands exactly eleven tabs.
  if (f.size() != 12) return std::nullopt;
  if (f[6].find('x') == std::string_view::npos) return std::nullopt;
  Row row;
  // Table keys lack the prefix that pack file names carry. Adding it lets one parser read both, so
  // equal keys compare equal whichever side they came from.
  auto key = Key::parse("tex1_" + std::string(f[0]));
  if (!key) return std::nullopt;
  row.key = *key;
  if (f[1] == "image") {
    row.use = Use::Image;
  } else if (f[1] == "strip") {
    row.use = Use::Strip;
  } else {
    return std::nullopt;
  }
  row.ps2_file = std::string(f[2]);
  auto entry = entry_field(f[3]);
  auto image = kovo_base::parse_unsigned<std::size_t>(f[4]);
  auto size = size_pair(f[6]);
  auto hash = kovo_base::parse_unsigned<std::uint64_t>(f[7], 16);
  auto gc_entry = entry_field(f[9]);
  auto gc_image = kovo_base::parse_unsigned<std::size_t>(f[10]);
  auto score = decimal(f[11]);
  // For the two entry fields this tests the outer optional only, so "-" passes and is stored below
  // as an empty entry.
  if (!entry || !image || !size || !hash || !gc_entry || !gc_image || !score) return std::nullopt;
  row.entry = *entry;
  row.image = *image;
  row.name = f[5] == "-" ? std::string() : std::string(f[5]);
  row.width = size->first;
  row.height = size->second;
  row.ps2_hash = *hash;
  row.gc_file = std::string(f[8]);
  row.gc_entry = *gc_entry;
  row.gc_image = *gc_image;
  row.score = *score;
  return row;
}

std::string lossy(std::string_view text) {
  return kovo_base::utf8_lossy(text, kovo_base::Utf8Lossy::each_byte);
}

bool png_extension(const std::filesystem::path& p) {
  const std::string ext = p.extension().string();
  // extension() includes the dot, so ".PNG" has four characters. The length test comes first
  // because substr(1) throws on an empty string.
  return ext.size() == 4 && kovo_base::equal_ignoring_ascii_case(std::string_view(ext).substr(1), "png");
}

// Recurses into subfolders with the same map and the same set of visited folders. The first folder
// that fails ends the whole walk, and files found before it stay in the map.
Result<void> walk_folder(const std::filesystem::path& folder, std::map<Key, std::filesystem::path>& files,
                         std::set<std::filesystem::path>& walked) {
  std::error_code ec;
  // Resolving links gives a folder one name however it is reached, which is what lets the set stop
  // a cycle. If resolving fails, the listing below is still tried.
  const auto canonical = std::filesystem::canonical(folder, ec);
  if (!ec) {
    // A link back into the walk: the folder it leads to was walked already.
    if (!walked.insert(canonical).second) return {};
  }
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return fail(error::Error(ec));
  std::vector<std::filesystem::path> paths;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    paths.push_back(it->path());
  }
  // Directory order is unspecified. Sorting makes the same file win on each run when two files
  // carry one key.
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    std::error_code type_ec;
    if (std::filesystem::is_directory(path, type_ec)) {
      KOVO_TRY_VOID(walk_folder(path, files, walked));
      continue;
    }
    // An entry whose type cannot be read is passed over without failing the walk.
    if (type_ec || !png_extension(path)) continue;
    auto key = Key::parse(lossy(path.filename().string()));
    // emplace leaves an existing key alone, so the earlier path is kept.
    if (key) files.emplace(*key, path);
  }
  return {};
}

// Frees the decoder on each way out of read_png(). The context may be null after a failed
// allocation, which read_png() tests before use. It must not be copied, as both copies would free
// the same context.
struct SpngContext {
  spng_ctx* ctx = spng_ctx_new(0);
  ~SpngContext() { spng_ctx_free(ctx); }
};

// Closes the descriptor on each return path; a negative value from a failed open is left alone.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The bytes of a regular file, its size checked first. Opening does not block: a pipe named like
// a picture is refused, not waited on.
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) {
  const Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return fail(error::Error::io(fmt::format("{}: cannot open", path.string())));
  struct stat st {};
  // Asking the open descriptor, not the path, means the type and size belong to the very file that
  // is read, even if the path is replaced meanwhile.
  if (::fstat(file.fd, &st) != 0)
    return fail(error::Error::io(fmt::format("{}: cannot open", path.string())));
  if (!S_ISREG(st.st_mode))
    return fail(error::Error::io(fmt::format("{}: not a regular file", path.string())));
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<std::uint64_t>(st.st_size) > kFileLimit) {
    return fail(error::Error::format("{}: too large", path.string()));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  // read() may deliver less than was asked for, so the loop goes on until the measured size is
  // filled. Bytes appended after the measurement are not read.
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(error::Error::io(fmt::format("{}: read failed", path.string())));
    if (got == 0) break;  // shorter than measured: decoded as it now is
    done += static_cast<std::size_t>(got);
  }
  // Drops the unfilled tail when the file ended early.
  bytes.resize(done);
  return bytes;
}

}  // namespace

std::string_view builtin_table() { return kBuiltin; }

// For example "tex1_128x128_64384e3f2466ddb2_fda93acbf19847b7_9.png" loses prefix and extension
// and splits into four parts: size, hash, palette hash and format 9. With three parts tlut stays
// empty, which is a different key from one whose tlut is zero.
std::optional<Key> Key::parse(std::string_view name) {
  if (!name.starts_with("tex1_")) return std::nullopt;
  name.remove_prefix(5);
  // Only the last dot and what follows go. A table key has no extension and passes unchanged.
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  const auto parts = split(name, '_');
  if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
  const auto size = size_pair(parts[0]);
  if (!size) return std::nullopt;
  // The length is tested apart from the digits, so a hash written without its leading zeros is
  // refused.
  auto hex16 = [](std::string_view s) -> std::optional<std::uint64_t> {
    if (s.size() != 16) return std::nullopt;
    return kovo_base::parse_unsigned<std::uint64_t>(s, 16);
  };
  Key key;
  key.width = size->first;
  key.height = size->second;
  auto hash = hex16(parts[1]);
  if (!hash) return std::nullopt;
  key.hash = *hash;
  if (parts.size() == 4) {
    auto tlut = hex16(parts[2]);
    if (!tlut) return std::nullopt;
    key.tlut = *tlut;
  }
  // The format is the last part in both the three-part and the four-part form.
  auto format = kovo_base::parse_unsigned<std::uint8_t>(parts.back());
  if (!format) return std::nullopt;
  key.format = *format;
  return key;
}

Result<std::vector<Row>> parse_table(std::string_view text) {
  std::vector<Row> rows;
  std::size_t number = 0;
  for (auto line : kovo_base::split_lines(text, false)) {
    ++number;
    if (line.starts_with('#') || is_blank(line)) continue;
    auto row = parse_row(line);
    if (!row) return fail(error::Error::format("hires table line {}", number));
    rows.push_back(std::move(*row));
  }
  return rows;
}

// Starts with an empty set of visited folders on each call. Keys already in `files` keep their
// paths.
Result<void> walk(const std::filesystem::path& folder, std::map<Key, std::filesystem::path>& files) {
  std::set<std::filesystem::path> walked;
  return walk_folder(folder, files, walked);
}

Result<ssh::Texture> read_png(const std::filesystem::path& path) {
  // The decoder reads straight from this buffer, so it has to outlive the context; being declared
  // before it, it is destroyed after it.
  KOVO_TRY(const std::vector<std::uint8_t> file, read_file(path));
  auto fault = [&](std::string_view why) { return fail(error::Error::format("{}: {}", path.string(), why)); };

  SpngContext c;
  if (c.ctx == nullptr) return fault("out of memory");
  // Set before any chunk is parsed, to bound what the decoder allocates for chunks.
  spng_set_chunk_limits(c.ctx, kDecodeLimit, kDecodeLimit);
  if (int e = spng_set_png_buffer(c.ctx, file.data(), file.size()); e != 0) return fault(spng_strerror(e));
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(c.ctx, &ihdr); e != 0) return fault(spng_strerror(e));
  std::size_t size = 0;
  if (int e = spng_decoded_image_size(c.ctx, SPNG_FMT_RGBA8, &size); e != 0) {
    return fault(e == SPNG_EOVERFLOW ? "too large" : spng_strerror(e));
  }
  // 4096 x 4096 pixels make exactly 67108864 bytes and still pass. The second test ensures that
  // the buffer's length agrees with width and height, which picture() relies on when it indexes
  // pixels.
  if (size > kDecodeLimit || size != std::size_t{ihdr.width} * ihdr.height * 4) return fault("too large");
  ssh::Texture t;
  try {
    t.rgba.resize(size);
  } catch (const std::bad_alloc&) {
    return fault("out of memory");
  }
  // RGBA8 output expands palettes, grey and grey-with-alpha, raises low bit depths and cuts
  // 16-bit samples to 8 bits; tRNS becomes alpha.
  if (int e = spng_decode_image(c.ctx, t.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS); e != 0) {
    return fault(spng_strerror(e));
  }
  t.width = ihdr.width;
  t.height = ihdr.height;
  return t;
}

// The dimensions are not hashed, so ImageKey carries them beside the hash. The input is the
// decoded RGBA, so a change to how disc textures are decoded, such as their alpha scaling, would
// leave table rows unmatched.
std::uint64_t rgba_hash(const ssh::Texture& texture) {
  return XXH64(texture.rgba.data(), texture.rgba.size(), 0);
}

std::array<float, 1024> thumb(const ssh::Texture& t) {
  std::array<float, 1024> out{};
  // Zero dimensions would divide by zero below and a short buffer would be read past its end; both
  // give an all-zero thumb instead.
  if (t.width == 0 || t.height == 0 || t.rgba.size() < std::size_t{t.width} * t.height * 4) return out;
  std::array<std::array<std::uint64_t, 4>, 256> sums{};
  std::array<std::uint64_t, 256> counts{};
  for (std::uint64_t y = 0; y < t.height; ++y) {
    // Since y < height, the result stays within 0..15: at height 128, rows 0 to 7 fall in cell row
    // 0 and row 127 in cell row 15.
    const std::uint64_t row = y * 16 / t.height;
    for (std::uint64_t x = 0; x < t.width; ++x) {
      const std::uint64_t cell = row * 16 + x * 16 / t.width;
      const std::uint8_t* p = t.rgba.data() + 4 * (y * t.width + x);
      for (int c = 0; c < 4; ++c) sums[cell][c] += p[c];
      ++counts[cell];
    }
  }
  for (std::size_t cell = 0; cell < 256; ++cell) {
    for (std::size_t c = 0; c < 4; ++c) {
      // Pictures under 16 pixels wide or high leave cells without pixels: at width 8, column 1
      // goes to cell column 2 and cell column 1 stays empty. Such cells read as 0.
      const double mean =
          counts[cell] == 0 ? 0.0 : static_cast<double>(sums[cell][c]) / static_cast<double>(counts[cell]);
      out[4 * cell + c] = static_cast<float>(mean / 255.0);
    }
  }
  return out;
}

// Both pictures are reduced to the same grid first, so their sizes may differ. The result runs
// from 0 to 1: opaque white against opaque black, at 16 x 16 or larger, differs fully in three
// channels of four and scores 0.75.
float score(const ssh::Texture& a, const ssh::Texture& b) {
  const auto ta = thumb(a), tb = thumb(b);
  float sum = 0;
  for (std::size_t i = 0; i < ta.size(); ++i) sum += std::fabs(ta[i] - tb[i]);
  return sum / 1024.0f;
}

Result<Pack> Pack::open(const std::filesystem::path& folder, Warn warn) {
  return open_with(folder, kBuiltin, std::move(warn));
}

Coverage coverage(const std::vector<Row>& rows) {
  Coverage c;
  c.rows = rows.size();
  for (const Row& row : rows) {
    std::size_t f = 0;
    while (f < kFullTableFiles.size() && kFullTableFiles[f].file != row.ps2_file) ++f;
    // Index into kFullTableFiles, so it has to follow that array's order. With this fallback each
    // row is counted exactly once and the shares add up to the row count.
    if (f == kFullTableFiles.size()) f = 6;  // the court archive's
    ++c.held[f];
  }
  return c;
}

std::string coverage_line(const Coverage& c) {
  std::string missing;
  for (std::size_t f = 0; f < kFullTableFiles.size(); ++f) {
    const FileShare& share = kFullTableFiles[f];
    // Skips complete files and also keeps the unsigned subtraction below from wrapping. With 3
    // rows of 14 held, the text reads "11 of /fe/xafeload.bin's 14".
    if (c.held[f] >= share.full) continue;
    missing += fmt::format("{}{} of {}'s {}", missing.empty() ? "" : ", ", share.full - c.held[f], share.file,
                           share.full);
  }
  // A caller's table may have more rows than the full one; the difference is then 0 and does not
  // wrap.
  const std::size_t other = c.rows >= kFullTableRows ? 0 : kFullTableRows - c.rows;
  if (missing.empty())
    return fmt::format("the mapping table holds {} of its {} rows", c.rows, kFullTableRows);
  return fmt::format(
      "the mapping table holds {} of its {} rows: pack pictures for the other {} are not used ({})", c.rows,
      kFullTableRows, other, missing);
}

Result<Pack> Pack::open_with(const std::filesystem::path& folder, std::string_view table, Warn warn) {
  KOVO_TRY(auto rows, parse_table(table));
  Pack pack;
  pack.warn_ = std::move(warn);
  // Counts every row of the table, including those dropped below for lack of a file. The qualifier
  // is needed because the member coverage() hides the free function here.
  pack.coverage_ = hires::coverage(rows);
  // Has to come before the loop, which keeps only rows whose key was found in the folder.
  KOVO_TRY_VOID(walk(folder, pack.files_));
  // The inner map sorts pieces by number, so the table may list them in any order.
  std::map<StripKey, std::map<std::size_t, Key>> pieces;
  for (const auto& row : rows) {
    if (!pack.files_.contains(row.key)) continue;
    if (row.use == Use::Strip) {
      // For a repeated piece number the later row replaces the earlier; for a repeated image key
      // below, the first row stays.
      pieces[{row.ps2_file, row.entry}][row.image] = row.key;
    } else {
      pack.images_.emplace(ImageKey{row.width, row.height, row.ps2_hash}, row.key);
    }
  }
  for (auto& [where, group] : pieces) {
    // Only a run of pieces 0, 1, ... without a gap makes a picture.
    if (group.rbegin()->first != group.size() - 1) continue;
    std::vector<Key> keys;
    for (auto& [n, key] : group) keys.push_back(key);
    pack.strips_.emplace(where, std::move(keys));
  }
  return pack;
}

std::shared_ptr<const ssh::Texture> Pack::load(const Key& key) const {
  const auto file = files_.find(key);
  if (file == files_.end()) return nullptr;
  std::unique_lock lock(cache_->mutex);
  // Inserting the empty slot claims the picture: the thread that inserts it decodes, and others
  // find it and wait.
  const auto emplaced = cache_->pictures.try_emplace(key);
  const auto slot = emplaced.first;  // a named iterator: lambdas may not capture a structured binding
  if (!emplaced.second) {
    // Decoded already, or being decoded by another thread: wait for that one decode.
    cache_->decoded.wait(lock, [&] { return slot->second.done; });
    return slot->second.picture;
  }
  // This thread decodes the file, with the lock released: other pictures stay available.
  lock.unlock();
  std::shared_ptr<const ssh::Texture> picture;
  std::optional<std::string> warning;
  auto decoded = read_png(file->second);
  if (decoded) {
    picture = std::make_shared<const ssh::Texture>(std::move(*decoded));
  } else {
    warning = fmt::format("hires: {}", decoded.error().message());
  }
  lock.lock();
  // A failure is stored as done with a null picture, so the file is not tried again and its
  // warning is not repeated.
  slot->second = Slot{true, picture};
  lock.unlock();
  // All waiters share one condition variable but may want different pictures; waking just one
  // could wake the wrong thread.
  cache_->decoded.notify_all();
  if (warning && warn_) warn_(*warning);
  return picture;
}

std::optional<ssh::Texture> Pack::replace(const ssh::Texture& disc) const {
  // Hashes all pixels of the disc texture on each call; the result is not remembered.
  const auto it = images_.find({disc.width, disc.height, rgba_hash(disc)});
  if (it == images_.end()) return std::nullopt;
  const auto picture = load(it->second);
  if (!picture) return std::nullopt;
  // The cached picture is shared and const, so the name is changed on a copy. Its size may differ
  // from the disc texture's.
  ssh::Texture out = *picture;
  out.name = disc.name;
  out.indices.reset();
  return out;
}

std::optional<ssh::Texture> Pack::picture(std::size_t entry) const {
  // The number becomes a present entry, so rows with "-" are not matched.
  const auto it = strips_.find({std::string(kLoadingScreens), entry});
  if (it == strips_.end()) return std::nullopt;
  std::vector<std::shared_ptr<const ssh::Texture>> pieces;
  for (const auto& key : it->second) {
    auto p = load(key);
    // One piece that fails to load gives up the whole picture, as a joined one would have a hole.
    if (!p) return std::nullopt;
    pieces.push_back(std::move(p));
  }
  std::uint64_t H = 0;
  for (const auto& p : pieces) H = std::max<std::uint64_t>(H, p->height);
  std::vector<std::uint64_t> widths;
  std::uint64_t W = 0;
  for (const auto& p : pieces) {
    // Scales each piece to the common height and keeps its proportions: beside a piece 256 high,
    // one of 64x128 becomes 256 * 64 / 128 = 128 wide. The max avoids dividing by a zero height.
    widths.push_back(H * p->width / std::max<std::uint64_t>(p->height, 1));
    W += widths.back();
  }
  // The decode limit holds for joined pictures too. W * H * 4 can pass 64 bits (a piece 2^21
  // wide and 1 high beside one 1 wide and 2^20 high), so the product is never formed unchecked.
  if (H != 0 && W > kDecodeLimit / 4 / H) return std::nullopt;
  ssh::Texture out;
  out.width = static_cast<std::uint32_t>(W);
  out.height = static_cast<std::uint32_t>(H);
  out.rgba.assign(W * H * 4, 0);
  std::uint64_t left = 0;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const auto& p = *pieces[k];
    const std::uint64_t nw = widths[k];
    for (std::uint64_t l = 0; l < H; ++l) {
      // Takes the nearest source pixel, rounding down. As l < H and m < nw, neither index reaches
      // the piece's height or width; a piece scaled to width 0 skips the inner loop and its
      // division.
      const std::uint64_t sy = l * p.height / H;
      for (std::uint64_t m = 0; m < nw; ++m) {
        const std::uint64_t sx = p.width * m / nw;
        const std::uint8_t* src = p.rgba.data() + 4 * (sy * p.width + sx);
        std::copy(src, src + 4, out.rgba.data() + 4 * (l * W + left + m));
      }
    }
    left += nw;
  }
  return out;
}

// A joined picture narrower than the disc's is kept only if it scores 0.05 or more, that is, shows
// something else. One scoring 0.02 is taken for the same image in less detail, and the result is
// empty.
std::optional<ssh::Texture> Pack::picture_over(std::size_t entry, const ssh::Texture& disc) const {
  auto joined = picture(entry);
  if (!joined) return std::nullopt;
  if (joined->width >= disc.width) return joined;
  if (score(*joined, disc) >= 0.05f) return joined;
  return std::nullopt;
}

// Holds only keys that had a file and, for strips, a complete run. A key tied to several disc
// pictures appears once.
std::set<Key> Pack::used() const {
  std::set<Key> out;
  for (const auto& [where, key] : images_) out.insert(key);
  for (const auto& [where, keys] : strips_) out.insert(keys.begin(), keys.end());
  return out;
}

}  // namespace kovo_assets::hires
