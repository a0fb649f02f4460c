#!/usr/bin/env bash
# The window under a virtual X server after a host video: the photo screen's interstitial covers
# the window and closes, and the photo screen, which then stands still, must be on the window
# again: the window's grab from before the game's own grab of its frame has the same pixels.
# Exit 77 (skipped) where xvfb-run or xdotool is missing.
#   after-video-test.sh MAKEOVER SCRIPT WORKDIR
set -u
source "$(dirname "$0")/lib.sh"

if [ "${1:-}" != "--inside" ]; then
    work=$3
    rm -rf "$work"
    mkdir -p "$work/data" "$work/shots"
    # Tall enough for the game and its strip at scale 1: the window's pixels are the game's.
    under_xvfb 1024x1280 xdotool "$@"
fi

exe=$2 script=$3 work=$4
window_test_env
fail() {
    echo "after-video test: $*"
    echo "--- stderr of makeover:"
    tail -n 40 "$work/stderr.txt"
    exit 1
}

"$exe" --window --script "$script" --exit-when-done --seed 1 --data "$work/data" \
    --shots "$work/shots" >"$work/stdout.txt" 2>"$work/stderr.txt" &
pid=$!
find_window "$pid"

# Grabs of the window's game area until the game's grab is there. The one before the
# last is kept: the game's grab draws its frame anew, which the last one may already show.
# The mean brightness tells the video's dark card from the game's pink.
saw_video=0 n=0
for _ in $(seq 600); do
    [ -f "$work/shots/photo.png" ] && break
    kill -0 "$pid" 2>/dev/null || break
    import -window "$wid" -crop 768x1024+0+0 +repage "$work/grab-$((n % 2)).png" 2>/dev/null ||
        continue
    mean=$(/usr/bin/convert "$work/grab-$((n % 2)).png" -colorspace Gray -format '%[fx:int(100*mean)]' info:)
    [ "${mean:-100}" -lt 30 ] && saw_video=1
    n=$((n + 1))
    sleep 0.1
done
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "makeover exited with status $status"
[ -f "$work/shots/photo.png" ] || fail "no grab of the photo screen"
[ "$saw_video" = 1 ] || fail "no grab of the window showed the video"
[ "$n" -ge 2 ] || fail "too few grabs of the window"
before="$work/grab-$(((n - 2) % 2)).png"
differing=$(/usr/bin/compare -metric AE -fuzz 8% "$before" "$work/shots/photo.png" null: 2>&1)
differing=${differing%%.*}
case "$differing" in '' | *[!0-9]*) fail "compare said: $differing" ;; esac
[ "$differing" -lt 8000 ] ||
    fail "the window does not show the game after the video: $differing of 786432 pixels differ ($before)"
echo "after-video test: ok ($differing pixels differ; $n grabs)"
