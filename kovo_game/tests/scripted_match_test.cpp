// A scripted match on the test kit's match disc, in process and headless: the client assembled
// from the command line as the start-up does, on a manual clock of one fixed tick a frame, two
// computer sides. The script lets the intro play, then puts a dunk, a lay-up, a goaltend and a
// staged special move into the match at chosen ticks, and the test checks at each tick what the
// disc and the tables say the match sounds and looks like: the sound events fired, the screen
// layers, the pop-ups placed and the clips the figures play. A second test counts the floor
// contacts of whole computer matches.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ecs/state.hpp"
#include "engine/sdl/tests/headless.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/match_intro.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/view_markers.hpp"
#include "kovo_game/match/controls.hpp"
#include "kovo_game/match/effects/screen_fx.hpp"
#include "kovo_game/match/hud/state.hpp"
#include "kovo_game/match/scene.hpp"
#include "kovo_game/shell/args.hpp"
#include "kovo_game/shell/run.hpp"
#include "kovo_game/sound/commentary_cues.hpp"
#include "kovo_game/sound/floor_contacts.hpp"
#include "kovo_game/sound/match_events.hpp"
#include "kovo_game/sound/sfx.hpp"
#include "kovo_render/court/crowd.hpp"
#include "kovo_render/figures/animation.hpp"
#include "kovo_sim/body/timing.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace scripted_match_test {
namespace {

namespace fs = std::filesystem;
namespace game = kovo_game::game;
namespace player = kovo_sim::body::player;
namespace ev = kovo_sim::event;
using kovo_game::Screen;
using kovo_sim::rules::kovo::Basket;
using Args = std::vector<std::int32_t>;

// What one frame (one fixed tick) sounded and showed.
struct Frame {
  std::uint64_t tick = 0;
  bool intro = false;  // an intro part was playing after the frame
  std::uint32_t intro_phase = 0;
  std::optional<std::uint32_t> staged_frame;  // the staged sequence's frame after the tick
  std::array<std::optional<std::size_t>, kovo_sim::brevanto::kRoleCount> actors{};  // its roles' players
  std::vector<Args> fired;
  std::map<std::size_t, std::string> clips;  // per world player, the clip his figure plays
  std::map<std::size_t, float> speeds;       // and its speed
  kovo_game::screen_fx::ScreenLayers layers{};
  std::vector<std::pair<std::string, std::string>> placed;  // pop-ups placed: name, points
  std::vector<kovo_render::crowd::Reaction> crowd;          // reactions waiting after the frame
  bool loop35 = false;
  std::optional<float> goaltender_bone;                             // his figure's contact bone's height
  std::optional<kovo_game::screen_fx::ScreenLayers> camera_layers;  // on the match camera
};

// The client assembled from `words` (after the disc's and the save's options) as the start-up does,
// in a 320 x 240 window, on the manual clock of 1/60 s a frame: one fixed tick a frame.
struct RunApp {
  kovo_testkit::TempDir dir;
  std::unique_ptr<engine::App> app;

  RunApp(const kovo_testkit::SamplePrimaryDisc& sample, std::vector<std::string> words,
         double frame_seconds = 1.0 / 60.0) {
    const fs::path image = dir.path() / "disc.iso";
    sample.builder().build().write(image);
    words.insert(words.begin(), {"--iso", image.string(), "--save", (dir.path() / "save.dat").string()});
    const auto args = kovo_game::parse_args(words);
    if (!args) throw std::runtime_error(args.error());
    engine_sdl_test::use_headless_drivers();
    setenv("KOVO_WINDOW", "320x240", 1);
    auto made = kovo_game::assemble(*args);
    unsetenv("KOVO_WINDOW");
    if (!made) throw std::runtime_error(made.error().to_string());
    app = std::move(*made);
    // Record 1 of the match disc has no body model: the home side plays records 0, 2 and 7.
    world().resource<kovo_game::setup::MatchSetup>().players = {{{0, 2, 7}, {4, 5, 6}}};
    app->insert_resource(engine::TimeUpdate::manual(engine::seconds(frame_seconds)));
  }
  engine::World& world() { return app->world(); }
  Screen state() { return world().resource<engine::State<Screen>>().get(); }
};

// The match disc with the match's texts and sounds, the executable's pop-up move names, a staged
// special move (script 0) that sounds two commands and lays a screen layer, and the court's intro
// scripts (29 and 30 for the first court) playing the standard script 0: its slowed stretch from
// frame 5 to 25, then its hold at 30.
constexpr std::uint32_t kFirstCommand = 12, kSecondCommand = 20, kLayerFrame = 15;
constexpr std::array<std::int32_t, 4> kLayerColour = {200, 100, 50, 128};

const kovo_testkit::SamplePrimaryDisc& scripted_disc() {
  static const kovo_testkit::SamplePrimaryDisc disc = [] {
    kovo_testkit::SampleDiscSetup setup = kovo_testkit::MatchDisc::setup();
    setup.move_names = true;
    const auto standard = kovo_testkit::SampleDiscSetup::standard_staged_scripts();
    setup.scripts[0]
        .sound(kFirstCommand, 63, {4.0f, 3.0f, 0.0f}, 0, 0, 0)
        .sound(kSecondCommand, 57, {4.0f, 3.0f, 0.0f}, 800, 1, 0)
        .effect(kLayerFrame, {0, 0, 0, 0, 0, 0}, kLayerColour, 0, 2);
    while (setup.scripts.size() < 29) setup.scripts.emplace_back(0, 1);
    setup.scripts.push_back(standard[0]);
    setup.scripts.push_back(standard[0]);
    auto sample = kovo_testkit::SamplePrimaryDisc::make(setup);
    sample.add_stock_player("Ana", "Pell", 0);
    sample.with_match_texts().with_match_sounds();
    return sample;
  }();
  return disc;
}

// The script, by world tick: the tick after whose step each play is put into the match.
constexpr std::uint64_t kDunkTick = 30, kLayupTick = 60, kGoaltendTick = 90, kStagedTick = 150;
constexpr std::uint8_t kDunkRow = 20, kLayupRow = 101;  // the pop-up names 17 and 5

struct Script {
  std::uint64_t last_tick = 0;
  std::optional<std::pair<std::size_t, player::Action>> patched;  // a player's action to put back
  std::optional<std::size_t> dunker, layup_shooter, goaltender, trigger;
  std::uint64_t staged_at = 0;
};

// A player of `team` on the floor, without the ball and doing nothing, other than `not_him`.
std::optional<std::size_t> idle_player(const kovo_sim::World& w, std::size_t team,
                                       std::optional<std::size_t> not_him = std::nullopt) {
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    const auto& p = w.players[i];
    if (p.team == team && p.action.is_none() && p.height == 0.0f && w.ball.holder() != i && not_him != i)
      return i;
  }
  return std::nullopt;
}

// Before a tick's step: a patched action is put back, and the goaltender leaves the floor.
void before_step(engine::World& world, Script& s) {
  auto& w = world.resource_mut<game::Sim>().world;
  if (s.patched) {
    w.players[s.patched->first].action = s.patched->second;
    s.patched.reset();
  }
  if (w.tick + 1 == kGoaltendTick && !s.goaltender) {
    s.goaltender = idle_player(w, 1);
    if (s.goaltender) {
      player::Jumping hop;
      hop.high = true;  // up to the rim for a ball that is falling in
      w.players[*s.goaltender].action = hop;
    }
  }
}

// After a tick's step: the tick's scripted events, and for one tick the dunker's and the lay-up
// shooter's actions.
void after_step(engine::World& world, Script& s) {
  auto& sim = world.resource_mut<game::Sim>();
  auto& w = sim.world;
  if (w.tick == s.last_tick) return;  // the world did not step
  s.last_tick = w.tick;
  auto& events = world.resource_mut<game::TickEvents>().events;
  const auto add = [&](kovo_sim::Event e) {
    events.push_back(e);
    w.events.push_back(std::move(e));
  };
  const auto for_one_tick = [&](std::size_t i, player::Action a) {
    s.patched = std::pair{i, w.players[i].action};
    w.players[i].action = std::move(a);
  };
  if (w.tick == kDunkTick && (s.dunker = idle_player(w, 0))) {
    player::Dunking d;
    d.row = kDunkRow;
    for_one_tick(*s.dunker, d);
    add(ev::Score{0, *s.dunker, 2, Basket::dunk(false)});
  }
  if (w.tick == kLayupTick && (s.layup_shooter = idle_player(w, 0, s.dunker))) {
    player::Layup l;
    l.row = kLayupRow;
    for_one_tick(*s.layup_shooter, l);
    add(ev::Score{0, *s.layup_shooter, 2, Basket::layup()});
  }
  if (w.tick == kGoaltendTick && s.goaltender) add(ev::Goaltend{*s.goaltender, 0});
  // The special move: the ball's holder cashes his team's full meter where the court's region
  // offers only staged script 0.
  if (w.tick >= kStagedTick && !s.trigger && !w.dead_ball && w.restart == 0 && !w.staged.start &&
      !w.staged.sequence) {
    if (const auto h = w.ball.holder(); h && *h < w.players.size()) {
      auto& p = w.players[*h];
      p.position = {p.team == 0 ? -10.0f : 10.0f, 22.75f};  // a row of region 1, read from his end
      w.staged.variety.masks[1] = 0b110;                    // of its plans 0, 1, 0 only the first left
      if (w.request_staged(*h)) {
        s.trigger = h;
        s.staged_at = w.tick;
        add(ev::Brevanto{*h, 2});
      }
    }
  }
}

struct ScriptedRun {
  RunApp run{scripted_disc(), {"--quick", "--intro", "--seed", "7", "--play-to", "3", "--demo"}};
  std::shared_ptr<Script> script = std::make_shared<Script>();
  std::shared_ptr<std::vector<Args>> fired = std::make_shared<std::vector<Args>>();
  std::vector<Frame> frames;
  std::array<kovo_game::hud::Popup, 4> last_slots{};

  ScriptedRun() {
    engine::App& app = *run.app;
    const auto script_ = script;
    app.add_systems(engine::FixedUpdate,
                    engine::system([script_](engine::World& w) { before_step(w, *script_); })
                        .named("scripted_match::before_step")
                        .after(kovo_game::controls::fill_inputs)
                        .before(game::SimStep)
                        .run_if(engine::in_state(Screen::Playing)));
    app.add_systems(engine::FixedUpdate,
                    engine::system([script_](engine::World& w) { after_step(w, *script_); })
                        .named("scripted_match::after_step")
                        .after(game::SimStep)
                        .before(game::crowd_reactions)
                        .before(kovo_game::audio::match_sounds)
                        .before(kovo_game::sfx::MatchEvents)
                        .run_if(engine::in_state(Screen::Playing)));
  }

  // Plays frames until 150 ticks after the special move was cashed, `frames_at_most` at most.
  void play(std::size_t frames_at_most) {
    for (std::size_t f = 0; f < frames_at_most; ++f) {
      run.app->update();
      record();
      const auto* sim = run.world().find_resource<game::Sim>();
      if (sim != nullptr && script->trigger && sim->world.tick > script->staged_at + 150) return;
    }
  }

  void record() {
    engine::World& w = run.world();
    auto* fx = w.find_resource<kovo_game::sfx::Effects>();
    if (fx != nullptr && !fx->tap) {
      fx->tap = [out = fired](std::span<const std::int32_t> a) { out->emplace_back(a.begin(), a.end()); };
    }
    const auto* sim = w.find_resource<game::Sim>();
    if (sim == nullptr || run.state() != Screen::Playing) return;
    Frame f;
    f.tick = sim->world.tick;
    if (const auto* intro = w.find_resource<kovo_game::intro::MatchIntro>()) {
      f.intro = intro->playing();
      f.intro_phase = intro->phase;
    }
    if (const auto& seq = sim->world.staged.sequence) {
      f.staged_frame = seq->frame;
      f.actors = seq->actors;
    }
    f.fired = std::move(*fired);
    fired->clear();
    if (fx != nullptr) f.loop35 = fx->loops.contains(35);
    engine::Query<const kovo_game::view::SimPlayer&, const kovo_render::animation::Animator&>(w).each(
        [&](const kovo_game::view::SimPlayer& p, const kovo_render::animation::Animator& a) {
          f.clips[p.index] = a.clip ? a.clip->name : "";
          f.speeds[p.index] = a.speed;
        });
    f.layers = w.resource<kovo_game::screen_fx::ScreenFx>().layers;
    // A pop-up is placed when a slot's name line starts again (90 steps, one of them gone by the
    // frame's end unless the HUD is covered).
    const auto& hud = w.resource<kovo_game::hud::HudState>();
    for (std::size_t k = 0; k < 4; ++k) {
      const kovo_game::hud::Popup& slot = hud.popups[k / 2][k % 2];
      if (slot.name_ticks >= 89 &&
          (slot.name_ticks > last_slots[k].name_ticks || slot.text != last_slots[k].text))
        f.placed.emplace_back(slot.text, slot.points);
      last_slots[k] = slot;
    }
    f.crowd = w.resource<kovo_render::crowd::CrowdReactions>().queue;
    // The goaltender's contact bone, as his figure's rig places it after the frame.
    if (script->goaltender) {
      engine::Query<const kovo_game::view::SimPlayer&, const kovo_render::animation::Rig&>(w).each(
          [&](const kovo_game::view::SimPlayer& p, const kovo_render::animation::Rig& rig) {
            if (p.index != *script->goaltender || rig.bones.size() <= kovo_game::sfx::kContactBone) return;
            if (const auto* g = w.get<engine::GlobalTransform>(rig.bones[kovo_game::sfx::kContactBone]))
              f.goaltender_bone = g->translation().y;
          });
    }
    engine::Query<const kovo_render::screen_fx::ScreenLayers&, engine::With<kovo_game::view::SidelineCamera>>(
        w)
        .each([&](const kovo_render::screen_fx::ScreenLayers& l) { f.camera_layers = l; });
    frames.push_back(std::move(f));
  }

  const Frame* at_tick(std::uint64_t tick) const {
    for (const Frame& f : frames)
      if (f.tick == tick && !f.intro) return &f;
    return nullptr;
  }
};

// Whether `want` appear in `got` in this order (other events may come between).
bool in_order(const std::vector<Args>& got, const std::vector<Args>& want) {
  std::size_t k = 0;
  for (const Args& a : got)
    if (k < want.size() && a == want[k]) ++k;
  return k == want.size();
}
std::size_t count_of(const std::vector<Args>& got, std::int32_t id) {
  return static_cast<std::size_t>(
      std::count_if(got.begin(), got.end(), [&](const Args& a) { return a[0] == id; }));
}

TEST(ScriptedMatch, TheIntroAndFourPlaysSoundAndLookAsTheDiscSays) {
  ScriptedRun r;
  r.play(1500);
  const Script& s = *r.script;
  ASSERT_TRUE(s.dunker && s.layup_shooter && s.goaltender && s.trigger) << "the script did not play out";

  // The intro: the court's part plays its slowed stretch over the replay loop, which starts on
  // the first fixed step of the stretch and stops when the stretch ends.
  std::optional<std::size_t> slowed;
  for (std::size_t k = 0; k < r.frames.size() && !slowed; ++k)
    if (r.frames[k].intro && r.frames[k].intro_phase == 2) slowed = k;
  ASSERT_TRUE(slowed) << "the intro never played its slowed stretch";
  const Frame& loop_on = r.frames[*slowed + 1];
  EXPECT_TRUE(in_order(loop_on.fired, {{35}, {76, 0}}));
  EXPECT_TRUE(loop_on.loop35);
  std::size_t stretch_end = *slowed;
  while (r.frames[stretch_end].intro_phase == 2) ++stretch_end;
  EXPECT_TRUE(r.frames[stretch_end].loop35);  // the step that hears the stretch's end comes next
  EXPECT_FALSE(r.frames[stretch_end + 1].loop35);
  for (std::size_t k = 0; k <= *slowed; ++k) EXPECT_EQ(count_of(r.frames[k].fired, 35), 0u) << k;

  // The dunk: the move row's pop-up name with the basket's trick points, and the dunk's sounds.
  const std::uint8_t dunk_name = kovo_sim::body::timing::move_row(kDunkRow)->style;
  const std::uint8_t layup_name = kovo_sim::body::timing::move_row(kLayupRow)->style;
  ASSERT_NE(dunk_name, 0);
  ASSERT_NE(layup_name, 0);
  const Frame* dunk = r.at_tick(kDunkTick);
  ASSERT_TRUE(dunk);
  using Placed = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(dunk->placed, (Placed{{kovo_testkit::sample_move_name(1, dunk_name),
                                   std::to_string(Basket::dunk(false).trick_points())}}));
  ASSERT_GE(dunk->fired.size(), 6u);
  EXPECT_EQ(dunk->fired[0][0], 54);
  EXPECT_EQ(dunk->fired[1][0], 64);
  EXPECT_EQ(dunk->fired[2][0], 72);
  EXPECT_TRUE(in_order(dunk->fired, {{77, 8192, 9}, {61, 1}}));

  // The lay-up: its row's pop-up name for 1000, the rim's sound.
  const Frame* layup = r.at_tick(kLayupTick);
  ASSERT_TRUE(layup);
  EXPECT_EQ(layup->placed, (Placed{{kovo_testkit::sample_move_name(2, layup_name), "1000"}}));
  ASSERT_FALSE(layup->fired.empty());
  EXPECT_EQ(layup->fired[0][0], 69);

  // The goaltend: the block pop-up, the catch-like sound, and from its tick the goaltender's own
  // clip, sped to fit 0.8 s but no faster than 1.5.
  const Frame* goaltend = r.at_tick(kGoaltendTick);
  ASSERT_TRUE(goaltend);
  EXPECT_EQ(goaltend->placed, (Placed{{kovo_testkit::sample_overlay(30), "2500"}}));
  EXPECT_EQ(count_of(goaltend->fired, 56), 1u);
  EXPECT_EQ(goaltend->clips.at(*s.goaltender), "standblock08_goaltend_notrans");
  EXPECT_FLOAT_EQ(goaltend->speeds.at(*s.goaltender), 1.5f);

  // His landing: the first frame whose contact bone is down at 1.5 ft or below after standing
  // above it sounds the drop, event 41 and his exertion, and the crowd reacts.
  std::optional<std::size_t> landing;
  for (std::size_t k = 1; k < r.frames.size() && !landing; ++k) {
    const auto before = r.frames[k - 1].goaltender_bone, now = r.frames[k].goaltender_bone;
    if (r.frames[k].tick > kGoaltendTick && before && now && *before > 1.5f && *now <= 1.5f) landing = k;
  }
  ASSERT_TRUE(landing) << "the goaltender's figure never came down";
  const Frame& land = r.frames[*landing];
  const auto volume =
      static_cast<std::int32_t>((*r.frames[*landing - 1].goaltender_bone - *land.goaltender_bone) * 500.0f);
  const auto contact = std::find_if(land.fired.begin(), land.fired.end(),
                                    [&](const Args& a) { return a.size() == 5 && a[0] == 79 && a[4] == 2; });
  EXPECT_NE(contact, land.fired.end()) << "no landing sound at tick " << land.tick;
  if (land.fired.end() - contact >= 3) {
    EXPECT_EQ((*contact)[3], volume);
    EXPECT_EQ(*(contact + 1), (Args{41}));
    EXPECT_EQ((*(contact + 2))[0], 80);
    EXPECT_EQ((*(contact + 2))[1], (*contact)[1]);  // placed alike
  }
  EXPECT_FALSE(land.crowd.empty()) << "no crowd reaction at tick " << land.tick;
  for (const kovo_render::crowd::Reaction& c : land.crowd) {
    EXPECT_EQ(c.kind, 0);
    EXPECT_GE(c.share, 0.5f);
  }

  // The special move: cashed at its tick, then the staged script's commands sound on the frames
  // they name, once each, its layer is shown from its frame on, and the bound players act it.
  const Frame* cashed = r.at_tick(s.staged_at);
  ASSERT_TRUE(cashed);
  EXPECT_TRUE(in_order(cashed->fired, {{76, 1}, {33, 0}}));
  const auto first_at = [&](std::uint32_t frame) -> const Frame* {
    for (const Frame& f : r.frames)
      if (f.staged_frame && *f.staged_frame >= frame) return &f;
    return nullptr;
  };
  const Frame* first = first_at(kFirstCommand);
  const Frame* second = first_at(kSecondCommand);
  const Frame* layered = first_at(kLayerFrame);
  ASSERT_TRUE(first && second && layered);
  EXPECT_EQ(*first->staged_frame, kFirstCommand);
  EXPECT_EQ(count_of(first->fired, 63), 1u);
  for (const Args& a : first->fired) {
    if (a[0] == 63) {
      EXPECT_EQ(a.size(), 3u);
    }
  }
  EXPECT_EQ(count_of(second->fired, 57), 1u);
  for (const Args& a : second->fired) {
    if (a[0] == 57) {
      EXPECT_EQ(a, (Args{57, a[1], a[2], 800, 1}));
    }
  }
  std::size_t sounded = 0;
  for (const Frame& f : r.frames)
    if (f.staged_frame) sounded += count_of(f.fired, 57);
  EXPECT_EQ(sounded, 1u);
  // The staged frames whose screen layers are not the script's: none before its layer's frame,
  // its colour in blend mode 2 from that frame on, on the match camera too.
  std::vector<std::uint32_t> wrong;
  for (const Frame& f : r.frames) {
    if (!f.staged_frame) continue;
    const bool shown = *f.staged_frame >= kLayerFrame;
    const kovo_game::screen_fx::Colour want{
        static_cast<float>(kLayerColour[0]), static_cast<float>(kLayerColour[1]),
        static_cast<float>(kLayerColour[2]), static_cast<float>(kLayerColour[3])};
    const bool right = shown ? f.layers.blend[0] == 2.0f && f.layers.colour[0] == want && f.camera_layers &&
                                   f.camera_layers->colour[0] == want && f.camera_layers->blend[0] == 2.0f
                             : f.layers.blend[0] == 0.0f;
    if (!right) wrong.push_back(*f.staged_frame);
  }
  EXPECT_TRUE(wrong.empty()) << "wrong screen layers at " << wrong.size() << " staged frames, the first "
                             << (wrong.empty() ? 0 : wrong.front());
  // Role 0 walks, role 1 plays the finishing dunk.
  ASSERT_TRUE(layered->actors[0] && layered->actors[1]);
  EXPECT_EQ(layered->clips.at(*layered->actors[0]), "walk");
  EXPECT_EQ(layered->clips.at(*layered->actors[1]), "finish_dunk");
}

// The floor contacts that sounded over one whole computer match of `seed` to 1, and the tick it
// ended at (0: it did not end). Four fixed ticks a frame: the contact bones are heard once a
// frame. A landing is the one sound [79, pan, distance, volume, 2]; the events' 79s end in 0 or 1.
std::pair<std::size_t, std::uint64_t> contacts_of_a_match(std::uint32_t seed) {
  static const kovo_testkit::SamplePrimaryDisc disc = [] {
    auto sample = kovo_testkit::MatchDisc::make();
    sample.add_stock_player("Ana", "Pell", 0);
    sample.with_match_sounds();
    return sample;
  }();
  RunApp run(disc, {"--quick", "--demo", "--seed", std::to_string(seed), "--play-to", "1"}, 1.0 / 15.0);
  auto fired = std::make_shared<std::vector<Args>>();
  std::size_t contacts = 0;
  for (std::size_t f = 0; f < 4000; ++f) {
    run.app->update();
    engine::World& w = run.world();
    auto* fx = w.find_resource<kovo_game::sfx::Effects>();
    if (fx != nullptr && !fx->tap)
      fx->tap = [fired](std::span<const std::int32_t> a) { fired->emplace_back(a.begin(), a.end()); };
    for (const Args& a : *fired)
      if (a.size() == 5 && a[0] == 79 && a[4] == 2) ++contacts;
    fired->clear();
    const auto* sim = w.find_resource<game::Sim>();
    if (sim != nullptr && sim->world.restart == 2) return {contacts, sim->world.tick};
  }
  return {contacts, 0};
}

// Players come down from their jumps onto the floor in a whole match of two computer sides, and
// the same match lands them alike every time.
TEST(ScriptedMatch, AComputerMatchLandsItsPlayersAlikeEveryTime) {
  const auto first = contacts_of_a_match(17);
  ASSERT_NE(first.second, 0u) << "the match did not end";
  EXPECT_GT(first.first, 0u);
  EXPECT_EQ(contacts_of_a_match(17), first);
}

}  // namespace
}  // namespace scripted_match_test
