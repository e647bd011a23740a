// The world snapshot: the byte form of a whole World between two ticks, the same bytes for the same
// state on every machine. Netplay sends it at match set-up and on resynchronisation, and compares
// `World::checksum` (64-bit FNV-1a of these bytes) with the peers and the server every tick.
//
// Layout (all multi-byte values little-endian; no padding, no item tags, no overall length):
//   offset  size  content
//   0       2     "KW"
//   2       1     version 95
//   3       rest  the world's 61 items back to back (World::to_snapshot lists them)
//
// Encodings of the items:
//   uv       unsigned LEB128 of a 64-bit value, shortest form on writing (1 to 10 bytes)
//   zz       zig-zag of the value widened to 64 bits, then uv (0, -1, 1, -2 -> 0, 1, 2, 3)
//   f32      the float's 4 bytes as stored: -0, infinities and NaN payloads pass unchanged
//   byte     one raw byte;  flag  one byte 0 or 1;  tag  one byte ahead of an optional part
//   count    uv element count, checked against the list's maximum before anything is read
//   blob     uv byte count, then that many bytes of another encoding
//   input    one input::Input packed into 8 bytes (pack_input)
//
// Rules of the readers: every reader takes the Reader by reference, consumes exactly its record
// and returns the first failure's text unchanged; it never reads past the bytes and never
// reserves memory for a count before comparing it with the list's maximum. Readers check
// encodings and widths only; whether an index names a player or a number a disc row is the
// world check's business.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"
#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/combo.hpp"
#include "kovo_sim/event.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/input.hpp"
#include "kovo_sim/rules/kovo.hpp"
#include "kovo_sim/ball/passing.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/ball/rim.hpp"
#include "kovo_sim/rules/rules.hpp"
#include "kovo_sim/rules/stats.hpp"
#include "kovo_sim/body/trick.hpp"

namespace kovo_sim::snapshot {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;

inline constexpr std::array<std::uint8_t, 2> kMagic{'K', 'W'};
inline constexpr std::uint8_t kVersion = 95;

// Fixed maxima of the lists a snapshot holds.
inline constexpr std::size_t kMaxPlayers = 64;
inline constexpr std::size_t kMaxEvents = 256;
inline constexpr std::size_t kMaxStatsRows = 64;
inline constexpr std::size_t kMaxProfiles = 64;
inline constexpr std::size_t kMaxControlPoints = 64;
inline constexpr std::size_t kMaxStagedPlayers = 6;
inline constexpr std::size_t kMaxSequenceBytes = 1024;
inline constexpr std::size_t kMaxAiBytes = 1048576;

// The texts of the primitives and the header.
inline constexpr std::string_view kCutShort = "world snapshot cut short";
inline constexpr std::string_view kNotSnapshot = "not a world snapshot";
inline constexpr std::string_view kVarintTooLong = "varint too long";
inline constexpr std::string_view kOutOfRange = "value out of range";

// --- Writing -----------------------------------------------------------------------------------
// An append-only buffer that starts with room for 1024 bytes. Nothing written is patched later.
class Writer {
 public:
  Writer() { bytes_.reserve(1024); }

  void byte(std::uint8_t b) { bytes_.push_back(b); }
  void flag(bool b) { bytes_.push_back(b ? 1 : 0); }
  void uv(std::uint64_t v);
  void zz(std::int64_t v);
  void f(float v);
  void f2(const std::array<float, 2>& v) {
    f(v[0]);
    f(v[1]);
  }
  void f3(const std::array<float, 3>& v) {
    f(v[0]);
    f(v[1]);
    f(v[2]);
  }
  void u16_le(std::uint16_t v);
  void u32_le(std::uint32_t v);
  void u64_le(std::uint64_t v);
  void raw(std::span<const std::uint8_t> bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  // uv length, then the bytes.
  void blob(std::span<const std::uint8_t> bytes) {
    uv(bytes.size());
    raw(bytes);
  }

  [[nodiscard]] const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  [[nodiscard]] std::vector<std::uint8_t> take() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// --- Reading -----------------------------------------------------------------------------------
// A forward-only view of the whole snapshot. Every read fails with "world snapshot cut short"
// when the bytes end inside it.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes, std::size_t position = 0) noexcept
      : bytes_(bytes), position_(position) {}

  [[nodiscard]] Result<std::uint8_t> u8();
  // 0 false, 1 true, anything else "bad flag {}".
  [[nodiscard]] Result<bool> flag();
  // "varint too long" when the tenth byte still has bit 0x80; a tenth byte gives only bit 63.
  // Over-long forms (0x80 0x00) are accepted.
  [[nodiscard]] Result<std::uint64_t> uv();
  [[nodiscard]] Result<std::int64_t> iv();
  // "value out of range" when the value does not fit.
  [[nodiscard]] Result<std::int32_t> i32();
  [[nodiscard]] Result<std::uint32_t> u32();
  // A count: "list of {}, more than {}" above `max` (a count equal to it is accepted).
  [[nodiscard]] Result<std::size_t> len(std::size_t max);
  [[nodiscard]] Result<float> f();
  [[nodiscard]] Result<std::array<float, 2>> f2();
  [[nodiscard]] Result<std::array<float, 3>> f3();
  [[nodiscard]] Result<std::uint16_t> u16_le();
  [[nodiscard]] Result<std::uint32_t> u32_le();
  // The next n bytes (a view into the snapshot).
  [[nodiscard]] Result<std::span<const std::uint8_t>> take(std::size_t n);

  [[nodiscard]] std::size_t position() const noexcept { return position_; }
  [[nodiscard]] std::size_t remaining() const noexcept { return bytes_.size() - position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// --- Shared pieces -----------------------------------------------------------------------------
// Bits 0..15 move word, 16..31 aim word, 32..47 buttons, 48..57 yaw (low 10 bits), 58..63
// off-screen bits (low 6). Unpacking clears button bit 14 (0x4000): packing round-trips exactly
// the inputs with that bit clear, a yaw below 1024 and off-screen bits below 64.
[[nodiscard]] std::uint64_t pack_input(const input::Input& in) noexcept;
[[nodiscard]] input::Input unpack_input(std::uint64_t packed) noexcept;
void input_out(Writer& w, const input::Input& in);
[[nodiscard]] Result<input::Input> input_in(Reader& r);

// 64-bit FNV-1a: basis 0xcbf29ce484222325, prime 0x100000001b3.
[[nodiscard]] std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) noexcept;

// --- Sections of the ball, rims, teams, rules and statistics ------------------------------------
void ball_out(Writer& w, const ball::Ball& ball);
[[nodiscard]] Result<ball::Ball> ball_in(Reader& r);
void basket(Writer& w, const rules::kovo::Basket& basket);
[[nodiscard]] Result<rules::kovo::Basket> basket_in(Reader& r);
void rules_out(Writer& w, const rules::Rules& rules);
[[nodiscard]] Result<rules::Rules> rules_in(Reader& r);
void team(Writer& w, const rules::kovo::TeamRecord& team);
[[nodiscard]] Result<rules::kovo::TeamRecord> team_in(Reader& r);
void rim_out(Writer& w, const ball::rim::Rim& rim);
[[nodiscard]] Result<ball::rim::Rim> rim_in(Reader& r);
void stats_out(Writer& w, const rules::stats::Stats& stats);
[[nodiscard]] Result<rules::stats::Stats> stats_in(Reader& r);

// --- Sections of the events, combos and gait configuration ---------------------------------------
void event(Writer& w, const Event& event);
[[nodiscard]] Result<Event> event_in(Reader& r);
void combo_out(Writer& w, const body::combo::Chain& chain);
[[nodiscard]] Result<body::combo::Chain> combo_in(Reader& r);
void profiles_out(Writer& w, std::span<const body::gait_select::GaitProfile> profiles);
[[nodiscard]] Result<std::vector<body::gait_select::GaitProfile>> profiles_in(Reader& r);
// The whole configuration; there is no reader: these bytes only feed the fingerprint.
void gait_config_out(Writer& w, const body::gait_select::GaitConfig& config);

// The event code of each kind (Event's variant index) and back; codes are the snapshot's own.
[[nodiscard]] std::uint8_t event_code(std::size_t kind) noexcept;

// --- Move records the world order shares with the player record ----------------------------------
void run_out(Writer& w, const body::trick::Run& run);
[[nodiscard]] Result<body::trick::Run> run_in(Reader& r);
void clip_out(Writer& w, const body::ClipRef& clip);
[[nodiscard]] Result<body::ClipRef> clip_in(Reader& r);
// The pass style byte: 0 Normal .. 5 Oop; "bad pass style {}" above 5.
[[nodiscard]] Result<ball::passing::PassStyle> pass_style_in(std::uint8_t byte);

// --- The staged special move's pieces --------------------------------------------------------
// Item 25: the configuration's two per-player lists (tag, then count and f32s twice); reading
// makes a new configuration from the default one with the two lists put in, and checks it.
void staged_config_out(Writer& w, const brevanto::Config* config);
[[nodiscard]] Result<std::shared_ptr<const brevanto::Config>> staged_config_in(Reader& r);
// Item 26: exactly the 17 "BVV" bytes, no count.
void variety_out(Writer& w, const brevanto::Variety& variety);
[[nodiscard]] Result<brevanto::Variety> variety_in(Reader& r);
// Items 27 and 61: a sequence as its "BVQ" bytes inside a blob of at most 1024 bytes.
[[nodiscard]] std::vector<std::uint8_t> sequence_bytes(const brevanto::Sequence& sequence);
[[nodiscard]] Result<brevanto::Sequence> sequence_in(Reader& r);

// --- The player record -------------------------------------------------------------------------
// INTERIM: until the full player record lands, `player` writes only its first six fields (team,
// ratings, reach, position, facing, speed) and `player_in` rebuilds the rest as a new player
// standing there. A world whose players have moved, acted or changed any other field does not
// survive a round trip yet.
void player(Writer& w, const body::player::Player& p);
[[nodiscard]] Result<body::player::Player> player_in(Reader& r);

}  // namespace kovo_sim::snapshot
