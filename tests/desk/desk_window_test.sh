#!/usr/bin/env bash
# The desk on an X server of its own, driven with xdotool as a psychologist would: a folder of
# simulated examinations is listed, the search finds a client, the examination opens with its
# history of two, the card gets a birth date and the age appears on the sheet, the sheet is printed
# to a PDF file through the print dialog, and the live view follows an examinee answering.
#   desk_window_test.sh DESK SIMULATOR [SCREENSHOT_FOLDER]
set -euo pipefail
desk=$1
simulate=$2
shots=${3:-}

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
    echo "--- trace" >&2
    cat "$work/trace.log" >&2 || true
    exit 1
}

# Waits for a line of the desk's trace matching the pattern (grep -E), as long as ctest's own timeout.
wait_trace() {
    for _ in $(seq 6000); do
        grep -qE "$1" "$work/trace.log" && return 0
        sleep 0.1
    done
    fail "the desk never told '$1'"
}

shot() {
    [ -z "$shots" ] || import -window root "$shots/$1.png"
}

folder=$work/HOKC-Raven
"$simulate" "$folder" -n 3 --speed 3000 >/dev/null
"$simulate" "$folder" -n 1 --speed 3000 --seed 2 >/dev/null  # S-001 a second time

exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 6000); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"
exec 3>&-

# The print dialog's file goes to the home folder; the last folder is remembered under the config.
HOME=$work XDG_CONFIG_HOME=$work/config HOKC_TRACE_DESK=1 "$desk" "$folder" 2>"$work/trace.log" &
pids+=($!)
window=$(timeout 600 xdotool search --sync --name 'кабинет психолога' | head -1) || fail "no window"
# Focusing a window that is not yet mapped is refused (BadMatch): on a busy machine the name can
# be found before the window is shown, so the focus is asked again until it is taken.
keys() {
    for _ in $(seq 6000); do
        xdotool windowfocus --sync "$window" 2>/dev/null && break
        sleep 0.1
    done
    xdotool key "$@"
}
wait_trace '^rows 4$'
wait_trace '^open S-00[0-9] завершено$'
shot desk-list

# The search, as the psychologist types; Enter opens the first examination found.
keys ctrl+f
xdotool type --delay 50 'S-001'
wait_trace '^rows 2$'
keys Return
wait_trace '^history 2$'
grep -q '^open S-001 завершено$' "$work/trace.log" || fail "S-001 did not open"

# The card: a birth date, and the age on the sheet.
keys ctrl+k
timeout 600 xdotool search --sync --name 'Карточка клиента S-001' >/dev/null || fail "no card dialog"
xdotool key Tab
xdotool type --delay 30 '05.03.1990'
shot desk-card
xdotool key Return
wait_trace '^card saved S-001$'
wait_trace '^age [0-9]+ (год|года|лет) [0-9]+ мес\.$'
grep -q '^S-001;Испытуемый 1;1990-03-05;' "$folder/clients.csv" || fail "clients.csv: $(cat "$folder/clients.csv")"
shot desk-sheet

# Printing through the print dialog's file output.
keys ctrl+p
timeout 600 xdotool search --sync --name 'Печать бланка' >/dev/null || fail "no print dialog"
shot desk-print
xdotool key Return
wait_trace '^printed '
printed=$(sed -n 's/^printed //p' "$work/trace.log" | tail -1)
for _ in $(seq 6000); do [ -s "$printed" ] && break; sleep 0.1; done
text=$(pdftotext -layout "$printed" -) || fail "the printed file is no PDF"
grep -q 'S-001' <<<"$text" || fail "the printed sheet names no S-001"
grep -qE 'возраст [0-9]+ (год|года|лет) [0-9]+ мес\.' <<<"$text" || fail "the printed sheet has no age"

# The client's card and history, two examinations side by side.
keys ctrl+3
wait_trace '^tab Клиент и история$'
shot desk-history

# The live view while an examinee answers: its task number moves on.
"$simulate" "$folder" -n 1 --speed 60 --seed 7 >"$work/live.log" 2>&1 &
pids+=($!)
keys ctrl+2
wait_trace '^tab Сейчас$'
wait_trace '^live S-001 task [1-9][0-9]* '
first=$(grep -E '^live S-001 task [1-9]' "$work/trace.log" | head -1 | awk '{print $4}')
for _ in $(seq 6000); do
    grep -E '^live S-001 task [0-9]+ ' "$work/trace.log" | awk '{print $4}' | grep -qvx "$first\|0" && break
    sleep 0.1
done
grep -E '^live S-001 task [0-9]+ ' "$work/trace.log" | awk '{print $4}' | grep -qvx "$first\|0" ||
    fail "the live view stayed at task $first"
shot desk-live
echo "desk window test OK"
