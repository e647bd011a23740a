#include "kovo_export/command/run.hpp"

#include <bit>
#include <chrono>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <vector>

#include "base/text.hpp"
#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/models/player.hpp"
#include "kovo_assets/motion/gait.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "kovo_assets/roster/roster_rules.hpp"
#include "kovo_export/art/ui.hpp"
#include "kovo_export/characters/anims.hpp"
#include "kovo_export/characters/catalog.hpp"
#include "kovo_export/characters/gamecube.hpp"
#include "kovo_export/characters/vexo2.hpp"
#include "kovo_export/characters/workers.hpp"
#include "kovo_export/command/cli.hpp"
#include "kovo_export/files/glb.hpp"
#include "kovo_export/files/picture.hpp"
#include "kovo_matchdata/disc/gait.hpp"

#include <fmt/format.h>

namespace kovo_export {

namespace {

using json::Value;
using kovo_assets::fail;
using kovo_assets::error::Error;
namespace gs = kovo_sim::body::gait_select;

constexpr std::string_view kPortraits = "/FE/XAPORTS.BIN";

// The digest line of the executable is logged once per process, after the first gait read.
void log_digest_once(const kovo_assets::gait::GaitData& data, Progress& progress) {
  static std::once_flag once;
  std::call_once(once, [&] { progress.line("kovo-export: " + kovo_assets::gait::digest_log_line(data)); });
}

template <class T>
std::optional<T> optional_read(kovo_assets::Result<T> r, std::string_view what,
                               std::vector<std::string>& warnings) {
  if (r) return std::move(*r);
  warnings.push_back(fmt::format("{}: {}", what, r.error().to_string()));
  return std::nullopt;
}

// The first picture of every sheet, none for a sheet without pictures.
std::vector<std::optional<kovo_assets::ssh::Texture>> portrait_list(
    std::vector<kovo_assets::ssh::Sheet> sheets) {
  std::vector<std::optional<kovo_assets::ssh::Texture>> out;
  out.reserve(sheets.size());
  for (auto& sheet : sheets) {
    if (sheet.textures.empty()) {
      out.emplace_back();
    } else {
      out.emplace_back(std::move(sheet.textures.front()));
    }
  }
  return out;
}

// Counts the latch down when it goes, however its scope is left.
struct CountDownAtEnd {
  std::latch& latch;
  ~CountDownAtEnd() { latch.count_down(); }
};

float since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - s);
  return static_cast<float>(s.count()) + static_cast<float>(ns.count()) / 1e9f;
}

struct Library {
  std::string name;
  std::string path;
  std::set<std::string> clips;
};

// The shared libraries baked and written in order: their lines, clip records and clip count, or
// the write that failed (the libraries after it are not written).
struct Baking {
  std::vector<std::string> warnings;
  Value clip_table = Value::object();
  std::size_t clips = 0;
  std::size_t done = 0;  // libraries written
  std::optional<Error> failure;
};

Baking bake_libraries(std::span<const Library> libraries, const std::vector<model::Joint>& joints,
                      const anims::Banks& banks, out::Out& out) {
  Baking b;
  for (const auto& lib : libraries) {
    auto baked = banks.clips(lib.clips);
    for (const auto& name : baked.missing)
      b.warnings.push_back(fmt::format("{}: clip {} not decoded", lib.name, name));
    for (const auto& clip : baked.clips) {
      if (!b.clip_table.contains(clip.name)) b.clip_table[clip.name] = clip_record(clip, lib.path, banks);
    }
    b.clips += baked.clips.size();
    const model::Library library{lib.name, "vexo2", joints, std::move(baked.clips), library_scale(), true};
    if (auto w = out.bytes(lib.path, glb::library(library)); !w) {
      b.failure = std::move(w).error();
      return b;
    }
    ++b.done;
  }
  return b;
}

// The shared libraries of a run, the catalogue sections made with their clip sets (written
// as they stand in the catalogue), and the baking's outcome.
struct Libraries {
  std::vector<Library> list;
  std::string scripts;
  std::string moves;
  Baking baking;
  std::optional<std::string> clips;  // the clip table's text, when no GameCube disc adds to it
};

// The catalogue's sections that need only the disc's tables, written as they stand in it while
// the workers run: the team records as elements (the GameCube discs' join them), "options" only
// when there is no front-end art to wait for.
struct TableSections {
  std::string hires_table;
  std::string skeletons;
  std::vector<std::string> teams;
  std::optional<std::string> options;
  std::string rules;
};

}  // namespace

float library_scale() { return std::bit_cast<float>(std::uint32_t{0x3E9C0EC0}); }

namespace {

// The built-in mapping table's share of the whole one.
kovo_assets::hires::Coverage builtin_coverage() {
  const auto rows = kovo_assets::hires::parse_table(kovo_assets::hires::builtin_table());
  return rows ? kovo_assets::hires::coverage(*rows) : kovo_assets::hires::Coverage{};
}

}  // namespace

std::vector<std::size_t> work_list(std::span<const std::string> only, std::size_t records) {
  std::vector<std::size_t> out;
  if (only.empty()) {
    for (std::size_t r = 0; r < records; ++r) out.push_back(r);
    return out;
  }
  for (const auto& id : only) {
    if (!id.starts_with("vexo2:")) continue;
    const auto n = kovo_base::parse_unsigned<std::size_t>(std::string_view(id).substr(6));
    if (n && *n < records) out.push_back(*n);
  }
  return out;
}

kovo_assets::Result<bool> one_character(kovo_assets::iso::Iso& iso,
                                        const kovo_assets::player::Archives& archives, out::Out& out,
                                        const kovo_assets::db::Player& player,
                                        std::span<const kovo_assets::qwml::Bone> skeleton,
                                        const hires::Hires& hires,
                                        std::span<const std::optional<kovo_assets::ssh::Texture>> portraits) {
  KOVO_TRY(const auto character, vexo2::character(iso, archives, player, skeleton, hires));
  KOVO_TRY_VOID(out.bytes(fmt::format("models/vexo2/{}.glb", player.index), glb::character(character)));
  const std::int16_t n = player.portrait;
  if (n < 0 || static_cast<std::size_t>(n) >= portraits.size() || !portraits[static_cast<std::size_t>(n)]) {
    return false;
  }
  const auto& picture = *portraits[static_cast<std::size_t>(n)];
  KOVO_TRY_VOID(out.bytes(fmt::format("portraits/vexo2/{}.png", player.index),
                          picture::encode(picture.width, picture.height, picture.rgba)));
  return true;
}

namespace {

// The roster mod's tables stand in for the disc's for every read of the run, process-wide. Gives
// the catalogue's name of the roster.
kovo_assets::Result<std::string> use_roster(const Options& options) {
  if (!options.roster_db) return std::string("original");
  const auto folder = kovo_assets::db::find_roster_dir(*options.roster_db);
  if (!folder) return fail(Error::text("no xdbplyr.adf under {}", *options.roster_db));
  KOVO_TRY_VOID(kovo_assets::db::set_roster_override(*folder));
  return std::string("legendary");
}

// What the run reads of the primary disc before the workers start, each a failure of the run
// when it cannot be had, in this order; and the player and parts archives' tables, for every
// worker's looks.
struct DiscTables {
  std::vector<kovo_assets::db::Player> players;
  std::vector<kovo_assets::db::Team> teams;
  std::vector<kovo_assets::db::Move> moves;
  kovo_assets::qwml::Skeleton skeleton;
  anims::Banks banks;
  kovo_assets::player::Archives archives;

  [[nodiscard]] static kovo_assets::Result<DiscTables> read(kovo_assets::iso::Iso& iso) {
    KOVO_TRY(auto players, kovo_assets::db::players(iso));
    KOVO_TRY(auto teams, kovo_assets::db::teams(iso));
    KOVO_TRY(auto moves, kovo_assets::db::moves(iso));
    KOVO_TRY(auto skeleton, kovo_assets::player::skeleton(iso));
    KOVO_TRY(auto banks, anims::Banks::load(iso));
    return DiscTables{std::move(players),  std::move(teams), std::move(moves),
                      std::move(skeleton), std::move(banks), kovo_assets::player::Archives::read(iso)};
  }
};

// The portraits by number; none, with a warning, when their sheets cannot be read.
std::optional<std::vector<std::optional<kovo_assets::ssh::Texture>>> read_portraits(
    kovo_assets::iso::Iso& iso, std::vector<std::string>& warnings) {
  if (auto sheets = optional_read(kovo_assets::fe::read(iso, kPortraits), "portraits", warnings)) {
    return portrait_list(std::move(*sheets));
  }
  return std::nullopt;
}

// A line for each character written without the portrait his record names: its sheet holds no
// picture, or it lies past the sheets the disc has. A record naming a negative number has no
// portrait, and sheets that could not be read at all were said once already.
void portrait_warnings(const std::vector<kovo_assets::db::Player>& players,
                       const std::vector<std::size_t>& work, const std::set<std::size_t>& written,
                       const std::set<std::size_t>& with_portrait,
                       std::span<const std::optional<kovo_assets::ssh::Texture>> portraits,
                       std::vector<std::string>& warnings) {
  for (const std::size_t record : std::set<std::size_t>(work.begin(), work.end())) {
    const kovo_assets::db::Player& p = players[record];
    if (!written.contains(record) || with_portrait.contains(record) || p.portrait < 0) continue;
    const auto n = static_cast<std::size_t>(p.portrait);
    warnings.push_back(n < portraits.size()
                           ? fmt::format("vexo2:{} {}: no portrait: sheet {} of {} holds no picture", p.index,
                                         p.name(), n, kPortraits)
                           : fmt::format("vexo2:{} {}: no portrait: portrait {} is past the {} sheets of {}",
                                         p.index, p.name(), n, portraits.size(), kPortraits));
  }
}

// Read beside the workers while they make the first models, which need none of them: the move
// scripts, the animation rows and the gait records, for the catalogue's records and the shared
// libraries. What cannot be read is a line of its own; those lines go before the run's others.
struct SideReads {
  std::vector<std::string> lines;
  std::vector<gs::GaitRecord> gaits;
  std::optional<kovo_assets::scripts::MoveScripts> scripts;
  std::optional<kovo_assets::timeline::ScriptBank> staged;
  const kovo_assets::scripts::MoveScripts* move_scripts = nullptr;
  std::optional<RowClips> rows;
  std::latch done{1};  // counted down when they are read, or their reading threw

  void read(kovo_assets::iso::Iso& iso, Progress& progress) {
    const CountDownAtEnd end{done};
    scripts = optional_read(kovo_assets::scripts::MoveScripts::read(iso), "move scripts", lines);
    staged = optional_read(kovo_assets::timeline::ScriptBank::read(iso), "animation rows", lines);
    if (scripts) move_scripts = &*scripts;
    if (staged) rows = RowClips(staged->animations);
    const auto gait = optional_read(kovo_assets::gait::GaitData::read(iso), "gait records", lines);
    if (gait) {
      log_digest_once(*gait, progress);
      for (const auto& r : gait->records) gaits.push_back(kovo_matchdata::disc::gait::selection_record(r));
    }
  }
};

// The shared libraries' clip sets, the base's and the moves' (with the scripts and moves sections
// of the catalogue that the second is gathered from) and, with all_anims, one per bank, baked and
// written in that order.
Libraries make_libraries(const Options& options, const DiscTables& disc, const SideReads& reads,
                         const std::vector<model::Joint>& joints, out::Out& out) {
  Libraries l;
  l.list.push_back({"base", std::string(kBaseLibrary), base_set(reads.gaits, reads.rows, disc.banks)});
  std::set<std::string> moves_set;
  l.scripts = json::pretty(script_records(reads.move_scripts, disc.banks, moves_set), 1);
  Value move_list = Value::array();
  for (const auto& m : disc.moves)
    move_list.push_back(move_record(m, reads.move_scripts, disc.banks, moves_set));
  l.moves = json::pretty(move_list, 1);
  l.list.push_back({"moves", std::string(kMovesLibrary), std::move(moves_set)});
  if (options.all_anims) {
    for (const auto& bank : disc.banks.bank_names()) {
      const std::string lower = kovo_base::ascii_lower(bank);
      std::set<std::string> clips;
      for (const auto name : disc.banks.bank_clips(bank)) clips.emplace(name);
      l.list.push_back({lower, fmt::format("anims/vexo2/{}.glb", lower), std::move(clips)});
    }
  }
  l.baking = bake_libraries(l.list, joints, disc.banks, out);
  if (!options.v3 && !options.v1) l.clips = json::pretty(l.baking.clip_table, 1);
  return l;
}

// The catalogue's sections of the disc's tables, made beside the workers after the side reads.
TableSections table_sections(const Options& options, const DiscTables& disc,
                             const std::optional<kovo_assets::hires::Coverage>& coverage) {
  TableSections tables;
  tables.hires_table = json::pretty(hires_table(coverage ? *coverage : builtin_coverage()), 1);
  tables.skeletons = json::pretty(Value{{"vexo2", skeleton_record(disc.skeleton.bones)}}, 1);
  for (const auto& t : disc.teams) tables.teams.push_back(json::pretty(team_record(t), 2));
  if (options.no_ui) tables.options = json::pretty(kovo_export::options(nullptr), 1);
  tables.rules = json::pretty(
      kovo_assets::roster_rules::rules_json(kovo_assets::roster_rules::Limits::from_players(disc.players)),
      1);
  return tables;
}

// `task` on a thread of its own; with no thread to be had, no future, and the caller runs it
// itself later. The future waits for the task when it goes.
template <class Task>
std::future<std::invoke_result_t<Task&>> beside(Task& task) {
  try {
    return std::async(std::launch::async, task);
  } catch (const std::system_error&) {
    return {};
  }
}

// A character's two catalogue records, with the facts they were made for.
struct Records {
  CharacterFacts facts;
  std::string character, set;
};

// The characters' catalogue records, made on the workers place by place after each model (and
// written as they stand in the catalogue), once the side reads they need are done. A place whose
// model was made before that waits; whichever worker next finds the reads done makes the records
// of the places waiting, and what is left when the workers end (every place taken before) the
// assembly makes. A record is made for the facts of its own place; the assembly makes it again in
// the rare case those are not the run's facts of the player (a player listed twice).
class PlaceRecords {
 public:
  PlaceRecords(const std::vector<std::size_t>& work, const DiscTables& disc, const SideReads& reads)
      : work_(work),
        disc_(disc),
        reads_(reads),
        records_(work.size()),
        exported_(work.size(), 0),
        portrait_written_(work.size(), 0) {}

  [[nodiscard]] CharacterFacts facts(const kovo_assets::db::Player& p, bool written, bool portrait) const {
    return CharacterFacts{disc_.teams.size(), written, portrait, kovo_assets::roster_rules::total(p)};
  }

  [[nodiscard]] Records make(const kovo_assets::db::Player& p, const CharacterFacts& facts) const {
    auto character = json::Stream::pretty(2);
    character_record(character, p, facts, disc_.moves, reads_.move_scripts);
    return Records{facts, std::move(character).take(),
                   json::pretty(animation_set(p, fmt::format("vexo2:{}", p.index), reads_.gaits, reads_.rows,
                                              disc_.banks.index()),
                                2)};
  }

  // On a worker, once place's model is made (or failed): its records, now or later.
  void after_model(std::size_t place, bool exported, bool portrait) {
    exported_[place] = exported ? 1 : 0;
    portrait_written_[place] = portrait ? 1 : 0;
    if (reads_.done.try_wait()) {
      make_waiting();
      make_place(place);
    } else {
      const std::lock_guard lock(waiting_mutex_);
      waiting_.push_back(place);
    }
  }

  [[nodiscard]] bool portrait_written(std::size_t place) const { return portrait_written_[place] != 0; }
  // The records made of a place, none when they were not.
  [[nodiscard]] std::optional<Records>& of(std::size_t place) { return records_[place]; }

 private:
  void make_place(std::size_t place) {
    const auto& p = disc_.players[work_[place]];
    try {
      records_[place] = make(p, facts(p, exported_[place] != 0, portrait_written_[place] != 0));
    } catch (...) {
      records_[place].reset();  // the assembly tries again, and fails as it did
    }
  }

  void make_waiting() {
    while (true) {
      std::size_t place = 0;
      {
        const std::lock_guard lock(waiting_mutex_);
        if (waiting_.empty()) return;
        place = waiting_.back();
        waiting_.pop_back();
      }
      make_place(place);
    }
  }

  const std::vector<std::size_t>& work_;
  const DiscTables& disc_;
  const SideReads& reads_;
  std::vector<std::optional<Records>> records_;
  std::vector<char> exported_, portrait_written_;
  std::mutex waiting_mutex_;
  std::vector<std::size_t> waiting_;
};

// The records the run wrote, by record: its characters, those with a portrait, and each one's
// first place in the work list.
struct Written {
  std::set<std::size_t> characters, with_portrait;
  std::map<std::size_t, std::size_t> first_place;
};

Written written_records(const std::vector<std::size_t>& work, const workers::Outcome& outcome,
                        const PlaceRecords& records) {
  Written w;
  for (std::size_t k = 0; k < work.size(); ++k) {
    w.first_place.emplace(work[k], k);
    if (!outcome.written[k]) continue;
    w.characters.insert(work[k]);
    if (records.portrait_written(k)) w.with_portrait.insert(work[k]);
  }
  return w;
}

// The run's warnings after the workers: the side reads' lines first, the characters' failures
// (each also a failure of the report) and the pack's lines last, with a line on what a pack that
// maps only by part of the table cannot map.
void add_worker_warnings(Report& report, const SideReads& reads, const workers::Outcome& outcome,
                         const hires::Hires& hires,
                         const std::optional<kovo_assets::hires::Coverage>& coverage) {
  std::vector<std::string>& warnings = report.warnings;
  warnings.insert(warnings.begin(), reads.lines.begin(), reads.lines.end());
  for (const std::size_t k : outcome.places) report.failed.push_back(warnings.size() + k);
  warnings.insert(warnings.end(), outcome.failures.begin(), outcome.failures.end());
  const auto pack_lines = hires.warnings();
  warnings.insert(warnings.end(), pack_lines.begin(), pack_lines.end());
  if (coverage && coverage->rows < kovo_assets::hires::kFullTableRows)
    warnings.push_back("hires: " + kovo_assets::hires::coverage_line(*coverage));
}

// The catalogue's parts as the run makes them.
struct Catalogue {
  std::string roster;
  TableSections tables;
  Value games = Value::array({game_record()});
  std::vector<std::string> teams;
  std::string moves, scripts;
  std::vector<std::string> sets, characters;
  std::optional<std::string> clips_text;  // the clip table's text, when no GameCube disc adds to it
  Value clips = Value::object();
  Value art = nullptr;
};

// The shared libraries, baked beside the characters or, with no thread for that, now: their
// progress, then their lines (after the characters', as if they had come after them) and their
// clips, or the library write that failed.
kovo_assets::Result<Libraries> finish_libraries(std::future<Libraries>& baking, const auto& libraries,
                                                Progress& progress, Report& report) {
  Libraries libs = baking.valid() ? baking.get() : libraries();
  Baking& baked = libs.baking;
  progress.start("animation libraries", libs.list.size());
  for (std::size_t k = 0; k < baked.done; ++k) progress.step();
  progress.clear();
  if (baked.failure) return fail(std::move(*baked.failure));
  report.warnings.insert(report.warnings.end(), baked.warnings.begin(), baked.warnings.end());
  report.clips += baked.clips;
  return libs;
}

// The primary disc's character records, in the player table's order (only the listed players
// with `only`), each made again when its place's facts are not the run's.
void primary_records(const Options& options, const DiscTables& disc, const std::vector<std::size_t>& work,
                     const Written& written, PlaceRecords& records, Catalogue& catalogue) {
  const std::set<std::size_t> listed(work.begin(), work.end());
  for (const auto& p : disc.players) {
    if (!options.only.empty() && !listed.contains(p.index)) continue;
    const CharacterFacts facts =
        records.facts(p, written.characters.contains(p.index), written.with_portrait.contains(p.index));
    const auto at = written.first_place.find(p.index);
    std::optional<Records>* slot = at == written.first_place.end() ? nullptr : &records.of(at->second);
    if (slot == nullptr || !*slot || (*slot)->facts.written != facts.written ||
        (*slot)->facts.portrait != facts.portrait) {
      auto made = records.make(p, facts);
      catalogue.characters.push_back(std::move(made.character));
      catalogue.sets.push_back(std::move(made.set));
      continue;
    }
    catalogue.characters.push_back(std::move((*slot)->character));
    catalogue.sets.push_back(std::move((*slot)->set));
  }
}

// The GameCube discs, --v3 then --v1, each joining its game, characters, animation sets, teams and
// clips to the catalogue. Their settings are read once for the run; a malformed one fails each
// disc. A disc that fails is a warning and a failure of the report, and the run goes on.
void gamecube_discs(const Options& options, std::span<const kovo_assets::qwml::Bone> skeleton, out::Out& out,
                    Progress& progress, Report& report, Catalogue& catalogue) {
  std::vector<std::string>& warnings = report.warnings;
  const auto gc_settings = options.v3 || options.v1
                               ? kovo_assets::gc_character::Settings::from_env()
                               : kovo_assets::Result<kovo_assets::gc_character::Settings>();
  for (const auto& [flag, disc] : {std::pair{"--v3", &options.v3}, std::pair{"--v1", &options.v1}}) {
    if (!*disc) continue;
    const auto disc_start = std::chrono::steady_clock::now();
    auto result = gc_settings ? gamecube::export_(**disc, skeleton, out, options.only, options.all_anims,
                                                  options.threads, warnings, *gc_settings, &report.failed)
                              : kovo_assets::Result<gamecube::GameExport>(fail(gc_settings.error()));
    if (!result) {
      report.failed.push_back(warnings.size());
      warnings.push_back(fmt::format("{} {}: {}", flag, **disc, result.error().to_string()));
      continue;
    }
    progress.line(fmt::format("kovo-export: {}: {} characters, {} clips in {:.1f} s", flag,
                              result->characters_written, result->clips_written, since(disc_start)));
    catalogue.games.push_back(std::move(result->game));
    for (const auto& c : result->characters) catalogue.characters.push_back(json::pretty(c, 2));
    for (const auto& s : result->animation_sets) catalogue.sets.push_back(json::pretty(s, 2));
    for (const auto& t : result->teams) catalogue.teams.push_back(json::pretty(t, 2));
    for (auto& [name, clip] : result->clips.items()) catalogue.clips[name] = std::move(clip);
    report.characters += result->characters_written;
    report.clips += result->clips_written;
  }
}

// The front-end art, on a handle of its own, unless no_ui; null then.
kovo_assets::Result<Value> front_end_art(const Options& options, const DiscTables& disc, out::Out& out) {
  if (options.no_ui) return Value(nullptr);
  auto again = workers::open_image(options.iso)();
  if (!again) return fail(std::move(again).error());
  return ui::export_(*again, out, disc.players);
}

// "catalog.json", from its sections' texts: the same bytes as the whole object written pretty.
kovo_assets::Result<void> write_catalogue(Catalogue& c, const Options& options, const hires::Hires& hires,
                                          const std::vector<std::string>& warnings, out::Out& out) {
  json::ObjectText catalog;
  catalog.add("version", 1);
  catalog.add("generated", cli::time_now());
  catalog.add("roster", c.roster);
  catalog.add("hires", hires.active());
  catalog.add_text("hiresTable", std::move(c.tables.hires_table));
  catalog.add("games", c.games);
  catalog.add_text("skeletons", std::move(c.tables.skeletons));
  catalog.add_array("teams", std::move(c.teams));
  catalog.add_text("moves", std::move(c.moves));
  catalog.add_text("scripts", std::move(c.scripts));
  catalog.add_array("animationSets", std::move(c.sets));
  if (c.clips_text) {
    catalog.add_text("clips", std::move(*c.clips_text));
  } else {
    catalog.add("clips", c.clips);
  }
  catalog.add_array("characters", std::move(c.characters));
  if (c.tables.options) {
    catalog.add_text("options", std::move(*c.tables.options));
  } else {
    catalog.add("options", kovo_export::options(c.art));
  }
  catalog.add_text("rules", std::move(c.tables.rules));
  catalog.add("ui", options.no_ui ? Value(nullptr) : Value("ui/manifest.json"));
  catalog.add("warnings", warnings);
  auto text = catalog.pieces();
  text.emplace_back("\n");
  return out.texts("catalog.json", text);
}

// Every file but the catalogue is written: their folders are flushed on this thread while the
// catalogue is put together and written on another, then the catalogue's own. (The other way
// round, a thread just started to flush may wait on this thread's processor until the catalogue
// is written.)
kovo_assets::Result<void> finish_with_catalogue(Catalogue& c, const Options& options,
                                                const hires::Hires& hires,
                                                const std::vector<std::string>& warnings, out::Out& out) {
  const auto write = [&] { return write_catalogue(c, options, hires, warnings, out); };
  std::future<kovo_assets::Result<void>> catalogue = beside(write);
  out.finish();
  KOVO_TRY_VOID(catalogue.valid() ? catalogue.get() : write());
  out.finish();
  return {};
}

}  // namespace

kovo_assets::Result<Report> characters(const Options& options, const hires::Hires& hires,
                                       Progress& progress) {
  const auto start = std::chrono::steady_clock::now();
  Report report;
  Catalogue catalogue;
  KOVO_TRY(catalogue.roster, use_roster(options));

  KOVO_TRY_VOID(out::make_folder(options.out));
  out::Out out(options.out);
  auto opened = workers::open_image(options.iso)();
  if (!opened) return fail(std::move(opened).error());
  kovo_assets::iso::Iso& iso = *opened;
  KOVO_TRY(const DiscTables disc, DiscTables::read(iso));
  const std::vector<std::size_t> work = work_list(options.only, disc.players.size());
  const auto portrait_sheets = read_portraits(iso, report.warnings);
  using Portraits = std::span<const std::optional<kovo_assets::ssh::Texture>>;
  const Portraits portraits = portrait_sheets ? Portraits(*portrait_sheets) : Portraits{};

  // Beside the workers: the side reads, then the shared libraries, baked and written on a thread
  // of their own, and the table sections.
  SideReads reads;
  const auto joints = vexo2::joints(disc.skeleton.bones, std::nullopt, std::nullopt, kLibraryRootLift);
  const auto libraries = [&] { return make_libraries(options, disc, reads, joints, out); };
  std::future<Libraries> baking;
  const auto coverage = hires.coverage();
  const auto meanwhile = [&] {
    reads.read(iso, progress);
    baking = beside(libraries);
    catalogue.tables = table_sections(options, disc, coverage);
  };

  // The characters, on the workers, with each place's catalogue records.
  PlaceRecords records(work, disc, reads);
  progress.start("characters", work.size());
  KOVO_TRY(const auto outcome,
           workers::run(
               workers::open_image(options.iso), work.size(), options.threads,
               [&](kovo_assets::iso::Iso& own, std::size_t place) -> kovo_assets::Result<void> {
                 const auto& p = disc.players[work[place]];
                 auto portrait =
                     one_character(own, disc.archives, out, p, disc.skeleton.bones, hires, portraits);
                 records.after_model(place, portrait.has_value(), portrait && *portrait);
                 if (!portrait) return fail(std::move(portrait).error());
                 return {};
               },
               [&](std::size_t place) {
                 const auto& p = disc.players[work[place]];
                 return fmt::format("vexo2:{} {}", p.index, p.name());
               },
               [&] { progress.step(); }, meanwhile));
  progress.clear();
  const Written written = written_records(work, outcome, records);
  add_worker_warnings(report, reads, outcome, hires, coverage);
  if (portrait_sheets)
    portrait_warnings(disc.players, work, written.characters, written.with_portrait, portraits,
                      report.warnings);

  KOVO_TRY(Libraries libs, finish_libraries(baking, libraries, progress, report));
  catalogue.moves = std::move(libs.moves);
  catalogue.scripts = std::move(libs.scripts);
  catalogue.clips_text = std::move(libs.clips);
  catalogue.clips = std::move(libs.baking.clip_table);

  primary_records(options, disc, work, written, records, catalogue);
  catalogue.teams = std::move(catalogue.tables.teams);
  report.characters = written.characters.size();
  gamecube_discs(options, disc.skeleton.bones, out, progress, report, catalogue);
  KOVO_TRY(catalogue.art, front_end_art(options, disc, out));
  KOVO_TRY_VOID(finish_with_catalogue(catalogue, options, hires, report.warnings, out));

  report.files = out.files_written();
  report.bytes = out.bytes_written();
  report.seconds = since(start);
  return report;
}

}  // namespace kovo_export
