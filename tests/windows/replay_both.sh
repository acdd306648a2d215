#!/usr/bin/env bash
# The same journals replayed by the Linux raven-replay (LC_ALL=ru_RU.UTF-8) and by raven-replay.exe
# under Wine (Russian settings) must print the same reports, byte for byte, apart from what each
# system's time format decides (a leading zero on hours below 10, shown in the diff if any).
#   replay_both.sh LINUX_RAVEN_REPLAY WINDOWS_RAVEN_REPLAY_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
linux=$1
windows=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_journals.py" "$root/res/key.txt" "$work/journals"

# Hours below 10 with or without their leading zero read the same.
normalize() { sed -E 's/(^|[^0-9])0([0-9]:[0-9][0-9]:[0-9][0-9])/\1\2/g' "$1"; }

failed=0
count=0
for journal in "$work"/journals/*.journal; do
    for mode in "" "--finish"; do
        name=$(basename "$journal" .journal)${mode:+-finish}
        LC_ALL=ru_RU.UTF-8 "$linux" $mode "$journal" >"$work/$name.linux" 2>&1 || true
        LANG=ru_RU.UTF-8 LC_ALL= bash "$root/scripts/wine-run" "$windows" $mode \
            "$(printf 'Z:%s' "$journal" | tr / '\\')" >"$work/$name.windows" 2>&1 || true
        count=$((count + 1))
        if cmp -s "$work/$name.linux" "$work/$name.windows"; then
            echo "replay: $name: identical ($(wc -l <"$work/$name.linux") lines)"
        elif cmp -s <(normalize "$work/$name.linux") <(normalize "$work/$name.windows"); then
            echo "replay: $name: identical apart from the leading zero of an hour"
        else
            echo "replay: $name: DIFFERENT"
            diff "$work/$name.linux" "$work/$name.windows" | head -n 20
            failed=$((failed + 1))
        fi
    done
done
echo "replay: $((count - failed)) of $count journals give the same report on both systems"
[ "$failed" -eq 0 ]
