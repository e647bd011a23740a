// The worker pool that exports the primary disc's characters. min(max(threads, 1), max(places,
// 1)) jthreads are started, and run returns once the work of every one has ended. Each opens its own
// disc handle, then takes the next place of the work list from one shared atomic counter (the
// counter is the queue: a worker takes a place only when it has finished the last, so fast and
// slow characters balance out) until the list is used up. Each place's failures are kept with the
// place, a worker's failure to open the disc in one mutex-guarded list; the calling thread reads
// the results only after the scope and lists the places' lines in place order, so that the lines
// are the same with any number of workers.
//
// Failure lines:
//   "disc: {image}: {reader text}"   a worker that cannot open the disc takes no place
//   "{who}: {error text}"            one place whose export failed, or threw (bad_alloc, Panic)
//   "{who}: not exported: no worker could open the disc"   a place no worker took
// A place counts as written only when its export returned success. The lines of places (the
// second and third kinds) are the run's failures; a worker that could not open the disc is not,
// as long as the others did its share.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "kovo_assets/disc/iso.hpp"
#include "kovo_assets/io/error.hpp"

namespace kovo_export::workers {

struct Outcome {
  std::vector<std::string> failures;  // the workers' that could not open the disc, then by place
  std::vector<std::size_t> places;    // positions in `failures` of the lines of places
  std::vector<bool> written;          // per place of the work list
  std::size_t workers = 0;
  std::vector<std::jthread> leaving;  // the threads, their work done, joined when this goes
};

// Exports place `k` of the work list with the worker's own handle.
using ExportOne = std::function<kovo_assets::Result<void>(kovo_assets::iso::Iso& iso, std::size_t place)>;
// "vexo2:{record} {name}" of a place, the head of its failure line.
using Who = std::function<std::string(std::size_t place)>;
// Opens a worker's handle (the image file; tests may give their own).
using Open = std::function<kovo_assets::Result<kovo_assets::iso::Iso>()>;

[[nodiscard]] std::size_t worker_count(std::size_t threads, std::size_t places);

// Fails with "failed to spawn thread" when a thread cannot be started, after the started ones
// have ended. `meanwhile` runs once while the workers work, on a thread of its own started before
// them (on the calling thread when no thread can be had for it), also when a worker's start
// failed; what it throws leaves run after every started thread has ended. The calling thread
// only starts the threads and waits for them; on success the threads, their work done but perhaps
// still leaving, go with the outcome (`leaving`) and are joined when it goes.
[[nodiscard]] kovo_assets::Result<Outcome> run(const Open& open, std::size_t places, std::size_t threads,
                                               const ExportOne& one, const Who& who,
                                               const std::function<void()>& done_one = {},
                                               const std::function<void()>& meanwhile = {});

// Opening the image file at `image`; the failure reads "{image}: {reader text}".
[[nodiscard]] Open open_image(const std::filesystem::path& image);

}  // namespace kovo_export::workers
