/*
 * Chooses the staged sequences that open a match and plays them one after another on a frame
 * clock. At the start of a match, the court and the away players decide which timelines are drawn,
 * and the ones that can be built become the current part and the queue behind it. Each frame then
 * moves the clock on, through a part's optional hold and rerun, until no part is left, which is
 * what the finished test reports. The random state and the set of used timelines outlive the
 * match, so later matches get sequences not yet shown.
 */
#include "kovo_game/match/court/intro_scenes.hpp"

#include <algorithm>
#include <utility>

#include "engine/app/log.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_matchdata/disc/staged.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::intro {

namespace {

namespace brevanto = kovo_sim::brevanto;

// Courts 0 to 10 own two timelines each, from 29 and 30 up to 49 and 50. The generic set (16 to
// 28), the star's (51 to 61) and the legends' (62 to 69) lie around them without overlap, so one
// used set can serve all the pools.
constexpr std::size_t kLastCourtWithPart = 10;
// Stands for an away player whose record is not in the table; it equals none of the types tested
// below.
constexpr std::uint16_t kNoType = 0xFFFF;
constexpr std::uint16_t kStarType = 29, kFirstLegendType = 30, kLastLegendType = 35, kShortGenericType = 36;
constexpr std::size_t kSpecialRecord = 146, kSpecialCourt = 9, kSpecialTimeline = 58;

// Away players of types 30..35: record index and its one timeline.
constexpr std::array<std::pair<std::size_t, std::size_t>, 8> kLegends{
    {{158, 63}, {166, 64}, {167, 67}, {169, 69}, {172, 62}, {175, 68}, {178, 66}, {181, 65}}};

// Away players of type 29, records 145 to 150: their timelines.
std::vector<std::size_t> star_candidates(std::size_t record) {
  // A record outside the table gives an empty list, from which nothing is drawn, so the search
  // goes on to the next away player.
  switch (record) {
    case 145:
      return {51, 52};
    case 146:
      return {59};
    case 147:
      return {53, 54};
    case 148:
      return {56, 57};
    case 149:
      return {55};
    case 150:
      return {60, 61};
    default:
      return {};
  }
}

// Both ends are included: 16 to 24 makes nine entries.
std::vector<std::size_t> range(std::size_t first, std::size_t last) {
  std::vector<std::size_t> out;
  for (std::size_t i = first; i <= last; ++i) out.push_back(i);
  return out;
}

bool same_ascii(std::string_view a, std::string_view b) {
  // Folds only A to Z, whatever the locale; other bytes must match exactly.
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Whom a part is bound to: Side takes the first player of a side, Player the away player whose own
// sequence was drawn.
enum class Trigger { Side, Player };

}  // namespace

Variety Variety::seeded(const ClockSource& now) {
  Variety v;
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count();
  // The remainder stays below 10^9 and so fits 32 bits; setting bit 0 keeps the seed from being
  // zero. A clock before its epoch gives 1.
  v.rng = since < 0 ? 1u : static_cast<std::uint32_t>(since % 1'000'000'000) | 1u;
  return v;
}

// Draws a candidate not used before and records it. An empty list returns nothing and leaves the
// random state alone.
std::optional<std::size_t> Variety::pick(std::span<const std::size_t> candidates) {
  if (candidates.empty()) return std::nullopt;
  std::vector<std::size_t> list;
  for (const std::size_t c : candidates) {
    if (!used.contains(c)) list.push_back(c);
  }
  if (list.empty()) {
    // Only this pool is freed, so the others keep their history. With 29 and 30 both used, either
    // may come next, even the one shown last.
    for (const std::size_t c : candidates) used.erase(c);
    list.assign(candidates.begin(), candidates.end());
  }
  rng = rng * 1103515245u + 12345u;
  const std::size_t chosen = list[(rng & 0x7FFFFFFFu) % list.size()];
  used.insert(chosen);
  return chosen;
}

MatchIntro choose(const kovo_sim::World& world, const setup::MatchSetup& setup, const Sources& sources,
                  Variety& variety) {
  MatchIntro intro;
  // These early returns come before the first draw, so a match without an intro uses up no
  // timelines.
  if (sources.lesson || setup.online || !sources.enabled || sources.courts == nullptr) return intro;
  const auto& courts = *sources.courts;
  const auto court = std::find_if(courts.begin(), courts.end(), [&](const kovo_assets::db::Court& c) {
    return same_ascii(c.archive, setup.court);
  });
  if (court == courts.end()) return intro;
  const auto k = static_cast<std::size_t>(court - courts.begin());

  std::array<std::vector<std::size_t>, 2> sides;
  for (std::size_t i = 0; i < world.players.size(); ++i) {
    const std::size_t team = world.players[i].team;
    if (team < 2) sides[team].push_back(i);
  }

  const std::array<std::size_t, 3>& away = setup.players[1];
  std::array<std::uint16_t, 3> types{};
  for (std::size_t i = 0; i < 3; ++i) {
    const bool known = sources.players != nullptr && away[i] < sources.players->size();
    types[i] = known ? static_cast<std::uint16_t>((*sources.players)[away[i]].team) : kNoType;
  }

  // The draws, in this order: the court's pair, then the first away player that has his own
  // sequence, else the generic set.
  std::optional<std::size_t> court_part;
  if (k <= kLastCourtWithPart) {
    const std::array<std::size_t, 2> pair{29 + 2 * k, 30 + 2 * k};
    court_part = variety.pick(pair);
  }
  std::optional<std::size_t> own;
  std::size_t trigger_id = 0;
  for (std::size_t i = 0; i < 3 && !own; ++i) {
    const std::size_t a = away[i];
    const std::uint16_t t = types[i];
    if (t >= kFirstLegendType && t <= kLastLegendType) {
      for (const auto& [record, timeline] : kLegends) {
        if (record == a) {
          const std::array<std::size_t, 1> one{timeline};
          own = variety.pick(one);
        }
      }
    } else if (t == kStarType) {
      // This one pairing of court and player has a fixed timeline, 58, in place of the 59 that the
      // record would get elsewhere.
      if (k == kSpecialCourt && a == kSpecialRecord) {
        own = kSpecialTimeline;  // no draw: never recorded as used
      } else {
        own = variety.pick(star_candidates(a));
      }
    }
    if (own) trigger_id = a;
  }
  std::optional<std::size_t> generic;
  if (!own) {
    // One away player of type 36 is enough to narrow the generic set to 16 to 24.
    const bool short_set = std::find(types.begin(), types.end(), kShortGenericType) != types.end();
    generic = variety.pick(short_set ? range(16, 24) : range(16, 28));
  }

  std::deque<Part> made;
  // Builds one part and appends it. A timeline outside the bank, playback that fails to attach or
  // a missing trigger player drops just this part, and the others still go ahead.
  auto make = [&](std::size_t a, Trigger rule) {
    const auto& bank = *sources.bank;
    if (a >= bank.timelines.size()) return;
    brevanto::SequencePlan plan =
        kovo_matchdata::disc::staged::plan(bank.timelines[a], static_cast<std::uint32_t>(a));
    if (auto attached = kovo_matchdata::disc::staged::attach_playback(plan, bank, *sources.clips);
        !attached) {
      engine::log::warn("intro", "intro playback: {}", attached.error().to_string());
      return;
    }
    std::optional<std::size_t> trigger;
    if (rule == Trigger::Player) {
      const auto at = std::find(away.begin(), away.end(), trigger_id);
      const auto p = static_cast<std::size_t>(at - away.begin());
      // Takes the world player in the same slot of the away side as the record has in the setup,
      // so both lists must be in the same order. With fewer players on court it falls back to the
      // first.
      if (at != away.end() && p < sides[1].size()) {
        trigger = sides[1][p];
      } else if (!sides[1].empty()) {
        trigger = sides[1][0];
      }
    } else {
      // The first part made belongs to side 0 and a later one to side 1. If the court's part was
      // dropped, the generic one therefore goes to side 0.
      const auto& side = made.empty() ? sides[0] : sides[1];
      if (!side.empty()) trigger = side[0];
    }
    if (!trigger) return;
    Part part;
    // Binding reads the plan, so it must come before the plan is moved into the part.
    part.binding = brevanto::bind(world.players, *trigger, plan.binding, plan.initial_positions());
    part.plan = std::move(plan);
    part.timeline = a;
    made.push_back(std::move(part));
  };
  if (sources.bank != nullptr && sources.clips != nullptr) {
    if (court_part) make(*court_part, Trigger::Side);
    if (own) make(*own, Trigger::Player);
    if (generic) make(*generic, Trigger::Side);
  }

  if (!made.empty()) {
    intro.current = std::move(made.front());
    made.pop_front();
    intro.queue = std::move(made);
  }
  return intro;
}

// Phase 0 runs the clock, 1 holds it on a frame and 2 replays a stretch while the clock stands
// still. The time d is counted in frames, and a skip drops the queue along with the current part.
void advance(MatchIntro& intro, float d, bool skip) {
  if (!intro.current) return;
  if (skip) {
    intro = MatchIntro{};
    return;
  }
  const brevanto::SequencePlan& plan = intro.current->plan;
  const std::uint32_t length = plan.length();
  // The length is unsigned, so subtracting from 0 would wrap to a huge number; an empty plan ends
  // on its first step instead.
  const float last = length > 0 ? static_cast<float>(length - 1) : 0.0f;
  switch (intro.phase) {
    case 1:
      if (!plan.hold) {
        intro.held = true;
        intro.phase = 0;
      } else if (const float t = intro.phase_time + d; t >= static_cast<float>(plan.hold->ticks)) {
        intro.held = true;
        intro.phase = 0;
      } else {
        intro.phase_time = t;
      }
      return;
    case 2:
      // Speed is a percentage: at 50, a step of 1 moves the replay by half a frame, from its first
      // frame up to the one where the clock waits.
      if (!plan.rerun) {
        intro.slowed = true;
        intro.phase = 0;
      } else if (const float t = intro.phase_time + d * static_cast<float>(plan.rerun->speed) / 100.0f;
                 t >= static_cast<float>(plan.rerun->to)) {
        intro.slowed = true;
        intro.phase = 0;
      } else {
        intro.phase_time = t;
      }
      return;
    default:
      break;
  }
  const float c = intro.clock + d;
  // Hold and rerun are tested before the end, and the clock is set back to their frame, so a long
  // step can't jump over them: clock 99.5 plus 1 with a hold at 100 stops at 100. The held and
  // slowed flags keep them from starting twice.
  if (plan.hold && !intro.held && c > static_cast<float>(plan.hold->frame)) {
    intro.clock = static_cast<float>(plan.hold->frame);
    intro.phase = 1;
    intro.phase_time = 0.0f;
  } else if (plan.rerun && !intro.slowed && c >= static_cast<float>(plan.rerun->to)) {
    intro.clock = static_cast<float>(plan.rerun->to);
    intro.phase = 2;
    intro.phase_time = static_cast<float>(plan.rerun->from);
  } else if (c >= last) {
    if (intro.queue.empty()) {
      intro.current.reset();
    } else {
      intro.current = std::move(intro.queue.front());
      intro.queue.pop_front();
    }
    // The flags belong to one part and must be cleared for the next. Time left over from the step
    // is not carried across.
    intro.clock = 0.0f;
    intro.phase = 0;
    intro.held = false;
    intro.slowed = false;
  } else {
    intro.clock = c;
  }
}

void start(engine::World& world) {
  // An empty intro goes in first, so that a return below can't leave the previous match's intro
  // running.
  world.insert_resource(MatchIntro{});
  // Kept when already present; seeding it again would forget which timelines were used.
  if (world.find_resource<Variety>() == nullptr) world.insert_resource(Variety::seeded());
  const auto* sim = world.find_resource<game::Sim>();
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* disc = world.find_resource<setup::Disc>();
  const auto* clips = world.find_resource<setup::GameClips>();
  if (sim == nullptr || setup == nullptr || disc == nullptr || clips == nullptr) return;
  const auto* enabled = world.find_resource<Enabled>();
  const auto* running = world.find_resource<story::Running>();
  Sources sources;
  sources.courts = &disc->courts;
  sources.players = &disc->players;
  sources.bank = &clips->bank;
  sources.clips = &clips->clips;
  sources.enabled = enabled != nullptr && enabled->on;
  sources.lesson = running != nullptr && running->lesson();
  MatchIntro intro = choose(sim->world, *setup, sources, world.resource<Variety>());
  world.insert_resource(std::move(intro));
}

void step(engine::Res<engine::VirtualTime> time, menu::MenuInput input, engine::OptResMut<MatchIntro> intro,
          engine::OptRes<game::Paused> paused) {
  // Looks without marking the resource as changed; it is taken for writing only when a part is
  // playing. While the game is frozen, presses to skip are ignored too.
  const MatchIntro* now = intro.bypass_change_detection();
  if (now == nullptr || !now->current || (paused && paused->frozen)) return;
  const bool skip = input.any(menu::keys::kConfirm, menu::keys::kConfirmPad) ||
                    input.any(menu::keys::kPause, menu::keys::kPausePad);
  // Seconds become frames at 60 a second, so a delta of 0.05 s moves the clock by 3.
  advance(*intro, static_cast<float>(time->delta_secs_f64() * 60.0), skip);
}

bool finished(engine::OptRes<MatchIntro> intro) { return !intro || !intro->current; }

}  // namespace kovo_game::intro
