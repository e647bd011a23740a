/*
 * Reads an event map into vectors of actions, targets, events and globals. The header gives the
 * count and offset of the four tables; parse() checks a table as a whole and then reads its
 * records. Lists go through Bytes::list(), which makes its own checks and charges the same Tally
 * as the tables, so heavy sharing of ranges runs into one common cap.
 */
#include "kovo_audio/aems/event_map.hpp"

#include "kovo_audio/aems/bytes.hpp"

namespace kovo_audio::aems {

namespace {

using kovo_assets::fail;
using kovo_assets::error::Error;

constexpr std::uint64_t kAction = 24, kTarget = 16, kEvent = 32, kList = 8;

}  // namespace

Result<EventMap> EventMap::parse(std::span<const std::uint8_t> data) {
  if (data.size() < 2 || data[0] != 'W' || data[1] != 'Q') return fail(Error::format("not an AEM event map"));
  const Bytes bytes(data);
  Tally tally(data.size(), "event map larger than its file");
  KOVO_TRY(const std::uint16_t action_count, bytes.u16(8));
  KOVO_TRY(const std::uint16_t target_count, bytes.u16(10));
  KOVO_TRY(const std::uint16_t event_count, bytes.u16(12));
  KOVO_TRY(const std::uint16_t global_count, bytes.u16(14));
  // Offsets are widened to 64 bits, so adding record strides to them cannot wrap.
  KOVO_TRY(const std::uint64_t actions_at, bytes.u32(16));
  KOVO_TRY(const std::uint64_t targets_at, bytes.u32(20));
  KOVO_TRY(const std::uint64_t events_at, bytes.u32(24));
  KOVO_TRY(const std::uint64_t globals_at, bytes.u32(28));

  // A table is read record by record; every read failing alike, the whole table is checked at
  // once (each record's last field included) before room is made for it.
  auto table = [&bytes](std::uint64_t at, std::uint64_t count, std::uint64_t stride, std::uint64_t read) {
    // The last record is tested up to its last byte read: 3 actions at offset 100 need the file to
    // reach 100 + 24 * 2 + 16 = 164, not 172. A count of 0 must be handled apart, as count - 1
    // would wrap.
    return count == 0 ? Result<void>{} : bytes.need(at + stride * (count - 1), 1, read);
  };

  EventMap map;
  KOVO_TRY_VOID(table(actions_at, action_count, kAction, 16));
  KOVO_TRY_VOID(tally.take(action_count, sizeof(ParamAction)));
  map.actions.reserve(action_count);
  for (std::uint64_t k = 0; k < action_count; ++k) {
    const std::uint64_t at = actions_at + kAction * k;
    map.actions.push_back({static_cast<std::int32_t>(bytes.at_u32(at)),
                           static_cast<std::int32_t>(bytes.at_u32(at + 4)), bytes.at_u16(at + 8),
                           bytes.at_u16(at + 10), bytes.at_u32(at + 12)});
  }
  KOVO_TRY_VOID(table(targets_at, target_count, kTarget, 8));
  KOVO_TRY_VOID(tally.take(target_count, sizeof(Target)));
  map.targets.reserve(target_count);
  for (std::uint64_t k = 0; k < target_count; ++k) {
    const std::uint64_t at = targets_at + kTarget * k;
    map.targets.push_back({bytes.at_u16(at), bytes.at_u16(at + 2), bytes.at_u32(at + 4)});
  }
  // The 30 bytes end with the item count of the third list header: 24 + 6.
  KOVO_TRY_VOID(table(events_at, event_count, kEvent, 30));
  KOVO_TRY_VOID(tally.take(event_count, sizeof(EventDef)));
  map.events.reserve(event_count);
  for (std::uint64_t k = 0; k < event_count; ++k) {
    const std::uint64_t at = events_at + kEvent * k;
    EventDef& e = map.events.emplace_back();
    // The count is signed, so 0xFFFF reads as -1 and gives no lists.
    const auto lists = static_cast<std::int16_t>(bytes.at_u16(at));
    const std::uint64_t headers = bytes.at_u32(at + 4);
    if (lists > 0) {
      // Charged before the reserve, so a count the budget cannot bear fails without the memory
      // being taken.
      KOVO_TRY_VOID(tally.take(static_cast<std::uint64_t>(lists), sizeof(std::vector<std::uint32_t>)));
      e.param_lists.reserve(static_cast<std::size_t>(lists));
      for (std::int16_t p = 0; p < lists; ++p) {
        KOVO_TRY(auto items, bytes.list(headers + kList * std::uint64_t(p), tally));
        e.param_lists.push_back(std::move(items));
      }
    }
    KOVO_TRY(e.start_targets, bytes.list(at + 8, tally));
    KOVO_TRY(e.steer_targets_unflagged, bytes.list(at + 16, tally));
    KOVO_TRY(e.steer_targets, bytes.list(at + 24, tally));
  }
  KOVO_TRY_VOID(table(globals_at, global_count, kList, 6));
  // No charge is made here, because list() counts a vector for each global.
  map.globals.reserve(global_count);
  for (std::uint64_t g = 0; g < global_count; ++g) {
    KOVO_TRY(auto items, bytes.list(globals_at + kList * g, tally));
    map.globals.push_back(std::move(items));
  }
  return map;
}

}  // namespace kovo_audio::aems
