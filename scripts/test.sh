#!/usr/bin/env bash
# Builds the library and runs every test suite twice: in a normal build, then in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, which fails on any report.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

echo "== clang-format"
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep 'warning:' |
    cut -d: -f1 | sort -u || true)
if [ -n "$unformatted" ]; then
    echo "$unformatted" >&2
    echo "clang-format: these files differ from .clang-format (run clang-format -i)" >&2
    exit 1
fi

build=${SORVANE_BUILD_DIR:-build}
asan_build=${SORVANE_ASAN_BUILD_DIR:-build-asan}

echo "== build and test ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSORVANE_DEVELOPER_BUILD=ON
cmake --build "$build" -j "$jobs"
# The API reference: a public member without a doc line, or any other Doxygen warning, fails.
echo "== API reference ($build)"
cmake --build "$build" --target docs
(cd "$build" && ctest --output-on-failure -j "$jobs")

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer ($asan_build)"
cmake -S . -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVANE_SANITIZE=ON \
    -DSORVANE_DEVELOPER_BUILD=ON \
    -DSORVANE_BUILD_BENCHMARKS=OFF
cmake --build "$asan_build" -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd "$asan_build" && ctest --output-on-failure -j "$jobs" -E '^package_')

# The fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer): built
# and run for a short smoke each, over their seeds and fuzz/regressions. scripts/fuzz.sh runs
# them long.
if command -v clang++ >/dev/null 2>&1; then
    fuzz_build=${SORVANE_FUZZ_BUILD_DIR:-build-fuzz}
    echo "== fuzz targets, smoke run ($fuzz_build)"
    unset ASAN_OPTIONS UBSAN_OPTIONS
    cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DSORVANE_FUZZ=ON -DSORVANE_DEVELOPER_BUILD=ON \
        -DSORVANE_BUILD_DEMO=OFF -DSORVANE_BUILD_TOOLS=OFF -DSORVANE_BUILD_BENCHMARKS=OFF
    cmake --build "$fuzz_build" -j "$jobs"
    (cd "$fuzz_build" && ctest --output-on-failure -j "$jobs" -L fuzz)
else
    echo "== fuzz targets skipped: clang++ is not installed"
fi

# A user's build: the default configuration (no option) with the other compiler. It must link
# every target it enables, and the library must export no internal platform class.
user_build=${SORVANE_USER_BUILD_DIR:-build-user-clang}
echo "== a user's build, default configuration, clang ($user_build)"
unset ASAN_OPTIONS UBSAN_OPTIONS
cmake -S . -B "$user_build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$user_build" -j "$jobs"
if nm -D --defined-only "$user_build"/src/libVelk6Sorvane.so | c++filt | grep -q 'QtPlatformDependent'; then
    echo "the library of a user's build exports the internal platform class" >&2
    exit 1
fi
