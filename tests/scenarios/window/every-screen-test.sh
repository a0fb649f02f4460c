#!/usr/bin/env bash
# One session recorded in the window under a virtual X server, played by synthetic mouse and key
# events (xdotool) across every screen: the title and its exit alert (the back key, then No), the
# activity select, the loading screen into the spa and the soap rubbed on, the spa's next button
# to the makeup (a hair style), its next button to the dress-up (a category and an item), the
# camera to the photo screen and home to the activity select; then the window is closed. Its
# script replayed headless with its own flags must give the same state dump, byte for byte.
# Exit 77 (skipped) where xvfb-run or xdotool is missing.
#   every-screen-test.sh MAKEOVER WORKDIR
set -u

if [ "${1:-}" != "--inside" ]; then
    exe=$1 work=$2
    for tool in xvfb-run xdotool python3; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$tool is missing: every-screen record test skipped"
            exit 77
        fi
    done
    rm -rf "$work"
    mkdir -p "$work"
    # Tall enough for the game and its banner strip at scale 1: window and design pixels agree
    # (window x = design x, window y = 1024 - design y).
    exec xvfb-run -a -s "-screen 0 1024x1280x24" bash "$0" --inside "$exe" "$work"
fi

exe=$2 work=$3
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Saving and sharing stay inside the work folder.
export XDG_PICTURES_DIR="$work/pictures" HOME="$work/home"
mkdir -p "$XDG_PICTURES_DIR" "$HOME"
# Wall seconds scale for slow machines (the game steps 1/60 s a frame while recording).
slow=${MAKEOVER_RECORD_TEST_SLOW:-1.5}
pause() { sleep "$(python3 -c "print($1 * $slow)")"; }

fail() {
    echo "every-screen record test: $*"
    for f in "$work"/*.err; do echo "--- $f"; tail -n 20 "$f"; done
    exit 1
}

mkdir -p "$work/data"
"$exe" --window --record "$work/session.play" --offline --data "$work/data" \
    --dump "$work/window.json" >"$work/session.out" 2>"$work/session.err" &
pid=$!
wid=""
for _ in $(seq 200); do
    wid=$(xdotool search --name '^Makeover$' 2>/dev/null | head -1)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "makeover ended before its window opened"
    sleep 0.1
done
[ -n "$wid" ] || fail "no window"
at() { xdotool mousemove --window "$wid" "$1" "$2"; }
click() { at "$1" "$2" && xdotool click 1; }
key() { xdotool key --window "$wid" "$1"; }

# Title: its loading bar, the exit alert opened by the back key and closed by No, then play.
pause 6
key Escape
pause 1
click 464 590            # No (design @464,434)
pause 1
click 618 564            # play (design @618,460)
pause 2.5
# Activity select: the spa, through the loading screen.
click 226 354            # the spa (design @226,670)
pause 9
# Spa: the soap applier rubbed over the face, then the next button.
at 260 879
xdotool mousedown 1
for point in "300 384" "460 404" "280 484" "480 504" "300 584" "460 604" "380 664"; do
    pause 0.15
    at $point
done
pause 0.15
xdotool mouseup 1
pause 1
click 700 204            # next (design @700,820)
pause 4
# Makeup: a hair style, then the next button.
click 715 559            # hairItems2 (design @715,465)
pause 1
click 710 154            # next (design @710,870)
pause 4
# Dress-up: a category and an item, then the camera.
click 70 414             # categoryButtons2 (design @70,610)
pause 1
click 715 609            # hairItems2 (design @715,415)
pause 1
click 710 154            # camera (design @710,870)
pause 2
# Photo screen: home to the activity select.
click 324 964            # home (design @324,60)
pause 2
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the recording session exited with status $status"
tail -n 1 "$work/session.play" | grep -q "^# end of the session: the window was closed" ||
    fail "session.play does not end with the window closing"

mkdir -p "$work/replay-data"
"$exe" --headless --script "$work/session.play" --data "$work/replay-data" \
    --dump "$work/replay.json" 2>"$work/replay.err" ||
    fail "the replay exited with status $?"
cmp -s "$work/window.json" "$work/replay.json" ||
    fail "the replay's dump differs: $(diff "$work/window.json" "$work/replay.json" | head -20)"
echo "every-screen record test: ok ($(grep -c . "$work/session.play") lines recorded, dumps identical)"
