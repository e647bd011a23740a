// The roster the client installs is process-wide (a roster file, the save's created players, an
// online match's shared roster). CTest runs each test in a process of its own, but a shard of the
// sanitizer build runs many in one: every test starts on the disc's own roster, whatever the
// test before it installed or left behind when it stopped early.
#include "kovo_assets/roster/roster_edits.hpp"
#include "kovo_assets/roster/roster_share.hpp"

#include <gtest/gtest.h>

namespace fresh_roster {
namespace {

class FreshRoster : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    namespace edits = kovo_assets::roster_edits;
    edits::set(std::nullopt);
    edits::set_shared(std::nullopt);
    edits::set_created({});
  }
};

[[maybe_unused]] const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRoster);
  return true;
}();

}  // namespace
}  // namespace fresh_roster
