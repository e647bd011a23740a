/*
 * Turns a court's settings text into a CourtFx and answers questions about it. parse() makes the
 * text valid UTF-8, splits it into lines and words, and stores the colours and sun direction at
 * once, where a later line overrides an earlier one. The kept lines stay in `lines`, and cold(),
 * wind(), drift() and steam() search them anew on each call. Those searches read the first word of
 * a line unchecked, so `lines` must never hold an empty line; parse() sees to that by skipping
 * blank ones.
 */
#include "kovo_assets/models/courtfx.hpp"

#include <charconv>
#include <cmath>

#include "base/num.hpp"
#include "base/text.hpp"
#include "kovo_assets/disc/iso.hpp"

namespace kovo_assets::courtfx {

namespace {

// The text with every byte that begins no UTF-8 scalar replaced by U+FFFD.
std::string lossy(std::string_view text) {
  return kovo_base::utf8_lossy(text, kovo_base::Utf8Lossy::each_byte);
}

// A valid UTF-8 line's words.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::string word;
  for (std::size_t i = 0; i < line.size();) {
    std::uint32_t cp = 0;
    std::size_t n = kovo_base::detail::utf8_scalar(line, i, cp);
    if (n == 0) n = 1;  // cannot happen after lossy(); keeps the walk moving regardless
    if (kovo_base::is_unicode_white_space(cp)) {
      if (!word.empty()) out.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // gathered.
      word.clear();
    } else {
      word.append(line.substr(i, n));
    }
    i += n;
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// Words that are no number are dropped, not counted as zero, so later numbers move up: "WIND 1 x 2
// 3" gives 1, 2, 3 and still passes a test for three numbers.
std::vector<float> numbers(const std::vector<std::string>& line) {
  std::vector<float> out;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (auto v = number(line[i])) out.push_back(*v);
  }
  return out;
}

// The clamp also takes the infinities number() can return. The numbers 300 and 20 alone give 255,
// 20, 0, 0.
std::array<std::uint8_t, 4> colour(const std::vector<float>& n) {
  std::array<std::uint8_t, 4> c{};
  for (std::size_t k = 0; k < 4; ++k) {
    const float v = k < n.size() ? kovo_base::clamp_number(n[k], 0.0f, 255.0f) : 0.0f;
    c[k] = kovo_base::sat_cast<std::uint8_t>(v);
  }
  return c;
}

const std::vector<std::string>* first(const CourtFx& fx, std::string_view key) {
  for (const auto& l : fx.lines) {
    if (l.front() == key) return &l;
  }
  return nullptr;
}

}  // namespace

std::optional<float> number(std::string_view word) {
  std::size_t end = 0;
  bool dot = false, digit = false;
  if (end < word.size() && (word[end] == '+' || word[end] == '-')) ++end;
  for (; end < word.size(); ++end) {
    const char c = word[end];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (!digit) return std::nullopt;
  // The scan stopped at the first character that is not part of a plain decimal, so from_chars
  // never sees an exponent: "1e3" reaches it as "1".
  std::string_view prefix = word.substr(0, end);
  if (prefix.front() == '+') prefix.remove_prefix(1);  // from_chars takes no plus sign
  float v = 0;
  const auto r = std::from_chars(prefix.data(), prefix.data() + prefix.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    // Out of float range: the nearest float, as a decimal-to-float conversion gives.
    const bool negative = prefix.front() == '-';
    // from_chars leaves v untouched when out of range and does not say which way, so the digits
    // decide. A one followed by fifty zeros becomes infinity; "-0.", fifty zeros and a one meets
    // the point first and becomes -0.
    bool tiny = true;
    for (char c : prefix) {
      if (c >= '1' && c <= '9') {
        // A large value has a non-zero digit before the point.
        tiny = false;
        break;
      }
      if (c == '.') break;
    }
    v = tiny ? (negative ? -0.0f : 0.0f) : (negative ? -INFINITY : INFINITY);
  }
  return v;
}

Result<CourtFx> CourtFx::read(iso::Iso& iso, std::string_view court_id) {
  KOVO_TRY(auto bytes, iso.read("/COURTFX/" + kovo_base::ascii_upper(court_id) + ".BIN"));
  return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

CourtFx CourtFx::parse(std::string_view raw) {
  CourtFx fx;
  // Must outlive the loop, as the lines are views into it; the words are copies, so the result
  // does not depend on it.
  const std::string text = lossy(raw);
  for (const std::string_view line : kovo_base::split_lines(text)) {
    auto w = words(line);
    if (w.empty()) continue;
    if (w.front() == "~") break;
    const auto n = numbers(w);
    const std::string& key = w.front();
    // With too few numbers the default stays, yet the line is still kept. The indicator colours
    // below differ: a bare key sets all four parts to 0.
    if (key == "SHADOW_COLOUR" && n.size() >= 4) {
      fx.shadow_colour = {n[0], n[1], n[2], n[3]};
    } else if (key == "SUN_DIRECTION" && n.size() >= 3) {
      fx.sun_direction = {n[0], n[1], n[2]};
    } else if (key == "INDICATOR_CIRCLE") {
      fx.indicator_circle = colour(n);
    } else if (key == "INDICATOR_STAR") {
      fx.indicator_star = colour(n);
    }
    // Comes last because `key` refers into w, which is emptied here.
    fx.lines.push_back(std::move(w));
  }
  return fx;
}

// The pointers lead into `lines`, so they are void once it changes or the CourtFx is gone.
std::vector<const std::vector<std::string>*> CourtFx::line(std::string_view key) const {
  std::vector<const std::vector<std::string>*> out;
  for (const auto& l : lines) {
    if (l.front() == key) out.push_back(&l);
  }
  return out;
}

bool CourtFx::cold() const {
  for (const auto& l : lines) {
    if (l.front() == "HOT") return false;
    if (l.front() == "COLD") return true;
  }
  return false;
}

std::optional<std::array<float, 3>> CourtFx::wind() const {
  const auto* l = first(*this, "WIND");
  if (l == nullptr) return std::nullopt;
  const auto n = numbers(*l);
  // Only the first WIND line is looked at: if it is malformed, a good one further down is not
  // used.
  if (n.size() != 3) return std::nullopt;
  return std::array<float, 3>{n[0], n[1], n[2]};
}

std::optional<Drift> CourtFx::drift() const {
  const auto* l = first(*this, "DRIFT");
  if (l == nullptr || l->size() != 7) return std::nullopt;
  auto count = [](const std::string& w) -> std::uint32_t {
    const auto v = number(w);
    // An unreadable count becomes 0 and the drift stands, whereas an unreadable value in either of
    // the last two words discards the whole setting.
    return v ? kovo_base::sat_cast<std::uint32_t>(*v) : 0;
  };
  const auto a = number((*l)[5]);
  const auto b = number((*l)[6]);
  if (!a || !b) return std::nullopt;
  Drift d;
  d.kinds[0] = {(*l)[2], count((*l)[1])};
  d.kinds[1] = {(*l)[4], count((*l)[3])};
  d.extra = {*a, *b};
  return d;
}

// The first loop settles hot or cold before any vent is gathered, so a HOT line below the PS_STEAM
// lines still suppresses them. With neither key the vents are kept.
std::vector<Steam> CourtFx::steam() const {
  for (const auto& l : lines) {
    if (l.front() == "COLD") break;
    if (l.front() == "HOT") return {};
  }
  std::vector<Steam> out;
  for (const auto& l : lines) {
    if (l.front() != "PS_STEAM") continue;
    const auto n = numbers(l);
    if (n.size() != 6) continue;
    Steam s;
    s.position = {n[0], n[1], n[2]};
    const float sq = n[3] * n[3] + n[4] * n[4] + n[5] * n[5];
    // A zero vector keeps the default zero direction instead of dividing by zero. For 0 3 4 the
    // squares sum to 25, the length is 5 and the direction becomes 0, 0.6, 0.8.
    if (sq > 0.0f) {
      const float len = std::sqrt(sq);
      s.direction = {n[3] / len, n[4] / len, n[5] / len};
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace kovo_assets::courtfx
