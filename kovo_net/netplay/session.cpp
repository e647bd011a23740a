#include "kovo_net/netplay/session.hpp"

#include <algorithm>

namespace kovo_net::netplay::session {

Session::Session(game::Match match, std::vector<std::uint8_t> seats, SessionSettings s)
    : confirmed(match),
      predicted(std::move(match)),
      local_seats(std::move(seats)),
      local_inputs(local_seats.size()),
      settings(s),
      history_start(predicted.tick()),
      acked(predicted.tick()) {}

game::Frame Session::guess(std::uint64_t tick) const {
  game::Frame g = last_frame.value_or(game::Frame{});
  const std::vector<Input>* entry = nullptr;
  if (!history.empty()) {
    const bool inside = tick >= history_start && tick - history_start < history.size();
    entry = inside ? &history[static_cast<std::size_t>(tick - history_start)] : &history.back();
  }
  for (std::size_t i = 0; i < local_seats.size(); ++i) {
    const std::uint8_t seat = local_seats[i];
    if (seat >= game::kSeats) continue;
    g.seats[seat] = entry != nullptr && i < entry->size() ? (*entry)[i] : Input{};
  }
  return g;
}

std::uint64_t Session::predict_to(std::uint64_t tick) {
  std::uint64_t steps = 0;
  while (predicted.tick() < tick) {
    const game::Frame g = guess(predicted.tick());
    predicted.step(g);
    guesses.push_back(g);
    ++steps;
  }
  return steps;
}

std::uint64_t Session::catch_up() {
  if (behind_to_ <= predicted.tick()) {
    behind_to_ = 0;
    return 0;
  }
  const std::uint64_t steps = std::min(behind_to_ - predicted.tick(), budget_);
  budget_ -= steps;
  predict_to(predicted.tick() + steps);
  if (predicted.tick() >= behind_to_) behind_to_ = 0;
  resimulated += steps;
  return steps;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> Session::advance() {
  // 1. Confirmed frames, in tick order without gaps, as many as the budget allows.
  bool mispredicted = false;
  for (auto at = frames.find(confirmed.tick()); at != frames.end() && budget_ > 0;
       at = frames.find(confirmed.tick())) {
    --budget_;
    const game::Frame f = at->second;
    frames.erase(at);
    if (!guesses.empty()) {
      // Frame equality compares presence and all five fields of each record.
      if (!(guesses.front() == f)) mispredicted = true;
      guesses.pop_front();
    }
    confirmed.step(f);
    ++applied;
    if (const auto& list = confirmed.world().events(); !list.empty()) {
      if (events.size() >= kMaxEventTicks) events.pop_front();
      TickEvents tick_events{confirmed.tick() - 1, list, std::nullopt};
      // The tick that decides the match carries the match's checksum, the same on every peer.
      if (std::any_of(list.begin(), list.end(),
                      [](const Event& e) { return std::holds_alternative<kovo_sim::event::GameOver>(e); }))
        tick_events.checksum = confirmed.checksum();
      events.push_back(std::move(tick_events));
    }
    if (settings.checksum_interval != 0 && confirmed.tick() % settings.checksum_interval == 0) {
      checksums.push_back(protocol::Checksum{confirmed.tick(), confirmed.checksum()});
    }
  }

  // 2. History the server has acknowledged and the confirmed match has passed.
  while (history_start < acked && history_start < confirmed.tick() && history.size() >= 2) {
    history.pop_front();
    ++history_start;
  }

  // 3. Reconcile: a rollback re-simulates back to the predicted tick, within the budget; what is
  // left over is caught up by the next advances.
  if (confirmed.tick() >= predicted.tick()) {
    if (confirmed.tick() > predicted.tick() || mispredicted) predicted = confirmed;
    guesses.clear();
  } else if (mispredicted) {
    behind_to_ = std::max(behind_to_, predicted.tick());
    predicted = confirmed;
    guesses.clear();
    ++rollbacks;
  }
  const std::uint64_t resimulated_now = catch_up();

  // 4. Lead limit.
  if (predicted.tick() - confirmed.tick() >= settings.max_lead) {
    ++stalls;
    return std::nullopt;
  }

  // 5. Local inputs for predicted.tick + delay, in the form they travel in, so that a guess
  // compares like with like against the confirmed frame (the far end never sees button bit 14,
  // yaw bits above 9 or off-screen bits above 5).
  const std::uint64_t due = predicted.tick() + settings.input_delay;
  if (history_start + history.size() <= due) {
    const std::vector<Input> fill = history.empty() ? std::vector<Input>(local_seats.size()) : history.back();
    while (history_start + history.size() < due) history.push_back(fill);
    std::vector<Input> entry;
    entry.reserve(local_inputs.size());
    for (const Input& in : local_inputs) entry.push_back(protocol::on_wire(in));
    history.push_back(std::move(entry));
  }

  // 6. Predict one tick.
  const std::uint64_t tick = predicted.tick();
  const game::Frame g = guess(tick);
  predicted.step(g);
  guesses.push_back(g);
  ++advances;
  return std::pair{tick, resimulated_now};
}

void Session::resync(game::Match match) {
  const std::uint64_t old_tick = std::max(predicted.tick(), behind_to_);
  confirmed = std::move(match);
  const std::uint64_t now = confirmed.tick();
  frames.erase(frames.begin(), frames.lower_bound(now));
  std::erase_if(checksums, [now](const protocol::Checksum& c) { return c.tick < now; });
  predicted = confirmed;
  guesses.clear();
  ++resyncs;
  // A state far behind the prediction brings it back no further than one lead ahead.
  behind_to_ = old_tick > now ? std::min(old_tick, now + settings.max_lead) : 0;
  (void)catch_up();
  if (now < history_start) {
    history.clear();
    history_start = now;
  }
}

}  // namespace kovo_net::netplay::session
