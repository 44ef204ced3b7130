# The two commands: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
BUILD := build/default
ASAN := build/asan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 20
ARGS ?=

.PHONY: play test bench check fuzz release deps build format

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake --preset default

build: deps $(BUILD)/build.ninja
	cmake --build --preset default -j $(JOBS)

# Opens the first screen; ARGS may add options (--scene, --autoplay, ...).
play: build
	$(BUILD)/app/yumbler $(ARGS)

test: build
	ctest --preset default -j $(JOBS)

bench: build
	@status=0; for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && { "$$b" || status=1; }; done; exit $$status

# The program as a release build makes it (-O3 finds warnings the other builds do not).
release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The sanitizer build and its tests, then every fuzz target for FUZZ_SECONDS each.
check: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j $(JOBS)
	$(MAKE) fuzz

# Every fuzz target, built with clang's libFuzzer and run for FUZZ_SECONDS each; new inputs
# are kept in the build folder, the checked-in seeds in fuzz/corpus/<target>/ are only read.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzzers $(FUZZ)/fuzz $(FUZZ_SECONDS)

format:
	find engine app content game services wire cloud tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i
