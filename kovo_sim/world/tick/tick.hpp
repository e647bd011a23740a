#pragma once
// The values one tick of `World::step` keeps while it runs, created at its start and dropped at its
// end, and the phases of a player's turn that read them. Nothing here is stored in a snapshot: what
// must outlive the tick is copied into the World before it ends.
//
// The lists have room for the most players a world holds, so a tick allocates nothing for them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kovo_sim/ai/frame.hpp"
#include "kovo_sim/core/input.hpp"
#include "kovo_sim/rules/game_phase.hpp"

namespace kovo_sim {
class World;
}

namespace kovo_sim::tick {

inline constexpr std::size_t kMaxPlayers = 64;

struct Tick {
  std::size_t count = 0;  // players in the world this tick; entries past it are unused

  // One input per player: a copy of the step's inputs (the zero input past their end); the AI's
  // inputs replace entries as it drives players.
  std::array<input::Input, kMaxPlayers> inputs{};
  // Whether the step's list had an input for the player (a shorter list leaves the later ones out).
  std::array<bool, kMaxPlayers> has_input{};

  // The ball situation code at the start of the tick (a loose ball after a basket counts as 1, the
  // event list being empty) and the holder's action bits (block::holder_bits; 0 without a holder).
  std::uint32_t start_situation = 0;
  std::uint32_t start_holder_bits = 0;
  // Who held the ball when the tick began (none for a ball not held).
  std::optional<std::size_t> start_holder;

  // The side pads of the tick (World::side_pads_of), stored into the world at its end.
  std::array<std::optional<input::Input>, 2> pads{};

  // Per team: a player whose input is not computer-marked.
  std::array<bool, 2> team_has_person{};
  // Per player: bit 15 of his tick input; World::pad_off.
  std::array<bool, kMaxPlayers> computer{};
  std::array<bool, kMaxPlayers> pad_off{};

  // The AI's frame, present when its team step ran this tick.
  bool ai_ran = false;
  ai::Frame frame;

  // The players in visiting order: `update_order` with six players, else the last to the first.
  std::array<std::uint8_t, kMaxPlayers> order{};

  // Every player's planar position and the ball's position before the players move.
  std::array<std::array<float, 2>, kMaxPlayers> positions_at_start{};
  std::array<float, 3> ball_at_start{};

  // Per player: his buttons newly pressed this tick (the buttons and not last tick's, with a turbo
  // double tap's dive press), and whether his presses ordered a computer team-mate holding the ball
  // this tick (whether or not the order was carried out).
  std::array<std::uint32_t, kMaxPlayers> presses{};
  std::array<bool, kMaxPlayers> ordered{};
  // Per player: his catch started this tick and took its first step, so its continuation later in
  // his turn does not step it again.
  std::array<bool, kMaxPlayers> catch_stepped{};

  // Per player: the move stick word the rest of his turn walks by, his tick input's unless the
  // free ball's phase steers a pass receiver toward his spot or holds him still for the catch; his
  // legs then zero it while his stand or post-up holds him back.
  std::array<std::uint16_t, kMaxPlayers> stick{};

  // Per player: the input his walking uses this turn, his tick input with the stick above.
  std::array<input::Input, kMaxPlayers> walking{};
  // Per player: the id of the trick he was running when his locomotion began (none when he was not
  // in a trick); the trick step keeps it only when his run finishes on this tick, and then notes
  // the frame the run showed after its last step (what his ball hand reads).
  std::array<std::optional<std::uint16_t>, kMaxPlayers> trick_note{};
  std::array<float, kMaxPlayers> trick_frame{};
};

// The phases of a tick, free functions over the world, a player and the tick, in the order
// World::step runs them.

// --- The tick's small steps and its end ---
// The small steps (world/tick/step.cpp), in the order the tick runs them:
// The combo chain at the tick's start: the newest play's span grows while the play lasts (a staged
// move, a shot in the air, a holder shooting or in a trick, a pass in some ticks), the last combo
// is forgotten outside a staged move, and a chain that basket scoring marked is emptied.
void combo_tick_start(World& w, const Tick& t);
// The receiver of the pass winding up or in the air, recorded with the sticks of his previous
// input when he is new; none without such a pass.
void freeze_receiver(World& w);
// Fills `t.computer` and `t.pad_off` from the tick's inputs and the world.
void mark_players(World& w, Tick& t);
// Whether the AI's team step runs: the restart drive, a computer input or a pad off.
[[nodiscard]] bool ai_wanted(const World& w, const Tick& t);
// Fills `t.order` for `t.count` players: the world's shuffled order of six, else the last first.
void visiting_order(const World& w, Tick& t);
// The AI's frame of this tick (the computer marks, pads off, inputs, the restart drive and the teams
// with a person) for World::ai_team_step; marks the AI as run.
void ai_frame(const World& w, Tick& t);
// Player i's fumble, once his trick's delay has run out in live play (the reaction draw, then two
// for the ball's flight); true when he fumbled and his buttons are skipped this tick.
bool fumble(World& w, std::size_t i);
// A person's turbo button pressed again within 10 ticks of its release adds the dive press to
// `t.presses[i]`; the release ticks are kept in `turbo_taps`.
void turbo_double_tap(World& w, Tick& t, std::size_t i);
// Whether player i's buttons change his turbo pool this tick, kept in `turbo_owner`.
void turbo_owner(World& w, std::size_t i);
// The owner's per-tick turbo change, with the buttons of his tick input.
void turbo_tick(World& w, const Tick& t, std::size_t i);
// In lesson 16 a computer player loses the dive press while the ball is loose off no rebound.
void lesson_dive(World& w, Tick& t, std::size_t i);
// A pass winding up whose passer's action ended re-enters his pass row at the wind-up's frame.
void resume_windup(World& w);
// While the set-up word asks for it, every turbo pool stays full.
void setup_turbo(World& w);
// The shot-in-the-air note and the assister's credit running out.
void assist_tick(World& w);
// The end of player i's turn: his touch cooldown and knock timer fall by one, not below 0.
void end_turn_timers(World& w, std::size_t i);

// The tick's end (world/tick/end.cpp):
// Acts on the game phase's result: the back-court note, the inbound's end with its inbounder, the
// scorer's celebration mark, and at the match's end the scorer's celebration (held back while he
// still leaps in his dunk) and one losing player's dejection (one draw).
void phase_results(World& w, const rules::game_phase::PhaseResult& result);
// The rest of a tick whose player i started a staged move with his buttons: his turn's end, the AI
// drive of the players after him in the order (from `next`), the inputs and pads kept, the staged
// scene's tick and the special-move task; the tick counter rises.
void staged_break_out(World& w, Tick& t, std::size_t i, std::size_t next);
// The shot clock's wait, violation, turnover and run-down.
void shot_clock_tick(World& w);
// Every player's live-play tick counter.
void time_counters(World& w);
// Defenders who jumped at the holder's pump fake: a bite scores for the faking side (play 13, a
// meter fill, trick points); the fake count and tick.
void pump_fake_bites(World& w);
// Both meters between fills, in live play after the back court was reached.
void meters(World& w);
// A computer player who got the ball takes over his side's only person unless the latch holds him.
void control_hand_over(World& w, const Tick& t);
// The shot clock, counters, bites, meters and hand-over in that order, then the pads are kept and
// the tick counter rises.
void tick_end(World& w, Tick& t);

// --- Pass wind-ups, pass-out throws, pass receivers and catches ---
// Player i's wind-up, when he is its passer: dropped once he lost the ball; he shows his throwing
// move's frames as it counts down; at its end the ball goes as a pass to the receiver or, for a
// pass-out row tossed to himself with his pass-out recorded, off the guard's head or the board.
// Draws what the launch or the board look draws. A pass row past the table is an index error.
void release_windup(World& w, std::size_t i, Tick& t);
// The receiver of a pass in flight (or winding up) turns to the ball and stops once his run is
// over: a waiting catch with his lead (a pass in flight) or the spot run's receiver mark (a
// wind-up). Never while he leaps for an alley-oop or walks his post-up gait.
void turn_receiver(World& w, std::size_t i, Tick& t);
// His waiting catch starts once the ball is within his lead and he stands on the floor: his catch
// row's move begins, he turns to the ball (one draw) and takes the first catch step. A catch whose
// pass is gone, or whose catcher left action None, is dropped.
void start_catch(World& w, std::size_t i, Tick& t);
// A started catch takes its step, unless it started this tick; the same drop as above.
void continue_catch(World& w, std::size_t i, Tick& t);
// The thrower of a pass-out is held in his move until his toss has played out, then for the row's
// hold ticks, and goes back to action None.
void count_down_passout(World& w, std::size_t i, Tick& t);

// --- Orders to a computer-controlled ball holder ---
// A person's shoot and pass presses while a computer team-mate holds the ball order him to shoot,
// to pass back, or (two turbos held) to throw a trick pass; each order carried out replaces the
// holder's queue with its act, drawing on a copy of the generator that is written back. Notes the
// order in `t.ordered`. The side's only person flicking his aim stick without an order clears the
// side's stick latch.
void order_holder(World& w, std::size_t i, Tick& t);

// --- Block tests, the free ball, and rebound and block jumps in the air ---

// A blocker in a started block jump whose hands meet the ball: the refusals behind the board, under
// his own rim and against a special shot coming down; a clean hit of a hand (or of an arm in the
// sweep) takes, knocks or misses the ball by the block's rules; anything less glances off him.
// At most one draw for a late block, then two face turns and a discarded draw between them.
void block_test(World& w, std::size_t i, Tick& t);
// Player i's stick for the rest of his turn (`Tick::stick`), a diver's contact with the ball, and
// his touch of a ball nobody holds: a take at the hands, a pick-up, a scoop, a catch, a knock or a
// late deflection of a pass. At most one draw of its own (the dive's steal or the deflection).
void free_ball(World& w, std::size_t i, Tick& t);
// A rebound or block jump in the air: the turn toward its aim (at most 46/1024 a tick), the re-aim
// at its aim tick (a rebound's search over the ball's forecast, a block's aim at the holder or the
// ball, with the pump-fake bite), a block jump's tick, and its height and court position carried by
// its clip's root. One face turn's draw at a re-aim, after a discarded one for a block.
void aloft(World& w, std::size_t i, Tick& t);

// --- On foot: celebrations, guarding a post-up, button stands, locomotion and gait; the stand tick ---

// Player i before his legs move: a celebration that waited for him to land, the note of the trick he
// runs (and his post-up gait flag cleared while he is busy), a post-up defender circling the holder
// to stay between him and the hoop, the stands his buttons ask for (47, 51 and 4), and his walk flag
// of a restart. Draws nothing but the celebration's own draw.
void before_legs(World& w, std::size_t i, Tick& t);
// Player i's legs this tick, from his move stick of the turn (`stick`): the guarding requests of a placed
// defender, the holder's dribble moves and post-up turns (stands 34 to 39), the gait that shows his request
// (the gait choice's draws), the stand he keeps, loses or gets when he stops (one draw for most idle
// picks), his face timer (two draws when it runs out), and his walking stick: `stick` becomes 0
// while his stand or post-up holds him back, or while he holds the ball with his stick ignored.
void legs(World& w, std::size_t i, Tick& t);
// One tick of player i's stand, when he has one: its run steps on the stand programs' own random
// source (never the match generator), with its turns, plants and root motion, and its end.
void stand_tick(World& w, std::size_t i, Tick& t);

// --- Tricks and their self toss; the head look ---
// One tick of player i's trick, nothing unless he is in `Trick`: the trick's steps, his drift or
// his walk (on `walking`), his turn toward the trick's facing, the clip's root motion (without poses
// the trick's own offsets spread over its length), the court bounds, the facing from the pose, the
// end of the trick, the self toss of the tossing tricks and the score of a finished trick. Then,
// whatever his action, his reaction tick (World::reaction_tick). Keeps his `trick_note` only when
// his trick finished this tick. No draw of its own.
void trick_tick(World& w, std::size_t i, Tick& t);
// Player i's head look (his `head_look`): reset while the game phase is 0, 8 or 9; otherwise the
// ball and his state bits may move his attention to another node, or the look's timer runs out, and
// a new look kind is chosen: two draws (three for the kind that picks a team-mate).
void head_look(World& w, std::size_t i, Tick& t);

// --- The action step and its releases; counters, scoops, catch turns, swipes, rebound catches and the shot
// gate ---
// Player i's action advanced one tick (Player::step on his tick input with the move stick of his
// turn, `stick`) and what it released: a jump shot's call and launch (`Shot`), a dunk's odds, one
// draw, `Slam` and its launch at the rim (a lay-up dunk is laid in instead, without a draw), a
// lay-in, or the empty-handed swipe's steal contact (one draw whenever an opponent holds the ball).
// A release whose player no longer holds the ball does nothing. Then World::contain from where he
// stood, and the clear-out of a rebounder who landed with the ball among two or more opponents.
// Needs the step tables.
void action_step(World& w, std::size_t i, Tick& t);
// The part of player i's turn from his counter stance to his flight, in this order: World::counter_tick;
// a scoop's run and its take of the ball within reach; the open catch's drift; a steal swipe's reach
// (one draw whenever its pose exists and an opponent holds the ball; never under his own basket)
// and its turn, root motion and frame; action_step; the open catch's turn to its catch facing; a
// rebound jump's catch (a touched shot is rolled, one draw, and a fumble bars the jump), then
// `Pickup` with a face turn; the ball hand from the gait tables' hand lists; a gated jump shot's
// fade-away or pump fake (`PumpFake`) when the shoot button is no longer held; World::flight_tick,
// then World::contain from where the flight began. Needs the step tables.
void action_turn(World& w, std::size_t i, Tick& t);

}  // namespace kovo_sim::tick
