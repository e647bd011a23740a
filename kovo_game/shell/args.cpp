#include "kovo_game/shell/args.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/text.hpp"
#include "kovo_game/data/story/save.hpp"

#include <fmt/format.h>

namespace kovo_game {

namespace fs = std::filesystem;
using kovo_sim::rules::Rules;

namespace {

using Failure = tl::unexpected<std::string>;

// --- Numbers -------------------------------------------------------------------------------------
// Unsigned decimal integers: one optional "+", then digits only; the reasons name the first fault
// met from the left.
template <typename T>
tl::expected<T, std::string> parse_unsigned(std::string_view s) {
  if (s.empty()) return Failure("cannot parse integer from empty string");
  if (s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return Failure("invalid digit found in string");
  T v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return Failure("invalid digit found in string");
    const T digit = static_cast<T>(c - '0');
    if (v > (std::numeric_limits<T>::max() - digit) / 10)
      return Failure("number too large to fit in target type");
    v = static_cast<T>(v * 10 + digit);
  }
  return v;
}

// The decimal form: digits, an optional point with digits (a digit on at least one side), an
// optional exponent "e" or "E" with an optional sign and at least one digit.
bool decimal_syntax(std::string_view s) {
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == start) return false;
  }
  return i == s.size();
}

// Floats: an optional sign, then "inf", "infinity" or "nan" in any case, or the decimal form,
// rounded to nearest; too large gives an infinity, too small a zero.
template <typename F>
tl::expected<F, std::string> parse_float(std::string_view s) {
  if (s.empty()) return Failure("cannot parse float from empty string");
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  const std::string lower = kovo_base::ascii_lower(s);
  F v = 0;
  if (lower == "inf" || lower == "infinity") {
    v = std::numeric_limits<F>::infinity();
  } else if (lower == "nan") {
    v = std::numeric_limits<F>::quiet_NaN();
  } else if (!decimal_syntax(s)) {
    return Failure("invalid float literal");
  } else {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      // Beyond the type's range either way: the C library rounds it to an infinity or a zero.
      const std::string text(s);
      v = static_cast<F>(std::strtod(text.c_str(), nullptr));
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
      return Failure("invalid float literal");
    }
  }
  return negative ? -v : v;
}

std::string_view after_comma(std::string_view s, std::size_t comma) { return s.substr(comma + 1); }

// --- Modes ----------------------------------------------------------------------------------------
// A --mode value or a mode name as compared: ASCII lower case without spaces, hyphens and
// underscores.
std::string mode_key(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c != ' ' && c != '-' && c != '_') out += kovo_base::ascii_lower(c);
  }
  return out;
}

// The keywords of the usage text, in mode order.
constexpr std::array<std::string_view, 8> kModeKeywords = {"normal", "trick", "dunks",    "no",
                                                           "league", "old",   "brevanto", "back"};

// The mode a value names: a value that is one of the usage text's keywords names that keyword's
// mode (so "no" is No Brevantos, as the usage text says); any other value names the first mode,
// in table order, whose name begins with it ("n" is Normal, "b" Brevanto Wins).
std::optional<std::size_t> find_mode(std::string_view value) {
  const std::string key = mode_key(value);
  for (std::size_t m = 0; m < kModeKeywords.size(); ++m) {
    if (key == kModeKeywords[m]) return m;
  }
  for (std::size_t m = 0; m < kModeNames.size(); ++m) {
    if (mode_key(kModeNames[m]).starts_with(key)) return m;
  }
  return std::nullopt;
}

}  // namespace

fs::path default_save_path() { return story::default_path(); }

tl::expected<std::vector<ScriptedKey>, std::string> parse_keys(std::string_view text) {
  std::vector<ScriptedKey> keys;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view piece =
        text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    const std::size_t colon = piece.find(':');
    if (colon == std::string_view::npos) {
      return Failure("--keys: " + kovo_base::debug_quote(piece) + " is not seconds:key");
    }
    auto time = parse_float<float>(kovo_base::trim(piece.substr(0, colon)));
    if (!time) return Failure("--keys: " + time.error());
    std::string_view key = piece.substr(colon + 1);
    float hold = 0.0f;
    if (const std::size_t star = key.find('*'); star != std::string_view::npos) {
      auto held = parse_float<float>(kovo_base::trim(key.substr(star + 1)));
      if (!held) return Failure("--keys: " + held.error());
      hold = *held;
      key = key.substr(0, star);
    }
    const std::string name = kovo_base::ascii_lower(kovo_base::trim(key));
    engine::KeyCode code = engine::KeyCode::Unidentified;
    if (name == "up") code = engine::KeyCode::ArrowUp;
    if (name == "down") code = engine::KeyCode::ArrowDown;
    if (name == "left") code = engine::KeyCode::ArrowLeft;
    if (name == "right") code = engine::KeyCode::ArrowRight;
    if (name == "enter") code = engine::KeyCode::Enter;
    if (name == "esc") code = engine::KeyCode::Escape;
    if (name == "space") code = engine::KeyCode::Space;
    if (name == "shift") code = engine::KeyCode::ShiftLeft;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
      code = static_cast<engine::KeyCode>(static_cast<int>(engine::KeyCode::KeyA) + (name[0] - 'a'));
    }
    if (code == engine::KeyCode::Unidentified) {
      return Failure("--keys: unknown key " + kovo_base::debug_quote(name));
    }
    keys.push_back(ScriptedKey{*time, code, hold});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return keys;
}

namespace {

// The options that take a value, which is the next argument.
bool takes_value(std::string_view arg) {
  static constexpr std::array<std::string_view, 34> kValued{
      "--iso",   "--save",       "--import-save", "--court",      "--teams",         "--seed",
      "--mode",  "--play-to",    "--shot-clock",  "--difficulty", "--level2-at",     "--level2-script",
      "--speed", "--widescreen", "--screenshot",  "--at",         "--at-transition", "--every",
      "--count", "--demo-delay", "--events",      "--keys",       "--roster-db",     "--roster",
      "--hires", "--v3",         "--v1",          "--port",       "--join",          "--create",
      "--match", "--name",       "--side",        "--players"};
  return std::find(kValued.begin(), kValued.end(), arg) != kValued.end();
}

// What the command line says beyond GameArgs until it is read whole: --menu, --host and --port.
struct Reading {
  GameArgs a;
  bool menu = false;
  bool hosting = false;
  std::optional<std::uint16_t> port;
  online::OnlineArgs& online() {
    if (!a.online) a.online = online::OnlineArgs::make();
    return *a.online;
  }
};

// One option with its value (empty for an option without one): true when the step took it, false
// when it is none of the step's, or the message refusing it.
using Took = tl::expected<bool, std::string>;

// The files the game reads and writes.
Took file_option(const std::string& arg, std::string_view v, Reading& r) {
  GameArgs& a = r.a;
  if (arg == "--iso") {
    a.iso = fs::path(v);
  } else if (arg == "--save") {
    a.save = fs::path(v);
  } else if (arg == "--import-save") {
    a.import_save = fs::path(v);
  } else if (arg == "--convert-save") {
    a.convert_save = true;
  } else if (arg == "--events") {
    a.events = fs::path(v);
  } else if (arg == "--roster-db") {
    a.roster_db = fs::path(v);
  } else if (arg == "--roster") {
    a.roster = fs::path(v);
  } else if (arg == "--hires") {
    a.hires = fs::path(v);
  } else if (arg == "--v3") {
    a.v3_disc = fs::path(v);
  } else if (arg == "--v1") {
    a.v1_disc = fs::path(v);
  } else {
    return false;
  }
  return true;
}

// How the game starts: the menus or a quick match, the intro and the load times.
Took start_option(const std::string& arg, std::string_view, Reading& r) {
  GameArgs& a = r.a;
  if (arg == "--menu") {
    r.menu = true;
  } else if (arg == "--quick") {
    a.quick = true;
  } else if (arg == "--no-intro") {
    a.intro = Intro::Off;
  } else if (arg == "--intro") {
    a.intro = Intro::On;
  } else if (arg == "--original-load-times") {
    pace::ORIGINAL = true;
  } else if (arg == "--demo") {
    a.demo = true;
    a.quick = true;
  } else if (arg == "--play-by-play") {
    a.play_by_play = true;
  } else {
    return false;
  }
  return true;
}

// --difficulty's value: easy, medium or hard.
Took difficulty_of(std::string_view v, GameArgs& a) {
  const std::string d = kovo_base::ascii_lower(v);
  if (d == "easy") {
    a.rules.difficulty = kovo_sim::rules::Difficulty::Easy;
  } else if (d == "medium") {
    a.rules.difficulty = kovo_sim::rules::Difficulty::Medium;
  } else if (d == "hard") {
    a.rules.difficulty = kovo_sim::rules::Difficulty::Hard;
  } else {
    return Failure(fmt::format("--difficulty: {} is not easy, medium or hard", v));
  }
  a.difficulty_given = true;
  return true;
}

// --play-to's value: the target score, or for a goal of wins the games (1 or 2).
Took play_to(const std::string& arg, std::string_view v, GameArgs& a) {
  auto n = parse_unsigned<std::uint32_t>(v);
  if (!n) return Failure(arg + ": " + n.error());
  if (a.rules.goal == 2) {
    a.rules.goal_detail = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(*n, 1, 2));
  } else {
    // The world keeps its target signed: past the largest it stays the largest.
    a.rules.target =
        static_cast<std::int32_t>(std::min<std::uint32_t>(*n, std::numeric_limits<std::int32_t>::max()));
  }
  return true;
}

// --shot-clock's value: off, or the clock's seconds.
Took shot_clock(const std::string& arg, std::string_view v, GameArgs& a) {
  if (kovo_base::ascii_lower(v) == "off") {
    a.rules.shot_clock_on = 0;
    a.rules.shot_clock_seconds = 0.0f;
    return true;
  }
  auto s = parse_float<float>(v);
  if (!s) return Failure(arg + ": " + s.error());
  // Any other number runs the clock with it, as given.
  a.rules.shot_clock_on = *s == 0.0f ? 0 : 1;
  a.rules.shot_clock_seconds = *s == 0.0f ? 0.0f : *s;
  return true;
}

// --level2-at's value: the court point x,z.
Took level2_at(std::string_view v, GameArgs& a) {
  const std::size_t comma = v.find(',');
  const auto refused = Failure(fmt::format("--level2-at: {} is not x,z (court units)", v));
  if (comma == std::string_view::npos) return refused;
  auto x = parse_float<float>(kovo_base::trim(v.substr(0, comma)));
  auto z = parse_float<float>(kovo_base::trim(after_comma(v, comma)));
  if (!x || !z) return refused;
  a.level2_at = std::array<float, 2>{*x, *z};
  a.quick = true;
  return true;
}

// The quick match: its court, teams, seed, mode and rules, and the meters.
Took match_option(const std::string& arg, std::string_view v, Reading& r) {
  GameArgs& a = r.a;
  if (arg == "--court") {
    a.court = kovo_base::ascii_upper(v);
    a.quick = true;
  } else if (arg == "--teams") {
    const std::size_t comma = v.find(',');
    if (comma == std::string_view::npos) return Failure("--teams takes two names: home,away");
    a.teams = std::pair{std::string(kovo_base::trim(v.substr(0, comma))),
                        std::string(kovo_base::trim(after_comma(v, comma)))};
    a.quick = true;
  } else if (arg == "--seed") {
    auto n = parse_unsigned<std::uint32_t>(v);
    if (!n) return Failure(arg + ": " + n.error());
    a.seed = *n;
  } else if (arg == "--mode") {
    const auto mode = find_mode(v);
    if (!mode) return Failure("--mode: no mode called " + std::string(v));
    a.rules = with_mode(a.rules, *mode);
  } else if (arg == "--play-to") {
    return play_to(arg, v, a);
  } else if (arg == "--shot-clock") {
    return shot_clock(arg, v, a);
  } else if (arg == "--difficulty") {
    return difficulty_of(v, a);
  } else if (arg == "--unlimited-turbo") {
    a.rules.setup_word |= 1;
  } else if (arg == "--full-meters") {
    a.meters = Meters::Level2;
  } else if (arg == "--level1") {
    a.meters = Meters::Level1;
  } else if (arg == "--level2-at") {
    return level2_at(v, a);
  } else if (arg == "--level2-script") {
    auto n = parse_unsigned<std::uint64_t>(v);
    if (!n) return Failure(fmt::format("--level2-script: {} is not a script", v));
    a.level2_script = *n;
  } else {
    return false;
  }
  return true;
}

// --widescreen's value: off, on or wide.
Took widescreen(std::string_view v, GameArgs& a) {
  const std::string w = kovo_base::ascii_lower(v);
  if (w == "off") {
    a.widescreen = 0;
  } else if (w == "on") {
    a.widescreen = 1;
  } else if (w == "wide") {
    a.widescreen = 2;
  } else {
    return Failure(fmt::format("--widescreen: {} is not off, on or wide", v));
  }
  return true;
}

// The clocks, the screen and the pictures: the speed, the screenshots and their times, the demo's
// delay and the scripted keys.
Took picture_option(const std::string& arg, std::string_view v, Reading& r) {
  GameArgs& a = r.a;
  const auto reason = [&](const std::string& why) { return Failure(arg + ": " + why); };
  if (arg == "--speed") {
    auto s = parse_float<float>(v);
    if (!s) return reason(s.error());
    // The virtual clock runs at a finite speed of 0 or more.
    if (!(*s >= 0.0f) || std::isinf(*s)) {
      return Failure(fmt::format("--speed: {} is not a speed (a finite number, 0 or more)", v));
    }
    a.speed = *s;
  } else if (arg == "--widescreen") {
    return widescreen(v, a);
  } else if (arg == "--screenshot") {
    const fs::path path(v);
    a.screenshot = path;
    a.quick = true;
  } else if (arg == "--at") {
    auto s = parse_float<float>(v);
    if (!s) return reason(s.error());
    a.at = *s;
  } else if (arg == "--at-real") {
    a.at_real = true;
  } else if (arg == "--at-transition") {
    auto n = parse_unsigned<std::uint64_t>(v);
    if (!n) return reason(n.error());
    a.at_transition = *n;
  } else if (arg == "--every") {
    auto s = parse_float<float>(v);
    if (!s) return reason(s.error());
    a.every = *s;
  } else if (arg == "--count") {
    auto n = parse_unsigned<std::uint64_t>(v);
    if (!n) return reason(n.error());
    a.count = *n;
  } else if (arg == "--demo-delay") {
    auto s = parse_float<double>(v);
    if (!s) return reason(s.error());
    a.demo_delay = *s;
  } else if (arg == "--keys") {
    auto keys = parse_keys(v);
    if (!keys) return Failure(keys.error());
    a.keys = std::move(*keys);
  } else if (arg == "--keys-real") {
    a.keys_real = true;
  } else {
    return false;
  }
  return true;
}

// --side's value: home, away or any.
Took side_of(std::string_view v, Reading& r) {
  const std::string s = kovo_base::ascii_lower(v);
  if (s == "home") {
    r.online().side = 0;
  } else if (s == "away") {
    r.online().side = 1;
  } else if (s == "any") {
    r.online().side = std::nullopt;
  } else {
    return Failure(fmt::format("--side: {} is not home, away or any", v));
  }
  return true;
}

// Online play: hosting or joining, the match, the name, the side and the seat's switches.
Took online_option(const std::string& arg, std::string_view v, Reading& r) {
  if (arg == "--host") {
    r.online();
    r.hosting = true;
  } else if (arg == "--port") {
    r.online();
    auto n = parse_unsigned<std::uint16_t>(v);
    if (!n) return Failure(arg + ": " + n.error());
    r.port = *n;
  } else if (arg == "--join" || arg == "--create") {
    r.online().join = std::string(v);
    if (arg == "--create") r.online().create = true;
  } else if (arg == "--match") {
    r.online().match_name = std::string(v);
  } else if (arg == "--name") {
    r.online().name = std::string(v);
  } else if (arg == "--side") {
    return side_of(v, r);
  } else if (arg == "--ready") {
    r.online().ready = true;
  } else if (arg == "--bot") {
    r.online().bot = true;
  } else if (arg == "--local") {
    r.online().local = true;
  } else if (arg == "--players") {
    if (v != "2" && v != "6") return Failure(fmt::format("--players: 2 or 6, not {}", v));
    r.online().players = static_cast<std::uint8_t>(v[0] - '0');
  } else {
    return false;
  }
  return true;
}

// The command line read whole: --menu overrides every option that asks for a quick match; a host
// plays on --port (else the default) and on the home side unless told another; --local goes with
// --host, and the online seat's options with --host or --join.
tl::expected<GameArgs, std::string> settle(Reading r) {
  GameArgs& a = r.a;
  if (r.menu) a.quick = false;
  if (a.online && r.hosting) {
    a.online->host = r.port.value_or(online::kDefaultPort);
    if (!a.online->side) a.online->side = 0;
  }
  if (a.online && a.online->local && !r.hosting) return Failure("--local goes with --host");
  if (a.online && !r.hosting && !a.online->join) {
    return Failure("--match, --name, --side, --ready and --bot go with --host or --join");
  }
  return std::move(r.a);
}

}  // namespace

tl::expected<GameArgs, std::string> parse_args(std::span<const std::string> args) {
  // The steps an option is offered to, in turn, until one takes it.
  static constexpr std::array<Took (*)(const std::string&, std::string_view, Reading&), 5> kSteps{
      file_option, start_option, match_option, picture_option, online_option};
  Reading r;
  r.a.save = default_save_path();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") return Failure(usage());
    std::string_view v;
    if (takes_value(arg)) {
      if (i + 1 >= args.size()) return Failure(arg + " needs a value");
      v = args[++i];
    }
    bool taken = false;
    for (const auto step : kSteps) {
      const Took took = step(arg, v, r);
      if (!took) return Failure(took.error());
      if ((taken = *took)) break;
    }
    if (!taken) return Failure("unknown argument " + arg + "\n" + usage());
  }
  return settle(std::move(r));
}

}  // namespace kovo_game
