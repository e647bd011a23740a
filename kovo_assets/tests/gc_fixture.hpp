// Opening the test kit's synthetic GameCube character discs in memory, for the GameCube
// character tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kovo_assets/disc/gcdisc.hpp"
#include "kovo_assets/gamecube/gc_character/library.hpp"
#include "kovo_assets/gamecube/gc_character/v3.hpp"
#include "kovo_assets/gamecube/gcn/image.hpp"
#include "testkit/gamecube/gc_title_writer.hpp"

#include <gtest/gtest.h>

namespace gc_fixture {

template <typename T>
std::string error_of(const kovo_assets::Result<T>& r) {
  return r ? std::string("no error") : r.error().to_string();
}

inline kovo_assets::Result<kovo_assets::gcdisc::GcDisc> disc_of(std::vector<std::uint8_t> image) {
  auto opened = kovo_assets::gcn::Image::from_bytes(std::move(image));
  if (!opened) return kovo_assets::fail(kovo_assets::gcdisc::reader_error(opened.error()));
  return kovo_assets::gcdisc::GcDisc::open(std::move(*opened));
}

// The disc, opened; a failed open fails the test and gives an empty optional.
inline std::optional<kovo_assets::gcdisc::GcDisc> open_disc(std::vector<std::uint8_t> image) {
  auto disc = disc_of(std::move(image));
  EXPECT_TRUE(disc) << error_of(disc);
  if (!disc) return std::nullopt;
  return std::move(*disc);
}

// A disc opened with its library.
struct Opened {
  kovo_assets::gcdisc::GcDisc disc;
  kovo_assets::gc_character::Library library;
};

inline std::optional<Opened> open_library(std::vector<std::uint8_t> image,
                                          kovo_assets::gc_character::Settings settings = {}) {
  auto disc = open_disc(std::move(image));
  if (!disc) return std::nullopt;
  auto library = kovo_assets::gc_character::Library::open(*disc, std::move(settings));
  EXPECT_TRUE(library) << error_of(library);
  if (!library) return std::nullopt;
  return Opened{std::move(*disc), std::move(*library)};
}

}  // namespace gc_fixture
