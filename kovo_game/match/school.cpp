/*
 * Runs the school's lessons inside a match: choosing a lesson, dismissing its page, and drawing
 * both. Keys are gathered into one set of flags, reduced to at most one command and passed to the
 * lesson menu; a picked lesson restages the running match in place. Menu, page, prompt and story
 * are world resources that may be missing, in which case a default or an early return stands in.
 * While the pause is open, neither the menu nor a page reads keys or is drawn.
 */
#include "kovo_game/match/school.hpp"

#include <array>
#include <vector>

#include "base/panic.hpp"
#include "engine/platform/input.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/school.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "kovo_game/match/results.hpp"
#include "kovo_game/match/step.hpp"
#include "kovo_game/menu/stack/input.hpp"

#include <fmt/format.h>

namespace kovo_game::game {

namespace {

using engine::GamepadButton;
using engine::KeyCode;

// The lessons menu takes the pad's South alone as confirm: Start belongs to the pause.
constexpr std::array<GamepadButton, 1> kConfirmPad{GamepadButton::South};
// The menu's command numbers. They reach LessonMenu::key unchanged, so both sides have to agree on
// them.
constexpr std::uint32_t kConfirm = 0, kBack = 1, kSwitch = 2, kMove = 3;
// The index of "Dive" in kLessonNames, counted from 0.
constexpr std::uint64_t kDive = 16;

// The first use inserts a default T and later calls return the stored object, so changes made
// through the reference persist.
template <class T>
T& resource_or_default(engine::World& world) {
  if (auto* r = world.find_resource<T>()) return *r;
  return world.insert_resource(T{});
}

// A world without the resource counts as not paused.
bool paused(const engine::World& world) {
  const auto* p = world.find_resource<Paused>();
  return p != nullptr && p->open;
}

// Missing keyboard or pad-step resources are replaced by empty locals, declared before `in` so
// that they outlive it. The lock is new on each call and carries nothing from one frame to the
// next.
LessonKeys keys_of(engine::World& world) {
  menu::MenuInput::Lock lock;
  const auto* keys = world.find_resource<engine::ButtonInput<KeyCode>>();
  const auto* nav = world.find_resource<pads::PadNav>();
  const engine::ButtonInput<KeyCode> no_keys;
  const pads::PadNav no_steps;
  const menu::MenuInput in(keys != nullptr ? *keys : no_keys, menu::MenuInput::Pads(world),
                           nav != nullptr ? *nav : no_steps, lock);
  namespace k = menu::keys;
  // Filled by position with flags alone, so swapping two lines would still compile and give one
  // key another's action.
  return {in.any(k::kConfirm, kConfirmPad),
          in.any(k::kBack, k::kBackPad),
          in.any(k::kPause, k::kPausePad),
          in.any(k::kPageRight, k::kPageRightPad),
          in.any(k::kPageLeft, k::kPageLeftPad),
          in.up(),
          in.down()};
}

// Restarts play inside the match on lesson `lesson`.
void start_lesson(engine::World& world, std::uint8_t lesson) {
  auto& save = resource_or_default<story::Save>(world);
  auto& story = save.story;
  // The story records the start only when there is a setup and the bind succeeds; otherwise the
  // lesson is still staged below.
  if (const auto* setup = world.find_resource<setup::MatchSetup>();
      setup && school::bind_for_setup(story, *setup))
    story.start_school_lesson(lesson);
  (void)story.trophy_rewards();
  // The lesson menu reads this context to learn that a lesson is running and which one to open on.
  resource_or_default<story::Running>(world).context = story::Lesson{lesson};

  auto& sim = world.resource<Sim>();
  const auto* control = world.find_resource<controls::Control>();
  std::optional<std::size_t> first;
  // With no control or nobody seated `first` stays empty, and the lesson is staged for player 0.
  if (control != nullptr && !control->seats.empty()) first = control->seats.front().player;
  // A copy, so staging and settling get the same inputs. Settling comes after staging; otherwise
  // the confirm that picked the lesson could act in its first tick.
  const std::vector<kovo_sim::input::Input> inputs = sim.inputs;
  school::stage_world(sim.world, lesson, first.value_or(0), school::pages_seen(story), inputs);
  sim.world.settle_presses(inputs);

  // Cleared so that the outcome and progress of the lesson just left are not taken for the new
  // one's.
  resource_or_default<LessonPassed>(world) = LessonPassed{};
  resource_or_default<school::LessonRun>(world) = school::LessonRun{};
  resource_or_default<school_prompt::Prompt>(world) = lesson_prompt(lesson);
}

}  // namespace

// The first match wins, so a frame gives at most one command: confirm beats movement, and up beats
// down when both are set.
std::optional<LessonCommand> lesson_command(const LessonKeys& keys) {
  if (keys.confirm) return LessonCommand{kConfirm, 0};
  // Escape is both back and pause; the pause takes it.
  if (keys.back && !keys.pause) return LessonCommand{kBack, 0};
  // True when exactly one list key is set. Both together cancel out, and up or down is still
  // looked at.
  if (keys.next_list != keys.previous_list) return LessonCommand{kSwitch, keys.next_list ? 1 : -1};
  if (keys.up) return LessonCommand{kMove, -1};
  if (keys.down) return LessonCommand{kMove, 1};
  return std::nullopt;
}

school_prompt::Prompt lesson_prompt(std::uint64_t lesson) {
  school_prompt::Prompt prompt;
  if (lesson >= kPromptRows.size()) return prompt;
  const PromptRow& row = kPromptRows[lesson];
  // Lesson 16 gets no button picture even if its row has an icon; its title and body are still
  // set.
  if (row.icon && lesson != kDive) prompt.button = school_prompt::button_glyph(*row.icon);
  prompt.goal_line = row.title;
  prompt.hint_line = row.body;
  return prompt;
}

void open_school_menu(engine::World& world) {
  auto& menu = resource_or_default<school_menu::LessonMenu>(world);
  // Reset before the checks, so outside a lesson no selection from an earlier opening remains.
  menu = school_menu::LessonMenu{};
  const auto* running = world.find_resource<story::Running>();
  if (running == nullptr || !running->lesson()) return;
  const auto* save = world.find_resource<story::Save>();
  menu.open_on(std::get<story::Lesson>(*running->context).lesson,
               save != nullptr ? save->story.school_completed : 0);
}

void school_menu_keys(engine::World& world) {
  auto* menu = world.find_resource<school_menu::LessonMenu>();
  if (menu == nullptr || !menu->open || paused(world)) return;
  const auto* running = world.find_resource<story::Running>();
  if (running == nullptr || !running->lesson()) {
    // The menu belongs to a running lesson, so it closes itself once the context is something
    // else.
    menu->open = false;
    return;
  }
  // Advances on frames without input too, but stands still while paused or closed.
  ++menu->ticks;
  const std::optional<LessonCommand> command = lesson_command(keys_of(world));
  // start_lesson cannot work without Sim, so no command reaches the menu then.
  if (!command || world.find_resource<Sim>() == nullptr) return;
  const auto* save = world.find_resource<story::Save>();
  const std::uint32_t done = save != nullptr ? save->story.school_completed : 0;
  const std::optional<std::uint8_t> picked = menu->key(command->kind, command->delta, done);
  if (!picked) return;
  start_lesson(world, *picked);
  // Fetched again because start_lesson can insert resources; the pointer taken at the top is not
  // relied on after it.
  world.resource<school_menu::LessonMenu>().open = false;
}

void school_page_keys(engine::World& world) {
  auto* page = world.find_resource<school_prompt::Page>();
  auto* sim = world.find_resource<Sim>();
  if (page == nullptr || sim == nullptr || !page->shown || paused(world)) return;
  if (!keys_of(world).confirm) return;
  page->shown = false;
  // The confirm must not act in the match's next tick.
  const std::vector<kovo_sim::input::Input> held = sim->inputs;
  sim->world.settle_presses(held);
}

school_prompt::PageArt page_art(const engine::World& world) {
  school_prompt::PageArt out;
  if (const auto* a = world.find_resource<art::Art>()) {
    out.hud = a->hud;
    out.marker = a->onscreen;
  }
  const auto* hud_art = world.find_resource<hud::HudArt>();
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* disc = world.find_resource<setup::Disc>();
  if (hud_art == nullptr || setup == nullptr || disc == nullptr || setup->teams[1] >= disc->teams.size())
    return out;
  // The badge takes two steps: the second side's team number selects a disc row, and that row's
  // column selects the badge. A column of 5 reads entry 5, while -1 or a number past the list
  // leaves the badge unset.
  const std::int16_t index = disc->teams[setup->teams[1]].column10;
  if (index < 0 || static_cast<std::size_t>(index) >= hud_art->teams.size()) return out;
  out.badge = hud_art->teams[static_cast<std::size_t>(index)][1];
  return out;
}

void draw_school_menu(engine::World& world, engine::Local<boards::Panels> panels) {
  engine::Commands commands(world);
  school_menu::SlotNodes nodes(world);
  std::vector<look::Piece> out;
  const auto* look = world.find_resource<look::Look>();
  const auto* gm = world.find_resource<boards::Gm>();
  auto* labels = world.find_resource<look::Labels>();
  auto* images = world.find_resource<engine::Assets<engine::Image>>();
  const auto* page = world.find_resource<school_prompt::Page>();
  const auto* menu = world.find_resource<school_menu::LessonMenu>();
  if (look != nullptr && gm != nullptr && labels != nullptr && images != nullptr && !paused(world)) {
    // A shown page takes the place of the menu, so the two are not drawn together.
    if (page != nullptr && page->shown) {
      labels->tidy();
      out = school_prompt::page_pieces(*look, *gm, *labels, *images, *panels, *page, page_art(world));
    } else if (menu != nullptr && menu->open) {
      labels->tidy();
      const auto* a = world.find_resource<art::Art>();
      const auto* save = world.find_resource<story::Save>();
      out = school_menu::pieces(*look, *gm, *labels, *images, *panels,
                                a != nullptr && a->school ? &*a->school : nullptr, *menu,
                                save != nullptr ? save->story.school_completed : 0);
    }
  }
  // Called on every path, with an empty list when paused or when nothing is open, so that pieces
  // from the frame before do not stay on screen.
  school_menu::show(commands, nodes, out);
}

// Creates either resource if it is missing, so the step can run before a lesson has set a prompt.
void school_prompt_step(engine::World& world) {
  school_prompt::step(resource_or_default<school_prompt::Prompt>(world),
                      resource_or_default<school_prompt::Page>(world));
}

}  // namespace kovo_game::game
