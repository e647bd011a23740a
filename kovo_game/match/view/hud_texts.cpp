/*
 * Formats match state into the strings of the plain HUD. The functions keep no state and touch no
 * nodes: the caller makes the clock and play texts first and passes them to score_line and
 * turbo_line, which append them. Gauges are drawn by the bar function passed in, which gets a fill
 * and a width in characters.
 */
#include "kovo_game/match/view/hud_texts.hpp"

#include <cmath>
#include <vector>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_game::view {

namespace {

// Counts code points, not bytes, so that an accented name is padded to the same column as a plain
// one.
std::size_t characters(std::string_view s) { return kovo_base::utf8_decode_lossy(s).size(); }

// A team's name on the plain HUD: its nickname.
const std::string& name_of(const setup::TeamNames& names, std::size_t team) {
  return names.sides[team].second;
}

float turbo_of(const kovo_sim::World& world, std::size_t player) {
  // A player index past the list reads as an empty gauge.
  return player < world.players.size() ? world.players[player].turbo : 0.0f;
}

std::string without_leading_space(std::string_view s) {
  const std::vector<char32_t> chars = kovo_base::utf8_decode_lossy(s);
  std::size_t i = 0;
  while (i < chars.size() && kovo_base::is_unicode_white_space(chars[i])) ++i;
  std::string out;
  for (; i < chars.size(); ++i) kovo_base::append_utf8(out, chars[i]);
  return out;
}

std::string meter_line(const kovo_sim::World& world, const setup::TeamNames& names, std::size_t t, Bar bar) {
  const auto& team = world.teams[t];
  std::string line = name_of(names, t);
  // A name of 5 characters gets 7 spaces. The min keeps the unsigned subtraction from wrapping for
  // names longer than 12, which are not shortened.
  line.append(12 - std::min<std::size_t>(characters(line), 12), ' ');
  line += fmt::format(" {:>7} pts  BV ", team.trick_points);
  // 50000 points fill the gauge: a meter of 25000 is passed as 0.5, or 6 of the 12 characters.
  line += bar(static_cast<float>(team.meter) / 50000.0f, 12);
  if (team.meter >= 50000) {
    line += fmt::format(" level {} ready", team.level != 0 ? 2 : 1);
  } else if (team.level != 0) {
    line += " (pocketed)";
  }
  return line;
}

}  // namespace

std::string clock_text(const kovo_sim::World& world) {
  if (world.rules.shot_clock_on == 0 || world.restart != 0) return {};
  // Printed as a whole number, so a clock a hair below zero reads 0 rather than -0.
  return fmt::format("   shot clock {}", kovo_base::sat_cast<std::int32_t>(std::ceil(world.shot_clock)));
}

std::string score_line(const kovo_sim::World& world, const setup::TeamNames& names, std::string_view clock) {
  // Both marks are two characters wide, so the line does not shift when possession changes.
  const auto mark = [&](std::size_t t) { return world.possession == t ? "* " : "  "; };
  return fmt::format("{}{}  {}  -  {}  {}{}{}", mark(0), name_of(names, 0), world.goal_scores[0],
                     world.goal_scores[1], name_of(names, 1), mark(1), clock);
}

std::string meter_text(const kovo_sim::World& world, const setup::TeamNames& names, Bar bar) {
  return meter_line(world, names, 0, bar) + "\n" + meter_line(world, names, 1, bar);
}

std::string play_text(bool play_by_play, std::string_view event_line) {
  if (!play_by_play || event_line.empty()) return {};
  return "  " + std::string(event_line);
}

std::string turbo_line(const kovo_sim::World& world, const controls::Control& controls, std::string_view play,
                       Bar bar) {
  if (controls.demo || controls.seats.empty()) return without_leading_space(play);
  // The wide unnumbered gauge needs one local seat and no remotes. A remote player gets no gauge
  // here but does switch the local ones to the short numbered form.
  if (controls.seats.size() == 1 && controls.remotes.empty())
    return "turbo " + bar(turbo_of(world, controls.seats[0].player), 10) + std::string(play);
  std::string line;
  for (std::size_t i = 0; i < controls.seats.size(); ++i) {
    const auto& seat = controls.seats[i];
    if (i > 0) line += "  ";
    // Persons count from 0, so person 0 is shown as 1P.
    line += fmt::format("{}P ", seat.person + 1) + bar(turbo_of(world, seat.player), 6);
  }
  return line + std::string(play);
}

}  // namespace kovo_game::view
