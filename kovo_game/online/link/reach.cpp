/*
 * Finds out how a game hosted on one UDP port can be reached, first through a UPnP port mapping
 * and otherwise by asking a STUN server. Reach::start runs run_probe on its own thread, which
 * leaves its outcome in a shared Channel for poll to take. Ending and probing can race, so the
 * closed flag, read and set under the mutex, settles whether the probe delivers its outcome or
 * cleans up after itself. The mapped flag is the separate record of a mapping, taken by atomic
 * exchange so that it is removed once.
 */
#include "kovo_game/online/link/reach.hpp"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

#include "base/panic.hpp"
#include "kovo_net/netplay/code.hpp"

#include <fmt/format.h>

namespace kovo_game::reach {

namespace code = kovo_net::netplay::code;

namespace detail {
// The one outcome on its way to the frame loop, and the record of the mapping the probe made
// (claimed once, by whichever of close and a late probe removes it).
struct Channel {
  std::mutex mutex;
  std::optional<Outcome> value;
  bool closed = false;
  // Atomic because the probe sets it during run_probe without holding the mutex, while close may
  // be claiming it.
  std::atomic<bool> mapped{false};
};
}  // namespace detail

namespace {

constexpr std::uint32_t kCookie = 0x2112A442;
constexpr std::size_t kMaxAnswer = 512;

std::optional<code::Ipv4> ipv4_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  in_addr a{};
  if (inet_pton(AF_INET, text->c_str(), &a) != 1) return std::nullopt;
  code::Ipv4 out{};
  std::memcpy(out.data(), &a, 4);
  return out;
}

code::Ipv4 ipv4_of(const Address& address) {
  return {address.bytes()[0], address.bytes()[1], address.bytes()[2], address.bytes()[3]};
}

std::string dotted(const code::Ipv4& a) { return fmt::format("{}.{}.{}.{}", a[0], a[1], a[2], a[3]); }

// One socket, closed on every way out.
struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

std::optional<Address> resolve_v4(const StunServer& server) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(server.port);
  if (getaddrinfo(server.host.c_str(), port.c_str(), &hints, &found) != 0) return std::nullopt;
  std::optional<Address> out;
  for (addrinfo* a = found; a != nullptr && !out; a = a->ai_next)
    out = Address::from_sockaddr(a->ai_addr, a->ai_addrlen);
  freeaddrinfo(found);
  return out;
}

// Waits for one datagram from `server` for at most `wait`; datagrams from anyone else are
// dropped and the wait goes on.
std::optional<std::vector<std::uint8_t>> receive_from(int fd, const Address& server,
                                                      std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<std::uint8_t> buffer(kMaxAnswer);
  // Each pass sleeps in recvfrom at most the time left, so the loop ends by the deadline.
  for (int pass = 0; pass < 4096; ++pass) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    // This must come before the setsockopt: a zero SO_RCVTIMEO means no timeout, and recvfrom
    // would then block for good.
    if (left.count() <= 0) return std::nullopt;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(left.count() / 1000000);
    tv.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return std::nullopt;
    sockaddr_storage from{};
    socklen_t from_len = sizeof from;
    const ssize_t n =
        recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0) return std::nullopt;
    const auto sender = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&from), from_len);
    if (sender && *sender == server) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
  }
  return std::nullopt;
}

// The gateway through the UPnP client's calls.
class Upnp final : public Gateway {
 public:
  // Takes over the strings that urls points to: the struct is copied shallowly and the destructor
  // frees them, so the caller must not free its own copy after this. That is also why copying is
  // deleted.
  Upnp(const UPNPUrls& urls, const IGDdatas& data, std::string lan)
      : urls_(urls), data_(data), lan_(std::move(lan)) {}
  ~Upnp() override { FreeUPNPUrls(&urls_); }
  Upnp(const Upnp&) = delete;
  Upnp& operator=(const Upnp&) = delete;

  std::optional<std::string> external_ip() override {
    char address[40] = {};
    if (UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, address) !=
            UPNPCOMMAND_SUCCESS ||
        address[0] == '\0')
      return std::nullopt;
    return std::string(address);
  }
  std::optional<std::string> lan_ip() override {
    if (lan_.empty()) return std::nullopt;
    return lan_;
  }
  bool add(const Mapping& m) override {
    const std::string external = std::to_string(m.external_port);
    const std::string internal = std::to_string(m.internal_port);
    const std::string lease = std::to_string(m.lease);
    return UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, external.c_str(), internal.c_str(),
                               m.internal_client.c_str(), m.description.c_str(), m.protocol.c_str(), nullptr,
                               lease.c_str()) == UPNPCOMMAND_SUCCESS;
  }
  void remove(std::uint16_t external_port, const std::string& protocol) override {
    const std::string external = std::to_string(external_port);
    (void)UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, external.c_str(),
                                 protocol.c_str(), nullptr);
  }

 private:
  UPNPUrls urls_;
  IGDdatas data_;
  std::string lan_;
};

std::unique_ptr<Gateway> find_upnp(const std::optional<std::string>& url) {
  UPNPUrls urls{};
  IGDdatas data{};
  char lan[64] = {};
  if (url) {
    if (UPNP_GetIGDFromUrl(url->c_str(), &urls, &data, lan, sizeof lan) != 1) return nullptr;
    return std::make_unique<Upnp>(urls, data, lan);
  }
  int error = 0;
  UPNPDev* devices = upnpDiscover(3000, nullptr, nullptr, 0, 0, 2, &error);
  if (devices == nullptr) return nullptr;
  // A result of 0 means no device and nothing to free. 1 and 2 are both accepted as gateways.
  // Other values have filled urls as well, so that path frees them by hand, because no Upnp takes
  // them over.
  const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
  freeUPNPDevlist(devices);
  if (found == 0) return nullptr;
  if (found != 1 && found != 2) {  // a UPnP device that is no gateway
    FreeUPNPUrls(&urls);
    return nullptr;
  }
  return std::make_unique<Upnp>(urls, data, lan);
}

// Claims the recorded mapping (once, whoever asks first) and removes it on `gateway`.
void remove_claimed(detail::Channel& channel, Gateway& gateway, std::uint16_t port) {
  if (channel.mapped.exchange(false)) gateway.remove(port, "UDP");
}

Outcome stun_only(std::uint16_t port, const Net& net) {
  const auto seen = stun(net.stun, net.stun_wait);
  // The port the STUN server saw belongs to the probe's own socket, not the game's.
  if (seen) return Closed{seen->with_port(port)};
  return Closed{};
}

Outcome run_probe(std::uint16_t port, const std::optional<Address>& local, const Net& net,
                  detail::Channel& channel, std::unique_ptr<Gateway>& gateway) {
  if (local && local->family() == Address::Family::V6) return stun_only(port, net);
  // The gateway goes out through the reference so that the probe thread can still remove the
  // mapping on it after this function returns.
  if (net.find_gateway) gateway = net.find_gateway();
  if (!gateway) return stun_only(port, net);

  // An external address that is missing or unreadable does not stop the probe: the mapping is
  // still tried, but the outcome then comes from STUN, as Open needs an address to report.
  const std::optional<code::Ipv4> external = ipv4_of(gateway->external_ip());
  if (external && !code::is_public(*external)) {
    // A router behind another translation: a mapping would not help.
    const auto seen = stun(net.stun, net.stun_wait);
    if (!seen) return Closed{};
    if (ipv4_of(*seen) == *external) return Closed{seen};
    return Shared{};
  }

  std::optional<std::string> client;
  // The caller's own address wins; the one the gateway search learned stands in when local is
  // none. With neither, no mapping is tried.
  if (local && local->family() == Address::Family::V4)
    client = dotted(ipv4_of(*local));
  else if (const auto lan = ipv4_of(gateway->lan_ip()))
    client = dotted(*lan);
  if (client) {
    Mapping mapping{port, port, *client};
    bool made = gateway->add(mapping);
    if (!made) {
      // Some routers refuse timed leases and accept permanent ones, so the second try asks for 0
      // seconds.
      mapping.lease = 0;
      made = gateway->add(mapping);
    }
    // Every mapping made is recorded, so that the end of hosting removes it whatever the
    // outcome; the console left one made without an external address in place for good.
    if (made) channel.mapped.store(true);
    if (made && external) return Open{Address::v4(*external, port)};
  }
  return stun_only(port, net);
}

}  // namespace

std::string debug(const Outcome& outcome) {
  if (const auto* open = std::get_if<Open>(&outcome))
    return fmt::format("Open {{ public: {} }}", open->public_.to_string());
  if (const auto* closed = std::get_if<Closed>(&outcome))
    return fmt::format("Closed {{ public: {} }}",
                       closed->public_ ? fmt::format("Some({})", closed->public_->to_string()) : "None");
  return "Shared";
}

std::function<std::unique_ptr<Gateway>()> upnp_gateway(std::optional<std::string> url) {
  return [url = std::move(url)] { return find_upnp(url); };
}

std::array<std::uint8_t, 20> stun_request(const TransactionId& id) {
  std::array<std::uint8_t, 20> out{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
  std::copy(id.begin(), id.end(), out.begin() + 8);
  return out;
}

std::optional<Address> stun_answer(std::span<const std::uint8_t> bytes, const TransactionId& id) {
  // 24 bytes are the 20-byte header and one attribute header, so the id at bytes 8 to 19 can be
  // compared without a further size check.
  if (bytes.size() < 24 || bytes[0] != 0x01 || bytes[1] != 0x01) return std::nullopt;
  if (!std::equal(id.begin(), id.end(), bytes.begin() + 8)) return std::nullopt;
  std::size_t at = 20;
  while (at + 4 <= bytes.size()) {
    const unsigned type = (unsigned{bytes[at]} << 8) | bytes[at + 1];
    const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
    const std::size_t value = at + 4;
    if (value + length > bytes.size()) return std::nullopt;
    if (type == 0x0020 && length >= 8 && bytes[value + 1] == 0x01) {
      // Bytes 0x3D 0xDD XOR 0x2112 give 0x1CCF, port 7375.
      const auto port =
          static_cast<std::uint16_t>(((unsigned{bytes[value + 2]} << 8) | bytes[value + 3]) ^ 0x2112u);
      code::Ipv4 address{};
      // Each byte is undone with the matching cookie byte, highest first: k = 0 shifts by 24 and
      // uses 0x21, so 0x20 on the wire becomes 1.
      for (std::size_t k = 0; k < 4; ++k)
        address[k] = static_cast<std::uint8_t>(bytes[value + 4 + k] ^ ((kCookie >> (24 - 8 * k)) & 0xFF));
      return Address::v4(address, port);
    }
    // Rounds the length up to a multiple of 4 to step over padding: a 5-byte value at offset 24
    // puts the next attribute at 32. The new offset may pass the end, which ends the loop.
    at = value + (length + 3) / 4 * 4;
  }
  return std::nullopt;
}

TransactionId random_id() {
  TransactionId id{};
  std::size_t got = 0;
  while (got < id.size()) {
    const ssize_t n = getrandom(id.data() + got, id.size() - got, 0);
    if (n <= 0) throw kovo_base::Panic("the operating system gave no random bytes for the STUN probe");
    got += static_cast<std::size_t>(n);
  }
  return id;
}

std::optional<Address> stun(const StunServer& server, std::chrono::milliseconds wait) {
  Socket socket{::socket(AF_INET, SOCK_DGRAM, 0)};
  if (socket.fd < 0) return std::nullopt;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  if (bind(socket.fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
  const auto target = resolve_v4(server);
  if (!target) return std::nullopt;
  sockaddr_storage to{};
  const std::size_t to_len = target->to_sockaddr(to);

  // A fresh id per probe run, so that nobody on the path can answer in advance.
  const TransactionId id = random_id();
  const auto request = stun_request(id);
  // Both attempts use the same socket and id, so a late answer to the first request is still
  // accepted during the second wait.
  for (int attempt = 0; attempt < 2; ++attempt) {
    (void)sendto(socket.fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 static_cast<socklen_t>(to_len));
    if (const auto answer = receive_from(socket.fd, *target, wait)) return stun_answer(*answer, id);
  }
  return std::nullopt;
}

Reach Reach::start(std::uint16_t port, std::optional<Address> local, Net net) {
  auto channel = std::make_shared<detail::Channel>();
  // The thread captures the channel and copies of its inputs, not a Reach, so the object can be
  // moved while the probe runs.
  std::thread probe([channel, port, local, net] {
    std::unique_ptr<Gateway> gateway;
    Outcome outcome = run_probe(port, local, net, *channel, gateway);
    // From here the lock makes the order definite: either the outcome is stored before closed is
    // set, and close finds it, or the probe sees closed and removes its own mapping if close has
    // not claimed it already.
    std::lock_guard lock(channel->mutex);
    if (!channel->closed) {
      channel->value = std::move(outcome);
      return;
    }
    // Hosting ended while we probed: nobody will remove what we mapped but us.
    if (gateway) remove_claimed(*channel, *gateway, port);
  });
  return Reach(port, std::move(channel), std::move(net), std::move(probe));
}

void Reach::finish_probe() {
  if (!probe_.joinable()) return;
  if (channel_) {
    // The lock ends before the join, because the probe needs the same mutex to finish.
    std::lock_guard lock(channel_->mutex);
    channel_->closed = true;
  }
  probe_.join();
}

Reach& Reach::operator=(Reach&& other) noexcept {
  if (this != &other) {
    // Assigning to a std::thread that is still joinable calls std::terminate, so the old probe is
    // joined first.
    finish_probe();
    port_ = other.port_;
    channel_ = std::move(other.channel_);
    net_ = std::move(other.net_);
    probe_ = std::move(other.probe_);
    outcome_ = std::move(other.outcome_);
  }
  return *this;
}

Reach::~Reach() { finish_probe(); }

bool Reach::poll() {
  if (outcome_ || !channel_) return false;
  std::lock_guard lock(channel_->mutex);
  if (!channel_->value) return false;
  outcome_ = std::move(channel_->value);
  channel_->value.reset();
  return true;
}

std::optional<std::thread> Reach::close() {
  if (!channel_) return std::nullopt;
  bool running = false;
  {
    std::lock_guard lock(channel_->mutex);
    channel_->closed = true;
    // A probe that has left its outcome only has to return; one still at work removes what it
    // maps itself, and is waited for on the thread that comes back.
    running = !outcome_ && !channel_->value;
  }
  // Moving the channel out makes a second close return none and poll return false.
  const auto channel = std::move(channel_);
  if (!running && probe_.joinable()) probe_.join();
  // If the probe is still at work but has already mapped the port, the claim is won here, and the
  // probe then finds the flag cleared and leaves the removal to the thread below.
  const bool mapped = channel->mapped.exchange(false);
  if (!mapped && !probe_.joinable()) return std::nullopt;
  // The gateway object belonged to the probe thread, so removal searches again. The probe is
  // joined first, and the lambda is mutable because join changes the captured thread.
  return std::thread([probe = std::move(probe_), mapped, find = net_.find_gateway, port = port_]() mutable {
    if (probe.joinable()) probe.join();
    if (!mapped || !find) return;
    if (const auto gateway = find()) gateway->remove(port, "UDP");
  });
}

}  // namespace kovo_game::reach
