/*
 * Turns the bytes of speech headers and event tables into structures the line chooser can index
 * directly. Commentary::open and PlayerSpeech::load read whole files from the disc and hand them
 * to HeaderTable::parse and SpeechEvent::parse, which stop at the first malformed field and return
 * its error. The parsed headers and events hold copies, so the file buffers can go once loading
 * ends. Packet word numbers are limited to 19 here because the chooser uses them as array indices
 * unchecked. Lines stands apart: it keeps one bank's data file together with the streams found in
 * it.
 */
#include "kovo_audio/speech/banks.hpp"

#include <utility>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "kovo_audio/speech/speech_lookup.hpp"

#include <fmt/format.h>

namespace kovo_audio::speech {

using kovo_assets::fail;
using kovo_assets::error::Error;

namespace {

constexpr std::string_view kOutside = "speech data outside its file";

Error outside() { return Error::format(std::string(kOutside)); }

// Does no range check: the caller must have secured four bytes from `at`. The bytes are widened
// before the shifts, since 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t u32_le(Bytes b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// `count` u32 values from `at`, or the outside error.
Result<std::vector<std::uint32_t>> u32s(Bytes data, std::size_t at, std::size_t count) {
  // An empty list succeeds wherever `at` lies. A header with one entry and no columns may end at
  // byte 14 while its masks would start at 16, and the range check would refuse that.
  if (count == 0) return std::vector<std::uint32_t>{};
  KOVO_TRY(const Bytes b, bytes(data, at, count * 4));
  std::vector<std::uint32_t> out(count);
  for (std::size_t k = 0; k < count; ++k) out[k] = u32_le(b, k * 4);
  return out;
}

// Rounds up to a multiple of 4: 14 gives 16, and 16 stays 16.
constexpr std::size_t up4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

Error event_error(std::uint16_t id, std::string_view tail) {
  return unsupported(fmt::format("event {:#x}{}", id, tail));
}

}  // namespace

Result<Bytes> bytes(Bytes data, std::size_t start, std::size_t count) {
  // Comparing with the space left avoids start + count, which could wrap round to a small number.
  // A start equal to the size passes only with a count of 0.
  if (start > data.size() || count > data.size() - start) return fail(outside());
  return data.subspan(start, count);
}

Result<std::uint16_t> u16_at(Bytes data, std::size_t offset) {
  KOVO_TRY(const Bytes b, bytes(data, offset, 2));
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

Error unsupported(std::string_view text) { return Error::format(fmt::format("unsupported speech {}", text)); }

// --- Speech headers -------------------------------------------------------------------------------

Result<std::optional<SpeechHeader>> SpeechHeader::parse(std::string name, Bytes data, std::uint16_t id) {
  // Covers the fixed fields, which are read straight from `data` below.
  if (data.size() < 12) return fail(outside());
  SpeechHeader h;
  h.name = std::move(name);
  h.id = id;
  h.once = (data[4] & 0x80) != 0;
  const std::size_t n = data[4] & 0x0F;
  const std::size_t e = data[5];
  const std::size_t r = data[6];
  h.grid_rows = static_cast<std::uint16_t>(data[10] | data[11] << 8);
  h.kind = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  h.key = static_cast<std::uint16_t>(data[2] | data[3] << 8);

  // Entries.
  if (e > (data.size() - 12) / (2 + n)) return fail(outside());
  h.entries.reserve(e);
  for (std::size_t k = 0; k < e; ++k) {
    const std::size_t at = 12 + k * (2 + n);
    SpeechEntry entry;
    // The line number is big-endian, unlike the header's other numbers: bytes 01 02 give 258, so
    // the offset is 66048.
    entry.offset = static_cast<std::uint32_t>(data[at] << 8 | data[at + 1]) * 256u;
    entry.columns.assign(data.begin() + static_cast<std::ptrdiff_t>(at + 2),
                         data.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
    h.entries.push_back(std::move(entry));
  }

  // Column masks.
  std::size_t at = up4(12 + e * (2 + n));
  KOVO_TRY(h.column_masks, u32s(data, at, n));
  // The sections that follow have no stored positions, so `at` must grow by exactly the size of
  // each one present, or the next is read from the wrong place.
  at += 4 * n;

  // Availability.
  if (h.once) {
    // Ten entries take 3 bytes: the parts byte and two of bits. Entry 9 is then bit 1 of b[2].
    KOVO_TRY(const Bytes b, bytes(data, at, 1 + (e + 7) / 8));
    h.parts = b[0];
    h.available.resize(e);
    for (std::size_t k = 0; k < e; ++k) h.available[k] = ((b[1 + k / 8] >> (k % 8)) & 1) != 0;
    at += b.size();
  } else {
    // A bank that is not once-only keeps every entry available, as partition and commit change
    // this list only for once-only banks.
    h.available.assign(e, true);
  }

  // The recent ring.
  std::uint8_t position = 0;
  if (r > 0) {
    KOVO_TRY(const Bytes b, bytes(data, at, 1 + r));
    position = b[0];
    h.recent.assign(b.begin() + 1, b.end());
    at += b.size();
  }

  // The grid.
  if (h.grid_rows >= 1 && h.grid_rows <= 0xFFFE && e > 0) {
    const std::size_t cells = e * h.grid_rows;
    // Taking the bytes before the resize ties the memory used to data that is really there; the
    // row count alone could ask for millions of cells.
    KOVO_TRY(const Bytes b, bytes(data, at, (cells + 7) / 8));
    h.grid.resize(cells);
    for (std::size_t k = 0; k < cells; ++k) h.grid[k] = ((b[k / 8] >> (k % 8)) & 1) != 0;
  }

  // An empty result means "skip this bank", not an error. The test comes last, so a truncated
  // header is still reported even when its ring would have ruled it out.
  if (position != 0) return std::optional<SpeechHeader>{};
  for (const std::uint8_t slot : h.recent) {
    if (slot != 0xFF) return std::optional<SpeechHeader>{};
  }
  h.recent_position = 0;
  return std::optional<SpeechHeader>(std::move(h));
}

// Cutting at "_Clone" drops all that follows, so "a_Clone2.hdr" and "a.hdr" both give "a.dat" and
// share one data file.
std::string SpeechHeader::dat() const {
  std::string_view base = name;
  if (const std::size_t clone = base.find("_Clone"); clone != std::string_view::npos) {
    base = base.substr(0, clone);
  } else if (base.ends_with(".hdr")) {
    base.remove_suffix(4);
  }
  return std::string(base) + ".dat";
}

Result<HeaderTable> HeaderTable::parse(Bytes container, std::uint16_t base) {
  KOVO_TRY(const std::vector<kovo_assets::locale::C0fbEntry> members, kovo_assets::locale::c0fb(container));
  HeaderTable table;
  // Members may overlap: the bytes parsed in all are capped by the container's size.
  const std::uint64_t budget = 8 * static_cast<std::uint64_t>(container.size());
  std::uint64_t parsed = 0;
  for (const kovo_assets::locale::C0fbEntry& m : members) {
    // Must come before the subspan below, which does no checking of its own.
    if (std::uint64_t{m.offset} + m.size > container.size()) return fail(outside());
    parsed += m.size;
    if (parsed > budget) return fail(Error::format("speech headers larger than their file"));
    // Counts accepted headers, so a skipped bank uses up no id and a header's id stays base plus
    // its index.
    const auto id = static_cast<std::uint16_t>(base + table.headers.size());
    KOVO_TRY(std::optional<SpeechHeader> h,
             SpeechHeader::parse(m.name, container.subspan(m.offset, m.size), id));
    if (h) table.headers.push_back(std::move(*h));
  }
  return table;
}

// Overwrites the availability, so entries that commit had used up come back if they lie in the new
// share.
void HeaderTable::partition(std::uint32_t n) {
  for (SpeechHeader& h : headers) {
    // A parts count of 0 would divide by zero below.
    if (!h.once || h.parts == 0) continue;
    const auto e = static_cast<std::uint32_t>(h.entries.size());
    const std::uint32_t s = n % h.parts;
    // One share's high is the next one's low, so rounding leaves no gap or overlap. Ten entries in
    // 3 parts give 0-2, 3-5 and 6-9.
    const std::uint32_t low = (e * s) / h.parts;
    const std::uint32_t high = (e + e * s) / h.parts;
    h.available.resize(h.entries.size());
    for (std::uint32_t k = 0; k < e; ++k) h.available[k] = low <= k && k < high;
  }
}

// --- Event tables ---------------------------------------------------------------------------------

Result<SpeechEvent> SpeechEvent::parse(Bytes t, std::uint16_t id) {
  if (t.size() < 20) return fail(outside());
  const std::uint32_t n = u32_le(t, 16);
  std::optional<std::size_t> record;
  // Slot i lies at 24 + 2i: only the slots inside the table can name a record.
  for (std::size_t i = 0; i < n && 24 + 2 * i + 2 <= t.size(); ++i) {
    const std::size_t w = static_cast<std::size_t>(t[24 + 2 * i] | t[24 + 2 * i + 1] << 8);
    // A slot pointing past the table is passed over, not an error, since a later slot may still
    // hold the id. The size is at least 20 here, so the subtraction cannot wrap.
    if (4 * w > t.size() - 2) continue;
    if (static_cast<std::uint16_t>(t[4 * w] | t[4 * w + 1] << 8) == id) {
      record = w;
      break;
    }
  }
  if (!record) return fail(event_error(id, ": no root"));
  const std::size_t w = *record;
  KOVO_TRY(const Bytes head, bytes(t, 4 * w, 12));
  // These bits are expected to be zero; a record that sets them is refused rather than half
  // understood.
  if ((head[7] & 0x0F) != 0 || head[10] != 0) return fail(event_error(id, " root"));
  const std::size_t nb = head[6];
  const std::size_t np = head[7] >> 4;

  SpeechEvent ev;
  ev.id = id;
  ev.lifetime = static_cast<std::uint16_t>(head[2] | head[3] << 8);
  ev.priority = static_cast<std::uint16_t>(head[4] | head[5] << 8);
  ev.repeat_limit = static_cast<std::int8_t>(head[8]);
  ev.chance = static_cast<std::int8_t>(head[9]);

  // With w = 10 and 3 branches, the branch positions fill bytes 52 to 57 and the predicates start
  // at 60.
  const std::size_t predicates = 4 * w + 12 + up4(2 * nb);
  for (std::size_t p = 0; p < np; ++p) {
    KOVO_TRY(const Bytes b, bytes(t, predicates + 3 * p, 3));
    if (b[1] > 19) return fail(event_error(id, " predicates"));
    ev.predicates.push_back(b[1]);
  }

  ev.branches.reserve(nb);
  for (std::size_t b = 0; b < nb; ++b) {
    KOVO_TRY(const std::uint16_t position, u16_at(t, 4 * w + 12 + 2 * b));
    // Branch positions count words from the record, not from the start of the table.
    const std::size_t m = w + position;
    KOVO_TRY(const Bytes br, bytes(t, 4 * m, 9));
    if ((br[2] & br[3]) != 0 || (br[4] != 4 && br[4] != 6 && br[4] != 7) || br[5] != 0) {
      return fail(event_error(id, fmt::format(" branch {}", b)));
    }
    EventBranch branch;
    // One mask per predicate, so masks[i] belongs to predicates[i].
    KOVO_TRY(branch.masks, u32s(t, 4 * m + 12, np));
    // The descriptor is placed relative to its branch, in words: m = 50 and br[8] = 6 give byte
    // 224.
    const std::size_t i = 4 * (m + br[8]);
    KOVO_TRY(const Bytes d, bytes(t, i, 8));
    const std::size_t columns = d[4];
    const bool bad_head = columns > 4 || d[3] > 2 || d[2] > 19;
    if (bad_head) return fail(event_error(id, fmt::format(" descriptor {}", b)));
    // Without columns the descriptor may end after its first 8 bytes, so nothing beyond them is
    // demanded.
    KOVO_TRY(const Bytes words, columns == 0 ? Result<Bytes>(Bytes{}) : bytes(t, i + 8, columns));
    for (const std::uint8_t word : words) {
      if (word > 19) return fail(event_error(id, fmt::format(" descriptor {}", b)));
    }
    branch.columns.assign(words.begin(), words.end());
    // Code 0x45 has low bits 5 and high bits 2, which gives 5 x 16 = 80.
    branch.weight = branch_weight(br[0]);
    branch.chance = br[1];
    branch.kind = static_cast<std::uint16_t>(d[0] | d[1] << 8);
    branch.key_word = d[2];
    branch.mode = d[3];
    // Read with the same count as the column words, because entry_passes indexes both lists
    // together.
    KOVO_TRY(branch.column_bits, u32s(t, i + 20, columns));
    ev.branches.push_back(std::move(branch));
  }
  return ev;
}

// --- The disc's sets ------------------------------------------------------------------------------

Result<Commentary> Commentary::open(kovo_assets::iso::Iso& disc) {
  KOVO_TRY(const std::vector<std::uint8_t> players, disc.read("/SPEECH/PLYRHDRS.BIG"));
  KOVO_TRY(const std::vector<kovo_assets::locale::C0fbEntry> player_banks,
           kovo_assets::locale::c0fb(players));
  Commentary c;
  KOVO_TRY(const std::vector<std::uint8_t> headers, disc.read("/SPEECH/SPCHHDRS.BIG"));
  // The base is the full member count of the players' container, skipped banks included, so
  // commentary ids start after any id a player bank can have.
  KOVO_TRY(c.headers, HeaderTable::parse(headers, static_cast<std::uint16_t>(player_banks.size())));
  KOVO_TRY(const std::vector<std::uint8_t> table, disc.read("/SPEECH/COMNTARY.EVT"));
  // A listed event that is absent or malformed fails the whole opening.
  for (const std::uint16_t id : kCommentaryEvents) {
    KOVO_TRY(SpeechEvent ev, SpeechEvent::parse(table, id));
    c.events.emplace(id, std::move(ev));
  }
  KOVO_TRY(c.archive, kovo_assets::big::read_index(disc, "/SPEECH/SPCHDATS.BIG"));
  return c;
}

Result<PlayerSpeech> PlayerSpeech::load(kovo_assets::iso::Iso& disc) {
  PlayerSpeech s;
  KOVO_TRY(const std::vector<std::uint8_t> headers, disc.read("/SPEECH/PLYRHDRS.BIG"));
  KOVO_TRY(s.headers, HeaderTable::parse(headers, 0));
  KOVO_TRY(const std::vector<std::uint8_t> table, disc.read("/SPEECH/PLAYERS.EVT"));
  KOVO_TRY(s.event, SpeechEvent::parse(table, kPlayerEvent));
  for (const SpeechHeader& h : s.headers.headers) {
    // Banks of other kinds stay in `headers` but get no line list, so select_request answers none
    // for them.
    if (h.kind != kOrdinaryLines && h.kind != kShotLines) continue;
    std::vector<PlayerLine> lines;
    lines.reserve(h.entries.size());
    for (const SpeechEntry& e : h.entries) {
      PlayerLine l;
      // Undoes the multiplication by 256 made in SpeechHeader::parse, giving back the 16-bit line
      // number.
      l.id = static_cast<std::uint16_t>(e.offset / 256);
      l.line = h.kind == kOrdinaryLines ? speech_lookup::lookup(h.key, l.id)
                                        : speech_lookup::lookup_shot(h.key, l.id);
      if (!e.columns.empty()) l.first = e.columns[0];
      if (e.columns.size() > 1) l.second = e.columns[1];
      // Added even when the lookup finds no line, because select_request finds a line by its entry
      // index.
      lines.push_back(l);
    }
    (h.kind == kOrdinaryLines ? s.lines : s.shot_lines)[h.key] = std::move(lines);
  }
  return s;
}

Result<Lines> Lines::from(std::string name, std::vector<std::uint8_t> bytes) {
  Lines l;
  l.name = std::move(name);
  l.bytes = std::move(bytes);
  // Scans the member, as the parameter has already been moved from.
  KOVO_TRY(l.streams, schl::streams(l.bytes));
  return l;
}

std::optional<Clip> Lines::clip(std::size_t index) const {
  if (index >= streams.size()) return std::nullopt;
  // The stream is given the buffer again to decode, so `bytes` must stay as it was when `streams`
  // was built.
  return streams[index].decode(bytes);
}

}  // namespace kovo_audio::speech
