// The world's snapshot: the 61 items in their fixed order, the reader's checks, the checksum.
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
#include <algorithm>
#include <bit>
#include <limits>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "kovo_sim/body/gait_select.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"
#include "base/error.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_sim {

namespace {

using snapshot::Reader;
using snapshot::Result;
using snapshot::Writer;

tl::unexpected<Error> fail(std::string_view text) { return kovo_base::fail(Error::text(std::string(text))); }

template <class... Args>
tl::unexpected<Error> failf(fmt::format_string<Args...> pattern, Args&&... args) {
  return kovo_base::fail(Error::text(pattern, std::forward<Args>(args)...));
}

Result<bool> strict_tag(Reader& r, std::string_view message_pattern) {
  KOVO_TRY(const std::uint8_t tag, r.u8());
  if (tag > 1) return failf(fmt::runtime(message_pattern), tag);
  return tag == 1;
}

Result<std::size_t> index_in(Reader& r) {
  KOVO_TRY(const std::uint64_t v, r.uv());
  return static_cast<std::size_t>(v);
}

// A zz player index where -1 is none; any other negative value is `message`.
void opt_index_out(Writer& w, const std::optional<std::size_t>& v) {
  w.zz(v.has_value() ? static_cast<std::int64_t>(*v) : -1);
}
Result<std::optional<std::size_t>> opt_index_in(Reader& r, std::string_view message) {
  KOVO_TRY(const std::int32_t v, r.i32());
  if (v == -1) return std::optional<std::size_t>{};
  if (v < 0) return fail(message);
  return std::optional<std::size_t>{static_cast<std::size_t>(v)};
}

// --- The embedded foreign encodings ------------------------------------------------------------
// The AI state has no fields yet: its encoding is empty, and a non-empty one is refused.
std::vector<std::uint8_t> ai_encode(const ai::State&) { return {}; }
Result<ai::State> ai_decode(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) return failf("AI state has {} bytes left over", bytes.size());
  return ai::State{};
}

}  // namespace

std::vector<std::uint8_t> World::to_snapshot() const {
  Writer w;
  w.raw(snapshot::kMagic);
  w.byte(snapshot::kVersion);

  w.uv(tick);                                                               // 1
  for (const Hoop& h : hoops) {                                             // 2, 3
    w.f3(h.centre);
    w.f(h.radius);
  }
  w.uv(players.size());                                                     // 4
  for (const body::player::Player& p : players) snapshot::player(w, p);
  snapshot::ball_out(w, ball);                                              // 5
  snapshot::rules_out(w, rules);                                            // 6
  w.uv(goal_scores[0]);                                                     // 7
  w.uv(goal_scores[1]);
  w.uv(catch_up_low);
  w.uv(catch_up_high);
  for (const std::uint8_t b : update_order) w.byte(b);                      // 8
  snapshot::team(w, teams[0]);                                              // 9
  snapshot::team(w, teams[1]);
  w.uv(possession);                                                         // 10
  w.f(shot_clock);                                                          // 11
  if (restart == 0) {                                                       // 12
    w.byte(0);
  } else if (restart == 1) {
    w.byte(1);
    w.f(restart_clock);
    w.uv(restart_team);
  } else if (restart == 2) {
    w.byte(2);
    w.uv(restart_team);
  } else {
    w.byte(255);  // no reader takes it: a world in no restart state does not travel
  }
  w.zz(std::bit_cast<std::int32_t>(phase.state));                           // 13
  w.zz(phase.side);
  w.zz(std::bit_cast<std::int32_t>(phase.in_state_ticks));
  w.zz(phase.post_basket);
  w.zz(std::bit_cast<std::int32_t>(phase.post_basket_elapsed));
  w.zz(phase.game_over);
  w.uv(events.size());                                                      // 14
  for (const Event& e : events) snapshot::event(w, e);
  w.flag(player_pair.has_value());                                          // 15
  if (player_pair) {
    w.uv((*player_pair)[0]);
    w.uv((*player_pair)[1]);
  }
  w.flag(stick_latch[0]);                                                   // 16
  w.flag(stick_latch[1]);
  snapshot::rim_out(w, rims[0]);                                            // 17
  snapshot::rim_out(w, rims[1]);
  for (const ball::rim::Rig& rig : rim_rigs) {                                    // 18
    for (const auto& v : rig.offsets) w.f3(v);
    for (const auto& q : rig.rotations) {
      for (const float c : q) w.f(c);
    }
  }
  w.flag(pass_windup.has_value());                                          // 19
  if (pass_windup) {
    const PassWindup& p = *pass_windup;
    w.uv(p.passer);
    w.uv(p.receiver);
    w.byte(static_cast<std::uint8_t>(p.style));
    w.byte(p.tick);
    w.byte(p.row);
    w.f2(p.aim);
    w.byte(p.lob);
    w.f(p.value);
  }
  w.flag(catch_.has_value());                                               // 20
  if (catch_) {
    w.uv(catch_->player);
    w.uv(catch_->hold_until);
    w.byte(catch_->row);
    w.byte(catch_->mark);
    w.uv(catch_->start);
  }
  w.uv(turbo_taps.size());                                                  // 21
  for (const auto& taps : turbo_taps) {
    for (const std::uint64_t t : taps) w.uv(t + 1);  // never pressed (all ones) wraps to 0
  }
  for (const std::uint32_t word : generator.words()) w.u32_le(word);        // 22
  w.uv(last_inputs.size());                                                 // 23
  for (const input::Input& in : last_inputs) snapshot::input_out(w, in);
  w.flag(gait != nullptr);                                                  // 24
  if (gait) snapshot::profiles_out(w, gait->profiles);
  snapshot::staged_config_out(w, staged_config.get());                      // 25
  snapshot::variety_out(w, staged.variety);                                 // 26
  w.flag(staged.sequence.has_value());                                      // 27
  if (staged.sequence) w.blob(snapshot::sequence_bytes(*staged.sequence));
  snapshot::combo_out(w, combo);                                            // 28
  w.flag(assister.has_value());                                             // 29
  if (assister) {
    w.uv(assister->player);
    w.uv(assister->timer);
  }
  w.uv(pump_fake_watch.size());                                             // 30
  for (const std::uint8_t b : pump_fake_watch) w.byte(b);
  w.zz(pump_fake_tick);                                                     // 31
  w.zz(pump_fake_count);
  w.zz(shot_clock_side);
  for (const bool b : shot_clock_flags) w.flag(b);                          // 32
  if (!lesson.on) {                                                         // 33
    w.byte(0);
  } else {
    w.byte(static_cast<std::uint8_t>(lesson.value < 2 ? lesson.value + 1 : 255));
    w.byte(lesson.kind);
  }
  w.flag(story_weight.word == 1);                                           // 34
  if (story_weight.word == 1) w.f(story_weight.weight);
  w.zz(marker_pair[0]);                                                     // 35
  w.zz(marker_pair[1]);
  if (toss.state == 1) {                                                    // 36
    w.byte(1);
    w.uv(toss.countdown);
  } else {
    w.byte(toss.state <= 2 ? static_cast<std::uint8_t>(toss.state) : 255);
  }
  w.uv(std::bit_cast<std::uint32_t>(tip_off.rolls[0]));                     // 37
  w.uv(std::bit_cast<std::uint32_t>(tip_off.rolls[1]));
  w.uv(std::bit_cast<std::uint32_t>(tip_off.winner));
  w.flag(tip_off.jumped[0]);                                                // 38
  w.flag(tip_off.jumped[1]);
  w.flag(first_pass);
  w.flag(dead_ball);
  opt_index_out(w, last_scorer);                                            // 39
  w.flag(celebrated);                                                       // 40
  w.uv(libc_word);                                                          // 41
  w.byte(state_byte);                                                       // 42
  for (std::size_t k = 0; k < 6; ++k) {                                     // 43
    w.zz(contacts.index[k]);
    w.zz(contacts.count[k]);
  }
  w.blob(ai_encode(ai));                                                    // 44
  w.byte(meter_clock);                                                      // 45
  snapshot::stats_out(w, stats);                                            // 46
  w.byte(last_trick_script);                                                // 47
  w.flag(catching.has_value());                                             // 48
  if (catching) {
    const Catching& c = *catching;
    w.uv(c.player);
    w.byte(c.row);
    snapshot::run_out(w, c.run);
    snapshot::clip_out(w, c.from);
    w.flag(c.turned);
    w.f2(c.drift);
    w.zz(c.value.has_value() ? *c.value : -1);
    w.flag(c.flags[0]);
    w.flag(c.flags[1]);
    w.flag(c.lower.has_value());
    if (c.lower) {
      w.uv(c.lower->clip);
      w.f(c.lower->frame);
      w.f(c.lower->weight);
    }
  }
  w.byte(spot_run.count);                                                   // 49
  w.f2(spot_run.spot);
  opt_index_out(w, spot_run.receiver);                                      // 50
  w.flag(spot_run.steer.has_value());                                       // 51
  if (spot_run.steer) {
    w.uv(spot_run.steer->player);
    w.zz(spot_run.steer->direction);
    w.zz(spot_run.steer->magnitude);
  }
  w.flag(passout.has_value());                                              // 52
  if (passout) {
    const Passout& p = *passout;
    w.uv(p.passer);
    w.byte(p.kind);
    w.flag(p.target.has_value());
    if (p.target) w.uv(*p.target);
    w.f3(p.point);
    w.flag(p.hand.has_value());
    if (p.hand) {
      w.f3(p.hand->point);
      w.zz(p.hand->ticks);
    }
    w.flag(p.released);
    w.zz(p.countdown.has_value() ? std::int64_t{*p.countdown} : -1);
  }
  w.flag(held_anchor.has_value());                                          // 53
  if (held_anchor) {
    w.uv(held_anchor->player);
    w.f3(held_anchor->point);
  }
  for (const float pool : turbo_pools) w.f(pool);                           // 54
  const std::size_t pairs = std::min(turbo_owner.size(), person.size());    // 55
  for (std::size_t i = 0; i < pairs; ++i) {
    w.byte(turbo_owner[i]);
    w.byte(person[i]);
  }
  w.flag(side_pads[0].has_value());                                         // 56
  w.flag(side_pads[1].has_value());
  for (const auto& pad : side_pads) snapshot::input_out(w, pad.value_or(input::Input{}));  // 57
  w.flag(frozen_receiver.has_value());                                      // 58
  if (frozen_receiver) {
    w.uv(frozen_receiver->player);
    w.u16_le(frozen_receiver->move_word);
    w.u16_le(frozen_receiver->aim_word);
  }
  w.flag(control_tables.has_value());                                       // 59
  if (control_tables) {
    w.uv(control_tables->points.size());
    for (const auto& p : control_tables->points) w.f2(p);
    w.f3(control_tables->tail);
  }
  w.flag(brevanto_task.has_value());                                        // 60
  if (brevanto_task) {
    w.byte(brevanto_task->mode);
    w.byte(brevanto_task->state);
    w.zz(std::bit_cast<std::int32_t>(brevanto_task->wait));
  }
  w.flag(staged.start.has_value());                                         // 61
  if (staged.start) {
    w.blob(snapshot::sequence_bytes(*staged.start));
    w.byte(staged.wait);
  }
  return std::move(w).take();
}

std::uint64_t World::checksum() const { return snapshot::fnv1a64(to_snapshot()); }

}  // namespace kovo_sim

namespace kovo_sim {

Result<World> World::from_snapshot(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return fail(snapshot::kCutShort);
  if (bytes[0] != snapshot::kMagic[0] || bytes[1] != snapshot::kMagic[1]) return fail(snapshot::kNotSnapshot);
  if (bytes.size() == 2) return fail(snapshot::kCutShort);
  if (bytes[2] != snapshot::kVersion) {
    return failf("world snapshot version {}, expected {}", bytes[2], snapshot::kVersion);
  }
  Reader r(bytes, 3);

  KOVO_TRY(const std::uint64_t tick_read, r.uv());                      // 1
  std::array<Hoop, 2> hoops_read{};
  for (Hoop& h : hoops_read) {                                               // 2, 3
    KOVO_TRY(h.centre, r.f3());
    KOVO_TRY(h.radius, r.f());
  }
  KOVO_TRY(const std::size_t player_count, r.len(snapshot::kMaxPlayers));  // 4
  std::vector<body::player::Player> players_read;
  players_read.reserve(player_count);
  for (std::size_t i = 0; i < player_count; ++i) {
    KOVO_TRY(auto p, snapshot::player_in(r));
    players_read.push_back(std::move(p));
  }
  KOVO_TRY(auto ball_read, snapshot::ball_in(r));                        // 5
  KOVO_TRY(const auto rules_read, snapshot::rules_in(r));                // 6

  World w(hoops_read, std::move(players_read), rules_read, 0);
  w.tick = tick_read;
  w.ball = std::move(ball_read);
  KOVO_TRY(w.goal_scores[0], r.u32());                                  // 7
  KOVO_TRY(w.goal_scores[1], r.u32());
  KOVO_TRY(w.catch_up_low, r.u32());
  KOVO_TRY(w.catch_up_high, r.u32());
  for (std::uint8_t& b : w.update_order) {                                   // 8
    KOVO_TRY(b, r.u8());
  }
  KOVO_TRY(w.teams[0], snapshot::team_in(r));                           // 9
  KOVO_TRY(w.teams[1], snapshot::team_in(r));
  KOVO_TRY(w.possession, index_in(r));                                  // 10
  KOVO_TRY(w.shot_clock, r.f());                                        // 11
  KOVO_TRY(const std::uint8_t restart_tag, r.u8());                     // 12
  w.restart_clock = 0.0f;
  w.restart_team = 0;
  switch (restart_tag) {
    case 0: break;
    case 1: {
      KOVO_TRY(w.restart_clock, r.f());
      KOVO_TRY(w.restart_team, index_in(r));
      break;
    }
    case 2: {
      KOVO_TRY(w.restart_team, index_in(r));
      break;
    }
    default: return failf("bad phase {}", restart_tag);
  }
  w.restart = restart_tag;
  KOVO_TRY(const std::int32_t phase_state, r.i32());                    // 13
  KOVO_TRY(w.phase.side, r.i32());
  KOVO_TRY(const std::int32_t in_state, r.i32());
  KOVO_TRY(w.phase.post_basket, r.i32());
  KOVO_TRY(const std::int32_t elapsed, r.i32());
  KOVO_TRY(w.phase.game_over, r.i32());
  w.phase.state = std::bit_cast<std::uint32_t>(phase_state);
  w.phase.in_state_ticks = std::bit_cast<std::uint32_t>(in_state);
  w.phase.post_basket_elapsed = std::bit_cast<std::uint32_t>(elapsed);
  KOVO_TRY(const std::size_t event_count, r.len(snapshot::kMaxEvents));  // 14
  w.events.reserve(event_count);
  for (std::size_t i = 0; i < event_count; ++i) {
    KOVO_TRY(auto e, snapshot::event_in(r));
    w.events.push_back(std::move(e));
  }
  KOVO_TRY(const std::uint8_t pair_tag, r.u8());                        // 15
  if (pair_tag != 0) {
    std::array<std::size_t, 2> pair{};
    KOVO_TRY(pair[0], index_in(r));
    KOVO_TRY(pair[1], index_in(r));
    w.player_pair = pair;
  }
  KOVO_TRY(w.stick_latch[0], r.flag());                                 // 16
  KOVO_TRY(w.stick_latch[1], r.flag());
  KOVO_TRY(w.rims[0], snapshot::rim_in(r));                             // 17
  KOVO_TRY(w.rims[1], snapshot::rim_in(r));
  for (ball::rim::Rig& rig : w.rim_rigs) {                                         // 18
    for (auto& v : rig.offsets) {
      KOVO_TRY(v, r.f3());
    }
    for (auto& q : rig.rotations) {
      for (float& c : q) {
        KOVO_TRY(c, r.f());
      }
    }
  }
  KOVO_TRY(const bool has_windup, strict_tag(r, "bad pass windup flag {}"));  // 19
  if (has_windup) {
    PassWindup p;
    KOVO_TRY(p.passer, index_in(r));
    KOVO_TRY(p.receiver, index_in(r));
    KOVO_TRY(const std::uint8_t style, r.u8());
    KOVO_TRY(p.style, snapshot::pass_style_in(style));
    KOVO_TRY(p.tick, r.u8());
    KOVO_TRY(p.row, r.u8());
    KOVO_TRY(p.aim, r.f2());
    KOVO_TRY(p.lob, r.u8());
    if (p.lob > 1) return failf("bad pass lead flag {}", p.lob);
    KOVO_TRY(p.value, r.f());
    w.pass_windup = p;
  }
  KOVO_TRY(const bool has_catch, strict_tag(r, "bad catch flag {}"));    // 20
  if (has_catch) {
    CatchRecord c;
    KOVO_TRY(c.player, index_in(r));
    KOVO_TRY(c.hold_until, r.uv());
    KOVO_TRY(c.row, r.u8());
    KOVO_TRY(c.mark, r.u8());
    KOVO_TRY(c.start, r.uv());
    w.catch_ = c;
  }
  KOVO_TRY(const std::size_t tap_count, r.len(snapshot::kMaxPlayers));  // 21
  w.turbo_taps.assign(tap_count, {});
  for (auto& taps : w.turbo_taps) {
    for (std::uint64_t& t : taps) {
      KOVO_TRY(const std::uint64_t v, r.uv());
      t = v - 1;  // 0 wraps back to all ones: never pressed
    }
  }
  rng::Rng::Words words{};                                                   // 22
  for (std::uint32_t& word : words) {
    KOVO_TRY(word, r.u32_le());
  }
  w.generator = rng::Rng::from_words(words);
  KOVO_TRY(const std::size_t input_count, r.len(snapshot::kMaxPlayers));  // 23
  w.last_inputs.assign(input_count, input::Input{});
  for (input::Input& in : w.last_inputs) {
    KOVO_TRY(in, snapshot::input_in(r));
  }
  KOVO_TRY(const bool has_gait, strict_tag(r, "bad gait profiles flag {}"));  // 24
  if (has_gait) {
    auto config = std::make_shared<body::gait_select::GaitConfig>();
    KOVO_TRY(config->profiles, snapshot::profiles_in(r));
    w.gait = std::move(config);
  }
  KOVO_TRY(w.staged_config, snapshot::staged_config_in(r));             // 25
  KOVO_TRY(w.staged.variety, snapshot::variety_in(r));                  // 26
  KOVO_TRY(const bool has_staged, strict_tag(r, "bad staged sequence flag {}"));  // 27
  if (has_staged) {
    KOVO_TRY(w.staged.sequence, snapshot::sequence_in(r));
  }
  KOVO_TRY(w.combo, snapshot::combo_in(r));                             // 28
  KOVO_TRY(const bool has_assist, strict_tag(r, "bad assist flag {}"));  // 29
  if (has_assist) {
    Assister a;
    KOVO_TRY(a.player, index_in(r));
    KOVO_TRY(const std::uint64_t window, r.uv());
    if (window > 0xFFFF) return fail("assist window out of range");
    a.timer = static_cast<std::uint16_t>(window);
    w.assister = a;
  }
  KOVO_TRY(const std::size_t watch_count, r.len(snapshot::kMaxPlayers));  // 30
  w.pump_fake_watch.assign(watch_count, 0);
  for (std::uint8_t& b : w.pump_fake_watch) {
    KOVO_TRY(const bool on, r.flag());
    b = on ? 1 : 0;
  }
  KOVO_TRY(w.pump_fake_tick, r.i32());                                  // 31
  KOVO_TRY(w.pump_fake_count, r.i32());
  KOVO_TRY(w.shot_clock_side, r.i32());
  for (bool& b : w.shot_clock_flags) {                                       // 32
    KOVO_TRY(b, r.flag());
  }
  KOVO_TRY(const std::uint8_t lesson_byte, r.u8());                     // 33
  if (lesson_byte > 2) return failf("bad lesson flag {}", lesson_byte);
  w.lesson = Lesson{};
  if (lesson_byte != 0) {
    w.lesson.on = true;
    w.lesson.value = static_cast<std::uint8_t>(lesson_byte - 1);
    KOVO_TRY(w.lesson.kind, r.u8());
  }
  KOVO_TRY(const bool has_weight, strict_tag(r, "bad scenario flag {}"));  // 34
  w.story_weight = StoryWeight{};
  if (has_weight) {
    w.story_weight.word = 1;
    KOVO_TRY(w.story_weight.weight, r.f());
  }
  for (std::int16_t& m : w.marker_pair) {                                    // 35
    KOVO_TRY(const std::int64_t v, r.iv());
    m = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF));
  }
  KOVO_TRY(const std::uint8_t toss_byte, r.u8());                       // 36
  if (toss_byte > 2) return failf("bad opening toss {}", toss_byte);
  w.toss = Toss{toss_byte, 0};
  if (toss_byte == 1) {
    KOVO_TRY(const std::uint64_t wait, r.uv());
    if (wait > 0xFFFF) return fail("opening toss wait out of range");
    w.toss.countdown = static_cast<std::uint16_t>(wait);
  }
  for (std::int32_t* word : {&w.tip_off.rolls[0], &w.tip_off.rolls[1], &w.tip_off.winner}) {  // 37
    KOVO_TRY(const std::uint64_t v, r.uv());
    if (v > std::numeric_limits<std::uint32_t>::max()) return fail("tip word out of range");
    *word = std::bit_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  const std::array<std::pair<bool*, std::string_view>, 4> flags38{{        // 38
      {&w.tip_off.jumped[0], "bad tip flag {}"},
      {&w.tip_off.jumped[1], "bad tip flag {}"},
      {&w.first_pass, "bad first pass flag {}"},
      {&w.dead_ball, "bad dead ball flag {}"},
  }};
  for (const auto& [flag, message] : flags38) {
    KOVO_TRY(*flag, strict_tag(r, message));
  }
  KOVO_TRY(w.last_scorer, opt_index_in(r, "invalid scorer"));           // 39
  KOVO_TRY(w.celebrated, r.flag());                                     // 40
  KOVO_TRY(const std::uint64_t libc, r.uv());                           // 41
  if (libc > std::numeric_limits<std::uint32_t>::max()) return fail("invalid libc word");
  w.libc_word = static_cast<std::uint32_t>(libc);
  KOVO_TRY(w.state_byte, r.u8());                                       // 42
  for (std::size_t k = 0; k < 6; ++k) {                                      // 43
    KOVO_TRY(w.contacts.index[k], r.i32());
    KOVO_TRY(w.contacts.count[k], r.i32());
  }
  KOVO_TRY(const std::size_t ai_size, r.len(snapshot::kMaxAiBytes));    // 44
  KOVO_TRY(const auto ai_bytes, r.take(ai_size));
  KOVO_TRY(w.ai, ai_decode(ai_bytes));
  KOVO_TRY(w.meter_clock, r.u8());                                      // 45
  if (w.meter_clock >= 3) return failf("bad meter clock {}", w.meter_clock);
  KOVO_TRY(w.stats, snapshot::stats_in(r));                             // 46
  KOVO_TRY(w.last_trick_script, r.u8());                                // 47
  KOVO_TRY(const bool has_catching, strict_tag(r, "bad catching flag {}"));  // 48
  if (has_catching) {
    Catching c;
    KOVO_TRY(c.player, index_in(r));
    KOVO_TRY(c.row, r.u8());
    KOVO_TRY(c.run, snapshot::run_in(r));
    KOVO_TRY(c.from, snapshot::clip_in(r));
    KOVO_TRY(c.turned, r.flag());
    KOVO_TRY(c.drift, r.f2());
    KOVO_TRY(const std::int32_t value, r.i32());
    if (value != -1) c.value = value;
    KOVO_TRY(c.flags[0], r.flag());
    KOVO_TRY(c.flags[1], r.flag());
    KOVO_TRY(const bool has_lower, strict_tag(r, "bad lower clip flag {}"));
    if (has_lower) {
      Catching::LowerClip lower;
      KOVO_TRY(const std::uint64_t clip, r.uv());
      if (clip > 0xFFFF) return fail("invalid clip");
      lower.clip = static_cast<std::uint16_t>(clip);
      KOVO_TRY(lower.frame, r.f());
      KOVO_TRY(lower.weight, r.f());
      c.lower = lower;
    }
    w.catching = std::move(c);
  }
  KOVO_TRY(w.spot_run.count, r.u8());                                   // 49
  KOVO_TRY(w.spot_run.spot, r.f2());
  KOVO_TRY(w.spot_run.receiver, opt_index_in(r, "bad spot run receiver"));  // 50
  KOVO_TRY(const bool has_steer, strict_tag(r, "bad spot run steer flag {}"));  // 51
  if (has_steer) {
    ai::SpotRun::Steer s;
    KOVO_TRY(s.player, index_in(r));
    KOVO_TRY(s.direction, r.i32());
    KOVO_TRY(s.magnitude, r.i32());
    w.spot_run.steer = s;
  }
  KOVO_TRY(const bool has_passout, strict_tag(r, "bad passout flag {}"));  // 52
  if (has_passout) {
    Passout p;
    KOVO_TRY(p.passer, index_in(r));
    KOVO_TRY(p.kind, r.u8());
    if (p.kind != 1 && p.kind != 2) return failf("bad passout kind {}", p.kind);
    KOVO_TRY(const bool has_target, strict_tag(r, "bad passout defender flag {}"));
    if (has_target) {
      KOVO_TRY(p.target, index_in(r));
    }
    KOVO_TRY(p.point, r.f3());
    KOVO_TRY(const bool has_hand, strict_tag(r, "bad passout leg flag {}"));
    if (has_hand) {
      Passout::Hand hand;
      KOVO_TRY(hand.point, r.f3());
      KOVO_TRY(hand.ticks, r.i32());
      p.hand = hand;
    }
    KOVO_TRY(p.released, r.flag());
    KOVO_TRY(const std::int32_t tail, r.i32());
    if (tail != -1 && (tail < 0 || tail > 255)) return fail("bad passout tail");
    if (tail != -1) p.countdown = static_cast<std::uint8_t>(tail);
    w.passout = p;
  }
  KOVO_TRY(const bool has_anchor, strict_tag(r, "bad held anchor flag {}"));  // 53
  if (has_anchor) {
    HeldAnchor a;
    KOVO_TRY(a.player, index_in(r));
    KOVO_TRY(a.point, r.f3());
    w.held_anchor = a;
  }
  for (float& pool : w.turbo_pools) {                                        // 54
    KOVO_TRY(pool, r.f());
  }
  w.turbo_owner.assign(player_count, 0);                                     // 55
  w.person.assign(player_count, 0);
  for (std::size_t i = 0; i < player_count; ++i) {
    KOVO_TRY(const bool owner, r.flag());
    KOVO_TRY(const bool person, r.flag());
    w.turbo_owner[i] = owner ? 1 : 0;
    w.person[i] = person ? 1 : 0;
  }
  std::array<bool, 2> pad_flags{};                                           // 56
  KOVO_TRY(pad_flags[0], r.flag());
  KOVO_TRY(pad_flags[1], r.flag());
  for (std::size_t t = 0; t < 2; ++t) {                                      // 57
    KOVO_TRY(const auto pad, snapshot::input_in(r));
    w.side_pads[t].reset();
    if (pad_flags[t]) w.side_pads[t] = pad;
  }
  KOVO_TRY(const bool has_frozen, strict_tag(r, "bad frozen stick flag {}"));  // 58
  if (has_frozen) {
    FrozenReceiver f;
    KOVO_TRY(f.player, index_in(r));
    KOVO_TRY(f.move_word, r.u16_le());
    KOVO_TRY(f.aim_word, r.u16_le());
    w.frozen_receiver = f;
  }
  KOVO_TRY(const bool has_tables, strict_tag(r, "bad tables flag {}"));  // 59
  if (has_tables) {
    ControlTables t;
    KOVO_TRY(const std::size_t n, r.len(snapshot::kMaxControlPoints));
    t.points.resize(n);
    for (auto& p : t.points) {
      KOVO_TRY(p, r.f2());
    }
    KOVO_TRY(t.tail, r.f3());
    w.control_tables = std::move(t);
  }
  KOVO_TRY(const bool has_task, strict_tag(r, "bad brevanto task flag {}"));  // 60
  if (has_task) {
    BrevantoTask t;
    KOVO_TRY(t.mode, r.u8());
    KOVO_TRY(t.state, r.u8());
    KOVO_TRY(const std::int64_t wait, r.iv());
    if (wait < std::numeric_limits<std::int32_t>::min() || wait > std::numeric_limits<std::int32_t>::max()) {
      return fail("bad brevanto task count");
    }
    t.wait = std::bit_cast<std::uint32_t>(static_cast<std::int32_t>(wait));
    w.brevanto_task = t;
  }
  KOVO_TRY(const bool has_start, strict_tag(r, "bad staged start flag {}"));  // 61
  if (has_start) {
    KOVO_TRY(w.staged.start, snapshot::sequence_in(r));
    KOVO_TRY(w.staged.wait, r.u8());
  }

  if (r.remaining() != 0) return failf("{} bytes left over", r.remaining());
  if (w.turbo_taps.size() != player_count || w.last_inputs.size() != player_count) {
    return fail("per-player lists differ in length");
  }
  return w;
}

}  // namespace kovo_sim
