// The event record: a code byte of the snapshot's own numbering, then the kind's fields.
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.hpp"
#include "kovo_sim/snapshot/snapshot.hpp"

#include <fmt/format.h>

namespace kovo_sim::snapshot {

namespace {

// The kind (Event's variant index) each code names, code 0 first.
constexpr std::array<std::uint8_t, kEventKinds> kKindOfCode{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 16, 17, 18, 20, 21, 22,
    24, 25, 30, 31, 33, 34, 35, 36, 23, 19, 15, 37, 26, 38, 9,  32, 27, 28, 29};

// Inverts kKindOfCode at compile time, so the two directions cannot drift apart: code 9 names kind
// 10, so kCodeOfKind[10] is 9, while kind 9 has code 34. This needs each kind listed exactly once
// above; a kind left out would keep code 0, and one listed twice would keep the later code.
constexpr std::array<std::uint8_t, kEventKinds> code_table() {
  std::array<std::uint8_t, kEventKinds> codes{};
  for (std::size_t code = 0; code < kEventKinds; ++code)
    codes[kKindOfCode[code]] = static_cast<std::uint8_t>(code);
  return codes;
}
constexpr std::array<std::uint8_t, kEventKinds> kCodeOfKind = code_table();

// The text of a failed narrowing integer conversion.
constexpr std::string_view kNarrowingFailed = "out of range integral type conversion attempted";

// Writes every field of an event; the field types pick the encoding.
struct FieldWriter {
  Writer& w;
  // The overload is picked by the field's static type, and each one has a matching branch in
  // read_fields; a change to an encoding here has to be made there too.
  void operator()(std::string_view, std::size_t v) const { w.uv(v); }
  void operator()(std::string_view, std::uint32_t v) const { w.uv(v); }
  void operator()(std::string_view, std::uint16_t v) const { w.uv(v); }
  void operator()(std::string_view, std::uint8_t v) const { w.byte(v); }
  void operator()(std::string_view, std::int32_t v) const { w.zz(v); }
  void operator()(std::string_view, bool v) const { w.flag(v); }
  void operator()(std::string_view, ball::passing::PassStyle v) const {
    w.byte(static_cast<std::uint8_t>(v));
  }
  void operator()(std::string_view, const rules::kovo::Basket& v) const { basket(w, v); }
  // Zero stands for an empty optional, so a present index goes out one higher: 4 is written as 5.
  void operator()(std::string_view, const std::optional<std::size_t>& v) const {
    w.uv(v.has_value() ? std::uint64_t{*v} + 1 : 0);
  }
  void operator()(std::string_view, const std::array<std::int8_t, 6>& v) const {
    // No count is written, as the reader walks an array of the same fixed size.
    for (const std::int8_t e : v) w.zz(e);
  }
};

// Reads the fields into a default event in their declared order.
template <class T>
Result<Event> read_fields(Reader& r) {
  T e{};
  std::optional<Error> error;
  // `e` is our own non-const value, so its fields may be written through the const view.
  auto field = [&]([[maybe_unused]] std::string_view name, const auto& view) {
    // e.fields visits every field whatever happens, so after the first failure the remaining calls
    // do nothing. That keeps the first error and stops any further bytes being taken.
    if (error) return;
    using V = std::remove_cvref_t<decltype(view)>;
    V& v = const_cast<V&>(view);
    auto take = [&](auto result) {
      if (result) {
        v = static_cast<V>(*result);
      } else {
        error = std::move(result.error());
      }
    };
    if constexpr (std::is_same_v<V, std::size_t>) {
      take(r.index());
    } else if constexpr (std::is_same_v<V, std::uint32_t>) {
      take(r.u32());
    } else if constexpr (std::is_same_v<V, std::uint16_t>) {
      // Read at full width so that the range can be checked before the cast: 65535 passes and
      // 65536 is refused.
      auto raw = r.uv();
      if (!raw) {
        error = std::move(raw.error());
      } else if (*raw > 0xFFFF) {
        // The field's name only chooses the message; a 16-bit field with any name but "dunk" is
        // reported as a trick script.
        error = Error::text(name == "dunk" ? "invalid dunk id" : "invalid trick script");
      } else {
        v = static_cast<std::uint16_t>(*raw);
      }
    } else if constexpr (std::is_same_v<V, std::uint8_t>) {
      take(r.u8());
    } else if constexpr (std::is_same_v<V, std::int32_t>) {
      take(r.i32());
    } else if constexpr (std::is_same_v<V, bool>) {
      take(r.flag());
    } else if constexpr (std::is_same_v<V, ball::passing::PassStyle>) {
      auto b = r.u8();
      if (!b) {
        error = std::move(b.error());
      } else {
        // pass_style_in decides whether the byte names a style, and take stores its value or its
        // error like any other read.
        take(pass_style_in(*b));
      }
    } else if constexpr (std::is_same_v<V, rules::kovo::Basket>) {
      take(basket_in(r));
    } else if constexpr (std::is_same_v<V, std::optional<std::size_t>>) {
      auto raw = r.uv();
      if (!raw) {
        error = std::move(raw.error());
      } else if (*raw == 0) {
        v.reset();
      } else {
        // Undoes the writer's shift: a stored 5 gives index 4, and 0 was handled above, so the
        // subtraction cannot wrap.
        v = static_cast<std::size_t>(*raw - 1);
      }
    } else if constexpr (std::is_same_v<V, std::array<std::int8_t, 6>>) {
      for (std::int8_t& entry : v) {
        auto raw = r.i32();
        if (!raw) {
          error = std::move(raw.error());
          // Leaves the whole field, not just this entry; entries already read stay in `e`, which
          // is dropped once `error` is set.
          return;
        }
        // The value arrives as 32 bits and is checked before narrowing, as 200 would otherwise
        // turn into -56.
        if (*raw < -128 || *raw > 127) {
          error = Error::text("combo class: " + std::string(kNarrowingFailed));
          return;
        }
        entry = static_cast<std::int8_t>(*raw);
      }
    } else {
      // The condition depends on V, so it fails the build only when an event has a field type that
      // no branch above handles.
      static_assert(!sizeof(V), "event field type without an encoding");
    }
  };
  e.fields(field);
  if (error) return fail(std::move(*error));
  return Event{e};
}

using EventReader = Result<Event> (*)(Reader&);

template <std::size_t... I>
constexpr std::array<EventReader, kEventKinds> reader_table(std::index_sequence<I...>) {
  return {&read_fields<std::variant_alternative_t<I, EventValue>>...};
}
constexpr std::array<EventReader, kEventKinds> kReaders =
    reader_table(std::make_index_sequence<kEventKinds>{});

}  // namespace

Result<Event> event_in(Reader& r) {
  KOVO_TRY(const std::uint8_t code, r.u8());
  // Checked before the code is used as an index into kKindOfCode.
  if (code >= kEventKinds) return refuse("bad event {}", code);
  // The stored code is first turned into a kind, which then picks the reader: code 34 runs the
  // reader of kind 9.
  return kReaders[kKindOfCode[code]](r);
}

// A kind past the table gives 255 instead of an out-of-bounds read.
std::uint8_t event_code(std::size_t kind) noexcept { return kind < kEventKinds ? kCodeOfKind[kind] : 255; }

void event(Writer& w, const Event& e) {
  w.byte(kCodeOfKind[e.kind()]);
  std::visit([&](const auto& v) { v.fields(FieldWriter{w}); }, static_cast<const EventValue&>(e));
}

}  // namespace kovo_sim::snapshot
