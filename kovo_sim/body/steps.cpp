/*
 * Checks the step programs' shape once, then steps them ahead of time so that later queries are
 * plain array reads. The constructor does the work in order: row counts and program sizes first,
 * then trick lengths, pump-fake ends and leap tops, each of which reads programs through the
 * accessors and relies on the checks. No method changes the tables afterwards. Row lookups panic
 * on a bad row, while the trick lookups clamp their id and the derived ends answer none. The byte
 * writers at the top serve canonical(), which flattens the contents in a fixed order.
 */
#include "kovo_sim/body/steps.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/panic.hpp"
#include "kovo_sim/body/player.hpp"
#include "kovo_sim/body/timing.hpp"

#include <fmt/format.h>

namespace kovo_sim::body::steps {

namespace {

// The last trick row, used both as the clamp for larger ids and as the inclusive bound of the
// length loop, so it must stay one below the 76 trick rows.
constexpr std::uint16_t kLastTrick = 75;
// Tables built ahead of play step a program this many ticks at most.
constexpr int kPrebuiltTicks = 600;
constexpr std::uint32_t kLeapTopMark = 0x80;

// Low byte first whatever the host's byte order: 0x1234 is written as 34 12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Writes the exact bit pattern, so 0.0 and -0.0 give different bytes although they compare equal.
void put_f32(std::vector<std::uint8_t>& out, float v) { put_u32(out, std::bit_cast<std::uint32_t>(v)); }

}  // namespace

std::optional<Table> table_named(std::string_view name) noexcept {
  for (const TableInfo& t : kTables) {
    if (t.name == name) return t.table;
  }
  return std::nullopt;
}

StepTables::StepTables(Contents contents) : contents_(std::move(contents)) {
  for (const TableInfo& t : kTables) {
    const auto i = static_cast<std::size_t>(t.table);
    if (contents_.programs[i].size() != t.rows || contents_.names[i].size() != t.rows) {
      throw kovo_base::Panic(fmt::format("step table {} holds {} programs and {} names for its {} rows",
                                         t.name, contents_.programs[i].size(), contents_.names[i].size(),
                                         t.rows));
    }
    // The limit also lets canonical() write a program's step count in one byte.
    for (std::size_t row = 0; row < t.rows; ++row) {
      if (contents_.programs[i][row].size() > trick::kMaxProgramSteps) {
        throw kovo_base::Panic(fmt::format("step table {} row {} holds {} steps (at most {})", t.name, row,
                                           contents_.programs[i][row].size(), trick::kMaxProgramSteps));
      }
    }
  }
  for (std::uint16_t id = 0; id <= kLastTrick; ++id) {
    trick_lengths_[id] = trick::measure(trick_program(id), trick::flight_ticks(id));
  }
  // Scripts with an empty program, or still running after 600 ticks, keep their empty optional.
  for (std::size_t script = 0; script < fake_ends_.size(); ++script) {
    const std::span<const trick::Step> p = program(Table::PumpFake, script);
    if (p.empty()) continue;
    trick::Run run;
    trick::RunStep out;
    for (int i = 0; i < kPrebuiltTicks && !run.done; ++i) {
      run.step(p, 0.0f, out);
      if (run.done) fake_ends_[script] = static_cast<std::uint16_t>(run.tick);
    }
  }
  // Only moves 0..100 have a slot here, though the Move table runs to 137; leap_end() answers none
  // for the rest.
  for (std::size_t move = 0; move < leap_ends_.size(); ++move) {
    if (!timing::move_row(static_cast<std::uint8_t>(move))->leaps()) continue;
    const std::span<const trick::Step> p = program(Table::Move, move);
    trick::Run run;
    trick::RunStep out;
    for (int i = 0; i < kPrebuiltTicks && !run.done; ++i) {
      run.step(p, 0.0f, out);
      // Tested before the loop looks at `run.done` again, so a mark set on the program's final
      // tick still counts.
      if ((out.marks & kLeapTopMark) != 0) {
        leap_ends_[move] = static_cast<std::uint16_t>(run.tick);
        break;
      }
    }
  }
}

// The span points into `contents_`, so it must not outlive these tables.
std::span<const trick::Step> StepTables::program(Table table, std::size_t row) const {
  const auto i = static_cast<std::size_t>(table);
  if (row >= contents_.programs[i].size()) {
    throw kovo_base::Panic(
        fmt::format("step table {} has no row {} ({} rows)", info(table).name, row, info(table).rows));
  }
  return contents_.programs[i][row];
}

const std::optional<std::string>& StepTables::name(Table table, std::size_t row) const {
  const auto i = static_cast<std::size_t>(table);
  if (row >= contents_.names[i].size()) {
    throw kovo_base::Panic(
        fmt::format("step table {} has no row {} ({} rows)", info(table).name, row, info(table).rows));
  }
  return contents_.names[i][row];
}

std::span<const trick::Step> StepTables::trick_program(std::uint16_t id) const {
  return program(Table::Trick, std::min(id, kLastTrick));
}

const TrickColumns& StepTables::trick_columns(std::uint16_t id) const {
  return contents_.tricks[std::min(id, kLastTrick)];
}

std::int16_t StepTables::trick_length(std::uint16_t id) const {
  return trick_lengths_[std::min(id, kLastTrick)];
}

// Ids 21 and 69 map to indexes 0 and 48; id 70 already takes the fixed offsets.
std::array<float, 3> StepTables::toss_offsets(std::uint16_t id) const {
  if (id < kFirstTossTrick || id >= kFirstTossTrick + kTossRows) return {2.0f, 3.5f, 1.0f};
  const std::size_t k = id - kFirstTossTrick;
  return {contents_.toss.forward[k], contents_.toss.up[k], contents_.toss.side[k]};
}

std::optional<std::uint16_t> StepTables::fake_end(std::size_t script) const {
  return script < fake_ends_.size() ? fake_ends_[script] : std::nullopt;
}

std::optional<std::uint16_t> StepTables::leap_end(std::size_t move) const {
  return move < leap_ends_.size() ? leap_ends_[move] : std::nullopt;
}

std::vector<std::uint8_t> StepTables::canonical() const {
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>(kTableCount));
  for (const TableInfo& t : kTables) {
    const auto i = static_cast<std::size_t>(t.table);
    put_u16(out, t.rows);
    for (std::size_t row = 0; row < t.rows; ++row) {
      // A missing name and an empty one both come out as a single 0 byte.
      const std::optional<std::string>& name = contents_.names[i][row];
      // Disc animation names are far shorter than 256 bytes; a longer one is cut at its byte count.
      const std::size_t n = name ? std::min<std::size_t>(name->size(), 255) : 0;
      out.push_back(static_cast<std::uint8_t>(n));
      if (n != 0) out.insert(out.end(), name->begin(), name->begin() + static_cast<std::ptrdiff_t>(n));
      const trick::Program& program = contents_.programs[i][row];
      out.push_back(static_cast<std::uint8_t>(program.size()));
      for (const trick::Step& s : program) {
        out.push_back(s.kind);
        out.push_back(s.a);
        put_u16(out, s.b);
        // The cast keeps the two's complement bits: -1 is written as four 0xFF bytes.
        put_u32(out, static_cast<std::uint32_t>(s.c));
        put_u32(out, s.d_bits());
        for (std::uint16_t e : s.e) put_u16(out, e);
      }
    }
  }
  for (const TrickColumns& c : contents_.tricks) {
    for (const auto& pair : c.offsets) {
      put_f32(out, pair[0]);
      put_f32(out, pair[1]);
    }
    put_u32(out, c.script);
    out.push_back(c.flags);
    out.push_back(c.mask);
  }
  for (const auto* table : {&contents_.toss.forward, &contents_.toss.up, &contents_.toss.side}) {
    for (float v : *table) put_f32(out, v);
  }
  return out;
}

}  // namespace kovo_sim::body::steps

namespace kovo_sim::body::player {

// The trick id is the word's upper half; shifting it unsigned keeps a negative word from smearing
// its sign. A word of 0x00150000 gives id 21, and a length of 90 ticks gives 1.5 seconds. A
// negative length counts as 0.
float trick_seconds(const steps::StepTables& tables, std::int32_t word) {
  const auto id = static_cast<std::uint16_t>(static_cast<std::uint32_t>(word) >> 16);
  return static_cast<float>(std::max<std::int16_t>(tables.trick_length(id), 0)) / 60.0f;
}

}  // namespace kovo_sim::body::player
