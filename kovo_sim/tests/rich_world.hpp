// Worlds and players for round trips: a plain world of n players, a busy player with a non-default
// value in every field, one action of every kind with every optional part present, and a rich
// six-player world with every optional record present, its extras set and a player in a chosen
// action kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <variant>
#include <vector>

#include "kovo_sim/world/world.hpp"

namespace kovo_sim::rich {

// This count follows the variant, while every_action lists its values by hand. A new action kind
// needs an entry there at the matching position, or a test stepping through the kinds would miss
// it or meet the wrong one.
inline constexpr std::size_t kActionKinds = std::variant_size_v<body::player::ActionValue>;

inline body::trick::Run busy_run() {
  body::trick::Run run;
  run.pc = 7;
  // Several values here sit at the edge of a width: -128 for signed 8 bits, 32767 and -32768 for
  // signed 16, 65535 for unsigned 16. A field stored too narrow or with the wrong sign does not
  // come back equal.
  run.count = -128;
  run.tick = 32767;
  run.record = 65535;
  // Negative zero equals 0.0f under ==, so a lost sign shows up just where the bits or the sign
  // itself are compared.
  run.frame = -0.0f;
  run.int_frame = -32768;
  run.span = body::trick::Span{true, 65535, 65535, 0.25f, 9, 0, 3};
  run.landing = 12;
  run.flight = 4;
  run.left = run.handed = run.side = run.done = true;
  run.land_at = 40;
  run.join = std::pair<std::uint8_t, std::uint8_t>{1, 255};
  run.outer = std::pair<std::uint8_t, std::uint8_t>{0, 7};
  run.hang = true;
  run.asked = true;
  run.before = 3;
  return run;
}

// One action of every kind in declared order, each with every optional part present. With
// `extras` the trick and the reaction also set the fields the player record leaves to the extras.
inline std::vector<body::player::Action> every_action(bool extras = false) {
  using namespace body::player;
  const body::ClipRef clip = body::ClipAt{65535, 2.5f};
  // These records are filled by position. Inserting or moving a field in one of the structs shifts
  // the values after it, and the compiler may accept the result, so the lists here have to change
  // together with the structs.
  Shooting shot{1, 0.5f, 2, true, 65535, 35, 1, 2, 3, 4, 5, 6};
  Dunking dunk{1, 0.75f, {1, 2}, {3, 4}, DunkStyle::Putback, true, 300, 7, 8, 137, true};
  Layup layup{0, 0.25f, {-1, -2}, {-3, -4}, 17, 9, 10, 11};
  PumpFake fake{0.125f, 35, 9};
  Passing pass{1.5f, 92, 14};
  Stealing steal{0.5f, true, body::swipe::Swipe{4, 65535, clip, 20, true},
                 body::counter::Stance{3, busy_run(), clip, std::numeric_limits<std::int32_t>::min()}};
  body::block::Jump jump{14, true, clip, 65535, -5, 0.3f, {0.1f, -0.1f}, true, 6, 65535, 65535, true};
  Jumping jumping{0.2f, true, jump};
  Trick trick;
  trick.id = TrickIdentity{255, 20, 2, 254};  // not latched from a slot
  trick.play.run = busy_run();
  trick.play.drift = {0.5f, 0.25f};
  trick.play.word = std::numeric_limits<std::int32_t>::max();
  trick.play.row = 200;
  trick.play.window = 3;
  trick.play.faked = 3;
  trick.play.from = clip;
  body::trick::Reacting reacting;
  reacting.script = 86;
  reacting.run = busy_run();
  reacting.from = clip;
  reacting.drift = {1, 2};
  reacting.vy = 0.5f;
  reacting.up = true;
  reacting.window = 5;
  // Left unset by default, so that a test of the player record alone does not expect fields which
  // that record does not carry.
  if (extras) {
    trick.play.knock = true;
    trick.play.landed = true;
    trick.play.victim = 3;
    reacting.shove = true;
  }
  // Built after the extras block, so that the reaction it takes already has shove set.
  Stumbling stumble{0.5f, 1.25f, reacting};
  Dive dive{1, 65535};
  Scoop scoop{body::touch::Scooping{busy_run(), clip, -1024}};
  TipJump tip{2, 65535, 0.4f, {0.1f, 0.2f}, true};
  ReboundJump rebound{16, 65535, 0.4f, {0.1f, 0.2f}, true, 9, 65535, true, true, clip, 65535, -3};
  // The position in this list is the kind number that rich_world counts from: 0 is None, 5 is the
  // pass and 13 the rebound.
  return {Action{None{}}, Action{shot},  Action{dunk},    Action{layup},  Action{fake},
          Action{pass},   Action{steal}, Action{jumping}, Action{trick},  Action{stumble},
          Action{dive},   Action{scoop}, Action{tip},     Action{rebound}};
}

// A player with a non-default value in every field of his record; with `extras` in every extra too.
inline body::player::Player busy_player(bool extras = false) {
  body::player::Player p(1, {12.5f, -3.25f}, 1.5f);
  p.ratings[3] = 0.0f;
  p.ratings[9] = 1.0f;
  p.reach = 11.0f;
  p.speed = 21.0f;
  p.locomotion = 3;
  p.action_buttons = 65535;
  std::array<body::player::TrickIdentity, 11> slots{};
  // The sum 60 + k is an int, and braces do not allow a silent narrowing, hence the cast. The
  // second values run from 60 to 70, different in each slot, so swapped slots would show.
  for (std::uint8_t k = 0; k < 11; ++k)
    slots[k] = {k, static_cast<std::uint16_t>(60 + k), body::player::NativeTricks::kLevels[k], std::nullopt};
  // One slot gets an equipped row, so that the array holds both a present and an absent optional.
  slots[4].equipped_row = 54;
  p.native_tricks = slots;
  p.native_dunks = 0x7FF;
  p.height = 2.5f;
  p.turbo = 0.25f;
  p.gait.previous = body::player::GaitChannel::Previous{65535, 3.5f};
  p.gait.record = 65535;
  p.gait.phase = 4.5f;
  p.gait.frame = 4;
  p.gait.frame_step = 0.5f;
  p.gait.blend = 6;
  p.gait.facing1024 = 1023;
  p.gait.class_bits = 0x1000;
  p.gait.clips = {700, 701};
  p.gait.stride = 0.6f;
  p.gait.low = 0.1f;
  p.gait.high = 0.4f;
  p.gait.clip = 704;
  p.gait.holding = 1;
  p.gait.moving = true;
  p.gait.side = 1;
  p.gait.mark = 1;
  p.pass_kind = 0xFFFFFFFF;
  p.received_flight = -1;
  p.weight = 65535;
  p.body_scales = std::array<float, 3>{1.1f, 0.9f, 1.0f};
  p.rise = 0.125f;
  p.catch_wait = 65535;
  p.fumble = true;
  p.fumble_delay = 30;
  p.cooldown = 65535;
  p.tick_flag = 1;
  p.stand = body::player::Stand{58, busy_run(), body::ClipAt{3, 1.5f},
                                body::player::Stand::Plant{1, 2, 0.5f, -0.5f}};
  p.timer = 65535;
  p.body_flags = {1, 0, 1, 1};
  // These indexes need not name real players while the record stands alone; rich_world overwrites
  // the pair with players who exist.
  p.box_out = {std::uint8_t{254}, std::uint8_t{0}};
  p.face_time = std::numeric_limits<std::int32_t>::max();
  p.head_look.bits = 7;
  p.head_look.picks = 15;
  p.head_look.target = 5;
  p.head_look.value = -9;
  p.head_look.player = 4;
  p.head_look.word = 0xFFFFFFFF;
  p.head_look.aim = body::player::HeadLook::Aim{3, 0, {36.75f, 11.956775f, 0.0f}};
  p.head_look.serial = 65535;
  p.move_mark = 1;
  p.hold_state = 255;
  p.channel_start = body::player::ChannelStart{body::ClipAt{9, 0.5f}, 0xFFFFFFFF, 1, 1};
  p.course = -1.0f;
  p.heading = 2.0f;
  p.lock_state = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 5, -5};
  p.facing_history = {1, -2, 3, std::numeric_limits<std::int32_t>::min(), 5, 6, 7};
  p.flight.velocity = {0.1f, 0.2f, 0.3f};
  p.flight.word = 0xFFFFFFFF;
  p.flight.mark = -32768;
  p.flight.second = {1, 2, 3};
  p.flight.script = 0xFFFFFFFF;
  p.flight.value = -7;
  p.flight.bytes = {1, 2};
  p.flight.third = {4, 5, 6};
  p.flight.scalar = 0.75f;
  // The two counts differ by one, so that an exchange of the elements shows as well as a cut at 16
  // bits.
  p.flight.counts = {65535, 65534};
  p.flight.tail = {9, 8, 7, 6, 5, 1};
  p.flight_mark = 1;
  p.aim_point = {7.0f, 8.0f, 9.0f};
  if (extras) {
    p.press_latch = true;
    p.press_window = 65535;
    p.script_limit = 40;
    p.move_busy = true;
    p.clip704_gait = 1;
    p.attributes = 0x8;
    p.left_handed = true;
    p.gait.continue_clip = body::player::GaitChannel::Continue{65535, 12.5f};
    p.flight.leap_contact = true;
    p.flight.leap_shove = true;
    p.flight.knock_mask = 0x24;
    p.flight.knocks = 2;
    p.flight.leap_frames = 65535;
    p.flight.leap_elapsed = 17;
  }
  return p;
}

inline World plain_world(std::size_t n) {
  std::vector<body::player::Player> ps;
  for (std::size_t i = 0; i < n; ++i) {
    // Teams alternate by index, so index % 2 is the team here. Positions run along x in steps of 3
    // from -7.5, which puts six players evenly around 0, and the facings grow by 0.5 so that no
    // two of the six are alike.
    ps.emplace_back(i % 2, std::array<float, 2>{static_cast<float>(i) * 3.0f - 7.5f, 1.25f},
                    0.5f * static_cast<float>(i));
  }
  rules::Rules rules;
  rules.shot_clock_on = 1;
  rules.shot_clock_seconds = 24.0f;
  rules.target = 21;
  rules.game_flags = {0, 1, 1, 1};
  return World(Hoop::native(), std::move(ps), rules, 7);
}

// Six players, every optional record present, a populated AI state, the extras set, and player i
// in action kind `kind` + i (wrapping) with every optional part present.
inline World rich_world(std::size_t kind) {
  World w = plain_world(6);
  const auto actions = every_action(true);
  for (std::size_t i = 0; i < 6; ++i) {
    body::player::Player p = busy_player(true);
    // busy_player puts everyone on team 1 at the same point, so the team and the position are set
    // again by the formula plain_world uses.
    p.team = i % 2;
    p.position = {static_cast<float>(i) * 3.0f - 7.5f, 1.25f};
    // Both references must name players of this world other than the player himself. With
    // alternating teams, i + 1 is an opponent and i + 2 a teammate; player 5 wraps to players 0
    // and 1.
    p.box_out = {std::uint8_t{static_cast<std::uint8_t>((i + 1) % 6)}, std::nullopt};
    p.head_look.player = static_cast<std::uint8_t>((i + 2) % 6);
    // Consecutive kinds go to consecutive players, so one world covers six of them. With kind 13,
    // player 0 gets the rebound and player 1 wraps round to None.
    p.action = actions[(kind + i) % actions.size()];
    // The facings a world keeps in 1024ths (every action's own edge values are the player
    // record's tests).
    if (auto* steal = p.action.get_if<body::player::Stealing>(); steal && steal->stance)
      steal->stance->word = 1023;
    // 1023 is the last of the 1024 steps from 0, so the value is still an extreme but stays inside
    // the range a world keeps.
    if (auto* rebound = p.action.get_if<body::player::ReboundJump>()) rebound->word = 1023;
    w.players[i] = p;
  }
  w.tick = 123456789;
  w.restart = 2;
  w.restart_team = 1;
  w.restart_clock = 0.5f;
  w.restart_hold = true;
  w.events = {Event{event::Steal{2, 4, true}}, Event{event::RimOut{}}};
  w.player_pair = std::array<std::size_t, 2>{3, 4};
  w.pass_windup = PassWindup{1, 2, ball::passing::PassStyle::Oop, {1.5f, -2.0f}, 4, 92, 1, 0.25f};
  w.catch_ = CatchRecord{3, 500, 38, 7, 450};
  w.turbo_taps[2] = {1, 2, 3, 4};
  // The configuration is filled in through a local pointer before the world gets it. It has six
  // profiles, as many as there are players.
  auto gait = std::make_shared<body::gait_select::GaitConfig>();
  gait->profiles = {{1, 2, -1}, {4, 0, 3}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0}};
  w.gait = gait;
  auto staged_config = std::make_shared<brevanto::Config>();
  staged_config->scales = {1.0f, 1.1f, 0.9f, 1.0f, 1.0f, 1.2f};
  staged_config->width_ratios = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.5f};
  w.staged_config = staged_config;
  w.combo.pass_air = 2;
  w.assister = Assister{5, 65535};
  w.lesson = Lesson{true, 23, 1};
  w.story_weight = StoryWeight{3, 0.5f};
  w.marker_pair = {-1, 300};
  w.first_pass = true;
  w.last_scorer = 4;
  w.libc_word = 0xDEADBEEF;
  w.meter_clock = 1;
  w.stats.pass_bonus = true;
  Catching c;
  c.player = 2;
  c.row = 38;
  c.run = busy_run();
  c.from = body::ClipAt{704, 3.5f};
  c.drift = {0.25f, -0.25f};
  c.value = 12;
  c.lower = Catching::LowerClip{65535, 1.0f, 0.5f};
  w.catching = c;
  // A head pass-out's tail counts down only while its passer tosses on a head or board row: it
  // is kept where player 0 is passing.
  auto* toss = w.players[0].action.get_if<body::player::Passing>();
  // The pointer is null unless player 0 is passing, which kind 5 brings about. His row then
  // changes from 92 to 85 so that the countdown set below can be kept. For the other kinds the
  // passout is still present, but its countdown stays empty.
  if (toss != nullptr) toss->row = 85;
  w.passout = Passout{0, 2, 5, {1, 2, 3}, Passout::Hand{{4, 5, 6}, -7}, true, std::nullopt};
  if (toss != nullptr) w.passout->countdown = 255;
  w.held_anchor = HeldAnchor{3, {0.5f, 0.25f, 0.125f}, 0x4};
  w.brevanto_task = BrevantoTask{60, 1, 3};
  w.ball.moved = {0.125f, -0.5f, 0.25f};
  // Three of the six entries stay empty, so that filled and blank entries both go through a round
  // trip.
  w.control_tables =
      ControlTables{{{1.0f, 2.0f}, {3.0f, 4.0f}, {}, {}, {}, {0.5f, -0.5f}}, {5.0f, 6.0f, 7.0f}};
  w.possession_changed = 1;
  w.holder_flag = 1;
  w.fresh_press = true;
  w.dribble_falling = 1;
  w.team_numbers = {27, 65535};
  w.rules.goal_detail = 3;
  w.rules.setup_word = 0x0101;
  w.rules.setup_byte = 7;
  w.ai.coaches[0].ai_seen = {true, false, true};
  w.ai.coaches[1].strategy = 2;
  w.ai.coaches[1].rethink = 5;
  // The vector has to be sized before it is indexed; writing to brains[4] of a shorter one would
  // be undefined behaviour. Entries not touched below keep their defaults.
  w.ai.brains.resize(6);
  w.ai.brains[1].style = 2;
  w.ai.brains[1].lane = 1;
  w.ai.brains[4].pick_partner = 3;
  return w;
}

}  // namespace kovo_sim::rich
