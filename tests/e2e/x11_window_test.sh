#!/usr/bin/env bash
# The real program on an X server of its own: the desktop's dock is unmapped while the program
# runs and mapped again after a close and after SIGTERM; keys reach the key dispatch by physical
# key, so neither Shift, the keypad nor the keyboard layout changes which option a digit chooses.
set -euo pipefail
app=$1
probe=$2

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/trace*.log; do [ -f "$f" ] && { echo "--- $f" >&2; cat "$f" >&2; }; done
    exit 1
}

# Polls until the command succeeds. The deadline is ctest's own: a busy machine only makes the
# wait longer.
until_true() {
    local deadline=$((SECONDS + 600)) told=$((SECONDS + 60))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        if [ "$told" -ne 0 ] && [ "$SECONDS" -ge "$told" ]; then
            echo "still waiting after 60 s for: $*" >&2
            told=0
        fi
        sleep 0.1
    done
}

# Polls a command until its output is the expected one.
expect_output() {
    local expected=$1
    shift
    local deadline=$((SECONDS + 600))
    local got=
    while :; do
        got=$("$@" 2>/dev/null || true)
        [ "$got" = "$expected" ] && return 0
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.1
    done
    fail "'$*' gave '$got', expected '$expected'"
}

# The keys the window previewed, without the modifier keys xdotool presses around them.
keys() {
    grep '^key ' "$1" | grep -v -E '^key (16|17|18|144) ' || true
}

# Waits until the trace has n key lines.
has_keys() { [ "$(keys "$1" | wc -l)" -ge "$2" ]; }
wait_keys() {
    until_true has_keys "$1" "$2" || fail "expected $2 keys in $1"
}
# The program's windows on screen: the main window, and a menu or the About box when open.
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }

exec 3>"$work/display"
# -noreset: the keyboard layouts set below must outlive the clients that come and go.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
until_true test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
exec 3>&-

setxkbmap -layout us,ru
"$probe" dock >"$work/dock.id" &
pids+=($!)
until_true test -s "$work/dock.id" || fail "no dock"
dock=$(head -1 "$work/dock.id")
expect_output mapped "$probe" mapstate "$dock"

# Starts the program, waits for its window and gives it the keyboard.
start_app() {
    local trace=$1
    HOKC_TRACE_KEYS=1 HOKC_RESULTS_DIR="$work/results" "$app" 2>"$trace" &
    app_pid=$!
    pids+=("$app_pid")
    window=$(timeout 600 xdotool search --sync --name 'Матрицы Равена' | head -1) ||
        fail "no window"
    until_true grep -q '^frame' "$trace" || fail "no first frame"
    xdotool windowfocus --sync "$window"
    xdotool mousemove 640 500
}

# Right click, "О программе", OK: examinee entry.
about_ok() {
    local shown
    shown=$(visible_windows)
    xdotool mousemove 640 500 click 3
    until_true more_windows_than "$shown" || fail "no menu"
    xdotool key Down Return
    local box
    box=$(timeout 600 xdotool search --sync --onlyvisible --name '^About$' | head -1) ||
        fail "no About box"
    xdotool windowfocus --sync "$box"
    xdotool key Return
    expect_output 1 "$probe" group  # the Russian layout
    until_true bash -c "! xdotool search --onlyvisible --name '^About\$'" || fail "the About box stayed"
    xdotool windowfocus --sync "$window"
}

# --- First run: the keys of the entry phases, then Esc closes.
start_app "$work/trace1.log"
expect_output unmapped "$probe" mapstate "$dock"
expect_output 0 "$probe" group  # the US layout
xdotool key 1 shift+1 KP_1 F1 Return
wait_keys "$work/trace1.log" 5
about_ok
xdotool key 1 shift+1
wait_keys "$work/trace1.log" 7
xdotool key Escape
timeout 600 tail --pid="$app_pid" -f /dev/null || fail "Esc did not close the program"
wait "$app_pid" || fail "the program ended with an error"
expect_output mapped "$probe" mapstate "$dock"
expected1="key 49 command 0 option 0
key 49 command 0 option 0
key 97 command 0 option 0
key 112 command 0 option 0
key 13 command 1 option 0
key 49 command 0 option 0
key 49 command 0 option 0
key 27 command 2 option 0"
[ "$(keys "$work/trace1.log")" = "$expected1" ] || fail "keys of the entry phases"

# --- Second run: digits choose options under both layouts; the title bar's close after SIGTERM.
start_app "$work/trace2.log"
expect_output unmapped "$probe" mapstate "$dock"
about_ok
xdotool key 7 Return a Return F1
wait_keys "$work/trace2.log" 5
xdotool key 1 shift+1 KP_1
wait_keys "$work/trace2.log" 8
"$probe" lock 0  # back to the US layout
expect_output 0 "$probe" group
xdotool key 1 shift+1 7
wait_keys "$work/trace2.log" 11
expected2="key 55 command 0 option 0
key 13 command 1 option 0
key 65 command 0 option 0
key 13 command 1 option 0
key 112 command 3 option 0
key 49 command 4 option 1
key 49 command 4 option 1
key 97 command 0 option 0
key 49 command 4 option 1
key 49 command 4 option 1
key 55 command 0 option 0"
[ "$(keys "$work/trace2.log")" = "$expected2" ] || fail "keys of the test under both layouts"
kill -TERM "$app_pid"
timeout 600 tail --pid="$app_pid" -f /dev/null || fail "SIGTERM did not end the program"
expect_output mapped "$probe" mapstate "$dock"

# --- Third run: the close button of the title bar.
start_app "$work/trace3.log"
expect_output unmapped "$probe" mapstate "$dock"
"$probe" close "$window"
timeout 600 tail --pid="$app_pid" -f /dev/null || fail "closing the window did not end the program"
expect_output mapped "$probe" mapstate "$dock"

echo "X11 window test: 1 passed, 0 failed"
