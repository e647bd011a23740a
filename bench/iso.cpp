// Disc image reader speed: opening and indexing a disc of 10,000 files in 500 folders, and reading a
// 64 MiB file through Iso::read against a plain POSIX read() of the same bytes of the same image
// file. The "ratio" counter of Read64MiB_IsoOverPosix is Iso::read time over read() time; the goal
// is at most 1.10.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kovo_assets/iso.hpp"
#include "testkit/iso_writer.hpp"
#include "testkit/temp.hpp"

namespace {

using kovo_assets::iso::Iso;

constexpr std::size_t BIG = std::size_t{64} << 20;

struct Images {
  kovo_testkit::TempDir dir;
  std::filesystem::path many;  // 10,000 files in 500 folders
  std::filesystem::path big;   // one 64 MiB file
  std::uint64_t big_offset = 0;

  Images() {
    {
      kovo_testkit::IsoBuilder b;
      // 20 top-level folders of 24 subfolders each: 500 folders of 20 files.
      for (int folder = 0; folder < 500; ++folder) {
        const std::string name = folder < 20 ? fmt::format("/F{:02}", folder)
                                             : fmt::format("/F{:02}/S{:02}", (folder - 20) / 24, (folder - 20) % 24);
        for (int file = 0; file < 20; ++file) {
          b.add_file(fmt::format("{}/FILE{:04}.BIN;1", name, folder * 20 + file), std::string(64, 'x'));
        }
      }
      many = dir.path() / "many.iso";
      b.build().write(many);
    }
    std::vector<std::uint8_t> data(BIG);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    kovo_testkit::IsoBuilder b;
    b.add_file("/MOVIES/BIG.PSS;1", std::move(data));
    const auto image = b.build();
    big_offset = std::uint64_t{image.files.at("/MOVIES/BIG.PSS;1").sector} * kovo_assets::iso::SECTOR_SIZE;
    big = dir.path() / "big.iso";
    image.write(big);
  }
};

Images& images() {
  static Images i;
  return i;
}

Iso open_or_throw(const std::filesystem::path& path) {
  auto iso = Iso::open(path);
  if (!iso) throw std::runtime_error(iso.error().to_string());
  return std::move(*iso);
}

// The baseline: an uninitialised buffer filled by read() from the file offset.
std::unique_ptr<std::uint8_t[]> posix_read(int fd, std::uint64_t offset, std::size_t n) {
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[n]);
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) throw std::runtime_error("lseek");
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, out.get() + done, n - done);
    if (got <= 0) throw std::runtime_error("read");
    done += static_cast<std::size_t>(got);
  }
  return out;
}

void OpenAndIndex10000Files(benchmark::State& state) {
  const auto& path = images().many;
  std::size_t files = 0;
  for (auto _ : state) {
    Iso iso = open_or_throw(path);
    files = iso.files().size();
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(OpenAndIndex10000Files)->Unit(benchmark::kMillisecond);

void Read64MiB_Iso(benchmark::State& state) {
  Iso iso = open_or_throw(images().big);
  for (auto _ : state) {
    auto data = iso.read("/MOVIES/BIG.PSS");
    if (!data || data->size() != BIG) throw std::runtime_error("read failed");
    benchmark::DoNotOptimize(data->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BIG));
}
BENCHMARK(Read64MiB_Iso)->Unit(benchmark::kMillisecond)->UseRealTime();

void Read64MiB_Posix(benchmark::State& state) {
  const int fd = ::open(images().big.c_str(), O_RDONLY);
  for (auto _ : state) {
    auto data = posix_read(fd, images().big_offset, BIG);
    benchmark::DoNotOptimize(data.get());
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BIG));
}
BENCHMARK(Read64MiB_Posix)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both reads in every iteration, in alternating order, so that drift of the machine's load
// affects both alike.
void Read64MiB_IsoOverPosix(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Iso iso = open_or_throw(images().big);
  const int fd = ::open(images().big.c_str(), O_RDONLY);
  Clock::duration iso_time{}, posix_time{};
  bool iso_first = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool through_iso = (k == 0) == iso_first;
      const auto t0 = Clock::now();
      if (through_iso) {
        auto data = iso.read("/MOVIES/BIG.PSS");
        benchmark::DoNotOptimize(data->data());
      } else {
        auto data = posix_read(fd, images().big_offset, BIG);
        benchmark::DoNotOptimize(data.get());
      }
      (through_iso ? iso_time : posix_time) += Clock::now() - t0;
    }
    iso_first = !iso_first;
  }
  ::close(fd);
  const double n = static_cast<double>(state.iterations());
  state.counters["iso_ms"] = std::chrono::duration<double, std::milli>(iso_time).count() / n;
  state.counters["posix_ms"] = std::chrono::duration<double, std::milli>(posix_time).count() / n;
  state.counters["ratio"] = static_cast<double>(iso_time.count()) / static_cast<double>(posix_time.count());
}
BENCHMARK(Read64MiB_IsoOverPosix)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
