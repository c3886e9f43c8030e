# Thin wrapper over CMake + Ninja.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all test demo bench clean sanitize-test install

all: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DQP_SANITIZE=ON"

demo: all
	sh demo/make-demo.sh $(BUILD)

bench: all
	cmake --build $(BUILD) --target benches -j $(JOBS)
	sh bench/run-all.sh $(BUILD)

PREFIX ?= /usr/local
install: all
	install -d $(DESTDIR)$(PREFIX)/bin
	install -m 755 $(BUILD)/qpdoor $(BUILD)/qpsetup $(BUILD)/qpcheck $(BUILD)/qpnet $(DESTDIR)$(PREFIX)/bin/

clean:
	rm -rf build build-asan

# Fuzz targets (libFuzzer with ASan and UBSan, built by clang) in fuzz-build/;
# `sh fuzz/run.sh [seconds]` runs them all at once on their seed corpora.
.PHONY: fuzz soak
FUZZ_CXX ?= clang++
fuzz:
	cmake -S fuzz -B fuzz-build -G Ninja -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
	cmake --build fuzz-build -j $(JOBS)

# The long soak: 200 random sessions one after another, 200 eight at a time
# (QP_SOAK_SEED=<n> repeats a run).
soak: all
	cd $(BUILD) && QP_SOAK=long ./qp_tests_soak
