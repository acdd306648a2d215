#!/usr/bin/env bash
# The real program under openbox, as on a desktop with a taskbar: a minimize of either window
# never leaves the screen without a way back; the restored window keeps its size; on a keyboard
# with only a Latin layout, the Russian group the program adds comes with Alt+Shift to get back
# to the Latin one, and both go at the end.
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
    [ -f "$work/trace.log" ] && { echo "--- trace" >&2; cat "$work/trace.log" >&2; }
    exit 1
}

# Polls until the command succeeds. The deadline is ctest's own: a busy machine only makes the
# wait longer.
# A wait still going after a minute says what it waits for, so that a run stopped by ctest's
# timeout shows where it stood.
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
output_is() {
    local expected=$1
    shift
    [ "$("$@" 2>/dev/null)" = "$expected" ]
}
key_lines() { grep -c '^key ' "$work/trace.log" || true; }
keys_at_least() { [ "$(key_lines)" -ge "$1" ]; }
window_size() { xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: //p'; }
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
# The program's window and the About box are on screen, or the taskbar is there to bring the
# window back.
way_back() {
    { output_is mapped "$probe" mapstate "$window" && output_is mapped "$probe" mapstate "$about"; } ||
        output_is mapped "$probe" mapstate "$dock"
}

exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
until_true test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
exec 3>&-

# Only a Latin layout and no group switch, as on many desktops.
setxkbmap -layout us -option ""
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
until_true bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" ||
    fail "openbox did not start"
"$probe" dock >"$work/dock.id" &
pids+=($!)
until_true test -s "$work/dock.id" || fail "no dock"
dock=$(head -1 "$work/dock.id")

HOKC_TRACE_KEYS=1 HOKC_RESULTS_DIR="$work/results" LC_ALL=ru_RU.UTF-8 "$app" 2>"$work/trace.log" &
app_pid=$!
pids+=("$app_pid")
until_true xdotool search --onlyvisible --name 'Матрицы Равена' || fail "no window"
window=$(xdotool search --onlyvisible --name 'Матрицы Равена' | head -1)
until_true output_is unmapped "$probe" mapstate "$dock" || fail "the taskbar was not hidden"
# A panel that appears while the program runs (started late, or mapped late by a busy window
# manager) is hidden as well, and comes back with the other at the end.
"$probe" dock >"$work/late-dock.id" &
pids+=($!)
until_true test -s "$work/late-dock.id" || fail "no late dock"
late_dock=$(head -1 "$work/late-dock.id")
until_true output_is unmapped "$probe" mapstate "$late_dock" || fail "the late panel was not hidden"

# --- The main window minimized: the taskbar is there until it comes back.
xdotool windowminimize "$window"
until_true output_is mapped "$probe" mapstate "$dock" || fail "minimized without the taskbar"
xdotool windowactivate "$window"
# Viewable, not only mapped: the window manager maps its frame after the window, and a click
# before that lands on the desktop (openbox's own menu).
until_true output_is viewable "$probe" viewable "$window" || fail "the window did not come back"
until_true output_is unmapped "$probe" mapstate "$dock" || fail "the taskbar stayed after the window came back"

# --- The About box minimized: it comes back, or the taskbar offers the way back.
shown=$(visible_windows)
# Now and then on a busy machine the first right click after the window came back reaches the
# desktop (openbox's own menu opens); the click is given again, at another spot, so that two are
# never a double click. A click beside openbox's menu only closes that menu.
menu_opened() {
    local attempt
    for attempt in $(seq 60); do
        xdotool mousemove --window "$window" $((400 + 100 * (attempt % 2))) 100 click 3
        for _ in $(seq 100); do
            more_windows_than "$shown" && return 0
            sleep 0.1
        done
        echo "no menu 10 s after right click $attempt: clicking again" >&2
    done
    return 1
}
menu_opened || fail "no menu"
xdotool key Down Return
until_true xdotool search --onlyvisible --name '^About$' || fail "no About box"
about=$(xdotool search --onlyvisible --name '^About$' | head -1)
# Returns once openbox has minimized it (and with it the main window, its owner); until then
# both windows are still on screen, which would look like the program's own way back.
"$probe" iconify "$about" || fail "the About box was not minimized"
until_true way_back || fail "the About box's minimize left no way back"
if output_is mapped "$probe" mapstate "$dock"; then
    xdotool windowactivate "$window"
    until_true output_is unmapped "$probe" mapstate "$dock" || fail "the taskbar stayed"
fi
until_true output_is mapped "$probe" mapstate "$about" || {
    xdotool windowactivate "$about"
    until_true output_is mapped "$probe" mapstate "$about"
} || fail "the About box did not come back"
# On screen before it takes the focus: its frame may still be unmapped.
output_is viewable "$probe" viewable "$about" || xdotool windowactivate "$about"
until_true output_is viewable "$probe" viewable "$about" || fail "the About box is not on screen"

# --- OK: examinee entry under the Russian group the program added, with Alt+Shift to switch
# groups (the server's own XTEST keyboard does not switch groups, so the keymap is read); the
# code typed reaches the report's name.
xdotool windowfocus --sync "$about"
xdotool key Return
until_true output_is 1 "$probe" group || fail "no Russian group"
setxkbmap -query | grep -q '^layout: *us,ru$' || fail "no Russian group in the keymap"
setxkbmap -query | grep -q '^options: *grp:alt_shift_toggle$' || fail "no Alt+Shift switch"
until_true bash -c "xdotool getwindowfocus | grep -qx '$window'" || xdotool windowfocus --sync "$window"
before=$(key_lines)
xdotool type A-01
xdotool key Return
until_true keys_at_least $((before + 5)) || fail "the code's keys did not arrive"
before=$(key_lines)
xdotool key Cyrillic_ie Cyrillic_en Return
until_true keys_at_least $((before + 3)) || fail "the name's keys did not arrive"
until_true bash -c "ls '$work/results' | grep -q '_A-01\.txt$'" || fail "no report named with A-01"

# --- Restored, the window keeps its size: a request for another is refused.
"$probe" restore "$window"
until_true output_is "1024x749" window_size "$window" || fail "restored to $(window_size "$window")"
until_true output_is "1024x749 1024x749" "$probe" hints "$window" || fail "the restored frame is not fixed"
xdotool windowsize "$window" 1105 749
xdotool windowmove "$window" 100 100
# The move is handled after the resize: once it shows, the resize has been decided.
until_true bash -c "xdotool getwindowgeometry '$window' | grep -q 'Position: 10[0-9],'" ||
    fail "the window did not move"
[ "$(window_size "$window")" = "1024x749" ] || fail "the restored window was resized to $(window_size "$window")"

"$probe" close "$window"
until_true bash -c "! kill -0 $app_pid" || fail "the program did not close"
until_true output_is mapped "$probe" mapstate "$dock" || fail "the taskbar did not come back"
until_true output_is mapped "$probe" mapstate "$late_dock" || fail "the late panel did not come back"
# The keyboard as it was: one Latin group, no switch.
until_true bash -c "setxkbmap -query | grep -q '^layout: *us$'" || fail "the Russian group stayed"
setxkbmap -query | grep -q '^options:' && fail "the group switch stayed"
echo "openbox window test: passed"
