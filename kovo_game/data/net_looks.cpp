/*
 * Packs a match's created players, side names and cheat words into one byte blob, unpacks it again
 * and checks the values against fixed ranges. encode writes the head, the words, the four names
 * and a story save in that order, and decode walks the same order and stops at the first refusal.
 * encode itself applies no range check. decode and broken_rule share the helpers below, so a game
 * can learn in words, before it sends, which rule its peers would answer with kInvalid alone.
 */
#include "kovo_game/data/net_looks.hpp"

#include <algorithm>
#include <bitset>

#include "base/text.hpp"
#include "kovo_assets/db/models.hpp"
#include "kovo_game/data/cheats.hpp"

#include <fmt/format.h>

namespace kovo_game::net_looks {

namespace {

namespace story = kovo_sim::career::story;

constexpr std::array<std::uint8_t, 5> kHead{'L', 'O', 'O', 'K', 3};
// 5 head bytes and 35 words of 4 bytes: 5 + 140 = 145, where the first name's length begins.
constexpr std::size_t kWordsEnd = 145;
constexpr std::size_t kMaxNameChars = 64;
constexpr std::size_t kMaxTextBytes = 256;
constexpr std::size_t kMaxBallerName = 64;

// The values each cheat word can take.
bool word_allowed(std::size_t index, std::uint32_t value) {
  // An index without a case of its own has to be 0. The sets are not all ranges: word 16 takes 0
  // or 2 but refuses 1.
  switch (index) {
    case 0:
    case 5:
    case 6:
    case 10:
    case 12:
    case 27:
    case 30:
      return value <= 1;
    case 4:
      return value <= 3;
    case 13:
    case 19:
      return value <= 2;
    case 16:
      return value == 0 || value == 2;
    default:
      return value == 0;
  }
}

// Valid UTF-8 without control characters (C0, DEL and C1).
bool clean_text(std::string_view text) {
  // A decoded length of 0 marks malformed UTF-8 and ends the check, which also keeps the loop from
  // standing still. Empty text passes.
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    const std::size_t n = kovo_base::detail::utf8_scalar(text, i, cp);
    if (n == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    i += n;
  }
  return true;
}

// Cuts on character boundaries, so a kept name does not end inside a sequence. A malformed byte
// counts as one character and is kept. 64 characters of at most 4 bytes make 256, exactly
// kMaxTextBytes, so a cut name fits decode's limit.
std::string first_chars(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < chars && i < text.size(); ++k) {
    std::uint32_t cp = 0;
    const std::size_t n = kovo_base::detail::utf8_scalar(text, i, cp);
    i += n == 0 ? 1 : n;
  }
  return std::string(text.substr(0, std::min(i, text.size())));
}

// The outfits the editors offer: the ten of the list, the reward outfits 54..79, a created
// team's jersey 80 and the event outfit 81. The console's check stopped at 10, so a created
// player in a reward outfit failed the whole match for every peer.
bool outfit_allowed(std::uint8_t clothing) { return clothing <= 10 || (clothing >= 54 && clothing <= 81); }

// 255 passes beside the moves 0 to 92, and an empty list passes too.
bool move_list_ok(const std::vector<std::uint8_t>& moves, std::size_t most) {
  return moves.size() <= most &&
         std::all_of(moves.begin(), moves.end(), [](std::uint8_t m) { return m <= 92 || m == 255; });
}

// The first broken rule of one created baller, in words.
std::optional<std::string> baller_rule(const story::CreatedBaller& b, std::bitset<10>& slots) {
  // The range check has to come before the bitset is indexed, which is undefined past 9. `slots`
  // is carried from baller to baller by ballers_rule; that is how a repeated slot shows.
  if (b.slot > 9) return fmt::format("created player slot {} is past 9", b.slot);
  if (slots[b.slot]) return fmt::format("two created players share slot {}", b.slot);
  slots.set(b.slot);
  const std::string who = fmt::format("created player {}", b.slot);
  if (b.build > 5) return fmt::format("{} has build {}, past 5", who, b.build);
  // Builds 0 to 3 go with female unset, 4 and 5 with it set: build 4 with female false is refused.
  if (b.female != (b.build >= 4)) return fmt::format("{} has build {} with the other sex", who, b.build);
  if (b.height_in < 60 || b.height_in > 92)
    return fmt::format("{} is {} inches tall, not 60 to 92", who, b.height_in);
  if (b.weight_lb < 100 || b.weight_lb > 350)
    return fmt::format("{} weighs {} pounds, not 100 to 350", who, b.weight_lb);
  for (const std::uint8_t skill : b.skills) {
    if (skill > 99) return fmt::format("{} has a skill of {}, past 99", who, skill);
  }
  if (!outfit_allowed(b.clothing))
    return fmt::format("{} wears outfit {}, which no editor offers", who, b.clothing);
  if (b.clothing_variant > 2) return fmt::format("{} has outfit colour {}, past 2", who, b.clothing_variant);
  if (b.shoes > 19) return fmt::format("{} wears shoes {}, past 19", who, b.shoes);
  for (const std::string* name : {&b.first_name, &b.last_name}) {
    // This limit counts bytes, unlike the side names' limit of 64 characters. An empty name
    // passes.
    if (name->size() > kMaxBallerName || !clean_text(*name))
      return fmt::format("{} has a name longer than 64 bytes or with a control character", who);
  }
  // The limits depend on the build, so the build's own check has to run first. They are exclusive:
  // with a limit of 8, face 7 passes and 8 does not.
  const auto kits = kovo_assets::db::kit_limits(b.build);
  if (b.look >= kits[0])
    return fmt::format("{} has face {}, past the {} of build {}", who, b.look, kits[0], b.build);
  if (b.hair_style != 0xFF && b.hair_style >= kits[1])
    return fmt::format("{} has hair style {}, past the {} of build {}", who, b.hair_style, kits[1], b.build);
  if (b.facial_hair_style > 30 && b.facial_hair_style != 0xFF)
    return fmt::format("{} has facial hair {}, past 30", who, b.facial_hair_style);
  if (!move_list_ok(b.layups, 6) || !move_list_ok(b.dunks, 11) || !move_list_ok(b.tricks, 11))
    return fmt::format("{} has a move list too long or a move past 92", who);
  return std::nullopt;
}

std::optional<std::string> ballers_rule(const std::vector<story::CreatedBaller>& ballers) {
  // Fresh for each list, so a slot clashes only with others of the same list.
  std::bitset<10> slots;
  for (const auto& b : ballers) {
    if (auto rule = baller_rule(b, slots)) return rule;
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::uint8_t> NetLooks::encode() const {
  std::vector<std::uint8_t> out(kHead.begin(), kHead.end());
  const std::vector<std::uint8_t> words = cheats::Settings{cheats}.to_bytes();
  out.insert(out.end(), words.begin(), words.end());
  for (const auto& side : sides) {
    for (const std::string* text : {&side.first, &side.second}) {
      // Low byte first. A full name of 64 four-byte characters is 256 bytes, written as 00 01, so
      // the high byte is really used.
      const std::string kept = first_chars(*text, kMaxNameChars);
      out.push_back(static_cast<std::uint8_t>(kept.size() & 0xFF));
      out.push_back(static_cast<std::uint8_t>(kept.size() >> 8));
      out.insert(out.end(), kept.begin(), kept.end());
    }
  }
  // The players travel inside an otherwise default story, so decode can use the story's own reader
  // and then take just its ballers.
  story::Story story;
  story.ballers = players;
  const auto saved = story.write();
  out.insert(out.end(), saved.begin(), saved.end());
  return out;
}

tl::expected<NetLooks, std::string> NetLooks::decode(std::span<const std::uint8_t> bytes) {
  const auto refuse = [] { return tl::unexpected(std::string(kInvalid)); };
  NetLooks looks;
  // No bytes at all is a valid answer: default looks, not a refusal.
  if (bytes.empty()) return looks;
  // The size test comes first; the head comparison and the word loop rely on 145 bytes being
  // there.
  if (bytes.size() < kWordsEnd || bytes.size() > kMaxBlob ||
      !std::equal(kHead.begin(), kHead.end(), bytes.begin()))
    return refuse();
  for (std::size_t k = 0; k < looks.cheats.size(); ++k) {
    // Word 2 lies at 5 + 4 * 2 = 13; the last, word 34, lies at 141 and ends at 145.
    const std::size_t at = 5 + 4 * k;
    const std::uint32_t word = std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
                               (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
    if (!word_allowed(k, word)) return refuse();
    looks.cheats[k] = word;
  }
  std::size_t at = kWordsEnd;
  for (auto& side : looks.sides) {
    for (std::string* text : {&side.first, &side.second}) {
      // The subtraction cannot wrap: `at` starts at 145, within the checked size, and moves on
      // only over bytes shown to be there.
      if (bytes.size() - at < 2) return refuse();
      const std::size_t n = std::size_t{bytes[at]} | (std::size_t{bytes[at + 1]} << 8);
      at += 2;
      if (n > kMaxTextBytes || n > bytes.size() - at) return refuse();
      text->assign(reinterpret_cast<const char*>(bytes.data() + at), n);
      if (!clean_text(*text)) return refuse();
      at += n;
    }
  }
  auto story = story::Story::read(bytes.subspan(at));
  if (!story) return refuse();
  // The rule's wording is dropped here; the caller gets kInvalid alone.
  if (ballers_rule(story->ballers)) return refuse();
  looks.players = std::move(story->ballers);
  return looks;
}

std::optional<std::string> NetLooks::broken_rule() const {
  if (auto rule = ballers_rule(players)) return rule;
  for (std::size_t k = 0; k < cheats.size(); ++k) {
    if (!word_allowed(k, cheats[k])) return fmt::format("cheat word {} is {}", k, cheats[k]);
  }
  for (const auto& side : sides) {
    for (const std::string* text : {&side.first, &side.second}) {
      // Checks the name as encode would cut it, so a control character after the 64th character
      // does no harm.
      if (!clean_text(first_chars(*text, kMaxNameChars))) return "a team name has a control character";
    }
  }
  // Only the finished blob shows its size, as the story save varies in length, so this encodes
  // everything once to measure it.
  if (encode().size() > kMaxBlob) return fmt::format("the created players' data is over {} bytes", kMaxBlob);
  return std::nullopt;
}

}  // namespace kovo_game::net_looks
