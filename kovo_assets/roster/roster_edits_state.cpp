// The process-wide roster state: what the client installed (a roster file, the save's created
// players, an online match's shared roster) and what the last table read made of it.
#include <mutex>
#include <shared_mutex>

#include "kovo_assets/db/roster_hook.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_share.hpp"

namespace kovo_assets::roster_edits {

namespace {

// Everything the process shares about rosters. file, created and shared are installed by the
// setters; applied is derived from them by a table read, so it stands for the inputs of the last
// successful read and is blank after set or set_shared until the next one.
struct State {
  Applied applied;
  std::optional<RosterFile> file;
  std::optional<roster_share::SharedRoster> shared;
  std::map<std::size_t, Created> created;
};

struct Guarded {
  std::shared_mutex lock;
  std::optional<State> state;  // none until the first writer
};

// A function-local static is built on the first call, and the language makes that safe when
// several threads arrive together. The lock therefore exists before any state does.
Guarded& STATE() {
  static Guarded instance;
  return instance;
}

// The table readers' steps through this state (installed with the state by its first writer).
constexpr db::RosterHook kHook{shared_players, shared_teams, apply_players, apply_teams_active};

// The caller must hold the exclusive lock, because the first call creates the state and installs
// the hook. Nothing resets the optional afterwards, so the hook goes in once, even when the first
// setter passes none.
State& written() {
  auto& g = STATE();
  if (!g.state) {
    g.state.emplace();
    db::install_roster_hook(kHook);
  }
  return *g.state;
}

// The lookups below run under the caller's read lock.
const AnimProfile* profile_of(const State& s, std::size_t record) {
  const auto it = s.applied.profiles.find(record);
  return it == s.applied.profiles.end() ? nullptr : &it->second;
}

// Turns a record into a created slot and finds its move lists: record 236 is slot 2, and 234 is
// slot 0. The range check has to come before the subtraction, which is unsigned and would wrap for
// smaller records.
std::optional<Moves> equipped(const State& s, std::size_t record) {
  if (record < kCreateAPlayerRecord) return std::nullopt;
  const std::size_t slot = record - kCreateAPlayerRecord;
  if (s.shared) {
    auto moves = roster_share::created_moves(*s.shared);
    const auto it = moves.find(slot);
    // With a shared roster installed, a slot it lacks gives none; the save's player in the same
    // slot is not used instead.
    if (it == moves.end()) return std::nullopt;
    return std::move(it->second);
  }
  const auto it = s.created.find(slot);
  if (it == s.created.end()) return std::nullopt;
  return it->second.moves;
}

}  // namespace

void set(std::optional<RosterFile> file) {
  std::unique_lock lock(STATE().lock);
  State& s = written();
  s.file = std::move(file);
  s.applied = {};
}

void set_shared(std::optional<roster_share::SharedRoster> shared) {
  std::unique_lock lock(STATE().lock);
  State& s = written();
  s.shared = std::move(shared);
  s.applied = {};
}

void set_created(std::map<std::size_t, Created> created) {
  std::unique_lock lock(STATE().lock);
  written().created = std::move(created);
}

Result<std::optional<std::vector<db::Player>>> shared_players(const std::vector<db::Player>& disc) {
  // Exclusive although this serves a read, since applied is replaced below. The rebuild runs with
  // the lock held, so it must not call back into the functions here that lock: std::shared_mutex
  // is not recursive.
  std::unique_lock lock(STATE().lock);
  auto& g = STATE();
  if (!g.state || !g.state->shared) return std::optional<std::vector<db::Player>>();
  // An error returns from here, before applied is touched.
  KOVO_TRY(roster_share::Rebuilt rebuilt, g.state->shared->rebuild_players(disc));
  g.state->applied = std::move(rebuilt.applied);
  return std::optional<std::vector<db::Player>>(std::move(rebuilt.players));
}

Result<std::optional<std::vector<db::Team>>> shared_teams(const std::vector<db::Team>& disc) {
  // A read lock is enough, as the rebuilt teams are only handed back and nothing is stored.
  std::shared_lock lock(STATE().lock);
  auto& g = STATE();
  if (!g.state || !g.state->shared) return std::optional<std::vector<db::Team>>();
  KOVO_TRY(std::vector<db::Team> teams, g.state->shared->rebuild_teams(disc));
  return std::optional<std::vector<db::Team>>(std::move(teams));
}

// Copies the inputs under the read lock, lets it go, applies the file to the caller's table, then
// takes the exclusive lock to store the result. Other threads can keep reading meanwhile.
Result<void> apply_players(std::vector<db::Player>& players) {
  std::optional<RosterFile> file;
  std::map<std::size_t, Created> created;
  {
    std::shared_lock lock(STATE().lock);
    auto& g = STATE();
    if (!g.state || !g.state->file) return {};
    file = g.state->file;
    created = g.state->created;
  }
  // The table may be left changed part-way on an error; db::players then drops it.
  KOVO_TRY(Applied applied, apply(*file, players, created));
  std::unique_lock lock(STATE().lock);
  written().applied = std::move(applied);
  return {};
}

Result<void> apply_teams_active(std::vector<db::Team>& teams) {
  std::optional<RosterFile> file;
  {
    std::shared_lock lock(STATE().lock);
    auto& g = STATE();
    if (!g.state || !g.state->file) return {};
    // Copied so that the application below works on its own file after the lock is released.
    file = g.state->file;
  }
  return apply_teams(*file, teams);
}

std::optional<RosterFile> active() {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return std::nullopt;
  // None here means either no state yet or a state without a file; callers can't tell the two
  // apart.
  return g.state->file;
}

std::optional<roster_share::SharedRoster> shared() {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return std::nullopt;
  return g.state->shared;
}

Applied applied() {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return {};
  return g.state->applied;
}

std::vector<std::string> notes() {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return {};
  return g.state->applied.notes;
}

// Lists the save's created players even while a shared roster is installed, unlike equipped_moves,
// which then answers from the shared one.
std::map<std::size_t, Moves> created_moves() {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  std::map<std::size_t, Moves> out;
  if (!g.state) return out;
  for (const auto& [slot, c] : g.state->created) out.emplace(slot, c.moves);
  return out;
}

std::optional<db::Player> look_for(const db::Player& player) {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return std::nullopt;
  const auto it = g.state->applied.looks.find(player.index);
  if (it == g.state->applied.looks.end()) return std::nullopt;
  // A whole record is returned as it stands, without comparing it with the player.
  if (const auto* whole = std::get_if<db::Player>(&it->second)) return *whole;
  const auto& stock = std::get<StockLook>(it->second);
  // For player 12 on team 3, a stock look of record 12 and team 3 changes nothing and gives none;
  // record 12 with team 5 gives a copy dressed for team 5. Fields other than index and team stay
  // the player's.
  if (stock.record == player.index && stock.team == player.team) return std::nullopt;
  db::Player copy = player;
  copy.index = stock.record;
  copy.team = stock.team;
  return copy;
}

std::optional<AnimProfile> animation(std::size_t record) {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return std::nullopt;
  const AnimProfile* p = profile_of(*g.state, record);
  if (p == nullptr) return std::nullopt;
  return *p;
}

std::optional<GaitSource> gait_source(std::size_t record) {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return std::nullopt;
  const AnimProfile* p = profile_of(*g.state, record);
  if (p == nullptr) return std::nullopt;
  return GaitSource{p->gait, p->weight, p->female};
}

std::optional<std::string> gamecube_model(std::size_t record) {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return std::nullopt;
  const auto it = g.state->applied.models.find(record);
  if (it == g.state->applied.models.end()) return std::nullopt;
  return it->second;
}

std::optional<Moves> equipped_moves(std::size_t record) {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  if (!g.state) return std::nullopt;
  // The helper takes no lock of its own and relies on the one held here.
  return equipped(*g.state, record);
}

Route route_moves(std::size_t record, const Moves& own) {
  std::shared_lock lock(STATE().lock);
  const auto& g = STATE();
  const AnimProfile* p = g.state ? profile_of(*g.state, record) : nullptr;
  // A null profile also covers the missing state, so the dereferences below are reached only when
  // a state exists.
  if (p == nullptr) return Route{record, own};
  // Uses equipped, not equipped_moves, which would lock the same mutex again on this thread. A
  // source that isn't a filled created slot yields empty lists: with from 236 and shot 12, dunks
  // and tricks come from slot 2 and lay-ups are empty unless the profile has its own.
  const Moves from = equipped(*g.state, p->from).value_or(Moves{});
  const Moves shot = equipped(*g.state, p->shot).value_or(Moves{});
  Route out;
  out.record = p->from;
  // Presence decides, not length: a profile list that is present but empty still replaces the
  // source's. The player's own lists are not consulted once he has a profile.
  out.moves.layups = p->layups ? *p->layups : shot.layups;
  out.moves.dunks = p->dunks ? *p->dunks : from.dunks;
  out.moves.tricks = p->tricks ? *p->tricks : from.tricks;
  return out;
}

}  // namespace kovo_assets::roster_edits
