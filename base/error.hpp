// The one error value of every package, the Result type that carries it and the one KOVO_TRY.
//
//   Io        "i/o error: " + the operating system's text     (opening, seeking, reading a file)
//   Format    "unexpected data: " + the message               (malformed or contradictory data)
//   NotFound  "not found: " + the name as the caller wrote it (a path or member that isn't there)
//   Text      the message as it is                            (the simulation's one-line failure
//                                                              texts: "world snapshot cut short")
//
// Readers never throw for bad input; they return one of these. The programs show to_string()
// unchanged, so the wording of messages is part of the behaviour. An error compares equal to the
// text it shows, so a caller may test `r.error() == "varint too long"`.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/text.hpp"

#include <fmt/format.h>
#include <tl/expected.hpp>

namespace kovo_base::error {

class Error {
 public:
  enum class Kind { Io, Format, NotFound, Text };

  // An I/O error converts implicitly, so file operations propagate without wrapping by hand.
  Error(std::error_code code) : kind_(Kind::Io), text_(code.message()), code_(code) {}  // NOLINT

  // An I/O failure that has no system error code of its own (an image that ends early).
  [[nodiscard]] static Error io(std::string text, std::error_code code = {}) {
    Error e(Kind::Io, std::move(text));
    e.code_ = code;
    return e;
  }
  [[nodiscard]] static Error format(std::string message) { return Error(Kind::Format, std::move(message)); }
  template <typename... Args>
  requires(sizeof...(Args) > 0) [[nodiscard]] static Error
      format(fmt::format_string<Args...> pattern, Args&&... args) {
    return Error(Kind::Format, fmt::format(pattern, std::forward<Args>(args)...));
  }
  [[nodiscard]] static Error not_found(std::string name) { return Error(Kind::NotFound, std::move(name)); }
  // A failure text shown exactly as written, without a prefix.
  [[nodiscard]] static Error text(std::string message) { return Error(Kind::Text, std::move(message)); }
  template <typename... Args>
  requires(sizeof...(Args) > 0) [[nodiscard]] static Error
      text(fmt::format_string<Args...> pattern, Args&&... args) {
    return Error(Kind::Text, fmt::format(pattern, std::forward<Args>(args)...));
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  // The payload: the I/O error's text, the format message, the name looked up, or the text.
  [[nodiscard]] const std::string& message() const { return text_; }
  // The underlying cause of an Io error; empty for the other kinds.
  [[nodiscard]] std::error_code cause() const { return code_; }

  // The shown text: "unexpected data: read of 4 bytes at 0x10 past end (0xc)".
  [[nodiscard]] std::string to_string() const {
    switch (kind_) {
      case Kind::Io:
        return "i/o error: " + text_;
      case Kind::Format:
        return "unexpected data: " + text_;
      case Kind::NotFound:
        return "not found: " + text_;
      case Kind::Text:
        return text_;
    }
    return text_;
  }
  // The debug form: Format("...").
  [[nodiscard]] std::string debug() const {
    switch (kind_) {
      case Kind::Io:
        return "Io(" + debug_quote(text_) + ")";
      case Kind::Format:
        return "Format(" + debug_quote(text_) + ")";
      case Kind::NotFound:
        return "NotFound(" + debug_quote(text_) + ")";
      case Kind::Text:
        return "Text(" + debug_quote(text_) + ")";
    }
    return text_;
  }

  friend bool operator==(const Error& a, const Error& b) { return a.kind_ == b.kind_ && a.text_ == b.text_; }
  // Equal to the shown text.
  friend bool operator==(const Error& a, std::string_view shown) { return a.to_string() == shown; }
  friend std::ostream& operator<<(std::ostream& out, const Error& e) { return out << e.to_string(); }

 private:
  Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
  std::error_code code_;
};

}  // namespace kovo_base::error

namespace kovo_base {

template <typename T>
using Result = tl::expected<T, error::Error>;

// Shorthand for returning a failure: `return fail(error::Error::format("..."));`
[[nodiscard]] inline tl::unexpected<error::Error> fail(error::Error e) {
  return tl::unexpected<error::Error>(std::move(e));
}

}  // namespace kovo_base

// KOVO_TRY(auto v, expr): evaluates a Result; on failure returns its error from the enclosing
// function (which must return some Result<U>), else declares (or assigns) `v` with the value.
// KOVO_TRY_VOID(expr): the same for Result<void>.
#define KOVO_TRY_CONCAT_(a, b) a##b
#define KOVO_TRY_NAME_(line) KOVO_TRY_CONCAT_(kovo_try_result_, line)
#define KOVO_TRY(decl, ...)                                                                            \
  auto KOVO_TRY_NAME_(__LINE__) = (__VA_ARGS__);                                                       \
  if (!KOVO_TRY_NAME_(__LINE__)) return ::tl::unexpected(std::move(KOVO_TRY_NAME_(__LINE__)).error()); \
  decl = std::move(*KOVO_TRY_NAME_(__LINE__))
#define KOVO_TRY_VOID(...)                                                           \
  do {                                                                               \
    auto kovo_try_void_ = (__VA_ARGS__);                                             \
    if (!kovo_try_void_) return ::tl::unexpected(std::move(kovo_try_void_).error()); \
  } while (0)

template <>
struct fmt::formatter<kovo_base::error::Error> : fmt::formatter<std::string> {
  auto format(const kovo_base::error::Error& e, format_context& ctx) const {
    return fmt::formatter<std::string>::format(e.to_string(), ctx);
  }
};
