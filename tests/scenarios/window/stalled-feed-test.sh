#!/usr/bin/env bash
# The title in the window against a feed server on 127.0.0.1 that accepts the request and never
# answers (the HTTP time-out is 30 s): the scenario must reach the activity select well before
# it, and the program exit 0. Exit 77 (skipped) where xvfb-run or python3 is missing.
#   stalled-feed-test.sh MAKEOVER SCRIPT WORKDIR
set -u
source "$(dirname "$0")/lib.sh"

if [ "${1:-}" != "--inside" ]; then
    work=$3
    rm -rf "$work"
    mkdir -p "$work/data" "$work/shots"
    under_xvfb 768x1024 python3 "$@"
fi

exe=$2 script=$3 work=$4
window_test_env

# The server: takes every connection and holds it open, silent, until it is killed.
python3 - "$work/port" <<'PY' &
import os, socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
held = []
while True:
    conn, _ = s.accept()
    held.append(conn)
PY
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
for _ in $(seq 100); do
    [ -f "$work/port" ] && break
    sleep 0.05
done
[ -f "$work/port" ] || { echo "stalled-feed test: the server did not start"; exit 1; }
port=$(cat "$work/port")

start=$SECONDS
"$exe" --window --script "$script" --exit-when-done --seed 1 \
    --feed-url "http://127.0.0.1:$port/androidwebservice/api/banner/10" \
    --data "$work/data" --shots "$work/shots" >"$work/stdout.txt" 2>"$work/stderr.txt"
status=$?
took=$((SECONDS - start))
if [ "$status" -ne 0 ]; then
    echo "stalled-feed test: makeover exited with status $status after $took s"
    tail -n 40 "$work/stderr.txt"
    exit 1
fi
if [ "$took" -ge 25 ]; then
    echo "stalled-feed test: $took s: the title waited for the feed's time-out"
    exit 1
fi
echo "stalled-feed test: ok ($took s, the feed never answered)"
