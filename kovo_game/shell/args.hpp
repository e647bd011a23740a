// The command line: `GameArgs`, `parse_args`, `parse_keys` and the usage text.
//
// Reading. Arguments are read left to right over a record at its defaults; a later option of the
// same kind wins. An option and its value are two arguments ("--iso x.iso", never "--iso=x.iso"),
// and a value is taken as it stands, even when it begins with a hyphen. Numbers are decimal, with
// an optional leading "+" and nothing around them; the refusals carry the parser's reason
// ("invalid digit found in string", "invalid float literal").
//
// After the last argument: `--menu` clears `quick`; hosting gets port 7375 unless `--port` said
// otherwise and side home unless `--side` chose one; online options without `--host` or a join
// target are refused.
//
// The match options (`--court`, `--teams`, `--level2-at`, `--demo`, `--screenshot`) set `quick`.
// Without `--court` and `--teams` the start-up takes the first court of the disc's court table and
// the first two teams of its team table that have three players.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/input.hpp"
#include "kovo_game/data/modes.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/settings/pace.hpp"
#include "kovo_sim/rules/rules.hpp"

#include <tl/expected.hpp>

namespace kovo_game {

enum class Intro : std::uint8_t { NotGiven, On, Off };
// Which special move the home team starts with ready.
enum class Meters : std::uint8_t { None, Level1, Level2 };

// One scripted key press: at `time` seconds, held for `hold` seconds (0: one frame).
struct ScriptedKey {
  float time = 0.0f;
  engine::KeyCode key = engine::KeyCode::Unidentified;
  float hold = 0.0f;
  friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

struct GameArgs {
  // Disc and files.
  std::optional<std::filesystem::path> iso;
  std::filesystem::path save;  // the user folder's "kovo_save.dat"
  std::optional<std::filesystem::path> import_save;
  bool convert_save = false;
  std::optional<std::filesystem::path> events;
  std::optional<std::filesystem::path> roster_db, roster, hires, v3_disc, v1_disc;
  // Start.
  bool quick = false;
  Intro intro = Intro::NotGiven;
  bool demo = false;
  std::optional<double> demo_delay;
  std::optional<std::uint8_t> widescreen;  // 0 off, 1 on, 2 wide
  // Match.
  std::optional<std::string> court;                          // upper-cased
  std::optional<std::pair<std::string, std::string>> teams;  // home, away
  std::optional<std::uint32_t> seed;
  kovo_sim::rules::Rules rules = default_rules();  // data/modes.hpp maps its fields
  bool difficulty_given = false;
  Meters meters = Meters::None;
  std::optional<std::array<float, 2>> level2_at;  // court x, z
  std::optional<std::uint64_t> level2_script;
  bool play_by_play = false;
  // Scripted runs.
  std::vector<ScriptedKey> keys;
  bool keys_real = false;
  float speed = 1.0f;
  std::optional<std::filesystem::path> screenshot;
  float at = 10.0f;
  bool at_real = false;
  std::optional<std::uint64_t> at_transition;
  std::optional<float> every;
  std::uint64_t count = 1;
  // Online.
  std::optional<online::OnlineArgs> online;

  // A run with --keys or --screenshot: fixed dice, no intros unless asked for.
  [[nodiscard]] bool scripted() const { return !keys.empty() || screenshot.has_value(); }
};

// The save path before --save: "kovo_save.dat" in the user folder, or in the working folder when
// there is none.
[[nodiscard]] std::filesystem::path default_save_path();

// The arguments after the program's name; a failure is the message to print (the usage text for
// --help). Touches nothing but pace::ORIGINAL and reads only the environment.
[[nodiscard]] tl::expected<GameArgs, std::string> parse_args(std::span<const std::string> args);
// The value of --keys: "secs:key" or "secs:key*hold" pieces separated by commas.
[[nodiscard]] tl::expected<std::vector<ScriptedKey>, std::string> parse_keys(std::string_view text);

[[nodiscard]] const std::string& usage();
// The help of --local, as the usage shows it (its lines separated by "\n"); docs/game.md's options
// table and docs/online.md say it word for word.
inline constexpr std::string_view kLocalHelp =
    "host for this network or this machine alone, asking neither\n"
    "the router (UPnP) nor a STUN server";

}  // namespace kovo_game
