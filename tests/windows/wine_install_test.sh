#!/usr/bin/env bash
# The Windows installer under Wine, as a user without administrator rights runs it: a silent
# install (/S) into the user's programs folder with a Start menu entry for every program and an
# uninstaller in Windows' list of programs; the installed program started to its first frame; a
# silent uninstall that takes the programs away and leaves the results in Documents\HOKC-Raven.
#   wine_install_test.sh SETUP_EXE
#   HOKC_WINE_E2E_DISPLAY   the X display to start the server on, e.g. :62 (default: a free one)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
setup=$(realpath "$1")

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
    exit 1
}
wine() { bash "$root/scripts/wine-run" "$@"; }
# wait_for SECONDS COMMAND...: until the command succeeds (as long as ctest's own timeout).
wait_for() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 5))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
    return 1
}

if [ -n "${HOKC_WINE_E2E_DISPLAY:-}" ]; then
    Xvfb "$HOKC_WINE_E2E_DISPLAY" -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    socket="/tmp/.X11-unix/X${HOKC_WINE_E2E_DISPLAY#:}"
    wait_for 600 test -S "$socket" || fail "Xvfb did not start on $HOKC_WINE_E2E_DISPLAY"
    export DISPLAY=$HOKC_WINE_E2E_DISPLAY
else
    exec 3>"$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    wait_for 600 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$work/display")"
    exec 3>&-
fi

# The Windows user's folders inside the prefix, as Unix paths.
unix_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
wine cmd /c echo >/dev/null 2>&1  # makes the prefix
local_app_data=$(unix_path "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
app_data=$(unix_path "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")
installed="$local_app_data/Programs/HOKC-Raven"
menu="$app_data/Microsoft/Windows/Start Menu/Programs/HOKC-Raven"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\HOKC-Raven'

wine "$setup" /S
programs=(hokc-raven.exe hokc-raven-desk.exe raven-replay.exe raven-report.exe raven-stats.exe)
for exe in "${programs[@]}" uninstall.exe README.txt; do
    wait_for 600 test -f "$installed/$exe" || fail "$exe is not in $installed"
done
for entry in "HOKC-Raven" "HOKC-Raven — кабинет психолога" "raven-replay (журнал обследования)" \
    "raven-report (отчёт и бланк)" "raven-stats (анализ заданий)" "README" "Удалить HOKC-Raven"; do
    [ -f "$menu/$entry.lnk" ] || fail "no Start menu entry \"$entry\" in $menu"
done
wine reg query "$key" /v QuietUninstallString 2>/dev/null | tr -d '\r' | grep -q 'uninstall.exe" /S' ||
    fail "no uninstaller in Windows' list of programs"
echo "wine install: installed into $installed, $(ls "$menu" | wc -l) Start menu entries, uninstaller registered"

# The installed programs: the examinee program to its first frame, the tools' help.
first=$(cd "$installed" && HOKC_FIRST_FRAME=1 timeout 600 bash "$root/scripts/wine-run" hokc-raven.exe 2>/dev/null | tr -d '\r' | sed -n 's/^first-frame //p' || true)
[ -n "$first" ] || fail "the installed hokc-raven.exe drew no first frame"
for tool in raven-replay raven-report raven-stats; do
    (cd "$installed" && wine "$tool.exe" --help 2>&1 | tr -d '\r' | grep -q .) || fail "$tool.exe --help says nothing"
done
echo "wine install: the installed program drew its first frame; the tools answer --help"

# Results of the user's own, then the silent uninstall: the programs go, the results stay.
documents=$(unix_path "$(wine cmd /c echo %USERPROFILE%\\Documents 2>/dev/null | tr -d '\r')")
mkdir -p "$documents/HOKC-Raven"
echo "results" >"$documents/HOKC-Raven/results.csv"
wine "$installed/uninstall.exe" /S
# NSIS's uninstaller copies itself away and runs from there: wait for what it does.
wait_for 600 bash -c "[ ! -e '$installed/hokc-raven.exe' ] && [ ! -e '$installed/uninstall.exe' ]" ||
    fail "the uninstaller left the programs in $installed"
wait_for 600 test ! -d "$menu" || fail "the uninstaller left the Start menu entries"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left its entry in the list of programs"
[ "$(cat "$documents/HOKC-Raven/results.csv" 2>/dev/null)" = results ] ||
    fail "the uninstaller touched the results in $documents/HOKC-Raven"
echo "wine install: uninstalled silently; the results folder is still there"
