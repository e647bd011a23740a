// kovo-server on the sample disc, on 127.0.0.1 only: the start lines in order, the port the
// system chose, a match browser answered, and SIGTERM ending it with exit code 0; a match a
// library client creates, joins and plays until the server stops; and the two failures that
// come after the disc data (the socket, a roster folder).
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "kovo_matchdata/disc/disc.hpp"
#include "kovo_net/netplay/browser.hpp"
#include "kovo_net/netplay/client.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "testkit/host/program.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/net/sim_match.hpp"
#include "testkit/samples/primary_disc.hpp"

#include <gtest/gtest.h>

namespace serving_program_test {
namespace {

using namespace std::chrono_literals;
namespace netplay = kovo_net::netplay;

// Each test gets a fresh fixture, so it has its own temporary folder and its own disc image, and
// no test sees files another one wrote.
class ServingProgram : public testing::Test {
 protected:
  kovo_testkit::TempDir dir;
  kovo_testkit::SamplePrimaryDisc disc = kovo_testkit::SamplePrimaryDisc::make();
  // Members are initialised in declaration order, and this one uses both `dir` and `disc`, so it
  // must stay below them.
  std::string image = disc.write(dir.path() / "disc.iso").string();

  // Reads the image's data again through the library and gives its digest as hex, to compare with
  // the one the server prints. A failed read throws because the ASSERT macros need a function that
  // returns void.
  std::string digest() const {
    auto iso = disc.open();
    auto read = kovo_matchdata::disc::Disc::read(iso);
    if (!read) throw std::runtime_error(read.error().to_string());
    return kovo_assets::roster_share::hex(read->digest);
  }

  // The port of the listening line, 0 when the line is not one.
  static int listening_port(const std::string& line) {
    // The time stamp is part of the prefix, so a listening line stamped later than 00:00:00 gives
    // 0 as well.
    const std::string listening = "[00:00:00] kovo-server listening on udp 127.0.0.1:";
    if (line.rfind(listening, 0) != 0) return 0;
    return std::stoi(line.substr(listening.size()));
  }

  // A roster mod: the disc's two tables with one player's cell changed, at `relative`.
  std::string roster_mod(const std::string& folder, const std::string& relative, std::int16_t value) const {
    // The change goes into a separate object: this method is const, and every mod must start from
    // the disc's own table.
    auto players = disc.database.players;
    players.cell(1, 5, value);
    const auto p = players.bytes();
    const auto t = disc.database.teams.bytes();
    // `relative` is joined without a separator, so it must be empty or end in a slash: "database/"
    // gives "second/database/xdbplyr.adf".
    dir.write(folder + "/" + relative + "xdbplyr.adf", p);
    dir.write(folder + "/" + relative + "xdbteam.adf", t);
    return (dir.path() / folder).string();
  }
};

TEST_F(ServingProgram, StartsListensAnswersAndStopsOnSigterm) {
  // The two mods differ in layout, tables at the top or under database/, and in the cell's value,
  // 41 against 42, which gives them different ids.
  const std::string first = roster_mod("first", "", 41);
  const std::string second = roster_mod("second", "database/", 42);
  // Port 0 lets the system choose a free port, so the real one has to be read from the listening
  // line.
  kovo_testkit::Running server(KOVO_PROGRAM, {"--vexo2", image, "--roster-db", first, "--roster-db", second,
                                              "--bind", "127.0.0.1", "--port", "0"});
  std::vector<std::string> lines;
  // One line for each of the two mods, one for the disc and one for listening. The ASSERT
  // guarantees that lines[0] to lines[3] exist below.
  for (int i = 0; i < 4; ++i) {
    auto line = server.line(20s);
    ASSERT_TRUE(line) << "line " << i;
    lines.push_back(*line);
  }
  const auto id = [](const std::string& folder) {
    const auto dir = kovo_assets::db::find_roster_dir(folder);
    return kovo_assets::roster_share::hex(*kovo_assets::db::roster_mod_id(*dir));
  };
  // With equal ids the next two checks could not tell whether the mods were announced in
  // command-line order.
  EXPECT_NE(id(first), id(second));
  EXPECT_EQ(lines[0], "accepting rosters built on roster mod " + id(first));
  EXPECT_EQ(lines[1], "accepting rosters built on roster mod " + id(second));
  EXPECT_EQ(lines[2], "refereeing on the disc at " + image + " (data " + digest() + ")");
  const int port = listening_port(lines[3]);
  ASSERT_GT(port, 0) << lines[3];

  // A match browser is challenged, then answered with an empty list.
  auto socket = netplay::transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(socket);
  netplay::browser::Browser browser(std::move(*socket),
                                    netplay::Address::loopback_v4(static_cast<std::uint16_t>(port)));
  const auto start = std::chrono::steady_clock::now();
  // The exchange takes several updates, so the browser is polled. After 10 s the loop gives up and
  // the check below reports the failure.
  while (!browser.answered() && std::chrono::steady_clock::now() - start < 10s) {
    browser.update(std::chrono::duration_cast<netplay::Time>(std::chrono::steady_clock::now() - start));
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(browser.answered());
  EXPECT_TRUE(browser.list().empty());

  server.signal(SIGTERM);
  const auto ran = server.finish();
  EXPECT_EQ(ran.exit, 0);
  EXPECT_EQ(ran.err, "");
  ASSERT_EQ(ran.out.size() > 0, true);
  // The search starts at the bracket that closes the time stamp, so the time of the stop does not
  // matter.
  EXPECT_NE(ran.out.find("] kovo-server stopping on SIGTERM\n"), std::string::npos) << ran.out;
}

TEST_F(ServingProgram, RefereesAMatchALibraryClientCreatesUntilItStops) {
  kovo_testkit::Running server(KOVO_PROGRAM, {"--vexo2", image, "--bind", "127.0.0.1", "--port", "0"});
  std::vector<std::string> lines;
  // Without roster mods only the disc line and the listening line come first, so the port is in
  // lines[1].
  for (int i = 0; i < 2; ++i) {
    auto line = server.line(20s);
    ASSERT_TRUE(line) << "line " << i;
    lines.push_back(*line);
  }
  const int port = listening_port(lines[1]);
  ASSERT_GT(port, 0) << lines[1];

  auto socket = netplay::transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(socket);
  // Taken before the socket is moved into the client; the server's joined line must name this
  // address.
  const std::string me = (*socket)->local().to_string();
  const auto disc_data = kovo_testkit::sample_sim_disc();
  // The sample disc's match world does not pass the roster check against its own records (the
  // away team's records have no model height, and the match world's width ratios are all 1); as
  // created players (slots 234..239) the six are judged by the rules for players without a
  // record, which it passes.
  auto setup = kovo_testkit::sim_setup(5);
  setup.players = {234, 235, 236, 237, 238, 239};
  netplay::protocol::Join join{"M", {{"Ana", std::nullopt}}, std::move(setup), disc_data->fingerprint(), {}};
  auto made = netplay::client::Client::make(std::move(*socket),
                                            netplay::Address::loopback_v4(static_cast<std::uint16_t>(port)),
                                            std::move(join), netplay::client::ClientSettings{}, disc_data);
  ASSERT_TRUE(made);
  netplay::client::Client& client = *made;

  // Until the match runs and its client has confirmed 120 ticks, or 20 s have passed.
  std::vector<netplay::client::ClientEvent> events;
  const auto start = std::chrono::steady_clock::now();
  const auto now = [&] {
    return std::chrono::duration_cast<netplay::Time>(std::chrono::steady_clock::now() - start);
  };
  // One round of the client: take its events, play the ticks that are due, then collect a server
  // line. It serves both the match and the shutdown.
  const auto pump = [&] {
    for (auto& e : client.update(now())) events.push_back(std::move(e));
    // The count is read once, so ticks that fall due during the loop wait for the next round.
    for (std::uint32_t n = client.ticks_due_fixed(); n > 0; --n) {
      netplay::Input pad;
      // The pad word depends only on the predicted tick and wraps at 16 bits: tick 10 gives 370,
      // tick 1772 gives 65564 - 65536 = 28.
      pad.move_word = static_cast<std::uint16_t>(client.session()->predicted.tick() * 37);
      for (const std::uint8_t seat : client.seats()) client.add_local_input(seat, pad);
      (void)client.advance();
    }
    // At most one line a round, with a short wait, so that reading the server's output does not
    // hold up the client.
    if (auto line = server.line(2ms)) lines.push_back(*line);
  };
  // The null test must come first, as there is no session to ask for its tick before the match
  // runs.
  while (now() < 20s && (client.session() == nullptr || client.session()->confirmed.tick() < 120)) {
    if (client.state() == netplay::client::ClientState::InLobby) client.set_ready(true);
    pump();
    std::this_thread::sleep_for(2ms);
  }
  // The loop also ends on its time limit, so the state is asserted before the session is
  // dereferenced.
  ASSERT_EQ(client.state(), netplay::client::ClientState::Playing);
  ASSERT_GE(client.session()->confirmed.tick(), 120u);

  server.signal(SIGTERM);
  // The 5 s count from the signal, not from the start of the match. The client must be pumped on
  // to receive the close.
  const auto closing = now();
  while (now() - closing < 5s && client.state() != netplay::client::ClientState::Ended) pump();
  // The comparison includes the reason, so a match closed for any other cause fails here.
  EXPECT_TRUE(std::find(events.begin(), events.end(),
                        netplay::client::ClientEvent{netplay::client::Closed{
                            netplay::protocol::CloseReason::Shutdown}}) != events.end());
  const auto ran = server.finish();
  EXPECT_EQ(ran.exit, 0);
  EXPECT_EQ(ran.err, "");
  // Joins the lines already taken while playing with the rest from finish(), since a message may
  // be in either part.
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  out += ran.out;
  EXPECT_NE(out.find("] match \"M\" created\n"), std::string::npos) << out;
  EXPECT_NE(out.find("] " + me + " joined \"M\" as 1P\n"), std::string::npos) << out;
  EXPECT_NE(out.find("] match \"M\" started\n"), std::string::npos) << out;
  // This matches the letters anywhere, so even a server line with the word "default" would fail
  // the test.
  EXPECT_EQ(out.find("fault"), std::string::npos) << out;
  EXPECT_NE(out.find("] kovo-server stopping on SIGTERM\n"), std::string::npos) << out;
}

TEST_F(ServingProgram, APortInUseIsRefusedWithTheSystemsReason) {
  // `taken` holds the port until the test ends, so the server's bind to the same address has to
  // fail.
  auto taken = netplay::transport::UdpTransport::bind("127.0.0.1:0");
  ASSERT_TRUE(taken);
  const std::string port = std::to_string((*taken)->local().port());
  const auto ran = kovo_testkit::run(KOVO_PROGRAM, {"--vexo2", image, "--bind", "127.0.0.1", "--port", port});
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.out, "");
  // The reason is built from the error code, so the test does not fix the platform's wording.
  EXPECT_EQ(ran.err, "kovo-server: cannot listen on 127.0.0.1:" + port + ": " +
                         std::make_error_code(std::errc::address_in_use).message() + "\n");
}

TEST_F(ServingProgram, ARosterFolderWithoutAPlayerTableIsRefusedAsTyped) {
  // The file makes the folder exist, so the refusal is about the missing table and not a missing
  // folder.
  dir.write("empty/readme.txt", std::vector<std::uint8_t>{'x'});
  // The trailing slash must come back unchanged in the message.
  const std::string typed = (dir.path() / "empty").string() + "/";
  const auto ran = kovo_testkit::run(
      KOVO_PROGRAM, {"--vexo2", image, "--bind", "127.0.0.1", "--port", "0", "--roster-db", typed});
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            "kovo-server: --roster-db " + typed + ": no xdbplyr.adf there or in its database folders\n");
}

TEST_F(ServingProgram, TheExecutableIsCheckedAgainstTheSupportedDigestWhenOneIsSet) {
  // 64 hexadecimal digits are well formed, so this value gets as far as the comparison; "abc"
  // below already fails on its form.
  const std::string wrong(64, '0');
  auto ran = kovo_testkit::run(KOVO_PROGRAM, {"--vexo2", image}, {{"KOVO_EXE_SHA256", wrong}});
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.err,
            "kovo-server: --vexo2 " + image +
                ": unexpected data: ordinary gait data requires the recovered US SKPX_408.73 executable\n");
  ran = kovo_testkit::run(KOVO_PROGRAM, {"--vexo2", image}, {{"KOVO_EXE_SHA256", "abc"}});
  EXPECT_EQ(ran.exit, 1);
  EXPECT_EQ(ran.err, "kovo-server: --vexo2 " + image +
                         ": unexpected data: KOVO_EXE_SHA256 must be 64 hexadecimal digits\n");
}

}  // namespace
}  // namespace serving_program_test
