#include "kovo_audio/speech/speech_lookup.hpp"

#include <array>
#include <span>

namespace kovo_audio::speech_lookup {
namespace {

struct Row {
  std::uint16_t id;
  std::uint16_t line;
};

// Ids strictly rise within a table; the first id of every table is 0.
constexpr std::array<Row, 4> kVoice1{{{0, 3258}, {57, 3259}, {125, 3260}, {159, 3261}}};

// The table of `voice`; empty for a voice with no table or whose rows are not known.
std::span<const Row> table(std::uint16_t voice, bool shots) {
  if (!shots && voice == 1) return kVoice1;
  return {};
}

std::optional<std::uint16_t> find(std::span<const Row> rows, std::uint16_t id) {
  if (rows.empty()) return std::nullopt;
  std::size_t lo = 0;
  std::size_t span = rows.size();
  while (span > 1) {
    const std::size_t half = span / 2;
    if (rows[lo + half].id <= id) lo += half;
    span -= half;
  }
  if (rows[lo].id != id) return std::nullopt;
  return rows[lo].line;
}

}  // namespace

std::size_t known_rows() { return kVoice1.size(); }

std::optional<std::uint16_t> lookup(std::uint16_t voice, std::uint16_t id) {
  return find(table(voice, false), id);
}

std::optional<std::uint16_t> lookup_shot(std::uint16_t voice, std::uint16_t id) {
  return find(table(voice, true), id);
}

}  // namespace kovo_audio::speech_lookup
