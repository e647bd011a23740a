// Shared rigs of the menu tests: a disc with only the tables a test fills in, and pages by kind.
#pragma once

#include <utility>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_game/data/setup.hpp"
#include "kovo_game/pages/page.hpp"
#include "testkit/disc/iso_writer.hpp"

#include <gtest/gtest.h>

namespace kovo_game_test {

inline kovo_game::setup::Disc empty_disc() {
  kovo_testkit::IsoBuilder b;
  auto iso = kovo_assets::iso::Iso::open(kovo_assets::iso::ImageReader::from_bytes(b.build().bytes));
  EXPECT_TRUE(iso);
  return kovo_game::setup::Disc{std::move(*iso), {}, {}, {}, {}, {}, {}, {}, {}, {}};
}

// A page of any kind with its data words 0, for tables that walk the kinds.
inline kovo_game::menu::Page plain(kovo_game::menu::PageKind kind) {
  kovo_game::menu::Page p;
  p.kind = kind;
  return p;
}

}  // namespace kovo_game_test
