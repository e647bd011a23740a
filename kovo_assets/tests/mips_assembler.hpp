// MIPS code for the tests, written as assembly and turned into words by the Debian cross
// toolchain (binutils-mipsel-linux-gnu): the source is assembled for the console's processor,
// linked so that its first word sits at the given virtual address, and its .text bytes returned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "testkit/host/temp.hpp"

namespace kovo_test_mips {

struct Assembled {
  std::vector<std::uint8_t> text;  // empty on failure
  std::string log;                 // the tools' output when something failed
};

inline int run_tool(const std::string& command, std::string& log) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    log += "cannot start: " + command + "\n";
    return -1;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) log.append(buf, n);
  return pclose(pipe);
}

inline std::vector<std::uint8_t> read_whole(const std::filesystem::path& p) {
  std::vector<std::uint8_t> out;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (f == nullptr) return out;
  std::uint8_t buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// `source` is the body of a .text section; `.set noreorder` and `.set noat` are in force, so the
// words come out exactly as written (delay slots included).
inline Assembled assemble(const std::string& source, std::uint32_t address) {
  Assembled out;
  kovo_testkit::TempDir dir;
  const std::string text =
      "        .set noreorder\n        .set noat\n        .text\n        .globl __start\n__start:\n" +
      source + "\n";
  const auto s =
      dir.write("code.s", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const auto o = dir.path() / "code.o";
  const auto elf = dir.path() / "code.elf";
  const auto bin = dir.path() / "code.bin";
  auto q = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
  if (run_tool("mipsel-linux-gnu-as -march=r5900 -o " + q(o) + " " + q(s), out.log) != 0) return out;
  char at[16];
  std::snprintf(at, sizeof at, "0x%x", address);
  if (run_tool(std::string("mipsel-linux-gnu-ld -Ttext=") + at + " -e __start -o " + q(elf) + " " + q(o),
               out.log) != 0)
    return out;
  if (run_tool("mipsel-linux-gnu-objcopy -O binary -j .text " + q(elf) + " " + q(bin), out.log) != 0)
    return out;
  out.text = read_whole(bin);
  if (out.text.empty()) out.log += "empty .text\n";
  return out;
}

}  // namespace kovo_test_mips
