# The two commands: `make play` and `make test`. Both install what is missing first.
JOBS ?= $(shell nproc)
BUILD := build/default
ASAN := build/asan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 30
ARGS ?=

.PHONY: play test bench check fuzz deps build format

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
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

check: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j $(JOBS)
	$(MAKE) fuzz

# The fuzz targets, built with clang's libFuzzer and run for FUZZ_SECONDS each; new inputs
# are kept in the build folder, the checked-in seeds in fuzz/corpus are only read.
fuzz: deps
	cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYUMBLER_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_cloud_request
	mkdir -p $(FUZZ)/corpus/cloud_request
	UBSAN_OPTIONS=halt_on_error=1 $(FUZZ)/fuzz/fuzz_cloud_request -max_total_time=$(FUZZ_SECONDS) \
	  -print_final_stats=1 $(FUZZ)/corpus/cloud_request fuzz/corpus

format:
	find engine app content game services cloud tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i
