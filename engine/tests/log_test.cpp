// The logger: one line per message with level and target, and the level filters.
#include "engine/app/log.hpp"

#include <sstream>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

namespace log_test {
namespace {

namespace log = engine::log;

// Sends the logger's output to a string stream and compares whole lines once their time stamps are
// cut off. The sink and the levels are shared by the whole process, so both are set before each
// test and put back after it.
class Logger : public ::testing::Test {
 protected:
  void SetUp() override {
    log::reset_levels();
    log::set_sink(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_));
  }
  void TearDown() override {
    // The sink holds a reference to out_, which dies with the fixture, so it must be detached
    // first.
    log::set_sink(nullptr);
    log::reset_levels();
  }
  // The lines written, without their time stamps.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) {
      // Cuts at the first space, which works as long as the stamp itself contains none.
      auto space = line.find(' ');
      out.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return out;
  }
  std::ostringstream out_;
};

TEST_F(Logger, WritesOneLinePerMessageWithLevelAndTarget) {
  log::warn("sfx", "bank {} has no patch {}", 3, 12);
  log::info("menu", "two\nlines");
  log::info("menu", "{}", "braces {} stay as written");
  log::debug("menu", "hidden at the default level");
  EXPECT_EQ(lines(), (std::vector<std::string>{"WARN sfx: bank 3 has no patch 12", "INFO menu: two\\nlines",
                                               "INFO menu: braces {} stay as written"}));
}

TEST_F(Logger, FilterTextSetsDefaultAndTargetLevels) {
  // Menu keeps the default of warn because its level is unknown, and the entry without a target
  // changes nothing.
  log::apply_filter("warn, net=trace,menu=nonsense,=debug");
  EXPECT_FALSE(log::enabled(log::Level::Info, "menu"));
  EXPECT_TRUE(log::enabled(log::Level::Warn, "menu"));
  EXPECT_TRUE(log::enabled(log::Level::Trace, "net"));
  log::info("menu", "dropped");
  log::trace("net", "kept");
  log::error("menu", "kept too");
  EXPECT_EQ(lines(), (std::vector<std::string>{"TRACE net: kept", "ERROR menu: kept too"}));
  log::set_level("net", log::Level::Off);
  EXPECT_FALSE(log::enabled(log::Level::Error, "net"));
}

}  // namespace
}  // namespace log_test
