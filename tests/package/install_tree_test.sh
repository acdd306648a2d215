#!/usr/bin/env bash
# What the package installs, checked on an installed tree: the program, the psychologist's desk and
# the raven-* tools in usr/bin, the two menu entries (valid, naming the installed program and icon) and an icon for every size
# in res/icon, each the size its folder says; nothing else (no tests, item generator or libraries).
# Usage: install_tree_test.sh SOURCE_DIR ROOT          checks ROOT (an unpacked package)
#        install_tree_test.sh SOURCE_DIR --build DIR   installs build DIR into a temporary ROOT first
set -euo pipefail
source_dir=$1
shift

work=
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
if [ "$1" = --build ]; then
    work=$(mktemp -d)
    root=$work/root
    DESTDIR=$root cmake --install "$2" --prefix /usr >/dev/null
else
    root=$1
fi

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

files=$(cd "$root" && find . ! -type d | sed 's|^\./|/|' | sort)
[ -n "$files" ] || fail "nothing is installed"
allowed='^/usr/bin/(hokc-raven|hokc-raven-desk|raven-[a-z]+)$|^/usr/share/applications/hokc-raven(-desk)?\.desktop$|^/usr/share/icons/hicolor/[0-9]+x[0-9]+/apps/hokc-raven\.png$'
unexpected=$(grep -vE "$allowed" <<<"$files" || true)
[ -z "$unexpected" ] || fail "installed but not part of the package:"$'\n'"$unexpected"

for program in hokc-raven hokc-raven-desk raven-replay raven-report raven-stats; do
    [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is missing or not executable"
done

for name in hokc-raven hokc-raven-desk; do
    entry=$root/usr/share/applications/$name.desktop
    [ -f "$entry" ] || fail "the menu entry $name.desktop is missing"
    desktop-file-validate "$entry" || fail "the menu entry $name.desktop is not valid"
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    [ "${exec_line%% *}" = "$name" ] || fail "$name.desktop starts '$exec_line'"
    [ -x "$root/usr/bin/${exec_line%% *}" ] || fail "$name.desktop starts '$exec_line', which is not installed"
    [ "$(sed -n 's/^Icon=//p' "$entry")" = hokc-raven ] || fail "$name.desktop names another icon"
done
grep -qx 'Name\[ru\]=HOKC-Raven — кабинет психолога' "$root/usr/share/applications/hokc-raven-desk.desktop" ||
    fail "the desk's menu entry is not named 'HOKC-Raven — кабинет психолога'"

count=0
for source in "$source_dir"/res/icon/icon-*.png; do
    n=$(basename "$source" .png)
    n=${n#icon-}
    icon=$root/usr/share/icons/hicolor/${n}x${n}/apps/hokc-raven.png
    [ -f "$icon" ] || fail "the ${n}x${n} icon is missing"
    file -b "$icon" | grep -q "PNG image data, $n x $n," || fail "the ${n}x${n} icon is $(file -b "$icon")"
    count=$((count + 1))
done
installed_icons=$(grep -c '^/usr/share/icons/' <<<"$files" || true)
[ "$installed_icons" -eq "$count" ] || fail "$installed_icons icons installed for $count in res/icon"

echo "install tree OK: $(wc -l <<<"$files") files"
