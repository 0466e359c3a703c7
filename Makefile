# Two commands for a fresh Debian bookworm machine:
#   make run   installs what is missing, builds and starts Volutor
#   make test  installs what is missing, builds and runs every test, then the
#              same tests in an AddressSanitizer/UndefinedBehaviorSanitizer
#              build, a short run of every fuzz target (clang) and last a
#              sweep as a job array on a one-node Slurm cluster (test-cluster)
# while working, `make test-quick` runs the tests of the plain build only;
# two to install it:
#   make install  installs into PREFIX (default /usr/local; DESTDIR= stages)
#   make deb      builds the Debian package build/volutor_<version>_<arch>.deb
# and one for longer fuzzing:
#   make fuzz FUZZ_TIME=3600   every fuzz target for FUZZ_TIME seconds
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_TIME ?= 600
FUZZ_SMOKE_TIME ?= 900
FUZZ_TARGETS ?= fuzz_project fuzz_template fuzz_spiral fuzz_ranges fuzz_sweep fuzz_touchstone
FUZZ_SMOKE_TARGETS ?= $(FUZZ_TARGETS)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps configure build run test test-quick test-sanitize test-cluster fuzz-build fuzz fuzz-smoke install deb clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

test: test-quick
	$(MAKE) --no-print-directory test-sanitize
	$(MAKE) --no-print-directory fuzz-smoke
	$(MAKE) --no-print-directory test-cluster

test-quick: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# Under a minute per fuzz target, sanitizers on: a fixed seed and a fixed
# number of inputs per target, so that the run in `make test` tries the same
# inputs on every machine, fast or busy (longer runs with `make fuzz` explore
# at random); FUZZ_SMOKE_TIME only bounds a hang. Skipped with a word when
# clang is missing (the set-up installs it).
fuzz-smoke:
	@if command -v clang++ >/dev/null 2>&1; then \
		FUZZ_SEED=1 FUZZ_RUNS=smoke $(MAKE) --no-print-directory fuzz FUZZ_TIME=$(FUZZ_SMOKE_TIME) FUZZ_TARGETS="$(FUZZ_SMOKE_TARGETS)"; \
	else \
		echo "make test: clang++ is not installed; the fuzz targets were not run"; \
	fi

# A sweep handed to Slurm as a job array: starts munged, slurmctld and slurmd
# (as root, every file of theirs in a temporary folder, stopped at the end),
# submits six spirals and compares the collected summary with a local sweep.
# Kept out of ctest: it starts daemons and waits for the scheduler.
test-cluster: build
	sh tests/batch/cluster.sh $(BUILD_DIR)/batch/volutor-batch examples/rfic-2metal-um.son

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLUTOR_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLUTOR_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target $(FUZZ_TARGETS)

fuzz: fuzz-build
	./tests/fuzz/run.sh $(FUZZ_DIR) $(FUZZ_TIME) $(FUZZ_TARGETS)

run: build
	@./scripts/run.sh $(BUILD_DIR)/app/volutor

# On a clean clone this first installs the build packages and configures;
# it builds what is out of date, installs, and then (unless staged into
# DESTDIR) refreshes the MIME, menu and icon caches so .son files open with
# Volutor.
install:
	@test -f $(BUILD_DIR)/CMakeCache.txt || $(MAKE) build
	cmake --build $(BUILD_DIR) -j$(JOBS)
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	@if [ -z "$(DESTDIR)" ]; then \
	    ! command -v update-mime-database >/dev/null || update-mime-database $(PREFIX)/share/mime; \
	    ! command -v update-desktop-database >/dev/null || update-desktop-database -q $(PREFIX)/share/applications; \
	    [ ! -f $(PREFIX)/share/icons/hicolor/index.theme ] || ! command -v gtk-update-icon-cache >/dev/null \
	        || gtk-update-icon-cache -q -t $(PREFIX)/share/icons/hicolor; \
	fi

deb: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
