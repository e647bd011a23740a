/*
 * Bridges the engine's resources and the HUD's plain functions. `step` gathers what the HUD needs
 * into one `StepInputs`, treating an absent optional resource as a default, and advances
 * `HudState` in place. `draw` later reads that state without changing it, has `frame` build a list
 * of pieces and hands them to `look::show`. Both read the match through `live_world`, so the state
 * and the picture agree on which world they describe while a replay shows another one.
 */
#include "kovo_game/match/hud/systems.hpp"

#include <optional>
#include <span>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/sounds.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/look/art.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/boards/post_game.hpp"
#include "kovo_game/match/court/intro_scenes.hpp"
#include "kovo_game/match/court/replay_tape.hpp"
#include "kovo_game/match/hud/art.hpp"
#include "kovo_game/match/hud/draw.hpp"
#include "kovo_game/match/hud/school_menu.hpp"
#include "kovo_game/match/hud/school_prompt.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/settings/options.hpp"

namespace kovo_game::hud {

namespace {

// Without an options resource every switch counts as on, so the help and song notices still show.
bool option_on(const options::Options* o, std::size_t byte) { return o == nullptr || o->on(byte); }

// Only the exact value 1 hides the HUD; without a cheats resource it stays visible.
bool no_hud(const setup::MatchCheats* cheats) { return cheats != nullptr && cheats->words[kNoHudCheat] == 1; }

bool lesson_running(const story::Running* r) { return r != nullptr && r->lesson(); }

// The world the HUD reads: the live match, which the tape keeps aside while a replay shows a
// recorded one in game::Sim.
const kovo_sim::World& live_world(const game::Sim& sim, const tape::Tape* tape) {
  // Returns a reference in both cases, so it must not be kept beyond the stash being filled or
  // emptied; both callers use it within one call.
  return tape != nullptr && tape->stash ? *tape->stash : sim.world;
}

// The replay manager's word on this update: its reason (5 and 7 are the special moves' own
// replays, which bring their own banner), whether a replay started or ended, and whether the tape
// plays back.
std::optional<TapeSignals> tape_signals(const tape::Tape* tape) {
  // No tape gives none instead of a default `TapeSignals`, so the HUD's step can tell a missing
  // tape from an idle one.
  if (tape == nullptr) return std::nullopt;
  const auto& m = tape->manager;
  return TapeSignals{m.reason, m.started, m.ended, tape::playing_back(*tape)};
}

// The intro's current part. A part is told from the next by its timeline and by the parts still
// queued behind it, which only ever shrink.
std::optional<IntroPart> intro_part(const intro::MatchIntro* intro) {
  // Between parts, when nothing is current, the HUD sees no intro at all, even if parts are still
  // queued.
  if (intro == nullptr || !intro->current) return std::nullopt;
  const std::uint64_t queued = intro->queue.size();
  const std::uint64_t timeline = intro->current->timeline & 0xFFFF'FFFFu;
  // The queue length fills the upper 32 bits and the timeline the lower 32: timeline 7 with two
  // parts queued gives 0x2'0000'0007, and the same timeline played again with one queued gives
  // 0x1'0000'0007. A repeated timeline therefore still reads as a new part. The mask stops a wide
  // timeline value from spilling into the count.
  return IntroPart{(queued << 32) | timeline, intro->phase};
}

}  // namespace

void step(engine::World& world) {
  auto* state = world.find_resource<HudState>();
  const auto* sim = world.find_resource<game::Sim>();
  const auto* controls = world.find_resource<controls::Control>();
  // These three are required; without any one of them the state is left exactly as it was.
  if (state == nullptr || sim == nullptr || controls == nullptr) return;
  const auto* ticks = world.find_resource<game::TickEvents>();
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* disc = world.find_resource<setup::Disc>();
  const auto* sounds = world.find_resource<audio::Sounds>();

  StepInputs in;
  // The span only points at the event list, so `in` is good for this call alone. Without a
  // `TickEvents` resource the events come straight from the simulated world.
  in.events = ticks != nullptr ? std::span<const kovo_sim::Event>(ticks->events)
                               : std::span<const kovo_sim::Event>(sim->world.events);
  in.replayed = ticks != nullptr && ticks->replaying;
  in.no_people = controls->demo;
  for (const auto& seat : controls->seats) in.seat_sides.push_back(seat.side);
  if (setup != nullptr && disc != nullptr) {
    for (std::size_t t = 0; t < 2; ++t) {
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t record = setup->players[t][k];
        // A set-up slot may hold an index beyond the disc's player list; its name then stays none
        // instead of reading out of range.
        if (record < disc->players.size())
          in.players[t][k] = disc->players[record].firstName + " " + disc->players[record].lastName;
      }
    }
  }
  in.names = world.find_resource<Names>();
  in.gm = world.find_resource<boards::Gm>();
  const auto* tape = world.find_resource<tape::Tape>();
  in.intro = intro_part(world.find_resource<intro::MatchIntro>());
  in.tape = tape_signals(tape);
  const auto* task = world.find_resource<tape::BrevantoTask>();
  // Both the task resource and the task inside it may be absent, and either case counts as not
  // done.
  in.task_done = task != nullptr && task->task && task->task->done;
  if (sounds != nullptr && sounds->now_playing) {
    const auto& song = *sounds->now_playing;
    // The fields shift by one here: the song's `name` becomes the card's identity, its `first` the
    // title, and its `second` and `third` the captions above and below. With nothing playing, the
    // identity stays none.
    in.song = {song.name, song.first, song.second, song.third};
  }
  const auto* options = world.find_resource<options::Options>();
  in.help_on = option_on(options, kHelpOption);
  in.song_on = option_on(options, kSongOption);
  in.lesson = lesson_running(world.find_resource<story::Running>());
  // The qualified call picks the overload of state.hpp that takes a `HudState`, not this function.
  hud::step(*state, live_world(*sim, tape), in);
  world.set_resource_changed<HudState>();
}

void draw(engine::World& world) {
  const auto* look = world.find_resource<look::Look>();
  const auto* art = world.find_resource<art::Art>();
  if (look == nullptr || art == nullptr) return;
  engine::Commands commands(world);
  look::SlotNodes slots(world);
  // Showing an empty list removes the previous frame's pieces; merely returning would not update
  // what is on screen.
  const auto hide = [&] { look::show(commands, slots, {}, Screen::Playing, kLayer); };

  // The post-match boards, the pause menu and the lessons menu each cover the match: no HUD under them.
  const auto* paused = world.find_resource<game::Paused>();
  const auto* post = world.find_resource<boards::PostGame>();
  const auto* lessons = world.find_resource<school_menu::LessonMenu>();
  if (no_hud(world.find_resource<setup::MatchCheats>()) || (post != nullptr && !post->boards.empty()) ||
      (paused != nullptr && paused->open) || (lessons != nullptr && lessons->open))
    return hide();
  // From here on, missing data returns without calling `look::show`, unlike the deliberate hiding
  // above.
  if (!art->hud) return;

  const auto* state = world.find_resource<HudState>();
  const auto* sim = world.find_resource<game::Sim>();
  const auto* controls = world.find_resource<controls::Control>();
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* disc = world.find_resource<setup::Disc>();
  if (state == nullptr || sim == nullptr || controls == nullptr || setup == nullptr || disc == nullptr)
    return;

  auto& labels = world.resource<look::Labels>();
  auto& images = world.resource<engine::Assets<engine::Image>>();
  // Runs before `writer` is built on the same labels, so the tidying comes ahead of this frame's
  // text.
  labels.tidy();
  const auto* replay = world.find_resource<game::Replay>();
  // `FrameInputs` is filled by position, so the order here must follow its declaration;
  // neighbouring arguments such as the two teams or the flags could be swapped without a compile
  // error.
  FrameInputs in{*state,
                 live_world(*sim, world.find_resource<tape::Tape>()),
                 *controls,
                 setup->court,
                 setup->teams[0],
                 setup->teams[1],
                 disc->courts,
                 disc->teams,
                 world.find_resource<HudArt>(),
                 *art->hud,
                 art->hud_tints,
                 world.find_resource<boards::Gm>(),
                 sim->play_line,
                 replay != nullptr && replay->playing,
                 option_on(world.find_resource<options::Options>(), kHelpOption),
                 world.find_resource<PlayByPlay>() != nullptr,
                 lesson_running(world.find_resource<story::Running>())};
  in.prompt = world.find_resource<school_prompt::Prompt>();
  Writer writer{labels, *look, images};
  std::vector<look::Piece> pieces;
  frame(pieces, writer, in);
  look::show(commands, slots, pieces, Screen::Playing, kLayer);
}

}  // namespace kovo_game::hud
