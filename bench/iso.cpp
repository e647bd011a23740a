// Disc image reader speed: opening and indexing a disc of 10,000 files in 500 folders, reading all of
// them against pread() of their extents, and reading a 64 MiB file through Iso::read against a
// plain POSIX read() of the same bytes into a buffer pre-faulted as Iso::read pre-faults its own.
// The "ratio" counters are Iso::read time over the plain call's; the goal is at most 1.05.
#include "kovo_assets/disc/iso.hpp"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "testkit/disc/iso_writer.hpp"
#include "testkit/host/temp.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

using kovo_assets::iso::Iso;

constexpr std::size_t kBig = std::size_t{64} << 20;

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
        const std::string name = folder < 20
                                     ? fmt::format("/F{:02}", folder)
                                     : fmt::format("/F{:02}/S{:02}", (folder - 20) / 24, (folder - 20) % 24);
        for (int file = 0; file < 20; ++file) {
          b.add_file(fmt::format("{}/FILE{:04}.BIN;1", name, folder * 20 + file), std::string(64, 'x'));
        }
      }
      many = dir.path() / "many.iso";
      b.build().write(many);
    }
    std::vector<std::uint8_t> data(kBig);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 12));
    kovo_testkit::IsoBuilder b;
    b.add_file("/MOVIES/BIG.PSS;1", std::move(data));
    const auto image = b.build();
    big_offset = std::uint64_t{image.files.at("/MOVIES/BIG.PSS;1").sector} * kovo_assets::iso::kSectorSize;
    big = dir.path() / "big.iso";
    image.write(big);
  }
};

Images& images() {
  static Images i;
  return i;
}

// Maps in a fresh buffer's pages with one call, as Iso::read does for a read of 1 MiB and more,
// so that neither side pays a page fault per page that the other does not.
void prefault(std::uint8_t* data, std::size_t n) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + n) / page * page;
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)n;
#endif
}

// The baseline: an uninitialised, pre-faulted buffer filled by read() from the file offset; none
// when a call fails.
std::unique_ptr<std::uint8_t[]> posix_read(int fd, std::uint64_t offset, std::size_t n) {
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[n]);
  prefault(out.get(), n);
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return nullptr;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, out.get() + done, n - done);
    if (got <= 0) return nullptr;
    done += static_cast<std::size_t>(got);
  }
  return out;
}

// The image opened, or none with the benchmark skipped.
// This thread's processor time in seconds, as the benchmark's CPU column counts it.
double thread_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::optional<Iso> open_or_skip(benchmark::State& state, const std::filesystem::path& path) {
  auto iso = Iso::open(path);
  if (!iso) {
    state.SkipWithError(iso.error().to_string().c_str());
    return std::nullopt;
  }
  return std::move(*iso);
}

void OpenAndIndex10000Files(benchmark::State& state) {
  const auto& path = images().many;
  std::size_t files = 0;
  const double t0 = thread_seconds();
  for (auto _ : state) {
    auto iso = open_or_skip(state, path);
    if (!iso) return;
    files = iso->files().size();
    benchmark::DoNotOptimize(files);
  }
  state.counters["files"] = static_cast<double>(files);
  // The open's processor time over its goal of 1 ms (at most 1).
  state.counters["of_goal"] = (thread_seconds() - t0) / static_cast<double>(state.iterations()) / 1e-3;
}
BENCHMARK(OpenAndIndex10000Files)->Unit(benchmark::kMillisecond);

void Read64MiB_Iso(benchmark::State& state) {
  auto iso = open_or_skip(state, images().big);
  if (!iso) return;
  for (auto _ : state) {
    auto data = iso->read("/MOVIES/BIG.PSS");
    if (!data || data->size() != kBig) {
      state.SkipWithError("Iso::read failed");
      return;
    }
    benchmark::DoNotOptimize(data->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBig));
}
BENCHMARK(Read64MiB_Iso)->Unit(benchmark::kMillisecond)->UseRealTime();

void Read64MiB_Posix(benchmark::State& state) {
  const int fd = ::open(images().big.c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    auto data = posix_read(fd, images().big_offset, kBig);
    if (!data) {
      state.SkipWithError("read() failed");
      break;
    }
    benchmark::DoNotOptimize(data.get());
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBig));
}
BENCHMARK(Read64MiB_Posix)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both reads in every iteration, in alternating order, so that drift of the machine's load
// affects both alike.
void Read64MiB_IsoOverPosix(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto iso = open_or_skip(state, images().big);
  if (!iso) return;
  const int fd = ::open(images().big.c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  Clock::duration iso_time{}, posix_time{};
  bool iso_first = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool through_iso = (k == 0) == iso_first;
      const auto t0 = Clock::now();
      bool read = false;
      if (through_iso) {
        auto data = iso->read("/MOVIES/BIG.PSS");
        read = data && data->size() == kBig;
        if (read) benchmark::DoNotOptimize(data->data());
      } else {
        auto data = posix_read(fd, images().big_offset, kBig);
        read = data != nullptr;
        benchmark::DoNotOptimize(data.get());
      }
      if (!read) {
        state.SkipWithError(through_iso ? "Iso::read failed" : "read() failed");
        ::close(fd);
        return;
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

// Every file of the 10,000-file image through Iso::read against pread() of the same extents into
// fresh buffers of their size, alternating as above.
void ReadAll10000Files_IsoOverPread(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  auto iso = open_or_skip(state, images().many);
  if (!iso) return;
  const int fd = ::open(images().many.c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  Clock::duration iso_time{}, pread_time{};
  bool iso_first = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool through_iso = (k == 0) == iso_first;
      const auto t0 = Clock::now();
      bool read = true;
      for (const auto& [path, file] : iso->files()) {
        if (through_iso) {
          auto data = iso->read(path);
          read = read && data && data->size() == file.size;
          if (data) benchmark::DoNotOptimize(data->data());
        } else {
          std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[file.size]);
          const auto at = static_cast<off_t>(std::uint64_t{file.sector} * kovo_assets::iso::kSectorSize);
          read = read && ::pread(fd, data.get(), file.size, at) == static_cast<ssize_t>(file.size);
          benchmark::DoNotOptimize(data.get());
        }
      }
      if (!read) {
        state.SkipWithError(through_iso ? "Iso::read failed" : "pread() failed");
        ::close(fd);
        return;
      }
      (through_iso ? iso_time : pread_time) += Clock::now() - t0;
    }
    iso_first = !iso_first;
  }
  ::close(fd);
  const double n = static_cast<double>(state.iterations());
  state.counters["iso_ms"] = std::chrono::duration<double, std::milli>(iso_time).count() / n;
  state.counters["pread_ms"] = std::chrono::duration<double, std::milli>(pread_time).count() / n;
  state.counters["ratio"] = static_cast<double>(iso_time.count()) / static_cast<double>(pread_time.count());
}
BENCHMARK(ReadAll10000Files_IsoOverPread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
