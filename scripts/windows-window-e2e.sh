#!/usr/bin/env bash
# The Windows window as a person uses it: brelvane.exe from the Windows build under wine, on a
# virtual X display (Xvfb), typed into with the keyboard and clicked with the mouse (xdotool),
# connected to a server on 127.0.0.1 that records what arrives and answers a login with 20 bytes.
# It checks that the bytes on the wire are the frame the window shows and that the reply box shows
# the answer, copied out of the boxes through the clipboard as a person would.
#
# With --screenshots DIR it also takes the README's pictures into DIR (windows-main-window.png,
# windows-about-box.png, windows-inspector.png). Runs by hand, with wine under LC_ALL=zh_CN.UTF-8 (code page 936); needs
# xvfb, xdotool, xclip and imagemagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."

shots=""
if [ "${1:-}" = "--screenshots" ]; then shots=${2:?folder for the pictures}; fi
exe=$PWD/build/windows/brelvane.exe
[ -f "$exe" ] || { echo "no $exe: build the windows preset first"; exit 1; }
for tool in Xvfb xdotool xclip import; do
    command -v "$tool" > /dev/null || { echo "windows-window-e2e: $tool is missing"; exit 1; }
done

export WINEPREFIX=$PWD/build/windows/wineprefix-x11 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine takes its code page (936) from this; the tools here keep the machine's own locale.
china=zh_CN.UTF-8
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
work=$(mktemp -d)
display=:$((90 + RANDOM % 9))
caption="^KorrinGPS" # the rest of the caption is Chinese, which xdotool matches only in a UTF-8 locale

pids=()
cleanup() {
    "$wineserver" -k 2> /dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows-window-e2e: $*"; exit 1; }

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
# A prefix of its own with wine's X11 driver: the tests' prefix has none.
[ -d "$WINEPREFIX" ] || LC_ALL=$china "$wine" wineboot -i > /dev/null 2>&1

# The server: one connection, everything received kept in a file, 20 bytes back after the first
# 44 (a login); it ends by itself after a minute.
python3 - "$work" > /dev/null 2>&1 <<'PY' &
import socket, sys, time, pathlib
work = pathlib.Path(sys.argv[1])
server = socket.create_server(("127.0.0.1", 0))
server.settimeout(60)
(work / "port").write_text(str(server.getsockname()[1]))
connection, _ = server.accept()
connection.settimeout(1)
received = b""
answered = False
deadline = time.time() + 60
while time.time() < deadline:
    try:
        data = connection.recv(4096)
    except socket.timeout:
        continue
    if not data:
        break
    received += data
    (work / "received").write_bytes(received)
    if len(received) >= 44 and not answered:
        connection.sendall(bytes(range(20)))
        answered = True
PY
pids+=($!)
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

LC_ALL=$china "$wine" "$exe" > /dev/null 2>&1 &
pids+=($!)
window=$(timeout 60 xdotool search --sync --onlyvisible --name "$caption" | head -n 1) || fail "no window"
# With no window manager to give it, the keyboard's focus is taken as a person's click would.
xdotool windowfocus --sync "$window"
sleep 1
# Without a window manager the X window is the dialog's client area, whose size is its 316 x 186
# dialog units; a control's centre is found from its place in the template.
eval "$(xdotool getwindowgeometry --shell "$window")"
point() { # x y cx cy in dialog units -> screen pixels of the centre
    echo $((X + (2 * $1 + $3) * WIDTH / 632)) $((Y + (2 * $2 + $4) * HEIGHT / 372))
}
click() { xdotool mousemove $(point "$@") click 1; sleep 0.3; }
type_into() { # text, then the box's place
    local text=$1; shift
    click "$@"
    xdotool key ctrl+Home ctrl+shift+End BackSpace
    xdotool type --delay 20 "$text"
}
copy_box() { # the box's whole text through the clipboard
    click "$@"
    xdotool key ctrl+Home ctrl+shift+End ctrl+c
    sleep 0.5
    xclip -o -selection clipboard | tr -d '\r'
}

type_into 127.0.0.1 41 7 78 12        # 域名或IP
type_into "$port" 183 7 41 13         # PORT
type_into 860000000000001 41 28 78 12 # IMEI
type_into secret 183 28 41 13         # 预共享密钥
click 259 7 50 14                     # 连接
click 259 47 50 14                    # 登录
for _ in $(seq 1 100); do [ -f "$work/received" ] && [ "$(stat -c %s "$work/received")" -ge 44 ] && break; sleep 0.1; done
[ -f "$work/received" ] || fail "nothing arrived at the server"
sleep 1

wire=$(od -An -tx1 -v "$work/received" | tr -d ' \n' | tr a-f A-F)
shown=$(copy_box 7 46 243 46 | tr -d ' \n')
[ "$(stat -c %s "$work/received")" -eq 44 ] || fail "the server got $(stat -c %s "$work/received") bytes, not one login frame"
[ "$wire" = "$shown" ] || fail "on the wire $wire, in the frame box $shown"
reply=$(copy_box 7 133 243 46)
expected=$'00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n10 11 12 13 '
[ "$reply" = "$expected" ] || fail "the reply box shows: $reply"
echo "windows-window-e2e: the login went out as shown ($wire), the reply box shows the answer"

if [ -n "$shots" ]; then
    # Without a window manager the pictures are of the windows' client areas.
    mkdir -p "$shots"
    click 7 133 243 46 # the focus in the reply box, away from the key
    import -window "$window" "$shots/windows-main-window.png"
    xdotool key alt+space; sleep 1; xdotool key Up Return
    about=$(timeout 30 xdotool search --sync --onlyvisible --name "Brelvane\$" | head -n 1) || fail "no About box"
    sleep 1
    import -window "$about" "$shots/windows-about-box.png"
    xdotool key Return; sleep 1
    # 协议解析 is the entry above 关于 (the separators are passed over); it lists the login and
    # its reply.
    xdotool windowfocus --sync "$window"
    xdotool key alt+space; sleep 1; xdotool key Up Up Return
    # The program's one other window; a Chinese name is not matched outside a UTF-8 locale.
    inspector=""
    for _ in $(seq 1 60); do
        for candidate in $(xdotool search --onlyvisible --classname "brelvane.exe" 2> /dev/null | grep -vx "$window"); do
            # The list's own window is 1000 pixels wide; wine's helper windows are small.
            width=$(xdotool getwindowgeometry --shell "$candidate" 2> /dev/null | sed -n 's/^WIDTH=//p')
            [ "${width:-0}" -ge 600 ] && inspector=$candidate && break
        done
        [ -n "$inspector" ] && break
        sleep 0.5
    done
    [ -n "$inspector" ] || fail "no inspector"
    sleep 2
    import -window "$inspector" "$shots/windows-inspector.png"
    xdotool windowfocus --sync "$window"
    echo "windows-window-e2e: pictures in $shots"
fi

xdotool key Escape
wait "${pids[2]}" || fail "brelvane.exe did not end cleanly"
