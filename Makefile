# inkband's everyday commands. Each installs missing dependencies first.
#   make          build the library, tools and tests into build/
#   make test     build and run every test (also under the sanitizers; the
#                 tests labelled threads under ThreadSanitizer)
#   make demo     print the built-in sample and say what came out
#   make bench    build optimised and run the benchmarks
#   make linux32  build and test the 32-bit Linux library (g++ -m32) in build-linux32/
#   make windows  build inkband.dll (mingw-w64 i686) in build-windows32/, test it under Wine
#   make windows-kit  zip inkband.dll, its header, .def, import library, sample host and README
#   make aarch64, make armhf, make s390x  cross-build the library and its tests for 64-bit ARM,
#                 32-bit ARM and big-endian IBM Z into build-ARCH/, run the tests under qemu-user
#   make aarch64-programs  the tool, CUPS filter and printer application for aarch64 against
#                 Debian's arm64 packages, checked under qemu against the native build's
#   make package  build and check the Debian packages, in build-package/packages/ (docs/packaging.md);
#                 make package ARCH=arm64 the arm64 ones, in build-package-arm64/packages/
#   make package-install-test  install them into this machine, use and purge them (root)
#   make format   clang-format every tracked C and C++ file; make format-check only says which differ
#   make clean    remove every build folder (build, build-*) and the demo's out/

.PHONY: all deps build test test-default test-asan test-tsan demo bench format format-check clean package package-install-test

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

test-default: build
	ctest --preset default

test-asan: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	ctest --preset asan

# Only the tests labelled threads (jobs and pipelines on several threads) are
# built and run under ThreadSanitizer.
test-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan
	ctest --preset tsan

test: test-default test-asan test-tsan test-32bit test-cross

# The Debian packages (docs/packaging.md) from the package preset's tree
# (optimised, under /usr, so in the multiarch library folder), checked as
# the debian_packages test checks those of the default tree: fields, files,
# Depends, unpacked and used, lintian.
# make package ARCH=arm64: the same packages for arm64, cross-compiled in
# the package-arm64 preset's tree against Debian's arm64 libraries
# (scripts/arm64-sysroot), checked the same way with the programs run under
# qemu-aarch64.
ARCH ?=
PACKAGE_PRESET = $(if $(filter arm64,$(ARCH)),package-arm64,package)
package: deps
	@case "$(ARCH)" in "" | arm64 | "$$(dpkg --print-architecture)") ;; \
	  *) echo "make package: ARCH=$(ARCH): only arm64 besides this machine's own" >&2; exit 2 ;; esac
	@if [ "$(PACKAGE_PRESET)" = package-arm64 ]; then scripts/arm64-sysroot >/dev/null; fi
	@cmake --preset $(PACKAGE_PRESET) >/dev/null
	@cmake --build --preset $(PACKAGE_PRESET)
	@cd build-$(PACKAGE_PRESET) && cpack
	@tests/package/check_packages.sh "$(CURDIR)/build-$(PACKAGE_PRESET)" "$(CURDIR)"
	@ls build-$(PACKAGE_PRESET)/packages/*.deb

# Those packages installed into this machine for real (apt-get, the cups
# trigger, the system's cupsd where one runs), used and purged: nothing of
# them may be left. Root only; refuses where any of them is installed.
package-install-test: package
	@tests/package/install_for_real.sh build-package/packages

demo: build
	@build/bin/inkband demo -o out

bench: deps
	@scripts/install-deps --bench
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target inkband_bench
	@build-release/bin/inkband_bench --benchmark_counters_tabular=true

# The formatter is pinned to the clang-format that Debian 12 installs (14):
# another version formats some lines differently.
CLANG_FORMAT ?= clang-format-14
format:
	@git ls-files '*.c' '*.h' '*.cpp' | xargs $(CLANG_FORMAT) -i

format-check:
	@git ls-files '*.c' '*.h' '*.cpp' | xargs $(CLANG_FORMAT) --dry-run --Werror

clean:
	rm -rf build build-* out

# make fuzz: build the libFuzzer targets with clang (preset fuzz, build-fuzz/)
# and run each for FUZZ_SECONDS seconds, all at once; findings are kept in
# build-fuzz/fuzz-artifacts/ and fail the run.
FUZZ_SECONDS ?= 60
.PHONY: fuzz fuzz-changed
fuzz: deps
	@fuzz/run-fuzzers $(FUZZ_SECONDS)

# make fuzz-changed: every target whose sources, headers, linked code or
# corpus a change touched, FUZZ_CHANGED_SECONDS each (default 180); the
# change is measured from FUZZ_BASE (default main, or HEAD^ on main).
FUZZ_CHANGED_SECONDS ?= 180
fuzz-changed: deps
	@fuzz/run-changed-fuzzers $(FUZZ_CHANGED_SECONDS) $(FUZZ_BASE)

# The 32-bit builds. The Windows suite compares the streams of its sample
# hosts with those of the native and the 32-bit Linux builds, so it builds
# those first. make test runs both suites when their toolchains are present
# (install-deps installs them); a missing one is said, not hidden.
.PHONY: linux32 linux32-build windows windows-build windows-kit test-32bit

linux32-build: deps
	@cmake --preset linux32 >/dev/null
	@cmake --build --preset linux32

linux32: linux32-build
	ctest --preset linux32

windows-build: deps
	@cmake --preset windows32 >/dev/null
	@cmake --build --preset windows32

# The kit is built with the DLL (build-windows32/inkband-VERSION-win32.zip);
# the Windows suite unpacks it and builds its sample host against it.
windows-kit: windows-build
	@ls build-windows32/inkband-*-win32.zip

windows: windows-build build
	@if cmake/have-toolchain.sh linux32; then $(MAKE) --no-print-directory linux32-build; fi
	ctest --preset windows32

test-32bit: build
	@if cmake/have-toolchain.sh linux32; then $(MAKE) --no-print-directory linux32; \
	else echo "make test: no working g++ -m32, the 32-bit Linux suite is skipped"; fi
	@if cmake/have-toolchain.sh windows; then $(MAKE) --no-print-directory windows; \
	else echo "make test: no mingw-w64 i686 or Wine, the Windows suite is skipped"; fi

# The cross builds: the library and its tests for 64-bit ARM (aarch64),
# 32-bit ARM (armhf) and 64-bit big-endian IBM Z (s390x), each test program
# run under qemu-user. make test runs each suite whose cross compiler and
# qemu are present (install-deps installs them); a missing one is said.
CROSS_ARCHES := aarch64 armhf s390x
.PHONY: test-cross $(CROSS_ARCHES)

$(CROSS_ARCHES): deps
	@cmake --preset $@ >/dev/null
	@cmake --build --preset $@
	ctest --preset $@

test-cross: deps
	@for arch in $(CROSS_ARCHES); do \
	  if cmake/have-toolchain.sh $$arch; then $(MAKE) --no-print-directory $$arch || exit 1; \
	  else echo "make test: no cross g++ or qemu-user for $$arch, its suite is skipped"; fi; \
	done
	@if ! cmake/have-toolchain.sh aarch64; then \
	  echo "make test: no aarch64 cross g++ or qemu-user, the aarch64 programs are not checked"; \
	elif ! scripts/arm64-sysroot >/dev/null; then \
	  echo "make test: Debian's arm64 packages could not be fetched (scripts/arm64-sysroot), the aarch64 programs are not checked"; \
	else $(MAKE) --no-print-directory aarch64-programs || exit 1; fi

# The tool, the CUPS filter and the printer application for aarch64, built
# against Debian's arm64 packages (unpacked by scripts/arm64-sysroot into
# build-arm64-sysroot/, the machine's package setup untouched) and run under
# qemu-aarch64: what they print must be byte for byte what the native
# build's programs print (tests/cross).
.PHONY: aarch64-programs
aarch64-programs: build
	@scripts/arm64-sysroot >/dev/null
	@cmake --preset aarch64-programs >/dev/null
	@cmake --build --preset aarch64-programs
	ctest --preset aarch64-programs
