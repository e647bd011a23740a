/*
 * Turns registered systems into a flat run order and executes it against a world. Registration
 * flattens nested groups into nodes and sets that refer to each other by index, and marks the
 * order stale. The first later call that needs the order rebuilds it from chain edges and
 * before/after labels. Running then walks that order, checking set conditions, then the system's
 * own, and applying queued commands at the required points.
 */
#include "engine/ecs/schedule.hpp"

#include <algorithm>
#include <functional>
#include <queue>

namespace engine {

// Creates the set on first mention, so systems may join a set before or after it is configured.
// Indices stay valid because sets are only ever appended.
std::size_t Schedule::named_set(std::string_view name) {
  for (std::size_t i = 0; i < sets_.size(); ++i) {
    if (!sets_[i].name.empty() && sets_[i].name == name) return i;
  }
  sets_.push_back(Set{std::string(name), {}, {}, {}});
  return sets_.size() - 1;
}

void Schedule::add(Systems systems) {
  add_config(systems, {});
  dirty_ = true;
}

void Schedule::configure_set(SetConfig config) {
  Set& set = sets_[named_set(config.name_)];
  for (auto& c : config.conditions_) set.conditions.push_back(std::move(c));
  for (auto& l : config.before_) set.before.push_back(std::move(l));
  for (auto& l : config.after_) set.after.push_back(std::move(l));
  dirty_ = true;
}

// Returns the indices of all systems found under `s`, which the caller needs to link chain items.
// `sets` starts with the enclosing ones, which keeps the outermost-first order that run() relies
// on.
std::vector<std::size_t> Schedule::add_config(Systems& s, const std::vector<std::size_t>& enclosing) {
  std::vector<std::size_t> sets = enclosing;
  for (const auto& name : s.sets_) sets.push_back(named_set(name));

  if (s.system_) {
    Node node;
    node.system = std::move(s.system_);
    node.fn = s.fn_;
    node.conditions = std::move(s.conditions_);
    node.sets = std::move(sets);
    node.before = std::move(s.before_);
    node.after = std::move(s.after_);
    nodes_.push_back(std::move(node));
    return {nodes_.size() - 1};
  }

  // A group's own conditions and labels live in an unnamed set that its systems join, so run() and
  // build() treat groups and named sets alike.
  if (!s.conditions_.empty() || !s.before_.empty() || !s.after_.empty()) {
    sets_.push_back(Set{"", std::move(s.conditions_), std::move(s.before_), std::move(s.after_)});
    sets.push_back(sets_.size() - 1);
  }
  std::vector<std::size_t> all;
  std::vector<std::size_t> previous;
  for (auto& item : s.items_) {
    std::vector<std::size_t> ids = add_config(item, sets);
    // For chain(a, group(b, c), d) with indices 0 to 3, the edges are 0-1, 0-2, 1-3 and 2-3, and
    // systems 0, 1 and 2 get a flush. An empty item leaves `previous` alone, so its neighbours are
    // still linked.
    if (s.chained_ && !ids.empty()) {
      for (std::size_t a : previous) {
        nodes_[a].flush_after = true;
        for (std::size_t b : ids) chain_edges_.emplace_back(a, b);
      }
      previous = ids;
    }
    all.insert(all.end(), ids.begin(), ids.end());
  }
  return all;
}

std::vector<std::size_t> Schedule::resolve(const Label& l) const {
  std::vector<std::size_t> out;
  // One past the last index means "not found".
  std::size_t set = sets_.size();
  if (l.function() == nullptr) {
    for (std::size_t i = 0; i < sets_.size(); ++i) {
      if (!sets_[i].name.empty() && sets_[i].name == l.set()) set = i;
    }
    if (set == sets_.size()) return out;
  }
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    bool hit = l.function() != nullptr ? n.fn == l.function()
                                       : std::find(n.sets.begin(), n.sets.end(), set) != n.sets.end();
    if (hit) out.push_back(i);
  }
  return out;
}

void Schedule::build() {
  std::size_t n = nodes_.size();
  std::vector<std::vector<std::size_t>> next(n);
  std::vector<std::size_t> indegree(n, 0);
  auto edge = [&](std::size_t a, std::size_t b) {
    // A system may name a set it belongs to; the edge to itself is dropped, as it could never be
    // satisfied.
    if (a == b) return;
    // Duplicate edges are harmless: each is counted once here and removed once in the sort.
    next[a].push_back(b);
    ++indegree[b];
  };
  // System i runs after everything its `after` labels name and before everything its `before` name.
  auto order = [&](std::size_t i, const auto& after, const auto& before) {
    for (const Label& l : after)
      for (std::size_t m : resolve(l)) edge(m, i);
    for (const Label& l : before)
      for (std::size_t m : resolve(l)) edge(i, m);
  };
  for (auto [a, b] : chain_edges_) edge(a, b);
  for (std::size_t i = 0; i < n; ++i) order(i, nodes_[i].after, nodes_[i].before);
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    if (sets_[s].after.empty() && sets_[s].before.empty()) continue;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& ns = nodes_[i].sets;
      if (std::find(ns.begin(), ns.end(), s) == ns.end()) continue;
      order(i, sets_[s].after, sets_[s].before);
    }
  }

  // Kahn's algorithm, always taking the earliest-registered ready system.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
  for (std::size_t i = 0; i < n; ++i)
    if (indegree[i] == 0) ready.push(i);
  order_.clear();
  while (!ready.empty()) {
    std::size_t i = ready.top();
    ready.pop();
    order_.push_back(i);
    for (std::size_t b : next[i])
      if (--indegree[b] == 0) ready.push(b);
  }
  if (order_.size() != n) {
    std::string names;
    for (std::size_t i = 0; i < n; ++i) {
      if (indegree[i] == 0) continue;
      if (!names.empty()) names += ", ";
      names += nodes_[i].system->name;
    }
    throw kovo_base::Panic("system order has a cycle through: " + names);
  }
  // Reached only without a cycle; after a panic the order stays stale and the next use builds
  // again.
  dirty_ = false;
}

std::vector<std::string> Schedule::order() {
  if (dirty_) build();
  std::vector<std::string> out;
  for (std::size_t i : order_) out.push_back(nodes_[i].system->name);
  return out;
}

std::vector<ListedSystem> Schedule::listing() {
  if (dirty_) build();
  std::vector<ListedSystem> out;
  for (std::size_t i : order_) {
    const Node& node = nodes_[i];
    ListedSystem listed{node.system->name, {}, {}, {}};
    for (std::size_t s : node.sets) {
      for (const Condition& c : sets_[s].conditions) listed.collective.push_back(c.name());
      if (!sets_[s].name.empty()) listed.sets.push_back(sets_[s].name);
    }
    for (const Condition& c : node.conditions) listed.own.push_back(c.name());
    out.push_back(std::move(listed));
  }
  return out;
}

void Schedule::run(World& world) {
  if (dirty_) build();
  // -1 means not yet evaluated in this run.
  set_results_.assign(sets_.size(), -1);
  for (std::size_t i : order_) {
    Node& node = nodes_[i];
    bool go = true;
    for (std::size_t s : node.sets) {
      if (sets_[s].conditions.empty()) continue;
      if (set_results_[s] < 0) {
        bool all = true;
        // Stops at the first false condition. Those after it are not called, so a change-detecting
        // one keeps its earlier reference point.
        for (const auto& c : sets_[s].conditions) all = all && c(world);
        set_results_[s] = all ? 1 : 0;
      }
      if (set_results_[s] == 0) {
        go = false;
        break;
      }
    }
    for (std::size_t c = 0; go && c < node.conditions.size(); ++c) go = node.conditions[c](world);
    if (go) {
      if (node.system->exclusive() && world.has_pending_commands()) world.flush();
      node.system->run(world);
    }
    // Also done when the system was skipped, since earlier systems may have queued commands that
    // the next chain item expects.
    if (node.flush_after) world.flush();
  }
  world.flush();
}

}  // namespace engine
