// The front end's fonts, layouts and texts as JSON documents (ui.hpp).
#include <algorithm>
#include <tuple>

#include "base/text.hpp"
#include "kovo_export/art/ui.hpp"

#include <fmt/format.h>

namespace kovo_export::ui {

namespace {

using json::Value;
using kovo_assets::font::Element;
using kovo_assets::font::Font;
using kovo_assets::locale::LocaleText;

// Written for a layout whose class is negative; unsigned, so the JSON shows 4294967295 rather than
// -1.
constexpr std::uint32_t kNoClass = 0xFFFFFFFF;

bool is_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

std::string character(std::uint32_t c) {
  std::string s;
  kovo_base::append_utf8(s, c);
  return s;
}

}  // namespace

// Each coverage byte becomes four bytes, so 128 turns into 255, 255, 255, 128. The colour stays
// white even where coverage is 0; only alpha varies.
std::vector<std::uint8_t> font_rgba(const Font& font) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(font.pixels.size() * 4);
  for (std::uint8_t c : font.pixels) rgba.insert(rgba.end(), {255, 255, 255, c});
  return rgba;
}

json::Value font_json(const Font& font, std::string_view atlas) {
  Value glyphs = Value::object();
  for (const auto& [c, g] : font.glyphs) {
    Value e = Value::object();
    e["x"] = g.x;
    e["y"] = g.y;
    e["width"] = g.width;
    e["height"] = g.height;
    e["advance"] = g.advance;
    // Brace initialisation rejects a narrowing conversion, so the offset reaches the JSON as a
    // number with its sign and value intact.
    e["xOffset"] = int{g.x_offset};
    e["top"] = int{g.top};
    glyphs[character(c)] = std::move(e);
  }
  // The reader keeps the pairs unordered; the document lists them by first, then second character.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> pairs;
  for (const auto& [key, adjust] : font.kerning) {
    // A key packs both characters, the first in the high 16 bits: 0x00410056 gives 0x41 (A) and
    // 0x56 (V).
    const std::uint32_t first = key >> 16;
    if (is_surrogate(first)) continue;
    pairs.emplace_back(first, key & 0xFFFF, int{adjust});
  }
  // Tuples compare by first, second, then adjustment, so the output doesn't depend on the
  // iteration order of font.kerning.
  std::sort(pairs.begin(), pairs.end());
  Value kerning = Value::array();
  for (const auto& [first, second, adjust] : pairs) {
    kerning.push_back(Value::array({character(first), character(second), adjust}));
  }
  Value o = Value::object();
  o["atlas"] = std::string(atlas);
  o["width"] = font.texture_width;
  o["height"] = font.texture_height;
  o["lineHeight"] = font.line_height;
  o["glyphs"] = std::move(glyphs);
  o["kerning"] = std::move(kerning);
  return o;
}

json::Value font_entry_json(const Font& font, std::string_view atlas, std::string_view metrics) {
  Value o = Value::object();
  o["atlas"] = std::string(atlas);
  o["metrics"] = std::string(metrics);
  o["lineHeight"] = font.line_height;
  return o;
}

json::Value text_ref_json(std::uint16_t id, std::span<const LocaleText> texts) {
  Value o = Value::object();
  o["id"] = id;
  // Set before the lookups, so each early return still yields an object with both keys and a null
  // text.
  o["text"] = nullptr;
  const std::size_t file = id / 256;
  if (file >= TEXT_FILES.size()) return o;
  const auto text = std::find_if(texts.begin(), texts.end(),
                                 [&](const LocaleText& t) { return t.name == TEXT_FILES[file]; });
  if (text == texts.end() || id % 256 >= text->lines.size()) return o;
  o["text"] = text->lines[id % 256];
  return o;
}

json::Value props_json(const Element& element) {
  Value o = Value::object();
  // JSON keys are strings, so the numeric property id is written in decimal.
  for (const auto& [id, value] : element.props) o[fmt::format("{}", id)] = value;
  return o;
}

// Position, size, colour and texts are left out when the element has none, while props is always
// present and repeats the raw values, property 10 included.
json::Value element_json(const Element& element, std::span<const LocaleText> texts) {
  Value o = Value::object();
  o["kind"] = element.kind;
  o["id"] = element.id;
  o["align"] = element.align;
  if (const auto p = element.position()) o["position"] = Value::array({p->x, p->y});
  if (const auto s = element.size()) o["size"] = Value::array({s->width, s->height});
  if (const auto c = element.props.find(10); c != element.props.end()) {
    const std::uint32_t v = c->second;  // 0xAARRGGBB
    // Reordered to red, green, blue, alpha: 0x80FF4000 becomes [255, 64, 0, 128]. The alpha shift
    // needs no mask, as 32 bits leave only the top byte.
    o["colour"] = Value::array({(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, v >> 24});
  }
  const std::vector<std::uint16_t> ids = element.texts();
  if (!ids.empty()) {
    Value refs = Value::array();
    for (std::uint16_t id : ids) refs.push_back(text_ref_json(id, texts));
    o["texts"] = std::move(refs);
  }
  o["props"] = props_json(element);
  return o;
}

std::uint32_t layout_class(const kovo_assets::font::Layout& layout) {
  // Every negative class collapses to the one marker; a bare cast would turn -2 into 4294967294,
  // which reads like a class of its own.
  return layout.class_ < 0 ? kNoClass : static_cast<std::uint32_t>(layout.class_);
}

json::Value layout_json(std::size_t index, const kovo_assets::font::Layout& layout,
                        std::span<const LocaleText> texts) {
  Value elements = Value::array();
  for (const Element& e : layout.elements) elements.push_back(element_json(e, texts));
  Value o = Value::object();
  o["index"] = index;
  o["class"] = layout_class(layout);
  o["elements"] = std::move(elements);
  return o;
}

json::Value locale_json(std::span<const LocaleText> texts) {
  Value o = Value::object();
  // Lines keep their order, so the low byte of a text id indexes these arrays directly.
  for (const LocaleText& t : texts) o[t.name] = t.lines;
  return o;
}

}  // namespace kovo_export::ui
