// A writer of the staged script bank (/SCRIPTS/SCRIPTS.BIN) for tests: scripts of actor,
// command, effect, camera and key records, laid back to back as the console stores them.
//
//   kovo_testkit::StagedScript s(/*category=*/0, /*frames=*/60);
//   s.actor(0, {1, 2, 3}, /*slot=*/1, /*animation=*/12, /*facing=*/90)
//    .key(30, /*value=*/4, /*slope=*/0, /*reference=*/0, /*channel=*/0, /*mode=*/1);
//   std::vector<std::uint8_t> bank = kovo_testkit::staged_bank({s, s});
//
// Record indices are the order of the calls. The header knobs (magic, size, count) change only
// the field they name, for the reader's failure tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kovo_testkit {

class StagedScript {
 public:
  StagedScript(std::uint32_t category, std::uint32_t frames) : category_(category), frames_(frames) {}

  StagedScript& actor(std::uint32_t frame, std::array<float, 3> position, std::uint16_t slot,
                      std::uint16_t animation, std::int16_t facing, std::uint32_t parameter = 0);
  // A command with the given id and command kind; the other bytes zero unless `raw` is given
  // (then `raw` is the payload, with id and kind written over it).
  StagedScript& command(std::uint32_t frame, std::uint16_t id, std::uint8_t command_kind,
                        std::optional<std::array<std::uint8_t, 36>> raw = std::nullopt);
  // A sound command (kind 2): position at 20, value at 16, the two parameters at 8 and 12.
  StagedScript& sound(std::uint32_t frame, std::uint16_t id, std::array<float, 3> position,
                      std::uint32_t value, std::uint32_t param_a, std::uint32_t param_b);
  StagedScript& effect(std::uint32_t frame, std::array<float, 6> channels, std::array<std::int32_t, 4> color,
                       std::uint8_t layer, std::uint8_t blend);
  StagedScript& camera(std::uint32_t frame, std::array<float, 8> values, std::uint8_t camera_id,
                       std::uint8_t keep = 0, std::uint16_t word_32 = 0);
  StagedScript& key(std::uint32_t frame, float value, float slope, std::uint16_t reference,
                    std::uint8_t channel, std::uint8_t mode);
  // Any head and payload as given (an unknown kind, a payload of the wrong length).
  StagedScript& raw_record(std::uint32_t kind, std::uint32_t frame, std::uint32_t parameter,
                           std::vector<std::uint8_t> payload);

  StagedScript& magic(std::uint32_t value) {
    magic_ = value;
    return *this;
  }
  StagedScript& declared_size(std::uint32_t value) {
    size_ = value;
    return *this;
  }
  StagedScript& declared_count(std::uint32_t value) {
    count_ = value;
    return *this;
  }
  // Zero bytes after the records, counted in the size.
  StagedScript& trailing(std::size_t n) {
    trailing_ = n;
    return *this;
  }

  [[nodiscard]] std::vector<std::uint8_t> build() const;

 private:
  std::uint32_t category_;
  std::uint32_t frames_;
  std::uint32_t magic_ = 0x11627373;
  std::optional<std::uint32_t> size_;
  std::optional<std::uint32_t> count_;
  std::size_t trailing_ = 0;
  std::uint32_t records_ = 0;
  std::vector<std::uint8_t> body_;
};

// The scripts back to back.
[[nodiscard]] std::vector<std::uint8_t> staged_bank(const std::vector<StagedScript>& scripts);

}  // namespace kovo_testkit
