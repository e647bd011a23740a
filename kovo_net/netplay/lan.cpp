/*
 * Announces a hosted match on the local network by UDP and collects the announcements of others.
 * The announcer encodes a beacon and sends it to its destination at most once a second. The finder
 * drains its non-blocking socket on each update, drops datagrams that don't decode, and passes the
 * rest to a table of sightings. That table is keyed by the sender's IP with the port named in the
 * beacon, is bounded both per sender and in total, and loses entries that have gone quiet. Both
 * sockets have a single owner, and -1 marks one that has been moved away or closed.
 */
#include "kovo_net/netplay/lan.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

#include "base/text.hpp"

namespace kovo_net::netplay::lan {

namespace {

using kovo_base::fail;
using kovo_base::error::Error;

// Its six bytes put the version at offset 6, and decode's fixed indexes count on that length.
constexpr std::string_view kMagic = "QKV2LB";
// Six bytes of magic, one of version, two of port, and one each for people, capacity and started.
constexpr std::size_t kFixed = 12;  // magic and the fixed fields, before the first length byte

// Reads errno, so it must be called before any other system call can overwrite it.
Error os_error(const char* what) { return Error::io(what, std::error_code(errno, std::system_category())); }

void put_text(std::vector<std::uint8_t>& out, const std::string& text) {
  // Cuts by bytes, which can split a multi-byte character; the reader repairs that with its lossy
  // UTF-8 conversion. The length has to fit the single byte written next.
  const std::size_t n = std::min(text.size(), kMaxText);
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// A length byte and its text at `at`; none when either runs past the end.
std::optional<std::string> take_text(std::span<const std::uint8_t> bytes, std::size_t& at) {
  if (at >= bytes.size()) return std::nullopt;
  const std::size_t n = bytes[at++];
  // Compares with what is left instead of adding to `at`. The first test and the step past the
  // length byte keep `at` within the size, so the subtraction can't wrap.
  if (n > bytes.size() - at) return std::nullopt;
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data() + at), n);
  at += n;
  return kovo_base::utf8_lossy(raw);
}

// A non-blocking IPv4 UDP socket bound to the wildcard at `port`; closed again on any failure.
kovo_base::Result<int> open_socket(std::uint16_t port, bool broadcast) {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (s < 0) return fail(os_error("socket"));
  const auto failed = [s](const char* what) {
    // The error is taken before the close, which may set errno itself.
    Error e = os_error(what);
    ::close(s);
    return fail(std::move(e));
  };
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) return failed("bind");
  const int on = 1;
  if (broadcast && ::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return failed("broadcast");
  // The existing flags are read and kept, with O_NONBLOCK added to them. Finder::update relies on
  // it: its loop ends when a read finds nothing waiting, where a blocking socket would stall the
  // caller.
  const int flags = ::fcntl(s, F_GETFL, 0);
  if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) return failed("non-blocking mode");
  return s;
}

// Accepts an already empty handle and leaves -1 behind, so closing twice does no harm to a
// descriptor that has since been reused.
void close_socket(int& s) {
  if (s >= 0) ::close(s);
  s = -1;
}

}  // namespace

std::vector<std::uint8_t> Beacon::encode() const {
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  out.push_back(version);
  // Low byte first: port 7375 is 0x1CCF and goes out as CF 1C.
  out.push_back(static_cast<std::uint8_t>(port & 0xFF));
  out.push_back(static_cast<std::uint8_t>(port >> 8));
  out.push_back(people);
  out.push_back(capacity);
  out.push_back(started ? 1 : 0);
  put_text(out, host);
  put_text(out, match_name);
  put_text(out, code);
  return out;
}

// Gives a complete beacon or none. The version is passed on without being judged, and bytes after
// the third text are ignored.
std::optional<Beacon> Beacon::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
    return std::nullopt;
  // Covers the fixed indexes below and the first length byte; take_text checks the rest as it
  // goes.
  if (bytes.size() < kFixed + 1) return std::nullopt;
  Beacon b;
  b.version = bytes[6];
  b.port = static_cast<std::uint16_t>(bytes[7] | (bytes[8] << 8));
  b.people = bytes[9];
  b.capacity = bytes[10];
  b.started = bytes[11] != 0;
  std::size_t at = kFixed;
  auto host = take_text(bytes, at);
  if (!host) return std::nullopt;
  auto name = take_text(bytes, at);
  if (!name) return std::nullopt;
  auto code = take_text(bytes, at);
  if (!code) return std::nullopt;
  b.host = std::move(*host);
  b.match_name = std::move(*name);
  b.code = std::move(*code);
  return b;
}

// --- Announcer -----------------------------------------------------------------------------------

kovo_base::Result<Announcer> Announcer::make(Address destination) {
  // Port 0 lets the system choose the source port. Listeners don't need it, as the beacon names
  // the match's port itself.
  KOVO_TRY(const int s, open_socket(0, true));
  return Announcer(s, destination);
}

// Leaves -1 in the source, so its destructor does not close the socket that now belongs to this
// object.
Announcer::Announcer(Announcer&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)), destination_(other.destination_), sent_(other.sent_) {}

Announcer& Announcer::operator=(Announcer&& other) noexcept {
  // Without this test a self-move would close the very socket it is meant to keep.
  if (this != &other) {
    close_socket(socket_);
    socket_ = std::exchange(other.socket_, -1);
    destination_ = other.destination_;
    sent_ = other.sent_;
  }
  return *this;
}

Announcer::~Announcer() { close_socket(socket_); }

void Announcer::update(Time now, const Beacon& beacon) {
  // The first call sends at once. A time earlier than the last sending also waits, so a clock that
  // steps back causes no extra beacons.
  if (sent_ && (now < *sent_ || now - *sent_ < std::chrono::seconds(1))) return;
  // Set before the send and whatever its result: a failed beacon is not retried until the next one
  // is due.
  sent_ = now;
  const auto bytes = beacon.encode();
  sockaddr_storage to{};
  const std::size_t length = destination_.to_sockaddr(to);
  (void)::sendto(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                 static_cast<socklen_t>(length));
}

// --- Finder --------------------------------------------------------------------------------------

kovo_base::Result<Finder> Finder::make(std::uint16_t port) {
  KOVO_TRY(const int s, open_socket(port, false));
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  // Asks for the port actually bound, which differs from the requested one when that was 0.
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    Error e = os_error("getsockname");
    ::close(s);
    return fail(std::move(e));
  }
  return Finder(s, ntohs(bound.sin_port));
}

Finder::Finder(Finder&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)), port_(other.port_), heard_(std::move(other.heard_)) {}

Finder& Finder::operator=(Finder&& other) noexcept {
  if (this != &other) {
    close_socket(socket_);
    socket_ = std::exchange(other.socket_, -1);
    port_ = other.port_;
    heard_ = std::move(other.heard_);
  }
  return *this;
}

Finder::~Finder() { close_socket(socket_); }

void Finder::update(Time now) {
  std::array<std::uint8_t, kBuffer> buffer{};
  // Bounded by what the socket holds; a busy port cannot keep one update forever.
  for (std::size_t taken = 0; taken < kMaxPerUpdate; ++taken) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const ssize_t n =
        ::recvfrom(socket_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) {
      // Neither error means the queue is empty, so the loop goes on. The attempt still counts
      // towards kMaxPerUpdate, which keeps repeated errors from spinning here.
      if (errno == ECONNRESET || errno == EINTR) continue;
      break;
    }
    auto beacon = Beacon::decode(std::span(buffer.data(), static_cast<std::size_t>(n)));
    if (!beacon) continue;
    const auto sender = Address::from_sockaddr(reinterpret_cast<const sockaddr*>(&from), length);
    if (!sender) continue;
    heard_.hear(*sender, std::move(*beacon), now);
  }
  // Runs after the reading, so a match heard again in this update has its time renewed before the
  // old ones are dropped.
  heard_.forget(now);
}

// --- Sightings -----------------------------------------------------------------------------------

namespace {

// The sender's IP alone: one host, whatever port it sends from or names.
bool same_host(const Address& a, const Address& b) { return a.with_port(0) == b.with_port(0); }

}  // namespace

// With a sender it looks at that host's entries, with null at the whole table. Among equal times
// the first in table order wins, and end means there was no candidate.
Sightings::Table::iterator Sightings::oldest(const Address* sender) {
  auto best = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (sender != nullptr && !same_host(it->first, *sender)) continue;
    if (best == entries_.end() || it->second.heard < best->second.heard) best = it;
  }
  return best;
}

std::size_t Sightings::from(const Address& sender) const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [&](const auto& e) { return same_host(e.first, sender); }));
}

void Sightings::hear(const Address& sender, Beacon beacon, Time now) {
  // The source port of the datagram is replaced by the one the match is played on, so the key is
  // the address to join.
  const Address match = sender.with_port(beacon.port);
  // A known match is refreshed in place before any limit is looked at, so repeating a beacon never
  // pushes another match out.
  if (auto known = entries_.find(match); known != entries_.end()) {
    known->second = Entry{std::move(beacon), now};
    return;
  }
  // One sender naming port after port would otherwise fill the table with 65536 matches.
  if (from(sender) >= kPerSender) entries_.erase(oldest(&sender));
  // When the table is full, the sender first gives up its own oldest entry. A host not listed yet
  // displaces the one heard longest ago.
  if (entries_.size() >= kMaxMatches) {
    auto victim = oldest(&sender);
    if (victim == entries_.end()) victim = oldest(nullptr);
    entries_.erase(victim);
  }
  entries_.emplace(match, Entry{std::move(beacon), now});
}

void Sightings::forget(Time now) {
  std::erase_if(entries_,
                [&](const auto& e) { return now >= e.second.heard && now - e.second.heard >= kForget; });
}

std::vector<std::pair<Address, Beacon>> Sightings::matches() const {
  std::vector<std::pair<Address, Beacon>> out;
  out.reserve(entries_.size());
  for (const auto& [addr, entry] : entries_) out.emplace_back(addr, entry.beacon);
  // Sorted by host name for display, with the address deciding between equal names. Addresses are
  // unique keys, so the order stays the same from call to call while the entries do.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    if (a.second.host != b.second.host) return a.second.host < b.second.host;
    return a.first < b.first;
  });
  return out;
}

}  // namespace kovo_net::netplay::lan
