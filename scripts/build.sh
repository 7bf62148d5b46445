#!/usr/bin/env bash
# Configures and builds one preset (default: "default"), every target or only the ones
# named after it. Used by the run, test and bench scripts. KAVNIR_BUILD_JOBS caps the
# parallel jobs on a shared machine (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${KAVNIR_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
