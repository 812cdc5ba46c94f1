# Entry point for building and testing. See README.md.

# Debian packages the build and the tests need.
DEB_PACKAGES := cmake g++ make ninja-build pkg-config \
	qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev \
	iproute2 fonts-wine

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build test test-asan clean contact-sheet

all: build

deps:
	@./tools/install-deps.sh $(DEB_PACKAGES)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSWP_SANITIZE=ON $(CMAKE_FLAGS)

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

# Contact sheet of every built-in picture (tools/artgen draws them).
contact-sheet: build
	$(BUILD)/bin/swp_artgen --sheet $(BUILD)/src/app/skin docs/contact-sheet.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
