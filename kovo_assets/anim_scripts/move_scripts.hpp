// The console game's move scripts: the animation scripts of every layup, dunk and trick, and the
// tables that say which script plays for which move slot, read from the main executable.
//
// Tables (little-endian, console virtual addresses):
//
//   address   record  count  fields
//   0x3D8FD8  4       27     layup scripts: script address
//   0x3D7B28  20      99     dunk records: +0 script, +4 condition, +8 parameter, +12 skip word
//                            (non-zero: the record is ignored), +16 dunk slot (0..59)
//   0x3D7238  12      75     trick records: +0 script, +4 condition, +8 parameter
//   0x43D6C0  4       6      layup slot table: script row (below 65536)
//   0x43D5D0  4       11     dunk slot table: script row (below 65536)
//   0x43D498  4       11     trick slot table: script row (below 65536)
//   0x43F5F0  4       60     dunk flags, one word per dunk slot
//   0x45F9C8  4       93     chosen-move table: script row (below 65536) per chosen move
//   0x45FDE0  2       6      special layup table: index into the chosen-move table, 0xFFFF none
//   0x45FDF0  2       11     special dunk table, as above
//   0x45FE08  2       11     special trick table, as above
//
// A condition word of 0xFFFFFFFF means no condition; otherwise its low 16 bits are kept. The five
// fallback scripts sit at fixed addresses (kFallbackScripts); 0x447B53 is the placeholder dunk.
//
// Messages (Format errors), besides those of the executable reader and the decoder:
//   "dunk script id out of range"                       a dunk slot above 59
//   "move script id exceeds u16"                        a slot or chosen-move row of 65536 or more
//   "script {:#x} absent from registry"                 a script address the registry lacks
//   "script has no next registry boundary"              no registry address above the script
//   "script {}: operand crosses body boundary at {:#x}" an instruction running past the body
//   "script inspection instruction limit"               more than 4096 addresses visited
//   "move scripts decode more than {} instruction bytes"  bodies that alias decoding past the
//                                                       executable's size plus 64 KiB
//   "move scripts hold more than {} bytes"              the scripts copied to their records
//                                                       holding more than four times the
//                                                       executable plus 1 MiB
// Each script is explored once, however many records play it; every record gets its own copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/bytecode.hpp"
#include "kovo_assets/anim_scripts/executable.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::scripts {

inline constexpr std::uint32_t kLayupScriptsAddress = 0x3D8FD8;
inline constexpr std::uint32_t kLayupCount = 27;
inline constexpr std::uint32_t kDunkRecordsAddress = 0x3D7B28;
inline constexpr std::uint32_t kDunkRecordSize = 20;
inline constexpr std::uint32_t kDunkRecordCount = 99;
inline constexpr std::uint32_t kDunkSlotCount = 60;
inline constexpr std::uint32_t kTrickRecordsAddress = 0x3D7238;
inline constexpr std::uint32_t kTrickRecordSize = 12;
inline constexpr std::uint32_t kTrickCount = 75;
// Slot tables of categories 0 (layups), 1 (dunks), 2 (tricks).
inline constexpr std::array<std::uint32_t, 3> kSlotTables = {0x43D6C0, 0x43D5D0, 0x43D498};
inline constexpr std::array<std::uint32_t, 3> kSlotCounts = {6, 11, 11};
inline constexpr std::uint32_t kDunkFlagsAddress = 0x43F5F0;
inline constexpr std::uint32_t kChosenAddress = 0x45F9C8;
inline constexpr std::uint32_t kChosenCount = 93;
inline constexpr std::array<std::uint32_t, 3> kSpecialTables = {0x45FDE0, 0x45FDF0, 0x45FE08};
inline constexpr std::uint16_t kNoSpecial = 0xFFFF;
// Fallback scripts 0 to 4.
inline constexpr std::array<std::uint32_t, 5> kFallbackScripts = {0x447ED5, 0x447C1D, 0x447D0D, 0x447DE5,
                                                                  0x447BBE};
inline constexpr std::uint32_t kPlaceholderDunk = 0x447B53;
// More addresses than this visited while exploring one script is taken for a runaway.
inline constexpr std::size_t kInspectionLimit = 4096;

// One script, explored instruction by instruction from its start to the next registry address.
struct MoveScript {
  std::string name;                       // from the registry
  std::vector<Blend> blends;              // every blend operand, in address order
  std::vector<std::string> animations;    // named animation references, each once, address order
  std::vector<std::uint32_t> exits;       // branch targets outside the body, ascending
  std::vector<std::uint32_t> marker_ids;  // distinct marker values, in order of first occurrence
  // Parallel to marker_ids: the vector of the first instruction carrying each id.
  std::vector<std::array<float, 3>> marker_vectors;
  std::optional<std::uint16_t> condition;  // dunk and trick records only
  std::uint32_t parameter = 0;             // dunk and trick records only
  std::uint32_t address = 0;

  friend bool operator==(const MoveScript&, const MoveScript&) = default;
};

// Explores the script at `start`: every instruction reachable inside its body, lowest address
// first; branch targets outside the body are listed as exits and not followed.
[[nodiscard]] Result<MoveScript> inspect_script(const Executable& exe, const Registry& registry,
                                                std::span<const AnimationRecord> records, std::uint32_t start,
                                                std::uint32_t parameter,
                                                std::optional<std::uint16_t> condition);
// The same, counting the decoded bytes against `budget` (shared by the scripts of one read).
[[nodiscard]] Result<MoveScript> inspect_script(const Executable& exe, const Registry& registry,
                                                std::span<const AnimationRecord> records, std::uint32_t start,
                                                std::uint32_t parameter,
                                                std::optional<std::uint16_t> condition, DecodeBudget& budget);

struct MoveScripts {
  std::vector<MoveScript> layups;                           // category 0, row = table position (27)
  std::vector<std::vector<MoveScript>> dunks;               // category 1, one list per dunk slot (60)
  std::vector<MoveScript> tricks;                           // category 2, row = record position (75)
  std::vector<MoveScript> fallbacks;                        // the five fixed fallback scripts
  std::array<std::vector<std::uint16_t>, 3> slots;          // slot tables of categories 0..2
  std::vector<std::uint32_t> dunk_flags;                    // one word per dunk slot (60)
  std::vector<std::uint16_t> chosen;                        // chosen-move table (93)
  std::array<std::vector<std::uint16_t>, 3> special_slots;  // special tables of categories 0..2

  // ---- reading ----
  // The whole read; the first error ends it and nothing partial is returned.
  [[nodiscard]] static Result<MoveScripts> from_executable(bytes::Bytes bytes);
  // Reads "/SKPX_408.73" from the disc image, then from_executable; read errors pass unchanged.
  [[nodiscard]] static Result<MoveScripts> read(iso::Iso& iso);

  // ---- selectors: never fail, answer none ----
  // The script that plays a move row of a category (0 layups, 1 dunks, anything else tricks).
  // The reference lives as long as this value.
  [[nodiscard]] const MoveScript* playback_script(std::uint8_t category, std::size_t row) const;
  // The script row of one of a player's move slots: the player's record number and its team,
  // the slot column, and the player's own move for the slot when he has one.
  [[nodiscard]] std::optional<std::uint16_t> slot_script(std::uint8_t category, std::uint32_t record,
                                                         std::optional<std::uint16_t> team,
                                                         std::size_t column,
                                                         std::optional<std::size_t> chosen_move) const;

  friend bool operator==(const MoveScripts&, const MoveScripts&) = default;
};

inline constexpr const char* kExecutablePath = "/SKPX_408.73";

}  // namespace kovo_assets::scripts
