// Any bytes as the console executable, read for its ordinary motion programs (the gait records
// first, then every program reachable from the roots, then the idle records). What reads must
// hold together: bodies and instructions ascending, every instruction inside a body, rows
// ascending, distinct and below 1144.
#include "kovo_assets/motion/ordinary.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kovo_assets::ordinary;
  auto programs = OrdinaryPrograms::from_executable({data, size});
  if (!programs) return 0;
  const auto& bodies = programs->bodies;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (bodies[i].end <= bodies[i].start || bodies[i].bytes.size() != bodies[i].end - bodies[i].start)
      __builtin_trap();
    if (i > 0 && bodies[i].start < bodies[i - 1].end) __builtin_trap();
  }
  std::size_t body = 0;
  for (std::size_t i = 0; i < programs->instructions.size(); ++i) {
    const Instruction& ins = programs->instructions[i];
    if (i > 0 && ins.address <= programs->instructions[i - 1].address) __builtin_trap();
    while (body < bodies.size() && bodies[body].end <= ins.address) ++body;
    if (body == bodies.size() || ins.address < bodies[body].start || ins.next > bodies[body].end)
      __builtin_trap();
  }
  for (std::size_t i = 0; i < programs->rows.size(); ++i) {
    if (programs->rows[i] >= 1144 || (i > 0 && programs->rows[i] <= programs->rows[i - 1])) __builtin_trap();
  }
  for (const IdleRecord& idle : programs->idle) {
    if (idle.row >= 1144) __builtin_trap();
  }
  return 0;
}
