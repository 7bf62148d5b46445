# Sourced by the run and bench scripts: starts the stand-in service of a build folder
# with the demo fixture on a free loopback port and points the launcher at it through
# KAVNIR_SERVICE_HOST and KAVNIR_SERVICE_CA_FILE. Sets standin_pid; the caller stops it.
# Arguments: the build folder, a file for the stand-in's output and, optionally, what its
# operator console reads (default: nothing).
start_standin() {
    local build=$1 out=$2 console=${3:-/dev/null}
    "$build/bin/kavnir_standin_service" tools/standin_service/fixtures/demo.json 0 \
        <"$console" >"$out" 2>&1 &
    standin_pid=$!
    # The stand-in prints its base URL on its first line once it listens.
    local service_url=
    for _ in $(seq 100); do
        service_url=$(head -n 1 "$out" | grep '^https://' || true)
        [ -n "$service_url" ] && break
        kill -0 "$standin_pid" 2>/dev/null || { cat "$out" >&2; return 1; }
        sleep 0.1
    done
    [ -n "$service_url" ] || { echo "the stand-in service did not start" >&2; return 1; }
    export KAVNIR_SERVICE_HOST="$service_url"
    export KAVNIR_SERVICE_CA_FILE="$PWD/$build/standin_certs/ca.pem"
}
