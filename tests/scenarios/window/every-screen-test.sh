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
source "$(dirname "$0")/lib.sh"

if [ "${1:-}" != "--inside" ]; then
    work=$2
    rm -rf "$work"
    mkdir -p "$work"
    # Tall enough for the game and its banner strip at scale 1: window and design pixels agree
    # (window x = design x, window y = 1024 - design y).
    under_xvfb 1024x1280 "xdotool python3" "$@"
fi

exe=$2 work=$3
window_test_env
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
find_window "$pid"
at() { xdotool mousemove --window "$wid" "$1" "$2"; }
click() { at "$1" "$2" && xdotool click 1; }
key() { xdotool key --window "$wid" "$1"; }

# Pauses are game seconds at the least (times the slow factor in wall seconds); the title's
# buttons come in after its 5 s loading bar, a loading screen takes 4.5 s, and the interstitial
# video on the way covers the game for 2.5 s of wall time that the game's clock does not count.
# Title: the exit alert opened by the back key and closed by No, then play.
pause 5.5
key Escape
pause 0.7
click 464 590            # No (design @464,434)
pause 0.7
click 618 564            # play (design @618,460)
pause 1.5
# Activity select: the spa, through the loading screen and its video ad.
click 226 354            # the spa (design @226,670)
pause 6.5
# Spa: the soap applier rubbed over the face, then the next button.
at 260 879
xdotool mousedown 1
for point in "300 384" "460 404" "280 484" "480 504" "300 584" "460 604" "380 664"; do
    pause 0.1
    at $point
done
pause 0.1
xdotool mouseup 1
pause 0.7
click 700 204            # next (design @700,820)
pause 3.5
# Makeup: a hair style, then the next button.
click 715 559            # hairItems2 (design @715,465)
pause 0.7
click 710 154            # next (design @710,870)
pause 4.5
# Dress-up: a category and an item, then the camera.
click 70 414             # categoryButtons2 (design @70,610)
pause 0.7
click 715 609            # hairItems2 (design @715,415)
pause 0.7
click 710 154            # camera (design @710,870)
pause 1.2
# Photo screen: save, share, home to the activity select.
click 564 964            # save (design @564,60)
pause 0.7
click 444 964            # share (design @444,60)
pause 0.7
click 324 964            # home (design @324,60)
pause 1.2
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
# The session did go through every screen and act on each.
python3 - "$work/replay.json" <<'PY' || fail "the session missed a screen (above)"
import json, sys
dump = json.load(open(sys.argv[1]))
logged = {entry["tag"] for entry in dump["log"]}
effects = [a["file"] for a in dump["audio"] if a["call"] == "playEffect"]
host = [h["method"] for h in dump["host"]]
files = {f["name"] for f in dump["files"]}
checks = {
    "the exit alert": "RingAlertExtra" in logged,
    "the title's play button": "Splash" in logged,
    "the activity select's spa": "LevelSelect" in logged,
    "the soap rubbed on": "rubbing_soap.mp3" in effects,
    "the loading screens into the makeup and the dress-up": dump["vars"]["loadingScreenTag"] == 3,
    "the makeup's hair": dump["vars"]["indexhair"] == 2,
    "the photo taken in the dress-up": "RenderedImage.jpg" in files,
    "the photo saved": "SaveImageAndroidJNI" in host and "RenderedImage.png" in files,
    "the photo shared": "ShareImageJNI" in host,
    "home from the photo screen": dump["scene"] == "LevelSelect",
}
missed = [what for what, ok in checks.items() if not ok]
for what in missed:
    print("missed:", what)
sys.exit(1 if missed else 0)
PY
echo "every-screen record test: ok ($(grep -c . "$work/session.play") lines recorded, dumps identical)"
