// The failure of the GameCube disc-image reader: one message text. The disc readers above it turn
// it into their own error kinds (gcdisc::reader_error makes "GameCube disc: {message}").
#pragma once

#include <string>
#include <utility>

#include <fmt/format.h>
#include <tl/expected.hpp>

namespace kovo_assets::gcn {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  [[nodiscard]] const std::string& message() const { return message_; }
  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string message_;
};

template <typename T>
using Result = tl::expected<T, Error>;

[[nodiscard]] inline tl::unexpected<Error> fault(std::string message) {
  return tl::unexpected<Error>(Error(std::move(message)));
}
template <typename... Args>
requires(sizeof...(Args) > 0)
    [[nodiscard]] tl::unexpected<Error> fault(fmt::format_string<Args...> pattern, Args&&... args) {
  return fault(fmt::format(pattern, std::forward<Args>(args)...));
}

}  // namespace kovo_assets::gcn
