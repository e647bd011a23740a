// The world snapshot: the byte form of a whole World between two ticks, the same bytes for the same
// state on every machine. Netplay sends it at match set-up and on resynchronisation, and compares
// `World::checksum` (64-bit FNV-1a of these bytes) with the peers and the server every tick.
//
// Layout (all multi-byte values little-endian; no padding, no item tags, no overall length):
//   offset  size  content
//   0       2     "KW"
//   2       1     version 96 (95 was the layout without item 62)
//   3       rest  the world's 62 items back to back (its item table: World::fields, world/snapshot_items.cpp)
//
// The encodings of the items and the rules of the readers: kovo_sim/snapshot/codec.hpp. Records
// that declare a field list (kovo_sim/core/fields.hpp) are written and read through it; the sections
// below are the records with codecs of their own.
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
#include "kovo_sim/ball/passing.hpp"
#include "kovo_sim/ball/rim.hpp"
#include "kovo_sim/body/clip_ref.hpp"
#include "kovo_sim/body/combo.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/trick.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/events/event.hpp"
#include "kovo_sim/rules/kovo.hpp"
#include "kovo_sim/rules/rules.hpp"
#include "kovo_sim/rules/stats.hpp"
#include "kovo_sim/snapshot/codec.hpp"
#include "kovo_sim/snapshot/player_record.hpp"

namespace kovo_sim::snapshot {

inline constexpr std::array<std::uint8_t, 2> kMagic{'K', 'W'};
inline constexpr std::uint8_t kVersion = 96;

// Fixed maxima of the lists a snapshot holds.
inline constexpr std::size_t kMaxPlayers = 64;
inline constexpr std::size_t kMaxEvents = 256;
inline constexpr std::size_t kMaxStatsRows = 64;
inline constexpr std::size_t kMaxProfiles = 64;
inline constexpr std::size_t kMaxControlPoints = 64;
inline constexpr std::size_t kMaxStagedPlayers = 6;
inline constexpr std::size_t kMaxSequenceBytes = 1024;
inline constexpr std::size_t kMaxAiBytes = 1048576;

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
// The hash continued over `bytes` from the state `h` (the basis for a new hash).
[[nodiscard]] std::uint64_t fnv1a64(std::uint64_t h, std::span<const std::uint8_t> bytes) noexcept;
// The hash of each input into `out` (as many as there are inputs): the values of fnv1a64 one by
// one. Each hash is a serial chain of multiplications; four at a time overlap theirs.
void fnv1a64_each(std::span<const std::span<const std::uint8_t>> inputs,
                  std::span<std::uint64_t> out) noexcept;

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
// The same shape read inline by a move record, with that record's two messages.
[[nodiscard]] Result<body::ClipRef> inline_clip_in(Reader& r, std::string_view flag,
                                                   std::string_view invalid);
// An optional bool as one byte: 0 absent, 1 false, 2 true; "bad hang flag {}" above 2.
void hang_out(Writer& w, const std::optional<bool>& hang);
[[nodiscard]] Result<std::optional<bool>> hang_in(Reader& r);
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

// --- The sections as field lists store them (field_kinds::Sec) ----------------------------------
// put writes a value with its section codec, take reads it into a value. The plain cases of some
// of them are read in place with no result made (see Reader::quick_byte): quick_take gives true
// with the value taken whole, or false with nothing taken, for take to give the value or its
// failure. The player record's sections: snapshot/player_record.hpp.
[[nodiscard]] bool quick_take(Reader& r, body::ClipRef& clip);
[[nodiscard]] bool quick_take(Reader& r, body::trick::Run& run);
void put(Writer& w, const ball::BallState& state);
[[nodiscard]] Result<void> take(Reader& r, ball::BallState& state);
void put(Writer& w, const ball::PassTarget& target);
[[nodiscard]] Result<void> take(Reader& r, ball::PassTarget& target);
void put(Writer& w, const ball::passing::PassStyle& style);
[[nodiscard]] Result<void> take(Reader& r, ball::passing::PassStyle& style);
// A sequence as its "BVQ" bytes in a blob of at most 1024.
void put(Writer& w, const brevanto::Sequence& sequence);
[[nodiscard]] Result<void> take(Reader& r, brevanto::Sequence& sequence);

namespace detail {
template <class T, class In>
Result<void> take_with(Reader& r, T& v, In in) {
  KOVO_TRY(v, in(r));
  return {};
}
}  // namespace detail

inline void put(Writer& w, const input::Input& v) { input_out(w, v); }
inline Result<void> take(Reader& r, input::Input& v) { return detail::take_with(r, v, input_in); }
inline void put(Writer& w, const rules::kovo::Basket& v) { basket(w, v); }
inline Result<void> take(Reader& r, rules::kovo::Basket& v) { return detail::take_with(r, v, basket_in); }
inline void put(Writer& w, const rules::Rules& v) { rules_out(w, v); }
inline Result<void> take(Reader& r, rules::Rules& v) { return detail::take_with(r, v, rules_in); }
inline void put(Writer& w, const rules::stats::Stats& v) { stats_out(w, v); }
inline Result<void> take(Reader& r, rules::stats::Stats& v) { return detail::take_with(r, v, stats_in); }
inline void put(Writer& w, const Event& v) { event(w, v); }
inline Result<void> take(Reader& r, Event& v) { return detail::take_with(r, v, event_in); }
inline void put(Writer& w, const body::combo::Chain& v) { combo_out(w, v); }
inline Result<void> take(Reader& r, body::combo::Chain& v) { return detail::take_with(r, v, combo_in); }
inline void put(Writer& w, const body::trick::Run& v) { run_out(w, v); }
inline Result<void> take(Reader& r, body::trick::Run& v) { return detail::take_with(r, v, run_in); }
inline void put(Writer& w, const body::ClipRef& v) { clip_out(w, v); }
inline Result<void> take(Reader& r, body::ClipRef& v) { return detail::take_with(r, v, clip_in); }
inline void put(Writer& w, const brevanto::Variety& v) { variety_out(w, v); }
inline Result<void> take(Reader& r, brevanto::Variety& v) { return detail::take_with(r, v, variety_in); }
inline void put(Writer& w, const std::shared_ptr<const brevanto::Config>& v) {
  staged_config_out(w, v.get());
}
inline Result<void> take(Reader& r, std::shared_ptr<const brevanto::Config>& v) {
  return detail::take_with(r, v, staged_config_in);
}

}  // namespace kovo_sim::snapshot
