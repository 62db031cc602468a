# The two commands of the README, over the CMake presets.
#   make run    builds the console host and measures the built-in sample yacht
#   make test   builds every preset and runs every test, the sanitizer
#               build's included, then runs the fuzz targets for a while
#   make package  builds build/linux/tarvenholm_<version>_amd64.deb,
#                 build/linux/tarvenholm-step_<version>_amd64.deb,
#                 build/linux/python3-tarvenholm_<version>_amd64.deb and
#                 build/windows/Tarvenholm-<version>-setup.exe, signed when
#                 SIGN_CERT and SIGN_KEY (or SIGN_PKCS12 and SIGN_PASSWORD)
#                 are in the environment, SIGN_TIMESTAMP optional; unsigned,
#                 and saying so, without them
# Both install the Debian packages they need first (scripts/setup.sh).
# The test builds treat warnings as errors (TARVENHOLM_WERROR); the packages
# are built without it.

JOBS ?= $(shell nproc)
CTEST_FLAGS = --timeout 900 -j $(JOBS)

.PHONY: run test setup linux windows asan fuzz bench package

setup:
	@scripts/setup.sh test

linux: setup
	cmake --preset linux -DTARVENHOLM_WERROR=ON >/dev/null
	cmake --build --preset linux -j $(JOBS)

run:
	@scripts/setup.sh run
	@cmake --preset linux >/dev/null
	@cmake --build --preset linux -j $(JOBS) --target tarvenholm >/dev/null
	@build/linux/bin/tarvenholm measure

windows: setup
	cmake --preset windows -DTARVENHOLM_WERROR=ON >/dev/null
	cmake --build --preset windows -j $(JOBS)

asan: setup
	cmake --preset asan -DTARVENHOLM_WERROR=ON >/dev/null
	cmake --build --preset asan -j $(JOBS)

# The libFuzzer targets (clang), each run for FUZZ_SECONDS over its corpus.
FUZZ_SECONDS ?= 15
fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

test: linux windows asan
	ctest --preset linux $(CTEST_FLAGS)
	xvfb-run -a ctest --preset windows $(CTEST_FLAGS)
	ctest --preset asan $(CTEST_FLAGS)
	$(MAKE) --no-print-directory fuzz

package:
	@scripts/setup.sh package
	cmake --preset linux -DTARVENHOLM_WERROR=OFF >/dev/null
	cmake --build --preset linux -j $(JOBS) --target tarvenholm_deb
	cmake --preset windows -DTARVENHOLM_WERROR=OFF >/dev/null
	cmake --build --preset windows -j $(JOBS) --target tarvenholm_installer

# Release build with the benchmarks; writes docs/performance.md.
bench:
	@scripts/setup.sh bench
	@bench/run.sh
