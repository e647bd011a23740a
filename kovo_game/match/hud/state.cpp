/*
 * Advances the HUD's state by one tick from the simulated world and the tick's inputs, and turns
 * game events into pop-ups, gauge changes, banners and notices. `step` is the driver: it first
 * records each player's current move, then settles what covers the HUD (intro, tape, staged
 * scene), and then hands the tick's events to `on_event`. That order matters, because a score's
 * pop-up looks up the move recorded earlier. The banner and blinkers run next, and everything
 * after them is skipped while `covered` is set. The remaining stages count down timers held in
 * `HudState`, so an event only starts an effect and later steps play it out.
 */
#include "kovo_game/match/hud/state.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/num.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/text.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_game::hud {

namespace {

namespace ev = kovo_sim::event;

// The overlays lines of the pop-ups that take no move name.
constexpr std::uint32_t kLongJumper = 19, kJumper = 20, kPutback = 21, kBlock = 30, kSteal = 31, kPick = 26,
                        kPumpFake = 27, kDive = 29, kRebound = 32, kCounter = 34, kSpecial = 3, kCombo = 15,
                        kPocket = 37, kCancel = 38;
// The combo line's closing words.
constexpr std::uint32_t kAllSix = 12, kHighFinish = 14;
constexpr std::uint32_t kOpponents = 47, kNowPlaying = 50;

// The overlays line naming each of the 22 combo step kinds.
constexpr std::array<std::uint32_t, 22> kStepLines = {16, 17, 18, 19, 20, 21, 22, 3,  23, 51, 24,
                                                      25, 26, 27, 28, 29, 32, 25, 38, 30, 31, 34};

// Kinds 0, 1 and 6. `on_event` uses this twice: these baskets leave the score read-out to its
// animation, and they take the numbered special line.
bool special_basket(const kovo_sim::rules::kovo::Basket& b) { return b.kind <= 1 || b.kind == 6; }

// Kinds 2 to 5 pay their trick points. A negative value is raised to 0 first, since the cast to
// unsigned would turn it into a huge number.
std::uint32_t basket_points(const kovo_sim::rules::kovo::Basket& b) {
  if (special_basket(b)) return b.level <= 1 ? 25000 : 50000;
  if (b.kind > 5) return 0;
  return static_cast<std::uint32_t>(std::max(b.trick_points(), 0));
}

// The pop-up name of a move row: its place among the executable's dunk names (0..59) or lay-up
// names (0..27), which list the moves in the order of their style numbers; none for an id past
// the move table.
std::optional<std::uint64_t> popup_name(std::uint8_t row) {
  const auto* r = kovo_sim::body::timing::move_row(row);
  if (r == nullptr) return std::nullopt;
  return r->style;
}

// An index past the player list counts as team 0. The result is not limited to 0 or 1, so callers
// that index a two-entry array clamp it themselves.
std::size_t team_of(const kovo_sim::World& world, std::size_t player) {
  return player < world.players.size() ? world.players[player].team : 0;
}

MeterGauge& gauge(HudState& s, std::size_t team) { return s.meters[side_of(team)]; }

// The gauge after the team's full meter was spent or dropped.
void spent(MeterGauge& g) {
  g.shown = 0.0f;
  // Starts the size animation that `meter_gauge` counts down from 70.
  g.pulse = 70;
  g.draining = g.ready = g.pocketed = g.glow = false;
  g.blink = 255;
}

// Puts a visible banner into its closing kind, 2, which `step` hides once its frame reaches 12. A
// hidden banner stays hidden.
void leave_banner(HudState& s) {
  if (s.banner.kind == 0) return;
  s.banner.kind = 2;
  s.banner.frame = 0;
}

// Opponents are listed only when every seat is on one side, 0 or 1; with seats on both sides, or
// none, no panel is made. The check on `side` also keeps `1 - side` a valid index.
void opponents_panel(HudState& s, const StepInputs& in) {
  if (in.seat_sides.empty()) return;
  const std::size_t side = in.seat_sides.front();
  if (side > 1 ||
      !std::all_of(in.seat_sides.begin(), in.seat_sides.end(), [&](std::size_t x) { return x == side; }))
    return;
  Panel p;
  p.lines.emplace_back(overlay(in.gm, kOpponents), kSlate);
  for (const auto& name : in.players[1 - side])
    if (name) p.lines.emplace_back(*name, kCream);
  // Lets `panel_timing` put queued lines, such as a waiting song card, into this panel when its
  // time is up.
  p.chains = true;
  // Every panel, this one included, stands at the left.
  p.right = false;
  s.panel = std::move(p);
}

void song_card(HudState& s, const StepInputs& in, bool intro_running) {
  std::vector<Line> lines;
  lines.emplace_back(in.song.first, kCream);
  lines.emplace_back("\"" + in.song.title + "\"", kCream);
  // The second text is left out when it is empty or starts with a space.
  if (!in.song.second.empty() && in.song.second.front() != ' ') lines.emplace_back(in.song.second, kCream);
  lines.emplace_back(overlay(in.gm, kNowPlaying), kSlate);
  // The card must not replace an opponents panel that is showing or may appear when the intro
  // ends, so its lines wait in `queued_lines` until `panel_timing` takes them.
  if (intro_running || (s.panel && s.panel->chains)) {
    s.queued_lines = std::move(lines);
    return;
  }
  Panel p;
  p.lines = std::move(lines);
  s.panel = std::move(p);
}

// Animates a changed score: the old number stays in `shown` for 120 ticks while the scale moves,
// then the new one replaces it. A score that changes again meanwhile does not restart the count;
// the latest value is taken at the end.
void score_gauge(ScoreGauge& g, std::uint32_t score) {
  g.actual = score;
  const float rest = score < 100 ? 0.75f : 0.6f;
  if (g.actual == g.shown) {
    g.scale = rest;
  } else if (g.ticks >= 120) {
    g.shown = g.actual;
    g.ticks = 0;
    g.scale = rest;
  } else {
    // The scale starts at 0.35, gains 0.0117 on each of ticks 1 to 50 to reach about 0.935, then
    // loses 0.005 on each of ticks 51 to 119 to end near 0.59.
    g.scale = g.ticks == 0 ? 0.35f : g.ticks < 51 ? g.scale + 0.0117f : g.scale - 0.005f;
    ++g.ticks;
  }
}

// Moves the bar towards the team's meter, where 50000 is a full gauge, so 25000 aims at half of
// `kGaugeFull`. It also runs the ready blink and the size pulse.
void meter_gauge(MeterGauge& g, std::uint32_t meter) {
  const float target = static_cast<float>(meter) / 50000.0f * kGaugeFull;
  if (!g.draining) {
    const float d = target - g.shown;
    // The bar climbs by 0.25 or falls by 1 per tick. A smaller gap is closed at once, so the bar
    // cannot overshoot and jitter around the target.
    g.shown = d > 0.25f ? g.shown + 0.25f : d < -1.0f ? g.shown - 1.0f : target;
  } else if (g.shown > 0.0f) {
    // Draining has two parts: `shown` falls by 2 per tick to zero, then `ghost` falls by 2 per
    // tick until it is within 2 of the target. Only then does the bar follow the meter again.
    g.shown = std::max(g.shown - 2.0f, 0.0f);
  } else if (g.ghost - target > 2.0f) {
    g.ghost -= 2.0f;
  } else {
    g.draining = g.pocketed = false;
    g.shown = target;
  }
  if (g.ready) g.blink = static_cast<std::uint8_t>(g.blink - 3);
  if (g.pulse >= 0) {
    const std::int32_t p = g.pulse;
    // From 70 the pulse grows for 20 ticks (to about 1.22 times the size), shrinks for 30, grows
    // for 15 and shrinks for 5. A 1% growth and a 1% shrink do not quite cancel, so the tick at 0
    // restores the exact 113 x 17. The pulse then rests at -1.
    if (p > 50 || (p >= 6 && p <= 20)) {
      g.size = {g.size[0] * 1.01f, g.size[1] * 1.01f};
    } else if (p >= 1) {
      g.size = {g.size[0] * 0.99f, g.size[1] * 0.99f};
    } else {
      g.size = {113.0f, 17.0f};
    }
    --g.pulse;
  }
}

// True when the coming basket could decide the game and no other notice is in the way.
bool next_basket_wanted(const HudState& s, const kovo_sim::World& w, const StepInputs& in) {
  if (!in.help_on || s.violation_ticks != 0 || s.combo_line || in.no_people || w.restart == 2) return false;
  const std::int64_t target = w.rules.target;
  if (w.rules.goal == 0) {
    for (std::size_t t = 0; t < 2; ++t) {
      const std::int64_t score = w.goal_scores[t];
      // Both teams must be at most one short of the target. With a target of 21, 20 to 20 passes,
      // but 20 to 19 fails because the second team still needs 2. The 64-bit difference may go
      // negative, and the maximum with 0 treats a passed target as nothing left.
      if (std::max<std::int64_t>(target - score, 0) > 1) return false;
    }
    return true;
  }
  if (w.rules.goal == 1) {
    const std::size_t p = w.possession;
    if (p > 1) return false;
    const auto& own = w.teams[p];
    // In this mode the team in possession must have reached the target in trick points, be
    // strictly ahead, and play under rules where the meter fills.
    return std::int64_t{own.trick_points} >= target && w.meter_fills() &&
           own.trick_points > w.teams[1 - p].trick_points;
  }
  return false;
}

// A panel stays up for 180 ticks, then either takes over the queued lines for another 180 or
// leaves. The leaving count starts at 0 and the panel is removed on the call that finds it at 10.
void panel_timing(HudState& s) {
  if (!s.panel) return;
  Panel& p = *s.panel;
  const bool held = s.violation_ticks > 0 || s.combo_line || s.clock_warning;
  if (p.leaving) {
    const std::uint32_t before = p.ticks++;
    if (before >= 10) s.panel.reset();
    return;
  }
  // A violation, combo line or clock warning holds a panel near its start, so it gets its full
  // time afterwards. A panel already past 119 ticks runs on.
  if (held && p.ticks <= 119) {
    p.ticks = 1;
    return;
  }
  if (p.ticks < 180) {
    ++p.ticks;
    return;
  }
  if (p.chains && s.queued_lines) {
    p.lines = std::move(*s.queued_lines);
    s.queued_lines.reset();
    p.ticks = 0;
    // Clearing `chains` makes the second set of lines the last: when its time is up the panel
    // leaves.
    p.leaving = p.chains = p.right = false;
  } else {
    p.leaving = true;
    p.ticks = 0;
  }
}

}  // namespace

std::string overlay(const boards::Gm* gm, std::uint32_t n) {
  if (gm == nullptr || n > 0xFF) return {};
  return look::unescape(gm->text(static_cast<std::uint16_t>(0x5900 + n)));
}

Rgba team_colour(const kovo_sim::World& world, std::size_t team) {
  return team < 2 && world.teams[team].level != 0 ? kGold : kOrange;
}

// Each side has two slots. The first is used when its name has run out; otherwise the second is
// taken, even if that overwrites a pop-up still showing. The newest is marked as the front one.
void place_popup(HudState& state, std::size_t team, std::string text, std::uint64_t points, Rgba colour) {
  auto& set = state.popups[side_of(team)];
  const std::size_t slot = set[0].name_ticks == 0 ? 0 : 1;
  Popup& p = set[slot];
  p.text = std::move(text);
  p.points = fmt::format("{}", points);
  p.colour = colour;
  p.name_ticks = 90;
  // The points wait: `step_popups` starts them when the name's count is at 75, 15 ticks after
  // placement.
  p.points_ticks = 0;
  p.front = true;
  set[1 - slot].front = false;
}

void HudState::step_popups() {
  std::int32_t busy = 0, most = 0;
  for (const auto& set : popups) {
    for (const Popup& p : set) {
      if (p.name_ticks > 0) {
        ++busy;
        most = std::max(most, p.name_ticks);
      }
    }
  }
  // With two or more names up across both sides, every one older than the newest is hurried. A
  // name at 40 with 26 points ticks drops to 15 and 15. One at 80 drops to 75, so the loop below
  // starts its points in the same call. Names tied for newest are left alone.
  if (busy >= 2) {
    for (auto& set : popups) {
      for (Popup& p : set) {
        if (p.name_ticks <= 0 || p.name_ticks >= most) continue;
        p.name_ticks = p.name_ticks >= 76 ? 75 : std::min(p.name_ticks, 15);
        p.points_ticks = p.points_ticks >= 46 ? 45 : std::min(p.points_ticks, 15);
      }
    }
  }
  for (auto& set : popups) {
    for (Popup& p : set) {
      if (p.name_ticks <= 0) {
        // Points can outlast their name after hurrying, so they keep counting down alone.
        if (p.points_ticks > 0) --p.points_ticks;
      } else if (p.name_ticks == 75) {
        p.name_ticks = 74;
        p.points_ticks = 60;
      } else {
        const std::int32_t was = p.name_ticks--;
        if (was < 75 && p.points_ticks > 0) --p.points_ticks;
      }
    }
  }
}

// Builds the text of a combo from six slots filled towards the end: leading negative entries are
// unused. A negative or unknown kind after the first used slot rejects the whole line, as does an
// empty list.
std::optional<std::string> combo_line(const std::array<std::int8_t, 6>& steps, const boards::Gm* gm) {
  std::size_t first = 0;
  while (first < 6 && steps[first] < 0) ++first;
  if (first == 6) return std::nullopt;
  std::string line;
  for (std::size_t k = first; k < 6; ++k) {
    const std::int8_t kind = steps[k];
    if (kind < 0 || kind >= 22) return std::nullopt;
    if (k > first) {
      line += " + ";
      // Lines of four or more steps break before the fifth slot. Four steps (first = 2) split two
      // and two; six split four and two.
      if (first < 3 && k == 4) line += '\n';
    }
    line += overlay(gm, kStepLines[static_cast<std::size_t>(kind)]);
  }
  if (first == 0) line += " " + overlay(gm, kAllSix);
  if (steps[5] >= 19) line += " " + overlay(gm, kHighFinish);
  line += " " + overlay(gm, kCombo);
  return line;
}

// Applies one event to the HUD state. Move names, putback flags and trick data come from what
// `step` or earlier events stored per player, so `step` must have sized and filled those lists
// first.
void on_event(HudState& s, const kovo_sim::Event& event, const kovo_sim::World& world, const StepInputs& in) {
  const auto popup = [&](std::size_t team, std::string text, std::uint64_t points) {
    place_popup(s, team, std::move(text), points, team_colour(world, team));
  };
  const auto row = [&](std::size_t team, std::uint32_t line, std::uint64_t points) {
    popup(team, overlay(in.gm, line), points);
  };
  const auto entry = [](const std::vector<std::uint64_t>& list, std::size_t player) {
    return player < list.size() ? list[player] : 0;
  };
  const Names* names = in.names;

  if (const auto* e = event.get_if<ev::Score>()) {
    if (e->team > 1) return;
    if (!special_basket(e->basket)) {
      for (std::size_t t = 0; t < 2; ++t) {
        ScoreGauge& g = s.scores[side_of(t)];
        // Setting `shown` and `actual` together skips the count animation of `score_gauge`, so an
        // ordinary basket appears at once on both read-outs.
        g.shown = g.actual = world.goal_scores[t];
        g.ticks = 0;
      }
    }
    // A combo pop-up from earlier in this tick's events already covers the team's basket, so the
    // score adds none. This relies on the combo event coming before the score.
    if (s.combo_team == e->team) return;
    const auto& b = e->basket;
    const std::uint32_t points = basket_points(b);
    std::string text;
    switch (b.kind) {
      case 2:
        if (b.flag_set()) {
          row(e->team, kLongJumper, 750);
        } else {
          row(e->team, kJumper, 250);
        }
        return;
      case 3:
        // The flag was stored when the player's dunk was last seen, and it replaces the move's own
        // name and points with a fixed line.
        if (e->player < s.putback.size() && s.putback[e->player]) {
          row(e->team, kPutback, 2000);
          return;
        }
        if (names) text = names->dunk(entry(s.dunk_name, e->player));
        popup(e->team, std::move(text), points);
        return;
      case 4:
        if (names) text = names->layup(entry(s.layup_name, e->player));
        popup(e->team, std::move(text), 1000);
        return;
      case 5:
        if (names) text = names->alley_oop(0);
        popup(e->team, std::move(text), points);
        return;
      default:
        if (!special_basket(b)) return;
        popup(e->team, overlay(in.gm, kSpecial) + (b.level <= 1 ? "1" : "2"), points);
        return;
    }
  }
  if (const auto* e = event.get_if<ev::Block>()) return row(team_of(world, e->player), kBlock, 2500);
  if (const auto* e = event.get_if<ev::Goaltend>()) return row(team_of(world, e->player), kBlock, 2500);
  if (const auto* e = event.get_if<ev::Steal>()) return row(team_of(world, e->player), kSteal, 1000);
  if (const auto* e = event.get_if<ev::Rebound>()) return row(team_of(world, e->player), kRebound, 500);
  if (const auto* e = event.get_if<ev::Counter>()) return row(team_of(world, e->player), kCounter, 3000);
  if (const auto* e = event.get_if<ev::Pick>()) return row(team_of(world, e->screener), kPick, 500);
  if (const auto* e = event.get_if<ev::Dive>()) return row(team_of(world, e->player), kDive, 500);
  if (const auto* e = event.get_if<ev::PumpFake>()) {
    // The pop-up goes to the team facing the event's player. Clamping the team to 1 keeps the
    // unsigned subtraction from wrapping.
    const std::size_t other =
        e->player < world.players.size() ? 1 - std::min<std::size_t>(world.players[e->player].team, 1) : 1;
    return row(other, kPumpFake, 500);
  }
  if (const auto* e = event.get_if<ev::Pass>()) {
    const auto style = static_cast<std::uint8_t>(e->style);
    if (names && (style == 4 || style == 3))
      popup(team_of(world, e->from), std::string(names->pass(style == 4 ? 0 : 1)), 3000);
    return;
  }
  if (const auto* e = event.get_if<ev::Trick>()) {
    const std::size_t team = std::min<std::size_t>(team_of(world, e->player), 1);
    // The script and points are kept because a later slam event shows the same trick name and
    // points again.
    if (e->player < s.trick_script.size()) s.trick_script[e->player] = e->script;
    s.trick_points[team] = e->points;
    if (names) popup(team, "*" + std::string(names->trick(e->script)) + "*", e->points);
    return;
  }
  if (const auto* e = event.get_if<ev::Slam>()) {
    const std::size_t team = std::min<std::size_t>(team_of(world, e->player), 1);
    if (names) popup(team, std::string(names->trick(entry(s.trick_script, e->player))), s.trick_points[team]);
    return;
  }
  if (const auto* e = event.get_if<ev::Combo>()) {
    if (e->team > 1) return;
    // The sum is made in 64 bits, and a negative newest amount counts as 0.
    row(e->team, kCombo, std::uint64_t{e->paid} + static_cast<std::uint64_t>(std::max(e->newest, 0)));
    s.combo_team = e->team;
    if (!in.no_people) {
      if (auto line = combo_line(e->walked, in.gm)) {
        s.combo_line = std::move(line);
        s.combo_line_ticks = 240;
      }
    }
    return;
  }
  if (const auto* e = event.get_if<ev::BrevantoReady>()) {
    if (e->team > 1) return;
    gauge(s, e->team).ready = gauge(s, e->team).glow = true;
    return;
  }
  if (const auto* e = event.get_if<ev::MeterDropped>()) {
    if (e->team <= 1) spent(gauge(s, e->team));
    return;
  }
  if (const auto* e = event.get_if<ev::Pocket>()) {
    if (e->team > 1) return;
    MeterGauge& g = gauge(s, e->team);
    g.shown = 0.0f;
    g.pulse = 70;
    g.size = {113.0f, 17.0f};
    g.ready = false;
    // Unlike `spent`, this keeps the glow on and marks the gauge as pocketed; the pulse size is
    // reset so a pulse already running does not add to the new one.
    g.pocketed = g.glow = true;
    g.blink = 255;
    place_popup(s, e->team, overlay(in.gm, kPocket), 0, kGold);
    return;
  }
  if (const auto* e = event.get_if<ev::Cancel>()) {
    if (e->team > 1) return;
    MeterGauge& g = gauge(s, e->team);
    g.ready = g.glow = false;
    row(e->team, kCancel, 5000);
    MeterGauge& other = gauge(s, 1 - e->team);
    // The other team's gauge drains: its bar empties first, then the ghost falls from full down to
    // the real meter, as `meter_gauge` plays it.
    other.draining = true;
    other.ghost = kGaugeFull;
    other.glow = false;
    return;
  }
  if (const auto* e = event.get_if<ev::Brevanto>()) {
    spent(gauge(s, std::min<std::size_t>(team_of(world, e->player), 1)));
    // The HUD stays covered until the intro, tape or task handling in `step` clears it, normally
    // together with `leave_banner`.
    s.covered = true;
    s.banner.kind = e->level <= 1 ? 3 : 4;
    s.banner.variant = e->level >= 2 ? 1 : 0;
    s.banner.frame = 0;
    return;
  }
  if (event.get_if<ev::ShotClockViolation>()) {
    s.violation_ticks = 180;
    s.clock_warning = false;
  }
}

// Runs once per HUD tick. It may run again for the same world tick, so events are guarded
// separately while the timers still advance.
void step(HudState& s, const kovo_sim::World& world, const StepInputs& in) {
  // 1. The per-player lists.
  const std::size_t players = world.players.size();
  s.trick_script.resize(players, 0);
  s.dunk_name.resize(players, 0);
  s.layup_name.resize(players, 0);
  s.putback.resize(players, false);
  // Names are stored while the move is under way and kept afterwards, since the score event can
  // arrive when the player is no longer in that action. A row without a table entry leaves the
  // earlier name in place.
  for (std::size_t i = 0; i < players; ++i) {
    const auto& action = world.players[i].action;
    if (const auto* d = action.get_if<kovo_sim::body::player::Dunking>()) {
      s.putback[i] = d->style == kovo_sim::body::player::DunkStyle::Putback;
      if (const auto n = popup_name(d->row)) s.dunk_name[i] = *n;
    } else if (const auto* l = action.get_if<kovo_sim::body::player::Layup>()) {
      if (const auto n = popup_name(l->row)) s.layup_name[i] = *n;
    }
  }

  // 2. The match intro.
  bool intro_running = false;
  if (in.intro) {
    // A new identity means a new intro part. The first covers the HUD and may start the place
    // card; the first change to another part removes that card.
    if (!s.intro_part || s.intro_part->first != in.intro->identity) {
      if (s.intro_part) {
        if (s.intro_parts_max++ == 0) s.place_card.reset();
      }
      const bool first = s.intro_parts == 0;
      ++s.intro_parts;
      s.covered = true;
      if (first && in.intro->phase < 2) s.place_card = 0;
    }
    s.intro_part = std::pair{in.intro->identity, s.intro_parts};
    intro_running = true;
  } else {
    s.intro_part.reset();
    // Runs only on the step where the intro goes away, so it does not uncover the HUD again on
    // later steps when something else has covered it.
    if (!s.intro_idle) {
      s.intro_parts_max = std::max(s.intro_parts_max, s.intro_parts);
      s.place_card.reset();
      s.covered = false;
      if (!in.lesson && !in.no_people && world.tick == 0) opponents_panel(s, in);
    }
  }
  s.intro_idle = !in.intro.has_value();

  // 3. The replay tape.
  if (in.tape && in.tape->state != 5 && in.tape->state != 7) {
    if (in.tape->started) {
      s.covered = true;
      s.banner = {0, 1, 0};
    }
    // Checked after `started`, so a tape that starts and ends in one step leaves the HUD
    // uncovered.
    if (in.tape->ended) {
      s.covered = false;
      leave_banner(s);
    }
  }
  // 4. The tape's special-move task.
  if (in.task_done) {
    s.covered = false;
    leave_banner(s);
  }
  // 5. The world's special-move task: its first stage is the staged scene (or, counting down,
  // the wait before the special move's shot).
  if (!in.replayed && !(in.tape && in.tape->playing_back)) {
    const auto& task = world.brevanto_task;
    const bool running = task.has_value() && (task->mode == 0 || task->state <= 1);
    // Acts only on the change from running to not running. Uncovering on every idle step would
    // undo a cover set by the intro or the tape.
    if (s.staged_seen && !running) {
      s.covered = false;
      leave_banner(s);
    }
    s.staged_seen = running;
  }

  // 6. The song card.
  if (in.song_on && !in.no_people && in.song.identity != s.song) {
    // Remembering the identity shows each song's card once. While the song is off or there are no
    // people it is not stored, so the card can still come later.
    s.song = in.song.identity;
    if (s.song) song_card(s, in, intro_running);
  }

  // 7 and 8. The tick's events, once per world tick, and the shot clock.
  if (s.events_tick != world.tick && !in.replayed) {
    s.events_tick = world.tick;
    s.combo_team.reset();
    for (const kovo_sim::Event& e : in.events) on_event(s, e, world, in);

    if (world.rules.shot_clock_on != 0 && world.restart == 0) {
      const float left = std::max(world.shot_clock, 0.0f);
      // A NaN passes through the maximum above, so it is caught here and read as 0.
      const std::int32_t whole =
          std::isnan(world.shot_clock) ? 0 : kovo_base::sat_cast<std::int32_t>(std::trunc(left));
      const std::uint32_t r = static_cast<std::uint32_t>(whole % 60);
      const std::uint32_t shown = r + 1;
      if (s.clock_last != shown) {
        // The warning needs fewer than 8 whole seconds and a falling count. At 8.2 the display is
        // 9 with no warning; at 7.9 it is 8 and the warning starts. A clock set back to a higher
        // number turns it off.
        s.clock_warning = r < 8 && (!s.clock_last || shown < *s.clock_last);
        s.clock_shown = shown;
        s.clock_last = shown;
      }
    } else if (s.clock_last) {
      s.clock_warning = false;
      // Forgetting the last number makes the next reading count as new when the clock resumes.
      s.clock_last.reset();
    }
  }

  // 9. The banner and the blinkers.
  if (s.banner.kind != 0) {
    // Banner frames advance before the covered check, so a banner that covers the HUD still
    // animates.
    ++s.banner.frame;
    if (s.banner.kind == 2 && s.banner.frame >= 12) s.banner.kind = 0;
  }
  if (s.place_card) ++*s.place_card;
  // The 8-bit value wraps: 255 falls by 3 to 0, and the next step gives 253.
  s.blink_a = static_cast<std::uint8_t>(s.blink_a - 3);
  s.blink_b = static_cast<std::uint8_t>(s.blink_b - 3);

  // 10. Nothing more moves while the HUD is covered.
  if (s.covered) return;

  // 11 and 12. The pop-ups, the combo line and the violation notice.
  s.step_popups();
  if (s.combo_line) {
    if (s.combo_line_ticks > 0) --s.combo_line_ticks;
    if (s.combo_line_ticks == 0) s.combo_line.reset();
  }
  // Counted down before the notice and panel stages, which both read it, so they react on the tick
  // the violation ends.
  if (s.violation_ticks > 0) --s.violation_ticks;

  // 13 and 14. Each team's read-out and gauge, team 0 first.
  for (std::size_t t = 0; t < 2; ++t) {
    score_gauge(s.scores[side_of(t)], world.goal_scores[t]);
    meter_gauge(s.meters[side_of(t)], world.teams[t].meter);
  }

  // 15. The next-basket notice.
  if (next_basket_wanted(s, world, in)) {
    // Each new appearance starts fully opaque at 255, then fades by 3 per tick and wraps.
    s.next_basket_alpha = s.next_basket ? static_cast<std::uint8_t>(s.next_basket_alpha - 3) : 255;
    s.next_basket = true;
  } else {
    s.next_basket = false;
  }

  // 16. The message panel.
  panel_timing(s);
}

}  // namespace kovo_game::hud
