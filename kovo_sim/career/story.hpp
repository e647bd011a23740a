// The story: one installation's whole single-player progression, and the body of its save file.
// It holds the running career and ten stored career slots, the legend career's per-event progress,
// the league challenge, the lessons, the point pools, created players and teams, unlocks, the user
// records and the saved options. The client changes it after every match and purchase and writes
// it back; peers and the roster code exchange stories in the same bytes.
//
// Plain values and functions only: no engine, no files, no clock. Operations that change the story
// answer whether they were done (a refused one changes nothing) or the notices the player should
// see; questions are pure. Point additions saturate at their field's width.
//
// Ids: created players are player records 234 + slot (slots 0..9); disc teams 0..28 take sixth
// men; city events 0..16; cities 0..5; league regions 0..4; lessons 0..25; career slots 0..9.
// An event past 16 handed to an operation is our bug (kovo_base::Panic); city_of alone answers 0.
//
// The save ("SVST", version 1), little-endian; a text is a u8 length and that many UTF-8 bytes:
//   offset  size   content
//   0       4      "SVST"
//   4       4      version, 1
//   8       4x5    game, wins, losses, development_points, reward_points
//   28      17     event_points
//   45      2      reputation (i16)
//   47      4+2n   crew: u32 n (at most 4096), n x u16
//   then    18     boosts, 9 x i16
//           4+4    special_cleared, tournaments_won
//           8+1    league_wins, regions_cleared (the guest's)
//           1+1+1  has_nickname, league_complete, reserved 0
//           4+2n   unlocked_teams (at most 1024), unlocked_players, owned_cards (at most 4096 each)
//           4      lesson bits (the guest's school_completed)
// then sections until the end: "BALR", "TEAM" and "MOVE" are a tag, a u32 record count and the
// records; every other section is a tag, a u32 body length and the body. A tag we do not know ends
// the sections; fewer than 8 bytes after the header, or fewer than 4 after a section, are ignored.
// Written in this order when their condition holds:
//   BALR ballers  TEAM created teams  RECS records  OPTS settings  BRKT running brackets
//   CARS careers  PKUP pick-up wins  MILE milestones, regions_done, school_failed, feats
//   UNLK unlocked moves  MOVE move lists  DPTS credits  LGE3 league roster  LGE2 league bits form
//   SCTR lesson trophy  NKRW nickname form  NKPN nickname calls  WARD wardrobes  CTEM crew teams
//   BICN baller icons  SIXM sixth men
// ("QVD2" and "QVD3" are older names of "LGE2" and "LGE3"). A save without "LGE2", "SCTR" or
// "NKRW" is an older form and is brought up to date when read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "kovo_sim/career/bracket.hpp"
#include "kovo_sim/career/cab.hpp"
#include "kovo_sim/career/records.hpp"
#include "kovo_sim/rules/rules.hpp"

namespace kovo_sim::career::story {

inline constexpr std::size_t kEventsCount = 17;
inline constexpr std::size_t kCareerSlots = 10;
inline constexpr std::size_t kBallerSlots = 10;
inline constexpr std::size_t kMostBallers = 10;
inline constexpr std::size_t kMostCreatedTeams = 10;
inline constexpr std::size_t kCrewKept = 5;
inline constexpr std::uint16_t kFirstCreatedPlayer = 234;
inline constexpr std::uint8_t kEmptyMove = 255;
inline constexpr std::uint8_t kNoStyle = 0xFF;  // a hair or facial-hair style of none

// --- Records ------------------------------------------------------------------------------------

// A crew's own team identity; all empty (both texts empty, logo 0) counts as unset.
struct CrewTeam {
  std::string city;
  std::string name;
  std::uint8_t logo = 0;
  [[nodiscard]] bool is_set() const { return !city.empty() || !name.empty() || logo != 0; }
  friend bool operator==(const CrewTeam&, const CrewTeam&) = default;
};

struct CreatedTeam {
  std::string city;
  std::string name;
  std::array<std::uint16_t, 5> roster{};
  std::uint8_t logo = 0;
  friend bool operator==(const CreatedTeam&, const CreatedTeam&) = default;
};

// The outfits of each build 0..5 (a build above 5 uses row 5), in outfit-row order; the first is
// the build's default outfit.
inline constexpr std::array<std::array<std::uint8_t, 9>, 6> kOutfits{{
    {4, 0, 1, 2, 3, 7, 8, 6, 5},
    {4, 2, 3, 0, 7, 1, 5, 8, 6},
    {2, 3, 0, 4, 5, 1, 7, 8, 6},
    {3, 2, 0, 5, 4, 7, 1, 8, 6},
    {8, 0, 1, 2, 3, 6, 7, 4, 5},
    {8, 0, 1, 3, 6, 2, 7, 5, 4},
}};
// The sizes of a created player's move lists 0 (layups), 1 (dunks) and 2 (tricks).
inline constexpr std::array<std::size_t, 3> kMoveListSizes{6, 11, 11};

// A created player; he plays as roster record 234 + slot.
struct CreatedBaller {
  std::uint8_t slot = 0;  // 0..9, unique among the ballers
  std::string first_name;
  std::string last_name;
  bool female = false;
  std::uint8_t build = 0;  // 0..5: "Slender", "Big", "Cross Trainer", "Long"; "Active", "Toned"
  std::uint8_t height_in = 0;
  std::uint16_t weight_lb = 0;
  std::uint8_t look = 0;
  std::uint8_t hair_style = 0;  // the saved byte: 0xFF none
  std::uint8_t hair_color = 0;
  std::uint8_t facial_hair_style = 0;  // the saved byte: 0xFF none
  std::uint8_t facial_hair_color = 0;
  std::uint8_t clothing = 0;
  std::uint8_t clothing_variant = 0;     // 0..2
  std::uint8_t shoes = 0;                // 1..19
  std::array<std::uint8_t, 7> skills{};  // shot, dunk, power, blocks, steals, handles, rebounds
  std::uint8_t icon = 0;                 // 0..6
  std::vector<std::uint8_t> layups;      // move ids, at most 6 (255: an empty place)
  std::vector<std::uint8_t> dunks;       // at most 11
  std::vector<std::uint8_t> tricks;      // at most 11
  std::vector<std::uint8_t> unlocked_moves;
  cab::Wardrobe wardrobe{};

  // The row 0..8 of his clothing in his build's outfit list (0 when it is not there).
  [[nodiscard]] std::uint8_t outfit_row() const;
  // The wardrobe his worn clothes stand for, when nothing more was bought.
  [[nodiscard]] cab::Wardrobe worn_wardrobe() const;
  // Puts `move` at `position` of list 0 (layups), 1 (dunks) or 2 (tricks), padding the list with
  // empty places, and unlocks it; refused for a list past 2, a position past the list's size, the
  // empty move, or a move the list already holds.
  bool assign_in_slot(std::size_t list, std::size_t position, std::uint8_t move);
  // In his unlocked moves or in one of his lists.
  [[nodiscard]] bool owns(std::uint8_t move) const;

  friend bool operator==(const CreatedBaller&, const CreatedBaller&) = default;
};

// A running tournament of a career: its event and its bracket.
struct EventBracket {
  std::uint8_t event = 0;  // 0..16
  bracket::Bracket bracket;
  friend bool operator==(const EventBracket&, const EventBracket&) = default;
};

// The fields of one career. The running career lives in the story's own copy of them; each stored
// slot holds a Career.
struct CareerFields {
  std::vector<std::uint16_t> crew;  // entry 0 the career's created baller; the first three start
  std::vector<EventBracket> brackets;
  CrewTeam crew_team;
  std::uint32_t game = 0;  // counter that seeds new brackets
  std::uint32_t wins = 0;
  std::uint32_t losses = 0;
  std::uint32_t special_cleared = 0;  // event 10 bit 6, events 11..16 bits 0..5
  std::uint32_t tournaments_won = 0;  // bit = event
  std::int16_t reputation = 0;
  std::array<std::int16_t, 9> boosts{};
  std::uint16_t nickname = 0;  // meaningful while has_nickname
  bool has_nickname = false;
  std::uint8_t nickname_flag = 0;  // 0 or 1: the commentary has yet to call him by it
  std::array<std::uint8_t, kEventsCount> event_points{};
  friend bool operator==(const CareerFields&, const CareerFields&) = default;
};

struct Career : CareerFields {
  [[nodiscard]] bool cleared(std::size_t event) const;
  friend bool operator==(const Career&, const Career&) = default;
};

struct Credit {
  std::uint16_t player = 0;
  std::uint32_t points = 0;
  friend bool operator==(const Credit&, const Credit&) = default;
};

struct SixthMan {
  std::uint16_t team = 0;
  std::uint16_t player = 0;
  friend bool operator==(const SixthMan&, const SixthMan&) = default;
};

// The six league values a league user carries too.
struct LeagueProgress {
  std::vector<std::uint16_t> league_roster;
  std::uint64_t league_wins = 0;
  std::optional<std::uint16_t> league_held;
  std::optional<std::uint16_t> league_region;
  std::uint8_t regions_cleared = 0;
  std::uint8_t regions_done = 0;
  friend bool operator==(const LeagueProgress&, const LeagueProgress&) = default;
};

struct GuestSchool {
  std::uint32_t completed = 0;
  bool failed = false;
  friend bool operator==(const GuestSchool&, const GuestSchool&) = default;
};

// --- Notices ------------------------------------------------------------------------------------

// What a story change tells the player; the results screen shows them by tag (the variant index).
namespace notice {
struct RewardPoints {
  std::uint32_t points = 0;
  friend bool operator==(const RewardPoints&, const RewardPoints&) = default;
};
struct TeamUnlocked {
  std::uint16_t team = 0;
  friend bool operator==(const TeamUnlocked&, const TeamUnlocked&) = default;
};
struct CourtUnlocked {
  std::uint16_t court = 0;
  friend bool operator==(const CourtUnlocked&, const CourtUnlocked&) = default;
};
struct RivalJoins {
  std::uint16_t player = 0;
  friend bool operator==(const RivalJoins&, const RivalJoins&) = default;
};
struct JerseyCard {
  std::uint16_t card = 0;
  friend bool operator==(const JerseyCard&, const JerseyCard&) = default;
};
struct CardUnlocked {
  std::uint16_t card = 0;
  friend bool operator==(const CardUnlocked&, const CardUnlocked&) = default;
};
struct ChampJersey {
  friend bool operator==(const ChampJersey&, const ChampJersey&) = default;
};
struct BossMove {
  std::uint8_t move = 0;
  friend bool operator==(const BossMove&, const BossMove&) = default;
};
struct ProgressPoints {
  std::uint32_t points = 0;
  friend bool operator==(const ProgressPoints&, const ProgressPoints&) = default;
};
struct Reputation {
  std::uint8_t level = 0;
  friend bool operator==(const Reputation&, const Reputation&) = default;
};
struct Nickname {
  friend bool operator==(const Nickname&, const Nickname&) = default;
};
struct DevelopmentPoints {
  std::uint32_t points = 0;
  friend bool operator==(const DevelopmentPoints&, const DevelopmentPoints&) = default;
};
struct NextRound {
  std::uint8_t shape = 0;
  std::uint8_t round = 0;
  friend bool operator==(const NextRound&, const NextRound&) = default;
};
struct KnockedOut {
  friend bool operator==(const KnockedOut&, const KnockedOut&) = default;
};
// Tier points, level-1 points, level-2 points, court points, win bonus.
struct Breakdown {
  std::array<std::uint32_t, 5> parts{};
  friend bool operator==(const Breakdown&, const Breakdown&) = default;
};
struct Milestone {
  std::uint8_t number = 0;
  friend bool operator==(const Milestone&, const Milestone&) = default;
};
struct EventUnlocked {
  std::uint8_t event = 0;
  friend bool operator==(const EventUnlocked&, const EventUnlocked&) = default;
};
}  // namespace notice

using Notice = std::variant<notice::RewardPoints, notice::TeamUnlocked, notice::CourtUnlocked,
                            notice::RivalJoins, notice::JerseyCard, notice::CardUnlocked, notice::ChampJersey,
                            notice::BossMove, notice::ProgressPoints, notice::Reputation, notice::Nickname,
                            notice::DevelopmentPoints, notice::NextRound, notice::KnockedOut,
                            notice::Breakdown, notice::Milestone, notice::EventUnlocked>;
static_assert(std::variant_size_v<Notice> == 17);

// --- City events --------------------------------------------------------------------------------

// When an event is shown or open. Kind 0: overall_points at least `points`; kind 1: `event`
// cleared; any other kind: always.
struct Gate {
  std::uint16_t kind = 0;
  std::uint16_t event = 0;
  std::uint32_t points = 0;
};

enum class EventKind : std::uint8_t { Pickup = 0, Tournament = 1, Challenge = 2 };

struct EventRow {
  Gate shown_gate;
  Gate open_gate;
  std::uint16_t court = 0;  // the disc court it is played on and named after
  std::int16_t target = 0;  // progress target, -1 none
  std::uint16_t boss = 0;   // tournaments: the boss team; 11..16: the jersey card; 0 or 255 none
  EventKind kind = EventKind::Pickup;
  std::uint8_t bracket = 0;  // half the bracket shape
  std::uint8_t tier = 0;     // row of the reputation tables
  std::uint8_t step = 0;     // pick-ups: progress points per win
  std::uint8_t rules = 0;    // events 10..16: the row of RULE_ROWS
};

struct RuleRow {
  std::uint8_t mode = 0;        // the house-rules game mode 0..7
  std::uint8_t shot_clock = 0;  // 0 off, 1 12 s, 2 24 s, 3 48 s
  std::int32_t target = 0;
};

struct CityEvent {
  std::uint8_t city = 0;
  std::uint8_t event = 0;
};

extern const std::array<EventRow, kEventsCount> EVENTS;
// The map's listing order within a city, and the order of event-unlocked notices.
extern const std::array<CityEvent, kEventsCount> CITY_LIST;
extern const std::array<RuleRow, 7> RULE_ROWS;

// The city of an event; 0 past event 16.
[[nodiscard]] std::uint8_t city_of(std::size_t event);
// A city's events in CITY_LIST order; empty past city 5.
[[nodiscard]] std::vector<std::uint8_t> city_events(std::size_t city);
// The match rules an event is played under: events 0..9 play to 21 in mode 0 with a 24-second
// clock, 10..16 their RULE_ROWS row; built by rules::Rules::from_setup with start values 0.
[[nodiscard]] rules::Rules event_rules(std::size_t event, const rules::Rules& base);
// The overall points of any career, running or stored: its event points and 10 per reputation
// level; and whether it has cleared all 17 events.
[[nodiscard]] std::uint32_t career_points(const CareerFields& c);
[[nodiscard]] bool career_complete(const CareerFields& c);
// The most overall_points reaches: 500.
[[nodiscard]] constexpr std::uint32_t overall_total() { return 500; }

// --- Match results (the parts the save and the pages rely on) -----------------------------------

// Tournament events and event 10: the boss player the win unlocks and the team it opens.
struct BossRow {
  std::uint8_t event = 0;
  std::uint16_t player = 0;
  std::uint16_t team = 0;
};
extern const std::array<BossRow, 7> BOSS_ROWS;
struct BossCard {
  std::uint16_t player = 0;
  std::uint16_t card = 0;
};
extern const std::array<BossCard, 9> BOSS_CARDS;
[[nodiscard]] std::optional<BossRow> boss_row(std::size_t event);
[[nodiscard]] std::optional<std::uint16_t> boss_card(std::uint16_t player);

// What the results flow hands over after a career or league match.
struct Outcome {
  std::uint32_t trick_points = 0;  // the user team's trick points
  std::uint8_t level1 = 0;         // level-1 brevantos the user team pulled off
  std::uint8_t level2 = 0;         // level-2 brevantos
  std::uint8_t difficulty = 0;     // 0..2; above 2 counts as 2
  bool won = false;
};

// --- League -------------------------------------------------------------------------------------

// The five league regions: the disc teams to beat in game order, then the boss game.
struct Region {
  std::array<std::uint16_t, 6> teams{};
  std::uint8_t length = 0;  // the games before the boss game
  std::uint16_t boss = 0;   // the boss team
  std::uint16_t court = 0;  // the court the boss game unlocks
  [[nodiscard]] std::span<const std::uint16_t> games() const { return {teams.data(), length}; }
};
inline constexpr std::size_t kRegions = 5;
extern const std::array<Region, kRegions> REGIONS;

// A league roster: exactly three players, no two the same.
[[nodiscard]] bool is_league_roster(std::span<const std::uint16_t> ids);

// --- The story ----------------------------------------------------------------------------------

struct Decoded;

// The running career's fields (CareerFields, inherited) are the values of the career being played.
struct Story : CareerFields {
  // Shared by all careers.
  std::optional<std::uint8_t> active_career;  // the slot the running fields belong to
  std::array<std::optional<Career>, kCareerSlots> careers{};
  std::uint32_t development_points = 0;  // the pool not yet credited to a baller
  std::uint32_t reward_points = 0;
  std::vector<Credit> credits;  // one per player, kept sorted by player
  std::uint32_t pickup_wins = 0;
  std::uint32_t milestones = 0;
  std::uint8_t feats = 0;
  std::uint32_t story_flags = 0;  // song-switch marks for the options; never saved
  std::vector<std::uint16_t> unlocked_teams;
  std::vector<std::uint16_t> unlocked_players;  // sorted, no duplicates
  std::vector<std::uint16_t> owned_cards;
  std::vector<CreatedBaller> ballers;      // at most 10, distinct slots
  std::vector<CreatedTeam> created_teams;  // at most 10
  std::vector<SixthMan> sixth_men;         // sorted by (team, player); one per team and player
  records::Records records;
  std::optional<records::Settings> settings;

  // The league challenge: the story's own (the guest's) progress, or a bound user's while
  // league_user_selected.
  std::vector<std::uint16_t> league_roster;  // three distinct ids, or empty
  std::uint64_t league_wins = 0;             // bit region x 8 + game
  std::optional<std::uint16_t> league_held;
  std::optional<std::uint16_t> league_region;  // bits 0..5 region (63 none), 6 started, 7 locked
  std::uint8_t regions_cleared = 0;
  std::uint8_t regions_done = 0;
  bool league_complete = false;
  std::optional<std::string> league_user;
  bool league_user_selected = false;
  std::optional<LeagueProgress> guest_league;

  // The lessons.
  records::SchoolProgress school;
  std::uint32_t school_completed = 0;
  bool school_failed = false;
  bool school_trophy = false;
  std::optional<std::string> school_user;
  bool school_user_selected = false;
  std::optional<GuestSchool> guest_school;

  friend bool operator==(const Story&, const Story&) = default;

  // The save. write never fails and writes only what read accepts again: at most the reader's
  // limits (first entries kept), texts cut to 255 bytes at a character boundary. read is the
  // optional face of story::decode.
  [[nodiscard]] std::vector<std::uint8_t> write() const;
  [[nodiscard]] static std::optional<Story> read(std::span<const std::uint8_t> bytes);

  // Careers, crew and created players.
  [[nodiscard]] Career career() const;
  void set_career(Career c);
  bool start_career(std::size_t slot, std::uint16_t baller);
  bool switch_career(std::size_t slot);
  [[nodiscard]] std::optional<Career> career_at(std::size_t slot) const;
  struct Standing {
    std::uint32_t points = 0;
    bool complete = false;
    friend bool operator==(const Standing&, const Standing&) = default;
  };
  [[nodiscard]] std::optional<Standing> career_standing(std::size_t slot) const;
  bool update_team(std::size_t position, std::uint16_t player);
  void toggle_starter(std::size_t position);
  void join_team(std::uint16_t team, std::uint16_t player);
  void leave_team(std::uint16_t player);
  [[nodiscard]] std::optional<std::uint16_t> sixth_man(std::uint16_t team) const;

  // City events of the running career.
  [[nodiscard]] bool gate(const Gate& g) const;
  [[nodiscard]] bool visible(std::size_t event) const;
  [[nodiscard]] bool open(std::size_t event) const;
  [[nodiscard]] bool cleared(std::size_t event) const;
  [[nodiscard]] std::uint32_t overall_points() const;
  [[nodiscard]] std::uint8_t reputation_level() const;
  [[nodiscard]] bool legend_complete() const;

  // Match results. play records a finished career match of the event: the game counter, the
  // event's bracket, the development points (credited to the star), the event's progress, the
  // reputation and nickname, the clearing and its unlocks, and the events it opened. The notices
  // come in the order the boards show them: breakdown, development points, progress points, the
  // bracket and clearing notices, reputation, milestones, nickname, events unlocked.
  std::vector<Notice> play(std::size_t event, const Outcome& outcome);
  // Marks a tournament or challenge event cleared and grants its unlocks (nothing for a pick-up).
  void clear_event(std::size_t event, std::vector<Notice>& notices);
  // Whether the results flow offers the crew update screen after the event: a won tournament, or a
  // win with someone not yet in the crew. False past event 16.
  [[nodiscard]] bool offers_update(std::size_t event, bool won, std::span<const std::uint16_t> players) const;

  // Tournaments and trophies.
  // The event's bracket to play now: its stored one while the user is neither champion nor out,
  // else a fresh one seeded from `game` and the event.
  [[nodiscard]] bracket::Bracket tournament(std::size_t event) const;
  void forfeit(std::size_t event);
  // Byte 0 lessons, 1 league, 2 legend career, 3 the top trophy.
  [[nodiscard]] std::uint32_t trophies() const;
  // The top trophy's reward (card 34, player 167, team 34), once.
  std::vector<Notice> trophy_rewards();
  // Owns the card of every cleared event of every career.
  void own_cleared_cards();

  // Points, purchases and unlocks.
  [[nodiscard]] std::uint32_t points_for(std::uint16_t player) const;
  [[nodiscard]] std::uint32_t star_points() const;
  // Hands the whole pool and `amount` to the player's credit.
  void credit_baller(std::uint16_t player, std::uint32_t amount);
  void credit_star(std::uint32_t amount);
  bool spend_baller(std::uint16_t player, std::uint32_t amount);
  bool spend_reward_points(std::uint32_t cost, std::uint32_t development);
  bool spend_reward_points_for(std::uint16_t player, std::uint32_t cost, std::uint32_t development);
  bool buy(std::uint16_t card, std::uint32_t price, std::uint16_t kind, std::uint16_t id);
  void unlock_player(std::uint16_t player);
  // The reward points paid for a won pick-up game (50, 100, 150 by difficulty 0..2 and above).
  std::uint32_t win_pickup(std::uint8_t difficulty);

  // The league challenge. Regions are 0..4: league_done past region 4 is our bug; the others
  // answer none, false or do nothing there. Progress is the live one (the guest's, or the league
  // user's while one is chosen); every change is copied into the league user's record.
  [[nodiscard]] std::optional<std::uint16_t> league_opponent(std::size_t region, std::size_t game) const;
  [[nodiscard]] bool league_done(std::size_t region, std::size_t game) const;
  [[nodiscard]] bool league_boss_open(std::size_t region) const;
  [[nodiscard]] bool complete_league() const;
  void start_league_region(std::size_t region);
  // Only `won` and `difficulty` of the outcome count. Notices: win points, milestone, court,
  // team, completion points.
  std::vector<Notice> play_league(std::size_t region, std::size_t game, const Outcome& outcome);
  void restart_league();
  bool select_league_roster(std::span<const std::uint16_t> ids);
  // A records user's progress becomes live (none: an empty one); the guest's is set aside first.
  bool select_league_user(std::optional<std::size_t> user);
  void sync_league_user();

  // Lessons 0..25 (others are refused). The live block belongs to the guest or to the lessons user.
  // The live block with each lesson's passed bit taken from school_completed.
  [[nodiscard]] records::SchoolProgress school_progress() const;
  bool select_school_user(std::optional<std::size_t> user);
  void sync_school_user();
  bool start_school_lesson(std::size_t lesson);
  // A pass sets the lesson's passed bit, a fail makes its byte 4; a passed lesson never changes.
  bool finish_school_lesson(std::size_t lesson, bool passed);
  // The one-time reward for all 26 lessons (1000 reward points, milestones 10 and 11, the trophy).
  std::vector<Notice> school_completion_rewards();

  // Makes the story fit the tables in use (player, team and move counts): drops created ballers
  // with a repeated or out-of-range slot and every id past a table. Gives the number of entries
  // dropped or emptied from the unlocked players, running crew, unlocked teams, ballers, created
  // teams and move lists.
  std::size_t sanitize(std::size_t player_count, std::size_t team_count, std::size_t move_count);
};

// The instruction pages a lesson block has seen, as the lesson referee's seen word (Run::pages_seen):
// bit k is set when page byte k (page 26 + k) has bit 3.
[[nodiscard]] std::uint8_t pages_seen(const records::SchoolProgress& block);

// What a read passed over, brought up to date or mended.
struct Decoded {
  Story story;
  // A tag that ended the sections: its four bytes, where it began and the bytes from there on.
  struct Unknown {
    std::array<char, 4> tag{};
    std::size_t offset = 0;
    std::size_t left = 0;
    friend bool operator==(const Unknown&, const Unknown&) = default;
  };
  std::optional<Unknown> unknown;
  // 1 to 7 bytes after the header, or 1 to 3 after the last section, that began no section.
  struct Stray {
    std::size_t offset = 0;
    std::size_t count = 0;
    friend bool operator==(const Stray&, const Stray&) = default;
  };
  std::optional<Stray> stray;
  // The older forms brought up to date.
  bool lesson_trophy_derived = false;  // no "SCTR": the trophy from the lesson bits
  bool league_bits_upgraded = false;   // no "LGE2": the older league bits
  bool nicknames_renumbered = false;   // no "NKRW": the older nickname numbers
  // What the game never writes, mended.
  bool unlocked_players_sorted = false;  // the unlocked players stored out of order or repeated

  [[nodiscard]] bool passed_over() const { return unknown.has_value() || stray.has_value(); }
  [[nodiscard]] bool mended() const { return unlocked_players_sorted; }
  [[nodiscard]] bool upgraded() const {
    return lesson_trophy_derived || league_bits_upgraded || nicknames_renumbered;
  }
};

// The story save read: the story, or what was refused ("not a story save", "story save version 2;
// this game reads version 1", "story save section \"CARS\" at byte 1234 cut short", ...).
[[nodiscard]] kovo_base::Result<Decoded> decode(std::span<const std::uint8_t> bytes);

}  // namespace kovo_sim::career::story
