/*
 * Builds small 32-bit MIPS ELF objects in memory, damages or extends them, and checks what
 * qwml::Object::read makes of the bytes. An ObjectBuilder collects sections, symbols and
 * relocations; build() then fixes the layout and returns a BuiltObject whose offsets the later
 * patches need. Refused objects go through two parameterized suites: one compares the error, the
 * other also bounds memory and time. The shared string lookup is checked against bytes::cstr, and
 * the last test compares the relocation maps with readelf's output, or skips itself when that tool
 * is absent. Symbol numbers in the tests assume that a built object starts with a null symbol at 0
 * and a section symbol at 1.
 */
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kovo_assets/io/bytes.hpp"
#include "kovo_assets/models/qwml/object.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/models/qwml_writer.hpp"
#include "testkit/motion/anim_writer.hpp"

#include <gtest/gtest.h>

namespace qwml_object_test {
namespace {

using namespace kovo_assets;
using kovo_testkit::BuiltObject;
using kovo_testkit::ObjectBuilder;
using Bytes = std::vector<std::uint8_t>;

// Gives a success a text of its own, so a test that expected a failure reports "(no error)" in its
// comparison and does not ask a success for its error.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? std::string("(no error)") : r.error().message();
}

// 32 bytes of .data, a global at 8, a pointer at 4 to offset 16 (section symbol) and one at 12
// through the global (stored 0x10 + value 8 = 0x18), and an external at 20.
ObjectBuilder small_object() {
  ObjectBuilder b;
  b.data().fill(32);
  // The null symbol and the section symbol come first, so this one gets index 2 and the external
  // below gets 3.
  const std::uint32_t table = b.symbol("__Table:::a", 8);
  const std::uint32_t ext = b.undefined("__Runtime");
  b.pointer(4, 16);
  // pointer() takes the stored word as its second argument, while a bare relocate() does not, so
  // the word is patched in by hand here.
  b.data().patch_u32_le(12, 0x10);
  b.relocate(12, table);
  b.relocate(20, ext);
  return b;
}

TEST(QwmlObject, ReadsSymbolsDataAndBothRelocationMaps) {
  const BuiltObject built = small_object().build();
  auto object = qwml::Object::read(built.bytes);
  ASSERT_TRUE(object) << object.error().to_string();
  EXPECT_EQ(object->data_section, kovo_testkit::kQwmlData);
  EXPECT_EQ(object->data.size(), 32u);
  // The data is a view into the input and not a copy, so the input bytes must stay alive for as
  // long as object->data is read.
  EXPECT_EQ(object->data.data(), built.bytes.data() + built.data);
  ASSERT_EQ(object->symbols.size(), 4u);
  EXPECT_EQ(object->symbols[0].name, "");
  EXPECT_EQ(object->symbols[2].name, "__Table:::a");
  EXPECT_EQ(object->symbols[2].value, 8u);
  EXPECT_EQ(object->symbols[2].section, kovo_testkit::kQwmlData);
  EXPECT_EQ(object->symbols[3].section, 0u);
  const std::unordered_map<std::uint32_t, std::uint32_t> pointers = {{4, 16}, {12, 0x18}};
  EXPECT_EQ(object->pointers, pointers);
  // An external maps its location to a symbol index, not to a target: an undefined symbol has
  // section 0 and no place in this object.
  const std::unordered_map<std::uint32_t, std::uint32_t> externals = {{20, 3}};
  EXPECT_EQ(object->externals, externals);
}

// A target is the stored word plus the symbol's value, modulo 2^32: 0x20 + 0x100 = 0x120, and
// 0xFFFFFFF0 + 0x20 wraps to 0x10. At 8 the stored 1 is added once, to the second symbol's 0x20,
// which gives 0x21. None of these targets lies inside the 16 bytes of data, so a target out of
// range is not an error.
TEST(QwmlObject, PointerTargetsWrapAroundAndLaterRelocationsWin) {
  ObjectBuilder b;
  b.data().fill(16);
  const std::uint32_t at_0x100 = b.symbol("a", 0x100);
  const std::uint32_t at_0x20 = b.symbol("b", 0x20);
  b.data().patch_u32_le(0, 0x20);
  b.relocate(0, at_0x100);
  b.data().patch_u32_le(4, 0xFFFFFFF0u);
  b.relocate(4, at_0x20);
  b.pointer(8, 1).relocate(8, at_0x20);  // the second relocation at 8 replaces the first
  auto object = qwml::Object::read(b.build().bytes);
  ASSERT_TRUE(object) << object.error().to_string();
  EXPECT_EQ(object->pointers.at(0), 0x120u);
  EXPECT_EQ(object->pointers.at(4), 0x10u);
  EXPECT_EQ(object->pointers.at(8), 0x21u);
}

// A symbol entry takes 16 bytes, so 15 bytes hold none and 40 bytes hold two, with the last 8
// ignored. The extra table's entries continue the numbering after the null, section and "first"
// symbols, so its first entry is symbol 3.
TEST(QwmlObject, SymbolTableSizesCountWholeEntriesAndTablesFollowOneAnother) {
  for (const auto& [size, added] : std::vector<std::pair<std::size_t, std::size_t>>{{15, 0}, {40, 2}}) {
    ObjectBuilder b;
    b.data().fill(4);
    b.symbol("first", 0);
    Bytes table(size, 0);
    table[4] = 7;  // the value of the extra table's first entry
    b.section(".symtab2", 2, table, kovo_testkit::kQwmlStrtab);
    auto object = qwml::Object::read(b.build().bytes);
    ASSERT_TRUE(object) << object.error().to_string();
    ASSERT_EQ(object->symbols.size(), 3 + added) << size;
    EXPECT_EQ(object->symbols[2].name, "first");
    if (added) {
      EXPECT_EQ(object->symbols[3].value, 7u);
    }
  }
}

TEST(QwmlObject, UsesTheFirstDataSectionAndIgnoresOtherRelocationsAndSections) {
  ObjectBuilder b;
  b.data().u32_le(0xAABBCCDD);
  const std::uint32_t code = b.symbol("code", 0, kovo_testkit::kQwmlText);
  b.relocate(0, code);  // a symbol of .text: skipped
  // The two .data sections differ in size, 4 bytes against 8, so the size check below tells which
  // one was taken.
  b.section(".data", 1, {1, 2, 3, 4, 5, 6, 7, 8});
  // Relocations of .text naming symbols that do not exist are never read.
  b.section(".rel.text", 9, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, kovo_testkit::kQwmlSymtab,
            kovo_testkit::kQwmlText, 8);
  auto object = qwml::Object::read(b.build().bytes);
  ASSERT_TRUE(object) << object.error().to_string();
  EXPECT_EQ(object->data.size(), 4u);
  EXPECT_EQ(object->data_section, kovo_testkit::kQwmlData);
  EXPECT_TRUE(object->pointers.empty());
  EXPECT_TRUE(object->externals.empty());
}

// One refused input. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. The message is only the start of the expected text, which lets a
// case leave out numbers that depend on the layout.
struct BadObject {
  const char* name;
  std::function<Bytes()> make;
  const char* message;
};

// Takes the builder by value and applies the change after build(), because the offsets of headers,
// symbols and relocations are known only then.
Bytes patched(ObjectBuilder b, const std::function<void(BuiltObject&)>& change) {
  BuiltObject built = b.build();
  change(built);
  return built.bytes;
}

// The closures run long after this function has returned, so they hold the valid bytes and the
// patch values by copy. Only the innermost lambda of at16 captures by reference, and it is called
// before patched() returns.
std::vector<BadObject> bad_objects() {
  const Bytes valid = small_object().build().bytes;
  auto cut = [valid](std::size_t n) { return Bytes(valid.begin(), valid.begin() + static_cast<long>(n)); };
  auto at16 = [](std::size_t at, std::uint16_t v) {
    return [=] { return patched(small_object(), [&](BuiltObject& o) { o.patch_u16(at, v); }); };
  };
  // The order of the checks shows in the messages. Six bytes are enough to refuse the class or
  // byte order, before the rest of the header is needed. Cut at 40 bytes (0x28), the file still
  // holds the section table's offset at 0x20, so the first read to fail is the entry size at 0x2E.
  return {
      {"FiveBytes", [=] { return cut(5); }, "range 0x0+0x6 past end (0x5)"},
      {"BigEndianEncoding", [] { return Bytes{0x7F, 'E', 'L', 'F', 1, 2}; },
       "not a 32-bit little-endian ELF object"},
      {"SixtyFourBitClass",
       [=] {
         Bytes b = valid;
         // Byte 4 of an ELF file is its class: 1 for 32-bit, 2 for 64-bit.
         b[4] = 2;
         return b;
       },
       "not a 32-bit little-endian ELF object"},
      {"FortyBytes", [=] { return cut(40); }, "read of 2 bytes at 0x2e past end (0x28)"},
      {"EntrySize52", at16(0x2E, 52), "unexpected ELF section header layout"},
      {"NoSections", at16(0x30, 0), "unexpected ELF section header layout"},
      {"Sections257", at16(0x30, 257), "unexpected ELF section header layout"},
      {"NameTableIndexEqualToCount", at16(0x32, kovo_testkit::kQwmlSections),
       "unexpected ELF section header layout"},
      {"SectionTablePastTheFile",
       [] { return patched(small_object(), [](BuiltObject& o) { o.patch_u32(0x20, 0xFFFFFF00u); }); },
       "read of 4 bytes at 0xffffff00 past end"},
      {"SectionTableCutShort", [=] { return cut(valid.size() - 10); }, "read of 4 bytes at"},
      {"DataSectionRenamed", [] { return small_object().data_section(".rodata", 1).build().bytes; },
       "ELF object has no .data section"},
      {"DataSectionWithoutBits", [] { return small_object().data_section(".data", 8).build().bytes; },
       "ELF object has no .data section"},
      {"DataPastTheFile",
       [] {
         return patched(small_object(),
                        [](BuiltObject& o) { o.patch_u32(o.section_header(2) + 20, 0x100000); });
       },
       "range "},
      {"SymbolTableLinkNamesAMissingSection",
       [] {
         return patched(small_object(), [](BuiltObject& o) {
           // Valid section indices end at the count minus one, so the count itself is the smallest
           // link that names no section.
           o.patch_u32(o.section_header(kovo_testkit::kQwmlSymtab) + 24, kovo_testkit::kQwmlSections);
         });
       },
       "symbol table without strings"},
      {"SymbolNamePastTheFile",
       [] {
         // Entries are 16 bytes and begin with the name offset, so +32 is the name of symbol 2,
         // the first one the builder added.
         return patched(small_object(), [](BuiltObject& o) { o.patch_u32(o.symbols + 32, 0x7FFFFFF0); });
       },
       "string at "},
      {"RelocationNamesAMissingSymbol",
       [] {
         return patched(small_object(),
                        [](BuiltObject& o) { o.patch_u32(o.relocations + 4, (4u << 8) | 2); });
       },
       "relocation names a missing symbol"},
      {"DataRelocationInTheLastThreeBytes",
       [] { return patched(small_object(), [](BuiltObject& o) { o.patch_u32(o.relocations, 29); }); },
       "read of 4 bytes at 0x1d past end (0x20)"},
  };
}

class QwmlObjectBadInput : public testing::TestWithParam<BadObject> {};

TEST_P(QwmlObjectBadInput, FailsWithItsMessage) {
  auto object = qwml::Object::read(GetParam().make());
  ASSERT_FALSE(object);
  EXPECT_EQ(object.error().kind(), error::Error::Kind::Format);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(error_of(object).rfind(GetParam().message, 0), 0u) << error_of(object);
}

INSTANTIATE_TEST_SUITE_P(All, QwmlObjectBadInput, testing::ValuesIn(bad_objects()),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing stored at an external's location is needed to record it, so a location far past the 32
// bytes of data is accepted. A relocation that yields a pointer has to read its word and fails
// there. Relocation entries take 8 bytes, so +16 is the third one.
TEST(QwmlObject, UndefinedSymbolRelocationPastTheDataIsKept) {
  BuiltObject built = small_object().build();
  built.patch_u32(built.relocations + 16, 0x1000);  // the external's location
  auto object = qwml::Object::read(built.bytes);
  ASSERT_TRUE(object) << object.error().to_string();
  EXPECT_EQ(object->externals.at(0x1000), 3u);
}

// ---------------------------------------------------------------------------------------------
// Strings shared by many offsets
// ---------------------------------------------------------------------------------------------

TEST(QwmlStrings, AgreesWithTheByteReaderAtEveryOffsetInAnyOrder) {
  // Runs that end in a NUL, an empty string, and a tail without one.
  const Bytes buffer = {'a', 'b', 0, 0, 'c', 'd', 'e', 0, 'f', 'g'};
  // The buffer has 10 bytes, so offset 10 is its very end and 11 lies past it. Going up, down and
  // mixed shows that earlier lookups do not change a later answer.
  const std::vector<std::vector<std::size_t>> orders = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                                                        {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
                                                        {5, 1, 9, 4, 0, 7, 8, 2, 6, 3, 11, 10}};
  for (const auto& order : orders) {
    // A fresh object for each order, so nothing learned in one order can help or hide a mistake in
    // the next.
    qwml::Strings strings(buffer);
    for (std::size_t offset : order) {
      const auto want = bytes::cstr(buffer, offset);
      const auto got = strings.at(offset);
      ASSERT_EQ(bool(want), bool(got)) << offset;
      if (want) {
        EXPECT_EQ(bytes::latin1(*got), *want) << offset;
        // The result must point into the buffer itself: a copy with equal text would fail here.
        EXPECT_EQ(got->data(), buffer.data() + offset) << offset;
      } else {
        EXPECT_EQ(got.error(), want.error()) << offset;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Bounded work on crafted objects
// ---------------------------------------------------------------------------------------------

// 32768 symbols naming one string of 256 KiB: copied per symbol, 8 GiB of names.
Bytes symbols_naming_one_long_string() {
  ObjectBuilder b;
  b.data().fill(16);
  b.symbol(std::string(256 << 10, 'n'), 0);  // the first name after the null one: .strtab + 1
  kovo_testkit::Writer table;
  // Name offset 1 in each entry points at the same long string. The table adds only 16 bytes per
  // symbol, 512 KiB in all, which keeps the input small beside the names it asks for.
  for (int i = 0; i < 32768; ++i) table.u32_le(1).u32_le(0).u32_le(0).u32_le(0);
  b.section(".symtab2", 2, table.bytes(), kovo_testkit::kQwmlStrtab);
  return b.build().bytes;
}

// 249 section headers (the most the object may have) listing one table of 65536 entries: a
// symbol table (type 2) or relocations of .data (type 9).
Bytes headers_over_one_table(std::uint32_t type) {
  ObjectBuilder b;
  b.data().fill(16);
  kovo_testkit::Writer table;
  for (int i = 0; i < 65536; ++i) {
    if (type == 2)
      table.fill(16);
    else
      table.u32_le(0).u32_le((kovo_testkit::kQwmlDataSymbol << 8) | kovo_testkit::kRMips32);
  }
  const std::uint32_t link = type == 2 ? kovo_testkit::kQwmlStrtab : kovo_testkit::kQwmlSymtab;
  const std::uint32_t info = type == 2 ? 0 : kovo_testkit::kQwmlData;
  // Only this section carries the bytes. The 248 added next are empty and get their range by
  // patching, so the file holds the table once while its headers describe 249 * 65536, about 16
  // million entries.
  const std::uint16_t first = b.section(".table", type, table.bytes(), link, info);
  for (int i = 1; i < 249; ++i) b.section(".again", type, {}, link, info);
  BuiltObject built = b.build();
  // The table's file offset exists only after build(), which is why it is read back from the first
  // header.
  const std::uint32_t offset = bytes::load_u32_le(built.bytes.data() + built.section_header(first) + 16);
  // Relies on the added sections having consecutive indices: first + 1 to first + 248 are the
  // empty ones.
  for (std::size_t k = first + 1u; k < first + 249u; ++k) {
    built.patch_u32(built.section_header(k) + 16, offset);
    built.patch_u32(built.section_header(k) + 20, 65536 * (type == 2 ? 16 : 8));
  }
  return built.bytes;
}

// A plain function pointer is enough here, since the lambdas in the list below capture nothing.
struct CraftedObject {
  const char* name;
  Bytes (*make)();
  const char* message;
};

class QwmlObjectCrafted : public testing::TestWithParam<CraftedObject> {};

// The input is built before the meter is created, so the measurement is about reading it. If the
// object were accepted, error_of would return "(no error)" and the prefix check would fail.
TEST_P(QwmlObjectCrafted, IsRefusedWithinTheBudget) {
  const Bytes in = GetParam().make();
  kovo_testkit::Meter meter(std::size_t{256} << 20);
  const auto object = qwml::Object::read(in);
  EXPECT_LE(meter.peak(), kovo_testkit::budget(in.size(), 16, std::size_t{4} << 20));
  EXPECT_EQ(meter.refused(), 0u);
  EXPECT_LT(meter.elapsed(), kovo_testkit::kHangGuardSeconds);
  EXPECT_EQ(error_of(object).rfind(GetParam().message, 0), 0u) << error_of(object);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QwmlObjectCrafted,
    testing::Values(CraftedObject{"SymbolsNamingOneLongString", symbols_naming_one_long_string,
                                  "symbol names hold more than "},
                    CraftedObject{"SymbolTableHeadersOverOneTable", [] { return headers_over_one_table(2); },
                                  "symbol tables overlap"},
                    CraftedObject{"RelocationHeadersOverOneTable", [] { return headers_over_one_table(9); },
                                  "relocation tables overlap"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QwmlObject, NamesSharedByAFewSymbolsAreRead) {
  // Sixteen symbols naming one 1 KiB string, and tails of it: well within the names' budget.
  ObjectBuilder b;
  b.data().fill(16);
  b.symbol(std::string(1024, 'x'), 0);
  kovo_testkit::Writer table;
  // Entry i starts 64 * i characters into the string, so entry 15 is left with 1024 - 960 = 64 of
  // them. The sixteen names add up to 8704 bytes, and the value i shows that entries keep their
  // order.
  for (std::uint32_t i = 0; i < 16; ++i) table.u32_le(1 + 64 * i).u32_le(i).u32_le(0).u32_le(0);
  b.section(".symtab2", 2, table.bytes(), kovo_testkit::kQwmlStrtab);
  const auto object = qwml::Object::read(b.build().bytes);
  ASSERT_TRUE(object) << object.error().to_string();
  ASSERT_EQ(object->symbols.size(), 3u + 16);
  EXPECT_EQ(object->symbols[2].name, std::string(1024, 'x'));
  EXPECT_EQ(object->symbols[3 + 15].name, std::string(1024 - 64 * 15, 'x'));
  EXPECT_EQ(object->symbols[3 + 15].value, 15u);
}

// ---------------------------------------------------------------------------------------------
// The test kit's banks against binutils
// ---------------------------------------------------------------------------------------------

std::string readelf() {
  // The MIPS build of the tool is tried first. The probe's output is discarded, as only its exit
  // status counts.
  for (const char* tool : {"mipsel-linux-gnu-readelf", "readelf"}) {
    const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return tool;
  }
  // An empty name tells the caller to skip the test.
  return "";
}

// The status stays -1 when the command could not be started, so a check for 0 fails without a
// separate flag.
struct Command {
  int status = -1;
  std::string out;
};

Command run(const std::string& command) {
  Command r;
  // Error output is merged into the pipe, because the caller searches the text for warnings.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // Called only after the loop has read to the end of the output, so the child is not cut off
  // while still writing.
  r.status = pclose(pipe);
  return r;
}

kovo_testkit::BuiltBank every_encoding_bank() {
  using namespace kovo_testkit;
  // Three animations with different track encodings give the bank enough relocations for the
  // comparison with readelf to mean something.
  AnimBankBuilder b("ANIBIG");
  b.animation("raw",
              {raw_pose_quaternions({0, 2}, {{{0, 0, 0, 1}, {0, 1, 0, 0}}, {{1, 0, 0, 0}, {0, 0, 1, 0}}})},
              still_translation(2), constant_states(2, 0x5));
  b.animation("quat", {random_delta_quat(5, {0, 1, 2}, 8, 7)}, key_translation({{1, 2, 3}, {4, 5, 6}}),
              constant_states(5, 0x1001));
  b.animation("fast",
              {random_delta_q_fast(9, {0, 1}, 2, 3, 0x44), random_delta_single_q(9, {2, 3}, 1, 5, 0x44)},
              still_translation(9), constant_states(9, 0));
  return b.build();
}

TEST(QwmlObject, TestKitBankIsAnObjectBinutilsReadsAndAgreesOnRelocations) {
  const std::string tool = readelf();
  if (tool.empty()) GTEST_SKIP() << "binutils readelf is not installed";
  // Must stay in scope until the last command has run, since the file lives in it.
  const kovo_testkit::TempDir dir;
  const kovo_testkit::BuiltBank bank = every_encoding_bank();
  const std::filesystem::path file = dir.write("ANIBIG.BIN", bank.bytes);

  const Command all = run(tool + " -a -W '" + file.string() + "'");
  ASSERT_EQ(all.status, 0) << all.out;
  // A warning need not change the exit status, so the text is searched as well.
  EXPECT_EQ(all.out.find("Warning"), std::string::npos) << all.out;
  EXPECT_EQ(all.out.find("Error"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("REL (Relocatable file)"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("MIPS"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("__AnimationBank:::ANIBIG"), std::string::npos) << all.out;

  // The bank is a named variable, so object->data still points at live bytes when the stored words
  // are read below.
  auto object = qwml::Object::read(bank.bytes);
  ASSERT_TRUE(object) << object.error().to_string();
  // " 0000001c  00000102 R_MIPS_32  00000000  .data"  (offset, info, type, symbol value, name)
  const Command rel = run(tool + " -r -W '" + file.string() + "'");
  ASSERT_EQ(rel.status, 0) << rel.out;
  const std::regex line(R"(^\s*([0-9a-f]{8})\s+([0-9a-f]{8})\s+R_MIPS_32\s+([0-9a-f]{8})\s+(\S+))");
  std::map<std::uint32_t, std::uint32_t> pointers, externals;
  std::istringstream lines(rel.out);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    // Titles, column heads and blank lines do not match and are passed over.
    if (!std::regex_search(text, m, line)) continue;
    const auto offset = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16));
    // The info word holds the index above the 8-bit type: 0x00000102 is symbol 1 with type 2.
    const auto symbol = static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16) >> 8);
    const auto value = static_cast<std::uint32_t>(std::stoul(m[3], nullptr, 16));
    if (m[4] == "__AnimationRuntime") {
      externals[offset] = symbol;
    } else {
      // These relocations carry no addend of their own; it is the word stored at the location, so
      // the target is that word plus the printed symbol value.
      pointers[offset] = bytes::load_u32_le(object->data.data() + offset) + value;
    }
  }
  // Without this, a change in readelf's layout could leave the expression matching nothing, and
  // the failure below would be harder to trace to it.
  ASSERT_GT(pointers.size(), 20u);
  using Map = std::map<std::uint32_t, std::uint32_t>;
  // Copied into ordered maps so that both sides have one type and a mismatch prints in offset
  // order.
  EXPECT_EQ(pointers, Map(object->pointers.begin(), object->pointers.end()));
  EXPECT_EQ(externals, Map(object->externals.begin(), object->externals.end()));
}

}  // namespace
}  // namespace qwml_object_test
