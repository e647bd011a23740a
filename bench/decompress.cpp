// Unpacking speed of RefPack and LZARI beside zlib's raw inflate of the same bytes, measured in
// the same loop: each case decodes its stream and inflates the DEFLATE form of the same plaintext
// into a fresh vector, then reports both rates and kovo's over zlib's as "ratio" (above 1: faster
// than zlib), beside its goal ("goal") and the ratio over it ("vs_goal", at least 1 meets it):
// RefPack at least 3 times zlib's speed on every input, LZARI at least 0.3 of it. The cases are the
// shapes that matter for match loading: mixed table data, text whose every copy overlaps its own
// output, and runs of one byte.
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kovo_assets/disc/lzari.hpp"
#include "kovo_assets/disc/refpack.hpp"
#include "testkit/disc/lzari_writer.hpp"
#include "testkit/disc/refpack_writer.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

// Table-like text with numbers, roughly as compressible as the console's data files.
const std::vector<std::uint8_t>& plain() {
  static const std::vector<std::uint8_t> data = [] {
    std::mt19937 rng(2024);
    static const char* words[] = {"player",   "team",  "court",   "dunk",      "layup",
                                  "block",    "steal", "rebound", "crossover", "alley-oop",
                                  "fadeaway", "three", "rim",     "net",       "\n"};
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

using Bytes = std::vector<std::uint8_t>;

// Mixed data: the table text with blocks of noise between, about 3:1 under RefPack.
Bytes mixed(std::size_t size) {
  std::mt19937 rng(77);
  Bytes out;
  out.reserve(size);
  const Bytes& text = plain();
  std::size_t at = 0;
  while (out.size() < size) {
    const std::size_t n = 2048 + rng() % 4096;
    for (std::size_t k = 0; k < n && out.size() < size; ++k) out.push_back(text[(at + k) % text.size()]);
    at += n;
    for (std::size_t k = 0, noise = 200 + rng() % 600; k < noise && out.size() < size; ++k) {
      out.push_back(static_cast<std::uint8_t>(rng()));
    }
  }
  return out;
}

// Text that repeats a short line, so every copy reaches back less than its own length.
Bytes repetitive_text(std::size_t size) {
  const std::string line = "rebound, block, steal: the court is ours tonight\n";
  Bytes out;
  while (out.size() < size) out.push_back(static_cast<std::uint8_t>(line[out.size() % line.size()]));
  return out;
}

// Runs of one byte, 50 to 1000 long: copies from one byte back.
Bytes byte_runs(std::size_t size) {
  std::mt19937 rng(5);
  Bytes out;
  while (out.size() < size) {
    const auto b = static_cast<std::uint8_t>(rng());
    for (std::size_t k = 0, n = 50 + rng() % 951; k < n && out.size() < size; ++k) out.push_back(b);
  }
  return out;
}

struct Case {
  Bytes plain;
  Bytes packed{};                                     // kovo's stream
  Bytes deflated{};                                   // the same plaintext as raw DEFLATE
  std::function<std::size_t(const Bytes&)> decode{};  // bytes decoded, 0 on failure
};

Case refpack_case(Bytes data) {
  Case c{.plain = std::move(data)};
  c.packed = kovo_testkit::refpack_pack(c.plain).bytes;
  c.decode = [](const Bytes& packed) {
    auto out = kovo_assets::refpack::unpack(packed);
    benchmark::DoNotOptimize(out);
    return out ? out->size() : 0;
  };
  return c;
}

Case lzari_case(Bytes data) {
  Case c{.plain = std::move(data)};
  c.packed = kovo_testkit::lzari_pack(c.plain);
  const std::size_t length = c.plain.size();
  c.decode = [length](const Bytes& packed) {
    auto out = kovo_assets::lzari::decode(packed, length);
    benchmark::DoNotOptimize(out);
    return out ? out->size() : 0;
  };
  return c;
}

// The goals of the ratio.
constexpr double kRefpackGoal = 3.0;
constexpr double kLzariGoal = 0.3;

void run_case(benchmark::State& state, const Case& c, double goal) {
  if (c.deflated.empty()) {
    state.SkipWithError("deflate failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration kovo{}, zlib{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (c.decode(c.packed) != c.plain.size()) {
      state.SkipWithError("decode failed");
      return;
    }
    const auto t1 = Clock::now();
    Bytes out(c.plain.size());
    if (!raw_inflate(c.deflated, out)) {
      state.SkipWithError("inflate failed");
      return;
    }
    benchmark::DoNotOptimize(out);
    kovo += t1 - t0;
    zlib += Clock::now() - t1;
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(c.plain.size());
  const double kovo_s = std::chrono::duration<double>(kovo).count();
  const double zlib_s = std::chrono::duration<double>(zlib).count();
  state.counters["kovo_MBps"] = bytes / kovo_s / 1e6;
  state.counters["zlib_MBps"] = bytes / zlib_s / 1e6;
  state.counters["ratio"] = zlib_s / kovo_s;
  state.counters["goal"] = goal;
  state.counters["vs_goal"] = zlib_s / kovo_s / goal;
  state.counters["packing"] = static_cast<double>(c.plain.size()) / static_cast<double>(c.packed.size());
}

const Case& with_deflate(Case& c) {
  if (c.deflated.empty()) c.deflated = raw_deflate(c.plain);
  return c;
}

void BM_RefpackMixed12MiB(benchmark::State& state) {
  static Case c = refpack_case(mixed(std::size_t{12} << 20));
  run_case(state, with_deflate(c), kRefpackGoal);
}
BENCHMARK(BM_RefpackMixed12MiB)->Unit(benchmark::kMillisecond);

void BM_RefpackRepetitiveText300KB(benchmark::State& state) {
  static Case c = refpack_case(repetitive_text(300000));
  run_case(state, with_deflate(c), kRefpackGoal);
}
BENCHMARK(BM_RefpackRepetitiveText300KB)->Unit(benchmark::kMicrosecond);

void BM_RefpackByteRuns200KB(benchmark::State& state) {
  static Case c = refpack_case(byte_runs(200000));
  run_case(state, with_deflate(c), kRefpackGoal);
}
BENCHMARK(BM_RefpackByteRuns200KB)->Unit(benchmark::kMicrosecond);

void BM_LzariMixed4MiB(benchmark::State& state) {
  static Case c = lzari_case(mixed(std::size_t{4} << 20));
  run_case(state, with_deflate(c), kLzariGoal);
}
BENCHMARK(BM_LzariMixed4MiB)->Unit(benchmark::kMillisecond);

}  // namespace
