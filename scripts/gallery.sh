#!/usr/bin/env bash
# Renders every screen, dialog and state of the launcher against the stand-in service and
# connector into PNG files, so that a reviewer can look at all of them at once. The ui and
# e2e tests that walk the real window save a picture at each state they reach when
# KAVNIR_SCREENSHOT_DIR names a folder; this runs them with it set. A tool for reviewers,
# not a CI step.
#
#   scripts/gallery.sh [preset]     pictures in build/<preset>/gallery
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
out="$PWD/build/$preset/gallery"

tests=(
    tst_pages tst_workspace tst_workspacestaff tst_keyboard tst_dialogkeys
    tst_accountpages tst_supportpage tst_noticepagesfallback tst_admintestconsole
    tst_sessionscreens tst_hiddenanimations tst_enginefailureroad tst_reopenroad
    tst_programexit tst_sessionend tst_controlroad tst_parkroad tst_handoffroad
    tst_waitqueueroad tst_selfupdate
)

targets=()
for target in "${tests[@]}" kavnir_standin_connector; do
    targets+=(--target "$target")
done
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 3 "${targets[@]}"
rm -rf "$out"
mkdir -p "$out"

pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
export QT_QPA_PLATFORM=offscreen KAVNIR_SCREENSHOT_DIR="$out"
ctest --preset "$preset" -j 3 -R "$pattern" || echo "gallery: some tests failed; their pictures may be missing"
echo "gallery: $(find "$out" -name '*.png' | wc -l) pictures in $out"
