/*
 * Turns netplay messages into datagrams and back. Message::encode writes a header of marker,
 * version and kind and then the body, and split appends the token, cutting a long encoding into
 * Parts that each carry it. On the way in, open takes the token off, Reassembly::add joins Parts
 * and Message::decode reads the result, refusing bytes left over. Most bodies are a walk over the
 * message's field list, so both directions share one order; Inputs, Part and the set-up are coded
 * by hand, and there a writer and its reader must change together. Bad input comes back as a
 * DecodeError or nullopt, not as an exception.
 */
#include "kovo_net/netplay/protocol.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <sys/random.h>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.hpp"
#include "base/panic.hpp"
#include "base/varint.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

#include <fmt/format.h>

namespace kovo_net::netplay::protocol {

using wire::DecodeError;
using wire::fail;
using wire::Reader;
using wire::Writer;

// --- The match set-up ----------------------------------------------------------------------------

void setup(Writer& w, const MatchSetup& s) {
  w.str(s.court);
  w.u16(s.teams[0]);
  w.u16(s.teams[1]);
  w.uv(s.players.size());
  for (const std::uint16_t id : s.players) w.u16(id);
  w.u32(s.seed);
  // No count goes before the seat teams: their number is fixed by the type, and setup_in reads
  // just as many.
  for (const std::uint8_t t : s.seat_teams) w.u8(t);
  // A set-up without a world still writes a block, an empty one, so the fields after it keep their
  // places.
  w.bytes(s.world ? s.world->world_bytes() : std::vector<std::uint8_t>{});
  w.bytes(s.looks);
  w.bytes(s.roster);
}

// Reads the fields in the order setup writes them. The checks on seats, ids and teams wait until
// the world is read, because the number of player ids must equal the world's own count of players.
wire::Result<MatchSetup> setup_in(Reader& r, const DiscData& disc) {
  MatchSetup s;
  KOVO_TRY(s.court, r.str(kMaxText));
  KOVO_TRY(s.teams[0], r.u16());
  KOVO_TRY(s.teams[1], r.u16());
  // The count is held to kMaxSetupPlayers before it sizes the reserve, so a few bytes cannot ask
  // for a huge list.
  KOVO_TRY(const std::uint64_t count, r.len(kMaxSetupPlayers));
  s.players.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t k = 0; k < count; ++k) {
    KOVO_TRY(const std::uint16_t id, r.u16());
    s.players.push_back(id);
  }
  KOVO_TRY(s.seed, r.u32());
  for (std::uint8_t& t : s.seat_teams) {
    KOVO_TRY(t, r.u8());
  }
  KOVO_TRY(const auto world_bytes, r.bytes(kMaxWorld));
  auto world = disc.read_world(world_bytes);
  // Refuses both a failed read and a read that succeeded but holds no world; the lines below
  // dereference it.
  if (!world || !*world) return fail(DecodeError::bad("world"));
  s.world = OwnedWorld(std::move(*world));

  const bool seats_ok =
      std::all_of(s.seat_teams.begin(), s.seat_teams.end(), [](std::uint8_t t) { return t <= 1; });
  const bool ids_ok =
      std::all_of(s.players.begin(), s.players.end(), [](std::uint16_t id) { return id <= kMaxPlayerId; });
  const bool teams_ok = s.teams[0] <= kMaxTeam && s.teams[1] <= kMaxTeam;
  if (!seats_ok || !ids_ok || !teams_ok || s.players.size() != s.world->players()) {
    return fail(DecodeError::bad("setup seat teams/roster length"));
  }

  KOVO_TRY(const auto looks, r.bytes(kMaxLooks));
  s.looks.assign(looks.begin(), looks.end());
  KOVO_TRY(const auto roster, r.bytes(kMaxRoster));
  s.roster.assign(roster.begin(), roster.end());
  return s;
}

// --- The frame codings ---------------------------------------------------------------------------

void record(Writer& w, const Input& in) { w.u64(kovo_sim::snapshot::pack_input(in)); }

wire::Result<Input> record_in(Reader& r) {
  KOVO_TRY(const std::uint64_t packed, r.u64());
  return kovo_sim::snapshot::unpack_input(packed);
}

// Gives the input as a receiver will decode it: whatever the packed record does not carry is lost
// here too. Comparing or playing this value locally therefore agrees with the far side.
Input on_wire(const Input& in) noexcept {
  return kovo_sim::snapshot::unpack_input(kovo_sim::snapshot::pack_input(in));
}

// Writes each frame as a mask byte followed by an 8-byte record for each seat that differs from
// the frame before; the first frame is compared with default inputs. With two seats, a frame where
// nothing changed takes 1 byte, and one where only seat 1 changed takes mask 2 and a record, 9
// bytes.
void seat_frames(Writer& w, std::size_t seats, std::span<const std::vector<Input>> frames) {
  std::vector<Input> previous(seats);
  for (const auto& frame : frames) {
    // A frame shorter than the seat list leaves the missing seats' bits clear and their previous
    // inputs as they were, so the reader repeats the same inputs for them.
    const std::size_t n = std::min(seats, frame.size());
    std::uint8_t mask = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (frame[i] != previous[i]) mask = static_cast<std::uint8_t>(mask | 1u << (i % 8));
    }
    w.u8(mask);
    for (std::size_t i = 0; i < n; ++i) {
      if (frame[i] != previous[i]) record(w, frame[i]);
      previous[i] = frame[i];
    }
  }
}

namespace {

// The seat-list coding into `frames`, whose lists keep their room.
wire::Result<void> seat_frames_into(Reader& r, std::size_t seats, std::size_t count,
                                    std::vector<std::vector<Input>>& frames) {
  // Each frame read grows the list by one at most: it holds no more lists than the bytes hold masks.
  frames.reserve(std::min(count, r.remaining()));
  std::size_t k = 0;
  for (; k < count; ++k) {
    KOVO_TRY(const std::uint8_t mask, r.u8());
    // Lists left from an earlier message are reused; a new one is added only when there are too
    // few.
    if (frames.size() == k) frames.emplace_back();
    // A frame starts as the one before it (all-zero records before the first).
    std::vector<Input>& frame = frames[k];
    if (k == 0) {
      frame.assign(seats, Input{});
    } else {
      frame.assign(frames[k - 1].begin(), frames[k - 1].end());
    }
    for (std::size_t i = 0; i < seats; ++i) {
      if ((mask >> (i % 8) & 1) != 0) {
        KOVO_TRY(frame[i], record_in(r));
      }
    }
  }
  // Cuts off lists left from a longer earlier message. A failed read returns before this line, so
  // after an error the contents of `frames` must not be used.
  frames.resize(k);
  return {};
}

}  // namespace

wire::Result<std::vector<std::vector<Input>>> seat_frames_in(Reader& r, std::size_t seats,
                                                             std::size_t count) {
  std::vector<std::vector<Input>> frames;
  KOVO_TRY_VOID(seat_frames_into(r, seats, count, frames));
  return frames;
}

// Codes one frame against the one before it: a mask of present seats, a mask of changed ones, then
// a record for each changed seat. With seats 0 and 2 present and only seat 2 changed, the masks
// are 5 and 4 and the size is 2 + 8 = 10 bytes.
FrameCode frame_code(const game::Frame& frame, const game::Frame& previous) noexcept {
  FrameCode code;
  std::uint8_t present = 0;
  std::uint8_t changed = 0;
  // Records start after the two mask bytes, which are filled in last, once the loop has settled
  // them.
  std::size_t at = 2;
  for (std::size_t i = 0; i < game::kSeats; ++i) {
    if (!frame.seats[i]) continue;
    present = static_cast<std::uint8_t>(present | 1u << i);
    // A seat that was empty before counts as having held a default input. If it appears with just
    // that input, it is present but not changed and sends no record; six_frames_in makes the same
    // assumption.
    if (*frame.seats[i] == previous.seats[i].value_or(Input{})) continue;
    changed = static_cast<std::uint8_t>(changed | 1u << i);
    // The record as Writer::u64 writes it: little-endian.
    const std::uint64_t packed = kovo_sim::snapshot::pack_input(*frame.seats[i]);
    for (std::size_t b = 0; b < 8; ++b) code.bytes[at++] = static_cast<std::uint8_t>(packed >> (8 * b));
  }
  code.bytes[0] = present;
  code.bytes[1] = changed;
  code.size = static_cast<std::uint8_t>(at);
  return code;
}

// Chains the frames: each is coded against its forerunner and the first against an empty frame. A
// reader must therefore start at the first one, but any leading part of the bytes that ends on a
// frame stands alone.
void six_frames(Writer& w, std::span<const game::Frame> frames) {
  game::Frame previous;
  for (const auto& frame : frames) {
    w.raw(frame_code(frame, previous).view());
    previous = frame;
  }
}

wire::Result<std::vector<game::Frame>> six_frames_in(Reader& r, std::size_t count) {
  std::vector<game::Frame> frames;
  // A frame takes at least its two mask bytes, so the bytes left bound how many frames can follow,
  // whatever the count claims.
  frames.reserve(std::min(count, r.remaining() / 2));
  game::Frame previous;
  for (std::size_t k = 0; k < count; ++k) {
    KOVO_TRY(const std::uint8_t present, r.u8());
    KOVO_TRY(const std::uint8_t changed, r.u8());
    game::Frame frame;
    for (std::size_t i = 0; i < game::kSeats; ++i) {
      const bool is_present = (present >> i & 1) != 0;
      const bool is_changed = (changed >> i & 1) != 0;
      // frame_code sets a changed bit only for a present seat, so a changed bit alone is a
      // malformed frame.
      if (is_changed && !is_present) return fail(DecodeError::bad("frame mask"));
      if (is_changed) {
        KOVO_TRY(frame.seats[i], record_in(r));
      } else if (is_present) {
        frame.seats[i] = previous.seats[i].value_or(Input{});
      }
    }
    frames.push_back(frame);
    previous = frame;
  }
  return frames;
}

// --- Kinds ---------------------------------------------------------------------------------------

namespace {

// --- The codings of a field list ---
// One writer (put) and one reader (get) a coding; a message's or record's `fields` names them in
// wire order, and write_fields and read_fields walk the list.

template <class M>
void write_fields(Writer& w, const M& m);
// Declared ahead of the codings because the List ones call write_fields and read_fields for their
// records, while those two call put and get for each field.
template <class M>
wire::Result<void> read_fields(Reader& r, const DiscData& disc, M& m);

void put(Writer& w, std::uint8_t v, coding::U8) { w.u8(v); }
void put(Writer& w, std::uint32_t v, coding::U32) { w.u32(v); }
void put(Writer& w, std::uint64_t v, coding::U64) { w.u64(v); }
void put(Writer& w, std::uint64_t v, coding::Uv) { w.uv(v); }
void put(Writer& w, bool v, coding::Flag) { w.flag(v); }
void put(Writer& w, const std::string& v, coding::Text) { w.str(v); }
void put(Writer& w, const Blob& v, coding::Block) { w.bytes(v); }
template <std::size_t N>
void put(Writer& w, const std::array<std::uint8_t, N>& v, coding::Raw) {
  w.raw(v);
}
void put(Writer& w, const MatchSetup& v, coding::Setup) { setup(w, v); }
void put(Writer& w, const std::optional<MatchSetup>& v, coding::MaybeSetup) {
  w.u8(v ? 1 : 0);
  if (v) setup(w, *v);
}
// 0xFF stands for no value, so a real value of 0xFF would read back as none; values sent with this
// coding must stay below it.
void put(Writer& w, const std::optional<std::uint8_t>& v, coding::ByteOrNone) { w.u8(v.value_or(0xFF)); }
template <class E>
void put(Writer& w, E v, coding::Below) {
  w.u8(static_cast<std::uint8_t>(v));
}
template <class T>
void put(Writer& w, const std::vector<T>& v, coding::List) {
  w.uv(v.size());
  for (const T& record : v) write_fields(w, record);
}
void put(Writer& w, std::int16_t v, coding::Lead) { w.iv(v); }
void put(Writer& w, const std::vector<game::Frame>& v, coding::SixFrames) {
  w.uv(v.size());
  six_frames(w, v);
}

wire::Result<void> get(Reader& r, const DiscData&, std::uint8_t& v, coding::U8) {
  KOVO_TRY(v, r.u8());
  return {};
}
wire::Result<void> get(Reader& r, const DiscData&, std::uint32_t& v, coding::U32) {
  KOVO_TRY(v, r.u32());
  return {};
}
wire::Result<void> get(Reader& r, const DiscData&, std::uint64_t& v, coding::U64) {
  KOVO_TRY(v, r.u64());
  return {};
}
wire::Result<void> get(Reader& r, const DiscData&, std::uint64_t& v, coding::Uv) {
  KOVO_TRY(v, r.uv());
  return {};
}
wire::Result<void> get(Reader& r, const DiscData&, bool& v, coding::Flag) {
  KOVO_TRY(v, r.flag());
  return {};
}
wire::Result<void> get(Reader& r, const DiscData&, std::string& v, coding::Text) {
  KOVO_TRY(v, r.str(kMaxText));
  return {};
}
// The coding tag carries the field's own size limit, so each block is bounded where its message
// lists it.
wire::Result<void> get(Reader& r, const DiscData&, Blob& v, coding::Block c) {
  KOVO_TRY(const auto bytes, r.bytes(c.most));
  v.assign(bytes.begin(), bytes.end());
  return {};
}
template <std::size_t N>
wire::Result<void> get(Reader& r, const DiscData&, std::array<std::uint8_t, N>& v, coding::Raw) {
  KOVO_TRY(const auto bytes, r.raw(N));
  std::copy(bytes.begin(), bytes.end(), v.begin());
  return {};
}
wire::Result<void> get(Reader& r, const DiscData& disc, MatchSetup& v, coding::Setup) {
  KOVO_TRY(v, setup_in(r, disc));
  return {};
}
// Any byte but 0 means a set-up follows, though put writes only 1. The reset clears a value held
// from before, so an absent set-up does not leave the old one in place.
wire::Result<void> get(Reader& r, const DiscData& disc, std::optional<MatchSetup>& v, coding::MaybeSetup) {
  KOVO_TRY(const std::uint8_t present, r.u8());
  v.reset();
  if (present != 0) {
    KOVO_TRY(v, setup_in(r, disc));
  }
  return {};
}
wire::Result<void> get(Reader& r, const DiscData&, std::optional<std::uint8_t>& v, coding::ByteOrNone) {
  KOVO_TRY(const std::uint8_t b, r.u8());
  v = b == 0xFF ? std::nullopt : std::optional<std::uint8_t>(b);
  return {};
}
// The byte is compared with the bound before the cast, so the enum never receives a number outside
// its range; the coding's word names the field in the error.
template <class E>
wire::Result<void> get(Reader& r, const DiscData&, E& v, coding::Below c) {
  KOVO_TRY(const std::uint8_t b, r.u8());
  if (b >= c.bound) return fail(DecodeError::bad(c.word));
  v = static_cast<E>(b);
  return {};
}
// Records are appended as they are read, so the list grows only as far as the bytes really go; the
// first record that fails ends the read.
template <class T>
wire::Result<void> get(Reader& r, const DiscData& disc, std::vector<T>& v, coding::List c) {
  KOVO_TRY(const std::uint64_t n, r.len(c.most));
  v.clear();
  for (std::uint64_t k = 0; k < n; ++k) {
    T record;
    KOVO_TRY_VOID(read_fields(r, disc, record));
    v.push_back(std::move(record));
  }
  return {};
}
wire::Result<void> get(Reader& r, const DiscData&, std::int16_t& v, coding::Lead) {
  KOVO_TRY(const std::int64_t lead, r.iv());
  // The wire integer is wider than the field. Without this check a lead of 40000 would be cut to
  // -25536 and taken for a peer far behind.
  if (lead < std::numeric_limits<std::int16_t>::min() || lead > std::numeric_limits<std::int16_t>::max()) {
    return fail(DecodeError::bad("lead"));
  }
  v = static_cast<std::int16_t>(lead);
  return {};
}
wire::Result<void> get(Reader& r, const DiscData&, std::vector<game::Frame>& v, coding::SixFrames) {
  KOVO_TRY(const std::uint64_t n, r.len(kMaxFrames));
  KOVO_TRY(v, six_frames_in(r, static_cast<std::size_t>(n)));
  return {};
}

// Passed to M::fields, which calls it once for each field with a member pointer and a coding tag;
// the tag's type picks the put overload. A new coding needs both a put and a get.
template <class M>
struct FieldWriter {
  Writer& w;
  const M& m;
  template <class T, class Coding>
  void operator()(T M::*field, Coding coding) const {
    put(w, m.*field, coding);
  }
};

// Reads field after field until one fails; that failure is the list's.
template <class M>
struct FieldReader {
  Reader& r;
  const DiscData& disc;
  M& m;
  wire::Result<void> status{};
  template <class T, class Coding>
  void operator()(T M::*field, Coding coding) {
    if (status) status = get(r, disc, m.*field, coding);
  }
};

template <class M>
void write_fields(Writer& w, const M& m) {
  FieldWriter<M> writer{w, m};
  M::fields(writer);
}
template <class M>
wire::Result<void> read_fields(Reader& r, const DiscData& disc, M& m) {
  FieldReader<M> reader{r, disc, m};
  M::fields(reader);
  return reader.status;
}

// --- The two bodies coded by hand ---

void write_body(Writer& w, const Inputs& m) {
  w.uv(m.confirm_from);
  w.uv(m.first);
  w.bytes(m.seats);
  w.uv(m.frames.size());
  // The frames carry no seat count of their own: the reader takes it from the length of the seat
  // list written above, so that list must come first.
  seat_frames(w, m.seats.size(), m.frames);
}
void write_body(Writer& w, const Part& m) {
  w.u16(m.id);
  w.u8(m.index);
  w.u8(m.count);
  // The piece has no length before it and runs to the end of the message, so nothing may be
  // written after it.
  w.raw(m.piece);
}
// Every other kind's body is its field list.
template <class M>
void write_body(Writer& w, const M& m) {
  write_fields(w, m);
}

// The Inputs' room is kept: no list is made again for a peer's pad traffic.
wire::Result<void> read_body(Reader& r, const DiscData&, Inputs& m) {
  KOVO_TRY(m.confirm_from, r.uv());
  KOVO_TRY(m.first, r.uv());
  KOVO_TRY(const auto seats, r.bytes(kMaxPeople));
  m.seats.assign(seats.begin(), seats.end());
  KOVO_TRY(const std::uint64_t n, r.len(kMaxFrames));
  // The seat count here is the sender's claim, bounded by kMaxPeople; take_inputs later compares
  // the list with the peer's real seats.
  return seat_frames_into(r, m.seats.size(), static_cast<std::size_t>(n), m.frames);
}
wire::Result<void> read_body(Reader& r, const DiscData&, Part& m) {
  KOVO_TRY(m.id, r.u16());
  KOVO_TRY(m.index, r.u8());
  KOVO_TRY(m.count, r.u8());
  // Refuses a count of 0 as well, since no index is below it.
  if (m.index >= m.count) return fail(DecodeError::bad("part"));
  const auto piece = r.rest();
  m.piece.assign(piece.begin(), piece.end());
  return {};
}
template <class M>
wire::Result<void> read_body(Reader& r, const DiscData& disc, M& m) {
  return read_fields(r, disc, m);
}

// --- The table of kinds, by number ---
// Built from every message's kKind, for a receiver that has only the kind byte.

using BodyReader = wire::Result<Message> (*)(Reader&, const DiscData&);

template <class M>
wire::Result<Message> read_kind(Reader& r, const DiscData& disc) {
  M m;
  KOVO_TRY_VOID(read_body(r, disc, m));
  return Message{std::move(m)};
}

// What the table knows of one kind number. An unused number keeps the defaults, and these read as
// a kind either side may send, so `read` has to be tested for null before the other two mean
// anything.
struct Facts {
  BodyReader read = nullptr;  // none: no such kind
  Sender sender = Sender::Either;
  Travel travel = Travel::Whole;
};

// The pointer serves only to deduce the variant's list of kinds; it is null and not dereferenced.
// Adding a message type to MessageValue is enough to enter it in the table.
template <class... Kinds>
constexpr std::array<Facts, 256> by_number(const std::variant<Kinds...>*) {
  std::array<Facts, 256> facts{};
  ((facts[Kinds::kKind.number] = Facts{read_kind<Kinds>, Kinds::kKind.sender, Kinds::kKind.travel}), ...);
  return facts;
}
constexpr std::array<Facts, 256> kFacts = by_number(static_cast<const MessageValue*>(nullptr));

// Compares every pair of kind numbers at compile time. With two alike, by_number would let the
// later kind overwrite the earlier one, which could then be sent but not read.
template <class... Kinds>
constexpr bool numbers_apart(const std::variant<Kinds...>*) {
  constexpr std::array<std::uint8_t, sizeof...(Kinds)> numbers{Kinds::kKind.number...};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    for (std::size_t j = i + 1; j < numbers.size(); ++j) {
      if (numbers[i] == numbers[j]) return false;
    }
  }
  return true;
}
static_assert(numbers_apart(static_cast<const MessageValue*>(nullptr)), "two kinds share a number");

wire::Result<Message> body_in(std::uint8_t kind, Reader& r, const DiscData& disc) {
  // The table has an entry for each of the 256 values a byte can take, so the index needs no
  // check.
  const BodyReader read = kFacts[kind].read;
  if (read == nullptr) return fail(DecodeError::bad("message kind"));
  return read(r, disc);
}

}  // namespace

std::uint8_t Message::kind() const noexcept {
  return std::visit([](const auto& m) { return std::decay_t<decltype(m)>::kKind.number; },
                    static_cast<const MessageValue&>(*this));
}

// The result carries no token; split or seal adds that when the datagram is made.
std::vector<std::uint8_t> Message::encode() const {
  Writer w;
  w.u8(kMarker);
  w.u8(kVersion);
  w.u8(kind());
  std::visit([&w](const auto& m) { write_body(w, m); }, static_cast<const MessageValue&>(*this));
  return std::move(w).take();
}

namespace {

// Each byte is judged as soon as it is there, before the next is required. One foreign byte is
// therefore reported as not ours rather than short, and two bytes with another version as a
// version mismatch, even with no kind byte.
wire::Result<void> header_in(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return fail(DecodeError::short_data());
  if (bytes[0] != kMarker) return fail(DecodeError::not_ours());
  if (bytes.size() < 2) return fail(DecodeError::short_data());
  if (bytes[1] != kVersion) return fail(DecodeError::version(bytes[1]));
  if (bytes.size() < 3) return fail(DecodeError::short_data());
  return {};
}

// The body of a kind whose message is read into one of its kind in place.
template <class M>
wire::Result<void> body_into(Reader& r, const DiscData& disc, Message& into) {
  // Reuses the message already in `into` when it is of the same kind, and with it the room of its
  // lists; otherwise replaces it with an empty one.
  M* m = std::get_if<M>(static_cast<MessageValue*>(&into));
  if (m == nullptr) m = &into.emplace<M>();
  return read_body(r, disc, *m);
}

}  // namespace

wire::Result<Message> Message::decode(std::span<const std::uint8_t> bytes, const DiscData& disc) {
  KOVO_TRY_VOID(header_in(bytes));
  Reader r(bytes, 3);
  KOVO_TRY(auto message, body_in(bytes[2], r, disc));
  // A body must use up all its bytes; leftovers mean the two sides disagree about the layout.
  if (!r.at_end()) return fail(DecodeError::bad("trailing bytes"));
  return message;
}

// Inputs and InRound are read over the message already in `into`, while other kinds go through
// decode and are then assigned. When an in-place read fails, `into` may hold a mix of old and new
// fields, so use it only after success.
wire::Result<void> Message::decode_into(std::span<const std::uint8_t> bytes, const DiscData& disc,
                                        Message& into) {
  KOVO_TRY_VOID(header_in(bytes));
  const std::uint8_t kind = bytes[2];
  if (kind != Inputs::kKind.number && kind != InRound::kKind.number) {
    KOVO_TRY(into, decode(bytes, disc));
    return {};
  }
  Reader r(bytes, 3);
  KOVO_TRY_VOID(kind == Inputs::kKind.number ? body_into<Inputs>(r, disc, into)
                                             : body_into<InRound>(r, disc, into));
  if (!r.at_end()) return fail(DecodeError::bad("trailing bytes"));
  return {};
}

// Finds the cookie without decoding the body, by taking the last kCookieBytes of a Join or a
// ListMatches. This holds only while the cookie is the final field of both, and the datagram's
// token must be off already, or its bytes would be taken instead.
std::optional<Cookie> trailing_cookie(std::span<const std::uint8_t> encoding) noexcept {
  if (encoding.size() < kHeader + kCookieBytes || encoding[0] != kMarker || encoding[1] != kVersion)
    return std::nullopt;
  if (encoding[2] != kJoinKind && encoding[2] != kListMatchesKind) return std::nullopt;
  Cookie c{};
  std::copy(encoding.end() - static_cast<std::ptrdiff_t>(kCookieBytes), encoding.end(), c.begin());
  return c;
}

bool wrapped_in_round(std::uint8_t kind) noexcept {
  return kFacts[kind].read != nullptr && kFacts[kind].travel == Travel::InRound;
}

// A kind marked Either passes both this test and sent_by_server; an unused number passes neither.
bool sent_by_client(std::uint8_t kind) noexcept {
  return kFacts[kind].read != nullptr && kFacts[kind].sender != Sender::Server;
}

bool sent_by_server(std::uint8_t kind) noexcept {
  return kFacts[kind].read != nullptr && kFacts[kind].sender != Sender::Client;
}

// --- The datagram's token ------------------------------------------------------------------------

std::optional<Opened> open(std::span<const std::uint8_t> datagram) noexcept {
  // Ensures that the body left after cutting off the token has room for a whole header.
  if (datagram.size() < kHeader + kTokenBytes) return std::nullopt;
  Opened o;
  // The body is a view into the datagram, so it is good only while the caller keeps that buffer
  // unchanged.
  o.body = datagram.first(datagram.size() - kTokenBytes);
  std::copy(datagram.end() - static_cast<std::ptrdiff_t>(kTokenBytes), datagram.end(), o.token.begin());
  return o;
}

// `body` must not lie inside `out`: the resize may move or cut that storage before the copy reads
// it.
void seal(std::span<const std::uint8_t> body, const Token& token, std::vector<std::uint8_t>& out) {
  out.resize(body.size() + kTokenBytes);
  std::copy(body.begin(), body.end(), out.begin());
  std::copy(token.begin(), token.end(), out.begin() + static_cast<std::ptrdiff_t>(body.size()));
}

// getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes on
// from where it stopped. Any other failure throws, so no caller goes on with a buffer that is
// partly unfilled.
void random_bytes(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = getrandom(out.data() + got, out.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw kovo_base::Panic("the operating system gave no random bytes for netplay");
    got += static_cast<std::size_t>(n);
  }
}

Token draw_token() {
  Token t{};
  random_bytes(t);
  return t;
}

// The bytes are static, so the span stays valid for the life of the program. They are header and
// reason only, with no token.
std::span<const std::uint8_t> version_refusal() noexcept {
  static constexpr std::array<std::uint8_t, 4> kRefusal{kMarker, kVersion, Refuse::kKind.number,
                                                        static_cast<std::uint8_t>(Refusal::Version)};
  return kRefusal;
}

namespace {

// Drops the later half of the frames until the encoding fits, for example 40, 20, 10. It encodes
// again each time because a frame's size depends on what changed in it, and it stops at no frames
// even if the rest is still too long.
template <class M>
void halve_until_it_fits(M& m) {
  while (!m.frames.empty() && Message{m}.encode().size() > kMaxUnsplit) m.frames.resize(m.frames.size() / 2);
}

}  // namespace

void fit_one_datagram(Inputs& m) { halve_until_it_fits(m); }

// Builds the encoding of a Frames message from codes already made, without coding a frame again.
// run.ends[k] is where frame k's code ends in run.bytes, so the first n frames are simply its
// first ends[n - 1] bytes. Of `head` only the four leading fields are read, not its frame list.
void fitted_frames(const Frames& head, const FrameRun& run, std::size_t count,
                   std::vector<std::uint8_t>& out) {
  count = std::min(count, run.ends.size());
  // The header and the four head fields (each at most a uv's 10 bytes) are written in place, as
  // Writer's u8, uv and iv write them, and go into `out` whole.
  namespace varint = kovo_base::varint;
  std::array<std::uint8_t, kHeader + 4 * 10> top{};
  std::size_t at = 0;
  top[at++] = kMarker;
  top[at++] = kVersion;
  top[at++] = kFramesKind;
  at += varint::put_uv(top.data() + at, head.first);
  at += varint::put_uv(top.data() + at, head.next_needed);
  at += varint::put_uv(top.data() + at, head.latest);
  at += varint::put_uv(top.data() + at, varint::zigzag(head.lead));
  // Counts the frame count's own varint as well, which grows by a byte for every 7 bits: 127
  // frames need one byte for it, 128 need two.
  const auto size_with = [&](std::size_t n) {
    std::size_t count_bytes = 1;
    for (std::size_t v = n; v >= 0x80; v >>= 7) ++count_bytes;
    return at + count_bytes + (n == 0 ? 0 : run.ends[n - 1]);
  };
  while (count > 0 && size_with(count) > kMaxUnsplit) count /= 2;
  std::array<std::uint8_t, 10> count_code{};
  const std::size_t count_bytes = varint::put_uv(count_code.data(), count);
  const std::size_t frame_bytes = count == 0 ? 0 : run.ends[count - 1];
  out.resize(at + count_bytes + frame_bytes);
  std::copy_n(top.begin(), at, out.begin());
  std::copy_n(count_code.begin(), count_bytes, out.begin() + static_cast<std::ptrdiff_t>(at));
  std::copy_n(run.bytes.begin(), frame_bytes, out.begin() + static_cast<std::ptrdiff_t>(at + count_bytes));
}

// `inner` must not point into `out`, whose storage is moved into the Writer before `inner` is
// read; Server::confirm keeps a second buffer and swaps for this reason.
void in_round(std::uint32_t round, std::span<const std::uint8_t> inner, std::vector<std::uint8_t>& out) {
  Writer w(std::move(out));
  w.u8(kMarker);
  w.u8(kVersion);
  w.u8(InRound::kKind.number);
  w.u32(round);
  w.bytes(inner);
  out = std::move(w).take();
}

// --- Splitting -----------------------------------------------------------------------------------

std::string TooLong::to_string() const { return fmt::format("message of {} bytes", bytes); }

tl::expected<std::vector<std::vector<std::uint8_t>>, TooLong> split(std::span<const std::uint8_t> encoding,
                                                                    std::uint16_t id, const Token& token) {
  std::vector<std::vector<std::uint8_t>> out;
  if (encoding.size() <= kMaxUnsplit) {
    out.emplace_back();
    seal(encoding, token, out.back());
    return out;
  }
  // Rounds up, so one byte more than two full pieces makes three.
  const std::size_t n = (encoding.size() + kPiece - 1) / kPiece;
  // Index and count travel as single bytes, so kMaxPieces must not exceed 255.
  if (n > kMaxPieces) return tl::unexpected(TooLong{encoding.size()});
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Every piece but the last is exactly kPiece long, which Reassembly::add insists on.
    const auto piece = encoding.subspan(i * kPiece, std::min(kPiece, encoding.size() - i * kPiece));
    Writer w;
    w.u8(kMarker);
    w.u8(kVersion);
    w.u8(Part::kKind.number);
    w.u16(id);
    w.u8(static_cast<std::uint8_t>(i));
    w.u8(static_cast<std::uint8_t>(n));
    w.raw(piece);
    // Each Part carries the token itself, because open works on one datagram at a time.
    w.raw(token);
    out.push_back(std::move(w).take());
  }
  return out;
}

tl::expected<std::vector<std::vector<std::uint8_t>>, TooLong> datagrams(const Message& message,
                                                                        std::uint16_t id,
                                                                        const Token& token) {
  return split(message.encode(), id, token);
}

// --- Reassembly ----------------------------------------------------------------------------------

void Reassembly::drop(Store::iterator at) {
  // bytes_ is the sum over all pending messages, so it has to fall before the entry and its own
  // count are gone.
  bytes_ -= at->second.bytes;
  pending_.erase(at);
}

// Gives the range of one sender's messages. It relies on the keys being ordered by sender first
// and then by id, with 0 as the lowest id.
std::pair<Reassembly::Store::iterator, Reassembly::Store::iterator> Reassembly::own(const Address& sender) {
  const auto from = pending_.lower_bound(Key{sender, 0});
  auto to = from;
  while (to != pending_.end() && to->first.sender == sender) ++to;
  return {from, to};
}

// Returns `to` when there is nothing to choose; passing the end of the map as `except` excludes
// nothing.
Reassembly::Store::iterator Reassembly::oldest(Store::iterator from, Store::iterator to,
                                               Store::iterator except) {
  auto best = to;
  for (auto it = from; it != to; ++it) {
    if (it == except) continue;
    if (best == to || it->second.first < best->second.first) best = it;
  }
  return best;
}

// Drops one message: the sender's own oldest if it has another, and only then, if `anyone` is set,
// the oldest of all. `except` is the message being filled and is never dropped. False means
// nothing could go, which is what ends the loops in add.
bool Reassembly::make_room(const Address& sender, Store::iterator except, bool anyone) {
  const auto [from, to] = own(sender);
  if (const auto mine = oldest(from, to, except); mine != to) {
    drop(mine);
    return true;
  }
  if (!anyone) return false;
  const auto other = oldest(pending_.begin(), pending_.end(), except);
  if (other == pending_.end()) return false;
  drop(other);
  return true;
}

std::size_t Reassembly::pending_from(const Address& sender) const {
  std::size_t n = 0;
  for (auto it = pending_.lower_bound(Key{sender, 0}); it != pending_.end() && it->first.sender == sender;
       ++it)
    ++n;
  return n;
}

std::size_t Reassembly::bytes_from(const Address& sender) const {
  std::size_t n = 0;
  for (auto it = pending_.lower_bound(Key{sender, 0}); it != pending_.end() && it->first.sender == sender;
       ++it)
    n += it->second.bytes;
  return n;
}

// Stores one piece and returns the whole message when its last gap is filled, in whatever order
// the pieces come. nullopt means either that pieces are still wanted or that this one was refused.
std::optional<std::vector<std::uint8_t>> Reassembly::add(const Address& sender, Time now, std::uint16_t id,
                                                         std::uint8_t index, std::uint8_t count,
                                                         std::span<const std::uint8_t> piece) {
  if (count == 0 || index >= count || piece.size() > kPiece) return std::nullopt;
  // Only the last piece may be shorter than kPiece.
  if (index + 1 != count && piece.size() != kPiece) return std::nullopt;

  for (auto it = pending_.begin(); it != pending_.end();) {
    // The next position is taken first, because drop erases the entry `it` points to. Age runs
    // from a message's first piece, so later pieces do not extend its life.
    const auto next = std::next(it);
    if (elapsed(now, it->second.first) >= kExpiry) drop(it);
    it = next;
  }

  const Key key{sender, id};
  auto at = pending_.find(key);
  if (at == pending_.end()) {
    // At the sender's own limit only its own oldest message gives way; at the limit for all,
    // another sender's may go if this one has none pending.
    if (pending_from(sender) >= kPerSender) make_room(sender, pending_.end(), false);
    if (pending_.size() >= kMaxPending) make_room(sender, pending_.end(), true);
    Pending fresh;
    fresh.slots.resize(count);
    fresh.first = now;
    at = pending_.emplace(key, std::move(fresh)).first;
  }

  Pending& p = at->second;
  // A piece that reuses a pending id with another count is ignored, and the pending message stays
  // as it was.
  if (p.slots.size() != count) return std::nullopt;

  auto& slot = p.slots[index];
  // A repeated piece replaces the one held, so the old size is taken off in every sum below: 300
  // bytes over 300 leave the totals unchanged.
  const std::size_t before = slot ? slot->size() : 0;
  // The sender's own older messages go first; a message alone never passes the sender's share.
  while (bytes_from(sender) - before + piece.size() > kSenderBytes && make_room(sender, at, false)) {
  }
  while (bytes_ - before + piece.size() > kMaxBytes && make_room(sender, at, true)) {
  }
  // Both totals change only after room was made, since the loops above compare the totals as they
  // were before this piece.
  p.bytes = p.bytes - before + piece.size();
  bytes_ = bytes_ - before + piece.size();
  slot.emplace(piece.begin(), piece.end());

  if (!std::all_of(p.slots.begin(), p.slots.end(), [](const auto& s) { return s.has_value(); }))
    return std::nullopt;
  std::vector<std::uint8_t> whole;
  whole.reserve(p.bytes);
  for (const auto& s : p.slots) whole.insert(whole.end(), s->begin(), s->end());
  // Dropped only after the pieces are copied out, since `p` refers to this entry; the sender may
  // then use the id again.
  drop(at);
  return whole;
}

}  // namespace kovo_net::netplay::protocol
