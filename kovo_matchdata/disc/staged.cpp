/*
 * Converts the staged scripts of the bank into checked sequence plans and samples where the ball
 * is held in their clips. config comes first: it gathers the script numbers in use, builds a plan
 * for each, lets add_finishers extend its ball cues, sorts them and validates the whole.
 * attach_hands then needs that result: it sends each plan through attach_playback, which walks the
 * same script again, and adds one hand track per animation. Unusable optional values in a script
 * fall back to defaults, while missing scripts, records or clips end the work with an error.
 */
#include "kovo_matchdata/disc/staged.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <variant>
#include <vector>

#include "base/vec.hpp"
#include "kovo_assets/io/bytes.hpp"
#include "kovo_sim/body/timing.hpp"

namespace kovo_matchdata::disc::staged {

namespace brevanto = kovo_sim::brevanto;
namespace timeline = kovo_assets::timeline;
using kovo_assets::clip::Vec3;

namespace {

// pi / 180 in single precision.
constexpr float kDegree = 0.017453292f;
constexpr float kRateUnit = 0.00390625f;  // 1/256
constexpr std::uint8_t kBallCueGroup = 0;
constexpr std::uint8_t kPlaybackGroup = 1;
constexpr std::uint8_t kEndGroup = 3;
constexpr std::uint16_t kRerunCommand = 0;
constexpr std::uint16_t kHoldCommand = 2;
constexpr std::uint16_t kHeldCue = 1;
constexpr std::uint16_t kShotCue = 2;
constexpr std::size_t kRightHand = 19;
constexpr std::size_t kLeftHand = 15;
constexpr std::uint16_t kSupportRoles = 6;  // roles 0..5 are players; role 6 never holds the ball

tl::unexpected<Error> refuse(std::string text) { return fail(Error::text(std::move(text))); }

// A u32 argument of a command, when its block is long enough to hold it.
std::optional<std::uint32_t> argument(const timeline::Command& c, std::size_t at) {
  // The last byte read is at + 3, so the speed at offset 16 needs a block of at least 20 bytes. A
  // shorter block yields nothing, and controls then uses its default.
  if (c.bytes.size() < at + 4) return std::nullopt;
  return kovo_assets::bytes::load_u32_le(c.bytes.data() + at);
}

// Points into the timeline's records, so it is valid only while that timeline lives and its
// records stay unchanged.
struct CommandView {
  const timeline::Record* record;
  const timeline::Command* command;
};

std::vector<CommandView> commands_of(const timeline::Timeline& script) {
  std::vector<CommandView> out;
  for (const auto& r : script.records) {
    if (const auto* c = std::get_if<timeline::Command>(&r.payload)) out.push_back({&r, c});
  }
  return out;
}

// Keeps record order, the order in which plan appends its actor tracks; attach_playback pairs the
// two lists by index.
std::vector<const timeline::Actor*> actors_of(const timeline::Timeline& script) {
  std::vector<const timeline::Actor*> out;
  for (const auto& r : script.records) {
    if (const auto* a = std::get_if<timeline::Actor>(&r.payload)) out.push_back(a);
  }
  return out;
}

// The hand a staged frame holds the ball in, by the clip's state bits as the game reads state words
// everywhere but in the opening toss: 0x4 the left hand, 0x8 the right, any other word midway. The
// toss's tip hand (World::tip_jump_tick) reads 0x4 as the right hand; the two differ on purpose,
// each as the console does it.
Vec3 chosen_point(std::uint32_t state, const Vec3& right, const Vec3& left) {
  switch (state & 0xC) {
    case 0x4:
      return left;
    case 0x8:
      return right;
    default:
      return kovo_base::vec::midpoint(right, left);
  }
}

}  // namespace

// One pass in record order with a different rule for each control: the earliest end marker wins,
// while the hold and the rerun are taken from the first command that qualifies.
Controls controls(const timeline::Timeline& script, std::uint32_t frames) {
  Controls out;
  bool rerun_taken = false;
  for (const CommandView& v : commands_of(script)) {
    const timeline::Command& c = *v.command;
    const std::uint32_t start = v.record->frame;
    const std::uint32_t length = v.record->parameter;
    if (c.command_kind == kEndGroup && c.id == 0) {
      // Records need not be in frame order, so the minimum is kept: markers at 120 and then 90
      // give 90.
      out.end_frame = out.end_frame ? std::min(*out.end_frame, start) : start;
    } else if (c.command_kind == kPlaybackGroup && c.id == kHoldCommand && !out.hold) {
      brevanto::Hold hold;
      hold.frame = start;
      // Held to 1 through 600 ticks: a length of 0 becomes 1 and 900 becomes 600.
      hold.ticks = length == 0 ? 1 : std::min<std::uint32_t>(length, 600);
      const auto code = argument(c, 8);
      hold.code = code && *code < 10 ? static_cast<std::uint8_t>(*code) : 0;
      hold.flag = argument(c, 12) == std::optional<std::uint32_t>(1) ? 1 : 0;
      out.hold = hold;
    } else if (c.command_kind == kPlaybackGroup && c.id == kRerunCommand && !rerun_taken && length <= 300) {
      // Set before the range is tested, so the first command of 300 frames or less settles the
      // matter even if it yields no rerun. A longer one is passed over and leaves the place free.
      rerun_taken = true;
      // Added in 64 bits so that a large start cannot wrap, then cut at the script's end: start
      // 150 and length 100 in a 200-frame script give 150 to 200. A start at or past the end gives
      // no rerun.
      const std::uint64_t end = std::min<std::uint64_t>(frames, std::uint64_t{start} + length);
      if (start < end) {
        brevanto::Rerun rerun;
        rerun.from = start;
        rerun.to = static_cast<std::uint32_t>(end);
        const auto speed = argument(c, 16);
        // Outside 25 to 150, or without the argument, the speed is 100; the range also makes the
        // cast to a byte lossless.
        rerun.speed = speed && *speed >= 25 && *speed <= 150 ? static_cast<std::uint8_t>(*speed) : 100;
        const auto camera = argument(c, 8);
        rerun.camera = camera && *camera < 10 ? static_cast<std::uint8_t>(*camera) : 0;
        out.rerun = rerun;
      }
    }
  }
  return out;
}

brevanto::SequencePlan plan(const timeline::Timeline& script, std::uint32_t number) {
  brevanto::SequencePlan p;
  // Kept as the way back to the script: attach_playback uses the id to index bank.timelines.
  p.id = number;
  p.binding = script.category;
  p.frames = script.frames;

  for (const auto& r : script.records) {
    const auto* a = std::get_if<timeline::Actor>(&r.payload);
    if (a == nullptr) continue;
    brevanto::ActorTrack t;
    t.start = r.frame;
    t.ticks = r.parameter;
    t.role = a->slot;
    t.x = a->position[0];
    t.y = a->position[1];
    t.z = a->position[2];
    // Degrees become radians here, so 90 is stored as about 1.571; the rate below is in 256ths, so
    // 128 is stored as 0.5.
    t.facing = static_cast<float>(a->facing) * kDegree;
    t.animation = a->animation;
    t.phase = 0.0f;
    t.rate = static_cast<float>(a->rate) * kRateUnit;
    t.keep_position = a->bytes_36[0] != 0;
    t.keep_facing = a->bytes_36[4] != 0;
    p.actors.push_back(t);
  }

  for (const timeline::ActorCurve& k : script.actor_curves()) {
    brevanto::Curve c;
    // A slot past a byte stays past the seven roles, so the plan's check still refuses it.
    c.actor = static_cast<std::uint8_t>(std::min<std::uint16_t>(k.actor, 255));
    c.channel = k.channel;
    c.interpolation = k.mode;
    c.start = k.start;
    c.end = k.end;
    // Only channel 3 is an angle and goes from degrees to radians, like the facing above. Its
    // slopes are scaled along with its end values, or the curve would change shape.
    const float unit = k.channel == 3 ? kDegree : 1.0f;
    c.from = k.channel == 3 ? k.from * unit : k.from;
    c.to = k.channel == 3 ? k.to * unit : k.to;
    c.tangent_in = k.channel == 3 ? k.from_slope * unit : k.from_slope;
    c.tangent_out = k.channel == 3 ? k.to_slope * unit : k.to_slope;
    p.curves.push_back(c);
  }

  for (const CommandView& v : commands_of(script)) {
    // The length is tested before the copy, because std::copy does not check the size of its
    // target.
    if (v.command->command_kind != kBallCueGroup || v.command->bytes.size() != 36) continue;
    brevanto::BallCue cue;
    cue.start = v.record->frame;
    cue.duration = v.record->parameter;
    std::copy(v.command->bytes.begin(), v.command->bytes.end(), cue.payload.begin());
    p.ball_cues.push_back(cue);
  }

  const Controls c = controls(script, p.frames);
  p.end_frame = c.end_frame;
  p.hold = c.hold;
  p.rerun = c.rerun;
  return p;
}

void add_finishers(brevanto::SequencePlan& plan, std::span<const kovo_assets::scripts::Finisher> finishers) {
  // Copied out first, because the loop below appends to plan.ball_cues, which may move its
  // elements and leave references into it dangling. It also keeps the loop to the cues that were
  // there at the start.
  std::vector<brevanto::BallCue> held;
  for (const auto& cue : plan.ball_cues) {
    if (cue.kind() == kHeldCue) held.push_back(cue);
  }
  for (const brevanto::BallCue& cue : held) {
    const std::int16_t role = cue.source();
    // Tested while still signed: a negative source would turn into a huge index in the cast below.
    if (role < 0 || role > 6) continue;
    // The finisher is found through what the holder is playing on the frame the cue starts. A role
    // without a pose at that moment gets none.
    const brevanto::Poses poses = plan.pose_at(static_cast<float>(cue.start));
    const auto& pose = poses[static_cast<std::size_t>(role)];
    if (!pose) continue;
    const std::uint16_t animation = pose->animation;
    const auto found =
        std::find_if(finishers.begin(), finishers.end(),
                     [&](const kovo_assets::scripts::Finisher& f) { return f.animation == animation; });
    // Only a finisher whose script reaches its end marker finishes a move.
    if (found == finishers.end() || !found->complete) continue;

    brevanto::FinishTrack track;
    track.role = static_cast<std::uint8_t>(role);
    track.start = cue.start;
    track.animation = animation;
    track.flags = found->last_9b_operand;
    track.move_row = kovo_sim::body::timing::finish_row(found->address);
    for (const auto& s : found->spans) {
      track.spans.push_back({s.start, s.length, static_cast<float>(s.from), static_cast<float>(s.to)});
    }
    plan.finishers.push_back(std::move(track));

    // Added in 64 bits and capped, so it cannot wrap to an early frame. A cue at 40 with a
    // finisher of length 25 puts the shot at 65.
    const std::uint64_t sum = std::uint64_t{cue.start} + found->length;
    const std::uint32_t shot = static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xFFFFFFFFu));
    // A shot at or past the plan's end is left out; the finish track added above stays.
    if (shot < plan.length()) {
      brevanto::BallCue cue_shot;
      cue_shot.start = shot;
      cue_shot.duration = 1;
      const std::uint16_t kind = kShotCue;
      const std::uint16_t source = static_cast<std::uint16_t>(role);
      const std::uint16_t target = 0xFFFF;  // -1: no target role
      cue_shot.payload[0] = static_cast<std::uint8_t>(kind);
      cue_shot.payload[1] = static_cast<std::uint8_t>(kind >> 8);
      cue_shot.payload[2] = static_cast<std::uint8_t>(source);
      cue_shot.payload[3] = static_cast<std::uint8_t>(source >> 8);
      cue_shot.payload[4] = static_cast<std::uint8_t>(target);
      cue_shot.payload[5] = static_cast<std::uint8_t>(target >> 8);
      // The first six bytes are the new kind, source and target, each as 16 bits with the low byte
      // first; the rest is carried over from the held cue.
      std::copy(cue.payload.begin() + 6, cue.payload.end(), cue_shot.payload.begin() + 6);
      plan.ball_cues.push_back(cue_shot);
    }
  }
}

Result<brevanto::Config> config(const timeline::ScriptBank& bank) {
  // Several slots can name the same script. The set plans each one once and puts the plans in
  // ascending script number.
  std::set<std::size_t> numbers;
  for (const auto& row : bank.region_scripts) {
    for (const auto& slot : row) {
      if (slot) numbers.insert(*slot);
    }
  }

  brevanto::Config c;
  c.regions = brevanto::RegionMap::from_rows(bank.regions);
  for (std::size_t r = 0; r < c.variants.size() && r < bank.region_scripts.size(); ++r) {
    for (std::size_t s = 0; s < brevanto::kVariantSlots; ++s) {
      const auto& slot = bank.region_scripts[r][s];
      // The slot stores the script's number, which equals the plan's id and not its position in
      // c.plans.
      if (slot) c.variants[r][s] = static_cast<std::uint32_t>(std::min<std::size_t>(*slot, 0xFFFFFFFFu));
    }
  }

  for (const std::size_t n : numbers) {
    if (n >= bank.timelines.size()) return refuse("missing staged script");
    brevanto::SequencePlan p = plan(bank.timelines[n], static_cast<std::uint32_t>(n));
    add_finishers(p, bank.finishers);
    // Shot cues were appended at the end, so order by start has to be restored. The stable sort
    // keeps cues with the same start as they were, script cues ahead of added shots.
    std::stable_sort(
        p.ball_cues.begin(), p.ball_cues.end(),
        [](const brevanto::BallCue& a, const brevanto::BallCue& b) { return a.start < b.start; });
    c.plans.push_back(std::move(p));
  }

  if (auto checked = c.validate(); !checked) return fail(checked.error());
  return c;
}

Result<void> attach_playback(brevanto::SequencePlan& plan, const timeline::ScriptBank& bank,
                             const kovo_assets::clip::Clips& clips) {
  if (plan.id >= bank.timelines.size()) return refuse("missing staged playback script");
  const std::vector<const timeline::Actor*> entries = actors_of(bank.timelines[plan.id]);
  // The loop below writes to plan.actors by the index of the script's actor, so both lists must
  // have the same length. Actors must not be added, dropped or reordered after plan.
  if (entries.size() != plan.actors.size()) return refuse("staged actor playback record count differs");

  std::array<bool, brevanto::kRoleCount> seen{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const timeline::Actor& entry = *entries[i];
    const timeline::Animation* record = bank.animation(entry.animation, false);
    if (record == nullptr) return refuse("missing staged playback animation");
    if (!record->name) return refuse("unnamed staged playback animation");
    const std::string& name = *record->name;
    const auto clip = clips.get(name);
    if (!clip) return refuse("missing staged playback clip " + name);
    const std::size_t frames = clip->frame_count();
    // Refused before the cast to 16 bits below, which would otherwise cut the count: 65537 would
    // become 1.
    if (frames > 65535) return refuse("staged playback clip too long");
    if (entry.slot >= brevanto::kRoleCount) return refuse("invalid staged playback slot");

    brevanto::NativePlayback native;
    native.loop_distance = bank.staged_loop_distance(entry.animation, false);
    native.linked_loop_distance = bank.staged_loop_distance(entry.animation, true);
    native.record = entry.bytes_36;
    native.frames = static_cast<std::uint16_t>(frames);
    native.speed = entry.rate;
    native.end_fraction = static_cast<std::uint16_t>(entry.word_32);
    // True for the first actor entry of each slot in script order: slots 0, 1, 0 give true, true,
    // false. The slot was checked above, before it is used as an index.
    native.first_in_slot = !seen[entry.slot];
    seen[entry.slot] = true;  // also for an entry refused below: the build stops anyway

    // Read as signed for the test, so a stored 0xFFFF counts as -1 and is refused.
    const auto speed = static_cast<std::int16_t>(entry.rate);
    const float advance = native.step();
    if (frames < 2 || frames > 2048 || speed <= 0 || entry.word_32 < 0 || entry.bytes_36[1] == 0 ||
        entry.bytes_36[9] != 0 || !std::isfinite(advance) || !(advance > 0.0f)) {
      return refuse("unsupported staged playback for " + name);
    }
    native.record[9] = 0;
    plan.actors[i].native = native;
  }
  return {};
}

Result<void> attach_hands(brevanto::Config& config, const timeline::ScriptBank& bank,
                          const kovo_assets::clip::Clips& clips,
                          std::span<const kovo_assets::qwml::Bone> skeleton) {
  // Playback is attached to every plan first, so an unsupported clip ends the work before any hand
  // position is sampled.
  for (auto& p : config.plans) {
    if (auto attached = attach_playback(p, bank, clips); !attached) return attached;
  }

  // An animation used by several actors or plans is sampled only once. Tracks of role 6 are left
  // out, as it needs no hands.
  std::set<std::uint16_t> animations;
  for (const auto& p : config.plans) {
    for (const auto& a : p.actors) {
      if (a.role < kSupportRoles) animations.insert(a.animation);
    }
  }

  std::vector<brevanto::HandTrack> hands;
  // A second body scale at which each hand is sampled again; the difference from the first sample
  // is kept as the width offset.
  const std::optional<Vec3> wide = Vec3{1.0f, 2.0f, 2.0f};
  for (const std::uint16_t n : animations) {
    const timeline::Animation* record = bank.animation(n, false);
    if (record == nullptr) return refuse("missing staged animation record");
    if (!record->name) return refuse("unnamed staged actor animation");
    const bool mirrored = record->linked;
    const auto clip = clips.get(*record->name);
    if (!clip) return refuse("missing staged clip " + *record->name);

    brevanto::HandTrack track;
    track.animation = n;
    for (std::size_t i = 0; i < clip->frame_count(); ++i) {
      const float t = static_cast<float>(i);
      const auto right = clip->joint_position(skeleton, kRightHand, mirrored, true, t);
      if (!right) return refuse("missing right hand");
      const auto left = clip->joint_position(skeleton, kLeftHand, mirrored, true, t);
      if (!left) return refuse("missing left hand");
      const std::uint32_t state = clip->state_at_mirrored(i, mirrored);
      const Vec3 p = chosen_point(state, *right, *left);
      const auto wide_right =
          clip->joint_position_with_body_scale(skeleton, kRightHand, mirrored, true, t, wide);
      if (!wide_right) return refuse("missing width-adjusted right hand");
      const auto wide_left =
          clip->joint_position_with_body_scale(skeleton, kLeftHand, mirrored, true, t, wide);
      if (!wide_left) return refuse("missing width-adjusted left hand");
      // Picked by the same state word as p, so both points belong to the same hand, or both to the
      // midpoint. If p has y 1.0 and q has y 1.5, the stored offset has y 0.5. Points and offsets
      // stay parallel, one pair per frame.
      const Vec3 q = chosen_point(state, *wide_right, *wide_left);
      track.points.push_back(p);
      track.width_offsets.push_back(kovo_base::vec::sub(q, p));
    }
    hands.push_back(std::move(track));
  }
  // Replaced only once all tracks are made, so a refusal above leaves the old hands in place.
  config.hands = std::move(hands);

  // config validated the plans before they had playback or hands, so the completed configuration
  // is checked again.
  if (auto checked = config.validate(); !checked) return fail(checked.error());
  return {};
}

}  // namespace kovo_matchdata::disc::staged
