// A synthetic gait block for the tests: 108 constructor calls written in MIPS assembly in the
// shape of the console's own block, assembled by the cross toolchain and placed at the
// executable's addresses together with the record constructor and the two row tables.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kovo_assets/tests/mips_assembler.hpp"
#include "testkit/executable/elf_writer.hpp"

#include <fmt/format.h>

namespace kovo_test_gait {

// The constructor as the console has it: a1..t2 to offsets 0..20 of a0, v0 = a0, f12..f14 to
// 24..32, return, and t3 to 36 in the return's delay slot.
inline const char* kConstructorSource = R"(
        sw      $a1, 0($a0)
        daddu   $v0, $a0, $zero
        sw      $a2, 4($a0)
        sw      $a3, 8($a0)
        sw      $t0, 12($a0)
        sw      $t1, 16($a0)
        sw      $t2, 20($a0)
        swc1    $f12, 24($a0)
        swc1    $f13, 28($a0)
        swc1    $f14, 32($a0)
        jr      $ra
        sw      $t3, 36($a0)
)";

// f1 = 60.0 from the frame-rate block, s0 = the first record's address, f3 = the shared factor.
inline const char* kPreamble = R"(
        jal     0x30FA50
        nop
        lwc1    $f1, 0x28($v0)
        lui     $s0, 0x004C
        addiu   $s0, $s0, -0x7870
        lui     $at, 0x3DCC
        mtc1    $at, $f3
)";
inline constexpr std::uint32_t kPreambleWords = 7;
inline constexpr std::uint32_t kRecordWords = 16;
inline constexpr std::uint32_t kBlockStart = 0x163E20;

// Word address of record n's first set-up word (with no inserted lines before it).
inline std::uint32_t record_start(std::uint32_t n) {
  return kBlockStart + 4 * (kPreambleWords + kRecordWords * n);
}

// The exact quotient c / 60 in double precision and its nearest single.
inline bool nearest_toward_zero(int c) {
  const double q = c / 60.0;
  return std::fabs(static_cast<double>(static_cast<float>(q))) <= std::fabs(q);
}

// Numerators (integers, so the upper half of the single holds them) whose quotient by 60 comes
// out the same under both division choices; some of them exact (90, 120, ...).
inline int agreeing_numerator(int n) {
  int c = 61 + n;
  while (!nearest_toward_zero(c)) ++c;
  return c;
}
inline int disagreeing_numerator() {
  int c = 61;
  while (nearest_toward_zero(c)) ++c;
  return c;
}

inline std::uint32_t float_upper(float v) { return std::bit_cast<std::uint32_t>(v) >> 16; }

struct Block {
  int calls = 108;
  std::function<int(int)> numerator = agreeing_numerator;
  std::function<int(int)> row_a = [](int n) { return 10 * n; };
  std::function<int(int)> row_b = [](int n) { return 1143 - n; };
  std::map<int, std::string> before;   // lines placed before record n's set-up
  std::map<int, std::string> replace;  // record n's whole set-up and call, replaced
  bool step_address = true;            // advance s0 after each record
  std::string closing =
      "        addiu   $t4, $zero, 1\n        .org    0x313C\n        sw      $t4, 0x78E8($s5)\n";

  std::string record(int n) const {
    return fmt::format(
        "        lui     $a1, 0x0047\n"
        "        ori     $a1, $a1, {:#x}\n"
        "        addiu   $a2, $zero, {}\n"
        "        addiu   $a3, $zero, {}\n"
        "        addiu   $t0, $zero, {}\n"
        "        ori     $t1, $zero, {:#x}\n"
        "        lui     $t2, {:#x}\n"
        "        addiu   $t3, $zero, {}\n"
        "        lui     $at, {:#x}\n"
        "        mtc1    $at, $f0\n"
        "        div.s   $f12, $f0, $f1\n"
        "        mul.s   $f13, $f12, $f3\n"
        "        mov.s   $f14, $f0\n"
        "        jal     0x191410\n"
        "        daddu   $a0, $s0, $zero\n",
        16 * n, row_a(n), row_b(n), n, 0x8000 | n, 0x1234 + n, -1 - n,
        float_upper(static_cast<float>(numerator(n))));
  }

  std::string source() const {
    std::string s = kPreamble;
    for (int n = 0; n < calls; ++n) {
      if (auto it = before.find(n); it != before.end()) s += it->second + "\n";
      if (auto it = replace.find(n); it != replace.end()) {
        s += it->second + "\n";
      } else {
        s += record(n);
      }
      s += step_address ? "        addiu   $s0, $s0, 40\n" : "        nop\n";
    }
    return s + closing;
  }
};

inline std::vector<std::uint8_t> assembled(const std::string& source, std::uint32_t address) {
  static std::map<std::pair<std::string, std::uint32_t>, std::vector<std::uint8_t>> cache;
  auto key = std::make_pair(source, address);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto out = kovo_test_mips::assemble(source, address);
  if (out.text.empty()) throw std::runtime_error("assembly failed:\n" + out.log);
  cache[key] = out.text;
  return out.text;
}

// The row tables: row classes {(7i) mod 1144, i mod 5} with row 1143 at entry 10; rows 1143 - i.
struct Tables {
  std::vector<std::uint32_t> row_classes;  // 288 words
  std::vector<std::uint32_t> rows;         // 158 words
  Tables() {
    for (std::uint32_t i = 0; i < 144; ++i) {
      row_classes.push_back(i == 10 ? 1143 : (7 * i) % 1144);
      row_classes.push_back(i % 5);
    }
    for (std::uint32_t i = 0; i < 158; ++i) rows.push_back(1143 - i);
  }
};

// The parts of the executable the gait reader touches.
inline void add_gait(kovo_testkit::ElfBuilder& b, const Block& block = {}, const Tables& tables = {}) {
  const auto code = assembled(block.source(), kBlockStart);
  b.zero_segment(kBlockStart, 0x3140);
  b.put_bytes(kBlockStart, std::span(code.data(), std::min<std::size_t>(code.size(), 0x3140)));
  b.segment(0x191410, assembled(kConstructorSource, 0x191410));
  b.zero_segment(0x3D9290, 158 * 4);
  b.put_words(0x3D9290, tables.rows);
  b.zero_segment(0x43F0E8, 144 * 8);
  b.put_words(0x43F0E8, tables.row_classes);
}

inline std::vector<std::uint8_t> gait_executable(const Block& block = {}, const Tables& tables = {}) {
  kovo_testkit::ElfBuilder b;
  add_gait(b, block, tables);
  return b.build();
}

}  // namespace kovo_test_gait
