# The two commands: `make play` and `make test`. Both install what is missing first: `make play`
# only what playing needs, and it builds only the game.
JOBS ?= $(shell nproc)
BUILD := build/default
# a player's build of the game alone; where the development build exists, the game is built there
PLAY := $(if $(wildcard $(BUILD)/build.ninja),$(BUILD),build/play)
PREFIX ?= /usr/local
ASAN := build/asan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 20
ARGS ?=

.PHONY: dist play test bench check fuzz release deb deb-check install uninstall deps deps-play build format

deps:
	@scripts/install-deps test

deps-play:
	@scripts/install-deps play

$(BUILD)/build.ninja: | deps
	cmake --preset default

build: deps $(BUILD)/build.ninja
	cmake --build --preset default -j $(JOBS)

build/play/build.ninja: | deps-play
	cmake --preset play

# Opens the first screen; ARGS may add options (--scene, --autoplay, ...).
play: deps-play
	@# the development build's folder when it is there, as it stands: never its test set
	[ -f $(PLAY)/build.ninja ] || cmake --preset play
	cmake --build $(PLAY) --target yumbler -j $(JOBS)
	$(PLAY)/app/yumbler $(ARGS)

test: build
	ctest --preset default -j $(JOBS)

bench: build
	@status=0; for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && { "$$b" || status=1; }; done; exit $$status

# The programs as a release build makes them (-O3 finds warnings the other builds do not),
# without tests or benchmarks (so with only what playing needs installed); `make install`
# installs them under PREFIX, `make uninstall` removes what it installed.
release: deps-play
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

install: release
	cmake --install build/release --prefix "$(PREFIX)"

uninstall:
	xargs -d '\n' rm -f -- < build/release/install_manifest.txt
	@# and the folders the installation made, once empty (never PREFIX itself)
	xargs -d '\n' -n 1 dirname < build/release/install_manifest.txt | sort -u | \
	  while read -r d; do while [ "$$d" != "$(PREFIX)" ] && [ "$$d" != / ] && rmdir -- "$$d" 2>/dev/null; do d=$$(dirname "$$d"); done; done

# The upstream tarball, build/yumbler-VERSION.tar.gz: the tree's files without debian/.
dist:
	packaging/make-dist build

# The Debian source package and the yumbler and yumbler-cloud packages, in build/deb/, with
# the Build-Depends alone installed; deb-check then runs lintian on them and starts both
# programs from the unpacked packages.
deb:
	@scripts/install-deps deb
	JOBS=$(JOBS) packaging/make-deb build/deb

deb-check: deb deps
	packaging/check-deb build/deb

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

format: deps
	find engine app content game services wire cloud tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i
