# Two commands for users: `make run` and `make test`. See README.md.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
ifneq ($(JUCE_DIR),)
CMAKE_ARGS += -DJUCE_DIR=$(JUCE_DIR)
endif

.PHONY: setup configure build test test-unit test-juce test-aarch64 run package bench bench-fit bench-host soak sanitizers clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) > /dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Only the plug-in and the unit tests, e.g. against another JUCE tree in a build folder of its own:
#   make test-unit JUCE_DIR=/path/to/JUCE BUILD_DIR=build-juce
test-unit: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Tarnova_All TarnovaTests
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L unit

# Everything `make test` builds, against another JUCE tree in a build folder of its own, with the unit
# and tool tests and the package's:  make test-juce JUCE_DIR=/path/to/JUCE BUILD_DIR=build-juce
test-juce: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L "unit|render|fit|presets|package"

# The filter kernel and band design tests built for 64-bit ARM and run under qemu.
test-aarch64: setup
	@cmake -S tests/kernel -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/aarch64-linux-gnu.cmake $(CMAKE_ARGS) > /dev/null
	cmake --build build-aarch64 -j $(JOBS)
	cd build-aarch64 && ctest --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Tarnova_VST3 Tarnova_LV2 Tarnova_Standalone tarnova-render tarnova-fit
	@bash scripts/install-and-run.sh $(BUILD_DIR)

# tarnova_<version>_<arch>.deb and a .tar.gz of the same tree, in the build folder.
package: build
	cd $(BUILD_DIR) && cpack
	@ls $(BUILD_DIR)/tarnova_*.deb $(BUILD_DIR)/tarnova_*.tar.gz

bench: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNOVA_BUILD_BENCHMARKS=ON $(CMAKE_ARGS) > /dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target TarnovaBenchmarks
	$(BUILD_DIR)/bench/TarnovaBenchmarks

# tarnova-fit: recovery, quality against a long multi-start search, speed (several minutes).
bench-fit: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNOVA_BUILD_BENCHMARKS=ON $(CMAKE_ARGS) > /dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target TarnovaFitBenchmark
	$(BUILD_DIR)/bench/TarnovaFitBenchmark

# What a host pays for N instances around the audio thread, ours against the peers installed from
# Debian (calf-plugins x42-plugins lsp-plugins-lv2 swh-lv2), in fresh processes (about ten minutes).
bench-host: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNOVA_BUILD_BENCHMARKS=ON $(CMAKE_ARGS) > /dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target TarnovaHostBenchmark
	$(BUILD_DIR)/bench/TarnovaHostBenchmark

# One hour of audio through the built LV2; a benchmark, not a test.
soak: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNOVA_BUILD_BENCHMARKS=ON $(CMAKE_ARGS) > /dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target TarnovaSoak
	$(BUILD_DIR)/bench/TarnovaSoak

# ASan + UBSan, fuzzing and TSan, in build folders of their own; CI runs it after `make test`.
sanitizers: setup
	@bash scripts/sanitizers.sh

clean:
	rm -rf $(BUILD_DIR)
