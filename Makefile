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
	install -m 755 $(BUILD)/qpdoor $(BUILD)/qpsetup $(DESTDIR)$(PREFIX)/bin/

clean:
	rm -rf build build-asan
