// Any bytes as a console save: as a PlayStation 2 save (archive or bare game data), as a
// memory-card archive with its CRC word set right (so the fuzzer reaches the body), and as a
// GameCube save file; every record view and section of what parses is read.
#include "kovo_assets/disc/save.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

namespace {

using namespace kovo_assets::save;

std::size_t touch(const Ps2Save& save) {
  std::size_t sum = save.to_bytes().size();
  for (std::size_t i = 0; i < 33; ++i) {
    if (auto u = save.user_info(i)) {
      sum += u->name().size() + *u->counter(0) + u->progress_flags();
      for (std::size_t k = 0; k < 33; ++k) sum += u->challenge(k)->value;
      sum += static_cast<std::size_t>(*u->challenge_attempts(25));
    }
  }
  for (std::size_t i = 0; i < 11; ++i) {
    if (auto c = save.career_info(i))
      sum += c->team().name_part(0)->size() + c->player_ids()[0] + *c->counter(3);
    if (auto t = save.team_info(i)) sum += t->name_part(2)->size() + t->field_10();
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes in(data, size);
  std::size_t sum = 0;
  if (auto save = Ps2Save::read(in)) sum += touch(*save);

  if (size >= 92 && std::memcmp(data, "Ps2PowerSave", 12) == 0 && size <= MaxSave::kMaxFileSize) {
    std::vector<std::uint8_t> fixed(data, data + size);
    std::memset(fixed.data() + 12, 0, 4);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), fixed.data(), static_cast<uInt>(fixed.size()));
    for (int i = 0; i < 4; ++i) fixed[12 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    if (auto max = MaxSave::parse(fixed)) {
      if (max->files.empty() || max->files.size() > MaxSave::kMaxFiles) __builtin_trap();
      if (auto game = max->game_data()) sum += touch(*game);
    }
  }

  if (auto gci = GciSave::parse(in)) {
    (void)gci->validate_sections();
    for (std::size_t n = 0; n < 6; ++n) {
      if (auto s = gci->section(n)) sum += s->size();
    }
  }
  return sum == static_cast<std::size_t>(-1) ? 1 : 0;
}
