# Two commands for users: `make run` and `make test`. See README.md.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
ifneq ($(JUCE_DIR),)
CMAKE_ARGS += -DJUCE_DIR=$(JUCE_DIR)
endif

.PHONY: setup configure build test run bench bench-fit soak sanitizers clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) > /dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Tarnova_VST3 Tarnova_LV2 Tarnova_Standalone tarnova-render tarnova-fit
	@bash scripts/install-and-run.sh $(BUILD_DIR)

bench: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNOVA_BUILD_BENCHMARKS=ON $(CMAKE_ARGS) > /dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target TarnovaBenchmarks
	$(BUILD_DIR)/bench/TarnovaBenchmarks

# tarnova-fit: recovery, quality against a long multi-start search, speed (several minutes).
bench-fit: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DTARNOVA_BUILD_BENCHMARKS=ON $(CMAKE_ARGS) > /dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target TarnovaFitBenchmark
	$(BUILD_DIR)/bench/TarnovaFitBenchmark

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
