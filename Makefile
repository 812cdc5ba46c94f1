# Entry point for building and testing. See README.md.

# Debian packages the build and the tests need.
DEB_PACKAGES := cmake g++ make ninja-build pkg-config \
	qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev \
	iproute2 fonts-wine libxcb1-dev xvfb xauth xdotool fonts-wqy-microhei \
	poppler-utils

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# Only `make fuzz` needs these.
FUZZ_PACKAGES := clang libclang-rt-14-dev
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build test test-asan fuzz bench clean run screenshots contact-sheet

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

# Opens the launcher. As root against an emulated unit (swp-unit and the
# program in network namespaces of their own, removed afterwards); otherwise
# in test mode. Without a display, under Xvfb, with screenshots up to the
# device list (and, with the unit, the setup method page after logging in).
run: build
	@./tools/run.sh $(BUILD)

SHOTS ?= $(BUILD)/screenshots
# A picture of every window and page (under Xvfb when there is no display).
screenshots: build
	@./tools/screenshots.sh $(BUILD) $(SHOTS)

# Receive-path figures (datagrams per second), optimised build.
bench: build
	$(BUILD)/bin/bench_recv

# The receive path under libFuzzer for FUZZ_SECONDS, seeded with valid replies;
# findings land in $(FUZZ_BUILD)/ as crash-* files.
fuzz: deps
	@./tools/install-deps.sh $(FUZZ_PACKAGES)
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWP_FUZZ=ON \
		-DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
		$(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_recv
	rm -rf $(FUZZ_BUILD)/seeds && mkdir -p $(FUZZ_BUILD)/corpus
	SWP_FUZZ_SEEDS=$(FUZZ_BUILD)/seeds $(FUZZ_BUILD)/bin/fuzz_recv
	cd $(FUZZ_BUILD) && ./bin/fuzz_recv -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
		-rss_limit_mb=2048 -print_final_stats=1 corpus seeds

# Contact sheet of every built-in picture (tools/artgen draws them).
contact-sheet: build
	$(BUILD)/bin/swp_artgen --sheet $(BUILD)/src/app/skin docs/contact-sheet.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
