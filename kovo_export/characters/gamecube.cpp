/*
 * Exports one GameCube disc. export_ opens it, lets models write a model and, where possible, a
 * portrait for each chosen character, then builds and writes the animation libraries, and last
 * makes the catalogue entries from the characters that succeeded. Characters and animations are
 * both brought onto the skeleton the caller passes. The model workers share an atomic counter and
 * a Models object whose lists are guarded by mutexes while they run. A character or animation bank
 * that fails becomes a warning, while a failed rig measurement or library write ends the export
 * with an error.
 */
#include "kovo_export/characters/gamecube.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/num.hpp"
#include "base/panic.hpp"
#include "base/text.hpp"
#include "kovo_assets/gamecube/gc_character/character.hpp"
#include "kovo_assets/gamecube/gc_character/gc_v1.hpp"
#include "kovo_assets/gamecube/gc_character/rigs.hpp"
#include "kovo_assets/gamecube/gc_character/roster.hpp"
#include "kovo_export/characters/catalog.hpp"
#include "kovo_export/characters/headshot.hpp"
#include "kovo_export/characters/vexo2.hpp"
#include "kovo_export/characters/workers.hpp"
#include "kovo_export/files/glb.hpp"
#include "kovo_export/files/picture.hpp"

#include <fmt/format.h>

namespace kovo_export::gamecube {

namespace {

namespace ka = kovo_assets;
using json::Value;
using ka::canonical::Baked;
using ka::canonical::Baker;
using ka::canonical::Rebound;
using ka::gc_character::CharacterInfo;
using ka::gc_character::Game;
using ka::gc_character::Library;
using ka::gc_character::TeamInfo;

// Colour of the one extra material to_model adds for meshes without a usable texture.
constexpr std::array<float, 4> kFallbackColour = {0.35f, 0.35f, 0.38f, 1.0f};

bool matches(std::string_view a, std::string_view b) { return kovo_base::equal_ignoring_ascii_case(a, b); }

std::string title_text(Game game) { return game == Game::V3 ? "Kovo V3" : "Kovo V1"; }

// Runs one worker item, turning whatever it throws into its error.
template <typename F>
ka::Result<void> guarded(F&& item) {
  // An exception that left a worker's thread function would end the whole process through
  // std::terminate, so it is turned into an error here. std::bad_alloc derives from
  // std::exception, so its handler has to stand before the general one.
  try {
    return item();
  } catch (const kovo_base::Panic& e) {
    return ka::fail(ka::error::Error::text(e.what()));
  } catch (const std::bad_alloc&) {
    return ka::fail(ka::error::Error::text("out of memory"));
  } catch (const std::exception& e) {
    return ka::fail(ka::error::Error::text(e.what()));
  }
}

// ---- the roles of an animation set ----

struct Fallback {
  std::string_view role;
  std::vector<std::string_view> candidates;
};
// For each role, clip names in order of preference; the first one a library holds is taken,
// without regard to case. The table is a function static, built once on the first call. "jog" is
// the one role here that kPoseRoles lacks, which is why Lib::roles goes over this table a second
// time.
const std::vector<Fallback>& fallback_roles() {
  static const std::vector<Fallback> rows = {
      {"stand", {"createplayer_stand", "STANDTALL", "BREATHE_1"}},
      {"idle", {"breathe_1", "bm_stand_no_ball", "STNDRLX_NOBALL"}},
      {"walk", {"walk_cycle_noball_01_3", "bm_wlk_no_ball", "WALK_1"}},
      {"jog", {"bm_jog_no_ball", "RUN_3"}},
      {"run", {"run_cycle_noball_01_2", "bm_run_no_ball", "RUN_1"}},
      {"turbo", {"run_cycle_noball_06_1", "RUN_2"}},
      {"standBall", {"bm_stand_drib_r", "DRIBBLE_STAND_1_R", "dribble_stand_1_l"}},
      {"walkBall", {"bm_wlk_w_ball_r", "DRIBBLE_WALK_POWER_1_R"}},
      {"runBall", {"bm_run_w_ball_r", "DRIBBLE_RUN_POWER_1_R"}},
      {"turboBall", {"DRIBBLE_RUN_FINESSE_1_R"}},
      {"rebound", {"rebound_standing_3_r", "REBOUND_R_1"}},
      {"dunk", {"dunk_2f1h_windmill_notrans_r", "DUNK_2F1H_WINDMILL_NOTRANS_R"}},
  };
  return rows;
}
// Must be written in lower case, because Lib::roles compares them with the lowered clip name.
constexpr std::array<std::string_view, 4> kCelebrationPrefixes = {"celeb_short_", "celeb_post_bv_",
                                                                  "stand_dance", "stndrlx_dance"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Models
// ---------------------------------------------------------------------------------------------

model::Character to_model(const Rebound& rebound, const CharacterInfo& entry, std::string_view source,
                          float height_in) {
  const ka::character::Character& c = rebound.character;
  model::Character m;
  m.joints = vexo2::joints(c.bones, std::nullopt, std::nullopt, rebound.root_height);
  for (const auto& t : c.textures) m.images.push_back({t.name, t.rgba, t.width, t.height});
  // Material i shows image i, so a mesh's texture number can be used directly as its material
  // number.
  for (std::size_t i = 0; i < c.textures.size(); ++i) {
    m.materials.push_back({c.textures[i].name, i, {1, 1, 1, 1}, c.textures[i].translucent});
  }
  // The fallback material comes right after the textured ones: with 3 textures these are materials
  // 0 to 2 and the fallback is 3. It is added even when no mesh needs it, so the number is always
  // valid.
  const std::size_t fallback = c.textures.size();
  m.materials.push_back({"-", std::nullopt, kFallbackColour, false});
  for (const auto& mesh : c.meshes) {
    if (mesh.indices.empty()) continue;
    model::Primitive p = model::primitive_of(mesh.name, mesh);
    // A mesh without a texture, or with a texture number past the end of the list, takes the
    // fallback material.
    p.material = mesh.texture && *mesh.texture < fallback ? *mesh.texture : fallback;
    m.primitives.push_back(std::move(p));
  }
  m.extras = Value::object();
  m.extras["heightIn"] = entry.height_in ? Value(*entry.height_in) : Value(nullptr);
  m.extras["modelHeightIn"] = json::number(height_in);
  m.extras["record"] = entry.record;
  m.extras["name"] = entry.name;
  m.extras["sourceSkeleton"] = source;
  m.id = entry.id;
  m.name = entry.name;
  m.skeleton = "vexo2";
  // Metres wanted divided by units present: a height of 80 inches is 2.032 m, and for a rebound
  // model 8 units high the scale is 0.254. The lower bound of 0.001 keeps a model of height 0 from
  // causing a division by zero.
  m.scale = (height_in * 0.0254f) / kovo_base::max_number(rebound.model_height, 0.001f);
  m.half_turn = true;
  return m;
}

std::optional<std::vector<std::uint8_t>> portrait(const Rebound& rebound) {
  const ka::character::Character& c = rebound.character;
  const std::vector<ka::character::Matrix> world = ka::character::pose_from_locals(c.bones, {});
  const auto named = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < c.bones.size(); ++i) {
      if (c.bones[i].name == name) return i;
    }
    return std::nullopt;
  };
  const auto neck = named("Neck");
  const auto head = named("Head");
  // A rig without both bones has no portrait. models still exports such a character and notes that
  // the picture is missing.
  if (!neck || !head || *neck >= world.size() || *head >= world.size()) return std::nullopt;
  const auto position = [&](std::size_t i) {
    // Elements 12 to 14 of a world matrix hold the bone's position.
    return std::array<float, 3>{world[i][12], world[i][13], world[i][14]};
  };
  auto pixels = headshot::render(c, position(*neck), position(*head), kPortraitSize);
  if (!pixels) return std::nullopt;
  return picture::encode(kPortraitSize, kPortraitSize, *pixels);
}

// The word returned here is more than a label: export_ compares it with kGuestWord to choose the
// animation library of the character.
std::string source_skeleton(const Library& library, std::size_t bones) {
  if (library.game == Game::V1) return "v1gc";
  // Only the bone count tells the rigs of a V3 disc apart: 22 bones or more give "v3gc", 21 or
  // fewer the guest word.
  return bones >= 22 ? "v3gc" : std::string(kGuestWord);
}

// Each worker claims indexes into chosen from the shared counter until they run out. Results
// arrive in the order the characters finish, while the failure lines are sorted back into the
// order of chosen at the end. The function itself reports nothing: failures are found in
// into.warnings and into.failed.
void models(std::span<const CharacterInfo* const> chosen, std::size_t threads,
            std::atomic<std::size_t>& counter, const Library& library, const std::string& disc,
            std::span<const ka::qwml::Bone> skeleton, float stock_units, out::Out& out,
            std::string_view title, Models& into) {
  // A character's lines are kept with its entry, written by the one worker that took it, and
  // listed in entry order once the workers have ended: the same lines whatever their number.
  std::vector<std::vector<std::string>> entry_lines(chosen.size());
  const auto warn = [&](std::string text) {
    const std::lock_guard lock(into.mutex);
    into.warnings.push_back(std::move(text));
  };
  const auto one = [&](ka::gcdisc::GcDisc& handle, const CharacterInfo& entry) -> ka::Result<void> {
    // Each KOVO_TRY leaves on the first error, so the steps depend on their order: the assembled
    // character is rebound, the height is taken from the assembled one, and the files are made
    // from the rebound one.
    KOVO_TRY(const ka::character::Character assembled, library.assemble(handle, entry.key, 0));
    KOVO_TRY(const Rebound rebound, ka::canonical::rebind(assembled, skeleton));
    const float height_in = ka::gc_character::model_height_in(entry, assembled, stock_units);
    const std::string source = source_skeleton(library, assembled.bones.size());
    const std::vector<std::uint8_t> glb = glb::character(to_model(rebound, entry, source, height_in));
    KOVO_TRY_VOID(out.bytes(fmt::format("models/{}/{}.glb", title, entry.key), glb));
    const auto png = portrait(rebound);
    if (png) KOVO_TRY_VOID(out.bytes(fmt::format("portraits/{}/{}.png", title, entry.key), *png));
    // Reached only after the files were written, so an entry in results means the model exists. A
    // missing portrait is no failure; it is only recorded as false.
    const std::lock_guard lock(into.results_mutex);
    into.results.push_back({entry.id, height_in, source, png.has_value()});
    return {};
  };
  const auto work = [&] {
    // Every worker opens the disc for itself, so no handle is shared between threads.
    std::optional<ka::gcdisc::GcDisc> handle;
    const auto opened = guarded([&]() -> ka::Result<void> {
      KOVO_TRY(ka::gcdisc::GcDisc own, ka::gcdisc::GcDisc::open(disc));
      handle.emplace(std::move(own));
      return {};
    });
    // This worker stops before it has claimed an index, so the others can still take every
    // character.
    if (!opened) {
      warn(fmt::format("{}: {}", disc, opened.error().to_string()));
      return;
    }
    // fetch_add hands each index to exactly one worker, which is why entry_lines[k] can be written
    // without a lock. Every worker that opened the disc also draws one index past the end: 5
    // characters and 3 such workers leave the counter at 8.
    for (std::size_t k = counter.fetch_add(1); k < chosen.size(); k = counter.fetch_add(1)) {
      const CharacterInfo& entry = *chosen[k];
      const auto done = guarded([&] { return one(*handle, entry); });
      if (!done) entry_lines[k].push_back(fmt::format("{}: {}", entry.id, done.error().to_string()));
    }
  };
  const std::size_t count = workers::worker_count(threads, chosen.size());
  std::vector<std::jthread> pool;
  pool.reserve(count);
  for (std::size_t w = 0; w < count; ++w) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the workers started share the rest
    }
  }
  // Where no thread can be started at all, this one does the work.
  if (pool.empty()) work();
  // Destroying a std::jthread joins it. Only after that may the counter and entry_lines be read
  // below without a lock.
  pool.clear();  // every worker has ended
  // Covers the characters nobody claimed. When no worker could open the disc, the counter has not
  // moved and each remaining character gets a line. The minimum is needed because the counter
  // normally ends above chosen.size().
  for (std::size_t k = std::min(counter.load(), chosen.size()); k < chosen.size(); ++k)
    entry_lines[k].push_back(fmt::format("{}: not exported: no worker could open the disc", chosen[k]->id));
  for (std::vector<std::string>& lines : entry_lines) {
    for (std::string& line : lines) {
      // Stored before the push, so the number is the index the line is about to get. The lines
      // about a disc that would not open are already in warnings and are not listed as failed
      // characters.
      into.failed.push_back(into.warnings.size());
      into.warnings.push_back(std::move(line));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Animation libraries
// ---------------------------------------------------------------------------------------------

Lib Lib::make(std::string_view title, std::string_view name) {
  // The title doubles as the key that write_libraries puts before each clip name: "v1gc" and
  // "base" give the file "anims/v1gc/base.glb" and clip keys that begin with "v1gc:".
  return Lib{fmt::format("anims/{}/{}.glb", title, name), std::string(title), {}, std::string(name), {}};
}

void Lib::add(model::Clip clip) {
  // The first clip of a name wins, and names that differ only in case count as the same, so the
  // order in which banks are read decides which one stays. The name is lowered and inserted before
  // the clip is moved away.
  if (seen.insert(kovo_base::ascii_lower(clip.name)).second) clips.push_back(std::move(clip));
}

Value Lib::roles() const {
  const auto find = [&](std::string_view name) -> const model::Clip* {
    for (const model::Clip& c : clips) {
      if (matches(c.name, name)) return &c;
    }
    return nullptr;
  };
  const auto first_candidate = [&](const Fallback& row) -> const model::Clip* {
    for (const std::string_view candidate : row.candidates) {
      if (const model::Clip* c = find(candidate)) return c;
    }
    return nullptr;
  };
  Value out = Value::object();
  // The clip named in kPoseRoles is tried first, then the candidates of the fallback row for the
  // same role. A role that finds neither gets no key.
  for (const Role& row : kPoseRoles) {
    const model::Clip* clip = find(row.clip);
    for (const Fallback& f : fallback_roles()) {
      if (clip) break;
      if (f.role == row.role) clip = first_candidate(f);
    }
    // The library's own spelling is written, not the one asked for, since the search ignores case
    // and a reader needs the name as the file holds it.
    if (clip) out[std::string(row.role)] = clip->name;
  }
  for (const Fallback& f : fallback_roles()) {
    // Roles settled by the first pass keep their clip; what this loop can add is "jog".
    if (out.contains(std::string(f.role))) continue;
    if (const model::Clip* clip = first_candidate(f)) out[std::string(f.role)] = clip->name;
  }
  Value celebrate = Value::array();
  // The fixed celebrations come first, in their own order, then clips with a celebration prefix in
  // library order. Comparing exact names is enough to avoid repeats, because both passes take the
  // name from the clip itself.
  std::vector<std::string> named;
  for (const std::string_view c : kCelebrations) {
    if (const model::Clip* clip = find(c)) named.push_back(clip->name);
  }
  for (const model::Clip& c : clips) {
    const std::string lower = kovo_base::ascii_lower(c.name);
    const bool prefixed = std::any_of(kCelebrationPrefixes.begin(), kCelebrationPrefixes.end(),
                                      [&](std::string_view p) { return lower.starts_with(p); });
    if (prefixed && std::find(named.begin(), named.end(), c.name) == named.end()) named.push_back(c.name);
  }
  for (auto& n : named) celebrate.push_back(std::move(n));
  Value outro = Value::array();
  for (const std::string_view o : kOutros) {
    if (const model::Clip* clip = find(o)) outro.push_back(clip->name);
  }
  out["celebrate"] = std::move(celebrate);
  out["outro"] = std::move(outro);
  return out;
}

model::Clip clip_of(std::string name, const Baked& baked, std::uint32_t frames) {
  model::Clip clip;
  clip.name = std::move(name);
  for (const auto& [bone, keys] : baked.tracks) {
    // A track needs a key: an animation without frames has no tracks.
    if (!keys.empty()) clip.rotations.push_back({bone, keys});
  }
  // Root motion goes to joint 0 alone; the other joints get rotations only. Without root motion
  // the clip has no translation track.
  if (!baked.root.empty()) clip.translations.push_back({0, baked.root});
  clip.frames = frames;
  clip.fps = 30.0f;
  return clip;
}

namespace {

// A clip glTF can hold: frames, and a track with keys (an animation needs a channel, a channel a
// sampler of at least one key).
bool playable(const model::Clip& clip) {
  return clip.frames > 0 && (!clip.rotations.empty() || !clip.translations.empty());
}

// The animations of a bank left out for having nothing to play, named in one warning: at most
// kNamed names, then the count of the others.
constexpr std::size_t kNamed = 8;
void warn_unplayable(std::vector<std::string>& warnings, std::string_view bank,
                     const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string list;
  // With 10 names the first 8 are listed, followed by " and 2 more"; with exactly 8 nothing is
  // added.
  for (std::size_t i = 0; i < std::min(names.size(), kNamed); ++i) list += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kNamed) list += fmt::format(" and {} more", names.size() - kNamed);
  warnings.push_back(fmt::format("{}: {} left out: no frames", bank, list));
}

// A character as assembled from the disc, with the measure a Baker needs to bring animations of
// that rig onto the common skeleton.
struct Measured {
  ka::character::Character character;
  float measure = 0;
};

ka::Result<Measured> measure(ka::gcdisc::GcDisc& disc, const Library& library,
                             std::span<const ka::qwml::Bone> skeleton, const CharacterInfo& entry) {
  KOVO_TRY(ka::character::Character assembled, library.assemble(disc, entry.key, 0));
  KOVO_TRY(const Rebound rebound, ka::canonical::rebind(assembled, skeleton));
  // The measure is inverse to the scale found by rebind: a rig scaled by 2 gets half of
  // kRootHeight. rebound is made from assembled, so the move may only happen here, after its last
  // use.
  return Measured{std::move(assembled), ka::canonical::kRootHeight / rebound.scale};
}

// The first league player in library order stands for the rig. Null means there is none, and both
// library builders then give up with an error.
const CharacterInfo* league_player(const Library& library) {
  for (const CharacterInfo& c : library.characters) {
    if (c.kind == ka::gc_character::kKindLeague) return &c;
  }
  return nullptr;
}

ka::Result<std::vector<Lib>> v1_libraries(ka::gcdisc::GcDisc& disc, const Library& library,
                                          std::span<const ka::qwml::Bone> skeleton,
                                          std::vector<std::string>& warnings) {
  const CharacterInfo* league = league_player(library);
  if (!league) return ka::fail(ka::error::Error::text("Kovo V1: no league player to measure the rig by"));
  KOVO_TRY(const Measured rig, measure(disc, library, skeleton, *league));
  const Baker baker(rig.character.bones, skeleton, rig.measure);
  std::vector<Lib> libs;
  // Both libraries have the title "v1gc" and therefore share one key prefix in the catalogue. The
  // "front_" prefix keeps clips of the same name apart: "x" becomes "v1gc:x" from the first bank
  // and "v1gc:front_x" from the second.
  for (const auto& [bank_file, name, prefix] :
       {std::tuple{"anibot.ani", "base", ""}, std::tuple{"anifront.ani", "front", "front_"}}) {
    auto bank = ka::gc_v1::V1Animations::load(disc, bank_file);
    // A bank that does not load costs only its own library. If it is the first one, there is no
    // library named "base", and export_ then finds no animation set for the characters.
    if (!bank) {
      warnings.push_back(fmt::format("Kovo V1 {}: {}", bank_file, bank.error().to_string()));
      continue;
    }
    Lib lib = Lib::make("v1gc", name);
    std::size_t left_out = 0;
    std::vector<std::string> unplayable;
    std::uint64_t budget = bank->decode_budget();
    for (std::size_t i = 0; i < bank->names.size(); ++i) {
      const std::uint64_t cost = bank->decode_cost(i);
      // The cost is checked and charged before decoding. A dear animation is passed over without
      // ending the loop: with a budget of 100 and costs of 60, 50 and 40, the first leaves 40, the
      // second is left out and the third still fits.
      if (cost > budget) {
        ++left_out;
        continue;
      }
      budget -= cost;
      auto rotations = bank->rotations(i);
      if (!rotations) {
        ++left_out;
        continue;
      }
      const auto root = bank->root(i);
      const Baked baked = root ? baker.bake(*rotations, std::span<const std::array<float, 3>>(*root))
                               : baker.bake(*rotations);
      model::Clip clip =
          clip_of(prefix + bank->names[i], baked, static_cast<std::uint32_t>(rotations->frames.size()));
      // Kept apart from left_out, so an animation without frames is named in its own warning and
      // not counted among those that were over budget or failed to decode.
      if (!playable(clip)) {
        unplayable.push_back(std::move(clip.name));
        continue;
      }
      lib.add(std::move(clip));
    }
    if (left_out > 0)
      warnings.push_back(fmt::format("Kovo V1 {}: {} animations left out", bank_file, left_out));
    warn_unplayable(warnings, fmt::format("Kovo V1 {}", bank_file), unplayable);
    // Added even when no clip was kept, so every bank that loaded has its library.
    libs.push_back(std::move(lib));
  }
  return libs;
}

ka::Result<std::vector<Lib>> v3_libraries(ka::gcdisc::GcDisc& disc, const Library& library,
                                          std::span<const ka::qwml::Bone> skeleton, bool all_anims,
                                          const std::optional<ka::gc_character::Guest>& guest,
                                          std::vector<std::string>& warnings) {
  KOVO_TRY(const ka::gc_character::V3Rigs rigs,
           ka::gc_character::V3Rigs::load(disc, guest ? std::optional<std::string_view>(guest->skeleton)
                                                      : std::optional<std::string_view>()));
  const CharacterInfo* league = league_player(library);
  if (!league) return ka::fail(ka::error::Error::text("V3: no league player to measure the rig by"));
  KOVO_TRY(const Measured rig, measure(disc, library, skeleton, *league));
  // The guest rig is measured by its own character. Without a guest, or when the library has no
  // entry for its key, the league player's measure is used.
  float guest_measure = rig.measure;
  if (guest) {
    if (const CharacterInfo* entry = library.find(guest->key)) {
      KOVO_TRY(const Measured g, measure(disc, library, skeleton, *entry));
      guest_measure = g.measure;
    }
  }
  const Baker first(rigs.first, skeleton, rig.measure);
  const Baker second(rigs.second, skeleton, rig.measure);
  // Without a guest rig no guest baker is made: its animations are left out.
  const std::optional<Baker> guest_baker =
      rigs.guest.empty() ? std::nullopt
                         : std::optional<Baker>(std::in_place, rigs.guest, skeleton, guest_measure);

  // The order matters: the numbers in banks below are indexes into this list, 0 for base, 1 for
  // the guest library, 2 for intro and 3 for judges. The guest library is built by hand because
  // its name, by which export_ looks it up, differs from the one in its file path and key.
  std::vector<Lib> libs = {Lib::make("v3gc", "base"),
                           Lib{"anims/v3gc/tovani.glb", "v3gc:tovani", {}, std::string(kGuestWord), {}}};
  if (all_anims) {
    libs.push_back(Lib::make("v3gc", "intro"));
    libs.push_back(Lib::make("v3gc", "judges"));
  }
  // Three banks feed library 0, so for a clip name found in more than one of them the earlier bank
  // in this list wins. Indexes 2 and 3 are added only under all_anims, the same condition under
  // which those libraries exist.
  std::vector<std::pair<const char*, std::size_t>> banks = {
      {"anibfe.bin", 0}, {"anibig.bin", 0}, {"anibs2.bin", 0}, {"anibtrex.bin", 1}};
  if (all_anims) {
    banks.emplace_back("anibin.bin", 2);
    banks.emplace_back("anibju.bin", 3);
  }
  // Chooses the baker by the rig number of an animation. An unreadable number, an unknown one, and
  // the guest's when there is no guest rig all give null, and the caller counts the animation as
  // left out.
  const auto baker_for = [&](const ka::Result<std::uint16_t>& id) -> const Baker* {
    if (!id) return nullptr;
    switch (*id) {
      case 0xC036:
      case 0xF79B:
        return &first;
      case 0x1DC5:
      case 0xC016:
        return &second;
      case 0xD423:
        return guest_baker ? &*guest_baker : nullptr;
      default:
        return nullptr;
    }
  };
  std::size_t left_out = 0;
  for (const auto& [bank_file, lib] : banks) {
    auto bank = ka::gc_character::v3_animation_bank(disc, bank_file);
    if (!bank) {
      warnings.push_back(fmt::format("V3 {}: {}", bank_file, bank.error().to_string()));
      continue;
    }
    std::vector<std::string> unplayable;
    // Names may share one record, so a small bank could have one long animation decoded once per
    // name: what is decoded of a bank in all stays within kV3DecodeFactor frames x bones per byte
    // of it, the rest left out and counted. Every rotation encoding stores bits for each frame of
    // each bone, so a bank's own animations stay well within it.
    const std::uint64_t budget = kV3DecodeFactor * std::uint64_t{bank->data().size()};
    std::uint64_t spent = 0;
    for (const std::string& name : bank->animations()) {
      const Baker* baker = baker_for(bank->rig(name));
      if (!baker || spent >= budget) {
        ++left_out;
        continue;
      }
      auto rotations = bank->rotations(name);
      if (!rotations || !*rotations) {
        ++left_out;
        continue;
      }
      // The cost is known only after decoding: 120 frames of 22 bones add 2640. Counting at least
      // one bone makes frames without bones cost something too.
      spent +=
          std::uint64_t{(*rotations)->frames.size()} * std::max<std::size_t>((*rotations)->bones.size(), 1);
      // The animation that crosses the limit is dropped although it is already decoded. As spent
      // then stays above the budget, the test at the top of the loop leaves out every later
      // animation of this bank; the next bank starts again from 0.
      if (spent > budget) {
        ++left_out;
        continue;
      }
      std::optional<std::vector<std::array<float, 3>>> root;
      // Missing or unreadable root motion is no reason to drop the animation: it is baked from its
      // rotations alone.
      if (auto motion = bank->root_motion(name); motion && *motion) {
        root.emplace();
        root->reserve((*motion)->size());
        for (const auto& p : **motion)
          root->push_back({p[0] * kRootScale, p[1] * kRootScale, p[2] * kRootScale});
        // Root keys count towards the budget as well, one for each frame of motion.
        spent += root->size();
      }
      const Baked baked = root ? baker->bake(**rotations, std::span<const std::array<float, 3>>(*root))
                               : baker->bake(**rotations);
      model::Clip clip = clip_of(name, baked, static_cast<std::uint32_t>((*rotations)->frames.size()));
      if (!playable(clip)) {
        unplayable.push_back(std::move(clip.name));
        continue;
      }
      libs[lib].add(std::move(clip));
    }
    warn_unplayable(warnings, fmt::format("V3 {}", bank_file), unplayable);
  }
  if (left_out > 0) {
    warnings.push_back(
        fmt::format("V3: {} animations left out (face, cloth and prop rigs, or undecoded)", left_out));
  }
  return libs;
}

}  // namespace

ka::Result<std::vector<Lib>> libraries(ka::gcdisc::GcDisc& disc, const Library& library,
                                       std::span<const ka::qwml::Bone> skeleton, bool all_anims,
                                       const std::optional<ka::gc_character::Guest>& guest,
                                       std::vector<std::string>& warnings) {
  // A V1 disc ignores all_anims and guest; it always yields the libraries of its two banks.
  if (library.game == Game::V1) return v1_libraries(disc, library, skeleton, warnings);
  return v3_libraries(disc, library, skeleton, all_anims, guest, warnings);
}

ka::Result<std::size_t> write_libraries(const std::vector<Lib>& libs,
                                        std::span<const ka::qwml::Bone> skeleton, out::Out& out,
                                        Value& clips) {
  // One list of joints serves every library, since all clips were baked onto the same skeleton.
  const std::vector<model::Joint> joints =
      vexo2::joints(skeleton, std::nullopt, std::nullopt, ka::canonical::kRootHeight);
  std::size_t written = 0;
  for (const Lib& lib : libs) {
    for (const model::Clip& clip : lib.clips) {
      Value entry = Value::object();
      entry["file"] = lib.file;
      entry["bank"] = lib.name;
      entry["frames"] = clip.frames;
      // The rate must be the one clip_of sets, or the catalogue and the file would disagree about
      // the length.
      entry["seconds"] = seconds(clip.frames, 30.0f);
      clips[fmt::format("{}:{}", lib.key, clip.name)] = std::move(entry);
    }
    const model::Library library{lib.name, "vexo2", joints, lib.clips, kLibraryScale, true};
    // The catalogue entries of a library are made before its file is written, so on an error clips
    // may hold entries without a file. The caller gets the error and no count.
    KOVO_TRY_VOID(out.bytes(lib.file, glb::library(library)));
    written += lib.clips.size();
  }
  return written;
}

// ---------------------------------------------------------------------------------------------
// Catalogue entries
// ---------------------------------------------------------------------------------------------

float tenths(float inches) { return kovo_base::round_half_away(inches * 10.0f) / 10.0f; }

Value numbered_texts(const std::map<std::size_t, std::string>& texts) {
  Value out = Value::object();
  for (const auto& [number, text] : texts) out[std::to_string(number)] = text;
  return out;
}

namespace {

Value optional_number(const std::optional<std::int32_t>& v) { return v ? Value(*v) : Value(nullptr); }
Value optional_text(const std::optional<std::string>& v) { return v ? Value(*v) : Value(nullptr); }

std::string kind_word(const CharacterInfo& entry, const std::optional<std::string>& guest_team) {
  static constexpr std::array<std::string_view, 6> kWords = {"league", "legend",  "kovo",
                                                             "guest",  "generic", "preset"};
  // A guest from the same team as the guest found on the disc gets the guest word. Any other
  // guest, or every guest when no team is known, keeps the plain "guest" from the table.
  if (entry.kind == ka::gc_character::kKindGuest && guest_team && entry.team_name == guest_team) {
    return std::string(kGuestWord);
  }
  // The kind number is the index into kWords, so the order of the words must follow the numbering
  // of the kinds. A number past the end falls back to "generic".
  return entry.kind < kWords.size() ? std::string(kWords[entry.kind]) : std::string("generic");
}

}  // namespace

Value character_entry(const CharacterInfo& entry, const ModelResult& result, std::span<const TeamInfo> teams,
                      std::string_view title, const std::optional<std::string>& guest_team) {
  Value e = Value::object();
  e["id"] = entry.id;
  e["game"] = title;
  e["record"] = entry.record;
  e["kind"] = kind_word(entry, guest_team);
  e["name"] = entry.name;
  e["firstName"] = entry.first_name;
  e["lastName"] = entry.last_name;
  e["nickname"] = optional_text(entry.nickname);
  // The team is linked only if it is in the list given, so "team" never names an id that
  // team_entries does not write for the same list.
  const bool has_team = entry.team && std::any_of(teams.begin(), teams.end(),
                                                  [&](const TeamInfo& t) { return t.id == *entry.team; });
  e["team"] = has_team ? Value(fmt::format("{}:{}", title, *entry.team)) : Value(nullptr);
  // Has to be the same path that models writes to. It needs no test, because export_ calls this
  // only for characters with a result.
  e["model"] = fmt::format("models/{}/{}.glb", title, entry.key);
  e["portrait"] =
      result.portrait ? Value(fmt::format("portraits/{}/{}.png", title, entry.key)) : Value(nullptr);
  e["skeleton"] = "vexo2";
  e["sourceSkeleton"] = result.source_skeleton;
  Value fields = Value::object();
  fields["playerId"] = entry.player_id;
  fields["position"] = optional_number(entry.position);
  fields["jersey"] = optional_number(entry.jersey);
  fields["heightIn"] = optional_number(entry.height_in);
  fields["weightLb"] = optional_number(entry.weight_lb);
  // Rounded for the catalogue only: 78.26 inches becomes 78.3 here, while the extras of the model
  // file keep the unrounded number.
  fields["modelHeightIn"] = json::number(tenths(result.height_in));
  fields["female"] = entry.female;
  fields["kid"] = entry.kid;
  fields["ratings"] = entry.ratings;
  e["fields"] = std::move(fields);
  e["raw"] = entry.raw;
  e["strings"] = numbered_texts(entry.strings);
  e["animationSet"] = entry.id;
  return e;
}

Value animation_set(const CharacterInfo& entry, const ModelResult& result, const Lib& library,
                    std::string_view title) {
  Value s = Value::object();
  s["id"] = entry.id;
  s["game"] = title;
  s["label"] = entry.name;
  s["skeleton"] = "vexo2";
  s["sourceSkeleton"] = result.source_skeleton;
  s["file"] = library.file;
  // The roles depend on the library alone, so all characters that use the same library get the
  // same clips.
  s["clips"] = library.roles();
  return s;
}

Value team_entries(std::span<const TeamInfo> teams, std::string_view title) {
  Value out = Value::array();
  for (std::size_t i = 0; i < teams.size(); ++i) {
    const TeamInfo& t = teams[i];
    Value e = Value::object();
    e["id"] = fmt::format("{}:{}", title, t.id);
    e["game"] = title;
    // "index" is the place in the list, while the id above is built from the team's own number;
    // the two need not agree.
    e["index"] = i;
    e["name"] = t.name;
    e["city"] = optional_text(t.city);
    e["nickname"] = optional_text(t.nickname);
    e["roster"] = t.roster;
    out.push_back(std::move(e));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The export
// ---------------------------------------------------------------------------------------------

ka::Result<GameExport> export_(const std::string& path, std::span<const ka::qwml::Bone> skeleton,
                               out::Out& out, std::span<const std::string> only, bool all_anims,
                               std::size_t threads, std::vector<std::string>& warnings,
                               std::vector<std::size_t>* failed) {
  // Settings that cannot be read end the export here, before the disc is opened or a file written.
  KOVO_TRY(const ka::gc_character::Settings settings, ka::gc_character::Settings::from_env());
  return export_(path, skeleton, out, only, all_anims, threads, warnings, settings, failed);
}

// The steps follow what each one needs: models first, because the entries are made only for
// characters with a result, then the libraries, because each animation set names one of them. An
// error from the libraries ends the export although the model files are already written.
ka::Result<GameExport> export_(const std::string& path, std::span<const ka::qwml::Bone> skeleton,
                               out::Out& out, std::span<const std::string> only, bool all_anims,
                               std::size_t threads, std::vector<std::string>& warnings,
                               const ka::gc_character::Settings& settings, std::vector<std::size_t>* failed) {
  KOVO_TRY(ka::gcdisc::GcDisc disc, ka::gcdisc::GcDisc::open(path));
  KOVO_TRY(const Library library, Library::open(disc, settings));
  const std::string title(library.game.prefix());
  GameExport result;
  result.game = Value::object();
  result.game["id"] = title;
  result.game["title"] = title_text(library.game);
  result.game["platform"] = "gamecube";
  result.game["disc"] = disc.game_id();

  // The pointers lead into library.characters. That stays valid because library is const and lives
  // until the end of this function.
  std::vector<const CharacterInfo*> chosen;
  for (const CharacterInfo& c : library.characters) {
    // An empty list of ids means every character; otherwise ids are compared without regard to
    // case.
    if (only.empty() ||
        std::any_of(only.begin(), only.end(), [&](const std::string& id) { return matches(id, c.id); })) {
      chosen.push_back(&c);
    }
  }
  const float stock_units = library.stock_units(disc);
  Models made;
  std::atomic<std::size_t> counter{0};
  models(chosen, threads, counter, library, path, skeleton, stock_units, out, title, made);
  if (failed != nullptr) {
    // The indexes in made.failed count from the start of made.warnings, so they are shifted by the
    // lines already in warnings. With 5 lines there, index 1 becomes 6. This must happen before
    // the lines are appended below, which changes warnings.size().
    for (const std::size_t k : made.failed) failed->push_back(warnings.size() + k);
  }
  for (auto& w : made.warnings) warnings.push_back(std::move(w));

  const std::optional<ka::gc_character::Guest> guest =
      library.game == Game::V3 ? ka::gc_character::find_guest(library, disc) : std::nullopt;
  KOVO_TRY(const std::vector<Lib> libs, libraries(disc, library, skeleton, all_anims, guest, warnings));
  KOVO_TRY(result.clips_written, write_libraries(libs, skeleton, out, result.clips));

  const auto lib_named = [&](std::string_view name) -> const Lib* {
    for (const Lib& l : libs) {
      if (l.name == name) return &l;
    }
    return nullptr;
  };
  const std::optional<std::string> guest_team = guest ? guest->team_name : std::nullopt;
  for (const CharacterInfo* c : chosen) {
    // Results stand in the order the workers finished, so they are looked up by id. Going through
    // chosen gives entries in library order whatever the number of threads, and a character
    // without a result is passed over.
    const auto found = std::find_if(made.results.begin(), made.results.end(),
                                    [&](const ModelResult& r) { return r.id == c->id; });
    if (found == made.results.end()) continue;
    result.characters.push_back(character_entry(*c, *found, library.teams, title, guest_team));
    // Characters on the guest rig use the guest library and all others "base", which also serves
    // when there is no guest library. If neither exists, the character is still listed but gets no
    // animation set.
    const Lib* set = found->source_skeleton == kGuestWord ? lib_named(kGuestWord) : nullptr;
    if (!set) set = lib_named("base");
    if (set) result.animation_sets.push_back(animation_set(*c, *found, *set, title));
  }
  result.teams = team_entries(library.teams, title);
  result.characters_written = made.results.size();
  return result;
}

}  // namespace kovo_export::gamecube
