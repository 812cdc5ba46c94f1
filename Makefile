# Entry point for building and testing. See README.md.

# Debian packages the build and the tests need.
DEB_PACKAGES := cmake g++ make ninja-build pkg-config \
	qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev \
	iproute2 fonts-wine libxcb1-dev xvfb xauth xdotool fonts-wqy-microhei \
	poppler-utils tshark nftables \
	dpkg-dev file lintian desktop-file-utils appstream man-db \
	at-spi2-core python3-pyatspi dbus python3 \
	ansible-core ansible-lint shellcheck openssh-server openssh-client

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# Only `make fuzz` needs these.
FUZZ_PACKAGES := clang libclang-rt-14-dev
JOBS       ?= $(shell nproc)
# Most of the test time is waiting for emulated units and shrunken time-outs,
# not CPU: twice as many tests as cores at once.
TEST_JOBS  ?= $(shell echo $$(( $$(nproc) * 2 )))
CMAKE_FLAGS ?=

.PHONY: all deps build test test-asan fuzz bench memcheck soak clean run screenshots contact-sheet deb ansible

all: build

deps:
	@./tools/install-deps.sh $(DEB_PACKAGES)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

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
# A picture of every window and page at 100% and, in a folder 200, at 200%
# scale (under Xvfb when there is no display).
screenshots: build
	@./tools/screenshots.sh $(BUILD) $(SHOTS)

# Figures, never pass/fail (docs/performance.md): receive path, survey page,
# the firewall check on deep jump chains and real rulesets,
# licence text box, start-up and idle beside a minimal Qt window with a line
# of text (in a network namespace of its own), the print module opened at
# start or on the first Print, flood at the wizard's port, swp-ctl's 20-unit plan
# with one session and with parallel sessions beside one unit, and a LAN of
# 1 000 units: discovery, a plan for all beside one unit, both with 3 % loss
# each way (namespace bench, needs root); the Ansible collection over SSH, two
# sites of ten units in parallel beside one site, and the second, unchanged
# run (network namespaces, needs root).
bench: build
	$(BUILD)/bin/bench_recv
	$(BUILD)/bin/bench_survey
	$(BUILD)/bin/bench_firewall tests/corpus/firewall/*.json
	$(BUILD)/bin/bench_rtf dist
	./tools/run-isolated.sh $(BUILD)/bin/bench_startup $(BUILD)/bin/bench_wizard $(BUILD)/bin/bench_minimal \
		$(BUILD)/bin/bench_minimal_text dist
	$(BUILD)/bin/bench_print
	bash tests/netns/bench.sh run $(BUILD)/bin/bench_flood
	bash tests/netns/bench.sh run bash tests/swp-ctl/bench_apply.sh $(BUILD)
	bash tests/netns/bench.sh run bash tests/swp-ctl/bench_fleet.sh $(BUILD)
	bash tests/ansible/bench.sh . $(BUILD)

# One walk of the wizard under valgrind memcheck, against swp-unit in the
# namespace bench, with the program's real waits: device list, login, setup
# method, IP configuration and apply; then a WPA access point profile (save,
# print, apply, read back), the mode change to bridge and back, a bridge's
# survey and connect, and WPS by PIN as access point and as bridge. Fails on
# any invalid access or definite leak.
MEMCHECK_PACKAGES := valgrind
# Regular expressions run without their JIT, whose generated code memcheck
# cannot follow (the file dialog's filters use them). A test function takes
# well under a minute under memcheck; the limits only stop a hang.
MEMCHECK := SWP_E2E_WAIT_SCALE=1 QT_ENABLE_REGEXP_JIT=0 QTEST_FUNCTION_TIMEOUT=600000 \
	QT_QPA_PLATFORM=offscreen timeout 1800 bash tests/netns/bench.sh run \
	valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
	--show-leak-kinds=definite --error-exitcode=1 --num-callers=30 \
	--suppressions=tests/e2e/memcheck.supp
memcheck: build
	@./tools/install-deps.sh $(MEMCHECK_PACKAGES)
	$(MEMCHECK) $(BUILD)/bin/tst_e2e_devpages searchListsTwoUnits staticAddress
	$(MEMCHECK) $(BUILD)/bin/tst_e2e_wireless apProfile:wpa-psk modeChange bridgeSurveyConnect \
		"wps:ap pin" "wps:bridge pin"

# The randomized walker (tests/e2e/tst_e2e_walker.cpp) on new seeds for
# SECONDS, against swp-unit in the namespace bench (needs root); prints the
# seeds run, the steps and the faults found, grouped by invariant, with a
# replay line for each failing seed.
SECONDS ?= 300
soak: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tst_e2e_walker swp-unit
	SWP_WALK_SECONDS=$(SECONDS) QTEST_FUNCTION_TIMEOUT=$$(( ($(SECONDS) + 600) * 1000 )) QT_QPA_PLATFORM=offscreen \
		bash tests/netns/bench.sh run $(abspath $(BUILD))/bin/tst_e2e_walker soak

# Every parser under libFuzzer (tests/fuzz/), each for FUZZ_SECONDS, seeded
# with valid inputs; findings land in $(FUZZ_BUILD)/findings/.
FUZZERS ?= fuzz_recv fuzz_unit fuzz_ini fuzz_rtf fuzz_intlist
fuzz: deps
	@./tools/install-deps.sh $(FUZZ_PACKAGES)
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSWP_FUZZ=ON \
		-DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
		$(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(FUZZERS)
	./tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZERS)

# The Debian package, built by CPack from the install rules (packaging/):
# $(BUILD)/swp-wizard_<version>_<arch>.deb. `make test` builds it again and
# checks it (tests/package/deb.sh).
deb: build
	cd $(BUILD) && cpack -G DEB

# The Ansible collection swp.units (ansible/): its tarball, built with
# ansible-galaxy, in $(BUILD)/ansible/. The package installs it too.
ansible: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target swp-ansible
	@ls $(BUILD)/ansible/swp-units-*.tar.gz

# Contact sheet of every built-in picture (tools/artgen draws them).
contact-sheet: build
	$(BUILD)/bin/swp_artgen --sheet $(BUILD)/src/app/skin docs/contact-sheet.png

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
