/*
 * Turns created ballers into ordinary player records and supplies the random names offered when
 * naming one. apply_all first makes room in the player table, then runs apply for each baller,
 * which sends the numeric values through a Writer that keeps a record's typed field and its raw
 * cell in step. Skills are stored as ratings, so skill_level translates them back wherever a rule
 * is stated in levels, as for the threes rating and max_skills.
 */
#include "kovo_game/data/ballers.hpp"

#include <algorithm>
#include <array>

namespace kovo_game::ballers {

Names Names::from(std::span<const kovo_assets::locale::LocaleText> texts) {
  Names out;
  for (const auto& text : texts) {
    std::vector<std::string>* list = text.name == "random_first.txt"          ? &out.first
                                     : text.name == "random_first_female.txt" ? &out.first_female
                                     : text.name == "random_last.txt"         ? &out.last
                                                                              : nullptr;
    if (list == nullptr) continue;
    list->clear();
    for (const std::string& line : text.lines) {
      if (!line.empty() && line != "n/a") list->push_back(line);
    }
  }
  return out;
}

Names Names::load(kovo_assets::iso::Iso& iso) {
  const auto texts = kovo_assets::locale::read(iso, "/LOCALE/XLOC_FE.EUS");
  if (!texts) return {};
  return from(*texts);
}

namespace {

// Inclusive upper bounds: six of them split the ratings into levels 0..6. The rating tables below
// repeat each bound at the same index, so a rating written for a level reads back as that level.
constexpr std::array<std::uint8_t, 6> kShotBounds{9, 30, 50, 70, 80, 90};
constexpr std::array<std::uint8_t, 6> kOtherBounds{0, 20, 40, 60, 80, 90};
constexpr std::array<std::uint8_t, 7> kShotRatings{9, 30, 50, 70, 80, 90, 98};
constexpr std::array<std::uint8_t, 7> kOtherRatings{0, 20, 40, 60, 80, 90, 98};
// The threes rating by Shots level, and the speed by build 0..5 (a build above 5 runs as 5).
constexpr std::array<std::int16_t, 7> kThrees{0, 10, 20, 40, 60, 80, 90};
constexpr std::array<std::int16_t, 6> kSpeed{85, 75, 65, 55, 80, 70};

// Record fields by their column in the player table.
enum Column : std::size_t {
  kHeight = 8,
  kWeight = 9,
  kModelHeight = 10,
  kModelWeight = 11,
  kFemale = 12,
  kPortrait = 14,
  // The rating slot is added to this column, so the speed in slot 8 lands in column 24.
  kRatings = 16,  // shots, threes, dunks, rebounds, power, blocks, steals, handles, speed, 9, 10
  kBuild = 30,
  kLook = 32,
  kClothing = 36,
  kShoes = 38,
  kHairStyle = 39,
  kHairColor = 40,
  kFacialHairStyle = 41,
  kFacialHairColor = 42,
};

// The rating slots of skills 0..6 (Shots, Dunks, Power, Blocks, Steals, Handles, Rebounds).
constexpr std::array<std::size_t, 7> kSkillRating{0, 2, 4, 5, 6, 7, 3};
// Slots 1 and 8 are absent from the skill table because apply derives them from the Shots level
// and the build.
constexpr std::size_t kThreesRating = 1;
constexpr std::size_t kSpeedRating = 8;

// A saved style byte: 0xFF (none) and every value above 127 read as the signed byte they are.
std::int16_t sign_extended(std::uint8_t style) { return static_cast<std::int8_t>(style); }

// Writes through a reference to the record. A row with too few cells still gets its typed field,
// and the row is not lengthened.
struct Writer {
  kovo_assets::db::Player& r;
  void put(std::size_t column, std::int16_t value, std::int16_t& field) const {
    field = value;
    if (column < r.cells.size()) r.cells[column] = value;
  }
  void put_flag(std::size_t column, bool value, bool& field) const {
    field = value;
    if (column < r.cells.size()) r.cells[column] = value ? 1 : 0;
  }
  void rating(std::size_t slot, std::int16_t value) const { put(kRatings + slot, value, r.ratings[slot]); }
};

}  // namespace

// Counts the bounds that lie below the rating. Shots 50 passes 9 and 30 but not 50 and is level 2,
// while 51 is level 3. A rating above 90 passes all six bounds, so the index test has to come
// before the comparison.
std::uint8_t skill_level(std::size_t skill, std::uint8_t rating) {
  const auto& bounds = skill == 0 ? kShotBounds : kOtherBounds;
  std::uint8_t level = 0;
  while (level < bounds.size() && rating > bounds[level]) ++level;
  return level;
}

std::uint8_t skill_rating(std::size_t skill, std::uint8_t level) {
  const auto& ratings = skill == 0 ? kShotRatings : kOtherRatings;
  return ratings[std::min<std::size_t>(level, ratings.size() - 1)];
}

// The first skill below level 5 settles the answer. Ratings of 90 throughout are all level 5 and
// still give false; raising one of them to 91 gives true.
bool max_skills(const CreatedBaller& baller) {
  bool top = false;
  for (std::size_t k = 0; k < baller.skills.size(); ++k) {
    const std::uint8_t level = skill_level(k, baller.skills[k]);
    if (level < 5) return false;
    top = top || level == 6;
  }
  return top;
}

void apply(kovo_assets::db::Player& record, const CreatedBaller& b) {
  const Writer w{record};
  record.firstName = b.first_name;
  record.lastName = b.last_name;
  w.put_flag(kFemale, b.female, record.female);
  w.put(kBuild, b.build, record.build);
  w.put(kHeight, b.height_in, record.heightIn);
  w.put(kModelHeight, b.height_in, record.modelHeightIn);
  w.put(kWeight, static_cast<std::int16_t>(b.weight_lb), record.weightLb);
  w.put(kModelWeight, static_cast<std::int16_t>(b.weight_lb), record.modelWeightLb);
  w.put(kLook, b.look, record.look);
  w.put(kHairStyle, sign_extended(b.hair_style), record.hairStyle);
  w.put(kHairColor, b.hair_color, record.hairColor);
  // The stored style is ignored for a female baller; -1 is the same value that 0xFF gives through
  // sign_extended.
  w.put(kFacialHairStyle, b.female ? std::int16_t{-1} : sign_extended(b.facial_hair_style),
        record.facialHairStyle);
  w.put(kFacialHairColor, b.facial_hair_color, record.facialHairColor);
  // The colour in bits 14..15: colour 2 of outfit 32767 is 0xFFFF, kept as that pattern.
  const auto clothing = static_cast<std::uint16_t>(b.clothing_variant * 16384u + b.clothing);
  // Patterns with bit 15 set become negative: colour 2 with outfit 5 is 32773, stored as -32763. A
  // reader must convert back to 16 unsigned bits before splitting it.
  w.put(kClothing, static_cast<std::int16_t>(clothing), record.clothing);
  w.put(kShoes, b.shoes, record.shoes);
  w.put(kPortrait, std::min<std::uint8_t>(b.icon, 6), record.portrait);
  for (std::size_t skill = 0; skill < b.skills.size(); ++skill)
    w.rating(kSkillRating[skill], b.skills[skill]);
  // Shots 70 is level 3 and gives threes 40. skill_level never exceeds 6, which keeps the index
  // inside the seven entries.
  w.rating(kThreesRating, kThrees[skill_level(0, b.skills[0])]);
  // Builds past the table run as build 5.
  w.rating(kSpeedRating, kSpeed[std::min<std::size_t>(b.build, kSpeed.size() - 1)]);
}

void apply_all(std::vector<kovo_assets::db::Player>& players, const Story& story) {
  if (story.ballers.empty()) return;
  std::size_t needed = 0;
  // One past the highest record in use: slot 2 needs a table of 237 rows.
  for (const CreatedBaller& b : story.ballers) needed = std::max(needed, kFirstRecord + 1 + b.slot);
  // Record 234 is the template for new rows, so a table too short to hold it cannot grow. Growth
  // finishes before any baller is written, so the copies carry that record as it came in, not the
  // baller of slot 0.
  if (players.size() > kFirstRecord) {
    while (players.size() < needed) {
      kovo_assets::db::Player copy = players[kFirstRecord];
      // The size before the push is the row the copy will occupy.
      copy.index = players.size();
      players.push_back(std::move(copy));
    }
  }
  for (const CreatedBaller& b : story.ballers) {
    const std::size_t record = kFirstRecord + b.slot;
    if (record < players.size()) apply(players[record], b);
  }
}

}  // namespace kovo_game::ballers
