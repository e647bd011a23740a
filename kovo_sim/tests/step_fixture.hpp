// Small step programs and step tables for the simulation's tests.
//
// The step makers write one step of each kind with the fields the runner reads; `tables` builds
// step tables whose every row is empty unless the caller sets it, so a test states exactly the
// programs it runs.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kovo_sim/body/steps.hpp"
#include "kovo_sim/body/trick.hpp"

namespace step_fixture {

using kovo_sim::body::steps::Contents;
using kovo_sim::body::steps::StepTables;
using kovo_sim::body::steps::Table;
using kovo_sim::body::trick::Program;
using kovo_sim::body::trick::Step;

inline Step make(std::uint8_t kind, std::uint8_t a = 0, std::uint16_t b = 0, std::int32_t c = 0,
                 float d = 0.0f) {
  Step s;
  s.kind = kind;
  s.a = a;
  s.b = b;
  s.c = c;
  s.d = d;
  return s;
}

inline std::int32_t bits(float f) { return std::bit_cast<std::int32_t>(f); }
inline std::int32_t halves(std::uint16_t lo, std::uint16_t hi) {
  return static_cast<std::int32_t>(std::uint32_t{lo} | (std::uint32_t{hi} << 16));
}

inline Step mark(std::uint32_t c) { return make(0, 0, 0, static_cast<std::int32_t>(c)); }
inline Step release(std::uint32_t c) { return make(1, 0, 0, static_cast<std::int32_t>(c)); }
// Kind 2: blend over `ticks` into `record` (`left_record` when played left) at `frame`.
inline Step blend(std::uint16_t record, std::uint8_t frame, std::uint8_t ticks,
                  std::optional<std::uint16_t> left_record = std::nullopt) {
  return make(2, ticks, frame, halves(record, left_record.value_or(record)));
}
inline Step keep_record(std::uint8_t frame) { return blend(0xFFFF, frame, 0); }
inline Step cue4() { return make(4); }
inline Step sweep(std::uint8_t to, std::uint8_t ticks) { return make(8, to, ticks); }
inline Step play(std::uint8_t to, std::uint16_t ticks, float speed) {
  return make(9, to, ticks, bits(speed));
}
inline Step land(std::uint8_t to) { return make(10, to); }
inline Step fly(std::uint8_t to) { return make(11, to); }
inline Step jump(float vy, std::uint16_t angle = 0, std::int32_t c = 0) { return make(12, 0, angle, c, vy); }
inline Step flag(std::uint8_t a) { return make(13, a); }
inline Step end() { return make(15); }
inline Step event(std::uint8_t kind, std::uint8_t a = 0) { return make(kind, a); }
inline Step if_clip(std::uint16_t record, std::uint8_t ahead, std::uint8_t skip) {
  return make(27, ahead, skip, record);
}
inline Step if_hang(std::uint8_t ahead, std::uint8_t skip) { return make(28, ahead, skip); }
inline Step loop(std::uint8_t frames, float speed) { return make(29, frames, 0, bits(speed)); }
inline Step go_to(std::uint8_t pc) { return make(30, pc); }
inline Step every(std::uint8_t n, std::uint8_t pc) { return make(31, n, pc); }
inline Step if_right(std::uint8_t pc) { return make(32, pc); }
inline Step if_asked(std::uint8_t pc) { return make(34, pc); }

// Tables with every row empty, every trick column zero and the toss tables at 0.
inline Contents empty_contents() {
  Contents c;
  for (const auto& t : kovo_sim::body::steps::kTables) {
    const auto i = static_cast<std::size_t>(t.table);
    c.programs[i].assign(t.rows, Program{});
    c.names[i].assign(t.rows, std::nullopt);
  }
  return c;
}

// Tables with the given rows set.
inline std::shared_ptr<const StepTables> tables(
    std::vector<std::pair<std::pair<Table, std::size_t>, Program>> rows = {}) {
  Contents c = empty_contents();
  for (auto& [where, program] : rows)
    c.programs[static_cast<std::size_t>(where.first)][where.second] = std::move(program);
  return std::make_shared<const StepTables>(std::move(c));
}

}  // namespace step_fixture
