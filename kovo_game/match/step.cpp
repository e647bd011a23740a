/*
 * Runs one match tick: step_sim decides whether the world may advance, steps it, and hands the
 * result to the log, the lesson referee, the box score and the play-by-play. While a lesson is
 * undecided, the referee compares a snapshot from before the step with the stepped world; its
 * requests go to apply_lesson_post and its verdict to settle_lesson. Both can put up something, a
 * page or the menu, that stops later ticks at the top of step_sim. Event text comes from the
 * LineOf visitor, which gives no line when a name is not found.
 */
#include "kovo_game/match/step.hpp"

#include <algorithm>
#include <variant>

#include "engine/app/log.hpp"
#include "kovo_game/match/hud/banner.hpp"
#include "kovo_sim/world/lesson_view.hpp"

#include <fmt/format.h>

namespace kovo_game::game {

namespace {

namespace ev = kovo_sim::event;
namespace player = kovo_sim::body::player;
namespace lessons = kovo_sim::career::school;
using kovo_sim::ball::passing::PassStyle;
using kovo_sim::rules::kovo::Basket;

constexpr std::uint8_t kBurstBanner = 4;  // the banner of a special move of level 2 or more
constexpr std::size_t kThroughBannerCheat = 10;
// The low 26 bits, one for each lesson row 0..25; it is compared with the story's completed mask.
constexpr std::uint32_t kAllLessons = (1u << 26) - 1;
// Pages 26..32 map to story slots 0..6 by subtracting kFirstPage.
constexpr std::uint8_t kFirstPage = 26;
constexpr std::uint8_t kLastPage = 32;
constexpr std::uint8_t kPageSeen = 8;

// The ten mirrored box-score counters and their columns.
struct Mirror {
  // The index into a world box-score row, paired with the Stats column that receives it, so one
  // loop in note_events can copy all the pairs.
  std::size_t counter;
  std::vector<std::uint32_t> Stats::*column;
};
constexpr std::array<Mirror, 10> kMirrors{{{0, &Stats::points},
                                           {1, &Stats::dunks},
                                           {2, &Stats::alley_oops},
                                           {4, &Stats::rebounds},
                                           {5, &Stats::steals},
                                           {6, &Stats::blocks},
                                           {8, &Stats::two_pointers},
                                           {11, &Stats::trick_points},
                                           {12, &Stats::level1},
                                           {13, &Stats::level2}}};

// An index past the column is dropped, so an event naming a player the box score has no place for
// does no harm.
void count(std::vector<std::uint32_t>& column, std::size_t player) {
  if (player < column.size()) ++column[player];
}

bool special_style(PassStyle style) {
  return style == PassStyle::Kick || style == PassStyle::Zarozo || style == PassStyle::Glass;
}

// The names the lines use; none for an index outside the lists.
struct Names {
  // Names holds references and hands out pointers into these lists, so it must not outlive them;
  // play_by_play uses it within one call.
  const setup::PlayerNames& players;
  const setup::TeamNames& teams;
  [[nodiscard]] const std::string* player(std::size_t i) const {
    return i < players.names.size() ? &players.names[i] : nullptr;
  }
  [[nodiscard]] const std::string* team(std::size_t i) const {
    return i < teams.sides.size() ? &teams.sides[i].second : nullptr;
  }
};

// The name fills the first placeholder, so this suits lines that start with the name or hold it
// before the other values. The null test has to come before *name is formatted.
template <class... A>
std::optional<std::string> line_of(fmt::format_string<const std::string&, A...> f, const std::string* name,
                                   A&&... a) {
  if (name == nullptr) return std::nullopt;
  return fmt::format(f, *name, std::forward<A>(a)...);
}
std::optional<std::string> pair_line(fmt::format_string<const std::string&, const std::string&> f,
                                     const std::string* a, const std::string* b) {
  if (a == nullptr || b == nullptr) return std::nullopt;
  return fmt::format(f, *a, *b);
}

// The visitor behind play_by_play. An event type without its own overload falls to the template at
// the end and gets no line, so a newly added event compiles silently and stays out of the
// play-by-play.
struct LineOf {
  const Names& n;
  std::optional<std::string> operator()(const ev::Score& e) const {
    const Basket& b = e.basket;
    const std::string* scorer = n.player(e.player);
    // Here the level is printed before the name, which line_of cannot do, so the null test is
    // written out. Level 2 for 3 points by a player named Ace reads "LEVEL 2 BREVANTO by Ace: 3".
    if (b.kind == Basket::kBrevanto || b.kind == Basket::kLongBrevanto) {
      if (scorer == nullptr) return std::nullopt;
      return fmt::format("LEVEL {} BREVANTO by {}: {}", static_cast<unsigned>(b.level), *scorer, e.points);
    }
    // Bit 0 of the flags picks the monster jam line; a dunk without it falls through to the plain
    // "scores" line below.
    if (b.kind == Basket::kDunk && (b.flags & 1u) != 0) return line_of("{} with the monster jam!", scorer);
    if (b.kind == Basket::kAlleyOop) return line_of("ALLEY-OOP! {} throws it down", scorer);
    return line_of("{} scores {}", scorer, e.points);
  }
  std::optional<std::string> operator()(const ev::Brevanto& e) const {
    return line_of("{}: LEVEL {} BREVANTO!", n.player(e.player), static_cast<unsigned>(e.level));
  }
  std::optional<std::string> operator()(const ev::BrevantoReady& e) const {
    return line_of("{}: BREVANTO ready", n.team(e.team));
  }
  std::optional<std::string> operator()(const ev::ShotClockViolation& e) const {
    return line_of("Shot clock: {} lose it", n.team(e.team));
  }
  std::optional<std::string> operator()(const ev::Cancel& e) const {
    return line_of("{} cancel the pocketed brevanto", n.team(e.team));
  }
  std::optional<std::string> operator()(const ev::Pocket& e) const {
    return line_of("{} pocket a brevanto", n.team(e.team));
  }
  std::optional<std::string> operator()(const ev::GameOver& e) const {
    return line_of("{} win!", n.team(e.winner));
  }
  std::optional<std::string> operator()(const ev::Block& e) const {
    return pair_line("{} blocks {}", n.player(e.player), n.player(e.shooter));
  }
  std::optional<std::string> operator()(const ev::Goaltend& e) const {
    return pair_line("{} rejects {} at the rim!", n.player(e.player), n.player(e.shooter));
  }
  std::optional<std::string> operator()(const ev::Counter& e) const {
    return pair_line("{} counters {}", n.player(e.player), n.player(e.from));
  }
  std::optional<std::string> operator()(const ev::Pick& e) const {
    return pair_line("{} picks off {}", n.player(e.screener), n.player(e.defender));
  }
  std::optional<std::string> operator()(const ev::Steal& e) const {
    return line_of("{} steals it", n.player(e.player));
  }
  std::optional<std::string> operator()(const ev::Fumble& e) const {
    return line_of("{} loses it", n.player(e.player));
  }
  std::optional<std::string> operator()(const ev::Dive& e) const {
    return line_of("{} dives for it", n.player(e.player));
  }
  // Names nobody, so unlike the other lines it cannot be lost to an index outside the lists.
  std::optional<std::string> operator()(const ev::Combo& e) const {
    return fmt::format("COMBO x{}: {} trick points", e.multiplier, e.points);
  }
  // A Kick pass gets no line, although note_events counts it among the special passes.
  std::optional<std::string> operator()(const ev::Pass& e) const {
    if (e.style == PassStyle::Zarozo) return line_of("{}: OFF THE ZAROZO!", n.player(e.from));
    if (e.style == PassStyle::Glass) return line_of("{}: BACK 2 PAPA!", n.player(e.from));
    return std::nullopt;
  }
  std::optional<std::string> operator()(const ev::Trick& e) const {
    // Must come before *e.fakeout is read: the optional holds the beaten player and is empty for a
    // trick that fooled nobody.
    if (!e.fakeout) return std::nullopt;
    return pair_line("FAKEOUT! {} breaks {}", n.player(e.player), n.player(*e.fakeout));
  }
  template <class E>
  std::optional<std::string> operator()(const E&) const {
    return std::nullopt;
  }
};

}  // namespace

void show_prompt(school_prompt::Prompt& prompt, std::uint64_t lesson) {
  if (lesson >= kPromptRows.size()) return;
  const PromptRow& row = kPromptRows[lesson];
  ++prompt.shows;
  // The goal stays that of the first show while the hint follows each call: with `shows` at 0, row
  // 3 and then row 9 leave goal 0x5A7C with hint 0x5A6E.
  if (prompt.shows == 1) prompt.goal_line = row.title;
  prompt.hint_line = row.body;
  prompt.button = row.icon ? school_prompt::button_glyph(*row.icon) : std::nullopt;
  // Cleared on each show, or the second glyph of lesson 17 would stay beside the next row's
  // button.
  prompt.second_button.reset();
  if (lesson == 17) {
    prompt.button = 14;
    prompt.second_button = 3;
  }
  prompt.shown = true;
  prompt.goal_shown = true;
  prompt.fade = 255;
}

// Called by step_sim for each post of a tick, in the referee's order and after the world has
// stepped, so changes to the clock, meter or presses take effect from the next step.
void apply_lesson_post(const lessons::Post& post, Sim& sim, kovo_sim::career::story::Story& story,
                       school_prompt::Prompt* prompt, school_prompt::Page* page) {
  switch (post.tag) {
    case lessons::Post::Tag::ShowPrompt:
      if (prompt != nullptr) show_prompt(*prompt, post.value);
      break;
    case lessons::Post::Tag::HidePrompt:
      if (prompt != nullptr) prompt->shown = false;
      break;
    case lessons::Post::Tag::ShowPage: {
      const std::uint8_t p = post.page;
      // Guards the slot index: page 28 marks slot 2, while a page outside 26..32 is still shown
      // but leaves the story's page marks alone.
      if (p >= kFirstPage && p <= kLastPage) {
        story.school.pages[p - kFirstPage] = kPageSeen;
        story.sync_school_user();
      }
      (void)story.trophy_rewards();
      // Setting `shown` here makes step_sim return early from the next tick on, so the match
      // stands still until the page is put away.
      if (page != nullptr) *page = school_prompt::Page{0, 1, 3, true, p};
      // Buttons held now must not count as presses on the next tick.
      const std::vector<kovo_sim::input::Input> held = sim.inputs;
      sim.world.settle_presses(held);
      break;
    }
    case lessons::Post::Tag::ResetShotClock: {
      kovo_sim::World& w = sim.world;
      // With the shot clock switched off in the rules the value becomes 0 instead of the
      // configured length.
      w.shot_clock = w.rules.shot_clock_on != 0 ? w.rules.shot_clock_seconds : 0.0f;
      break;
    }
    case lessons::Post::Tag::EmptyMeter:
      if (post.value < 2) sim.world.set_meter(static_cast<std::size_t>(post.value), 0.0f);
      break;
  }
}

void settle_lesson(Sim& sim, std::uint8_t lesson, bool passed, story::Save& save, LessonPassed& outcome,
                   const setup::MatchSetup& setup, school_menu::LessonMenu* menu,
                   school_prompt::Prompt* prompt) {
  auto& story = save.story;
  // The bind result decides whether the verdict is recorded at all; store, the outcome and the
  // menu below follow either way.
  if (kovo_game::school::bind_for_setup(story, setup)) story.finish_school_lesson(lesson, passed);
  save.store();
  // Setting the outcome also ends the refereeing: step_sim looks for a lesson only while this
  // variant is still monostate, so a verdict is not settled twice.
  if (passed) {
    outcome.outcome = LessonPassed::Passed{lesson};
  } else {
    outcome.outcome = LessonPassed::Failed{lesson};
  }
  if (prompt != nullptr) prompt->shown = false;
  // Read after finish_school_lesson so that the mask can already include this pass, both for the
  // test below and for the menu.
  const std::uint32_t done = story.school_completed;
  // The pass that completes every lesson while the completion reward is still to come ends the
  // lessons: the results grant the reward.
  const bool all_done = passed && (done & kAllLessons) == kAllLessons && (story.school.payouts & 1u) == 0;
  if (menu == nullptr || all_done) {
    sim.world.lesson = kovo_sim::Lesson{};
  } else {
    // The open menu holds the match from the next tick, and the world keeps its lesson state
    // meanwhile.
    menu->open_on(lesson, done);
  }
}

// log_tick compares these texts to detect a change, so whatever is left out here, such as the
// fields of an action cut to its bare name, cannot cause a new log record by changing.
std::string action_text(const player::Action& action) {
  if (const auto* a = action.get_if<player::Shooting>())
    return fmt::format("Shooting script {} fade {}", static_cast<unsigned>(a->script), a->fade);
  if (const auto* a = action.get_if<player::Dunking>())
    return fmt::format("Dunking row {} {}", static_cast<unsigned>(a->row), kovo_sim::name(a->style));
  if (const auto* a = action.get_if<player::Layup>())
    return fmt::format("Layup row {}", static_cast<unsigned>(a->row));
  if (const auto* a = action.get_if<player::PumpFake>())
    return fmt::format("PumpFake script {}", static_cast<unsigned>(a->script));
  if (const auto* a = action.get_if<player::Passing>())
    return fmt::format("Passing row {}", static_cast<unsigned>(a->row));
  std::string text = kovo_sim::to_string(action);
  // Cuts at the first space or brace: "Name { x: 1 }" becomes "Name". When neither occurs,
  // find_first_of returns npos and the min keeps the whole text.
  text.resize(std::min(text.find_first_of(" {"), text.size()));
  return text;
}

std::optional<std::string> play_by_play(const kovo_sim::Event& event, const setup::PlayerNames& players,
                                        const setup::TeamNames& teams) {
  const Names names{players, teams};
  return std::visit(LineOf{names}, static_cast<const kovo_sim::EventValue&>(event));
}

// The mirrored columns are overwritten from the world's totals, so they cannot drift, but special
// passes and fakeouts are added up here: each tick's events must be passed in exactly once.
void note_events(Sim& sim, Stats& stats, std::span<const kovo_sim::Event> events,
                 const setup::PlayerNames& players, const setup::TeamNames& teams) {
  const auto& rows = sim.world.stats.rows;
  for (const Mirror& m : kMirrors) {
    std::vector<std::uint32_t>& column = stats.*m.column;
    // The shorter of the two lists bounds the copy; with 6 rows and a column of 4, players 4 and 5
    // are skipped.
    const std::size_t n = std::min(rows.size(), column.size());
    for (std::size_t i = 0; i < n; ++i)
      column[i] = static_cast<std::uint32_t>(std::max(rows[i][m.counter], 0));
  }
  for (const kovo_sim::Event& event : events) {
    if (const auto* pass = event.get_if<ev::Pass>()) {
      // Stored for passes of every style, not just the special ones counted below.
      if (pass->from < sim.pass_styles.size())
        sim.pass_styles[pass->from] = static_cast<std::uint8_t>(pass->style);
      if (special_style(pass->style)) count(stats.special_passes, pass->from);
    } else if (const auto* trick = event.get_if<ev::Trick>()) {
      if (trick->fakeout) count(stats.fakeouts, trick->player);
    }
    auto line = play_by_play(event, players, teams);
    if (!line) continue;
    engine::log::info("kovo_game::game", "tick {}: {}", sim.world.tick, kovo_sim::to_string(event));
    // The last event with a line wins the tick; when no event has one, the line from an earlier
    // tick stays.
    sim.play_line = std::move(*line);
  }
}

void log_tick(EventLog& log, const kovo_sim::World& world) {
  const std::uint64_t count = world.tick;
  const auto& state = world.ball.state;
  // An empty last_ball means nothing has been logged yet, so the first call always records the
  // ball state.
  if (!log.last_ball || *log.last_ball != state) {
    (void)log.line(count, "ball " + kovo_sim::to_string(state));
    log.last_ball = state;
  }
  // Added entries start as empty strings, so a player seen for the first time has his action
  // logged. Resizing here also keeps the index below in range when the player count changes.
  log.last_actions.resize(world.players.size());
  for (std::size_t i = 0; i < world.players.size(); ++i) {
    std::string text = action_text(world.players[i].action);
    if (text == log.last_actions[i]) continue;
    (void)log.line(count, fmt::format("player {} {}", i, text));
    log.last_actions[i] = std::move(text);
  }
  for (const kovo_sim::Event& event : world.events) (void)log.line(count, kovo_sim::to_string(event));
  (void)log.writer.flush();
}

bool banner_holds(const kovo_sim::World& world, const hud::HudState* hud, const setup::MatchCheats* cheats) {
  if (!world.staged_running() || hud == nullptr || hud->banner.kind != kBurstBanner) return false;
  if (cheats != nullptr && cheats->words[kThroughBannerCheat] == 1) return false;
  // Frames 0 to 12 hold outright, which also keeps the unsigned t - 13 from wrapping. After that
  // the burst runs on its own count, so frame 32 asks for burst(19). The cap at 2^20 keeps the
  // cast to a signed value in range.
  const std::uint32_t t = hud->banner.frame;
  // The burst starts clearing its first wedge at frame 32; until then the match waits for it.
  return t < 13 ||
         banner::burst(static_cast<std::int32_t>(std::min<std::uint32_t>(t - 13, 1u << 20))).lo == 0;
}

void step_sim(engine::ResMut<Sim> sim_res, engine::ResMut<TickEvents> tick_events,
              engine::ResMut<Stats> stats, engine::Res<story::Running> running,
              engine::ResMut<story::Save> save, engine::ResMut<LessonPassed> lesson_passed,
              engine::ResMut<school::LessonRun> lesson_run, engine::Res<setup::MatchSetup> setup,
              engine::Res<setup::PlayerNames> player_names, engine::Res<setup::TeamNames> team_names,
              engine::OptRes<tape::Tape> tape, engine::OptResMut<EventLog> log,
              engine::OptResMut<school_menu::LessonMenu> menu,
              engine::OptResMut<school_prompt::Prompt> prompt, engine::OptResMut<school_prompt::Page> page,
              engine::OptResMut<setup::Level2At> level2_at, engine::OptRes<hud::HudState> hud,
              engine::OptRes<setup::MatchCheats> cheats) {
  TickEvents& out = *tick_events;
  // Cleared before any early return, so that readers do not see the last step's events again on a
  // tick where the match stands still.
  out.events.clear();
  // Read past change detection, since merely looking at the flag each tick would otherwise mark
  // the menu as changed. The page test below does the same.
  if (menu && menu.bypass_change_detection()->open) return;
  if (page && page.bypass_change_detection()->shown) return;
  // During playback the world is not stepped here; the flag tells readers of TickEvents so. The
  // two returns above leave the flag as it was.
  if (tape && tape::playing_back(*tape)) {
    out.replaying = true;
    return;
  }
  out.replaying = false;
  Sim& sim = *sim_res;
  if (banner_holds(sim.world, hud.get(), cheats.get())) return;

  if (level2_at) level2_at->drive(sim);
  std::optional<std::uint8_t> lesson;
  // A lesson is refereed only while no verdict stands and the running context is a lesson;
  // lesson() is tested first because std::get throws on another alternative.
  if (std::holds_alternative<std::monostate>(lesson_passed.bypass_change_detection().outcome) &&
      running->lesson())
    lesson = std::get<story::Lesson>(*running->context).lesson;
  std::optional<lessons::Before> before;
  // Must be taken before the step, which overwrites the state the referee compares against.
  if (lesson) before.emplace(kovo_sim::LessonView(sim.world));

  sim.world.step(sim.inputs);
  if (level2_at) level2_at->fill(sim.world);
  // A copy of the tick's events, used for the box score below and kept for other systems until the
  // next call clears it.
  out.events.assign(sim.world.events.begin(), sim.world.events.end());
  if (log) log_tick(*log, sim.world);
  if (lesson) {
    lessons::Run& run = lesson_run->run;
    // Refreshed from the story on each tick, because a ShowPage post of an earlier tick may have
    // marked a page as seen.
    run.pages_seen = kovo_sim::career::story::pages_seen(save->story.school);
    const std::uint8_t outcome = run.advance(*lesson, *before, kovo_sim::LessonView(sim.world));
    for (const lessons::Post& post : run.posts)
      apply_lesson_post(post, sim, save->story, prompt.get(), page.get());
    // 1 is a pass and 0 a fail; a larger value means the lesson goes on. The posts are carried out
    // first, so a prompt shown on the deciding tick is hidden again by settle_lesson.
    if (outcome <= 1)
      settle_lesson(sim, *lesson, outcome == 1, *save, *lesson_passed, *setup, menu.get(), prompt.get());
  }
  note_events(sim, *stats, out.events, *player_names, *team_names);
}

}  // namespace kovo_game::game
