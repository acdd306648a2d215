#!/usr/bin/env bash
# The psychologist's desk for Windows under Wine: it starts on a folder of simulated examinations
# (made by the Linux simulator), lists every one of them and opens one with its sheet; a
# screenshot of each.
#   wine_desk_test.sh DESK_EXE SIMULATOR ARTEFACT_FOLDER
#   HOKC_WINE_E2E_DISPLAY   the X display to start the server on, e.g. :62 (default: a free one)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
desk=$(realpath "$1")
simulate=$(realpath "$2")
artefacts=$3
mkdir -p "$artefacts"

work=$(mktemp -d)
export HOKC_WINEPREFIX="$work/prefix"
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
    [ -f "$work/trace.log" ] && { echo "--- the desk's trace" >&2; tail -n 20 "$work/trace.log" >&2; }
    import -window root "$artefacts/wine-desk-failure.png" 2>/dev/null || true
    exit 1
}
# wait_for SECONDS COMMAND...: until the command succeeds (as long as ctest's own timeout).
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 5))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
    return 1
}
traced() { tr -d '\r' <"$work/trace.log" | grep -qE "$1"; }

folder=$work/HOKC-Raven
"$simulate" "$folder" -n 3 --speed 3000 >/dev/null
"$simulate" "$folder" -n 1 --speed 3000 --seed 2 >/dev/null  # S-001 a second time

if [ -n "${HOKC_WINE_E2E_DISPLAY:-}" ]; then
    Xvfb "$HOKC_WINE_E2E_DISPLAY" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    wait_for 600 test -S "/tmp/.X11-unix/X${HOKC_WINE_E2E_DISPLAY#:}" || fail "Xvfb did not start"
    export DISPLAY=$HOKC_WINE_E2E_DISPLAY
else
    exec 3>"$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    wait_for 600 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$work/display")"
    exec 3>&-
fi

windows_folder=$(bash "$root/scripts/wine-run" winepath -w "$folder" 2>/dev/null | tr -d '\r')
HOKC_TRACE_DESK=1 bash "$root/scripts/wine-run" "$desk" "$windows_folder" >/dev/null 2>"$work/trace.log" &
pids+=($!)
wait_for 600 traced '^rows 4$' || fail "the desk did not list the four examinations"
wait_for 600 traced '^open S-00[0-9] ' || fail "the desk opened no examination"
traced '^open S-00[0-9] завершено$' || fail "the opened examination is not finished: $(grep '^open' "$work/trace.log")"
# Wine maps the window before it paints it: wait for a screen of more than a couple of colours.
drawn() { [ "$(import -window root png:- | convert png:- -format '%k' info:)" -gt 16 ]; }
wait_for 600 drawn || fail "the desk's window was never drawn"
import -window root "$artefacts/wine-desk.png"
echo "wine desk: four examinations listed, $(tr -d '\r' <"$work/trace.log" | grep -m1 '^open') with its sheet"
