// Field lists. A record the snapshot stores declares its fields once, in stored order, as a static
// function that hands each field to a visitor:
//
//   template <class V> static void fields(V& v) {
//     v(field("tick", &World::tick), Uv{});
//     v.joint(RestartItem{}, field("restart", &World::restart), field("restart_clock",
//     &World::restart_clock));
//   }
//
// The second argument is the field's kind, how the snapshot stores it (kovo_sim/core/field_kinds.hpp;
// the bytes of each kind: kovo_sim/snapshot/codec.hpp); a joint entry stores several fields as one
// item. Every walk over the record is a visitor of that one list: the snapshot's writer, reader and
// quick reader (snapshot/codec.hpp), `equal` and `diff` here. Fields that the snapshot does not
// store are listed last, with `Unstored`, so that equality and the diff still see them.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kovo_sim::fields {

// --- Naming fields ------------------------------------------------------------------------------

// A field of record R: its name and its member.
template <class R, class T>
struct Field {
  std::string_view name;
  T R::*member;
  [[nodiscard]] const T& of(const R& r) const { return r.*member; }
  [[nodiscard]] T& of(R& r) const { return r.*member; }
};
// A field of one of R's members (`staged.variety`), for records whose stored items reach into a
// member record out of its order.
template <class R, class M, class T>
struct NestedField {
  std::string_view name;
  M R::*outer;
  T M::*inner;
  [[nodiscard]] const T& of(const R& r) const { return (r.*outer).*inner; }
  [[nodiscard]] T& of(R& r) const { return (r.*outer).*inner; }
};

// One element of an array field of R (`tail[0]`), for records that store an array's elements
// apart from one another. Its name says the element, as the diff's path would.
template <class R, class T, std::size_t N>
struct ElementField {
  std::string_view name;
  std::array<T, N> R::*member;
  std::size_t index;
  [[nodiscard]] const T& of(const R& r) const { return (r.*member)[index]; }
  [[nodiscard]] T& of(R& r) const { return (r.*member)[index]; }
};

template <class R, class T>
[[nodiscard]] constexpr Field<R, T> field(std::string_view name, T R::*member) {
  return {name, member};
}
template <class R, class M, class T>
[[nodiscard]] constexpr NestedField<R, M, T> field(std::string_view name, M R::*outer, T M::*inner) {
  return {name, outer, inner};
}
template <class R, class T, std::size_t N>
[[nodiscard]] constexpr ElementField<R, T, N> element(std::string_view name, std::array<T, N> R::*member,
                                                      std::size_t index) {
  return {name, member, index};
}

namespace detail {
// Accepts any entry: used to ask whether a type declares a field list.
struct Probe {
  template <class... A>
  void operator()(const A&...) {}
  template <class... A>
  void joint(const A&...) {}
};
}  // namespace detail

// A record that declares its fields.
template <class T>
concept Listed = requires(detail::Probe& p) {
  T::fields(p);
};

// --- Equality -----------------------------------------------------------------------------------

namespace detail {
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

// Shared records (disc data, match configurations) are equal when they hold equal values, so
// that a world given the same data again equals the one it came from.
template <class T>
[[nodiscard]] bool same(const T& a, const T& b) {
  if constexpr (IsShared<T>::value) {
    return a == b || (a != nullptr && b != nullptr && *a == *b);
  } else {
    return a == b;
  }
}

template <class R>
struct Equal {
  const R& a;
  const R& b;
  bool same = true;
  template <class F, class C>
  void operator()(const F& f, const C&) {
    if (same && !detail::same(f.of(a), f.of(b))) same = false;
  }
  template <class C, class... F>
  void joint(const C&, const F&... f) {
    ((same = same && detail::same(f.of(a), f.of(b))), ...);
  }
};
}  // namespace detail

// Every listed field equal, in list order.
template <Listed R>
[[nodiscard]] bool equal(const R& a, const R& b) {
  detail::Equal<R> e{a, b};
  R::fields(e);
  return e.same;
}

// --- Difference ---------------------------------------------------------------------------------

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
std::optional<std::string> difference(const T& a, const T& b);

template <class R>
struct Diff {
  const R& a;
  const R& b;
  std::optional<std::string> path;
  template <class F, class C>
  void operator()(const F& f, const C&) {
    if (path) return;
    if (auto inner = difference(f.of(a), f.of(b))) path = std::string(f.name) + *inner;
  }
  template <class C, class... F>
  void joint(const C& c, const F&... f) {
    ((*this)(f, c), ...);
  }
};

// Where a and b differ below this value: "" when the value itself is the answer, ".name..." into
// a listed record, "[i]..." into a list; none when they are equal.
template <class T>
std::optional<std::string> difference(const T& a, const T& b) {
  if constexpr (Listed<T>) {
    Diff<T> d{a, b, std::nullopt};
    T::fields(d);
    if (d.path) return "." + *d.path;
    return std::nullopt;
  } else if constexpr (IsVector<T>::value || IsArray<T>::value) {
    if (a.size() != b.size()) return std::string();
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (auto inner = difference(a[i], b[i])) return "[" + std::to_string(i) + "]" + *inner;
    }
    return std::nullopt;
  } else if constexpr (IsOptional<T>::value) {
    if (a.has_value() && b.has_value()) return difference(*a, *b);
    if (a.has_value() != b.has_value()) return std::string();
    return std::nullopt;
  } else {
    if (same(a, b)) return std::nullopt;
    return std::string();
  }
}

}  // namespace detail

// The path of the first listed field in which a and b differ, such as "players[3].flight.tick":
// record fields joined by '.', list elements by "[i]", down to the innermost listed record; none
// when every field is equal. Shared records differ when their values differ.
template <Listed R>
[[nodiscard]] std::optional<std::string> diff(const R& a, const R& b) {
  auto d = detail::difference(a, b);
  if (!d) return std::nullopt;
  return d->empty() ? std::string() : d->substr(1);
}

}  // namespace kovo_sim::fields
