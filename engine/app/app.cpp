/*
 * Drives one world through its frames. Each update works out the time step, runs the registered
 * frame-start and state steps, and runs the schedules between them; systems meet only through the
 * world. The plain loop in run repeats this and looks for an exit message after each whole frame.
 */
#include "engine/app/app.hpp"

namespace engine {

App::App() {
  world_.insert_resource(RealTime{});
  world_.insert_resource(VirtualTime{});
  world_.insert_resource(FixedTime{});
  world_.insert_resource(TimeUpdate{});
  add_message<AppExit>();
}

App& App::add_systems(ScheduleLabel label, Systems systems) {
  schedules_[label].add(std::move(systems));
  return *this;
}

App& App::configure_sets(ScheduleLabel label, SetConfig set) {
  schedules_[label].configure_set(std::move(set));
  return *this;
}

void App::run_schedule(ScheduleLabel label) {
  auto it = schedules_.find(label);
  // A label without systems still flushes, so commands queued earlier are applied at this point
  // either way.
  if (it == schedules_.end()) {
    world_.flush();
    return;
  }
  it->second.run(world_);
}

void App::advance_clocks() {
  const TimeUpdate& how = world_.resource<TimeUpdate>();
  Nanos delta{0};
  auto now = std::chrono::steady_clock::now();
  if (how.mode == TimeUpdate::Mode::Manual) {
    delta = how.manual_delta;
  } else if (frames_ > 0) {
    delta = std::chrono::duration_cast<Nanos>(now - last_instant_);
  }
  // Stored in manual mode too, so a switch to real time does not count the manual stretch as one
  // step.
  last_instant_ = now;
  world_.resource<RealTime>().advance(delta);
  world_.resource<VirtualTime>().advance_from_real(delta);
}

void App::update() {
  advance_clocks();
  for (auto& step : frame_start_) step(world_);
  if (frames_ == 0) run_schedule(Startup);
  run_schedule(PreUpdate);
  for (auto& step : state_steps_) step(*this);

  world_.resource<FixedTime>().accumulate(world_.resource<VirtualTime>().delta());
  while (world_.resource<FixedTime>().expend()) run_schedule(FixedUpdate);

  run_schedule(Update);
  run_schedule(PostUpdate);
  run_schedule(Last);
  // What is changed between frames (outside any system) is newer than every run of this one.
  world_.increment_change_tick();
  // Counted last, since Startup and the first frame's zero real-time step both depend on frames_
  // still being 0.
  ++frames_;
}

std::optional<int> App::exit_requested() {
  std::optional<int> code;
  for (const AppExit& e : exit_cursor_.read(world_.resource<Messages<AppExit>>())) {
    // The first code stands unless it is 0 and a later one is not: 0, 3, 5 gives 3.
    if (!code || (*code == 0 && e.code != 0)) code = e.code;
  }
  return code;
}

int App::run() {
  if (runner_) return runner_(*this);
  for (;;) {
    update();
    if (auto code = exit_requested()) return *code;
  }
}

}  // namespace engine
