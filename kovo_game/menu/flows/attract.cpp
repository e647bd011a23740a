/*
 * Counts how long the title or main page stands untouched, then turns to a demo match or back to
 * the title sequence. In a menu frame, idle gathers the engine's resources into a Frame and a
 * TurnParams of references, step moves the clocks and picks the turn, and start_demo or
 * replay_title resets the menus and begins the screen change. Idle carries the clocks, the last
 * court and the alternation between frames; Before keeps the player's set-up from start_demo until
 * restore puts it back. The order of the random draws matters, since setting a side reseeds the
 * run's dice in between.
 */
#include "kovo_game/menu/flows/attract.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "engine/app/log.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/lineup.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/data/rewards.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_sim/core/rng.hpp"

namespace kovo_game::attract {

namespace {

constexpr std::string_view kConfigPath = "/CSCRIPTS/AUTOEXEC.CFG";
constexpr std::u32string_view kKeyword = U"demo_delay";
// The title sequence's last clip: the menu song waits for it.
constexpr std::string_view kTitleLastClip = "xmt0015.nfx";
constexpr std::uint32_t kCourts = 10;
constexpr std::uint32_t kTeams = 28;

using Word = std::u32string;

// Splits at Unicode white space without giving empty words, so an indented "demo_delay   30" is
// two words. The clear after the move is needed because a moved-from string has an unspecified
// value.
std::vector<Word> words_of(std::u32string_view line) {
  std::vector<Word> words;
  Word current;
  for (char32_t c : line) {
    if (kovo_base::is_unicode_white_space(c)) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// A decimal number as a whole word; "inf", "nan" and negative values do not count, since they
// would stop the loop for good.
std::optional<double> number_of(const Word& word) {
  std::string ascii;
  for (char32_t c : word) {
    // from_chars reads plain chars, so the word is narrowed first; a character above 0x7F ends the
    // attempt instead of being cut down to some other character.
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  std::string_view s = ascii;
  // from_chars takes no leading plus, so one is removed here. A second sign is refused, and so are
  // "-0" and a lone "+".
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  double value = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // The whole word must be used up: "30" and "1.5e1" count, "30s" does not, and a number too large
  // for a double comes back as an error.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  if (!std::isfinite(value) || !(value >= 0.0)) return std::nullopt;
  return value;
}

std::optional<std::uint16_t> idle_page(const menu::Menus& menus) {
  switch (menus.top().page.kind) {
    case menu::PageKind::Title:
      return kTitlePage;
    case menu::PageKind::MainMenu:
      return kMainPage;
    default:
      return std::nullopt;
  }
}

bool belongs(const std::optional<PausableClock>& clock, std::uint16_t page) {
  return clock && clock->page == page;
}

// Whether the menu song's cue stays set while the change runs.
bool cue_kept(const transition::Transition& change) {
  // A change with clips keeps the cue while it leaves, waits or plays. Without clips only a
  // forward change to the title does.
  return std::visit(
      [](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, transition::phase::Leaving>) {
          return p.change.clips.has_value() || (!p.change.back && p.change.to == kTitlePage);
        } else if constexpr (std::is_same_v<P, transition::phase::Queued> ||
                             std::is_same_v<P, transition::phase::Playing>) {
          if (p.change.clips) return true;
          if (p.change.back || p.change.to != kTitlePage) return false;
          // An index past the end of the reel still keeps the cue; it goes once the clip at the
          // index is the last one.
          return p.reel.index >= p.reel.names.size() || p.reel.names[p.reel.index] != kTitleLastClip;
        } else {
          return false;
        }
      },
      change.phase);
}

// Arriving counts as idle so that a page's clock can start while the page is still coming in; step
// asks for Idle alone before it lets a press restart the clock.
bool idle_or_arriving(const transition::Transition& change) {
  return std::holds_alternative<transition::phase::Idle>(change.phase) ||
         std::holds_alternative<transition::phase::Arriving>(change.phase);
}

class Dice {
 public:
  // With a session the draws come from its dice and own_ stays untouched. The session is not owned
  // and must outlive the Dice.
  Dice(session::Session* session, std::uint32_t seed) : session_(session), own_(seed) {}
  std::uint32_t draw() { return session_ != nullptr ? session_->draw() : own_.next_u32(); }

 private:
  session::Session* session_;
  kovo_sim::rng::Rng own_;
};

// The computer's three of a side. The run's dice are seeded anew for a side nobody plays, as
// for any computer side; the line-up draws on a copy of their seed, so the dice go on as they were.
void computer_three(TurnParams& turn, const lineup::Book& book, std::size_t side) {
  // Comes first because it changes the seed read on the next line. The side's team must already
  // stand in the set-up, since choose reads it below.
  if (turn.session != nullptr) turn.session->team_set(turn.setup, side);
  std::uint32_t seed = turn.session != nullptr ? turn.session->seed : turn.setup.seed;
  const lineup::PickUp pool{
      [&](std::size_t p) { return lineup::unlocked(turn.disc.players, turn.save.story, p); }};
  turn.setup.players[side] = lineup::choose(book, pool, turn.setup.teams[side], {}, std::nullopt, seed);
}

// Draws until a court is open and differs from the last demo's; a draw of 27 means court 7. If
// only court 3 is open and it was also the last one, 10,000 draws are refused and the scan below
// returns 3 again. With no court open the answer is 0.
std::uint32_t draw_court(Idle& idle, Dice& dice, const TurnParams& turn) {
  const auto refused = [&](std::uint32_t c) {
    return !court_open(turn.disc, turn.save.story, c) || (idle.last_court && *idle.last_court == c);
  };
  for (std::uint32_t n = 0; n < kDraws; ++n) {
    const std::uint32_t c = dice.draw() % kCourts;
    if (!refused(c)) return c;
  }
  for (std::uint32_t c = 0; c < kCourts; ++c)
    if (court_open(turn.disc, turn.save.story, c)) return c;
  return 0;
}

// Side 1 is settled first and stays; side 0 is redrawn while both have the same team. Its players
// are chosen again with each redraw, since the earlier three belonged to the replaced team. A
// table of one team uses up the 10,000 tries and leaves both sides equal.
void draw_teams(Dice& dice, TurnParams& turn) {
  // A table shorter than the console's 28 teams draws among the teams it has.
  const std::size_t count = turn.disc.teams.size();
  // With no teams the modulo below would divide by zero; the set-up then keeps the teams and
  // players it had.
  if (count == 0) return;
  const auto teams = static_cast<std::uint32_t>(std::min<std::size_t>(count, kTeams));
  const lineup::Book book = lineup::Book::of(turn.disc);
  turn.setup.teams[1] = dice.draw() % teams;
  computer_three(turn, book, 1);
  turn.setup.teams[0] = dice.draw() % teams;
  computer_three(turn, book, 0);
  for (std::uint32_t n = 0; n < kDraws && turn.setup.teams[0] == turn.setup.teams[1]; ++n) {
    turn.setup.teams[0] = dice.draw() % teams;
    computer_three(turn, book, 0);
  }
}

void replay_title(menu::Menus& menus, transition::Transition& change, std::uint16_t from, double now,
                  TurnParams& turn) {
  // Only this turn sets the hold here; step takes it away again as soon as cue_kept no longer
  // finds a change playing towards the title.
  turn.cue.hold = true;
  menus.reset_to_title();
  transition::ScreenChange c;
  c.from = from;
  c.to = kTitlePage;
  change.begin(std::move(c), now);
}

}  // namespace

// -- Clocks -----------------------------------------------------------------------------------

PausableClock PausableClock::started(double now, std::uint16_t page) {
  PausableClock c;
  c.start = now;
  c.page = page;
  return c;
}

// A clock started at 10 and paused at 15 reads 5 until it is resumed; resumed at 30, it reads 7 at
// 32.
double PausableClock::elapsed(double now) const { return paused ? accumulated : accumulated + (now - start); }

void PausableClock::pause(double now) {
  // step calls this on each held frame, and start does not move while paused, so a repeat would
  // add the same stretch again.
  if (paused) return;
  accumulated += now - start;
  paused = true;
  paused_at = now;
}

void PausableClock::resume(double now) {
  // Only a paused clock gets a new start. step also resumes clocks that are already running, and
  // moving their start to now would drop the time counted since.
  if (paused) start = now;
  paused = false;
}

// -- The delay --------------------------------------------------------------------------------

std::optional<double> delay_of(std::string_view config) {
  const std::vector<char32_t> text = kovo_base::utf8_decode_lossy(config);
  const std::u32string_view all(text.data(), text.size());
  std::vector<std::u32string_view> lines;
  std::size_t start = 0;
  // The test is <= so that an empty text, or the end after a final line break, still gives one
  // empty line.
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find(U'\n', start), all.size());
    lines.push_back(all.substr(start, end - start));
    if (end == all.size()) break;
    start = end + 1;
  }
  // Read from the end so that the last usable line wins and a bad value falls back to an earlier
  // one: "demo_delay 30" followed by "demo_delay x" gives 30.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    std::u32string_view line = *it;
    if (!line.empty() && line.back() == U'\r') line.remove_suffix(1);
    // find gives npos when there is no comment, which min turns into the whole line. "demo_delay
    // 45//x" is cut to "demo_delay 45".
    line = line.substr(0, std::min(line.find(U"//"), line.size()));
    const auto words = words_of(line);
    if (words.size() < 2 || words[0] != kKeyword) continue;
    if (auto value = number_of(words[1])) return value;
  }
  return std::nullopt;
}

// -- The demo ---------------------------------------------------------------------------------

bool court_open(const setup::Disc& disc, const story::Story& story, std::uint32_t c) {
  return rewards::court_unlocked(story, disc, c);
}

void start_demo(Idle& idle, menu::Menus& menus, transition::Transition& change, std::uint16_t from,
                double now, TurnParams& turn) {
  // Must come before the lines below, which turn this same set-up into the demo's.
  if (!turn.before.setup) turn.before.setup = turn.setup;

  setup::MatchSetup& s = turn.setup;
  s.computer_only = true;
  s.demo = true;
  s.seats.clear();
  s.user_names.clear();
  s.online = false;
  s.rules = default_rules();
  s.rules.difficulty = kovo_sim::rules::Difficulty::Hard;

  Dice dice(turn.session, s.seed);
  const std::uint32_t court = draw_court(idle, dice, turn);
  draw_teams(dice, turn);
  idle.last_court = court;
  // A court number past the end of the disc's table leaves the set-up with the court it had.
  if (court < turn.disc.courts.size()) s.court = turn.disc.courts[court].archive;

  turn.before.ending.reset();
  turn.running.context.reset();
  menus.reset_to_title();
  transition::ScreenChange c;
  // The caller read this number before the menus were reset, so the change still leaves from the
  // page that stood idle.
  c.from = from;
  c.to = kDemoScreen;
  c.next_screen = Screen::Loading;
  change.begin(std::move(c), now);
}

// At most one of the two clocks is set when this returns: the idle clock runs up to the delay and
// then gives way to the countdown. With the default delay, a page first seen at 10 s starts its
// countdown at about 100 s and takes its turn at about 104 s, later by any time spent held.
Turn step(Idle& idle, menu::Menus& menus, transition::Transition& change, const Frame& frame,
          TurnParams& turn) {
  const double now = frame.now;
  // 1. The menu song's cue lasts while the title sequence plays up to its last clip.
  if (turn.cue.hold && !cue_kept(change)) turn.cue.hold = false;

  // 2. Only an idle page with no change leaving or playing counts.
  const auto page = idle_page(menus);
  // Leaving the page or starting a change throws the counted time away, so coming back counts from
  // zero. The change that a turn itself begins has the same effect.
  if (!page || !idle_or_arriving(change)) {
    idle.idle_clock.reset();
    idle.countdown.reset();
    return Turn::None;
  }
  // 3. A page of its own starts a fresh clock.
  if (!belongs(idle.idle_clock, *page) && !belongs(idle.countdown, *page)) {
    // Either clock alone keeps the page's count going, as the idle clock is empty during the
    // countdown. A clock left over from the other idle page does not.
    idle.idle_clock = PausableClock::started(now, *page);
    idle.countdown.reset();
  }
  // 4. Dialogs, typing and the busy menus hold both clocks.
  for (auto* clock : {&idle.idle_clock, &idle.countdown}) {
    if (!*clock) continue;
    if (frame.held) {
      (*clock)->pause(now);
    } else {
      (*clock)->resume(now);
    }
  }
  // 5. A press on the main page starts its clock again; the title page's press changes the page.
  const bool change_idle = std::holds_alternative<transition::phase::Idle>(change.phase);
  // During the countdown there is no idle clock, so a press does not stop the countdown here.
  if (change_idle && frame.any_press && belongs(idle.idle_clock, kMainPage))
    idle.idle_clock = PausableClock::started(now, kMainPage);
  // 6. The countdown's end: a demo and the title sequence take turns.
  if (idle.countdown && idle.countdown->elapsed(now) >= kCountdown) {
    idle.countdown.reset();
    // The flag starts false, so the first countdown gives a demo and the second the title. Presses
    // and page changes do not reset it in this function.
    idle.demo_shown = !idle.demo_shown;
    if (idle.demo_shown) {
      start_demo(idle, menus, change, *page, now, turn);
      return Turn::Demo;
    }
    replay_title(menus, change, *page, now, turn);
    return Turn::Title;
  }
  // 7. The delay's end starts the countdown.
  if (idle.idle_clock && idle.idle_clock->elapsed(now) >= idle.delay) {
    // Placed after the countdown's own check, so a new countdown is first measured on the next
    // frame, even with a delay of 0.
    idle.idle_clock.reset();
    idle.countdown = PausableClock::started(now, *page);
  }
  return Turn::None;
}

std::optional<std::uint16_t> demo_coming(const Idle& idle) {
  if (!idle.countdown || idle.demo_shown) return std::nullopt;
  return idle.countdown->page;
}

bool takes_presses(const Idle& idle) { return !idle.countdown || idle.countdown->page != kMainPage; }

// -- Engine side ------------------------------------------------------------------------------

void read_delay(engine::ResMut<setup::Disc> disc, engine::ResMut<Idle> idle,
                engine::OptRes<DelayOverride> given) {
  if (given) {
    idle->delay = given->seconds;
    return;
  }
  // Set before reading, so a missing file or one without a usable line leaves the default.
  idle->delay = kDefaultDelay;
  auto bytes = disc->iso.read(kConfigPath);
  if (!bytes) return;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto delay = delay_of(text)) idle->delay = *delay;
}

void idle(menu::MenuInput input, engine::Res<engine::RealTime> real, engine::OptResMut<Idle> idle,
          engine::OptResMut<menu::Menus> menus, engine::OptResMut<transition::Transition> change,
          engine::OptRes<card::Card> card, engine::OptRes<typing::Typing> typing,
          engine::OptResMut<setup::MatchSetup> setup, engine::OptRes<setup::Disc> disc,
          engine::OptRes<story::Save> save, engine::OptResMut<story::Running> running,
          engine::OptResMut<Before> before, engine::OptResMut<audio::MenuSongCue> cue,
          engine::OptResMut<session::Session> session) {
  // The card, typing, cue and session may be missing: the first two then hold nothing, and without
  // a session the dice are seeded from the set-up.
  if (!idle || !menus || !change || !setup || !disc || !save || !running || !before) return;
  audio::MenuSongCue no_cue;
  // Borrowed past change detection because this runs on menu frames where mostly nothing happens,
  // and a plain mutable borrow would mark the resource as changed. Without a cue resource the
  // writes go to the local one.
  audio::MenuSongCue* song = cue ? cue.bypass_change_detection() : &no_cue;
  const bool was_held = song->hold;
  Frame frame;
  frame.now = real->elapsed_secs_f64();
  frame.any_press = input.any_press();
  frame.held = menus.bypass_change_detection()->busy() || (card && card->flow.state != card::kClosed) ||
               (typing && (typing->kind != typing::kNoEntry || typing->finished != 0));
  TurnParams turn{*setup.bypass_change_detection(),
                  *disc,
                  *save,
                  *running.bypass_change_detection(),
                  *before.bypass_change_detection(),
                  *song,
                  session ? session.bypass_change_detection() : nullptr};
  const Turn done =
      step(*idle, *menus.bypass_change_detection(), *change.bypass_change_detection(), frame, turn);
  // Stands before the early return because step can drop the hold on a frame that takes no turn.
  if (cue && song->hold != was_held) (void)cue.get();
  if (done == Turn::None) return;
  // What a turn changed is marked for the systems that watch it.
  (void)menus.get();
  (void)change.get();
  if (done == Turn::Demo) {
    (void)setup.get();
    (void)running.get();
    (void)before.get();
    if (session) (void)session.get();
    engine::log::info("attract", "the attract demo starts on court {}", idle->last_court.value_or(0));
  }
}

// When no demo put a set-up aside, only the ending time is cleared.
void restore(engine::OptResMut<Before> before, engine::OptResMut<setup::MatchSetup> setup) {
  if (!before || !setup) return;
  before->ending.reset();
  if (!before->setup) return;
  *setup = std::move(*before->setup);
  // Moving out of an optional leaves it engaged; start_demo would then take the emptied set-up for
  // one still waiting and not keep the player's next one.
  before->setup.reset();
}

bool takes_presses(const engine::World& world) {
  const Idle* idle = world.find_resource<Idle>();
  return idle == nullptr || takes_presses(*idle);
}

void AttractPlugin::build(engine::App& app) {
  app.insert_resource_if_absent(Idle{});
  app.insert_resource_if_absent(Before{});
  app.add_systems(engine::Startup, read_delay);
  app.add_systems(engine::OnEnter(Screen::Menu), restore);
}

}  // namespace kovo_game::attract
