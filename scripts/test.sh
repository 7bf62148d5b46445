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

echo "== release build with the default generator: the launcher and the stand-ins"
# A member's own configuration: Release with CMake's default generator and no preset.
# It builds only the programs, so a fault that only this configuration shows (a custom
# command's folder, code that builds only with the presets' flags) cannot come back unseen.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs" --target kavnir_launcher kavnir_standin_service \
    kavnir_standin_connector kavnir_standin_installer
