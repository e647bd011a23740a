// The online lobby's two screens, built every frame from the online resource and the client:
//   - the seat page, for a game that picks interactively: the user/seat layout (disc layout 11)
//     with one column per lobby seat, a status text (with the join code line when hosting) and
//     the ping;
//   - the text page, for a game that does not pick (ready switch, watching): the match, the seats,
//     where friends reach the host, a status line and the key hint.
// The texts are plain functions of their inputs; the pages need the front-end look and draw
// nothing without it. Nothing here changes any state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/app/asset.hpp"
#include "engine/draw/render.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/layers.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/online/link/online.hpp"
#include "kovo_game/pages/play/users.hpp"

namespace kovo_game::online {

using netplay::protocol::SeatEntry;

// The probe as the pages see it: none without a probe; an empty outcome while it runs.
using ProbeView = std::optional<std::optional<reach::Outcome>>;
[[nodiscard]] ProbeView probe_of(const Online& online);

// The round trip in whole milliseconds (seconds x 1000 plus nanoseconds / 1000000).
[[nodiscard]] std::uint64_t rtt_ms(netplay::Time rtt);
// The join code of the probe's outcome: for Open, and for Closed with an IPv4 address.
[[nodiscard]] std::optional<std::string> join_code(const ProbeView& probe);
// The hosting code line of the seat page: the code or why there is none, then the local address.
[[nodiscard]] std::string code_line(const ProbeView& probe, const std::optional<Address>& local_ip);
// The text page's status line; `port` is the hosting port the advice names.
[[nodiscard]] std::string text_status(const ProbeView& probe, bool joining, bool installed, bool ready,
                                      std::uint16_t port);

// --- The seat page --------------------------------------------------------------------------------
// One column per seat, seats sorted by number: a seat still choosing (blob stage 0) gets the
// side-choice column with its side, any other the side-set column with its side and whether
// every seat has chosen.
[[nodiscard]] std::vector<users::Column> seat_columns(std::span<const SeatEntry> seats);
// The status text; `setup_version` is the client's.
[[nodiscard]] std::string seat_status(const Online& online, std::span<const SeatEntry> seats,
                                      std::uint32_t setup_version);
// The layout's pieces with the title, status and ping, then the user page's seat columns (one place
// per sorted seat, the first of `mine` focused); `plain` is the white picture of their boxes.
[[nodiscard]] std::vector<look::Piece> lobby_page(const Online& online, std::span<const SeatEntry> seats,
                                                  std::span<const std::uint8_t> mine, const look::Look& look,
                                                  look::Labels& labels, engine::Assets<engine::Image>& images,
                                                  look::ImageHandle plain = {});

// --- The text page --------------------------------------------------------------------------------
struct TextPage {
  std::string title;
  std::vector<std::string> body;
  std::string status;
  std::string hint;
  friend bool operator==(const TextPage&, const TextPage&) = default;
};
// The page of a game that does not pick; `disc` names the teams and the court.
[[nodiscard]] TextPage text_page(const Online& online, const setup::Disc* disc);
[[nodiscard]] std::vector<look::Piece> text_pieces(const TextPage& page, const look::Look& look,
                                                   look::Labels& labels,
                                                   engine::Assets<engine::Image>& images);

}  // namespace kovo_game::online
