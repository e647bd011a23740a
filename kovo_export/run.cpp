#include "kovo_export/run.hpp"

#include <bit>
#include <chrono>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "base/text.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/fe.hpp"
#include "kovo_assets/gait.hpp"
#include "kovo_assets/player.hpp"
#include "kovo_assets/roster_rules.hpp"
#include "kovo_assets/scripts/move_scripts.hpp"
#include "kovo_assets/timeline.hpp"
#include "kovo_export/anims.hpp"
#include "kovo_export/catalog.hpp"
#include "kovo_export/cli.hpp"
#include "kovo_export/gamecube.hpp"
#include "kovo_export/glb.hpp"
#include "kovo_export/picture.hpp"
#include "kovo_export/ui.hpp"
#include "kovo_export/vexo2.hpp"
#include "kovo_export/workers.hpp"
#include "kovo_net/disc/gait.hpp"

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

kovo_assets::Result<Report> characters(const Options& options, const hires::Hires& hires,
                                       Progress& progress) {
  const auto start = std::chrono::steady_clock::now();
  Report report;
  std::vector<std::string>& warnings = report.warnings;

  // The roster mod's tables stand in for the disc's for every read below, process-wide.
  std::string roster = "original";
  if (options.roster_db) {
    const auto folder = kovo_assets::db::find_roster_dir(*options.roster_db);
    if (!folder) return fail(Error::text("no xdbplyr.adf under {}", *options.roster_db));
    KOVO_TRY_VOID(kovo_assets::db::set_roster_override(*folder));
    roster = "legendary";
  }

  KOVO_TRY_VOID(out::make_folder(options.out));
  out::Out out(options.out);
  auto opened = workers::open_image(options.iso)();
  if (!opened) return fail(std::move(opened).error());
  kovo_assets::iso::Iso& iso = *opened;

  KOVO_TRY(const auto players, kovo_assets::db::players(iso));
  KOVO_TRY(const auto teams, kovo_assets::db::teams(iso));
  KOVO_TRY(const auto moves, kovo_assets::db::moves(iso));
  KOVO_TRY(const auto skeleton_read, kovo_assets::player::skeleton(iso));
  const std::vector<kovo_assets::qwml::Bone>& skeleton = skeleton_read.bones;
  KOVO_TRY(const auto banks, anims::Banks::load(iso));
  // The player and parts archives' tables, for every worker's looks.
  const auto archives = kovo_assets::player::Archives::read(iso);

  const std::vector<std::size_t> work = work_list(options.only, players.size());
  std::vector<std::optional<kovo_assets::ssh::Texture>> portraits;
  if (auto sheets = optional_read(kovo_assets::fe::read(iso, kPortraits), "portraits", warnings)) {
    portraits = portrait_list(std::move(*sheets));
  }

  // Read beside the workers while they make the first models, which need none of them: the
  // move scripts, the animation rows and the gait records, for the catalogue's records and the
  // shared libraries. A worker leaves the records of a place to later while they are being read;
  // their lines go before the others.
  std::vector<std::string> read_lines;
  std::vector<gs::GaitRecord> gaits;
  std::optional<kovo_assets::scripts::MoveScripts> scripts;
  std::optional<kovo_assets::timeline::ScriptBank> staged;
  const kovo_assets::scripts::MoveScripts* move_scripts = nullptr;
  std::optional<RowClips> rows;
  std::latch reads_done{1};  // counted down when they are read, or their reading threw

  // The shared libraries' clip sets (with the scripts and moves sections that fill the second),
  // baked and written beside the characters; their lines and clips join the run's after the
  // characters', as if they had come after them.
  const auto joints = vexo2::joints(skeleton, std::nullopt, std::nullopt, kLibraryRootLift);
  const auto libraries = [&] {
    Libraries l;
    l.list.push_back({"base", std::string(kBaseLibrary), base_set(gaits, rows, banks)});
    std::set<std::string> moves_set;
    l.scripts = json::pretty(script_records(move_scripts, banks, moves_set), 1);
    Value move_list = Value::array();
    for (const auto& m : moves) move_list.push_back(move_record(m, move_scripts, banks, moves_set));
    l.moves = json::pretty(move_list, 1);
    l.list.push_back({"moves", std::string(kMovesLibrary), std::move(moves_set)});
    if (options.all_anims) {
      for (const auto& bank : banks.bank_names()) {
        const std::string lower = kovo_base::ascii_lower(bank);
        std::set<std::string> clips;
        for (const auto name : banks.bank_clips(bank)) clips.emplace(name);
        l.list.push_back({lower, fmt::format("anims/vexo2/{}.glb", lower), std::move(clips)});
      }
    }
    l.baking = bake_libraries(l.list, joints, banks, out);
    if (!options.v3 && !options.v1) l.clips = json::pretty(l.baking.clip_table, 1);
    return l;
  };
  // The future waits for the baking when it goes, so no return below leaves it running.
  std::future<Libraries> baking;
  const auto bake_beside = [&] {
    try {
      baking = std::async(std::launch::async, libraries);
    } catch (const std::system_error&) {
      // no thread to be had: baked here after the characters
    }
  };

  // The sections of the disc's tables, beside the workers after those reads.
  const auto coverage = hires.coverage();
  TableSections tables;
  const auto write_tables = [&] {
    tables.hires_table = json::pretty(hires_table(coverage ? *coverage : builtin_coverage()), 1);
    tables.skeletons = json::pretty(Value{{"vexo2", skeleton_record(skeleton)}}, 1);
    for (const auto& t : teams) tables.teams.push_back(json::pretty(team_record(t), 2));
    if (options.no_ui) tables.options = json::pretty(kovo_export::options(nullptr), 1);
    tables.rules = json::pretty(
        kovo_assets::roster_rules::rules_json(kovo_assets::roster_rules::Limits::from_players(players)), 1);
  };
  const auto meanwhile = [&] {
    {
      const CountDownAtEnd done{reads_done};
      scripts = optional_read(kovo_assets::scripts::MoveScripts::read(iso), "move scripts", read_lines);
      staged = optional_read(kovo_assets::timeline::ScriptBank::read(iso), "animation rows", read_lines);
      if (scripts) move_scripts = &*scripts;
      if (staged) rows = RowClips(staged->animations);
      const auto gait = optional_read(kovo_assets::gait::GaitData::read(iso), "gait records", read_lines);
      if (gait) {
        log_digest_once(*gait, progress);
        for (const auto& r : gait->records) gaits.push_back(kovo_net::disc::gait::selection_record(r));
      }
    }
    bake_beside();
    write_tables();
  };

  // The characters, on the workers, with each place's catalogue records made (and written as
  // they stand in the catalogue) there too. A record is made for the facts of its own place; the
  // assembly below makes it again in the rare case those are not the run's facts of the player
  // (a player listed twice).
  struct Records {
    CharacterFacts facts;
    std::string character, set;
  };
  std::vector<std::optional<Records>> records(work.size());
  std::vector<char> exported(work.size(), 0), portrait_written(work.size(), 0);
  const auto character_facts = [&](const kovo_assets::db::Player& p, bool written, bool portrait) {
    return CharacterFacts{teams.size(), written, portrait, kovo_assets::roster_rules::total(p)};
  };
  const auto make_records = [&](const kovo_assets::db::Player& p, const CharacterFacts& facts) {
    auto character = json::Stream::pretty(2);
    character_record(character, p, facts, moves, move_scripts);
    return Records{
        facts, std::move(character).take(),
        json::pretty(animation_set(p, fmt::format("vexo2:{}", p.index), gaits, rows, banks.index()), 2)};
  };
  const auto place_records = [&](std::size_t place) {
    const auto& p = players[work[place]];
    try {
      records[place] =
          make_records(p, character_facts(p, exported[place] != 0, portrait_written[place] != 0));
    } catch (...) {
      records[place].reset();  // the assembly below tries again, and fails as it did
    }
  };
  // The places whose models were made before the reads they need had ended. Whichever worker next
  // finds the reads done makes their records; what is left when the workers end (every place
  // taken before) the assembly below makes.
  std::mutex waiting_mutex;
  std::vector<std::size_t> waiting;
  const auto records_waiting = [&] {
    while (true) {
      std::size_t place = 0;
      {
        const std::lock_guard lock(waiting_mutex);
        if (waiting.empty()) return;
        place = waiting.back();
        waiting.pop_back();
      }
      place_records(place);
    }
  };
  progress.start("characters", work.size());
  KOVO_TRY(const auto outcome,
           workers::run(
               workers::open_image(options.iso), work.size(), options.threads,
               [&](kovo_assets::iso::Iso& own, std::size_t place) -> kovo_assets::Result<void> {
                 const auto& p = players[work[place]];
                 auto portrait = one_character(own, archives, out, p, skeleton, hires, portraits);
                 exported[place] = portrait ? 1 : 0;
                 portrait_written[place] = portrait && *portrait ? 1 : 0;
                 if (reads_done.try_wait()) {
                   records_waiting();
                   place_records(place);
                 } else {
                   const std::lock_guard lock(waiting_mutex);
                   waiting.push_back(place);
                 }
                 if (!portrait) return fail(std::move(portrait).error());
                 return {};
               },
               [&](std::size_t place) {
                 const auto& p = players[work[place]];
                 return fmt::format("vexo2:{} {}", p.index, p.name());
               },
               [&] { progress.step(); }, meanwhile));
  progress.clear();
  std::set<std::size_t> written, with_portrait;
  std::map<std::size_t, std::size_t> first_place;  // record -> its first place in the work list
  for (std::size_t k = 0; k < work.size(); ++k) {
    first_place.emplace(work[k], k);
    if (!outcome.written[k]) continue;
    written.insert(work[k]);
    if (portrait_written[k] != 0) with_portrait.insert(work[k]);
  }
  warnings.insert(warnings.begin(), read_lines.begin(), read_lines.end());
  for (const std::size_t k : outcome.places) report.failed.push_back(warnings.size() + k);
  warnings.insert(warnings.end(), outcome.failures.begin(), outcome.failures.end());
  const auto pack_lines = hires.warnings();
  warnings.insert(warnings.end(), pack_lines.begin(), pack_lines.end());
  // A pack maps only by the rows its table holds: say what the rest cannot be.
  if (coverage && coverage->rows < kovo_assets::hires::kFullTableRows)
    warnings.push_back("hires: " + kovo_assets::hires::coverage_line(*coverage));

  Libraries libs = baking.valid() ? baking.get() : libraries();
  Baking& baked = libs.baking;
  progress.start("animation libraries", libs.list.size());
  for (std::size_t k = 0; k < baked.done; ++k) progress.step();
  progress.clear();
  if (!baked.failure) {
    warnings.insert(warnings.end(), baked.warnings.begin(), baked.warnings.end());
  } else {
    return fail(std::move(*baked.failure));
  }
  Value clip_table = std::move(baked.clip_table);
  report.clips += baked.clips;

  // The primary disc's sections.
  const std::set<std::size_t> listed(work.begin(), work.end());
  std::vector<std::string> characters, sets;
  for (const auto& p : players) {
    if (!options.only.empty() && !listed.contains(p.index)) continue;
    const CharacterFacts facts =
        character_facts(p, written.contains(p.index), with_portrait.contains(p.index));
    const auto at = first_place.find(p.index);
    std::optional<Records>* slot = at == first_place.end() ? nullptr : &records[at->second];
    if (slot == nullptr || !*slot || (*slot)->facts.written != facts.written ||
        (*slot)->facts.portrait != facts.portrait) {
      auto made = make_records(p, facts);
      characters.push_back(std::move(made.character));
      sets.push_back(std::move(made.set));
      continue;
    }
    characters.push_back(std::move((*slot)->character));
    sets.push_back(std::move((*slot)->set));
  }
  std::vector<std::string> team_list = std::move(tables.teams);
  Value games = Value::array({game_record()});
  report.characters = written.size();

  // The GameCube discs. Their settings are read once for the run; a malformed one fails each disc.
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
    games.push_back(std::move(result->game));
    for (const auto& c : result->characters) characters.push_back(json::pretty(c, 2));
    for (const auto& s : result->animation_sets) sets.push_back(json::pretty(s, 2));
    for (const auto& t : result->teams) team_list.push_back(json::pretty(t, 2));
    for (auto& [name, clip] : result->clips.items()) clip_table[name] = std::move(clip);
    report.characters += result->characters_written;
    report.clips += result->clips_written;
  }

  // The front-end art.
  Value art = nullptr;
  if (!options.no_ui) {
    auto again = workers::open_image(options.iso)();
    if (!again) return fail(std::move(again).error());
    KOVO_TRY(art, ui::export_(*again, out, players));
  }

  // The catalogue, from its sections' texts: the same bytes as the whole object written pretty.
  const auto write_catalogue = [&]() -> kovo_assets::Result<void> {
    json::ObjectText catalog;
    catalog.add("version", 1);
    catalog.add("generated", cli::time_now());
    catalog.add("roster", roster);
    catalog.add("hires", hires.active());
    catalog.add_text("hiresTable", std::move(tables.hires_table));
    catalog.add("games", games);
    catalog.add_text("skeletons", std::move(tables.skeletons));
    catalog.add_array("teams", std::move(team_list));
    catalog.add_text("moves", std::move(libs.moves));
    catalog.add_text("scripts", std::move(libs.scripts));
    catalog.add_array("animationSets", std::move(sets));
    if (libs.clips) {
      catalog.add_text("clips", std::move(*libs.clips));
    } else {
      catalog.add("clips", clip_table);
    }
    catalog.add_array("characters", std::move(characters));
    if (tables.options) {
      catalog.add_text("options", std::move(*tables.options));
    } else {
      catalog.add("options", kovo_export::options(art));
    }
    catalog.add_text("rules", std::move(tables.rules));
    catalog.add("ui", options.no_ui ? Value(nullptr) : Value("ui/manifest.json"));
    catalog.add("warnings", warnings);
    auto text = catalog.pieces();
    text.emplace_back("\n");
    return out.texts("catalog.json", text);
  };
  // Every file but the catalogue is written: their folders are flushed on this thread while the
  // catalogue is put together and written on another, then the catalogue's own. (The other way
  // round, a thread just started to flush may wait on this thread's processor until the
  // catalogue is written.)
  std::future<kovo_assets::Result<void>> catalogue;
  try {
    catalogue = std::async(std::launch::async, write_catalogue);
  } catch (const std::system_error&) {
    // no thread to be had: written here after the flush
  }
  out.finish();
  KOVO_TRY_VOID(catalogue.valid() ? catalogue.get() : write_catalogue());
  out.finish();

  report.files = out.files_written();
  report.bytes = out.bytes_written();
  report.seconds = since(start);
  return report;
}

}  // namespace kovo_export
