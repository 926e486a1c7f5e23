# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)

.PHONY: all build test check bench fuzz install clean

PREFIX ?= /usr/local

FUZZ_SECONDS ?= 60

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

# The figures and their goals: docs/performance.md. The kvt_cfg start-up figure compares with
# Debian's dialog, installed here when it is missing.
bench:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@bench/install-dialog.sh
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

fuzz:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS) --target fuzz_reslib
	mkdir -p build/fuzz/corpus/reslib
	build/fuzz/fuzz/fuzz_reslib -max_total_time=$(FUZZ_SECONDS) -max_len=4096 build/fuzz/corpus/reslib

install:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
