#!/usr/bin/env bash
# Installs the Windows installer that `make dist-windows` left in build/windows into the Windows
# build's wine prefix, silently as an administrator's script would, checks what it placed (the
# programs, the Start-menu entry, the entry in Windows' list of installed programs), starts the
# installed brelvane.exe and sees its window come up, then uninstalls it and checks that nothing
# of it is left. Wine runs without a display (the prefix's Graphics=null), as in the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
installer=$(ls "$build"/brelvane-setup-*.exe 2>/dev/null | head -n 1)
[ -n "$installer" ] || { echo "no installer in $build: run make dist-windows"; exit 1; }
close_window=$build/packaging/windows/close_window.exe
[ -f "$close_window" ] || { echo "no $close_window"; exit 1; }

export WINEPREFIX=$PWD/$build/wineprefix
export BRELVANE_WINE=${BRELVANE_WINE:-/usr/lib/wine/wine64}
export BRELVANE_WINESERVER=${BRELVANE_WINESERVER:-/usr/lib/wine/wineserver64}
run() { cmake/wine-run.sh "$@"; }

drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Brelvane"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Brelvane"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brelvane'
fail() { echo "check-windows-installer: $*"; exit 1; }

echo "== installing $(basename "$installer")"
run "$installer" /S
for program in brelvane.exe brelvane-cli.exe brelvane-load.exe brelvane-server.exe brelvane-probe.exe uninstall.exe; do
    [ -f "$folder/$program" ] || fail "$program was not installed"
done
[ -f "$menu/Brelvane.lnk" ] || fail "no Start-menu entry"
run reg query "$key" /v DisplayName | grep -q Brelvane || fail "not in the installed programs"

echo "== the installed tools and window"
run "$folder/brelvane-cli.exe" --help | grep -qi usage || fail "brelvane-cli does not answer --help"
run "$folder/brelvane.exe" &
window=$!
run "$close_window" KorrinGPS 60 || fail "the installed brelvane.exe showed no window"
wait "$window" || fail "brelvane.exe did not end cleanly once its window was closed"

echo "== uninstalling"
run "$folder/uninstall.exe" /S
# The uninstaller copies itself away and returns at once; its copy does the work.
for _ in $(seq 1 100); do
    [ -e "$folder" ] || break
    sleep 0.2
done
[ -e "$folder" ] && fail "the program folder is still there"
[ -e "$menu" ] && fail "the Start-menu entry is still there"
if run reg query "$key" > /dev/null 2>&1; then fail "still in the installed programs"; fi
echo "check-windows-installer: installed, started and uninstalled"
