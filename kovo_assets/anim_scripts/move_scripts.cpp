/*
 * Loads the layup, dunk and trick scripts with their slot tables from the executable, and answers
 * which script a given slot plays. from_executable reads the registry and animation records first,
 * then passes script addresses through one Explorer, which calls inspect_script to decode a body
 * and summarise its blends, markers, names and exits. The lookups work on the loaded tables alone:
 * slot_script picks a row number for a category and column, and playback_script turns a category
 * and row into a script. Both number the categories 0 for layups, 1 for dunks and 2 for tricks.
 */
#include "kovo_assets/anim_scripts/move_scripts.hpp"

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <utility>

namespace kovo_assets::scripts {

namespace {

constexpr std::uint32_t kNoCondition = 0xFFFFFFFF;
// A player whose record's team is one of these two never gets the fixed rows below.
constexpr std::uint16_t kSpecialTeam = 36;
// Only the fixed rows are withheld from this team. Unlike team 36 it does not use special_slots,
// and it still honours a chosen move.
constexpr std::uint16_t kOtherSpecialTeam = 37;

// Apart from the all-ones word, only the low half counts: 0x00010005 gives condition 5.
std::optional<std::uint16_t> condition_of(std::uint32_t word) {
  if (word == kNoCondition) return std::nullopt;
  return static_cast<std::uint16_t>(word & 0xFFFF);
}

// Records whose column-1 slot plays a fixed row rather than the slot table's.
struct FixedRow {
  std::uint32_t record;
  std::uint16_t row;
};
// Searched by record number in slot_script for category 1; two records may share a row, as 167 and
// 168 do with 46.
constexpr FixedRow kFixedDunks[] = {{145, 53}, {146, 56}, {158, 27}, {159, 44}, {167, 46},
                                    {168, 46}, {173, 43}, {175, 29}, {178, 47}, {181, 45}};
constexpr FixedRow kFixedTricks[] = {{145, 60}, {147, 18}, {148, 68}, {150, 10}, {166, 54}, {169, 23}};

Result<std::vector<std::uint16_t>> read_rows(const Executable& exe, std::uint32_t address,
                                             std::uint32_t count) {
  std::vector<std::uint16_t> rows;
  rows.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    KOVO_TRY(std::uint32_t w, exe.word(address + 4 * i));
    // A wider value is refused rather than cut down, since 0x10005 would otherwise pass as row 5.
    if (w > 0xFFFF) return fail(error::Error::format("move script id exceeds u16"));
    rows.push_back(static_cast<std::uint16_t>(w));
  }
  return rows;
}

Result<std::vector<std::uint16_t>> read_halves(const Executable& exe, std::uint32_t address,
                                               std::uint32_t count) {
  std::vector<std::uint16_t> halves;
  halves.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Executable offers only byte and word reads, so a half goes through range(). A word read
    // would also need the two bytes that follow, which could lie outside the segment at the end of
    // a table.
    KOVO_TRY(bytes::Bytes b, exe.range(address + 2 * i, 2));
    halves.push_back(bytes::load_u16_le(b.data()));
  }
  return halves;
}

// Keeps the names in order of first appearance and skips clips without a name.
void add_name(std::vector<std::string>& names, const ClipTarget& clip) {
  if (clip.name && std::find(names.begin(), names.end(), *clip.name) == names.end())
    names.push_back(*clip.name);
}

// About the bytes a script holds, its own size included.
std::size_t held_bytes(const MoveScript& s) {
  // Counts sizes rather than capacities, so the result is an estimate that serves the Explorer's
  // limit and not an exact allocation figure.
  std::size_t n = sizeof(MoveScript) + s.name.size();
  for (const Blend& b : s.blends) {
    n += sizeof(Blend) + b.modifiers.size();
    for (const ClipTarget& clip : b.clips) n += sizeof(ClipTarget) + (clip.name ? clip.name->size() : 0);
  }
  for (const std::string& a : s.animations) n += sizeof(std::string) + a.size();
  n += sizeof(std::uint32_t) * (s.exits.size() + s.marker_ids.size()) +
       sizeof(float) * 3 * s.marker_vectors.size();
  return n;
}

// The scripts of one read: each start explored once, each record given its own copy, the copies
// kept within a budget of the executable's size (many records may play one script, and one
// script's animation names can be long).
class Explorer {
 public:
  // The executable and registry are held by reference and the records as a span, so all three must
  // outlive the Explorer.
  Explorer(const Executable& exe, const Registry& registry, std::span<const AnimationRecord> records)
      : exe_(exe),
        registry_(registry),
        records_(records),
        budget_(exe),
        held_limit_(4 * exe.file().size() + (std::size_t{1} << 20)) {}

  Result<MoveScript> script(std::uint32_t start, std::uint32_t parameter,
                            std::optional<std::uint16_t> condition) {
    auto found = explored_.find(start);
    if (found == explored_.end()) {
      // Explored with parameter 0 and no condition, because the cached script is shared by records
      // that differ in both; the real values are set on the copy only.
      KOVO_TRY(MoveScript s, inspect_script(exe_, registry_, records_, start, 0, std::nullopt, budget_));
      found = explored_.emplace(start, std::move(s)).first;
    }
    // The charge is made for each request, even when the script is cached, and before the copy
    // exists, so the call that would cross the limit fails without allocating it.
    held_ += held_bytes(found->second);
    if (held_ > held_limit_)
      return fail(error::Error::format("move scripts hold more than {} bytes", held_limit_));
    MoveScript copy = found->second;
    copy.parameter = parameter;
    copy.condition = condition;
    return copy;
  }

 private:
  const Executable& exe_;
  const Registry& registry_;
  std::span<const AnimationRecord> records_;
  DecodeBudget budget_;
  std::map<std::uint32_t, MoveScript> explored_;
  std::size_t held_ = 0;
  // Four times the file size plus 1 MiB, so a 2 MiB executable allows 9 MiB of copies.
  std::size_t held_limit_;
};

}  // namespace

// Gives this one script a budget of its own. To bound the work over several scripts together, call
// the overload that takes a budget, as Explorer does.
Result<MoveScript> inspect_script(const Executable& exe, const Registry& registry,
                                  std::span<const AnimationRecord> records, std::uint32_t start,
                                  std::uint32_t parameter, std::optional<std::uint16_t> condition) {
  DecodeBudget budget(exe);
  return inspect_script(exe, registry, records, start, parameter, condition, budget);
}

Result<MoveScript> inspect_script(const Executable& exe, const Registry& registry,
                                  std::span<const AnimationRecord> records, std::uint32_t start,
                                  std::uint32_t parameter, std::optional<std::uint16_t> condition,
                                  DecodeBudget& budget) {
  // The start must itself be a registry entry, as its name becomes the script's name; the next
  // higher entry ends the body.
  const auto named = registry.find(start);
  if (named == registry.end()) return fail(error::Error::format("script {:#x} absent from registry", start));
  const auto boundary = registry.upper_bound(start);
  if (boundary == registry.end()) return fail(error::Error::format("script has no next registry boundary"));
  const std::uint32_t end = boundary->first;

  std::set<std::uint32_t> pending = {start};
  std::set<std::uint32_t> visited;
  std::set<std::uint32_t> exits;
  std::map<std::uint32_t, Instruction> body;
  while (!pending.empty()) {
    const std::uint32_t a = *pending.begin();
    pending.erase(pending.begin());
    // Marking the address before the bounds check means exits are marked too, so a branch target
    // is handled once however many branches lead to it.
    if (!visited.insert(a).second) continue;
    // Targets outside the body are recorded but not decoded. With a body from 0x1000 to 0x1040, a
    // branch to 0x2000 becomes an exit and exploration goes on inside.
    if (a < start || a >= end) {
      exits.insert(a);
      continue;
    }
    KOVO_TRY(Instruction ins, decode(exe, records, a));
    if (!budget.spend(ins, a)) {
      return fail(error::Error::format("move scripts decode more than {} instruction bytes", budget.limit()));
    }
    if (ins.next > end) {
      return fail(
          error::Error::format("script {}: operand crosses body boundary at {:#x}", named->second, a));
    }
    pending.insert(ins.targets.begin(), ins.targets.end());
    // Running off the end of the body is not recorded as an exit; only branch targets can become
    // exits.
    if (ins.next < end && ins.falls_through) pending.insert(ins.next);
    body.emplace(a, std::move(ins));
    // visited includes exits, so they count towards the limit along with decoded instructions.
    if (visited.size() > kInspectionLimit)
      return fail(error::Error::format("script inspection instruction limit"));
  }

  MoveScript script;
  script.name = named->second;
  // The map is ordered by address, so blends, names and markers come out in address order,
  // whatever order the branches led to them.
  for (const auto& [address, ins] : body) {
    for (const ClipTarget& clip : ins.clips) add_name(script.animations, clip);
    if (ins.blend) script.blends.push_back(*ins.blend);
    // Only the first use of a marker id is kept, together with its vector, so marker_ids and
    // marker_vectors stay the same length and share indices.
    if (ins.marker && std::find(script.marker_ids.begin(), script.marker_ids.end(), *ins.marker) ==
                          script.marker_ids.end()) {
      script.marker_ids.push_back(*ins.marker);
      // The operand words hold float bit patterns, so they are reinterpreted and not converted:
      // 0x3F800000 becomes 1.0.
      script.marker_vectors.push_back({std::bit_cast<float>(ins.vector[0]),
                                       std::bit_cast<float>(ins.vector[1]),
                                       std::bit_cast<float>(ins.vector[2])});
    }
  }
  script.exits.assign(exits.begin(), exits.end());
  script.condition = condition;
  script.parameter = parameter;
  script.address = start;
  return script;
}

Result<MoveScripts> MoveScripts::from_executable(bytes::Bytes bytes) {
  KOVO_TRY(Executable exe, Executable::make(bytes, "move scripts"));
  KOVO_TRY(Registry registry, read_registry(exe, RegistryOrder::NameFirst));
  KOVO_TRY(std::vector<AnimationRecord> records, read_animation_records(exe));

  Explorer explorer(exe, registry, records);
  MoveScripts out;
  out.layups.reserve(kLayupCount);
  for (std::uint32_t i = 0; i < kLayupCount; ++i) {
    KOVO_TRY(std::uint32_t address, exe.word(kLayupScriptsAddress + 4 * i));
    KOVO_TRY(MoveScript s, explorer.script(address, 0, std::nullopt));
    out.layups.push_back(std::move(s));
  }
  for (std::uint32_t address : kFallbackScripts) {
    KOVO_TRY(MoveScript s, explorer.script(address, 0, std::nullopt));
    out.fallbacks.push_back(std::move(s));
  }

  // Sized up front because the records name their slot and come in any order. A slot that no
  // record fills stays an empty list, which playback_script answers with null.
  out.dunks.resize(kDunkSlotCount);
  for (std::uint32_t i = 0; i < kDunkRecordCount; ++i) {
    const std::uint32_t r = kDunkRecordsAddress + kDunkRecordSize * i;
    KOVO_TRY(std::uint32_t skip, exe.word(r + 12));
    // A skipped record is dropped before its slot and script address are looked at, so bad values
    // there do not fail the load.
    if (skip != 0) continue;
    KOVO_TRY(std::uint32_t slot, exe.word(r + 16));
    if (slot >= kDunkSlotCount) return fail(error::Error::format("dunk script id out of range"));
    KOVO_TRY(std::uint32_t condition_word, exe.word(r + 4));
    KOVO_TRY(std::uint32_t address, exe.word(r));
    KOVO_TRY(std::uint32_t parameter, exe.word(r + 8));
    const std::optional<std::uint16_t> condition = condition_of(condition_word);
    std::vector<MoveScript>& list = out.dunks[slot];
    // All three values must match. Records that play the same script under another condition or
    // parameter are kept as separate entries.
    const bool repeated = std::any_of(list.begin(), list.end(), [&](const MoveScript& held) {
      return held.address == address && held.condition == condition && held.parameter == parameter;
    });
    // A repeated record's script was explored with the record it repeats.
    if (repeated) continue;
    KOVO_TRY(MoveScript s, explorer.script(address, parameter, condition));
    list.push_back(std::move(s));
  }

  out.tricks.reserve(kTrickCount);
  for (std::uint32_t i = 0; i < kTrickCount; ++i) {
    const std::uint32_t r = kTrickRecordsAddress + kTrickRecordSize * i;
    KOVO_TRY(std::uint32_t condition_word, exe.word(r + 4));
    KOVO_TRY(std::uint32_t address, exe.word(r));
    KOVO_TRY(std::uint32_t parameter, exe.word(r + 8));
    KOVO_TRY(MoveScript s, explorer.script(address, parameter, condition_of(condition_word)));
    // Nothing is skipped or merged here, unlike the dunks, so a trick's index equals its record
    // number and playback_script can index by row directly.
    out.tricks.push_back(std::move(s));
  }

  for (std::size_t c = 0; c < 3; ++c) {
    // The table index is the category number that slot_script takes, so the order of kSlotTables
    // and kSlotCounts matters.
    KOVO_TRY(std::vector<std::uint16_t> rows, read_rows(exe, kSlotTables[c], kSlotCounts[c]));
    out.slots[c] = std::move(rows);
  }
  for (std::uint32_t i = 0; i < kDunkSlotCount; ++i) {
    KOVO_TRY(std::uint32_t w, exe.word(kDunkFlagsAddress + 4 * i));
    out.dunk_flags.push_back(w);
  }
  KOVO_TRY(std::vector<std::uint16_t> chosen, read_rows(exe, kChosenAddress, kChosenCount));
  out.chosen = std::move(chosen);
  for (std::size_t c = 0; c < 3; ++c) {
    KOVO_TRY(std::vector<std::uint16_t> special, read_halves(exe, kSpecialTables[c], kSlotCounts[c]));
    out.special_slots[c] = std::move(special);
  }
  return out;
}

Result<MoveScripts> MoveScripts::read(iso::Iso& iso) {
  KOVO_TRY(std::vector<std::uint8_t> bytes, iso.read(kExecutablePath));
  return from_executable(bytes);
}

// The pointer refers to a script inside this object and is valid only while the object and its
// lists stay unchanged. Null means there is no such row, an empty dunk slot or no matching
// fallback.
const MoveScript* MoveScripts::playback_script(std::uint8_t category, std::size_t row) const {
  if (category == 0) return row < layups.size() ? &layups[row] : nullptr;
  if (category != 1) return row < tricks.size() ? &tricks[row] : nullptr;

  if (row >= dunks.size() || dunks[row].empty()) return nullptr;
  const std::vector<MoveScript>& slot = dunks[row];
  // A script without a condition is preferred; if all of them have one, the first in record order
  // is taken without testing its condition.
  const auto unconditional =
      std::find_if(slot.begin(), slot.end(), [](const MoveScript& s) { return !s.condition.has_value(); });
  const MoveScript& taken = unconditional != slot.end() ? *unconditional : slot.front();
  if (taken.address != kPlaceholderDunk) return &taken;
  // The placeholder stands for a fallback: rows 48 to 51 have one each, the rest share the last.
  const std::size_t fallback = row >= 48 && row <= 51 ? row - 48 : 4;
  // Row 50 gives index 2 and row 12 gives index 4.
  return fallback < fallbacks.size() ? &fallbacks[fallback] : nullptr;
}

// Sources are tried in order: the special table for team 36 or the caller's chosen move for other
// players, then the fixed rows, then the slot table. A source without an answer falls through to
// the next.
std::optional<std::uint16_t> MoveScripts::slot_script(std::uint8_t category, std::uint32_t record,
                                                      std::optional<std::uint16_t> team, std::size_t column,
                                                      std::optional<std::size_t> chosen_move) const {
  // The per-category tables have three entries, so this must come before any indexing.
  if (category > 2) return std::nullopt;
  const auto chosen_row = [&](std::size_t index) -> std::optional<std::uint16_t> {
    if (index < kChosenCount && index < chosen.size()) return chosen[index];
    return std::nullopt;
  };

  // An empty team never equals 36, so a player without a team takes the other branch and can still
  // get a fixed row. For team 36 chosen_move is ignored, even when the special table has no entry.
  if (team == kSpecialTeam) {
    const std::vector<std::uint16_t>& special = special_slots[category];
    if (column < special.size() && special[column] != kNoSpecial) {
      // The special entry is an index into chosen and not a row itself, so it goes through one
      // more lookup.
      if (auto row = chosen_row(special[column])) return row;
    }
  } else if (chosen_move) {
    if (auto row = chosen_row(*chosen_move)) return row;
  }

  if (column == 1 && team != kSpecialTeam && team != kOtherSpecialTeam) {
    std::span<const FixedRow> fixed;
    if (category == 1) fixed = kFixedDunks;
    if (category == 2) fixed = kFixedTricks;
    // The span stays empty for layups, so the loop does nothing. For category 1, record 145 in
    // column 1 returns row 53 instead of the table's value.
    for (const FixedRow& f : fixed) {
      if (f.record == record) return f.row;
    }
  }

  const std::vector<std::uint16_t>& table = slots[category];
  if (column < table.size()) return table[column];
  return std::nullopt;
}

}  // namespace kovo_assets::scripts
