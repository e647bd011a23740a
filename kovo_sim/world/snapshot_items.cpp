// The world's snapshot: after the magic and the version, the World's fields in the order of its
// field list below, which is the snapshot's item table: each item's number, its fields and the kind
// each is stored as (a record's own layout is its field list, a section's its codec in
// kovo_sim/snapshot/). Then the items that are more than one field in one encoding, the reader's
// checks and the checksum.
//
// Where the World's fields live besides their items: `meter_clock` (45) is the restart's
// back-court mark, `control_tables` (59) the tick's start positions and ball point, the ball's
// `moved` (5) its last tick's movement, `first_pass` (38) the toss set-up's mark, item 28's third
// flag the chain's pump-fake flag, `libc_word` (41) the stands' random source and `celebrated` (40)
// the deferred celebration. The team record's last flag (9) is `changed`: the teams keep no
// pump-fake flag of their own (the box score's `fake_pending`, 46, is that award's flag).
#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <utility>

#include "base/error.hpp"
#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/snapshot/fnv_planes.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

// The items that are more than one field in one encoding (or one field in an encoding of their
// own), as the item table names them.
namespace items {
using snapshot::Reader;
using snapshot::Writer;
// Item 12: tag 0 live play; 1 the countdown: f32 clock, uv team; 2 over: uv winner ("bad phase {}").
struct Restart {
  void write(Writer& w, const std::uint32_t& state, const float& clock, const std::size_t& team) const;
  [[nodiscard]] Result<void> read(Reader& r, std::uint32_t& state, float& clock, std::size_t& team) const;
};
// Item 22: the generator's six words, 4 bytes each, word 0 first.
struct Generator {
  void write(Writer& w, const rng::Rng& generator) const;
  [[nodiscard]] Result<void> read(Reader& r, rng::Rng& generator) const;
};
// Item 24: tag ("bad gait profiles flag {}"), then the profile list; a world read back holds a gait
// table with only its profiles.
struct GaitProfiles {
  void write(Writer& w, const std::shared_ptr<const body::gait_select::GaitConfig>& gait) const;
  [[nodiscard]] Result<void> read(Reader& r,
                                  std::shared_ptr<const body::gait_select::GaitConfig>& gait) const;
};
// Item 33: 0 off, else the value + 1 (1 or 2; "bad lesson flag {}" above), then the kind byte.
struct LessonItem {
  void write(Writer& w, const Lesson& lesson) const;
  [[nodiscard]] Result<void> read(Reader& r, Lesson& lesson) const;
};
// Item 34: tag ("bad scenario flag {}") for word 1, then the weight.
struct StoryWeightItem {
  void write(Writer& w, const StoryWeight& weight) const;
  [[nodiscard]] Result<void> read(Reader& r, StoryWeight& weight) const;
};
// Item 36: 0 none; 1 waiting, uv countdown (at most 65535); 2 tossed ("bad opening toss {}").
struct TossItem {
  void write(Writer& w, const Toss& toss) const;
  [[nodiscard]] Result<void> read(Reader& r, Toss& toss) const;
};
// Item 44: the AI state's bytes in a blob of at most 1048576.
struct AiBlob {
  void write(Writer& w, const ai::State& state) const;
  [[nodiscard]] Result<void> read(Reader& r, ai::State& state) const;
};
// Item 55: one flag pair (turbo owner, person) per player, no count: as many as the players read.
struct OwnersAndPersons {
  void write(Writer& w, const std::vector<std::uint8_t>& owners,
             const std::vector<std::uint8_t>& persons) const;
  [[nodiscard]] Result<void> read(Reader& r, const World& world, std::vector<std::uint8_t>& owners,
                                  std::vector<std::uint8_t>& persons) const;
};
// Items 56 and 57: the two pads' flags, then both pads (a zero input where a side has none).
struct SidePads {
  void write(Writer& w, const std::array<std::optional<input::Input>, 2>& pads) const;
  [[nodiscard]] Result<void> read(Reader& r, std::array<std::optional<input::Input>, 2>& pads) const;
};
// Item 61: tag ("bad staged start flag {}"), then the sequence and its wait byte.
struct StagedStart {
  void write(Writer& w, const std::optional<brevanto::Sequence>& start, const std::uint8_t& wait) const;
  [[nodiscard]] Result<void> read(Reader& r, std::optional<brevanto::Sequence>& start,
                                  std::uint8_t& wait) const;
};
// Item 62's parts. The restart clock outside restart state 1 (f32) and the team in state 0 (uv).
struct RestartRest {
  void write(Writer& w, const std::uint32_t& state, const float& clock, const std::size_t& team) const;
  [[nodiscard]] Result<void> read(Reader& r, std::uint32_t& state, float& clock, std::size_t& team) const;
};
// The story weight's word (not 1: "bad scenario word") and weight while item 34 holds neither.
struct StoryWeightRest {
  void write(Writer& w, const StoryWeight& weight) const;
  [[nodiscard]] Result<void> read(Reader& r, StoryWeight& weight) const;
};
// The rules' values the rules section has no place for: the goal detail outside goal 2 (byte),
// the target in goal 2 (zz), the set-up word (uv) and byte.
struct RulesRest {
  void write(Writer& w, const rules::Rules& rules) const;
  [[nodiscard]] Result<void> read(Reader& r, rules::Rules& rules) const;
};
// The held anchor's extras while there is one.
struct AnchorRest {
  void write(Writer& w, const std::optional<HeldAnchor>& anchor) const;
  [[nodiscard]] Result<void> read(Reader& r, std::optional<HeldAnchor>& anchor) const;
};
// A count that must be the player count ("per-player lists differ in length"), then each
// player's extras.
struct PlayerExtras {
  void write(Writer& w, const std::vector<body::player::Player>& players) const;
  [[nodiscard]] Result<void> read(Reader& r, std::vector<body::player::Player>& players) const;
};
}  // namespace items

// The item table: every field once, in the order the snapshot stores its items; the fields it does
// not store come last.
template <class V>
void World::fields(V& v) {
  using namespace field_kinds;
  using fields::field;
  v(field("tick", &World::tick), Uv{});                                    // 1 the tick
  v(field("hoops", &World::hoops), Each<Rec>{});                           // 2, 3 the hoops
  v(field("players", &World::players), List<Sec>{snapshot::kMaxPlayers});  // 4 the players (at most 64)
  v(field("ball", &World::ball), Rec{});                                   // 5 the ball
  v(field("rules", &World::rules), Sec{});                                 // 6 the rules
  v(field("goal_scores", &World::goal_scores), Each<Uv>{});  // 7 the goal scores, then the catch-up pair
  v(field("catch_up_low", &World::catch_up_low), Uv{});
  v(field("catch_up_high", &World::catch_up_high), Uv{});
  v(field("update_order", &World::update_order), Each<Byte>{});  // 8 the update order
  v(field("teams", &World::teams), Each<Rec>{});                 // 9 the teams
  v(field("possession", &World::possession), Uv{});              // 10 possession
  v(field("shot_clock", &World::shot_clock), F32{});             // 11 the shot clock
  v.joint(items::Restart{}, field("restart", &World::restart), field("restart_clock", &World::restart_clock),
          field("restart_team", &World::restart_team));                 // 12 the restart
  v(field("phase", &World::phase), Rec{});                              // 13 the game phase
  v(field("events", &World::events), List<Sec>{snapshot::kMaxEvents});  // 14 the events (at most 256)
  v(field("player_pair", &World::player_pair), Opt<Each<Uv>>{});        // 15 the player pair
  v(field("stick_latch", &World::stick_latch), Each<Flag>{});           // 16 the stick latches
  v(field("rims", &World::rims), Each<Rec>{});                          // 17 the rims
  v(field("rim_rigs", &World::rim_rigs), Each<Rec>{});                  // 18 the rim rigs
  v(field("pass_windup", &World::pass_windup), Opt<Rec>{"bad pass windup flag {}"});  // 19 the pass wind-up
  v(field("catch_", &World::catch_), Opt<Rec>{"bad catch flag {}"});                  // 20 the catch
  v(field("turbo_taps", &World::turbo_taps),
    List<Each<PlusOne>>{snapshot::kMaxPlayers});                                   // 21 the turbo taps
  v(field("generator", &World::generator), items::Generator{});                    // 22 the generator
  v(field("last_inputs", &World::last_inputs), List<Sec>{snapshot::kMaxPlayers});  // 23 the last inputs
  v(field("gait", &World::gait), items::GaitProfiles{});                           // 24 the gait profiles
  v(field("staged_config", &World::staged_config), Sec{});                         // 25 the staged players
  v(field("staged.variety", &World::staged, &Staged::variety), Sec{});             // 26 the variety
  v(field("staged.sequence", &World::staged, &Staged::sequence),
    Opt<Sec>{"bad staged sequence flag {}"});                              // 27 the staged sequence
  v(field("combo", &World::combo), Sec{});                                 // 28 the combo chain
  v(field("assister", &World::assister), Opt<Rec>{"bad assist flag {}"});  // 29 the assister
  v(field("pump_fake_watch", &World::pump_fake_watch),
    List<Flag>{snapshot::kMaxPlayers});  // 30 the pump-fake watch
  v(field("pump_fake_tick", &World::pump_fake_tick),
    Zz{});  // 31 the pump-fake tick and count, the shot-clock side
  v(field("pump_fake_count", &World::pump_fake_count), Zz{});
  v(field("shot_clock_side", &World::shot_clock_side), Zz{});
  v(field("shot_clock_flags", &World::shot_clock_flags), Each<Flag>{});      // 32 the shot-clock flags
  v(field("lesson", &World::lesson), items::LessonItem{});                   // 33 the lesson
  v(field("story_weight", &World::story_weight), items::StoryWeightItem{});  // 34 the story weight
  v(field("marker_pair", &World::marker_pair), Each<ZzLow16>{});             // 35 the marker pair
  v(field("toss", &World::toss), items::TossItem{});                         // 36 the opening toss
  v(field("tip_off", &World::tip_off), Rec{});  // 37, 38 the tip-off, then the first pass and dead ball
  v(field("first_pass", &World::first_pass), TagFlag{"bad first pass flag {}"});
  v(field("dead_ball", &World::dead_ball), TagFlag{"bad dead ball flag {}"});
  v(field("last_scorer", &World::last_scorer), OptIndexZz{"invalid scorer"});           // 39 the last scorer
  v(field("celebrated", &World::celebrated), Flag{});                                   // 40 celebrated
  v(field("libc_word", &World::libc_word), UvAtMost{0xFFFFFFFF, "invalid libc word"});  // 41 the libc word
  v(field("state_byte", &World::state_byte), Byte{});                                   // 42 the state byte
  v.joint(Interleaved<Zz, Zz>{}, field("contacts.index", &World::contacts, &Contacts::index),
          field("contacts.count", &World::contacts, &Contacts::count));              // 43 the contacts
  v(field("ai", &World::ai), items::AiBlob{});                                       // 44 the AI state
  v(field("meter_clock", &World::meter_clock), ByteIn{0, 2, "bad meter clock {}"});  // 45 the meter clock
  v(field("stats", &World::stats), Sec{});                                           // 46 the box score
  v(field("last_trick_script", &World::last_trick_script), Byte{});          // 47 the last trick script
  v(field("catching", &World::catching), Opt<Rec>{"bad catching flag {}"});  // 48 catching
  v(field("spot_run", &World::spot_run), Rec{});                             // 49 to 51 the spot run
  v(field("passout", &World::passout), Opt<Rec>{"bad passout flag {}"});     // 52 the pass-out
  v(field("held_anchor", &World::held_anchor), Opt<Rec>{"bad held anchor flag {}"});  // 53 the held anchor
  v(field("turbo_pools", &World::turbo_pools), F32{});                                // 54 the turbo pools
  v.joint(items::OwnersAndPersons{}, field("turbo_owner", &World::turbo_owner),
          field("person", &World::person));                     // 55 the turbo owners and persons
  v(field("side_pads", &World::side_pads), items::SidePads{});  // 56, 57 the side pads
  v(field("frozen_receiver", &World::frozen_receiver),
    Opt<Rec>{"bad frozen stick flag {}"});  // 58 the frozen receiver
  v(field("control_tables", &World::control_tables),
    Opt<Rec>{"bad tables flag {}"});  // 59 the control tables
  v(field("brevanto_task", &World::brevanto_task),
    Opt<Rec>{"bad brevanto task flag {}"});  // 60 the special-move task
  v.joint(items::StagedStart{}, field("staged.start", &World::staged, &Staged::start),
          field("staged.wait", &World::staged, &Staged::wait));  // 61 the staged start
  // 62 the extras: the world's fields the items above have no place for, then a count (the
  // players) and each player's extras (snapshot::player_extras_out).
  v(field("restart_hold", &World::restart_hold), Extra<Flag>{});
  v.joint(Extra<items::RestartRest>{}, field("restart", &World::restart),
          field("restart_clock", &World::restart_clock), field("restart_team", &World::restart_team));
  v(field("story_weight", &World::story_weight), Extra<items::StoryWeightRest>{});
  v(field("possession_changed", &World::possession_changed), Extra<Byte>{});
  v(field("holder_flag", &World::holder_flag), Extra<Byte>{});
  v(field("fresh_press", &World::fresh_press), Extra<Flag>{});
  v(field("dribble_falling", &World::dribble_falling), Extra<Byte>{});
  v(field("rules", &World::rules), Extra<items::RulesRest>{});
  v(field("stats.pass_bonus", &World::stats, &rules::stats::Stats::pass_bonus), Extra<Flag>{});
  v(field("held_anchor", &World::held_anchor), Extra<items::AnchorRest>{});
  v(field("team_numbers", &World::team_numbers), Extra<Each<U16Le>>{});
  v(field("players", &World::players), Extra<items::PlayerExtras>{});
  // Not in the snapshot: the disc's poses come back with World::install.
  v(field("poses", &World::poses), Unstored{});
}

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
