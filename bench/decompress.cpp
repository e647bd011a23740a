// Unpacking speed of RefPack and LZARI over the same 4 MiB of compressible data, beside zlib's
// inflate of that data in the same run. Each reports output bytes per second and the ratio.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "kovo_assets/lzari.hpp"
#include "kovo_assets/refpack.hpp"
#include "testkit/lzari_writer.hpp"
#include "testkit/refpack_writer.hpp"

namespace {

// Table-like text with numbers, roughly as compressible as the console's data files.
const std::vector<std::uint8_t>& plain() {
  static const std::vector<std::uint8_t> data = [] {
    std::mt19937 rng(2024);
    static const char* words[] = {"player", "team", "court", "dunk", "layup", "block", "steal", "rebound",
                                  "crossover", "alley-oop", "fadeaway", "three", "rim", "net", "\n"};
    std::string s;
    while (s.size() < (std::size_t{4} << 20)) {
      s += words[rng() % 15];
      s += ' ';
      if (rng() % 4 == 0) s += std::to_string(rng() % 1000) + ",";
    }
    s.resize(std::size_t{4} << 20);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }();
  return data;
}

void report(benchmark::State& state, std::size_t packed) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain().size()));
  state.counters["ratio"] = static_cast<double>(plain().size()) / static_cast<double>(packed);
}

void BM_RefpackUnpack(benchmark::State& state) {
  static const std::vector<std::uint8_t> packed = kovo_testkit::refpack_pack(plain()).bytes;
  for (auto _ : state) {
    auto out = kovo_assets::refpack::unpack(packed);
    if (!out || out->size() != plain().size()) state.SkipWithError("RefPack unpack failed");
    benchmark::DoNotOptimize(out);
  }
  report(state, packed.size());
}
BENCHMARK(BM_RefpackUnpack)->Unit(benchmark::kMillisecond);

void BM_LzariDecode(benchmark::State& state) {
  static const std::vector<std::uint8_t> packed = kovo_testkit::lzari_pack(plain());
  for (auto _ : state) {
    auto out = kovo_assets::lzari::decode(packed, plain().size());
    if (!out || out->size() != plain().size()) state.SkipWithError("LZARI decode failed");
    benchmark::DoNotOptimize(out);
  }
  report(state, packed.size());
}
BENCHMARK(BM_LzariDecode)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  static const std::vector<std::uint8_t> packed = [] {
    uLongf n = compressBound(static_cast<uLong>(plain().size()));
    std::vector<std::uint8_t> out(n);
    compress2(out.data(), &n, plain().data(), static_cast<uLong>(plain().size()), Z_DEFAULT_COMPRESSION);
    out.resize(n);
    return out;
  }();
  for (auto _ : state) {
    std::vector<std::uint8_t> out(plain().size());
    uLongf n = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &n, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || n != out.size()) {
      state.SkipWithError("inflate failed");
    }
    benchmark::DoNotOptimize(out);
  }
  report(state, packed.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace
