# What the window tests share: the tools they need, the virtual X server they run under and the
# program's window found by its title. Each test sources it.

# Runs the calling script again under xvfb-run on a screen of SIZE (WxH), as
# `SCRIPT --inside ARGS...`; exits 77 (skipped) when xvfb-run or one of TOOLS is missing.
#   under_xvfb SIZE "TOOL ..." ARGS...
under_xvfb() {
    local size=$1 tools=$2 tool
    shift 2
    for tool in xvfb-run $tools; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "$tool is missing: $(basename "$0" .sh) skipped"
            exit 77
        fi
    done
    exec xvfb-run -a -s "-screen 0 ${size}x24" bash "$0" --inside "$@"
}

# Inside the server: no sound device, and no leak check under the sanitizers, as X11, Mesa and
# D-Bus keep allocations until the process exits (the window runtime's own code is
# leak-checked by its tests on SDL's dummy video driver).
window_test_env() {
    export SDL_AUDIODRIVER=dummy
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# Sets `wid` to the game's window once the program PID shows it (20 s at the most); calls the
# test's `fail` when the program ends first or no window comes.
find_window() {
    local pid=$1
    wid=""
    for _ in $(seq 200); do
        wid=$(xdotool search --name '^Makeover$' 2>/dev/null | head -1)
        [ -n "$wid" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "makeover ended before its window opened"
        sleep 0.1
    done
    fail "no window"
}
