// Unpacking speed of RefPack and LZARI over the same 4 MiB of compressible data, beside zlib's
// raw inflate of that data in the same run. Each reports output bytes per second and the ratio.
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
    if (!out || out->size() != plain().size()) {
      state.SkipWithError("RefPack unpack failed");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
  report(state, packed.size());
}
BENCHMARK(BM_RefpackUnpack)->Unit(benchmark::kMillisecond);

void BM_LzariDecode(benchmark::State& state) {
  static const std::vector<std::uint8_t> packed = kovo_testkit::lzari_pack(plain());
  for (auto _ : state) {
    auto out = kovo_assets::lzari::decode(packed, plain().size());
    if (!out || out->size() != plain().size()) {
      state.SkipWithError("LZARI decode failed");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
  report(state, packed.size());
}
BENCHMARK(BM_LzariDecode)->Unit(benchmark::kMillisecond);

// Raw DEFLATE both ways (window bits -15): no zlib header and no Adler-32 over the output, which
// neither RefPack nor LZARI has either.
std::vector<std::uint8_t> raw_deflate(const std::vector<std::uint8_t>& data) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return status == Z_STREAM_END ? out : std::vector<std::uint8_t>{};
}

bool raw_inflate(const std::vector<std::uint8_t>& packed, std::vector<std::uint8_t>& out) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  const bool whole = status == Z_STREAM_END && z.total_out == out.size();
  inflateEnd(&z);
  return whole;
}

void BM_ZlibInflate(benchmark::State& state) {
  static const std::vector<std::uint8_t> packed = raw_deflate(plain());
  if (packed.empty()) {
    state.SkipWithError("deflate failed");
    return;
  }
  for (auto _ : state) {
    std::vector<std::uint8_t> out(plain().size());
    if (!raw_inflate(packed, out)) {
      state.SkipWithError("inflate failed");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
  report(state, packed.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace
