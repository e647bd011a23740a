// Staged special-move scenes: the script bank /SCRIPTS/SCRIPTS.BIN with the executable's tables
// that address it, and the evaluation of one scene (a timeline) at a frame.
//
// SCRIPTS.BIN is a plain run of 70 scripts, each starting where the one before it ends
// (all numbers little-endian):
//
//   offset  size  field
//   0       4     magic 0x11627373 ("ssb" and 0x11)
//   4       4     category 0, 1 or 2
//   8       4     frame count, at least 1
//   12      4     script size in bytes, header included, at least 20
//   16      4     record count, at most (size - 20) / 24
//   20      ...   records, back to back: a 12-byte head {u32 kind, u32 frame, u32 parameter}
//                 and a payload of 52 (actor), 36 (command), 48 (effect), 40 (camera) or
//                 12 (key) bytes
//
// Actor payload:   f32 x, y, z @0 (key channels 0-2); u16 slot @12, rate (1/256) @14, carried @16,
//                  animation record @18, carried @20..26; i16 facing in degrees @30 (channel 3),
//                  carried i16 @32; 16 carried bytes @36 (36 and 40 are the two flags)
// Command payload: 36 bytes kept whole; id u16 @0, command kind u8 @33 (2 = sound)
// Effect payload:  6 x f32 @0 (channels 0-5); 4 x i32 colour @24 (channels 6-9); u16 @40,
//                  2 bytes @42, layer u8 @44 (0-3 shown), blend u8 @45, u16 @46
// Camera payload:  8 x f32 @0 (channels 0-7: two points x,y,z and two values); u16 @32,
//                  keep flag u8 @34, u8 @35, camera id u8 @36, 3 bytes @37
// Key payload:     f32 value @0, f32 slope @4, u16 reference @8 (0xFFFF none), channel u8 @10,
//                  mode u8 @11 (0 step, 1 linear, 2 cubic)
//
// Executable tables (virtual addresses of /SKPX_408.73):
//
//   0x416858             70 x {u32 name address, u32 script offset}
//   0x3DE8A0             1144 x 28 bytes: u32 name address @0 (0: none), u32 linked @24
//   0x3DB110             13 rows x 32 bytes: u32 script offsets @0, 8, 16, 24 (0xFFFFFFFF none)
//   0x3D2790             206 run-length rows of {u8 count, u8 region} pairs ending in {0, 0}
//   0x32C124..0x32F0BF   code holding the 108 staged loop constructor calls (of 0x191410)
//   and the finisher tables, read by scripts::finishers_from_executable (its errors pass through)
//
// Messages (Format errors) besides the byte readers' read and range errors:
//   "expected US PS2 ELF32 MIPS executable", "invalid ELF program headers",
//   "staged script table address outside ELF", "ELF string overflow",
//   "invalid staged script name", "unterminated staged script name",
//   "unsupported staged script magic", "invalid staged script header",
//   "unknown staged script category" (a record kind above 4), "staged event past last frame",
//   "staged script has trailing record bytes", "invalid staged keyframe reference",
//   "expected 70 US PS2 staged scripts", "staged script offset disagrees with executable",
//   "brevanto points outside staged script bank", "invalid brevanto region RLE",
//   "unknown staged loop row A", "unknown staged loop row B", "unknown staged root distance",
//   "invalid original staged loop constructor", "expected 108 staged loop constructors"
//
// Evaluation reproduces the console's single-precision arithmetic (console_add, console_mul):
// operands aligned by truncation and results cut toward zero, so keys agree bit for bit with the
// console's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kovo_assets/anim_scripts/finishers.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_assets::timeline {

// ---------------------------------------------------------------------------------------------
// The console arithmetic
// ---------------------------------------------------------------------------------------------

// a + b as the console adds: the operand with the smaller exponent loses its low bits (all of
// them from 25 exponent steps apart), and the sum is cut toward zero. Both keep a result beyond
// the single range infinite (kovo_base's console arithmetic with ConsoleOverflow::infinity).
[[nodiscard]] float console_add(float a, float b);
// a x b as the console multiplies: the exact product cut toward zero.
[[nodiscard]] float console_mul(float a, float b);

// ---------------------------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------------------------

enum class Kind : std::uint32_t { Actor = 0, Command = 1, Effect = 2, Camera = 3, Key = 4 };

struct Actor {
  std::array<float, 3> position{};  // key channels 0, 1, 2
  std::uint16_t slot = 0;
  std::uint16_t rate = 0;  // 1/256 units
  std::uint16_t word_16 = 0;
  std::uint16_t animation = 0;  // index into the 1144 animation records
  std::array<std::uint16_t, 4> words_20{};
  std::int16_t facing = 0;  // degrees, key channel 3
  std::int16_t word_32 = 0;
  std::array<std::uint8_t, 16> bytes_36{};

  [[nodiscard]] bool first_flag() const { return bytes_36[0] != 0; }   // payload byte 36
  [[nodiscard]] bool second_flag() const { return bytes_36[4] != 0; }  // payload byte 40
  friend bool operator==(const Actor&, const Actor&) = default;
};

// A sound command's cue.
struct SoundCue {
  std::uint16_t sound = 0;
  std::array<float, 3> position{};
  std::uint32_t value = 0;  // a stored 0 reads as 1000
  std::uint32_t param_a = 0;
  std::uint32_t param_b = 0;
  friend bool operator==(const SoundCue&, const SoundCue&) = default;
};

struct Command {
  std::vector<std::uint8_t> bytes;  // the payload, whole (36 bytes from the bank)
  std::uint16_t id = 0;
  std::uint8_t command_kind = 0;  // 2: a sound

  // The cue of a sound command; none for other kinds and for fewer than 32 bytes.
  [[nodiscard]] std::optional<SoundCue> sound() const;
  friend bool operator==(const Command&, const Command&) = default;
};

struct Effect {
  std::array<float, 6> channels{};      // key channels 0 to 5
  std::array<std::int32_t, 4> color{};  // key channels 6 to 9
  std::uint16_t word_40 = 0;
  std::array<std::uint8_t, 2> bytes_42{};
  std::uint8_t layer = 0;  // 0 to 3 are shown
  std::uint8_t blend = 0;
  std::uint16_t word_46 = 0;
  friend bool operator==(const Effect&, const Effect&) = default;
};

struct Camera {
  std::array<float, 8> values{};  // channels 0 to 7; 0-2 and 3-5 are points
  std::uint16_t word_32 = 0;
  std::uint8_t keep = 0;  // non-zero: keeps values 0 to 2 of the shot before
  std::uint8_t byte_35 = 0;
  std::uint8_t camera_id = 0;
  std::array<std::uint8_t, 3> bytes_37{};
  friend bool operator==(const Camera&, const Camera&) = default;
};

struct Key {
  float value = 0;
  float slope = 0;
  std::uint16_t reference = 0xFFFF;  // an earlier record of the script, 0xFFFF for none
  std::uint8_t channel = 0;
  std::uint8_t mode = 0;  // 0 step, 1 linear, 2 cubic

  // The keyed value at u (0 at the start record, 1 at this key; cut to at most 1, NaN gives 1)
  // from start value y0 and start slope s0 over `span` frames.
  [[nodiscard]] float interpolate(std::uint32_t span, float y0, float s0, float u) const;
  friend bool operator==(const Key&, const Key&) = default;
};

struct Record {
  Kind kind = Kind::Actor;
  std::uint32_t frame = 0;
  std::uint32_t parameter = 0;
  std::variant<Actor, Command, Effect, Camera, Key> payload;

  [[nodiscard]] const Key* key() const { return std::get_if<Key>(&payload); }
  friend bool operator==(const Record&, const Record&) = default;
};

// ---------------------------------------------------------------------------------------------
// A timeline and its evaluation
// ---------------------------------------------------------------------------------------------

struct EffectLayer {
  std::array<std::int32_t, 4> color{};  // each at most 255; may be negative
  std::uint8_t blend = 0;
  friend bool operator==(const EffectLayer&, const EffectLayer&) = default;
};

struct StagedCamera {
  std::array<float, 8> values{};
  std::uint16_t word_32 = 0;
  std::uint8_t keep = 0;
  std::uint8_t byte_35 = 0;
  std::uint8_t camera_id = 0;
  std::array<std::uint8_t, 3> bytes_37{};
  friend bool operator==(const StagedCamera&, const StagedCamera&) = default;
};

struct ActorCurve {
  std::uint32_t start = 0;  // frame of the key's start record
  std::uint32_t end = 0;    // frame of the key
  float from = 0;
  float to = 0;
  float from_slope = 0;
  float to_slope = 0;
  std::uint16_t actor = 0;   // slot of the actor at the root of the key's chain
  std::uint8_t channel = 0;  // 0 to 3
  std::uint8_t mode = 0;
  friend bool operator==(const ActorCurve&, const ActorCurve&) = default;
};

struct Timeline {
  std::string name;
  std::vector<Record> records;  // in file order
  std::uint32_t offset = 0;     // in SCRIPTS.BIN
  std::uint32_t category = 0;
  std::uint32_t frames = 0;

  // The value of the key at `index` at time t (frames); none when `index` is not a key, its
  // reference is out of range (0xFFFF included) or its start record has no such channel.
  [[nodiscard]] static std::optional<float> key_value(const std::vector<Record>& records, std::size_t index,
                                                      float t);

  // The shot of camera `camera_id` at t (clamped to the scene), with its keys applied; values 0
  // and 3 negated with `mirror`. None when the scene has no shot of that camera by then.
  [[nodiscard]] std::optional<StagedCamera> camera(float t, bool mirror, std::uint8_t camera_id) const;
  // The four screen layers at t; none for a layer without an effect record by then.
  [[nodiscard]] std::array<std::optional<EffectLayer>, 4> effect_layers(float t) const;
  // One curve per key on an actor's channels 0 to 3, in record order.
  [[nodiscard]] std::vector<ActorCurve> actor_curves() const;

  friend bool operator==(const Timeline&, const Timeline&) = default;
};

// ---------------------------------------------------------------------------------------------
// The executable view of the bank
// ---------------------------------------------------------------------------------------------

struct ElfSegment {
  std::uint64_t file_offset = 0;
  std::uint32_t virtual_address = 0;
  std::uint64_t size = 0;
  friend bool operator==(const ElfSegment&, const ElfSegment&) = default;
};

// The bank's own view of the executable (with its own messages). Borrows the bytes: keep them
// alive and unchanged while the view is used.
class Elf {
 public:
  [[nodiscard]] static Result<Elf> parse(bytes::Bytes bytes);
  // n bytes at a virtual address, all in one segment (the first that holds them).
  [[nodiscard]] Result<bytes::Bytes> at(std::uint32_t address, std::size_t length) const;
  // A NUL-terminated name of printable ASCII, at most 255 characters.
  [[nodiscard]] Result<std::string> string(std::uint32_t address) const;
  [[nodiscard]] Result<std::uint32_t> word(std::uint32_t address) const;

  [[nodiscard]] const std::vector<ElfSegment>& segments() const { return segments_; }

 private:
  Elf(bytes::Bytes file, std::vector<ElfSegment> segments) : file_(file), segments_(std::move(segments)) {}
  bytes::Bytes file_;
  std::vector<ElfSegment> segments_;
};

// ---------------------------------------------------------------------------------------------
// The bank
// ---------------------------------------------------------------------------------------------

struct Animation {
  std::optional<std::string> name;
  bool linked = false;
  friend bool operator==(const Animation&, const Animation&) = default;
};

struct LoopDistance {
  std::uint16_t row_a = 0;
  std::uint16_t row_b = 0;
  float distance = 0;
  friend bool operator==(const LoopDistance&, const LoopDistance&) = default;
};

inline constexpr std::size_t kTimelines = 70;
inline constexpr std::size_t kAnimations = 1144;
inline constexpr std::size_t kRegionScriptRows = 13;
inline constexpr std::size_t kRegionRows = 206;
inline constexpr std::size_t kRegionRowLength = 320;
inline constexpr std::size_t kLoopDistances = 108;

inline constexpr const char* kScriptsPath = "/SCRIPTS/SCRIPTS.BIN";

struct ScriptBank {
  std::vector<Timeline> timelines;                                        // 70, in file order
  std::vector<Animation> animations;                                      // 1144
  std::vector<std::array<std::optional<std::size_t>, 4>> region_scripts;  // 13 rows of timeline indices
  std::vector<std::vector<std::uint8_t>> regions;                         // 206 rows of regions 0-12
  std::vector<scripts::Finisher> finishers;                               // of the finishing animations
  std::vector<LoopDistance> loop_distances;                               // 108

  // Reads the bank and the executable's tables together and checks them against each other.
  [[nodiscard]] static Result<ScriptBank> parse(bytes::Bytes scripts, bytes::Bytes executable);
  // Reads "/SCRIPTS/SCRIPTS.BIN" and "/SKPX_408.73" from the disc image and parses them.
  [[nodiscard]] static Result<ScriptBank> read(iso::Iso& image);

  // The animation record of an actor; with `partner` the record beside it that is linked to it.
  // nullptr for an index of 1144 or more.
  [[nodiscard]] const Animation* animation(std::uint16_t index, bool partner) const;
  // The loop distance of the first loop constructor naming the (moved) row.
  [[nodiscard]] std::optional<float> staged_loop_distance(std::uint16_t index, bool partner) const;
};

// The scripts of a bank, checked one by one, with empty names (however many there are).
[[nodiscard]] Result<std::vector<Timeline>> parse_scripts(bytes::Bytes scripts);
// The 1144 animation records on their own.
[[nodiscard]] Result<std::vector<Animation>> animation_records(bytes::Bytes executable);
// The 108 loop constructor calls found by scanning their code.
[[nodiscard]] Result<std::vector<LoopDistance>> staged_loop_distances(const Elf& elf);

// The clip each animation record plays: none without a name or a clip of that name.
struct PoseEntry {
  std::uint16_t clip = 0;
  bool linked = false;
  friend bool operator==(const PoseEntry&, const PoseEntry&) = default;
};
[[nodiscard]] std::vector<std::optional<PoseEntry>> pose_entries(
    const std::vector<Animation>& animations, const std::map<std::string, std::uint16_t>& clips);

}  // namespace kovo_assets::timeline
