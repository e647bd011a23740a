// Builds the front end's C0FB containers and LOCL string tables for tests.
//
//   auto archive = c0fb_container({{"common.txt", locl_table({"Yes", "No"})},
//                                  {"main_help.txt", locl_table({"Press \\x41"}, {0x12, 0x34})}});
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/bytes/member.hpp"

namespace kovo_testkit {

// C0 FB, two zero bytes, the u16 BE count, the entries (u24 BE offset and size, name, NUL), then
// the members' bytes one after another in order. Throws std::invalid_argument when a member's
// offset or size does not fit 24 bits or there are more than 65535 members.
[[nodiscard]] std::vector<std::uint8_t> c0fb_container(const std::vector<Member>& members);

// A container of `entries` members named "m0", "m1", ... that all share the one `member` stored
// after the table: the shape of a crafted container whose entries point at one region.
[[nodiscard]] std::vector<std::uint8_t> c0fb_sharing(std::size_t entries,
                                                     const std::vector<std::uint8_t>& member);

// A LOCL table of `count` string offsets that all point at one string of `units` copies of the
// unit `unit`.
[[nodiscard]] std::vector<std::uint8_t> locl_shared(std::uint32_t count, std::size_t units,
                                                    char16_t unit = u'A');

// A LOCL table of `lines` (UTF-8, encoded as UTF-16 LE with surrogate pairs above U+FFFF), each
// ended by a zero unit; `prefix` bytes come before the "LOCL" tag and offsets count from the tag.
// Throws std::invalid_argument on text that is not UTF-8.
[[nodiscard]] std::vector<std::uint8_t> locl_table(const std::vector<std::string>& lines,
                                                   const std::vector<std::uint8_t>& prefix = {});
// The same from raw UTF-16 code units, written as given (lone surrogates included).
[[nodiscard]] std::vector<std::uint8_t> locl_table_utf16(const std::vector<std::u16string>& lines,
                                                         const std::vector<std::uint8_t>& prefix = {});

}  // namespace kovo_testkit
