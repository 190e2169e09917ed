#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Release build and its tests,
# then the sanitizer build (clang, AddressSanitizer and UndefinedBehaviorSanitizer) with its tests
# and a bounded run of the state-block fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# Sanitizer build: only the library, the sanitized tests and the fuzz target (no plug-in format,
# no benchmark). Any sanitizer report ends the run with an error. -O1 with line tables only keeps
# the second compilation of the JUCE modules short (about a third less than -O2 -g) and the
# reports readable.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
      -DQUORVELL_SANITIZE=ON -DQUORVELL_BENCH=OFF
cmake --build build-asan -j "$jobs" --target quorvell_sanitized_tests quorvell_fuzz_state quorvell_fuzz_seeds

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The fuzzer: about 60 seconds from the seed corpus (a valid block and the restore table's
# awkward blocks) into a fresh working corpus, with the XML pieces of its dictionary. A finding
# is written to build-asan/fuzz-findings/.
seeds=build-asan/tests/fuzz/seeds
corpus=build-asan/fuzz-corpus
findings=build-asan/fuzz-findings
build-asan/tests/fuzz/quorvell_fuzz_seeds "$seeds"
rm -rf "$corpus" "$findings"
mkdir -p "$corpus" "$findings"
build-asan/tests/fuzz/quorvell_fuzz_state -max_total_time=60 -timeout=10 -print_final_stats=1 \
    -dict=tests/fuzz/state.dict \
    -artifact_prefix="$findings/" "$corpus" "$seeds"

ctest --test-dir build-asan -L sanitized --output-on-failure -j "$jobs"
