/*
 * Turns fired events into script instances and node values, and steps those instances through
 * their node graphs. A fire takes a token, triggers its targets, runs its parameter lists,
 * reapplies the globals and then drains the queued sends, which are fires themselves. Triggers,
 * parameters and globals write out[0] of a node's cell; the value travels on when step_instance()
 * next reaches that node and copies its ports into the linked inputs. Sends queued during a tick
 * wait until the slots have been stepped.
 */
#include "kovo_audio/aems/engine.hpp"

#include <algorithm>
#include <limits>

#include "kovo_audio/aems/nodes.hpp"

namespace kovo_audio::aems {

namespace {

constexpr std::uint32_t kLastToken = 0x7FFFFFFF;

std::int32_t clamp_to(std::int32_t v, const ParamAction& a) {
  // The upper bound is raised to min when max lies below it, so a min of 5 with a max of 2 turns
  // every value into 5.
  return std::min(std::max(v, a.min), std::max(a.max, a.min));
}

template <typename Id>
std::optional<std::size_t> find_id(const std::vector<std::pair<Id, std::size_t>>& ids, Id id) {
  // The binary search relies on the order that index_ids() gives the pairs.
  const auto it =
      std::lower_bound(ids.begin(), ids.end(), id, [](const auto& e, Id v) { return e.first < v; });
  if (it == ids.end() || it->first != id) return std::nullopt;
  return it->second;
}

// (id, index) pairs sorted by id, the first index of every id kept.
template <typename Id, typename Items, typename IdOf>
std::vector<std::pair<Id, std::size_t>> index_ids(const Items& items, IdOf id_of) {
  std::vector<std::pair<Id, std::size_t>> ids;
  ids.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) ids.emplace_back(id_of(items[i]), i);
  // The sort must be stable: pairs of equal id stay in index order, so the unique step below keeps
  // the lowest index.
  std::stable_sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ids.erase(
      std::unique(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
      ids.end());
  return ids;
}

void write_links(const Node& node, std::size_t position, Instance& instance) {
  const Cell& cell = instance.cells[position];
  for (std::size_t k = 0; k < node.ports.size(); ++k) {
    const std::int32_t value = port_value(node, cell, k);
    for (const Link& link : node.ports[k]) {
      // Links that name a node or an input outside the instance are dropped here, as nothing
      // earlier in this path has checked them.
      if (link.node >= instance.cells.size()) continue;
      auto& inputs = instance.cells[link.node].inputs;
      if (link.input < inputs.size()) inputs[link.input] = value;
    }
  }
}

Instance make_instance(const Module& module, std::uint32_t token) {
  Instance instance;
  instance.token = token;
  instance.cells.reserve(module.nodes.size());
  for (const Node& node : module.nodes) instance.cells.push_back(make_cell(node));
  // Constants are spread once the whole set of cells exists, since a link may point forward. A
  // kind 20 node without inputs is skipped in later steps, so this is its one chance to deliver
  // its value.
  for (std::size_t k = 0; k < module.nodes.size(); ++k) {
    if (module.nodes[k].kind == 20) write_links(module.nodes[k], k, instance);
  }
  return instance;
}

// One step of one instance; whether it has ended.
bool step_instance(const Module& module, Instance& instance, StepContext& context) {
  // Nodes run in list order: a value sent to a later node is used in the same step, one sent to an
  // earlier node in the next step. Kinds 1 and 20 are not evaluated; they pass on the value they
  // hold.
  for (std::size_t k = 0; k < module.nodes.size(); ++k) {
    const Node& node = module.nodes[k];
    Cell& cell = instance.cells[k];
    if (node.kind == 20 && node.inputs == 0) continue;
    if (node.kind == 28) {
      // Ends the instance at once; the nodes after this one are not evaluated in this step.
      if (cell.in(0) > 0) return true;
    } else if (node.kind != 1 && node.kind != 20) {
      evaluate(node, cell, context);
    }
    write_links(node, k, instance);
  }
  if (instance.cells.empty()) return false;
  // The last node's first input is a second way to end, tested after the full pass so that it sees
  // values linked in this step.
  const Cell& last = instance.cells.back();
  return !last.inputs.empty() && last.inputs[0] >= 1;
}

}  // namespace

std::uint32_t Random::draw() {
  // An unsigned sum smaller than one of its addends has wrapped: s[4] of 0xFFFFFFFF plus n of 1
  // makes a 0, and since 0 < 1 the next word gets a carry of 1.
  const std::uint32_t a = s[4] + n;
  const std::uint32_t b = a + s[3] + (a < n ? 1u : 0u);
  const std::uint32_t c = b + s[2] + (b < s[3] ? 1u : 0u);
  const std::uint32_t d = c + s[1] + (c < s[2] ? 1u : 0u);
  const std::uint32_t r = d + s[0] + (d < s[1] ? 1u : 0u);
  s = {r, d, c, b, a};
  ++n;
  // The counter's carry runs up the words.
  if (n == 0) {
    for (std::size_t i = 5; i-- > 0;) {
      if (++s[i] != 0) break;
    }
  }
  return r;
}

Engine::Engine(EventMap map, std::uint32_t seed) : map_(std::move(map)), rng_(seed) {
  globals_.assign(map_.globals.size(), 0);
}

std::size_t Engine::load(Program program) {
  Slot slot;
  slot.instances.resize(program.modules.size());
  // The id tables hold positions, not pointers, and are parallel to program.modules. They must be
  // built before the program is moved into the slot below.
  slot.module_ids = index_ids<std::uint16_t>(program.modules, [](const Module& m) { return m.id; });
  slot.node_ids.reserve(program.modules.size());
  for (const Module& m : program.modules) {
    slot.node_ids.push_back(index_ids<std::uint32_t>(m.nodes, [](const Node& n) { return n.id; }));
  }
  slot.program = std::move(program);
  const auto empty = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s.has_value(); });
  if (empty != slots_.end()) {
    *empty = std::move(slot);
    return static_cast<std::size_t>(empty - slots_.begin());
  }
  // Growing the vector may move the slots, so an Address from resolve() must not be kept across a
  // load().
  slots_.push_back(std::move(slot));
  return slots_.size() - 1;
}

std::optional<Engine::Address> Engine::resolve(std::uint16_t program, std::uint16_t module,
                                               std::uint32_t node) {
  for (auto& slot : slots_) {
    if (!slot || slot->program.id != program) continue;
    const auto m = find_id(slot->module_ids, module);
    // A miss ends the search: a later slot with the same program id is not tried.
    if (!m) return std::nullopt;
    const auto k = find_id(slot->node_ids[*m], node);
    if (!k) return std::nullopt;
    return Address{&*slot, *m, *k};
  }
  return std::nullopt;
}

bool Engine::trigger(std::int32_t event, std::span<const std::uint32_t> targets, std::uint32_t token,
                     bool create) {
  bool written = false;
  for (const std::uint32_t index : targets) {
    if (index >= map_.targets.size()) continue;
    const Target& target = map_.targets[index];
    const auto at = resolve(target.program, target.module, target.node);
    if (!at) continue;
    const Module& module = at->slot->program.modules[at->module];
    auto& instances = at->slot->instances[at->module];
    if (module.event != event) {
      for (Instance& i : instances) i.cells[at->node].out[0] = 1;
      written |= !instances.empty();
      continue;
    }
    // Node 0 of an owned module is the target that creates. With create unset, or with
    // max_instances already running, the target is skipped whole, so a steer does not write to
    // node 0 of such a module.
    if (at->node == 0 && !(create && instances.size() < module.max_instances)) continue;
    if (at->node == 0) instances.push_back(make_instance(module, token));
    // In a fire, targets of other nodes find the new instance only if they come after node 0 in
    // the list, since the token is matched here.
    for (Instance& i : instances) {
      if (i.token != token) continue;
      i.cells[at->node].out[0] = 1;
      written = true;
    }
  }
  return written;
}

bool Engine::params(std::int32_t event, std::span<const std::uint32_t> actions, std::int32_t value,
                    std::uint32_t token) {
  bool written = false;
  for (const std::uint32_t index : actions) {
    if (index >= map_.actions.size()) continue;
    const ParamAction& action = map_.actions[index];
    // The clamped value carries on to the next action of the list.
    value = clamp_to(value, action);
    const auto at = resolve(action.program, action.module, action.node);
    if (!at) continue;
    const bool owned = at->slot->program.modules[at->module].event == event;
    for (Instance& i : at->slot->instances[at->module]) {
      if (owned && i.token != token) continue;
      i.cells[at->node].out[0] = value;
      written = true;
    }
  }
  return written;
}

void Engine::apply_global(std::size_t g) {
  if (g >= globals_.size()) return;
  std::int32_t value = globals_[g];
  for (const std::uint32_t index : map_.globals[g]) {
    if (index >= map_.actions.size()) continue;
    const ParamAction& action = map_.actions[index];
    value = clamp_to(value, action);
    const auto at = resolve(action.program, action.module, action.node);
    if (!at) continue;
    for (Instance& i : at->slot->instances[at->module]) i.cells[at->node].out[0] = value;
  }
  // The clamped result is stored, so the next fire starts from it and not from the number first
  // set.
  globals_[g] = value;
}

void Engine::set_global(std::size_t index, std::int32_t value) {
  if (index >= globals_.size()) return;
  globals_[index] = value;
  apply_global(index);
}

bool Engine::fire_one(std::span<const std::int32_t> args, std::uint32_t& token) {
  if (args.empty() || args[0] < 0 || static_cast<std::size_t>(args[0]) >= map_.events.size()) return false;
  const std::int32_t event = args[0];
  const EventDef& def = map_.events[static_cast<std::size_t>(event)];
  token = next_token_;
  // Tokens run from 0 to kLastToken and then start again at 0. One is used up even if the fire
  // reaches nothing.
  next_token_ = token == kLastToken ? 0 : token + 1;
  // Triggers go first because the parameter lists below match the token and need the new instances
  // to exist.
  bool any = trigger(event, def.start_targets, token, true);
  for (std::size_t p = 0; p < def.param_lists.size(); ++p) {
    // An argument that was not passed counts as 0 and is still written: args {7, 50} give list 0
    // the value 50 and list 1 the value 0.
    any |= params(event, def.param_lists[p], p + 1 < args.size() ? args[p + 1] : 0, token);
  }
  // Globals come last, so they reach the new instances and win where a parameter list wrote to the
  // same node.
  for (std::size_t g = 0; g < globals_.size(); ++g) apply_global(g);
  return any;
}

void Engine::drain() {
  // Every fire drains up to 64 sends, firing each as it takes it, and each of those fires drains
  // in turn; as a fire never queues a send (only a step does), the nested drains together empty
  // the queue in order. Done in a loop, so a full queue does not nest fires thousands deep.
  while (!sends_.empty()) {
    // The arguments are moved out before the pop, because fire_one() reads them through a span.
    const std::vector<std::int32_t> args = std::move(sends_.front());
    sends_.pop_front();
    std::uint32_t token = 0;
    fire_one(args, token);
  }
}

std::pair<bool, std::uint32_t> Engine::fire(std::span<const std::int32_t> args, Mixer&) {
  std::uint32_t token = 0;
  // The result describes this fire alone; the drained sends take tokens of their own.
  const bool any = fire_one(args, token);
  drain();
  return {any, token};
}

void Engine::steer(std::uint32_t token, std::span<const std::int32_t> args, bool flag) {
  if (args.empty() || args[0] < 0 || static_cast<std::size_t>(args[0]) >= map_.events.size()) return;
  const std::int32_t event = args[0];
  const EventDef& def = map_.events[static_cast<std::size_t>(event)];
  for (std::size_t p = 0; p < def.param_lists.size(); ++p) {
    params(event, def.param_lists[p], p + 1 < args.size() ? args[p + 1] : 0, token);
  }
  // The trigger follows the lists, so a node named by both ends up with 1; in a fire the list's
  // value would stay.
  trigger(event, flag ? def.steer_targets : def.steer_targets_unflagged, token, false);
}

void Engine::run_sends(Mixer&) { drain(); }

void Engine::tick(Mixer& mixer) {
  for (std::size_t s = 0; s < slots_.size(); ++s) {
    if (!slots_[s]) continue;
    Slot& slot = *slots_[s];
    StepContext context{mixer, s, slot.program, rng_, sends_, dropped_sends_};
    for (std::size_t m = 0; m < slot.program.modules.size(); ++m) {
      const Module& module = slot.program.modules[m];
      auto& instances = slot.instances[m];
      // The index advances only past a surviving instance, since an erase moves the next one into
      // its place.
      for (std::size_t i = 0; i < instances.size();) {
        if (!step_instance(module, instances[i], context)) {
          ++i;
          continue;
        }
        // Moved out before the erase, so that its cells can still be walked to stop their voices.
        const Instance ended = std::move(instances[i]);
        instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
        for (const Cell& cell : ended.cells) {
          if (cell.playing) mixer.stop(cell.voice);
        }
      }
    }
  }
  // Draining waits until the loops are done, as a fire may add instances to the very vectors they
  // walk.
  drain();
}

}  // namespace kovo_audio::aems
