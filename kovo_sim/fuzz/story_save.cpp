// The story save reader on whole files: it must refuse cleanly or give a story whose save reads
// back and writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kovo_sim/career/story.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovo_sim::career::story::Story;
  auto story = Story::read(std::span<const std::uint8_t>(data, size));
  if (!story) return 0;
  const auto bytes = story->write();
  auto again = Story::read(bytes);
  if (!again) std::abort();
  if (again->write() != bytes) std::abort();
  // The repair against a small roster never fails, and what it leaves saves too.
  again->sanitize(120, 30, 90);
  if (!Story::read(again->write())) std::abort();
  return 0;
}
