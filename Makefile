# inkband's everyday commands. Each installs missing dependencies first.
#   make          build the library, tools and tests into build/
#   make test     build and run every test (also under the sanitizers)
#   make demo     print the built-in sample and say what came out
#   make bench    build optimised and run the benchmarks

.PHONY: all deps build test test-default test-asan demo bench format clean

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

test: test-default test-asan

demo: build
	@build/bin/inkband demo -o out

bench: deps
	@scripts/install-deps --bench
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@build-release/bin/inkband_bench --benchmark_counters_tabular=true

format:
	@git ls-files '*.c' '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build build-asan build-release out

# make fuzz: build the libFuzzer targets with clang (preset fuzz, build-fuzz/)
# and run each for FUZZ_SECONDS seconds, all at once; findings are kept in
# build-fuzz/fuzz-artifacts/ and fail the run.
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: deps
	@fuzz/run-fuzzers $(FUZZ_SECONDS)
