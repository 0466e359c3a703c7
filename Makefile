# Two commands for a fresh Debian bookworm machine:
#   make run   installs what is missing, builds and starts Volutor
#   make test  installs what is missing, builds and runs every test
# and two to install it:
#   make install  installs into PREFIX (default /usr/local; DESTDIR= stages)
#   make deb      builds the Debian package build/volutor_<version>_<arch>.deb
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps configure build run test install deb clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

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
	rm -rf $(BUILD_DIR)
