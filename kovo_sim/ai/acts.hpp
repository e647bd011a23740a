// The records of the AI's behaviour acts, each with its members in stored order (the AI state's word
// codec writes and reads them in this order, kovo_sim/ai/words.hpp) and the values its creators
// start it with. A floor point is two floats, x then z. The behaviour of each act lives with its
// module; the records are plain values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>

#include "kovo_sim/ai/words.hpp"

namespace kovo_sim::ai {

struct Ctx;
struct Brain;

using Point = std::array<float, 2>;

// --- Acts of the run itself ------------------------------------------------------------------------

// Taps the pad bit that pockets a full special-move meter, once.
struct PocketTap {
  bool fired = false;
  static constexpr auto words() { return std::tuple{&PocketTap::fired}; }
  bool operator==(const PocketTap&) const = default;
};
// Taps the pad bit that the playbook's cancel check asks for, once.
struct CancelTap {
  bool fired = false;
  static constexpr auto words() { return std::tuple{&CancelTap::fired}; }
  bool operator==(const CancelTap&) const = default;
};
// Waits while the game phase is the opening toss.
struct PhaseWait {
  static constexpr auto words() { return std::tuple{}; }
  bool operator==(const PhaseWait&) const = default;
};
// Sprints straight up court.
struct Outlet {
  static constexpr auto words() { return std::tuple{}; }
  bool operator==(const Outlet&) const = default;
};
// Stands still while the ball is brought up the back court.
struct TransitionWait {
  static constexpr auto words() { return std::tuple{}; }
  bool operator==(const TransitionWait&) const = default;
};

namespace offball {
// Stands still for `duration` ticks.
struct Pause {
  std::int32_t duration = 0;
  static constexpr auto words() { return std::tuple{&Pause::duration}; }
  bool operator==(const Pause&) const = default;
};
// Walks or runs to `target`.
struct Goto {
  Point target{};
  bool stop = false;       // stop the pad when the act ends
  std::int32_t speed = 0;  // speed class 0..3
  bool ease = false;       // one class slower within 3 ft of the target
  std::int32_t limit = 0;  // the act ends when its age reaches this
  static constexpr auto words() {
    return std::tuple{&Goto::target, &Goto::stop, &Goto::speed, &Goto::ease, &Goto::limit};
  }
  // Steers toward the target in avoidance mode 1, a class slower within 3 ft when easing.
  void update(Ctx& ctx, Brain& brain, std::size_t p) const;
  [[nodiscard]] float distance_to(const Ctx& ctx, std::size_t p) const;
  bool operator==(const Goto&) const = default;
};
// Stands on the perimeter facing the hoop.
struct PerimPause {
  std::int32_t duration = 0;
  bool face = false;
  static constexpr auto words() { return std::tuple{&PerimPause::duration, &PerimPause::face}; }
  // Turns to face his own hoop once, then stands; the pause runs out twice as fast while a person
  // plays on his side and his lane to the hoop is open.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const PerimPause&) const = default;
};
}  // namespace offball

namespace moves {
// The ball carrier dribbles to `target`, sprinting, with a juke now and then.
struct CarrierMove {
  Point target{};
  bool arrived = false;
  std::int32_t delay = 0;
  static constexpr auto words() {
    return std::tuple{&CarrierMove::target, &CarrierMove::arrived, &CarrierMove::delay};
  }
  // A run to a spot in court zone `zone` (beyond the arc when `long_range`), the first juke check
  // 0 to 29 ticks away: one draw, then those of the spot.
  [[nodiscard]] static CarrierMove make(Ctx& ctx, std::size_t p, std::uint32_t zone, bool long_range);
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const CarrierMove&) const = default;
};
// Trails a leaping team-mate to the rim and takes off when the leader starts to come down.
struct Follower {
  std::int32_t leader = -1;
  bool fired = false;
  bool approach = true;
  static constexpr auto words() {
    return std::tuple{&Follower::leader, &Follower::fired, &Follower::approach};
  }
  // Runs to the rim; there stands, and queues his own leap once the leader falls.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // Over when the leader is gone, no longer in a leap play or falling from high up, or the leap is
  // queued.
  bool done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) const;
  bool operator==(const Follower&) const = default;
};
// Jumps for an alley-oop or a dunk and, in the air with the ball, passes to a leaping team-mate.
struct Leaper {
  bool no_pass = false;
  bool finished = false;
  bool leapt = false;
  bool approach = true;
  bool toggle = true;
  static constexpr auto words() {
    return std::tuple{&Leaper::no_pass, &Leaper::finished, &Leaper::leapt, &Leaper::approach,
                      &Leaper::toggle};
  }
  // Passes on in the air, runs to the rim, and presses the jump on every other tick while it can
  // dunk from there; gives up on its second update when it never got up.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const Leaper&) const = default;
};
}  // namespace moves

namespace fastbreak {
// The update of `Outlet`: sprints straight along the court toward the end of his own hoop, with no
// turbo press.
void outlet(Ctx& ctx, Brain& brain, std::size_t p);

struct FastBreak {
  bool done = false;
  Point target{};
  bool lane_mode = true;
  std::int32_t retarget = 0;
  std::int32_t walk = 0;
  std::int32_t jog = 0;
  std::int32_t sprint_hold = 0;
  std::int32_t juke = 0;
  static constexpr auto words() {
    return std::tuple{&FastBreak::done, &FastBreak::target, &FastBreak::lane_mode,   &FastBreak::retarget,
                      &FastBreak::walk, &FastBreak::jog,    &FastBreak::sprint_hold, &FastBreak::juke};
  }
  // Runs the lane to the front court, then peels off to a spot; paced against the ball carrier.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const FastBreak&) const = default;
};
struct OpenLooseBall {
  bool done = false;
  Point spot{};
  bool waiting = false;
  std::int32_t wait = 0;
  static constexpr auto words() {
    return std::tuple{&OpenLooseBall::done, &OpenLooseBall::spot, &OpenLooseBall::waiting,
                      &OpenLooseBall::wait};
  }
  // Runs to the spot, waits there 24 to 35 ticks and looks for another; goes for the ball when it
  // comes within 15 ft.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // A spot near the hoop on the weak side that no team-mate is heading for (draws those of the
  // spot); where p stands when it lies within 5 ft.
  void respot(Ctx& ctx, std::size_t p);
  bool operator==(const OpenLooseBall&) const = default;
};
}  // namespace fastbreak

namespace loose {
struct LooseBall {
  std::int32_t mode = 0;
  bool may_dive = false;
  std::int32_t wait = 0;
  bool committed = false;
  bool jump_latch = false;
  std::int32_t stall = 0;
  static constexpr auto words() {
    return std::tuple{&LooseBall::mode,      &LooseBall::may_dive,   &LooseBall::wait,
                      &LooseBall::committed, &LooseBall::jump_latch, &LooseBall::stall};
  }
  // Chases the ball: runs (or dives) at a low ball, settles under a high one and jumps for it, and
  // counts the ticks a ball lies unplayed.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // Whether p may jump for a high ball: an opponent is within 15 ft, and no team-mate within 10 ft
  // is up or in a rebound jump.
  [[nodiscard]] static bool jump_clear(const Ctx& ctx, std::size_t p);
  // Whether p, chasing at speed class `speed`, dives for the ball: a low loose ball 6 to 14 ft away
  // on the court that an opponent contests and no team-mate is nearer to.
  [[nodiscard]] static bool dives(bool may_dive, const Ctx& ctx, std::size_t p, std::int32_t speed);
  bool operator==(const LooseBall&) const = default;
};
struct PrepareRebound {
  Point spot{};
  std::int32_t speed = 0;
  bool done = false;
  bool settled = false;
  std::int32_t wait = 0;
  std::int32_t jump_timer = 0;
  static constexpr auto words() {
    return std::tuple{&PrepareRebound::spot,    &PrepareRebound::speed, &PrepareRebound::done,
                      &PrepareRebound::settled, &PrepareRebound::wait,  &PrepareRebound::jump_timer};
  }
  // A rebound position at `spot`, approached at `speed`: two draws, the start wait (6..23 ticks)
  // then the jump timer (0..17).
  [[nodiscard]] static PrepareRebound make(Ctx& ctx, Point spot, std::int32_t speed);
  // Walks to the spot and stands; the team's man nearest the rim jumps at a falling ball off the
  // rim (one draw for his next jump).
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const PrepareRebound&) const = default;
};
struct DriftUpCourt {
  bool done = false;
  std::int32_t delay = 0;
  std::int32_t hold = 0;
  static constexpr auto words() {
    return std::tuple{&DriftUpCourt::done, &DriftUpCourt::delay, &DriftUpCourt::hold};
  }
  // A drift that stands for 12..23 ticks first: one draw.
  [[nodiscard]] static DriftUpCourt make(Ctx& ctx);
  // Stands, then drifts toward the far hoop, faster while he is ahead or an opponent is.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const DriftUpCourt&) const = default;
};
struct Rebound {
  bool done = false;
  std::int32_t mode = 0;
  Point spot{};
  bool jump_latch = false;
  std::int32_t wait = 0;
  static constexpr auto words() {
    return std::tuple{&Rebound::done, &Rebound::mode, &Rebound::spot, &Rebound::jump_latch, &Rebound::wait};
  }
  // Player p's go at the ball in the air: where it will come down to the top of his jump and when
  // he goes for it. None, without a draw, when the ball will already be below his reach; otherwise
  // one draw for the reaction time.
  [[nodiscard]] static std::optional<Rebound> make(Ctx& ctx, std::size_t p);
  // Walks to the spot until his moment, then jumps at the ball, or hands over to a loose-ball chase
  // when he is too far, crowded or behind the board.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const Rebound&) const = default;
};
struct GoalTend {
  bool done = false;
  Point spot{};
  bool settled = false;
  std::int32_t wait = 0;
  static constexpr auto words() {
    return std::tuple{&GoalTend::done, &GoalTend::spot, &GoalTend::settled, &GoalTend::wait};
  }
  // Picks the spot 2 to 6.9 ft out from the attacked hoop toward the ball (one draw) and, for a
  // moving ball, the ticks until it arrives (a second draw).
  void enter(Ctx& ctx, Brain& brain, std::size_t p);
  // Counts the wait down and walks to the spot; once there, stands. When the ball is due within 21
  // ticks and he is within 5 ft, the act ends, pressing for the ball while it is still 11 or more
  // ticks off.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const GoalTend&) const = default;
};
struct BoxOut {
  std::int32_t target = -1;
  std::int32_t ticks = 12;
  std::int32_t speed = 2;
  std::int32_t far_ticks = 0;
  bool engaged = false;
  bool face_hoop = true;
  static constexpr auto words() {
    return std::tuple{&BoxOut::target,    &BoxOut::ticks,   &BoxOut::speed,
                      &BoxOut::far_ticks, &BoxOut::engaged, &BoxOut::face_hoop};
  }
  // Chooses an opponent camped near the hoop every 12 ticks, runs at him and, once there, turns to
  // the hoop and holds.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const BoxOut&) const = default;
};
// One side's loose-ball scramble: per slot 0 none, 1 and 2 chasing at that class, 3 the main chaser.
struct Scramble {
  std::array<std::int32_t, 3> slots{};
  std::int32_t ticks = 0;
  static constexpr auto words() { return std::tuple{&Scramble::slots, &Scramble::ticks}; }
  // A new scramble for `team`: its players' queues are emptied (outside their own runs).
  void start(Ctx& ctx, std::span<Brain> brains, std::size_t team);
  // One tick: the free player nearest the ball chases it, and for the first six ticks the others
  // are sent after it too. True once the team's further placement is due (from the seventh tick).
  bool update(Ctx& ctx, std::span<Brain> brains, std::size_t team);
  bool operator==(const Scramble&) const = default;
};
}  // namespace loose

namespace spots {
// The point on the way from the hoop centre `hoop` toward `at`, at most 7 ft from the hoop: where
// a pass should lead a receiver cutting to the rim.
[[nodiscard]] Point near_rim(Point at, Point hoop);
// Whether an opponent of p stands less than `radius` from him and nearer the attacked hoop than
// p's own distance plus `slack`.
[[nodiscard]] bool defended(const Ctx& ctx, std::size_t p, float radius, float slack);

// The perimeter player's decision, taken once by the zones of himself, the ball carrier and the
// third man: a cut, a pause on the perimeter or nothing. Two or three draws.
struct PerimPlayer {
  bool called = false;
  bool finished = false;
  static constexpr auto words() { return std::tuple{&PerimPlayer::called, &PerimPlayer::finished}; }
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const PerimPlayer&) const = default;
};
// The post player's decision: hold the paint, cross the lane, step out or cut.
struct PostPlayer {
  bool finished = false;
  static constexpr auto words() { return std::tuple{&PostPlayer::finished}; }
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // The choice next to the carrier or in his zone; whether an act was queued.
  static bool near(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const PostPlayer&) const = default;
};
// The shape of a cut, one word 0..3.
enum class Cut : std::uint32_t { Straight = 0, Basket = 1, Curl = 2, Arc = 3 };
template <class Out>
void put(Cut v, Out& out) {
  out.push_back(static_cast<std::uint32_t>(v));
}
// A word above 3: "bad AI cut {}".
void take(words::Reader& r, Cut& v);
struct CutMove {
  Cut cut = Cut::Straight;
  std::uint32_t sector = 0;
  bool long_ = false;
  bool repeat = false;
  Point spot{};
  bool finished = false;
  bool inside = false;
  std::int32_t turn = 0;
  float radius = 0.0f;
  Point mid{};
  std::int32_t start_heading = 0;
  std::int32_t run_heading = 0;
  static constexpr auto words() {
    return std::tuple{&CutMove::cut,    &CutMove::sector,   &CutMove::long_,         &CutMove::repeat,
                      &CutMove::spot,   &CutMove::finished, &CutMove::inside,        &CutMove::turn,
                      &CutMove::radius, &CutMove::mid,      &CutMove::start_heading, &CutMove::run_heading};
  }
  // A cut of p to a spot in `sector` (the draws of the spot's choice).
  [[nodiscard]] static CutMove make(Ctx& ctx, std::size_t p, Cut cut, std::uint32_t sector, bool long_range,
                                    bool repeat);
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // Over at the spot (queuing a pause on the perimeter, one draw), when a defender closes on the
  // ball after 42 ticks (queuing a pause and, with `repeat`, the cut again) or once p has the ball.
  bool done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age);
  // Where a receiver at `at` wants the pass, his team attacking the hoop centred at `hoop`.
  [[nodiscard]] Point pass_target(Point at, Point hoop) const;
  bool operator==(const CutMove&) const = default;
};
struct PostCut {
  std::uint32_t zone = 0;
  bool near = false;
  bool repeat = false;
  Point spot{};
  std::int32_t speed_class = 0;
  bool finished = false;
  static constexpr auto words() {
    return std::tuple{&PostCut::zone, &PostCut::near,        &PostCut::repeat,
                      &PostCut::spot, &PostCut::speed_class, &PostCut::finished};
  }
  // A cut of p to a spot in the paint (the draws of the spot's choice).
  [[nodiscard]] static PostCut make(Ctx& ctx, std::size_t p, std::uint32_t zone, bool near, bool repeat);
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  [[nodiscard]] Point pass_target(Point at, Point hoop) const;
  bool operator==(const PostCut&) const = default;
};
struct PostPause {
  std::int32_t duration = 0;
  bool finished = false;
  bool watch = false;
  std::int32_t still = 0;
  Point mark{};
  std::int32_t press_timer = 0;
  static constexpr auto words() {
    return std::tuple{&PostPause::duration, &PostPause::finished, &PostPause::watch,
                      &PostPause::still,    &PostPause::mark,     &PostPause::press_timer};
  }
  // A hold of the post spot just reached: 222 to 353 ticks from one draw, watching for a pick call.
  [[nodiscard]] static PostPause make(Ctx& ctx);
  // Over when its time is out, the third man heads into the paint (unless p is a post player), or
  // the carrier is gone, near or in p's zone.
  [[nodiscard]] bool done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) const;
  // Faces the ball and leans on his man while a defender stands between him and the rim; flashes
  // across the lane when the carrier stands still on the far wing, calls for an off-ball screen from
  // the third man running at him, or asks the holder for a pick and roll.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const PostPause&) const = default;
};
}  // namespace spots

namespace offence {
// The ball carrier holds around an anchor and reads the defence. `margin` above 26.5 would cross the
// anchor's bounds; the state check refuses it.
struct CarrierPause {
  float advance = 0.0f;
  bool eager = false;
  float margin = 9.0f;
  Point anchor{};
  Point step{};
  bool moving = false;
  std::int32_t back_ticks = 0;
  bool waiting = false;
  std::int32_t look_timer = 0;
  bool backing = false;
  static constexpr auto words() {
    return std::tuple{&CarrierPause::advance,    &CarrierPause::eager,   &CarrierPause::margin,
                      &CarrierPause::anchor,     &CarrierPause::step,    &CarrierPause::moving,
                      &CarrierPause::back_ticks, &CarrierPause::waiting, &CarrierPause::look_timer,
                      &CarrierPause::backing};
  }
  // Sets the anchor `advance` feet from the carrier toward his own hoop (the hoop itself when that
  // is nearer), kept `margin` feet inside the court's edges.
  void enter(Ctx& ctx, Brain& brain, std::size_t p);
  // One tick: near the hoop a new side step every tick; else waiting out an early shot, walking to
  // the side step, a back-in spell, or reading the defence (juke, side step, back in, face the
  // hoop, now and then an early jump shot).
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // A side step `margin` feet from the anchor, away from the nearest opponent; one draw.
  void choose_step(Ctx& ctx, std::size_t p);
  // Whether the carrier backs in toward the hoop this tick (he has room: the nearest opponent
  // more than 11 ft away, until he comes to 9 ft); steers him when he does.
  bool back_in(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const CarrierPause&) const = default;
};
struct Shoot {
  bool done = false;
  bool waiting = false;
  bool fired = false;
  bool pull_up = false;
  bool baseline = false;
  bool may_pass = false;
  bool step_in = false;
  bool first_look = false;
  static constexpr auto words() {
    return std::tuple{&Shoot::done,     &Shoot::waiting,  &Shoot::fired,   &Shoot::pull_up,
                      &Shoot::baseline, &Shoot::may_pass, &Shoot::step_in, &Shoot::first_look};
  }
  // A shot for holder p: he pulls up at once unless he is the player nearest the rim (or one draw
  // in four says so), may bail out to a pass by a percent draw on the skill scale, and steps in
  // when he is just inside the arc and a good long shooter. One or two draws; none for the pull-up
  // in the shooting lessons.
  [[nodiscard]] static Shoot make(Ctx& ctx, std::size_t p);
  // One tick of the shot: along the baseline first, then the pull-up, the step back to the arc, a
  // late look at a close defender, a rare early shot, a bail-out pass, and the shot itself (a dunk
  // the rules turn into a pass becomes a drive).
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const Shoot&) const = default;
};
struct Pass {
  std::int32_t target = -1;
  bool face_first = false;
  bool tapped = false;
  std::int32_t delay = 0;
  static constexpr auto words() {
    return std::tuple{&Pass::target, &Pass::face_first, &Pass::tapped, &Pass::delay};
  }
  // A pass to `target` (none: -1) after a delay of 6 to 8 held ticks, from one draw.
  [[nodiscard]] static Pass make(Ctx& ctx, std::optional<std::size_t> target);
  // Turns toward a far receiver first, waits out the delay in live play, then taps the aimed pass
  // on every other tick.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const Pass&) const = default;
};
struct Drive {
  bool done = false;
  bool finishing = false;
  float range = 0.0f;
  std::uint32_t countdown = 0;
  std::int32_t avoid = 0;
  bool may_pass = false;
  bool big_dunk = false;
  Point aim{};
  bool patient = false;
  std::int32_t defender = -1;
  bool post_up = false;
  bool pump = false;
  static constexpr auto words() {
    return std::tuple{&Drive::done,    &Drive::finishing, &Drive::range,    &Drive::countdown,
                      &Drive::avoid,   &Drive::may_pass,  &Drive::big_dunk, &Drive::aim,
                      &Drive::patient, &Drive::defender,  &Drive::post_up,  &Drive::pump};
  }
  // A drive at p's own hoop, aimed just in front of the rim; one draw, which decides `may_pass`.
  [[nodiscard]] static Drive make(Ctx& ctx, std::size_t p);
  // The same drive in patient mode: it first waits for its defender and attacks him.
  [[nodiscard]] static Drive make_patient(Ctx& ctx, std::size_t p);
  // The decision range (one draw), or the hand-over to a post-up in the paint without a full
  // meter (no draw); then the big-dunk roll (one draw, and one more for a middling dunker).
  void enter(Ctx& ctx, Brain& brain, std::size_t p);
  // One tick: the post-up hand-over, the patient wait, the approach with its lane checks every
  // seventh tick, and the finish (a dunk or lay-up press, a pass out or a pumped shoot press).
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const Drive&) const = default;
};
struct Iso {
  bool shot = false;
  std::int32_t engage = 0;
  std::int32_t hold = 0;
  bool juke = false;
  std::int32_t retreat = 0;
  float margin = 0.0f;
  std::int32_t probe = 0;
  std::int32_t rest = 0;
  bool outbound = false;
  std::int32_t defender = -1;
  Point spot{};
  static constexpr auto words() {
    return std::tuple{&Iso::shot,  &Iso::engage, &Iso::hold,     &Iso::juke,     &Iso::retreat, &Iso::margin,
                      &Iso::probe, &Iso::rest,   &Iso::outbound, &Iso::defender, &Iso::spot};
  }
  // A defender to engage is at hand: the nearest standing opponent, in the half p attacks, within
  // 15 ft.
  [[nodiscard]] static bool near(const Ctx& ctx, std::size_t p);
  // A 60-tick retreat beyond the arc by a drawn margin, toward a new spot in p's sector.
  void relocate(Ctx& ctx, std::size_t p);
  // One tick: rest, engage, retreat, probe, or weigh the shot from outside.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const Iso&) const = default;
};
struct KeepAway {
  Point spot{};
  bool juke = false;
  std::uint32_t cycle = 0;
  std::int32_t wait = 1;  // 1: stand until an opponent comes within 10 ft
  static constexpr auto words() {
    return std::tuple{&KeepAway::spot, &KeepAway::juke, &KeepAway::cycle, &KeepAway::wait};
  }
  // One tick: run to the spot (juking a close defender on every other chance), stand there for a
  // wait from the skill scale, then until an opponent comes within 10 ft and a new spot is drawn.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const KeepAway&) const = default;
};
struct PostUp {
  bool done = false;
  std::int32_t moves = 0;
  float reach = 0.0f;
  float reserve = 0.0f;
  std::int32_t wait = 0;
  bool faked = false;
  std::int32_t heading = 0;
  bool inside = false;
  std::int32_t avoid = 0;
  std::int32_t refresh = 0;
  bool may_pass = false;
  bool pump = false;
  static constexpr auto words() {
    return std::tuple{&PostUp::done,  &PostUp::moves,   &PostUp::reach,    &PostUp::reserve,
                      &PostUp::wait,  &PostUp::faked,   &PostUp::heading,  &PostUp::inside,
                      &PostUp::avoid, &PostUp::refresh, &PostUp::may_pass, &PostUp::pump};
  }
  // A post-up with its reach (6 to 10.9 ft) and reserve (10 to 11.9) from three draws, the third
  // unused.
  [[nodiscard]] static PostUp make(Ctx& ctx);
  // The wait in the paint (12 to 35 ticks from a draw unless he holds the ball with an open lane or
  // a good look) and whether he is inside already.
  void enter(Ctx& ctx, Brain& brain, std::size_t p);
  // The avoidance for moving in: 0, 1 or 2 (one draw, and a juke press when one is called for).
  [[nodiscard]] static std::int32_t avoid_mode(Ctx& ctx, Brain& brain, std::size_t p);
  // The post move's heading: at the rim, or turned round a close defender (draws).
  void choose_move(Ctx& ctx, std::size_t p);
  // One tick: move into the paint, wait (a pump fake at its end now and then), move in to `reach`,
  // then pass out or make a post move and decide each tick between a pass, a pump, a shot or a
  // hand-over to a drive.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const PostUp&) const = default;
};
struct Feeder {
  std::int32_t receiver = -1;
  std::int32_t kind = 0;
  bool near = false;
  std::int32_t sector = 0;
  Point spot{};
  bool to_spot = false;
  std::int32_t ready_ticks = 0;
  bool done = false;
  CarrierPause pause{};
  bool pause_entered = false;
  static constexpr auto words() {
    return std::tuple{&Feeder::receiver, &Feeder::kind,         &Feeder::near,        &Feeder::sector,
                      &Feeder::spot,     &Feeder::to_spot,      &Feeder::ready_ticks, &Feeder::done,
                      &Feeder::pause,    &Feeder::pause_entered};
  }
  // A feeder p for receiver n: the spot beside the receiver's (a sector of the kind's) from
  // `spot_in`, with its draws.
  [[nodiscard]] static Feeder make(Ctx& ctx, std::size_t p, std::size_t n, std::int32_t kind, bool near);
  // One tick: count the receiver's ready ticks and pass when he has stood ready long enough; walk
  // to the spot, then hold the ball with the pause.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const Feeder&) const = default;
};
struct TrickPass {
  std::int32_t target = -1;
  std::int32_t delay = 0;
  bool reaching = false;
  bool fired = false;
  static constexpr auto words() {
    return std::tuple{&TrickPass::target, &TrickPass::delay, &TrickPass::reaching, &TrickPass::fired};
  }
  // A trick pass to `target`, past a reaching defender when `reaching`, after a delay of 6 to 8
  // held ticks from one draw.
  [[nodiscard]] static TrickPass make(Ctx& ctx, std::size_t target, bool reaching);
  // After the delay, one press of pass and special move together: out of the move with no
  // receiver, past a reaching defender, or off the board behind the hoop (the aim point is drawn).
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // A trick pass out of a move, with no receiver set, after a delay of 6 to 8 held ticks from one
  // draw.
  [[nodiscard]] static TrickPass new_out(Ctx& ctx);
  bool operator==(const TrickPass&) const = default;
};
struct LessonHold {
  bool toggle = false;
  static constexpr auto words() { return std::tuple{&LessonHold::toggle}; }
  // The juke press with its chord on every other tick.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const LessonHold&) const = default;
};
struct LessonJuke {
  std::int32_t until = 0;
  static constexpr auto words() { return std::tuple{&LessonJuke::until}; }
  // Turns toward the nearest opponent in front of him (else his own hoop) and jukes.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const LessonJuke&) const = default;
};
}  // namespace offence

namespace defence {
// My man's x, one sample a tick while he holds the ball.
using Ring = std::array<float, 40>;
struct Defense {
  std::int32_t man = -1;
  std::int32_t second = -1;
  std::int32_t repick = 0;
  std::int32_t pace = 0;
  std::int32_t pace_wait = 0;
  std::int32_t reaction = 0;
  std::int32_t steal_wait = 12;
  std::int32_t counter_wait = 7;
  std::int32_t busy_ticks = 0;
  std::int32_t air_ticks = 0;
  bool judge_ready = true;
  bool block_move = false;
  bool late_block = false;
  std::int32_t block_wait = 0;
  std::int32_t judged = -1;
  std::int32_t still_ticks = 0;
  std::int32_t ring_count = 0;
  Ring ring{};
  std::int32_t reroll_wait = 0;
  bool bite_fakes = false;
  bool sharp = false;
  bool wary = false;
  std::int32_t press_wait = 0;
  bool press = false;
  std::int32_t intercept_wait = 0;

  // A new act for player p, its reaction delay from his team's skill (no draw).
  [[nodiscard]] static Defense make(const Ctx& ctx, std::size_t p);
  // One tick of man-to-man defence for p: rolls, press, man pick, counter, block, intercept, steal
  // and positioning (kovo_sim/ai/defence_act.cpp).
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // My man is stalling with the ball: he has stood long enough, or hardly moved in his back court.
  [[nodiscard]] bool standing(const Ctx& ctx, std::size_t p) const;
  // Whether p can still reach attacker a for a block (two draws once past its first tests).
  [[nodiscard]] static bool can_reach(Ctx& ctx, std::size_t p, std::size_t a);
  // The counter steal against a juke; true when it pressed (the update stops).
  bool counter(Ctx& ctx, Brain& brain, std::size_t p);
  // The look at the passing lane (it restarts the look's countdown); true when p jumps into it
  // (one roll once the flight's tests pass).
  bool intercept(Ctx& ctx, std::size_t p);
  // The floor point p should stand on to guard `man`; may cut the pending reaction delay.
  [[nodiscard]] Point spot(const Ctx& ctx, std::size_t p, std::size_t man);
  // The positioning step: target, speed class with hysteresis and reaction, then turn or steer.
  void move(Ctx& ctx, Brain& brain, std::size_t p);

  // The steps of the update before the positioning, in its order:
  // The traits, sharp reading and wariness of screens, rolled every 181 ticks.
  void roll_traits(Ctx& ctx, std::size_t team);
  // The full-court press: rolled while the ball is up the court (or a meter is full), its wait
  // 84 to 119 ticks by one draw.
  void roll_press(Ctx& ctx, std::size_t team, bool full);
  // How long the opposing holder `h` has been busy, and in the air (`rival`: he is an opponent).
  void count_busy(const Ctx& ctx, bool rival, std::size_t h);
  // The man from the coach's tables, read again when due; false (p stops) when there is none.
  bool pick_man(Ctx& ctx, Brain& brain, std::size_t p, std::optional<std::size_t> held);
  // My man's track while he holds the ball: his x on the ring and how long he has stood still.
  void track_man(const Ctx& ctx, std::size_t guarded);
  // Blocks of a busy attacker (the pump-fake bite, the judged block, the late block) and, against
  // no busy opponent, the passing lane; true when p pressed (the update stops). Not in the lessons
  // that leave them out.
  bool block_or_lane(Ctx& ctx, Brain& brain, std::size_t p, std::optional<std::size_t> held);
  // The plain steal at the opposing holder `h` within reach, one roll every 12 ticks; true when p
  // pressed. Not in the lessons.
  bool plain_steal(Ctx& ctx, Brain& brain, std::size_t p, bool rival, std::size_t h, bool full);

  static constexpr auto words() {
    return std::tuple{
        &Defense::man,           &Defense::second,     &Defense::repick,      &Defense::pace,
        &Defense::pace_wait,     &Defense::reaction,   &Defense::steal_wait,  &Defense::counter_wait,
        &Defense::busy_ticks,    &Defense::air_ticks,  &Defense::judge_ready, &Defense::block_move,
        &Defense::late_block,    &Defense::block_wait, &Defense::judged,      &Defense::still_ticks,
        &Defense::ring_count,    &Defense::ring,       &Defense::reroll_wait, &Defense::bite_fakes,
        &Defense::sharp,         &Defense::wary,       &Defense::press_wait,  &Defense::press,
        &Defense::intercept_wait};
  }
  bool operator==(const Defense&) const = default;
};
}  // namespace defence

namespace inbound {
struct ThrowInbound {
  std::int32_t receiver = -1;
  Point spot{};
  Point face{};
  bool arrived = false;
  std::int32_t wait = 0;
  bool faced = false;
  std::int32_t speed = 3;
  bool toggle = false;
  bool started = false;
  static constexpr auto words() {
    return std::tuple{&ThrowInbound::receiver, &ThrowInbound::spot,   &ThrowInbound::face,
                      &ThrowInbound::arrived,  &ThrowInbound::wait,   &ThrowInbound::faced,
                      &ThrowInbound::speed,    &ThrowInbound::toggle, &ThrowInbound::started};
  }
  // Walks to the spot, turns to the face point, and once everyone is ready and the phase countdown
  // is out waits `wait` ticks, then presses the throw-in pass to the receiver every other tick.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const ThrowInbound&) const = default;
};
struct InboundPos {
  float radius = 0.0f;
  Point spot{};
  Point face{};
  std::int32_t thrower = -1;
  bool arrived = false;
  std::int32_t speed = 3;
  bool faced = false;
  static constexpr auto words() {
    return std::tuple{&InboundPos::radius,  &InboundPos::spot,  &InboundPos::face, &InboundPos::thrower,
                      &InboundPos::arrived, &InboundPos::speed, &InboundPos::faced};
  }
  // Walks to the spot and turns to the face point; ready within the radius (when above 2 ft) or
  // once turned.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // Done once he has arrived, does not hold the ball and the restart may go.
  bool done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age);
  bool operator==(const InboundPos&) const = default;
};
}  // namespace inbound

namespace picks {
struct SetPick {
  std::int32_t user = -1;
  std::int32_t defender = -1;
  std::int32_t speed_class = 3;
  bool close = false;
  Point spot{};
  std::int32_t side = 0;
  bool finished = false;
  std::int32_t roll_wait = 0;
  std::int32_t time_limit = 0;
  bool by_court_side = false;
  bool set = false;
  std::int32_t release = 0;
  std::int32_t hold = 0;
  std::int32_t shove = 0;
  static constexpr auto words() {
    return std::tuple{&SetPick::user,          &SetPick::defender,  &SetPick::speed_class,
                      &SetPick::close,         &SetPick::spot,      &SetPick::side,
                      &SetPick::finished,      &SetPick::roll_wait, &SetPick::time_limit,
                      &SetPick::by_court_side, &SetPick::set,       &SetPick::release,
                      &SetPick::hold,          &SetPick::shove};
  }
  // A screen for `user` (none: -1), who should hold the ball when it starts; `by_court_side` takes
  // the screen's side from the user's half of the court. No draw.
  [[nodiscard]] static SetPick make(std::optional<std::size_t> user, bool by_court_side);
  // Finds the user's defender and the screen's side (also the Brain's `pick_side`), or ends at once.
  void enter(Ctx& ctx, Brain& brain, std::size_t p);
  // Runs to the spot beside the defender, holds, shoves and rolls.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // The end of every update: the user's crossing, his release from the defender and `pick_flag`.
  void tail(const Ctx& ctx, Brain& brain, std::size_t p, std::size_t u, std::size_t d);
  // Never during a shove or a braced reaction; the user clear, inside or near the rim, the time
  // limit or the defender far out end it.
  [[nodiscard]] bool done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age) const;
  bool operator==(const SetPick&) const = default;
};
struct Roll {
  bool finished = false;
  std::int32_t turn = 0;
  static constexpr auto words() { return std::tuple{&Roll::finished, &Roll::turn}; }
  // The roll after a screen set on `side` of the defender: it bends from a quarter turn off the
  // line to the rim. No draw.
  [[nodiscard]] static Roll make(std::int32_t side);
  // Waits for a pass to him, drives once he has the ball, and otherwise bends in toward the rim
  // (turbo on) while `turn` runs down by 5 a tick, then runs straight at it.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const Roll&) const = default;
};
struct RunPick {
  std::int32_t screener = -1;
  bool round = false;
  std::int32_t focus = -1;
  bool finished = false;
  Point spot{};
  bool to_spot = false;
  bool wait = false;
  bool run_begun = false;
  std::int32_t side = 0;
  bool passing = false;
  std::int32_t speed_class = 0;
  std::int32_t slow = 0;
  bool to_rim = false;
  bool shooting = false;
  offence::CarrierPause pause{};
  bool pause_entered = false;
  static constexpr auto words() {
    return std::tuple{&RunPick::screener, &RunPick::round,    &RunPick::focus,       &RunPick::finished,
                      &RunPick::spot,     &RunPick::to_spot,  &RunPick::wait,        &RunPick::run_begun,
                      &RunPick::side,     &RunPick::passing,  &RunPick::speed_class, &RunPick::slow,
                      &RunPick::to_rim,   &RunPick::shooting, &RunPick::pause,       &RunPick::pause_entered};
  }
  // The holder's run off `screener`'s screen from `spot`, the play aiming at `focus` (-1 none) and
  // curling out to the arc when `round`: he walks to the spot and holds the ball (a carrier pause
  // with margin 7) until the screen stands. No draw.
  [[nodiscard]] static RunPick make(Point spot, std::int32_t screener, std::int32_t focus, bool round);
  // To the spot, the wait with the ball, the run past the screener; then the shot from the arc, the
  // pass back to the screener, or the drive.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  bool operator==(const RunPick&) const = default;
};
struct PickOffBall {
  std::int32_t user = -1;
  bool finished = false;
  std::int32_t defender = -1;
  std::int32_t speed_class = 3;
  std::int32_t hold = 0;
  std::int32_t late = 0;
  static constexpr auto words() {
    return std::tuple{&PickOffBall::user,        &PickOffBall::finished, &PickOffBall::defender,
                      &PickOffBall::speed_class, &PickOffBall::hold,     &PickOffBall::late};
  }
  // A screen on the defender of `user`, a team-mate cutting without the ball. No draw.
  [[nodiscard]] static PickOffBall make(const Ctx& ctx, std::size_t user);
  // Runs to the spot beside the defender, holds, and shoves him on the last tick.
  void update(Ctx& ctx, Brain& brain, std::size_t p);
  // Whether the screen is over: the user or the defender gone, 300 ticks, the tenth ask that finds
  // him more than 5 ft from a defender he does not hold, the defender 40 ft off, or the holder near
  // the rim. Every ask that finds it over queues the follow-up (a perimeter decision, or a post cut
  // by one draw) again.
  bool done(Ctx& ctx, Brain& brain, std::size_t p, std::uint16_t age);
  bool operator==(const PickOffBall&) const = default;
};
}  // namespace picks

}  // namespace kovo_sim::ai
