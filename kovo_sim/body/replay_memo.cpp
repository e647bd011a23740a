#include "kovo_sim/body/replay_memo.hpp"

#include <algorithm>

namespace kovo_sim::body::held {

namespace {

constexpr std::int32_t kMaxReplayTicks = 600;

// The flight count a replay sets on tick i, as held::replay does.
std::uint8_t flight_at(const std::optional<std::int32_t>& flight, std::int32_t i) {
  if (!flight) return 0;
  const std::int64_t c = std::int64_t{*flight} - i;
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(c, 1, 255));
}

std::uint64_t key_bits(const ReplayStart& s, const std::optional<std::int32_t>& flight) {
  std::uint64_t b = (s.left ? 1u : 0u) | (s.handed ? 2u : 0u) | (s.side ? 4u : 0u);
  if (s.hang) b |= *s.hang ? 0x18u : 0x08u;
  if (flight) b |= 0x20u | (std::uint64_t{static_cast<std::uint32_t>(*flight)} << 32);
  return b;
}

}  // namespace

void ReplayMemo::clear() noexcept {
  keys_ = {};
  occupied_ = 0;
  last_ = 0;
  clock_ = 0;
  stepped_ = 0;
  tables_.reset();
}

void ReplayMemo::advance(Entry& e, std::int32_t n, std::optional<std::int32_t> flight) {
  const std::span<const trick::Step> steps(e.key.data, e.key.size);
  State& s = e.now;
  bool kept = false;
  while (s.ticks < n && !s.run.done) {
    if (s.ticks == n - 1) {
      e.before = s;
      kept = true;
    }
    s.run.flight = flight_at(flight, s.ticks);
    s.run.step(steps, 0.0f, s.last);
    if (s.last.synced && !e.read_landing) e.read_landing = s.ticks;
    ++s.ticks;
    ++stepped_;
  }
  if (!kept) e.before.reset();
}

std::pair<trick::Run, trick::RunStep> ReplayMemo::replay(
    const std::shared_ptr<const steps::StepTables>& tables, std::span<const trick::Step> steps,
    std::int32_t ticks, const ReplayStart& start, std::optional<std::int32_t> flight) {
  const State& s = find(tables, steps, ticks, start, flight);
  std::pair<trick::Run, trick::RunStep> out{s.run, s.last};
  out.first.land_at = start.land_at;
  return out;
}

trick::Run ReplayMemo::run(const std::shared_ptr<const steps::StepTables>& tables,
                           std::span<const trick::Step> steps, std::int32_t ticks, const ReplayStart& start,
                           std::optional<std::int32_t> flight) {
  trick::Run out = find(tables, steps, ticks, start, flight).run;
  out.land_at = start.land_at;
  return out;
}

const ReplayMemo::State& ReplayMemo::find(const std::shared_ptr<const steps::StepTables>& tables,
                                          std::span<const trick::Step> steps, std::int32_t ticks,
                                          const ReplayStart& start, std::optional<std::int32_t> flight) {
  if (tables != tables_) {
    clear();
    tables_ = tables;
  }
  const Key key{steps.data(), steps.size(), key_bits(start, flight)};
  const std::int32_t n = std::min(std::max(ticks, 0), kMaxReplayTicks);
  const std::int16_t land_at = start.land_at;
  // The state found may have been run with another landing tick: the callers set the asked one.
  // A state answers for this landing tick when it was run with it or never read one.
  const auto serves = [&](const Entry& e, const State& s) {
    return e.land_at == land_at || !e.read_landing || s.ticks <= *e.read_landing;
  };

  // The entry asked last answers most queries (the shown clip, its state, the hands and the held
  // ball each ask the same replay on a tick).
  if ((occupied_ >> last_ & 1u) != 0 && keys_[last_] == key) {
    Entry& e = entries_[last_].entry;
    const bool now_serves = serves(e, e.now);
    if (now_serves && (e.now.ticks == n || (e.now.ticks < n && e.now.run.done))) return e.now;
    if (e.before && e.before->ticks == n && serves(e, *e.before)) return *e.before;
  }

  // The furthest kept state of this replay that has not passed n (one that ended before n shows
  // the same from then on).
  struct Pick {
    std::size_t entry = 0;
    bool before = false;
    std::int32_t ticks = 0;
  };
  std::optional<Pick> best;
  std::optional<std::size_t> free;
  for (std::size_t k = 0; k < kEntries; ++k) {
    if ((occupied_ >> k & 1u) == 0) {
      if (!free) free = k;
      continue;
    }
    if (keys_[k] != key) continue;
    const Entry& e = entries_[k].entry;
    if (e.now.ticks <= n && serves(e, e.now) && (!best || e.now.ticks > best->ticks)) {
      best = Pick{k, false, e.now.ticks};
    }
    if (e.before && e.before->ticks <= n && serves(e, *e.before) &&
        (!best || e.before->ticks > best->ticks)) {
      best = Pick{k, true, e.before->ticks};
    }
  }

  if (best) {
    Entry& e = entries_[best->entry].entry;
    const State& s = best->before ? *e.before : e.now;
    e.used = ++clock_;
    last_ = best->entry;
    if (s.ticks == n || s.run.done) return s;
    // Carried on in place when the entry's own last state is the start and its landing tick may
    // change (it never read one).
    if (!best->before && (e.land_at == land_at || !e.read_landing)) {
      e.land_at = land_at;
      e.now.run.land_at = land_at;
      advance(e, n, flight);
      return e.now;
    }
  }

  // A new entry, from the picked state or a fresh run, in a free or the least recently used slot
  // (never the one it starts from).
  Entry next;
  next.key = key;
  next.land_at = land_at;
  if (best) {
    const Entry& e = entries_[best->entry].entry;
    next.now = best->before ? *e.before : e.now;
    if (e.read_landing && *e.read_landing < next.now.ticks) next.read_landing = e.read_landing;
  } else {
    next.now.run.left = start.left;
    next.now.run.handed = start.handed;
    next.now.run.side = start.side;
    next.now.run.hang = start.hang;
  }
  next.now.run.land_at = land_at;
  advance(next, n, flight);
  next.used = ++clock_;
  std::size_t slot = 0;
  if (free) {
    slot = *free;
  } else {
    bool chosen = false;
    for (std::size_t k = 0; k < kEntries; ++k) {
      if (best && k == best->entry) continue;
      if (!chosen || entries_[k].entry.used < entries_[slot].entry.used) {
        slot = k;
        chosen = true;
      }
    }
  }
  std::construct_at(&entries_[slot].entry, next);
  keys_[slot] = key;
  occupied_ |= 1u << slot;
  last_ = slot;
  return entries_[slot].entry.now;
}

}  // namespace kovo_sim::body::held
