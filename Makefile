# The commands a user runs. Each one first installs whatever Debian packages
# are missing, then configures and builds what it needs.

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 60
MAKEFLAGS += --no-print-directory

.PHONY: all deps build run test test-main test-asan test-fuzz bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The display is checked before anything is installed or built, so that a
# machine without one hears so at once; then only the editor is built.
run:
	@scripts/run-editor --check-display $(BUILD_DIR)/ui/tovik
	@$(MAKE) $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tovik
	@scripts/run-editor $(BUILD_DIR)/ui/tovik

test: test-main test-asan test-fuzz

test-main: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DTOVIK_SANITIZE=ON -DTOVIK_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# A short run of each fuzz target; `make fuzz` runs them for longer.
test-fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DTOVIK_FUZZ=ON -DTOVIK_BUILD_BENCH=OFF -DTOVIK_BUILD_UI=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	ctest --test-dir $(FUZZ_DIR) --output-on-failure -L fuzz

fuzz: test-fuzz
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

bench: build
	$(BUILD_DIR)/bench/core_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	    --benchmark_display_aggregates_only=true
	$(BUILD_DIR)/bench/race_truncation 2000
	$(BUILD_DIR)/bench/command_start $(BUILD_DIR)/ui/tovik
	scripts/bench-window $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
