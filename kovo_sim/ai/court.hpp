// The AI's court view: the one value through which acts and tactics read the match. It is built
// right before an AI pass over the world and a copy of its generator, and dropped afterwards; the
// game memory copy and the generator are all it carries back.
//
// Turn units: 1024ths of a turn. The heading of (dx, dz) is the portable atan2(dx, dz) in turn
// units; the steering heading from A toward B is the heading of (A - B), and `court::direction` of
// it points from A toward B. Sines and cosines are the native cosine `angle::cos1024`.
//
// The queries that read the world are defined with the world (kovo_sim/world/ai.cpp), but for the
// players' and the ball's own, which are inline here; an index past the players is a broken
// invariant of the caller.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kovo_sim/ai/acts.hpp"
#include "kovo_sim/ai/brain.hpp"
#include "kovo_sim/ai/game.hpp"
#include "kovo_sim/ball/ball.hpp"
#include "kovo_sim/body/channel.hpp"
#include "kovo_sim/body/combo.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/core/players.hpp"
#include "kovo_sim/core/rng.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_sim::ai {

// The world's player bound and its short list of player indexes (kovo_sim/core/players.hpp).
using kovo_sim::kMaxPlayers;
using kovo_sim::Players;

namespace court {
// (-sin h, -cos h) of a heading by the native cosine, the signs flipped bit-wise (0 becomes -0.0).
[[nodiscard]] Point direction(std::int32_t heading);
// The heading of (dx, dz) in turn units, 0..1023.
[[nodiscard]] std::int32_t heading_of(float dx, float dz);
// A difference of headings brought into -512..512 (wrapping in 32 bits).
[[nodiscard]] std::int32_t wrap(std::int32_t d);
// Sorts `players` in place by `keys[player]` with the native insertion sort: an entry moves left
// while its left neighbour's key minus its own, truncated toward zero, is above 0. Keys less than
// 1 ft apart keep their order; the rule is not transitive, so the result depends on the input.
void native_sort(Players& players, std::span<const float> keys);
// Zones 0..6 and sectors 0..4 of a point (x, z) seen by a team whose hoop has x sign `side` (1 or
// -1): 5 and 6 within 16 ft of the hoop, else bands of the angle around it.
[[nodiscard]] std::int32_t zone_at(Point at, float side);
[[nodiscard]] std::int32_t sector_at(Point at, float side);
}  // namespace court

// One Brain as the view sees it, taken when the view is built.
struct BrainView {
  std::uint32_t buttons = 0;
  std::int32_t front_kind = 0;
  std::optional<Point> front_target;
  std::int32_t pick_side = 0;
  std::int32_t pick_partner = -1;
};

// The Brains as a view sees them, one a player from 0 and at most one a world's player. A view is
// built several times a tick for a handful of players, so the room for the most players is never
// cleared: only the views pushed are written, and only they can be read.
class BrainViews {
 public:
  BrainViews() noexcept {}
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  // Past kMaxPlayers views is a broken invariant of the caller.
  void push_back(const BrainView& view) {
    if (count_ == kMaxPlayers) [[unlikely]]
      full();
    std::construct_at(room_ + count_, view);
    ++count_;
  }
  // The view of `brain`, made in its place: a view built aside and copied in is read back whole
  // right after its fields were stored one by one, which stalls the copy.
  void push_back(const Brain& brain) {
    if (count_ == kMaxPlayers) [[unlikely]]
      full();
    BrainView* v = ::new (static_cast<void*>(room_ + count_)) BrainView;
    v->buttons = brain.pad.buttons;
    v->front_kind = brain.front_kind();
    if (const Point* target = brain.find_front_target()) v->front_target = *target;
    v->pick_side = brain.pick_side;
    v->pick_partner = brain.pick_partner;
    ++count_;
  }
  // p below size(); past it is a broken invariant of the caller.
  [[nodiscard]] BrainView& operator[](std::size_t p) { return room_[checked(p)]; }
  [[nodiscard]] const BrainView& operator[](std::size_t p) const { return room_[checked(p)]; }

 private:
  [[nodiscard]] std::size_t checked(std::size_t p) const {
    if (p >= count_) [[unlikely]]
      past(p);
    return p;
  }
  [[noreturn]] static void full();
  [[noreturn]] void past(std::size_t p) const;

  union {
    BrainView room_[kMaxPlayers];
  };
  std::size_t count_ = 0;
};

// The coach words a team's acts read this tick.
struct CoachView {
  std::array<std::int32_t, 3> open_ticks{};
  std::int32_t last_holder = 0;
  bool no_turbo = false;
  std::array<std::int32_t, 3> men{-1, -1, -1};
  std::array<std::int32_t, 3> seconds{-1, -1, -1};
  std::array<std::int32_t, 3> marks{-1, -1, -1};
};

struct Ctx {
  // A view with no Brains and no seats. A constructor, not an aggregate's braces, so that the
  // Brains' room is left as it is instead of being zeroed with the whole view.
  Ctx(const World& world, rng::Rng& generator, const Game& game);

  const World& world;
  // The world's players and ball, which the acts ask after more than anything: the questions about
  // them are inline.
  const std::vector<body::player::Player>& on_court;
  const ball::Ball& ball;
  rng::Rng& generator;
  Game game;
  BrainViews brains;
  std::span<const std::uint8_t> computer{};   // per player: 1 for a computer seat
  std::span<const input::Input> inputs{};     // this tick's inputs
  std::array<std::uint8_t, 2> person_team{};  // per team: a person plays it
  std::uint64_t tick = 0;
  std::array<CoachView, 2> coaches{};

  // --- The match ---
  [[nodiscard]] std::uint32_t rand() { return generator.next_u32(); }
  [[nodiscard]] std::size_t players() const { return on_court.size(); }
  [[nodiscard]] Point position(std::size_t p) const { return player(p).position; }
  [[nodiscard]] std::size_t attacking() const;
  [[nodiscard]] Point hoop(std::size_t team) const;  // the centre (x, z) of the hoop team attacks
  [[nodiscard]] Point attacked_hoop() const { return hoop(attacking()); }
  [[nodiscard]] std::optional<std::size_t> holder() const { return ball.holder(); }
  [[nodiscard]] bool holds(std::size_t p) const { return holder() == p; }
  [[nodiscard]] bool computer_seat(std::size_t p) const { return p < computer.size() && computer[p] == 1; }
  [[nodiscard]] const body::player::Player& player(std::size_t p) const {
    if (p >= on_court.size()) [[unlikely]]
      player_past(p);
    return on_court[p];
  }
  [[nodiscard]] const body::player::Action& action(std::size_t p) const { return player(p).action; }
  [[nodiscard]] float height(std::size_t p) const { return player(p).height; }
  // In a block jump or a rebound jump.
  [[nodiscard]] bool jumping(std::size_t p) const;
  // The holder, or the receiver of a pass in flight with its pass record; none otherwise.
  [[nodiscard]] std::optional<std::size_t> ball_player() const;
  // The receiver of a pass in flight with its pass record.
  [[nodiscard]] std::optional<std::size_t> receiver() const;
  // The ball is in a pass, with or without its pass record.
  [[nodiscard]] bool in_pass() const;
  // The ball's floor point (x, z).
  [[nodiscard]] Point ball_point() const;
  // Whether p may dunk from where he stands: 2 dunk, 0 in range but no dunk, 1 out of range; with
  // `standing_start` a player standing still takes no running dunk.
  [[nodiscard]] std::uint8_t dunk_on(std::size_t p, bool standing_start) const;
  // The bits that describe p's action as a ball holder's (shot 0x8, lay-up 0x2008, dunk 0x80,
  // leaping dunk 0x8000).
  [[nodiscard]] std::uint32_t holder_bits(std::size_t p) const;
  // The game phase's countdown word (the throw-in waits while it runs).
  [[nodiscard]] std::int32_t phase_countdown() const;
  // The match difficulty 0..2, whether its goal is points, the optional meter-fill weight and a
  // team's catch-up cell (difference, stage).
  [[nodiscard]] std::int32_t difficulty() const;
  [[nodiscard]] bool points_goal() const;
  [[nodiscard]] std::optional<float> meter_weight() const;
  [[nodiscard]] std::optional<std::pair<std::int64_t, std::uint64_t>> catch_up(std::size_t team) const;
  // The ball carries a shot record whose shooter stands more than 16 ft from that shot's hoop.
  [[nodiscard]] bool long_shot_now() const;
  // A pass in flight with its record thrown by a player to himself, or one wound up so.
  [[nodiscard]] bool self_pass() const;
  // The kind of the lesson the world plays; none outside the lessons.
  [[nodiscard]] std::optional<std::uint8_t> lesson_kind() const;
  // The rules play special moves and the team's special-move meter is full.
  [[nodiscard]] bool meter_full(std::size_t team) const;
  // The lesson's short-restart flag (its value byte set); false outside the lessons.
  [[nodiscard]] bool lesson_flag() const;
  // The ball's centre (x, height, z) in feet and its velocity in feet per second.
  [[nodiscard]] std::array<float, 3> ball_position() const;
  [[nodiscard]] std::array<float, 3> ball_velocity() const;
  // The shooter and the special-move level of the ball's shot record; none without one.
  [[nodiscard]] std::optional<std::size_t> shooter() const;
  [[nodiscard]] std::uint8_t shot_level() const;
  // The rules: dunks only; the special-move meters count; a team's meter (full at 50000); a special
  // move's task runs.
  [[nodiscard]] bool dunks_only() const;
  [[nodiscard]] bool meters_on() const;
  // The rules' meter-pocketing flag (the game type's fourth flag).
  [[nodiscard]] bool meters() const;
  [[nodiscard]] std::uint32_t meter(std::size_t team) const;
  [[nodiscard]] bool special_task() const;
  // The match goal (0 points, 1 trick points, 2 special-move level) and its detail (for goal 2 the
  // deciding level); a team has a pocketed meter; a basket of `kind` and special-move `level` by
  // `team` would end the match now.
  [[nodiscard]] std::uint8_t goal() const;
  [[nodiscard]] std::uint8_t goal_detail() const;
  [[nodiscard]] bool level_flag(std::size_t team) const;
  [[nodiscard]] bool basket_would_win(std::size_t team, std::uint8_t kind, std::uint8_t level) const;
  // The goal's target (points or trick points); a team's scoreboard score, its trick-point total,
  // its scores at its last two meter fills (previous, current) and its full meter's hold ticks.
  [[nodiscard]] std::int64_t goal_target() const;
  [[nodiscard]] std::int64_t score(std::size_t team) const;
  [[nodiscard]] std::int64_t trick_points(std::size_t team) const;
  [[nodiscard]] std::pair<std::int64_t, std::int64_t> meter_marks(std::size_t team) const;
  [[nodiscard]] std::uint32_t meter_hold(std::size_t team) const;
  // The special-move level of the ball in play, 0 for none.
  [[nodiscard]] std::uint8_t special_ball() const;
  // The box score's star weights of up to three `players` of `team` with their `weights`; the rest 0.
  [[nodiscard]] std::array<float, 3> star_weights(std::size_t team, std::span<const std::size_t> players,
                                                  std::span<const std::int32_t> weights) const;
  // A pass is winding up.
  [[nodiscard]] bool pass_winding_up() const;
  // The shot clock's remaining seconds, none without a shot clock; whether it is full (true
  // without one).
  [[nodiscard]] std::optional<float> shot_clock() const;
  [[nodiscard]] bool shot_clock_full() const;
  // The opening toss waits for its throw.
  [[nodiscard]] bool toss_waiting() const;
  // A restart counts down (the dead ball), and the world's dead-ball hand-over flag.
  [[nodiscard]] bool dead_ball() const;
  [[nodiscard]] bool dead_ball_flag() const;
  // The fill 0..1 of a team's first turbo pool (pool 3 for team 0, pool 0 for team 1).
  [[nodiscard]] float turbo_pool(std::size_t team) const;
  // The world's tick (the view's `tick` is the frame's copy, left 0 in a view built without one).
  [[nodiscard]] std::uint64_t world_tick() const;
  // The centre (x, z) of hoop `hoop` (0, else 1), whichever team attacks it.
  [[nodiscard]] Point hoop_at(std::size_t hoop) const;
  // The height of the highest hand or head of p's pose; none without poses.
  [[nodiscard]] std::optional<float> top_bone(std::size_t p) const;
  // The clip p shows this tick (World::channel); none without poses.
  [[nodiscard]] std::optional<body::channel::Channel> channel(std::size_t p) const;
  // The catch record names p and its hold has not run out.
  [[nodiscard]] bool catch_holds(std::size_t p) const;
  // The combo chain: the side it names and its plays' kinds and ticks.
  [[nodiscard]] const body::combo::Chain& combo() const;
  // The rules' shot-clock flag, and the shot clock's seconds as the world counts them (whether or
  // not it runs).
  [[nodiscard]] bool shot_clock_on() const;
  [[nodiscard]] float shot_clock_seconds() const;
  // A pass-out is set up and not yet thrown, and the defender it is aimed at (none for the board).
  [[nodiscard]] bool pass_out_waiting() const;
  [[nodiscard]] std::optional<std::size_t> pass_out_target() const;
  // A pass-out off the board has been thrown and its thrower has no hand in it any more.
  [[nodiscard]] bool board_pass_out_thrown() const;

  // --- Distances and headings ---
  [[nodiscard]] float between(std::size_t a, std::size_t b) const {
    const Point pa = position(a);
    const Point pb = position(b);
    const float dx = pa[0] - pb[0];
    const float dz = pa[1] - pb[1];
    return std::sqrt(dx * dx + dz * dz);
  }
  [[nodiscard]] float hoop_dist(std::size_t p) const;
  [[nodiscard]] std::int32_t hoop_angle(std::size_t p) const;
  [[nodiscard]] std::int32_t angle_to_hoop(std::size_t p) const;
  [[nodiscard]] std::int32_t angle_between(std::size_t a, std::size_t b) const;
  [[nodiscard]] std::int32_t facing_heading(std::size_t p) const;
  [[nodiscard]] std::size_t team(std::size_t p) const { return player(p).team == 0 ? 0 : 1; }
  [[nodiscard]] std::size_t slot(std::size_t p) const;
  [[nodiscard]] float across(std::size_t p) const;
  [[nodiscard]] float up_court(std::size_t p) const;
  [[nodiscard]] Point heading_for(std::size_t p) const;
  [[nodiscard]] std::int32_t zone(std::size_t p) const;
  [[nodiscard]] std::int32_t zone_at(std::size_t p, Point at) const;
  [[nodiscard]] std::int32_t zone_ahead(std::size_t p) const;
  [[nodiscard]] std::int32_t sector(std::size_t p) const;
  [[nodiscard]] std::int32_t sector_at(std::size_t p, Point at) const;
  [[nodiscard]] std::int32_t sector_ahead(std::size_t p) const;

  // --- Lists of players ---
  [[nodiscard]] Players squad(std::size_t team) const;
  [[nodiscard]] Players by_distance(std::size_t p) const;
  [[nodiscard]] Players by_ball(std::size_t team) const;
  [[nodiscard]] Players by_rim() const;
  [[nodiscard]] std::optional<std::size_t> nearest_to_rim() const;
  [[nodiscard]] std::optional<std::size_t> nth_of_team_to_rim(std::size_t team, std::size_t n) const;
  [[nodiscard]] std::optional<std::size_t> nth_opponent(std::size_t p, std::size_t n, bool standing) const;
  [[nodiscard]] std::optional<std::size_t> nth_teammate(std::size_t p, std::size_t n) const;
  [[nodiscard]] std::optional<std::size_t> other_of(std::size_t p, bool second) const;
  [[nodiscard]] std::optional<std::size_t> third_of(std::size_t a, std::size_t b) const;
  [[nodiscard]] std::optional<std::size_t> third_man(std::size_t p) const;
  [[nodiscard]] std::optional<std::size_t> with_role(std::size_t team, std::uint8_t role,
                                                     std::span<const std::uint8_t> roles) const;

  // --- Players' numbers and states ---
  [[nodiscard]] std::int32_t open_frames(std::size_t p) const;
  [[nodiscard]] std::int32_t rating(std::size_t p, std::uint32_t kind) const;
  [[nodiscard]] std::int32_t strength_class(std::size_t p) const;
  // p's stick of the previous tick as a magnitude 0..64 (64 x its length / 127, to the nearest whole
  // number); none for a player without a previous input.
  [[nodiscard]] std::optional<std::int32_t> last_stick(std::size_t p) const;
  [[nodiscard]] bool down(std::size_t p) const;
  [[nodiscard]] bool dunking(std::size_t p) const;
  [[nodiscard]] bool laying_up(std::size_t p) const;
  [[nodiscard]] bool leaping(std::size_t p) const;
  [[nodiscard]] bool catching(std::size_t p) const;
  [[nodiscard]] bool passing_now(std::size_t p, const Brain& brain) const;
  [[nodiscard]] bool posting_up(std::size_t p) const;
  [[nodiscard]] bool post_defending(std::size_t p) const;
  [[nodiscard]] bool closing_on_ball(std::size_t p) const;
  [[nodiscard]] std::size_t rebounders(std::span<const std::size_t> players) const;

  // --- The game memory ---
  // Deals the rebound spots at most once per tick (twelve draws).
  void deal_rebound_spots();

 private:
  // The world's panic for a player index past its players.
  [[noreturn]] void player_past(std::size_t p) const;
};

// Refreshes the game memory from the world once a tick, before the tactics; `seats` are the
// frame's computer-seat flags (a player past them counts as a person's).
void track(Game& game, const World& world, std::span<const std::uint8_t> seats);
// Whether p has an open lane to the attacked hoop, read on a neutral view of the world (computer
// seats, idle Brains, an empty memory, a generator of its own): draws nothing, changes nothing.
[[nodiscard]] bool lane_open(const World& world, std::size_t p);

// Runs one tick of player p's Brain: its front act is entered, asked whether it is done and updated.
void run_player(Ctx& ctx, Brain& brain, std::size_t p);
// The done test of a queued act; `age` is the node's age before this tick's update. Some acts' tests
// act as well (they press, draw and queue further nodes at the back of `brain`).
[[nodiscard]] bool done(Act& act, Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age);

namespace skill {
// How well the computer plays: four values a..d from the weakest to the strongest side of the scale,
// blended by the difficulty (when a person plays the other team) and the team's catch-up value.
[[nodiscard]] float value(const Ctx& ctx, std::size_t team, float a, float b, float c, float d);
// The blend itself: level 0..2, catch-up value 0..6 and the optional meter-fill weight.
[[nodiscard]] float blend(std::int32_t level, std::int32_t catch_up, std::optional<float> weight, float a,
                          float b, float c, float d);
// The catch-up value 0..6 of a score difference and stage (6: far behind).
[[nodiscard]] std::int32_t catch_up_value(bool points_goal, std::int64_t difference, std::uint64_t stage);
// The level 0..2 the computer plays team `team` at: the difficulty when a person plays the other
// team, else 1.
[[nodiscard]] std::int32_t level(const Ctx& ctx, std::size_t team);
// Team `team`'s catch-up value 0..6; 0 while it has no catch-up cell.
[[nodiscard]] std::int32_t catch_up(const Ctx& ctx, std::size_t team);
}  // namespace skill

namespace offence {
// p is in a move that ties him up: shooting, dunking, laying up, leaping with the ball or
// pump-faking; or a pass to oneself flies or is wound up (whoever p is).
[[nodiscard]] bool busy(const Ctx& ctx, std::size_t p);
// Whether p's straight drive to the attacked hoop is free, ignoring the opponents of `ignore` (one
// attacker per defender slot) that guard p.
[[nodiscard]] bool path_open_ignoring(const Ctx& ctx, std::size_t p,
                                      std::optional<std::array<std::int32_t, 3>> ignore);
}  // namespace offence

}  // namespace kovo_sim::ai
