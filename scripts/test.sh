#!/usr/bin/env bash
# Builds the converter and runs every test: a plain build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and under ThreadSanitizer the engine's tests
# and the window's tests that start its threads (labelled "threads").
# Warnings are errors in these builds. Last, the Release type is built as a user or packager
# builds it (warnings shown, not errors), to prove that it builds; its tests are not run again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
jobs=${JOBS:-$(nproc)}

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

strict_build() {
  configure_and_build "$@" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
}

echo "== plain build =="
strict_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build/release --output-on-failure -j"$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
strict_build build/asan -DCMAKE_BUILD_TYPE=Debug -DZANTIV_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"

echo "== ThreadSanitizer (the engine, the window's threads) =="
strict_build build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZANTIV_SANITIZE=thread -DZANTIV_ENGINE_ONLY=OFF
# The longest history the runtime keeps, so that the earlier access of a race keeps its stack.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:history_size=7 \
  ctest --test-dir build/tsan --output-on-failure -j"$jobs" -L "engine|threads"

echo "== Release build (build only) =="
strict_build build/user-release -DCMAKE_BUILD_TYPE=Release
