/*
 * Runs the pause of a match: the key rules that change the pause state, the world system that
 * applies their results, and the drawing. Each frame pause() gathers the input, a context and a
 * copy of the settings, passes them to pause::keys, then writes back what changed and carries out
 * the requested actions. keys touches only the state and settings it is given; leaving, joining
 * and opening the rules dialog come back as flags for act. An open rules dialog takes the frame
 * first, then a running demo, and only then the pause itself. draw_pause reads the same Paused
 * record and picks the question or page in the order in which keys answers it.
 */
#include "kovo_game/match/pause/pause.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/num.hpp"
#include "engine/app/time.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/state.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/look/dialog.hpp"
#include "kovo_game/match/pause/rematch_rules.hpp"
#include "kovo_game/menu/flows/save_data.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/pages/play/myrules.hpp"
#include "kovo_game/settings/pace.hpp"
#include "kovo_game/settings/trax.hpp"

namespace kovo_game::pause {

namespace {

// The music page has one row above the songs, so its cursor runs over at most 21 rows.
constexpr std::size_t kMaxSongs = 20;

// Closing here makes keys report closed as well, so leaving an offline match also saves the
// settings.
void leave(game::Paused& paused, Actions& actions) {
  paused.open = false;
  actions.leave = true;
}

// The open list, controller and music pages of an offline pause.
void page_keys(game::Paused& p, const Keys& k, const Context& c, Settings& s) {
  // Left and right held together cancel out.
  const int direction = k.right == k.left ? 0 : k.right ? 1 : -1;
  if (p.page == 2) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::min(c.songs, kMaxSongs)) + 1;
    // The first remainder brings a row past the end back into range, and adding n before
    // subtracting 1 avoids unsigned wrap-around. With 3 songs n is 4, so up from row 0 gives 3.
    if (k.up) p.track_row = (p.track_row % n + n - 1) % n;
    if (k.down) p.track_row = (p.track_row + 1) % n;
    // Row 0 steps entry 0 and song rows start at entry 3: row 1 steps entry 3, row 2 entry 4.
    if (k.left || k.right)
      story::trax_step(s.options, p.track_row == 0 ? 0 : std::size_t{p.track_row} + 2, c.songs);
    if (k.back) p.page = 0;
    return;
  }
  if (p.page == 1) {
    if (k.up || k.down) p.pad_row = p.pad_row == 1 ? 2 : 1;
    if (p.pad_row == 1 && direction != 0) {
      // The index is capped at 3, the same limit edited_seat applies, so the layout changed is the
      // one draw_pause shows.
      std::uint8_t& layout = s.options.bytes[std::min<std::size_t>(c.seat, 3)];
      // The Euclidean remainder keeps the result in 0 to 2 when stepping down: layout 0 minus 1
      // becomes 2, and 2 plus 1 becomes 0.
      layout = static_cast<std::uint8_t>(kovo_base::rem_euclid(int{layout} + direction, 3));
    } else if (p.pad_row == 2 && (k.left || k.right)) {
      p.defence = !p.defence;
    }
    // Back does not leave this page, unlike the music page; it switches vibration, and the pause
    // key returns to the list.
    if (k.back) s.pads.vibration = !s.pads.vibration;
    return;
  }
  // Bounds the row before it indexes the hidden flags.
  p.row %= kRows;
  if (k.up) p.row = next_row(p.row, -1, c.hidden);
  if (k.down) p.row = next_row(p.row, 1, c.hidden);
  // Acts on the row after the move above, so down and right in one frame change the row just
  // reached.
  if (direction != 0 && !c.hidden[p.row]) step(p.row, direction, s.options, s.audio);
  if (k.back) {
    p.open = false;
    return;
  }
  if (!k.confirm || c.hidden[p.row]) return;
  if (p.row == 0) {
    p.page = 1;
    p.pad_row = 1;
  } else if (p.row == 1) {
    p.page = 2;
    p.track_row = 0;
  } else if (p.row == 9) {
    p.quitting = true;
    // The question starts on the answer that stays, so a repeated confirm returns to the list
    // instead of leaving the match.
    p.choice = 1;
  }
}

// The notice, the online pause and the quit question.
void question_keys(game::Paused& p, const Keys& k, const Context& c, Actions& a) {
  // The third answer, the house rules, exists only when quitting an offline quick match. This
  // count has to agree with the rows quit_rows builds, or the cursor could stand on a row that is
  // not drawn.
  const std::uint32_t n = p.quitting && !c.online && c.kind == Kind::Quick && !p.message ? 3 : 2;
  if (k.up) p.choice = (p.choice % n + n - 1) % n;
  if (k.down) p.choice = (p.choice + 1) % n;
  // A notice cannot be dismissed with back, and keys ignores the pause key while one shows; it
  // takes a confirm.
  if (k.back && !p.message) {
    if (p.quitting) {
      p.quitting = false;
    } else {
      p.open = false;
    }
    return;
  }
  if (!k.confirm) return;
  if (c.online) {
    // Online, answer 0 keeps playing and 1 leaves. Under a notice answer 0 does nothing, so the
    // question stays up.
    if (p.choice != 0) {
      leave(p, a);
    } else if (!p.message) {
      p.open = false;
    }
    return;
  }
  if (p.message) {
    if (p.choice == 1) leave(p, a);
    return;
  }
  // Answer 2 keeps the pause open, so the match stays frozen until the rules dialog takes over in
  // the next frame.
  if (p.choice == 0) {
    leave(p, a);
  } else if (p.choice == 1) {
    p.quitting = false;
  } else if (p.choice == 2) {
    p.quitting = false;
    a.rules_dialog = true;
  }
}

}  // namespace

// Depends on the order of the alternatives in the story context: the first is a career event, the
// second a league match, and whatever follows counts as a lesson.
Kind kind_of(const story::Running& running) {
  if (!running.context) return Kind::Quick;
  switch (running.context->index()) {
    case 0:
      return Kind::CareerEvent;
    case 1:
      return Kind::League;
    default:
      return Kind::Lesson;
  }
}

// The value is tested bit by bit in quit_rows, where of these four only 2 gives a third row.
std::uint8_t quit_kind(Kind kind) {
  switch (kind) {
    case Kind::Quick:
      return 2;
    case Kind::CareerEvent:
      return 5;
    case Kind::League:
      return 4;
    case Kind::Lesson:
      return 1;
  }
  return 2;
}

// A quick match hides row 2 from three seats up, a league match from two. Row 9 opens the quit
// question, so it goes once the match is over.
Hidden hidden_rows(Kind kind, std::size_t seats, bool over) {
  Hidden h{};
  if ((kind == Kind::Quick && seats > 2) || (kind == Kind::League && seats > 1)) h[2] = true;
  if (kind == Kind::Lesson) h[1] = h[6] = h[7] = true;
  if (over) h[9] = true;
  return h;
}

// Answers true wherever the challenger question does not apply: online, in story matches, in a
// demo, or with no known presser. A seat without a device matches any presser.
bool seated(const std::optional<controls::Device>& presser, const controls::Control* control, bool online,
            Kind kind) {
  if (online || !presser || kind != Kind::Quick || control == nullptr || control->demo) return true;
  return std::any_of(control->seats.begin(), control->seats.end(),
                     [&](const controls::Seat& seat) { return !seat.device || *seat.device == *presser; });
}

// The first seat with a device, or 0 when there is none. Keys and drawing both use it, so they
// refer to the same seat's layout.
std::size_t edited_seat(const controls::Control* control) {
  if (control == nullptr) return 0;
  for (std::size_t i = 0; i < control->seats.size(); ++i)
    if (control->seats[i].device) return std::min<std::size_t>(i, 3);
  return 0;
}

// The values are matched by position, so their order must follow the fields of Keys.
Keys keys_of(const menu::MenuInput& input) {
  return {input.any(menu::keys::kPause, menu::keys::kPausePad),
          input.confirm(),
          input.back(),
          input.up(),
          input.down(),
          input.left(),
          input.right()};
}

// One branch runs per frame, in order of priority: opening the challenger question, the pause key,
// an open challenger question, the pages, then the other questions. The pause key is ignored once
// the match is over, under a notice and during a question of either kind.
Actions keys(game::Paused& p, const Keys& k, const Context& c, Settings& s) {
  Actions a;
  const bool was_open = p.open;
  const bool offline = !c.online;
  const bool pause_key = !c.over && !p.message && k.pause;
  if (pause_key && !c.seated && !p.open) {
    // Someone at a pad nobody plays with wants in: ask before anything else.
    p.open = true;
    p.challenger = true;
    // Starts on the answer that declines, so a stray confirm only closes the question.
    p.choice = 1;
    p.frames = 0;
  } else if (pause_key && !p.challenger && !p.quitting) {
    // From a sub-page the pause key goes back to the list first; a second press closes the pause.
    if (p.open && offline && p.page != 0) {
      p.page = 0;
    } else if (p.open) {
      p.open = false;
    } else {
      p.open = true;
      p.page = 0;
      p.row = next_row(9, 1, c.hidden);
      p.choice = 0;
      p.frames = 0;
    }
  } else if (p.open && p.challenger) {
    if (k.up || k.down) p.choice = p.choice == 0 ? 1 : 0;
    // Both keys close the question, but only a confirm on answer 0 leaves the match and sends the
    // newcomer to join.
    if (k.back || k.confirm) {
      p.open = false;
      p.challenger = false;
    }
    if (k.confirm && p.choice == 0) {
      a.leave = true;
      a.join = true;
    }
  } else if (p.open && offline && !p.message && !p.quitting) {
    page_keys(p, k, c, s);
  } else if (p.open) {
    question_keys(p, k, c, a);
  }

  if (!p.open) {
    p.quitting = false;
    // The console left the challenger flag up when the notice of a removed pad closed the
    // question; it then kept every later pause key from opening the menu. A closed pause shows
    // no question.
    p.challenger = false;
    p.page = 0;
  } else {
    // Opening sets the count to 0 and this line raises it in the same call, so it reads 1 after
    // the first frame.
    ++p.frames;
  }
  // True only in the frame in which an open pause closes, so the caller saves once.
  a.closed = was_open && !p.open;
  // An online match runs on behind its pause.
  p.frozen = p.open && offline;
  return a;
}

// The first pause key stores the time, and later calls measure from it without needing the key.
// With a wait of 0.3 and a press at 10.0, a call at 10.2 gives Ends and one at 10.4 gives Leaves.
Demo demo_frame(attract::Before& before, bool pause_key, double now, double wait) {
  if (!before.ending) {
    if (!pause_key) return Demo::Plays;
    before.ending = now;
    return Demo::Ends;
  }
  return now - *before.ending >= wait ? Demo::Leaves : Demo::Ends;
}

// In seconds of real time.
double demo_wait(bool original) { return original ? 0.97 : 0.3; }

}  // namespace kovo_game::pause

namespace kovo_game::game {

namespace {

constexpr std::uint16_t kChallengeTitle = 0x6400, kChallengeJoin = 0x6401, kChallengeStay = 0x6402;
constexpr std::uint16_t kNoticeStay = 0x580A, kNoticeLeave = 0x580C, kQuitTitle = 0x580D;
// Only the quit question is dimmed, as it alone is laid over the list; the others pass 0.
constexpr float kQuitDim = 0.66f;

template <class T>
void write_back(engine::World& world, const T& value) {
  T* live = world.find_resource<T>();
  // Equal values are left alone, so a frame that changes no setting does not mark the resource as
  // changed.
  if (live == nullptr || !(*live != value)) return;
  *live = value;
  world.set_resource_changed<T>();
}

void set_time_paused(engine::World& world, bool paused) {
  auto* time = world.find_resource<engine::VirtualTime>();
  if (time == nullptr || time->is_paused() == paused) return;
  if (paused) {
    time->pause();
  } else {
    time->unpause();
  }
}

void go_to(engine::World& world, Screen screen) {
  if (auto* next = world.find_resource<engine::NextState<Screen>>()) next->set(screen);
}

bool match_over(const engine::World& world) {
  const auto* sim = world.find_resource<Sim>();
  return sim != nullptr && sim->world.restart == 2;
}

pause::Kind kind_in(const engine::World& world) {
  const auto* running = world.find_resource<story::Running>();
  return running != nullptr ? pause::kind_of(*running) : pause::Kind::Quick;
}

// Used for the keys and for the drawing, so the cursor and the picture agree on which rows exist.
pause::Hidden hidden_in(const engine::World& world) {
  const auto* setup = world.find_resource<setup::MatchSetup>();
  return pause::hidden_rows(kind_in(world), setup != nullptr ? setup->seats.size() : 0, match_over(world));
}

// The rematch house-rules dialog owns the frame while it is open.
bool rules_frame(engine::World& world, Paused& paused, const menu::MenuInput& input) {
  auto* rules = world.find_resource<rematch_rules::RematchRules>();
  if (rules == nullptr || !rules->dialog) return false;
  auto* setup = world.find_resource<setup::MatchSetup>();
  auto* rematch = world.find_resource<Rematch>();
  auto* next = world.find_resource<engine::NextState<Screen>>();
  if (setup != nullptr && rematch != nullptr && next != nullptr)
    rematch_rules::keys(*rules, *setup, *rematch, *next, rematch_rules::keys_of(input));
  // Once the dialog closes, the pause closes with it. Time is still held for this frame; in the
  // next one keys works out frozen afresh and the clock resumes.
  paused.open = rules->dialog.has_value();
  paused.frozen = !online::is_online(world);
  set_time_paused(world, true);
  return true;
}

// A running attract demo ends on a pause key, a moment later; the pause never opens in one.
bool demo_frame(engine::World& world, const menu::MenuInput& input) {
  auto* before = world.find_resource<attract::Before>();
  if (before == nullptr || !before->setup) return false;
  // Real time is needed because the virtual clock is stopped below as soon as the demo begins to
  // end, and a wait measured on it would not run out.
  const auto* real = world.find_resource<engine::RealTime>();
  const double now = real != nullptr ? real->elapsed_secs_f64() : 0.0;
  const pause::Demo d = pause::demo_frame(*before, input.any(menu::keys::kPause, menu::keys::kPausePad), now,
                                          pause::demo_wait(pace::ORIGINAL.load()));
  if (d != pause::Demo::Plays) set_time_paused(world, true);
  if (d == pause::Demo::Leaves) go_to(world, Screen::Returning);
  return true;
}

// Called when an offline pause closes, not at each step of a setting, so the save is stored once
// per pause. Without a match set-up the difficulty is the default of the rules.
void refresh_save(engine::World& world, const pause::Settings& s) {
  auto* save = world.find_resource<story::Save>();
  if (save == nullptr) return;
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto difficulty = setup != nullptr ? setup->rules.difficulty : kovo_sim::rules::Rules{}.difficulty;
  save->story.settings = menu::saved_settings(s.options, s.audio, s.pads, difficulty);
  save->store();
  world.set_resource_changed<story::Save>();
}

void act(engine::World& world, const pause::Actions& a) {
  if (a.leave) {
    if (auto* running = world.find_resource<story::Running>()) {
      // Ends the story run, so kind_of gives Quick from here on.
      running->context.reset();
      world.set_resource_changed<story::Running>();
    }
    // The return page is set before the change of screen is requested.
    if (a.join) {
      if (auto* menus = world.find_resource<menu::Menus>())
        menus->return_page = menu::Page(menu::PageKind::EnterNames);
    }
    go_to(world, Screen::Returning);
  }
  if (a.rules_dialog) {
    auto* rules = world.find_resource<rematch_rules::RematchRules>();
    const auto* setup = world.find_resource<setup::MatchSetup>();
    if (rules != nullptr && setup != nullptr) {
      // The dialog starts from the rules now in force, and rules_frame owns the input from the
      // next frame on.
      rules->dialog = rematch_rules::RulesDialog::make(setup->rules);
      world.set_resource_changed<rematch_rules::RematchRules>();
    }
  }
}

std::vector<look::Piece> question(const look::Look& look, const boards::Gm& gm, look::Labels& labels,
                                  engine::Assets<engine::Image>& images, boards::Panels& panels,
                                  std::string title, std::vector<std::string> rows, const Paused& paused,
                                  float dim) {
  pause::Dialog d;
  d.title = std::move(title);
  d.rows = std::move(rows);
  d.font = 2;
  d.selected = paused.choice;
  d.frames = paused.frames;
  d.dim = dim;
  return pause::dialog(look, gm, labels, images, panels, d);
}

}  // namespace

std::vector<std::string> quit_rows(const boards::Gm& gm, std::uint8_t kind) {
  std::vector<std::string> rows{gm.text(2), gm.text(3)};
  // Of the four kinds only 2 passes: 2 & 6 is 2, while 5 and 4 give 4 and 1 gives 0.
  if ((kind & 6) == 2) rows.push_back(gm.text(0x580E));
  return rows;
}

void pause(engine::World& world) {
  auto* paused = world.find_resource<Paused>();
  if (paused == nullptr) return;
  // Stand in for absent input resources, so the pause still runs and just sees no keys or steps
  // from them.
  static const engine::ButtonInput<engine::KeyCode> no_keys;
  static const pads::PadNav no_steps;
  const auto* key_state = world.find_resource<engine::ButtonInput<engine::KeyCode>>();
  const auto* nav = world.find_resource<pads::PadNav>();
  menu::MenuInput::Lock lock;
  const menu::MenuInput input(key_state != nullptr ? *key_state : no_keys, menu::MenuInput::Pads(world),
                              nav != nullptr ? *nav : no_steps, lock);
  world.set_resource_changed<Paused>();

  if (rules_frame(world, *paused, input)) return;
  if (demo_frame(world, input)) return;

  const auto* control = world.find_resource<controls::Control>();
  const auto* sounds = world.find_resource<audio::Sounds>();
  pause::Context c;
  c.kind = kind_in(world);
  c.over = match_over(world);
  c.hidden = hidden_in(world);
  c.online = online::is_online(world);
  c.seated = pause::seated(input.paused_by(), control, c.online, c.kind);
  c.songs = sounds != nullptr ? std::min<std::size_t>(sounds->songs.size(), 20) : 0;
  c.seat = pause::edited_seat(control);

  // Keys works on copies; write_back then compares them with the live resources. A missing
  // resource leaves the default here and is not created.
  pause::Settings s;
  if (const auto* o = world.find_resource<options::Options>()) s.options = *o;
  if (const auto* v = world.find_resource<audio::AudioSettings>()) s.audio = *v;
  if (const auto* p = world.find_resource<pads::PadSettings>()) s.pads = *p;

  const pause::Actions a = pause::keys(*paused, pause::keys_of(input), c, s);
  write_back(world, s.options);
  write_back(world, s.audio);
  write_back(world, s.pads);
  act(world, a);
  // Closing covers leaving too. It comes after write_back and act, and s already holds this
  // frame's changes.
  if (a.closed && !c.online) refresh_save(world, s);
  set_time_paused(world, paused->frozen);
}

// Each path ends in one call of pause::show, with an empty list when there is nothing to draw.
void draw_pause(engine::World& world, engine::Local<boards::Panels> panels) {
  engine::Commands commands(world);
  pause::SlotNodes nodes(world);
  const auto* look = world.find_resource<look::Look>();
  const auto* gm = world.find_resource<boards::Gm>();
  auto* labels = world.find_resource<look::Labels>();
  auto* images = world.find_resource<engine::Assets<engine::Image>>();
  const auto* paused = world.find_resource<Paused>();
  std::vector<look::Piece> out;
  if (look == nullptr || gm == nullptr || labels == nullptr || images == nullptr || paused == nullptr) {
    pause::show(commands, nodes, out);
    return;
  }
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* rules = world.find_resource<rematch_rules::RematchRules>();
  // Tested before the open flag, as in pause(), where the dialog also comes first.
  if (rules != nullptr && rules->dialog) {
    labels->tidy();
    std::vector<myrules::SeatName> people;
    std::span<const controls::Person> seats;
    if (setup != nullptr) {
      seats = setup->seats;
      people = myrules::seated(setup->user_names, setup->seats.size());
    }
    const std::string away = myrules::side_names(*look, people, 0, seats);
    const std::string home = myrules::side_names(*look, people, 1, seats);
    out = rematch_rules::pieces(*look, *gm, *labels, *images, *panels, *rules->dialog, away, home);
    pause::show(commands, nodes, out);
    return;
  }
  if (!paused->open) {
    pause::show(commands, nodes, out);
    return;
  }
  labels->tidy();
  // Challenger before notice, as in keys, so the question on screen is the one the keys answer.
  if (paused->challenger) {
    out = question(*look, *gm, *labels, *images, *panels, gm->text(kChallengeTitle),
                   {gm->text(kChallengeJoin), gm->text(kChallengeStay)}, *paused, 0.0f);
  } else if (paused->message) {
    out = question(*look, *gm, *labels, *images, *panels, std::string(*paused->message),
                   {gm->text(kNoticeStay), gm->text(kNoticeLeave)}, *paused, 0.0f);
  } else if (online::is_online(world)) {
    // The order matters: question_keys takes row 0 as staying and row 1 as leaving.
    out = question(*look, *gm, *labels, *images, *panels, "", {"Keep Playing", "Leave Match"}, *paused, 0.0f);
  } else {
    const auto* options = world.find_resource<options::Options>();
    const auto* audio = world.find_resource<audio::AudioSettings>();
    const auto* pads = world.find_resource<pads::PadSettings>();
    const auto* control = world.find_resource<controls::Control>();
    pause::View view;
    view.page = paused->page;
    view.row = paused->row;
    view.frames = paused->frames;
    view.track_row = paused->track_row;
    view.pad_row = paused->pad_row;
    view.defence = paused->defence;
    view.hidden = hidden_in(world);
    if (options != nullptr) view.options = *options;
    if (audio != nullptr) view.audio = *audio;
    view.vibration = pads != nullptr ? pads->vibration : pads::PadSettings{}.vibration;
    const std::size_t seat = pause::edited_seat(control);
    view.seat = static_cast<std::uint32_t>(seat);
    // Capped at 2, the highest of the three layouts the controller page steps through.
    view.layout = std::min<std::uint8_t>(view.options.layout(seat), 2);
    if (view.page == 2) {
      const auto* sounds = world.find_resource<audio::Sounds>();
      const auto* disc = world.find_resource<setup::Disc>();
      const std::span<const kovo_audio::music::Song> songs =
          sounds != nullptr ? std::span<const kovo_audio::music::Song>(sounds->songs)
                            : std::span<const kovo_audio::music::Song>();
      const std::span<const std::string> lines = disc != nullptr
                                                     ? std::span<const std::string>(disc->pages.bigradio)
                                                     : std::span<const std::string>();
      view.trax = pause::trax_rows(view.options, songs, lines);
    }
    out = pause::pieces(*look, *gm, *labels, *images, *panels, view);
    // The list stays in the output and the question's pieces are appended behind it.
    if (paused->quitting) {
      std::vector<look::Piece> quit =
          question(*look, *gm, *labels, *images, *panels, gm->text(kQuitTitle),
                   quit_rows(*gm, pause::quit_kind(kind_in(world))), *paused, kQuitDim);
      out.insert(out.end(), std::make_move_iterator(quit.begin()), std::make_move_iterator(quit.end()));
    }
  }
  pause::show(commands, nodes, out);
}

}  // namespace kovo_game::game
