// A RefPack packer for tests and benchmarks: a command-level stream builder and a greedy
// compressor on top of it. Every command form the unpacker reads can be written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kovo_testkit {

struct RefpackHeader {
  bool packed_size = false;  // flag bit 0: a packed-size field precedes the unpacked size
  bool wide = false;         // flag bit 7: both size fields are 4 bytes instead of 3
};

class RefpackWriter {
 public:
  // The copy command forms, by length in bytes.
  enum class Form { Short = 0, Medium = 1, Long = 2 };
  // Tally indexes: the three copy forms, then literal runs and stop commands.
  static constexpr std::size_t kLiteralRun = 3, kStop = 4;

  explicit RefpackWriter(std::uint32_t unpacked_size, RefpackHeader header = {});

  // A copy command: 0-3 literals, then `count` bytes from `distance` back. Without `form`, the
  // shortest form that holds the distance and count (one must exist).
  RefpackWriter& copy(std::span<const std::uint8_t> literals, std::size_t distance, std::size_t count,
                      std::optional<Form> form = {});
  // A literal run: 4 to 112 bytes, a multiple of 4.
  RefpackWriter& literals(std::span<const std::uint8_t> run);
  // The stop command with 0-3 trailing literals.
  RefpackWriter& stop(std::span<const std::uint8_t> trailing = {});
  // Raw bytes appended to the stream (for malformed streams).
  RefpackWriter& raw(std::span<const std::uint8_t> bytes);

  // The stream, with the packed-size field (when present) set to the stream's length.
  std::vector<std::uint8_t> finish() const;
  // How many commands of each form were written (Form values, kLiteralRun, kStop).
  const std::array<std::size_t, 5>& tally() const { return tally_; }

  // Whether a copy of `count` bytes from `distance` back fits the form.
  static bool fits(Form form, std::size_t distance, std::size_t count);

 private:
  std::vector<std::uint8_t> out_;
  RefpackHeader header_;
  std::array<std::size_t, 5> tally_{};
};

struct RefpackPacked {
  std::vector<std::uint8_t> bytes;
  std::array<std::size_t, 5> tally{};
};

// Packs `data` greedily over a 128 KiB window. The stream ends with a stop command, except with
// `stop = false` when no literals are left over (the unpacker then stops at the declared size).
RefpackPacked refpack_pack(std::span<const std::uint8_t> data, RefpackHeader header = {}, bool stop = true);

}  // namespace kovo_testkit
