#include "kovo_net/netplay/protocol.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <sys/random.h>
#include <tuple>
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
  for (const std::uint8_t t : s.seat_teams) w.u8(t);
  w.bytes(s.world ? s.world->world_bytes() : std::vector<std::uint8_t>{});
  w.bytes(s.looks);
  w.bytes(s.roster);
}

wire::Result<MatchSetup> setup_in(Reader& r, const DiscData& disc) {
  MatchSetup s;
  KOVO_TRY(s.court, r.str(kMaxText));
  KOVO_TRY(s.teams[0], r.u16());
  KOVO_TRY(s.teams[1], r.u16());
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

Input on_wire(const Input& in) noexcept {
  return kovo_sim::snapshot::unpack_input(kovo_sim::snapshot::pack_input(in));
}

void seat_frames(Writer& w, std::size_t seats, std::span<const std::vector<Input>> frames) {
  std::vector<Input> previous(seats);
  for (const auto& frame : frames) {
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

FrameCode frame_code(const game::Frame& frame, const game::Frame& previous) noexcept {
  FrameCode code;
  std::uint8_t present = 0;
  std::uint8_t changed = 0;
  std::size_t at = 2;
  for (std::size_t i = 0; i < game::kSeats; ++i) {
    if (!frame.seats[i]) continue;
    present = static_cast<std::uint8_t>(present | 1u << i);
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

void six_frames(Writer& w, std::span<const game::Frame> frames) {
  game::Frame previous;
  for (const auto& frame : frames) {
    w.raw(frame_code(frame, previous).view());
    previous = frame;
  }
}

wire::Result<std::vector<game::Frame>> six_frames_in(Reader& r, std::size_t count) {
  std::vector<game::Frame> frames;
  frames.reserve(std::min(count, r.remaining() / 2));
  game::Frame previous;
  for (std::size_t k = 0; k < count; ++k) {
    KOVO_TRY(const std::uint8_t present, r.u8());
    KOVO_TRY(const std::uint8_t changed, r.u8());
    game::Frame frame;
    for (std::size_t i = 0; i < game::kSeats; ++i) {
      const bool is_present = (present >> i & 1) != 0;
      const bool is_changed = (changed >> i & 1) != 0;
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

// --- Bodies written ---

void body(Writer& w, const Join& m) {
  w.str(m.name);
  w.uv(m.joiners.size());
  for (const auto& j : m.joiners) {
    w.str(j.name);
    w.u8(j.side.value_or(0xFF));
  }
  w.u8(m.create ? 1 : 0);
  if (m.create) setup(w, *m.create);
  w.raw(m.disc);
  w.raw(m.cookie);
}
void body(Writer& w, const Ready& m) { w.flag(m.ready); }
void body(Writer& w, const Inputs& m) {
  w.uv(m.confirm_from);
  w.uv(m.first);
  w.bytes(m.seats);
  w.uv(m.frames.size());
  seat_frames(w, m.seats.size(), m.frames);
}
void body(Writer& w, const Checksums& m) {
  w.uv(m.entries.size());
  for (const auto& e : m.entries) {
    w.uv(e.tick);
    w.u64(e.checksum);
  }
}
void body(Writer& w, const Ping& m) { w.u32(m.clock); }
void body(Writer&, const Leave&) {}
void body(Writer& w, const ListMatches& m) {
  w.u32(m.request);
  w.raw(m.cookie);
}
void body(Writer& w, const Rematch& m) { w.u32(m.round); }
void body(Writer& w, const RestartAck& m) { w.u32(m.round); }
void body(Writer& w, const Side& m) { w.u8(m.side); }
void body(Writer& w, const Pick& m) { w.bytes(m.pick); }
void body(Writer& w, const Propose& m) { setup(w, m.setup); }
void body(Writer& w, const Welcome& m) {
  w.bytes(m.seats);
  setup(w, m.setup);
  w.u32(m.version);
}
void body(Writer& w, const Refuse& m) { w.u8(static_cast<std::uint8_t>(m.refusal)); }
void body(Writer& w, const Lobby& m) {
  w.uv(m.seats.size());
  for (const auto& s : m.seats) {
    w.u8(s.seat);
    w.u8(s.team);
    w.str(s.name);
    w.flag(s.ready);
    w.bytes(s.pick);
  }
  w.u32(m.version);
}
void body(Writer& w, const Start& m) { w.uv(m.tick); }
void body(Writer& w, const Frames& m) {
  w.uv(m.first);
  w.uv(m.next_needed);
  w.uv(m.latest);
  w.iv(m.lead);
  w.uv(m.frames.size());
  six_frames(w, m.frames);
}
void body(Writer& w, const State& m) {
  w.uv(m.tick);
  w.bytes(m.snapshot);
}
void body(Writer& w, const Pong& m) {
  w.u32(m.clock);
  w.uv(m.tick);
}
void body(Writer& w, const Close& m) { w.u8(static_cast<std::uint8_t>(m.reason)); }
void body(Writer& w, const MatchList& m) {
  w.u32(m.request);
  w.uv(m.rows.size());
  for (const auto& row : m.rows) {
    w.str(row.name);
    w.str(row.court);
    w.u8(row.people);
    w.flag(row.playing);
    w.flag(row.finished);
  }
}
void body(Writer& w, const Restart& m) {
  w.u32(m.round);
  setup(w, m.setup);
}
void body(Writer& w, const Challenge& m) { w.raw(m.cookie); }
void body(Writer& w, const Part& m) {
  w.u16(m.id);
  w.u8(m.index);
  w.u8(m.count);
  w.raw(m.piece);
}
// An InRound's body from the inner encoding wherever it is held (in_round writes one without a
// message).
void in_round_body(Writer& w, std::uint32_t round, std::span<const std::uint8_t> inner) {
  w.u32(round);
  w.bytes(inner);
}
void body(Writer& w, const InRound& m) { in_round_body(w, m.round, m.inner); }

// --- Bodies read ---
// Each reads the body of its kind after the header; a reader that needs no disc data ignores it.

template <std::size_t N>
wire::Result<std::array<std::uint8_t, N>> fixed(Reader& r) {
  KOVO_TRY(const auto bytes, r.raw(N));
  std::array<std::uint8_t, N> out{};
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return out;
}

Blob owned(std::span<const std::uint8_t> bytes) { return Blob(bytes.begin(), bytes.end()); }

wire::Result<Message> join_in(Reader& r, const DiscData& disc) {
  Join m;
  KOVO_TRY(m.name, r.str(kMaxText));
  KOVO_TRY(const std::uint64_t n, r.len(kMaxPeople));
  for (std::uint64_t k = 0; k < n; ++k) {
    Joiner j;
    KOVO_TRY(j.name, r.str(kMaxText));
    KOVO_TRY(const std::uint8_t side, r.u8());
    if (side != 0xFF) j.side = side;
    m.joiners.push_back(std::move(j));
  }
  KOVO_TRY(const std::uint8_t present, r.u8());
  if (present != 0) {
    KOVO_TRY(m.create, setup_in(r, disc));
  }
  KOVO_TRY(m.disc, fixed<32>(r));
  KOVO_TRY(m.cookie, fixed<16>(r));
  return m;
}

wire::Result<Message> ready_in(Reader& r, const DiscData&) {
  KOVO_TRY(const bool ready, r.flag());
  return Ready{ready};
}

wire::Result<void> inputs_into(Reader& r, Inputs& m) {
  KOVO_TRY(m.confirm_from, r.uv());
  KOVO_TRY(m.first, r.uv());
  KOVO_TRY(const auto seats, r.bytes(kMaxPeople));
  m.seats.assign(seats.begin(), seats.end());
  KOVO_TRY(const std::uint64_t n, r.len(kMaxFrames));
  return seat_frames_into(r, m.seats.size(), static_cast<std::size_t>(n), m.frames);
}

wire::Result<Message> inputs_in(Reader& r, const DiscData&) {
  Inputs m;
  KOVO_TRY_VOID(inputs_into(r, m));
  return m;
}

wire::Result<Message> checksums_in(Reader& r, const DiscData&) {
  Checksums m;
  KOVO_TRY(const std::uint64_t n, r.len(kMaxChecksums));
  for (std::uint64_t k = 0; k < n; ++k) {
    Checksum c;
    KOVO_TRY(c.tick, r.uv());
    KOVO_TRY(c.checksum, r.u64());
    m.entries.push_back(c);
  }
  return m;
}

wire::Result<Message> ping_in(Reader& r, const DiscData&) {
  KOVO_TRY(const std::uint32_t clock, r.u32());
  return Ping{clock};
}

wire::Result<Message> leave_in(Reader&, const DiscData&) { return Leave{}; }

wire::Result<Message> list_matches_in(Reader& r, const DiscData&) {
  ListMatches m;
  KOVO_TRY(m.request, r.u32());
  KOVO_TRY(m.cookie, fixed<16>(r));
  return m;
}

wire::Result<Message> rematch_in(Reader& r, const DiscData&) {
  KOVO_TRY(const std::uint32_t round, r.u32());
  return Rematch{round};
}

wire::Result<Message> restart_ack_in(Reader& r, const DiscData&) {
  KOVO_TRY(const std::uint32_t round, r.u32());
  return RestartAck{round};
}

wire::Result<Message> side_in(Reader& r, const DiscData&) {
  KOVO_TRY(const std::uint8_t side, r.u8());
  return Side{side};
}

wire::Result<Message> pick_in(Reader& r, const DiscData&) {
  KOVO_TRY(const auto pick, r.bytes(kMaxPick));
  return Pick{owned(pick)};
}

wire::Result<Message> propose_in(Reader& r, const DiscData& disc) {
  KOVO_TRY(auto s, setup_in(r, disc));
  return Propose{std::move(s)};
}

wire::Result<Message> welcome_in(Reader& r, const DiscData& disc) {
  Welcome m;
  KOVO_TRY(const auto seats, r.bytes(kMaxPeople));
  m.seats = owned(seats);
  KOVO_TRY(m.setup, setup_in(r, disc));
  KOVO_TRY(m.version, r.u32());
  return m;
}

wire::Result<Message> refuse_in(Reader& r, const DiscData&) {
  KOVO_TRY(const std::uint8_t b, r.u8());
  if (b >= 8) return fail(DecodeError::bad("refusal"));
  return Refuse{static_cast<Refusal>(b)};
}

wire::Result<Message> lobby_in(Reader& r, const DiscData&) {
  Lobby m;
  KOVO_TRY(const std::uint64_t n, r.len(kMaxPeople));
  for (std::uint64_t k = 0; k < n; ++k) {
    SeatEntry s;
    KOVO_TRY(s.seat, r.u8());
    KOVO_TRY(s.team, r.u8());
    KOVO_TRY(s.name, r.str(kMaxText));
    KOVO_TRY(s.ready, r.flag());
    KOVO_TRY(const auto pick, r.bytes(kMaxPick));
    s.pick = owned(pick);
    m.seats.push_back(std::move(s));
  }
  KOVO_TRY(m.version, r.u32());
  return m;
}

wire::Result<Message> start_in(Reader& r, const DiscData&) {
  KOVO_TRY(const std::uint64_t tick, r.uv());
  return Start{tick};
}

wire::Result<Message> frames_in(Reader& r, const DiscData&) {
  Frames m;
  KOVO_TRY(m.first, r.uv());
  KOVO_TRY(m.next_needed, r.uv());
  KOVO_TRY(m.latest, r.uv());
  KOVO_TRY(const std::int64_t lead, r.iv());
  if (lead < std::numeric_limits<std::int16_t>::min() || lead > std::numeric_limits<std::int16_t>::max()) {
    return fail(DecodeError::bad("lead"));
  }
  m.lead = static_cast<std::int16_t>(lead);
  KOVO_TRY(const std::uint64_t n, r.len(kMaxFrames));
  KOVO_TRY(m.frames, six_frames_in(r, static_cast<std::size_t>(n)));
  return m;
}

wire::Result<Message> state_in(Reader& r, const DiscData&) {
  State m;
  KOVO_TRY(m.tick, r.uv());
  KOVO_TRY(const auto snapshot, r.bytes(kMaxSnapshot));
  m.snapshot = owned(snapshot);
  return m;
}

wire::Result<Message> pong_in(Reader& r, const DiscData&) {
  Pong m;
  KOVO_TRY(m.clock, r.u32());
  KOVO_TRY(m.tick, r.uv());
  return m;
}

wire::Result<Message> close_in(Reader& r, const DiscData&) {
  KOVO_TRY(const std::uint8_t b, r.u8());
  if (b >= 4) return fail(DecodeError::bad("close reason"));
  return Close{static_cast<CloseReason>(b)};
}

wire::Result<Message> match_list_in(Reader& r, const DiscData&) {
  MatchList m;
  KOVO_TRY(m.request, r.u32());
  KOVO_TRY(const std::uint64_t n, r.len(kMaxRows));
  for (std::uint64_t k = 0; k < n; ++k) {
    MatchInfo row;
    KOVO_TRY(row.name, r.str(kMaxText));
    KOVO_TRY(row.court, r.str(kMaxText));
    KOVO_TRY(row.people, r.u8());
    KOVO_TRY(row.playing, r.flag());
    KOVO_TRY(row.finished, r.flag());
    m.rows.push_back(std::move(row));
  }
  return m;
}

wire::Result<Message> restart_in(Reader& r, const DiscData& disc) {
  Restart m;
  KOVO_TRY(m.round, r.u32());
  KOVO_TRY(m.setup, setup_in(r, disc));
  return m;
}

wire::Result<Message> challenge_in(Reader& r, const DiscData&) {
  KOVO_TRY(const auto cookie, fixed<16>(r));
  return Challenge{cookie};
}

wire::Result<Message> part_in(Reader& r, const DiscData&) {
  Part m;
  KOVO_TRY(m.id, r.u16());
  KOVO_TRY(m.index, r.u8());
  KOVO_TRY(m.count, r.u8());
  if (m.index >= m.count) return fail(DecodeError::bad("part"));
  m.piece = owned(r.rest());
  return m;
}

wire::Result<void> in_round_into(Reader& r, InRound& m) {
  KOVO_TRY(m.round, r.u32());
  KOVO_TRY(const auto inner, r.bytes(kMaxSnapshot));
  m.inner.assign(inner.begin(), inner.end());
  return {};
}

wire::Result<Message> in_round_in(Reader& r, const DiscData&) {
  InRound m;
  KOVO_TRY_VOID(in_round_into(r, m));
  return m;
}

// --- The table of kinds ---
// Every kind of message in one row: its type, its number (the kind byte), who sends it, how it
// travels while the sender's round is not 0 (inside an InRound, or whole as it is), and the
// reader and writer of its body. A receiver reads no kind past its kind byte that the other end
// does not send; the numbers 13 to 15 and 27 to 31 are free.

// Who sends a kind: a client (a game or a match browser), a server, or either (the wrappers).
enum class Sender : std::uint8_t { Client, Server, Either };
// How a kind travels while the sender's round is not 0.
enum class Travel : std::uint8_t { Whole, InRound };

using BodyReader = wire::Result<Message> (*)(Reader&, const DiscData&);

template <class M, std::uint8_t Number, Sender From, Travel Way, BodyReader Read,
          void (*Write)(Writer&, const M&)>
struct Row {
  using Type = M;
  static constexpr std::uint8_t number = Number;
  static constexpr Sender sender = From;
  static constexpr Travel travel = Way;
  static constexpr BodyReader read = Read;
  static constexpr void (*write)(Writer&, const M&) = Write;
};

constexpr Sender kClient = Sender::Client;
constexpr Sender kServer = Sender::Server;
constexpr Sender kEither = Sender::Either;
constexpr Travel kWhole = Travel::Whole;
constexpr Travel kInRound = Travel::InRound;

using Kinds = std::tuple<
    Row<Join, 1, kClient, kWhole, join_in, body>, Row<Ready, 2, kClient, kInRound, ready_in, body>,
    Row<Inputs, 3, kClient, kInRound, inputs_in, body>,
    Row<Checksums, 4, kClient, kInRound, checksums_in, body>, Row<Ping, 5, kClient, kWhole, ping_in, body>,
    Row<Leave, 6, kClient, kInRound, leave_in, body>,
    Row<ListMatches, 7, kClient, kWhole, list_matches_in, body>,
    Row<Rematch, 8, kClient, kWhole, rematch_in, body>,
    Row<RestartAck, 9, kClient, kWhole, restart_ack_in, body>,
    Row<Side, 10, kClient, kInRound, side_in, body>, Row<Pick, 11, kClient, kInRound, pick_in, body>,
    Row<Propose, 12, kClient, kInRound, propose_in, body>,
    Row<Welcome, 16, kServer, kInRound, welcome_in, body>, Row<Refuse, 17, kServer, kWhole, refuse_in, body>,
    Row<Lobby, 18, kServer, kInRound, lobby_in, body>, Row<Start, 19, kServer, kInRound, start_in, body>,
    Row<Frames, 20, kServer, kInRound, frames_in, body>, Row<State, 21, kServer, kInRound, state_in, body>,
    Row<Pong, 22, kServer, kWhole, pong_in, body>, Row<Close, 23, kServer, kInRound, close_in, body>,
    Row<MatchList, 24, kServer, kWhole, match_list_in, body>,
    Row<Restart, 25, kServer, kWhole, restart_in, body>,
    Row<Challenge, 26, kServer, kWhole, challenge_in, body>, Row<Part, 32, kEither, kWhole, part_in, body>,
    Row<InRound, 33, kEither, kWhole, in_round_in, body>>;

// The row of a message type (a type without one does not compile).
template <class M, class... Rows>
constexpr std::size_t row_index(const std::tuple<Rows...>*) {
  constexpr std::array<bool, sizeof...(Rows)> hit{std::is_same_v<M, typename Rows::Type>...};
  for (std::size_t i = 0; i < hit.size(); ++i) {
    if (hit[i]) return i;
  }
  return hit.size();
}
template <class M>
using RowOf = std::tuple_element_t<row_index<M>(static_cast<const Kinds*>(nullptr)), Kinds>;

template <class M>
struct KindOf {
  static constexpr std::uint8_t value = RowOf<M>::number;
};

// The rows by number, for a receiver that has only the kind byte.
struct Facts {
  BodyReader read = nullptr;  // none: no such kind
  Sender sender = Sender::Either;
  Travel travel = Travel::Whole;
};

template <class... Rows>
constexpr std::array<Facts, 256> by_number(const std::tuple<Rows...>*) {
  std::array<Facts, 256> facts{};
  ((facts[Rows::number] = Facts{Rows::read, Rows::sender, Rows::travel}), ...);
  return facts;
}
constexpr std::array<Facts, 256> kFacts = by_number(static_cast<const Kinds*>(nullptr));

template <class... Rows>
constexpr bool numbers_apart(const std::tuple<Rows...>*) {
  constexpr std::array<std::uint8_t, sizeof...(Rows)> numbers{Rows::number...};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    for (std::size_t j = i + 1; j < numbers.size(); ++j) {
      if (numbers[i] == numbers[j]) return false;
    }
  }
  return true;
}
static_assert(numbers_apart(static_cast<const Kinds*>(nullptr)), "two kinds share a number");
static_assert(std::tuple_size_v<Kinds> == std::variant_size_v<MessageValue>, "a message without its row");
// The kind bytes the receive paths look at before decoding are the table's.
static_assert(KindOf<Join>::value == kJoinKind && KindOf<ListMatches>::value == kListMatchesKind &&
              KindOf<Propose>::value == kProposeKind && KindOf<Welcome>::value == kWelcomeKind &&
              KindOf<State>::value == kStateKind && KindOf<MatchList>::value == kMatchListKind &&
              KindOf<Restart>::value == kRestartKind && KindOf<Challenge>::value == kChallengeKind &&
              KindOf<Part>::value == kPartKind && KindOf<InRound>::value == kInRoundKind &&
              KindOf<Frames>::value == kFramesKind);

wire::Result<Message> body_in(std::uint8_t kind, Reader& r, const DiscData& disc) {
  const BodyReader read = kFacts[kind].read;
  if (read == nullptr) return fail(DecodeError::bad("message kind"));
  return read(r, disc);
}

}  // namespace

std::uint8_t Message::kind() const noexcept {
  return std::visit([](const auto& m) { return KindOf<std::decay_t<decltype(m)>>::value; },
                    static_cast<const MessageValue&>(*this));
}

std::vector<std::uint8_t> Message::encode() const {
  Writer w;
  w.u8(kMarker);
  w.u8(kVersion);
  w.u8(kind());
  std::visit([&w](const auto& m) { RowOf<std::decay_t<decltype(m)>>::write(w, m); },
             static_cast<const MessageValue&>(*this));
  return std::move(w).take();
}

namespace {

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
wire::Result<void> body_into(Reader& r, Message& into, wire::Result<void> (*read)(Reader&, M&)) {
  M* m = std::get_if<M>(static_cast<MessageValue*>(&into));
  if (m == nullptr) m = &into.emplace<M>();
  return read(r, *m);
}

}  // namespace

wire::Result<Message> Message::decode(std::span<const std::uint8_t> bytes, const DiscData& disc) {
  KOVO_TRY_VOID(header_in(bytes));
  Reader r(bytes, 3);
  KOVO_TRY(auto message, body_in(bytes[2], r, disc));
  if (!r.at_end()) return fail(DecodeError::bad("trailing bytes"));
  return message;
}

wire::Result<void> Message::decode_into(std::span<const std::uint8_t> bytes, const DiscData& disc,
                                        Message& into) {
  KOVO_TRY_VOID(header_in(bytes));
  const std::uint8_t kind = bytes[2];
  if (kind != KindOf<Inputs>::value && kind != KindOf<InRound>::value) {
    KOVO_TRY(into, decode(bytes, disc));
    return {};
  }
  Reader r(bytes, 3);
  KOVO_TRY_VOID(kind == KindOf<Inputs>::value ? body_into(r, into, inputs_into)
                                              : body_into(r, into, in_round_into));
  if (!r.at_end()) return fail(DecodeError::bad("trailing bytes"));
  return {};
}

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

bool sent_by_client(std::uint8_t kind) noexcept {
  return kFacts[kind].read != nullptr && kFacts[kind].sender != Sender::Server;
}

bool sent_by_server(std::uint8_t kind) noexcept {
  return kFacts[kind].read != nullptr && kFacts[kind].sender != Sender::Client;
}

// --- The datagram's token ------------------------------------------------------------------------

std::optional<Opened> open(std::span<const std::uint8_t> datagram) noexcept {
  if (datagram.size() < kHeader + kTokenBytes) return std::nullopt;
  Opened o;
  o.body = datagram.first(datagram.size() - kTokenBytes);
  std::copy(datagram.end() - static_cast<std::ptrdiff_t>(kTokenBytes), datagram.end(), o.token.begin());
  return o;
}

void seal(std::span<const std::uint8_t> body, const Token& token, std::vector<std::uint8_t>& out) {
  out.resize(body.size() + kTokenBytes);
  std::copy(body.begin(), body.end(), out.begin());
  std::copy(token.begin(), token.end(), out.begin() + static_cast<std::ptrdiff_t>(body.size()));
}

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

std::span<const std::uint8_t> version_refusal() noexcept {
  static constexpr std::array<std::uint8_t, 4> kRefusal{kMarker, kVersion, KindOf<Refuse>::value,
                                                        static_cast<std::uint8_t>(Refusal::Version)};
  return kRefusal;
}

namespace {

template <class M>
void halve_until_it_fits(M& m) {
  while (!m.frames.empty() && Message{m}.encode().size() > kMaxUnsplit) m.frames.resize(m.frames.size() / 2);
}

}  // namespace

void fit_one_datagram(Inputs& m) { halve_until_it_fits(m); }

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
  static_assert(KindOf<Frames>::value == kFramesKind);
  top[at++] = kFramesKind;
  at += varint::put_uv(top.data() + at, head.first);
  at += varint::put_uv(top.data() + at, head.next_needed);
  at += varint::put_uv(top.data() + at, head.latest);
  at += varint::put_uv(top.data() + at, varint::zigzag(head.lead));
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

void in_round(std::uint32_t round, std::span<const std::uint8_t> inner, std::vector<std::uint8_t>& out) {
  Writer w(std::move(out));
  w.u8(kMarker);
  w.u8(kVersion);
  w.u8(KindOf<InRound>::value);
  in_round_body(w, round, inner);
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
  const std::size_t n = (encoding.size() + kPiece - 1) / kPiece;
  if (n > kMaxPieces) return tl::unexpected(TooLong{encoding.size()});
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto piece = encoding.subspan(i * kPiece, std::min(kPiece, encoding.size() - i * kPiece));
    Writer w;
    w.u8(kMarker);
    w.u8(kVersion);
    w.u8(KindOf<Part>::value);
    w.u16(id);
    w.u8(static_cast<std::uint8_t>(i));
    w.u8(static_cast<std::uint8_t>(n));
    w.raw(piece);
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
  bytes_ -= at->second.bytes;
  pending_.erase(at);
}

std::pair<Reassembly::Store::iterator, Reassembly::Store::iterator> Reassembly::own(const Address& sender) {
  const auto from = pending_.lower_bound(Key{sender, 0});
  auto to = from;
  while (to != pending_.end() && to->first.sender == sender) ++to;
  return {from, to};
}

Reassembly::Store::iterator Reassembly::oldest(Store::iterator from, Store::iterator to,
                                               Store::iterator except) {
  auto best = to;
  for (auto it = from; it != to; ++it) {
    if (it == except) continue;
    if (best == to || it->second.first < best->second.first) best = it;
  }
  return best;
}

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

std::optional<std::vector<std::uint8_t>> Reassembly::add(const Address& sender, Time now, std::uint16_t id,
                                                         std::uint8_t index, std::uint8_t count,
                                                         std::span<const std::uint8_t> piece) {
  if (count == 0 || index >= count || piece.size() > kPiece) return std::nullopt;
  if (index + 1 != count && piece.size() != kPiece) return std::nullopt;

  for (auto it = pending_.begin(); it != pending_.end();) {
    const auto next = std::next(it);
    if (elapsed(now, it->second.first) >= kExpiry) drop(it);
    it = next;
  }

  const Key key{sender, id};
  auto at = pending_.find(key);
  if (at == pending_.end()) {
    if (pending_from(sender) >= kPerSender) make_room(sender, pending_.end(), false);
    if (pending_.size() >= kMaxPending) make_room(sender, pending_.end(), true);
    Pending fresh;
    fresh.slots.resize(count);
    fresh.first = now;
    at = pending_.emplace(key, std::move(fresh)).first;
  }

  Pending& p = at->second;
  if (p.slots.size() != count) return std::nullopt;

  auto& slot = p.slots[index];
  const std::size_t before = slot ? slot->size() : 0;
  // The sender's own older messages go first; a message alone never passes the sender's share.
  while (bytes_from(sender) - before + piece.size() > kSenderBytes && make_room(sender, at, false)) {
  }
  while (bytes_ - before + piece.size() > kMaxBytes && make_room(sender, at, true)) {
  }
  p.bytes = p.bytes - before + piece.size();
  bytes_ = bytes_ - before + piece.size();
  slot.emplace(piece.begin(), piece.end());

  if (!std::all_of(p.slots.begin(), p.slots.end(), [](const auto& s) { return s.has_value(); }))
    return std::nullopt;
  std::vector<std::uint8_t> whole;
  whole.reserve(p.bytes);
  for (const auto& s : p.slots) whole.insert(whole.end(), s->begin(), s->end());
  drop(at);
  return whole;
}

}  // namespace kovo_net::netplay::protocol
