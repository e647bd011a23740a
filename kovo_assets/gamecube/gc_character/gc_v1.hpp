// The first sibling title's character library: two ADF tables, five BIG archives of RefPack-packed
// models and sheets, and the crew kit table inside the main executable.
//
//   /database/xdbplyr.adf   players: 0 player id, 1 last name, 2 first name, 3 team (0..28 league
//                           teams, 29 the title's own characters, 30 crew, anything else no
//                           character), 5 position, 6 jersey, 15 height in, 16 weight lb, 22..32
//                           ratings, 34 body size class (3 also female), 35 model name, 36 skin
//                           tone, 37 shoe number, 38 body texture variant, 39 own body texture,
//                           40 crew body kit, 41 crew head kit
//   /database/xdbteam.adf   teams: 0 full name, 1 city, 2 nickname, 9 jersey texture text
//   /xbigf002.viv .. /xbigf006.viv   models ".o" and sheets ".gsh"; of two entries whose names
//                           fold to one, the first archive's (and within it the first) wins
//   main.dol                the kit table: 40 records of 32 bytes at load address 0x8025CAA8,
//                           big-endian:
//                             0  4  address of the kit's first text (NUL-terminated)
//                             4  4  the kit's body size class (signed: 0 small .. 3 female)
//                             8  4  address of the kit's second text
//                             12 20 not read
//
// The DOL header (big-endian): section i's file offset at 4i, load address at 0x48 + 4i, size at
// 0x90 + 4i, for 18 sections.
//
// Assembly (V1::assemble) chooses file names by the player's category:
//   crew (30)    models body{kit1}.o, head{kit1'}{s/m/l/w}.o, {s/m/l/s}{shoe:04}.o; sheets
//                head{kit1'}.gsh, clth{kit1}.gsh, body{kit2'}.gsh, {shoe:04}.gsh (alias "shoe");
//                skeleton from the first model
//   own (29)     model {name}.o (also the skeleton), sheet {name}{ho/aw}.gsh
//   league       model head{name}.o; sheets head{name}.gsh, body{name}.gsh or
//                {skin body}{0/1}.gsh, jers{team text}{h/a}.gsh, {shoe + 1:04}.gsh (alias
//                "shoe"); skeleton {size}.o
//   everyone     sheet mout.gsh; models {size}_lhand_relax.o and {size}_rhand_relax.o
// "{:04}" pads a signed number with zeros to four characters, the sign among them: -7 is "-007".
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/character.hpp"
#include "kovo_assets/gamecube/gc_character/records.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"
#include "kovo_assets/motion/anim.hpp"

namespace kovo_assets::gc_v1 {

inline constexpr std::string_view kPlayers = "/database/xdbplyr.adf";
inline constexpr std::string_view kTeams = "/database/xdbteam.adf";
inline constexpr std::string_view kArchives[] = {"/xbigf002.viv", "/xbigf003.viv", "/xbigf004.viv",
                                                 "/xbigf005.viv", "/xbigf006.viv"};
inline constexpr std::uint32_t kKitTable = 0x8025CAA8;
inline constexpr std::size_t kKitCount = 40;
inline constexpr std::size_t kKitRecord = 32;

struct Kit {
  std::string first;
  std::int32_t value = 0;
  std::string second;
  friend bool operator==(const Kit&, const Kit&) = default;
};

// An archive member: the archive it lies in (one of ARCHIVES) and its entry.
struct ArchiveEntry {
  std::string_view archive;
  big::BigEntry entry;
};

struct V1 {
  db::Table players;
  // Field 9 of each team record, empty where it holds no text.
  std::vector<std::string> team_texts;
  // Empty when the kit table cannot be read.
  std::vector<Kit> kits;
  // By entry name lowered in ASCII.
  std::map<std::string, ArchiveEntry> archive;

  // Everything the title needs from a disc. The kit table is optional: its errors leave `kits`
  // empty.
  [[nodiscard]] static Result<V1> open(gcdisc::GcDisc& disc);
  // The unpacked member of that name (ASCII case ignored); none when no archive holds it.
  [[nodiscard]] Result<std::optional<std::vector<std::uint8_t>>> entry(gcdisc::GcDisc& disc,
                                                                       std::string_view name) const;
  // The characters in record order (keys assigned); the team list is always empty.
  [[nodiscard]] Result<std::vector<gc_character::CharacterInfo>> roster() const;
  // One team per record of the team table, in record order; fills the `team_name` of the league
  // teams' characters. On failure the characters are left as they were.
  [[nodiscard]] Result<std::vector<gc_character::TeamInfo>> teams(
      gcdisc::GcDisc& disc, std::vector<gc_character::CharacterInfo>& characters) const;
  // The character of a roster entry: look 1 is the away kit, any other value home.
  [[nodiscard]] Result<character::Character> assemble(gcdisc::GcDisc& disc,
                                                      const gc_character::CharacterInfo& entry,
                                                      gc_character::Look look) const;
};

// Raises the first letter of every word: a character starts a word when it is the first or
// follows anything but an ASCII letter, digit or apostrophe. Nothing is lowered.
[[nodiscard]] std::string title(std::string_view text);
// The file offset of a load address: the first section (of those whose header fields lie inside
// the bytes and whose size is not 0) that holds it; none when no section does.
[[nodiscard]] std::optional<std::uint64_t> dol_offset(bytes::Bytes executable, std::uint32_t address);
// The 40 crew kits. Format errors "no kit table in main.dol", "kit name outside main.dol" and the
// byte readers' messages.
[[nodiscard]] Result<std::vector<Kit>> read_kits(bytes::Bytes executable);

// ---- Animations ----
// The title's ".ani" banks under "/anim/", big-endian:
//   0   16 x N  the table, entry i at 16i: 0 frames F, 4 bones B, 8 data offset D (from the file's
//               start), 12 flags (bit 0 mirrored, bit 1 delta-packed; above 3 not decoded). N is
//               entry 0's D / 16, from 1 to 4096.
//   D   16 x F  the root path: x, y, z floats and 4 bytes not read, per frame
//   D + 16F     raw: F frames of B quaternions (x, y, z, w floats); delta-packed: the first frame
//               so, then B x 4 bytes per further frame, each an index into the delta table whose
//               value is added to the running component (x, y, z, w of bone 0, then bone 1...)
// and three tables in main.dol:
inline constexpr std::uint32_t kDeltaTable = 0x8025B668;   // 256 floats
inline constexpr std::uint32_t kMirrorTable = 0x8025BB6C;  // 22 records: 4 not read, partner, mode
inline constexpr std::uint32_t kBotNames = 0x80252980;     // "anibot.ani": one name address each
inline constexpr std::size_t kMirrorRecords = 22;
inline constexpr std::uint32_t kMaxAnimationFrames = 10000;
inline constexpr std::uint32_t kMaxAnimationBones = 64;

struct AnimationEntry {
  std::uint32_t frames = 0;
  std::uint32_t bones = 0;
  std::uint32_t data = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const AnimationEntry&, const AnimationEntry&) = default;
};

struct Mirror {
  std::uint32_t partner = 0;
  std::uint32_t mode = 0;
  friend bool operator==(const Mirror&, const Mirror&) = default;
};

struct V1Animations {
  // "anibot.ani" (any letter case) takes its names from main.dol; other banks "0", "1", ...
  std::vector<std::string> names;
  std::vector<AnimationEntry> entries;
  std::vector<std::uint8_t> bytes;
  std::vector<float> deltas;
  std::vector<Mirror> mirror;

  // The bank "/anim/<name>" and main.dol's tables. NotFound: the path. Format: the byte readers'
  // 4-byte message, "{name}: {N} animations", "main.dol table", "name pointer" and the string
  // messages; the disc reader's errors as they come.
  [[nodiscard]] static Result<V1Animations> load(gcdisc::GcDisc& disc, std::string_view name);
  // The same over the bank's bytes and main.dol's (load's steps after reading the two files).
  [[nodiscard]] static Result<V1Animations> parse(std::vector<std::uint8_t> bank, bytes::Bytes dol,
                                                  std::string_view name);
  // Entries may share one data block, so a small bank could have one long animation decoded
  // thousands of times. A caller decodes at most this many frames x bones of a bank in all, each
  // animation costing decode_cost (a frame of no bones counting as one bone, since it is still
  // a frame to bake); no real bank comes near its length / 4.
  [[nodiscard]] std::uint64_t decode_budget() const { return bytes.size() / 4; }
  [[nodiscard]] std::uint64_t decode_cost(std::size_t index) const {
    if (index >= entries.size()) return 0;
    return std::uint64_t{entries[index].frames} * std::max<std::uint64_t>(entries[index].bones, 1);
  }

  // One position per frame, x negated in a mirrored animation. NotFound "animation {index}".
  [[nodiscard]] Result<std::vector<std::array<float, 3>>> root(std::size_t index) const;
  // Bones 0 .. B - 1 and one unit quaternion per bone per frame (one that sums to zero stays
  // zero). Format "implausible animation entry" past 10000 frames or 64 bones, "animation flags
  // {:#x} not decoded", the 4-byte and range messages. Work and memory follow the bytes read.
  [[nodiscard]] Result<anim::Rotations> rotations(std::size_t index) const;
};

// The five mirror modes: the pair (partner, bone) from the two quaternions as they were.
[[nodiscard]] std::optional<std::pair<anim::Quat, anim::Quat>> mirrored(std::uint32_t mode,
                                                                        const anim::Quat& bone,
                                                                        const anim::Quat& partner);

}  // namespace kovo_assets::gc_v1
