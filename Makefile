# kovo's front door. `make test` installs what is missing, builds and runs every test.
.PHONY: all deps configure build test bench fuzz fuzz-targets fuzz-run run clean format format-check

JOBS ?= $(shell nproc)
ARGS ?=
FUZZ_SECONDS ?= 60
# Targets fuzzed side by side (default: half the processors), when set the only ones run, and
# FUZZ_KEEP_CORPUS=1 to start from what earlier runs found (see scripts/fuzz.sh).
FUZZ_JOBS ?=
FUZZ_ONLY ?=
FUZZ_KEEP_CORPUS ?=

# The release and fuzz builds are optimised with line tables only (-g1): backtraces keep their
# files and lines, and the compile takes about two thirds of the time full debug information takes.
LINE_TABLES = -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

ifeq ($(SANITIZE),1)
BUILD_DIR ?= build/sanitize
# AddressSanitizer and UndefinedBehaviorSanitizer under clang, which also builds the fuzz targets
# beside the tests (`make fuzz-targets SANITIZE=1`): unoptimised, with line tables only (-g1), so
# the reports keep their files and lines and the build and its links stay light; the libraries the
# fuzz targets explore are optimised a little and carry the fuzzer's coverage (cmake/kovo.cmake).
CMAKE_FLAGS += -DKOVO_SANITIZE=ON -DKOVO_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug -DKOVO_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g1" -DCMAKE_C_FLAGS_DEBUG="-O0 -g1" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
else
BUILD_DIR ?= build/release
# The client's link lists the functions the program never reaches (scripts/unused-in-game.sh).
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LINE_TABLES) -DKOVO_GC_SECTIONS=ON
endif
FUZZ_DIR ?= build/fuzz

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; "$$b" || exit 1; done

# The fuzz targets alone, in their own build (clang, optimised), then run for FUZZ_SECONDS each.
fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DKOVO_FUZZ=ON -DKOVO_FUZZ_ONLY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(LINE_TABLES) \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > /dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz-run FUZZ_DIR=$(FUZZ_DIR)

# The fuzz targets of the sanitizer build (SANITIZE=1), beside its tests.
fuzz-targets: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target kovo_fuzz_targets

# Runs the fuzz targets already built in FUZZ_DIR (build/fuzz, or build/sanitize/fuzz).
fuzz-run:
	@FUZZ_JOBS="$(FUZZ_JOBS)" FUZZ_ONLY="$(FUZZ_ONLY)" FUZZ_KEEP_CORPUS="$(FUZZ_KEEP_CORPUS)" bash scripts/fuzz.sh $(FUZZ_DIR)/fuzz $(FUZZ_SECONDS)

# The game runs in its own folder of the build, as the launcher starts it: what it writes beside
# itself (a screenshot, an events log given as a bare name) lands there, never in the checkout.
# Paths in ARGS are read from that folder, so give them whole.
run: build
	@cd $(BUILD_DIR)/kovo_game && exec ./kovo-game $(ARGS)

# Lays out every tracked C++ source with clang-format (.clang-format); format-check only reports.
SOURCES = git ls-files -z '*.cpp' '*.hpp' '*.h' '*.cc'
format: deps
	@$(SOURCES) | xargs -0 -P $(JOBS) -n 32 clang-format-14 -i

format-check: deps
	@$(SOURCES) | xargs -0 -P $(JOBS) -n 32 clang-format-14 --dry-run -Werror

clean:
	rm -rf build
