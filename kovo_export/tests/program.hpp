// Runs a program the way a user's shell would (testkit/host/program.hpp) and finds the programs the
// exporter's tests run.
#pragma once

#include <filesystem>

#include "testkit/host/program.hpp"

namespace kovo_export_test {

using kovo_testkit::Environment;
using kovo_testkit::Ran;
using kovo_testkit::run;

inline std::filesystem::path build_dir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}
inline std::filesystem::path exporter() { return build_dir() / "kovo_export" / "kovo-export"; }
inline std::filesystem::path sample_disc_writer() { return build_dir() / "testkit" / "kovo-sample-disc"; }

}  // namespace kovo_export_test
