/*
 * Checks the byte form that carries side names, cheat words and created players, and the rules
 * their values must keep. baller and looks_with build a value that passes; a test then changes
 * something, encodes it and sees whether decode accepts the bytes. Where encode would itself alter
 * the value under test, the bytes are put together by hand. broken_rule applies the rules to a
 * value that has not been encoded.
 */
#include "kovo_game/data/net_looks.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace net_looks_test {
namespace {

using kovo_game::net_looks::NetLooks;
using kovo_sim::career::story::CreatedBaller;
using Bytes = std::vector<std::uint8_t>;

const std::string kInvalid = "The match has invalid created-player data.";

// These values have to pass together, or a case that changes one of them would be refused for
// another reason. 0xFF is accepted for both styles although it lies above the highest style
// number.
CreatedBaller baller(std::uint8_t slot) {
  CreatedBaller b;
  b.slot = slot;
  b.first_name = "Ada";
  b.last_name = "Hoops";
  b.build = 0;
  b.height_in = 74;
  b.weight_lb = 200;
  b.hair_style = 0xFF;
  b.facial_hair_style = 0xFF;
  b.shoes = 3;
  b.skills = {50, 50, 50, 50, 50, 50, 50};
  b.layups = {1, 255};
  return b;
}

NetLooks looks_with(std::vector<CreatedBaller> ballers) {
  NetLooks l;
  l.players = std::move(ballers);
  l.sides = {{{"New York", "Knights"}, {"", ""}}};
  l.cheats[16] = 2;
  l.cheats[4] = 3;
  return l;
}

TEST(NetLooks, RoundTripsAndTheEmptyBlobIsNoLooks) {
  const NetLooks l = looks_with({baller(0), baller(7)});
  const auto decoded = NetLooks::decode(l.encode());
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(*decoded, l);
  // No bytes at all is a success that gives default looks, unlike a short blob such as the 4-byte
  // one below, which is an error.
  const auto empty = NetLooks::decode({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, NetLooks{});
  EXPECT_EQ(std::string(kovo_game::net_looks::kInvalid).size(), 42u);
}

TEST(NetLooks, RefusesBadHeadersSizesAndCheatWords) {
  const Bytes good = looks_with({}).encode();
  // The first text's length follows the 145 fixed bytes, so a cut there leaves a full header and
  // no texts. 16385 is one byte over 16 KiB, reached by adding zeros to good contents.
  std::vector<std::pair<const char*, Bytes>> bad{
      {"4 bytes", Bytes(good.begin(), good.begin() + 4)},
      {"145 bytes", Bytes(good.begin(), good.begin() + 145)},
      {"16385 bytes",
       [&] {
         Bytes b = good;
         b.resize(16385);
         return b;
       }()},
  };
  Bytes version = good;
  version[4] = 2;
  bad.emplace_back("version 2", version);
  EXPECT_TRUE(NetLooks::decode(good));
  for (const auto& [what, bytes] : bad) EXPECT_EQ(NetLooks::decode(bytes).error(), kInvalid) << what;

  // Accepted values depend on the index: word 16 takes 2 but refuses the smaller 1, while word 0
  // takes 1 and refuses 2.
  struct Word {
    std::size_t index;
    std::uint32_t value;
    bool ok;
  } words[] = {{16, 1, false}, {16, 2, true},  {4, 3, true}, {4, 4, false}, {1, 1, false},
               {19, 2, true},  {19, 3, false}, {0, 1, true}, {0, 2, false}};
  for (const Word& w : words) {
    NetLooks l = looks_with({});
    // Clears the two words that looks_with sets, so a single word decides the result.
    l.cheats = {};
    l.cheats[w.index] = w.value;
    EXPECT_EQ(NetLooks::decode(l.encode()).has_value(), w.ok) << w.index << " = " << w.value;
  }
}

TEST(NetLooks, NameTextsAreCutToSixtyFourCharactersAndCheckedOnArrival) {
  NetLooks l = looks_with({});
  l.sides[0].first = std::string(70, 'x');
  const auto cut = NetLooks::decode(l.encode());
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->sides[0].first, std::string(64, 'x'));

  std::string four;  // 64 four-byte characters: 256 bytes
  // The cut to 64 counts characters, not bytes, so this text must arrive whole.
  for (int k = 0; k < 64; ++k) four += "\xF0\x9F\x8F\x80";
  l.sides[1].second = four;
  const auto wide = NetLooks::decode(l.encode());
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->sides[1].second, four);

  // Texts written by hand: 257 bytes, a tab, U+0085.
  const auto with_first_text = [](const std::string& text) {
    Bytes b = looks_with({}).encode();
    Bytes out(b.begin(), b.begin() + 145);
    const std::size_t old_len = std::size_t{b[145]} | (std::size_t{b[146]} << 8);
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), b.begin() + 147 + static_cast<std::ptrdiff_t>(old_len), b.end());
    return out;
  };
  // On arrival the limit is 256 bytes, room for 64 characters of four bytes, so 256 plain letters
  // pass although encode would have cut them to 64.
  EXPECT_TRUE(NetLooks::decode(with_first_text(std::string(256, 'a'))));
  EXPECT_FALSE(NetLooks::decode(with_first_text(std::string(257, 'a'))));
  EXPECT_FALSE(NetLooks::decode(with_first_text("a\tb")));
  // These two bytes are valid UTF-8 for a control character; the 0xFF in the next text can't occur
  // in UTF-8 at all.
  EXPECT_FALSE(NetLooks::decode(with_first_text("a\xC2\x85")));
  EXPECT_FALSE(NetLooks::decode(with_first_text("a\xFF")));
}

TEST(NetLooks, ChecksEveryCreatedBallerValue) {
  // Several cases pair the last accepted value with the first refused one, such as weight 350 and
  // 351 or male face 17 and 18. Limits that differ by sex need build and female changed together,
  // because a mismatch is refused by itself.
  struct Case {
    const char* what;
    std::function<void(CreatedBaller&)> change;
    bool ok;
  } cases[] = {
      {"slot 10", [](CreatedBaller& b) { b.slot = 10; }, false},
      {"build 4 without the flag", [](CreatedBaller& b) { b.build = 4; }, false},
      {"build 4 female",
       [](CreatedBaller& b) {
         b.build = 4;
         b.female = true;
       },
       true},
      {"male flag on build 1", [](CreatedBaller& b) { b.female = true; }, false},
      {"height 59", [](CreatedBaller& b) { b.height_in = 59; }, false},
      {"height 93", [](CreatedBaller& b) { b.height_in = 93; }, false},
      {"height 60", [](CreatedBaller& b) { b.height_in = 60; }, true},
      {"weight 99", [](CreatedBaller& b) { b.weight_lb = 99; }, false},
      {"weight 351", [](CreatedBaller& b) { b.weight_lb = 351; }, false},
      {"weight 350", [](CreatedBaller& b) { b.weight_lb = 350; }, true},
      {"skill 100", [](CreatedBaller& b) { b.skills[6] = 100; }, false},
      {"female hair 10",
       [](CreatedBaller& b) {
         b.build = 5;
         b.female = true;
         b.hair_style = 10;
       },
       true},
      {"female hair 11",
       [](CreatedBaller& b) {
         b.build = 5;
         b.female = true;
         b.hair_style = 11;
       },
       false},
      {"male face 17", [](CreatedBaller& b) { b.look = 17; }, true},
      {"male face 18", [](CreatedBaller& b) { b.look = 18; }, false},
      {"female face 6",
       [](CreatedBaller& b) {
         b.build = 4;
         b.female = true;
         b.look = 6;
       },
       false},
      {"facial hair 30",
       [](CreatedBaller& b) {
         b.build = 4;
         b.female = true;
         b.facial_hair_style = 30;
       },
       true},
      {"facial hair 31", [](CreatedBaller& b) { b.facial_hair_style = 31; }, false},
      {"seven layups", [](CreatedBaller& b) { b.layups = {1, 2, 3, 4, 5, 6, 7}; }, false},
      {"move 93", [](CreatedBaller& b) { b.dunks = {93}; }, false},
      {"move 255",
       [](CreatedBaller& b) {
         b.tricks = {255, 92};
       },
       true},
      {"outfit 10", [](CreatedBaller& b) { b.clothing = 10; }, true},
      {"outfit 11", [](CreatedBaller& b) { b.clothing = 11; }, false},
      {"outfit 53", [](CreatedBaller& b) { b.clothing = 53; }, false},
      {"reward outfit 56", [](CreatedBaller& b) { b.clothing = 56; }, true},
      {"team jersey 80", [](CreatedBaller& b) { b.clothing = 80; }, true},
      {"event outfit 81", [](CreatedBaller& b) { b.clothing = 81; }, true},
      {"outfit 82", [](CreatedBaller& b) { b.clothing = 82; }, false},
      {"outfit colour 3", [](CreatedBaller& b) { b.clothing_variant = 3; }, false},
      {"shoes 20", [](CreatedBaller& b) { b.shoes = 20; }, false},
      {"a 65-byte name", [](CreatedBaller& b) { b.last_name = std::string(65, 'a'); }, false},
  };
  for (const Case& c : cases) {
    CreatedBaller b = baller(3);
    c.change(b);
    const NetLooks l = looks_with({b});
    const auto decoded = NetLooks::decode(l.encode());
    // Kept out of the plain comparison because the seventh layup may be gone once encoded, so
    // decode may succeed. broken_rule sees the full list and must still object below.
    if (std::string(c.what) == "seven layups") {
      // The story save holds six layups at most: what arrives is within the rule.
      if (decoded) {
        EXPECT_LE(decoded->players.at(0).layups.size(), 6u);
      }
    } else {
      EXPECT_EQ(decoded.has_value(), c.ok) << c.what;
    }
    // The creating game's own check agrees with every peer's decoder.
    EXPECT_EQ(!l.broken_rule().has_value(), c.ok) << c.what;
  }
  // The story save keeps one baller per slot, so a shared slot never arrives.
  if (const auto twice = NetLooks::decode(looks_with({baller(2), baller(2)}).encode())) {
    EXPECT_LE(twice->players.size(), 1u);
  }
  // Both ballers are still in the list here, so broken_rule can name the slot they share.
  EXPECT_EQ(looks_with({baller(2), baller(2)}).broken_rule(), "two created players share slot 2");
}

}  // namespace
}  // namespace net_looks_test
