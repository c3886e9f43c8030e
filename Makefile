# Thin wrapper over CMake + Ninja. Every target that builds first installs
# the Debian packages it needs and the machine lacks (tools/deps/install.sh,
# which does nothing when none is missing), so that on a fresh machine with
# git and make, `make demo` and `make test` are all there is to type.
BUILD ?= build
JOBS ?= $(shell nproc)

# Plain `make` builds the programs (deps, defined first, is not the goal).
.DEFAULT_GOAL := all

.PHONY: all deps test demo bench clean sanitize-test install deb cross-test format format-check

# Which packages deps installs: those for building, or for the target named
# here (and for what it builds on the way).
DEPS_FOR = build
test bench: DEPS_FOR = test
deb: DEPS_FOR = deb
deps:
	@sh tools/deps/install.sh $(DEPS_FOR)

CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Added to the flags of every build, sanitized or not, and applied to a
# build directory that already exists (CI: EXTRA_CMAKE_FLAGS=-DQP_WERROR=ON).
EXTRA_CMAKE_FLAGS ?=

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) $(EXTRA_CMAKE_FLAGS)

define build
$(if $(EXTRA_CMAKE_FLAGS),cmake -S . -B $(BUILD) $(EXTRA_CMAKE_FLAGS) >/dev/null)
cmake --build $(BUILD) -j $(JOBS)
endef

# The tests and benches exist only where CMake found GoogleTest: a build
# directory configured before it was installed (by `make demo`, say) is
# configured again. The install step is repeated for `make demo test`,
# whose deps ran for the demo.
define with-tests
@sh tools/deps/install.sh test
@grep -q qp_test_support $(BUILD)/build.ninja || { \
  echo "make: configuring $(BUILD) again, now with GoogleTest"; cmake -S . -B $(BUILD) >/dev/null; }
endef

all: deps $(BUILD)/build.ninja
	$(build)

test: deps $(BUILD)/build.ninja
	$(with-tests)
	$(build)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DQP_SANITIZE=ON"

demo: all
	sh demo/make-demo.sh $(BUILD)

bench: deps $(BUILD)/build.ninja
	$(with-tests)
	$(build)
	cmake --build $(BUILD) --target benches -j $(JOBS)
	sh bench/run-all.sh $(BUILD)

# The programs, their manual pages, the README and the examples
# (DESTDIR for staging).
PREFIX ?= /usr/local
install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# build-deb/qupido_<version>_<arch>.deb, made with dpkg-deb from a build
# with Debian's hardening flags (dpkg-buildflags); ARCH=arm64 or armhf makes
# it for that processor in build-deb-$(ARCH)/ (DEB_HOST_ARCH, or dpkg-buildflags
# gives amd64's flags). DEB_MAINTAINER="Name <address>" sets the package's
# maintainer.
DEB_BUILD ?= build-deb$(if $(ARCH),-$(ARCH))
deb: deps
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all $(if $(ARCH),DEB_HOST_ARCH=$(ARCH)) && \
	eval "$$(dpkg-buildflags --export=sh)" && \
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None \
	  $(if $(ARCH),-DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$(ARCH).cmake) \
	  -DCMAKE_CXX_FLAGS="$$CPPFLAGS $$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$$LDFLAGS" >/dev/null
	cmake --build $(DEB_BUILD) -j $(JOBS) --target qpdoor qpsetup qpcheck qpdemo qpnet
	sh packaging/build-deb.sh . $(DEB_BUILD) $(DEB_BUILD)

# A build for a Raspberry Pi's processor (ARCH=arm64 or armhf) with Debian's
# cross compiler in build-$(ARCH)/, every test under qemu-user, the package
# for it in build-deb-$(ARCH)/ and a scripted installation's date-book files
# compared with the native build's (installs what it lacks, as root or
# through sudo; CROSS_TESTS=part runs a representative part of the tests).
CROSS_TESTS ?= all
cross-test:
	JOBS=$(JOBS) CROSS_TESTS=$(CROSS_TESTS) EXTRA_CMAKE_FLAGS="$(EXTRA_CMAKE_FLAGS)" \
	  sh tools/cross/cross-test.sh $(ARCH)

clean:
	rm -rf build build-asan build-deb build-arm64 build-armhf build-deb-arm64 build-deb-armhf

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

# The C++ sources in the style of .clang-format: `make format` applies it,
# `make format-check` (run by CI) fails on any file that differs.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	clang-format -i $(FORMAT_FILES)
format-check:
	@clang-format --dry-run -Werror $(FORMAT_FILES) && echo "format-check: every C++ source is formatted"
