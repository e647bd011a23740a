#include "kovo_net/netplay/browser.hpp"

namespace kovo_net::netplay::browser {

using namespace protocol;

namespace {

// A browser is sent match lists and challenges, never a set-up: a message carrying a world is
// not for it and fails to read.
class NoWorlds final : public DiscData {
 public:
  const Fingerprint& fingerprint() const override { return print_; }
  tl::expected<std::unique_ptr<MatchWorld>, std::string> read_world(
      std::span<const std::uint8_t>) const override {
    return tl::unexpected(std::string("a match browser reads no worlds"));
  }
  tl::expected<void, std::string> install(MatchWorld&) const override {
    return tl::unexpected(std::string("a match browser installs no worlds"));
  }

 private:
  Fingerprint print_{};
};

const NoWorlds kNoWorlds;

// What a browser reads past the kind byte.
bool for_a_browser(std::span<const std::uint8_t> encoding) {
  return encoding.size() >= kHeader &&
         (encoding[2] == kMatchListKind || encoding[2] == kChallengeKind || encoding[2] == kPartKind);
}

}  // namespace

Browser::Browser(std::unique_ptr<transport::Transport> transport, const Address& server)
    : server_(server), transport_(std::move(transport)), token_(draw_token()) {}

void Browser::send_request() {
  auto ds = datagrams(Message{ListMatches{request_, cookie_}}, ++counter_, token_);
  if (!ds) return;
  for (const auto& d : *ds) transport_->send(server_, d);
}

void Browser::update(Time now) {
  if (!requested_ || (now >= *requested_ && now - *requested_ >= kEvery)) {
    ++request_;
    requested_ = now;
    send_request();
  }
  for (std::size_t taken = 0; taken < kMaxDatagramsPerUpdate; ++taken) {
    auto d = transport_->recv();
    if (!d) break;
    if (d->from != server_) continue;
    const auto opened = open(d->bytes);
    if (!opened || opened->token != token_ || !for_a_browser(opened->body)) continue;
    auto m = Message::decode(opened->body, kNoWorlds);
    if (!m) continue;
    if (const auto* part = m->get_if<Part>()) {
      auto whole = reassembly_.add(d->from, now, part->id, part->index, part->count, part->piece);
      if (!whole || !for_a_browser(*whole) || (*whole)[2] == kPartKind) continue;
      m = Message::decode(*whole, kNoWorlds);
      if (!m) continue;
    }
    take(*m);
  }
}

void Browser::take(const Message& m) {
  if (const auto* list = m.get_if<MatchList>()) {
    if (list->request != request_) return;
    list_ = list->rows;
    answered_ = true;
  } else if (const auto* challenge = m.get_if<Challenge>()) {
    // The server has not seen this address's cookie yet: the request it dropped goes again now.
    if (challenge->cookie == cookie_) return;
    cookie_ = challenge->cookie;
    send_request();
  }
}

}  // namespace kovo_net::netplay::browser
