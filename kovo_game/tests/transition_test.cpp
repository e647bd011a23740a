// Screen changes driven through a scripted stage: clips of known frame counts on a 60 Hz real
// clock, a log of what the machine asked for, and the press queue over plain button states.
#include "kovo_game/transitions/transition.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/tests/support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace transition_test {
namespace {

using namespace kovo_game::transition;
using engine::KeyCode;
using kovo_game::Screen;
using Names = std::vector<std::string_view>;

constexpr double kFrame = 1.0 / 60.0;
constexpr std::uint64_t kNeverEnds = std::numeric_limits<std::uint64_t>::max();

// Clips by name with their frame counts at 60 frames a second; 0 ends without a frame, kNeverEnds
// gives none and never ends. A name not listed is missing from the disc.
class Script final : public Stage {
 public:
  // The transparent comparator lets open() look up a string_view without building a string.
  std::map<std::string, std::uint64_t, std::less<>> frames;
  std::vector<std::string> log;
  // Names in the order they were opened. A clip keeps its index here, so entries must not be
  // removed or reordered.
  std::vector<std::string> opened;
  bool effects = true;

  std::optional<kovo_game::movie::TransitionClip> open(std::string_view name) override {
    const auto it = frames.find(name);
    if (it == frames.end()) return std::nullopt;
    kovo_game::movie::TransitionClip clip;
    clip.playing.count = it->second;
    // Set before the name is appended, so the first clip gets 0. name() uses this number to find
    // the clip again.
    clip.playing.width = static_cast<std::uint32_t>(opened.size());  // which clip this is
    opened.emplace_back(name);
    return clip;
  }
  bool step(kovo_game::movie::TransitionClip& clip, double now) override {
    auto& p = clip.playing;
    // Returns without setting ended, so the clip looks stalled and the machine has to give up on
    // it by its own timeout.
    if (p.count == kNeverEnds) return false;
    if (p.count == 0) {
      p.ended = true;
      return false;
    }
    // The clamp keeps a time before the clip's start from becoming a negative number, which must
    // not be converted to an unsigned one. The 1e-9 stops rounding from turning exactly n frames
    // into n - 1.
    const auto due = static_cast<std::uint64_t>(std::max(0.0, (now - p.start) * 60.0 + 1e-9));
    // A clip of 30 frames ends when frame 29 is due, 29/60 s after its start. The same call can
    // both deliver that last frame and report the end.
    if (due + 1 >= p.count) p.ended = true;
    // The comparison has to come before fps is overwritten. The test of clip.shown lets the first
    // frame count as new even when its number equals the value already in fps.
    const bool took = !clip.shown || due != p.fps;  // fps stands for the frame shown last
    p.fps = static_cast<float>(due);
    return took;
  }
  // The node is always entity 7, so its removal shows up in the log as "remove 7".
  engine::Entity show(const kovo_game::movie::TransitionClip& clip) override {
    log.push_back("show " + name(clip));
    return engine::Entity{7, 0};
  }
  void reshow(engine::Entity, const kovo_game::movie::TransitionClip& clip) override {
    log.push_back("reshow " + name(clip));
  }
  void remove(engine::Entity node) override { log.push_back(fmt::format("remove {}", node.index)); }
  void play_track(kovo_game::movie::TransitionClip&, std::string_view n) override {
    log.push_back("track " + std::string(n));
  }
  void stop_tracks() override { log.push_back("stop tracks"); }
  // Refusing with false and logging nothing stands for effects that are not ready; the machine is
  // expected to keep the sound and ask again.
  bool chime(std::uint32_t param) override {
    if (!effects) return false;
    log.push_back(fmt::format("chime {}", param));
    return true;
  }
  void draw_leave(std::span<const kovo_game::look::Piece> pieces) override {
    log.push_back(fmt::format("leave {}", pieces.size()));
  }
  void request(Screen next) override {
    log.push_back(fmt::format("request {}", kovo_game::debug_name(next)));
  }
  void stop_film_room() override { log.push_back("film stop"); }

  // at() throws if a clip did not come from open(), instead of returning a wrong name.
  std::string name(const kovo_game::movie::TransitionClip& clip) const {
    return opened.at(clip.playing.width);
  }
  bool logged(std::string_view line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

// A transition stepped one 60 Hz frame at a time from real second 10.
struct Driver {
  Transition t;
  Script stage;
  engine::ButtonInput<KeyCode> keys;
  double now = 10.0;

  // One frame in the order the machine relies on: the clock moves, old presses are cleared, the
  // queue sees the new press, and then update() runs. Because the queue comes first, a skip takes
  // effect in the frame of its key press.
  void frame(std::optional<KeyCode> press = std::nullopt) {
    now += kFrame;
    keys.clear();
    if (press) {
      // A key pressed in an earlier frame is still down, and pressing it again would not count as
      // new. Releasing it first makes it a fresh press.
      keys.release(*press);
      keys.press(*press);
    }
    queue_presses_on(t, keys, {});
    update(t, now, kFrame, stage);
  }
  // Frames until the phase is `P` (at most `limit` seconds); the time it became so.
  template <class P>
  std::optional<double> until(double limit = 30.0) {
    // At least one frame runs before the phase is looked at, even if it is P already. A phase
    // entered and left within a single update goes unnoticed.
    const double end = now + limit;
    while (now < end) {
      frame();
      if (std::holds_alternative<P>(t.phase)) return now;
    }
    return std::nullopt;
  }
  // Valid only while Queued or Playing; in any other phase std::get throws.
  const Reel& reel() const {
    if (const auto* q = std::get_if<phase::Queued>(&t.phase)) return q->reel;
    return std::get<phase::Playing>(t.phase).reel;
  }
  std::string playing_clip() const {
    const Reel& r = reel();
    return r.current ? stage.name(*r.current) : "";
  }
};

ScreenChange change(std::uint16_t from, std::uint16_t to, bool back = false) {
  ScreenChange c;
  c.from = from;
  c.to = to;
  c.back = back;
  return c;
}

TEST(TransitionTables, ClipsByScreenPair) {
  struct Case {
    std::uint16_t from, to;
    bool back, alt, title_seen;
    Names clips;
  };
  // The first two rows show the title screen 99 giving four clips until it has been seen and the
  // last two of them afterwards. The third shows that going back takes a different clip from going
  // forward. An empty list means the change plays no clip.
  const std::vector<Case> cases = {
      {4, 99, false, false, false, {"xmt0017.nfx", "xmt0016.nfx", "xmt0018.nfx", "xmt0015.nfx"}},
      {3, 99, false, false, true, {"xmt0018.nfx", "xmt0015.nfx"}},
      {3, 99, true, false, false, {"xmtblur.nfx"}},
      {3, 4, false, false, false, {}},
      {102, 3, true, false, false, {}},
      {61, 3, true, false, false, {"xmtblur.nfx"}},
      {105, 5, true, false, false, {}},
      {102, 104, true, false, false, {}},
      {53, 3, false, false, false, {"xmtfblur.nfx"}},
      {77, 3, false, false, false, {"xmt0013.nfx"}},
      {99, 3, false, false, false, {"xmt0000.nfx"}},
      {3, 102, false, false, false, {}},
      {3, 8, false, false, false, {"xnufx.nfx", "xmtfblur.nfx"}},
      {3, 7, false, false, false, {"xmtfblur.nfx"}},
      {8, 7, true, false, false, {"xmtblur.nfx"}},
      {3, 15, false, false, false, {"xmt0001.nfx"}},
      {3, 29, false, true, false, {"xmtfblur.nfx"}},
      {3, 29, false, false, false, {"xmt0003.nfx"}},
      {43, 33, false, false, false, {"xmt0004.nfx"}},
      {27, 87, false, false, false, {"xmtblur.nfx"}},
      {3, 33, false, false, false, {}},
      {14, 41, false, false, false, {"xmtfblur.nfx"}},
      {3, 41, false, false, false, {"xmt0020.nfx"}},
      {33, 44, false, false, false, {"xmt0008.nfx"}},
      {39, 47, false, false, false, {"xmt0006.nfx"}},
      {3, 45, false, false, false, {}},
      {6, 98, false, false, false, {"xmt0007.nfx"}},
      {3, 53, false, false, false, {"xmtfblur.nfx"}},
      {3, 64, false, false, false, {"xmtfblur.nfx"}},
  };
  for (const Case& c : cases) {
    ScreenChange ch = change(c.from, c.to, c.back);
    ch.alt_clip = c.alt;
    EXPECT_EQ(clips_for(ch, c.title_seen), c.clips) << c.from << " -> " << c.to << (c.back ? " back" : "");
  }
  ScreenChange own = change(3, 99);
  // Clips set on the change itself win over the table, even for the title screen.
  own.clips = Names{"xmt0019.nfx"};
  EXPECT_EQ(clips_for(own, false), Names{"xmt0019.nfx"});
}

TEST(TransitionTables, ReportedScreensSettlingAndArrival) {
  EXPECT_EQ(reported(61), 54);
  EXPECT_EQ(reported(74), 61);
  EXPECT_EQ(reported(8), 7);
  EXPECT_EQ(reported(101), 79);
  EXPECT_EQ(reported(60), 60);
  // The first argument is the screen being entered and the second the one being left, the same
  // order in which the arrival test below passes them.
  EXPECT_EQ(settling_ms(103, 103), 300.0f);
  EXPECT_EQ(settling_ms(103, 102), 30.0f);
  EXPECT_EQ(settling_ms(3, 5), 30.0f);
  EXPECT_EQ(settling_ms(3, 61), 140.0f);
  EXPECT_EQ(settling_ms(3, 74), 140.0f);
  EXPECT_EQ(settling_ms(99, 3), 130.0f);
  EXPECT_EQ(settling_ms(15, 3), 170.0f);
  EXPECT_EQ(arrival_ms(104), 266.66666f);
  EXPECT_EQ(arrival_ms(3), 166.66667f);
  // The float comparisons are exact on purpose: 167 ms for screen 96 is a different value from the
  // 166.66667 ms, or ten frames, of screen 3.
  EXPECT_EQ(arrival_ms(96), 167.0f);
  EXPECT_EQ(arrival_ms(99), 0.0f);
}

TEST(TransitionTables, SoundCuesAndTrackVolumes) {
  EXPECT_EQ(cue_of("xmt0015.nfx"), std::nullopt);
  // The first number is the chime's parameter and the second its delay in frames. The match start
  // test below sees {2, 1} become chime 2, due 1/60 s later.
  EXPECT_EQ(cue_of("xmt0020.nfx"), (Cue{2, 1}));
  EXPECT_EQ(cue_of("xmt0013.nfx"), (Cue{1, 4}));
  EXPECT_EQ(cue_of("xmt0011.nfx"), (Cue{2, 1}));
  EXPECT_EQ(cue_of("xmtblur.nfx"), (Cue{0, 4}));
  EXPECT_EQ(cue_of("xmtfblur.nfx"), (Cue{0, 4}));
  EXPECT_EQ(cue_of("xnufx.nfx"), std::nullopt);
  EXPECT_EQ(cue_of("xmt0008.nfx"), (Cue{2, 1}));
  EXPECT_EQ(cue_of("xmt0003.nfx"), (Cue{1, 4}));
  EXPECT_EQ(cue_of("xmt0029.nfx"), std::nullopt);
  // A name too short to hold the full number must give no cue.
  EXPECT_EQ(cue_of("xmt00"), std::nullopt);

  kovo_game::audio::AudioSettings volumes;
  volumes.music = 5;
  // These two clips ignore the music setting and belong to no volume part, so they play at full
  // volume even with music at 5.
  for (std::string_view loud : {"xnufx.nfx", "xmt0017.nfx"}) {
    EXPECT_EQ(sound_of(loud, volumes).volume, 1.0f);
    EXPECT_FALSE(sound_of(loud, volumes).part);
  }
  EXPECT_FLOAT_EQ(sound_of("xmt0016.nfx", volumes).volume, 0.25f);
  EXPECT_EQ(sound_of("xmt0016.nfx", volumes).part, kovo_game::audio::Part::Music);
  // A setting beyond the range is limited to full volume and does not amplify the clip.
  volumes.music = 200;
  EXPECT_EQ(sound_of("xmt0016.nfx", volumes).volume, 1.0f);
}

// Two slide pieces (the wider one ends at 634, so W = 640), a title piece and one left alone.
std::vector<kovo_game::look::Piece> sample_page() {
  std::vector<kovo_game::look::Piece> page(5);
  page[0].rect = {10, 20, 100, 40};
  page[1].rect = {200, 50, 634, 90};
  page[2].rect = {40, 10, 300, 30};
  page[2].group = kovo_game::look::kTitleGroup;
  page[3].rect = {0, 0, 640, 480};
  page[3].group = 2;
  // The width measurement has to skip this piece, since a NaN let into it could spoil the slide
  // distance of the whole page.
  page[4].rect = {0, 0, std::numeric_limits<float>::quiet_NaN(), 8};  // no edge to measure
  return page;
}

TEST(TransitionMotion, ArrivingPagesSlideAndFadeIn) {
  struct Case {
    std::uint16_t to;
    float progress;  // ms after settling
    float slide;     // move of the group-1 pieces
    float alpha;     // of the title piece
  };
  // Pieces slide at 2.4 units a millisecond from -640: after 83.33 ms they have moved 200 and
  // stand at -440, and after 300 ms they would be past their place but stop at 0. The title fades
  // in over 166.67 ms, so 133.33 ms gives 0.8. Screen 3 fades without sliding, and screen 99 does
  // neither.
  const std::vector<Case> cases = {
      {5, 0.0f, -640.0f, 0.0f},    {5, 83.333336f, -440.0f, 0.5f}, {104, 133.33333f, -320.0f, 0.8f},
      {105, 300.0f, 0.0f, 1.0f},   {3, 83.333336f, 0.0f, 0.5f},    {99, 50.0f, 0.0f, 1.0f},
      {5, -500.0f, -640.0f, 0.0f},  // before settling: progress stays at -1
  };
  for (const Case& c : cases) {
    Transition t;
    ScreenChange ch = change(3, c.to);
    const double started = 50.0;
    t.phase = phase::Arriving{started, ch};
    auto page = sample_page();
    // Motion starts after the settling time, so that time is added to make progress 0 the first
    // moment of movement.
    const double now = started + (settling_ms(c.to, 3) + c.progress) / 1000.0;
    t.arrive(page, now);
    const auto base = sample_page();
    EXPECT_NEAR(page[0].rect.min_x - base[0].rect.min_x, c.slide, 0.01) << c.to << " at " << c.progress;
    EXPECT_NEAR(page[1].rect.max_x - base[1].rect.max_x, c.slide, 0.01) << c.to << " at " << c.progress;
    EXPECT_NEAR(page[2].tint.a, c.alpha, 1e-4) << c.to << " at " << c.progress;
    EXPECT_EQ(page[3].rect, base[3].rect);
    EXPECT_EQ(page[3].tint, base[3].tint);
  }
  // Under a playing clip the page waits in its starting state; with no change nothing moves.
  Transition t;
  // While a clip plays, the clock has no influence: even at time 0.0 the page stands at the start
  // of its slide with the title invisible.
  t.phase = phase::Playing{Reel{}, change(3, 5), engine::Entity{}};
  auto page = sample_page();
  t.arrive(page, 0.0);
  EXPECT_EQ(page[0].rect.min_x, 10.0f - 640.0f);
  EXPECT_EQ(page[2].tint.a, 0.0f);
  t.phase = phase::Idle{};
  page = sample_page();
  t.arrive(page, 0.0);
  EXPECT_EQ(page[0].rect, sample_page()[0].rect);
}

TEST(TransitionMotion, LeavingPagesSlideOutOnCopiesOfTheKeptPage) {
  Driver run;
  run.t.keep(sample_page());
  run.t.begin(change(5, 3, true), run.now);
  // 100 ms in: slid 240 left, the title at 40 % out.
  std::vector<kovo_game::look::Piece> page = sample_page();
  apply_motion(page, Motion{0.0f, 333.33334f, 2.4f, Motion::SlideOut},
               Motion{0.0f, 166.66667f, 0.0f, Motion::FadeOut}, 100.0f);
  EXPECT_NEAR(page[0].rect.min_x, 10.0f - 240.0f, 1e-3);
  // 100 of 166.67 ms is 0.6 of the fade, which leaves an alpha of 0.4.
  EXPECT_NEAR(page[2].tint.a, 0.4f, 1e-5);
  EXPECT_EQ(page[3].rect, sample_page()[3].rect);
  page = sample_page();
  apply_motion(page, Motion{0.0f, 333.33334f, 2.4f, Motion::SlideOut}, Motion{}, 400.0f);
  // 400 ms at 2.4 would be 960 units, but the slide stops at the page width of 640.
  EXPECT_EQ(page[1].rect.min_x, 200.0f - 640.0f);

  // The leave from screen 5 is drawn every frame of its 266.67 ms; the kept page is untouched.
  const auto queued = run.until<phase::Queued>();
  ASSERT_TRUE(queued);
  // 266.67 ms is 16 frames, and the phase changes on the 17th, which still draws the page. The 5
  // in "leave 5" is the number of pieces, not the screen.
  EXPECT_NEAR(*queued - 10.0, 17 * kFrame, 1e-9);
  EXPECT_EQ(std::count(run.stage.log.begin(), run.stage.log.end(), "leave 5"), 17);
  // Each leave frame must move a fresh copy. If the kept page itself were moved, the offsets would
  // add up from frame to frame.
  EXPECT_EQ(run.t.kept[0].rect, sample_page()[0].rect);
  // Going forward from 3 (not back) animates too; back from 3 draws nothing.
  Driver back;
  back.t.keep(sample_page());
  back.t.begin(change(3, 99, true), back.now);
  back.frame();
  EXPECT_TRUE(std::holds_alternative<phase::Queued>(back.t.phase));
  EXPECT_TRUE(back.stage.log.empty());
}

TEST(TransitionRun, FirstTitleVisitPlaysFourClipsAndSkipsOnlyFromTheThird) {
  Driver run;
  for (const char* n : {"xmt0017.nfx", "xmt0016.nfx", "xmt0018.nfx", "xmt0015.nfx"}) run.stage.frames[n] = 30;
  run.t.begin(change(4, 99), run.now);
  ASSERT_TRUE(run.until<phase::Playing>());
  EXPECT_EQ(run.playing_clip(), "xmt0017.nfx");
  EXPECT_TRUE(run.reel().first_title);
  EXPECT_TRUE(run.stage.logged("track xmt0017.nfx"));
  // Enter during the first two clips is swallowed and does nothing.
  run.frame(KeyCode::Enter);
  EXPECT_EQ(run.reel().names.size(), 4u);
  // The press is taken out of the button state, so nothing that reads the keys later in the frame
  // can react to it.
  EXPECT_FALSE(run.keys.just_pressed(KeyCode::Enter));
  while (run.reel().index < 1) run.frame();
  EXPECT_TRUE(holds_music(run.t));
  run.frame(KeyCode::Enter);
  EXPECT_EQ(run.reel().names.size(), 4u);
  EXPECT_EQ(run.reel().index, 1u);
  while (run.reel().index < 2) run.frame();
  // During the third it jumps to the last clip, which starts 0.3 s later.
  run.frame(KeyCode::Enter);
  EXPECT_EQ(run.t.skip, kNoSkip);  // taken in the same frame
  // The skip replaces the whole list with the last clip, so the index starts over at 0 instead of
  // moving on to 3.
  EXPECT_EQ(run.reel().names, Names{"xmt0015.nfx"});
  EXPECT_EQ(run.reel().index, 0u);
  EXPECT_EQ(run.playing_clip(), "xmt0015.nfx");
  EXPECT_NEAR(run.reel().start, run.now + 0.3, 1e-9);
  EXPECT_FALSE(holds_music(run.t));
  const auto arrived = run.until<phase::Arriving>();
  ASSERT_TRUE(arrived);
  EXPECT_TRUE(run.t.title_seen);
  // The clip's node survives the frame in which the phase becomes Arriving and is removed one
  // frame later.
  EXPECT_TRUE(run.stage.logged("remove 7") == false);
  run.frame();
  EXPECT_TRUE(run.stage.logged("remove 7"));
  ASSERT_TRUE(run.until<phase::Idle>());

  // The next visit plays two clips and may be skipped at once, but only once.
  run.t.begin(change(3, 99), run.now);
  EXPECT_TRUE(run.t.title_return);
  ASSERT_TRUE(run.until<phase::Queued>());
  EXPECT_EQ(run.reel().names, (Names{"xmt0018.nfx", "xmt0015.nfx"}));
  EXPECT_FALSE(run.reel().first_title);
  // The skip is accepted while still Queued, before either clip has started. It uses up
  // title_return, so the second Enter below leaves the start time as it was.
  run.frame(KeyCode::Enter);
  EXPECT_FALSE(run.t.title_return);
  EXPECT_EQ(run.reel().names, Names{"xmt0015.nfx"});
  const double start = run.reel().start;
  run.frame(KeyCode::Enter);
  EXPECT_EQ(run.reel().start, start);
}

TEST(TransitionRun, EnterCutsABackChangeShortAndMovesAClipLessArrival) {
  Driver run;
  // 600 frames are ten seconds, so an arrival about 90 ms after Enter can only come from the cut.
  run.stage.frames["xmtblur.nfx"] = 600;
  run.t.begin(change(99, 102, true), run.now);
  ASSERT_TRUE(run.until<phase::Playing>());
  EXPECT_EQ(run.playing_clip(), "xmtblur.nfx");
  run.frame(KeyCode::Enter);
  const double pressed = run.now;
  const auto arrived = run.until<phase::Arriving>();
  ASSERT_TRUE(arrived);
  EXPECT_GE(*arrived, pressed + 0.09 - 1e-9);
  EXPECT_LT(*arrived, pressed + 0.09 + 2 * kFrame);

  Driver wait;
  wait.t.begin(change(3, 102), wait.now);
  wait.frame();
  wait.frame();  // leaving from 3 forward lasts 266.67 ms
  ASSERT_TRUE(wait.until<phase::Queued>());
  // There is no clip to cut here, so Enter moves the planned arrival to 90 ms after the press.
  wait.frame(KeyCode::Enter);
  const double at = wait.now;
  const auto moved = wait.until<phase::Arriving>();
  ASSERT_TRUE(moved);
  EXPECT_GE(*moved, at + 0.09 - 1e-9);
  EXPECT_LT(*moved, at + 0.09 + kFrame);
}

TEST(TransitionRun, PressesDuringAnArrivalAreReplayedOneAFrame) {
  Driver run;
  run.t.begin(change(3, 5), run.now);
  ASSERT_TRUE(run.until<phase::Arriving>());
  for (int i = 0; i < 3; ++i) {
    run.frame(KeyCode::ArrowDown);
    EXPECT_FALSE(run.keys.just_pressed(KeyCode::ArrowDown));
    run.frame();
  }
  EXPECT_EQ(run.t.held.size(), 3u);
  ASSERT_TRUE(run.until<phase::Idle>());
  int replays = 0;
  // Calls the queue directly, without update(), so the key state can be read just as later systems
  // would see it. Six frames for three presses leave room for the releases between replays.
  for (int i = 0; i < 6; ++i) {
    run.now += kFrame;
    run.keys.clear();
    queue_presses_on(run.t, run.keys, {});
    if (run.keys.just_pressed(KeyCode::ArrowDown)) ++replays;
    EXPECT_LE(run.t.replayed.size(), 1u);
  }
  EXPECT_EQ(replays, 3);
  EXPECT_FALSE(run.keys.pressed(KeyCode::ArrowDown));  // the last replay was released

  // Nine presses in one arrival: the ninth is lost. Pad buttons count, in entity order after keys.
  Driver many;
  many.t.begin(change(3, 5), many.now);
  ASSERT_TRUE(many.until<phase::Arriving>());
  engine::ButtonInput<engine::GamepadButton> pad;
  const PadButtons pads[] = {{engine::Entity{3, 0}, &pad}};
  pad.press(engine::GamepadButton::South);
  pad.press(engine::GamepadButton::DPadDown);
  many.keys.press(KeyCode::KeyZ);
  many.keys.press(KeyCode::Enter);
  // The pad was pressed before the keys, yet the keys come first in the held list, because the
  // queue goes by device and not by time of press.
  queue_presses_on(many.t, many.keys, pads);
  EXPECT_TRUE(pad.get_just_pressed().empty());
  ASSERT_EQ(many.t.held.size(), 4u);
  EXPECT_EQ(many.t.held[0], (Press{Press::Key{KeyCode::KeyZ}}));
  EXPECT_EQ(many.t.held[1], (Press{Press::Key{KeyCode::Enter}}));
  EXPECT_EQ(many.t.held[2], (Press{Press::Pad{engine::GamepadButton::South, engine::Entity{3, 0}}}));
  // Five more fresh presses on top of the four held make nine, one more than the list takes.
  for (int i = 0; i < 5; ++i) {
    many.keys.clear();
    many.keys.release(KeyCode::KeyA);
    many.keys.press(KeyCode::KeyA);
    queue_presses_on(many.t, many.keys, pads);
  }
  EXPECT_EQ(many.t.held.size(), kHeldPresses);
}

TEST(TransitionRun, WithoutADiscTheMatchStartArrivesAfterItsDelay) {
  Driver run;  // no clip is known: nothing opens
  ScreenChange c = change(33, 44);
  c.next_screen = Screen::Loading;
  c.delay_ms = 100.0f;
  run.t.begin(c, run.now);
  const auto queued = run.until<phase::Queued>();
  ASSERT_TRUE(queued);
  EXPECT_NEAR(run.reel().start, *queued + 0.7, 1e-6);               // 220 + 380 + 100 ms
  // The sound's time is counted from the frame that queued the change, not from the arrival 0.7 s
  // later.
  EXPECT_EQ(run.t.sound, (PendingSound{*queued + 1.0 / 60.0, 2}));  // "xmt0008.nfx": 2 after a frame
  const auto arrived = run.until<phase::Arriving>();
  ASSERT_TRUE(arrived);
  EXPECT_GE(*arrived, *queued + 0.7 - 1e-9);
  EXPECT_LT(*arrived, *queued + 0.7 + kFrame);
  EXPECT_TRUE(run.stage.logged("request Loading"));
  EXPECT_TRUE(run.stage.logged("chime 2"));
  EXPECT_TRUE(run.stage.logged("film stop"));
  // An empty clip list waits 33 ms.
  Driver empty;
  ScreenChange none = change(3, 60);
  none.clips = Names{};
  empty.t.begin(none, empty.now);
  const auto q = empty.until<phase::Queued>();
  ASSERT_TRUE(q);
  EXPECT_NEAR(empty.reel().start, *q + 0.033, 1e-6);
}

TEST(TransitionRun, APendingSoundWaitsForTheEffectsAndAChimeFiresAtOnce) {
  Driver run;
  run.stage.effects = false;
  ScreenChange c = change(3, 5);
  c.chime = true;
  run.t.begin(c, run.now);
  // Parameter 0 is due at the time of begin() itself, with no wait for the phase to change.
  EXPECT_EQ(run.t.sound, (PendingSound{10.0, 0}));
  run.frame();
  run.frame();
  // Two refused attempts must not drop the sound; it is cleared once the stage accepts it.
  EXPECT_TRUE(run.t.sound);
  run.stage.effects = true;
  run.frame();
  EXPECT_TRUE(run.stage.logged("chime 0"));
  EXPECT_FALSE(run.t.sound);
}

TEST(TransitionRun, AFramelessClipCountsAsAbsent) {
  // Ends without a frame.
  Driver ends;
  ends.stage.frames["xmt0005.nfx"] = 0;
  ends.t.begin(change(3, 39), ends.now);
  const auto q = ends.until<phase::Queued>();
  ASSERT_TRUE(q);
  const auto arrived = ends.until<phase::Arriving>(5.0);
  ASSERT_TRUE(arrived);
  // 0.22 s is the clip's planned start. A clip that ends without a frame adds no wait beyond that,
  // apart from up to two frames of stepping.
  EXPECT_LT(*arrived, *q + 0.22 + 2 * kFrame);
  // Never gives a frame: given up 2 s after its start time.
  Driver stuck;
  stuck.stage.frames["xmt0005.nfx"] = kNeverEnds;
  stuck.t.begin(change(3, 39), stuck.now);
  const auto sq = stuck.until<phase::Queued>();
  ASSERT_TRUE(sq);
  EXPECT_TRUE(holds_music(stuck.t));
  const auto late = stuck.until<phase::Arriving>(5.0);
  ASSERT_TRUE(late);
  // The two seconds count from the planned start and not from the moment of queueing, so the
  // change arrives about 2.22 s after it was queued.
  EXPECT_NEAR(*late, *sq + 0.22 + 2.0, kFrame + 1e-9);
  // A stuck second clip is passed over the same way.
  Driver second;
  second.stage.frames["xnufx.nfx"] = 20;
  second.stage.frames["xmtfblur.nfx"] = kNeverEnds;
  second.t.begin(change(3, 8), second.now);
  ASSERT_TRUE(second.until<phase::Playing>());
  // The first clip's third of a second, the 0.127 s gap and the two second timeout come to about
  // 2.5 s, inside the limit of 4.
  EXPECT_TRUE(second.until<phase::Arriving>(4.0));
  EXPECT_TRUE(second.stage.logged("track xnufx.nfx"));
  // A track starts with its clip's picture, so a clip that gives no frame must stay silent too.
  EXPECT_FALSE(second.stage.logged("track xmtfblur.nfx"));
}

TEST(TransitionRun, ClipsFollowEachOtherAndTheNextIsOpenedAhead) {
  Driver run;
  run.stage.frames["xnufx.nfx"] = 12;
  run.stage.frames["xmtfblur.nfx"] = 12;
  run.t.begin(change(3, 8), run.now);
  ASSERT_TRUE(run.until<phase::Queued>());
  // Both clips are open while the change is still Queued, before the first has shown a frame.
  EXPECT_EQ(run.stage.opened, (std::vector<std::string>{"xnufx.nfx", "xmtfblur.nfx"}));
  ASSERT_TRUE(run.until<phase::Playing>());
  while (run.reel().index == 0) run.frame();
  const double second_start = run.reel().start;
  EXPECT_NEAR(second_start, run.now + 0.127, 1e-9);
  EXPECT_EQ(run.playing_clip(), "xmtfblur.nfx");
  // Moving on uses the clip opened ahead. A third entry would mean it had been opened twice.
  EXPECT_EQ(run.stage.opened.size(), 2u);
  ASSERT_TRUE(run.until<phase::Arriving>());
  // The second clip takes over the node of the first, so it is logged as a reshow and not as a new
  // show.
  EXPECT_TRUE(run.stage.logged("reshow xmtfblur.nfx"));
  EXPECT_EQ(std::count(run.stage.log.begin(), run.stage.log.end(), "stop tracks"), 2);
}

TEST(TransitionRun, TheIdleClockCountsOnlyIdleFramesAndStartsOnlyGrow) {
  Driver run;
  for (int i = 0; i < 30; ++i) run.frame();
  EXPECT_NEAR(run.t.idle_seconds, 30 * kFrame, 1e-9);
  run.t.begin(change(3, 60), run.now);
  ASSERT_TRUE(run.until<phase::Idle>());
  const double idle = run.t.idle_seconds;
  // The frame in which the change returns to Idle does not count yet; the next one adds its 1/60
  // s.
  EXPECT_NEAR(idle, 30 * kFrame, 1e-9);
  run.frame();
  EXPECT_NEAR(run.t.idle_seconds, idle + kFrame, 1e-9);
  run.t.begin(change(60, 3, true), run.now);
  // One entry per begin(), and the first is still there after its change has finished.
  EXPECT_EQ(run.t.starts.size(), 2u);
}

TEST(TransitionConditions, FollowThePhase) {
  engine::App app;
  kovo_game_test::core_app(app, kFrame);
  // Without a Transition resource all three conditions hold, so an app that does not add the
  // plugin runs as if idle.
  EXPECT_TRUE(idle(app.world()) && draws(app.world()) && loop_runs(app.world()));  // no resource yet
  app.add_plugin(TransitionPlugin{});
  app.update();
  auto& t = app.world().resource_mut<Transition>();
  EXPECT_TRUE(idle(app.world()) && draws(app.world()) && loop_runs(app.world()));
  t.begin(change(3, 60), 0.0);
  EXPECT_TRUE(!idle(app.world()) && !draws(app.world()) && loop_runs(app.world()));
  // The phase is set by hand with no update in between, so each check sees exactly that phase.
  // Queued is the one in which neither the page is drawn nor the loop runs.
  t.phase = phase::Queued{};
  EXPECT_TRUE(!idle(app.world()) && !draws(app.world()) && !loop_runs(app.world()));
  t.phase = phase::Playing{};
  EXPECT_TRUE(!idle(app.world()) && draws(app.world()) && !loop_runs(app.world()));
  t.phase = phase::Arriving{};
  EXPECT_TRUE(!idle(app.world()) && draws(app.world()) && loop_runs(app.world()));
  // In the engine, without a disc, the change runs through to Idle.
  t.begin(change(3, 60), app.world().resource<engine::RealTime>().elapsed_secs_f64());
  // The bound of 60 updates, one second, turns a change that hangs into a failed check instead of
  // an endless loop.
  for (int i = 0; i < 60 && !idle(app.world()); ++i) app.update();
  EXPECT_TRUE(idle(app.world()));
}

}  // namespace
}  // namespace transition_test
