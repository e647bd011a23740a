// The players' line tables: per bank voice, the entries of the voice's speech bank that have a
// line in the players' sound bank. Voices 1 to 16, 145 to 149 and 151 have a table of ordinary
// lines and one of shot lines; every other voice (150 among them) has none.
//
// The tables' lengths are known (3,969 rows in all) but only the first four rows of voice 1's
// ordinary lines are: the tables hold those, and a lookup of anything else answers none, so the
// players' own lines stay silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kovo_audio::speech_lookup {

// The rows the tables have on the disc's executable, and the rows known here.
inline constexpr std::size_t kTableRows = 3969;
[[nodiscard]] std::size_t known_rows();

// The bank line of entry `id` of `voice`'s ordinary lines, or none.
[[nodiscard]] std::optional<std::uint16_t> lookup(std::uint16_t voice, std::uint16_t id);
// The same for the voice's shot lines.
[[nodiscard]] std::optional<std::uint16_t> lookup_shot(std::uint16_t voice, std::uint16_t id);

}  // namespace kovo_audio::speech_lookup
