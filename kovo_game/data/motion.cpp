#include "kovo_game/data/motion.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/game_disc.hpp"
#include "kovo_sim/body/pose.hpp"

#include <fmt/format.h>

namespace kovo_game::setup {

namespace ka = kovo_assets;
using kovo_base::fail;
using kovo_base::error::Error;

std::shared_ptr<const ka::clip::Clip> GameClips::get(std::string_view name) const {
  const auto required = ka::clip::required();
  if (std::find(required.begin(), required.end(), name) == required.end())
    throw kovo_base::Panic("loaded at start");
  std::shared_ptr<const ka::clip::Clip> found = clips.get(name);
  if (!found) throw kovo_base::Panic("loaded at start");
  return found;
}

kovo_base::Result<GameClips> load_clips(ka::iso::Iso& iso) {
  // 1 to 3 and 9 take the same bytes of the executable, read once.
  KOVO_TRY(const std::vector<std::uint8_t> executable, iso.read(ka::game_disc::kExecutable));

  // 1: the move scripts; an executable of another build fails here, before any clip is decoded.
  KOVO_TRY(ka::scripts::MoveScripts move_scripts, ka::scripts::MoveScripts::from_executable(executable));
  // 2: the gait records, against the supported build's digest when one is set.
  KOVO_TRY(const std::optional<ka::gait::Digest> supported, ka::gait::supported_digest_from_env());
  KOVO_TRY(ka::gait::GaitData gait, ka::gait::GaitData::from_executable(executable, supported));
  // 3: the staged scripts, checked against the executable's tables.
  KOVO_TRY(const std::vector<std::uint8_t> scripts, iso.read(ka::timeline::kScriptsPath));
  KOVO_TRY(ka::timeline::ScriptBank bank, ka::timeline::ScriptBank::parse(scripts, executable));
  // 4: every clip of the six banks, decoded once; the poses take theirs from it.
  KOVO_TRY(ka::clip::Clips clips, ka::clip::Clips::load_all(iso));
  // 5, 6: the player skeleton, then the simulation's poses over the clips.
  KOVO_TRY(const ka::qwml::Skeleton skeleton, kovo_matchdata::disc::pose_skeleton(iso));
  KOVO_TRY(kovo_sim::body::pose::Poses poses, kovo_matchdata::disc::poses(executable, clips, skeleton.bones));
  // 7: the disc's own tables as stored, without roster mods or edits.
  KOVO_TRY(const ka::db::Table players, ka::db::Table::read(iso, "/DATABASE/XDBPLYR.ADF"));
  KOVO_TRY(const ka::db::Table teams, ka::db::Table::read(iso, "/DATABASE/XDBTEAM.ADF"));
  // 8: the match's disc data, built as kovo_matchdata::disc::Disc::read builds it.
  KOVO_TRY(
      kovo_matchdata::disc::Disc disc,
      kovo_matchdata::disc::Disc::build(
          {std::make_shared<const kovo_sim::body::pose::Poses>(std::move(poses)), skeleton.bones, clips, bank,
           move_scripts, gait, players, teams, executable, kovo_matchdata::disc::steps::shipped_text()}));
  // 9: the channel programs.
  KOVO_TRY(channel::Programs programs, channel::Programs::compile(executable));
  // 10: the idle programs.
  KOVO_TRY(ka::ordinary::OrdinaryPrograms ordinary,
           ka::ordinary::OrdinaryPrograms::from_executable(executable, supported));

  // The clip-name table: a simulation clip id is an animation record, which names its disc clip
  // and whether it plays mirrored (the same reading the poses' index makes).
  std::vector<std::optional<ClipName>> names;
  names.reserve(bank.animations.size());
  for (const ka::timeline::Animation& a : bank.animations) {
    names.push_back(a.name ? std::optional<ClipName>(ClipName{*a.name, a.linked}) : std::nullopt);
  }

  // 11.
  GameClips loaded{std::move(bank),     std::move(move_scripts),
                   std::move(gait),     std::move(ordinary),
                   std::move(clips),    std::make_shared<const kovo_matchdata::disc::Disc>(std::move(disc)),
                   std::move(programs), std::move(names)};

  // 12: every name the match code plays.
  for (const std::string_view name : ka::clip::required()) {
    if (!loaded.clips.get(name))
      return fail(
          Error::text(fmt::format("required gameplay clip {} is missing", kovo_base::debug_quote(name))));
  }
  return loaded;
}

}  // namespace kovo_game::setup
