// Court effect settings: a small text per court, "/COURTFX/<ID>.BIN", that tunes the court's
// look: the players' shadow colour and the sun that casts it, the HUD indicator colours, a cold
// or hot court, wind, drifting litter and steam vents.
//
// The text is UTF-8 (bad sequences read as U+FFFD), one setting a line (LF, an optional CR
// before it). A line's words are split at Unicode white space; the first word is the key, the
// numbers are the later words that number() accepts. A line whose first word is "~" ends the
// settings.
//
//   SHADOW_COLOUR r g b a          four or more numbers, the first four taken
//   SUN_DIRECTION x y z            three or more numbers
//   INDICATOR_CIRCLE r g b a       up to four numbers, each clamped to 0..255; missing ones 0
//   INDICATOR_STAR r g b a
//   COLD / HOT                     the first of the two decides
//   WIND x y z                     the first WIND line, exactly three numbers
//   DRIFT n1 name1 n2 name2 a b    the first DRIFT line, exactly seven words
//   PS_STEAM x y z dx dy dz        every such line with exactly six numbers (none on a hot court)
//
// Any other line is kept in `lines` with no meaning here. Parsing never fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kovo_assets/io/error.hpp"

namespace kovo_assets::iso {
class Iso;
}

namespace kovo_assets::courtfx {

struct Steam {
  std::array<float, 3> position{};
  std::array<float, 3> direction{};  // of unit length, or zero
  friend bool operator==(const Steam&, const Steam&) = default;
};

struct Litter {
  std::string name;
  std::uint32_t count = 0;
  friend bool operator==(const Litter&, const Litter&) = default;
};

struct Drift {
  std::array<Litter, 2> kinds;
  std::array<float, 2> extra{};
  friend bool operator==(const Drift&, const Drift&) = default;
};

struct CourtFx {
  std::vector<std::vector<std::string>> lines;  // every kept line's words, in file order
  std::array<float, 4> shadow_colour = {0.0f, 0.0f, 0.1f, 0.6f};
  std::array<float, 3> sun_direction = {0.0f, -20.0f, -12.0f};
  std::array<std::uint8_t, 4> indicator_circle = {146, 32, 32, 32};
  std::array<std::uint8_t, 4> indicator_star = {200, 140, 153, 190};

  // "/COURTFX/" + the id in upper case + ".BIN", read whole; the disc's errors pass through.
  [[nodiscard]] static Result<CourtFx> read(iso::Iso& iso, std::string_view court_id);
  // The settings of a text; the default value is the parse of an empty text.
  [[nodiscard]] static CourtFx parse(std::string_view text);

  // The kept lines whose key is `key`, in order.
  [[nodiscard]] std::vector<const std::vector<std::string>*> line(std::string_view key) const;
  [[nodiscard]] bool cold() const;
  [[nodiscard]] std::optional<std::array<float, 3>> wind() const;
  [[nodiscard]] std::optional<Drift> drift() const;
  [[nodiscard]] std::vector<Steam> steam() const;

  friend bool operator==(const CourtFx&, const CourtFx&) = default;
};

// The longest prefix of an optional leading sign, digits and at most one ".", read as a float;
// none when that prefix holds no digit ("12abc" is 12, "1-2" is 1, "1e3" is 1, "abc12" none).
[[nodiscard]] std::optional<float> number(std::string_view word);

}  // namespace kovo_assets::courtfx
