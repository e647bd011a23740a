// The Kovo School's referee: it watches a lesson match one tick at a time, decides when the lesson
// is passed or failed, and asks the match driver to show or hide the lesson's prompt, raise an
// instruction page, reset the shot clock or empty a meter.
//
// Call order, once per simulation tick while a lesson runs: take `Before` from the match, step the
// match, set `Run::pages_seen` from the story, call `Run::advance`, carry out `Run::posts`. An
// outcome of 2 means the lesson runs on; 1 passed, 0 failed end it. A decision is given back 53
// calls after the tick that made it (89 in lesson 24), and not while a staged sequence runs; a
// later decision before then replaces it and starts the wait again.
//
// The referee sees the match only through `Match` (the lesson view `Court` and the few match
// values below), so its rules are checked against small fakes. It never fails: with no
// person-controlled player it answers 2 and changes nothing; events it does not use are ignored.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/num.hpp"
#include "kovo_sim/career/school.hpp"
#include "kovo_sim/events/event.hpp"

namespace kovo_sim::career::school {

inline constexpr std::size_t kLessonCount = 26;

// The ball's flight record as the referee compares it: the flight kind (-1, 0, 2 or 3) and the two
// player indexes stored with it.
struct Flight {
  std::int64_t kind = -1;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend bool operator==(const Flight&, const Flight&) = default;
};

// What a player's action is, as far as the lessons ask.
struct Action {
  std::uint8_t code = 0;  // the action's variant code: 10, 12 and 13 are tested
  std::uint8_t sub1 = 0;  // action 10's two sub-codes
  std::uint8_t sub2 = 0;
  bool jump_shot = false;      // in the jump-shot action
  bool dunk = false;           // in the dunk action
  bool fade = false;           // the jump shot's fade flag
  std::uint8_t jump_move = 0;  // the jump shot's move, an index into the 36 jump-shot moves
  friend bool operator==(const Action&, const Action&) = default;
};

// Of the 36 jump-shot moves, "jumpshot_1_fadeaway" and "jumpshot_2_fadeaway" are fadeaways.
[[nodiscard]] constexpr bool fadeaway_move(std::uint8_t move) { return move == 15 || move == 16; }

template <class M>
concept Match = Court<M> && requires(const M& m, std::size_t i) {
  { m.player_count() } -> std::same_as<std::size_t>;
  { m.person(i) } -> std::same_as<bool>;  // a person controls player i
  { m.team(i) } -> std::same_as<std::size_t>;
  { m.tick() } -> std::same_as<std::uint64_t>;
  { m.inbound_pending() } -> std::same_as<bool>;
  { m.staged() } -> std::same_as<bool>;  // a staged special-move sequence is running
  { m.phase_state() } -> std::same_as<std::uint8_t>;
  { m.side() } -> std::same_as<std::int32_t>;                  // the side in possession, -1 none
  { m.holder() } -> std::same_as<std::optional<std::size_t>>;  // while the ball is held
  { m.flight() } -> std::same_as<Flight>;
  { m.native_ball_state() } -> std::same_as<std::uint8_t>;
  { m.shot_clock() } -> std::same_as<std::optional<float>>;  // seconds; none without a shot clock
  { m.meter(i) } -> std::same_as<float>;                     // team i's points plus fraction
  { m.turbo(i) } -> std::same_as<float>;                     // turbo pool i of six
  { m.action(i) } -> std::same_as<Action>;
  { m.on_court(i) } -> std::same_as<bool>;
  { m.at(i) } -> std::same_as<std::array<float, 2>>;   // court x and z, feet
  { m.hoop() } -> std::same_as<std::array<float, 2>>;  // the attacked hoop's x and z
  { m.advanced_move(i) } -> std::same_as<bool>;
  { m.can_dunk(i) } -> std::same_as<bool>;                 // a dunk is there from where he stands
  { m.events() } -> std::same_as<std::span<const Event>>;  // this tick's
};

// What the referee remembers of the match from before its step.
struct Before {
  Flight flight;
  bool no_inbound = false;
  bool staged = false;
  bool phase6 = false;

  Before() = default;
  template <Match M>
  explicit Before(const M& m)
      : flight(m.flight()),
        no_inbound(!m.inbound_pending()),
        staged(m.staged()),
        phase6(m.phase_state() == 6) {}
};

// A request to the match driver.
struct Post {
  enum class Tag : std::uint8_t {
    ShowPrompt = 0,
    HidePrompt = 1,
    ShowPage = 2,
    ResetShotClock = 3,
    EmptyMeter = 4
  };
  Tag tag = Tag::ShowPrompt;
  std::uint8_t page = 0;    // ShowPage: the page 26..32
  std::uint64_t value = 0;  // ShowPrompt: the lesson whose texts to show; EmptyMeter: the team
  friend bool operator==(const Post&, const Post&) = default;
};

// --- Readiness ------------------------------------------------------------------------------------

namespace detail {

inline constexpr std::uint16_t kBusy = 0xA098;

template <Match M>
std::optional<std::size_t> person_of(const M& m) {
  for (std::size_t i = 0; i < m.player_count(); ++i) {
    if (m.person(i)) return i;
  }
  return std::nullopt;
}

template <Match M>
bool busy(const M& m, std::size_t i) {
  return (m.bits(i) & kBusy) != 0;
}

// Up to three players, kept in place: the referee allocates nothing once a lesson runs.
struct Three {
  std::array<std::size_t, 3> players{};
  std::size_t count = 0;
  [[nodiscard]] const std::size_t* begin() const { return players.data(); }
  [[nodiscard]] const std::size_t* end() const { return players.data() + count; }
};

// The first three players of `team` in player order (`of_team`), or of the other team.
template <Match M>
Three first_three(const M& m, std::size_t team, bool of_team) {
  Three out;
  for (std::size_t i = 0; i < m.player_count() && out.count < 3; ++i) {
    if ((m.team(i) == team) == of_team) out.players[out.count++] = i;
  }
  return out;
}

// An opponent of the holder within `reach`; `nearer` also asks him to stand nearer the attacked
// hoop and be on his feet, neither in action 12 nor 13.
template <Match M>
bool opponent_within(const M& m, std::size_t h, float reach, bool nearer) {
  for (const std::size_t o : first_three(m, m.team(h), false)) {
    if (!(m.between(o, h) < reach)) continue;
    if (!nearer) return true;
    const std::uint8_t code = m.action(o).code;
    if (m.hoop_dist(o) < m.hoop_dist(h) && code != 12 && code != 13 && !m.down(o)) return true;
  }
  return false;
}

// The first turbo pool of the person's team (team 1 without a person) holds more than 0.3.
template <Match M>
bool turbo(const M& m, std::optional<std::size_t> p) {
  const std::size_t team = p ? m.team(*p) : 1;
  return m.turbo(team == 0 ? 3 : 0) > 0.3f;
}

}  // namespace detail

// Tests of the holder; all false when he is not on court.
template <Match M>
[[nodiscard]] bool free_handler(const M& m, std::size_t h) {
  return m.on_court(h) && !detail::busy(m, h);
}
template <Match M>
[[nodiscard]] bool far(const M& m, std::size_t h) {
  return m.on_court(h) && (std::fabs(m.at(h)[1]) >= 22.5f || m.hoop_dist(h) >= 23.75f);
}
template <Match M>
[[nodiscard]] bool long_range(const M& m, std::size_t h) {
  if (!m.on_court(h) || detail::busy(m, h)) return false;
  const bool inside = std::fabs(m.at(h)[1]) < 22.5f && m.hoop_dist(h) < 23.75f;
  return !inside && m.hoop_dist(h) < 33.75f;
}
template <Match M>
[[nodiscard]] bool near_holder(const M& m, std::size_t h, std::size_t p) {
  if (!m.on_court(h) || (m.bits(p) & doing::kRebounding) != 0 || !(m.between(h, p) < 10.0f)) return false;
  const auto hoop = m.hoop();
  const auto hat = m.at(h);
  const auto pat = m.at(p);
  return headings_near(hoop_heading(hat[0], hat[1], hoop[0], hoop[1]),
                       hoop_heading(pat[0], pat[1], hoop[0], hoop[1]));
}

// Whether the situation invites the lesson's move now; `ticks` counts from when play went live.
template <Match M>
[[nodiscard]] bool ready(std::size_t lesson, const M& m, std::uint64_t ticks) {
  const auto p = detail::person_of(m);
  if (lesson == 7) return m.phase_state() != 6;
  if (lesson == 16) return m.native_ball_state() == 1;
  if (lesson >= kLessonCount) return false;
  const auto held = m.holder();
  if (!held) return false;
  const std::size_t h = *held;
  const bool shown_long = ticks >= 30;
  const bool full_meter = m.meter(1) == 50000.0f;
  switch (lesson) {
    case 0:
    case 17:
    case 22:
      return (m.bits(h) & doing::kTricking) == 0 && shown_long;
    case 1:
      return free_handler(m, h) && !far(m, h);
    case 2:
      return long_range(m, h);
    case 3:
    case 4:
      return free_handler(m, h) && m.hoop_dist(h) < 13.0f;
    case 5:
      for (std::size_t i = 0; i < m.player_count(); ++i) {
        if (i != h && m.team(i) == m.team(h) && (m.bits(i) & doing::kLeaping) != 0) return true;
      }
      return false;
    case 6:
      return (m.bits(h) & doing::kTricking) == 0 && shown_long && detail::turbo(m, p);
    case 8:
      return p && free_handler(m, h) && (m.bits(h) & doing::kTricking) == 0 && near_holder(m, h, *p);
    case 9:
    case 11:
      return p && (m.bits(h) & 0x2088) != 0 && (m.bits(*p) & 0x1140) == 0 && !m.down(*p) &&
             m.between(h, *p) < 10.0f && m.hoop_dist(h) > m.hoop_dist(*p) - 3.0f;
    case 10:
      return p && free_handler(m, h) && near_holder(m, h, *p);
    case 12:
      return m.can_dunk(h) && detail::opponent_within(m, h, 8.0f, true);
    case 13:
      return m.hoop_dist(h) < 33.75f;
    case 14:
    case 25:
      return full_meter && m.hoop_dist(h) < 33.75f;
    case 15: {
      if (!long_range(m, h)) return false;
      const std::size_t team = p ? m.team(*p) : 1;
      for (const std::size_t i : detail::first_three(m, team, true)) {
        const std::uint8_t kind = m.front_kind(i);
        if (i != h && (kind == 1 || kind == 2)) return false;
      }
      return true;
    }
    case 18:
      return free_handler(m, h) && detail::opponent_within(m, h, 6.0f, true) && detail::turbo(m, p);
    case 19:
      return free_handler(m, h) && detail::opponent_within(m, h, 6.0f, false) && detail::turbo(m, p);
    case 20:
      return shown_long && detail::turbo(m, p);
    case 21: {
      const float x = std::fabs(m.at(h)[0]);
      return free_handler(m, h) && x > 23.0f && x < 29.0f && m.hoop_dist(h) < 13.0f &&
             std::fabs(m.at(h)[1]) < 8.0f;
    }
    case 23:
      return full_meter && (m.pad() & kPocket) == 0;
    case 24:
      return full_meter && m.pad() < kCancel;
    default:
      return false;
  }
}

// --- The running lesson ---------------------------------------------------------------------------

namespace detail {
struct Sides;
}

// The tracking state of the running lesson.
struct Active {
  std::uint32_t tracking = 0;  // 1 once play was live with `person` recorded
  std::uint64_t person = 0;    // the person-controlled player when play went live
  bool pass_open = false;
  std::uint64_t pass_target = 0;
  struct Jump {
    std::uint32_t mark = 0;
    std::uint64_t tick = 0;
    friend bool operator==(const Jump&, const Jump&) = default;
  };
  std::array<Jump, 3> jumps{};  // lesson 16: per team rank, the person last seen leaping off the ball
  bool live = false;
  std::uint64_t live_tick = 0;  // the tick before play went live
  std::vector<bool> fadeaway;   // per player: his current jump shot is a fadeaway
  std::uint32_t countdown = 0;
  std::uint8_t outcome = 2;  // 2 undecided, 1 passed, 0 failed
  std::uint64_t kind = 0;    // the lesson
  std::uint32_t prompt_timer = 0;
  std::uint32_t page_timer = 2;
  bool flight_done = false;
  bool flight_was_3 = false;
  bool armed = false;
  bool pass_in_phase6 = false;
  bool self_pass = false;
  bool relay_seen = false;
  bool staged_pass = false;
  bool self_catch = false;
  bool kick_pass = false;
  bool dunk_pressed = false;
  bool prompt_hidden = true;
  bool follow_up = false;
  bool page_shown = false;
  bool clock_page = false;
  bool prompt_changed = false;
  friend bool operator==(const Active&, const Active&) = default;

  // The lesson decided, passed or failed, once play is armed; the decision is given back after its
  // wait (89 calls in lesson 24, 53 in the others).
  void decide(std::size_t lesson, bool passed) {
    if (!armed) return;
    outcome = passed ? 1 : 0;
    countdown = lesson == 24 ? 90 : 54;
  }

  // The steps of a call (Run::advance), in its order:
  // An inbound arms the lesson and tracks the person from the tick before it.
  template <class Events>
  void arm_on_inbound(const Events& events, const detail::Sides& sides);
  // A pass flight of kind 2 or 3 that ended between the ticks, and whether it was of kind 3.
  template <Match M>
  void note_flight(const Before& before, const M& m);
  // What one event of the tick tells the lesson: the decisions of its rules, and the notes later
  // rules read (a dunk press, the pass in play and its receiver, a relay, a self catch).
  template <Match M>
  void judge(std::size_t lesson, const Event& e, const Before& before, const M& m,
             const detail::Sides& sides);
  // A basket by the person's team: whether it passes or fails the lessons that score one.
  template <Match M>
  void judge_basket(std::size_t lesson, const event::Score& s, const Before& before, const M& m);
  // Each player's jump shot noted as a fadeaway or not; a dunk clears the note.
  template <Match M>
  void track_fadeaways(const M& m);
  // Lesson 16: the person's leap off the ball at his team rank, cleared while someone holds it.
  template <Match M>
  void note_jumps(const M& m, const detail::Sides& sides);

  // The instruction page due now: before play is live and while this run raised none, the
  // lesson's opening page; once live, page 28 (the shot clock) for lessons 1, 2, 3, 13 and 21 when
  // the clock shows 9 (24 without a shot clock), once.
  template <Match M>
  std::optional<std::uint8_t> page(const M& m, std::uint8_t seen) {
    if (!live) return page_shown ? std::nullopt : page_due(kind, seen);
    if ((seen & (1u << (kClockPage - kFirstPage))) != 0) return std::nullopt;
    if (kind != 1 && kind != 2 && kind != 3 && kind != 13 && kind != 21) return std::nullopt;
    if (m.native_ball_state() == 5) return std::nullopt;
    const float clock = m.shot_clock().value_or(24.0f);
    if (kovo_base::rem_euclid(kovo_base::sat_cast<std::int32_t>(clock), 60) != 9) return std::nullopt;
    clock_page = true;
    return kClockPage;
  }
};

// One per lessons match, owned by the match driver.
struct Run {
  static constexpr std::size_t kMostPosts = 4;
  std::optional<Active> active;
  std::vector<Post> posts;      // this call's requests
  std::uint8_t pages_seen = 0;  // bit k: page 26 + k seen; set by the driver before each call

  template <Match M>
  std::uint8_t advance(std::size_t lesson, const Before& before, const M& m);

 private:
  // The steps of a call besides the running lesson's own, in its order:
  // The running lesson, started afresh for a new lesson (armed at once without an inbound to wait
  // for), its fadeaway notes as long as the players.
  template <Match M>
  Active& open(std::size_t lesson, const Before& before, const M& m, const detail::Sides& sides);
  // While undecided: a possession lost to the other side fails the lesson (not lesson 25); the
  // prompt hidden or shown as the situation invites the move (at most every 45 ticks), its
  // follow-up line, and the instruction page due.
  template <Match M>
  void prompt_and_pages(std::size_t lesson, const M& m, const detail::Sides& sides,
                        std::uint32_t old_prompt_timer);
  // Once decided: the outcome after its wait and once no staged sequence runs, with the meter of
  // the lesson's side emptied when it is nearly full; 2 while it waits.
  template <Match M>
  std::uint8_t give_outcome(const M& m, const detail::Sides& sides);
};

namespace detail {

// The number of players before `player` on his team, at most 2.
template <Match M>
std::size_t rank_of(const M& m, std::size_t player) {
  std::size_t rank = 0;
  for (std::size_t i = 0; i < player && i < m.player_count(); ++i) {
    if (m.team(i) == m.team(player)) ++rank;
  }
  return std::min<std::size_t>(rank, 2);
}

struct Basket {
  bool jumper = false, dunk = false, layup = false, alley_oop = false, brevanto = false;
  bool long_range = false;  // jumpers and special-move baskets
  bool advanced = false;    // dunks and alley-oops
  std::uint8_t level = 0;   // special-move baskets
};

// Kinds 0 and 1 (and 6) are special-move baskets, 1 the long one, whose flag says a dunk; 2
// jumper, 3 dunk, 4 lay-up, 5 alley-oop, each with its flag (long, advanced, advanced).
inline Basket basket_of(const rules::kovo::Basket& b) {
  Basket out;
  const bool flag = (b.flags & 1u) != 0;
  switch (b.kind) {
    case 2:
      out.jumper = true;
      out.long_range = flag;
      break;
    case 3:
      out.dunk = true;
      out.advanced = flag;
      break;
    case 4:
      out.layup = true;
      break;
    case 5:
      out.alley_oop = true;
      out.advanced = flag;
      break;
    default:
      out.brevanto = true;
      out.long_range = b.kind == 1;
      out.level = b.level;
      break;
  }
  return out;
}

}  // namespace detail

// --- The steps of a call -----------------------------------------------------------------------

namespace detail {
// Whose lesson this call judges: the person `p`, his team `f`, the side `g` the lesson plays for
// (the other one in the defence lessons 7 to 11 and 16), the tick and the side holding the ball
// (`side`, -1 none), and whether it is his.
struct Sides {
  std::size_t p = 0;
  std::size_t f = 0;
  std::size_t g = 0;
  std::uint64_t tick = 0;
  std::int32_t side = -1;
  bool side_f = false;
};
template <Match M>
Sides sides_of(std::size_t lesson, const M& m, std::size_t p) {
  Sides s;
  s.p = p;
  s.f = m.team(p);
  const bool other_side =
      lesson == 7 || lesson == 8 || lesson == 9 || lesson == 10 || lesson == 11 || lesson == 16;
  s.g = other_side ? 1 - s.f : s.f;
  s.tick = m.tick();
  s.side = m.side();
  s.side_f = s.side == static_cast<std::int32_t>(s.f);
  return s;
}
}  // namespace detail

template <class Events>
void Active::arm_on_inbound(const Events& events, const detail::Sides& sides) {
  for (const Event& e : events) {
    if (!e.get_if<event::Inbound>()) continue;
    armed = true;
    tracking = 1;
    live = true;
    person = sides.p;
    live_tick = sides.tick - 1;
  }
}

template <Match M>
void Active::note_flight(const Before& before, const M& m) {
  const Flight flight = m.flight();
  if ((before.flight.kind == 2 || before.flight.kind == 3) && flight.kind == 0 &&
      flight.first == before.flight.first && flight.second == before.flight.second) {
    flight_done = true;
    flight_was_3 = before.flight.kind == 3;
  }
}

template <Match M>
void Active::judge(std::size_t lesson, const Event& e, const Before& before, const M& m,
                   const detail::Sides& sides) {
  if (e.get_if<event::Dunk>()) {
    dunk_pressed = true;
  } else if (const auto* s = e.get_if<event::Score>(); s && s->team == sides.f) {
    judge_basket(lesson, *s, before, m);
  } else if (e.get_if<event::RimOut>()) {
    if (lesson == 8 || lesson == 9 || lesson == 10 || lesson == 11 || lesson == 14 || lesson == 25)
      decide(lesson, false);
  } else if (const auto* bl = e.get_if<event::Block>();
             bl && bl->player < m.player_count() && m.person(bl->player)) {
    const Action act = m.action(bl->player);
    if (lesson == 9 || (lesson == 11 && act.code == 10 && act.sub1 != 2 && act.sub2 == 2))
      decide(lesson, true);
  } else if (const auto* pa = e.get_if<event::Pass>()) {
    pass_open = true;
    pass_target = pa->to;
    pass_in_phase6 = before.phase6;
    self_pass = pa->from == pa->to;
    self_catch = false;
    if (pa->style == ball::passing::PassStyle::Kick) kick_pass = true;
    dunk_pressed = false;
  } else if (const auto* c = e.get_if<event::Catch>()) {
    if (c->player == pass_target && pass_open && !before.phase6 && !pass_in_phase6 && sides.side_f) {
      const bool person_catch = c->player < m.player_count() && m.person(c->player);
      if ((lesson == 0 && !self_pass) || (lesson == 17 && kick_pass) ||
          (lesson == 18 && flight_done && !flight_was_3) || (lesson == 19 && flight_done && flight_was_3)) {
        decide(lesson, true);
      } else if (lesson == 22) {
        if (!person_catch) {
          relay_seen = true;
        } else if (relay_seen) {
          decide(lesson, true);
        }
      }
      if (self_pass) self_catch = true;
    }
  } else if (e.get_if<event::Steal>()) {
    if (lesson == 8) decide(lesson, true);
    if (lesson == 25) decide(lesson, false);
  } else if (e.get_if<event::ShotClockViolation>()) {
    decide(lesson, false);
  } else if (const auto* t = e.get_if<event::Trick>(); t && sides.side_f) {
    if (lesson == 6 ||
        (lesson == 20 && (t->script == 5 || t->script == 20 || t->script == 21 || t->script == 24)))
      decide(lesson, true);
  } else if (const auto* co = e.get_if<event::Counter>()) {
    if (lesson == 8 || (lesson == 10 && co->player < m.player_count() && m.person(co->player)))
      decide(lesson, true);
    if (lesson == 25) decide(lesson, false);
  } else if (e.get_if<event::MeterDropped>()) {
    if (lesson == 14 || lesson == 23 || lesson == 24 || lesson == 25) decide(lesson, false);
  } else if (e.get_if<event::Pocket>()) {
    decide(lesson, lesson == 23);
  } else if (e.get_if<event::Cancel>()) {
    decide(lesson, lesson == 24);
  } else if (e.get_if<event::PumpFakeBite>()) {
    if (lesson == 12 && sides.side_f) decide(lesson, true);
  } else if (e.get_if<event::Pick>()) {
    if (lesson == 15 && sides.side_f) decide(lesson, true);
  }
  // Lesson 16: the pass or loose ball taken in the air, or just after leaving the floor.
  if (lesson == 16) {
    std::optional<std::size_t> taker;
    if (const auto* pu = e.get_if<event::Pickup>()) taker = pu->player;
    if (const auto* c = e.get_if<event::Catch>()) taker = c->player;
    if (taker && *taker < m.player_count() && m.team(*taker) == sides.f) {
      const Active::Jump& j = jumps[detail::rank_of(m, *taker)];
      const std::uint64_t since = sides.tick >= j.tick ? sides.tick - j.tick : 0;
      if (m.action(*taker).code == 13 || (j.mark != 0 && since < 7)) decide(lesson, true);
    }
  }
}

template <Match M>
void Active::judge_basket(std::size_t lesson, const event::Score& s, const Before& before, const M& m) {
  const detail::Basket b = detail::basket_of(s.basket);
  switch (lesson) {
    case 1:
      if ((b.jumper && !b.long_range) || (b.brevanto && !b.long_range && !before.staged && !m.staged()))
        decide(lesson, true);
      break;
    case 2:
      if ((b.jumper || b.brevanto) && b.long_range) decide(lesson, true);
      break;
    case 3:
      if (b.dunk || b.alley_oop) decide(lesson, true);
      break;
    case 4:
      if ((b.layup && dunk_pressed) || b.brevanto) decide(lesson, true);
      break;
    case 5:
      if (b.alley_oop && !self_pass) decide(lesson, true);
      break;
    case 13:
      if (s.player < fadeaway.size() && fadeaway[s.player]) decide(lesson, true);
      break;
    case 14:
      if (b.brevanto) decide(lesson, true);
      break;
    case 21:
      if (self_catch && m.advanced_move(s.player)) decide(lesson, true);
      break;
    case 25:
      if (b.brevanto && b.level == 2) {
        if (m.staged()) {
          staged_pass = true;
        } else {
          decide(lesson, true);
        }
      } else if (!b.brevanto) {
        decide(lesson, false);
      }
      break;
    default:
      break;
  }
}

template <Match M>
void Active::track_fadeaways(const M& m) {
  for (std::size_t i = 0; i < m.player_count(); ++i) {
    const Action act = m.action(i);
    if (act.jump_shot) {
      fadeaway[i] = act.fade || fadeaway_move(act.jump_move);
    } else if (act.dunk) {
      fadeaway[i] = false;
    }
  }
}

template <Match M>
void Active::note_jumps(const M& m, const detail::Sides& sides) {
  if (const auto h = m.holder()) {
    jumps[detail::rank_of(m, *h)].mark = 0;
  } else if (m.action(sides.p).code == 13) {
    jumps[detail::rank_of(m, sides.p)] = Active::Jump{1, sides.tick};
  }
}

template <Match M>
std::uint8_t Run::advance(std::size_t lesson, const Before& before, const M& m) {
  posts.clear();
  const auto found = detail::person_of(m);
  if (!found) return 2;
  const detail::Sides sides = detail::sides_of(lesson, m, *found);
  Active& a = open(lesson, before, m, sides);
  const auto events = m.events();
  a.arm_on_inbound(events, sides);
  a.note_flight(before, m);
  if (!m.staged() && before.staged && a.staged_pass && a.armed) a.decide(lesson, true);
  for (const Event& e : events) a.judge(lesson, e, before, m, sides);
  a.track_fadeaways(m);
  if (!a.clock_page && sides.g == 1 && (pages_seen & (1u << (kClockPage - kFirstPage))) != 0) {
    posts.push_back(Post{Post::Tag::ResetShotClock, 0, 0});
  }
  const std::uint32_t old_prompt_timer = a.prompt_timer;
  if (a.prompt_timer > 0) --a.prompt_timer;
  if (a.page_timer > 0) --a.page_timer;
  const bool was_changed = a.prompt_changed;
  a.prompt_changed = false;
  if (lesson == 16) a.note_jumps(m, sides);
  // Lesson 7: the ball changed hands to the other side's person with the prompt unchanged.
  if (lesson == 7 && a.outcome == 2 && a.tracking != 0 && sides.side == static_cast<std::int32_t>(sides.g) &&
      !was_changed && a.armed && sides.p != a.person) {
    a.outcome = 1;
    a.countdown = 53;
    return 2;
  }
  if (a.outcome == 2) {
    prompt_and_pages(lesson, m, sides, old_prompt_timer);
    return 2;
  }
  return give_outcome(m, sides);
}

template <Match M>
Active& Run::open(std::size_t lesson, const Before& before, const M& m, const detail::Sides& sides) {
  if (!active || active->kind != lesson) {
    Active fresh;
    fresh.armed = before.no_inbound || !m.inbound_pending();
    fresh.tracking = fresh.armed ? 1 : 0;
    fresh.live = fresh.armed;
    fresh.person = sides.p;
    fresh.live_tick = sides.tick - 1;
    fresh.fadeaway.assign(m.player_count(), false);
    fresh.kind = lesson;
    active = std::move(fresh);
    posts.reserve(kMostPosts);  // one call posts at most a shot-clock reset and one more request
  }
  Active& a = *active;
  if (a.fadeaway.size() < m.player_count()) a.fadeaway.resize(m.player_count(), false);
  return a;
}

template <Match M>
void Run::prompt_and_pages(std::size_t lesson, const M& m, const detail::Sides& sides,
                           std::uint32_t old_prompt_timer) {
  Active& a = *active;
  const std::size_t g = sides.g;
  const std::int32_t side = sides.side;
  const std::uint64_t tick = sides.tick;
  if (side != -1 && side != static_cast<std::int32_t>(g)) {
    if (lesson != 25) a.decide(lesson, false);
    return;
  }
  const std::uint64_t ticks = a.live ? tick - a.live_tick : tick + 1;
  if (old_prompt_timer < 2) {
    const bool now_ready = ready(lesson, m, ticks);
    if (!a.prompt_hidden && !now_ready) {
      a.prompt_hidden = !a.follow_up;
      posts.push_back(Post{Post::Tag::HidePrompt, 0, 0});
      a.prompt_timer = 45;
      a.prompt_changed = true;
      return;
    }
    if (a.prompt_hidden && a.live && now_ready) {
      a.prompt_hidden = false;
      posts.push_back(Post{Post::Tag::ShowPrompt, 0, lesson});
      a.prompt_timer = 45;
      a.follow_up = lesson == 4 || lesson == 22;
      a.prompt_changed = true;
      return;
    }
  }
  if (a.follow_up) {
    if (lesson == 22 && a.relay_seen) {
      posts.push_back(Post{Post::Tag::ShowPrompt, 0, 0});
      a.follow_up = false;
    } else if (lesson == 4 && a.dunk_pressed) {
      posts.push_back(Post{Post::Tag::ShowPrompt, 0, 1});
      a.follow_up = false;
    }
  }
  if (!a.follow_up && a.page_timer == 0) {
    if (const auto page = a.page(m, pages_seen)) {
      a.page_shown = true;
      pages_seen = static_cast<std::uint8_t>(pages_seen | (1u << ((*page + 6) % 8)));
      posts.push_back(Post{Post::Tag::ShowPage, *page, 0});
    }
  }
}

template <Match M>
std::uint8_t Run::give_outcome(const M& m, const detail::Sides& sides) {
  Active& a = *active;
  if (a.countdown > 0) --a.countdown;
  if (a.countdown > 0) return 2;
  if (m.staged()) {
    a.countdown = 1;  // the result waits for the sequence to end
    return 2;
  }
  if (m.meter(sides.g) > 45000.0f) posts.push_back(Post{Post::Tag::EmptyMeter, 0, sides.g});
  return a.outcome;
}

}  // namespace kovo_sim::career::school
