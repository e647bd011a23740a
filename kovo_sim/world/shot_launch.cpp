// Shots in the world: the shot call at the release, the launch that makes the ball fly as called,
// and the catch-up standing the odds read.
#include <cmath>

#include "base/math.hpp"
#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/vec.hpp"
#include "kovo_sim/ball/shooting.hpp"
#include "kovo_sim/body/timing.hpp"
#include "kovo_sim/core/angle.hpp"
#include "kovo_sim/world/world.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

using ball::shooting::ShotCall;
using ball::shooting::detail::LaunchPath;
using ball::shooting::detail::LaunchTrace;
using Vec3 = std::array<float, 3>;

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kTick = 0.016666668f;
constexpr float kRimTop = 11.956775f;  // the rim tube's centre height

void check_hoop(std::size_t h) {
  if (h > 1) throw kovo_base::Panic(fmt::format("hoop index {} out of range (2 hoops)", h));
}

// The kind drawn for a shot that meets the rim: any of 1..5 when the shot's line meets the board,
// else 2..5.
std::uint8_t rim_kind(std::uint32_t r, bool board) {
  return static_cast<std::uint8_t>(board ? r % 5 + 1 : r % 4 + 2);
}

// Lay-up styles whose spin runs the other way (3, 12, 13, 20 and 22).
constexpr std::array<std::uint8_t, 28> kLayupSpin{2, 0, 0, 1, 4, 0, 0, 0, 0, 2, 2, 0, 1, 1,
                                                  2, 0, 2, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0};

// --- The launch's steps ---

// The ball made the shot's (the shooter's last shot, no pass, no rebound), the shooter's side's
// stick latch let go when one person plays it, and live play marked shot, outside a staged start
// and the match's end.
void put_ball_in_shot(World& w, const ball::ShotFlight& flight, std::size_t team) {
  const std::size_t shooter = flight.shooter;
  w.ball.state = ball::Shot{};
  w.ball.last_shooter = static_cast<std::uint8_t>(std::min<std::size_t>(shooter, 255));
  w.ball.shot = flight;
  w.ball.pass.reset();
  w.ball.rebound = false;

  std::size_t persons = 0;
  for (std::size_t i = 0; i < w.players.size(); ++i) {
    if (w.players[i].team == team && i < w.person.size() && w.person[i] != 0) ++persons;
  }
  if (persons == 1 && team < w.stick_latch.size()) w.stick_latch[team] = false;
  if (!w.staged.start.has_value() && w.phase.state != 8 && w.phase.state != 9) w.phase.state = 3;
}

// The shooter's lay-up spins the ball the other way for five lay-up styles.
bool reverse_spin_of(const body::player::Player& shooter) {
  if (const auto* l = shooter.action.get_if<body::player::Layup>()) {
    const auto* row = body::timing::move_row(l->row);
    return row != nullptr && row->form == body::timing_tables::kLayup && row->style < kLayupSpin.size() &&
           (kLayupSpin[row->style] & 1) != 0;
  }
  return false;
}

// A trial of the shot: the ball thrown toward an aim, its forecast and its flight time to the aim.
struct Trial {
  ball::Ball ball;
  ball::Forecast forecast;
  float ticks = 0.0f;  // flight time to the aim, ticks
};

// The trials of one launch: each throws a copy of the world's ball from the release point toward
// an aim (at `speed` in the speed mode, else at an angle, no lower than over the 14 ft line), with
// its spin, and forecasts it against the shot's hoop; the trace counts them.
class Trials {
 public:
  Trials(World& w, const Vec3& release, std::size_t hoop, bool speed_mode, float speed, bool reverse_spin,
         LaunchTrace& trace)
      : w_(w),
        release_(release),
        centre_(w.hoops[hoop].centre),
        centres_{w.hoops[0].centre, w.hoops[1].centre},
        speed_mode_(speed_mode),
        speed_(speed),
        reverse_spin_(reverse_spin),
        trace_(trace) {}

  Trial operator()(const Vec3& a, float angle, bool bank) {
    const float py = release_[1];
    const bool speed_mode = speed_mode_;
    const float speed = speed_;
    Trial out;
    out.ball = w_.ball;
    ball::Ball& b = out.ball;
    Vec3 v{};
    float m = 0.0f;
    if (speed_mode) {
      const float t = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) / speed;
      if (t > 0.0001f) {
        m = t * kTick;
        v = {a[0] / m, a[1] / m + 20.25f * m, a[2] / m};
      } else {
        m = kTick;
        v = {0.0f, -60.0f * speed, 0.0f};
      }
      out.ticks = t;
    } else {
      const float h = kovo_base::vec::planar_length(a[0], a[2]);
      const float dy = a[1];
      const float w = kovo_base::math::tan(angle) * h - dy;
      const float m1 = w > 0.0f ? std::sqrt(2.0f * w / 40.5f) : 0.0f;
      float m2 = 0.5f;
      if (py < 14.0f && 14.0f - py - dy >= 0.0f) {
        m2 = kovo_base::max_number(
            std::sqrt(2.0f * (14.0f - py) / 40.5f) + std::sqrt(2.0f * (14.0f - py - dy) / 40.5f), 0.5f);
      }
      m = kovo_base::max_number(m1, m2);
      v = {a[0] / m, dy / m + 20.25f * m, a[2] / m};
      out.ticks = m * 60.0f;
    }
    b.position = release_;
    b.velocity = v;
    b.flight_time = {m, m, m};
    const float k = reverse_spin_ ? -1.0f : 1.0f;
    const Vec3 axis{-v[2] * k, 0.0f, v[0] * k};
    const float len = std::sqrt(axis[0] * axis[0] + axis[2] * axis[2]);
    if (len > 0.0001f) {
      const float inv = 1.0f / len;
      b.spin_axis = {axis[0] * inv, 0.0f, axis[2] * inv};
      b.spin = 0.3141593f;
    } else {
      b.spin = 0.0f;
    }
    b.airborne = true;
    b.in_net = false;
    b.clean_bounce = bank;
    b.soft_net = speed_mode;
    b.rebound = false;
    b.touched = false;
    out.forecast = b.forecast(centres_, centre_);
    ++trace_.trials;
    trace_.forecast_ticks += out.forecast.ticks;
    return out;
  }

  // One draw as a fraction in [0, 1).
  float fraction() { return angle::uniform(w_.generator.next_u32()); }

 private:
  World& w_;
  const Vec3 release_;
  const Vec3 centre_;
  const std::array<std::array<float, 3>, 2> centres_;
  const bool speed_mode_;
  const float speed_;
  const bool reverse_spin_;
  LaunchTrace& trace_;
};

// The search for a shot that meets the rim as called (made or missed): up to 50 aims at points
// about the rim tube on the side the call names, drawn, each tried; a miss the first draw lets
// through (or the speed mode) takes the first trial that misses, any other the heaviest of those
// that end as called. The last aim, when none so far did, is the rim's front. A bank shot (kind 1)
// aims past the board at `tx` and steepens its angle, which stays with the launch.
std::optional<Trial> rim_search(Trials& trials, const ShotCall& call, const Vec3& release, float tx, float hz,
                                float R, bool speed_mode, float& angle, LaunchTrace& trace) {
  const float px = release[0];
  const float py = release[1];
  const float pz = release[2];
  std::optional<Trial> chosen;
  const bool first_ok = speed_mode || trials.fraction() < 0.5f;
  float ux = 0.0f;
  float uz = 1.0f;
  if (const float dist = kovo_base::vec::planar_length(tx - px, hz - pz); dist > 0.0001f) {
    const float inv = 1.0f / dist;
    ux = (tx - px) * inv;
    uz = (hz - pz) * inv;
  }
  const float rho = call.made ? 0.75f - R : 0.83645f + R;
  float best_weight = -1.0f;
  for (int attempt = 1; attempt <= 50; ++attempt) {
    float theta = trials.fraction() * kHalfPi - kQuarterPi;
    if (call.kind == 2) {
      theta += kPi;
      if (theta > kPi) theta -= 2.0f * kPi;
    } else if (call.kind == 4) {
      theta += kHalfPi;
    } else if (call.kind == 5) {
      theta -= kHalfPi;
    }
    float p = 0.0f;
    float y = 0.0f;
    float q = 0.0f;
    if (attempt == 50 && best_weight == -1.0f) {
      p = ux * rho;
      q = uz * rho;
    } else {
      const float v = trials.fraction();
      const float d =
          call.kind == 2 ? (0.83645f + R) - v * (2.0f * R + 0.08645f) : 0.83645f - v * (R + 0.08645f);
      const float c = kovo_base::math::cos(theta);
      const float sn = kovo_base::math::sin(theta);
      p = d * (ux * c + uz * sn);
      q = d * (uz * c - ux * sn);
      const float h = std::sqrt(p * p + q * q) - 0.793225f;
      const float tube = 0.043225f + R;
      const float w = tube * tube - h * h;
      y = w > 0.0f ? std::sqrt(w) : 0.0f;
      if (call.kind == 1) p = p * 1.3333334f;
    }
    const Vec3 a{p + tx - px, y + kRimTop - py, q + hz - pz};
    if (call.kind == 1) angle = ball::steepen_entry(release, a, true, 0.0f, R);
    Trial t = trials(a, angle, call.kind == 1);
    ++trace.search_trials;
    const ball::Forecast& f = t.forecast;
    if (first_ok && !call.made && !f.scored && f.weight >= 0.0f) {
      chosen = std::move(t);
      break;
    }
    if (f.scored == call.made && f.weight >= 0.0f && f.weight > best_weight) {
      best_weight = f.weight;
      chosen = std::move(t);
    }
  }
  return chosen;
}

// The clean shot: a make aims at the rim's centre (a bank at its point past the board, thrown
// again at the centre when it misses on the board), its angle steepened outside the speed mode; a
// miss aims at up to 8 points drawn on a circle 1.84 ft beyond the rim until one does not go in.
Trial clean_trial(Trials& trials, const ShotCall& call, const Vec3& release, float tx, float hx, float hz,
                  float R, bool speed_mode, float& angle, LaunchTrace& trace) {
  const float px = release[0];
  const float py = release[1];
  const float pz = release[2];
  std::optional<Trial> chosen;
  if (call.made) {
    trace.path = LaunchPath::CleanMade;
    const bool bank = call.kind == 1;
    Vec3 a{tx - px, kRimTop - py, hz - pz};
    if (!speed_mode) angle = ball::steepen_entry(release, a, bank, angle, R);
    chosen = trials(a, angle, bank);
    if (bank && !chosen->forecast.scored) {
      trace.bank_retried = true;
      a = {hx - px, kRimTop - py, hz - pz};
      if (!speed_mode) angle = ball::steepen_entry(release, a, false, call.angle, R);
      chosen = trials(a, angle, false);
    }
  } else {
    trace.path = LaunchPath::CleanMiss;
    const float rho2 = R + 1.83645f;
    trace.misses_scored = true;
    for (int attempt = 0; attempt < 8; ++attempt) {
      float phi = trials.fraction() * kPi - kPi;
      if (hx < 0.0f) phi = -phi;
      const Vec3 a{hx + rho2 * kovo_base::math::sin(phi) - px, kRimTop - py,
                   hz + rho2 * kovo_base::math::cos(phi) - pz};
      chosen = trials(a, angle, false);
      if (!chosen->forecast.scored) {
        trace.misses_scored = false;
        break;
      }
    }
  }
  return std::move(*chosen);
}

// The chosen trial's ball is the world's, with the flight's length: a rim trial flies to its
// contact; any other to the tick at which the ball, past its aim, has dropped to the rim tube's
// centre height.
void fly(World& w, Trial& chosen, bool from_search, LaunchTrace& trace) {
  float n = 0.0f;
  if (from_search) {
    n = static_cast<float>(chosen.forecast.contact_tick) + 1.0f;
  } else {
    const float t0 = chosen.ticks;
    const float e = chosen.ball.velocity[1] * kTick - 0.01125f * t0;
    const float x = (std::sqrt(e * e + 0.0009725626f) + e) / 0.01125f + t0;
    n = kovo_base::max_number(kovo_base::math::ceil(x) + 1.0f, 1.0f);
  }
  trace.forecast = chosen.forecast;
  w.ball = std::move(chosen.ball);
  const float remaining = (n - 0.5f) * kTick;
  w.ball.flight_time[0] = remaining;
  w.ball.flight_time[2] = remaining;
}

}  // namespace

ball::shooting::Standing World::catch_up_standing() const {
  ball::shooting::Standing s;
  s.goal = rules.goal;
  s.level = rules.goal_detail;
  s.target = rules.target;
  s.scores = goal_scores;
  for (std::size_t t = 0; t < 2; ++t) {
    s.trick_points[t] = teams[t].trick_points;
    s.meters[t] = teams[t].meter;
    s.level_one_basket[t] = stats.team(t, 12) != 0;
  }
  s.low = catch_up_low;
  s.high = catch_up_high;
  return s;
}

std::uint8_t World::person_flag(std::size_t team) const {
  if (team > 1) throw kovo_base::Panic(fmt::format("team index {} out of range (2 teams)", team));
  if (teams[0].own == 0 && teams[1].own == 0) return 2;
  return teams[team].own;
}

ShotCall World::shot_call(std::size_t shooter, std::size_t hoop, const std::array<float, 3>& release,
                          bool lay_in, std::uint8_t level, bool long_range) {
  check_player(shooter);
  check_hoop(hoop);
  const body::player::Player& p = players[shooter];
  const std::size_t team = p.team;
  const auto& centre = hoops[hoop].centre;
  const float hx = centre[0];
  const float hz = centre[2];

  std::int32_t rating = 0;
  if (long_range) {
    const std::uint32_t easy = (rules.setup_word >> 16) & 0xFF;
    const std::uint32_t hard = (rules.setup_word >> 24) & 0xFF;
    rating = easy != 0 ? 99 : hard != 0 ? 0 : angle::rating_points(p.ratings[1]);
  } else {
    rating = angle::rating_points(p.ratings[0]);
  }
  const float s = hx >= 0.0f ? 1.0f : -1.0f;
  float d = kovo_base::vec::planar_length(p.position[0] - hx, p.position[1] - hz);

  ball::shooting::ShotSituation situation;
  for (const body::player::Player& o : players) {
    if (o.team == team) continue;
    if (kovo_base::vec::planar_length(o.position[0] - p.position[0], o.position[1] - p.position[1]) <= 7.0f) {
      ++situation.near;
      if (o.action.get_if<body::player::Jumping>() != nullptr) ++situation.jumping;
    }
  }
  situation.distance = d;
  situation.rating = rating;
  situation.bonus = ball::shooting::catch_up_bonus(catch_up_cell(static_cast<std::uint32_t>(team)));
  situation.level = level;
  situation.person = person_flag(team);
  situation.difficulty = static_cast<std::uint8_t>(rules.difficulty);
  situation.long_range = long_range;
  situation.same_side = (p.position[0] >= 0.0f) == (hx >= 0.0f);

  ShotCall call;
  call.percent = ball::shooting::shot_percent(situation);
  const auto draw = [this] { return generator.next_u32(); };
  call.made = std::int64_t{draw() % 100} < call.percent;
  ball.last_shot_made = call.made;

  if (!long_range) d = kovo_base::min_number(d, 22.0f);

  // Whether the line from the release toward the hoop meets the backboard.
  const float r = ball.radius;
  const float sx = release[0];
  const float sz = release[2];
  bool board = false;
  if ((38.0f - r) - s * sx > 0.0f) {
    const float x1 = s * (38.0f - r);
    const float x2 = s * ((38.0f - r) - (35.91355f - r)) * 2.3333335f + s * (35.91355f - r);
    const float t = (x1 - sx) / (x2 - sx);
    board = std::fabs((sz - hz) * (1.0f - t)) < 3.0f;
  }

  if (lay_in) {
    bool settled = false;
    if (board && (draw() & 1) != 0) {
      call.kind = 1;
      settled = true;
    }
    if (!settled && call.made && (draw() & 1) != 0) {
      call.kind = 0;
      settled = true;
    }
    if (!settled) call.kind = static_cast<std::uint8_t>(draw() % 4 + 2);
  } else if (level != 0) {
    call.kind = static_cast<std::uint8_t>(4 + draw() % 2);
  } else if (call.made) {
    call.kind = (draw() & 1) != 0 ? 0 : rim_kind(draw(), board);
  } else {
    bool air_ball = false;
    if (d > 25.0f) {
      const std::int32_t t = 10 - std::min((rating + 1) / 10, 10);
      air_ball = std::int64_t{draw() % 100} <= t;
    }
    call.kind = air_ball ? 0 : rim_kind(draw(), board);
  }
  const bool full =
      teams[0].meter >= rules::kovo::kMeterCapacity || teams[1].meter >= rules::kovo::kMeterCapacity;
  if (full && !call.made && call.kind == 0) call.kind = rim_kind(draw(), board);

  if (lay_in && (std::fabs(sx) > 38.0f || release[1] < 12.0f)) {
    call.angle = 1.1780972f;
  } else {
    call.angle = kQuarterPi + 0.39269906f * kovo_base::max_number(0.0f, (20.0f - d) / 20.0f);
  }
  return call;
}

void World::launch_shot(std::size_t hoop, const std::array<float, 3>& release, const ShotCall& call,
                        const ball::ShotFlight& flight, std::uint32_t mode, float speed) {
  (void)launch_shot_traced(hoop, release, call, flight, mode, speed);
}

LaunchTrace World::launch_shot_traced(std::size_t hoop, const std::array<float, 3>& release,
                                      const ShotCall& call, const ball::ShotFlight& flight,
                                      std::uint32_t mode, float speed) {
  check_hoop(hoop);
  check_player(flight.shooter);
  check_hoop(flight.hoop);
  const std::size_t shooter = flight.shooter;
  const std::size_t team = players[shooter].team;
  const bool speed_mode = mode == 1;
  put_ball_in_shot(*this, flight, team);

  const Vec3 centre = hoops[hoop].centre;
  const float hx = centre[0];
  const float hz = centre[2];
  const float R = ball.radius;
  LaunchTrace trace;
  Trials trials(*this, release, hoop, speed_mode, speed, reverse_spin_of(players[shooter]), trace);

  // The aim's x: a bank shot aims past the board as far as the board's mirror of the hoop.
  float angle = call.angle;
  float tx = hx;
  if (call.kind == 1) {
    const float s = hx >= 0.0f ? 1.0f : -1.0f;
    tx = ((38.0f - R) - hx * s) * s * 2.3333334f + hx;
  }

  // A shot that meets the rim (any but a clean one and a made bank shot) is searched for first.
  std::optional<Trial> chosen;
  bool from_search = false;
  if (call.kind != 0 && !(call.kind == 1 && call.made)) {
    trace.path = LaunchPath::RimSearch;
    chosen = rim_search(trials, call, release, tx, hz, R, speed_mode, angle, trace);
    if (chosen) {
      from_search = true;
    } else {
      trace.search_failed = true;
    }
  }
  if (!chosen) chosen = clean_trial(trials, call, release, tx, hx, hz, R, speed_mode, angle, trace);
  fly(*this, *chosen, from_search, trace);

  const std::size_t side = team == 1 ? 1 : 0;
  ball.credit[side] = static_cast<std::uint8_t>(std::min<std::size_t>(shooter, 255));
  ball.long_range = {false, false};
  ball.long_range[side] = flight.points >= 2;
  players[shooter].catch_wait = 20;
  return trace;
}

}  // namespace kovo_sim
