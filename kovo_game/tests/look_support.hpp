// A small front-end disc for the look's tests: fonts, layouts, texts and the front-end sheets,
// each file replaceable or left out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kovo_assets/iso.hpp"
#include "testkit/font_writer.hpp"
#include "testkit/iso_writer.hpp"
#include "testkit/locale_writer.hpp"
#include "testkit/ssh_writer.hpp"

namespace kovo_game_test {

// One block font of capitals, digits and signs: every glyph a full 4 x 6 block, advance 5; the
// line advance 8 and the line 6 high unless asked otherwise.
inline std::vector<std::uint8_t> block_font(std::uint32_t line_height = 8, std::uint8_t text_height = 6) {
  kovo_testkit::FontContents f;
  f.texture_width = 4;
  f.texture_height = 6;
  f.texels.assign(24, 255);
  for (char c : std::string(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;!?'-+/()%")) {
    f.glyphs.push_back({static_cast<std::uint16_t>(c), std::uint8_t(c == ' ' ? 0 : 4),
                        std::uint8_t(c == ' ' ? 0 : 6), 0, 0, 5, 0, 0});
  }
  f.line_height = line_height;
  f.text_height = text_height;
  return kovo_testkit::fnts_font(f);
}

// An 8-bit palettised picture of w x h whose index at (x, y) is (x + y) % 4 and colour i of its
// palette is (60 i, 0, 0) with alpha `alpha` (stored, 128 = opaque), followed by `frames`.
inline kovo_testkit::SshEntry palettised(std::string name, std::uint16_t w, std::uint16_t h,
                                         const std::vector<std::array<std::int32_t, 4>>& frames,
                                         std::uint8_t alpha = 128) {
  std::vector<std::uint8_t> indices;
  for (std::uint16_t y = 0; y < h; ++y)
    for (std::uint16_t x = 0; x < w; ++x) indices.push_back(std::uint8_t((x + y) % 4));
  std::vector<std::vector<std::uint8_t>> colours;
  for (int i = 0; i < 256; ++i) colours.push_back({std::uint8_t(60 * (i % 4)), 0, 0, alpha});
  kovo_testkit::SshEntry e{std::move(name),
                           {kovo_testkit::ssh_picture(2, w, h, indices), kovo_testkit::ssh_palette(colours)}};
  std::vector<std::pair<std::int32_t, std::int32_t>> corners;
  for (const auto& [x, y, fw, fh] : frames) {
    corners.insert(corners.end(), {{x, y}, {x + fw, y}, {x + fw, y + fh}, {x, y + fh}});
  }
  if (!corners.empty()) e.records.push_back(kovo_testkit::ssh_corners(corners));
  return e;
}

// `count` frames of 4 x 3 pixels at (f % 4, 0).
inline std::vector<std::array<std::int32_t, 4>> small_frames(std::size_t count) {
  std::vector<std::array<std::int32_t, 4>> out;
  for (std::size_t f = 0; f < count; ++f) out.push_back({std::int32_t(f % 4), 0, 4, 3});
  return out;
}

// A sheet of `pictures` pictures of 16 x 16, each with `frames` small frames.
inline std::vector<std::uint8_t> sheet(std::size_t pictures, std::size_t frames) {
  std::vector<kovo_testkit::SshEntry> entries;
  for (std::size_t p = 0; p < pictures; ++p)
    entries.push_back(palettised("p" + std::to_string(p), 16, 16, small_frames(frames)));
  return kovo_testkit::ssh_sheet(entries);
}

// A sheet holding only `count` stand-alone palettes.
inline std::vector<std::uint8_t> palette_sheet(std::size_t count) {
  std::vector<kovo_testkit::SshEntry> entries;
  for (std::size_t p = 0; p < count; ++p) {
    std::vector<std::vector<std::uint8_t>> colours(256, {0, std::uint8_t(40 * p), 200, 64});
    entries.push_back({"l" + std::to_string(p), {kovo_testkit::ssh_palette(colours)}});
  }
  return kovo_testkit::ssh_sheet(entries);
}

inline std::vector<std::uint8_t> archive(const std::vector<std::vector<std::uint8_t>>& members) {
  std::vector<kovo_testkit::Member> named;
  for (std::size_t m = 0; m < members.size(); ++m) named.push_back({"m" + std::to_string(m), members[m]});
  return kovo_testkit::c0fb_container(named);
}

// The slider sheet: picture 0 of 200 x 70 with five valid frames, for the bars and the slider.
inline std::vector<std::uint8_t> slider_sheet(
    std::vector<std::array<std::int32_t, 4>> frames = {
        {0, 0, 20, 10}, {20, 0, 40, 10}, {0, 20, 10, 10}, {10, 20, 60, 10}, {0, 30, 100, 16}}) {
  return kovo_testkit::ssh_sheet({palettised("slid", 200, 70, frames)});
}

struct LookDisc {
  std::map<std::string, std::vector<std::uint8_t>> files;

  LookDisc() {
    files["/FE/XFONTSEN.BIN"] = archive({block_font(), block_font(), block_font()});
    files["/FE/XLAY_FE.BIN"] =
        archive({kovo_testkit::layout_member({{{{0, 5}}}}), kovo_testkit::layout_member({{{{0, 61}}}})});
    files["/LOCALE/XLOC_FE.EUS"] = kovo_testkit::c0fb_container({
        {"common.txt", kovo_testkit::locl_table({"YES", "NO"})},
        {"qvdtcend.txt", kovo_testkit::locl_table({"END"})},
        {"memcard_ps2.txt", kovo_testkit::locl_table(std::vector<std::string>(40, "CARD"))},
    });
    // Sheet 0: pictures 0 to 6 with eight frames each; sheet 1: the button atlas and a second
    // picture; sheet 2: the slider picture.
    files["/FE/XACOMMON.BIN"] = archive({sheet(7, 8), sheet(3, 20), slider_sheet()});
    files["/FE/XAFESCRN.BIN"] = archive({sheet(15, 34), sheet(1, 12)});
    files["/FE/XPAL_FE.BIN"] = archive({palette_sheet(4), palette_sheet(5), palette_sheet(6)});
    files["/FE/REPLAY.SSH"] = kovo_testkit::ssh_sheet({palettised("rply", 162, 238, {})});
  }

  kovo_assets::iso::Iso open() const {
    kovo_testkit::IsoBuilder b;
    b.add_folder("/FE");
    for (const auto& [path, bytes] : files) b.add_file(path, bytes);
    auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
    if (!iso) throw std::runtime_error(iso.error().to_string());
    return std::move(*iso);
  }
};

}  // namespace kovo_game_test
