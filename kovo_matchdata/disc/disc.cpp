/*
 * Turns a disc image into one shared, read-only data set and its digest. Disc::read loads the
 * sources and lends them to Disc::build, which derives the gait, step and staged data, parses the
 * two database tables, fingerprints the result and only then fills a Disc. The fingerprint goes
 * through a Sink in length-prefixed pieces, so the hash need not hold the whole input at once. Two
 * poses overloads gather clips by different routes, from the banks or from a decoded clip set, and
 * meet in assemble; both have to select and order clips alike.
 */
#include "kovo_matchdata/disc/disc.hpp"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/panic.hpp"
#include "kovo_assets/io/sha256.hpp"
#include "kovo_assets/models/player.hpp"
#include "kovo_assets/motion/anim.hpp"
#include "kovo_matchdata/disc/gait.hpp"
#include "kovo_matchdata/disc/staged.hpp"

#include <fmt/format.h>

namespace kovo_matchdata::disc {

namespace db = kovo_assets::db;
namespace pose = kovo_sim::body::pose;

namespace {

// The length is spelled out because a view made from the bare literal would end at its first zero
// byte: 24 characters of text and the zero make 25.
constexpr std::string_view kPreamble{"Zentho Marlo disc data 1\0", 25};
constexpr const char* kExecutable = "/SKPX_408.73";
// Bank units to feet, as the console scales its root motion.
constexpr float kRootUnit = 0.32573292f;

// Shifting the bytes out low end first makes the result independent of the host's byte order:
// 0x01020304 is appended as 04 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void feed_text(const Sink& sink, std::string_view text) {
  sink({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Eight bytes, low end first, whatever the host: 300 goes out as 2C 01 and six zeros. The span
// points at a local array, so a sink has to use the bytes before it returns and must not keep the
// span.
void feed_length(const Sink& sink, std::uint64_t n) {
  std::array<std::uint8_t, 8> b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(n >> (8 * i));
  sink(b);
}

// The length ahead of the bytes fixes where a section ends. Without it, bytes moved from the end
// of one section to the start of the next could give the same input.
void feed_section(const Sink& sink, std::string_view label, std::span<const std::uint8_t> bytes) {
  feed_text(sink, label);
  feed_length(sink, bytes.size());
  sink(bytes);
}

Error animations_error(const Error& e) { return Error::text("the disc's animations: " + e.to_string()); }

// The record index over the clips and the skeleton's bones into the pose set.
Result<pose::Poses> assemble(const std::vector<kovo_assets::timeline::Animation>& records,
                             std::vector<pose::ClipData> clips,
                             const std::map<std::string, std::uint16_t, std::less<>>& index_of,
                             std::span<const kovo_assets::qwml::Bone> skeleton) {
  // One entry per record, in record order, so that an entry's position is its record's number. An
  // unnamed record, or one whose clip was not kept, still takes its place as an empty entry;
  // skipping it would shift every later number.
  pose::Index index;
  index.reserve(records.size());
  for (const auto& r : records) {
    const auto found = r.name ? index_of.find(*r.name) : index_of.end();
    if (found == index_of.end()) {
      index.push_back(std::nullopt);
    } else {
      // Records with the same name share one clip index, and each keeps its own linked flag, so a
      // clip is stored once even when it is used both ways.
      index.push_back(pose::IndexEntry{found->second, r.linked});
    }
  }

  std::vector<pose::SkeletonBone> bones;
  bones.reserve(skeleton.size());
  for (const auto& b : skeleton) {
    pose::SkeletonBone bone;
    bone.translation = b.translation;
    bone.rotation = b.rotation;
    // A parent past a byte can never come before its bone: 255 keeps the refusal.
    if (b.parent) bone.parent = static_cast<std::uint8_t>(std::min<std::size_t>(*b.parent, 255));
    bones.push_back(bone);
  }

  // Any refusal by make comes out as this one text, including one caused by a bone's parent.
  auto made = pose::Poses::make(bones, std::move(clips), std::move(index));
  if (!made) return fail(Error::text("the disc's player skeleton lacks its 22 bones"));
  return std::move(*made);
}

}  // namespace

// --- Tables -----------------------------------------------------------------------------------

Result<std::vector<std::uint8_t>> table_bytes(const db::Table& table) {
  // The cells carry no type tag: the counts and the column kinds alone decide how the bytes
  // divide. Text has its length in front, so the neighbouring cells "ab", "c" and "a", "bc" give
  // different bytes.
  std::vector<std::uint8_t> out;
  put_u32(out, static_cast<std::uint32_t>(table.records()));
  put_u32(out, static_cast<std::uint32_t>(table.fields()));
  for (std::size_t r = 0; r < table.records(); ++r) {
    for (std::size_t f = 0; f < table.fields(); ++f) {
      if (table.kinds()[f] == db::FieldKind::String) {
        KOVO_TRY(const std::optional<std::string> text, table.string(r, f));
        // The view borrows from text, which lives until the end of this branch. A missing text and
        // an empty one both become four zero bytes and are not told apart.
        const std::string_view t = text ? std::string_view(*text) : std::string_view();
        put_u32(out, static_cast<std::uint32_t>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
      } else {
        KOVO_TRY(const std::int16_t cell, table.raw(r, f));
        // Taken as unsigned before the shift, so no sign bits are involved: -2 becomes 0xFFFE and
        // is written as FE FF.
        const auto v = static_cast<std::uint16_t>(cell);
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
      }
    }
  }
  return out;
}

// --- The fingerprint --------------------------------------------------------------------------

Result<void> fingerprint_input(const kovo_sim::disc::Data& data, const db::Table& players,
                               const db::Table& teams, const Sink& sink) {
  // Both pointers are preconditions, so a missing one is thrown as a Panic instead of returned as
  // an Error, and it is thrown before the sink has seen a byte.
  if (!data.poses) throw kovo_base::Panic("disc data without poses");
  if (!data.steps) throw kovo_base::Panic("disc data without step tables");
  feed_text(sink, kPreamble);

  // The poses are the bulk of the data: counted first, then handed over piece by piece.
  std::uint64_t pose_bytes = 0;
  // The first pass only adds up sizes, because the length has to go out before the bytes. Both
  // passes must produce the same bytes, or the length would not match what follows it.
  data.poses->canonical([&](std::span<const std::uint8_t> b) { pose_bytes += b.size(); });
  feed_text(sink, "poses");
  feed_length(sink, pose_bytes);
  data.poses->canonical(sink);

  feed_section(sink, "gait", data.gait.canonical());
  feed_section(sink, "staged", data.staged.canonical());
  // The table is encoded in full before its label is fed, so an unreadable cell ends the input
  // between two sections and not inside one.
  KOVO_TRY(const std::vector<std::uint8_t> player_bytes, table_bytes(players));
  feed_section(sink, "players", player_bytes);
  KOVO_TRY(const std::vector<std::uint8_t> team_bytes, table_bytes(teams));
  feed_section(sink, "teams", team_bytes);
  feed_section(sink, "steps", data.steps->canonical());
  return {};
}

// How the input is cut into pieces does not change a SHA-256, only the order of the bytes does.
// The hash is finished only when the whole input went through; a partial one is dropped with the
// error.
Result<Digest> fingerprint(const kovo_sim::disc::Data& data, const db::Table& players,
                           const db::Table& teams) {
  kovo_assets::sha256::Sha256 hash;
  KOVO_TRY_VOID(
      fingerprint_input(data, players, teams, [&](std::span<const std::uint8_t> b) { hash.update(b); }));
  return hash.finish();
}

// --- The build --------------------------------------------------------------------------------

Result<Disc> Disc::build(const Sources& s) {
  if (!s.poses) throw kovo_base::Panic("Disc::build without poses");
  kovo_sim::body::gait_select::GaitConfig gait = gait::tables(s.clips, s.bank, s.move_scripts, s.gait);
  KOVO_TRY(steps::Built step_tables,
           steps::build(s.step_programs, s.executable, s.bank.animations, s.move_scripts, *s.poses));

  // Done in two steps: config makes the plans, then attach_hands edits that same object in place,
  // using each plan's id to find its script in the bank again.
  Result<kovo_sim::brevanto::Config> staged_config = staged::config(s.bank);
  if (!staged_config) return fail(staged_config.error());
  if (auto hands = staged::attach_hands(*staged_config, s.bank, s.clips, s.skeleton); !hands) {
    return fail(Error::text("staged brevantos: " + hands.error().to_string()));
  }

  // The parsed records are for the Disc's own tables. The fingerprint below reads the stored
  // tables, so a changed cell alters the digest even if the parser has no use for that column.
  auto players = db::parse_players(s.players);
  if (!players) return fail(players.error());
  auto teams = db::parse_teams(s.teams);
  if (!teams) return fail(teams.error());

  // Writable only inside this function: once it is moved into disc.data it can be reached only as
  // const.
  auto data = std::make_shared<kovo_sim::disc::Data>();
  data->staged = std::move(*staged_config);
  data->gait = std::move(gait);
  data->poses = s.poses;
  data->steps = std::move(step_tables.tables);
  // Has to follow the four assignments above, since it reads all of them and throws when the poses
  // or steps are still null.
  auto digest = fingerprint(*data, s.players, s.teams);
  if (!digest) return fail(digest.error());

  // No step from here on returns an error, so the caller gets either a complete Disc or none.
  Disc disc;
  disc.tables = {std::move(*players), std::move(*teams)};
  disc.data = std::move(data);
  disc.digest = *digest;
  disc.steps_from_disc = std::move(step_tables.from_disc);
  disc.steps_fallbacks = std::move(step_tables.fallbacks);
  return disc;
}

Result<Disc> Disc::read(kovo_assets::iso::Iso& image) {
  // The executable is read once and every reader of it takes the same bytes; the banks are
  // decoded once, into the clip set, from which the poses take their clips.
  KOVO_TRY(const kovo_assets::qwml::Skeleton skeleton, pose_skeleton(image));
  // Checked by hand and not with KOVO_TRY, because this error needs the animations prefix; the
  // errors of poses below already carry it.
  auto read_executable = image.read(kExecutable);
  if (!read_executable) return fail(animations_error(read_executable.error()));
  const std::vector<std::uint8_t> executable = std::move(*read_executable);
  KOVO_TRY(const kovo_assets::clip::Clips clips, kovo_assets::clip::Clips::load_all(image));
  auto made = poses(executable, clips, skeleton.bones);
  if (!made) return fail(made.error());
  // From here the poses have shared ownership: the Data made by build keeps them alive after this
  // function's locals are gone.
  const auto shared = std::make_shared<const pose::Poses>(std::move(*made));
  KOVO_TRY(const std::vector<std::uint8_t> scripts, image.read(kovo_assets::timeline::kScriptsPath));
  KOVO_TRY(const kovo_assets::timeline::ScriptBank bank,
           kovo_assets::timeline::ScriptBank::parse(scripts, executable));
  KOVO_TRY(const kovo_assets::scripts::MoveScripts move_scripts,
           kovo_assets::scripts::MoveScripts::from_executable(executable));
  // Needed first, because from_executable takes it as the digest to check the executable against.
  KOVO_TRY(const std::optional<kovo_assets::gait::Digest> supported,
           kovo_assets::gait::supported_digest_from_env());
  KOVO_TRY(const kovo_assets::gait::GaitData gait,
           kovo_assets::gait::GaitData::from_executable(executable, supported));
  KOVO_TRY(const db::Table players, db::Table::read(image, "/DATABASE/XDBPLYR.ADF"));
  KOVO_TRY(const db::Table teams, db::Table::read(image, "/DATABASE/XDBTEAM.ADF"));
  // The values are matched to the fields of Sources by position. players and teams have the same
  // type, so the compiler would accept them swapped. The references point at locals of this
  // function, which outlive the call.
  return build({shared, skeleton.bones, clips, bank, move_scripts, gait, players, teams, executable,
                steps::shipped_text()});
}

// Needs a Disc that came from build or read: in a default-constructed one data is null.
Result<void> Disc::install(kovo_sim::World& world) const { return world.install(*data); }

// The authored count is what remains of all table rows, so rows that fell back are part of it: 572
// rows with 212 from the disc leave 360. The subtraction is unsigned and relies on steps_from_disc
// never exceeding the total.
std::string Disc::steps_summary() const {
  std::size_t rows = 0;
  for (const auto& t : kovo_sim::body::steps::kTables) rows += t.rows;
  return fmt::format("step programs: {} from the disc's move scripts, {} authored ({} rows)",
                     steps_from_disc.size(), rows - steps_from_disc.size(), rows);
}

std::vector<std::string> Disc::steps_fallback_lines() const {
  std::vector<std::string> out;
  out.reserve(steps_fallbacks.size());
  for (const steps::Fallback& f : steps_fallbacks) {
    out.push_back(
        fmt::format("step programs: {} plays its authored program: {}", steps::row_text(f.row), f.reason));
  }
  return out;
}

// --- Poses ------------------------------------------------------------------------------------

Result<kovo_assets::qwml::Skeleton> pose_skeleton(kovo_assets::iso::Iso& disc) {
  auto skeleton = kovo_assets::player::skeleton(disc);
  if (!skeleton) return fail(animations_error(skeleton.error()));
  return std::move(*skeleton);
}

Result<pose::Poses> poses(kovo_assets::iso::Iso& disc) {
  KOVO_TRY(const kovo_assets::qwml::Skeleton skeleton, pose_skeleton(disc));
  return poses(disc, skeleton.bones);
}

Result<pose::Poses> poses(kovo_assets::iso::Iso& disc, std::span<const kovo_assets::qwml::Bone> skeleton) {
  std::vector<kovo_assets::timeline::Animation> records;
  {
    // Only the decoded records leave this block; the executable's bytes are released before the
    // banks are loaded.
    auto exe = disc.read(kExecutable);
    if (!exe) return fail(animations_error(exe.error()));
    auto decoded = kovo_assets::timeline::animation_records(*exe);
    if (!decoded) return fail(animations_error(decoded.error()));
    records = std::move(*decoded);
  }
  // Clips that no record names could never be reached through the index, so they are skipped
  // before their rotations are decoded.
  std::set<std::string, std::less<>> named;
  for (const auto& r : records) {
    if (r.name) named.insert(*r.name);
  }

  // Clip indices are 16-bit: clips past the 65536th are not kept.
  constexpr std::size_t kMaxClips = 0x10000;
  std::vector<pose::ClipData> clips;
  std::map<std::string, std::uint16_t, std::less<>> index_of;
  for (const std::string_view path : kovo_assets::anim::kBankPaths) {
    auto bank = kovo_assets::anim::load(disc, path);
    if (!bank) return fail(animations_error(bank.error()));
    for (const std::string& name : bank->animations()) {
      // The first bank that yields a clip for a name wins. The size test lets the last clip take
      // index 65535, the highest the 16-bit cast below can hold.
      if (index_of.contains(name) || !named.contains(name) || clips.size() >= kMaxClips) continue;

      pose::ClipData clip;
      auto native = bank->native_rotations(name);
      if (!native) return fail(animations_error(native.error()));
      // Native rotations are preferred; the normalised ones are decoded only when a clip has none,
      // and then shortest keeps its default.
      if (native->rotations) {
        clip.bones = std::move(native->rotations->bones);
        clip.frames = std::move(native->rotations->frames);
        clip.shortest = native->raw ? 1 : 0;
      } else {
        auto normalised = bank->rotations(name);
        if (!normalised) return fail(animations_error(normalised.error()));
        // Leaves before the name is entered in index_of, so a later bank may still supply it. If
        // none does, the records naming it get empty entries.
        if (!*normalised) continue;
        clip.bones = std::move((*normalised)->bones);
        clip.frames = std::move((*normalised)->frames);
      }

      auto root = bank->root_motion(name);
      if (!root) return fail(animations_error(root.error()));
      if (*root) {
        // Scaled here once, so the pose set holds feet: 10 bank units become about 3.257. Without
        // root motion the track stays empty.
        for (const auto& p : **root)
          clip.root.push_back({p[0] * kRootUnit, p[1] * kRootUnit, p[2] * kRootUnit});
      }
      auto states = bank->states(name);
      if (!states) return fail(animations_error(states.error()));
      if (*states) clip.states = std::move(**states);

      // Must come before the push_back: the current size is the index the clip is about to get, 0
      // for the first one kept.
      index_of.emplace(name, static_cast<std::uint16_t>(clips.size()));
      clips.push_back(std::move(clip));
    }
  }
  return assemble(records, std::move(clips), index_of, skeleton);
}

Result<pose::Poses> poses(kovo_assets::bytes::Bytes executable, const kovo_assets::clip::Clips& decoded,
                          std::span<const kovo_assets::qwml::Bone> skeleton) {
  auto records = kovo_assets::timeline::animation_records(executable);
  if (!records) return fail(animations_error(records.error()));
  std::set<std::string, std::less<>> named;
  for (const auto& r : *records) {
    if (r.name) named.insert(*r.name);
  }

  // The clip set holds each name once, from the first bank that has it, in bank order: the same
  // clips in the same order as read from the banks above.
  constexpr std::size_t kMaxClips = 0x10000;
  std::vector<pose::ClipData> clips;
  std::map<std::string, std::uint16_t, std::less<>> index_of;
  for (const std::string& name : decoded.load_order()) {
    if (!named.contains(name) || clips.size() >= kMaxClips) continue;
    const std::shared_ptr<const kovo_assets::clip::Clip> from = decoded.get(name);
    // A name without a clip takes no index, like a clip without rotations in the bank route.
    if (!from) continue;
    pose::ClipData clip;
    // Copied and not moved, because the clip is shared and const; Disc::read still hands the same
    // set to build for the gait and staged data.
    clip.bones = from->rotations.bones;
    clip.frames = from->rotations.frames;
    clip.shortest = from->source == kovo_assets::clip::RotationSource::NativeRaw ? 1 : 0;
    if (from->root_track) {
      clip.root.reserve(from->root_track->size());
      for (const auto& p : *from->root_track)
        clip.root.push_back({p[0] * kRootUnit, p[1] * kRootUnit, p[2] * kRootUnit});
    }
    clip.states = from->states;
    index_of.emplace(name, static_cast<std::uint16_t>(clips.size()));
    clips.push_back(std::move(clip));
  }
  return assemble(*records, std::move(clips), index_of, skeleton);
}

}  // namespace kovo_matchdata::disc
