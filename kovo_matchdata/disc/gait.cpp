/*
 * Builds the simulation's gait configuration by joining three sources: the gait records say which
 * rows matter, the script bank and the move scripts turn rows into clip names, and the clip set
 * supplies the state words. tables drives it: it converts the records, collects the rows flagged
 * for hand tables, then adds the hands for those, for one fixed clip and for the trick rows.
 * Missing names or clips are not errors here; they lead to absent or empty hand lists.
 */
#include "kovo_matchdata/disc/gait.hpp"

#include <set>

namespace kovo_matchdata::disc::gait {

namespace gs = kovo_sim::body::gait_select;
using kovo_assets::scripts::ClipTarget;

namespace {

constexpr std::uint32_t kHandTableFlag = 0x2;
constexpr std::uint8_t kTrickBank = 2;
constexpr std::uint8_t kAlternative = 0xF8;

bool names_clip(const ClipTarget& target, const kovo_assets::clip::Clips& clips) {
  return target.name && clips.get(*target.name) != nullptr;
}

// The hands of a clip reference's clip, or none when it names no clip.
std::vector<std::uint8_t> hands_of(const ClipTarget* target, const kovo_assets::clip::Clips& clips) {
  if (target == nullptr || !target->name) return {};
  const auto clip = clips.get(*target->name);
  return clip ? hand_bytes(*clip, target->linked) : std::vector<std::uint8_t>{};
}

}  // namespace

// Moves state bits 2 and 3 down to bits 0 and 1: 0x4 gives 1, 0x8 gives 2 and 0xC gives 3, both
// hands.
std::vector<std::uint8_t> hand_bytes(const kovo_assets::clip::Clip& clip, bool mirrored) {
  std::vector<std::uint8_t> out;
  out.reserve(clip.states.size());
  for (std::size_t i = 0; i < clip.states.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>((clip.state_at_mirrored(i, mirrored) >> 2) & 3));
  }
  return out;
}

const ClipTarget* trick_target(const kovo_assets::scripts::MoveScripts& move_scripts,
                               const kovo_assets::clip::Clips& clips, std::uint16_t row, bool follow) {
  const kovo_assets::scripts::MoveScript* script = move_scripts.playback_script(kTrickBank, row);
  if (script == nullptr) return nullptr;
  for (const auto& entry : script->blends) {
    if (entry.clips.empty() || !names_clip(entry.clips.front(), clips)) continue;
    if (follow) {
      // Modifier j belongs to clip j + 1, since the first clip has none. Only the first 0xF8
      // counts: if its clip is missing, the search stops and the entry's first clip is returned.
      for (std::size_t j = 0; j < entry.modifiers.size(); ++j) {
        if (entry.modifiers[j] != kAlternative) continue;
        if (j + 1 < entry.clips.size() && names_clip(entry.clips[j + 1], clips)) return &entry.clips[j + 1];
        break;
      }
    }
    return &entry.clips.front();
  }
  return nullptr;
}

gs::GaitRecord selection_record(const kovo_assets::gait::GaitRecord& r) {
  gs::GaitRecord g;
  g.clips = {r.row_a, r.row_b};
  g.category = r.word_a;
  g.identity = static_cast<std::int32_t>(r.word_b);
  g.handles = static_cast<std::int32_t>(r.word_c);
  g.stride = r.distance;
  g.low = r.float_b;
  g.high = r.float_c;
  g.flags = r.word_d;
  return g;
}

gs::GaitConfig tables(const kovo_assets::clip::Clips& clips, const kovo_assets::timeline::ScriptBank& bank,
                      const kovo_assets::scripts::MoveScripts& move_scripts,
                      const kovo_assets::gait::GaitData& data) {
  gs::GaitConfig config;

  // A set, because several records can name the same row; each is looked up once and the hand
  // lists come out in ascending row order.
  std::set<std::uint16_t> staged;
  for (const auto& r : data.records) {
    config.records.push_back(selection_record(r));
    if ((r.word_d & kHandTableFlag) != 0) {
      staged.insert(r.row_a);
      staged.insert(r.row_b);
    }
  }

  for (const std::uint16_t n : staged) {
    const kovo_assets::timeline::Animation* record = bank.animation(n, false);
    // An unnamed row gets no entry, while a named one whose clip is missing gets an entry with an
    // empty list.
    if (record == nullptr || !record->name) continue;
    const auto clip = clips.get(*record->name);
    config.record_hands.push_back(
        {n, clip ? hand_bytes(*clip, record->linked) : std::vector<std::uint8_t>{}});
  }

  if (const auto flair = clips.get("dribble_stand_flair_5_r")) config.flair_hands = hand_bytes(*flair, false);

  // Rows are 16-bit, so the cap keeps the cast below from wrapping to row 0.
  const std::size_t rows = std::min<std::size_t>(move_scripts.tricks.size(), 0x10000);
  for (std::size_t r = 0; r < rows; ++r) {
    const auto row = static_cast<std::uint16_t>(r);
    config.row_hands.push_back({row,
                                {hands_of(trick_target(move_scripts, clips, row, false), clips),
                                 hands_of(trick_target(move_scripts, clips, row, true), clips)}});
  }
  return config;
}

}  // namespace kovo_matchdata::disc::gait
