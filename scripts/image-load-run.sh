#!/bin/sh
# One load run on loopback, the same inside the image and outside it (check-image.sh runs it in
# both places; only PATH differs): brelvane-server on a free port with the key from a file, as
# from a mounted Secret, and brelvane-load with the key from BRELVANE_KEY, as from a Secret in the
# environment. Plain sh: the image has no more than the base gives.
#
#   image-load-run.sh DIR TERMINALS SECONDS
# DIR holds the key file `key`; the run leaves server.log, load.err and report.json there.
set -eu
dir=$1
terminals=$2
seconds=$3

brelvane-server --port 0 --key-file "$dir/key" > "$dir/server.log" 2>&1 &
server=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n 's/^listening on [0-9.]*:\([0-9][0-9]*\)$/\1/p' "$dir/server.log")
    [ -n "$port" ] && break
    kill -0 "$server" 2> /dev/null || break
    sleep 0.1
done
if [ -z "$port" ]; then
    kill "$server" 2> /dev/null || true
    cat "$dir/server.log" >&2
    echo "image-load-run: brelvane-server did not say where it listens" >&2
    exit 1
fi

status=0
BRELVANE_KEY=$(head -n 1 "$dir/key") brelvane-load --port "$port" --terminals "$terminals" \
    --imei-start 860000000000000 --ramp "$terminals" --heartbeat 1 --duration "$seconds" \
    --report "$dir/report.json" 2> "$dir/load.err" || status=$?
# SIGTERM makes the server print what it counted.
kill -TERM "$server"
wait "$server" || true
exit "$status"
