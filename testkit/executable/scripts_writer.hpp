// A sparse console executable for the move-script, finisher and move-name readers: the script
// registry, animation records, layup/dunk/trick tables, slot tables, finisher tables and move-name
// tables at the console's addresses, the bytecode of the scripts a test describes, and nothing
// else.
//
//   kovo_testkit::ScriptsExeBuilder b;
//   b.animation(7, "dunk_tomahawk");
//   const std::uint32_t s = b.script("tomahawk", {0x8E, 0x04, 0, 0, 0, 0, 7, 0, 0, 0, 0x81});
//   b.dunk({.script = s, .slot = 3}).slot(1, 0, 3);
//   std::vector<std::uint8_t> exe = b.build();
//
// Defaults make a complete, readable executable: every layup and trick plays the one-byte script
// "idle" (0x81), the five fallbacks and the placeholder dunk are 0x81 at their fixed addresses,
// every dunk record not given is skipped, finisher records are empty (animation 0), every move
// name is the empty string and every other table entry is 0.
//
// Scripts are placed back to back from 0x480000 in the order added, each registered under its
// name; the registry closes the last one with an entry "end" right after it, so a script's body
// is exactly its bytes. 256 zero bytes follow the last script, so an operand that runs past its
// body still reads mapped bytes. Strings live from 0x4C0000. The registry's unused entries are
// address 0 with the empty name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testkit/executable/elf_writer.hpp"

namespace kovo_testkit {

inline constexpr std::uint32_t kScriptCodeAddress = 0x480000;
inline constexpr std::uint32_t kScriptStringsAddress = 0x4C0000;

// Animation-script bytecode, one instruction per call (little-endian words).
//
//   Bytecode().blend(7, 0, 4).step(3).end()   // 8E 04 <frame 0> <clip 7>, 03, 81
class Bytecode {
 public:
  Bytecode& byte(std::uint8_t b) {
    code_.push_back(b);
    return *this;
  }
  Bytecode& bytes(std::initializer_list<std::uint8_t> bs) {
    code_.insert(code_.end(), bs);
    return *this;
  }
  Bytecode& word(std::uint32_t w);

  Bytecode& end() { return byte(0x81); }
  Bytecode& step(std::uint8_t ticks) { return byte(ticks); }  // 0x01..0x7F
  Bytecode& jump(std::uint32_t target) { return byte(0x82).word(target); }
  Bytecode& marker(std::uint32_t id, std::array<std::uint32_t, 3> vector = {});  // 0x83
  // 0x84 or 0x85: a marker and a conditional branch target.
  Bytecode& branch(std::uint8_t opcode, std::uint32_t id, std::uint32_t target);
  // 0x8E: the modifier bytes, the fade, the frame, the main clip, then one clip per modifier.
  Bytecode& blend(std::uint32_t clip, std::int32_t frame, std::uint8_t fade,
                  std::vector<std::pair<std::uint8_t, std::uint32_t>> modifiers = {});
  Bytecode& move_to(std::int8_t frame, std::uint8_t count) {  // 0x8D EE <frame> <count>
    return bytes({0x8D, 0xEE, static_cast<std::uint8_t>(frame), count});
  }
  Bytecode& move_by(std::int8_t delta, std::uint8_t count) {  // 0x8D <delta> <count>
    return bytes({0x8D, static_cast<std::uint8_t>(delta), count});
  }
  Bytecode& play_to_end(float speed);  // 0x8C
  Bytecode& loop(float speed);         // 0xAB
  Bytecode& op_9b(std::uint32_t operand) { return byte(0x9B).word(operand); }

  [[nodiscard]] std::size_t size() const { return code_.size(); }
  [[nodiscard]] const std::vector<std::uint8_t>& code() const { return code_; }
  operator std::vector<std::uint8_t>() const { return code_; }  // NOLINT: reads as bytes

 private:
  std::vector<std::uint8_t> code_;
};

struct DunkRecordLayout {
  std::uint32_t script = 0;
  std::uint32_t condition = 0xFFFFFFFF;  // none
  std::uint32_t parameter = 0;
  std::uint32_t skip = 0;
  std::uint32_t slot = 0;
};

struct TrickRecordLayout {
  std::uint32_t script = 0;
  std::uint32_t condition = 0xFFFFFFFF;  // none
  std::uint32_t parameter = 0;
};

class ScriptsExeBuilder {
 public:
  ScriptsExeBuilder();

  // ---- bytecode ----
  // Places `code` after the previous script, registers it under `name`, returns its address.
  std::uint32_t script(const std::string& name, std::vector<std::uint8_t> code);
  // The address the next script() call will use (for branch targets written into code).
  [[nodiscard]] std::uint32_t next_script_address() const;
  // Replaces fallback `index`'s bytecode; it must fit before the next fixed address.
  ScriptsExeBuilder& fallback(std::size_t index, std::vector<std::uint8_t> code);
  // A further registry entry, written after those of the scripts (duplicates, stray boundaries).
  ScriptsExeBuilder& registry_entry(std::uint32_t address, const std::string& name);

  // ---- tables ----
  ScriptsExeBuilder& animation(std::uint32_t index, const std::string& name, bool linked = false);
  ScriptsExeBuilder& layup(std::size_t row, std::uint32_t script);
  // Dunk records in record order (at most 99).
  ScriptsExeBuilder& dunk(DunkRecordLayout record);
  ScriptsExeBuilder& trick(std::size_t row, TrickRecordLayout record);
  // Category 0 layups, 1 dunks, 2 tricks.
  ScriptsExeBuilder& slot(std::size_t category, std::size_t column, std::uint32_t row);
  ScriptsExeBuilder& dunk_flag(std::size_t slot, std::uint32_t word);
  ScriptsExeBuilder& chosen(std::size_t index, std::uint32_t row);
  ScriptsExeBuilder& special(std::size_t category, std::size_t column, std::uint16_t index);
  // Finisher records of table 0 (at 0x415740, 22) or 1 (at 0x414DF0, 119), in record order.
  ScriptsExeBuilder& finisher(std::size_t table, std::uint32_t animation, std::uint32_t script);
  ScriptsExeBuilder& move_name(std::size_t list, std::size_t entry, const std::string& text);

  // ---- output ----
  // The executable, still open to put_* patches (all tables lie in zero-filled segments).
  [[nodiscard]] ElfBuilder elf() const;
  [[nodiscard]] std::vector<std::uint8_t> build() const { return elf().build(); }

  // The address of the default one-byte script.
  [[nodiscard]] std::uint32_t idle() const { return idle_; }

 private:
  std::uint32_t code_address_ = kScriptCodeAddress;
  std::vector<std::uint8_t> code_;
  std::array<std::vector<std::uint8_t>, 5> fallbacks_;
  std::vector<std::pair<std::uint32_t, std::string>> registry_;
  std::vector<std::pair<std::uint32_t, std::string>> extra_registry_;
  std::map<std::uint32_t, std::pair<std::string, bool>> animations_;
  std::array<std::uint32_t, 27> layups_{};
  std::vector<DunkRecordLayout> dunks_;
  std::array<TrickRecordLayout, 75> tricks_{};
  std::array<std::vector<std::uint32_t>, 3> slots_;
  std::array<std::uint32_t, 60> dunk_flags_{};
  std::array<std::uint32_t, 93> chosen_{};
  std::array<std::vector<std::uint16_t>, 3> specials_;
  std::array<std::vector<std::pair<std::uint32_t, std::uint32_t>>, 2> finishers_;
  std::array<std::vector<std::string>, 5> move_names_;
  std::uint32_t idle_ = 0;
};

}  // namespace kovo_testkit
