/*
 * Turns a rule set into an editable form, changes it one press at a time and lays the result out
 * as drawable pieces. `from_rules` reads an `Edit`, `left` and `right` both go through `step`, and
 * `apply` writes it back. Points, trick points and meter percent sit in separate fields, and
 * `kind()`, derived from the mode, picks which of them counts. The rows' limits are enforced after
 * a step, not on reading or writing, so a freshly read `Edit` can lie outside them. `pieces` only
 * reads the `Edit`, and its arrows must agree with the limits `step` keeps.
 */
#include "kovo_game/pages/play/myrules.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/text.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/look/card.hpp"

#include <fmt/format.h>

namespace kovo_game::myrules {

namespace {

using kovo_sim::rules::Rules;

constexpr std::uint32_t kTrickMode = 1, kLeagueMode = 4, kMeterMode = 6, kLastMode = 7;
constexpr std::uint32_t kTrickLow = 100000, kTrickHigh = 10000000, kMillion = 1000000;

struct ModeRules {
  std::array<std::uint8_t, 4> flags;  // dunks only, B, C, Brevantos allowed
  std::uint8_t scoring = 0;
};

// Indexed by mode number, so the order of the entries matters, and `kLastMode` must stay the index
// of the last one: `rules_of` caps to it, and mode 9 reads entry 7.
constexpr std::array<ModeRules, 8> kModes{{
    {{0, 1, 1, 1}, 0},
    {{0, 1, 1, 1}, 0},
    {{1, 1, 1, 1}, 0},
    {{0, 1, 1, 0}, 0},
    {{0, 1, 1, 1}, 1},
    {{0, 1, 1, 1}, 2},
    {{0, 1, 1, 1}, 0},
    {{0, 0, 0, 1}, 0},
}};

const ModeRules& rules_of(std::uint32_t mode) { return kModes[std::min(mode, kLastMode)]; }

// A negative target becomes 0; a plain cast would turn -1 into 4294967295.
std::uint32_t target_from(std::int32_t target) { return target < 0 ? 0 : static_cast<std::uint32_t>(target); }
// Capped at the signed maximum so that a huge target cannot come out negative.
std::int32_t target_to(std::uint32_t target) {
  return static_cast<std::int32_t>(std::min<std::uint32_t>(target, std::numeric_limits<std::int32_t>::max()));
}

// Compares with the maximum less `b`, because `a + b` would already have wrapped by the time it
// could be tested.
std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return a > std::numeric_limits<std::uint32_t>::max() - b ? std::numeric_limits<std::uint32_t>::max()
                                                           : a + b;
}
// Stops at 0. A wrapped 0 - 1 would be 4294967295, which the clamp in `check_target` would turn
// into the highest target instead of the lowest.
std::uint32_t saturating_sub(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : 0; }

}  // namespace

Edit Edit::from_rules(const Rules& rules) {
  Edit e;
  e.mode = mode_of(rules);
  if (rules.shot_clock_on == 0) {
    e.clock = 0;
  } else if (rules.shot_clock_seconds == 12.0f) {
    e.clock = 1;
  } else if (rules.shot_clock_seconds == 48.0f) {
    e.clock = 3;
  } else {
    // Any other length lands on the 24-second choice: a 30-second clock reads as 2, and `apply`
    // then writes 24 seconds.
    e.clock = 2;
  }
  // Only the field that belongs to the rule set's goal is overwritten below. With goal 0 and
  // target 15, `play_to` is 15 while `trick_target` keeps 100,000, ready for a change of mode.
  e.play_to = 21;
  e.trick_target = kTrickLow;
  if (rules.goal == 0) e.play_to = target_from(rules.target);
  if (rules.goal == 1) e.trick_target = target_from(rules.target);
  if (rules.goal == 2) e.level_two = rules.goal_detail >= 2;
  // `apply` fills one side's entry and leaves the other 0, so the larger of the two is the head
  // start.
  const std::uint32_t points = std::max(rules.start_a[0], rules.start_a[1]);
  // Points and meter percent share `start_a` in the rules; the mode alone tells which unit the
  // number is in.
  if (e.mode == kMeterMode) {
    e.meter_spot = points;
  } else {
    e.spot = points;
  }
  e.trick_spot = std::max(rules.start_b[0], rules.start_b[1]);
  // Index 0 is the home side, 1 the away side. Without any head start this is true, so the slider
  // starts on the home side at 0.
  e.spot_home = rules.start_a[1] == 0 && rules.start_b[1] == 0;
  return e;
}

void Edit::apply(Rules& rules) const {
  const ModeRules& m = rules_of(mode);
  rules.game_flags = m.flags;
  rules.game_mode = m.scoring;
  switch (kind()) {
    case Kind::TrickPoints:
      rules.goal = 1;
      rules.goal_detail = 1;
      rules.target = target_to(trick_target);
      break;
    // The 100 or 200 that `target()` reports is not stored for this kind. The level travels in
    // `goal_detail`, which is where `from_rules` looks for it.
    case Kind::Meter:
      rules.goal = 2;
      rules.goal_detail = level_two ? 2 : 1;
      rules.target = 2;
      break;
    case Kind::Points:
      // A points goal carries the shot-clock option, as every other maker of rules writes it.
      rules.goal = 0;
      rules.goal_detail = static_cast<std::uint8_t>(std::min<std::uint32_t>(clock, 3));
      rules.target = target_to(play_to);
      break;
  }
  static constexpr std::array<float, 4> kSeconds{0.0f, 12.0f, 24.0f, 48.0f};
  // The same cap as for `goal_detail` above, so a clock past 3 reads as 48 seconds and cannot
  // index past the table.
  const std::uint32_t c = std::min<std::uint32_t>(clock, 3);
  rules.shot_clock_on = c == 0 ? 0 : 1;
  rules.shot_clock_seconds = kSeconds[c];
  rules.margin = 2;
  // Both pairs are cleared first; otherwise a head start from an earlier kind or the other side
  // would survive next to the new one.
  rules.start_a = {};
  rules.start_b = {};
  auto& pair = kind() == Kind::TrickPoints ? rules.start_b : rules.start_a;
  pair[spot_home ? 0 : 1] = head_start();
}

Kind Edit::kind() const {
  if (mode == kTrickMode) return Kind::TrickPoints;
  if (mode == kMeterMode) return Kind::Meter;
  return Kind::Points;
}

std::uint32_t Edit::target() const {
  switch (kind()) {
    case Kind::TrickPoints:
      return trick_target;
    case Kind::Meter:
      // One level is a full 100 percent, the unit of `meter_spot`, so target and head start
      // compare directly.
      return level_two ? 200 : 100;
    case Kind::Points:
      break;
  }
  return play_to;
}

std::uint32_t Edit::head_start() const {
  switch (kind()) {
    case Kind::TrickPoints:
      return trick_spot;
    case Kind::Meter:
      return meter_spot;
    case Kind::Points:
      break;
  }
  return spot;
}

namespace {

// The head start's step at `value`, growing or shrinking.
std::uint32_t spot_step(const Edit& e, std::uint32_t value, bool growing) {
  switch (e.kind()) {
    case Kind::Points:
      return 1;
    case Kind::Meter:
      return 10;
    case Kind::TrickPoints:
      break;
  }
  // At a boundary value the step depends on the direction, so going down retraces the way up: from
  // 1,000,000 growing adds 100,000, while shrinking takes 50,000.
  if (e.fine_steps && (value < kTrickLow || (value == kTrickLow && !growing))) return 25000;
  if (value < kMillion || (value == kMillion && !growing)) return 50000;
  return 100000;
}

// The writable twin of `Edit::head_start`. Both must pick the same field for a kind, or the value
// checked would not be the one shown and applied.
std::uint32_t& head_start_of(Edit& e) {
  switch (e.kind()) {
    case Kind::TrickPoints:
      return e.trick_spot;
    case Kind::Meter:
      return e.meter_spot;
    case Kind::Points:
      break;
  }
  return e.spot;
}

// The target into its limits, then the head start below it.
void check_target(Edit& e) {
  if (e.kind() == Kind::Points)
    e.play_to = std::clamp<std::uint32_t>(e.play_to, e.mode == kLeagueMode ? 2 : 1, 50);
  if (e.kind() == Kind::TrickPoints) e.trick_target = std::clamp(e.trick_target, kTrickLow, kTrickHigh);
  std::uint32_t& spot = head_start_of(e);
  const std::uint32_t target = e.target();
  // A head start must stay below the target, or its side would begin with the match won. With a
  // target of 21, growing from 20 gives 21 and falls back to 20; dropping from level 2 to level 1
  // turns 150 percent into 100 - 10 = 90.
  if (spot >= target) spot = saturating_sub(target, spot_step(e, spot, true));
}

// One step of a row; `up` is a right press.
void step(Edit& e, std::uint32_t row, bool up) {
  switch (row) {
    case 0:
      // Wraps at both ends: right from 7 gives 0, left from 0 gives 7. A mode above 7 steps left
      // to 7, since the cap of 8 is applied before subtracting.
      e.mode = up ? (e.mode >= kLastMode ? 0 : e.mode + 1)
                  : (e.mode == 0 ? kLastMode : std::min(e.mode, kLastMode + 1) - 1);
      break;
    case 1:
      if (e.kind() == Kind::Points) {
        e.play_to = up ? saturating_add(e.play_to, 1) : saturating_sub(e.play_to, 1);
      } else if (e.kind() == Kind::TrickPoints) {
        // 1,000,000 belongs to the larger step going up and to the smaller one going down, so
        // 950,000, 1,000,000 and 1,100,000 are passed in both directions.
        e.trick_target = up ? saturating_add(e.trick_target, e.trick_target < kMillion ? 50000 : 100000)
                            : saturating_sub(e.trick_target, e.trick_target <= kMillion ? 50000 : 100000);
      } else {
        e.level_two = !e.level_two;
      }
      break;
    case 2: {
      std::uint32_t& spot = head_start_of(e);
      // The head start is a slider from the away side (left) to the home side (right).
      if (spot == 0 && e.spot_home != up) e.spot_home = up;
      // A press towards the side that holds the head start grows it, the other way shrinks it.
      // With 5 points for the away side, right gives 4; at 0 the line above has already moved the
      // slider to the pressed side, so the next right press gives the home side 1.
      const bool grows = e.spot_home == up;
      spot = grows ? saturating_add(spot, spot_step(e, spot, true))
                   : saturating_sub(spot, spot_step(e, spot, false));
      break;
    }
    case 3:
      e.clock = up ? (e.clock >= 3 ? 0 : e.clock + 1)
                   : (e.clock == 0 ? 3 : std::min<std::uint32_t>(e.clock, 4) - 1);
      break;
    default:
      return;
  }
  // Row 0 needs the check too, since a new mode brings its own limits and another head start:
  // `play_to` 1 becomes 2 on entering League Scoring. The clock bears on neither.
  if (row <= 2) check_target(e);
  (up ? e.flash_right : e.flash_left) = 10;
}

}  // namespace

void Edit::left(std::uint32_t row) { step(*this, row, false); }
void Edit::right(std::uint32_t row) { step(*this, row, true); }

std::uint16_t Edit::help_id(std::uint32_t row) const {
  switch (row) {
    case 0:
      // Modes 0 to 6 have consecutive help lines, 21 to 27; mode 7 has its line apart, at 60.
      return text_id(mode < kLastMode ? static_cast<std::uint16_t>(21 + mode) : 60);
    case 1:
      return text_id(mode == kTrickMode ? 31 : mode == kMeterMode ? 30 : 29);
    case 2:
      return text_id(mode == kTrickMode ? 33 : mode == kMeterMode ? 34 : 32);
    case 3:
      return text_id(35);
    default:
      return text_id(37);
  }
}

// -- The page ---------------------------------------------------------------------------------

namespace {

// The red byte is the lowest and alpha the highest: 0xFB is 251 red, 0xAC is 172 green, 0x00 is
// blue.
constexpr std::uint32_t kHighlight = 0xFF00ACFB;  // (251, 172, 0)
constexpr std::uint32_t kPlain = 0xFFBEA088;      // (136, 160, 190)
constexpr std::size_t kValueFont = 2, kSideFont = 1;
constexpr float kValueX = 408.0f;
constexpr std::array<float, 4> kRowY{110.0f, 174.0f, 0.0f, 320.0f};  // row 2 has its own columns
// The arrows' rows: the left arrow's y, then the right arrow's.
constexpr std::array<std::array<float, 2>, 4> kArrowY{{{110, 113}, {174, 177}, {255, 258}, {320, 323}}};
constexpr float kLeftArrowX = 254.0f, kRightArrowX = 554.0f;
constexpr std::array<std::string_view, 4> kClocks{"Off", "12 seconds", "24 seconds", "48 seconds"};

std::string line(const look::Look* look, std::uint16_t n, std::string_view fallback) {
  if (look != nullptr)
    if (auto t = look->text_id(text_id(n))) return *t;
  return std::string(fallback);
}

// A line break is a real one or, as the disc's texts write it, a backslash and an n.
std::vector<std::string> lines_of(std::string_view text) {
  // Starts with one empty line, so `back()` is valid from the first character and an empty text
  // still counts as one row.
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out.emplace_back();
    } else if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.emplace_back();
      ++i;
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

// These bounds repeat those in `check_target`. If only one place changed, an arrow would point at
// a step that has no effect, or be missing for one that has.
std::uint32_t minimum_target(const Edit& e) {
  if (e.kind() == Kind::TrickPoints) return kTrickLow;
  return e.mode == kLeagueMode ? 2 : 1;
}
std::uint32_t maximum_target(const Edit& e) { return e.kind() == Kind::TrickPoints ? kTrickHigh : 50; }

std::string head_start_text(const look::Look* look, const Edit& e, std::uint32_t value) {
  if (e.kind() != Kind::Meter) return fmt::format("{} {}", card::thousands(value), line(look, 48, "pts"));
  // Past a full first level the text counts from there: 90 gives "90 %", 100 the name of the level
  // alone, 150 "BV1 + 50 %".
  if (value < 100) return fmt::format("{} %", value);
  if (value == 100) return line(look, 47, "BV1");
  return fmt::format("BV1 + {} %", value - 100);
}

// The arrow's opacity after a press: the counter runs 10 down to 0, brightening the arrow.
float arrow_opacity(std::int8_t flash) {
  if (flash < 0) return 1.0f;
  // Each count takes 10 of 255 off: 10 gives 155/255, about 0.61, and 0 gives full opacity. The
  // remainder keeps the result from going negative for larger counts.
  return static_cast<float>(255 - (10 * flash) % 256) / 255.0f;
}

// Which arrows the cursor's row shows: left, right.
std::array<bool, 2> arrows_of(const Edit& e, std::uint32_t row) {
  switch (row) {
    case 0:
    case 3:
      return {true, true};
    case 1:
      // The two levels toggle on either press, so this row has no end to stop at.
      if (e.kind() == Kind::Meter) return {true, true};
      return {e.target() > minimum_target(e), e.target() < maximum_target(e)};
    case 2: {
      const std::uint32_t spot = e.head_start();
      // With a target of 1 no head start fits below it, so neither direction leads anywhere.
      if (e.kind() != Kind::Meter && e.target() == 1 && spot == 0) return {false, false};
      // Tests the step that the next press would take: 19 + 1 is below 21 and may grow, 20 + 1 is
      // not.
      const bool can_grow = saturating_add(spot, spot_step(e, spot, true)) < e.target();
      // The arrow away from the holding side is always shown, because it shrinks the head start
      // or, at 0, crosses to the other side.
      return e.spot_home ? std::array<bool, 2>{true, can_grow} : std::array<bool, 2>{can_grow, true};
    }
    default:
      return {false, false};
  }
}

}  // namespace

std::string mode_name(const look::Look* look, std::uint32_t mode) {
  const std::uint32_t m = std::min(mode, kLastMode);
  return line(look, static_cast<std::uint16_t>(6 + m), kModeNames[m]);
}

std::vector<SeatName> seated(std::span<const std::optional<std::string>> names, std::size_t seats) {
  std::vector<SeatName> out;
  out.reserve(seats);
  for (std::size_t i = 0; i < seats; ++i) out.push_back({i, i < names.size() ? names[i] : std::nullopt});
  return out;
}

std::string side_names(const look::Look& look, std::span<const SeatName> people, std::size_t column,
                       std::span<const controls::Person> seats) {
  std::string out;
  bool any = false;
  for (const SeatName& person : people) {
    if (person.seat >= seats.size()) continue;
    const bool home = seats[person.seat].side == 0;
    // Column 1 is home and column 0 away; a person whose side does not match the column is
    // skipped.
    if (home != (column == 1)) continue;
    if (any) out += '\n';
    any = true;
    if (person.name && !kovo_base::trim(*person.name).empty()) {
      out += *person.name;
      continue;
    }
    std::string unnamed = look.text_id(0x0E33).value_or("Player%1N");
    const std::string number = std::to_string(person.seat + 1);
    // The search resumes behind the inserted number, so text just put in is not scanned again.
    // Seat 0 turns "Player%1N" into "Player1".
    for (std::size_t at = unnamed.find("%1N"); at != std::string::npos;
         at = unnamed.find("%1N", at + number.size()))
      unnamed.replace(at, 3, number);
    out += unnamed;
  }
  if (!any) return look.text_id(0x0E34).value_or("CPU");
  return out;
}

std::vector<look::Piece> pieces(const look::Look* look, look::Labels& labels,
                                engine::Assets<engine::Image>& images, const Edit& e, std::string_view away,
                                std::string_view home, std::uint32_t cursor) {
  std::vector<look::Piece> out;
  if (look == nullptr) return out;
  const auto colour = [&](std::uint32_t row) { return row == cursor ? kHighlight : kPlain; };
  // Half the text height, taken off the row's y to centre the text on it; 0 when the look lacks
  // that font.
  const float half =
      look->fonts.size() > kValueFont ? static_cast<float>(look->fonts[kValueFont].text_height) / 2.0f : 0.0f;
  const auto put = [&](std::size_t font, std::string_view text, float x, float y, std::uint32_t rgba,
                       std::uint8_t align) {
    if (auto p = labels.text(*look, images, font, text, x, y, rgba, std::nullopt, align)) out.push_back(*p);
  };
  // 1. The mode, 2. the target, 3. the shot clock: centred on their points.
  put(kValueFont, mode_name(look, e.mode), kValueX, kRowY[0] - half, colour(0), 1);
  std::string target;
  if (e.kind() == Kind::Meter) {
    target = e.level_two ? line(look, 40, "Level 2 Brevanto") : line(look, 39, "Level 1 Brevanto");
  } else {
    target = fmt::format("{} {}", card::thousands(e.target()), line(look, 49, "Points"));
  }
  put(kValueFont, target, kValueX, kRowY[1] - half, colour(1), 1);
  const std::uint32_t c = std::min<std::uint32_t>(e.clock, 3);
  put(kValueFont, line(look, static_cast<std::uint16_t>(14 + c), kClocks[c]), kValueX, kRowY[3] - half,
      colour(3), 1);
  // 4. The head start: the two sides' texts over their values.
  const float spacing =
      look->fonts.size() > kSideFont ? static_cast<float>(look->fonts[kSideFont].line_height) : 24.0f;
  const auto side = [&](std::string_view text, float x, std::uint8_t align) {
    const auto rows = lines_of(text);
    // A single line sits at 244, near the values at 271; several lines begin higher, at 226, to
    // make room.
    const float base = rows.size() == 1 ? 244.0f : 226.0f;
    for (std::size_t i = 0; i < rows.size(); ++i)
      put(kSideFont, rows[i], x, base + static_cast<float>(i) * spacing, kPlain, align);
  };
  side(away, 403.0f, 2);
  side(home, 418.0f, 0);
  const std::uint32_t spot = e.head_start();
  // One side holds the head start, so the other column shows the value for 0.
  put(kSideFont, head_start_text(look, e, e.spot_home ? 0 : spot), 398.0f, 271.0f, colour(2), 2);
  put(kSideFont, head_start_text(look, e, e.spot_home ? spot : 0), 418.0f, 271.0f, colour(2), 0);
  // 5. The arrows of the cursor's row.
  if (cursor < kArrowY.size() && look->arrows) {
    const auto shown = arrows_of(e, cursor);
    const glm::vec2 size = look->arrows->size;
    const auto arrow = [&](const look::ImageHandle& image, float x, float y, std::int8_t flash) {
      look::Piece p;
      p.rect = {x, y, x + size.x, y + size.y};
      p.image = image;
      p.tint = engine::Color::srgba(1.0f, 1.0f, 1.0f, arrow_opacity(flash));
      out.push_back(p);
    };
    if (shown[0]) arrow(look->arrows->left, kLeftArrowX, kArrowY[cursor][0], e.flash_left);
    if (shown[1]) arrow(look->arrows->right, kRightArrowX, kArrowY[cursor][1], e.flash_right);
  }
  return out;
}

}  // namespace kovo_game::myrules
