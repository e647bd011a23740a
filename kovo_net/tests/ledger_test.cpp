// The server's tables of senders: a full table pushes out its least recently used entry, a
// look-up leaves the order alone, and the index finds every entry after any run of entries and
// erasures, also when every key falls on one place of it; a directory finds every entry as its
// index grows and keeps each value where it was made.
#include "kovo_net/netplay/ledger.hpp"

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <random>

#include <gtest/gtest.h>

namespace ledger_test {
namespace {

using kovo_net::netplay::Directory;
using kovo_net::netplay::Ledger;

struct Spread {
  std::uint64_t operator()(std::uint32_t k) const noexcept { return kovo_net::netplay::mix64(k); }
};
// Every key on one place of the index: each look-up walks the run, each erasure closes it up.
struct OnePlace {
  std::uint64_t operator()(std::uint32_t) const noexcept { return 5; }
};

TEST(Ledger, AFullTablePushesOutItsLeastRecentlyUsedEntry) {
  Ledger<std::uint32_t, int, Spread> t(3, Spread{});
  for (std::uint32_t k = 1; k <= 3; ++k) t[t.enter(k)] = static_cast<int>(k) * 10;
  t.renew(t.find(1));
  (void)t.find(2);  // a look-up is no use
  bool made = false;
  const auto four = t.enter(4, &made);
  EXPECT_TRUE(made);
  EXPECT_EQ(t[four], 0);
  EXPECT_EQ(t.find(2), decltype(t)::kNone);
  EXPECT_EQ(t[t.find(1)], 10);
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t.key(t.oldest()), 3u);
  t.enter(3, &made);
  EXPECT_FALSE(made);
  EXPECT_EQ(t.key(t.oldest()), 1u);
  EXPECT_FALSE(t.holds(four, 9));
  EXPECT_TRUE(t.holds(four, 4));
  t.erase(four);
  EXPECT_FALSE(t.holds(four, 4));
  EXPECT_EQ(t.size(), 2u);
}

template <class Hash>
void matches_a_plain_model(std::size_t capacity, std::uint32_t keys) {
  Ledger<std::uint32_t, std::uint32_t, Hash> t(capacity, Hash{});
  std::list<std::uint32_t> order;  // oldest first
  std::map<std::uint32_t, std::uint32_t> values;
  std::mt19937 rng(0x1ED6E4);
  for (std::uint32_t step = 0; step < 20000; ++step) {
    const std::uint32_t k = rng() % keys;
    const auto in = std::find(order.begin(), order.end(), k);
    switch (rng() % 4) {
      case 0:
      case 1: {
        const auto s = t.enter(k);
        if (in != order.end()) {
          order.erase(in);
        } else {
          if (order.size() == capacity) {
            values.erase(order.front());
            order.pop_front();
          }
          values[k] = 0;
        }
        order.push_back(k);
        t[s] += step;
        values[k] += step;
        break;
      }
      case 2:
        if (in != order.end()) {
          t.erase(t.find(k));
          order.erase(in);
          values.erase(k);
        }
        break;
      default:
        ASSERT_EQ(t.find(k) != decltype(t)::kNone, in != order.end()) << "step " << step;
        break;
    }
    ASSERT_EQ(t.size(), order.size());
    ASSERT_EQ(t.oldest() == decltype(t)::kNone ? keys : t.key(t.oldest()),
              order.empty() ? keys : order.front());
  }
  for (const auto& [k, v] : values) {
    const auto s = t.find(k);
    ASSERT_NE(s, decltype(t)::kNone) << k;
    EXPECT_EQ(t[s], v) << k;
  }
}

TEST(Ledger, FindsEveryEntryAfterAnyRunOfEntriesAndErasures) {
  matches_a_plain_model<Spread>(64, 150);
  matches_a_plain_model<OnePlace>(16, 40);
}

// Entries made and erased at random, many more than the first index holds, against a plain map;
// the place of every value is the one it was made at.
template <class Hash>
void directory_matches_a_plain_model(std::uint32_t keys) {
  Directory<std::uint32_t, std::uint32_t, Hash> d{Hash{}};
  std::map<std::uint32_t, std::uint32_t> values;
  std::map<std::uint32_t, const std::uint32_t*> places;
  std::mt19937 rng(0xD17EC7);
  for (std::uint32_t step = 0; step < 20000; ++step) {
    const std::uint32_t k = rng() % keys;
    if (rng() % 3 == 0) {
      d.erase(k);
      values.erase(k);
      places.erase(k);
      continue;
    }
    const auto [v, made] = d.emplace(k);
    EXPECT_EQ(made, !values.contains(k)) << k;
    if (made) places[k] = v;
    EXPECT_EQ(places[k], v) << k;
    *v = step;
    values[k] = step;
  }
  EXPECT_EQ(d.size(), values.size());
  for (std::uint32_t k = 0; k < keys; ++k) {
    const std::uint32_t* v = d.find(k);
    ASSERT_EQ(v != nullptr, values.contains(k)) << k;
    if (v != nullptr) {
      EXPECT_EQ(*v, values[k]) << k;
      EXPECT_EQ(v, places[k]) << k;
    }
  }
  std::size_t visited = 0;
  d.for_each([&](std::uint32_t k, std::uint32_t& v) {
    ++visited;
    EXPECT_EQ(v, values[k]) << k;
  });
  EXPECT_EQ(visited, values.size());
  d.clear();
  EXPECT_EQ(d.size(), 0u);
  EXPECT_EQ(d.find(0), nullptr);
}

TEST(Directory, FindsEveryEntryAsItsIndexGrowsAndKeepsEachValueInPlace) {
  directory_matches_a_plain_model<Spread>(600);
  directory_matches_a_plain_model<OnePlace>(90);
}

}  // namespace
}  // namespace ledger_test
