/*
 * Reads two record tables in the executable and turns the scripts they name into lists of timed
 * frame moves. For a record that is kept, the registry gives the end of the script body,
 * collect_body decodes what is reachable inside it, and walk turns the decoded instructions into
 * spans. Results are cached by script start address, and one decode budget is shared by all the
 * bodies, so total work stays bounded however the records overlap.
 */
#include "kovo_assets/anim_scripts/finishers.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "kovo_assets/anim_scripts/bytecode.hpp"

namespace kovo_assets::scripts {

namespace {

constexpr std::uint32_t kEndMarker = 21;
constexpr std::uint8_t kAbsoluteMove = 0xEE;

// Every instruction reachable from `start` inside [start, end), by address. Branches that leave
// the body are dropped.
Result<std::map<std::uint32_t, Instruction>> collect_body(const Executable& exe,
                                                          std::span<const AnimationRecord> records,
                                                          std::uint32_t start, std::uint32_t end,
                                                          DecodeBudget& budget) {
  std::set<std::uint32_t> pending = {start};
  std::map<std::uint32_t, Instruction> body;
  while (!pending.empty()) {
    const std::uint32_t a = *pending.begin();
    pending.erase(pending.begin());
    // The contains test is what ends loops: a backward branch queues an address that is already
    // decoded, and it is dropped here.
    if (body.contains(a) || a < start || a >= end) continue;
    // The console walks the body without a limit. A body of thousands of reachable instructions
    // is not a finisher's; it is refused, as the move scripts' exploration refuses its runaways.
    if (body.size() == kFinisherInstructionLimit)
      return fail(error::Error::format("finisher instruction limit"));
    KOVO_TRY(Instruction ins, decode(exe, records, a));
    if (!budget.spend(ins, a)) {
      return fail(error::Error::format("finishers decode more than {} instruction bytes", budget.limit()));
    }
    if (ins.next > end) return fail(error::Error::format("finisher operand exceeds body"));
    pending.insert(ins.targets.begin(), ins.targets.end());
    // An instruction that ends exactly at the body's end is accepted, but nothing after it is
    // queued.
    if (ins.next < end && ins.falls_through) pending.insert(ins.next);
    body.emplace(a, std::move(ins));
  }
  return body;
}

// Goes through the instructions in address order without following branches, so moves on both
// sides of a branch are added to one timeline. An early return is not an error: the spans gathered
// so far are kept and complete stays false.
Result<Finisher> walk(const Executable& exe, const std::map<std::uint32_t, Instruction>& body) {
  Finisher f;
  std::int32_t frame = 0;
  for (const auto& [at, ins] : body) {
    switch (ins.opcode) {
      case 0x83: {
        KOVO_TRY(std::uint32_t marker, exe.word(at + 1));
        if (marker == kEndMarker) {
          f.complete = true;
          return f;
        }
        break;
      }
      case 0x8D: {
        KOVO_TRY(std::uint8_t form, exe.byte(at + 1));
        if (form != kAbsoluteMove) return f;
        KOVO_TRY(std::uint8_t to, exe.byte(at + 2));
        KOVO_TRY(std::uint8_t ticks, exe.byte(at + 3));
        if (ticks == 0 || ticks >= 0x80) return f;
        const auto target = static_cast<std::int32_t>(static_cast<std::int8_t>(to));
        // The length so far is the new span's start. From frame 0, a move to 10 over 5 ticks and
        // then to 0xF6 (-10) over 3 gives {0, 5, 0, 10} and {5, 3, 10, -10}, with length 8.
        f.spans.push_back(FinisherSpan{f.length, ticks, frame, target});
        f.length += ticks;
        frame = target;
        break;
      }
      case 0x8E:
        // No span is added and no time passes, so the next span's from can differ from the
        // previous span's to.
        if (ins.blend) frame = ins.blend->frame;
        break;
      case 0x9B: {
        KOVO_TRY(std::uint32_t operand, exe.word(at + 1));
        f.last_9b_operand = operand;
        break;
      }
      default:
        break;
    }
  }
  return f;
}

}  // namespace

Result<std::vector<Finisher>> finishers_from_executable(bytes::Bytes bytes) {
  KOVO_TRY(Executable exe, Executable::make(bytes, "finishers"));
  KOVO_TRY(Registry registry, read_registry(exe, RegistryOrder::AddressFirst));
  KOVO_TRY(std::vector<AnimationRecord> records, read_animation_records(exe));

  DecodeBudget budget(exe);
  // Finishers of one script share its walk; each keeps its own spans, at most one per four
  // decoded bytes in all.
  std::map<std::uint32_t, Finisher> walked;
  std::size_t spans = 0;
  // One span takes a four-byte instruction: opcode, form, frame and ticks.
  const std::size_t span_limit = budget.limit() / 4;
  std::vector<Finisher> finishers;
  for (std::size_t t = 0; t < std::size(kFinisherTables); ++t) {
    for (std::uint32_t i = 0; i < kFinisherCounts[t]; ++i) {
      const std::uint32_t record = kFinisherTables[t] + kFinisherRecordSize * i;
      KOVO_TRY(std::uint32_t animation, exe.word(record));
      if (animation < kFirstFinisherAnimation || animation >= kAnimationRecordCount) continue;
      // Runs before the script address is read, so a later record for the same animation cannot
      // cause a failure through its script.
      if (std::any_of(finishers.begin(), finishers.end(),
                      [&](const Finisher& f) { return f.animation == animation; })) {
        continue;
      }
      KOVO_TRY(std::uint32_t start, exe.word(record + 4));
      // upper_bound looks strictly above start, so an entry at start itself is not mistaken for
      // the end.
      const auto boundary = registry.upper_bound(start);
      if (boundary == registry.end()) return fail(error::Error::format("finisher lacks registry boundary"));
      auto known = walked.find(start);
      if (known == walked.end()) {
        KOVO_TRY(auto body, collect_body(exe, records, start, boundary->first, budget));
        KOVO_TRY(Finisher w, walk(exe, body));
        known = walked.emplace(start, std::move(w)).first;
      }
      // Counted for each finisher, cached or not, and before the copy below is made, because
      // shared walks still cost memory when copied.
      spans += known->second.spans.size();
      if (spans > span_limit)
        return fail(error::Error::format("finishers hold more than {} spans", span_limit));
      Finisher f = known->second;
      f.address = start;
      f.animation = static_cast<std::uint16_t>(animation);
      finishers.push_back(std::move(f));
    }
  }
  return finishers;
}

}  // namespace kovo_assets::scripts
