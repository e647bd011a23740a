// The committed seed inputs of the sound fuzz targets (kovo_audio/fuzz/corpus/<target>/) are read
// whole by their readers, so a fuzz run starts deep inside each reader rather than at its first
// refusal.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kovo_audio/aems/event_map.hpp"
#include "kovo_audio/aems/program.hpp"
#include "kovo_audio/music/music.hpp"
#include "kovo_audio/music/path.hpp"
#include "kovo_audio/sound/bank.hpp"
#include "kovo_audio/sound/patch.hpp"
#include "kovo_audio/sound/schl.hpp"
#include "kovo_audio/speech/banks.hpp"

#include <gtest/gtest.h>

namespace fuzz_seeds_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An empty string stands for success in all the readers below, so one string comparison both
// decides the result and shows the reason for a failure.
std::string error_of(const auto& result) { return result ? std::string() : result.error().message(); }

TEST(FuzzSeeds, EverySeedIsReadWhole) {
  // The tests find the corpus through this variable; without it the test stops here, before a path
  // is built from a null pointer.
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  ASSERT_NE(root, nullptr);
  // Each key is also the name of the corpus folder its reader is run on, so a new entry needs a
  // folder of the same name: directory_iterator throws if there is none.
  const std::map<std::string, std::function<std::string(const Bytes&)>> readers = {
      {"patch", [](const Bytes& b) { return error_of(kovo_audio::patch::Patch::parse(b)); }},
      {"bank",
       [](const Bytes& b) {
         auto bank = kovo_audio::bank::Bank::parse(b);
         if (!bank) return bank.error().message();
         // A bank that parses but holds nothing would leave the loop below with no clip to read,
         // so it counts as a failure.
         if (bank->patches.empty()) return std::string("no sounds");
         for (std::size_t i = 0; i < bank->patches.size(); ++i) {
           // Parsing the bank alone does not show that its sounds can be read, so every clip is
           // asked for and the first error is returned.
           if (auto clip = bank->clip(i); !clip) return clip.error().message();
         }
         return std::string();
       }},
      {"event_map", [](const Bytes& b) { return error_of(kovo_audio::aems::EventMap::parse(b)); }},
      {"program",
       [](const Bytes& b) {
         auto p = kovo_audio::aems::Program::parse(b);
         if (!p) return p.error().message();
         return p->modules.empty() ? std::string("no modules") : std::string();
       }},
      {"schl",
       [](const Bytes& b) {
         auto s = kovo_audio::schl::streams(b);
         if (!s) return s.error().message();
         return s->empty() ? std::string("no streams") : std::string();
       }},
      {"path", [](const Bytes& b) { return error_of(kovo_audio::path::Map::parse(b)); }},
      {"music",
       [](const Bytes& b) {
         // The song reader returns a plain list with no error, so an empty list is the one sign of
         // a bad seed.
         return kovo_audio::music::songs(std::string(b.begin(), b.end())).empty() ? std::string("no songs")
                                                                                  : std::string();
       }},
      {"speech",
       [](const Bytes& b) {
         auto t = kovo_audio::speech::HeaderTable::parse(b, 0);
         if (!t) return t.error().message();
         return t->headers.empty() ? std::string("no banks") : std::string();
       }},
      {"adpcm", [](const Bytes& b) { return b.size() > 6 ? std::string() : std::string("too short"); }},
  };
  const std::filesystem::path corpus = std::filesystem::path(root) / "kovo_audio" / "fuzz" / "corpus";
  std::size_t seeds = 0;
  for (const auto& [target, read] : readers) {
    for (const auto& entry : std::filesystem::directory_iterator(corpus / target)) {
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses keep this from being read as a function declaration. A file that
      // cannot be opened gives no bytes.
      const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(read(bytes), "") << entry.path();
      ++seeds;
    }
  }
  // Guards against a pass over empty folders; the total over all folders is compared, nine readers
  // asking for at least nine seeds.
  EXPECT_GE(seeds, readers.size());
}

}  // namespace
}  // namespace fuzz_seeds_test
