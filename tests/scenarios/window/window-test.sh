#!/usr/bin/env bash
# The game's window under a virtual X server: it starts, saying which data folder it uses, the
# title screen is on screen (the game's own frame grab and a grab of the X screen are both not
# blank), the play button leads to the activity select, and the program exits cleanly with
# status 0. The click is driven by
# a scenario replayed live in the window. Exit 77 (skipped) where xvfb-run is missing.
#   window-test.sh MAKEOVER SCRIPT WORKDIR
set -u
source "$(dirname "$0")/lib.sh"

if [ "${1:-}" != "--inside" ]; then
    work=$3
    rm -rf "$work"
    mkdir -p "$work/data" "$work/shots"
    under_xvfb 768x1024 "" "$@"
fi

exe=$2 script=$3 work=$4
window_test_env
"$exe" --window --script "$script" --exit-when-done --offline --seed 1 ${MAKEOVER_WINDOW_TEST_ARGS:-} \
    --data "$work/data" --shots "$work/shots" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!

# The script grabs the title after its loading bar; grab the X screen while it is up.
for _ in $(seq 600); do
    [ -f "$work/shots/title.png" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 0.5
have_import=0
if command -v import >/dev/null 2>&1; then
    import -window root "$work/screen.png" && have_import=1
fi

wait "$pid"
status=$?
fail() {
    echo "window test: $*"
    echo "--- stderr of makeover:"
    tail -n 40 "$work/stderr.txt"
    exit 1
}
[ "$status" -eq 0 ] || fail "makeover exited with status $status"

# A grab that is not blank has more than a handful of colours.
colours() { /usr/bin/identify -format '%k' "$1" 2>/dev/null || echo 0; }
for grab in "$work/shots/title.png" "$work/shots/select.png"; do
    [ -f "$grab" ] || fail "no frame grab $grab"
    n=$(colours "$grab")
    [ "$n" -gt 16 ] || fail "$grab looks blank ($n colours)"
done

screen="not grabbed (no import)"
if [ "$have_import" = 1 ]; then
    n=$(colours "$work/screen.png")
    [ "$n" -gt 16 ] || fail "the X screen looks blank ($n colours)"
    screen="$n colours"
fi
grep -q "window: window" "$work/stderr.txt" || fail "no window was opened"
# Said once, at the start, before the game's own lines.
[ "$(grep -c "^makeover: data folder " "$work/stderr.txt")" = 1 ] &&
    grep -q "^makeover: data folder $work/data (from --data)$" "$work/stderr.txt" ||
    fail "the data folder in use is not said once"
echo "window test: ok (title grab $(colours "$work/shots/title.png") colours, X screen $screen)"
