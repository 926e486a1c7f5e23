# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)

.PHONY: all build run test check clang bench fuzz install deb clean

PREFIX ?= /usr/local

FUZZ_SECONDS ?= 30

# Every target that configures first makes sure the Debian packages its build needs are there
# (setup/packages.txt): as root it installs what is missing, otherwise it names them and stops.
DEPS := sh setup/deps.sh

all: build

build:
	@$(DEPS) programs tests
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

# The demo installation, written anew under the build tree, and kvt_cfg on it and its machine
# (real clock); the machine's trace goes to trace.txt beside the library.
DEMO_DIR := $(CURDIR)/build/dev/demo
run: build
	rm -rf "$(DEMO_DIR)"
	build/dev/tools/kvt_rlb/kvt_rlb demo "$(DEMO_DIR)"
	cd "$(DEMO_DIR)" && KVT_MACHINE="$(DEMO_DIR)/machine.ini" \
	  KVT_MACHINE_TRACE="$(DEMO_DIR)/trace.txt" ../src/editor/kvt_cfg

test: build
	ctest --preset dev

check:
	@$(DEPS) programs tests
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

clang:
	@$(DEPS) programs tests clang
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang

# The figures and their goals: docs/performance.md. The kvt_cfg start-up figure compares with
# Debian's dialog; without it that figure is not measured (the check says how to get it).
bench:
	@$(DEPS) programs tests bench
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@bench/check-dialog.sh
	@sync  # the build's own writes are not left to the disk flushes of the figures
	@for b in build/release/bench/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# Every fuzz target, seeded, for FUZZ_SECONDS each; a crash, leak, timeout or undefined
# behaviour fails the run. FUZZ_TARGETS picks some of them.
FUZZ_TARGETS ?= reslib restrctd update machine show ini change devices
fuzz:
	@$(DEPS) programs clang
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/seed_corpus.sh build/fuzz/tools/kvt_rlb/kvt_rlb build/fuzz/seeds build/fuzz/fuzz/fuzz_seeds
	@for t in $(FUZZ_TARGETS); do fuzz/run.sh build/fuzz $$t $(FUZZ_SECONDS) || exit 1; done

# The programs, their manual pages, bash completions and documents: no tests, no GoogleTest,
# warnings not fatal.
install:
	@$(DEPS) programs
	cmake --preset install >/dev/null
	cmake --build --preset install -j $(JOBS)
	cmake --install build/install --prefix $(PREFIX)

# The Debian package, built the Debian way (debian/, dpkg-buildpackage; its tree in build/deb)
# into build/: the programs, manual pages, completions and the user's documents under /usr,
# no tests. dpkg-buildpackage alone leaves the same package beside the source tree.
DEB_NAME = kvt_$(shell dpkg-parsechangelog -S Version)_$(shell dpkg-architecture -q DEB_HOST_ARCH)
deb:
	@$(DEPS) programs deb
	mkdir -p build
	KVT_DEB_DESTDIR=build dpkg-buildpackage -us -uc -b -j$(JOBS) \
	  --buildinfo-option=-ubuild --buildinfo-file=build/$(DEB_NAME).buildinfo \
	  --changes-option=-ubuild --changes-file=build/$(DEB_NAME).changes

clean:
	rm -rf build
