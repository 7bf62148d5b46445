#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test: all labels of the normal build,
# then the unit, ui and e2e labels of the AddressSanitizer + UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh default

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== normal build: every label"
ctest --preset default -j "$jobs"

echo "== sanitizer build: unit, ui, e2e"
bash scripts/build.sh asan
# Qt and fontconfig keep process-lifetime caches that LeakSanitizer reports as leaks;
# the sanitizer run is here for memory errors and undefined behaviour.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --preset asan -j "$jobs" -L 'unit|ui|e2e'
