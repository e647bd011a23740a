/*
 * Turns the state of an online match into what the lobby shows and changes nothing in the match
 * itself. There are two forms: lobby_page draws seat columns with a status line, and text_page
 * gathers lines of text that text_pieces lays out as a list. Both start from the client's seat
 * list and from the view probe_of gives of the router probe, which decides the join code and the
 * advice about it. Either form can be built before there is a client, with empty lists in its
 * place.
 */
#include "kovo_game/online/screens.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "kovo_game/look/build.hpp"
#include "kovo_game/online/link/pick.hpp"
#include "kovo_net/netplay/code.hpp"

#include <fmt/format.h>

namespace kovo_game::online {

namespace {

namespace client = netplay::client;
using lobby::LobbyStage;

// Read from the seat's pick blob. The code below treats 0 as no side chosen yet and 2 as busy
// picking.
std::uint8_t blob_stage(const SeatEntry& seat) { return lobby::decode(seat.pick).stage; }

// Works on a copy, so the client's list keeps its order. The sort is stable: entries with the same
// seat key stay as they were listed.
std::vector<SeatEntry> sorted(std::span<const SeatEntry> seats) {
  std::vector<SeatEntry> out(seats.begin(), seats.end());
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.seat < b.seat; });
  return out;
}

bool everyone_chose(std::span<const SeatEntry> seats) {
  // all_of is true for an empty range, so without the first test an empty lobby would count as
  // ready.
  return !seats.empty() &&
         std::all_of(seats.begin(), seats.end(), [](const auto& s) { return blob_stage(s) != 0; });
}

// The view has two levels: an empty outer one means no probe, an empty inner one a probe still
// running, and both filled an outcome. The pointer leads into the view and must not outlive it.
const reach::Outcome* outcome_of(const ProbeView& probe) { return probe && *probe ? &**probe : nullptr; }

bool waiting(const ProbeView& probe) { return probe && !*probe; }

std::optional<Address> public_of(const ProbeView& probe) {
  const auto* outcome = outcome_of(probe);
  if (outcome == nullptr) return std::nullopt;
  if (const auto* open = std::get_if<reach::Open>(outcome)) return open->public_;
  if (const auto* closed = std::get_if<reach::Closed>(outcome)) return closed->public_;
  return std::nullopt;
}

// The address alone, without its port.
std::string ip_of(const Address& address) {
  const std::string text = address.to_string();
  // An IPv4 text has one colon, before the port, so cutting at the last colon leaves the address.
  if (address.family() == Address::Family::V4) return text.substr(0, text.rfind(':'));
  // IPv6 has colons of its own, so the brackets mark the end instead. For "[ab]:80" the closing
  // bracket is at 3 and two characters from index 1 give "ab". Text without brackets is returned
  // whole.
  const auto close = text.rfind(']');
  return close != std::string::npos && !text.empty() && text.front() == '[' ? text.substr(1, close - 1)
                                                                            : text;
}

std::string ping_of(const Online& online) {
  // Empty until the client has measured a round trip, so the footer never shows a made-up ping.
  if (!online.client || !online.client->rtt()) return "";
  return fmt::format("Ping {} ms", rtt_ms(*online.client->rtt()));
}

bool is_mine(std::uint8_t seat, std::span<const std::uint8_t> mine) {
  return std::find(mine.begin(), mine.end(), seat) != mine.end();
}

std::string team_name(const setup::Disc* disc, std::size_t team) {
  // The index comes from the agreed set-up, so it is checked against this game's own list before
  // use.
  if (disc == nullptr || team >= disc->teams.size()) return "?";
  return disc->teams[team].full_name();
}

std::string court_name(const setup::Disc* disc, const std::string& court) {
  if (disc != nullptr) {
    for (const auto& record : disc->courts) {
      if (kovo_base::equal_ignoring_ascii_case(record.archive, court)) return record.name;
    }
  }
  // A court with no record here shows under its archive name.
  return court;
}

}  // namespace

std::uint64_t rtt_ms(netplay::Time rtt) {
  // Whole milliseconds, rounded down: 1,234,567,890 ns splits into 1 s and 234,567,890 ns, giving
  // 1000 + 234 = 1234. A negative time becomes 0 before the cast, which would otherwise turn it
  // into a huge number.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(rtt).count();
  const std::int64_t whole = ns / 1000000000;
  const std::int64_t rest = ns % 1000000000;
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, whole * 1000 + rest / 1000000));
}

ProbeView probe_of(const Online& online) {
  if (!online.reach) return std::nullopt;
  // Built in place so that the outer level is filled even when the outcome is still empty; waiting
  // depends on that difference.
  return ProbeView(std::in_place, online.reach->outcome());
}

// Uses the same encoding as the beacon, so the code on screen matches the one announced on the
// network.
std::optional<std::string> join_code(const ProbeView& probe) {
  const auto seen = public_of(probe);
  if (!seen || seen->family() != Address::Family::V4) return std::nullopt;
  const auto& b = seen->bytes();
  return netplay::code::encode({b[0], b[1], b[2], b[3]}, seen->port());
}

std::string code_line(const ProbeView& probe, const std::optional<Address>& local_ip) {
  const std::string network = "    Network " + (local_ip ? ip_of(*local_ip) : std::string());
  // Tested first, because a running probe has no outcome and would otherwise end up at the last
  // line as a failure.
  if (waiting(probe)) return "Getting your join code..." + network;
  const auto* outcome = outcome_of(probe);
  const auto code = join_code(probe);
  if (outcome != nullptr && std::holds_alternative<reach::Open>(*outcome) && code)
    return fmt::format("Join code {}{}", *code, network);
  // A code exists only when there is a public address, so reading the port from public_of is sound
  // here.
  if (outcome != nullptr && std::holds_alternative<reach::Closed>(*outcome) && code)
    return fmt::format("Join code {} (forward UDP {} on your router){}", *code, public_of(probe)->port(),
                       network);
  return "No join code: only your own network can join" + network;
}

std::string text_status(const ProbeView& probe, bool joining, bool installed, bool ready,
                        std::uint16_t port) {
  // Without a probe there is nothing to say about the router, so only joining, loading and
  // readiness count.
  if (!probe) {
    if (joining) return "Joining...";
    if (!installed) return "Loading the match...";
    return ready ? "Ready. Waiting for everyone else." : "Press Cross / A / Enter when ready.";
  }
  const auto* outcome = outcome_of(probe);
  // The first match wins, so the order is a ranking. Loading hides the router's progress, and a
  // running probe hides even "Ready"; advice about the router's answer comes only while this game
  // is not ready.
  if (joining) return "Joining...";
  if (!installed) return "Loading the match...";
  if (waiting(probe)) return "Opening your router for friends online...";
  if (ready) return "Ready. Waiting for everyone else.";
  if (outcome != nullptr && std::holds_alternative<reach::Open>(*outcome))
    return "Friends type the code under Online, Join With Code. Press Enter when ready.";
  if (outcome != nullptr && std::holds_alternative<reach::Closed>(*outcome) && join_code(probe)) {
    // The console's text always named the default port; a game hosting on another names its own.
    return fmt::format("Your router would not open the game (UPnP). Online friends need UDP {} forwarded.",
                       port);
  }
  return "Only your own network can join this match. Let a friend host instead.";
}

std::vector<users::Column> seat_columns(std::span<const SeatEntry> seats) {
  const auto list = sorted(seats);
  // Worked out once over all seats, since it is a property of the group. With stages 1 and 0 the
  // first column is Ready without all_ready and the second is Joined; once both are 1, both get
  // the mark.
  const bool all = everyone_chose(list);
  std::vector<users::Column> out;
  for (const auto& seat : list) {
    users::Column column;
    column.side = seat.team;
    if (blob_stage(seat) == 0) {
      column.kind = users::Column::Kind::Joined;
    } else {
      column.kind = users::Column::Kind::Ready;
      column.all_ready = all;
    }
    out.push_back(std::move(column));
  }
  return out;
}

std::string seat_status(const Online& online, std::span<const SeatEntry> seats, std::uint32_t setup_version) {
  std::string status;
  // A non-zero version means a set-up exists, and from then on the stage no longer matters.
  if (setup_version != 0) {
    status = online.ready ? "Ready. Waiting for everyone else." : "Loading the match...";
  } else if (online.stage == LobbyStage::ChoosingSide) {
    status = "Choose a side: up for AWAY, down for HOME. Cross when set.";
  } else if (online.stage == LobbyStage::SideChosen) {
    status = "Waiting for everyone to choose a side.";
  } else {
    std::vector<std::string> picking;
    for (const auto& seat : sorted(seats)) {
      if (blob_stage(seat) == 2) picking.push_back(seat.name);
    }
    // Names of seats still picking go before this game's own loading, in seat order: stages 1, 2,
    // 2 give "B, C picking...".
    if (!picking.empty())
      status = fmt::format("{} picking...", fmt::join(picking, ", "));
    else if (online.stage == LobbyStage::LoadingMatch || online.stage == LobbyStage::Proposed)
      status = "Loading the match...";
    else
      status = "Waiting for the other side's picks.";
  }
  // Only a hosting game adds this second line, whichever status came first.
  if (online.host_port) status += "\n" + code_line(probe_of(online), online.local_ip);
  return status;
}

std::vector<look::Piece> lobby_page(const Online& online, std::span<const SeatEntry> seats,
                                    std::span<const std::uint8_t> mine, const look::Look& look,
                                    look::Labels& labels, engine::Assets<engine::Image>& images,
                                    look::ImageHandle plain) {
  const std::string title = look.text("entername.txt", 0).value_or("User Setup");
  const std::string status =
      seat_status(online, seats, online.client ? online.client->setup_version() : std::uint32_t{0});
  const std::string hint = ping_of(online);
  look::Page page;
  page.kind = look::kind::Numbered{11};
  page.title = title;
  page.help = status;
  page.footer = hint;
  page.indent = 92.0f;
  // The page is built first and the columns are then added to the same pieces.
  auto pieces = look::build(page, look, labels, images);

  // The seat columns, drawn as the local user page draws its own, focused on this game's first
  // seat when it holds one.
  const auto list = sorted(seats);
  const auto columns = seat_columns(list);
  std::vector<std::uint64_t> numbers;
  numbers.reserve(list.size());
  for (const auto& seat : list) numbers.push_back(seat.seat);
  const auto places = users::places(numbers);
  const auto own =
      std::find_if(list.begin(), list.end(), [&](const auto& s) { return is_mine(s.seat, mine); });
  // When this game holds no seat, the index equals the list's size, so the flag before it has to
  // be heeded.
  users::pieces_in(pieces, look, labels, images, users::art_of(look, plain), columns, places, {},
                   own != list.end(), static_cast<std::uint64_t>(own - list.begin()), 0);
  return pieces;
}

TextPage text_page(const Online& online, const setup::Disc* disc) {
  TextPage page;
  const bool hosting = online.host_port.has_value();
  const auto probe = probe_of(online);
  const auto code = join_code(probe);
  page.title = hosting ? (code ? fmt::format("Code  {}", *code) : std::string("Hosting")) : "Online Match";

  const auto* c = online.client.get();
  // Static, so that the reference below has something lasting to refer to when there is no client.
  static const std::vector<SeatEntry> kNone;
  const auto& seats = c != nullptr ? c->lobby() : kNone;
  if (c != nullptr && c->setup() && !c->setup()->court.empty()) {
    const auto& s = *c->setup();
    page.body.push_back(fmt::format("{} vs {} at {}", team_name(disc, s.teams[0]),
                                    team_name(disc, s.teams[1]), court_name(disc, s.court)));
  }
  static const std::vector<std::uint8_t> kNoSeats;
  const auto& mine = c != nullptr ? c->seats() : kNoSeats;
  for (const auto& seat : seats) {
    // Seat keys count from 0 and players from 1, so key 0 shows as "1P".
    page.body.push_back(fmt::format("{}P  {}  {}{}  {}", seat.seat + 1, seat.team == 0 ? "Home" : "Away",
                                    seat.name, is_mine(seat.seat, mine) ? " (you)" : "",
                                    seat.ready ? "READY" : "..."));
  }
  if (hosting && online.local_ip) page.body.push_back("Address on your network: " + ip_of(*online.local_ip));
  if (hosting) {
    // The joined number is capped at the places offered. With 2 places and one seat taken this
    // reads "1 vs 1: 1 of 2 joined"; from 3 places on it says "3 vs 3".
    page.body.push_back(fmt::format("{}: {} of {} joined, the computer plays the rest",
                                    online.players < 3 ? "1 vs 1" : "3 vs 3",
                                    std::min<std::size_t>(online.players, seats.size()), online.players));
  }

  // Having no client yet counts as joining too.
  const bool joining = c == nullptr || c->state() == client::ClientState::Joining;
  page.status =
      text_status(probe, joining, online.installed, online.ready, online.host_port.value_or(kDefaultPort));

  const std::string ping = c != nullptr && c->rtt() ? fmt::format("    Ping {} ms", rtt_ms(*c->rtt())) : "";
  page.hint = "Enter: ready    Esc: leave" + ping;
  return page;
}

// The status goes into the help line and the hint into the footer, the same places lobby_page
// uses.
std::vector<look::Piece> text_pieces(const TextPage& page, const look::Look& look, look::Labels& labels,
                                     engine::Assets<engine::Image>& images) {
  look::Page p;
  p.kind = look::kind::List{};
  p.title = page.title;
  p.rows = page.body;
  p.help = page.status;
  p.footer = page.hint;
  p.indent = 92.0f;
  return look::build(p, look, labels, images);
}

}  // namespace kovo_game::online
