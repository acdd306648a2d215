#!/usr/bin/env bash
# The Windows program under Wine, on an X server of its own, driven as a person would with
# xdotool: the system menu (Alt+Space) with its separator and "О программе", OK, code and name,
# F1, all 60 tasks by keys and clicks, F1 while another program holds the register open as a
# spreadsheet does. Then the report in the Windows user's Documents\HOKC-Raven, the row kept
# waiting until the register is let go and written at the close, the keyboard layout and
# taskbar calls as Windows saw them, and screenshots of the entry panel, a task, the end screen
# and the saving state of the waiting row. Last, the session's end (wineboot --end-session) in the
# middle of a second test, and the start after it.
#   wine_window_test.sh HOKC_RAVEN_EXE WIN_PROBE_EXE ARTEFACT_FOLDER
#   HOKC_WINE_E2E_DISPLAY   the X display to start the server on, e.g. :62 (default: a free one)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
app=$(realpath "$1")
probe=$(realpath "$2")
artefacts=$3
mkdir -p "$artefacts"
title="НОКС - Матрицы Равена"
examinee_title="HOKC - Тест Матрицы Равена"  # from the switch to examinee mode on

work=$(mktemp -d)
export HOKC_WINEPREFIX="$work/prefix"
# Wine links the Windows user's Documents to the Unix home's: a home of the test's own keeps the
# results of this run apart from everything else.
export HOME="$work/home"
mkdir -p "$HOME"
export LANG=ru_RU.UTF-8
unset LC_ALL
pids=()
cleanup() {
    WINEPREFIX=$HOKC_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/trace.log" ] && { echo "--- program's stderr" >&2; tail -n 20 "$work/trace.log" >&2; }
    import -window root "$artefacts/wine-failure.png" 2>/dev/null || true
    exit 1
}
wine() { bash "$root/scripts/wine-run" "$@"; }
probe() { wine "$probe" "$@" 2>/dev/null | tr -d '\r'; }
# wait_for SECONDS COMMAND...: until the command succeeds. The waits are as long as ctest's own
# timeout, so that a busy machine only makes them longer.
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 5))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
    return 1
}

if [ -n "${HOKC_WINE_E2E_DISPLAY:-}" ]; then
    Xvfb "$HOKC_WINE_E2E_DISPLAY" -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    socket="/tmp/.X11-unix/X${HOKC_WINE_E2E_DISPLAY#:}"
    for _ in $(seq 6000); do [ -S "$socket" ] && break; sleep 0.1; done
    [ -S "$socket" ] || fail "Xvfb did not start on $HOKC_WINE_E2E_DISPLAY"
    export DISPLAY=$HOKC_WINE_E2E_DISPLAY
else
    exec 3>"$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 6000); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$work/display")"
    exec 3>&-
fi

# A Windows desktop of Wine's own the size of the screen: Wine draws the frames, the captions and
# the system menu itself, as Windows does.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
echo "wine e2e: taskbar before the start: $(probe taskbar)"

HOKC_TRACE_KEYS=1 bash "$root/scripts/wine-run" "$app" >"$work/stdout.log" 2>"$work/trace.log" &
app_pid=$!
pids+=($app_pid)
wait_for 600 probe window "$title" || fail "the main window did not appear"
sleep 2
read -r cx cy cw ch zoomed <<<"$(probe window "$title")"
echo "wine e2e: client area at $cx,$cy size ${cw}x$ch maximized=$zoomed"
[ "$zoomed" = 1 ] || fail "the window is not maximized"
taskbar_running=$(probe taskbar)
echo "wine e2e: taskbar while the program runs: $taskbar_running"
[ "$taskbar_running" != visible ] || fail "the taskbar is still shown"
import -window root -crop "1024x749+$cx+$cy" +repage "$artefacts/wine-start-up.png"

# The system menu: the window's own items, a separator, "О программе". Wine keeps menus inside the
# process that made them, so the menu is seen on the screen and used, not read from outside.
xdotool key alt+space
sleep 1
import -window root "$artefacts/wine-system-menu.png"
xdotool key Escape
sleep 0.5
# The item by the mouse, the menu opened by a click on the window's icon: Wine's menu loop does
# not take the keys xdotool sends it.
xdotool mousemove 9 9 click 1
sleep 1
xdotool mousemove 50 185 click 1
sleep 1
import -window root "$artefacts/wine-about.png"
wait_for 600 probe window About || fail "the last system-menu item did not open the About box"
sleep 0.5
xdotool key Return
wait_for 600 probe window "$examinee_title" || fail "OK did not switch to examinee mode"
sleep 0.5
xdotool type --delay 60 "WIN-1"
xdotool key Return
sleep 0.5
layout=$(probe layout "$examinee_title")
echo "wine e2e: keyboard layout of the window's thread at the name field: $layout"
xdotool type --delay 60 "Sidorov S.S."
sleep 0.5
import -window root -crop "1024x749+$cx+$cy" +repage "$artefacts/wine-entry-panel.png"
xdotool key Return
sleep 1
import -window root -crop "1024x749+$cx+$cy" +repage "$artefacts/wine-instruction.png"
xdotool key F1
sleep 1

mapfile -t key < <(tr -s ' \r\n' '\n' <"$root/res/key.txt" | grep .)
[ "${#key[@]}" = 60 ] || fail "the answer key has ${#key[@]} entries"
declare -A expected
answer_centre() {  # answer_centre OPTION: the button's centre on the screen
    local option=$1 left
    if [ "$option" -le 4 ]; then left=$((136 * option - 80)); else left=$((136 * option - 624)); fi
    echo "$((cx + 88 + left + 48)) $((cy + 600 + (option <= 4 ? 24 : 72) + 16))"
}
for task in $(seq 60); do
    right=${key[$((task - 1))]}
    options=$([ "$task" -ge 25 ] && echo 8 || echo 6)
    wrong=$((right % options + 1))
    if [ $((task % 10)) -ne 3 ]; then
        option=$([ $((task % 4)) -eq 0 ] && echo "$wrong" || echo "$right")
        if [ $((task % 6)) -eq 0 ]; then
            read -r x y <<<"$(answer_centre "$option")"
            xdotool mousemove "$x" "$y" click 1
        else
            xdotool key "$option"
        fi
        expected[$task]=$option
    fi
    [ "$task" = 2 ] && { sleep 1; import -window root -crop "1024x749+$cx+$cy" +repage "$artefacts/wine-task-6-options.png"; }
    [ "$task" = 30 ] && { sleep 1; import -window root -crop "1024x749+$cx+$cy" +repage "$artefacts/wine-task-8-options.png"; }
    xdotool key Return
    sleep 0.15
done
# The results in the Windows user's documents inside the prefix (the report is there from the
# start of the test).
documents=$(find -L "$HOKC_WINEPREFIX/drive_c/users" -maxdepth 4 -type d -name HOKC-Raven 2>/dev/null | head -n 1)
[ -n "$documents" ] || fail "no HOKC-Raven folder in the Windows user's documents"
# A spreadsheet holds the register open across the finish: read access, sharing reads only.
[ -f "$documents/results.csv" ] || : >"$documents/results.csv"
winpath() { bash "$root/scripts/wine-run" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
bash "$root/scripts/wine-run" "$probe" hold "$(winpath "$documents/results.csv")" \
    "$(winpath "$work/release")" >"$work/hold.log" 2>/dev/null &
pids+=($!)
wait_for 600 grep -q held "$work/hold.log" || fail "the register could not be held open"

xdotool key F1
sleep 2
import -window root -crop "1024x749+$cx+$cy" +repage "$artefacts/wine-end-screen.png"
report_ready() { local r; r=$(ls "$documents"/*.txt 2>/dev/null | head -n 1); [ -n "$r" ] && [ "$(wc -l <"$r")" -ge 67 ]; }
wait_for 600 report_ready || fail "no finished report in $documents"
report=$(ls "$documents"/*.txt | head -n 1)
echo "wine e2e: report $(basename "$report"), $(wc -l <"$report") lines"
grep -q $'\r' "$report" && fail "the report has CR characters"
mapfile -t lines <"$report"
correct=0
for task in $(seq 60); do
    read -r answer time keyed <<<"${lines[$((6 + task))]}"
    want=${expected[$task]:--1}
    [ "$answer" = "$want" ] || fail "task $task: answer $answer, expected $want"
    [ "$keyed" = "${key[$((task - 1))]}" ] || fail "task $task: key $keyed"
    [ "$answer" = "$keyed" ] && correct=$((correct + 1))
done
echo "${lines[4]}" | grep -q "N общее = $(printf '%2d' "$correct")" || fail "line 5: ${lines[4]}"
echo "${lines[1]}" | grep -q "Sidorov S.S." || fail "line 2: ${lines[1]}"
# The row waits while the register is held: its journal stays, the window says why, and the
# sheet follows the row.
grep -q 'WIN-1' "$documents/results.csv" && fail "a row was written into a register held open"
ls "$documents"/*.journal >/dev/null 2>&1 || fail "the journal of the waiting row is gone"
import -window root -crop "1024x749+$cx+$cy" +repage "$artefacts/wine-register-held.png"
touch "$work/release"
wait_for 600 grep -q released "$work/hold.log" || fail "the register was not let go"
echo "wine e2e: the register held open across the finish: no row, the journal kept"

# Released, the row goes in at the close, once.
probe close "$examinee_title"
wait_for 600 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "the program did not close"
row_written() { [ "$(grep -c 'WIN-1' "$documents/results.csv")" = 1 ]; }
wait_for 600 row_written || fail "no register row after the register was released"
sheet_ready() { ls "$documents"/*.pdf >/dev/null 2>&1; }
wait_for 600 sheet_ready || fail "no sheet beside the report once its row was written"
no_journal() { ! ls "$documents"/*.journal >/dev/null 2>&1; }
wait_for 600 no_journal || fail "a journal was left behind"
echo "wine e2e: every answer in the report, N общее = $correct, one register row"
taskbar_after=$(probe taskbar)
echo "wine e2e: taskbar after the close: $taskbar_after"
[ "$taskbar_after" != hidden ] || fail "the taskbar was not shown again"
[ "$layout" = 00000419 ] || fail "keyboard layout $layout at the name field, expected 00000419"

# The session's end in the middle of a test. wineboot --end-session sends WM_QUERYENDSESSION and
# then WM_ENDSESSION to every top-level window, waits for the answers (after 5 s it shows its own
# "end task" box and waits on), and ends a process still running once WM_ENDSESSION is answered;
# --shutdown stops it there instead of booting the prefix again. The program closes as its window
# does: the journal stays for the next start, the taskbar is shown again (a program merely ended
# from outside would leave it hidden), and the next start completes the report and writes the row.
start_examination() {  # start_examination CODE NAME: the About box's OK, code, name, F1
    wait_for 600 probe window "$title" || fail "$1: the main window did not appear"
    sleep 2
    xdotool mousemove 9 9 click 1
    sleep 1
    xdotool mousemove 50 185 click 1
    wait_for 600 probe window About || fail "$1: the last system-menu item did not open the About box"
    sleep 0.5
    xdotool key Return
    wait_for 600 probe window "$examinee_title" || fail "$1: OK did not switch to examinee mode"
    sleep 0.5
    xdotool type --delay 60 "$1"
    xdotool key Return
    sleep 0.5
    xdotool type --delay 60 "$2"
    xdotool key Return
    sleep 1
    xdotool key F1
    sleep 1
}
HOKC_TRACE_KEYS=1 bash "$root/scripts/wine-run" "$app" >"$work/stdout-2.log" 2>"$work/trace.log" &
app_pid=$!
pids+=($app_pid)
start_examination WIN-2 "Petrov P.P."
for task in 1 2 3 4; do
    xdotool key "$task" Return
    sleep 0.15
done
journal_grown() { local j; j=$(ls "$documents"/*.journal 2>/dev/null | head -n 1); [ -n "$j" ] && [ "$(wc -l <"$j")" -ge 11 ]; }
wait_for 600 journal_grown || fail "end session: no journal with four answers"
[ "$(probe taskbar)" != visible ] || fail "end session: the taskbar is shown during the test"
status=0
timeout 600 bash "$root/scripts/wine-run" wineboot --end-session --shutdown >"$work/wineboot.log" 2>&1 || status=$?
import -window root "$artefacts/wine-end-session.png"
# 1 means some window of some process answered that the session may not end.
echo "wine e2e: wineboot --end-session --shutdown ended with status $status"
[ "$status" != 124 ] || fail "end session: wineboot still waited after 600 s (see wine-end-session.png)"
wait_for 600 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "end session: the program is still running"
[ "$(ls "$documents"/*.journal 2>/dev/null | wc -l)" = 1 ] || fail "end session: the journal of the running test was not kept"
grep -q 'WIN-2' "$documents/results.csv" && fail "end session: a row for an unfinished test"
taskbar_after=$(probe taskbar)
echo "wine e2e: taskbar after the session's end: $taskbar_after"
[ "$taskbar_after" != hidden ] || fail "end session: the taskbar was not shown again (did the program see WM_QUERYENDSESSION?)"

HOKC_TRACE_KEYS=1 bash "$root/scripts/wine-run" "$app" >"$work/stdout-3.log" 2>"$work/trace.log" &
app_pid=$!
pids+=($app_pid)
wait_for 600 probe window "$title" || fail "end session: the main window did not appear again"
recovered() {
    local r
    r=$(ls "$documents"/*WIN-2.txt 2>/dev/null | head -n 1)
    [ -n "$r" ] && [ "$(wc -l <"$r")" = 68 ] && ! ls "$documents"/*.journal >/dev/null 2>&1 &&
        [ "$(grep -c 'WIN-2' "$documents/results.csv")" = 1 ] && [ -f "${r%.txt}.pdf" ]
}
wait_for 600 recovered || fail "end session: the next start did not complete the report from the journal"
probe close "$title"
wait_for 600 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "end session: the program did not close"
echo "wine e2e: the session's end during the test: the journal kept, the report completed at the next start, one row"
echo "wine e2e: passed; screenshots in $artefacts"
