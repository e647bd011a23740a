// The world's snapshot: the 62 items in their fixed order (World::fields lists them), the reader's
// checks, the checksum.
//
//  #  item                      written as
//  1  tick                      uv
//  2  hoop 0                    f32x3 centre, f32 radius
//  3  hoop 1                    as 2
//  4  players                   count (<= 64), player records
//  5  ball                      ball section
//  6  rules                     rules section
//  7  goal scores, catch-up     four uv: score 0, score 1, catch-up low, catch-up high
//  8  update order              six bytes
//  9  teams                     team record 0, team record 1
// 10  possession                uv
// 11  shot clock                f32
// 12  restart                   tag 0 live; 1 countdown: f32 clock, uv team; 2 over: uv winner
// 13  game phase                six zz
// 14  events                    count (<= 256), event records
// 15  player pair               tag (any non-zero is present), two uv
// 16  stick latches             two flags
// 17  rims                      rim record 0, rim record 1
// 18  rim rigs                  per rig four offsets (f32x3), then four rotations (4 f32)
// 19  pass wind-up              tag; uv passer, uv receiver, style, tick, row, f32x2 aim, lob, f32
// 20  catch                     tag; uv catcher, uv hold-until, row, mark, uv start
// 21  turbo taps                count (<= 64), per player four uv of tick + 1 (wrapping)
// 22  generator                 six words, 4 bytes each, word 0 first
// 23  last inputs               count (<= 64), packed inputs
// 24  gait profiles             tag; the profile list
// 25  staged players            tag; count (<= 6) f32s, count (<= 6) f32s
// 26  variety                   17 bytes "BVV" 1 and 13 masks, no count
// 27  staged sequence           tag; blob (<= 1024) "BVQ"
// 28  combo chain               combo section
// 29  assister                  tag; uv player, uv timer (<= 65535)
// 30  pump-fake watch           count (<= 64), flags
// 31  pump-fake tick and count, shot-clock side: three zz
// 32  shot-clock flags          four flags
// 33  lesson                    0 off, else value + 1 (1 or 2) then the kind byte
// 34  story weight              tag (the word is 1); f32
// 35  marker pair               two zz
// 36  opening toss              0 none; 1 waiting, uv countdown (<= 65535); 2 tossed
// 37  tip-off words             three uv: rolls, winner as 32-bit words
// 38  tip-off jumps, first pass, dead ball: four bytes 0 or 1
// 39  last scorer               zz, -1 none
// 40  celebrated                flag
// 41  libc word                 uv (< 2^32)
// 42  state byte                byte
// 43  contacts                  six pairs of zz: index, count
// 44  AI state                  blob (<= 1048576)
// 45  meter clock               byte (< 3)
// 46  box score                 statistics section
// 47  last trick script         byte
// 48  catching                  tag; uv player, row, run, clip, flag, f32x2, zz (-1 none), two
//                               flags, lower clip (tag; uv clip, f32, f32)
// 49  spot run count and spot   byte, f32x2
// 50  spot run receiver         zz, -1 none
// 51  spot run steer            tag; uv player, zz direction, zz magnitude
// 52  pass-out                  tag; uv passer, kind, target (tag; uv), f32x3, hand (tag; f32x3,
//                               zz), released flag, zz countdown (-1 none)
// 53  held anchor               tag; uv player, f32x3
// 54  turbo pools               six f32
// 55  turbo owners and persons  one flag pair per player, no count
// 56  side pad flags            two flags
// 57  side pads                 two packed inputs (a zero input where a side has none)
// 58  frozen receiver           tag; uv player, u16 move word, u16 aim word
// 59  control tables            tag; count (<= 64) f32x2, then f32x3
// 60  special-move task         tag; mode byte, state byte, zz wait
// 61  staged start              tag; blob (<= 1024) "BVQ", wait byte
// 62  extras                    the world's fields the items above have no place for, then a
//                               count (the players) and each player's extras:
//       restart hold              flag
//       restart clock             f32, outside restart state 1
//       restart team              uv, in restart state 0
//       story weight              while item 34 holds none: uv word (not 1), f32 weight
//       possession changed        byte
//       holder flag               byte
//       fresh press               flag
//       dribble falling           byte
//       rules                     goal detail byte (goal 0, 1) or target zz (goal 2), uv set-up
//                                 word, set-up byte (item 6 keeps the rest)
//       box score pass bonus      flag
//       held anchor bits          uv, while item 53 holds an anchor
//       team numbers              two u16, little-endian: home's and away's team table indexes
//       players                   count (read as given; one that is not the player count is
//                                 refused after the left-over check, as items 21 and 23 are),
//                                 then per counted player: press latch flag, press window uv,
//                                 script limit uv, move busy flag, clip 704 byte, attribute
//                                 byte, left-handed flag, the gait channel's carried clip (tag;
//                                 uv clip, f32), the flight's leap contact and shove flags,
//                                 knock mask and count bytes, leap frames and elapsed uv; a
//                                 trick's knock and landed flags and victim byte (255 none), a
//                                 reaction's shove flag
//
// Where the World's fields live besides their items: `meter_clock` (45) is the restart's
// back-court mark, `control_tables` (59) the tick's start positions and ball point, the ball's
// `moved` (5) its last tick's movement, `first_pass` (38) the toss set-up's mark, item 28's third
// flag the chain's pump-fake flag, `libc_word` (41) the stands' random source and `celebrated` (40)
// the deferred celebration. The team record's last flag (9) is `changed`: the teams keep no
// pump-fake flag of their own (the box score's `fake_pending`, 46, is that award's flag).
#include "kovo_sim/snapshot/snapshot.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <utility>

#include "base/error.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/snapshot/fnv_planes.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace items {

using snapshot::refuse;

void Restart::write(Writer& w, const std::uint32_t& state, const float& clock,
                    const std::size_t& team) const {
  if (state == 0) {
    w.byte(0);
  } else if (state == 1) {
    w.byte(1);
    w.f(clock);
    w.uv(team);
  } else if (state == 2) {
    w.byte(2);
    w.uv(team);
  } else {
    w.byte(255);  // no reader takes it: a world in no restart state does not travel
  }
}

Result<void> Restart::read(Reader& r, std::uint32_t& state, float& clock, std::size_t& team) const {
  KOVO_TRY(const std::uint8_t tag, r.u8());
  clock = 0.0f;
  team = 0;
  switch (tag) {
    case 0:
      break;
    case 1: {
      KOVO_TRY(clock, r.f());
      KOVO_TRY(team, r.index());
      break;
    }
    case 2: {
      KOVO_TRY(team, r.index());
      break;
    }
    default:
      return refuse("bad phase {}", tag);
  }
  state = tag;
  return {};
}

void Generator::write(Writer& w, const rng::Rng& generator) const {
  for (const std::uint32_t word : generator.words()) w.u32_le(word);
}

Result<void> Generator::read(Reader& r, rng::Rng& generator) const {
  rng::Rng::Words words{};
  for (std::uint32_t& word : words) {
    KOVO_TRY(word, r.u32_le());
  }
  generator = rng::Rng::from_words(words);
  return {};
}

void GaitProfiles::write(Writer& w, const std::shared_ptr<const body::gait_select::GaitConfig>& gait) const {
  w.flag(gait != nullptr);
  if (gait) snapshot::profiles_out(w, gait->profiles);
}

Result<void> GaitProfiles::read(Reader& r, std::shared_ptr<const body::gait_select::GaitConfig>& gait) const {
  KOVO_TRY(const bool present, r.tag("bad gait profiles flag {}"));
  gait.reset();
  if (!present) return {};
  auto config = std::make_shared<body::gait_select::GaitConfig>();
  KOVO_TRY(config->profiles, snapshot::profiles_in(r));
  gait = std::move(config);
  return {};
}

void LessonItem::write(Writer& w, const Lesson& lesson) const {
  if (!lesson.on) {
    w.byte(0);
    return;
  }
  w.byte(lesson.value != 0 ? 2 : 1);
  w.byte(lesson.kind);
}

Result<void> LessonItem::read(Reader& r, Lesson& lesson) const {
  KOVO_TRY(const std::uint8_t b, r.u8());
  if (b > 2) return refuse("bad lesson flag {}", b);
  lesson = Lesson{};
  if (b == 0) return {};
  lesson.on = true;
  lesson.value = static_cast<std::uint8_t>(b - 1);
  KOVO_TRY(lesson.kind, r.u8());
  return {};
}

void StoryWeightItem::write(Writer& w, const StoryWeight& weight) const {
  w.flag(weight.word == 1);
  if (weight.word == 1) w.f(weight.weight);
}

Result<void> StoryWeightItem::read(Reader& r, StoryWeight& weight) const {
  KOVO_TRY(const bool present, r.tag("bad scenario flag {}"));
  weight = StoryWeight{};
  if (!present) return {};
  weight.word = 1;
  KOVO_TRY(weight.weight, r.f());
  return {};
}

void TossItem::write(Writer& w, const Toss& toss) const {
  if (toss.state == 1) {
    w.byte(1);
    w.uv(toss.countdown);
    return;
  }
  w.byte(toss.state <= 2 ? static_cast<std::uint8_t>(toss.state) : 255);
}

Result<void> TossItem::read(Reader& r, Toss& toss) const {
  KOVO_TRY(const std::uint8_t b, r.u8());
  if (b > 2) return refuse("bad opening toss {}", b);
  toss = Toss{b, 0};
  if (b != 1) return {};
  KOVO_TRY(const std::uint64_t wait, r.uv());
  if (wait > 0xFFFF) return refuse("opening toss wait out of range");
  toss.countdown = static_cast<std::uint16_t>(wait);
  return {};
}

// The AI state's own blob; the default state is no bytes at all.
void AiBlob::write(Writer& w, const ai::State& state) const { state.encode_blob(w); }

Result<void> AiBlob::read(Reader& r, ai::State& state) const {
  KOVO_TRY(const std::size_t size, r.len(snapshot::kMaxAiBytes));
  KOVO_TRY(const auto bytes, r.take(size));
  KOVO_TRY(state, ai::State::decode(bytes));
  return {};
}

void OwnersAndPersons::write(Writer& w, const std::vector<std::uint8_t>& owners,
                             const std::vector<std::uint8_t>& persons) const {
  const std::size_t pairs = std::min(owners.size(), persons.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    w.byte(owners[i]);
    w.byte(persons[i]);
  }
}

Result<void> OwnersAndPersons::read(Reader& r, const World& world, std::vector<std::uint8_t>& owners,
                                    std::vector<std::uint8_t>& persons) const {
  const std::size_t n = world.players.size();
  owners.assign(n, 0);
  persons.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    KOVO_TRY(const bool owner, r.flag());
    KOVO_TRY(const bool person, r.flag());
    owners[i] = owner ? 1 : 0;
    persons[i] = person ? 1 : 0;
  }
  return {};
}

void SidePads::write(Writer& w, const std::array<std::optional<input::Input>, 2>& pads) const {
  w.flag(pads[0].has_value());
  w.flag(pads[1].has_value());
  for (const auto& pad : pads) snapshot::input_out(w, pad.value_or(input::Input{}));
}

Result<void> SidePads::read(Reader& r, std::array<std::optional<input::Input>, 2>& pads) const {
  std::array<bool, 2> present{};
  KOVO_TRY(present[0], r.flag());
  KOVO_TRY(present[1], r.flag());
  for (std::size_t t = 0; t < 2; ++t) {
    KOVO_TRY(const auto pad, snapshot::input_in(r));
    pads[t].reset();
    if (present[t]) pads[t] = pad;
  }
  return {};
}

void StagedStart::write(Writer& w, const std::optional<brevanto::Sequence>& start,
                        const std::uint8_t& wait) const {
  w.flag(start.has_value());
  if (!start) return;
  w.blob(snapshot::sequence_bytes(*start));
  w.byte(wait);
}

Result<void> StagedStart::read(Reader& r, std::optional<brevanto::Sequence>& start,
                               std::uint8_t& wait) const {
  KOVO_TRY(const bool present, r.tag("bad staged start flag {}"));
  start.reset();
  if (!present) return {};
  KOVO_TRY(start, snapshot::sequence_in(r));
  KOVO_TRY(wait, r.u8());
  return {};
}

void RestartRest::write(Writer& w, const std::uint32_t& state, const float& clock,
                        const std::size_t& team) const {
  if (state != 1) w.f(clock);
  if (state == 0) w.uv(team);
}

Result<void> RestartRest::read(Reader& r, std::uint32_t& state, float& clock, std::size_t& team) const {
  if (state != 1) {
    KOVO_TRY(clock, r.f());
  }
  if (state == 0) {
    KOVO_TRY(team, r.index());
  }
  return {};
}

void StoryWeightRest::write(Writer& w, const StoryWeight& weight) const {
  if (weight.word == 1) return;
  w.uv(weight.word);
  w.f(weight.weight);
}

Result<void> StoryWeightRest::read(Reader& r, StoryWeight& weight) const {
  if (weight.word == 1) return {};
  KOVO_TRY(weight.word, r.u32());
  if (weight.word == 1) return refuse("bad scenario word");
  KOVO_TRY(weight.weight, r.f());
  return {};
}

void RulesRest::write(Writer& w, const rules::Rules& rules) const {
  if (rules.goal == 2) {
    w.zz(rules.target);
  } else {
    w.byte(rules.goal_detail);
  }
  w.uv(rules.setup_word);
  w.byte(rules.setup_byte);
}

Result<void> RulesRest::read(Reader& r, rules::Rules& rules) const {
  if (rules.goal == 2) {
    KOVO_TRY(rules.target, r.i32());
  } else {
    KOVO_TRY(rules.goal_detail, r.u8());
  }
  KOVO_TRY(rules.setup_word, r.u32());
  KOVO_TRY(rules.setup_byte, r.u8());
  return {};
}

void AnchorRest::write(Writer& w, const std::optional<HeldAnchor>& anchor) const {
  if (anchor) snapshot::write_extras(w, *anchor);
}

Result<void> AnchorRest::read(Reader& r, std::optional<HeldAnchor>& anchor) const {
  if (anchor) return snapshot::read_extras(r, *anchor);
  return {};
}

void PlayerExtras::write(Writer& w, const std::vector<body::player::Player>& players) const {
  w.uv(players.size());
  for (const body::player::Player& p : players) snapshot::player_extras_out(w, p);
}

Result<void> PlayerExtras::read(Reader& r, std::vector<body::player::Player>& players) const {
  KOVO_TRY(const std::size_t n, r.len(snapshot::kMaxPlayers));
  // A count other than the player count is refused with the other per-player lists, after the
  // left-over check; until then its records are read, those past the players as a new player's.
  if (n != players.size()) r.note_list_mismatch();
  for (std::size_t k = 0; k < n; ++k) {
    body::player::Player scratch;
    KOVO_TRY_VOID(snapshot::player_extras_in(r, k < players.size() ? players[k] : scratch));
  }
  return {};
}

}  // namespace items

namespace {

[[gnu::flatten]] void write_world(snapshot::Writer& w, const World& world) {
  w.raw(snapshot::kMagic);
  w.byte(snapshot::kVersion);
  snapshot::write_fields(w, world);
  snapshot::write_extras(w, world);
}

}  // namespace

std::vector<std::uint8_t> World::to_snapshot() const {
  // Room for a match's snapshot (3 to 5 KiB) from the start.
  snapshot::Writer w(8192);
  write_world(w, *this);
  return std::move(w).take();
}

std::size_t World::put_snapshot(std::vector<std::uint8_t>& room, std::size_t at) const {
  return snapshot::Writer::put_into(room, at, [this](snapshot::Writer& w) { write_world(w, *this); });
}

std::uint64_t World::checksum() const {
  if (snapshot::detail::fnv1a64_planes_available()) {
    // The hash takes whole stretches at a time: the bytes first, into a room the thread keeps
    // at its largest (no allocation once it has grown), then their hash.
    thread_local std::vector<std::uint8_t> room(8192);
    const std::size_t n =
        snapshot::Writer::put_into(room, 0, [this](snapshot::Writer& w) { write_world(w, *this); });
    return snapshot::fnv1a64(std::span<const std::uint8_t>(room.data(), n));
  }
  // One byte at a time the hash is a chain of multiplications: taken a short stretch behind the
  // writing, the writing runs in its shadow.
  snapshot::Writer w = snapshot::Writer::hashing(8192);
  write_world(w, *this);
  return w.hash();
}

bool World::operator==(const World& o) const { return fields::equal(*this, o); }

std::optional<std::string> diff(const World& a, const World& b) { return fields::diff(a, b); }

Result<World> World::from_snapshot(std::span<const std::uint8_t> bytes) {
  using snapshot::refuse;
  if (bytes.size() < 2) return refuse(snapshot::kCutShort);
  if (bytes[0] != snapshot::kMagic[0] || bytes[1] != snapshot::kMagic[1])
    return refuse(snapshot::kNotSnapshot);
  if (bytes.size() == 2) return refuse(snapshot::kCutShort);
  if (bytes[2] != snapshot::kVersion) {
    return refuse("world snapshot version {}, expected {}", bytes[2], snapshot::kVersion);
  }
  snapshot::Reader r(bytes, 3);
  // Every stored field is read over this blank world; the others keep a new world's values. It is
  // made in the result itself: a world is large, and a move would copy most of it.
  Result<World> out(tl::in_place, std::array<Hoop, 2>{}, std::vector<body::player::Player>{}, rules::Rules{},
                    0u);
  World& w = *out;
  KOVO_TRY_VOID(snapshot::read_fields(r, w));
  KOVO_TRY_VOID(snapshot::read_extras(r, w));
  if (r.remaining() != 0) return refuse("{} bytes left over", r.remaining());
  if (w.turbo_taps.size() != w.players.size() || w.last_inputs.size() != w.players.size() ||
      r.list_mismatch()) {
    return refuse("per-player lists differ in length");
  }
  // The reads above made the staged configuration and the gait table and checked them (a gait
  // table read back holds at most 64 profiles and nothing else); the world check takes the rest.
  KOVO_TRY_VOID(w.validate(Passed{w.staged_config.get(), w.gait.get()}));
  return out;
}

}  // namespace kovo_sim
