/*
 * Runs the online lobby one frame at a time, from making the client to entering the match.
 * lobby_with makes the client first, then handles the events gathered in Online, and then runs
 * either pick_phase, while games choose sides and teams, or else agreed_phase, which installs the
 * agreed match and readies up. Each step returns a bool that tells lobby_with whether the frame
 * goes on; the page is drawn when it does. Picking and loading happen on other screens, so
 * progress is kept in Online and picked up on the next lobby frame. back_to_lobby serves the menu
 * screen during picking.
 */
#include "kovo_game/online/lobby.hpp"

#include <algorithm>
#include <utility>

#include "base/text.hpp"
#include "engine/app/log.hpp"
#include "engine/ecs/state.hpp"
#include "kovo_game/data/cheats.hpp"
#include "kovo_game/data/match.hpp"
#include "kovo_game/data/net_looks.hpp"
#include "kovo_game/data/roster.hpp"
#include "kovo_game/data/screen.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/data/story/running.hpp"
#include "kovo_game/data/story/save.hpp"
#include "kovo_game/input/pads.hpp"
#include "kovo_game/look/gm.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/match/net_step.hpp"
#include "kovo_game/menu/stack/input.hpp"
#include "kovo_game/menu/stack/menus.hpp"
#include "kovo_game/online/creation.hpp"
#include "kovo_game/online/plugin.hpp"
#include "kovo_game/online/screens.hpp"
#include "kovo_game/settings/options.hpp"
#include "kovo_net/netplay/sim_world.hpp"

#include <fmt/format.h>

namespace kovo_game::online {

namespace {

namespace client = netplay::client;
namespace protocol = netplay::protocol;
using lobby::LobbyStage;

void request(engine::World& world, Screen screen) {
  if (auto* next = world.find_resource<engine::NextState<Screen>>()) next->set(screen);
}

// Leaves the lobby for the menus with `text` as the notice.
void leave(engine::World& world, std::string text) {
  if (auto* message = world.find_resource<menu::Message>())
    message->text = std::move(text);
  else
    world.insert_resource(menu::Message{std::move(text)});
  request(world, Screen::Menu);
}

// The court name is upper-cased so that spelling does not matter when two of these are compared:
// "dock" and "DOCK" count as the same loaded match. Seed and rules are left out, so a match
// differing in those alone needs no new load.
Loaded loaded_of(const setup::MatchSetup& setup) {
  return Loaded{kovo_base::ascii_upper(setup.court), setup.teams, setup.players};
}

const kovo_sim::World* sim_world_of(const protocol::MatchSetup& setup) {
  // A null setup.world and one of another type both come out as null here, so callers must check
  // before using the result.
  const auto* sim = dynamic_cast<const netplay::SimWorld*>(setup.world.get());
  return sim != nullptr ? &sim->world() : nullptr;
}

// Creation over the resources; `what` is none when there is nothing to create from.
tl::expected<protocol::MatchSetup, std::string> create(engine::World& world) {
  const auto& setup = world.resource<setup::MatchSetup>();
  const auto& sim = world.resource<game::Sim>();
  auto* disc = world.find_resource<setup::Disc>();
  const auto* original = world.find_resource<roster::Original>();
  if (disc == nullptr || original == nullptr)
    return tl::unexpected(std::string("Cannot go online: the disc's tables are not loaded"));
  const auto* save = world.find_resource<story::Save>();
  static const std::vector<kovo_sim::career::story::CreatedBaller> kNoBallers;
  const auto& ballers = save != nullptr ? save->story.ballers : kNoBallers;
  const auto* cheats = world.find_resource<cheats::Settings>();
  return creation(setup, sim.world, *disc, *original, ballers,
                  cheats != nullptr ? *cheats : cheats::Settings{}, world.find_resource<options::Options>());
}

// Step 1: the client. True when it was made (or tried) this frame, which ends the frame.
bool make_client(engine::World& world) {
  auto& online = world.resource_mut<Online>();
  if (online.client) return false;
  std::optional<protocol::MatchSetup> created;
  // A creator whose match is already simulated sends it along with the join. One without a
  // game::Sim joins without a match and can propose one later, in pick_phase.
  if (online.creator && world.has_resource<game::Sim>()) {
    auto made = create(world);
    if (!made) {
      leave(world, made.error());
      return true;
    }
    created = std::move(*made);
    // Kept as a copy because install compares it with the set-up that comes back, to tell whether
    // the roster is already its own.
    world.resource_mut<Online>().proposal = created;
  }
  const Outside outside = world.has_resource<Outside>() ? world.resource<Outside>() : Outside::product();
  auto bound = outside.bind_udp("0.0.0.0", 0);
  if (!bound) {
    leave(world, "Cannot go online: " + bound.error().message());
    return true;
  }
  auto& o = world.resource_mut<Online>();
  protocol::Join join = o.join;
  join.create = std::move(created);
  if (join.create) {
    const protocol::Message message{join};
    engine::log::info("online", "creating the match: {} bytes in {} datagrams", message.encode().size(),
                      datagram_count(message));
  }
  auto made = client::Client::make(std::move(bound->transport), o.server_addr, std::move(join),
                                   client_settings(), o.disc);
  if (!made) {
    leave(world, "Cannot go online: " + made.error().to_string());
    return true;
  }
  o.client = std::make_shared<client::Client>(std::move(*made));
  return true;
}

// Step 2: the events. False when the lobby was left.
bool take_events(engine::World& world) {
  // The list is swapped out before it is walked, so each event is handled once. On a refusal,
  // close or timeout the events after it are dropped, since the lobby is left.
  auto events = std::exchange(world.resource_mut<Online>().events, {});
  for (const auto& event : events) {
    if (const auto* setup = std::get_if<client::Setup>(&event)) {
      engine::log::info("online", "the lobby's match, version {}", setup->version);
      world.resource_mut<Online>().installed = false;
    } else if (const auto* refused = std::get_if<client::Refused>(&event)) {
      leave(world, refusal_notice(refused->refusal, world.find_resource<roster::Original>()));
      return false;
    } else if (const auto* closed = std::get_if<client::Closed>(&event)) {
      leave(world, close_notice(closed->reason));
      return false;
    } else if (std::holds_alternative<client::TimedOut>(event)) {
      leave(world, "No answer from the server.");
      return false;
    }
  }
  return true;
}

controls::Device side_device(const engine::World& world) {
  const auto* side = world.find_resource<SideDevice>();
  return side != nullptr && side->device ? *side->device : controls::Device::keyboard();
}

std::vector<lobby::SidePick> decide(const Online& online, const setup::MatchSetup& setup) {
  std::vector<lobby::SidePick> picks;
  // Relies on the declared order of LobbyStage: earlier stages publish the stage with no picks, so
  // other games do not see half-made choices.
  if (online.stage < LobbyStage::Picked) return picks;
  for (const std::uint8_t side : online.duties.sides) {
    if (side > 1) continue;
    picks.push_back({side, setup.teams[side], setup.players[side]});
  }
  return picks;
}

// Step 4. False when the lobby was left or the frame ends early.
bool pick_phase(engine::World& world, const LobbyKeys& keys) {
  auto& online = world.resource_mut<Online>();
  auto& c = *online.client;
  auto& setup = world.resource_mut<setup::MatchSetup>();
  // The stages are tested in separate ifs, so one frame can run through several: a confirm that
  // moves to SideChosen is followed at once by the check whether everyone is there.
  if (online.stage == LobbyStage::ChoosingSide) {
    if (keys.up)
      c.choose_side(1);
    else if (keys.down)
      c.choose_side(0);
    // Confirm counts only with a seat, as the duties shared out later are worked out from the
    // seats this client holds. The confirming device is stored because the picking seat is built
    // from it, possibly some frames later.
    if (keys.confirm && !c.seats().empty()) {
      world.insert_resource(SideDevice{keys.confirmed_by});
      online.stage = LobbyStage::SideChosen;
    } else if (keys.back) {
      leave(world, "");
      return false;
    }
  }
  if (online.stage == LobbyStage::SideChosen) {
    if (keys.back) {
      online.stage = LobbyStage::ChoosingSide;
    } else if (lobby::everyone_at(c.lobby(), 1)) {
      online.duties = lobby::duties(c.lobby(), c.seats(), online.creator);
      // A game with no side to pick and no court to choose skips the menus and goes straight to
      // Picked, with an empty list of picks.
      if (online.duties.sides.empty() && !online.duties.creator) {
        online.stage = LobbyStage::Picked;
      } else {
        online.stage = LobbyStage::Picking;
        setup.seats.clear();
        if (!online.duties.sides.empty())
          setup.seats.push_back({side_device(world), online.duties.sides.front()});
        auto* menus = world.find_resource<menu::Menus>();
        const auto* disc = world.find_resource<setup::Disc>();
        if (menus != nullptr && disc != nullptr) {
          // Cleared before the menu starts, as a flag left over from an earlier round would end
          // the new picking on the next lobby frame.
          menus->pick_finished = false;
          menu::OnlineSides sides;
          for (const std::uint8_t side : online.duties.sides) {
            if (side < 2) sides.sides.push_back(side);
          }
          sides.court = online.duties.creator ? 1 : 0;
          const auto* save = world.find_resource<story::Save>();
          static const story::Save kNoSave;
          menus->begin_online_pick(sides, setup, *disc, save != nullptr ? *save : kNoSave);
        }
        request(world, Screen::Menu);
      }
    }
  } else if (online.stage == LobbyStage::Picking) {
    // back_to_lobby asks for this screen once pick_finished is set and leaves the flag standing;
    // it is consumed here, and the online mode of the menus ends with it.
    auto* menus = world.find_resource<menu::Menus>();
    if (menus != nullptr && menus->pick_finished) {
      menus->pick_finished = false;
      menus->online_sides.reset();
      setup.seats.clear();
      online.stage = LobbyStage::Picked;
    }
  }

  // Publish.
  c.set_pick(lobby::encode(online.stage, decide(online, setup)));

  // Compose (creator only).
  if (online.stage == LobbyStage::Picked && online.creator) {
    // With no composed match yet the stage stays Picked and this is tried again on the next frame.
    // Once it succeeds, the result overwrites this game's own teams and players, and the match is
    // loaded from that.
    if (const auto composed = lobby::compose(c.lobby(), setup.teams, setup.players)) {
      setup.teams = composed->first;
      setup.players = composed->second;
      setup.seats.clear();
      online.stage = LobbyStage::LoadingMatch;
      request(world, Screen::Loading);
      engine::Commands commands(world);
      look::SlotNodes slots(world);
      look::show(commands, slots, {}, Screen::Lobby, 3);
      return false;
    }
  }

  // Propose (creator only).
  if (online.stage == LobbyStage::LoadingMatch && world.has_resource<game::Sim>() && online.loaded &&
      *online.loaded == loaded_of(setup)) {
    // The match against loaded matters, because a game::Sim on its own might still be from an
    // earlier match.
    auto made = create(world);
    if (!made) {
      leave(world, made.error());
      return false;
    }
    auto& o = world.resource_mut<Online>();
    o.proposal = *made;
    if (!o.client->propose_setup(std::move(*made))) {
      leave(world, "Cannot go online: the match is too large to send");
      return false;
    }
    o.stage = LobbyStage::Proposed;
  }
  return true;
}

bool same_roster(const std::optional<protocol::MatchSetup>& proposal, const protocol::MatchSetup& s) {
  return proposal && proposal->roster == s.roster && proposal->players == s.players &&
         proposal->seed == s.seed && proposal->court == s.court;
}

// Step 5.1: installs the client's set-up. False when the lobby was left or the frame ends.
bool install(engine::World& world) {
  auto& online = world.resource_mut<Online>();
  const auto& s = *online.client->setup();
  auto looks = net_looks::NetLooks::decode(s.looks);
  if (!looks) {
    leave(world, looks.error());
    return false;
  }
  engine::Commands(world).insert_resource(std::move(*looks));
  auto* disc = world.find_resource<setup::Disc>();
  const auto* original = world.find_resource<roster::Original>();
  // A set-up matching this game's own proposal was built from its own tables, so the shared roster
  // is put in place only when the two differ.
  if (!same_roster(online.proposal, s) && disc != nullptr && original != nullptr) {
    if (auto played = roster::play_shared(*disc, *original, s); !played) {
      leave(world, played.error().to_string());
      return false;
    }
  }
  if (s.court.empty()) {
    leave(world, "The server has no match by that name.");
    return false;
  }
  if (s.players.size() != 6 || !s.world || s.world->players() != 6) {
    leave(world, "The match is not three on three.");
    return false;
  }
  // A missing disc counts as zero teams and players, so the next check leaves the lobby; past it,
  // disc is not null and the team indexes are in range, which the log line relies on.
  const std::size_t teams = disc != nullptr ? disc->teams.size() : 0;
  const std::size_t players = disc != nullptr ? disc->players.size() : 0;
  if (s.teams[0] >= teams || s.teams[1] >= teams) {
    leave(world, "The match has a team this disc does not.");
    return false;
  }
  if (std::any_of(s.players.begin(), s.players.end(), [&](std::uint16_t p) { return p >= players; })) {
    leave(world, "The match has a player this disc does not.");
    return false;
  }

  setup::MatchSetup m;
  m.court = s.court;
  const auto* played = sim_world_of(s);
  if (played != nullptr) m.rules = played->rules;
  m.teams = {s.teams[0], s.teams[1]};
  for (std::size_t i = 0; i < 6; ++i) m.players[i / 3][i % 3] = s.players[i];
  m.seed = s.seed;
  m.online = true;

  // install runs twice for a match that is not loaded: the first pass stores the set-up and asks
  // for the loading screen, and installed stays false, so a later lobby frame comes back here with
  // loaded matching and puts the agreed world into the simulation.
  if (online.loaded && *online.loaded == loaded_of(m)) {
    auto* sim = world.find_resource<game::Sim>();
    // Returning true without setting installed keeps the page up and tries again on the next
    // frame.
    if (sim == nullptr || played == nullptr) return true;
    sim->world = *played;
    std::vector<std::string> names;
    for (const std::uint16_t p : s.players) names.push_back(disc->players[p].name());
    engine::log::info("online", "{} vs {}: {}", disc->teams[m.teams[0]].full_name(),
                      disc->teams[m.teams[1]].full_name(), fmt::join(names, ", "));
    engine::Commands(world).insert_resource(control_for(online.client->seats(), s.seat_teams, sim->world));
    if (auto* stats = world.find_resource<game::Stats>())
      *stats = game::Stats::make(sim->world.players.size());
    online.installed = true;
    if (auto* running = world.find_resource<story::Running>()) running->context.reset();
    return true;
  }
  engine::Commands(world).insert_resource(std::move(m));
  request(world, Screen::Loading);
  return false;
}

// Step 5. False when the lobby was left.
bool agreed_phase(engine::World& world, const LobbyKeys& keys, bool installed_before) {
  {
    auto& online = world.resource_mut<Online>();
    if (online.client->setup() && !online.installed && !install(world)) return false;
  }
  auto& online = world.resource_mut<Online>();
  auto& c = *online.client;
  // Readies up without a key press in two cases: with ready_switch, where a creator first waits
  // until the lobby holds more than one entry, or after picking, once the set-up has a version.
  if (online.installed && !online.ready &&
      ((online.ready_switch && (!online.creator || c.lobby().size() > 1)) ||
       (online.picks && c.setup_version() != 0))) {
    online.ready = true;
    c.set_ready(true);
  }
  // installed_before was read ahead of install, so a confirm in the frame that puts the match in
  // place does not count as a ready toggle.
  if (installed_before && online.installed && !online.picks && keys.confirm) {
    online.ready = !online.ready;
    c.set_ready(online.ready);
  }
  if (keys.back) {
    leave(world, "");
    return false;
  }
  // The client may be Playing before this game has the match; installed holds the screen change
  // back until the world is in place.
  if (online.installed && c.state() == client::ClientState::Playing) request(world, Screen::Playing);
  return true;
}

void draw(engine::World& world) {
  const auto* look = world.find_resource<look::Look>();
  auto* labels = world.find_resource<look::Labels>();
  auto* images = world.find_resource<engine::Assets<engine::Image>>();
  const auto* gm = world.find_resource<boards::Gm>();
  std::vector<look::Piece> pieces;
  const auto& online = world.resource<Online>();
  if (look != nullptr && labels != nullptr && images != nullptr && online.client) {
    if (online.picks)
      pieces = lobby_page(online, online.client->lobby(), online.client->seats(), *look, *labels, *images,
                          gm != nullptr ? gm->white : look::ImageHandle{});
    else
      pieces = text_pieces(text_page(online, world.find_resource<setup::Disc>()), *look, *labels, *images);
  }
  engine::Commands commands(world);
  look::SlotNodes slots(world);
  look::show(commands, slots, pieces, Screen::Lobby, 3);
}

}  // namespace

client::ClientSettings client_settings() {
  client::ClientSettings settings;
  settings.timeout = std::chrono::seconds(10);
  settings.resend = std::chrono::milliseconds(250);
  settings.ping_every = std::chrono::milliseconds(500);
  settings.session = {30, 2, 120};
  settings.target_lead = 2;
  return settings;
}

std::string refusal_notice(protocol::Refusal refusal, const roster::Original* original) {
  // There is no default case, so a value outside the listed ones reaches the general notice after
  // the switch.
  switch (refusal) {
    case protocol::Refusal::Version:
      return "The server runs another version of the game.";
    case protocol::Refusal::Full:
      return "That side is full.";
    case protocol::Refusal::Busy:
      return "The server is hosting as many matches as it will.";
    case protocol::Refusal::Invalid:
      return "The server turned the match down.";
    case protocol::Refusal::Roster:
      return "The server refused the match's roster: it breaks the online rules (sizes, ratings or moves), "
             "or "
             "the match does not play it.";
    case protocol::Refusal::RosterMod: {
      // The fallback word completes the sentence on its own: without known mods it reads "the same
      // roster mod", otherwise the first mod's id stands there in hex.
      std::string digest = "same";
      if (original != nullptr && original->known && !original->known->mods.empty())
        digest = kovo_assets::roster_share::hex(original->known->mods.front().id);
      return fmt::format(
          "This server doesn't have the {} roster mod this match is built on (its operator adds it with "
          "kovo-server --roster-db).",
          digest);
    }
    case protocol::Refusal::Disc:
      return "This disc's data differs from the server's (another region's disc, or a modded one): every "
             "player "
             "in a match plays the same disc.";
    case protocol::Refusal::NoMatch:
      return "The server has no match by that name.";
  }
  return "The server turned the match down.";
}

std::size_t datagram_count(const protocol::Message& message) {
  // Split with a zero and an empty token because only the number of pieces matters; nothing is
  // sent. A message that cannot be split counts as 0.
  const auto pieces = protocol::datagrams(message, 0, protocol::Token{});
  return pieces ? pieces->size() : 0;
}

LobbyKeys lobby_keys(engine::World& world) {
  return menu::read_keys(world, [](const menu::MenuInput& input) {
    LobbyKeys out;
    out.up = input.up();
    out.down = input.down();
    out.confirm = input.confirm();
    out.back = input.back();
    if (out.confirm) out.confirmed_by = input.confirmed_by();
    return out;
  });
}

void lobby(engine::World& world) { lobby_with(world, lobby_keys(world)); }

void lobby_with(engine::World& world, const LobbyKeys& keys) {
  if (!world.has_resource<Online>()) return;
  // pick_phase and create read this resource without a check, so a default one is put in place
  // before either can run.
  if (!world.has_resource<setup::MatchSetup>()) world.insert_resource(setup::MatchSetup{});
  if (make_client(world)) return;
  if (!take_events(world)) return;
  const bool installed_before = world.resource<Online>().installed;
  const auto& online = world.resource<Online>();
  // Picking lasts while the set-up version is 0. A client not yet in InLobby goes to agreed_phase,
  // where back still leaves the lobby.
  const bool picking = online.picks && online.client->setup_version() == 0 &&
                       online.client->state() == client::ClientState::InLobby;
  if (picking ? !pick_phase(world, keys) : !agreed_phase(world, keys, installed_before)) return;
  draw(world);
}

std::optional<SidePicker> side_picker(std::span<const netplay::protocol::SeatEntry> seats,
                                      std::uint8_t side) {
  // The seat reported is the lowest number on the side whatever the order of the list: seats 3 and
  // 1 give 1.
  const netplay::protocol::SeatEntry* lowest = nullptr;
  for (const auto& seat : seats)
    if (seat.team == side && (lowest == nullptr || seat.seat < lowest->seat)) lowest = &seat;
  if (lowest == nullptr) return std::nullopt;
  SidePicker out{lowest->seat, std::nullopt};
  // The pick comes from the first seat that published one for this side, which need not be the
  // seat found above.
  for (const auto& seat : seats) {
    const auto blob = lobby::decode(seat.pick);
    const auto pick = std::find_if(blob.picks.begin(), blob.picks.end(),
                                   [&](const lobby::SidePick& p) { return p.side == side; });
    if (pick == blob.picks.end()) continue;
    out.pick = *pick;
    break;
  }
  return out;
}

void back_to_lobby(engine::World& world) {
  auto* online = world.find_resource<Online>();
  auto* menus = world.find_resource<menu::Menus>();
  if (online == nullptr || menus == nullptr || online->stage != LobbyStage::Picking) return;
  auto* setup = world.find_resource<setup::MatchSetup>();
  const auto* disc = world.find_resource<setup::Disc>();
  const auto* save = world.find_resource<story::Save>();
  // The other games' picks of the sides this game does not pick, shown as they come.
  if (online->client && setup != nullptr && disc != nullptr) {
    const auto& seats = online->client->lobby();
    for (std::uint8_t side = 0; side < 2; ++side) {
      if (std::find(online->duties.sides.begin(), online->duties.sides.end(), side) !=
          online->duties.sides.end())
        continue;
      const std::optional<SidePicker> picker = side_picker(seats, side);
      if (!picker) {
        menus->remote_pickers[side].reset();
        continue;
      }
      const std::optional<lobby::SidePick>& found = picker->pick;
      // mirror_side is called only when the pick differs from what setup holds, so a pick that
      // already matches is not mirrored again each frame.
      if (found && (found->team != setup->teams[side] || found->players != setup->players[side])) {
        menu::RemoteChoice choice{side, found->team, {found->players.begin(), found->players.end()}};
        menus->mirror_side(choice, *setup, *disc,
                           save != nullptr ? save->story : kovo_sim::career::story::Story{});
      }
      menus->remote_pickers[side] = menu::RemotePicker{picker->seat, found.has_value()};
    }
  }
  // The flag is left set, because pick_phase waits for it before it moves on to Picked.
  if (menus->pick_finished) {
    request(world, Screen::Lobby);
  } else if (!menus->stack.empty() && menus->top().page.kind == menu::PageKind::OnlineMenu) {
    // Back at the online menu the player has dropped the pick, so the lobby starts over at
    // choosing a side, and pick_phase can begin a fresh pick from there.
    menus->online_sides.reset();
    online->stage = LobbyStage::ChoosingSide;
    request(world, Screen::Lobby);
  }
}

}  // namespace kovo_game::online
