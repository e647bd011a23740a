/*
 * Works out the full-screen colour layers and the frame copy once per fixed step, then puts them
 * on the cameras once per rendered frame. The world's step hands the tick's events to
 * ScreenFx::step, where hear queues glow fades, starts the flash and switches the trail on or off.
 * The same step then follows the staged timeline, moves both fades on and fills `layers` and
 * `copy`. The show system only reads that result, and compares `steps` with the count it saw last
 * to learn whether a fixed step has run in between.
 */
#include "kovo_game/match/effects/screen_fx.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/num.hpp"
#include "engine/draw/render.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/motion.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::screen_fx {

namespace {

namespace ev = kovo_sim::event;

// The same numbers as the first glow row, but pushed without halving, so this tint reaches blue
// 200 where the level 0 glow stops at 100.
constexpr Colour kSpecialTint{40, 60, 200, 100};

bool drawn(std::uint8_t mode) { return mode >= 1 && mode <= 3; }

std::int32_t whole(float v) { return kovo_base::sat_cast<std::int32_t>(std::trunc(v)); }

bool special_basket(const kovo_sim::rules::kovo::Basket& b) { return b.kind <= 1 || b.kind == 6; }

}  // namespace

// Levels above 1 read the last row. The shift rounds down: {0, 25, 80, 255} becomes {0, 12, 40,
// 127}.
Colour glow_colour(std::size_t level) {
  const auto& c = kGlow[std::min<std::size_t>(level, 1)].colour;
  return {static_cast<float>(c[0] >> 1), static_cast<float>(c[1] >> 1), static_cast<float>(c[2] >> 1),
          static_cast<float>(c[3] >> 1)};
}

// A pocketed level counts only once the meter is full, so the greater of the two teams' values is
// the glow to show, and -1 for both means none.
std::int32_t glow_level(const kovo_sim::World& world, std::size_t team) {
  const auto& r = world.teams[team];
  if (r.meter < kovo_sim::rules::kovo::kMeterCapacity) return -1;
  return r.level != 0 ? 1 : 0;
}

// The returned colour is the one from before the move, so a fade's starting colour is drawn for
// one step. With no ticks left an active layer holds its colour and keeps returning it.
Colour FadeLayer::advance() {
  const Colour entry{static_cast<float>(shown[0]), static_cast<float>(shown[1]), static_cast<float>(shown[2]),
                     static_cast<float>(shown[3])};
  if (ticks_left > 0) {
    --ticks_left;
    if (ticks_left > 0) {
      for (std::size_t c = 0; c < 4; ++c) current[c] += per_tick[c];
    } else {
      // The last tick takes the target itself instead of adding once more, so rounding errors from
      // the additions don't remain. A clearing layer goes inactive here, yet its entry colour is
      // still returned for this step.
      current = target;
      if (clears) active = clears = false;
    }
    for (std::size_t c = 0; c < 4; ++c) shown[c] = whole(current[c]);
  }
  return entry;
}

// A running fade is never cut short: the request waits until those before it have counted down.
void ScreenFx::push(Request r) {
  requests.push_back(r);
  glow.active = true;
}

// Sets every field the fade uses, so a flash during a flash begins again at full white. 255 over
// 60 ticks is 4.25 a tick, which shows as 255, 250, 246 and so on after truncation.
void ScreenFx::start_flash() {
  flash.mode = 1;
  flash.active = true;
  flash.clears = true;
  flash.ticks_left = 60;
  flash.shown = {255, 255, 255, 255};
  flash.current = {255, 255, 255, 255};
  flash.per_tick = {-4.25f, -4.25f, -4.25f, -4.25f};
  flash.target = {0, 0, 0, 0};
}

void ScreenFx::repick(const kovo_sim::World& world) {
  glow_levels = {glow_level(world, 0), glow_level(world, 1)};
  const std::int32_t top = std::max(glow_levels[0], glow_levels[1]);
  if (top < 0) {
    push({{}, 60, last_mode, true});
    return;
  }
  // The old glow fades out in the mode it was drawn with, so this push must come before
  // `last_mode` changes. The new glow then rises in its own mode, 90 steps in all.
  push({{}, 60, last_mode, false});
  last_mode = kGlow[static_cast<std::size_t>(top)].mode;
  push({glow_colour(static_cast<std::size_t>(top)), 30, last_mode, false});
}

void ScreenFx::hear(const kovo_sim::World& world, std::span<const kovo_sim::Event> events) {
  // Read once from the world as it stands after the tick, so all events of the batch see the same
  // levels. `row` lifts -1 to 0 to stay a valid table index.
  const std::array<std::int32_t, 2> now{glow_level(world, 0), glow_level(world, 1)};
  const std::int32_t top = std::max(now[0], now[1]);
  const std::size_t row = static_cast<std::size_t>(std::max(top, 0));
  const bool over = world.restart == 2;
  for (const kovo_sim::Event& e : events) {
    if (const auto* s = e.get_if<ev::Score>()) {
      if (over) {
        start_flash();
      } else if (special_basket(s->basket)) {
        if (s->basket.level == 1) start_flash();
        // A level 2 basket waits: step starts its flash when the staged sequence is gone.
        if (s->basket.level == 2) flash_after_staged = true;
      }
    } else if (e.get_if<ev::BrevantoReady>()) {
      // Must be read before the levels are overwritten. Going from level 0 to 1 changes the blend
      // mode from 2 to 3, so the old glow is first faded out in its own mode.
      const std::int32_t before = std::max(glow_levels[0], glow_levels[1]);
      glow_levels = now;
      if (top == 1 && before == 0) push({{}, 30, last_mode, false});
      last_mode = kGlow[row].mode;
      push({glow_colour(row), 30, last_mode, false});
    } else if (e.get_if<ev::MeterDropped>()) {
      trail_on = false;
      copy = kPlainCopy;
      repick(world);
    } else if (e.get_if<ev::Pocket>() || e.get_if<ev::Cancel>()) {
      repick(world);
    } else if (const auto* b = e.get_if<ev::Brevanto>()) {
      // Only the first event sets the delay; another one while the trail is on doesn't restart it.
      if (!trail_on) trail_delay = 15;
      trail_on = true;
      if (b->level == 1) {
        // A level 1 glow uses mode 3 and has to fade out before the mode 2 tint. A level 0 glow is
        // already in mode 2 and moves straight to the tint.
        if (std::max(glow_levels[0], glow_levels[1]) == 1) push({{}, 30, last_mode, false});
        last_mode = 2;
        push({kSpecialTint, 30, 2, false});
      }
    }
  }
  const bool task = world.brevanto_task.has_value();
  // Acts once, on the step where the task disappears, whichever event came with it.
  if (!task && task_seen) {
    trail_on = false;
    copy = kPlainCopy;
    repick(world);
  }
  task_seen = task;
}

void ScreenFx::step(const kovo_sim::World& world, std::span<const kovo_sim::Event> events, bool replayed,
                    std::span<const kovo_assets::timeline::Timeline> timelines) {
  // During a replay neither events nor the staged sequence are read, but the fades, the step count
  // and the trail delay below still run.
  if (!replayed) {
    hear(world, events);
    const auto& seq = world.staged.sequence;
    if (!seq) {
      if (staged_timeline) {
        staged_timeline.reset();
        timeline_layers = {};
        if (flash_after_staged) {
          flash_after_staged = false;
          start_flash();
        }
      }
    } else {
      const std::uint32_t p = seq->script;
      staged_timeline = p;
      const std::uint64_t n = seq->frame, k = seq->freeze;
      std::uint64_t t = n;
      const kovo_sim::brevanto::SequencePlan* plan =
          world.staged_config ? world.staged_config->plan(p) : nullptr;
      // The sequence's frame stands still during a hold while its timeline runs on. With a hold of
      // 20 ticks at frame 40, frame 40 with freeze 5 reads time 45, and frame 41 reads 61.
      if (plan && plan->hold) {
        const std::uint64_t f = plan->hold->frame, d = plan->hold->ticks;
        t = n == f && k != 0 ? f + k : n > f ? n + d : n;
      }
      if (p < timelines.size()) {
        const auto got = timelines[p].effect_layers(static_cast<float>(t));
        for (std::size_t i = 0; i < 4; ++i) {
          timeline_layers[i].reset();
          if (got[i]) timeline_layers[i] = TimelineLayer{got[i]->color, got[i]->blend};
        }
      }
    }
  }
  ++steps;

  std::vector<std::pair<Colour, float>> list;
  for (const auto& l : timeline_layers) {
    if (l && drawn(l->mode) && list.size() < 4)
      list.push_back({{static_cast<float>(l->colour[0]), static_cast<float>(l->colour[1]),
                       static_cast<float>(l->colour[2]), static_cast<float>(l->colour[3])},
                      static_cast<float>(l->mode)});
  }
  // A request starts from wherever the last fade ended. From blue 0 to 100 in 30 ticks it moves
  // 3.33 a step, and its first move happens in this same step.
  if (glow.ticks_left == 0 && !requests.empty()) {
    const Request r = requests.front();
    requests.pop_front();
    glow.target = r.colour;
    glow.ticks_left = r.ticks;
    glow.mode = r.mode;
    glow.clears = r.clears;
    for (std::size_t c = 0; c < 4; ++c)
      glow.per_tick[c] =
          r.ticks > 0 ? (glow.target[c] - glow.current[c]) / static_cast<float>(r.ticks) : 0.0f;
    glow.active = true;
  }
  // Every active layer counts down, drawn or not: a request of another mode (a fade-out queued
  // before any glow since the reset) runs its course undrawn, so the queue behind it moves on.
  // The console advanced only the drawn modes, which left such a request, and every glow after
  // it, waiting for the rest of the match.
  for (FadeLayer* layer : {&glow, &flash}) {
    if (!layer->active) continue;
    const std::uint8_t mode = layer->mode;
    const Colour entry = layer->advance();
    // Timeline layers were listed first, so when they fill all four places the glow and flash go
    // undrawn but still count down.
    if (drawn(mode) && list.size() < 4) list.push_back({entry, static_cast<float>(mode)});
  }
  layers = {};
  for (std::size_t i = 0; i < list.size(); ++i) {
    layers.colour[i] = list[i].first;
    layers.blend[i] = list[i].second;
  }

  // A delay of 15 gives 15 plain steps, counting the one that heard the event; the trail copy
  // starts on the 16th.
  if (trail_delay > 0) {
    --trail_delay;
    copy = kPlainCopy;
  } else if (trail_on) {
    copy = kTrailCopy;
  }
}

std::optional<engine::Entity> chosen(std::span<const CameraView> cameras) {
  const CameraView* best = nullptr;
  for (const CameraView& c : cameras) {
    if (!c.active || c.to_image) continue;
    // Equal orders are settled by entity index, then generation, so the result doesn't depend on
    // the order of the list.
    if (!best || c.order > best->order ||
        (c.order == best->order && std::pair(c.entity.index, c.entity.generation) >
                                       std::pair(best->entity.index, best->entity.generation)))
      best = &c;
  }
  if (!best) return std::nullopt;
  return best->entity;
}

// At 120 rendered frames a second about every other frame finds the step count unchanged and takes
// the held copy.
ScreenCopy wanted_copy(const ScreenFx& fx, bool match_camera, std::uint64_t last_steps) {
  if (!match_camera) return kPlainCopy;
  if (fx.copy == kTrailCopy && fx.steps == last_steps) return kHeldTrailCopy;
  return fx.copy;
}

void step(engine::World& world) {
  auto* fx = world.find_resource<ScreenFx>();
  const auto* sim = world.find_resource<game::Sim>();
  if (fx == nullptr || sim == nullptr) return;
  const auto* ticks = world.find_resource<game::TickEvents>();
  const std::span<const kovo_sim::Event> events =
      ticks != nullptr ? std::span<const kovo_sim::Event>(ticks->events) : std::span<const kovo_sim::Event>();
  // The staged timelines come with the clip tables; without them a staged move shows only the
  // glow, the flash and the copy.
  const auto* clips = world.find_resource<setup::GameClips>();
  const std::span<const kovo_assets::timeline::Timeline> timelines =
      clips != nullptr ? std::span<const kovo_assets::timeline::Timeline>(clips->bank.timelines)
                       : std::span<const kovo_assets::timeline::Timeline>();
  fx->step(sim->world, events, ticks != nullptr && ticks->replaying, timelines);
  world.set_resource_changed<ScreenFx>();
}

void show(engine::World& world, engine::Local<std::uint64_t> last_steps) {
  const auto* fx = world.find_resource<ScreenFx>();
  if (fx == nullptr) return;
  struct Seen {
    CameraView view;
    const ScreenCopy* copy = nullptr;
    const ScreenLayers* layers = nullptr;
    bool match = false;
  };
  std::vector<Seen> seen;
  engine::Query<engine::Entity, const engine::Camera&, const ScreenCopy*, const ScreenLayers*,
                const view::SidelineCamera*>(world)
      .each([&](engine::Entity e, const engine::Camera& c, const ScreenCopy* copy, const ScreenLayers* layers,
                const view::SidelineCamera* match) {
        seen.push_back({{e, c.order, c.is_active, c.target.kind == engine::RenderTarget::Kind::Image},
                        copy,
                        layers,
                        match != nullptr});
      });
  std::vector<CameraView> views;
  for (const Seen& s : seen) views.push_back(s.view);
  const std::optional<engine::Entity> top = chosen(views);
  engine::Commands commands(world);
  // Kept aside because the loop overwrites `last_steps` at the match camera, while the chosen
  // camera may come later and must still compare with the previous frame's count.
  const std::uint64_t previous = *last_steps;
  for (const Seen& s : seen) {
    if (top && s.view.entity == *top) {
      const ScreenCopy want = wanted_copy(*fx, s.match, previous);
      // Inserted only when the value differs, so an unchanged camera isn't written every frame. A
      // camera that is no longer chosen loses its copy below.
      if (!s.copy || !(*s.copy == want)) commands.insert(s.view.entity, want);
    } else if (s.copy) {
      commands.remove<ScreenCopy>(s.view.entity);
    }
    if (s.match) {
      *last_steps = fx->steps;
      if (fx->layers.any()) {
        if (!s.layers || !(*s.layers == fx->layers)) commands.insert(s.view.entity, fx->layers);
      } else if (s.layers) {
        commands.remove<ScreenLayers>(s.view.entity);
      }
    }
  }
}

}  // namespace kovo_game::screen_fx
