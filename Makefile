# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)

.PHONY: all build test check bench fuzz install clean

PREFIX ?= /usr/local

FUZZ_SECONDS ?= 30

all: build

build:
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

test: build
	ctest --preset dev

check:
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

bench:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# Every fuzz target, seeded, for FUZZ_SECONDS each; a crash, leak, timeout or undefined
# behaviour fails the run. FUZZ_TARGETS picks some of them.
FUZZ_TARGETS ?= reslib restrctd update machine show ini
fuzz:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/seed_corpus.sh build/fuzz/tools/kvt_rlb/kvt_rlb build/fuzz/seeds
	@for t in $(FUZZ_TARGETS); do fuzz/run.sh build/fuzz $$t $(FUZZ_SECONDS) || exit 1; done

install:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
