// The AI and the world: the court view's readings of the world, the game memory's tracking, the
// Brains' count, the runs of the computer players and the requests their memory leaves behind.
#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "kovo_sim/ai/court.hpp"
#include "kovo_sim/ai/pad.hpp"
#include "kovo_sim/ai/state.hpp"
#include "kovo_sim/ai/team.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

// Distance on the floor: both points are x and z pairs, so height plays no part.
float planar(ai::Point a, ai::Point b) {
  const float dx = a[0] - b[0];
  const float dz = a[1] - b[1];
  return std::sqrt(dx * dx + dz * dz);
}

// Folds any team number other than 0 to 1, so the result can index the two-entry arrays.
std::size_t team_of(const body::player::Player& p) { return p.team == 0 ? 0 : 1; }

}  // namespace

// --- The view
// ------------------------------------------------------------------------------------------------

ai::Ctx ai::Frame::ctx(const World& world, rng::Rng& generator, const State& state) const {
  // The view refers to the world and the generator but carries its own copy of the game memory.
  // Whatever a run writes to ctx.game is lost unless the caller stores it back, as ai_team_step
  // and ai_player do.
  Ctx ctx{world, generator, state.game};
  // Capped because the view has room for kMaxPlayers brains at most.
  const std::size_t count = std::min(state.brains.size(), kMaxPlayers);
  for (std::size_t i = 0; i < count; ++i) {
    ctx.brains.push_back(state.brains[i]);
  }
  ctx.computer = computer;
  ctx.inputs = inputs;
  ctx.person_team = {static_cast<std::uint8_t>(person_team[0]), static_cast<std::uint8_t>(person_team[1])};
  ctx.tick = world.tick;
  for (std::size_t t = 0; t < 2; ++t) {
    const team::Coach& c = state.coaches[t];
    ctx.coaches[t] =
        CoachView{c.open_ticks, c.last_holder, c.no_turbo, c.defence.men, c.defence.seconds, c.defence.marks};
  }
  return ctx;
}

namespace ai {

void BrainViews::full() { throw kovo_base::Panic("more AI views than players"); }
void BrainViews::past(std::size_t p) const {
  throw kovo_base::Panic(fmt::format("AI view {} past the {} taken", p, count_));
}

// Sets only the world, its players and ball, the generator and the memory. Brains, seats, inputs
// and tick are filled in by whoever builds the view, as Frame::ctx and lane_open do.
Ctx::Ctx(const World& world, rng::Rng& generator, const Game& game)
    : world(world), on_court(world.players), ball(world.ball), generator(generator), game(game) {}

void Ctx::player_past(std::size_t p) const { World::player_out_of_range(p, on_court.size()); }
std::size_t Ctx::attacking() const { return world.possession == 0 ? 0 : 1; }
// Takes a team and gives the hoop it attacks, as a floor point: entry 1 of the centre, the height,
// is left out.
Point Ctx::hoop(std::size_t t) const {
  const auto& c = world.hoops[target_hoop(t)].centre;
  return {c[0], c[2]};
}

std::optional<std::size_t> Ctx::receiver() const {
  // Both the pass state and the pass record are needed, so a record without the state names no
  // receiver.
  if (std::holds_alternative<ball::Pass>(world.ball.state) && world.ball.pass)
    return world.ball.pass->receiver;
  return std::nullopt;
}
// While a pass is in the air its receiver stands in for the holder. With a loose ball or a shot
// there is neither, and the result is empty.
std::optional<std::size_t> Ctx::ball_player() const {
  if (const auto h = holder()) return h;
  return receiver();
}
bool Ctx::in_pass() const { return std::holds_alternative<ball::Pass>(world.ball.state); }
Point Ctx::ball_point() const { return {world.ball.position[0], world.ball.position[2]}; }
std::uint8_t Ctx::dunk_on(std::size_t p, bool standing_start) const {
  return world.dunk_on(p, standing_start);
}
std::uint32_t Ctx::holder_bits(std::size_t p) const { return world.holder_bits_of(p); }
bool Ctx::jumping(std::size_t p) const {
  const auto& a = action(p);
  return a.get_if<body::player::Jumping>() != nullptr || a.get_if<body::player::ReboundJump>() != nullptr;
}
std::int32_t Ctx::phase_countdown() const { return world.phase.post_basket; }
std::int32_t Ctx::difficulty() const { return static_cast<std::int32_t>(world.rules.difficulty); }
bool Ctx::points_goal() const { return world.rules.goal == 0; }
std::optional<float> Ctx::meter_weight() const {
  if (world.story_weight.word == 1) return world.story_weight.weight;
  return std::nullopt;
}
std::optional<std::pair<std::int64_t, std::uint64_t>> Ctx::catch_up(std::size_t t) const {
  const auto cell = world.catch_up_cell(static_cast<std::uint32_t>(t));
  if (!cell) return std::nullopt;
  return std::pair{cell->difference, cell->phase};
}
bool Ctx::long_shot_now() const {
  if (!world.ball.shot) return false;
  const ball::ShotFlight& shot = *world.ball.shot;
  const auto& c = world.hoops[shot.hoop == 0 ? 0 : 1].centre;
  // Measured from where the shooter is now, to the hoop his shot is flying at; exactly 16 is not
  // long.
  return planar(position(shot.shooter), {c[0], c[2]}) > 16.0f;
}
bool Ctx::self_pass() const {
  // Covers a pass to oneself in both stages, in flight and still winding up, since the wind-up has
  // a record of its own.
  if (std::holds_alternative<ball::Pass>(world.ball.state) && world.ball.pass &&
      world.ball.pass->thrower == world.ball.pass->receiver) {
    return true;
  }
  return world.pass_windup && world.pass_windup->passer == world.pass_windup->receiver;
}

std::optional<std::uint8_t> Ctx::lesson_kind() const {
  if (!world.lesson.on) return std::nullopt;
  return world.lesson.kind;
}
bool Ctx::meter_full(std::size_t t) const {
  // Here t indexes the teams directly and must be 0 or 1, while meter and level_flag fold larger
  // numbers to 1. With the flag off, no meter counts as full.
  return world.rules.game_flags[2] != 0 && world.teams[t].meter >= rules::kovo::kMeterCapacity;
}
bool Ctx::lesson_flag() const { return world.lesson.on && world.lesson.value != 0; }
std::array<float, 3> Ctx::ball_position() const { return world.ball.position; }
std::array<float, 3> Ctx::ball_velocity() const { return world.ball.velocity; }
std::optional<std::size_t> Ctx::shooter() const {
  if (!world.ball.shot) return std::nullopt;
  return world.ball.shot->shooter;
}
std::uint8_t Ctx::shot_level() const { return world.ball.shot ? world.ball.shot->level : 0; }
bool Ctx::dunks_only() const { return world.rules.game_flags[0] != 0; }
bool Ctx::meters_on() const { return world.rules.game_flags[2] != 0; }
// Reads flag 3, whereas meters_on reads flag 2; the two answers can differ.
bool Ctx::meters() const { return world.rules.game_flags[3] != 0; }
std::uint32_t Ctx::meter(std::size_t t) const { return world.teams[t == 0 ? 0 : 1].meter; }
bool Ctx::special_task() const { return world.brevanto_task.has_value(); }
std::uint8_t Ctx::goal() const { return world.rules.goal; }
std::uint8_t Ctx::goal_detail() const { return world.rules.goal_detail; }
bool Ctx::level_flag(std::size_t t) const { return world.teams[t == 0 ? 0 : 1].level != 0; }
bool Ctx::basket_would_win(std::size_t t, std::uint8_t kind, std::uint8_t level) const {
  return world.basket_would_win(t, kind, level);
}
std::int64_t Ctx::goal_target() const { return world.rules.target; }
std::int64_t Ctx::score(std::size_t t) const { return world.goal_scores[t == 0 ? 0 : 1]; }
// Comes from column 11 of the statistics and not from the trick_points field of the team.
std::int64_t Ctx::trick_points(std::size_t t) const { return world.stats.team(t == 0 ? 0 : 1, 11); }
std::pair<std::int64_t, std::int64_t> Ctx::meter_marks(std::size_t t) const {
  const rules::stats::MeterMarks& m = world.stats.meter_marks[t == 0 ? 0 : 1];
  return {m.previous, m.current};
}
std::uint32_t Ctx::meter_hold(std::size_t t) const { return world.teams[t == 0 ? 0 : 1].hold; }
std::uint8_t Ctx::special_ball() const { return world.brevanto_ball(); }
std::array<float, 3> Ctx::star_weights(std::size_t t, std::span<const std::size_t> players,
                                       std::span<const std::int32_t> weights) const {
  std::array<float, 3> out{};
  const auto w = world.stats.star_weights(t, players, weights);
  // The result has three places: missing weights stay 0 and any beyond the third are dropped.
  for (std::size_t k = 0; k < w.size() && k < out.size(); ++k) out[k] = w[k];
  return out;
}
bool Ctx::pass_winding_up() const { return world.pass_windup.has_value(); }
std::optional<float> Ctx::shot_clock() const {
  // Without a positive length there is no shot clock; the negated comparison also sends a NaN
  // length this way.
  if (!(world.rules.shot_clock_seconds > 0.0f)) return std::nullopt;
  return world.shot_clock;
}
bool Ctx::shot_clock_full() const {
  const auto left = shot_clock();
  // A missing clock counts as full. The exact comparison works because the clock is compared with
  // the very value it starts from, so any time taken off makes it false.
  return !left || *left == world.rules.shot_clock_seconds;
}
bool Ctx::toss_waiting() const { return world.toss.state == 1; }
bool Ctx::dead_ball() const { return world.restart == 1; }
bool Ctx::dead_ball_flag() const { return world.dead_ball; }
// Team 0 reads entry 3 and team 1 entry 0, so the team number is not the index.
float Ctx::turbo_pool(std::size_t t) const { return world.turbo_pools[t == 0 ? 3 : 0]; }
std::uint64_t Ctx::world_tick() const { return world.tick; }
Point Ctx::hoop_at(std::size_t hoop) const {
  // Takes a hoop index, unlike hoop, which takes a team and looks up its target.
  const auto& c = world.hoops[hoop == 0 ? 0 : 1].centre;
  return {c[0], c[2]};
}
std::optional<float> Ctx::top_bone(std::size_t p) const { return world.top_bone(p); }
std::optional<body::channel::Channel> Ctx::channel(std::size_t p) const { return world.channel(p); }
bool Ctx::catch_holds(std::size_t p) const {
  // The hold ends on the tick hold_until itself: with hold_until 100, tick 99 still holds and tick
  // 100 does not.
  return world.catch_ && world.catch_->player == p && world.tick < world.catch_->hold_until;
}
const body::combo::Chain& Ctx::combo() const { return world.combo; }
bool Ctx::shot_clock_on() const { return world.rules.shot_clock_on != 0; }
// The raw remaining time, without the check in shot_clock for whether a clock is in use.
float Ctx::shot_clock_seconds() const { return world.shot_clock; }
bool Ctx::pass_out_waiting() const { return world.passout && !world.passout->released; }
std::optional<std::size_t> Ctx::pass_out_target() const {
  if (!world.passout) return std::nullopt;
  return world.passout->target;
}
bool Ctx::board_pass_out_thrown() const {
  return world.passout && world.passout->kind == 1 && world.passout->released && !world.passout->hand;
}

float Ctx::hoop_dist(std::size_t p) const { return planar(position(p), attacked_hoop()); }
std::int32_t Ctx::hoop_angle(std::size_t p) const {
  const Point h = attacked_hoop();
  const Point at = position(p);
  // Heading from the player toward the hoop; angle_to_hoop swaps the operands and gives the
  // heading from the hoop toward the player.
  return court::heading_of(h[0] - at[0], h[1] - at[1]);
}
std::int32_t Ctx::angle_to_hoop(std::size_t p) const {
  const Point h = attacked_hoop();
  const Point at = position(p);
  return court::heading_of(at[0] - h[0], at[1] - h[1]);
}
std::int32_t Ctx::angle_between(std::size_t a, std::size_t b) const {
  const Point pa = position(a);
  const Point pb = position(b);
  // Heading from b toward a, so swapping the arguments turns it round.
  return court::heading_of(pa[0] - pb[0], pa[1] - pb[1]);
}
std::int32_t Ctx::facing_heading(std::size_t p) const {
  return static_cast<std::int32_t>(angle::steps_of_facing(player(p).facing));
}
// The player's place within his own team, counted from 0 by player number. With teams 0, 0, 0, 1,
// 1, 1, player 4 has one teammate before him and gets slot 1.
std::size_t Ctx::slot(std::size_t p) const {
  const std::size_t t = team(p);
  std::size_t n = 0;
  for (std::size_t k = 0; k < p; ++k) n += team_of(world.players[k]) == t ? 1 : 0;
  return n;
}
// Flips the sign for a team attacking the hoop at negative x, so both teams can be judged as if
// they attacked toward positive x. For such a team, x = 10 gives up_court = -10.
float Ctx::across(std::size_t p) const { return hoop(team(p))[0] < 0.0f ? -position(p)[1] : position(p)[1]; }
float Ctx::up_court(std::size_t p) const {
  return hoop(team(p))[0] < 0.0f ? -position(p)[0] : position(p)[0];
}

Point Ctx::heading_for(std::size_t p) const {
  // Only a computer player's target is used. The index checks come before each access because
  // brains and seats may be shorter than the player list.
  if (p < brains.size() && brains[p].front_target && p < computer.size() && computer[p] != 0) {
    return *brains[p].front_target;
  }
  return position(p);
}
namespace {
float side_of(const Ctx& ctx, std::size_t p) { return ctx.hoop(ctx.team(p))[0] >= 0.0f ? 1.0f : -1.0f; }
// Where a computer player is going if his brain has a front target, else where he stands. The
// zone_ahead and sector_ahead readings use this point in place of the present position.
Point ahead_of(const Ctx& ctx, std::size_t p) {
  if (p < ctx.brains.size() && ctx.brains[p].front_target && ctx.computer_seat(p))
    return *ctx.brains[p].front_target;
  return ctx.position(p);
}
}  // namespace
std::int32_t Ctx::zone(std::size_t p) const { return court::zone_at(position(p), side_of(*this, p)); }
std::int32_t Ctx::zone_at(std::size_t p, Point at) const { return court::zone_at(at, side_of(*this, p)); }
std::int32_t Ctx::zone_ahead(std::size_t p) const {
  return court::zone_at(ahead_of(*this, p), side_of(*this, p));
}
std::int32_t Ctx::sector(std::size_t p) const { return court::sector_at(position(p), side_of(*this, p)); }
std::int32_t Ctx::sector_at(std::size_t p, Point at) const { return court::sector_at(at, side_of(*this, p)); }
std::int32_t Ctx::sector_ahead(std::size_t p) const {
  return court::sector_at(ahead_of(*this, p), side_of(*this, p));
}

// --- Lists ---

Players Ctx::squad(std::size_t t) const {
  // Players are added in rising order, so the entry at index s is the teammate whose slot is s;
  // in_slot and the slot tables below depend on that.
  Players out;
  for (std::size_t k = 0; k < world.players.size(); ++k) {
    if (team_of(world.players[k]) == t) out.push_back(k);
  }
  return out;
}

namespace {
// Every player, or every player but `but`, sorted natively by distance from `from`.
Players sorted_from(const Ctx& ctx, Point from, std::optional<std::size_t> but) {
  // Only the listed players' keys are set, and only they are read.
  std::array<float, kMaxPlayers> keys;
  Players out;
  for (std::size_t k = 0; k < ctx.players(); ++k) {
    // Keys are stored by player number and not by place in the list, so they stay valid while the
    // sort moves the entries.
    keys[k] = planar(ctx.position(k), from);
    if (k != but) out.push_back(k);
  }
  court::native_sort(out, keys);
  return out;
}
}  // namespace

Players Ctx::by_distance(std::size_t p) const { return sorted_from(*this, position(p), p); }
Players Ctx::by_ball(std::size_t t) const {
  const auto& b = world.ball.position;
  // The sort comes before the filter, so equal distances are settled among all players and not
  // within the team alone.
  Players all = sorted_from(*this, {b[0], b[2]}, std::nullopt);
  all.keep_if([&](std::size_t k) { return team(k) == t; });
  return all;
}
Players Ctx::by_rim() const { return sorted_from(*this, attacked_hoop(), std::nullopt); }
std::optional<std::size_t> Ctx::nearest_to_rim() const {
  const Players list = by_rim();
  if (list.empty()) return std::nullopt;
  return list[0];
}
// Counts from 0, so n = 0 is the team's nearest player; asking past the end gives an empty result.
std::optional<std::size_t> Ctx::nth_of_team_to_rim(std::size_t t, std::size_t n) const {
  Players list = by_rim();
  list.keep_if([&](std::size_t k) { return team(k) == t; });
  if (n >= list.size()) return std::nullopt;
  return list[n];
}
std::optional<std::size_t> Ctx::nth_opponent(std::size_t p, std::size_t n, bool standing) const {
  Players list = by_distance(p);
  const std::size_t mine = team(p);
  // The filter runs before counting: with standing set, a nearest opponent who is diving is passed
  // over, and n = 0 names the next one.
  list.keep_if([&](std::size_t k) { return team(k) != mine && !(standing && down(k)); });
  if (n >= list.size()) return std::nullopt;
  return list[n];
}
std::optional<std::size_t> Ctx::nth_teammate(std::size_t p, std::size_t n) const {
  Players list = by_distance(p);
  const std::size_t mine = team(p);
  // The list from by_distance already leaves out p, so he is never returned as his own teammate.
  list.keep_if([&](std::size_t k) { return team(k) == mine; });
  if (n >= list.size()) return std::nullopt;
  return list[n];
}

namespace {
// Indexed by two slots, it gives the remaining one of three: slots 0 and 2 leave 1. Equal slots
// give that slot back.
constexpr std::size_t kThird[3][3]{{0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
std::optional<std::size_t> in_slot(const Players& squad, std::size_t s) {
  if (s >= squad.size()) return std::nullopt;
  return squad[s];
}
}  // namespace

std::optional<std::size_t> Ctx::other_of(std::size_t p, bool second) const {
  static constexpr std::size_t kFirst[3]{1, 0, 0};
  static constexpr std::size_t kSecond[3]{2, 2, 1};
  // Slots past 2 are treated as 2, which keeps the table index in range for larger teams. Slot 1
  // has slot 0 as first mate and slot 2 as second; a squad too small for the chosen slot gives an
  // empty result.
  const std::size_t s = std::min<std::size_t>(slot(p), 2);
  return in_slot(squad(team(p)), second ? kSecond[s] : kFirst[s]);
}
std::optional<std::size_t> Ctx::third_of(std::size_t a, std::size_t b) const {
  const std::size_t sa = std::min<std::size_t>(slot(a), 2);
  const std::size_t sb = std::min<std::size_t>(slot(b), 2);
  // The answer is taken from a's squad, so it only makes sense when both players are on one team.
  return in_slot(squad(team(a)), kThird[sa][sb]);
}
std::optional<std::size_t> Ctx::third_man(std::size_t p) const {
  const auto c = ball_player();
  // Empty when nobody has or is about to receive the ball, or when that player is an opponent. If
  // p is the ball player himself, the equal slots return p.
  if (!c || team(*c) != team(p)) return std::nullopt;
  return in_slot(squad(team(p)),
                 kThird[std::min<std::size_t>(slot(p), 2)][std::min<std::size_t>(slot(*c), 2)]);
}
std::optional<std::size_t> Ctx::with_role(std::size_t t, std::uint8_t role,
                                          std::span<const std::uint8_t> roles) const {
  for (const std::size_t k : squad(t)) {
    // Roles are indexed by player number, not by slot. If several teammates share the role, the
    // lowest number wins.
    if (k < roles.size() && roles[k] == role) return k;
  }
  return std::nullopt;
}

// --- Numbers and states ---

std::int32_t Ctx::open_frames(std::size_t p) const {
  return coaches[team(p)].open_ticks[std::min<std::size_t>(slot(p), 2)];
}
std::int32_t Ctx::rating(std::size_t p, std::uint32_t kind) const {
  // The kinds are numbered differently from the stored ratings: kind 4 reads entry 8, and kinds 5
  // to 8 read entries 4 to 7.
  static constexpr std::array<std::size_t, 10> kEntries{0, 1, 2, 3, 8, 4, 5, 6, 7, 9};
  if (kind > 9) return 0;
  return angle::rating_points(player(p).ratings[kEntries[kind]]);
}
std::optional<std::int32_t> Ctx::last_stick(std::size_t p) const {
  if (p >= world.last_inputs.size()) return std::nullopt;
  const std::uint16_t word = world.last_inputs[p].move_word;
  // The low byte is x and the high byte y, both signed. A full push along one axis, 127 and 0,
  // gives 64; 127 on both gives 90.5 and rounds to 91, so results above 64 are possible.
  const float x = static_cast<float>(static_cast<std::int8_t>(word & 0xFF)) / 127.0f;
  const float y = static_cast<float>(static_cast<std::int8_t>(word >> 8)) / 127.0f;
  return kovo_base::sat_cast<std::int32_t>(kovo_base::round_half_away(std::sqrt(x * x + y * y) * 64.0f));
}
std::int32_t Ctx::strength_class(std::size_t p) const {
  // A player without a recorded input is treated like one whose stick is at rest, class 0.
  const std::int32_t m = last_stick(p).value_or(0);
  if (m >= 60) return 3;
  if (m >= 40) return 2;
  if (m >= 16) return 1;
  return 0;
}
bool Ctx::down(std::size_t p) const {
  const auto& a = action(p);
  return a.get_if<body::player::Stumbling>() != nullptr || a.get_if<body::player::Dive>() != nullptr;
}
bool Ctx::dunking(std::size_t p) const {
  const auto* d = action(p).get_if<body::player::Dunking>();
  // The Dunking action also carries layups, so its layup flag has to be checked here and in
  // laying_up.
  return d != nullptr && !d->layup;
}
bool Ctx::laying_up(std::size_t p) const {
  const auto& a = action(p);
  if (a.get_if<body::player::Layup>()) return true;
  const auto* d = a.get_if<body::player::Dunking>();
  return d != nullptr && d->layup;
}
bool Ctx::leaping(std::size_t p) const { return world.leaps(p); }
bool Ctx::catching(std::size_t p) const {
  // As the receiver of a flying pass he is catching unless his catch record is still waiting.
  // After the ball arrives, he counts as catching until hold_until, provided he has started no
  // other action.
  if (receiver() == p) {
    // The catch step's record waits for the ball while its first flag is set.
    return !(world.catching && world.catching->player == p && world.catching->flags[0]);
  }
  return holds(p) && action(p).is_none() && world.catch_ && world.catch_->player == p &&
         world.catch_->hold_until > world.tick;
}
bool Ctx::passing_now(std::size_t p, const Brain& brain) const {
  if (action(p).get_if<body::player::Passing>()) return true;
  // Before the passing action begins, only a computer player with the ball can count, judged by
  // what his brain has chosen. A person's intention is not visible here.
  if (!computer_seat(p) || !holds(p)) return false;
  const std::int32_t kind = brain.front_kind();
  return (brain.pad.buttons & 0x100) != 0 || kind == 8 || kind == 23;
}
namespace {
// The clip the player shows now: his stand's chosen script clock, else his gait channel's.
std::uint32_t clip_now(const body::player::Player& p) {
  if (p.stand) {
    const auto& s = *p.stand;
    const auto clocks = s.clocks();
    // The second clock takes precedence when the stand has one and it is in state 1. If the chosen
    // clock is not in state 1, the gait decides instead.
    const auto& clock = (s.second() && clocks[1].state == 1) ? clocks[1] : clocks[0];
    if (clock.state == 1) return clock.script;
  }
  if (p.gait.record) return p.gait.clips[p.gait.side == 2 ? 1 : 0];
  return p.gait.clip;
}
}  // namespace
bool Ctx::posting_up(std::size_t p) const {
  // Judged by the clip on show and not by the action, so it follows whatever clip_now picks;
  // post_defending works the same way.
  const std::uint32_t c = clip_now(player(p));
  return (c >= 704 && c <= 707) || c == 712 || c == 713;
}
bool Ctx::post_defending(std::size_t p) const {
  const std::uint32_t c = clip_now(player(p));
  return c == 398 || c == 399 || (c >= 716 && c <= 719);
}
bool Ctx::closing_on_ball(std::size_t p) const {
  const auto h = holder();
  if (!h || *h == p) return false;
  const auto& me = player(p);
  if (between(p, *h) > 10.0f || me.speed == 0.0f || me.locomotion == 0) return false;
  // The difference is wrapped before its size is taken, so two headings on either side of the
  // wrap-around point compare as close.
  return std::abs(court::wrap(facing_heading(p) - angle_between(p, *h))) <= 341;
}
std::size_t Ctx::rebounders(std::span<const std::size_t> list) const {
  std::size_t n = 0;
  for (const std::size_t q : list) {
    // A computer player counts as soon as his brain presses the button, a person only once the
    // jump has begun.
    const bool pressing = computer_seat(q) && q < brains.size() && (brains[q].buttons & 0x100000) != 0;
    if (action(q).get_if<body::player::ReboundJump>() || pressing) ++n;
  }
  return n;
}

// --- The game memory ---------------------------------------------------------------------------------------

void track(Game& game, const World& world, std::span<const std::uint8_t> seats) {
  // Brings the memory up to date with the world. It runs once per team step, before the coaches,
  // which then decide on the present situation.
  game.phase = static_cast<std::int32_t>(world.phase.state);
  game.phase_count = static_cast<std::int32_t>(world.phase.in_state_ticks);
  game.phase_side = world.phase.side;

  const ball::Ball& ball = world.ball;
  std::int32_t s = 1;
  if (std::holds_alternative<ball::Held>(ball.state)) {
    // A wind-up already counts as situation 4, the same as a ball in flight, so a short pass still
    // registers as one for the catch check further down.
    s = world.pass_windup ? 4 : 3;
  } else if (std::holds_alternative<ball::Pass>(ball.state)) {
    s = 4;
  } else if (std::holds_alternative<ball::Shot>(ball.state)) {
    s = ball.touched ? 6 : 5;
  } else if (world.toss.state == 2) {
    s = 7;
  } else {
    s = ball.rebound ? 0 : 1;
  }
  // The count starts at 0 on the tick of a change: three ticks in one situation give 0, 1, 2. It
  // must be worked out before the situation is overwritten.
  game.situation_ticks = s == game.situation ? game.situation_ticks + 1 : 0;
  // The old value is kept because the catch check below asks what the ball was doing one step
  // earlier.
  const std::int32_t s0 = game.situation;
  game.situation = s;

  if (const auto h = ball.holder()) {
    const auto hi = static_cast<std::int32_t>(*h);
    if (hi == game.holder) {
      ++game.held_ticks;
    } else {
      // Stored as player number plus one, so that 0 can mean no catch: player 2 receiving a pass
      // gives 3. A new holder who did not get the ball from a pass sets it to 0.
      game.caught_from_pass = s0 == 4 ? hi + 1 : 0;
      game.held_ticks = 0;
      game.holder = hi;
    }
    game.holder_team = static_cast<std::int32_t>(team_of(world.player_at(*h)));
  } else {
    // Only the holder and his count are cleared; holder_team keeps the team that last held the
    // ball.
    game.holder = -1;
    game.held_ticks = 0;
  }

  // A person-played defender camping in the paint.
  if (game.phase != 3) {
    // The hoop attacked by the side in possession is the one whose paint the defenders may be
    // camping in.
    const auto& c = world.hoops[target_hoop(world.possession)].centre;
    for (std::size_t k = 0; k < world.players.size() && k < game.lane_ticks.size(); ++k) {
      const auto& p = world.players[k];
      if (team_of(p) == (world.possession == 0 ? 0u : 1u)) {
        game.lane_ticks[k] = 0;
      } else if (k >= seats.size() || seats[k] == 0) {
        // Stepping out only pauses the count. It goes back to 0 when the player's own team has
        // possession.
        if (std::abs(p.position[1]) < 7.0f && planar(p.position, {c[0], c[2]}) < 10.0f) ++game.lane_ticks[k];
      }
    }
  }

  // The meter latches cross over: entry 0 follows team 1.
  const bool l0 = world.teams[0].level != 0;
  const bool l1 = world.teams[1].level != 0;
  // Only a rise is latched: when team 1's level leaves 0, meter_rose[0] becomes true, and nothing
  // here sets it back. The comparison needs last step's meter_was, so that is updated last.
  if (l1 && !game.meter_was[1]) game.meter_rose[0] = true;
  if (l0 && !game.meter_was[0]) game.meter_rose[1] = true;
  game.meter_was = {l0, l1};
}

bool lane_open(const World& world, std::size_t p) {
  world.check_player(p);
  // A view of its own: computer seats everywhere, idle Brains, an empty memory and a generator
  // that is thrown away.
  rng::Rng draws = world.generator;
  // Static because the view holds spans onto the seats and inputs, and the arrays must outlive it.
  static constexpr std::array<std::uint8_t, kMaxPlayers> kSeats = [] {
    std::array<std::uint8_t, kMaxPlayers> all{};
    all.fill(1);
    return all;
  }();
  static const std::array<input::Input, kMaxPlayers> kInputs{};
  Ctx ctx{world, draws, Game{}};
  const std::size_t count = std::min(world.players.size(), kMaxPlayers);
  for (std::size_t i = 0; i < count; ++i) ctx.brains.push_back(BrainView{});
  ctx.computer = std::span<const std::uint8_t>(kSeats).first(count);
  ctx.inputs = std::span<const input::Input>(kInputs).first(count);
  ctx.tick = world.tick;
  // An all-zero memory, as the neutral view has it.
  ctx.game.holder = 0;
  ctx.game.phase_side = 0;
  ctx.game.holder_team = 0;
  ctx.game.spots_tick = 0;
  return offence::path_open_ignoring(ctx, p, std::nullopt);
}

}  // namespace ai

// --- The world's AI pass -------------------------------------------------------------------------------

void World::fit_brains() {
  // A changed player count discards every brain and starts afresh, because the entries are matched
  // to players by index.
  if (ai.brains.size() != players.size()) ai.brains.assign(players.size(), ai::Brain{});
}

bool World::lane_open(std::size_t j) const { return ai::lane_open(*this, j); }

const ai::pad::Pad* World::ai_pad(std::size_t player) const { return ai.pad_of(player); }

const std::array<std::int32_t, 3>& World::defending_men() const { return ai.men(possession == 0 ? 1 : 0); }

void World::hand_over_restart() {
  // The request is a player number counted from 1, with 0 for none. It is cleared before it is
  // checked, so it acts at most once, even when out of range.
  const std::int32_t q = ai.game.restart.stolen;
  ai.game.restart.stolen = 0;
  if (q <= 0 || static_cast<std::size_t>(q) > players.size()) return;
  // The ball is made loose and its pass and shot records dropped before take_ball, so nothing of
  // the interrupted play remains. A request of 4 gives it to player index 3.
  ball.state = ball::Loose{};
  ball.pass.reset();
  ball.shot.reset();
  ball.rebound = false;
  ball.touched = false;
  take_ball(static_cast<std::size_t>(q - 1));
}

void World::ai_team_step(const ai::Frame& frame) {
  // The AI's state leaves the world while the coaches run on it (moving it allocates nothing).
  fit_brains();
  ai::State state = std::move(ai);
  // Until the state is moved back, the world itself has an empty AI state; code called from the
  // coaches has to read brains and memory through the view, not through world.ai.
  ai = ai::State{};
  // The coaches draw from a copy because they see the world as const. Storing it back below keeps
  // later draws from repeating these.
  rng::Rng draws = generator;
  ai::track(state.game, *this, frame.computer);
  // The view copies the memory, so it must be made after track has updated it.
  ai::Ctx ctx = frame.ctx(*this, draws, state);
  // Both teams share one memory and one generator, so team 0 going first is part of the result:
  // its draws and notes affect team 1.
  for (std::size_t team = 0; team < 2; ++team) ai::team::update(ctx, state.coaches, state.brains, team);
  state.game = ctx.game;
  generator = draws;
  ai = std::move(state);
  // Has to wait until the state is back, since it reads and clears the request in ai.game.
  hand_over_restart();
}

std::optional<input::Input> World::ai_player(const ai::Frame& frame, std::size_t i) {
  if (i >= frame.computer.size() || i >= frame.pad_off.size()) {
    throw kovo_base::Panic(fmt::format("player index {} out of range of the AI frame", i));
  }
  const bool computer = frame.computer[i] != 0;
  // The AI also plays for a person while a restart is being driven or his pad is off. In other
  // cases the empty result says the AI has no input for him.
  if (!computer && !frame.restart_drive && frame.pad_off[i] == 0) return std::nullopt;
  if (i >= ai.brains.size()) throw kovo_base::Panic(fmt::format("player {} has no AI brain", i));

  rng::Rng draws = generator;
  ai::Ctx ctx = frame.ctx(*this, draws, ai);
  ai::run_player(ctx, ai.brains[i], i);
  input::Input in = ai::pad::to_input(ctx, i, ai.brains[i].pad);
  // Marks real computer seats only; a person whom the AI moves for a while does not get the flag.
  if (computer) in.buttons |= input::button::kComputer;

  // The requests are read and cleared before the memory goes back.
  ai::Game& game = ctx.game;
  const std::int32_t passer = std::exchange(game.special_passer, 0);
  const std::int32_t look = std::exchange(game.special_look, 0);
  const std::array<float, 3> point = std::exchange(game.special_point, {});
  const std::int32_t chaser = std::exchange(game.stalled_chaser, 0);
  // Memory and generator go back before the actions below. Stored afterwards, these older copies
  // would overwrite anything the actions had changed or drawn.
  ai.game = game;
  generator = draws;

  // Turns a number counted from 1 into an index: 0, negative numbers and numbers past the list
  // mean nobody, and 6 means index 5.
  const auto player_of = [&](std::int32_t number) -> std::optional<std::size_t> {
    if (number <= 0 || static_cast<std::size_t>(number) > players.size()) return std::nullopt;
    return static_cast<std::size_t>(number - 1);
  };
  // Granted only while nobody holds the ball. It comes before the pass request, whose holder check
  // then sees the result.
  if (const auto q = player_of(chaser); q && !ball.holder().has_value()) take_ball(*q);
  if (const auto p = player_of(passer)) {
    const std::int32_t aim = ai.brains[*p < ai.brains.size() ? *p : i].pad.aim_at;
    // An aim outside the player list falls back to the passer himself.
    const std::size_t target =
        aim >= 0 && static_cast<std::size_t>(aim) < players.size() ? static_cast<std::size_t>(aim) : *p;
    // The pass needs the ball, a free body and 0.2 of turbo; the small allowance lets through a
    // value that rounding has left just under 0.2. A request that fails this is dropped, since it
    // has already been cleared.
    if (ball.holder() == *p && players[*p].action.is_none() && turbo_of(*p).value + 1e-6f >= 0.2f) {
      drain_turbo(*p, 0.2f);
      // A named player is looked at: the pass-out goes off his head; otherwise off the point.
      if (const auto v = player_of(look)) {
        special_pass_press(*p, target, head_point(*v), ball::passout::Head{*v});
      } else {
        special_pass_press(*p, target, point, ball::passout::Board{});
      }
    }
  }
  return in;
}

}  // namespace kovo_sim
