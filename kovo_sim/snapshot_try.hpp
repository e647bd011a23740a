// Failure propagation inside the snapshot readers (internal to kovo_sim's snapshot sources).
#pragma once

#include <utility>

#include <tl/expected.hpp>

// The extra step lets `__LINE__` expand to its number before ## pastes it. Pasted directly, two
// tries in one scope would declare the same name and clash.
#define KOVO_SNAP_CAT2(a, b) a##b
#define KOVO_SNAP_CAT(a, b) KOVO_SNAP_CAT2(a, b)

// KOVO_SNAP_TRY(auto x, r.uv());  or  KOVO_SNAP_TRY(rec.field, r.f());
#define KOVO_SNAP_TRY(decl, expr)                                                         \
  auto KOVO_SNAP_CAT(snap_result_, __LINE__) = (expr);                                    \
  if (!KOVO_SNAP_CAT(snap_result_, __LINE__))                                             \
    return tl::unexpected(std::move(KOVO_SNAP_CAT(snap_result_, __LINE__).error()));      \
  decl = std::move(*KOVO_SNAP_CAT(snap_result_, __LINE__))

// do/while makes the check a single statement, so it also fits an if without braces, and it keeps
// snap_void_result in its own scope. A success carries nothing out.
#define KOVO_SNAP_TRY_VOID(expr)                                                          \
  do {                                                                                    \
    auto snap_void_result = (expr);                                                       \
    if (!snap_void_result) return tl::unexpected(std::move(snap_void_result.error()));    \
  } while (false)
