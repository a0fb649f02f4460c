#!/usr/bin/env bash
# A session recorded in the window under a virtual X server, played by synthetic mouse events
# (xdotool): the title, the play button, the spa from the activity select, the soap rubbed over
# the face (the spa's first step), then the window asked to close (SIGTERM, which SDL turns into
# the window's quit event). Its script must replay headless to the same state dump, byte for
# byte. A second recording is ended by a crash signal and must still be a whole script that
# replays. Exit 77 (skipped) where xvfb-run or xdotool is missing.
#   record-test.sh MAKEOVER WORKDIR
set -u
source "$(dirname "$0")/lib.sh"

if [ "${1:-}" != "--inside" ]; then
    work=$2
    rm -rf "$work"
    mkdir -p "$work"
    # Tall enough for the game and its banner strip at scale 1: window and design pixels agree.
    under_xvfb 1024x1280 "xdotool python3" "$@"
fi

exe=$2 work=$3
window_test_env
# Wall seconds scale for slow machines (the game steps 1/60 s a frame while recording).
slow=${MAKEOVER_RECORD_TEST_SLOW:-1.5}
pause() { sleep "$(python3 -c "print($1 * $slow)")"; }

fail() {
    echo "record test: $*"
    for f in "$work"/*.err; do echo "--- $f"; tail -n 20 "$f"; done
    exit 1
}

# Starts a recording; sets pid and wid.
record() {
    local name=$1
    mkdir -p "$work/$name-data"
    "$exe" --window --record "$work/$name.play" --offline --data "$work/$name-data" \
        --dump "$work/$name-window.json" >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    find_window "$pid"
}
at() { xdotool mousemove --window "$wid" "$1" "$2"; }
click() { at "$1" "$2" && xdotool click 1; }

replay() {
    local name=$1
    mkdir -p "$work/$name-replay-data"
    "$exe" --headless --script "$work/$name.play" --data "$work/$name-replay-data" \
        --dump "$work/$name-replay.json" 2>"$work/$name-replay.err" ||
        fail "the replay of $name.play exited with status $?"
}

# --- title, activity select, the spa's first step; the window closed -----------------------
record session
pause 9                  # the title's loading bar (5 s) and its buttons coming in
click 618 564            # play (design @618,460)
pause 2.5
click 226 354            # the spa (design @226,670)
pause 9                  # the loading screen and its video ad
at 260 879               # the soap applier, rubbed in a zigzag over the face
xdotool mousedown 1
for point in "300 384" "460 404" "280 484" "480 504" "300 584" "460 604" "380 664"; do
    pause 0.15
    at $point
done
pause 0.15
xdotool mouseup 1
pause 1
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the recording session exited with status $status"
tail -n 1 "$work/session.play" | grep -q "^# end of the session: the window was closed" ||
    fail "session.play does not end with the window closing"

replay session
cmp -s "$work/session-window.json" "$work/session-replay.json" ||
    fail "the replay's dump differs: $(diff "$work/session-window.json" "$work/session-replay.json" | head -20)"
python3 - "$work/session-replay.json" <<'PY' || fail "the session did not reach the spa's first step"
import json, sys
dump = json.load(open(sys.argv[1]))
def find(nodes, name):
    for n in nodes:
        if n["name"] == name:
            return n
        hit = find(n.get("children", []), name)
        if hit:
            return hit
assert dump["scene"] == "Spa", dump["scene"]
assert find(dump["nodes"], "soapLayer")["visible"], "no soap on the face"
PY

# --- a crash signal in the middle of a touch ------------------------------------------------
record crash
pause 3
at 300 300
xdotool mousedown 1
pause 0.3
at 320 320
pause 0.3
kill -SEGV "$pid"
wait "$pid"
status=$?
# Killed by the signal, or, under the sanitizers, reported by theirs (the recorder hands the
# signal on to the handler that was there before it).
if [ "$status" -ne $((128 + 11)) ] && ! grep -q "AddressSanitizer:DEADLYSIGNAL" "$work/crash.err"; then
    fail "the crashed session exited with status $status"
fi
tail -n 1 "$work/crash.play" | grep -q "^# end of the session: signal 11" ||
    fail "crash.play does not end with the signal"
grep -q "^move @320,704" "$work/crash.play" || fail "crash.play lost the touch under way"
replay crash

echo "record test: ok ($(grep -c . "$work/session.play") lines recorded, dumps identical;" \
    "the crashed session's script replays)"
