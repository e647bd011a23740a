/*
 * Turns each match tick into commands for the path song. `cues` guards the resources and hands
 * plain values to `cue_tick`, which stores the branch value, starts the song and feeds the tick's
 * events in order to a `Tick`. Its handlers post musical events or flip the mute flag, steered by
 * the state kept in `MusicLink`: `theme` marks the main theme, and `over` or `finished` ends the
 * event loop.
 */
#include "kovo_game/sound/song_cues.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <variant>

namespace kovo_game::song {

namespace {

namespace ev = kovo_sim::event;
using kovo_sim::rules::kovo::kMeterCapacity;

// The song's full-meter themes by meter level.
constexpr std::array<std::uint8_t, 4> kFullMeterEvents{3, 6, 9, 10};
// Ticks after which a song gives way: at the next special move's end, and at the next catch,
// pick-up or inbound while the main theme plays.
constexpr std::uint64_t kSpecialMoveSpan = 7200;
constexpr std::uint64_t kThemeSpan = 14400;

void post(MusicLink& link, Command c) { MusicLink::post(*link.inbox, c); }

// The flag is kept twice: the game reads `link.muted` without a lock, while the inbox's copy is
// written under the lock it shares with the audio side.
void set_muted(MusicLink& link, bool muted) {
  link.muted = muted;
  const std::lock_guard<std::mutex> lock(link.inbox->mutex);
  link.inbox->muted = muted;
}

bool full(const kovo_sim::World& w, std::size_t team) { return w.teams[team].meter >= kMeterCapacity; }

// A tick before the start counts as 0 played; the bare unsigned difference would wrap to a huge
// span and end the song.
std::uint64_t played(const MusicLink& link, const kovo_sim::World& w) {
  return w.tick >= link.started_tick ? w.tick - link.started_tick : 0;
}

// The branch value: how far the leading side has come towards the target, 0 to 127.
std::uint8_t progress(const kovo_sim::World& w) {
  std::uint64_t p = 0;
  if (w.rules.goal == 0) {
    p = std::max(w.goal_scores[0], w.goal_scores[1]);
  } else if (w.rules.goal == 1) {
    p = std::max(w.teams[0].trick_points, w.teams[1].trick_points);
  } else {
    return 0;
  }
  // A target of 0 counts as 1, so the division holds. With 7 of 21 points the value is 127 * 7 /
  // 21 = 42; a score past the target stays at 127.
  const std::uint64_t target = std::max<std::uint64_t>(static_cast<std::uint32_t>(w.rules.target), 1);
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(127, 127 * p / target));
}

class Tick {
 public:
  Tick(MusicLink& link, const kovo_sim::World& world, double now, bool path_music)
      : link_(link), w_(world), now_(now), path_music_(path_music) {}

  // False once the song takes no more events.
  bool on(const kovo_sim::Event& e) {
    std::visit([&](const auto& v) { handle(v); }, static_cast<const kovo_sim::EventValue&>(e));
    return !link_.over && !link_.finished;
  }

 private:
  void unmute() {
    if (link_.muted) set_muted(link_, false);
  }
  void drop_out() {
    // Only the main theme drops out. `unmute` does not ask for the option, so a song muted before
    // the switch went off still comes back.
    if (path_music_ && link_.theme && !link_.muted) set_muted(link_, true);
  }
  void after_special_move_of_running() {
    if (link_.brevanto_running) brevanto_over(link_, w_, link_.brevanto_team);
  }
  void theme_spent() {
    if (link_.theme && played(link_, w_) > kThemeSpan) {
      post(link_, Command::stop_all());
      link_.finished = true;
    }
  }
  void full_meter_theme(std::size_t team) {
    link_.theme = false;
    post(link_, Command::of(full_meter_event(w_.teams[team].level)));
  }

  void handle(const ev::Score& e) {
    unmute();
    const std::uint8_t kind = e.basket.kind;
    // Without the team test, `brevanto_over` would treat a team of 2 or more like team 1 and look
    // at team 0's meter.
    if ((kind <= kovo_sim::rules::kovo::Basket::kLongBrevanto || kind == 6) && e.team < 2)
      brevanto_over(link_, w_, e.team);
  }
  void handle(const ev::RimOut&) {
    unmute();
    after_special_move_of_running();
  }
  void handle(const ev::Block&) {
    unmute();
    after_special_move_of_running();
  }
  void handle(const ev::Catch&) {
    unmute();
    theme_spent();
  }
  void handle(const ev::Pickup&) {
    unmute();
    theme_spent();
  }
  void handle(const ev::Inbound&) { theme_spent(); }
  void handle(const ev::Steal&) { unmute(); }
  void handle(const ev::Rebound&) { unmute(); }
  void handle(const ev::ShotClockViolation&) { unmute(); }
  void handle(const ev::Counter&) { unmute(); }
  void handle(const ev::Slam&) { unmute(); }
  void handle(const ev::Launched& e) {
    if (e.leaper) {
      drop_out();
    } else {
      unmute();
    }
  }
  void handle(const ev::TakeOff& e) {
    if (!e.leap && e.finish >= 2) drop_out();
  }
  void handle(const ev::GameOver&) {
    post(link_, Command::of(15));
    link_.over = true;
  }
  void handle(const ev::Trick& e) {
    // The first trick passes because `last_trick` starts at minus infinity. A refused trick leaves
    // that time alone, so the 2 seconds run from the last one posted. Level 4 posts event 13,
    // level 5 event 14.
    if (e.level < 4 || !(now_ - link_.last_trick > 2.0)) return;
    link_.last_trick = now_;
    post(link_, Command::of(static_cast<std::uint8_t>(e.level + 9)));
  }
  void handle(const ev::BrevantoReady& e) {
    unmute();
    if (e.team >= 2) return;
    link_.theme = false;
    post(link_, Command::of(full(w_, e.team) ? full_meter_event(w_.teams[e.team].level) : 3));
  }
  void pocket_or_cancel() {
    post(link_, Command::stop_all());
    // Team 0 is asked first, so its theme wins when both meters are full.
    if (full(w_, 0)) {
      full_meter_theme(0);
    } else if (full(w_, 1)) {
      full_meter_theme(1);
    } else {
      link_.theme = true;
      post(link_, Command::of(2));
    }
  }
  void handle(const ev::Pocket&) { pocket_or_cancel(); }
  void handle(const ev::Cancel&) { pocket_or_cancel(); }
  void handle(const ev::Brevanto& e) {
    link_.theme = false;
    // A player number out of range must not index `players`; it leaves `brevanto_running` false,
    // so a later rim-out or block ends no special move.
    const bool player = e.player < w_.players.size();
    link_.brevanto_running = player;
    link_.brevanto_team = static_cast<std::uint8_t>(player ? w_.players[e.player].team : e.player);
    post(link_, Command::of(e.level <= 1 ? 9 : 10));
  }
  // The exact handlers above win over this template. A new event type therefore compiles without a
  // handler and is silently ignored.
  template <class Other>
  void handle(const Other&) {}

  MusicLink& link_;
  const kovo_sim::World& w_;
  double now_;
  bool path_music_;
};

}  // namespace

std::uint8_t full_meter_event(std::uint8_t level) {
  // Levels 0, 1 and 2 give events 3, 6 and 9; from 3 on the index stays at the last entry, 10.
  return kFullMeterEvents[std::min<std::size_t>(level, 3)];
}

void brevanto_over(MusicLink& link, const kovo_sim::World& world, std::size_t team) {
  link.brevanto_running = false;
  const std::size_t other = team == 0 ? 1 : 0;
  if (full(world, other)) {
    // The inbox keeps the order of posting, so the stop has to go in before the theme it makes
    // room for.
    post(link, Command::stop_all());
    link.theme = false;
    post(link, Command::of(full_meter_event(world.teams[other].level)));
  } else if (played(link, world) > kSpecialMoveSpan) {
    post(link, Command::stop_all());
    link.finished = true;
  } else {
    link.theme = true;
    post(link, Command::stop_all());
    post(link, Command::of(1));
  }
}

void cue_tick(MusicLink& link, const kovo_sim::World& world, std::span<const kovo_sim::Event> events,
              double now, bool path_music) {
  if (link.over) return;
  {
    const std::uint8_t value = progress(world);
    // This block must close before the first `post`, which locks the same non-recursive mutex.
    const std::lock_guard<std::mutex> lock(link.inbox->mutex);
    link.inbox->value = value;
  }
  // Toss state 1 holds the start back however late it is, state 2 starts the song at once, and
  // other states start it from tick 240.
  if (!link.started && (world.toss.state == 2 || (world.toss.state != 1 && world.tick >= 240))) {
    link.started = true;
    link.theme = true;
    post(link, Command::of(1));
  }
  // Stands after the value update, so a finished song still gets its branch value.
  if (link.finished) return;
  Tick tick(link, world, now, path_music);
  for (const kovo_sim::Event& e : events)
    if (!tick.on(e)) break;
}

void cues(engine::OptResMut<MusicLink> link, engine::OptRes<game::Sim> sim,
          engine::OptRes<game::TickEvents> events, engine::Res<engine::RealTime> real,
          engine::OptRes<options::Options> options) {
  if (!link || !sim || !events || events->replaying) return;
  const bool path_music = !options || options->bytes[options::byte::SOUNDTRACK_FLAG_B] != 0;
  cue_tick(*link, sim->world, events->events, real->elapsed_secs_f64(), path_music);
}

}  // namespace kovo_game::song
