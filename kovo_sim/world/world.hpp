// The whole state of one match of the deterministic simulation.
//
// A world is built once per match by `World::from_generator`, receives the disc data through the
// match-value and install calls, and is then advanced only by the tick and the few set-up calls
// (opening toss, lessons). Everything in it is plain owned data except three shared, immutable
// references to disc data, so a world copies as a whole and every copy steps alone: two peers
// holding equal worlds and feeding them equal inputs reach equal worlds.
//
// Court frame: x along the court (hoop 0 at x = +36.75, hoop 1 at x = -36.75; team t attacks hoop
// t), z across it, height separate. Feet, ticks of 1/60 s, angles in radians or 1024ths of a turn
// as each field says.
//
// Rules of use:
//  - Every random choice is one draw of `generator`, in the order the operations make them; the
//    number of draws is part of the behaviour (peers compare checksums).
//  - Player, hoop and team indices come from the world's own records; one out of range is a
//    broken invariant and throws kovo_base::Panic.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/ball/passing.hpp"
#include "kovo_sim/ball/passout.hpp"
#include "kovo_sim/ball/rim.hpp"
#include "kovo_sim/ball/shooting.hpp"
#include "kovo_sim/body/channel.hpp"
#include "kovo_sim/body/combo.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/pose.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/body/replay_memo.hpp"
#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"
#include "kovo_sim/core/fields.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/core/players.hpp"
#include "kovo_sim/core/rng.hpp"
#include "kovo_sim/core/short_list.hpp"
#include "kovo_sim/events/event.hpp"
#include "kovo_sim/rules/game_phase.hpp"
#include "kovo_sim/rules/kovo.hpp"
#include "kovo_sim/rules/restart.hpp"
#include "kovo_sim/rules/rules.hpp"
#include "kovo_sim/rules/stats.hpp"
#include "kovo_sim/rules/turbo.hpp"
#include "kovo_sim/snapshot/codec.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

namespace kovo_sim {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;

namespace body::gait_select {
struct GaitConfig;
struct GaitProfile;
}  // namespace body::gait_select
namespace disc {
struct Data;
}
namespace tick {
struct Tick;
}

// One hoop: centre (x, height, z) and rim radius, feet.
struct Hoop {
  std::array<float, 3> centre{};
  float radius = 0.0f;
  bool operator==(const Hoop& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("centre", &Hoop::centre), F32{});
    v(field("radius", &Hoop::radius), F32{});
  }

  // The pair every match plays with, hoop 0 first: centres (+-36.75, 11.91355, 0), radius 0.75.
  [[nodiscard]] static std::array<Hoop, 2> native();
};

// The hoop a team shoots at: team 0 hoop 0, any other team hoop 1.
[[nodiscard]] std::size_t target_hoop(std::size_t team);

// The opening toss: state 0 none, 1 waiting, 2 tossed; the countdown runs 1..118 while waiting.
struct Toss {
  std::uint16_t state = 0;
  std::uint16_t countdown = 0;
  bool operator==(const Toss&) const = default;
};

// The opening toss's jump record.
struct TipOff {
  std::array<std::int32_t, 2> rolls{-1, -1};  // -1 or 1..20
  std::int32_t winner = -1;                   // -1, 0 or 3
  std::array<bool, 2> jumped{};
  bool operator==(const TipOff& o) const { return fields::equal(*this, o); }

  // The three words as 32-bit words, then the jumps as tags.
  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("rolls", &TipOff::rolls), Each<WordUv>{{"tip word out of range"}});
    v(field("winner", &TipOff::winner), WordUv{"tip word out of range"});
    v(field("jumped", &TipOff::jumped), Each<TagFlag>{{"bad tip flag {}"}});
  }
};

// The credited passer and the ticks his credit has left.
struct Assister {
  std::size_t player = 0;
  std::uint16_t timer = 0;
  bool operator==(const Assister& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("player", &Assister::player), Uv{});
    v(field("timer", &Assister::timer), UvAtMost{0xFFFF, "assist window out of range"});
  }
};

struct Lesson {
  bool on = false;
  std::uint8_t kind = 0;
  std::uint8_t value = 0;
  bool operator==(const Lesson&) const = default;
};

// What the meter-fill configuration stored: word 1 means `weight` is present (then in (0, 1]).
struct StoryWeight {
  std::uint32_t word = 0;
  float weight = 0.0f;
  bool operator==(const StoryWeight&) const = default;
};

// The receiver of a pass in the air and the sticks he held at the throw.
struct FrozenReceiver {
  std::size_t player = 0;
  std::uint16_t move_word = 0;
  std::uint16_t aim_word = 0;
  bool operator==(const FrozenReceiver& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("player", &FrozenReceiver::player), Uv{});
    v(field("move_word", &FrozenReceiver::move_word), U16Le{});
    v(field("aim_word", &FrozenReceiver::aim_word), U16Le{});
  }
};

// A pass whose throw is still winding up.
struct PassWindup {
  std::size_t passer = 0;
  std::size_t receiver = 0;
  ball::passing::PassStyle style = ball::passing::PassStyle::Normal;
  std::array<float, 2> aim{};  // aim spot
  std::uint8_t tick = 0;       // wind-up ticks
  std::uint8_t row = 0;        // pass row, below 93
  std::uint8_t lob = 0;
  float value = 0.0f;
  bool operator==(const PassWindup& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("passer", &PassWindup::passer), Uv{});
    v(field("receiver", &PassWindup::receiver), Uv{});
    v(field("style", &PassWindup::style), Sec{});
    v(field("tick", &PassWindup::tick), Byte{});
    v(field("row", &PassWindup::row), Byte{});
    v(field("aim", &PassWindup::aim), F32{});
    v(field("lob", &PassWindup::lob), ByteIn{0, 1, "bad pass lead flag {}"});
    v(field("value", &PassWindup::value), F32{});
  }
};

// Where the caller of a pass launch starts the ball: with `flag` not 0, at (x, y, z).
struct PassRelease {
  std::uint32_t flag = 0;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// A catch in progress: the catcher holds still while the tick is below `hold_until`.
struct CatchRecord {
  std::size_t player = 0;
  std::uint64_t hold_until = 0;
  std::uint8_t row = 0;     // catch row, at most 38
  std::uint8_t flight = 0;  // the planned flight ticks (at most 255): the catch hold's fade length
  std::uint64_t start = 0;
  bool operator==(const CatchRecord& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("player", &CatchRecord::player), Uv{});
    v(field("hold_until", &CatchRecord::hold_until), Uv{});
    v(field("row", &CatchRecord::row), Byte{});
    v(field("flight", &CatchRecord::flight), Byte{});
    v(field("start", &CatchRecord::start), Uv{});
  }
};

// A pass-out (off the board or to a head) being set up.
struct Passout {
  struct Hand {
    std::array<float, 3> point{};
    std::int32_t ticks = 0;
    bool operator==(const Hand& o) const { return fields::equal(*this, o); }

    template <class V>
    static void fields(V& v) {
      using namespace field_kinds;
      using fields::field;
      v(field("point", &Passout::Hand::point), F32{});
      v(field("ticks", &Passout::Hand::ticks), Zz{});
    }
  };
  std::size_t passer = 0;
  std::uint8_t kind = 1;  // 1 board, 2 head
  std::optional<std::size_t> target;
  std::array<float, 3> point{};
  std::optional<Hand> hand;
  bool released = false;
  std::optional<std::uint8_t> countdown;
  bool operator==(const Passout& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("passer", &Passout::passer), Uv{});
    v(field("kind", &Passout::kind), ByteIn{1, 2, "bad passout kind {}"});
    v(field("target", &Passout::target), Opt<Uv>{"bad passout defender flag {}"});
    v(field("point", &Passout::point), F32{});
    v(field("hand", &Passout::hand), Opt<Rec>{"bad passout leg flag {}"});
    v(field("released", &Passout::released), Flag{});
    v(field("countdown", &Passout::countdown), OptZz{"bad passout tail"});
  }
};

// Contact counters: per slot the other player (-1 none) and the count (at least -600).
struct Contacts {
  std::array<std::int32_t, 6> index{-1, -1, -1, -1, -1, -1};
  std::array<std::int32_t, 6> count{};
  bool operator==(const Contacts&) const = default;
};

// The held-ball anchor player and his anchor point.
// `point` is the ball's offset in the holder's own frame (across, up, along); `bits` the hand
// bits (0x4, 0x8) of the pose the anchor was taken from, kept among the snapshot's extras.
struct HeldAnchor {
  std::size_t player = 0;
  std::array<float, 3> point{};
  std::uint32_t bits = 0;
  bool operator==(const HeldAnchor& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("player", &HeldAnchor::player), Uv{});
    v(field("point", &HeldAnchor::point), F32{});
    v(field("bits", &HeldAnchor::bits), Extra<Uv>{});
  }
};

// The staged special move: the running sequence, or a started one with its wait (never both),
// and the match's variant memory.
struct Staged {
  std::optional<brevanto::Sequence> sequence;
  std::optional<brevanto::Sequence> start;
  std::uint8_t wait = 0;  // 1 or 2 while `start` is present
  brevanto::Variety variety;
  bool operator==(const Staged&) const = default;
};

// The special-move task.
struct BrevantoTask {
  std::uint32_t wait = 0;  // ticks
  std::uint8_t mode = 0;   // 0 wait for the staged scene to end, 1 count down
  std::uint8_t state = 0;  // 0..3
  bool operator==(const BrevantoTask& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("mode", &BrevantoTask::mode), Byte{});
    v(field("state", &BrevantoTask::state), Byte{});
    v(field("wait", &BrevantoTask::wait), WordZz{"bad brevanto task count"});
  }
};

// A catch's move record: the catcher's catch row and trick run, the clip he came from, his drift
// and the clip under the catch.
struct Catching {
  struct LowerClip {
    std::uint16_t clip = 0;
    float frame = 0.0f;
    float weight = 0.0f;
    bool operator==(const LowerClip& o) const { return fields::equal(*this, o); }

    template <class V>
    static void fields(V& v) {
      using namespace field_kinds;
      using fields::field;
      v(field("clip", &Catching::LowerClip::clip), UvAtMost{0xFFFF, "invalid clip"});
      v(field("frame", &Catching::LowerClip::frame), F32{});
      v(field("weight", &Catching::LowerClip::weight), F32{});
    }
  };
  std::size_t player = 0;
  std::uint8_t row = 0;  // 0..38
  body::trick::Run run;
  body::ClipRef from;
  bool on_floor = false;  // the catcher stood on the floor when the record was made
  std::array<float, 2> drift{};
  std::optional<std::int32_t> value;
  std::array<bool, 2> flags{};  // [0] waiting: the catch has not started; [1] the catch holds the ball
  std::optional<LowerClip> lower;
  bool operator==(const Catching& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("player", &Catching::player), Uv{});
    v(field("row", &Catching::row), Byte{});
    v(field("run", &Catching::run), Sec{});
    v(field("from", &Catching::from), Sec{});
    v(field("on_floor", &Catching::on_floor), Flag{});
    v(field("drift", &Catching::drift), F32{});
    v(field("value", &Catching::value), OptZz{});
    v(field("flags", &Catching::flags), Each<Flag>{});
    v(field("lower", &Catching::lower), Opt<Rec>{"bad lower clip flag {}"});
  }
};

// The camera-control tables: at most 64 points, then one more point.
struct ControlTables {
  std::vector<std::array<float, 2>> points;
  std::array<float, 3> tail{};
  bool operator==(const ControlTables& o) const { return fields::equal(*this, o); }

  template <class V>
  static void fields(V& v) {
    using namespace field_kinds;
    using fields::field;
    v(field("points", &ControlTables::points), List<F32>{64});
    v(field("tail", &ControlTables::tail), F32{});
  }
};

// Reaction lengths measured before, by step tables, kind, mirror and height: a measure is a pure
// function of them, so keeping one never changes a result. It compares equal always and copies
// empty, so that no two worlds share one.
class ReactionLengths {
 public:
  ReactionLengths() = default;
  ReactionLengths(const ReactionLengths&) noexcept {}
  ReactionLengths& operator=(const ReactionLengths&) noexcept {
    clear();
    return *this;
  }
  bool operator==(const ReactionLengths&) const noexcept { return true; }

  // The seconds kept for these inputs, none when they were not measured.
  [[nodiscard]] std::optional<float> find(const std::shared_ptr<const body::steps::StepTables>& tables,
                                          std::uint8_t kind, std::uint8_t mirrored, float height) const;
  void keep(const std::shared_ptr<const body::steps::StepTables>& tables, std::uint8_t kind,
            std::uint8_t mirrored, float height, float seconds);
  void clear() noexcept {
    tables_.reset();
    used_ = 0;
    next_ = 0;
  }

 private:
  struct Entry {
    std::uint32_t key = 0;     // kind and mirror
    std::uint32_t height = 0;  // its bits
    float seconds = 0.0f;
  };
  static constexpr std::size_t kEntries = 16;
  std::array<Entry, kEntries> entries_{};
  std::size_t used_ = 0;
  std::size_t next_ = 0;
  std::shared_ptr<const body::steps::StepTables> tables_;
};

// The lists of the AI's view of a tick (World::step lends them to the tick's frame and takes them
// back, so that a tick allocates nothing for them once they have grown), and the fresh AI state and
// view the inbound starts of a placed formation run on (World::place_formation). They are rebuilt
// on every use, so they are no part of the world: compares equal always and copies empty.
class FrameStore {
 public:
  FrameStore() = default;
  FrameStore(const FrameStore&) noexcept {}
  FrameStore& operator=(const FrameStore&) noexcept { return *this; }
  bool operator==(const FrameStore&) const noexcept { return true; }

  ai::Frame frame;
  ai::State formation_state;
  ai::Frame formation_frame;
};

class World;

// The copies World::commit keeps of the world before a change, one for each depth of commits
// inside commits (a hand-over inside a countdown): made on the first commit that deep and written
// over on the later ones, so that a commit allocates nothing once the world's lists have grown. It
// is no part of the world: compares equal always and copies empty.
class CommitStore {
 public:
  CommitStore() noexcept;
  ~CommitStore();
  CommitStore(const CommitStore&) noexcept;
  CommitStore& operator=(const CommitStore&) noexcept { return *this; }
  bool operator==(const CommitStore&) const noexcept { return true; }

  // A commit under way: `w` as it was when the commit began, kept until the scope ends.
  class Scope {
   public:
    Scope(CommitStore& store, const World& w);
    ~Scope() { --store_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    [[nodiscard]] const World& before() const noexcept { return *store_.kept_[depth_]; }

   private:
    CommitStore& store_;
    std::size_t depth_;
  };

 private:
  std::vector<std::unique_ptr<World>> kept_;
  std::size_t depth_ = 0;
};

class World {
 public:
  // ===== Fields =====================================================================================
  // Grouped by topic; world/snapshot_items.cpp lists them in the order the snapshot stores them.

  // --- Players and set-up ---
  std::vector<body::player::Player> players;  // at most 64; a full match has six, three per team
  std::array<Hoop, 2> hoops{};
  rules::Rules rules;
  rng::Rng generator;
  std::array<std::uint8_t, 6> update_order{5, 4, 3, 2, 1, 0};  // visiting order of six players
  std::uint32_t catch_up_low = 2;
  std::uint32_t catch_up_high = 16;
  std::array<std::uint32_t, 2> goal_scores{};  // per-team scores of goal 0 matches
  std::shared_ptr<const body::pose::Poses> poses;
  std::shared_ptr<const body::gait_select::GaitConfig> gait;
  std::shared_ptr<const brevanto::Config> staged_config;
  std::shared_ptr<const body::steps::StepTables> steps;  // the disc's step programs, shared

  // --- Ball, rims and possession ---
  ball::Ball ball;
  std::array<ball::rim::Rim, 2> rims{};
  std::array<ball::rim::Rig, 2> rim_rigs{};
  std::size_t possession = 0;
  std::uint8_t possession_changed = 0;  // set by taking the ball on a change, cleared by a pass press
  std::uint8_t holder_flag = 0;         // set by taking the ball
  bool fresh_press = false;             // after a change a person holder shoots only on a new press

  // --- Teams ---
  std::array<rules::kovo::TeamRecord, 2> teams{};
  rules::turbo::Pools turbo_pools = rules::turbo::kFullPools;  // three per team (team 0: 3..5, team 1: 0..2)
  std::vector<std::uint8_t> person;       // one per player: 1 while a person controls him
  std::vector<std::uint8_t> turbo_owner;  // one per player: 1 while his buttons change his pool
  std::vector<std::array<std::uint64_t, 4>> turbo_taps;  // last release tick of each turbo button
  std::array<std::optional<input::Input>, 2> side_pads{};
  std::array<bool, 2> stick_latch{};

  // --- Match flow ---
  rules::game_phase::GamePhase phase;
  std::uint32_t restart = 1;     // 0 live play, 1 restart countdown, 2 match over
  float restart_clock = 1.0f;    // seconds
  std::size_t restart_team = 0;  // state 1: who inbounds; state 2: the winner
  bool restart_hold = false;
  bool dead_ball = false;  // the dead-ball hand-over flag; the simulation only clears it
  Toss toss;
  TipOff tip_off;
  bool first_pass = false;  // the opening toss's first pass flies 40 ticks
  float shot_clock = 0.0f;  // seconds
  std::int32_t shot_clock_side = -1;
  std::array<bool, 4> shot_clock_flags{};  // the first: the rim was touched
  std::uint64_t tick = 0;
  std::optional<std::size_t> last_scorer;
  bool celebrated = false;
  std::optional<Assister> assister;
  Lesson lesson;
  StoryWeight story_weight;

  // --- Per-tick records and action bookkeeping ---
  std::vector<Event> events;              // emptied at the start of every tick
  std::vector<input::Input> last_inputs;  // one per player: the previous tick's inputs
  std::optional<FrozenReceiver> frozen_receiver;
  std::optional<PassWindup> pass_windup;
  std::optional<CatchRecord> catch_;
  std::optional<Catching> catching;
  body::combo::Chain combo;
  Contacts contacts;
  ai::SpotRun spot_run;
  std::optional<HeldAnchor> held_anchor;
  std::uint8_t dribble_falling = 0;  // 1 while a dribbled ball is on its way down
  // The two sides' teams (home, away) as indexes of the disc's team table, set when the match is
  // set up; the simulation itself never reads them.
  std::array<std::uint16_t, 2> team_numbers{};
  std::optional<Passout> passout;
  std::vector<std::uint8_t> pump_fake_watch;  // one per player
  std::int32_t pump_fake_tick = 0;
  std::int32_t pump_fake_count = 0;
  // 1 after a restart, 2 once the play reached the back court since (the meters fill only then).
  std::uint8_t meter_clock = 0;
  std::uint8_t last_trick_script = 0;
  // Where every player and the ball stood when this tick began (the tick records it).
  std::optional<ControlTables> control_tables;
  Staged staged;
  std::optional<BrevantoTask> brevanto_task;
  ai::State ai;
  rules::stats::Stats stats;

  // The replays the body queries make of scripted moves, carried on from tick to tick. Not part of
  // the world: it is no field, compares equal always and copies empty (body/replay_memo.hpp).
  mutable body::held::ReplayMemo replays;
  // The reaction lengths measured before (world/reactions.cpp). Not part of the world either.
  mutable ReactionLengths reaction_lengths;
  // The lists of the AI's view of a tick, lent to every tick so that their storage is reused.
  FrameStore frame_store;
  // The world before the change a commit is making.
  CommitStore commit_store;

  // --- Words of the console's world record that nothing reads yet ---
  // The console's world record holds these beside the fields above; what it keeps in them is not
  // known. No operation reads or changes them: a new world starts with the console's values and
  // the snapshot carries them unchanged, so that a world travels whole.
  std::optional<std::array<std::size_t, 2>> player_pair;  // a pair of player indices
  std::array<std::int16_t, 2> marker_pair{-1, -1};
  std::uint32_t libc_word =
      1;  // the stand programs' random source (World::stand_random) keeps its state here
  std::uint8_t state_byte = 1;

  // ===== Construction and the world's own records (world/world.cpp) ================================

  // The world in its initial state, its generator seeded from `seed`. Only `from_generator`
  // calls it (with seed 0).
  World(std::array<Hoop, 2> hoops, std::vector<body::player::Player> players, rules::Rules rules,
        std::uint32_t seed);

  // The way every match world is built: `World(hoops, players, rules, 0)` with `generator` moved
  // in, then 46 draws that shuffle the six-player visiting order and, in goal kind 0, two more for
  // the catch-up thresholds.
  [[nodiscard]] static World from_generator(std::array<Hoop, 2> hoops,
                                            std::vector<body::player::Player> players, rules::Rules rules,
                                            rng::Rng generator);

  // Panics with "player index {i} out of range ({n} players)" unless i names one of the players.
  // The test is inline, the panic out of line: the tick asks it thousands of times.
  static void check_player(std::span<const body::player::Player> players, std::size_t i) {
    if (i >= players.size()) [[unlikely]]
      player_out_of_range(i, players.size());
  }
  void check_player(std::size_t i) const { check_player(players, i); }
  // That panic for player i of `players` players.
  [[noreturn, gnu::cold]] static void player_out_of_range(std::size_t i, std::size_t players);
  // Player i, after the same check.
  [[nodiscard]] const body::player::Player& player_at(std::size_t i) const {
    check_player(i);
    return players[i];
  }
  // The players of a team, in player order.
  [[nodiscard]] Players team_members(std::size_t team) const;
  // A player's place in his team (0 for its first player), counted in player order.
  [[nodiscard]] std::size_t place_in_team(std::size_t player) const;

  // Sets the player's face timer to `ticks` and makes one draw (its value unused); with ticks <= 0
  // it does nothing at all.
  void face(std::size_t player, std::int32_t ticks);

  // Farther than 24.5 ft from the hoop's centre on the court plane, or |z| beyond 22.4 ft.
  [[nodiscard]] bool is_long_range(std::array<float, 2> point, std::size_t hoop) const;

  // ===== The ball's path and rebound jumps (world/rebound_jumps.cpp) ======================

  // The next `ticks` ticks of the ball's flight, stepped on a copy (forecast rules: going down
  // through the hoop keeps the copy's `under_rim`; no rim while a staged start is pending). The
  // world is not changed.
  [[nodiscard]] std::vector<body::rebound::PathPoint> ball_path(std::size_t ticks) const;
  // The same into a caller's buffer, one tick per entry: for the tick's steps, which must not
  // allocate.
  void ball_path(std::span<body::rebound::PathPoint> out) const;
  // The choice a rebound start makes for player i (body::rebound::JumpChoice): one draw of the
  // generator, whatever the situation.
  [[nodiscard]] body::rebound::JumpChoice choose_rebound_jump(std::size_t i);
  // Player i jumps for the ball (the block button's rebound): the choice above, then a block jump
  // of its kind for a ball dropping into the hoop, else the rebound jump it drew, jumping from the
  // clip and frame he shows (his stand's playing clock, else his gait channel).
  void start_rebound_jump(std::size_t i);
  // What player i's rebound jump shows this tick; none unless his action is `ReboundJump`. A
  // pure function of the action's fields and the rebound script table.
  [[nodiscard]] static std::optional<body::rebound::ReboundClock> rebound_clock(
      std::span<const body::player::Player> players, std::size_t i);

  // ===== Game phase and shot clock (world/phase.cpp) ================================================

  // The phase at the start of a live tick: left alone once the match is decided; state 6 for the
  // restarting side during a restart; otherwise out of 0, 6, 8 and 9 into the tip-off while a toss
  // is active, else re-derived from the ball.
  void start_phase();
  // The update's view of this tick, built after the ball step. `over_at_start`: the restart state
  // was 2 when the tick began.
  [[nodiscard]] rules::game_phase::PhaseContext phase_context(bool basket_this_tick,
                                                              bool over_at_start) const;
  // The ball's situation code (rules::shot_clock::kHeld ...); `basket_this_tick` says a basket scored
  // this tick.
  [[nodiscard]] std::uint32_t ball_situation(bool basket_this_tick) const;
  // Whether a decided match may enter its match-over state with the ball in situation `code`: a
  // held ball unless its holder is shooting, dunking or laying up; a loose ball or the toss; never
  // while a pass, a wind-up or a shot is in the air, nor on the tick of the basket.
  [[nodiscard]] bool ready_for_over(std::uint32_t code) const;
  // Whether player `player`'s action is a shooting, dunking or lay-up motion (the shot clock then
  // waits for the shot).
  [[nodiscard]] static bool clock_shooting(std::span<const body::player::Player> players, std::size_t player);
  // The possessing team runs out of shot clock: `ShotClockViolation`, and a quarter of a meter off
  // unless its full-meter hold runs. The caller hands the ball over.
  void shot_clock_violation();

  // ===== Play points, combos and the special-move meter (world/play_points.cpp, world/meter_fill.cpp) ===
  // Rules shared by these operations:
  //  - "In play" is a game phase outside states 0 and 9; trick points need the rules' game flag 2.
  //  - A play enters the combo chain of its team. A play by the other team first restarts the
  //    chain for that team (no slots, no pattern, no bonus). While a staged special move runs the
  //    slots do not move, but the chain still restarts and is marked pending.
  //  - The chain's bonus is the running combo bonus: plays add it (when positive) to their meter
  //    fill and their trick points.
  //  - Team indices above 1 and non-finite meter amounts are broken invariants.

  // A trick of class 0..4 (500, 1000, 2000, 3000 or 5000, halved without `full`; from class 2 on
  // halved again, rounding up, for each of the team's last four tricks with the same id) enters
  // the chain as play 10 or 11 with its value, fills the meter and scores. Gives the value.
  std::int32_t post_trick(std::size_t player, std::uint8_t cls, std::int32_t trick, bool full);
  // A steal: play 21 worth 3000 out of a tested swipe, else play 20 worth 1000; evaluated with
  // the steal's patterns, the meter moves by the value from the other team to the stealer's,
  // the box score counts it, and a combo is paid.
  void post_steal(std::size_t player);
  // A block: play 19 worth 2500, evaluated with the block patterns, scored as a steal; with
  // `count` also a shot attempt of the blocker's.
  void post_block(std::size_t player, bool count);
  // A contact of `kind`: only a screen (3) counts, as play 12 worth 500.
  void post_contact(std::size_t player, std::uint8_t kind);
  // Announces a found combo worth at least 1 (`Combo` with the team's accumulator, the matched
  // slots' kinds and the combo's points) and resets the accumulator to 0 points, multiplier 1.
  void combo_paid(std::size_t team, const std::optional<body::combo::Combo>& result);
  // Adds the last matched combo's plays to the team's trick-point counters by kind, in play only;
  // with `special` a game-winner's points are split 25000 and the rest.
  void combo_breakdown(std::size_t team, bool special);
  // Whether the turbo chord the player holds (two or more of the bits 0x10..0x80) names one of
  // his allowed advanced moves, and whether it names a move at all; (false, false) for a player
  // without advanced moves.
  [[nodiscard]] std::pair<bool, bool> advanced_move(std::size_t player) const;
  // The player's distance on the court plane from the hoop the side in possession attacks.
  [[nodiscard]] float offence_rim_distance(std::size_t player) const;
  // The kind of the player's contact with the ball holder: 3 (a screen) when he is the holder's
  // marker, both stand within 33.75 ft of the holder's attacked hoop, the holder farther than 15 ft
  // and the marker farther than 12 ft from it, and the two at most 15 ft apart; else 2.
  [[nodiscard]] std::uint8_t screen_kind(std::size_t player) const;

  // Adds amount x both fill weights to the team's meter when the rules let it fill and its hold
  // does not run; a full meter holds 1800 ticks, raises `BrevantoReady`, counts by level and
  // moves the score marks on. The catch-up cap stops a capped team at 42500 unless it trails by
  // three or more; lessons other than the meter lessons stop one point short of full.
  void fill_meter(std::size_t team, float amount);
  // Sets the meter (clamped to 0..50000); becoming full is as in `fill_meter`, a full meter set
  // to 0 raises `MeterDropped`, and any other change clears the hold and the starter flag.
  void set_meter(std::size_t team, float value);
  // The special-move button with a full meter (game flag 3): no turbo pockets it for a level-2
  // move, one turbo cancels the other team's pocketed move (play 18, 5000 trick points).
  void pocket(std::size_t player, std::uint32_t turbos);
  // The match's fill set-up: the flags' low byte is team 0's person flag, the high byte team 1's;
  // `value` 1 makes `factor` the progress of the fill weights. Both are kept as the story weight.
  // A computer team facing a person's team is capped in easy games only.
  void configure_meter_fill(std::uint16_t flags, std::int32_t value, float factor);
  // The meter of `team` between fills, once a tick of live play: a full meter with no hold starts
  // its 1799-tick hold, an unfull one drains by 1.3888888 x both fill weights; a running hold
  // counts down, and at 0 the unused meter drops (`MeterDropped`, counted by its level).
  void meter_tick(std::size_t team);

  // Helpers of the operations above.
  [[nodiscard]] bool in_play() const;
  [[nodiscard]] bool staged_running() const;
  [[nodiscard]] bool meter_fills() const;
  // The tick + 1 as the combo chain counts it.
  [[nodiscard]] std::int32_t combo_now() const;
  void enter_play(std::size_t team, std::int32_t kind, std::int32_t points);
  // The team's trick-point score plus `amount`, kept within 0..2^32 - 1.
  void add_trick_points(std::size_t team, std::int64_t amount);
  // The meter, box score and trick points of a steal or block worth `base`.
  void credit_defence(std::size_t player, std::size_t team, std::int32_t base, std::size_t category,
                      std::size_t counter);
  void meter_full(std::size_t team);

  // ===== The staged special move (world/staged.cpp) =================================================
  // A special move cashed by `trigger`: the configuration picks a plan (level 2, one draw) on a
  // scratch copy of the variety. When it starts one whose pass and shot cues name only bound roles
  // it waits as the staged start (wait 2) and the scratch variety is kept; else nothing changes
  // but the draw, and the press falls back (false).
  bool request_staged(std::size_t trigger);
  // At a tick's start: a waiting start lowers its wait, and at wait 1 becomes the running
  // sequence, its bound players standing in action None, and is posed. The scene so starts on
  // the second tick after the press.
  void promote_staged();
  // Poses the bound players at the running sequence's pose frame and puts a bound holder's ball in
  // his staged hand (velocity 0). Nothing without a configuration, a running sequence or its plan.
  void step_staged_pose();
  // One tick of the special-move task: mode 0 waits for the staged scene (and its start) to end;
  // mode 1 counts 60 ticks (40 while the holder dunks) and two more. Its end spends the meter of
  // each side whose starter flag is set.
  void step_brevanto_task();
  // The special-move ball in play: the ball's shot level when not 0, else the level a shooting
  // holder's action carries, else 0.
  [[nodiscard]] std::uint8_t brevanto_ball() const;

  // One tick of the running scene, in place of normal play: native clocks and the hold, the
  // bound players posed, finishers leaving into their moves and playing them, `BrevantoFrame`,
  // the pass in flight and its catch, this frame's pass and shot cues, a dunk through the rim, the
  // ball's movement, then the next frame; after the plan's last frame (`StagedRerun` when its
  // rerun window ends there) play resumes with every player on the floor at speed 0. A sequence
  // whose plan is gone ends. Nothing without a configuration or a running sequence. Draws only
  // through the shot launch and the basket.
  void step_staged();
  // Where player `player`'s hands will be `ticks` ticks on in his scripted move (his right hand,
  // left hand or their midpoint by the pose's hand bits), moved on by his flight velocity under
  // gravity and never below 12.5 ft. None without poses, step tables or a scripted move.
  [[nodiscard]] std::optional<std::array<float, 3>> lob_endpoint(std::size_t player,
                                                                 std::uint32_t ticks) const;
  // The shot a staged shot cue takes: from the finishing shooter's ball or his staged hand, worth
  // 2 for a plan offered in regions 1 to 4, at an arc from 45 degrees (20 ft out and beyond) to
  // 67.5 (at the hoop), 1.1780972 rad toward the hoop; a shooter whose started finish is at the
  // rim (flag bit 7 or 15) releases over the rim at the ball's last-tick speed.
  struct StagedShot {
    std::size_t shooter = 0;
    std::size_t hoop = 0;
    std::array<float, 3> release{};
    std::uint32_t points = 1;
    float arc = 0.0f;       // launch angle, radians
    bool rim = false;       // a finish at the rim, launched by speed instead of angle
    std::uint8_t kind = 0;  // shot kind 0..5; a finish at the rim 3 (its cue's word at byte 8 set) or 0
    float speed = 0.0f;     // feet per tick, for a finish at the rim
    bool operator==(const StagedShot&) const = default;
  };
  // None without a running scene and its plan, an unbound shooter or a release point.
  [[nodiscard]] std::optional<StagedShot> staged_shot(const brevanto::BallCue& cue) const;
  // The finish track of `role` that started last by the running frame (a tie to the later one).
  [[nodiscard]] const brevanto::FinishTrack* started_finish(std::size_t role) const;
  // Helpers of step_staged: a finisher's dunk start and a pass cue's throw.
  void start_finish(std::size_t role, const brevanto::FinishTrack& finish,
                    const body::timing_tables::MoveRow& row);
  void staged_pass(const brevanto::BallCue& cue);

  // ===== Turbo (world/turbo_pools.cpp) ====================================================================
  // Every player's turbo field takes the value of his pool.
  void sync_turbo();
  // Player `player`'s pool and its value.
  [[nodiscard]] rules::turbo::PoolValue turbo_of(std::size_t player) const;
  // pool = max(pool - amount, 0), then sync_turbo.
  void drain_turbo(std::size_t player, float amount);
  // When amount <= his pool's value + 0.000001, drains it (never below 0) and syncs; otherwise the
  // pool is left alone. Gives whether it spent, and the amount asked for.
  rules::turbo::Spend spend_turbo(std::size_t player, float amount);
  // Pushes `NoTurbo` for `player` (a turbo move refused for want of turbo); nothing else.
  void no_turbo(std::size_t player);

  // ===== Restarts, formations and the inbound (world/restart_flow.cpp) ===================================
  // A restart for `team`: phase 6, possession, the countdown (1.8 s, 20.0 s with six players), the
  // AI's inbound flags cleared, the shot-in-the-air flag cleared, an opponent's held ball knocked
  // loose, all turbo refilled.
  void start_restart(std::size_t team);
  // The AI inbound's plan counters clamped to 0..5, 0..2, 0..2, 0..2: kind, inbounder slot,
  // receiver slot, third slot.
  [[nodiscard]] std::array<std::uint64_t, 4> restart_plan_values() const;
  // One tick of the restart countdown while `restart` is 1: when it runs out, the inbound (and
  // when that stops, this tick of the countdown is not kept either).
  void count_down_restart();
  // The phase ended the restart: live play and the `Inbound` event for the inbound's passer.
  void finish_restart();
  // Puts the match into a restart for `team` with everybody already on his restart spot and the
  // ball in the inbounder's hands. With other than six players, just the inbound. When the
  // hand-over stops, the world is left as it was.
  void snap_formation(std::size_t team);
  // The placement half of `snap_formation` with six players: the restart, the AI's formation and
  // every player on his spot; returns the inbounder, to whom the ball goes.
  std::size_t place_formation(std::size_t team);
  // Per team, each player's height in feet (reach / 1.5694, at least 4), in team order; 4 for an
  // empty place.
  [[nodiscard]] rules::restart::Feet restart_feet() const;

  // Puts the ball back in play for `side` from behind the end line of hoop (1 - side): the side's
  // player nearest that hoop (the lower index on a tie) stands out of bounds facing the court and
  // gets the ball; pushes `Inbound`. Nothing happens when the side has no player. When the
  // hand-over stops on a broken invariant, the world is left as it was.
  void inbound(std::size_t side);
  // The placement half of `inbound` (everything before the ball is given): returns the
  // inbounder, or none when the side has no player (and then changes nothing).
  std::optional<std::size_t> place_inbounder(std::size_t side);

  // ===== The opening toss (world/toss.cpp) ==========================================================
  // The set-up: the first three players of each team on their toss spots facing the centre, the
  // ball in the referee's hands at centre court, the tip-off phase and a countdown of 118 ticks.
  void start_opening_toss();
  // One tick of the toss wait (toss state 1): true while the countdown still runs (the tick skips
  // the rest of its work); on the last count the ball is thrown and the toss state becomes 2.
  bool toss_wait();
  // The throw: up to 20 ft and down at centre court, with a random spin axis (three draws).
  void throw_toss();
  // A person's jump timing for his team's first player: a new shoot press while the ball is in the
  // top fifth of its rise fixes his team's roll (1..20).
  void toss_roll(std::size_t player, std::uint16_t new_presses);
  // The jump of a team's first player once the ball falls and he stands within 4 ft of the
  // centre line: decides the winner (draws for computer teams without a roll), gives his tip kind
  // (one draw for the loser) and starts his tip jump.
  void toss_jump(std::size_t player);
  // The world-side tick of a tip jump while the poses are installed: the aim at its frame 8, and
  // the hand point of this tick (none when the jump shows nothing).
  std::optional<body::pose::Vec3> tip_jump_tick(std::size_t player);
  // The winner's tip to his team's third player, when his hand is within 1.25 ft of the ball.
  // True when he tipped it.
  bool tip_pass(std::size_t player, const body::pose::Vec3& hand);

  // ===== The ball each tick, taking the ball and passing =========================================
  // (world/ball_tick.cpp, world/pass_points.cpp)
  // Rules shared by these operations:
  //  - Player indices read from the world's records (pass, wind-up, pass-out, catch, spot run)
  //    are checked: one past the players throws kovo_base::Panic. A credit entry past the players
  //    counts as not set.
  //  - Where a call stops on a broken invariant (in scoring a basket, a pass's arrival or a loose
  //    ball dropping through a hoop), the ball step leaves the ball, the rims and the shot clock as
  //    they were.

  // One tick of the ball by its state: in its holder's hand (`offset` is the held offset taken at
  // the tick's start, for World::place_held), a shot's flight and end, a pass's flight and
  // arrival, a loose ball's roll and pick-up, and a ball that drops through a hoop.
  void step_ball(const std::optional<std::pair<std::size_t, std::array<float, 3>>>& offset);
  // Gives the ball to player i: possession and its scoring (steals, blocks, rebounds, the pass
  // bonus, dives), the assister, the game phase, the holder flag and the `Block` and `Rebound`
  // events.
  void take_ball(std::size_t player);
  // The console's code for the ball: held 3 (4 while a pass winds up), a shot 5 (6 touched), a
  // pass 4, loose 7 while the toss flies, else 0 off a rebound and 1 otherwise.
  [[nodiscard]] std::uint32_t native_ball_state() const;
  // The pass's receiver takes the ball; a catch row records the catch (`catch_`); `Catch`.
  void receive(const ball::PassFlight& pass);
  // Who picks up the loose ball now (the nearest who reaches it), of `team` only when `team_only`.
  [[nodiscard]] std::optional<std::size_t> catcher(bool team_only, std::size_t team) const;

  // --- Passing ---
  // A pass press by ball holder i (`aim_flick`: the aim stick reached 60 of 64 this tick and not
  // the tick before; `positions`: the court positions per player, a player past its end at his
  // own position): the target (a computer's aimed press, an alley-oop leaper, the team-mate the
  // press points at), the special-pass chord, and the wind-up. With no team-mate nothing changes.
  void pass_button(std::size_t i, const input::Input& input, bool aim_flick,
                   std::span<const std::array<float, 2>> positions);
  // The alley-oop leaper a press of i goes to (`margin`: -19 from the air or a dunk motion, else
  // -11); none without one, or with more than two.
  [[nodiscard]] std::optional<std::size_t> leaper_target(std::size_t i, std::int32_t margin) const;
  // The players of `team` by their distance to the attacked hoop, nearest first (a stable sort
  // under the total order of floats).
  [[nodiscard]] Players lined_up(std::size_t team, std::span<const std::array<float, 2>> positions) const;
  // Where a pass from i to n is aimed, the receiver's running time to it (the largest finite
  // float, with the speed's sign, for a receiver standing still) and whether he must be led.
  [[nodiscard]] ball::passing::PassAim pass_aim(std::size_t i, std::size_t n) const;
  // Starts an ordinary pass from i to n (n = i allowed): the aim, the run, the pass row; winds it
  // up, or throws it at once when its row says so. Then `Pass`.
  void wind_up(std::size_t i, std::size_t n, std::uint8_t style, const input::Input& input);
  // Releases the ball from i to n: the style it used (an alley-oop for a leaping receiver), the
  // lead, the run spot, the catch row and hand point, the flight (two legs for a pass-out), the
  // catch waits and the hand-over of control (only with the release flag clear).
  std::uint8_t launch(std::size_t i, std::size_t n, std::uint8_t style, ball::passing::PassAim& aim,
                      std::span<const std::array<float, 2>> positions, const PassRelease& release);
  // The tip-off's pass: aimed and thrown at once from where everyone stands.
  void tip_pass_launch(std::size_t passer, std::size_t receiver);
  // The guard of a glass pass's receiver may turn to look at the board (one draw when he can).
  void board_look(std::size_t i, std::size_t a);

  // --- Special passes (world/bounce_passes.cpp) ---
  // Starts a glass pass (`Board`) or a head pass-out (`Head`) by i to n (n = i to himself)
  // through `point`: the pass-out record, its row (one draw among the rows that fit), the throw,
  // the run and the wind-up; then `Pass`.
  void special_pass_press(std::size_t i, std::size_t n, const std::array<float, 3>& point,
                          ball::passout::PassoutKind kind);
  // The team-mate on the far side of the board who can take a glass pass from i.
  [[nodiscard]] std::optional<std::size_t> glass_mate(std::size_t i) const;
  // A special pass that cannot be made: nothing for a special-move shooter, else a turn to the
  // hoop (`face`) or one draw.
  void passout_failed(std::size_t i, bool face);
  // The pass rows of a special pass over `distance` feet, in table order.
  [[nodiscard]] static ShortList<std::size_t, body::timing::kPassRowCount> passout_rows(float distance,
                                                                                        bool self_pass);

  // --- The receiver's run (world/receiver.cpp) ---
  // Sets receiver n's run to `spot` for a pass by i (`ticks`: his running time to it).
  void spot_at_press(std::size_t i, std::size_t n, std::array<float, 2> spot, float ticks);
  // Keeps player i inside the court (turned along an edge, or stopped facing out) and notices his
  // arrival at the run spot; true when he must stop.
  bool edges_and_spot(std::size_t i, bool floor_only, float top);

  // The point on player j's head a head pass-out is thrown at: his head bone pushed out by half
  // his body scale and the ball's radius, or (x, reach - 2.2, z) without a pose.
  [[nodiscard]] std::array<float, 3> head_point(std::size_t player) const;
  // The hand player i tosses a pass-out from at frame `toss_frame` of the clip his channel shows
  // (`passout::hand_at`), or (x, height + 4, z) without a pose.
  [[nodiscard]] std::array<float, 3> toss_hand(std::size_t i, std::uint8_t toss_frame) const;
  // Where receiver n will be after `ticks` ticks when he keeps his course, sliding along the edge
  // of the box |x| < 40.5, |z| < 25 once his path leaves it.
  [[nodiscard]] std::array<float, 2> lead_spot(std::size_t n, std::int32_t ticks) const;

  // Helpers of the operations above.
  [[nodiscard]] bool staged_pending() const;
  // Player i's dunk leaps now (never without step tables).
  [[nodiscard]] bool leaps(std::size_t i) const;
  // block::holder_bits of player i's action; without step tables no dunk leaps.
  [[nodiscard]] std::uint32_t holder_bits_of(std::size_t i) const;
  void take_rebound(std::size_t i);
  void pass_bonus(std::size_t i, std::size_t c, bool self);
  void rim_effect();
  void pass_arrival();
  void loose_basket();
  // Who scores a loose ball through hoop k: its credited player when he is on team k, else team
  // k's first player; none for an empty team.
  [[nodiscard]] std::optional<std::size_t> loose_scorer(std::size_t k) const;
  // Player `player` begins reaction `reaction` (no one caused it) and takes its first tick.
  void react(std::size_t player, std::uint8_t reaction);
  // Whether team-mate j has an open lane to the hoop.
  [[nodiscard]] bool lane_open(std::size_t j) const;
  void pass_on(std::size_t i, std::size_t target, std::uint8_t style, const input::Input& input);
  void special_chord(std::size_t i, std::optional<std::size_t> leaper, bool no_stick, std::uint32_t d);
  void turn_to_hoop(std::size_t i);
  void lead_decision(std::size_t i, std::size_t n, ball::passing::PassAim& aim, float& flight) const;
  std::array<float, 2> run_spot_at_launch(std::size_t i, std::size_t n, const ball::passing::PassAim& aim,
                                          std::int32_t g, bool pending, std::array<float, 2> bounce);
  // An alley-oop to receiver n in a scripted move: the move's clocks may lengthen the flight
  // (lowering the aim's floor to 8 ft) and his hands when it arrives become the aim point.
  void oop_scripted_aim(std::size_t n, bool pending, float& flight, float& floor,
                        std::array<float, 3>& aim) const;
  // The hand a receiver posed in catch row `row` at `t` meets the ball with; none without a pose.
  [[nodiscard]] std::optional<std::array<float, 3>> catch_hand(std::size_t n, std::uint8_t row,
                                                               std::array<float, 2> t, std::int32_t g) const;
  void hand_over_control(std::size_t i, std::size_t n);

  // ===== Move, shot, pass and catch rows of a press (world/press_rows.cpp) ==============================
  // Each makes exactly the draws it names, in its order; peers compare them.
  // The move a dunk or lay-up press of `player` starts: one discarded draw, a face turn of 120
  // ticks (one draw); a two- or three-button chord then starts its dunk at once. Otherwise the
  // dunk-rating gate (a draw for ratings 1..20 and 60..99), the pick among the rows his spot around
  // the hoop allows (one draw), and without any row a jump shot (one more draw).
  [[nodiscard]] body::timing::PressChoice press_move(std::size_t player, std::uint16_t buttons);
  // The jump-shot script row of a shot press: a special-move shot's long or short script, a
  // chord's script, the heave from beyond 13 ft on the far half, the side fades and the runner of
  // a moving shooter, the fade-away of a shooter facing away, else one of the default scripts.
  [[nodiscard]] std::size_t shot_script(std::size_t player, std::uint16_t buttons, bool long_range,
                                        bool brevanto, bool runner);
  // Whether the move stick (pushed at least 16 of 64) points away from the player's team's hoop
  // within 128/1024 of a turn. No draw.
  [[nodiscard]] bool fades_away(std::size_t player, std::uint16_t stick) const;
  // The release point, the passer's moving point, the catch point and the flight ticks of a pass
  // from i to n aimed with `aim`, the passer moving at `velocity` (feet per second), bounced off
  // the floor at `bounce` when given. No draw.
  [[nodiscard]] body::timing::PassReach pass_reach(std::size_t i, std::size_t n,
                                                   const ball::passing::PassAim& aim,
                                                   std::array<float, 2> velocity,
                                                   std::optional<body::timing::Bounce> bounce) const;
  // How the pass rows judge a press of i passing to n; none when the two stand within 5 ft and n
  // is not dunking (no row: the pass is thrown at once). No draw.
  [[nodiscard]] std::optional<body::timing::PassPress> pass_press(std::size_t i, std::size_t n,
                                                                  const ball::passing::PassAim& aim,
                                                                  const input::Input& input) const;
  // The pass row of an ordinary pass: not ok without a press; the fallback row 10 without a
  // candidate (no draw); else one draw picks among the candidates.
  [[nodiscard]] body::timing::PassRowChoice pass_row(std::size_t i, std::size_t n,
                                                     const ball::passing::PassAim& aim,
                                                     const input::Input& input);
  // The catch row of receiver n for a pass from i caught at `catch_point`: row 0 for a receiver in
  // the air (no draw); else one draw among the candidates, none without a candidate (no draw).
  // `flight` is the passer's `received_flight`, `opening` the opening toss's pass flag.
  [[nodiscard]] std::optional<std::uint8_t> catch_row(std::size_t i, std::size_t n,
                                                      std::array<float, 2> catch_point, std::int32_t flight,
                                                      bool opening);

  // ===== Lessons, settled presses and the AI drive (world/lessons.cpp) ==============================
  // A lesson of `kind` for `team`: the person flags from the inputs, the AI's lesson slots, a restart
  // and the formation snap, the shot clock and the meters the lesson asks for. The formation snap
  // comes last but for the shot clock and meters: when its hand-over stops, the set-up before it
  // stays and the formation is not placed.
  void launch_lesson(std::uint8_t kind, std::size_t team, std::uint8_t value,
                     std::span<const input::Input> inputs);
  // The given inputs become the previous inputs (held buttons are not new presses next tick).
  void settle_presses(std::span<const input::Input> inputs);
  // The AI's team step of a tick over `frame`: one Brain per player, the game memory's tracking,
  // `team::update` for team 0 and then team 1 on a copy of the generator that is written back
  // (their draws are match draws), then the restart hand-over the coaches asked for.
  void ai_team_step(const ai::Frame& frame);
  // Runs one computer-driven player's behaviour and returns his input; none for a person who
  // steers his player himself.
  std::optional<input::Input> ai_player(const ai::Frame& frame, std::size_t player);
  // One Brain per player: when their numbers differ, every Brain is replaced by a new one.
  void fit_brains();
  // The restart plan's hand-over request, read and cleared: the ball goes loose to that player.
  void hand_over_restart();
  // Player i's virtual pad; none for a player without a Brain.
  [[nodiscard]] const ai::pad::Pad* ai_pad(std::size_t player) const;
  // The defending side's man-to-man table: per defender slot the attacker he guards, -1 none.
  [[nodiscard]] const std::array<std::int32_t, 3>& defending_men() const;

  // The world as the lessons see it (see career::school::Court).
  [[nodiscard]] std::uint8_t front_kind(std::size_t player) const;
  [[nodiscard]] std::uint32_t pad() const;
  [[nodiscard]] std::uint16_t bits(std::size_t player) const;
  [[nodiscard]] bool down(std::size_t player) const;
  [[nodiscard]] float hoop_dist(std::size_t player) const;
  [[nodiscard]] float between(std::size_t a, std::size_t b) const;

  // ===== Match values and disc data (world/install.cpp) =============================================
  // Takes the match's own part over: a new gait table holding only `profiles` (one per player),
  // a new staged configuration holding only `scales` and `width_ratios`, and no poses or step
  // tables, so the world cannot step until `install` succeeds. Nothing is checked here.
  void set_match_values(std::vector<body::gait_select::GaitProfile> profiles, std::vector<float> scales,
                        std::vector<float> width_ratios);
  // Joins the disc-wide data with the match values the world holds and checks the result. Data
  // without step tables is refused ("the disc's data has no step tables"). A failure before the
  // join is stored leaves the world as it was; a failure of the world check
  // ("the disc's data doesn't fit the match: ...") leaves the data installed, and the caller
  // drops the match.
  [[nodiscard]] Result<void> install(const disc::Data& data);
  // The world's consistency checks, in order, stopping at the first that fails: the gait table
  // ("invalid world field: gait record count", "... gait profile count", "... gait hand flags",
  // "... gait record values", "... gait record index"), the staged configuration ("staged plans")
  // and the ball's holder ("... player reference"). Changes nothing. `from_snapshot` runs it last
  // on every world it decodes and returns its message unchanged.
  [[nodiscard]] Result<void> validate() const;
  // The shared tables of a world known to pass their own checks: a match's staged configuration
  // and gait table are shared and const and never change, so a caller that checks the world every
  // tick (the server's referee) checks each once. The gait table's per-player checks (each
  // player's hand and record index) are run every time. The rims' rigs come with the court and no
  // tick writes them: rigs that passed, when the world's are the same to the bit, are not checked
  // again.
  struct Passed {
    const brevanto::Config* staged_config = nullptr;
    const body::gait_select::GaitConfig* gait = nullptr;
    const std::array<ball::rim::Rig, 2>* rim_rigs = nullptr;
  };
  // The same check, skipping the own checks of the tables `passed` names.
  [[nodiscard]] Result<void> validate(const Passed& passed) const;

  // ===== Control switching (world/control.cpp) ======================================================
  // The player a side's only person steers: the person flags of the side's players (team 0 or 1)
  // are summed, and only when the sum is exactly 1 is the flagged player given. The client's
  // controls follow it, so a person keeps steering whom the world hands him.
  [[nodiscard]] std::optional<std::size_t> person_on(std::size_t side) const;
  // For each side, the input of its only player who has no input or a person's input (bit 15
  // clear); none when the side has no such player, more than one, or he has no input.
  [[nodiscard]] static std::array<std::optional<input::Input>, 2> side_pads_of(
      std::span<const body::player::Player> players, std::span<const input::Input> inputs);
  // The person of `from` now steers `to`: his flag moves over and the turbo copies follow. Nothing
  // when from = to. An index past the flags stops.
  void move_control(std::size_t from, std::size_t to);
  // The team-mate that person-steered player i switches to with the pass button, none without one:
  // the nearest to the attacked hoop, to the pass target or to the ball by the ball's situation,
  // 20 ft added for one outside the person's view (`offscreen`: bit n for player n, n up to 7) and
  // 3 ft for one who is down or diving; never a person's player.
  [[nodiscard]] std::optional<std::size_t> switch_target_seen(std::size_t i, std::uint8_t offscreen) const;
  // The switching pass of `side` over the tick's inputs: the pass button of its persons switches
  // (never passes) on defence, and in the tip-off and before it is only dropped. The phase decides
  // whether the pass runs at all (the tick's concern).
  void switch_side(std::size_t side, std::span<input::Input> inputs);
  // The offence's automatic hand-off: the only person of the phase's side takes over the computer
  // team-mate who holds the ball or is about to catch it, his input moving with him.
  void game_hand_off(std::span<input::Input> inputs);
  // Whether the AI steers person-steered player i this tick: beyond an end line or 25 ft off the
  // court's long axis, or the receiver of the pass under way. Always false for a computer player.
  [[nodiscard]] bool pad_off(std::size_t i) const;
  // After the switching: a side's stick latch lapses once the side no longer has exactly one
  // person, for only a sole person is held by it.
  void update_stick_latches();

  // ===== Opponents (world/opponents.cpp) =============================================================
  // The player of another team nearest to player i on the court plane: a later player wins only when
  // strictly nearer, and none is nearer than 1000 ft gives none. Inline: a returned optional is put
  // together in memory and read back whole, a stall the callers pay several times a tick.
  [[nodiscard]] static std::optional<std::size_t> nearest_opponent(
      std::span<const body::player::Player> players, std::size_t i) {
    check_player(players, i);
    std::optional<std::size_t> best;
    float nearest = 1000.0f;
    for (std::size_t k = 0; k < players.size(); ++k) {
      if (players[k].team == players[i].team) continue;
      const float d = kovo_base::vec::planar_distance(players[i].position, players[k].position);
      if (d < nearest) {
        nearest = d;
        best = k;
      }
    }
    return best;
  }
  [[nodiscard]] std::optional<std::size_t> nearest_opponent(std::size_t i) const {
    return nearest_opponent(players, i);
  }
  // The opponent who guards player a: of a's opponents in player order, the entry the defending
  // side's matchups name for a when there is one, else the entry numbered by a's place in his team
  // (at most 2); none when the list is too short.
  [[nodiscard]] std::optional<std::size_t> holder_defender(std::size_t a) const;

  // ===== Blocks (world/blocks.cpp) ==================================================================
  // Rules shared by these operations: player indices past the list, a jump kind above 14 and a
  // class above 11 are broken invariants. A touch cooldown is a player's `catch_wait`, his knock
  // timer his `cooldown`.

  // The block button of player i. Mode 0 or 1 (an ordinary press): the kind class of the
  // situation, one draw picking a jump kind from the class's list (also for a one-entry list) and
  // the jump. Mode 2 or more (turbo buttons held): with half a pool of turbo the turbo block (kind
  // 2), drained by 0.5 unless the rules refill the pools; with less, `NoTurbo` and no jump. The
  // caller installs the jump as `Jumping { block }`.
  [[nodiscard]] std::optional<body::block::Jump> start_block_jump(std::size_t i, std::uint32_t mode);
  // A block jump of `kind` for player i, not started (tick 65535): the clip he shows as its blend
  // source, his bearing from the ball as its facing, and the branch (which of the row's clips):
  // court-side for the rows that catch, by the ball's forecast 15 ticks on for rows whose clips
  // differ. No draw.
  [[nodiscard]] body::block::Jump new_block_jump(std::size_t i, std::uint8_t kind, bool turbo);
  // Blocker i's hand knocks the ball loose, along his facing turned by the move's offset and
  // spread over +-128/1024: cooldowns for him and the knock target (a draw each), a random spin
  // (four draws) after the direction's draw. A block (`post_block` and `Block`) against a shot or a
  // holder in motion by the side without the ball, else a `Deflection`.
  void block_knock(std::size_t i, std::uint16_t move, std::optional<std::size_t> holder,
                   std::optional<std::size_t> target);
  // The ball glances off blocker i's `contact` (a holder's blocker needs 65 block points, a holder
  // in a shot or dunk motion and a better rating than the holder's slot 2): `other` gets a cooldown
  // (one draw), the ball deflects at 0.15 (`Deflection` when it does) and i's knock timer becomes 10
  // when it had run out.
  void block_deflect(std::size_t i, const std::optional<ball::BodyContact>& contact, bool against_holder,
                     std::size_t holder, std::optional<std::size_t> other);
  // The touch cooldown a block gives player i: 12 + r mod 15 from one draw, or the air time his
  // block jump still has when that is longer.
  void block_cooldown(std::size_t i);
  // A random spin for a ball knocked loose: three draws for the axis (each low 31 bits / 2^31 -
  // 0.5, normalised; (0, 1, 0) when it is shorter than 0.0001), one for the rate, 0.075 to 0.15
  // radians per tick.
  void knock_spin();

  // ===== Reactions, counters and celebrations (world/reactions.cpp) =================================
  // Rules shared by these operations: no draw but where one is named; a reaction kind above 86 and
  // a player index past the list are broken invariants; each runs on the installed step tables.

  // Player i starts reaction `kind` (mirrored when `mirrored` is not 0): the clip he shows as its
  // blend source, a fresh run, and its duration measured by stepping a run of its program from his
  // height until it ends, for at most 4096 steps (4095 ticks of 1/60 s for one that never ends).
  void begin_reaction_by(std::size_t i, std::uint8_t kind, std::uint8_t mirrored);
  // The length in seconds of reaction `kind` begun at `height`: max(n, 0) x 0.016666668 with n the
  // tick counter of the measuring run.
  [[nodiscard]] float reaction_seconds(std::uint8_t kind, std::uint8_t mirrored, float height) const;
  // One tick of player i's reaction: its countdown, the run's step, turns to the nearest opponent
  // or along the step records, drifts and slides with their rise, the clip's root motion, the turn
  // of a celebration or a screener's bump, following the root; on its end he stands on the floor in
  // action None. Nothing unless he is Stumbling with a reaction.
  void reaction_tick(std::size_t i);
  // Player i takes a counter stance facing `facing` (1024ths): two draws (the second picks class 0
  // or 1), a face turn of 120 ticks, the clip he shows as blend source.
  void start_counter(std::size_t i, std::uint32_t facing);
  // One tick of player i's counter stance: the class's run, a turn of at most 46/1024 toward the
  // stance facing, the root motion; ends in None with the run. Nothing unless he is Stealing with
  // an armed counter.
  void counter_tick(std::size_t i);
  // Player i celebrates: one draw picks reaction 64..80, he wants to face the ball; the caller
  // takes the first tick.
  void celebrate(std::size_t i);
  // Player i starts the clear-out, trick row 75, mirrored for a ball in his second hand.
  void start_clearout(std::size_t i);

  // ===== Flights (world/flight.cpp) =================================================================
  // Player i's flight for one tick (`target`: the court point a jump aims the body at, x and z):
  // the replay of his script with its hang decision (at most one draw) and landing limit, the
  // marks of this tick (mark 21 draws once and turns him with `face`), gravity, drag and the
  // turn, his grip on the moving rim, plant corrections and the landing. A player in no flight
  // action, or whose script has gone, has his flight record cleared and lets go of a held rim.
  void flight_tick(std::size_t i, std::array<float, 2> target);
  // Moves player i by the root motion of his script's clip between `previous` (none on the
  // script's first tick) and `current`, horizontally unless the record has taken off and
  // vertically with record flag 0x10000; `fade_source` stands in for a previous that shows no clip.
  void flight_root(std::size_t i, body::player::Flight& record,
                   const std::optional<body::channel::PreviousShown>& previous,
                   const body::channel::PreviousShown& current, const body::ClipRef& fade_source);
  // Helpers of flight_tick: the hang decision at the script's hang moment (the Dunking hang byte;
  // at most one draw), the marks of this tick in order, the take-off mark's aim, draw, face turn
  // and `TakeOff`, and the reach of the rim.
  void decide_hang(std::size_t i);
  void apply_marks(std::size_t i, body::player::Flight& f, const body::channel::MoveSteps& ms);
  void take_off(std::size_t i, body::player::Flight& f, const body::trick::Step& mark,
                const body::channel::MoveSteps& ms);
  void reach_rim(std::size_t i, body::player::Flight& f, const body::trick::Step& mark,
                 const body::channel::MoveSteps& ms);

  // ===== The placed skeleton (world/actor_pose.cpp) =================================================
  // A player's body scales: his own when he has them, else (s, s, 1) with s his body scale from his
  // reach value.
  [[nodiscard]] static body::pose::Scales scales_of(const body::player::Player& p);
  // Where a player's body is placed: his x, height and z, his facing in 1024ths of a turn.
  [[nodiscard]] static body::pose::Placement placement_of(const body::player::Player& p);
  // Player i's 22 bones placed on the court this tick, from the first source that poses him: his
  // action's own clip (None's stand, Stealing, Trick, Stumbling), a started catch, his channel
  // unless it is his base clip, then the swipe of a steal or his stand and locomotion with their
  // cross-fade. None without installed poses or when nothing samples.
  [[nodiscard]] std::optional<body::pose::WorldPose> actor_pose(std::size_t i) const;
  // The same pose before it is placed, with his scales and placement.
  [[nodiscard]] std::optional<body::pose::Sampled> actor_sampled(std::size_t i) const;

  // ===== Channel and scripted moves (world/shown_clip.cpp) =============================================
  // Everything here but begin_script only reads the world; each stops on an index past the players.
  // The clip player i shows this tick (body/channel.hpp): a block jump, a trick, scoop or reaction,
  // a rebound jump, a started catch, a scripted move replayed to this tick, a catch hold, or his base
  // clip. None without poses, or when a rebound jump shows nothing.
  [[nodiscard]] std::optional<body::channel::Channel> channel(std::size_t i) const;
  // Records the entry of a scripted move for player i: ends his box-out, then keeps the pose his
  // channel shows now, the script, his ball hand and his mirror side.
  void begin_script(std::size_t i, std::uint32_t script);
  // The full replay of player i's scripted move for the flight tick, with a frame limit (top bit
  // set: until he lands); none when he runs no script.
  [[nodiscard]] std::optional<body::channel::MoveSteps> move_steps(std::size_t i, std::uint16_t limit) const;
  // The run of player i's scripted move replayed to this tick, as his channel replays it; none
  // when he runs no script or there are no step tables.
  [[nodiscard]] std::optional<body::trick::Run> script_run(std::size_t i) const;
  // The clip of his base: his stand's clip, else his locomotion's hand clip or plain clip.
  [[nodiscard]] std::uint16_t channel_row(std::size_t i) const;
  // The state word of the clip and frame player i shows; 0 without poses.
  [[nodiscard]] std::uint32_t shown_state(std::size_t i) const;

  // ===== Held ball and hands (world/hands.cpp) ======================================================
  // The held ball's offset from its holder in his own frame (across, up, along); none unless held.
  // Taken at the start of the tick, before anyone moves.
  [[nodiscard]] std::optional<std::pair<std::size_t, std::array<float, 3>>> held_offset() const;
  // Puts the held ball where player i's pose holds it, keeps it on the held anchor while a move
  // fades in, reports a dribble's bounce (`Dribble`) and gives him the live hand. False, with
  // nothing changed, when he shows no clip or the clip places no ball.
  bool place_held(std::size_t i, const std::optional<std::pair<std::size_t, std::array<float, 3>>>& offset);
  // The shapes of player i's two hands (A 0, 1, 3, 4, 5; B 6, 7, 9, 10, 11) for the view.
  [[nodiscard]] std::pair<std::uint8_t, std::uint8_t> hand_shapes(std::size_t i) const;
  // The camera's and the control switching's bits of player i's action; 0 past the players.
  [[nodiscard]] std::uint32_t actor_state_bits(std::size_t i) const;
  // Player i's motion in feet per tick (x, vertical, z); zero past the players.
  [[nodiscard]] std::array<float, 3> actor_motion(std::size_t i) const;

  // ===== Dunk eligibility (world/dunks.cpp) =========================================================
  // Whether player i may dunk from where he is: 2 dunk, 0 in range but no dunk, 1 out of range.
  [[nodiscard]] std::uint8_t dunk_on(std::size_t i, bool standing_start) const;
  // Whether player j stands in the cone of half-width `half` (1024ths; 0 counts as 256) from the
  // attacked hoop toward player i, no farther from the hoop than i. Never for i = j.
  [[nodiscard]] bool in_cone(std::size_t i, std::size_t j, std::uint32_t half) const;

  // ===== Stands and held-move locomotion (world/stands.cpp) =========================================
  // Each stops on an index past the players.
  // Begins a stand of `kind` for player i: ends his box-out, records his base clip as the entry
  // pose (with poses), picks the mirror by the kind's rule and carries the old stand's plant over.
  void start_stand(std::size_t i, std::uint8_t kind);
  // Ends the box-out player i is part of: a boxed player's boxer goes into stand 8, a boxer's
  // boxed player (while held) into stand 4; both links and the flags are cleared.
  void release_box_out(std::size_t i);
  // Player i's base clip (frame, clip): his stand's fade or shown clip, else his locomotion clip.
  [[nodiscard]] std::pair<float, std::uint16_t> gait_frame(std::size_t i) const;
  // Player i's x, height, z and facing in 1024ths.
  [[nodiscard]] std::tuple<float, float, float, std::uint32_t> place(std::size_t i) const;
  // The facing (1024ths) the stick (two signed bytes) asks of player i: the stick's direction once
  // its strength passes 15 of 64, else his own facing.
  [[nodiscard]] std::uint32_t wanted_facing(std::size_t i, std::array<std::int8_t, 2> stick) const;
  // Whether player i's walking is held back this tick: by his stand's kind and tick, or as a
  // defender in his post-up stance pushing into the attacker he guards within 5 ft.
  [[nodiscard]] bool locomotion_held(std::size_t i, std::array<std::int8_t, 2> stick) const;
  // The placed pose of player i's stand: its fade or shown clip, else its entry pose; none without.
  [[nodiscard]] std::optional<body::pose::WorldPose> stand_pose(std::size_t i) const;
  // The same for stand `s` of a body of `scales` placed `at`.
  [[nodiscard]] std::optional<body::pose::WorldPose> stand_pose(const body::player::Stand& s,
                                                                const body::pose::Scales& scales,
                                                                const body::pose::Placement& at) const;
  // The stand programs' random source: libc_word = libc_word x 1103515245 + 12345 (wrapping); the
  // low 31 bits of the new word.
  std::uint32_t stand_random();
  // How far player i reaches toward player j within `limit` feet: at least 1.25 ft. `pose_of` gives
  // a player's actor pose (none: null) with at least the bones asked for, asked only when the reach
  // depends on it; the caller keeps one per tick, and the pose stays valid through the call.
  [[nodiscard]] float reach(
      std::size_t i, std::size_t j, float limit,
      const std::function<const body::pose::WorldPose*(std::size_t, body::pose::Bones)>& pose_of) const;
  // The bones of i's pose that his reach toward j reads, none (0) when it is the least without
  // them (the reach asks for his pose exactly when this gives bones): reach_points(i) or none.
  [[nodiscard]] body::pose::Bones reach_bones(std::size_t i, std::size_t j) const;
  // The bones of i's pose any reach of his reads as he stands: the root and head, and a stealer's
  // hands.
  [[nodiscard]] body::pose::Bones reach_points(std::size_t i) const;
  // A reach player i cannot go past toward anyone while his reach reads `points`, whatever his
  // pose (at least the least reach); it changes with his body's scales only.
  [[nodiscard]] float reach_bound(std::size_t i, body::pose::Bones points) const;
  [[nodiscard]] float reach_bound(std::size_t i) const { return reach_bound(i, reach_points(i)); }

  // ===== Plant points and body queries (world/plants.cpp) ===========================================
  struct Plant {
    std::uint8_t bone1 = 0;
    std::uint8_t bone2 = 0;
    std::array<float, 3> point{};  // x, height, z
    bool operator==(const Plant&) const = default;
  };
  // The two bones a plant mark (bit 8 keep, bits 16..23 rule, 24..31 bone A, 32..39 bone B) names
  // for player i, and their midpoint in `bones`. `previous`: bit 0 present, bits 8..15 and 16..23
  // the previous pair. Bones above 21 read bone 21 and are reported as given.
  [[nodiscard]] Plant plant_point(std::size_t i, std::uint64_t mark, const body::pose::WorldPose& bones,
                                  bool posed, std::uint16_t clip, std::uint32_t previous) const;
  // The height of player i's highest hand or head bone; none without a pose.
  [[nodiscard]] std::optional<float> top_bone(std::size_t i) const;
  // The opponent paired with player i for his head turning.
  [[nodiscard]] std::optional<std::size_t> guard_of(std::size_t i) const;

  // ===== Shots and baskets (world/shot_launch.cpp, world/baskets.cpp) ===================================
  // Team and hoop indices above 1 and players past the list are broken invariants.
  // The standing the catch-up bonus of `team` (any nonzero value is team 1) is read from: the
  // goal, the scores, trick-point totals, meters and level-1 special-move baskets, the thresholds.
  [[nodiscard]] ball::shooting::Standing catch_up_standing() const;
  [[nodiscard]] std::optional<ball::shooting::CatchUpCell> catch_up_cell(std::uint32_t team) const {
    return ball::shooting::catch_up_cell(catch_up_standing(), team);
  }
  // The shot call at a jump shot's or lay-in's release (`lay_in` set by World::lay_in): the make
  // percent and one draw decide made or missed (kept as the ball's `last_shot_made`), then one or
  // two draws how the ball meets the rim, and one more when a meter is full and a miss was to
  // fall short; the launch angle. 1 to 4 draws.
  [[nodiscard]] ball::shooting::ShotCall shot_call(std::size_t shooter, std::size_t hoop,
                                                   const std::array<float, 3>& release, bool lay_in,
                                                   std::uint8_t level, bool long_range);
  // Puts the ball into its shot flight from `release` at `hoop` so that it goes in or misses as
  // `call` says: a clean shot at the hoop, or a search of up to 50 trials around the rim, each
  // judged by the ball's forecast. Mode 0 launches at the call's angle, mode 1 at `speed` feet
  // per tick (dunk releases and staged finishes). Draws: the search 1 (mode 0 only) + 2 per trial,
  // a clean miss 1 per trial (at most 8), a clean make none. `flight` is stored in the ball.
  void launch_shot(std::size_t hoop, const std::array<float, 3>& release,
                   const ball::shooting::ShotCall& call, const ball::ShotFlight& flight, std::uint32_t mode,
                   float speed);
  // The same, telling which trajectory it took.
  ball::shooting::detail::LaunchTrace launch_shot_traced(std::size_t hoop,
                                                         const std::array<float, 3>& release,
                                                         const ball::shooting::ShotCall& call,
                                                         const ball::ShotFlight& flight, std::uint32_t mode,
                                                         float speed);
  // The shot odds' person flag of `team`: its configuration flag when either team has one set,
  // else 2.
  [[nodiscard]] std::uint8_t person_flag(std::size_t team) const;
  // Settles a made basket by `scorer`; nothing unless play is live (`restart` 0). The points by
  // the scoring row and the deduction from the other team (never below 0); the box score (not for
  // jump shots and lay-ups when dunks only); the combo entry and its combo; trick points and the
  // meter; the assist; `Score`; a `ReplayRoll` draw for a basket that does not end the match when
  // a meter is full, the replay byte (`state_byte`) is not 2 or it is a special move; the scorer;
  // then the match's end (`GameOver`) or the restart for the other team; everybody's catch wait
  // and celebration facing (180 ticks, one draw each, one more before it for the scorer's
  // team-mates, for the scorer after a dunk or alley-oop, for his defender after any other basket).
  void score_basket(std::size_t scorer, const rules::kovo::Basket& basket);
  // Whether `basket` by `team` ends the match now (the scores and trick points as they stand).
  [[nodiscard]] bool basket_wins(std::size_t team, const rules::kovo::Basket& basket) const;

  // ===== Lay-ins, shots from behind the board and put-backs (world/putback.cpp) =====================
  // The opponent of player i who can swat his lay-in: the nearest one in a jump, at least 1.2 ft up
  // and within 3.5 ft (not including), the lower index on a tie.
  [[nodiscard]] std::optional<std::size_t> blocker(std::size_t i) const;
  // The release of a lay-in: a shot attempt; with a blocker one draw may swat it (block rating x 0.3
  // + 0.1 against a 24-bit fraction), else the shot call and its launch at the rim.
  void lay_in(std::size_t shooter, std::size_t hoop, const std::array<float, 3>& release);
  // A shot press from behind or beside the board: a side-fading jump shot more than 3.5 ft to the
  // side, else the lay-up off the board (move 101) aimed 1.8 ft out from the hoop. No draw.
  void behind_board_shot(std::size_t player, std::size_t hoop);
  // A put-back dunk on two or more of the four modifier buttons near the rim after a shot or on a
  // rebound: false, with nothing changed and nothing drawn, whenever one may not start; else one
  // draw picks among the candidates whose trial jump meets the ball, and the dunk starts.
  bool putback(std::size_t player, std::uint16_t buttons);
  // The gates of a put-back before its candidates are searched: two modifier buttons, no team-mate
  // shooting, dunking or laying up, a shot in the air or a rebound, the court side of the attacked
  // hoop 3 to 12.5 ft out, facing it within 227/1024, no opponent within 4.5 ft in his cone.
  [[nodiscard]] bool putback_allowed(std::size_t player, std::uint16_t buttons) const;
  // The put-back candidates of player i (candidate 0..10 and its mirror side 0 or 1), in table
  // order, side 0 first: those allowed from his sector whose hands meet the ball's forecast at
  // either check. None for a dunk rating below 25.
  struct PutbackCandidate {
    std::size_t candidate = 0;
    std::size_t side = 0;
    bool operator==(const PutbackCandidate&) const = default;
  };
  // At most every candidate on both sides, held in place: the search runs inside a tick, which
  // allocates nothing once the match runs.
  struct PutbackCandidates {
    std::array<PutbackCandidate, 22> items{};
    std::size_t count = 0;
    [[nodiscard]] bool empty() const { return count == 0; }
    [[nodiscard]] std::size_t size() const { return count; }
    [[nodiscard]] const PutbackCandidate& operator[](std::size_t k) const { return items[k]; }
  };
  [[nodiscard]] PutbackCandidates putback_candidates(std::size_t player) const;
  // Whether a basket of `kind` (the packed kind byte; callers pass 2, a jumper) and special-move
  // `level` by `team` would end the match now: never in a lesson; by the goal's rule otherwise,
  // the points goal counting it as an inside basket of that level and asking a lead of 2.
  [[nodiscard]] bool basket_would_win(std::size_t team, std::uint8_t kind, std::uint8_t level) const;

  // ===== Steals and swats (world/steals.cpp) ========================================================
  // A steal swipe of i that reached the holder j, with the caller's `roll` (0..99) and its hard-swipe
  // flag. A roll above the threshold (i's steal points x 64 / 99, plus 20, 30 when i's team has its
  // own flag, 10 when only j's has, 20 under the set-up byte) misses: nothing changes, nothing is
  // drawn. A landed swipe draws twice and turns j (one draw); j on the floor is shaken (reaction
  // 60). Then i takes the ball (a face draw and `Steal`), or it is poked loose ahead of him (six
  // more draws: angle, j's touch cooldown, the spin axis and rate).
  void swipe_lands(std::size_t i, std::size_t j, std::uint32_t roll, bool hard);
  // b slaps shooter s's ball away from `point` (x, height, z): loose, 14 ft/s along the way from
  // `spot` (x, z) to the shooter, 2 ft/s up and up to 4 ft/s to the side by one draw; a block for b.
  void swat(std::size_t b, std::size_t s, const std::array<float, 3>& point, std::array<float, 2> spot);

  // ===== Contacts between players (world/contacts.cpp) ==============================================
  // Angles between players are in 1024ths of a turn: the 1024 form of a's facing less the bearing
  // of a seen from b, reduced to 0..1023 (0: a looks straight at b, 512: his back is turned to b).
  [[nodiscard]] std::uint32_t facing_offset(std::size_t a, std::size_t b) const;
  // The turn-away value of a toward b, 0..512: how far he is turned from looking at b.
  [[nodiscard]] std::uint32_t backdown_bump(std::size_t a, std::size_t b) const;
  // Whether a faces b within +-192 (`half` 192: the three octants around b) or +-128 (`half` 128).
  [[nodiscard]] bool faces_within(std::size_t a, std::size_t b, std::uint32_t half) const;
  // One tick of contacts in five phases: box-out holds; tricks and reacting shoves; leaps into
  // defenders; bodies pushed apart, with counter steals, box-out starts, screens, post-ups and
  // drives; airborne players held off the basket supports. `positions` are the players' planar
  // positions when the tick began (a player past its end counts where he is). Each player's pose is
  // sampled at most once a step; gives how many were. More than 64 players is a broken invariant.
  std::size_t step_contacts(std::span<const std::array<float, 2>> positions);
  // A shove by a against b with the first six of `capsules` placed on a's pose: true when it
  // landed and threw b (two draws, a face turn and a contact play for a).
  bool shove_contact(std::size_t a, std::size_t b, std::span<const body::trick::BoneCapsule> capsules);
  // Throws player v away from player o: a victim facing o is squared up to him (reaction 30), one
  // with his back to o keeps it turned (35).
  void knock_contact(std::size_t v, std::size_t o);
  // The ball glances off player i's body at `contact` (restitution 0.15): his team touched it, a
  // catch ends, and a block (of a shot, by the side without the ball) or `Deflection`. Either way
  // his knock timer starts at 10 when it had run out.
  void body_knock(std::size_t i, const ball::BodyContact& contact);

  // ===== Catches, scoops and pick-ups (world/catches.cpp) ============================================
  // Each stops on an index past the players. None of them draws.
  // One tick of receiver's catch move on `record` (a copy of `catching`), written back into
  // `catching`, which becomes none once the run ends: a run catch (its row's first step of kind
  // 13) takes his velocity per tick as its drift on its first step; the step flags set the held
  // flag and his busy hands, the release flags clear it; he may turn to the ball; a stand catch
  // (first step of kind 4) follows the clip's root motion and keeps him inside x +-48, z +-32.5.
  void catch_step(std::size_t receiver, Catching record);
  // The ticks until the ball in flight arrives, as the catch step counts them: the flight's whole
  // ticks less those elapsed, 1 when fewer than 2 are left, at most 255.
  [[nodiscard]] std::uint8_t catch_arrival_ticks() const;
  // Player i starts scooping the loose ball: it is sent to reach him in 15 ticks, his team touched
  // it, he stops facing it and his action becomes `Scoop`.
  void start_scoop(std::size_t i);
  // Whether player i can scoop the loose ball now: at most 2.5 ft up and 8.8 ft/s up or down, he on
  // the floor, not scooping already, and not reacting unless his reaction fades from nothing.
  [[nodiscard]] bool scoops(std::size_t i) const;
  // Whether player i, posed as `pose`, reaches the ball: within 3 ft on the floor plane and its
  // height between his feet and his hands (bones 4 and 8, bones 15, 19 and 21) or within 1 ft of
  // either.
  [[nodiscard]] bool pickup_reach(std::size_t i, const body::pose::WorldPose& pose) const;
  // Hands the ball to player i: a released pass to him is received, anything else is taken
  // (`Pickup`); either way a catch of his ends.
  void give(std::size_t i);
  // Player i next to the loose ball takes it: a scoop when he can, else it is given to him. With
  // button 0x200 every opponent keeps off the ball for 20 ticks.
  void near_take(std::size_t i, std::uint16_t buttons);
  // Where the ball's path this tick met player i's body posed as `pose`; none without poses or
  // when it met nothing.
  [[nodiscard]] std::optional<body::pose::Contact> sweep(std::size_t i,
                                                         const body::pose::WorldPose& pose) const;
  // Keeps player i on the court: unless a restart runs or `point` lies beyond x +-40.5 or z +-25,
  // his position is clamped to x +-(40.5 + w) and z +-(25 + w), w = 0.4 x his height. A height
  // that crosses the bounds (NaN) is a broken invariant, caught before the clamp.
  void contain(std::size_t i, std::array<float, 2> point);
  // Moves player i by his clip's root motion from `before` to `after` (what a run showed before and
  // after its step): only when both show the same clip and `after` is no fade. The motion is scaled
  // by his body width, turned by his facing, and his position kept inside x +-48, z +-32.5.
  void follow_root(std::size_t i, const body::trick::Shown& before, const body::trick::Shown& after);

  // ===== The tick ===================================================================================
  // One 1/60 s step of the match with one input per player. Built with the tick's phases; declared
  // here so that the records above are read the way the tick reads them.
  void step(std::span<const input::Input> inputs);

  // ===== Buttons (world/tick/buttons.cpp) ===========================================================
  // Player i's buttons of this tick start at most one move: a shot, dunk or lay-up, a pass, a
  // trick, a clear-out, a special move, a steal swipe or counter, a block or rebound jump, a dive,
  // an alley-oop leap or a strategy call. Reads his input, his new presses and his order flag from
  // `tick`, and his previous aim stick from `last_inputs`. Each start makes the draws its move
  // names. Nothing happens for an index past the players.
  void buttons(std::size_t i, const tick::Tick& tick);

  // ===== Snapshots (world/snapshot_items.cpp; the byte form: kovo_sim/snapshot/snapshot.hpp) ==============
  // The world's snapshot bytes; never fails and never changes the world.
  [[nodiscard]] std::vector<std::uint8_t> to_snapshot() const;
  // The same bytes written into `room` from `at` on; the end of what was written. The room's bytes
  // past it are left as they were and its size only grows, so a buffer kept between calls neither
  // allocates nor clears once it has grown.
  [[nodiscard]] std::size_t put_snapshot(std::vector<std::uint8_t>& room, std::size_t at) const;
  // A new world from snapshot bytes, or the text of the first failure. The world has no disc
  // data: `poses` and `steps` are absent and `gait` and `staged_config` hold only the match's own
  // values.
  [[nodiscard]] static Result<World> from_snapshot(std::span<const std::uint8_t> bytes);
  // 64-bit FNV-1a of the snapshot bytes, header included: what peers compare every tick.
  [[nodiscard]] std::uint64_t checksum() const;

  // Every listed field equal (world/snapshot_items.cpp): compiled once there, not in every file that
  // sees the world, as the walk over the whole field list is heavy to compile.
  bool operator==(const World& o) const;

 private:
  // Runs `change` on the world and keeps what it did only when it returns: an operation that
  // stops midway on a broken invariant leaves the world as it was, put back from the copy kept
  // before the change. For the operations that end in handing the ball over.
  template <class F>
  void commit(F&& change) {
    const CommitStore::Scope kept(commit_store, *this);
    try {
      change(*this);
    } catch (...) {
      *this = kept.before();
      throw;
    }
  }

 public:
  // ===== The field list ==============================================================================
  // Every field once, in the order the snapshot stores its items; the fields the snapshot does not
  // store come last. The list is the snapshot's item table, with each item's number and encoding
  // (world/snapshot_items.cpp, the one file that walks it): the snapshot's writer and reader, `operator==`
  // and `fields::diff` walk this list.
  template <class V>
  static void fields(V& v);
};

// The path of the first field in which two worlds differ ("players[3].flight.word"), none when they
// are equal: what a replay or self-play check prints at the first tick whose checksum differs.
[[nodiscard]] std::optional<std::string> diff(const World& a, const World& b);

}  // namespace kovo_sim
