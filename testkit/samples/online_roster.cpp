#include "testkit/samples/online_roster.hpp"

#include <string>

#include "testkit/db/db_tables.hpp"

namespace kovo_testkit {

SamplePrimaryDisc& pad_for_online(SamplePrimaryDisc& disc) {
  // The move lists as the online rules read them: the one layup of row 0, no dunk or trick rows
  // of their own.
  for (std::size_t record = 0; record < disc.database.players.records(); ++record) {
    for (std::size_t field = 69; field <= 73; ++field) disc.database.players.cell(record, field, -1);
    for (std::size_t field = 79; field <= 100; ++field) disc.database.players.cell(record, field, -1);
  }
  while (disc.database.players.records() < kOnlineRecords) {
    const std::size_t record = disc.database.players.records();
    (void)add_player(disc.database.players, "Spare", "Record " + std::to_string(record));
  }
  return disc;
}

SamplePrimaryDisc match_disc_with_ana(const SampleDiscSetup& setup) {
  SamplePrimaryDisc disc = SamplePrimaryDisc::make(setup);
  const std::size_t ana = disc.add_stock_player("Ana", "Pell", 0);
  disc.database.players.cell(ana, 10, 77);
  // The Gulls (team 0, roster cells 4 to 9) play records 0, 2 and Ana.
  disc.database.teams.cell(0, 4, 0).cell(0, 5, 2).cell(0, 6, static_cast<std::int16_t>(ana));
  return disc;
}

SamplePrimaryDisc online_match_disc() {
  SamplePrimaryDisc disc = match_disc_with_ana();
  return std::move(pad_for_online(disc));
}

}  // namespace kovo_testkit
