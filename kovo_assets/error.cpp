/*
 * Renders an error as text in two forms: a prefixed message, and a debug form that names the kind
 * and quotes the text.
 */
#include "kovo_assets/error.hpp"

#include "base/text.hpp"

namespace kovo_assets::error {

std::string Error::to_string() const {
  switch (kind_) {
    case Kind::Io: return "i/o error: " + text_;
    case Kind::Format: return "unexpected data: " + text_;
    case Kind::NotFound: return "not found: " + text_;
  }
  // Reached only when kind_ holds none of the listed values.
  return text_;
}

std::string Error::debug() const {
  switch (kind_) {
    case Kind::Io: return "Io(" + kovo_base::debug_quote(text_) + ")";
    case Kind::Format: return "Format(" + kovo_base::debug_quote(text_) + ")";
    case Kind::NotFound: return "NotFound(" + kovo_base::debug_quote(text_) + ")";
  }
  return text_;
}

}  // namespace kovo_assets::error
