/*
 * Writes an event as text. to_string visits the variant inside the event, and the event's own
 * fields method hands each name and value to a callback, which picks the put overload for the
 * value's type and appends to one string. The order of the text is therefore the order of the
 * calls in fields.
 */
#include "kovo_sim/event.hpp"

#include <fmt/format.h>

namespace kovo_sim {

namespace {

void put(std::string& out, std::size_t v) { out += fmt::format("{}", v); }
void put(std::string& out, std::uint32_t v) { out += fmt::format("{}", v); }
void put(std::string& out, std::int32_t v) { out += fmt::format("{}", v); }
void put(std::string& out, std::uint16_t v) { out += fmt::format("{}", v); }
// Widened so that the byte prints as a number, not a character.
void put(std::string& out, std::uint8_t v) { out += fmt::format("{}", static_cast<unsigned>(v)); }
void put(std::string& out, std::int8_t v) { out += fmt::format("{}", static_cast<int>(v)); }
void put(std::string& out, bool v) { out += v ? "true" : "false"; }
void put(std::string& out, ball::passing::PassStyle v) { out += ball::passing::name(v); }
void put(std::string& out, const rules::kovo::Basket& b) {
  out += fmt::format("Basket {{ kind: {}, flags: {}, level: {} }}", b.kind, b.flags, b.level);
}
void put(std::string& out, const std::optional<std::size_t>& v) {
  if (v.has_value()) {
    out += fmt::format("Some({})", *v);
  } else {
    out += "None";
  }
}
template <class T, std::size_t N>
void put(std::string& out, const std::array<T, N>& list) {
  // Element types such as std::int8_t find only the put overloads declared above this template, so
  // a new one belongs there.
  out += '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i != 0) out += ", ";
    put(out, list[i]);
  }
  out += ']';
}

}  // namespace

std::string_view Event::name() const {
  return std::visit([](const auto& e) { return e.kName; }, static_cast<const EventValue&>(*this));
}

std::string to_string(const Event& event) {
  return std::visit(
      [](const auto& e) {
        std::string out(e.kName);
        bool first = true;
        e.fields([&](std::string_view field, const auto& value) {
          out += first ? " { " : ", ";
          first = false;
          out += field;
          out += ": ";
          put(out, value);
        });
        // An event without fields, such as RimOut, never opened a brace and stays a bare name.
        if (!first) out += " }";
        return out;
      },
      static_cast<const EventValue&>(event));
}

}  // namespace kovo_sim
