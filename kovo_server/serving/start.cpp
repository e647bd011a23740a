#include "kovo_server/serving/start.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/roster/roster_share.hpp"
#include "kovo_net/netplay/roster.hpp"
#include "kovo_net/netplay/server.hpp"
#include "kovo_net/netplay/sim_world.hpp"
#include "kovo_net/netplay/transport.hpp"
#include "kovo_server/command/options.hpp"
#include "kovo_server/log/log.hpp"
#include "kovo_server/serving/serve.hpp"

#include <fmt/format.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace kovo_server {

namespace {

namespace db = kovo_assets::db;
namespace netplay = kovo_net::netplay;

// Failures and the usage go to standard error, written whole.
void to_error(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int failed(std::string_view message) {
  to_error(fmt::format("kovo-server: {}\n", message));
  return 1;
}

// Standard output: one line per write, flushed at once, so that a log follows the server live.
std::shared_ptr<spdlog::logger> output() {
  auto logger =
      std::make_shared<spdlog::logger>("kovo-server", std::make_shared<spdlog::sinks::stdout_sink_st>());
  logger->set_pattern("%v");
  logger->flush_on(spdlog::level::trace);
  return logger;
}

struct Loaded {
  std::shared_ptr<const kovo_matchdata::disc::Disc> disc;
  db::Table players;
  db::Table teams;
};

// The disc data and the two tables the roster mods are read over; the image is closed on return.
kovo_base::Result<Loaded> load(const std::string& path) {
  KOVO_TRY(kovo_assets::iso::Iso image, kovo_assets::iso::Iso::open(path));
  KOVO_TRY(kovo_matchdata::disc::Disc disc, kovo_matchdata::disc::Disc::read(image));
  KOVO_TRY(db::Table players, db::Table::read(image, "/DATABASE/XDBPLYR.ADF"));
  KOVO_TRY(db::Table teams, db::Table::read(image, "/DATABASE/XDBTEAM.ADF"));
  return Loaded{std::make_shared<const kovo_matchdata::disc::Disc>(std::move(disc)), std::move(players),
                std::move(teams)};
}

// One accepted roster mod, or the failure line's message.
tl::expected<netplay::roster::ModTables, std::string> roster_mod(const std::string& folder,
                                                                 const Loaded& loaded) {
  const auto dir = db::find_roster_dir(folder);
  if (!dir) {
    return tl::unexpected(fmt::format("--roster-db {}: no {} there or in its database folders", folder,
                                      db::kRosterPlayersFile));
  }
  const auto shown = [&](const kovo_base::error::Error& e) {
    return tl::unexpected(fmt::format("--roster-db {}: {}", folder, e.to_string()));
  };
  auto id = db::roster_mod_id(*dir);
  if (!id) return shown(id.error());
  auto lists = db::roster_mod_tables(*dir, db::DiscTables{loaded.players, loaded.teams});
  if (!lists) return shown(lists.error());
  return netplay::roster::ModTables{std::move(lists->players), std::move(lists->teams), *id};
}

}  // namespace

std::shared_ptr<const netplay::DiscData> match_disc(std::shared_ptr<const kovo_matchdata::disc::Disc> disc) {
  return std::make_shared<const netplay::SimDisc>(std::move(disc));
}

int main(std::span<const std::string_view> args) {
  const options::Parsed parsed = options::parse(args);
  if (std::holds_alternative<options::Help>(parsed)) {
    to_error(options::usage());
    return 0;
  }
  if (const auto* problem = std::get_if<options::Problem>(&parsed)) {
    to_error(fmt::format("kovo-server: {}\n{}", problem->message, options::usage()));
    return 1;
  }
  const auto& o = std::get<options::Options>(parsed);
  if (!o.vexo2) {
    to_error(fmt::format("{}\n", options::missing_disc()));
    return 1;
  }

  // The disc is checked before anything else is read of it: one that is not the game's in good
  // order is said first, as every program says it, then the reader's own words of it.
  if (const auto finding = kovo_assets::game_disc::examine(*o.vexo2);
      finding.verdict != kovo_assets::game_disc::Verdict::TheGame) {
    to_error(fmt::format("kovo-server: {}\n", kovo_assets::game_disc::first_line(*o.vexo2, finding.verdict)));
    return finding.detail.empty() ? 1 : failed(finding.detail);
  }
  auto loaded = load(*o.vexo2);
  if (!loaded) return failed(fmt::format("--vexo2 {}: {}", *o.vexo2, loaded.error().to_string()));

  auto bound = netplay::transport::UdpTransport::bind(o.bind, o.port);
  if (!bound)
    return failed(fmt::format("cannot listen on {}:{}: {}", o.bind, o.port, bound.error().message()));
  const serve::Clock::time_point start = serve::Clock::now();

  auto known = std::make_shared<netplay::roster::Known>();
  for (const std::string& folder : o.roster_dbs) {
    auto mod = roster_mod(folder, *loaded);
    if (!mod) return failed(mod.error());
    known->mods.push_back(std::move(*mod));
  }
  known->disc = loaded->disc->tables;
  known->trust = o.trust_roster_mods;

  const auto out = output();
  for (const auto& mod : known->mods)
    out->info("accepting rosters built on roster mod {}", kovo_assets::roster_share::hex(mod.id));
  out->info("refereeing on the disc at {} (data {})", *o.vexo2,
            kovo_assets::roster_share::hex(loaded->disc->digest));

  netplay::server::ServerConfig config;
  config.max_matches = o.max_matches;
  config.known = std::move(known);

  // From here a signal stops the loop instead of the process, so it never cuts a tick.
  serve::install_signal_handlers();
  const auto local = (*bound)->local_addr();
  const std::string address = local ? local->to_string() : fmt::format("{}:{}", o.bind, o.port);
  const serve::Sink sink = [&](std::string_view line) { out->info("{}", line); };
  sink(log::line(serve::Clock::now() - start, "kovo-server listening on udp " + address));

  netplay::server::Server server(std::move(*bound), std::move(config), match_disc(loaded->disc));
  serve::loop(server, start, sink);
  return 0;
}

}  // namespace kovo_server
