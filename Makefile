# `make run` and `make test` do the whole set-up on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

# Without a display, run under a private X server (Mesa's software GL renders there). It must
# not reset when its last client leaves: a reset drops the connections that arrive meanwhile,
# and the tests' programs come and go all the time.
XRUN := $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1024x768x24 -noreset")

# `make test-asan`: the whole tree and every test under AddressSanitizer and UBSan, in a build
# folder of its own. Its programs carry their sanitizer settings and leak suppressions
# (tools/sanitize); the ThreadSanitizer programs, the fuzz targets and their instrumented copies
# of the libraries, and the benchmarks are left out of it.
ASAN_BUILD ?= build-asan
ASAN_FLAGS := $(CMAKE_FLAGS) -DQVLAR_SANITIZE=ON -DQVLAR_TSAN=OFF -DQVLAR_FUZZ=OFF -DQVLAR_BENCH=OFF

# `make fuzz`: the fuzz targets fuzz by time from random seeds (CTest's fuzz tests run a fixed
# number of runs from a fixed seed instead), FUZZ_SECONDS each, JOBS at once, all of them or
# those named in FUZZ_TARGETS (e.g. FUZZ_TARGETS="kw_script music_load"). Their work corpora
# last between runs in FUZZ_DIR, outside the source tree, and what they find is kept in
# FUZZ_DIR/findings/<target>/ (fuzz/fuzz_by_time.sh).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(basename $(notdir $(wildcard fuzz/*.cpp)))
FUZZ_DIR ?= $(or $(XDG_CACHE_HOME),$(HOME)/.cache)/qv_lar-fuzz

.PHONY: all deps configure build run stowbox test test-asan fuzz bench clean

all: build

deps:
	@tools/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(XRUN) $(BUILD)/game/qv_lar

stowbox: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target Stowbox
	$(XRUN) $(BUILD)/stowbox/Stowbox

test: build
	cd $(BUILD) && $(XRUN) ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja $(ASAN_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(XRUN) ctest --output-on-failure -j $(JOBS)

fuzz: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	fuzz/fuzz_by_time.sh $(abspath $(BUILD)) $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS) $(FUZZ_TARGETS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $(XRUN) $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
