/*
 * Converts between seconds and whole nanoseconds, scales real frame time into game time, and works
 * out how long a frame should sleep.
 */
#include "engine/app/time.hpp"

#include <cmath>
#include <thread>

namespace engine {

Nanos seconds(double s) { return Nanos(static_cast<std::int64_t>(std::llround(s * 1e9))); }

double as_seconds(Nanos d) { return static_cast<double>(d.count()) / 1e9; }

void VirtualTime::advance_from_real(Nanos real_delta) {
  if (paused_) {
    delta_ = Nanos(0);
    return;
  }
  Nanos scaled = speed_ == 1.0 ? real_delta : seconds(as_seconds(real_delta) * speed_);
  delta_ = scaled > max_delta_ ? max_delta_ : scaled;
  elapsed_ += delta_;
}

void FixedTime::set_timestep_hz(double hz) {
  if (!(hz > 0.0) || !std::isfinite(hz)) return;
  set_timestep(seconds(1.0 / hz));
}

Nanos FramePacer::period_of(int hz) { return seconds(1.0 / (hz > 0 ? hz : 60)); }

Nanos FramePacer::wait_after(Clock::time_point now, Nanos period) {
  // With a 16 ms period the slack is 2 ms. A frame due at 100 that returns at 90 waits 10, and the
  // next is due at 116; one returning at 99 waits nothing, and the next is due at 115.
  if (due_ && now < *due_ - period / 8) {
    const Nanos wait = std::chrono::duration_cast<Nanos>(*due_ - now);
    *due_ += period;
    return wait;
  }
  due_ = now + period;
  return Nanos(0);
}

void FramePacer::pace(Nanos period) {
  const Nanos wait = wait_after(Clock::now(), period);
  if (wait > Nanos(0)) std::this_thread::sleep_for(wait);
}

}  // namespace engine
