#include "kovo_game/match/court/replay_tape.hpp"

#include <algorithm>
#include <utility>

#include "engine/app/log.hpp"
#include "engine/ecs/query.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/session.hpp"
#include "kovo_net/netplay/sim_world.hpp"

namespace kovo_game::tape {

namespace {

namespace replay = kovo_sim::replay;

bool key_before(std::uint64_t tick, const Frame& f) { return tick < f.key(); }

// Without options the replays run on their default setting, "Automatic".
constexpr std::uint8_t kDefaultReplays = 1;

bool clock_idle(const Tape& tape) {
  return !tape.staged || tape.staged->phase != replay::StagedReplay::Phase::Running;
}

// The world of the first frame of the slot pair being shown, when both frames are on the tape.
const kovo_sim::World* shown_world(const Tape& tape) {
  const auto shown = tape.manager.shown_slots();
  if (!shown) return nullptr;
  const Frame* a = tape.exact(shown->slot.tick);
  if (a == nullptr || tape.exact(shown->next.tick) == nullptr) return nullptr;
  return &a->world;
}

// The key of the frame a replay shows first: the tape's frame at the shown slot.
std::uint64_t first_shown_key(const Tape& tape) {
  const auto shown = tape.manager.shown_slots();
  if (!shown) return 0;
  const Frame* f = tape.frame(shown->slot.tick);
  return f != nullptr ? f->key() : shown->slot.tick;
}

// While a replay plays the live world waits in the stash and game::Sim shows the recorded world
// of the slot pair being shown (left as it is when a frame of the pair is missing). When none
// plays, a stashed world goes back.
void play_back(Tape& tape, game::Sim& sim, bool ended) {
  if (tape.manager.state == replay::State::Playing) {
    if (!tape.stash) tape.stash = sim.world;
    if (const kovo_sim::World* w = shown_world(tape)) sim.world = *w;
    return;
  }
  if (ended) engine::log::info("tape", "replay over: mode {}", tape.manager.mode);
  // The stash is taken back whenever no replay plays, not only on the tick that ends one: a
  // replay cut off without its end (the manager replaced under it) must not leave the match
  // showing a recorded world for good.
  if (tape.stash) {
    sim.world = std::move(*tape.stash);
    tape.stash.reset();
  }
}

// The netplay match on screen in an online match: the client's predicted one, while it plays a
// match of the simulation's worlds; none offline.
const kovo_net::netplay::game::Match* online_match(const engine::World& world) {
  const auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* online = world.find_resource<online::Online>();
  if (setup == nullptr || !setup->online || online == nullptr || !online->client) return nullptr;
  const kovo_net::netplay::client::Client& client = *online->client;
  if (client.state() != kovo_net::netplay::client::ClientState::Playing || client.session() == nullptr)
    return nullptr;
  const kovo_net::netplay::game::Match& match = client.session()->predicted;
  if (dynamic_cast<const kovo_net::netplay::SimWorld*>(&match.world()) == nullptr) return nullptr;
  return &match;
}

// game::Replay follows the manager, marked changed only when it does change.
void mirror(const Tape& tape, engine::World& world) {
  auto* out = world.find_resource<game::Replay>();
  if (out == nullptr) return;
  game::Replay now{false, out->mode};
  if (tape.manager.state == replay::State::Playing) now = {true, tape.manager.mode};
  if (out->playing == now.playing && out->mode == now.mode) return;
  *out = now;
  world.set_resource_changed<game::Replay>();
}

}  // namespace

bool playing_back(const Tape& tape) {
  return tape.manager.state == replay::State::Playing || !clock_idle(tape);
}

const Frame* Tape::frame(std::uint64_t tick) const {
  if (frames.empty()) return nullptr;
  const auto after = std::upper_bound(frames.begin(), frames.end(), tick, key_before);
  return after == frames.begin() ? &frames.front() : &*std::prev(after);
}

const Frame* Tape::exact(std::uint64_t tick) const {
  const Frame* f = frame(tick);
  return f != nullptr && f->key() == tick ? f : nullptr;
}

void Tape::draw(Frame f) {
  const std::uint64_t key = f.key();
  while (!frames.empty() && frames.back().key() >= key) frames.pop_back();
  frames.push_back(std::move(f));
  const std::uint64_t oldest = manager.ring.empty() ? key : manager.ring[0].tick;
  while (frames.size() > kMaxFrames || (frames.size() >= 2 && frames[1].key() <= oldest)) frames.pop_front();
}

std::optional<Frame> record(engine::World& world) {
  const auto* sim = world.find_resource<game::Sim>();
  if (sim == nullptr) return std::nullopt;
  Frame f{sim->world, std::vector<std::optional<Pose>>(sim->world.players.size())};
  std::vector<std::pair<std::size_t, engine::Entity>> figures;
  engine::Query<engine::Entity, const view::SimPlayer&, engine::With<engine::Transform>>(world).each(
      [&](engine::Entity e, const view::SimPlayer& p) { figures.emplace_back(p.index, e); });
  for (const auto& [index, e] : figures) {
    if (index >= f.poses.size()) continue;
    Pose pose;
    const engine::Transform& root = *world.get<engine::Transform>(e);
    pose.root_rotation = root.rotation;
    pose.root_translation = root.translation;
    if (const auto* a = world.get<kovo_render::animation::Animator>(e)) pose.animator = *a;
    if (const auto* rig = world.get<kovo_render::animation::Rig>(e)) {
      pose.bones.reserve(rig->bones.size());
      for (const engine::Entity b : rig->bones) {
        const auto* t = world.get<engine::Transform>(b);
        pose.bones.push_back(t != nullptr ? *t : engine::Transform{});
      }
    }
    f.poses[index] = std::move(pose);
  }
  return f;
}

std::vector<replay::Press> presses(const controls::Control& control, const kovo_sim::World& world,
                                   std::vector<std::uint16_t>& previous) {
  std::vector<replay::Press> out;
  if (previous.size() < control.seats.size()) previous.resize(control.seats.size(), 0);
  for (std::size_t i = 0; i < control.seats.size(); ++i) {
    const controls::Seat& seat = control.seats[i];
    const std::uint16_t now = seat.input.buttons;
    const auto pressed = static_cast<std::uint16_t>(now & ~previous[i]);
    previous[i] = now;
    if (control.demo) continue;
    const auto& rival = world.teams[seat.side == 0 ? 1 : 0];
    out.push_back(replay::Press{seat.side, pressed, rival.own != 0});
  }
  return out;
}

void follow(engine::World& world, Seen& seen, const replay::Replays& replays, std::uint64_t match_tick) {
  if (!world.has_resource<game::Sim>()) return;
  game::Sim* sim = &world.resource_mut<game::Sim>();
  Tape& tape = world.resource_mut<Tape>();
  const bool was_playing = tape.manager.state == replay::State::Playing;
  tape.manager = replays.manager;
  world.resource_mut<Director>().director = replays.director;
  world.resource_mut<BrevantoTask>().task = replays.task;
  tape.staged = replays.staged;
  const bool playing = tape.manager.state == replay::State::Playing;
  // Nothing stashed: game::Sim holds the live world. The match may step several ticks, or none,
  // in one fixed step, so its own flags are not read; the tick and the state tell.
  if (!tape.stash && sim->world.tick != seen.tick) {
    if (auto f = record(world)) tape.draw(std::move(*f));
  }
  if (playing && !was_playing)
    engine::log::info("tape", "replay: mode {} at {} from tick {} (match tick {})", tape.manager.mode,
                      tape.manager.position, first_shown_key(tape), match_tick);
  play_back(tape, *sim, was_playing && !playing);
  seen.tick = sim->world.tick;
  mirror(tape, world);
}

void step(engine::World& world, engine::Local<Seen> seen) {
  if (!world.has_resource<game::Sim>()) return;
  if (const auto* match = online_match(world)) {
    const auto& sim_world = dynamic_cast<const kovo_net::netplay::SimWorld&>(match->world());
    follow(world, *seen, sim_world.replays(), match->tick());
    return;
  }
  game::Sim* sim = &world.resource_mut<game::Sim>();
  Tape& tape = world.resource_mut<Tape>();
  Director& director = world.resource_mut<Director>();
  BrevantoTask& task = world.resource_mut<BrevantoTask>();
  game::TickEvents& events = world.resource_mut<game::TickEvents>();

  // 1. The replay logic reads a tick's events once, and only the live match's.
  const bool observe =
      sim->world.tick != seen->tick && tape.manager.state != replay::State::Playing && clock_idle(tape);
  // 2. The setting goes into the live world every step.
  const auto* options = world.find_resource<options::Options>();
  const std::uint8_t mode = options != nullptr ? options->bytes[options::byte::REPLAYS] : kDefaultReplays;
  kovo_sim::World& live = tape.stash ? *tape.stash : sim->world;
  live.state_byte = mode;
  // 3. The seats' new presses.
  std::vector<replay::Press> pressed;
  if (const auto* control = world.find_resource<controls::Control>())
    pressed = presses(*control, live, seen->buttons);
  // 4. One tick of the replay logic.
  const auto* running = world.find_resource<story::Running>();
  const bool lesson = running != nullptr && running->lesson();
  if (!task.task) task.task.emplace();
  replay::update(tape.manager, director.director, *task.task, tape.staged, live, events.events, observe,
                 pressed, mode, lesson);
  // 5. The frame the manager recorded.
  if (tape.manager.recorded) {
    if (auto f = record(world)) tape.draw(std::move(*f));
  }
  // 6. to 8.
  if (tape.manager.started)
    engine::log::info("tape", "replay: mode {} at {} from tick {}", tape.manager.mode, tape.manager.position,
                      first_shown_key(tape));
  play_back(tape, *sim, tape.manager.ended);
  // 9.
  seen->tick = sim->world.tick;
  mirror(tape, world);
}

void pose_bones(engine::World& world) {
  const auto* tape = world.find_resource<Tape>();
  if (tape == nullptr) return;
  const auto shown = tape->manager.shown_slots();
  if (!shown) return;
  const Frame* a = tape->exact(shown->slot.tick);
  const Frame* b = tape->exact(shown->next.tick);
  if (a == nullptr || b == nullptr) return;
  const float f = shown->fraction;

  std::vector<std::pair<std::size_t, std::vector<engine::Entity>>> figures;
  engine::Query<const view::SimPlayer&, const kovo_render::animation::Rig&>(world).each(
      [&](const view::SimPlayer& p, const kovo_render::animation::Rig& rig) {
        figures.emplace_back(p.index, rig.bones);
      });
  for (const auto& [index, bones] : figures) {
    if (index >= a->poses.size() || !a->poses[index]) continue;
    const Pose& first = *a->poses[index];
    const Pose& second = index < b->poses.size() && b->poses[index] ? *b->poses[index] : first;
    for (std::size_t i = 0; i < first.bones.size() && i < bones.size(); ++i) {
      engine::Transform* t = world.get_mut<engine::Transform>(bones[i]);
      if (t == nullptr) continue;
      const engine::Transform& from = first.bones[i];
      const engine::Transform& to = i < second.bones.size() ? second.bones[i] : from;
      t->rotation = kovo_render::animation::blend(from.rotation, to.rotation, f);
      t->translation = from.translation + (to.translation - from.translation) * f;
    }
  }
}

}  // namespace kovo_game::tape
