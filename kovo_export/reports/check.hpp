// The check-roster command: whether a roster.json may be played online, as the roster rules'
// report (roster_rules.hpp), which the command line prints as JSON.
//
//   kovo-export check-roster <roster.json> [--vexo2 <iso>] [--roster-db <dir>] [--save <save>]
//
// The disc image defaults to $KOVO_ISO (set but empty still counts). The file's "base" picks the
// roster mod: none or "original" play the disc's tables, any other base needs --roster-db, and
// "original" refuses it. A roster mod, once found, stays installed as the process-wide override
// until the program ends (one command a process). Created players ("created:<n>") come from the
// story save given with --save.
//
// Errors are the texts the command prints: the arguments' ("... (see usage)"), "{path}: {system
// text}" for files that cannot be read, the disc's and the roster reader's own texts,
// "{path}: not a save", the roster-mod choices' and the check's own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/db/records.hpp"
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_rules.hpp"
#include "kovo_sim/career/story.hpp"

#include <tl/expected.hpp>

namespace kovo_export::check {

struct Options {
  std::string roster;
  std::optional<std::string> iso;  // --vexo2, else KOVO_ISO
  std::optional<std::string> roster_db;
  std::optional<std::string> save;
};

// The arguments after the command word; `kovo_iso` is the environment's KOVO_ISO.
[[nodiscard]] tl::expected<Options, std::string> parse(std::span<const std::string> arguments,
                                                       std::optional<std::string> kovo_iso);
[[nodiscard]] tl::expected<kovo_assets::roster_rules::Report, std::string> run(const Options& options);

// The save's created ballers as created players by slot (a later baller of a slot wins), each
// made from the running table's create-a-player record.
[[nodiscard]] tl::expected<std::map<std::size_t, kovo_assets::roster_edits::Created>, std::string>
saved_ballers(const std::string& save, std::span<const kovo_assets::db::Player> players);
// The template record with the baller's names, sizes, ratings and looks.
[[nodiscard]] kovo_assets::db::Player created_player(const kovo_assets::db::Player& template_record,
                                                     const kovo_sim::career::story::CreatedBaller& baller);

// A whole regular file of at most 64 MiB, or "{path}: {system text}".
[[nodiscard]] tl::expected<std::vector<std::uint8_t>, std::string> read_input(const std::string& path);

}  // namespace kovo_export::check
