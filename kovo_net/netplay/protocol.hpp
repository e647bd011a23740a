// The netplay protocol: every datagram between a game client, a match browser and a server holds
// one encoded Message, or one piece of a longer one, and the token of its connection after it.
//
// Datagram (its own length delimits it; there is no length field), at most 1200 bytes:
//   offset  width  field
//   0       1      0x53, the netplay marker
//   1       1      protocol version, 25
//   2       1      kind byte (the table in Message below)
//   3       rest   the kind's body, in the primitives of wire.hpp
//   end-8   8      the connection's token
// Encodings (Message::encode, an InRound's inner block, a message put together from pieces) hold
// no token: it belongs to the datagram. A client or browser draws its token at random when it is
// made and ends every datagram it sends with it; the server ends every datagram it sends with the
// token of the datagram it answers, and to a seated peer with the token its Join came with. Each
// end reads nothing of a datagram whose token is not the one it expects but its first three bytes
// and its last eight. The one datagram without a token is a server's refusal of a foreign version,
// the four bytes of its encoding, which a peer of any version reads as a foreign version.
//
// Encoding never fails and enforces no limits; decoding refuses what is over them. Every fault is
// a wire::DecodeError and the datagram is dropped whole. Limits: texts 32 bytes, people 6,
// frames, checksums and match rows 64, pick blob 48 bytes, snapshots and wrapped messages 306000
// bytes, cookies 16 raw bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/frame.hpp"
#include "kovo_net/netplay/time.hpp"
#include "kovo_net/netplay/wire.hpp"
#include "kovo_net/netplay/world.hpp"

#include <tl/expected.hpp>

namespace kovo_net::netplay::protocol {

inline constexpr std::uint8_t kMarker = 0x53;
// Also the version of the LAN beacon.
inline constexpr std::uint8_t kVersion = 25;

inline constexpr std::size_t kMaxText = 32;
inline constexpr std::size_t kMaxPeople = 6;
inline constexpr std::size_t kMaxFrames = 64;
inline constexpr std::size_t kMaxChecksums = 64;
inline constexpr std::size_t kMaxRows = 64;
inline constexpr std::size_t kMaxPick = 48;
inline constexpr std::size_t kMaxSnapshot = 306000;

// Datagrams and pieces.
inline constexpr std::size_t kMaxDatagram = 1200;  // token included
inline constexpr std::size_t kTokenBytes = 8;
inline constexpr std::size_t kMaxUnsplit = kMaxDatagram - kTokenBytes;  // 1192: an encoding sent whole
inline constexpr std::size_t kPartHeader = 7;
inline constexpr std::size_t kPiece = kMaxUnsplit - kPartHeader;  // 1185
inline constexpr std::size_t kMaxPieces = 255;
inline constexpr std::size_t kMaxMessage = kPiece * kMaxPieces;  // 302175

// The set-up's limits.
inline constexpr std::size_t kMaxSetupPlayers = 64;
inline constexpr std::uint16_t kMaxPlayerId = 307;
inline constexpr std::uint16_t kMaxTeam = 49;
inline constexpr std::size_t kMaxWorld = 196608;
inline constexpr std::size_t kMaxLooks = 65536;
inline constexpr std::size_t kMaxRoster = 61440;

// A server's return-routability cookie, echoed by Join and ListMatches; all zeros is none.
using Cookie = std::array<std::uint8_t, 16>;
// The token that ends every datagram of one connection (see the top of this file).
using Token = std::array<std::uint8_t, kTokenBytes>;
using Blob = std::vector<std::uint8_t>;

// --- The match set-up ----------------------------------------------------------------------------
// Carried by Join (creating), Propose, Welcome and Restart. Wire order, with the reader's checks:
//   court       text(32)
//   teams       two u16: home, away                    each at most 49
//   players     count(64), one u16 per world player    count = world's players; each at most 307
//   seed        u32
//   seat_teams  6 bytes, seats 0..5                    each 0 or 1
//   world       block(196608): the world's snapshot    must read back (else Bad "world")
//   looks       block(65536): created-player looks     owned copy
//   roster      block(61440): packed match roster      owned copy; empty for the disc's own
// The team, id, count and seat-team checks fail together with Bad "setup seat teams/roster
// length". The world is held decoded and not installed: its users install it.
struct MatchSetup {
  std::string court;
  std::array<std::uint16_t, 2> teams{};
  std::vector<std::uint16_t> players;
  std::uint32_t seed = 0;
  std::array<std::uint8_t, game::kSeats> seat_teams{};
  OwnedWorld world;
  Blob looks;
  Blob roster;
  friend bool operator==(const MatchSetup&, const MatchSetup&) = default;
};

// Appends the set-up; the world block is the world's snapshot at this moment.
void setup(wire::Writer& w, const MatchSetup& s);
[[nodiscard]] wire::Result<MatchSetup> setup_in(wire::Reader& r, const DiscData& disc);

// --- The two frame codings -----------------------------------------------------------------------
// Packed record: one Input in 8 bytes, u64 little-endian (move 0-15, aim 16-31, buttons 32-47,
// yaw 48-57, off-screen 58-63). The reader clears button bit 14, so it never crosses the network;
// yaw bits above 9 and off-screen bits above 5 are not carried.
void record(wire::Writer& w, const Input& in);
[[nodiscard]] wire::Result<Input> record_in(wire::Reader& r);
// The record as the far end reads it.
[[nodiscard]] Input on_wire(const Input& in) noexcept;

// Seat-list coding: per frame a mask byte (bit i mod 8: list position i changed from its previous
// record, all-zero at first), then the packed records of the changed positions. A frame with
// another record count than the list is written up to the shorter; the reader gives one record
// per listed seat.
void seat_frames(wire::Writer& w, std::size_t seats, std::span<const std::vector<Input>> frames);
[[nodiscard]] wire::Result<std::vector<std::vector<Input>>> seat_frames_in(wire::Reader& r, std::size_t seats,
                                                                           std::size_t count);
// Six-seat coding: per frame a present mask and a changed mask (changed from the previous frame's
// record of that seat, an absent one counting as all-zero), then the changed seats' records. A
// changed bit without its present bit is Bad "frame mask"; bits 6 and 7 are ignored.
void six_frames(wire::Writer& w, std::span<const game::Frame> frames);
[[nodiscard]] wire::Result<std::vector<game::Frame>> six_frames_in(wire::Reader& r, std::size_t count);

// --- Messages ------------------------------------------------------------------------------------
// Every kind of message is one struct here, and the struct is the kind's whole description: its
// row of the table of kinds (`kKind`: its number, the kind byte; who sends it; how it travels
// while the sender's round is not 0) and its body's fields in wire order (`fields`), which the one
// reader and the one writer of protocol.cpp follow. Inputs and Part code their bodies by hand
// (protocol.cpp). A new kind is its struct and its place in MessageValue below; a receiver reads
// no kind past its kind byte that the other end does not send. The numbers 13 to 15 and 27 to 31
// are free.

// Who sends a kind: a client (a game or a match browser), a server, or either (the wrappers).
enum class Sender : std::uint8_t { Client, Server, Either };
// How a kind travels while the sender's round is not 0: inside an InRound, or whole as it is.
enum class Travel : std::uint8_t { Whole, InRound };
struct KindRow {
  std::uint8_t number = 0;
  Sender sender = Sender::Either;
  Travel travel = Travel::Whole;
};

// The codings a field list names, each with the reader's checks (a failed read is the primitive's
// own error of wire.hpp unless said here).
namespace coding {
struct U8 {};
struct U32 {};
struct U64 {};
struct Uv {};
struct Flag {};
struct Text {};  // text of at most kMaxText bytes
struct Block {   // byte block of at most `most` bytes
  std::size_t most = 0;
};
struct Raw {};    // a fixed array of bytes as they are
struct Setup {};  // a match set-up (setup_in)
// A presence byte (any non-zero present, 1 written), then a set-up.
struct MaybeSetup {};
// An optional byte: 0xFF for none.
struct ByteOrNone {};
// An enumeration's byte, below `bound`, else Bad `word`.
struct Below {
  std::uint8_t bound = 0;
  std::string_view word;
};
// count(most), then each record's own fields.
struct List {
  std::size_t most = 0;
};
// An i16 as iv, else Bad "lead".
struct Lead {};
// count(64), then the frames in the six-seat coding.
struct SixFrames {};
}  // namespace coding

struct Joiner {
  std::string name;
  std::optional<std::uint8_t> side;
  template <class V>
  static void fields(V& v) {
    v(&Joiner::name, coding::Text{});
    v(&Joiner::side, coding::ByteOrNone{});
  }
  friend bool operator==(const Joiner&, const Joiner&) = default;
};

struct Join {
  static constexpr KindRow kKind{1, Sender::Client, Travel::Whole};
  std::string name;
  std::vector<Joiner> joiners;
  std::optional<MatchSetup> create;
  Fingerprint disc{};
  Cookie cookie{};
  template <class V>
  static void fields(V& v) {
    v(&Join::name, coding::Text{});
    v(&Join::joiners, coding::List{kMaxPeople});
    v(&Join::create, coding::MaybeSetup{});
    v(&Join::disc, coding::Raw{});
    v(&Join::cookie, coding::Raw{});
  }
  friend bool operator==(const Join&, const Join&) = default;
};
struct Ready {
  static constexpr KindRow kKind{2, Sender::Client, Travel::InRound};
  bool ready = false;
  template <class V>
  static void fields(V& v) {
    v(&Ready::ready, coding::Flag{});
  }
  friend bool operator==(const Ready&, const Ready&) = default;
};
// Coded by hand: confirm_from uv, first uv, seats block(6), count(64) frames (seat-list coding).
struct Inputs {
  static constexpr KindRow kKind{3, Sender::Client, Travel::InRound};
  std::uint64_t confirm_from = 0;
  std::uint64_t first = 0;
  std::vector<std::uint8_t> seats;
  std::vector<std::vector<Input>> frames;
  friend bool operator==(const Inputs&, const Inputs&) = default;
};
struct Checksum {
  std::uint64_t tick = 0;
  std::uint64_t checksum = 0;
  template <class V>
  static void fields(V& v) {
    v(&Checksum::tick, coding::Uv{});
    v(&Checksum::checksum, coding::U64{});
  }
  friend bool operator==(const Checksum&, const Checksum&) = default;
};
struct Checksums {
  static constexpr KindRow kKind{4, Sender::Client, Travel::InRound};
  std::vector<Checksum> entries;
  template <class V>
  static void fields(V& v) {
    v(&Checksums::entries, coding::List{kMaxChecksums});
  }
  friend bool operator==(const Checksums&, const Checksums&) = default;
};
struct Ping {
  static constexpr KindRow kKind{5, Sender::Client, Travel::Whole};
  std::uint32_t clock = 0;  // in milliseconds, the low 32 bits
  template <class V>
  static void fields(V& v) {
    v(&Ping::clock, coding::U32{});
  }
  friend bool operator==(const Ping&, const Ping&) = default;
};
struct Leave {
  static constexpr KindRow kKind{6, Sender::Client, Travel::InRound};
  template <class V>
  static void fields(V&) {}
  friend bool operator==(const Leave&, const Leave&) = default;
};
struct ListMatches {
  static constexpr KindRow kKind{7, Sender::Client, Travel::Whole};
  std::uint32_t request = 0;
  Cookie cookie{};
  template <class V>
  static void fields(V& v) {
    v(&ListMatches::request, coding::U32{});
    v(&ListMatches::cookie, coding::Raw{});
  }
  friend bool operator==(const ListMatches&, const ListMatches&) = default;
};
struct Rematch {
  static constexpr KindRow kKind{8, Sender::Client, Travel::Whole};
  std::uint32_t round = 0;
  template <class V>
  static void fields(V& v) {
    v(&Rematch::round, coding::U32{});
  }
  friend bool operator==(const Rematch&, const Rematch&) = default;
};
struct RestartAck {
  static constexpr KindRow kKind{9, Sender::Client, Travel::Whole};
  std::uint32_t round = 0;
  template <class V>
  static void fields(V& v) {
    v(&RestartAck::round, coding::U32{});
  }
  friend bool operator==(const RestartAck&, const RestartAck&) = default;
};
struct Side {
  static constexpr KindRow kKind{10, Sender::Client, Travel::InRound};
  std::uint8_t side = 0;  // any byte
  template <class V>
  static void fields(V& v) {
    v(&Side::side, coding::U8{});
  }
  friend bool operator==(const Side&, const Side&) = default;
};
struct Pick {
  static constexpr KindRow kKind{11, Sender::Client, Travel::InRound};
  Blob pick;
  template <class V>
  static void fields(V& v) {
    v(&Pick::pick, coding::Block{kMaxPick});
  }
  friend bool operator==(const Pick&, const Pick&) = default;
};
struct Propose {
  static constexpr KindRow kKind{12, Sender::Client, Travel::InRound};
  MatchSetup setup;
  template <class V>
  static void fields(V& v) {
    v(&Propose::setup, coding::Setup{});
  }
  friend bool operator==(const Propose&, const Propose&) = default;
};
struct Welcome {
  static constexpr KindRow kKind{16, Sender::Server, Travel::InRound};
  std::vector<std::uint8_t> seats;
  MatchSetup setup;
  std::uint32_t version = 0;  // of the set-up
  template <class V>
  static void fields(V& v) {
    v(&Welcome::seats, coding::Block{kMaxPeople});
    v(&Welcome::setup, coding::Setup{});
    v(&Welcome::version, coding::U32{});
  }
  friend bool operator==(const Welcome&, const Welcome&) = default;
};
enum class Refusal : std::uint8_t { Version = 0, Full, Busy, Invalid, Roster, RosterMod, Disc, NoMatch };
struct Refuse {
  static constexpr KindRow kKind{17, Sender::Server, Travel::Whole};
  Refusal refusal = Refusal::Version;
  template <class V>
  static void fields(V& v) {
    v(&Refuse::refusal, coding::Below{8, "refusal"});
  }
  friend bool operator==(const Refuse&, const Refuse&) = default;
};
struct SeatEntry {
  std::uint8_t seat = 0;
  std::uint8_t team = 0;
  std::string name;
  bool ready = false;
  Blob pick;
  template <class V>
  static void fields(V& v) {
    v(&SeatEntry::seat, coding::U8{});
    v(&SeatEntry::team, coding::U8{});
    v(&SeatEntry::name, coding::Text{});
    v(&SeatEntry::ready, coding::Flag{});
    v(&SeatEntry::pick, coding::Block{kMaxPick});
  }
  friend bool operator==(const SeatEntry&, const SeatEntry&) = default;
};
struct Lobby {
  static constexpr KindRow kKind{18, Sender::Server, Travel::InRound};
  std::vector<SeatEntry> seats;
  std::uint32_t version = 0;
  template <class V>
  static void fields(V& v) {
    v(&Lobby::seats, coding::List{kMaxPeople});
    v(&Lobby::version, coding::U32{});
  }
  friend bool operator==(const Lobby&, const Lobby&) = default;
};
struct Start {
  static constexpr KindRow kKind{19, Sender::Server, Travel::InRound};
  std::uint64_t tick = 0;
  template <class V>
  static void fields(V& v) {
    v(&Start::tick, coding::Uv{});
  }
  friend bool operator==(const Start&, const Start&) = default;
};
struct Frames {
  static constexpr KindRow kKind{20, Sender::Server, Travel::InRound};
  static constexpr std::int16_t kNoLead = 32767;
  std::uint64_t first = 0;
  std::uint64_t next_needed = 0;
  std::uint64_t latest = 0;
  std::int16_t lead = kNoLead;
  std::vector<game::Frame> frames;
  template <class V>
  static void fields(V& v) {
    v(&Frames::first, coding::Uv{});
    v(&Frames::next_needed, coding::Uv{});
    v(&Frames::latest, coding::Uv{});
    v(&Frames::lead, coding::Lead{});
    v(&Frames::frames, coding::SixFrames{});
  }
  friend bool operator==(const Frames&, const Frames&) = default;
};
struct State {
  static constexpr KindRow kKind{21, Sender::Server, Travel::InRound};
  std::uint64_t tick = 0;
  Blob snapshot;  // the match's
  template <class V>
  static void fields(V& v) {
    v(&State::tick, coding::Uv{});
    v(&State::snapshot, coding::Block{kMaxSnapshot});
  }
  friend bool operator==(const State&, const State&) = default;
};
struct Pong {
  static constexpr KindRow kKind{22, Sender::Server, Travel::Whole};
  std::uint32_t clock = 0;  // the Ping's, echoed
  std::uint64_t tick = 0;   // the server's
  template <class V>
  static void fields(V& v) {
    v(&Pong::clock, coding::U32{});
    v(&Pong::tick, coding::Uv{});
  }
  friend bool operator==(const Pong&, const Pong&) = default;
};
enum class CloseReason : std::uint8_t { Over = 0, TimedOut, Shutdown, Fault };
struct Close {
  static constexpr KindRow kKind{23, Sender::Server, Travel::InRound};
  CloseReason reason = CloseReason::Over;
  template <class V>
  static void fields(V& v) {
    v(&Close::reason, coding::Below{4, "close reason"});
  }
  friend bool operator==(const Close&, const Close&) = default;
};
struct MatchInfo {
  std::string name;
  std::string court;
  std::uint8_t people = 0;
  bool playing = false;
  bool finished = false;
  template <class V>
  static void fields(V& v) {
    v(&MatchInfo::name, coding::Text{});
    v(&MatchInfo::court, coding::Text{});
    v(&MatchInfo::people, coding::U8{});
    v(&MatchInfo::playing, coding::Flag{});
    v(&MatchInfo::finished, coding::Flag{});
  }
  friend bool operator==(const MatchInfo&, const MatchInfo&) = default;
};
struct MatchList {
  static constexpr KindRow kKind{24, Sender::Server, Travel::Whole};
  std::uint32_t request = 0;
  std::vector<MatchInfo> rows;
  template <class V>
  static void fields(V& v) {
    v(&MatchList::request, coding::U32{});
    v(&MatchList::rows, coding::List{kMaxRows});
  }
  friend bool operator==(const MatchList&, const MatchList&) = default;
};
struct Restart {
  static constexpr KindRow kKind{25, Sender::Server, Travel::Whole};
  std::uint32_t round = 0;
  MatchSetup setup;
  template <class V>
  static void fields(V& v) {
    v(&Restart::round, coding::U32{});
    v(&Restart::setup, coding::Setup{});
  }
  friend bool operator==(const Restart&, const Restart&) = default;
};
// Server to client or browser, never wrapped: the cookie to echo. A server answers a sender it has
// not verified with this and nothing larger.
struct Challenge {
  static constexpr KindRow kKind{26, Sender::Server, Travel::Whole};
  Cookie cookie{};
  template <class V>
  static void fields(V& v) {
    v(&Challenge::cookie, coding::Raw{});
  }
  friend bool operator==(const Challenge&, const Challenge&) = default;
};
// Coded by hand: id u16, index u8, count u8 (the index below it, else Bad "part"), then the piece
// to the end of the datagram (no length).
struct Part {
  static constexpr KindRow kKind{32, Sender::Either, Travel::Whole};
  std::uint16_t id = 0;
  std::uint8_t index = 0;
  std::uint8_t count = 0;
  Blob piece;
  friend bool operator==(const Part&, const Part&) = default;
};
// The whole encoding of the inner message (header included) under the sender's round.
struct InRound {
  static constexpr KindRow kKind{33, Sender::Either, Travel::Whole};
  std::uint32_t round = 0;
  Blob inner;
  template <class V>
  static void fields(V& v) {
    v(&InRound::round, coding::U32{});
    v(&InRound::inner, coding::Block{kMaxSnapshot});
  }
  friend bool operator==(const InRound&, const InRound&) = default;
};

using MessageValue = std::variant<Join, Ready, Inputs, Checksums, Ping, Leave, ListMatches, Rematch,
                                  RestartAck, Side, Pick, Propose, Welcome, Refuse, Lobby, Start, Frames,
                                  State, Pong, Close, MatchList, Restart, Challenge, Part, InRound>;

struct Message : MessageValue {
  using MessageValue::MessageValue;
  using MessageValue::operator=;

  // The kind byte of the held variant.
  [[nodiscard]] std::uint8_t kind() const noexcept;
  // Header and body in a fresh writer.
  [[nodiscard]] std::vector<std::uint8_t> encode() const;
  // One complete message: a datagram, a reassembled message or an InRound's inner block.
  [[nodiscard]] static wire::Result<Message> decode(std::span<const std::uint8_t> bytes,
                                                    const DiscData& disc);
  // The same into a message the caller keeps: an Inputs or an InRound read into one of its kind
  // keeps its room (no list is made again for a peer's pad traffic); `into` holds any value after
  // a failure.
  [[nodiscard]] static wire::Result<void> decode_into(std::span<const std::uint8_t> bytes,
                                                      const DiscData& disc, Message& into);

  template <class T>
  [[nodiscard]] const T* get_if() const noexcept {
    return std::get_if<T>(static_cast<const MessageValue*>(this));
  }
  friend bool operator==(const Message& a, const Message& b) {
    return static_cast<const MessageValue&>(a) == static_cast<const MessageValue&>(b);
  }
};

// Kind bytes the receive path looks at before decoding, and the kind a server sends already
// encoded.
inline constexpr std::uint8_t kJoinKind = Join::kKind.number;
inline constexpr std::uint8_t kListMatchesKind = ListMatches::kKind.number;
inline constexpr std::uint8_t kProposeKind = Propose::kKind.number;
inline constexpr std::uint8_t kWelcomeKind = Welcome::kKind.number;
inline constexpr std::uint8_t kStateKind = State::kKind.number;
inline constexpr std::uint8_t kMatchListKind = MatchList::kKind.number;
inline constexpr std::uint8_t kRestartKind = Restart::kKind.number;
inline constexpr std::uint8_t kChallengeKind = Challenge::kKind.number;
inline constexpr std::uint8_t kPartKind = Part::kKind.number;
inline constexpr std::uint8_t kInRoundKind = InRound::kKind.number;
inline constexpr std::uint8_t kFramesKind = Frames::kKind.number;
inline constexpr std::size_t kHeader = 3;
inline constexpr std::size_t kCookieBytes = std::tuple_size_v<Cookie>;
// A Challenge's whole encoding: the header and the cookie.
inline constexpr std::size_t kChallengeBytes = kHeader + kCookieBytes;

// The cookie a Join or ListMatches echoes, read from its encoding without decoding it: the last 16
// bytes of both. None for another kind, a foreign header or too few bytes. A server checks it
// before any other work on the message.
[[nodiscard]] std::optional<Cookie> trailing_cookie(std::span<const std::uint8_t> encoding) noexcept;

// What the table of kinds (each message's kKind) says of a kind byte. Whether it travels inside an
// InRound when the sender's round is not 0: Ready, Inputs, Checksums, Leave, Side, Pick, Propose,
// Welcome, Lobby, Start, Frames, State and Close.
[[nodiscard]] bool wrapped_in_round(std::uint8_t kind) noexcept;
// The kinds a client sends (Join to Propose, Part, InRound) and those a server sends (Welcome to
// Challenge, Part, InRound): a receiver reads no other past its kind byte.
[[nodiscard]] bool sent_by_client(std::uint8_t kind) noexcept;
[[nodiscard]] bool sent_by_server(std::uint8_t kind) noexcept;

// --- The datagram's token ------------------------------------------------------------------------
// A datagram's message (or piece) and the token after it.
struct Opened {
  std::span<const std::uint8_t> body;
  Token token{};
};
// Nothing for a datagram too short to hold a header and a token. The header is not looked at: a
// receiver compares the version first, since a foreign version's datagram may be laid out
// otherwise.
[[nodiscard]] std::optional<Opened> open(std::span<const std::uint8_t> datagram) noexcept;
// `body` with `token` after it, into `out` (its bytes replaced, its room kept).
void seal(std::span<const std::uint8_t> body, const Token& token, std::vector<std::uint8_t>& out);
// Bytes from the operating system's random source; stops the program (kovo_base::Panic) when it
// gives none.
void random_bytes(std::span<std::uint8_t> out);
// A token of random_bytes.
[[nodiscard]] Token draw_token();
// The refusal of a foreign version: Message{Refuse{Version}}.encode(), sent without a token.
[[nodiscard]] std::span<const std::uint8_t> version_refusal() noexcept;

// The senders' size rule for pad traffic, which is never split: while the encoding is longer
// than 1192 bytes (a datagram's room before its token), the later half of the frames is dropped.
void fit_one_datagram(Inputs& m);

// One frame of the six-seat coding against the frame before it in its message (all seats absent
// before the first): its two masks and the changed seats' records. A frame's code depends on it
// and the one before it alone, so a server codes each frame of a match once, as it is stepped.
struct FrameCode {
  std::array<std::uint8_t, 2 + game::kSeats * 8> bytes{};
  std::uint8_t size = 0;
  [[nodiscard]] std::span<const std::uint8_t> view() const noexcept { return {bytes.data(), size}; }
};
[[nodiscard]] FrameCode frame_code(const game::Frame& frame, const game::Frame& previous) noexcept;

// Frames coded once for every peer confirmed from the same tick. Each frame is coded against the
// one before it in its message, so the coding of a run's first k frames is the first ends[k - 1]
// bytes of the run's: a server codes a match's frames once a tick, whatever its peers' counts.
struct FrameRun {
  std::vector<std::uint8_t> bytes;  // six-seat coding of the run's frames
  std::vector<std::size_t> ends;    // the byte count after each frame

  // No frames; the room is kept.
  void clear() noexcept {
    bytes.clear();
    ends.clear();
  }
  // One more frame: its code against the run's last frame (against none for the first).
  void add(const FrameCode& code) {
    bytes.insert(bytes.end(), code.bytes.begin(), code.bytes.begin() + code.size);
    ends.push_back(bytes.size());
  }
};
// Message{Frames}.encode() of `head` with the run's first `count` frames (at most the run's) in
// place of its own, under the size rule above (while longer than 1192 bytes, the later half of
// the frames is dropped), into `out` (its bytes replaced, its room kept).
void fitted_frames(const Frames& head, const FrameRun& run, std::size_t count,
                   std::vector<std::uint8_t>& out);
// Message{InRound{round, inner}}.encode() into `out` (its bytes replaced, its room kept), from an
// inner encoding the caller already holds.
void in_round(std::uint32_t round, std::span<const std::uint8_t> inner, std::vector<std::uint8_t>& out);

// --- Splitting -----------------------------------------------------------------------------------
// A message longer than 302175 bytes would need 256 pieces or more: it is not sent, and the
// sender hears this instead ("message of {} bytes").
struct TooLong {
  std::size_t bytes = 0;
  [[nodiscard]] std::string to_string() const;
  friend bool operator==(const TooLong&, const TooLong&) = default;
};

// The datagrams of one message, each ending in `token`: its encoding when at most 1192 bytes,
// else Part datagrams of 1185-byte pieces (the last shorter) in index order under `id`.
[[nodiscard]] tl::expected<std::vector<std::vector<std::uint8_t>>, TooLong> datagrams(const Message& message,
                                                                                      std::uint16_t id,
                                                                                      const Token& token);
[[nodiscard]] tl::expected<std::vector<std::vector<std::uint8_t>>, TooLong> split(
    std::span<const std::uint8_t> encoding, std::uint16_t id, const Token& token);

// --- Reassembly ----------------------------------------------------------------------------------
// Puts pieces back together, per (sender, id). add returns the whole encoding once its last
// missing piece arrives. A server hands it only the pieces of senders that have proved their
// address and whose datagrams carry the token bound to it (server.hpp); a client and a browser
// only those of their server with their own token. Rules, in order:
// 1. Drop the piece when the count is 0, the index is not below it, the piece is longer than
//    1185 bytes, or a piece other than the last is not exactly 1185 bytes (the splitter makes no
//    other, and a short one would shift every later byte).
// 2. Expire every pending message, of any sender, whose first piece is 3 s old or more.
// 3. A new (sender, id): a sender with 4 pending drops its own oldest (earliest first piece, then
//    lower id); a store with 256 pending drops the sender's own oldest, else the oldest of any
//    sender; then a pending message with `count` empty slots, stamped now.
// 4. A count that differs from the pending message's drops the piece.
// 5. The piece goes into its slot, replacing an earlier copy. While the sender would hold more
//    than two of the longest messages' worth of pieces, its own oldest other pending message is
//    dropped; while the store would hold more than 32 MiB, the sender's own oldest other one,
//    else the oldest other of any sender.
// 6. With every slot filled, the message is removed and its pieces joined in index order.
class Reassembly {
 public:
  static constexpr std::size_t kPerSender = 4;
  static constexpr std::size_t kSenderBytes = 2 * kMaxMessage;
  static constexpr std::size_t kMaxPending = 256;
  static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;
  static constexpr Time kExpiry = std::chrono::seconds(3);

  [[nodiscard]] std::optional<std::vector<std::uint8_t>> add(const Address& sender, Time now,
                                                             std::uint16_t id, std::uint8_t index,
                                                             std::uint8_t count,
                                                             std::span<const std::uint8_t> piece);

  [[nodiscard]] std::size_t pending() const noexcept { return pending_.size(); }
  [[nodiscard]] std::size_t bytes() const noexcept { return bytes_; }
  // One sender's share of the store.
  [[nodiscard]] std::size_t pending_from(const Address& sender) const;
  [[nodiscard]] std::size_t bytes_from(const Address& sender) const;

 private:
  struct Key {
    Address sender;
    std::uint16_t id = 0;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  struct Pending {
    std::vector<std::optional<std::vector<std::uint8_t>>> slots;
    Time first{};
    std::size_t bytes = 0;
  };
  using Store = std::map<Key, Pending>;

  void drop(Store::iterator at);
  // The sender's pending messages, [first, second).
  [[nodiscard]] std::pair<Store::iterator, Store::iterator> own(const Address& sender);
  // The oldest pending message of [from, to) other than `except`: earliest first piece, then the
  // lower key; `to` when there is none.
  [[nodiscard]] static Store::iterator oldest(Store::iterator from, Store::iterator to,
                                              Store::iterator except);
  // Drops the sender's own oldest pending message other than `except`, else (when `anyone`) the
  // oldest other of the store; false when there was nothing to drop.
  bool make_room(const Address& sender, Store::iterator except, bool anyone);

  Store pending_;
  std::size_t bytes_ = 0;
};

}  // namespace kovo_net::netplay::protocol
