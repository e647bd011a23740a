// Clocks. Three resources the app advances at the start of every frame:
//
//   RealTime     wall time since the app started, and the frame's delta
//   VirtualTime  game time: follows the real clock unless paused, scaled by its relative speed
//                and never more than its largest step per frame
//   FixedTime    the fixed step: accumulates virtual time, and FixedUpdate runs once per whole
//                timestep accumulated (60 Hz unless set); what is left over is the overstep
//
// All durations are whole nanoseconds, so a long session never drifts. Tests drive the clocks
// with `TimeUpdate::manual`: every frame then advances the real clock by exactly the delta it
// holds (the first frame too), and never reads the system clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace engine {

using Nanos = std::chrono::nanoseconds;

// Whole nanoseconds of `seconds`, rounded to nearest.
Nanos seconds(double seconds);
double as_seconds(Nanos d);

// -- Real clock ------------------------------------------------------------------------------
class RealTime {
 public:
  Nanos delta() const { return delta_; }
  float delta_secs() const { return static_cast<float>(as_seconds(delta_)); }
  double delta_secs_f64() const { return as_seconds(delta_); }
  Nanos elapsed() const { return elapsed_; }
  double elapsed_secs_f64() const { return as_seconds(elapsed_); }

  void advance(Nanos delta) {
    delta_ = delta;
    elapsed_ += delta;
  }

 private:
  Nanos delta_{0};
  Nanos elapsed_{0};
};

// -- Virtual (game) clock ---------------------------------------------------------------------
// Frame delta = min(real delta x relative speed, largest step), or 0 while paused. The largest
// step applies after scaling, so a game sped up 8 times with a largest step of 2 s still moves
// at most a quarter of a real second's worth per frame.
class VirtualTime {
 public:
  Nanos delta() const { return delta_; }
  float delta_secs() const { return static_cast<float>(as_seconds(delta_)); }
  double delta_secs_f64() const { return as_seconds(delta_); }
  Nanos elapsed() const { return elapsed_; }
  double elapsed_secs_f64() const { return as_seconds(elapsed_); }

  void pause() { paused_ = true; }
  void unpause() { paused_ = false; }
  bool is_paused() const { return paused_; }
  double relative_speed() const { return speed_; }
  void set_relative_speed(double speed) { speed_ = speed < 0.0 ? 0.0 : speed; }
  Nanos max_delta() const { return max_delta_; }
  void set_max_delta(Nanos d) { max_delta_ = d; }

  void advance_from_real(Nanos real_delta);

 private:
  Nanos delta_{0};
  Nanos elapsed_{0};
  bool paused_ = false;
  double speed_ = 1.0;
  Nanos max_delta_ = std::chrono::milliseconds(250);
};

// -- Fixed-step clock -------------------------------------------------------------------------
// Inside FixedUpdate, `delta` is the timestep and `elapsed` counts the steps run so far.
class FixedTime {
 public:
  static constexpr double kDefaultHz = 60.0;

  static FixedTime from_hz(double hz) {
    FixedTime t;
    t.set_timestep_hz(hz);
    return t;
  }

  Nanos timestep() const { return timestep_; }
  // A rate in steps per second; a rate that is not positive and finite is ignored.
  void set_timestep_hz(double hz);
  void set_timestep(Nanos step) {
    if (step.count() > 0) timestep_ = step;
  }
  Nanos overstep() const { return overstep_; }
  // How far into the next step the accumulated time is, 0 to 1.
  double overstep_fraction() const { return as_seconds(overstep_) / as_seconds(timestep_); }
  Nanos delta() const { return delta_; }
  float delta_secs() const { return static_cast<float>(as_seconds(delta_)); }
  double delta_secs_f64() const { return as_seconds(delta_); }
  Nanos elapsed() const { return elapsed_; }
  double elapsed_secs_f64() const { return as_seconds(elapsed_); }

  void accumulate(Nanos d) { overstep_ += d; }
  // Takes one step out of the accumulated time; false when less than a step is left.
  bool expend() {
    if (overstep_ < timestep_) return false;
    overstep_ -= timestep_;
    delta_ = timestep_;
    elapsed_ += timestep_;
    return true;
  }

 private:
  Nanos timestep_ = seconds(1.0 / kDefaultHz);
  Nanos overstep_{0};
  Nanos delta_{0};
  Nanos elapsed_{0};
};

// -- Frame pacing ------------------------------------------------------------------------------
// Holds a frame loop to a display's period where showing a frame does not wait for the display
// (no vsync: the offscreen driver, some desktop drivers): a frame that comes back sooner than the
// period waits out the rest. Frames are due one period apart; a frame that comes back within an
// eighth of a period of its time, or later, waits for nothing and the next is due a period after
// it, so that a display that does wait (a little faster or slower than its stated rate) is never
// waited on twice.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // The period of a display of `hz` refreshes a second; 60 Hz when not known (0 or less).
  [[nodiscard]] static Nanos period_of(int hz);

  // Called when a frame has been shown, at `now`: how long to wait before the next one.
  [[nodiscard]] Nanos wait_after(Clock::time_point now, Nanos period);
  // wait_after on the steady clock, and the wait slept.
  void pace(Nanos period);

 private:
  std::optional<Clock::time_point> due_;
};

// -- Where frame deltas come from --------------------------------------------------------------
struct TimeUpdate {
  enum class Mode { Automatic, Manual };
  Mode mode = Mode::Automatic;
  Nanos manual_delta{0};

  static TimeUpdate automatic() { return TimeUpdate{}; }
  static TimeUpdate manual(Nanos delta) { return TimeUpdate{Mode::Manual, delta}; }
};

}  // namespace engine
