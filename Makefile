# The commands a user runs. Each one first installs whatever Debian packages
# are missing, then configures and builds what it needs. The builds and their
# options are the presets in CMakePresets.json: default (build/, everything),
# editor (build/, the editor alone), asan (build-asan/) and fuzz (build-fuzz/).

# Another folder for the normal build than the presets' build/, if set.
BUILD_DIR ?= build
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Labels of tests to leave out, as a ctest regular expression: SKIP=emulators
# spares the round trips through the real emulators while developing.
SKIP      ?=
skip_labels = $(if $(SKIP),-LE '$(SKIP)')
MAKEFLAGS += --no-print-directory

.PHONY: all deps build run test test-main test-asan test-fuzz bench fuzz clean

all: build

deps:
	@scripts/install-deps test

# Configured every time, so that a build which `make run` began without the
# tests gets them.
build: deps
	cmake --preset default -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only when there is no build yet: then it is of the editor alone, which
# needs no test package.
$(BUILD_DIR)/CMakeCache.txt:
	cmake --preset editor -B $(BUILD_DIR)

# The display is checked before anything is installed or built, so that a
# machine without one hears so at once; then only the editor is built.
run:
	@scripts/run-editor --check-display $(BUILD_DIR)/programs/tovik
	@scripts/install-deps run
	@$(MAKE) $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tovik
	@scripts/run-editor $(BUILD_DIR)/programs/tovik

test: test-main test-asan test-fuzz

test-main: build
	ctest --preset default --test-dir $(BUILD_DIR) -j $(JOBS) $(skip_labels)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) $(skip_labels)

# A short run of each fuzz target; `make fuzz` runs them for longer.
test-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz

fuzz: test-fuzz
	scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)

bench: build
	$(BUILD_DIR)/bench/core_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
	    --benchmark_display_aggregates_only=true
	$(BUILD_DIR)/bench/race_truncation 2000
	$(BUILD_DIR)/bench/command_start $(BUILD_DIR)/programs/tovik
	scripts/bench-window $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) build-asan build-fuzz
