// The float-call check (scripts/float-calls-check.sh) over the tree and over fixtures: every
// forbidden form is flagged on its own line, the portable, rule-following and exact calls are not.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/host/temp.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace float_calls_test {
namespace {

// Runs the float-call script as a child shell process and judges it by exit status and exact
// printed text. The tests all go through check, first with no argument for the tree, then with the
// path of a fixture file written to a temporary directory. KOVO_SOURCE_DIR must be set, since both
// the script and the tree it reads are found through it.
struct Result {
  int status = -1;
  std::string out;
};

Result check(const std::string& args) {
  const char* source = std::getenv("KOVO_SOURCE_DIR");
  // The status stays -1 here, which matches neither the 0 nor the 1 the tests expect, so an unset
  // variable cannot pass as a good run.
  if (source == nullptr) return {};
  // The arguments go in unquoted, so an empty string adds none. Standard error is merged into the
  // output, so a complaint from bash also breaks the exact text comparisons.
  const std::string command = fmt::format(
      "KOVO_SOURCE_DIR='{}' bash '{}/scripts/float-calls-check.sh' {} 2>&1", source, source, args);
  std::FILE* pipe = popen(command.c_str(), "r");
  Result r;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) r.out += buffer.data();
  // pclose gives a wait status, not the exit code, so it has to be unpacked; a script ended by a
  // signal reports -1.
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(FloatCalls, TheSimulationAndItsDiscDataCallNoCLibraryFloatFunction) {
  ASSERT_NE(std::getenv("KOVO_SOURCE_DIR"), nullptr);
  const Result r = check("");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

TEST(FloatCalls, FlagsEveryForbiddenFormOnItsLine) {
  // Each line one call the check must find: the name as the check prints it.
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"float a = std::sin(x);", "std::sin"},
      {"float a = sinf(x);", "sinf"},
      {"double a = ::cos(x);", "::cos"},
      {"long double a = cosl(x);", "cosl"},
      {"  return tan(x) + 1;", "tan"},
      {"f(std::asin(x), 2);", "std::asin"},
      {"y = acosf(x);", "acosf"},
      {"y = atan (x);", "atan"},
      {"y = std::atan2(a, b);", "std::atan2"},
      {"y = atan2f(a, b);", "atan2f"},
      {"y = sinh(x) * cosh(x);", "sinh"},
      {"y = std::tanhf(x);", "std::tanhf"},
      {"y = exp(x);", "exp"},
      {"y = std::exp2(x);", "std::exp2"},
      {"y = expm1f(x);", "expm1f"},
      {"y = std::log(x);", "std::log"},
      {"y = log2f(x);", "log2f"},
      {"y = log10(x);", "log10"},
      {"y = std::log1p(x);", "std::log1p"},
      {"y = std::pow(x, 2.0f);", "std::pow"},
      {"y = powf(x, 2.0f);", "powf"},
      {"y = std::hypot(a, b);", "std::hypot"},
      {"y = hypotf(a, b);", "hypotf"},
      {"y = cbrtf(x);", "cbrtf"},
      {"y = std::fmin(a, b);", "std::fmin"},
      {"y = std::fmax(a, b);", "std::fmax"},
      {"y = fminf(a, b);", "fminf"},
      {"y = std::fmaxf(a, b);", "std::fmaxf"},
  };
  kovo_testkit::TempDir dir;
  std::string text;
  // One entry becomes one line, so entry k sits on line k + 1 of the fixture.
  for (const auto& [code, name] : lines) text += code + "\n";
  const auto path = dir.path() / "forbidden.cpp";
  // The temporary stream closes at the end of this statement, which flushes the text before the
  // script reads it.
  std::ofstream(path) << text;
  const Result r = check(path.string());
  EXPECT_EQ(r.status, 1);
  std::string expected;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    expected += fmt::format("{}:{}: {}\n", path.string(), k + 1, lines[k].second);
    if (lines[k].second == "sinh") expected += fmt::format("{}:{}: cosh\n", path.string(), k + 1);
  }
  EXPECT_EQ(r.out, expected);
}

TEST(FloatCalls, LeavesThePortableTheRuleAndTheExactFunctionsAlone) {
  // Unqualified fmin passes here, though std::fmin and fminf are flagged above. The last line's
  // std::cos is let through with its trailing marker comment.
  const std::string text =
      "#include <cmath>\n"
      "float sin(float x) noexcept;                  // a declaration: std::sin(x) here is a comment\n"
      "float a = kovo_base::math::sin(x) + math::cos(y) + console::atan(z);\n"
      "float b = kovo_base::fmax(p, q) + kovo_base::max_number(p, q) + fmin(p, q);\n"
      "float c = std::sqrt(x) + std::fabs(x) + std::fmod(x, y) + std::floor(x) + std::ceil(x);\n"
      "float d = std::trunc(x) + std::round(x) + std::copysign(x, y) + std::nextafter(x, y) + std::ldexp(x, "
      "2);\n"
      "float e = p.sin(x) + q->cos(y) + arcsin(x) + sine(x) + powder(x);\n"
      "const char* t = \"std::sin(x)\";\n"
      "/* std::pow(a, b)\n"
      "   hypot(a, b) */\n"
      "double g = std::cos(t * kStep);  // float-calls: C library\n";
  kovo_testkit::TempDir dir;
  const auto path = dir.path() / "allowed.cpp";
  std::ofstream(path) << text;
  const Result r = check(path.string());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace float_calls_test
