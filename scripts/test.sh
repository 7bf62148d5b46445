#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test: all labels of the normal build, then
# its unit, ui and e2e labels again on the AddressSanitizer + UBSan build of our libraries,
# and last builds the programs as a member configures them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh default

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

echo "== normal build: every label"
ctest --preset default -j "$jobs"

echo "== sanitizer build: unit, ui, e2e"
# What the sanitizers are here for is our libraries: the core, the platform layer and the
# stand-in service. The sanitizer build makes only those, and the normal build's tests and
# programs run again on them: the library path takes the place of the programs' own run
# path, and the sanitizer's runtime is preloaded so that it comes first in every process.
bash scripts/build.sh asan kavnir_core kavnir_platform kavnir_standin
sanitized=$PWD/build/asan/bin
runtime=$(ldd "$sanitized/libkavnir_core.so" | awk '$1 ~ /^libasan/ {print $3}')
[ -f "$runtime" ] || { echo "the sanitized core names no AddressSanitizer runtime" >&2; exit 1; }
for program in build/default/bin/kavnir_launcher build/default/tests/app/tst_parkroad; do
    if ! LD_LIBRARY_PATH=$sanitized ldd "$program" | grep -q "libkavnir_core.so => $sanitized/"; then
        echo "$program would not load the sanitized core" >&2
        exit 1
    fi
done
# Qt and fontconfig keep process-lifetime caches that LeakSanitizer reports as leaks;
# the sanitizer run is here for memory errors and undefined behaviour. Freed memory stays
# unused for 64 MB of later frees rather than 256: the screens free whole window images
# all the time, and the larger hold cost the stage a tenth of its CPU in fresh pages.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
LD_LIBRARY_PATH=$sanitized LD_PRELOAD=$runtime ctest --preset default -j "$jobs" -L 'unit|ui|e2e'

echo "== release build with the default generator: the launcher and the stand-ins"
# A member's own configuration: Release with CMake's default generator and no preset.
# It builds only the programs, so a fault that only this configuration shows (a custom
# command's folder, code that builds only with the presets' flags) cannot come back unseen.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs" --target kavnir_launcher kavnir_standin_service \
    kavnir_standin_connector kavnir_standin_installer
