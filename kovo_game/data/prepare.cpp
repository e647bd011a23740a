/*
 * Turns story progress into a match set-up and works out what hangs on that match: the meter
 * weight, the ball letter, league results and nicknames. A city event takes its opposing team from
 * the tournament bracket or the default and has lineup::choose pick the three players; a league
 * game takes the first three of both rosters. Either way the user's side is 1 and the opponent's
 * is 0. Fields are filled as the checks pass, so a refusal can leave a set-up partly written. The
 * weight functions read the set-up back and therefore need one already prepared.
 */
#include "kovo_game/data/prepare.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/panic.hpp"
#include "kovo_game/data/lineup.hpp"
#include "kovo_game/data/session.hpp"
#include "kovo_game/data/story/select.hpp"
#include "kovo_sim/career/bracket.hpp"
#include "kovo_sim/rules/meter.hpp"

#include <fmt/format.h>

namespace kovo_game::story {

namespace {

namespace career = kovo_sim::career::story;
using kovo_base::error::Error;
using kovo_sim::career::bracket::Bracket;
using kovo_sim::career::bracket::Entrant;

constexpr std::size_t kThree = 3;
// Index into setup.teams and setup.players for the user's crew or league team; the opponent sits
// at index 0.
constexpr std::size_t kAwaySide = 1;
constexpr std::size_t kReputationValue = 15;  // the match loader writes the story's reputation here
constexpr std::int16_t kLevelStep = 11;
constexpr std::size_t kBallCheat = 4;
constexpr std::uint32_t kPlainBall = 2;
// Indexed by the cheat word less one, so word 1 gives 'a', word 2 'e' and word 10 'a' again.
constexpr std::string_view kBallLetters = "aefgkhmija";
// The league game's rules: game type 0, a 24-second clock, play to 21.
constexpr std::uint32_t kLeagueGameType = 0, kLeagueClock = 2;
constexpr std::int32_t kLeaguePlayTo = 21;

kovo_base::Result<void> refuse(std::string text) { return kovo_base::fail(Error::text(std::move(text))); }

// The mask 0x3AC has bits 2, 3, 5, 7, 8 and 9 set, and those are the tournament events. The test
// against 32 comes first because shifting a 32-bit value by 32 or more is undefined.
bool tournament_event(std::size_t event) { return event < 32 && ((0x3ACu >> event) & 1u) != 0; }

// The pointer refers into story.brackets, so it must not be kept across a change to that vector.
// Null means the story holds no bracket for the event.
const Bracket* stored_bracket(const Story& story, std::size_t event) {
  for (const auto& b : story.brackets)
    if (b.event == event) return &b.bracket;
  return nullptr;
}

// The court's id text into the set-up, or the refusal naming its index.
kovo_base::Result<void> set_court(const setup::Disc& disc, std::size_t court, setup::MatchSetup& setup) {
  if (court >= disc.courts.size()) return refuse(fmt::format("no such court #{}", court));
  setup.court = disc.courts[court].archive;
  return {};
}

bool has_three(const setup::Disc& disc, std::size_t team) {
  return team < disc.teams.size() && disc.teams[team].players.size() >= kThree;
}

// Indexes both tables without checks; callers must have has_three true for this team first.
void take_first_three(const setup::Disc& disc, std::size_t team, std::size_t side, setup::MatchSetup& setup) {
  setup.teams[side] = team;
  for (std::size_t k = 0; k < kThree; ++k) setup.players[side][k] = disc.teams[team].players[k];
}

// The away side becomes the crew: its first three on team 37.
void seat_crew(const Story& story, setup::MatchSetup& setup) {
  const std::vector<std::uint16_t> seats = crew_seats(story.crew, kThree);
  for (std::size_t k = 0; k < seats.size(); ++k) setup.players[kAwaySide][k] = seats[k];
  setup.teams[kAwaySide] = kCrewSide;
}

// Who the crew plays and how the opponent's three are drawn.
struct Opponent {
  std::size_t team = kDefaultOpponent;
  bool tournament = false;
  std::uint32_t seed = 0;    // the tournament's draw seed
  std::uint32_t offset = 0;  // the round offset: whole threes the draw throws away first
};

kovo_base::Result<Opponent> tournament_opponent(const Story& story, std::size_t event) {
  const Bracket bracket = story.tournament(event);
  const auto game = bracket.current();
  if (!game) return kovo_base::fail(Error::text("this tournament is over"));
  // The current game names the slot and the side the crew stands on; the rival is the other side
  // of that slot.
  const Entrant& rival = bracket.slots[game->slot].sides[game->side == 0 ? 1 : 0];
  Opponent o;
  o.tournament = true;
  if (rival.tag == Entrant::Tag::Team) {
    o.team = rival.team;
  } else if (rival.tag == Entrant::Tag::Cpu) {
    o.team = kDefaultOpponent;
  } else {
    return kovo_base::fail(Error::text("no opponent yet"));
  }
  // Every game of one tournament draws from the same seed: one below the first generated crew's
  // number when round 0 opens against one, else the bracket's own.
  const auto first_round = bracket.round_rows(0);
  // Falls back to slot 0 when round 0 has no rows, so there is still an opener to look at.
  const std::size_t first = first_round.empty() ? 0 : first_round.front();
  const Entrant& opener = bracket.slots[first].sides[1];
  o.seed = opener.tag == Entrant::Tag::Cpu ? opener.number - 1u : bracket.seed;
  // In shape 2 the offset is counted from the seed: an opener numbered 5 gives seed 4, and a
  // generated rival numbered 7 then gives offset 3. A team rival gets a flat 3. Other shapes use
  // the round number, so round 0 throws nothing away.
  if (bracket.shape == 2) {
    o.offset = rival.tag == Entrant::Tag::Cpu ? rival.number - o.seed : 3u;
  } else {
    o.offset = static_cast<std::uint32_t>(game->round);
  }
  return o;
}

// The records user named by the set-up's first seat; none without a name or such a user.
std::optional<std::size_t> first_seat_user(const Story& story, const setup::MatchSetup& setup) {
  if (setup.user_names.empty() || !setup.user_names.front()) return std::nullopt;
  return story.records.user(*setup.user_names.front());
}

// Each region has 8 bits in league_wins: region 2, game 3 is bit 19.
bool league_won(const Story& story, std::size_t region, std::size_t game) {
  return (story.league_wins >> (region * 8 + game) & 1u) != 0;
}
// The user's own team fills one of a region's places and cannot be played, so callers count that
// place as already beaten.
bool own_team(const Story& story, std::uint16_t team) {
  return story.league_held && *story.league_held == team;
}

// Level is reputation divided by 11, rounded down: 35 gives 3 and a negative value gives 0. A
// leader who is not a created player, or whose row lacks the reputation cell, is level 0. The
// value is read from the disc's player row, not from story.reputation.
std::uint8_t leader_level(const Story& story, const setup::Disc& disc) {
  if (story.crew.empty() || story.crew.front() >= disc.players.size()) return 0;
  const kovo_assets::db::Player& leader = disc.players[story.crew.front()];
  if (leader.team != kovo_assets::db::kCreatedPlayerTeam || leader.cells.size() <= kReputationValue) return 0;
  return static_cast<std::uint8_t>(std::max<std::int16_t>(leader.cells[kReputationValue], 0) / kLevelStep);
}

std::optional<float> event_weight(std::size_t event, const Story& story, const setup::Disc& disc,
                                  const setup::MatchSetup& setup) {
  if (event >= career::kEventsCount) return std::nullopt;
  std::optional<kovo_sim::rules::meter::BracketRound> round;
  // Only a bracket held by the story with a game still to play supplies a round; otherwise the
  // weight is worked out without one.
  if (const Bracket* b = stored_bracket(story, event)) {
    if (const auto game = b->current())
      round = kovo_sim::rules::meter::BracketRound{game->round, b->rounds()};
  }
  return kovo_sim::rules::meter::career_weight(leader_level(story, disc), career::EVENTS[event].tier, round,
                                               setup.teams[0] >= kFirstStrongTeam);
}

std::optional<float> league_weight(const LeagueGame& game, const Story& story,
                                   const setup::MatchSetup& setup) {
  if (game.region >= career::kRegions) return std::nullopt;
  const career::Region& r = career::REGIONS[game.region];
  bool all_beaten = true;
  std::size_t count = 0;
  for (std::size_t g = 0; g < r.length; ++g) {
    const bool won = league_won(story, game.region, g);
    const bool own = own_team(story, r.teams[g]);
    if (!own && !won) all_beaten = false;
    // The game being played counts once even if it was won before. With game 0 won, the own team
    // at 1 and game 2 being played, count is 3. A legends game has index r.length, which the loop
    // never reaches, so it adds nothing.
    if (won || own || g == game.game) ++count;
  }
  return kovo_sim::rules::meter::league_weight(static_cast<std::uint8_t>(setup.rules.difficulty), all_beaten,
                                               count);
}

// Rating bands of the nickname award.
std::uint8_t bin_a(std::int32_t v) {
  if (v <= 0) return 0;
  if (v <= 20) return 1;
  if (v <= 40) return 2;
  if (v <= 60) return 3;
  if (v <= 80) return 4;
  if (v <= 90) return 5;
  return 6;
}
// Stricter than bin_a in the low and middle range: 5 is band 0 here but 1 there, and 45 is band 2
// here but 3 there. From 71 up the two agree.
std::uint8_t bin_b(std::int32_t v) {
  if (v < 10) return 0;
  if (v <= 30) return 1;
  if (v <= 50) return 2;
  if (v <= 70) return 3;
  if (v <= 80) return 4;
  if (v <= 90) return 5;
  return 6;
}
// The rating each category stands for.
constexpr std::array<std::size_t, 7> kCategoryRating{0, 2, 4, 5, 6, 7, 3};

// Unsigned arithmetic, so the product wraps modulo 2^32 as the generator requires.
std::uint32_t lcg(std::uint32_t seed) { return seed * 1103515245u + 12345u; }

}  // namespace

// --- Match set-up ---

kovo_base::Result<void> prepare(std::size_t event, const Story& story, const setup::Disc& disc,
                                setup::MatchSetup& setup, session::Session& dice) {
  // Later steps rely on this check: seat_crew fills three places and match_ballers is given
  // crew.front().
  if (story.crew.size() < kThree) return refuse("pick your crew first");
  if (event >= career::kEventsCount) throw kovo_base::Panic(fmt::format("city event {} out of range", event));
  setup.rules = career::event_rules(event, setup.rules);
  KOVO_TRY_VOID(set_court(disc, career::EVENTS[event].court, setup));
  seat_crew(story, setup);

  Opponent opponent;
  if (tournament_event(event)) {
    KOVO_TRY(opponent, tournament_opponent(story, event));
  } else {
    opponent.seed = static_cast<std::uint32_t>(event);
  }
  setup.teams[0] = opponent.team;
  dice.team_set(setup, 0);

  // Taken after team_set, so whatever that call does to the seed is kept when the value is put
  // back below.
  const std::uint32_t seed_before = dice.seed;
  lineup::Career pool;
  pool.crew.assign(story.crew.begin(), story.crew.end());
  const std::vector<std::uint16_t> others = match_ballers(story.ballers, story.crew.front());
  pool.others.assign(others.begin(), others.end());
  pool.unlocked = [&](std::size_t p) { return lineup::unlocked(disc.players, story, p); };
  pool.cleared = [&](std::size_t e) { return story.cleared(e); };
  pool.event = static_cast<std::uint32_t>(event);
  pool.redraws = opponent.offset;
  // Only tournaments override the seed, which makes their line-ups repeatable; other events draw
  // from dice.seed.
  const std::optional<std::uint32_t> seed_override =
      opponent.tournament ? std::optional<std::uint32_t>(opponent.seed) : std::nullopt;
  const std::array<std::size_t, 3> three = lineup::choose(
      lineup::Book::of(disc), lineup::Pool{pool}, opponent.team, lineup::KeepOut{}, seed_override, dice.seed);
  if (opponent.tournament) {
    // The tournament's fixed seed must not leak into the run's later draws.
    if (dice.start) {
      // A session with a fixed start is reseeded; any other gets back the seed it had before the
      // draw.
      dice.reseed();
    } else {
      dice.seed = seed_before;
    }
  }
  setup.players[0] = three;
  setup.teams[kAwaySide] = kCrewSide;
  return {};
}

kovo_base::Result<void> prepare_league(std::size_t region, std::size_t column, const Story& story,
                                       const setup::Disc& disc, setup::MatchSetup& setup) {
  if (region >= career::kRegions) return refuse("no such league region");
  const std::optional<std::uint16_t> rival = story.league_opponent(region, column);
  if (!rival) return refuse("no such league opponent");
  const career::Region& r = career::REGIONS[region];
  // Column r.length, one past the region's teams, is the legends game and stays closed until the
  // story opens it.
  if (column == r.length && !story.league_boss_open(region))
    return refuse("Beat every league team in this region to play its legends");
  if (!story.league_held || !has_three(disc, *story.league_held))
    return refuse("Choose a team for the League Challenge first");
  setup.rules =
      kovo_sim::rules::Rules::from_setup(kLeagueGameType, kLeagueClock, kLeaguePlayTo, 0, setup.rules);
  KOVO_TRY_VOID(set_court(disc, r.court, setup));
  take_first_three(disc, *story.league_held, kAwaySide, setup);
  // The console trusted its league tables to name only teams it had; an opponent past the team
  // table is refused here like one without three players.
  if (!has_three(disc, *rival)) return refuse("the league opponent has no roster to play");
  take_first_three(disc, *rival, 0, setup);
  return {};
}

// --- The league's records user ---

std::vector<career::Notice> play_league_for_setup(Story& story, const setup::MatchSetup& setup,
                                                  std::size_t region, std::size_t column,
                                                  const career::Outcome& outcome) {
  // League progress is recorded only for a local match with exactly one seat, on the user's side.
  // Any other match returns no notices and leaves the story alone.
  if (setup.computer_only || setup.online || setup.seats.size() != 1 || setup.seats.front().side != kAwaySide)
    return {};
  const std::optional<std::size_t> user = first_seat_user(story, setup);
  // The league belongs to one records user, compared by name. A set-up without a known user
  // matches only a league that was also selected without one.
  const bool same = story.league_user_selected &&
                    (user ? story.league_user == story.records.users[*user].name : !story.league_user);
  // A change of user restarts the league before the result goes in, so the new user's game is not
  // added to the previous user's run.
  if (!same) {
    (void)story.select_league_user(user);
    story.restart_league();
  }
  return story.play_league(region, column, outcome);
}

// Restarts even when the same user is already selected, unlike play_league_for_setup.
void begin_league_for_setup(Story& story, const setup::MatchSetup& setup) {
  (void)story.select_league_user(first_seat_user(story, setup));
  story.restart_league();
}

// --- Loading and results ---

std::optional<float> meter_weight(const Running& running, const Story& story, const setup::Disc& disc,
                                  const setup::MatchSetup& setup) {
  if (const CareerEvent* e = running.event()) return event_weight(e->event, story, disc, setup);
  if (const LeagueGame* g = running.league()) return league_weight(*g, story, setup);
  return std::nullopt;
}

// A special case comes before the table: with cheat word 2, a league game gives 'a' instead of 'e'
// when every other team of the region is won or the user's own and the region's legends are not
// yet beaten. Words outside 1 to 10 also give 'a'.
char match_ball_suffix(const setup::MatchCheats& cheats, const Running& running, const Story& story) {
  const std::uint32_t ball = cheats.words[kBallCheat];
  if (ball == kPlainBall) {
    if (const LeagueGame* g = running.league()) {
      if (g->region < career::kRegions) {
        const career::Region& r = career::REGIONS[g->region];
        const bool legends_beaten = ((story.regions_cleared >> g->region) & 1u) != 0;
        if (g->game <= r.length && !legends_beaten) {
          bool rest_won = true;
          for (std::size_t k = 0; k < r.length; ++k) {
            // The game in hand is not required to be won. For the legends game the index matches
            // no k, so the whole region must be.
            if (k == g->game) continue;
            if (!league_won(story, g->region, k) && !own_team(story, r.teams[k])) rest_won = false;
          }
          if (rest_won) return 'a';
        }
      }
    }
  }
  return ball >= 1 && ball <= kBallLetters.size() ? kBallLetters[ball - 1] : 'a';
}

// Compares bands, not raw ratings, so a higher rating in the same band does not win. Eight sums of
// 50 stay at category 1; raising s[4] to 70 lifts it from band 3 to 4 and gives category 2. s[1]
// plays no part.
std::uint8_t nickname_category(const std::array<std::int32_t, 8>& s) {
  const auto strength = [&](std::uint8_t k) {
    const std::int32_t v = std::clamp(s[kCategoryRating[k]], 0, 99);
    return k == 0 ? bin_b(v) : bin_a(v);
  };
  // Each challenger must be strictly stronger, so a tie keeps the earlier choice.
  std::uint8_t k = bin_a(s[7]) > bin_a(s[2]) ? 5 : 1;
  if (bin_b(s[0]) > strength(k)) k = 0;
  if (bin_a(s[6]) > strength(k)) k = 4;
  if (bin_a(s[5]) > strength(k)) k = 3;
  if (bin_a(s[3]) > strength(k)) k = 6;
  if (bin_a(s[4]) > strength(k)) k = 2;
  return k;
}

// Depends on nothing but these four story values, so an unchanged story rolls the same number
// again. All products wrap at 32 bits.
std::uint32_t nickname_roll(const Story& story) {
  const auto reputation = static_cast<std::uint32_t>(static_cast<std::int32_t>(story.reputation));
  return (story.wins * 40503u) ^ (story.game * 2654435761u) ^ (story.losses * 65537u) ^ (reputation * 97u);
}

std::string give_nickname_with_roll(Story& story, const setup::Disc& disc, std::uint32_t roll) {
  if (story.crew.empty() || story.crew.front() >= disc.players.size()) return {};
  const kovo_assets::db::Player& leader = disc.players[story.crew.front()];
  std::array<std::int32_t, 8> sums{};
  for (std::size_t i = 0; i < sums.size(); ++i)
    sums[i] = std::int32_t{leader.ratings[i]} + std::int32_t{story.boosts[i]};
  const std::uint8_t k = nickname_category(sums);
  const auto first = std::find_if(disc.nicknames.begin(), disc.nicknames.end(),
                                  [&](const kovo_assets::db::Nickname& n) { return n.category == k; });
  // With no nickname of this category the message is still returned, but the story is left
  // unchanged.
  if (first == disc.nicknames.end()) return "You've earned a nickname!";
  std::vector<std::size_t> names = nickname_run(
      disc.nicknames, static_cast<std::size_t>(first - disc.nicknames.begin()), disc.nicknames.size(), k);
  std::uint32_t seed = roll;
  // Shuffles the rows in place, then draws one with a further step. With roll 0 and rows A, B, C,
  // the first swap moves nothing, the second gives A, C, B, and the draw takes index 2, which is
  // B. The list must not be empty, since the draw divides by its size.
  for (std::size_t j = 2; j <= names.size(); ++j) {
    seed = lcg(seed);
    std::swap(names[j - 1], names[(seed & 0x7FFFFFFFu) % j]);
  }
  seed = lcg(seed);
  const std::size_t picked = names[(seed & 0x7FFFFFFFu) % names.size()];
  story.nickname = static_cast<std::uint16_t>(picked);
  story.has_nickname = true;
  return "You've earned a nickname! People have begun to call you \"" + disc.nicknames[picked].text + "\".";
}

std::string give_nickname(Story& story, const setup::Disc& disc) {
  return give_nickname_with_roll(story, disc, nickname_roll(story));
}

std::optional<std::string> nickname_of(const Story& story, const setup::Disc& disc) {
  if (!story.has_nickname) return std::nullopt;
  // The stored 16 bits are read as signed, so 65535 becomes -1 and any value from 32768 up means
  // no nickname. Rows past the disc's table give none as well.
  const auto row = static_cast<std::int16_t>(story.nickname);
  if (row < 0 || static_cast<std::size_t>(row) >= disc.nicknames.size()) return std::nullopt;
  return disc.nicknames[static_cast<std::size_t>(row)].text;
}

}  // namespace kovo_game::story
