// Seed inputs of the fuzz targets that read whole files, of the sizes the disc's own files have
// (256 KiB and more where the format allows), made with the test kit's writers. The seeds are
// committed under kovo_assets/fuzz/corpus/<target>/; after changing a writer, write them again:
//   KOVO_SOURCE_DIR=$PWD build/release/kovo_assets/kovo_assets_tests
//       --gtest_also_run_disabled_tests --gtest_filter='FuzzSeeds.DISABLED_WriteFuzzSeeds'
// Beside them, containers whose many entries all point at one member: the shape that made readers
// decode or copy one region once per sharer, for the fuzzer to vary.
// The tests that run every time check that each large seed is read whole by its reader, so a fuzz
// run starts from files that reach deep into the reader rather than from its first refusal, and
// that each sharing seed stays within the house budget.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "kovo_assets/anim_scripts/finishers.hpp"
#include "kovo_assets/anim_scripts/move_scripts.hpp"
#include "kovo_assets/art/fe.hpp"
#include "kovo_assets/art/font.hpp"
#include "kovo_assets/art/hires.hpp"
#include "kovo_assets/art/ssh.hpp"
#include "kovo_assets/db/records.hpp"
#include "kovo_assets/db/roster_mod.hpp"
#include "kovo_assets/db/table.hpp"
#include "kovo_assets/disc/big.hpp"
#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/disc/locale.hpp"
#include "kovo_assets/disc/lzari.hpp"
#include "kovo_assets/disc/refpack.hpp"
#include "kovo_assets/models/crowd.hpp"
#include "kovo_assets/models/qwml/model.hpp"
#include "kovo_assets/models/qwml/object.hpp"
#include "kovo_assets/motion/anim.hpp"
#include "kovo_assets/motion/overlays.hpp"
#include "kovo_assets/motion/timeline.hpp"
#include "testkit/art/font_writer.hpp"
#include "testkit/art/ssh_writer.hpp"
#include "testkit/db/db_tables.hpp"
#include "testkit/disc/big_writer.hpp"
#include "testkit/disc/iso_writer.hpp"
#include "testkit/disc/locale_writer.hpp"
#include "testkit/disc/lzari_writer.hpp"
#include "testkit/disc/refpack_writer.hpp"
#include "testkit/executable/scripts_writer.hpp"
#include "testkit/host/temp.hpp"
#include "testkit/meter/alloc_meter.hpp"
#include "testkit/models/crowd_writer.hpp"
#include "testkit/models/model_writer.hpp"
#include "testkit/motion/anim_writer.hpp"
#include "testkit/motion/staged_writer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spng.h>

namespace fuzz_seeds_test {
namespace {

using namespace kovo_assets;
using Bytes = std::vector<std::uint8_t>;

// 262,144 bytes. It is the unpacked size of the refpack and lzari seeds, which their checks
// compare with or pass on, and the code segment in executable() is sized from it.
constexpr std::size_t kLarge = std::size_t{256} << 10;

// The target is both the key of the reader maps in the tests and the corpus folder the seed is
// written to, and the name is the file name there. Two seeds with the same target and name would
// overwrite each other on disk; "large.bin" can serve twice because its targets differ.
struct Seed {
  std::string target;
  std::string name;
  Bytes bytes;
};

// A small linear congruential generator: the seeds are the same on every machine.
struct Lcg {
  std::uint32_t state;
  // The state wraps modulo 2^32 by unsigned arithmetic. The low eight bits are dropped because in
  // such a generator they repeat after at most 256 steps, so a draw lies in 0 to 0xFFFFFF. From
  // state 0 the first state is 1013904223 and the first draw 3960563.
  std::uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

// Table-like text: words, numbers and line ends, as compressible as the disc's text files.
std::string text(std::size_t size, std::uint32_t seed) {
  static const char* words[] = {"player",  "team",      "court",     "dunk",     "layup", "block", "steal",
                                "rebound", "crossover", "alley-oop", "fadeaway", "three", "rim",   "net"};
  Lcg rng{seed};
  std::string s;
  while (s.size() < size) {
    // The 14 is the length of the word list and has to change with it: a larger divisor would
    // index past the array, a smaller one would leave words out.
    s += words[rng.next() % 14];
    s += rng.next() % 9 == 0 ? '\n' : ' ';
    // A number costs a second draw, so the number of draws per round varies. Adding, removing or
    // reordering a draw in this loop changes the text from that point on, and with it the bytes of
    // the committed seeds.
    if (rng.next() % 4 == 0) s += std::to_string(rng.next() % 1000) + ",";
  }
  // The loop overshoots by up to a word and a number, so the text is cut to the exact size.
  // Callers rely on that: locale_container() slices at fixed offsets, and the refpack check
  // expects exactly kLarge bytes.
  s.resize(size);
  return s;
}

Bytes bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Appends the value low byte first by shifting, so the result does not depend on the byte order of
// the host: 0x01020304 becomes 04 03 02 01.
void put_u32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// ---- the seeds, target by target --------------------------------------------------------------

// One bank of the synthetic animation disc: 26 animations of 60 frames over 22 bones in every
// rotation encoding, with root tracks and states.
Bytes anim_bank() {
  const auto disc = kovo_testkit::synthetic_anim_disc(24, 60, 7);
  // The bank is taken back out of the built disc image through the ISO reader, so the seed holds
  // just that one file's bytes, which is what the bank parser is given.
  auto iso = iso::Iso::open(iso::ImageReader::from_bytes(disc.image.bytes));
  return iso.value().read("/ANIM/ANIBIG.BIN").value();
}

// 64 members of about 5 KiB: text, LOCL tables and packed text, under the disc's folder names.
Bytes big_archive() {
  kovo_testkit::BigWriter w("BIGF");
  for (std::uint32_t i = 0; i < 64; ++i) {
    // The member number seeds the text, so the 64 bodies differ from one another.
    const std::string body = text(5400, i);
    const std::string name = fmt::format("data\\fe\\member{:02}.{}", i,
                                         i % 3 == 0   ? "txt"
                                         : i % 3 == 1 ? "loc"
                                                      : "ref");
    // The same remainder picked the extension above, so the two have to change together: member 4
    // gives 4 % 3 = 1, a ".loc" name with a LOCL table of two 1200-character strings.
    if (i % 3 == 1) {
      w.add(name, kovo_testkit::locl_table({body.substr(0, 1200), body.substr(1200, 1200)}));
    } else if (i % 3 == 2) {
      w.add(name, kovo_testkit::refpack_pack(bytes_of(body)).bytes);
    } else {
      w.add(name, bytes_of(body));
    }
  }
  return w.build();
}

// 800 vertices in 8 chunks of one strip each, a still and a 90-frame animation.
Bytes crowd_model() {
  kovo_testkit::CrowdModelLayout layout{
      .name = "stands", .vertex_count = 800, .triangles = 0, .chunks = {}, .animations = {}};
  for (std::uint32_t c = 0; c < 8; ++c) {
    kovo_testkit::CrowdChunk chunk;
    chunk.first_slot = 2;
    // Chunk c covers vertices 100c to 100c + 99, so chunk 3 starts at 300 and the eight chunks
    // together fill the 800 vertices declared in the layout.
    chunk.vertex_base = 100 * c;
    kovo_testkit::CrowdStrip strip;
    for (std::uint16_t i = 0; i < 100; ++i) {
      // The hundred vertices form a 10 x 10 grid at height c. The division is done on integers
      // before the cast, so i = 37 lands at x = 7, z = 3.
      chunk.positions.push_back(
          {static_cast<float>(i % 10), static_cast<float>(c), static_cast<float>(i / 10)});
      strip.inputs.push_back(i);
      strip.uvs.push_back({16 * (i % 10), 16 * (i / 10)});
    }
    chunk.strips = {strip};
    // A strip of n vertices makes n - 2 triangles, so 100 vertices give 98, and the total declared
    // for the eight chunks is 784.
    layout.triangles += 98;
    layout.chunks.push_back(chunk);
  }
  // One base position per vertex of the whole model, not per chunk: vertex 799 sits at (9, 0, 79).
  std::vector<std::array<float, 3>> base(800);
  for (std::size_t v = 0; v < base.size(); ++v)
    base[v] = {static_cast<float>(v % 10), 0.0f, static_cast<float>(v / 10)};
  // Three bytes for each vertex in each frame, 216,000 in all. This is the bulk of the seed and is
  // more than the 192 KiB the size check asks for.
  Bytes deltas(90 * 800 * 3);
  Lcg rng{3};
  for (auto& d : deltas) d = static_cast<std::uint8_t>(rng.next());
  // The still has no frames, scale, base or deltas, so the reader meets an animation without data
  // before the one that has it.
  layout.animations.push_back({.tag = 1, .frames = 0, .scale = {}, .base = {}, .deltas = {}});
  layout.animations.push_back(
      {.tag = 2, .frames = 90, .scale = {0.01f, 0.02f, 0.01f}, .base = base, .deltas = deltas});
  return kovo_testkit::crowd_model(layout);
}

// A player table of 1,100 players, the 101 columns the disc's has.
kovo_testkit::AdfWriter players(std::size_t count, std::uint32_t seed) {
  // The same count and seed give the same table; roster_tables() depends on this to get a mod and
  // a disc that differ just where it edits them.
  auto table = kovo_testkit::player_table();
  Lcg rng{seed};
  for (std::size_t i = 0; i < count; ++i) {
    // The row number goes into a 16-bit signed column, so numbers stay distinct up to 32,768
    // players; the largest table made here has 1100.
    const auto n = static_cast<std::int16_t>(i);
    // The pairs are column and value. Column 0 holds the row number, column 3 cycles through 0 to
    // 39, column 10 falls in 70 to 89, column 11 in 150 to 269 and column 30 in 0 to 3.
    kovo_testkit::add_player(table, fmt::format("First{}", i), fmt::format("Last{}", rng.next() % 5000), "C",
                             {{0, n},
                              {3, static_cast<std::int16_t>(i % 40)},
                              {10, static_cast<std::int16_t>(70 + rng.next() % 20)},
                              {11, static_cast<std::int16_t>(150 + rng.next() % 120)},
                              {30, static_cast<std::int16_t>(i % 4)}});
  }
  return table;
}

kovo_testkit::AdfWriter teams(std::size_t count) {
  auto table = kovo_testkit::team_table();
  for (std::size_t i = 0; i < count; ++i) {
    // Each team takes six consecutive player numbers, so no player is in two teams: team 3 gets 18
    // to 23. With 24 teams the highest number is 143, inside the 500 players of the roster seed.
    const auto p = static_cast<std::int16_t>(6 * i);
    kovo_testkit::add_team(table, fmt::format("T{:02}", i), fmt::format("City {}", i),
                           fmt::format("Nick {}", i),
                           {p, static_cast<std::int16_t>(p + 1), static_cast<std::int16_t>(p + 2),
                            static_cast<std::int16_t>(p + 3), static_cast<std::int16_t>(p + 4),
                            static_cast<std::int16_t>(p + 5)});
  }
  return table;
}

// The console executable with every table the script readers look at filled: 40 layups and
// tricks, 99 dunks over 60 slots, 141 finisher records (22 + 119) with their scripts, all 171
// move names, 300 animation records; about 256 KiB with the code segment that follows.
Bytes executable() {
  using kovo_testkit::Bytecode;
  kovo_testkit::ScriptsExeBuilder b;
  for (std::uint32_t a = 0; a < 300; ++a) b.animation(a, fmt::format("anim_{}", a), a % 7 == 0);
  std::vector<std::uint32_t> scripts;
  // The scripts come before the table rows because script() returns the value that the layup,
  // dunk, trick and finisher rows below use to refer to them.
  for (std::uint32_t s = 0; s < 240; ++s) {
    Bytecode code;
    code.blend(s % 300, 0, 4, {{0xF8, (s + 1) % 300}})
        .op_9b(s)
        .move_to(static_cast<std::int8_t>(s % 30), 5)
        .step(3);
    // Every fifth script gets one more marker, so the scripts do not all have the same sequence of
    // operations.
    if (s % 5 == 0) code.marker(21);
    code.move_to(static_cast<std::int8_t>(10 + s % 20), 7).marker(s % 40, {1, 2, 3}).play_to_end(1.5f).end();
    scripts.push_back(b.script(fmt::format("move_{}", s), code));
  }
  // Layups, dunks and tricks take consecutive runs of the scripts: 0 to 26, 27 to 125 and 126 to
  // 200. That is 201 of the 240, so a larger table here needs more scripts in the loop above.
  for (std::size_t row = 0; row < 27; ++row) b.layup(row, scripts[row]);
  // With 99 dunks over 60 slots, slots 0 to 38 hold two dunks and 39 to 59 hold one, so the seed
  // has both shared and single slots.
  for (std::uint32_t d = 0; d < 99; ++d) b.dunk({.script = scripts[27 + d], .slot = d % 60});
  for (std::size_t t = 0; t < 75; ++t)
    b.trick(t, {.script = scripts[126 + t], .parameter = static_cast<std::uint32_t>(t)});
  // Row 0 is filled for its first 6 columns, rows 1 and 2 for 11. The largest value written is 10
  // x 5 = 50.
  for (std::size_t column = 0; column < 11; ++column) {
    if (column < 6) b.slot(0, column, static_cast<std::uint32_t>(column));
    b.slot(1, column, static_cast<std::uint32_t>(column * 5))
        .slot(2, column, static_cast<std::uint32_t>(column * 3));
  }
  // Since 7 and 240 have no common factor, the 141 finishers get 141 different scripts; record 35
  // wraps to 245 % 240 = 5. The first 22 go to table 0 and the other 119 to table 1, and the
  // reader check counts the sum.
  for (std::uint32_t f = 0; f < 141; ++f)
    b.finisher(f < 22 ? 0 : 1, 900 + f, scripts[(f * 7) % scripts.size()]);
  // Lengths of the five name lists, 75 + 60 + 28 + 4 + 4 = 171.
  const std::size_t counts[] = {75, 60, 28, 4, 4};
  for (std::size_t l = 0; l < 5; ++l) {
    for (std::size_t e = 0; e < counts[l]; ++e) b.move_name(l, e, fmt::format("Move {} of list {}", e, l));
  }
  kovo_testkit::ElfBuilder elf = b.elf();
  // Code the readers never look at, as most of the console's executable is to them.
  Bytes code(kLarge - 64 * 1024);
  // The block is 256 - 64 = 192 KiB, so it alone brings the seed to the size the test asks for.
  // Its length is a multiple of four, so the loop leaves no tail unfilled. A draw has 24 bits, so
  // the words run from 0x24000000 to 0x24FFFFFF.
  Lcg rng{11};
  for (std::size_t i = 0; i + 4 <= code.size(); i += 4) {
    const std::uint32_t word = 0x24000000u | (rng.next() & 0x03FFFFFF);
    for (int k = 0; k < 4; ++k) code[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
  elf.segment(0x100000, code);
  return elf.build();
}

// Four fonts of 96 glyphs on 256 x 256 textures in a container.
Bytes font_container() {
  std::vector<kovo_testkit::Member> members;
  for (int f = 0; f < 4; ++f) {
    kovo_testkit::FontContents c;
    // Format 1 holds coverage in four bits, while the texels below are random whole bytes.
    c.format = 2;
    c.texture_width = 256;
    c.texture_height = 256;
    c.line_height = 24;
    c.text_height = 20;
    for (std::uint16_t g = 0; g < 96; ++g) {
      // Cells of 16 x 24 texels, 16 to a row. The last glyph, g = 95, is character 127 at (240,
      // 120): its right edge is at 256, exactly the texture's width, so wider glyphs or more
      // columns would run over it.
      c.glyphs.push_back({static_cast<std::uint16_t>(32 + g), 16, 20,
                          static_cast<std::uint16_t>(16 * (g % 16)),
                          static_cast<std::uint16_t>(24 * (g / 16)), 17, 0, 18});
    }
    // The pairs join a capital to its small letter. After 26 they start again, so entries 26 to 39
    // repeat the first 14 pairs and the reader also meets duplicate records; it ends up with 26
    // distinct pairs.
    for (std::uint16_t k = 0; k < 40; ++k)
      c.kerning.push_back(
          {static_cast<std::uint16_t>(65 + k % 26), -1, static_cast<std::uint8_t>(97 + k % 26)});
    c.texels.resize(256 * 256);
    // Seeding with the font's number gives the four fonts different textures, so none of them can
    // stand in for another.
    Lcg rng{static_cast<std::uint32_t>(f)};
    for (auto& t : c.texels) t = static_cast<std::uint8_t>(rng.next());
    members.push_back({fmt::format("font{}.fnt", f), kovo_testkit::fnts_font(c)});
  }
  return kovo_testkit::c0fb_container(members);
}

// 120 files in 24 folders two levels deep.
Bytes iso_image() {
  kovo_testkit::IsoBuilder b;
  for (int folder = 0; folder < 24; ++folder) {
    // Folders 0 to 5 lie at the root and the other 18 are spread three to each of them: folder 7
    // becomes /D1/S7.
    const std::string dir =
        folder < 6 ? fmt::format("/D{}", folder) : fmt::format("/D{}/S{}", folder % 6, folder);
    for (int file = 0; file < 5; ++file) {
      // The file number runs from 0 to 119 across the whole image and also seeds the text. Lengths
      // go from 1500 to 1648 bytes, so a file fits in one 2048-byte sector without filling it. The
      // ";1" is the ISO 9660 version suffix.
      b.add_file(fmt::format("{}/FILE{:03}.BIN;1", dir, folder * 5 + file),
                 text(1500 + 37 * file, folder * 5 + file));
    }
  }
  return b.build().bytes;
}

// 60 layouts of 100 elements with six properties each.
Bytes layout_container() {
  std::vector<kovo_testkit::Member> members;
  for (std::uint32_t l = 0; l < 60; ++l) {
    std::vector<kovo_testkit::LayoutElement> elements;
    for (std::uint32_t e = 0; e < 100; ++e) {
      // Each pair is a property number and its value. Property 1 carries the element in its high
      // half and the layout in its low half, so element 2 of layout 5 has 0x00020005. Every
      // seventh element has 0 instead of 3 in property 0.
      elements.push_back({{{0, e % 7 == 0 ? 0u : 3u},
                           {1, 0x00010000u * e + l},
                           {2, 0x00400020u},
                           {3, 0xFF8040C0u},
                           {4, e % 16},
                           {5, 0x1000u + e}}});
    }
    members.push_back({fmt::format("screen{:02}.lyt", l), kovo_testkit::layout_member(elements)});
  }
  return kovo_testkit::c0fb_container(members);
}

// Twelve text tables of 400 lines.
Bytes locale_container() {
  std::vector<kovo_testkit::Member> members;
  for (std::uint32_t m = 0; m < 12; ++m) {
    const std::string body = text(400 * 27, 100 + m);
    std::vector<std::string> lines;
    // Lines of 26 characters are taken 27 apart, so one character between them is left out. The
    // last starts at 399 x 27 = 10,773 and ends inside the 10,800 characters of the body.
    for (std::size_t i = 0; i < 400; ++i) lines.push_back(body.substr(27 * i, 26));
    members.push_back({fmt::format("help{:02}.txt", m), kovo_testkit::locl_table(lines)});
  }
  return kovo_testkit::c0fb_container(members);
}

// One sheet: three 8-bit 256 x 256 pictures with their palettes and a 32-bit 64 x 64 one.
Bytes ssh_sheet() {
  std::vector<kovo_testkit::SshEntry> entries;
  // One generator runs through the three pictures and then the logo, so changing the size of one
  // changes the pixels of those after it.
  Lcg rng{5};
  for (int e = 0; e < 3; ++e) {
    Bytes pixels(256 * 256);
    for (auto& p : pixels) p = static_cast<std::uint8_t>(rng.next());
    std::vector<std::vector<std::uint8_t>> colours;
    // The pixels are random bytes used as palette indices, so the palette needs all 256 colours;
    // with fewer, some pixels would point past its end.
    for (int c = 0; c < 256; ++c)
      colours.push_back({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c), 64, 128});
    entries.push_back({fmt::format("pc{:02}", e),
                       {kovo_testkit::ssh_picture(2, 256, 256, pixels), kovo_testkit::ssh_palette(colours)}});
  }
  Bytes rgba(64 * 64 * 4);
  // The mask keeps the four channels, alpha included, in 0 to 127.
  for (auto& p : rgba) p = static_cast<std::uint8_t>(rng.next() & 0x7F);
  entries.push_back({"logo",
                     {kovo_testkit::ssh_picture(5, 64, 64, rgba),
                      kovo_testkit::ssh_corners({{0, 0}, {63, 0}, {63, 63}, {0, 63}})}});
  return kovo_testkit::ssh_sheet(entries);
}

// 400 staged scripts of actors, cameras, effects, sounds and keys, in the three categories.
Bytes script_bank() {
  std::vector<kovo_testkit::StagedScript> scripts;
  for (std::uint32_t s = 0; s < 400; ++s) {
    // The category cycles through 0, 1 and 2, so the 400 scripts split into 134, 133 and 133.
    kovo_testkit::StagedScript script(s % 3, 240);
    for (std::uint16_t a = 0; a < 4; ++a) {
      // Neighbouring scripts overlap in this number: script 1 with actor 1 and script 2 with actor
      // 0 both use 902. The largest is 900 + 399 + 3 = 1302, well inside 16 bits.
      script.actor(0, {static_cast<float>(a), 0.0f, 1.0f}, a, static_cast<std::uint16_t>(900 + s + a), 90);
      script.key(20 + a, 1.5f, 0.25f, static_cast<std::uint16_t>(2 * a), 0, 1);
    }
    script.camera(0, {1, 2, 3, 4, 5, 6, 7, 8}, 0).key(60, 3.0f, 0.0f, 8, 2, 2);
    script.effect(10, {0, 0, 1, 1, 0.5f, 0.5f}, {255, 128, 64, 0}, 1, 0).key(50, 0.0f, 0.0f, 10, 6, 1);
    script.sound(30, 12, {1, 2, 3}, 100, 1, 2).command(90, 7, 1);
    scripts.push_back(script);
  }
  return kovo_testkit::staged_bank(scripts);
}

// ---- the HD texture pack ----

// An RGBA PNG of noise (libspng's encoder), so the file is about as large as its pixels.
Bytes png(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
  Bytes pixels(std::size_t{width} * height * 4);
  Lcg rng{seed};
  // A draw has 24 bits; the shift and the cast keep bits 12 to 19 of it, one byte per channel.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(rng.next() >> 12);
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  // Makes libspng collect the file in a buffer of its own, which spng_get_png_buffer hands over
  // later. It has to be set before encoding begins.
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{width, height, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 0, 0, 0};
  spng_set_ihdr(ctx, &ihdr);
  Bytes out;
  // The finalize flag also writes the end of the PNG, without which the file would be incomplete.
  // If encoding fails, the function returns an empty vector.
  if (spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    std::size_t size = 0;
    int error = 0;
    // The buffer belongs to the caller from here on and is not released with the context, so it is
    // copied and then given to free.
    auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
    out.assign(buffer, buffer + size);
    std::free(buffer);
  }
  spng_ctx_free(ctx);
  return out;
}

struct PackFile {
  std::string name;
  Bytes bytes;
};

// The hires target's input: the table's length and text, then each file's name and bytes.
Bytes pack_input(const std::string& table, const std::vector<PackFile>& files) {
  Bytes out;
  put_u32(out, static_cast<std::uint32_t>(table.size()));
  out.insert(out.end(), table.begin(), table.end());
  for (const PackFile& f : files) {
    out.push_back(static_cast<std::uint8_t>(f.name.size()));
    out.insert(out.end(), f.name.begin(), f.name.end());
    put_u32(out, static_cast<std::uint32_t>(f.bytes.size()));
    out.insert(out.end(), f.bytes.begin(), f.bytes.end());
  }
  return out;
}

// A loading screen of three strips and one picture matched by size and hash: the picture's row
// carries the hash of a zero-filled 32 x 32 disc texture, which the target offers.
struct Pack {
  std::string table;
  std::vector<PackFile> files;
};
Pack hires_pack() {
  ssh::Texture zero;
  zero.width = 32;
  zero.height = 32;
  zero.rgba.assign(32 * 32 * 4, 0);
  // Each key begins with the size of its picture, and the same key names the PNG file further
  // down. Key, file name and the size passed to png() have to be changed together.
  const std::string keys[] = {"160x120_00112233445566a0_6", "160x120_00112233445566a1_6",
                              "100x120_00112233445566a2_6", "128x128_00112233445566b0_fda93acbf19847b7_9"};
  Pack p;
  p.table = "# key\tuse\tps2 file\tentry\timage\tname\tsize\thash\tgc file\tentry\timage\tscore\n";
  // The three strip rows differ in key and image number. Their hash column is 0, as they are not
  // the row matched by hash.
  for (int k = 0; k < 3; ++k) {
    p.table += fmt::format("{}\tstrip\t/fe/xafeload.bin\t2\t{}\tload\t64x48\t0\tload.tpl\t-\t{}\t0.9\n",
                           keys[k], k, k);
  }
  // The hash comes from the library's own function over the zero texture, written as 16 hex
  // digits, so the row keeps matching if the hash function changes.
  p.table += fmt::format("{}\timage\t/fe/xfe.bin\t4\t0\tjers\t32x32\t{:016x}\tfe.tpl\t3\t0\t0.5\n", keys[3],
                         hires::rgba_hash(zero));
  // The last extension is in capitals on purpose of coverage: the check wants four pictures in
  // use, so it passes just when the reader accepts ".PNG" as well as ".png".
  p.files = {{"tex1_" + keys[0] + ".png", png(160, 120, 1)},
             {"tex1_" + keys[1] + ".png", png(160, 120, 2)},
             {"tex1_" + keys[2] + ".png", png(100, 120, 3)},
             {"tex1_" + keys[3] + ".PNG", png(128, 128, 4)}};
  return p;
}

// ---- the roster mod ----

struct RosterTables {
  Bytes mod_players, mod_teams, disc_players, disc_teams;
};

// A mod of the disc's 500 players and 24 teams: some records changed, one with only its texts
// changed (a stale record that takes the disc's texts).
RosterTables roster_tables() {
  RosterTables t;
  auto disc_players = players(500, 21);
  auto mod_players = players(500, 21);
  // Column 10 is generated in the range 70 to 89, so 99 is certain to differ from the disc's
  // value. Record 5 gets a new text and no new number, and the check expects it to come back as
  // "First5".
  mod_players.cell(3, 10, 99).cell(17, 11, 240).text(5, 1, "Renamed");
  t.disc_players = disc_players.bytes();
  t.mod_players = mod_players.bytes();
  auto disc_teams = teams(24);
  auto mod_teams = teams(24);
  mod_teams.cell(2, 10, 5);
  t.disc_teams = disc_teams.bytes();
  t.mod_teams = mod_teams.bytes();
  return t;
}

// The first three tables carry a length in front; the fourth has none and runs to the end of the
// input. A part added after it could not be told apart from it.
Bytes roster_input(const RosterTables& t) {
  Bytes out;
  for (const Bytes* part : {&t.mod_players, &t.mod_teams, &t.disc_players}) {
    put_u32(out, static_cast<std::uint32_t>(part->size()));
    out.insert(out.end(), part->begin(), part->end());
  }
  out.insert(out.end(), t.disc_teams.begin(), t.disc_teams.end());
  return out;
}

// ---- sharing ----

// A font of 64 glyphs on a 128 x 128 texture.
Bytes small_font() {
  kovo_testkit::FontContents c;
  c.texture_width = 128;
  c.texture_height = 128;
  c.line_height = 16;
  c.text_height = 14;
  // An 8 x 8 grid of 16-texel cells for characters 32 to 95. The last glyph starts at (112, 112)
  // and ends at 126, inside the texture.
  for (std::uint16_t g = 0; g < 64; ++g) {
    c.glyphs.push_back({static_cast<std::uint16_t>(32 + g), 14, 14, static_cast<std::uint16_t>(16 * (g % 8)),
                        static_cast<std::uint16_t>(16 * (g / 8)), 15, 0, 12});
  }
  c.texels.assign(128 * 128, 200);
  return kovo_testkit::fnts_font(c);
}

Bytes small_sheet() {
  Bytes pixels(128 * 128);
  // As 7 is odd, each run of 256 pixels goes through all 256 palette indices once: pixel 37 gives
  // 259, which the cast cuts to 3.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::vector<std::uint8_t>> colours(256, {10, 20, 30, 128});
  return kovo_testkit::ssh_sheet(
      {{"shrd", {kovo_testkit::ssh_picture(2, 128, 128, pixels), kovo_testkit::ssh_palette(colours)}}});
}

Bytes small_layout() {
  std::vector<kovo_testkit::LayoutElement> elements;
  // The multiplication puts e in both halves of the value: element 5 gets 0x00050005.
  for (std::uint32_t e = 0; e < 100; ++e)
    elements.push_back({{{0, 3}, {1, 0x00010001u * e}, {2, 0x00400020u}, {5, e}}});
  return kovo_testkit::layout_member(elements);
}

// 2000 entries of one 64 KiB member.
Bytes big_sharing() {
  kovo_testkit::BigWriter w("BIGF");
  // This member has to be added first, because the aliases below refer to it by index 0. Copying
  // it once per alias would take 2000 x 64 KiB = 125 MiB.
  w.add("data\\shared.bin", bytes_of(text(64 << 10, 9)));
  for (int i = 0; i < 2000; ++i) w.alias(fmt::format("data\\alias{:04}.bin", i), 0);
  return w.build();
}

// These use the same targets as some large seeds, so their file names have to differ from those in
// large_seeds(). The counts make repeated work show: the 128 x 128 sheet decoded to 32-bit pixels
// 3000 times would fill 187.5 MiB.
std::vector<Seed> sharing_seeds() {
  return {
      {"big", "shared.big", big_sharing()},
      {"font", "shared.fnt", kovo_testkit::c0fb_sharing(3000, small_font())},
      {"layout", "shared.lyt", kovo_testkit::c0fb_sharing(4000, small_layout())},
      {"ssh", "shared.fsh", kovo_testkit::c0fb_sharing(3000, small_sheet())},
      {"locale", "shared.loc", kovo_testkit::c0fb_sharing(40, kovo_testkit::locl_shared(2000, 16000))},
  };
}

// ---- all of them ----

std::vector<Seed> large_seeds() {
  std::vector<Seed> out;
  out.push_back({"anim_bank", "large.bin", anim_bank()});
  out.push_back({"big", "large.big", big_archive()});
  out.push_back({"crowd", "large.e3b", crowd_model()});
  out.push_back({"db_table", "players_large.adf", players(1100, 1).bytes()});
  out.push_back({"executable", "tables_large.elf", executable()});
  out.push_back({"font", "large.fnt", font_container()});
  out.push_back({"iso", "large.iso", iso_image()});
  out.push_back({"layout", "large.lyt", layout_container()});
  out.push_back({"locale", "large.loc", locale_container()});
  out.push_back({"qwml_model", "player_large.o", kovo_testkit::player_sized_model().bytes});
  out.push_back({"ssh", "large.ssh", ssh_sheet()});
  out.push_back({"script_bank", "large.bin", script_bank()});
  // One text feeds both packers, so the two seeds unpack to the same kLarge bytes.
  const Bytes plain = bytes_of(text(kLarge, 77));
  out.push_back({"refpack", "large", kovo_testkit::refpack_pack(plain).bytes});
  Bytes lzari;
  // The lzari seed starts with its unpacked size in four bytes; the check below skips them before
  // decoding.
  put_u32(lzari, static_cast<std::uint32_t>(plain.size()));
  const Bytes packed = kovo_testkit::lzari_pack(plain);
  lzari.insert(lzari.end(), packed.begin(), packed.end());
  out.push_back({"lzari", "large", lzari});
  const Pack pack = hires_pack();
  out.push_back({"hires", "loading_screen", pack_input(pack.table, pack.files)});
  out.push_back({"roster_mod", "mod", roster_input(roster_tables())});
  return out;
}

// ---- the checks ----

std::string error_of_table(const Bytes& b) {
  auto t = db::Table::parse(b);
  return t ? "" : t.error().message();
}

TEST(FuzzSeeds, EverySeedIsReadWholeByItsReader) {
  kovo_testkit::TempDir dir;
  // Built a second time from fixed generator seeds, so these equal the parts inside the large
  // seeds. The hires and roster_mod readers work on them directly and leave their byte argument
  // unused.
  const Pack pack = hires_pack();
  const RosterTables roster = roster_tables();
  // Per target: the reader over the seed, giving an error text or "".
  const std::map<std::string, std::function<std::string(const Bytes&)>> readers = {
      {"anim_bank",
       [](const Bytes& b) {
         auto bank = anim::Bank::parse(b);
         if (!bank) return bank.error().message();
         // Parsing the bank is not enough here: the rotations of each animation are decoded too,
         // so a fault in one track shows up under its own error.
         for (const std::string& name : bank->animations()) {
           if (auto r = bank->rotations(name); !r) return r.error().message();
         }
         return std::string(bank->animations().size() >= 20 ? "" : "too few animations");
       }},
      {"big",
       [](const Bytes& b) {
         auto r = big::Big::parse(b);
         // Here and in the readers below, the number of items is compared with what the writer was
         // given, so a reader that stops early without an error still fails the test.
         return r ? std::string(r->entries().size() == 64 ? "" : "members") : r.error().message();
       }},
      {"crowd",
       [](const Bytes& b) {
         auto r = crowd::decode(b);
         return r ? std::string(r->animations.size() == 2 ? "" : "animations") : r.error().message();
       }},
      {"db_table",
       [](const Bytes& b) {
         auto t = db::Table::parse(b);
         if (!t) return t.error().message();
         auto p = db::parse_players(*t);
         return p ? std::string(p->size() == 1100 ? "" : "players") : p.error().message();
       }},
      {"executable",
       [](const Bytes& b) {
         if (auto names = overlays::MoveNames::from_executable(b); !names) return names.error().message();
         auto finishers = scripts::finishers_from_executable(b);
         if (!finishers) return finishers.error().message();
         if (finishers->size() != 141) return fmt::format("{} finishers", finishers->size());
         auto moves = scripts::MoveScripts::from_executable(b);
         return moves ? std::string() : moves.error().message();
       }},
      {"font",
       [](const Bytes& b) {
         auto r = font::fonts_in(b);
         return r ? std::string(r->size() == 4 ? "" : "fonts") : r.error().message();
       }},
      {"iso",
       [](const Bytes& b) {
         auto r = iso::Iso::open(iso::ImageReader::from_bytes(b));
         return r ? std::string(r->files().size() == 120 ? "" : "files") : r.error().message();
       }},
      {"layout",
       [](const Bytes& b) {
         auto r = font::layouts_in(b);
         return r ? std::string(r->size() == 60 ? "" : "layouts") : r.error().message();
       }},
      {"locale",
       [](const Bytes& b) {
         auto r = locale::parse(b);
         return r ? std::string(r->size() == 12 ? "" : "tables") : r.error().message();
       }},
      {"qwml_model",
       [](const Bytes& b) {
         if (auto o = qwml::Object::read(b); !o) return o.error().message();
         auto m = qwml::parse(b);
         return m ? std::string() : m.error().message();
       }},
      {"ssh",
       [](const Bytes& b) {
         auto r = ssh::parse(b);
         return r ? std::string(r->textures.size() == 4 ? "" : "pictures") : r.error().message();
       }},
      {"script_bank",
       [](const Bytes& b) {
         auto r = timeline::parse_scripts(b);
         return r ? std::string(r->size() == 400 ? "" : "scripts") : r.error().message();
       }},
      {"refpack",
       [](const Bytes& b) {
         auto r = refpack::unpack(b);
         return r ? std::string(r->size() == kLarge ? "" : "size") : r.error().message();
       }},
      {"lzari",
       [](const Bytes& b) {
         // Passes over the four-byte size that large_seeds() puts in front of the packed stream
         // and gives the decoder the size itself.
         auto r = lzari::decode(std::span(b).subspan(4), kLarge);
         return r ? std::string() : r.error().message();
       }},
      {"hires",
       [&](const Bytes&) {
         auto rows = hires::parse_table(pack.table);
         if (!rows) return rows.error().message();
         for (const PackFile& f : pack.files) {
           // The stream is a temporary, destroyed at the end of this statement, so the file is
           // flushed and closed before the pack is opened below.
           std::ofstream(dir.path() / f.name, std::ios::binary)
               .write(reinterpret_cast<const char*>(f.bytes.data()),
                      static_cast<std::streamsize>(f.bytes.size()));
         }
         // Declared before the pack, so it outlives it: the callback holds a reference to this
         // vector and may still be called while pictures are fetched.
         std::vector<std::string> warnings;
         auto opened = hires::Pack::open_with(dir.path(), pack.table,
                                              [&](std::string_view line) { warnings.emplace_back(line); });
         if (!opened) return opened.error().message();
         if (opened->used().size() != 4) return fmt::format("{} pictures used", opened->used().size());
         // Has to have the size and content of the texture hashed in hires_pack(), or replace()
         // finds no row for it.
         ssh::Texture zero;
         zero.width = 32;
         zero.height = 32;
         zero.rgba.assign(32 * 32 * 4, 0);
         if (!opened->picture(2) || !opened->replace(zero)) return std::string("pictures not found");
         // Looked at last, so that warnings given while the pictures were read count as failures
         // as well.
         return warnings.empty() ? std::string() : warnings.front();
       }},
      {"roster_mod",
       [&](const Bytes&) {
         // The four tables are parsed once for their errors first, which lets the value() calls
         // below take success for granted.
         for (const Bytes* b :
              {&roster.mod_players, &roster.mod_teams, &roster.disc_players, &roster.disc_teams}) {
           if (const std::string e = error_of_table(*b); !e.empty()) return e;
         }
         const auto mod = db::Table::parse(roster.mod_players).value();
         const auto disc = db::Table::parse(roster.disc_players).value();
         auto merged = db::parse_players_over(mod, disc);
         if (!merged) return merged.error().message();
         // Record 5 shows that the disc's text replaced "Renamed"; record 3, whose number was
         // changed, must keep its own name.
         return std::string(
             (*merged)[5].firstName == "First5" && (*merged)[3].firstName == "First3" ? "" : "merge");
       }},
  };
  for (const Seed& seed : large_seeds()) {
    SCOPED_TRACE(seed.target + "/" + seed.name);
    const auto reader = readers.find(seed.target);
    // Stops the test before the end iterator is used. A new target in large_seeds() therefore
    // needs a reader in the map above.
    ASSERT_NE(reader, readers.end());
    EXPECT_EQ(reader->second(seed.bytes), "");
    // Realistic sizes: a packed stream holds at least its unpacked size's worth of text.
    if (seed.target != "refpack" && seed.target != "lzari") {
      EXPECT_GE(seed.bytes.size(), std::size_t{192} << 10);
    }
  }
}

TEST(FuzzSeeds, SharingSeedsStayWithinTheBudget) {
  const std::map<std::string, std::function<bool(const Bytes&)>> readers = {
      {"big", [](const Bytes& b) { return big::Big::parse(b).has_value(); }},
      {"font", [](const Bytes& b) { return font::fonts_in(b).has_value(); }},
      {"layout", [](const Bytes& b) { return font::layouts_in(b).has_value(); }},
      {"ssh", [](const Bytes& b) { return fe::sheets(b).has_value(); }},
      {"locale", [](const Bytes& b) { return locale::parse(b).has_value(); }},
  };
  for (const Seed& seed : sharing_seeds()) {
    SCOPED_TRACE(seed.target + "/" + seed.name);
    const auto reader = readers.find(seed.target);
    ASSERT_NE(reader, readers.end());
    const std::size_t budget = kovo_testkit::budget(seed.bytes.size());
    // The meter gets the budget as its limit and is made anew for each seed, so one seed's peak
    // does not count against the next.
    kovo_testkit::Meter meter(budget);
    // A bad_alloc is swallowed so that the expectations below report the failure and the loop goes
    // on to the other seeds.
    try {
      (void)reader->second(seed.bytes);  // read or refused: either way within the budget
    } catch (const std::bad_alloc&) {
    }
    EXPECT_LE(meter.peak(), budget);
    // Catches a reader that handles a refused allocation itself and returns normally, which the
    // catch above would not notice.
    EXPECT_EQ(meter.refused(), 0u);
  }
}

// GoogleTest skips tests with the DISABLED_ prefix unless told to run them, so an ordinary run
// leaves the source tree untouched.
TEST(FuzzSeeds, DISABLED_WriteFuzzSeeds) {
  const char* root = std::getenv("KOVO_SOURCE_DIR");
  // Without the variable the test ends here, before a folder or file is made.
  ASSERT_NE(root, nullptr);
  const auto corpus = std::filesystem::path(root) / "kovo_assets" / "fuzz" / "corpus";
  std::vector<Seed> seeds = large_seeds();
  for (Seed& seed : sharing_seeds()) seeds.push_back(std::move(seed));
  for (const Seed& seed : seeds) {
    std::filesystem::create_directories(corpus / seed.target);
    // Opening for output truncates, so a second run replaces the earlier seeds. Files of seeds
    // that were renamed or dropped from the lists stay in the folder and have to be removed by
    // hand.
    std::ofstream(corpus / seed.target / seed.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.bytes.data()),
               static_cast<std::streamsize>(seed.bytes.size()));
  }
}

}  // namespace
}  // namespace fuzz_seeds_test
