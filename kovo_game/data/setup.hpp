// data/: the records the whole client shares, read from the disc and the save, and the match set-ups.
//
// The next match and the disc's tables the client keeps open: the set-up, the opened disc with
// what the start-up read from it, the team lookup behind --teams, the side names, the rating
// meters and the two start-up aids that put a staged special move within reach.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/models/court.hpp"
#include "kovo_assets/models/courtfx.hpp"
#include "kovo_assets/models/crowd.hpp"
#include "kovo_assets/models/qwml/model.hpp"
#include "kovo_assets/motion/clip.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_game/data/ambient.hpp"
#include "kovo_game/data/controls.hpp"
#include "kovo_matchdata/match/setup.hpp"
#include "kovo_render/figures/player.hpp"
#include "kovo_sim/rules/rules.hpp"

namespace kovo_sim {
class World;
}
namespace kovo_game::game {
struct Sim;
}

namespace kovo_game::setup {

// The next match, copied and replaced whole.
struct MatchSetup {
  std::string court;                                    // an archive id of the court table (any case)
  std::vector<controls::Person> seats;                  // the people who play, in seat order
  std::vector<std::optional<std::string>> user_names;   // one per seat
  kovo_sim::rules::Rules rules;                         // modes.hpp maps the rule values onto it
  std::array<std::size_t, 2> teams{};                   // home, away: indexes of the team table
  std::array<std::array<std::size_t, 3>, 2> players{};  // player records, home's three first
  std::uint32_t seed = 2002;                            // the dice's seed when no dice exist yet
  bool computer_only = false;                           // the computer plays every seat
  bool demo = false;                                    // the run's computer-plays-everyone choice
  bool online = false;

  // The default set-up for teams `home` and `away` (each with three roster players) on `court`:
  // the first three of each roster, the default rules (Normal, 24 s, difficulty medium), seed
  // 2002. The default court is the start-up's choice: the first of the disc's court table.
  [[nodiscard]] static MatchSetup make(const std::vector<kovo_assets::db::Team>& teams, std::size_t home,
                                       std::size_t away, std::string court);
};

// Front-end and game texts the start-up keeps: each page's lines, empty when the page is missing.
struct Pages {
  std::vector<std::string> poster, score, bigradio, pickupintro, tourneyintro, kovochallengeintro;
  std::vector<std::string> common, givenickname, nicknames;
};

// The opened disc image and the tables and texts read at start.
struct Disc {
  kovo_assets::iso::Iso iso;
  std::vector<kovo_assets::db::Team> teams;
  std::vector<kovo_assets::db::Move> moves;
  std::vector<kovo_assets::db::Nickname> nicknames;
  std::vector<kovo_assets::db::Player> players;
  std::vector<kovo_assets::db::Court> courts;
  std::vector<kovo_assets::db::Card> cards;
  std::pair<kovo_assets::qwml::Model, kovo_assets::court::Textures> ball;  // letter a at start
  Pages pages;
  // How many of `teams` are the disc's own, set when the story's created teams were appended
  // after them (teams::apply_all); none while the table holds the disc's teams only. Reading the
  // team table again resets it.
  std::optional<std::size_t> own_teams;

  // Reads, in order: the team table, the front-end texts, the move table, the game texts, the
  // nickname table, the player table, the court table, the card table and the ball. A failure
  // of the teams, players, courts, cards or ball fails with the reader's text; the texts, moves
  // and nicknames are left empty when they cannot be read.
  [[nodiscard]] static kovo_base::Result<Disc> read(kovo_assets::iso::Iso iso);

  // The first team in table order with three roster players whose tag, nickname, city or full
  // name equals `name` ignoring ASCII case; else "no team called \"<name>\" with three players".
  [[nodiscard]] static kovo_base::Result<std::size_t> find_team(
      const std::vector<kovo_assets::db::Team>& teams, std::string_view name);
};

// The path of the disc image.
struct DiscPath {
  std::filesystem::path path;
};

// The two side names of a match, home first: (city, nickname).
struct TeamNames {
  std::array<std::pair<std::string, std::string>, 2> sides;
};
// What an online peer sent for the two sides: (city, nickname) each.
using OnlineSides = std::array<std::pair<std::string, std::string>, 2>;
// Each side's names as received online when that side's nickname is not empty, else the disc
// team's.
[[nodiscard]] TeamNames team_names(const std::optional<OnlineSides>& online,
                                   const std::vector<kovo_assets::db::Team>& teams,
                                   std::array<std::size_t, 2> sides);

// The rating meters of a simulated player (the match's disc data computes them for every peer
// alike).
using kovo_matchdata::setup::ratings;

// The special move the home team starts with ready: 1 level 2, 0 level 1.
struct FullMeters {
  std::uint8_t level2 = 1;
};

// The School's game fires a staged special move from a court spot: fill the away meter, move its
// ball holder there and press for him.
struct Level2At {
  std::optional<std::int64_t> plan;  // the plan asked for (0..15), or none
  std::array<float, 2> at{};         // court x, z
  std::uint64_t filled_at = 0;       // the tick the away meter was filled
  std::uint8_t stage = 0;            // 0 waiting, 1 filled, 2 first press made, 3 done

  // After a tick: once, while the ball is live, picks the plan's group so that the plan is the
  // one left to draw, readies level 2 for the away team and fills its meter.
  void fill(kovo_sim::World& world);
  // Before a tick: while the away team holds the live ball, moves the holder to the spot 40 ticks
  // after the fill and presses two turbos for him, then two turbos and shoot.
  void drive(game::Sim& sim);
};

// The cheat words a match plays with (a copy of cheats::Settings).
struct MatchCheats {
  std::array<std::uint32_t, 35> words{};
};

// The bone of the player skeleton named "jaw" (the first such); absent when it has none.
struct MouthJoint {
  std::size_t index = 0;
};

// The carrying hand's bone of the player skeleton; also the bone taken for a hand a rig is too
// short to have.
struct HandJoint {
  std::size_t index = 0;
};

// The display name of each World player's record, in World player order.
struct PlayerNames {
  std::vector<std::string> names;
};

// What the match scene draws besides the players' figures, read while the match loads and
// replaced by every load.
struct Scene {
  kovo_assets::court::Court court;
  std::vector<kovo_render::player::PlayerAssets> players;  // in world player order
  kovo_assets::courtfx::CourtFx court_fx;
  ambience::AmbientAssets ambience;
  std::optional<kovo_render::player::PlayerAssets> referee;
  std::optional<kovo_assets::crowd::Crowd> crowd;
};

}  // namespace kovo_game::setup
