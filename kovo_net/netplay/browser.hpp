// The match browser: asks one server once a second which matches it hosts and keeps the latest
// answer. Polled from the caller's loop over a non-blocking transport; no thread, no clock.
//
// Rules:
// - Requests are numbered 1, 2, 3, ..., one a second; only the answer to the newest request is
//   taken, and only from the server's exact address, in datagrams ending in the browser's own
//   token (drawn at random when it is made, and ending every request); only a match list, a
//   challenge and their pieces are read past the kind byte.
// - A server answers a request without its cookie with a Challenge: the browser keeps the cookie
//   and sends the same request again at once, and echoes the cookie from then on.
// - The list changes only to the rows of a newer answer; `answered` is set by the first answer
//   taken and never cleared, so a server yet to answer (false) differs from one hosting nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kovo_net/netplay/address.hpp"
#include "kovo_net/netplay/protocol.hpp"
#include "kovo_net/netplay/time.hpp"
#include "kovo_net/netplay/transport.hpp"

namespace kovo_net::netplay::browser {

class Browser {
 public:
  static constexpr Time kEvery = std::chrono::seconds(1);
  static constexpr std::size_t kMaxDatagramsPerUpdate = 1024;

  // Owns the transport; sends nothing yet.
  Browser(std::unique_ptr<transport::Transport> transport, const Address& server);

  void update(Time now);

  [[nodiscard]] const std::vector<protocol::MatchInfo>& list() const noexcept { return list_; }
  [[nodiscard]] bool answered() const noexcept { return answered_; }
  [[nodiscard]] std::uint32_t request() const noexcept { return request_; }
  [[nodiscard]] const protocol::Cookie& cookie() const noexcept { return cookie_; }

 private:
  void send_request();
  void take(const protocol::Message& m);

  std::vector<protocol::MatchInfo> list_;
  std::optional<Time> requested_;
  Address server_;
  std::unique_ptr<transport::Transport> transport_;
  protocol::Reassembly reassembly_;
  std::uint32_t request_ = 0;
  protocol::Cookie cookie_{};
  std::uint16_t counter_ = 0;
  protocol::Token token_{};
  bool answered_ = false;
};

}  // namespace kovo_net::netplay::browser
