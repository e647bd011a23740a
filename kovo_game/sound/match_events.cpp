#include "kovo_game/sound/match_events.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>
#include <variant>

#include "base/num.hpp"
#include "kovo_game/sound/sound_ids.hpp"
#include "kovo_sim/world/world.hpp"

namespace kovo_game::sfx {

std::size_t third(const kovo_sim::World& world, std::size_t team) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < world.players.size(); ++i) {
    if (world.players[i].team != team) continue;
    if (seen == 2) return i;
    ++seen;
  }
  return 0;
}

// The players of p's team (p included) in index order: the one at position 1 when p stands at
// position 2, else the one at position 2 (also when p is not in the list); the first when the
// list is that short; p himself when it is empty.
std::size_t teammate(const kovo_sim::World& world, std::size_t p) {
  std::vector<std::size_t> mates;
  if (p < world.players.size()) {
    for (std::size_t i = 0; i < world.players.size(); ++i) {
      if (world.players[i].team == world.players[p].team) mates.push_back(i);
    }
  }
  if (mates.empty()) return p;
  const std::size_t want = mates.size() > 2 && mates[2] == p ? 1 : 2;
  return want < mates.size() ? mates[want] : mates.front();
}

namespace {

using Pos = std::pair<std::int32_t, std::int32_t>;
using kovo_sim::Event;
namespace ev = kovo_sim::event;

// The helpers of one run of fire_events.
struct Match {
  Effects& fx;
  const MatchView& view;
  const kovo_sim::World& w;

  void fire(std::initializer_list<std::int32_t> args) const { fx.fire(args); }

  bool is_player(std::size_t p) const { return p < w.players.size(); }
  Pos P(std::size_t p) const {
    if (!is_player(p)) return place(view.camera, {0.0f, 0.0f, 0.0f});
    const auto& pl = w.players[p];
    return place(view.camera, {pl.position[0], pl.height + 3.0f, pl.position[1]});
  }
  Pos B() const { return place(view.camera, w.ball.position); }
  Pos H(std::size_t i) const { return place(view.camera, w.hoops[i].centre); }
  static std::int32_t side(std::size_t team) { return team == 1 ? 57343 : 8192; }
  std::int32_t side_of(std::size_t p) const { return side(is_player(p) ? w.players[p].team : 0); }
  std::int32_t lead(std::size_t p) const {
    const std::size_t team = p < 3 ? 0 : 1;
    return w.goal_scores[team] > w.goal_scores[1 - team] ? 1 : 0;
  }
  std::int32_t holds(std::size_t p) const {
    const auto* held = std::get_if<kovo_sim::ball::Held>(&w.ball.state);
    return held != nullptr && held->holder == p ? 1 : 0;
  }
  std::int32_t build(std::size_t p) const { return p < fx.builds.size() ? fx.builds[p] : 0; }
  // The speech manager, none on a step played by the replay tape: those steps speak no lines and
  // neither hold nor release the commentary.
  audio::SpeechManager* speech() const { return view.replaying ? nullptr : view.speech; }
  void say(std::size_t p, std::uint32_t a, std::uint32_t b, std::uint32_t c) const {
    const Pos at = P(p);
    fx.say_masks(speech(), p, {a, b}, c, at.first, at.second);
  }
  // Holds the commentary: the queued lines go and nothing new is accepted until a release.
  void hold() const {
    if (audio::SpeechManager* s = speech()) {
      s->middleware.clear();
      s->held = true;
    }
  }
  void release() const {
    if (audio::SpeechManager* s = speech()) {
      s->middleware.clear();
      s->held = false;
    }
  }
  const std::uint8_t* signature(std::size_t p) const {
    return p < fx.signatures.size() ? &fx.signatures[p] : nullptr;
  }
};

void crowd_switch(Match& m) {
  Effects& fx = m.fx;
  if (fx.crowd_started || m.w.tick <= 239) return;
  // The pre-match loop gets one step of script time before it is replaced.
  if (fx.fresh) fx.run(10.0 - fx.backlog);
  fx.stop_loop(id::kPreMatchCrowd);
  m.fire({id::kAccent, 0, 0, 1000, accent::kCrowdSwitch});
  fx.crowd_started = true;
}

// A staged timeline's sound command names its event by number: by it, the words that go with it.
void play_command(Match& m, const kovo_assets::timeline::SoundCue& cue, bool mirrored) {
  std::array<float, 3> point = cue.position;
  if (mirrored) point[0] = -point[0];
  const auto [pan, dist] = place(m.view.camera, point);
  const std::int32_t id = cue.sound;
  const auto a = static_cast<std::int32_t>(cue.value);
  const auto b = static_cast<std::int32_t>(cue.param_a);
  const auto c = static_cast<std::int32_t>(cue.param_b);
  switch (id) {
    case 43:
    case 47:
    case 48:
    case 49:
    case 52:
    case 58:
    case 62:
    case 63:
      return m.fire({id, pan, dist});
    case 31:
    case 80:
      return m.fire({id, pan, dist, b});
    case 54:
    case 56:
    case 68:
    case 69:
    case 78:
      return m.fire({id, pan, dist, a});
    case 57:
    case 60:
    case 70:
    case 73:
    case 74:
    case 79:
      return m.fire({id, pan, dist, a, b});
    case 39:
    case 61:
    case 65:
    case 76:
    case 81:
      return m.fire({id, b});
    case 37:
    case 38:
    case 41:
    case 53:
      return m.fire({id});
    case 66:
    case 67:
    case 72:
      return m.fire({id, pan, a});
    case 42:
    case 50:
      return m.fire({id, pan});
    case 64:
      return m.fire({64, pan, a, b});
    case 71:
      return m.fire({71, pan, b});
    case 51:
      return m.fire({51, pan, dist, b, c});
    case 77:
      return m.fire({77, b, c});
    case 40:
      return m.fire({40, a});
    case 59:
      return m.fire(
          {59, pan, dist, std::min(kovo_base::sat_cast<std::int32_t>(static_cast<double>(a) * 4.0), 1000)});
    case 44:
    case 45:
    case 46:
      return m.fire({id, pan, b, c});
    case 33: {
      const std::array<std::int32_t, 2> args{33, b};
      return m.fx.start_loop(args);
    }
    default:
      return;
  }
}

void staged_sounds(Match& m) {
  Effects& fx = m.fx;
  const auto& sequence = m.w.staged.sequence;
  if (!sequence) {
    fx.cue.reset();
    return;
  }
  if (m.view.staged == nullptr || m.view.replay_playing) return;
  const std::size_t s = sequence->script;
  const std::uint32_t f = sequence->frame;
  const bool fresh_move = !fx.cue || fx.cue->first != s;
  const std::uint32_t last = fresh_move ? 0 : fx.cue->second;
  if (s < m.view.staged->size()) {
    // The command records due since the last frame played (all up to this frame for a new move).
    for (const kovo_assets::timeline::Record& r : (*m.view.staged)[s].records) {
      const auto* command = std::get_if<kovo_assets::timeline::Command>(&r.payload);
      if (r.kind != kovo_assets::timeline::Kind::Command || command == nullptr || r.frame > f ||
          (!fresh_move && r.frame <= last))
        continue;
      if (const auto cue = command->sound()) play_command(m, *cue, sequence->team == 0);
    }
  }
  fx.cue = std::pair{s, f};
}

void replay_loop(Match& m) {
  Effects& fx = m.fx;
  const bool on = (m.view.replay_playing && m.view.replay_mode != 5 && m.view.replay_mode != 7) ||
                  (m.view.intro && m.view.intro->playing && m.view.intro->phase == 2);
  if (on == fx.replay_loop) return;
  fx.replay_loop = on;
  if (on) {
    const std::array<std::int32_t, 1> args{id::kReplayLoop};
    fx.start_loop(args);
    m.fire({id::kTransition, 0});
  } else {
    fx.stop_loop(id::kReplayLoop);
  }
  // The commentary is held through the replay (unless a staged move holds it already) and let go
  // after it with what it had queued meanwhile.
  if (m.w.staged.sequence) return;
  if (on) {
    m.hold();
  } else if (audio::SpeechManager* s = m.speech()) {
    s->held = false;
  }
}

// A special player's own sound for a trick or a dunk.
void trick_signature(Match& m, std::size_t player, std::uint16_t script) {
  const std::uint8_t* sig = m.signature(player);
  if (sig == nullptr) return;
  std::optional<std::int32_t> n;
  if (script == 10 && *sig == 8) n = 3;
  if (script == 18 && *sig == 1) n = 5;
  if (script == 60 && *sig == 16) n = 6;
  if (script == 68 && *sig == 4) n = 1;
  if (n) m.fire({id::kSignature, m.P(player).first, *n});
}
bool dunk_signature(Match& m, std::size_t player, std::uint16_t dunk) {
  const std::uint8_t* sig = m.signature(player);
  if (sig == nullptr) return false;
  if (dunk == 53 && *sig == 16) {
    m.fire({id::kSignature, m.P(player).first, 6});
    return true;
  }
  if (dunk == 56 && *sig == 2) {
    m.fire({id::kSignature, m.P(player).first, 0});
    return true;
  }
  return false;
}

// The step's events, one call each by kind; the kinds without one make no sound. P, B and H are
// the sound positions of a player, the ball and a hoop.

template <class E>
void on(Match&, const E&) {}

void on(Match& m, const ev::Shot& e) {
  m.fx.in_flight = false;
  const Pos b = m.B();
  m.fire({id::kShot, b.first, b.second});
  m.say(e.player, 0x4000, 1, 2);
}

void on(Match& m, const ev::Layup&) {
  m.fx.in_flight = false;
  const Pos b = m.B();
  m.fire({id::kAccent, b.first, b.second, 1000, accent::kLayup});
}

// By the basket's kind at the scoring team's target hoop, then what every basket plays.
void on(Match& m, const ev::Score& e) {
  using Basket = kovo_sim::rules::kovo::Basket;
  const Pos hoop = m.H(e.team == 0 ? 0 : 1);
  const std::uint8_t kind = e.basket.kind;
  if (kind == Basket::kJumper || kind == Basket::kLayup) {
    m.fire({id::kShotBasket, hoop.first, hoop.second});
  } else if (kind == Basket::kDunk) {
    const std::int32_t bonus = e.basket.flags != 0 ? 1 : 0;
    m.fire({id::kDunkBasket, hoop.first, hoop.second, 1000});
    m.fire({id::kBigBasket, hoop.first, 1000, bonus});
    m.fire({id::kBasketCheer, m.B().first, bonus ? 700 : 300});
  } else if (kind == Basket::kAlleyOop) {
    m.fire({id::kDunkBasket, hoop.first, hoop.second, 1000});
    m.fire({id::kBigBasket, hoop.first, 1000, 1});
    m.fire({id::kBasketCheer, m.B().first, 900});
  } else {
    // The special-move baskets (kinds 0, 1 and 6).
    m.fire({id::kBigBasket, hoop.first, 1000, 1});
    m.fire({id::kBasketCheer, m.B().first, 900});
    m.fx.stop_loop(id::kBrevantoLoop);
  }
  m.fire({id::kHudCue, m.side_of(e.player), hud_cue::kBasket});
  const Pos ball = m.B();
  m.fire({id::kEveryBasket, ball.first, ball.second});
  if (kind == Basket::kDunk || kind == Basket::kAlleyOop) m.say(teammate(m.w, e.player), 32, 0, 2);
  if (m.w.restart != 2) m.fire({id::kPlayResumes, 1});
}

// At the hoop on the ball's half; the last shooter, when there was one, speaks twice.
void on(Match& m, const ev::RimOut&) {
  const Pos hoop = m.H(m.w.ball.position[0] >= 0.0f ? 0 : 1);
  m.fire({id::kRimOut, hoop.first, 1000});
  if (const audio::SpeechManager* s = m.speech(); s != nullptr && s->last_shot_kind != 255) {
    const auto shooter = static_cast<std::size_t>(s->last_shooter);
    m.say(shooter, 0x4000, 2, 2);
    m.say(shooter, 16, 0, 1);
  }
}

// A block of a player in the air plays its accent too.
void on(Match& m, const ev::Block& e) {
  const Pos p = m.P(e.player);
  m.fire({id::kBlock, p.first, p.second, 1000, m.holds(e.player)});
  if (m.fx.in_flight) {
    m.fx.in_flight = false;
    m.fire({id::kAccent, p.first, p.second, 1000, accent::kBlockedInFlight});
  }
  m.fire({id::kCrowdReaction, m.lead(e.player)});
  m.fire({id::kExertion, p.first, p.second, m.build(e.player)});
  m.say(e.player, 512, 0, 4);
}

// Only the first pass after the opening toss, which also ends the opening's interruptions.
void on(Match& m, const ev::Pass&) {
  if (m.w.toss.state != 2 || m.fx.first_pass) return;
  m.fx.first_pass = true;
  m.fire({id::kFirstPass});
  if (audio::SpeechManager* s = m.speech()) s->may_interrupt = false;
}

void catch_sound(Match& m, std::size_t player) {
  const Pos p = m.P(player);
  m.fire({id::kCatch, p.first, p.second, 1000});
}
void on(Match& m, const ev::Catch& e) { catch_sound(m, e.player); }
void on(Match& m, const ev::Goaltend& e) { catch_sound(m, e.player); }

void steal_sounds(Match& m, std::size_t player) {
  m.fire({id::kCrowdReaction, m.lead(player)});
  m.say(player, 1024, 0, 4);
  const Pos p = m.P(player);
  m.fire({id::kSteal, p.first, p.second, 1000, m.holds(player)});
}
void on(Match& m, const ev::Steal& e) { steal_sounds(m, e.player); }
void on(Match& m, const ev::Counter& e) {
  steal_sounds(m, e.player);
  const Pos f = m.P(e.from);
  m.fire({id::kKnock, f.first, f.second, 1000, knock::kLight});
}

// Every other rebound the rebounder's teammate speaks instead of him.
void on(Match& m, const ev::Rebound& e) {
  const Pos p = m.P(e.player);
  m.fire({id::kRebound, p.first, p.second});
  m.fire({id::kCrowdReaction, m.lead(e.player)});
  if (audio::SpeechManager* s = m.speech()) {
    const std::uint32_t n = s->rebound_counter;
    s->rebound_counter = n + 1;
    if ((n & 1) != 0) {
      m.say(teammate(m.w, e.player), 2, 0, 1);
    } else {
      m.say(e.player, 1, 0, 1);
    }
  }
}

// The violating team's third player and the other team's take turns to speak.
void on(Match& m, const ev::ShotClockViolation& e) {
  m.fire({id::kHudCue, Match::side(e.team), hud_cue::kViolation});
  const std::int32_t k = m.fx.violations;
  m.fx.violations = kovo_base::wrapping_add(m.fx.violations, 1);
  const bool odd = (k & 1) != 0;
  const std::size_t speaking = odd ? (e.team == 0 ? 1 : 0) : e.team;
  m.say(third(m.w, speaking), odd ? 256 : 16, 0, 1);
}

void on(Match& m, const ev::GameOver&) {
  m.fire({id::kGameOver, 1});
  m.fx.stop_loop(id::kBrevantoReady);
  m.fx.stop_loop(id::kBrevantoLoop);
}

// The trick's level and signature, and a knock for the player it fakes out.
void on(Match& m, const ev::Trick& e) {
  const Pos p = m.P(e.player);
  if (e.level >= 1 && e.level <= 3) m.fire({id::kAccent, p.first, p.second, 1000, accent::kTrick + e.level});
  trick_signature(m, e.player, e.script);
  m.fire({id::kHudCue, m.side_of(e.player), hud_cue::kTrick});
  m.fire({id::kFlourish});
  m.say(e.player, 8, 0, 2);
  if (e.fakeout) {
    const Pos f = m.P(*e.fakeout);
    if (e.level <= 1) {
      m.fire({id::kKnock, f.first, f.second, 1000, knock::kLight});
    } else {
      m.fire({id::kKnock, f.first, f.second, 1000, knock::kHard});
      m.fire({id::kAccent, f.first, f.second, 1000, accent::kFakeout});
    }
  }
}

void on(Match& m, const ev::Combo& e) {
  if (e.points > 5000)
    m.fire({id::kHudCue, Match::side(e.team), e.points > 12000 ? hud_cue::kBigCombo : hud_cue::kCombo});
}

// A full meter's cue tells its level; the meter's loop starts and the commentary is held.
void on(Match& m, const ev::BrevantoReady& e) {
  const auto& team = m.w.teams[e.team == 0 ? 0 : 1];
  const std::int32_t v = team.meter < 50000 ? hud_cue::kMeterReady : team.level * 16 + hud_cue::kMeterReady;
  m.fire({id::kHudCue, Match::side(e.team), v});
  const std::array<std::int32_t, 1> args{id::kBrevantoReady};
  m.fx.start_loop(args);
  m.hold();
}

void on(Match& m, const ev::MeterDropped& e) {
  if (m.w.teams[e.team == 0 ? 0 : 1].meter <= 49999) m.release();
}

void on(Match& m, const ev::Pocket& e) {
  m.fire({id::kHudCue, Match::side(e.team), hud_cue::kPocket});
  m.fx.stop_loop(id::kBrevantoReady);
  if (m.w.teams[e.team == 0 ? 0 : 1].meter <= 49999) m.release();
}

void on(Match& m, const ev::Cancel&) {
  m.fire({id::kPlayResumes, 1});
  m.fx.stop_loop(id::kBrevantoReady);
  m.release();
}

void on(Match& m, const ev::Brevanto&) {
  m.fire({id::kTransition, 1});
  const std::array<std::int32_t, 2> args{id::kBrevantoLoop, 0};
  m.fx.start_loop(args);
}

void on(Match& m, const ev::NoTurbo&) { m.fire({id::kHudCue, 1000, hud_cue::kNoTurbo}); }

// Every other take-off or block jump (counted together) a player exerts himself.
void exert_on_even(Match& m, std::int32_t& counter, std::size_t player) {
  const std::int32_t k = counter;
  counter = kovo_base::wrapping_add(counter, 1);
  if (k % 2 == 0) {
    const Pos p = m.P(player);
    m.fire({id::kExertion, p.first, p.second, m.build(player)});
  }
}

// A leap's accent (not in the first lesson), or a player in the air whose dunk may be his
// signature; otherwise a finish of 2 or more plays its accent.
void on(Match& m, const ev::TakeOff& e) {
  exert_on_even(m, m.fx.takeoffs, e.player);
  const Pos b = m.B();
  if (e.leap) {
    if (!(m.w.lesson.on && m.w.lesson.kind == 0))
      m.fire({id::kAccent, b.first, b.second, 1000, accent::kLeap});
  } else {
    m.fx.in_flight = true;
  }
  if (!e.leap && dunk_signature(m, e.player, e.dunk)) return;
  if (e.finish >= 2) m.fire({id::kAccent, b.first, b.second, 1000, accent::kFinish});
}

void on(Match& m, const ev::Launched& e) {
  const Pos b = m.B();
  m.fire({id::kAccent, b.first, b.second, 1000, accent::kLaunch});
  if (e.kick) m.fire({id::kCatch, b.first, b.second, 1000});
  if (e.leaper) m.fx.in_flight = true;
}

void on(Match& m, const ev::Dive& e) {
  const Pos p = m.P(e.player);
  m.fire({id::kExertion, p.first, p.second, m.build(e.player)});
}

void on(Match& m, const ev::Dribble& e) {
  const Pos p = m.P(e.holder);
  m.fire({id::kBounce, p.first, p.second, 1000});
}

void on(Match& m, const ev::Pick& e) {
  const Pos s = m.P(e.screener);
  m.fire({id::kExertion, s.first, s.second, m.build(e.screener)});
  const Pos d = m.P(e.defender);
  m.fire({id::kKnock, d.first, d.second, 1000, knock::kLight});
}

void on(Match& m, const ev::Reach& e) {
  const Pos p = m.P(e.player);
  m.fire({id::kAccent, p.first, p.second, 1000, accent::kReach});
  exert_on_even(m, m.fx.reaches, e.player);
}

// Only a jump to block.
void on(Match& m, const ev::Jump& e) {
  if (!e.block) return;
  exert_on_even(m, m.fx.takeoffs, e.player);
  const Pos p = m.P(e.player);
  m.fire({id::kAccent, p.first, p.second, 1000, accent::kBlockJump});
}

void on(Match& m, const ev::Slam& e) {
  const Pos p = m.P(e.player);
  m.fire({id::kExertion, p.first, p.second, m.build(e.player)});
  m.fire({id::kHudCue, m.side_of(e.player), hud_cue::kTrick});
}

void event_sounds(Match& m, const Event& event) {
  std::visit([&](const auto& e) { on(m, e); }, static_cast<const kovo_sim::EventValue&>(event));
}

void shot_clock_calls(Match& m) {
  Effects& fx = m.fx;
  const kovo_sim::World& w = m.w;
  if (w.restart != 0) return;
  const std::int32_t s = kovo_base::sat_cast<std::int32_t>(std::ceil(w.shot_clock));
  if (s == fx.last_second) return;
  const std::size_t k = w.shot_clock_side == 1 ? 1 : 0;
  if (s >= 1 && s <= 8 && !m.view.replaying) m.fire({id::kHudCue, Match::side(k), hud_cue::kShotClock});
  if (s == 5) {
    m.say(third(w, k), 4, 0, 1);
  } else if (s == 21) {
    std::uint32_t x = fx.dice == 0 ? 1 : fx.dice;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    fx.dice = x;
    if ((x & 1) != 0) m.say(third(w, 1 - k), 128, 0, 1);
  }
  fx.last_second = s;
}

void ball_bounce(Match& m) {
  Effects& fx = m.fx;
  const kovo_sim::World& w = m.w;
  const float vy = w.ball.velocity[1];
  if (std::holds_alternative<kovo_sim::ball::Loose>(w.ball.state) && vy > 0.0f &&
      fx.last_ball_speed < -2.0f) {
    const Pos b = m.B();
    const std::int32_t volume =
        std::min(std::abs(kovo_base::sat_cast<std::int32_t>(-50.0f * fx.last_ball_speed)), 1000);
    m.fire({id::kBounce, b.first, b.second, volume});
  }
  fx.last_ball_speed = vy;
}

}  // namespace

void fire_events(Effects& fx, const MatchView& view) {
  Match m{fx, view, view.world};
  crowd_switch(m);
  staged_sounds(m);
  replay_loop(m);
  for (const kovo_sim::Event& e : view.events) event_sounds(m, e);
  shot_clock_calls(m);
  ball_bounce(m);
}

}  // namespace kovo_game::sfx
