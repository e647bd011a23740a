/*
 * Reduces an edited roster to its differences from a base, writes them as bytes, reads them back
 * and rebuilds full tables over the reader's own base. SharedRoster::diff collects the
 * differences; encode and read mirror each other and must keep the same order of fields. The
 * fingerprint hashes the encoded bytes, so it follows the layout and the order of the lists as
 * well as the values. MatchRoster adds whole player records to that body and compresses it behind
 * a short header. Writer does not refuse values, while Reader returns an error for bytes outside
 * its bounds.
 */
#include "kovo_assets/roster/roster_share.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/io/sha256.hpp"

#include <fmt/format.h>
#include <zlib.h>

namespace kovo_assets::roster_share {

namespace {

error::Error text_error(std::string message) { return error::Error::text(std::move(message)); }
error::Error cut_short() { return text_error("roster: cut short"); }
error::Error entries(std::uint64_t count, std::size_t bound) {
  return text_error(fmt::format("roster: {} entries (at most {})", count, bound));
}

constexpr std::uint8_t kSharedMagic[4] = {'R', 'S', 'T', 'R'};
constexpr std::uint8_t kMatchMagic[4] = {'R', 'S', 'T', 'Z'};
// Follows both magics, the plain form's and the packed form's, so raising it makes the readers
// refuse older data of either kind.
constexpr std::uint8_t kVersion = 2;

// The range below 0x20, then DEL and the controls after it up to 0x9F; 0xA0 is the first one past
// them that passes.
bool is_control(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Keeps the low 16 bits without a check: 65536 would become 0, so callers must pass indexes and
// counts below that.
std::uint16_t low16(std::size_t v) { return static_cast<std::uint16_t>(v); }

// The texts of a record, in the shared order.
std::array<const std::string*, 3> texts_of(const db::Player& p) {
  return {&p.firstName, &p.lastName, &p.code};
}
// The writable twin, through which build and unpack fill the names. Its order must match the other
// overload, since position k is also bit k of the name flags. The pointers lead into `p` itself.
std::array<std::string*, 3> texts_of(db::Player& p) { return {&p.firstName, &p.lastName, &p.code}; }

bool same_texts(const db::Player& a, const db::Player& b) {
  return a.firstName == b.firstName && a.lastName == b.lastName && a.code == b.code;
}

// Pairs compare by their first part, so nine plain changes (0, 9) beat a single restricted one (1,
// 1). Changed names are not counted.
std::pair<std::size_t, std::size_t> key_of(const SharedPlayer& p) {
  std::size_t restricted = 0;
  for (const auto& [field, value] : p.values) restricted += is_restricted(field) ? 1 : 0;
  return {restricted, p.values.size()};
}

// The shared form of `current` (record i) against the base record that needs the fewest
// restricted changes, then the fewest changes: i itself, the roster file's source of i, the
// create-a-player record.
SharedPlayer best_source(std::size_t i, const db::Player& current, std::span<const db::Player> base,
                         const std::map<std::size_t, std::size_t>& sources) {
  std::vector<std::size_t> candidates;
  if (i < base.size()) candidates.push_back(i);
  if (const auto it = sources.find(i); it != sources.end()) candidates.push_back(it->second);
  // A base too short for the create-a-player record offers its last record. An empty one offers 0,
  // which the loop then skips.
  candidates.push_back(
      base.empty() ? 0 : std::min<std::size_t>(base.size() - 1, roster_edits::kCreateAPlayerRecord));
  std::optional<SharedPlayer> best;
  std::pair<std::size_t, std::size_t> best_key;
  for (std::size_t s : candidates) {
    // The roster file's source can lie past this base, so it is tested before it is used as an
    // index.
    if (s >= base.size()) continue;
    SharedPlayer p = SharedPlayer::diff(i, base[s], current);
    const auto key = key_of(p);
    // Strictly less, so on a tie the earlier candidate stays: the record itself before the file's
    // source, and that before the create-a-player record.
    if (!best || key < best_key) {
      best = std::move(p);
      best_key = key;
    }
  }
  // An empty base has nothing to measure against: the entry says so and cannot be rebuilt.
  return best ? std::move(*best) : SharedPlayer{};
}

Result<db::Team> read_team(Reader& r) {
  db::Team t;
  KOVO_TRY(std::uint16_t number, r.u16());
  t.index = number;
  KOVO_TRY(t.tag, r.str());
  KOVO_TRY(t.city, r.str());
  KOVO_TRY(t.nickname, r.str());
  KOVO_TRY(std::size_t count, r.len(kMaxPlayers));
  // The count is only a claim of the input. Capping the room by the bytes left keeps a short input
  // with a large count from reserving much memory.
  t.players.reserve(std::min(count, r.left()));
  for (std::size_t k = 0; k < count; ++k) {
    KOVO_TRY(std::uint16_t record, r.u16());
    t.players.push_back(record);
  }
  KOVO_TRY(t.column10, r.i16());
  return t;
}

// Must write in the order read_team reads. The number and the member records take two bytes each,
// while column10 goes as a signed variable-length number.
void write_team(Writer& w, const db::Team& t) {
  w.u16(low16(t.index));
  w.str(t.tag);
  w.str(t.city);
  w.str(t.nickname);
  w.uv(t.players.size());
  for (std::size_t record : t.players) w.u16(low16(record));
  w.iv(t.column10);
}

// The kind bytes are those SharedRoster::encode writes: 0 for a stock look, 1 for a whole player
// given as differences from a source. Others are refused, because the length of what follows would
// be unknown.
Result<SharedLook> read_look(Reader& r) {
  KOVO_TRY(std::uint8_t kind, r.u8());
  if (kind == 0) {
    SharedStock s;
    KOVO_TRY(s.record, r.u16());
    KOVO_TRY(s.team, r.i16());
    return SharedLook(s);
  }
  if (kind == 1) {
    KOVO_TRY(SharedPlayer p, r.player());
    return SharedLook(std::move(p));
  }
  return fail(text_error(fmt::format("roster: look kind {}", kind)));
}

Result<roster_edits::AnimProfile> read_profile(Reader& r) {
  roster_edits::AnimProfile p;
  KOVO_TRY(std::uint16_t from, r.u16());
  KOVO_TRY(std::uint16_t shot, r.u16());
  p.from = from;
  p.shot = shot;
  KOVO_TRY(p.layups, r.optional_bytes(6));
  KOVO_TRY(p.dunks, r.optional_bytes(11));
  KOVO_TRY(p.tricks, r.optional_bytes(11));
  KOVO_TRY(std::int64_t gait, r.iv());
  // The gait is kept unsigned but travels as a signed 32-bit number, so 0xFFFFFFFF arrives as -1
  // and the casts below turn it back. A value outside that range is refused before the narrowing
  // could change it.
  if (gait < INT32_MIN || gait > INT32_MAX) return fail(text_error("roster: gait record"));
  p.gait = static_cast<std::uint32_t>(static_cast<std::int32_t>(gait));
  // Travels signed in the same way: 65535 is sent as -1.
  KOVO_TRY(std::int16_t weight, r.i16());
  p.weight = static_cast<std::uint16_t>(weight);
  KOVO_TRY(std::uint8_t female, r.u8());
  if (female > 1) return fail(text_error(fmt::format("roster: flag {}", female)));
  p.female = female == 1;
  return p;
}

void write_profile(Writer& w, const roster_edits::AnimProfile& p) {
  w.u16(static_cast<std::uint16_t>(p.from));
  w.u16(static_cast<std::uint16_t>(p.shot));
  w.optional_bytes(p.layups);
  w.optional_bytes(p.dunks);
  w.optional_bytes(p.tricks);
  // The signed cast keeps large unsigned values short: 0xFFFFFFFF is written as -1, which takes
  // one byte instead of five.
  w.iv(static_cast<std::int32_t>(p.gait));
  w.iv(static_cast<std::int16_t>(p.weight));
  w.u8(p.female ? 1 : 0);
}

// The numbers are upper bounds, not exact lengths, so a shorter list is read as it was stored.
Result<roster_edits::Moves> read_moves(Reader& r) {
  roster_edits::Moves m;
  KOVO_TRY(m.layups, r.bytes(6));
  KOVO_TRY(m.dunks, r.bytes(11));
  KOVO_TRY(m.tricks, r.bytes(11));
  return m;
}

// Reads `count` entries with `one`, keeping no more room than the bytes left could fill.
template <typename T, typename F>
Result<std::vector<T>> read_list(Reader& r, std::size_t bound, F&& one) {
  // A count above the bound fails here, before room is reserved or an entry is read.
  KOVO_TRY(std::size_t count, r.len(bound));
  std::vector<T> out;
  out.reserve(std::min(count, r.left()));
  for (std::size_t k = 0; k < count; ++k) {
    KOVO_TRY(T item, one());
    out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

// The same fields as kSourceFields in the roster check. Fields 32 and 36 lie between them but are
// free to change.
bool is_restricted(std::size_t field) {
  return field == 31 || (field >= 33 && field <= 35) || field == 37 || (field >= 74 && field <= 78);
}

// --- Writer ---

void Writer::u16(std::uint16_t v) {
  // Low byte first whatever the machine's own order: 0x1234 is written as 34 12.
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Seven bits to a byte, lowest first, with the top bit set while more follow. 300 becomes AC 02,
// and zero still takes one byte.
void Writer::uv(std::uint64_t v) {
  while (v >= 0x80) {
    bytes_.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  bytes_.push_back(static_cast<std::uint8_t>(v));
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. The shift by 63 gives all ones for a negative number and zero otherwise.
void Writer::iv(std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  uv((u << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void Writer::str(std::string_view text) {
  // The first 64 characters; a byte that begins no character counts as one (the reader refuses it).
  std::size_t end = 0;
  // Steps by whole characters, so the cut never falls inside one. Seventy characters of two bytes
  // each are cut to 128 bytes.
  for (std::size_t n = 0; end < text.size() && n < kMaxTextCharacters; ++n) {
    std::uint32_t cp = 0;
    const std::size_t len = kovo_base::detail::utf8_scalar(text, end, cp);
    end += len == 0 ? 1 : len;
  }
  // The prefix counts bytes, not characters, and is written after the cut so that it matches what
  // follows.
  uv(end);
  bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end));
}

void Writer::bytes(std::span<const std::uint8_t> list) {
  uv(list.size());
  take(list);
}

void Writer::optional_bytes(const std::optional<std::vector<std::uint8_t>>& list) {
  // The flag keeps a missing list (0) apart from an empty one (1, then length 0).
  u8(list ? 1 : 0);
  if (list) bytes(*list);
}

void Writer::player(const SharedPlayer& p) {
  u16(p.record);
  u16(p.source);
  uv(p.values.size());
  // Written in the order held. Reader::player demands rising field numbers, which
  // SharedPlayer::diff produces by walking the fields upwards.
  for (const auto& [field, value] : p.values) {
    u8(field);
    iv(value);
  }
  std::uint8_t flags = 0;
  // Bit 0 stands for the first name, bit 1 for the last name, bit 2 for the code; a changed first
  // name and code give 5. The texts follow in that order, without the unchanged ones.
  for (std::size_t k = 0; k < 3; ++k) flags |= p.texts[k] ? static_cast<std::uint8_t>(1u << k) : 0;
  u8(flags);
  for (const auto& t : p.texts) {
    if (t) str(*t);
  }
}

// --- Reader ---

Result<std::uint8_t> Reader::u8() {
  if (left() < 1) return fail(cut_short());
  return bytes_[at_++];
}

Result<std::uint16_t> Reader::u16() {
  if (left() < 2) return fail(cut_short());
  const auto v = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
  at_ += 2;
  return v;
}

// Takes exactly 32 raw bytes with no length in front, the counterpart of how encode writes the mod
// id.
Result<std::array<std::uint8_t, 32>> Reader::take() {
  if (left() < 32) return fail(cut_short());
  std::array<std::uint8_t, 32> out{};
  std::memcpy(out.data(), bytes_.data() + at_, 32);
  at_ += 32;
  return out;
}

Result<std::uint64_t> Reader::uv() {
  std::uint64_t v = 0;
  for (unsigned k = 0; k < 10; ++k) {
    KOVO_TRY(std::uint8_t b, u8());
    // The tenth byte holds bit 63 alone; anything more would not fit 64 bits.
    if (k == 9 && b > 1) return fail(text_error("roster: number too long"));
    // Byte k supplies bits 7k and up: AC 02 gives 0x2C plus 2 shifted by 7, which is 300. The
    // tenth byte is shifted by 63.
    v |= std::uint64_t{b & 0x7Fu} << (7 * k);
    if ((b & 0x80) == 0) return v;
  }
  return fail(text_error("roster: number too long"));
}

Result<std::int64_t> Reader::iv() {
  KOVO_TRY(std::uint64_t u, uv());
  // Undoes the fold of Writer::iv. An odd number turns the mask into all ones: 3 becomes 1 with
  // its bits flipped, which is -2.
  return static_cast<std::int64_t>((u >> 1) ^ (std::uint64_t{0} - (u & 1)));
}

Result<std::int16_t> Reader::i16() {
  KOVO_TRY(std::int64_t v, iv());
  if (v < INT16_MIN || v > INT16_MAX) return fail(text_error("roster: value out of range"));
  return static_cast<std::int16_t>(v);
}

// Checks the count against the bound alone, not against the bytes left; callers that copy or
// reserve have to do that themselves.
Result<std::size_t> Reader::len(std::size_t bound) {
  KOVO_TRY(std::uint64_t n, uv());
  if (n > bound) return fail(entries(n, bound));
  return static_cast<std::size_t>(n);
}

Result<std::string> Reader::str() {
  KOVO_TRY(std::uint64_t n, uv());
  // Both length tests come before the string is built, so a false length cannot cause a large
  // allocation or a read past the end.
  if (n > kMaxTextBytes) return fail(entries(n, kMaxTextBytes));
  if (n > left()) return fail(cut_short());
  std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), static_cast<std::size_t>(n));
  at_ += static_cast<std::size_t>(n);
  // Must come before the loop below: utf8_scalar can return length 0 for a bad byte, and `i` would
  // then stop moving.
  if (!kovo_base::utf8_valid(text)) return fail(text_error("roster: a name is not UTF-8"));
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) {
    std::uint32_t cp = 0;
    i += kovo_base::detail::utf8_scalar(text, i, cp);
    // The counter still holds the characters before this one, so the last permitted character
    // passes and the next one fails.
    if (is_control(cp) || characters >= kMaxTextCharacters) {
      return fail(text_error("roster: a name is too long or has control characters"));
    }
  }
  return text;
}

Result<std::vector<std::uint8_t>> Reader::bytes(std::size_t bound) {
  KOVO_TRY(std::size_t n, len(bound));
  // len has limited the count only by `bound`; this keeps the copy within the input.
  if (n > left()) return fail(cut_short());
  std::vector<std::uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
  at_ += n;
  return out;
}

Result<std::optional<std::vector<std::uint8_t>>> Reader::optional_bytes(std::size_t bound) {
  KOVO_TRY(std::uint8_t flag, u8());
  if (flag == 0) return std::optional<std::vector<std::uint8_t>>();
  if (flag != 1) return fail(text_error(fmt::format("roster: move list flag {}", flag)));
  KOVO_TRY(std::vector<std::uint8_t> list, bytes(bound));
  return std::optional<std::vector<std::uint8_t>>(std::move(list));
}

Result<SharedPlayer> Reader::player() {
  SharedPlayer p;
  KOVO_TRY(p.record, u16());
  KOVO_TRY(p.source, u16());
  KOVO_TRY(std::size_t count, len(kSharedFields));
  p.values.reserve(std::min(count, left()));
  for (std::size_t k = 0; k < count; ++k) {
    KOVO_TRY(std::uint8_t field, u8());
    // Field numbers must rise strictly, which also rules out a field given twice. The first one
    // has no predecessor, so back() is not called on an empty list.
    if (field >= kSharedFields || (k > 0 && field <= p.values.back().first)) {
      return fail(text_error(fmt::format("roster: record {}: field {} out of order", p.record, field)));
    }
    KOVO_TRY(std::int16_t value, i16());
    p.values.emplace_back(field, value);
  }
  KOVO_TRY(std::uint8_t flags, u8());
  // Three texts use three bits, so 7 is the highest value with a meaning.
  if (flags > 7) return fail(text_error(fmt::format("roster: record {}: name flags {}", p.record, flags)));
  for (std::size_t k = 0; k < 3; ++k) {
    // A text whose bit is clear stays unset, meaning the source's text is kept; that differs from
    // a text sent as empty.
    if ((flags & (1u << k)) == 0) continue;
    KOVO_TRY(std::string t, str());
    p.texts[k] = std::move(t);
  }
  return p;
}

// --- Records ---

std::vector<std::int16_t> fields_of(const db::Player& r) {
  // Starts from the raw cells and pads a short list with -1, so callers can index up to
  // kSharedFields without a test. A longer list keeps its extra cells.
  std::vector<std::int16_t> f = r.cells;
  if (f.size() < kSharedFields) f.resize(kSharedFields, -1);
  r.fields_into(f);
  return f;
}

// Works on its own copy of the record and returns it, so the caller's record changes only if it is
// assigned back.
db::Player with_fields(db::Player record, std::vector<std::int16_t> values) {
  roster_edits::sync(record, std::move(values));
  return record;
}

// The starting point for records that arrive with every shared field, as in MatchRoster::unpack,
// where no base record is needed.
db::Player blank(std::size_t record) {
  db::Player p;
  p.cells.assign(kSharedFields, 0);
  p.index = record;
  return p;
}

// Two lowercase digits per byte, high half first: 0xA5 becomes a5.
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

SharedPlayer SharedPlayer::diff(std::size_t record, const db::Player& source, const db::Player& current) {
  SharedPlayer p;
  p.record = low16(record);
  // The source is named by its own index, and build uses that number as a position in the base. A
  // base table must therefore hold each record at its index.
  p.source = low16(source.index);
  const auto a = fields_of(source);
  const auto b = fields_of(current);
  for (std::size_t n = 0; n < kSharedFields; ++n) {
    if (a[n] != b[n]) p.values.emplace_back(static_cast<std::uint8_t>(n), b[n]);
  }
  const auto mine = texts_of(current);
  const auto theirs = texts_of(source);
  for (std::size_t k = 0; k < 3; ++k) {
    if (*mine[k] != *theirs[k]) p.texts[k] = *mine[k];
  }
  return p;
}

// The inverse of diff: copies the source record, lays the changed fields over it, then the changed
// names. The base must be the one the differences were taken from, or the result is a different
// player.
Result<db::Player> SharedPlayer::build(const SharedPlayer& shared, std::span<const db::Player> base) {
  if (shared.source >= base.size()) {
    return fail(text_error(fmt::format("record {}: source {} is not one of the disc's {} records",
                                       shared.record, shared.source, base.size())));
  }
  const db::Player& source = base[shared.source];
  std::vector<std::int16_t> f = fields_of(source);
  for (const auto& [field, value] : shared.values) {
    // Reader::player has already bounded the fields it read; this covers a SharedPlayer put
    // together in another way.
    if (field >= f.size())
      return fail(text_error(fmt::format("record {}: no field {}", shared.record, field)));
    f[field] = value;
  }
  // Copied whole, so whatever the shared fields and names do not cover carries over from the
  // source.
  db::Player out = source;
  roster_edits::sync(out, std::move(f));
  const auto texts = texts_of(out);
  for (std::size_t k = 0; k < 3; ++k) {
    if (shared.texts[k]) *texts[k] = *shared.texts[k];
  }
  // Until here the copy still bears the source's index.
  out.index = shared.record;
  return out;
}

// --- The shared roster ---

void SharedRoster::encode(Writer& w) const {
  // The order of these sections is the format. SharedRoster::read takes them back in the same
  // order, so a change here needs the same change there and a new kVersion.
  w.take(kSharedMagic);
  w.u8(kVersion);
  w.u8(mod_id ? 1 : 0);
  if (mod_id) w.take(*mod_id);
  w.u16(player_count);
  w.u16(team_count);
  w.uv(players.size());
  for (const SharedPlayer& p : players) w.player(p);
  w.uv(teams.size());
  for (const db::Team& t : teams) write_team(w, t);
  w.uv(looks.size());
  for (const auto& [record, look] : looks) {
    w.u16(record);
    // The bytes 0 and 1 are the kinds read_look tells apart.
    if (const auto* stock = std::get_if<SharedStock>(&look)) {
      w.u8(0);
      w.u16(stock->record);
      w.iv(stock->team);
    } else {
      w.u8(1);
      w.player(std::get<SharedPlayer>(look));
    }
  }
  w.uv(profiles.size());
  for (const auto& [record, profile] : profiles) {
    w.u16(record);
    write_profile(w, profile);
  }
  w.uv(models.size());
  for (const auto& [record, model] : models) {
    w.u16(record);
    w.str(model);
  }
  w.uv(created_moves.size());
  for (const CreatedMoves& c : created_moves) {
    w.u8(c.slot);
    w.bytes(c.moves.layups);
    w.bytes(c.moves.dunks);
    w.bytes(c.moves.tricks);
  }
}

std::vector<std::uint8_t> SharedRoster::encode() const {
  Writer w;
  encode(w);
  return std::move(w).finish();
}

// The SHA-256 of the encoded form as 64 hex digits. The mod id and both table sizes are part of
// it, so equal edits over different mods give different fingerprints.
std::string SharedRoster::fingerprint() const { return hex(sha256::digest(encode())); }

// Stops after the last section and leaves further bytes in the reader, because MatchRoster::unpack
// goes on from there. A caller that expects nothing more has to check for that itself.
Result<SharedRoster> SharedRoster::read(Reader& r) {
  SharedRoster s;
  if (r.left() < 4) return fail(cut_short());
  bool magic = true;
  for (std::uint8_t want : kSharedMagic) {
    KOVO_TRY(std::uint8_t got, r.u8());
    magic = magic && got == want;
  }
  if (!magic) return fail(text_error("roster: not a shared roster of this version"));
  KOVO_TRY(std::uint8_t version, r.u8());
  if (version != kVersion) return fail(text_error("roster: not a shared roster of this version"));
  KOVO_TRY(std::uint8_t flag, r.u8());
  if (flag > 1) return fail(text_error(fmt::format("roster: base {}", flag)));
  if (flag == 1) {
    KOVO_TRY(s.mod_id, r.take());
  }
  // The counts are taken as they stand here; rebuild_players and rebuild_teams hold them against
  // the base and the maximum.
  KOVO_TRY(s.player_count, r.u16());
  KOVO_TRY(s.team_count, r.u16());
  KOVO_TRY(s.players, read_list<SharedPlayer>(r, kMaxPlayers, [&] { return r.player(); }));
  KOVO_TRY(s.teams, read_list<db::Team>(r, kMaxTeams, [&] { return read_team(r); }));
  using LookEntry = std::pair<std::uint16_t, SharedLook>;
  KOVO_TRY(s.looks, read_list<LookEntry>(r, kMaxPlayers, [&]() -> Result<LookEntry> {
             KOVO_TRY(std::uint16_t record, r.u16());
             KOVO_TRY(SharedLook look, read_look(r));
             return LookEntry(record, std::move(look));
           }));
  using ProfileEntry = std::pair<std::uint16_t, roster_edits::AnimProfile>;
  KOVO_TRY(s.profiles, read_list<ProfileEntry>(r, kMaxPlayers, [&]() -> Result<ProfileEntry> {
             KOVO_TRY(std::uint16_t record, r.u16());
             KOVO_TRY(roster_edits::AnimProfile profile, read_profile(r));
             return ProfileEntry(record, std::move(profile));
           }));
  using ModelEntry = std::pair<std::uint16_t, std::string>;
  KOVO_TRY(s.models, read_list<ModelEntry>(r, kMaxPlayers, [&]() -> Result<ModelEntry> {
             KOVO_TRY(std::uint16_t record, r.u16());
             KOVO_TRY(std::string model, r.str());
             return ModelEntry(record, std::move(model));
           }));
  KOVO_TRY(s.created_moves, read_list<CreatedMoves>(r, kMaxCreated, [&]() -> Result<CreatedMoves> {
             CreatedMoves c;
             KOVO_TRY(c.slot, r.u8());
             KOVO_TRY(c.moves, read_moves(r));
             return c;
           }));
  return s;
}

SharedRoster SharedRoster::diff(std::optional<std::array<std::uint8_t, 32>> mod_id,
                                std::span<const db::Player> base, std::span<const db::Team> base_teams,
                                std::span<const db::Player> players, std::span<const db::Team> teams,
                                const roster_edits::Applied& applied,
                                const std::map<std::size_t, roster_edits::Moves>& created,
                                const std::map<std::size_t, std::size_t>& sources) {
  SharedRoster s;
  s.mod_id = mod_id;
  s.player_count = low16(players.size());
  s.team_count = low16(teams.size());
  for (std::size_t i = 0; i < players.size(); ++i) {
    // A record past the base is compared with the create-a-player record, the same one
    // rebuild_players fills added places with. An added record equal to it can thus be left out.
    // With a base too short to have one, the record is listed without a comparison.
    const db::Player* reference = i < base.size() ? &base[i]
                                  : base.size() > roster_edits::kCreateAPlayerRecord
                                      ? &base[roster_edits::kCreateAPlayerRecord]
                                      : nullptr;
    if (reference != nullptr && same_texts(*reference, players[i]) &&
        fields_of(*reference) == fields_of(players[i])) {
      continue;
    }
    s.players.push_back(best_source(i, players[i], base, sources));
  }
  for (std::size_t j = 0; j < teams.size(); ++j) {
    // A changed or added team is sent whole, not as differences.
    if (j >= base_teams.size() || !(teams[j] == base_teams[j])) s.teams.push_back(teams[j]);
  }
  for (const auto& [record, look] : applied.looks) {
    if (const auto* stock = std::get_if<roster_edits::StockLook>(&look)) {
      s.looks.emplace_back(low16(record), SharedStock{low16(stock->record), stock->team});
    } else {
      const db::Player& whole = std::get<db::Player>(look);
      // The pair's first number is the record that wears the look; the look's own index goes in as
      // the record of the shared player, and build restores it from there.
      s.looks.emplace_back(low16(record), best_source(whole.index, whole, base, sources));
    }
  }
  for (const auto& [record, profile] : applied.profiles) s.profiles.emplace_back(low16(record), profile);
  for (const auto& [record, model] : applied.models) s.models.emplace_back(low16(record), model);
  for (const auto& [slot, moves] : created)
    s.created_moves.push_back({static_cast<std::uint8_t>(slot), moves});
  return s;
}

Result<Rebuilt> SharedRoster::rebuild_players(std::span<const db::Player> base) const {
  const std::size_t n = player_count;
  // A roster can add records to the base but not take some away, so a count below the base's size
  // is refused.
  if (n > kMaxPlayers || n < base.size()) {
    return fail(text_error(fmt::format("the roster has {} player records (the disc {}, at most {})", n,
                                       base.size(), kMaxPlayers)));
  }
  if (base.size() <= roster_edits::kCreateAPlayerRecord) {
    return fail(text_error("the disc has no create-a-player record"));
  }
  Rebuilt out;
  out.players.assign(base.begin(), base.end());
  out.players.reserve(n);
  // Added places start as the create-a-player record under their own index; a listed record then
  // replaces the filler.
  for (std::size_t k = base.size(); k < n; ++k) {
    db::Player filler = base[roster_edits::kCreateAPlayerRecord];
    filler.index = k;
    out.players.push_back(std::move(filler));
  }
  for (const SharedPlayer& p : players) {
    if (p.record >= n) return fail(text_error(fmt::format("record {} is past the {} records", p.record, n)));
    // Built from the untouched base and not from the records rebuilt so far, so one change never
    // builds on another. If a record is listed twice, the later one stays.
    KOVO_TRY(out.players[p.record], SharedPlayer::build(p, base));
  }
  for (const auto& [record, look] : looks) {
    if (const auto* stock = std::get_if<SharedStock>(&look)) {
      // StockLook takes the team first and SharedStock the record first; swapping them here could
      // go unnoticed.
      out.applied.looks[record] = roster_edits::StockLook{stock->team, stock->record};
    } else {
      KOVO_TRY(db::Player whole, SharedPlayer::build(std::get<SharedPlayer>(look), base));
      out.applied.looks[record] = std::move(whole);
    }
  }
  for (const auto& [record, profile] : profiles) out.applied.profiles[record] = profile;
  for (const auto& [record, model] : models) out.applied.models[record] = model;
  return out;
}

Result<std::vector<db::Team>> SharedRoster::rebuild_teams(std::span<const db::Team> base) const {
  const std::size_t t = team_count;
  if (t > kMaxTeams || t < base.size()) {
    return fail(text_error(
        fmt::format("the roster has {} teams (the disc {}, at most {})", t, base.size(), kMaxTeams)));
  }
  // An empty slot marks a team not yet supplied. The base fills the first ones and the listed
  // teams replace or add to them. With 30 base teams, a count of 32 and only team 31 listed, the
  // result is the error that team 30 is missing.
  std::vector<std::optional<db::Team>> slots(t);
  for (std::size_t k = 0; k < base.size(); ++k) slots[k] = base[k];
  for (const db::Team& team : teams) {
    if (team.index >= t) return fail(text_error(fmt::format("team {} is past the {} teams", team.index, t)));
    slots[team.index] = team;
  }
  std::vector<db::Team> out;
  out.reserve(t);
  for (std::size_t k = 0; k < t; ++k) {
    if (!slots[k]) return fail(text_error(fmt::format("team {} is missing", k)));
    out.push_back(std::move(*slots[k]));
  }
  return out;
}

// Turns the list back into a map by save slot; for a slot listed twice the later moves stay.
std::map<std::size_t, roster_edits::Moves> created_moves(const SharedRoster& shared) {
  std::map<std::size_t, roster_edits::Moves> out;
  for (const CreatedMoves& c : shared.created_moves) out[c.slot] = c.moves;
  return out;
}

// --- The match roster ---

namespace {

// Frees zlib's state on each way out, including a thrown panic. `open` is set after a successful
// start, so a stream that never started is not ended. The zeroed stream makes zlib use its default
// allocator.
struct Deflater {
  z_stream zs{};
  bool open = false;
  ~Deflater() {
    if (open) deflateEnd(&zs);
  }
};

// The same guard for reading, which matters for the many early returns of inflate_raw.
struct Inflater {
  z_stream zs{};
  bool open = false;
  ~Inflater() {
    if (open) inflateEnd(&zs);
  }
};

std::vector<std::uint8_t> deflate_raw(const std::vector<std::uint8_t>& body) {
  Deflater d;
  // The negative window size asks for raw DEFLATE with no zlib header or checksum; inflate_raw has
  // to pass the same -15.
  if (deflateInit2(&d.zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw kovo_base::Panic("zlib refused to start a raw DEFLATE stream");
  }
  d.open = true;
  std::vector<std::uint8_t> out(deflateBound(&d.zs, static_cast<uLong>(body.size())));
  d.zs.next_in = const_cast<Bytef*>(body.data());
  d.zs.avail_in = static_cast<uInt>(body.size());
  d.zs.next_out = out.data();
  d.zs.avail_out = static_cast<uInt>(out.size());
  // The buffer has the size of zlib's own upper bound, so a single call must finish the stream.
  // Anything else is a panic and not an error for the caller.
  if (deflate(&d.zs, Z_FINISH) != Z_STREAM_END) throw kovo_base::Panic("raw DEFLATE did not fit its bound");
  out.resize(d.zs.total_out);
  return out;
}

// Raw DEFLATE, stopped as soon as the output would pass `limit`; the stream must end exactly at
// the end of the input. The output grows with what the stream really produces.
std::optional<std::vector<std::uint8_t>> inflate_raw(std::span<const std::uint8_t> packed,
                                                     std::size_t limit) {
  Inflater f;
  if (inflateInit2(&f.zs, -15) != Z_OK) return std::nullopt;
  f.open = true;
  f.zs.next_in = const_cast<Bytef*>(packed.data());
  f.zs.avail_in = static_cast<uInt>(packed.size());
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[16384];
  for (;;) {
    // The chunk is reused on each turn, so its output has to be copied out before the next call.
    f.zs.next_out = chunk;
    f.zs.avail_out = sizeof chunk;
    const int ret = inflate(&f.zs, Z_NO_FLUSH);
    // Input that breaks off early ends here too: once inflate can make no progress it returns
    // Z_BUF_ERROR, so the loop cannot spin.
    if (ret != Z_OK && ret != Z_STREAM_END) return std::nullopt;
    const std::size_t produced = sizeof chunk - f.zs.avail_out;
    // Tested before the copy, so `out` never grows beyond the limit, however far a small input
    // would expand.
    if (out.size() + produced > limit) return std::nullopt;
    out.insert(out.end(), chunk, chunk + produced);
    if (ret == Z_STREAM_END) break;
  }
  // Bytes left after the end of the stream make the input invalid.
  if (f.zs.avail_in != 0) return std::nullopt;
  return out;
}

}  // namespace

Result<std::vector<std::uint8_t>> MatchRoster::pack() const {
  Writer body;
  shared.encode(body);
  body.uv(players.size());
  for (const db::Player& p : players) {
    body.u16(low16(p.index));
    const auto f = fields_of(p);
    // Sends all the shared fields, unlike the differences in `shared`, so unpack can restore these
    // players without a base. Cells beyond kSharedFields are not sent.
    for (std::size_t n = 0; n < kSharedFields; ++n) body.iv(f[n]);
    body.str(p.firstName);
    body.str(p.lastName);
    body.str(p.code);
  }
  const std::vector<std::uint8_t> packed = deflate_raw(body.out());
  std::vector<std::uint8_t> out(kMatchMagic, kMatchMagic + 4);
  out.push_back(kVersion);
  out.insert(out.end(), packed.begin(), packed.end());
  // The limit covers the five header bytes as well, as does the size test in unpack.
  if (out.size() > kMaxPacked) {
    return fail(text_error(fmt::format("the roster takes {} KiB packed; a match carries at most {} KiB",
                                       out.size() / 1024, kMaxPacked / 1024)));
  }
  return out;
}

Result<MatchRoster> MatchRoster::unpack(std::span<const std::uint8_t> bytes) {
  // The length is tested first, so the comparison of the magic and the read of byte 4 stay inside
  // the input.
  if (bytes.size() < 5 || bytes.size() > kMaxPacked || std::memcmp(bytes.data(), kMatchMagic, 4) != 0 ||
      bytes[4] != kVersion) {
    return fail(text_error("the match's roster is not one this game reads"));
  }
  const auto body = inflate_raw(bytes.subspan(5), kMaxUnpacked);
  if (!body) return fail(text_error("the match's roster does not unpack"));
  Reader r(*body);
  MatchRoster m;
  // SharedRoster::read leaves the reader at the player count that pack wrote straight after the
  // shared roster.
  KOVO_TRY(m.shared, SharedRoster::read(r));
  KOVO_TRY(std::size_t count, r.len(kMaxMatchPlayers));
  for (std::size_t k = 0; k < count; ++k) {
    KOVO_TRY(std::uint16_t record, r.u16());
    std::vector<std::int16_t> values(kSharedFields);
    for (std::size_t n = 0; n < kSharedFields; ++n) {
      KOVO_TRY(values[n], r.i16());
    }
    db::Player p = with_fields(blank(record), std::move(values));
    // The writable texts_of yields first name, last name and code, the order in which pack wrote
    // them.
    for (std::string* text : texts_of(p)) {
      KOVO_TRY(*text, r.str());
    }
    m.players.push_back(std::move(p));
  }
  // The whole body must be used up; this is the check that SharedRoster::read leaves to its
  // caller.
  if (r.left() != 0) return fail(text_error("roster: trailing bytes"));
  return m;
}

}  // namespace kovo_assets::roster_share
