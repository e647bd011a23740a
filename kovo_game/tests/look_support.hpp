// The look's tests draw on the test kit's synthetic front end (testkit/front_end_disc.hpp).
#pragma once

#include "testkit/font_writer.hpp"
#include "testkit/front_end_disc.hpp"
#include "testkit/locale_writer.hpp"

namespace kovo_game_test {

using kovo_testkit::archive;
using kovo_testkit::block_font;
using kovo_testkit::direct;
using kovo_testkit::palette_sheet;
using kovo_testkit::palettised;
using kovo_testkit::sheet;
using kovo_testkit::slider_sheet;
using kovo_testkit::small_frames;

// The small front end, each file replaceable or left out.
struct LookDisc : kovo_testkit::FrontEndDisc {
  LookDisc() : FrontEndDisc(basic()) {}
};

}  // namespace kovo_game_test
