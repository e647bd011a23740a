// The HUD's logic: `HudState`, the one record the match HUD is drawn from, and `step`, which
// advances it once per fixed 60 Hz step from the world shown and the tick's events. It turns
// events into pop-ups (a name line and a points line on the scoring side), keeps the score
// read-outs and special-move gauges animated, shows the shot clock's number, the combo line, the
// message panel (the opponents at tip-off, a newly started song), the next-basket notice and the
// state of the full-screen banner, and decides when the normal HUD is covered (the match intro,
// a replay, a special move). Nothing here writes the world; the drawing only reads the state.
//
// Sides: side 0 (left) shows team 1 and side 1 (right) shows team 0; the side of team t is
// 1 - t. Every two-element array of the state indexed by side follows this rule; `trick_points`
// alone is indexed by team. Counts are fixed steps of 1/60 s.
//
// Texts: overlays line n is the game text 0x5900 + n of `boards::Gm` (empty without it), with
// every two-character backslash-n turned into a line break.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/motion/overlays.hpp"
#include "kovo_game/look/writer.hpp"
#include "kovo_game/match/hud/banner.hpp"
#include "kovo_sim/events/event.hpp"

namespace kovo_sim {
class World;
}
namespace kovo_game::boards {
struct Gm;
}

namespace kovo_game::hud {

inline constexpr Rgba kGold{251, 172, 0, 255};
inline constexpr Rgba kOrange{255, 123, 8, 255};
inline constexpr Rgba kCream{220, 220, 187, 255};
inline constexpr Rgba kSlate{147, 167, 187, 255};

// A full gauge is this many pixels long; the world's meter is full at 50000 points.
inline constexpr float kGaugeFull = 167.0f;

struct Popup {
  std::string text;    // the name line
  std::string points;  // the points line, decimal digits
  Rgba colour{0, 0, 0, 0};
  std::int32_t name_ticks = 0;  // 0: the slot is idle
  std::int32_t points_ticks = 0;
  bool front = false;  // the side's newest pop-up
  friend bool operator==(const Popup&, const Popup&) = default;
};

using Line = std::pair<std::string, Rgba>;

struct Panel {
  std::vector<Line> lines;
  std::uint32_t ticks = 0;
  bool leaving = false;
  bool chains = false;  // lines queued in `HudState::queued_lines` replace these when time is up
  bool right = false;   // the box stands at the right of the screen
  friend bool operator==(const Panel&, const Panel&) = default;
};

struct MeterGauge {
  bool draining = false;    // emptying after a cancelled special move
  float ghost = 0.0f;       // the draining ghost bar, pixels
  float shown = 0.0f;       // filled length on screen, pixels
  std::int32_t pulse = -1;  // steps left of the size pulse; -1 idle
  std::array<float, 2> size{113.0f, 17.0f};
  bool ready = false;
  bool pocketed = false;
  bool glow = false;
  std::uint8_t blink = 255;  // blink alpha while ready
  friend bool operator==(const MeterGauge&, const MeterGauge&) = default;
};

struct ScoreGauge {
  std::uint32_t shown = 0;
  std::uint32_t actual = 0;
  std::uint32_t ticks = 0;  // steps since the score changed
  float scale = 0.75f;
  friend bool operator==(const ScoreGauge&, const ScoreGauge&) = default;
};

// The pop-ups' move names, read from the disc's executable at start-up; empty lists when that
// fails. An index outside a list gives an empty text.
struct Names {
  kovo_assets::overlays::MoveNames names;

  [[nodiscard]] std::string_view trick(std::uint64_t i) const { return at(0, i); }
  [[nodiscard]] std::string_view dunk(std::uint64_t i) const { return at(1, i); }
  [[nodiscard]] std::string_view layup(std::uint64_t i) const { return at(2, i); }
  [[nodiscard]] std::string_view pass(std::uint64_t i) const { return at(3, i); }
  [[nodiscard]] std::string_view alley_oop(std::uint64_t i) const { return at(4, i); }

 private:
  [[nodiscard]] std::string_view at(std::size_t list, std::uint64_t i) const {
    const auto& l = names.lists[list];
    return i < l.size() ? std::string_view(l[static_cast<std::size_t>(i)]) : std::string_view{};
  }
};

// What the HUD's step reads besides the world and the events, as plain values.
struct IntroPart {
  std::uint64_t identity = 0;
  std::uint32_t phase = 0;  // 0 playing, 1 first hold, 2 and above second hold
};
struct TapeSignals {
  std::uint32_t state = 0;  // states 5 and 7 leave the HUD alone
  bool started = false;     // a replay started during this update
  bool ended = false;       // a replay ended during this update
  bool playing_back = false;
};
struct SongCard {
  std::optional<std::string> identity;  // none: no song plays
  std::string title;
  std::string first;   // the caption line above the title
  std::string second;  // the caption line below it
};

struct StepInputs {
  std::span<const kovo_sim::Event> events;
  bool replayed = false;                // the events come from the tape playing back
  bool no_people = false;               // the computer plays every seat
  std::vector<std::size_t> seat_sides;  // the local seats' sides (0 home, 1 away)
  // Each side's three set-up players' names ("first last"), none where the record is missing.
  std::array<std::array<std::optional<std::string>, 3>, 2> players;
  const Names* names = nullptr;
  const boards::Gm* gm = nullptr;
  std::optional<IntroPart> intro;  // the intro's current part; none without one
  std::optional<TapeSignals> tape;
  bool task_done = false;  // the tape's special-move task is done
  SongCard song;
  bool help_on = true;  // the on-screen help option
  bool song_on = true;  // the song option
  bool lesson = false;
};

struct HudState {
  // Per side, two slots; every member of a pop-up has its own initial value (and clang 14 cannot
  // value-initialise this nested array).
  std::array<std::array<Popup, 2>, 2> popups;
  std::array<std::uint32_t, 2> trick_points{};  // per team: the points of its last trick event
  std::vector<std::uint64_t> trick_script;      // per world player: the script of his last trick
  std::vector<std::uint64_t> dunk_name;         // per world player
  std::vector<std::uint64_t> layup_name;        // per world player
  std::vector<bool> putback;                    // per world player: his dunk is a put-back
  std::optional<std::size_t> combo_team;        // placed a combo pop-up during this tick
  std::optional<std::uint64_t> events_tick;     // the world tick whose events were applied last
  std::optional<std::string> combo_line;
  std::uint32_t combo_line_ticks = 0;
  std::optional<Panel> panel;
  std::optional<std::vector<Line>> queued_lines;
  std::optional<std::string> song;  // the last song announced
  bool clock_warning = false;
  std::uint32_t clock_shown = 0;
  std::optional<std::uint32_t> clock_last;
  std::uint32_t violation_ticks = 0;
  std::array<MeterGauge, 2> meters{};  // per side
  std::array<ScoreGauge, 2> scores{};  // per side
  banner::Banner banner;
  bool covered = false;
  std::optional<std::uint32_t> place_card;
  std::optional<std::pair<std::uint64_t, std::uint32_t>> intro_part;  // identity, part number
  std::uint32_t intro_parts = 0;
  std::uint32_t intro_parts_max = 0;
  bool intro_idle = false;
  bool staged_seen = false;
  bool next_basket = false;
  std::uint8_t next_basket_alpha = 0;
  std::uint8_t blink_a = 255;
  std::uint8_t blink_b = 255;

  // Advances the four pop-up slots' timers one step, hurrying all but the newest.
  void step_popups();
};

// The side showing team `team`.
[[nodiscard]] constexpr std::size_t side_of(std::size_t team) { return team == 0 ? 1 : 0; }

// Overlays line `n` with its backslash-n pairs as line breaks; empty without `gm`.
[[nodiscard]] std::string overlay(const boards::Gm* gm, std::uint32_t n);

// Writes a pop-up for team `team` on its side: slot 0 when idle, else slot 1.
void place_popup(HudState& state, std::size_t team, std::string text, std::uint64_t points, Rgba colour);
// The team colour: gold while the team has a pocketed level, else orange.
[[nodiscard]] Rgba team_colour(const kovo_sim::World& world, std::size_t team);

// Applies one tick event.
void on_event(HudState& state, const kovo_sim::Event& event, const kovo_sim::World& world,
              const StepInputs& in);
// The combo line of six step kinds (oldest first), none when nothing is to be shown.
[[nodiscard]] std::optional<std::string> combo_line(const std::array<std::int8_t, 6>& steps,
                                                    const boards::Gm* gm);

// One fixed step over the world shown (the live world, or the replay tape's kept copy).
void step(HudState& state, const kovo_sim::World& world, const StepInputs& in);

}  // namespace kovo_game::hud
