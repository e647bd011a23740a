// The pickers' and team panels' tests draw with a look of fixed-metric fonts and pre-match art whose
// every picture is a distinct 1 x 1 image with a name, and compare dumps of the pieces: the
// picture's name (or the label's text, font and colour), its rectangle and its tint.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kovo_assets/art/font.hpp"
#include "kovo_game/look/labels.hpp"
#include "kovo_game/look/look.hpp"
#include "kovo_game/pages/play/choose.hpp"
#include "kovo_game/tests/look_support.hpp"

#include <fmt/format.h>

namespace kovo_game_test {

struct PickerDrawing {
  kovo_game::look::Look look;
  kovo_game::look::Labels labels;
  engine::Assets<engine::Image> images;
  std::map<std::uint64_t, std::string> names;  // by image index

  kovo_game::look::ImageHandle named(const std::string& name) {
    auto h = images.add(engine::Image::filled(1, 1, 255, 255, 255));
    names[h.id().index] = name;
    return h;
  }
  kovo_game::look::Picture picture(const std::string& name, float w, float h) {
    return {named(name), {w, h}};
  }

  // Seven fonts whose glyphs are 8 wide, lines 16 high; font 6 is 30 high.
  void fonts() {
    look.fonts.assign(7, eight_wide_font());
    look.fonts[6].text_height = 30;
  }

  // Pre-match art with every picture the pages read named by its use.
  void prematch() {
    using namespace kovo_game::look;
    PrematchArt& p = look.prematch.emplace();
    const auto faded = [&](const std::string& n, float w, float h) {
      FadedSet s;
      s.faded = named(n + "0");
      for (int k = 0; k < 4; ++k) s.recolours[k] = named(n + std::to_string(k + 1));
      s.size = {w, h};
      return s;
    };
    const auto list = [&](const std::string& n, int count, float w, float h) {
      Recolours r;
      for (int k = 0; k < count; ++k) r.images.push_back(named(n + std::to_string(k)));
      r.size = {w, h};
      return r;
    };
    p.screen0_t4_f0 = list("bg", 12, 50, 44);
    p.screen0_t4_f1 = list("BG", 12, 100, 88);
    p.screen0_t6_f0 = picture("overlay", 54, 48);
    p.screen0_t5_f0 = picture("OVERLAY", 108, 96);
    p.screen0_t1_f5 = picture("hidden", 40, 40);
    p.common0_t1_f2 = picture("cursor", 60, 58);
    p.screen0_t14_f4 = picture("wide", 120, 60);
    p.common0_t2_f2 = faded("panel", 0, 0);
    p.common0_t2_f3 = faded("tab", 20, 21);
    p.common0_t2_f6 = faded("corner", 97, 19);
    p.screen0_t9_f0 = picture("check", 12, 10);
    p.screen1_t0 = {named("frame"), named("FRAME"), named("fill0"), named("fill6")};
    p.screen1_t0_f0_size = {70, 24};
    p.screen1_t0_f10_size = {66, 4};
    for (int k = 0; k < 5; ++k) p.screen1_t0_f10_recolours[k] = named("fill" + std::to_string(k + 1));
    p.common0_t0_f0 = {named("up"), named("down"), {16, 9}};
    p.screen0_t7_f33 = picture("waiting", 90, 14);
  }

  std::string name_of(const kovo_game::look::Piece& p) const {
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image) return fmt::format("\"{}\" f{} {:08X}", key.text, key.font, key.colour);
    const auto found = names.find(p.image.id().index);
    return found == names.end() ? "?" : found->second;
  }

  // A label's dump shows where its text starts and ends and its line's top; a picture's its
  // rectangle.
  std::string dump(const kovo_game::look::Piece& p) const {
    std::string out = name_of(p);
    bool label = false;
    for (const auto& [key, drawn] : labels.cache)
      if (drawn.image == p.image) {
        label = true;
        out += fmt::format(" {},{} to {}", p.rect.min_x + drawn.origin.x, p.rect.min_y + drawn.origin.y,
                           p.rect.max_x - drawn.origin.x);
      }
    if (!label) out += fmt::format(" {},{} {},{}", p.rect.min_x, p.rect.min_y, p.rect.max_x, p.rect.max_y);
    const engine::Color& t = p.tint;
    if (!(t == engine::Color::white())) out += fmt::format(" tint {:.3f} {:.3f}", t.r, t.a);
    return out;
  }
  std::vector<std::string> dump(const std::vector<kovo_game::look::Piece>& pieces) const {
    std::vector<std::string> out;
    for (const auto& p : pieces) out.push_back(dump(p));
    return out;
  }
};

// The dumps that begin with `prefix`.
inline std::vector<std::string> with(const std::vector<std::string>& all, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& s : all)
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  return out;
}

// A layout element of kind `kind` with a position and further properties.
inline kovo_assets::font::Element element(std::uint32_t id, std::int16_t x, std::int16_t y,
                                          std::map<std::uint16_t, std::uint32_t> props = {},
                                          std::uint8_t kind = 2, std::uint8_t align = 0) {
  kovo_assets::font::Element e;
  e.id = static_cast<std::int32_t>(id);
  e.kind = kind;
  e.align = align;
  e.props = std::move(props);
  e.props[3] = std::uint32_t{static_cast<std::uint16_t>(x)} | std::uint32_t{static_cast<std::uint16_t>(y)}
                                                                  << 16;
  return e;
}

}  // namespace kovo_game_test
