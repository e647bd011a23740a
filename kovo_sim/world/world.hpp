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
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/brevanto/brevanto.hpp"
#include "kovo_sim/body/combo.hpp"
#include "kovo_sim/event.hpp"
#include "kovo_sim/rules/game_phase.hpp"
#include "kovo_sim/rules/kovo.hpp"
#include "kovo_sim/input.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/pose.hpp"
#include "kovo_sim/body/rebound.hpp"
#include "kovo_sim/rules/restart.hpp"
#include "kovo_sim/ball/rim.hpp"
#include "kovo_sim/rng.hpp"
#include "kovo_sim/rules/rules.hpp"
#include "kovo_sim/rules/stats.hpp"
#include "kovo_sim/rules/turbo.hpp"

namespace kovo_sim {

using kovo_base::fail;
using kovo_base::Result;
using kovo_base::error::Error;

namespace body::gait_select {
struct GaitConfig;
struct GaitProfile;
}
namespace disc {
struct Data;
}

// One hoop: centre (x, height, z) and rim radius, feet.
struct Hoop {
  std::array<float, 3> centre{};
  float radius = 0.0f;
  bool operator==(const Hoop&) const = default;

  // The pair every match plays with, hoop 0 first: centres (+-36.75, 11.91355, 0), radius 0.75.
  [[nodiscard]] static std::array<Hoop, 2> native();
};

// The hoop a team shoots at: team 0 hoop 0, any other team hoop 1.
[[nodiscard]] std::size_t target_hoop(std::size_t team);

// The AI's inbound progress: ready when the four flags and the fifth are set and the sixth byte
// is not 0.
struct RestartReady {
  std::array<bool, 4> flags{};
  std::array<std::uint8_t, 2> bytes{};
  bool operator==(const RestartReady&) const = default;
};

// The opening toss: state 0 none, 1 waiting, 2 tossed; the countdown runs 1..118 while waiting.
struct Toss {
  std::uint16_t state = 0;
  std::uint16_t countdown = 0;
  bool operator==(const Toss&) const = default;
};

// The opening toss's jump record.
struct TipOff {
  std::array<std::int32_t, 2> rolls{-1, -1};  // -1 or 1..20
  std::int32_t winner = -1;                    // -1, 0 or 3
  std::array<bool, 2> jumped{};
  bool set_up = false;                         // set by the toss set-up
  bool operator==(const TipOff&) const = default;
};

// The credited passer and the ticks his credit has left.
struct Assister {
  std::size_t player = 0;
  std::uint16_t timer = 0;
  bool operator==(const Assister&) const = default;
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
  bool operator==(const FrozenReceiver&) const = default;
};

// A pass whose throw is still winding up.
struct PassWindup {
  std::size_t passer = 0;
  std::size_t receiver = 0;
  ball::passing::PassStyle style = ball::passing::PassStyle::Normal;
  std::array<float, 2> aim{};      // aim spot
  std::uint8_t tick = 0;           // wind-up ticks
  std::uint8_t row = 0;            // pass row, below 93
  std::uint8_t lob = 0;
  float value = 0.0f;
  bool operator==(const PassWindup&) const = default;
};

// A catch in progress: the catcher holds still while the tick is below `hold_until`.
struct CatchRecord {
  std::size_t player = 0;
  std::uint64_t hold_until = 0;
  std::uint8_t row = 0;            // catch row, at most 38
  std::uint8_t mark = 0;
  std::uint64_t start = 0;
  std::array<float, 2> drift{};    // feet per tick
  std::optional<float> frame;      // clip frame
  bool operator==(const CatchRecord&) const = default;
};

// A pass-out (off the board or to a head) being set up.
struct Passout {
  struct Hand {
    std::array<float, 3> point{};
    std::int32_t ticks = 0;
    bool operator==(const Hand&) const = default;
  };
  std::size_t passer = 0;
  std::uint8_t kind = 1;           // 1 board, 2 head
  std::optional<std::size_t> target;
  std::array<float, 3> point{};
  std::optional<Hand> hand;
  bool released = false;
  std::optional<std::uint8_t> countdown;
  bool operator==(const Passout&) const = default;
};

// Contact counters: per slot the other player (-1 none) and the count (at least -600).
struct Contacts {
  std::array<std::int32_t, 6> index{-1, -1, -1, -1, -1, -1};
  std::array<std::int32_t, 6> count{};
  bool operator==(const Contacts&) const = default;
};

// The held-ball anchor player and his anchor point.
struct HeldAnchor {
  std::size_t player = 0;
  std::array<float, 3> point{};
  bool operator==(const HeldAnchor&) const = default;
};

// The staged special move: the running sequence, or a started one with its wait (never both),
// and the match's variant memory.
struct Staged {
  std::optional<brevanto::Sequence> sequence;
  std::optional<brevanto::Sequence> start;
  std::uint8_t wait = 0;           // 1 or 2 while `start` is present
  brevanto::Variety variety;
  bool operator==(const Staged&) const = default;
};

// The special-move task.
struct BrevantoTask {
  std::uint32_t wait = 0;          // ticks
  std::uint8_t mode = 0;           // 0 wait for the staged scene to end, 1 count down
  std::uint8_t state = 0;          // 0..3
  std::array<std::uint8_t, 2> kept{};
  bool operator==(const BrevantoTask&) const = default;
};

// A catch's move record: the catcher's catch row and trick run, the clip he came from, his drift
// and the clip under the catch.
struct Catching {
  struct LowerClip {
    std::uint16_t clip = 0;
    float frame = 0.0f;
    float weight = 0.0f;
    bool operator==(const LowerClip&) const = default;
  };
  std::size_t player = 0;
  std::uint8_t row = 0;            // 0..38
  body::trick::Run run;
  body::ClipRef from;
  bool turned = false;
  std::array<float, 2> drift{};
  std::optional<std::int32_t> value;
  std::array<bool, 2> flags{};
  std::optional<LowerClip> lower;
  bool operator==(const Catching&) const = default;
};

// The camera-control tables: at most 64 points, then one more point.
struct ControlTables {
  std::vector<std::array<float, 2>> points;
  std::array<float, 3> tail{};
  bool operator==(const ControlTables&) const = default;
};

class World {
 public:
  // ===== Fields =====================================================================================
  // Grouped by topic; world/snapshot.cpp lists them in the order the snapshot stores them.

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

  // --- Ball, rims and possession ---
  ball::Ball ball;
  std::array<ball::rim::Rim, 2> rims{};
  std::array<ball::rim::Rig, 2> rim_rigs{};
  std::size_t possession = 0;
  std::array<float, 3> ball_at_tick_start{};
  std::optional<std::vector<std::array<float, 2>>> positions_at_tick_start;
  std::array<float, 3> ball_delta{};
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
  std::uint32_t restart = 1;            // 0 live play, 1 restart countdown, 2 match over
  float restart_clock = 1.0f;           // seconds
  std::size_t restart_team = 0;         // state 1: who inbounds; state 2: the winner
  std::array<std::int32_t, 4> restart_plan{};
  RestartReady restart_ready;
  bool restart_hold = false;
  std::uint8_t restart_seen = 0;
  bool dead_ball = false;               // the dead-ball hand-over flag; the simulation only clears it
  Toss toss;
  TipOff tip_off;
  bool first_pass = false;              // the opening toss's first pass flies 40 ticks
  float shot_clock = 0.0f;              // seconds
  std::int32_t shot_clock_side = -1;
  std::array<bool, 4> shot_clock_flags{};  // the first: the rim was touched
  std::uint64_t tick = 0;
  std::optional<std::size_t> last_scorer;
  bool celebrated = false;
  std::optional<Assister> assister;
  Lesson lesson;
  StoryWeight story_weight;

  // --- Per-tick records and action bookkeeping ---
  std::vector<Event> events;            // emptied at the start of every tick
  std::vector<input::Input> last_inputs;  // one per player: the previous tick's inputs
  std::optional<FrozenReceiver> frozen_receiver;
  std::optional<PassWindup> pass_windup;
  std::optional<CatchRecord> catch_;
  std::optional<Catching> catching;
  body::combo::Chain combo;
  Contacts contacts;
  ai::SpotRun spot_run;
  std::optional<HeldAnchor> held_anchor;
  std::optional<Passout> passout;
  std::vector<std::uint8_t> pump_fake_watch;  // one per player
  std::int32_t pump_fake_tick = 0;
  std::int32_t pump_fake_count = 0;
  std::uint8_t meter_clock = 0;         // below 3
  std::uint8_t last_trick_script = 0;
  std::optional<ControlTables> control_tables;
  Staged staged;
  std::optional<BrevantoTask> brevanto_task;
  ai::State ai;
  rules::stats::Stats stats;

  // --- Words of the console's world record that nothing reads yet ---
  // The console's world record holds these beside the fields above; what it keeps in them is not
  // known. No operation reads or changes them: a new world starts with the console's values and
  // the snapshot carries them unchanged, so that a world travels whole.
  std::optional<std::array<std::size_t, 2>> player_pair;  // a pair of player indices
  std::array<std::int16_t, 2> marker_pair{-1, -1};
  std::uint32_t libc_word = 1;
  std::uint8_t state_byte = 1;

  // ===== Construction and the world's own records (world/world.cpp) ================================

  // The world in its initial state, its generator seeded from `seed`. Only `from_generator`
  // calls it (with seed 0).
  World(std::array<Hoop, 2> hoops, std::vector<body::player::Player> players, rules::Rules rules, std::uint32_t seed);

  // The way every match world is built: `World(hoops, players, rules, 0)` with `generator` moved
  // in, then 46 draws that shuffle the six-player visiting order and, in goal kind 0, two more for
  // the catch-up thresholds.
  [[nodiscard]] static World from_generator(std::array<Hoop, 2> hoops, std::vector<body::player::Player> players,
                                            rules::Rules rules, rng::Rng generator);

  // Panics with "player index {i} out of range ({n} players)" unless i names one of the players.
  static void check_player(std::span<const body::player::Player> players, std::size_t i);
  void check_player(std::size_t i) const { check_player(players, i); }
  // The players of a team, in player order.
  [[nodiscard]] std::vector<std::size_t> team_members(std::size_t team) const;
  // A player's place in his team (0 for its first player), counted in player order.
  [[nodiscard]] std::size_t place_in_team(std::size_t player) const;

  // Sets the player's face timer to `ticks` and makes one draw (its value unused); with ticks <= 0
  // it does nothing at all.
  void face(std::size_t player, std::int32_t ticks);

  // Farther than 24.5 ft from the hoop's centre on the court plane, or |z| beyond 22.4 ft.
  [[nodiscard]] bool is_long_range(std::array<float, 2> point, std::size_t hoop) const;

  // ===== The ball (world/ball.cpp, world/rebound.cpp) ===============================================

  // Gives the ball to a player: possession and its scoring, possibly draws and events. Built with
  // the ball's life each tick; `inbound` calls it.
  void take_ball(std::size_t player);

  // The next `ticks` ticks of the ball's flight, stepped on a copy (forecast rules: going down
  // through the hoop keeps the copy's `under_rim`; no rim while a staged start is pending). The
  // world is not changed.
  [[nodiscard]] std::vector<body::rebound::PathPoint> ball_path(std::size_t ticks) const;
  // The choice a rebound start makes for player i (body::rebound::JumpChoice): one draw of the
  // generator, whatever the situation.
  [[nodiscard]] body::rebound::JumpChoice choose_rebound_jump(std::size_t i);
  // What player i's rebound jump shows this tick; none unless his action is `ReboundJump`. A
  // pure function of the action's fields and the rebound script table.
  [[nodiscard]] static std::optional<body::rebound::ReboundClock> rebound_clock(std::span<const body::player::Player> players,
                                                                          std::size_t i);

  // ===== Game phase and shot clock (world/phase.cpp) ================================================

  // The phase at the start of a live tick: left alone once the match is decided; state 6 for the
  // restarting side during a restart; otherwise out of 0, 6, 8 and 9 into the tip-off while a toss
  // is active, else re-derived from the ball.
  void start_phase();
  // The update's view of this tick, built after the ball step. `over_at_start`: the restart state
  // was 2 when the tick began.
  [[nodiscard]] rules::game_phase::PhaseContext phase_context(bool basket_this_tick, bool over_at_start) const;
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

  // ===== The special-move meter (world/meter.cpp; built with the meter) =============================
  void fill_meter(std::size_t team, float amount);
  void set_meter(std::size_t team, float value);

  // ===== Turbo (world/turbo.cpp) ====================================================================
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

  // ===== Restarts, formations and the inbound (world/restart.cpp) ===================================
  // A restart for `team`: phase 6, possession, the countdown (1.8 s, 20.0 s with six players), the
  // AI's inbound flags cleared, the shot-in-the-air flag cleared, an opponent's held ball knocked
  // loose, all turbo refilled.
  void start_restart(std::size_t team);
  // The AI inbound's plan counters clamped to 0..5, 0..2, 0..2, 0..2: kind, inbounder slot,
  // receiver slot, third slot.
  [[nodiscard]] std::array<std::uint64_t, 4> restart_plan_values() const;
  // One tick of the restart countdown while `restart` is 1: when it runs out, the inbound.
  void count_down_restart();
  // The phase ended the restart: live play and the `Inbound` event for the inbound's passer.
  void finish_restart();
  // Puts the match into a restart for `team` with everybody already on his restart spot and the
  // ball in the inbounder's hands. With other than six players, just the inbound.
  void snap_formation(std::size_t team);
  // The placement half of `snap_formation` with six players: the restart, the AI's formation and
  // every player on his spot; returns the inbounder, to whom the ball goes.
  std::size_t place_formation(std::size_t team);
  // Per team, each player's height in feet (reach / 1.5694, at least 4), in team order; 4 for an
  // empty place.
  [[nodiscard]] rules::restart::Feet restart_feet() const;

  // Puts the ball back in play for `side` from behind the end line of hoop (1 - side): the side's
  // player nearest that hoop (the lower index on a tie) stands out of bounds facing the court and
  // gets the ball; pushes `Inbound`. Nothing happens when the side has no player.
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

  // ===== Passing (world/passing.cpp; built with the passing) ========================================
  // The pass request of a special pass.
  void special_pass_press(std::size_t passer, std::size_t target, const std::array<float, 3>& head,
                          bool with_head, std::size_t head_player);
  [[nodiscard]] std::array<float, 3> head_point(std::size_t player) const;
  // The tip's pass from the winner to a team-mate.
  void tip_pass_launch(std::size_t passer, std::size_t receiver);

  // ===== Lessons, settled presses and the AI drive (world/lessons.cpp) ==============================
  void launch_lesson(std::uint8_t kind, std::size_t team, std::uint8_t value, std::span<const input::Input> inputs);
  // The given inputs become the previous inputs (held buttons are not new presses next tick).
  void settle_presses(std::span<const input::Input> inputs);
  // Runs one computer-driven player's behaviour and returns his input; none for a person who
  // steers his player himself.
  std::optional<input::Input> ai_player(const ai::Frame& frame, std::size_t player);
  // For each side, the input of its only player who is not computer-driven (none otherwise).
  [[nodiscard]] static std::array<std::optional<input::Input>, 2> side_pads_of(
      std::span<const body::player::Player> players, std::span<const input::Input> inputs);

  // The world as the lessons see it (see career::school::Court).
  [[nodiscard]] std::uint8_t front_kind(std::size_t player) const;
  [[nodiscard]] std::uint32_t pad() const;
  [[nodiscard]] std::uint16_t bits(std::size_t player) const;
  [[nodiscard]] bool down(std::size_t player) const;
  [[nodiscard]] float hoop_dist(std::size_t player) const;
  [[nodiscard]] float between(std::size_t a, std::size_t b) const;

  // ===== Match values and disc data (world/install.cpp) =============================================
  // Takes the match's own part over: a new gait table holding only `profiles` (one per player),
  // a new staged configuration holding only `scales` and `width_ratios`, and no poses, so the
  // world cannot step until `install` succeeds. Nothing is checked here.
  void set_match_values(std::vector<body::gait_select::GaitProfile> profiles, std::vector<float> scales,
                        std::vector<float> width_ratios);
  // Joins the disc-wide data with the match values the world holds and checks the result. A
  // failure before the join is stored leaves the world as it was; a failure of the world check
  // ("the disc's data doesn't fit the match: ...") leaves the data installed, and the caller
  // drops the match.
  [[nodiscard]] Result<void> install(const disc::Data& data);
  // The world's consistency checks on its installed data: the gait table ("invalid world field:
  // gait record count", "... gait profile count", "... gait hand flags", "... gait record values",
  // "... gait record index") and the staged configuration ("staged plans"). Changes nothing.
  [[nodiscard]] Result<void> validate() const;

  // ===== The tick ===================================================================================
  // One 1/60 s step of the match with one input per player. Built with the tick's phases; declared
  // here so that the records above are read the way the tick reads them.
  void step(std::span<const input::Input> inputs);

  // ===== Snapshots (world/snapshot.cpp; the byte form: kovo_sim/snapshot/snapshot.hpp) ==============
  // The world's snapshot bytes; never fails and never changes the world.
  [[nodiscard]] std::vector<std::uint8_t> to_snapshot() const;
  // A new world from snapshot bytes, or the text of the first failure. The world has no disc
  // data: `poses` is absent and `gait` and `staged_config` hold only the match's own values.
  [[nodiscard]] static Result<World> from_snapshot(std::span<const std::uint8_t> bytes);
  // 64-bit FNV-1a of the snapshot bytes, header included: what peers compare every tick.
  [[nodiscard]] std::uint64_t checksum() const;

  bool operator==(const World&) const = default;
};

}  // namespace kovo_sim
