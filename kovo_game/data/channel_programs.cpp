/*
 * Compiles move scripts into playback programs and finds them again by kind and address. A
 * ScriptTables value gathers the script addresses from the simulation's tables, and compile passes
 * them to a compiler callback, filling one map per kind. The first script that fails ends the walk
 * with its error, so a returned set covers every script its tables call for.
 */
#include "kovo_game/data/channel_programs.hpp"

#include <utility>

#include "kovo_sim/body/held.hpp"
#include "kovo_sim/body/timing.hpp"

namespace kovo_game::channel {

namespace {

using Map = std::map<std::uint32_t, playback::Program>;

// The compiled table rows: 0..111 of the move table, 0..100 of them for the hanging-dunk kind.
constexpr std::uint8_t kMoveRows = 112;
constexpr std::size_t kHangingRows = 101;

}  // namespace

ScriptTables ScriptTables::simulation() {
  namespace timing = kovo_sim::body::timing;
  ScriptTables t;
  for (std::size_t r = 0; r < timing::kShotRowCount; ++r) {
    const auto& row = timing::shot_row(r);
    t.jump_shots.push_back({row.script, row.check});
  }
  // Rows 0..111 must all exist in the move table, since each result is dereferenced directly.
  for (std::uint8_t r = 0; r < kMoveRows; ++r) t.moves.push_back(timing::move_row(r)->script);
  t.dives.assign(kovo_sim::body::held::kDiveScripts.begin(), kovo_sim::body::held::kDiveScripts.end());
  t.tip_jumps.assign(kTipJumpScripts.begin(), kTipJumpScripts.end());
  for (const auto& row : timing::pass_rows()) t.passes.push_back(row.script);
  for (const auto& row : timing::catch_rows()) t.catches.push_back(row.script);
  return t;
}

kovo_assets::Result<Programs> Programs::compile(kovo_assets::bytes::Bytes executable) {
  return compile(ScriptTables::simulation(), [executable](std::uint32_t address, std::uint8_t mode) {
    return playback::compile(executable, address, mode);
  });
}

kovo_assets::Result<Programs> Programs::compile(const ScriptTables& tables, const Compiler& compiler) {
  Programs out;
  // Compiles into `map`, replacing what it holds for the address.
  const auto put = [&](Map& map, std::uint32_t address, std::uint8_t mode) -> kovo_assets::Result<void> {
    KOVO_TRY(playback::Program program, compiler(address, mode));
    map.insert_or_assign(address, std::move(program));
    return {};
  };
  // Compiles into `map` only when it holds nothing for the address yet.
  const auto add = [&](Map& map, std::uint32_t address, std::uint8_t mode) -> kovo_assets::Result<void> {
    if (map.contains(address)) return {};
    return put(map, address, mode);
  };

  // A later row with the same script replaces the earlier program. The check is made per row, so
  // one row with a non-zero check is enough to give a shared script its kind 1 program.
  for (const ScriptTables::Shot& shot : tables.jump_shots) {
    KOVO_TRY_VOID(put(out.kinds[0], shot.script, 0));
    if (shot.check != 0) KOVO_TRY_VOID(put(out.kinds[1], shot.script, 1));
  }
  for (std::size_t r = 0; r < tables.moves.size() && r < kHangingRows; ++r)
    KOVO_TRY_VOID(add(out.kinds[2], tables.moves[r], 2));
  // An address shared between tables, or already compiled as a jump shot, is compiled only once
  // for kind 0.
  for (const auto* list : {&tables.moves, &tables.dives, &tables.tip_jumps, &tables.passes, &tables.catches,
                           &tables.rebound_jumps}) {
    for (const std::uint32_t address : *list) KOVO_TRY_VOID(add(out.kinds[0], address, 0));
  }
  // These scripts are already in kind 0; the same address is compiled again in mode 3 for its own
  // map.
  for (const std::uint32_t address : tables.rebound_jumps) KOVO_TRY_VOID(put(out.kinds[3], address, 3));
  return out;
}

// The pointer refers into the map, so it must not outlive this Programs value.
const playback::Program* Programs::find(std::size_t kind, std::uint32_t script) const {
  if (kind >= kinds.size()) return nullptr;
  const auto it = kinds[kind].find(script);
  return it == kinds[kind].end() ? nullptr : &it->second;
}

}  // namespace kovo_game::channel
