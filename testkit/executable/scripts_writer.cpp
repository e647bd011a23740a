/*
 * Collects a test's scripts, table rows and names, then writes them into a sparse executable image
 * at fixed console addresses. Bytecode appends instruction bytes to a vector, which a caller hands
 * to script() or fallback(). The builder's setters check their ranges and only store values;
 * nothing is laid out until elf() runs. elf() first gathers the strings so that their addresses
 * are known, then maps zero-filled segments, and last writes code, registry and tables into them.
 * It changes no member, so more setters and another elf() call may follow.
 */
#include "testkit/executable/scripts_writer.hpp"

#include <bit>
#include <stdexcept>

#include <fmt/format.h>

namespace kovo_testkit {

namespace {

// Addresses and sizes of the console executable's tables.
constexpr std::uint32_t kTricks = 0x3D7238;
constexpr std::uint32_t kDunks = 0x3D7B28;
constexpr std::uint32_t kLayups = 0x3D8FD8;
constexpr std::uint32_t kAnimations = 0x3DE8A0;
constexpr std::uint32_t kRegistry = 0x3E7240;
constexpr std::size_t kRegistryCount = 632;
constexpr std::size_t kDunkCount = 99;
// The five tables are packed closely: list 1 has 60 four-byte pointers, 0xF0 bytes, and ends
// exactly where list 2 begins at 0x3FB720. A larger count would overwrite the next list.
constexpr std::array<std::uint32_t, 5> kNameTables = {0x3FB500, 0x3FB630, 0x3FB720, 0x3FB790, 0x3FB7A0};
constexpr std::array<std::size_t, 5> kNameCounts = {75, 60, 28, 4, 4};
// Table 0 lies above table 1. The 119 records of 20 bytes in table 1 end at 0x41573C, just below
// table 0, so neither count can grow.
constexpr std::array<std::uint32_t, 2> kFinisherTables = {0x415740, 0x414DF0};
constexpr std::array<std::size_t, 2> kFinisherCounts = {22, 119};
constexpr std::array<std::uint32_t, 3> kSlotTables = {0x43D6C0, 0x43D5D0, 0x43D498};
constexpr std::array<std::size_t, 3> kSlotCounts = {6, 11, 11};
constexpr std::uint32_t kDunkFlags = 0x43F5F0;
constexpr std::uint32_t kChosen = 0x45F9C8;
constexpr std::array<std::uint32_t, 3> kSpecialTables = {0x45FDE0, 0x45FDF0, 0x45FE08};
constexpr std::array<std::uint32_t, 5> kFallbacks = {0x447ED5, 0x447C1D, 0x447D0D, 0x447DE5, 0x447BBE};
constexpr std::uint32_t kPlaceholder = 0x447B53;
// The registry entry that closes the last fallback's body.
constexpr std::uint32_t kFallbacksEnd = 0x447F00;
constexpr std::size_t kCodeSlack = 256;

// The bytes each fallback may take: up to the next fixed address above it.
std::size_t fallback_room(std::size_t index) {
  // The fallback addresses are not sorted, so the scan looks for the nearest higher one, with the
  // closing boundary as the start value. Index 4 at 0x447BBE stops at 0x447C1D and has 95 bytes;
  // index 0 at 0x447ED5 finds none higher and has 43 up to 0x447F00.
  std::uint32_t next = kFallbacksEnd;
  for (std::uint32_t a : kFallbacks) {
    if (a > kFallbacks[index] && a < next) next = a;
  }
  return next - kFallbacks[index];
}

// Setters call this before they store anything, so a rejected call throws std::out_of_range and
// leaves the builder as it was.
void check(bool ok, const char* what) {
  if (!ok) throw std::out_of_range(fmt::format("ScriptsExeBuilder: {} out of range", what));
}

}  // namespace

Bytecode& Bytecode::word(std::uint32_t w) {
  // Lowest byte first: 0x480001 becomes 01 00 48 00.
  for (int i = 0; i < 4; ++i) code_.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return *this;
}

Bytecode& Bytecode::marker(std::uint32_t id, std::array<std::uint32_t, 3> vector) {
  byte(0x83).word(id);
  for (std::uint32_t v : vector) word(v);
  return *this;
}

// The three zero words take the place of the vector in marker(), so the target is the last four of
// the 21 bytes.
Bytecode& Bytecode::branch(std::uint8_t opcode, std::uint32_t id, std::uint32_t target) {
  byte(opcode).word(id).word(0).word(0).word(0);
  return word(target);
}

// Modifier bytes come before the fade, but their clips follow the main clip in the same order, so
// the list is walked twice. The instruction takes 10 bytes plus 5 for each modifier.
Bytecode& Bytecode::blend(std::uint32_t clip, std::int32_t frame, std::uint8_t fade,
                          std::vector<std::pair<std::uint8_t, std::uint32_t>> modifiers) {
  byte(0x8E);
  for (const auto& m : modifiers) byte(m.first);
  byte(fade).word(static_cast<std::uint32_t>(frame)).word(clip);
  for (const auto& m : modifiers) word(m.second);
  return *this;
}

// The operand is the float's bit pattern, not a converted integer: a speed of 1.0 is 0x3F800000,
// stored as 00 00 80 3F.
Bytecode& Bytecode::play_to_end(float speed) { return byte(0x8C).word(std::bit_cast<std::uint32_t>(speed)); }
Bytecode& Bytecode::loop(float speed) { return byte(0xAB).word(std::bit_cast<std::uint32_t>(speed)); }

ScriptsExeBuilder::ScriptsExeBuilder() {
  // Must come first, since the defaults below copy this address. The idle script takes the one
  // byte at 0x480000, so the first script a test adds starts at 0x480001.
  idle_ = script("idle", {0x81});
  layups_.fill(idle_);
  for (TrickRecordLayout& t : tricks_) t.script = idle_;
  for (std::size_t i = 0; i < 5; ++i) fallbacks_[i] = {0x81};
  // These vectors get their full length here because slot() and special() check columns against
  // the current size, and elf() writes them whole.
  for (std::size_t c = 0; c < 3; ++c) {
    slots_[c].assign(kSlotCounts[c], 0);
    specials_[c].assign(kSlotCounts[c], 0);
  }
  for (std::size_t l = 0; l < 5; ++l) move_names_[l].assign(kNameCounts[l], "");
}

std::uint32_t ScriptsExeBuilder::next_script_address() const {
  return code_address_ + static_cast<std::uint32_t>(code_.size());
}

std::uint32_t ScriptsExeBuilder::script(const std::string& name, std::vector<std::uint8_t> code) {
  // Read before the insertion, which moves the next free address past this script.
  const std::uint32_t address = next_script_address();
  code_.insert(code_.end(), code.begin(), code.end());
  registry_.emplace_back(address, name);
  return address;
}

ScriptsExeBuilder& ScriptsExeBuilder::fallback(std::size_t index, std::vector<std::uint8_t> code) {
  // The index test comes first, so fallback_room() is not evaluated for an index past the table.
  check(index < 5 && code.size() <= fallback_room(index), "fallback");
  fallbacks_[index] = std::move(code);
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::registry_entry(std::uint32_t address, const std::string& name) {
  extra_registry_.emplace_back(address, name);
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::animation(std::uint32_t index, const std::string& name, bool linked) {
  // 1144 records of 28 bytes from 0x3DE8A0 end at 0x3E65C0, below the registry at 0x3E7240.
  // Setting an index again replaces its earlier record.
  check(index < 1144, "animation index");
  animations_[index] = {name, linked};
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::layup(std::size_t row, std::uint32_t script) {
  check(row < layups_.size(), "layup row");
  layups_[row] = script;
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::dunk(DunkRecordLayout record) {
  // Records are appended, so the bound is on how many are already held: the 99th is accepted and
  // the 100th throws.
  check(dunks_.size() < kDunkCount, "dunk record count");
  dunks_.push_back(record);
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::trick(std::size_t row, TrickRecordLayout record) {
  check(row < tricks_.size(), "trick row");
  tricks_[row] = record;
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::slot(std::size_t category, std::size_t column, std::uint32_t row) {
  // Category 0 has 6 columns, the other two have 11 each. The category is tested first because it
  // selects the vector whose size bounds the column.
  check(category < 3 && column < slots_[category].size(), "slot");
  slots_[category][column] = row;
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::dunk_flag(std::size_t slot, std::uint32_t word) {
  check(slot < dunk_flags_.size(), "dunk slot");
  dunk_flags_[slot] = word;
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::chosen(std::size_t index, std::uint32_t row) {
  check(index < chosen_.size(), "chosen move");
  chosen_[index] = row;
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::special(std::size_t category, std::size_t column, std::uint16_t index) {
  check(category < 3 && column < specials_[category].size(), "special slot");
  specials_[category][column] = index;
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::finisher(std::size_t table, std::uint32_t animation,
                                               std::uint32_t script) {
  // The record goes to the next free place in its table; there is no row argument, so the order of
  // calls decides the index.
  check(table < 2 && finishers_[table].size() < kFinisherCounts[table], "finisher record");
  finishers_[table].emplace_back(animation, script);
  return *this;
}

ScriptsExeBuilder& ScriptsExeBuilder::move_name(std::size_t list, std::size_t entry,
                                                const std::string& text) {
  check(list < 5 && entry < move_names_[list].size(), "move name");
  move_names_[list][entry] = text;
  return *this;
}

ElfBuilder ScriptsExeBuilder::elf() const {
  // Every string once, the empty string first.
  std::map<std::string, std::uint32_t> strings;
  std::vector<std::uint8_t> pool;
  auto string_at = [&](const std::string& text) {
    // emplace() leaves an existing entry alone, so equal texts share one address. A new text is
    // placed at the current end of the pool with a closing zero byte.
    auto [it, added] = strings.emplace(text, 0);
    if (added) {
      it->second = kScriptStringsAddress + static_cast<std::uint32_t>(pool.size());
      pool.insert(pool.end(), text.begin(), text.end());
      pool.push_back(0);
    }
    return it->second;
  };
  // Puts the empty string at 0x4C0000, so unnamed entries point at a readable empty text instead
  // of holding a null pointer.
  string_at("");

  // Works on a copy, so the fixed entries added below do not pile up in the member when elf() is
  // called again.
  std::vector<std::pair<std::uint32_t, std::string>> registry = registry_;
  for (std::size_t i = 0; i < 5; ++i) registry.emplace_back(kFallbacks[i], fmt::format("fallback{}", i));
  registry.emplace_back(kPlaceholder, "placeholder");
  registry.emplace_back(kFallbacksEnd, "fallbacks_end");
  registry.insert(registry.end(), extra_registry_.begin(), extra_registry_.end());
  registry.emplace_back(next_script_address(), "end");
  // Checked before the resize, which would otherwise silently cut off entries. The five fallbacks,
  // the placeholder, the two end entries and "idle" use 9 of the 632, leaving 623 for a test's
  // scripts and extra entries.
  check(registry.size() <= kRegistryCount, "registry entry count");
  registry.resize(kRegistryCount, {0, ""});
  // All names must be in the pool before it is passed to segment() below; the later strings.at()
  // calls throw for a text that was not added.
  for (const auto& entry : registry) string_at(entry.second);
  for (const auto& [index, animation] : animations_) string_at(animation.first);
  for (const auto& list : move_names_) {
    for (const std::string& name : list) string_at(name);
  }

  ElfBuilder b;
  // The ranges cover whole tables: the first ends at 0x3E8600, exactly after 632 registry entries
  // of 8 bytes from 0x3E7240.
  b.zero_segment(0x3D7000, 0x3E8600 - 0x3D7000)
      .zero_segment(0x3FB500, 0x3FB7B0 - 0x3FB500)
      .zero_segment(0x414DF0, 0x4158F8 - 0x414DF0)
      .zero_segment(0x43D400, 0x43F700 - 0x43D400)
      .zero_segment(0x447000, 0x1000)
      .zero_segment(0x45F9C0, 0x45FE20 - 0x45F9C0)
      .zero_segment(kScriptCodeAddress, code_.size() + kCodeSlack)
      .segment(kScriptStringsAddress, pool);

  b.put_bytes(kScriptCodeAddress, code_);
  for (std::size_t i = 0; i < 5; ++i) b.put_bytes(kFallbacks[i], fallbacks_[i]);
  b.put_u8(kPlaceholder, 0x81);

  for (std::size_t i = 0; i < registry.size(); ++i) {
    const auto at = static_cast<std::uint32_t>(kRegistry + 8 * i);
    b.put_u32(at, registry[i].first).put_u32(at + 4, strings.at(registry[i].second));
  }
  // Records are 28 bytes, with the name pointer at 0 and the linked flag at 24; the bytes between
  // stay zero. Index 7 is written at 0x3DE964.
  for (const auto& [index, animation] : animations_) {
    const std::uint32_t at = kAnimations + 28 * index;
    b.put_u32(at, strings.at(animation.first)).put_u32(at + 24, animation.second ? 1 : 0);
  }
  for (std::size_t i = 0; i < layups_.size(); ++i)
    b.put_u32(kLayups + static_cast<std::uint32_t>(4 * i), layups_[i]);
  // Runs over all 99 records, not just those given, because a zero-filled record would have a skip
  // word of 0 and so not count as skipped.
  for (std::size_t i = 0; i < kDunkCount; ++i) {
    const auto at = static_cast<std::uint32_t>(kDunks + 20 * i);
    const DunkRecordLayout d = i < dunks_.size() ? dunks_[i] : DunkRecordLayout{.skip = 1};
    b.put_u32(at, d.script)
        .put_u32(at + 4, d.condition)
        .put_u32(at + 8, d.parameter)
        .put_u32(at + 12, d.skip)
        .put_u32(at + 16, d.slot);
  }
  for (std::size_t i = 0; i < tricks_.size(); ++i) {
    const auto at = static_cast<std::uint32_t>(kTricks + 12 * i);
    b.put_u32(at, tricks_[i].script)
        .put_u32(at + 4, tricks_[i].condition)
        .put_u32(at + 8, tricks_[i].parameter);
  }
  // Slot entries are 32-bit words, while the special entries are 16-bit, hence the stride of 2.
  for (std::size_t c = 0; c < 3; ++c) {
    b.put_words(kSlotTables[c], slots_[c]);
    for (std::size_t i = 0; i < specials_[c].size(); ++i)
      b.put_u16(kSpecialTables[c] + static_cast<std::uint32_t>(2 * i), specials_[c][i]);
  }
  b.put_words(kDunkFlags, dunk_flags_);
  b.put_words(kChosen, chosen_);
  for (std::size_t t = 0; t < 2; ++t) {
    // Writes the first 8 bytes of each 20-byte record; the rest, and the records not given, keep
    // the segment's zeros.
    for (std::size_t i = 0; i < finishers_[t].size(); ++i) {
      const auto at = static_cast<std::uint32_t>(kFinisherTables[t] + 20 * i);
      b.put_u32(at, finishers_[t][i].first).put_u32(at + 4, finishers_[t][i].second);
    }
  }
  for (std::size_t l = 0; l < 5; ++l) {
    for (std::size_t i = 0; i < move_names_[l].size(); ++i)
      b.put_u32(kNameTables[l] + static_cast<std::uint32_t>(4 * i), strings.at(move_names_[l][i]));
  }
  return b;
}

}  // namespace kovo_testkit
