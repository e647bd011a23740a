/*
 * Plays a whole match between two teams from a disc and prints a hash, the score and event counts,
 * so that two runs can be compared. The command line picks the disc, seed and tick limit; the
 * first two large enough teams make the plan, and the run loop steps the match until the limit,
 * the end of the game or a failure. Each completed step advances the world or lets a replay hold
 * it still, then folds the resulting state into one running hash. The match keeps a pointer to the
 * disc, so the disc must outlive it.
 */
#include "tools/selfplay/selfplay.hpp"

#include <charconv>
#include <exception>
#include <utility>

#include "base/panic.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <fmt/format.h>

namespace kovo_selfplay {

namespace {

using kovo_base::fail;
using kovo_base::error::Error;
using kovo_sim::World;
using kovo_sim::replay::Replays;

// The 64-bit FNV-1a start value and multiplier. Changing either changes every hash this tool
// prints.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
constexpr std::uint16_t kComputerBit = 0x8000;
constexpr std::uint8_t kEveryScore = 0;  // replay mode 0: every rolled score is replayed
// The longest a replay may hold the world still: far beyond the ring's 300 frames at the slowest
// speed, so only replays that never end reach it.
constexpr std::uint64_t kLongestRest = 20000;

// The whole text must be the number: "12x" stops before its end and gives nothing, as do an empty
// text, "-1" for an unsigned type and 4294967296 for 32 bits.
template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A staged replay counts as well as a playing one, so the world also waits while one is staged.
bool busy(const Replays& r) {
  return r.manager.state == kovo_sim::replay::State::Playing || r.staged.has_value();
}

// Which part of the replays differs, for a round trip that changed them.
std::string replays_difference(const Replays& a, const Replays& b) {
  // Meant for two values already known to differ: "task" is reached by elimination, without being
  // compared.
  if (!(a.manager == b.manager)) return "manager";
  if (!(a.director == b.director)) return "director";
  if (!(a.staged == b.staged)) return "staged";
  return "task";
}

}  // namespace

Result<Options> parse(std::span<const std::string_view> args) {
  Options o;
  auto usage = [] { return fail(Error::text(std::string(kUsage))); };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // An option that needs a value but stands last falls through to the usage error. Otherwise the
    // next argument is taken as it is, even if it begins with a dash.
    const bool has_value = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument later on still ends in the usage error.
      o.help = true;
    } else if (a == "--round-trip") {
      o.round_trip = true;
    } else if (a == "--no-replays") {
      o.replays = false;
    } else if (a == "--iso" && has_value) {
      o.iso = std::filesystem::path(std::string(args[++i]));
    } else if (a == "--ticks" && has_value) {
      const auto n = number<std::uint64_t>(args[++i]);
      if (!n) return usage();
      o.ticks = *n;
    } else if (a == "--seed" && has_value) {
      const auto n = number<std::uint32_t>(args[++i]);
      if (!n) return usage();
      o.seed = *n;
    } else {
      return usage();
    }
  }
  return o;
}

// --- The match ---

Match::Match(World world, const kovo_matchdata::disc::Disc& disc, Settings settings, Replays replays)
    : world_(std::move(world)),
      disc_(&disc),
      settings_(settings),
      replays_(std::move(replays)),
      hash_(kFnvOffset) {
  // One input per player, filled once here and handed to the world unchanged at every step.
  kovo_sim::input::Input in;
  if (settings_.seats == Seats::Computer) in.buttons = kComputerBit;
  inputs_.assign(world_.players.size(), in);
}

Result<Match> Match::start(const kovo_matchdata::disc::Disc& disc, const kovo_matchdata::match::Plan& plan,
                           Settings settings) {
  auto world = kovo_matchdata::match::world(disc, plan);
  if (!world) return fail(world.error());
  return Match(std::move(*world), disc, settings);
}

Result<void> Match::step() {
  // Decided before the replays are updated, so a replay that begins during this step holds the
  // world from the next one.
  stepped_ = !(settings_.replays && busy(replays_));
  std::vector<kovo_sim::Event> events;
  if (stepped_) {
    world_.step(inputs_);
    ++world_ticks_;
    resting_ = 0;
    // Copied only when the world moved. On a resting step the list stays empty, so the last tick's
    // events are not handed to the replays again.
    events = world_.events;
  } else if (++resting_ > kLongestRest) {
    return fail(Error::text("the replays held the world still for {} ticks", kLongestRest));
  }
  if (settings_.replays) replays_.update(world_, events, stepped_, {}, kEveryScore, false);
  if (stepped_) record(events);

  // Comes before the hashing, so the hash is taken from the state that was read back.
  if (settings_.round_trip) KOVO_TRY_VOID(round_trip());

  const std::uint64_t sum = world_.checksum();
  std::array<std::uint8_t, 8> bytes{};
  // Lowest byte first, whatever the machine's byte order: a sum of 0x0102 gives 2, 1 and then six
  // zeros.
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(sum >> (8 * k));
  fold(bytes);
  // Resting steps are folded too, so the hash also depends on how long the replays last.
  if (settings_.replays) fold(replays_.encode());
  return {};
}

void Match::record(const std::vector<kovo_sim::Event>& events) {
  for (const auto& e : events) {
    ++tally_.events[e.kind()];
    // Keeps the first end of the game; later such events are only counted.
    if (e.get_if<kovo_sim::event::GameOver>() != nullptr && !tally_.game_over) tally_.game_over = world_.tick;
  }
  if (const auto holder = world_.ball.holder(); holder && *holder < world_.players.size()) {
    const std::size_t team = world_.players[*holder].team;
    if (team < tally_.held_by_team.size()) tally_.held_by_team[team] = true;
  }
}

Result<void> Match::round_trip() {
  auto back = World::from_snapshot(world_.to_snapshot());
  if (!back) return fail(Error::text("the snapshot does not read back: {}", back.error().to_string()));
  // The disc's data must be installed before the comparison and before this world takes over the
  // match.
  if (auto installed = disc_->install(*back); !installed) {
    return fail(Error::text("the read world does not take the disc data: {}", installed.error().to_string()));
  }
  if (const auto field = read_back_difference(world_, *back)) {
    return fail(Error::text("the snapshot round trip changes {}", field->empty() ? "the world" : *field));
  }
  // The match plays on from the copy, so a loss the comparison misses can still show in later
  // hashes.
  world_ = std::move(*back);

  auto replays = Replays::decode(replays_.encode());
  if (!replays) return fail(Error::text("the replays do not read back: {}", replays.error().to_string()));
  if (!(*replays == replays_)) {
    return fail(
        Error::text("the replays' round trip changes their {}", replays_difference(replays_, *replays)));
  }
  replays_ = std::move(*replays);
  return {};
}

void Match::fold(std::span<const std::uint8_t> bytes) {
  // The hash carries over between calls and wraps at 64 bits, so the order of the folds is part of
  // the result.
  for (const std::uint8_t b : bytes) hash_ = (hash_ ^ b) * kFnvPrime;
}

std::optional<std::string> read_back_difference(const World& w, World back) {
  // Where both sides hold equal contents, the copy takes w's own gait before the diff; a missing
  // or unequal one is left for the diff to judge. The copy is by value, so the caller's world
  // keeps its own.
  if (back.gait && w.gait && *back.gait == *w.gait) back.gait = w.gait;
  if (back.staged_config && w.staged_config && *back.staged_config == *w.staged_config) {
    back.staged_config = w.staged_config;
  }
  return kovo_sim::diff(w, back);
}

// --- Running ---

std::optional<std::string> not_played(const Tally& tally) {
  std::vector<std::string> missing;
  auto count = [&](const auto kind) {
    using Kind = decltype(kind);
    // A default event of the kind supplies the index, so no position in the tally is written by
    // hand.
    return tally.events[kovo_sim::Event(Kind{}).kind()];
  };
  if (count(kovo_sim::event::Score{}) == 0) missing.emplace_back("no Score");
  if (count(kovo_sim::event::Pass{}) == 0) missing.emplace_back("no Pass");
  if (count(kovo_sim::event::Shot{}) == 0) missing.emplace_back("no Shot");
  if (!tally.held_by_team[0] || !tally.held_by_team[1]) missing.emplace_back("the ball never changed hands");
  if (missing.empty()) return std::nullopt;
  return fmt::format("the match was not played: {}", fmt::join(missing, ", "));
}

Outcome run(Match& match, std::uint64_t ticks, const std::function<void(const Match&)>& each) {
  Outcome out;
  // The limit counts world ticks, not steps, so replays do not use it up. With a limit of 0
  // nothing is stepped, and a fresh match is reported as not played.
  while (match.world_ticks() < ticks && !match.tally().game_over) {
    // Read before the step, which may fail with the world already moved: a failure while stepping
    // from tick 41 is reported as tick 42.
    const std::uint64_t tick = match.world().tick;
    std::optional<std::string> stop;
    try {
      if (auto stepped = match.step(); !stepped) stop = stepped.error().to_string();
    } catch (const kovo_base::Panic& e) {
      stop = e.what();
    } catch (const std::exception& e) {
      stop = fmt::format("exception: {}", e.what());
    }
    if (stop) {
      out.ticks = match.world_ticks();
      out.failure = fmt::format("tick {}: {}", tick + 1, *stop);
      return out;
    }
    if (each) each(match);
  }
  out.ticks = match.world_ticks();
  // Reaching the limit is no failure in itself; the tally decides whether a match took place.
  out.failure = not_played(match.tally());
  out.played = !out.failure;
  return out;
}

std::string report(const Match& match, const Outcome& outcome) {
  const auto& w = match.world();
  std::string text = fmt::format("hash {:016x}\nticks {}\nscore {} {}\n", match.hash(), outcome.ticks,
                                 w.goal_scores[0], w.goal_scores[1]);
  if (const auto over = match.tally().game_over) {
    text += fmt::format("game over at tick {}\n", *over);
  } else {
    text += "game over none\n";
  }
  static const auto kNames = [] {
    std::array<std::string_view, kovo_sim::kEventKinds> names{};
    // Names follow the order of the variant's alternatives. They are paired with the tally by
    // index below, so an event's kind() must number them in the same order.
    [&]<std::size_t... K>(std::index_sequence<K...>) {
      ((names[K] = std::variant_alternative_t<K, kovo_sim::EventValue>::kName), ...);
    }
    (std::make_index_sequence<kovo_sim::kEventKinds>{});
    return names;
  }();
  // Kinds that never happened are printed with 0, so every report has the same event lines.
  for (std::size_t k = 0; k < kNames.size(); ++k) {
    text += fmt::format("event {} {}\n", kNames[k], match.tally().events[k]);
  }
  return text;
}

// --- The disc and the teams ---

Result<kovo_matchdata::disc::Disc> read_disc(const std::optional<std::filesystem::path>& iso) {
  if (iso) {
    auto image = kovo_assets::iso::Iso::open(*iso);
    if (!image) return fail(image.error());
    return kovo_matchdata::disc::Disc::read(*image);
  }
  // With no path given, the sample match disc is built in memory and read through the same reader.
  auto image = kovo_assets::iso::Iso::open(
      kovo_assets::iso::ImageReader::from_bytes(kovo_testkit::MatchDisc::make().image()));
  if (!image) return fail(image.error());
  return kovo_matchdata::disc::Disc::read(*image);
}

Result<kovo_matchdata::match::Plan> first_two_teams(const kovo_matchdata::disc::DiscTables& tables,
                                                    std::uint32_t seed) {
  std::vector<std::size_t> full;
  // Takes teams in table order and stops at two: with 2, 5 and 3 players, teams 1 and 2 are
  // chosen.
  for (std::size_t t = 0; t < tables.teams.size() && full.size() < 2; ++t) {
    if (tables.teams[t].players.size() >= 3) full.push_back(t);
  }
  if (full.size() < 2) return fail(Error::text("the disc has fewer than two teams of three players"));
  KOVO_TRY(auto plan, kovo_matchdata::match::Plan::make(tables, full[0], full[1]));
  plan.seed = seed;
  return plan;
}

// Returns 2 when no match could be started, 1 when the match failed or was not really played, and
// 0 otherwise, help included.
int main(std::span<const std::string_view> args, std::FILE* out, std::FILE* err) {
  const auto options = parse(args);
  if (!options) {
    fmt::print(err, "{}\n", options.error().to_string());
    return 2;
  }
  if (options->help) {
    fmt::print(out, "{}\n", kUsage);
    return 0;
  }
  const auto disc = read_disc(options->iso);
  if (!disc) {
    fmt::print(err, "kovo-selfplay: the disc: {}\n", disc.error().to_string());
    return 2;
  }
  const auto plan = first_two_teams(disc->tables, options->seed);
  if (!plan) {
    fmt::print(err, "kovo-selfplay: {}\n", plan.error().to_string());
    return 2;
  }
  auto match = Match::start(*disc, *plan, {Seats::Computer, options->round_trip, options->replays});
  if (!match) {
    fmt::print(err, "kovo-selfplay: the match: {}\n", match.error().to_string());
    return 2;
  }
  const Outcome outcome = run(*match, options->ticks);
  // Printed before the failure is looked at, so a broken run still shows its hash and counts up to
  // that point.
  fmt::print(out, "{}", report(*match, outcome));
  if (outcome.failure) {
    fmt::print(err, "kovo-selfplay: {}\n", *outcome.failure);
    return 1;
  }
  return 0;
}

}  // namespace kovo_selfplay
