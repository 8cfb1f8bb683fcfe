#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what the installed program brings: it
# runs headless from there with its files in the data folder, finds its window module in its
# own folder under lib/ and says what is missing without it, its man page renders with its
# sections, a dated title at the program's version, every exit status and installed paths, and
# documents every option, its desktop entry validates and starts it, nothing is set-id, the
# folder service and its units are in place, and its icons are PNGs of their sizes.
# Arguments: the zjmail binary (the build tree is its folder), the source folder.
set -uo pipefail

build=$(cd "$(dirname "$1")" && pwd)
source_dir=$(cd "$2" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root/install.log" 2>&1 ||
  { cat "$root/install.log"; echo "FAIL: cmake --install"; exit 1; }
bin="$root/usr/bin/zjmail"
keys='k2\nAnn\rLee\rParis\rann@x.org\npw\r3\n'  # register Ann, then Exit

# Headless from the installed tree: the files in the data folder, the trace where it was named.
mkdir -p "$root/start/mail"
cd "$root/start" || exit 1
printf "$keys" | "$bin" --keys=- --data-dir=mail --trace=trace.jsonl 2>"$root/err"
status=$?
[[ $status -eq 1 ]] || fail "headless run: status $status: $(cat "$root/err")"
[[ $(stat -c %s mail/zjmail.txt 2>/dev/null) -eq 107 ]] || fail "no account in the data folder"
[[ -s "mail/sann@x.org" ]] || fail "no welcome message in the data folder"
[[ -s trace.jsonl && ! -e mail/trace.jsonl ]] || fail "the trace is not where it was named"
[[ ! -e zjmail.txt ]] || fail "an account file in the folder the program was started in"

# The window module: nothing stands beside the installed program, so a window that gets as far
# as looking for a display was loaded from lib/zjmail.
[[ ! -e "$root/usr/bin/zjmail-window.so" ]] || fail "the module is installed beside the program"
[[ -f "$root/usr/lib/zjmail/zjmail-window.so" ]] || fail "no module in lib/zjmail"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" --backend=window 2>"$root/err"
grep -qF "no display (DISPLAY is not set)" "$root/err" ||
  fail "the installed program did not load its module: $(cat "$root/err")"

# Installed without its window package (zjmail-window): a window asked for is refused with the
# package to install, and an ordinary start in a terminal on a desktop runs there, saying so once.
mv "$root/usr/lib/zjmail/zjmail-window.so" "$root/window-module"
DISPLAY=:99 "$bin" --backend=window 2>"$root/err"
status=$?
[[ $status -eq 2 ]] && grep -qF "needs the package zjmail-window" "$root/err" ||
  fail "a window without zjmail-window: status $status: $(cat "$root/err")"
printf 'k3\r' | TERM=xterm DISPLAY=:99 ZJMAIL_DELAY_SCALE=0 timeout 20 \
  script -qec "stty rows 30 cols 80; '$bin' --data-dir='$root/start/mail' 2>'$root/err'" \
  /dev/null >/dev/null
told=$(grep -c "the window needs the package zjmail-window; running in the terminal" "$root/err")
[[ $told -eq 1 && $(wc -l <"$root/err") -eq 1 ]] ||
  fail "the terminal without zjmail-window did not say so once: $(cat "$root/err")"
mv "$root/window-module" "$root/usr/lib/zjmail/zjmail-window.so"

# The man page renders without complaint and names every option of --help.
page="$root/usr/share/man/man1/zjmail.1"
MANWIDTH=80 man --warnings -l "$page" >"$root/man.txt" 2>"$root/man.err" || fail "man -l failed"
[[ ! -s "$root/man.err" ]] || fail "man page warnings: $(cat "$root/man.err")"
for section in NAME SYNOPSIS OPTIONS ENVIRONMENT FILES "SHARED FOLDER" "EXIT STATUS" EXAMPLES \
  BUGS AUTHORS "SEE ALSO"; do
  grep -q "^$section" "$root/man.txt" || fail "man page: no section $section"
done
# Its title line has a date and the version the program says it is.
version=$("$bin" --version | head -1 | awk '{ print $NF }')
grep -qE "^\.TH ZJMAIL 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"zjmail $version\"" "$page" ||
  fail "man page: .TH without a date or not at version $version: $(grep '^\.TH' "$page")"
# Every exit status the page gives in its list, 0 among them.
statuses=$(sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$root/man.txt" | grep -oE '^       [0-9]+' | tr -d ' ' | xargs)
[[ "$statuses" == "0 1 2 3 128" ]] || fail "man page: exit statuses $statuses, not 0 1 2 3 128+N"
# Each path FILES names outside the data folder is installed, or, when it is not the
# program's own, comes from a package on this computer.
for path in $(sed -n '/^FILES/,/^[A-Z]/p' "$root/man.txt" | grep -oE '^       /[^ ]+'); do
  if [[ "$path" == /etc/* ]]; then
    # Settings go to the prefix's etc/ here, and to /etc itself in the package.
    [[ -e "$root$path" || -e "$root/usr$path" ]] ||
      fail "man page: FILES names $path, which is not installed"
  elif [[ "$path" == *zjmail* ]]; then
    [[ -e "$root$path" ]] || fail "man page: FILES names $path, which is not installed"
  else
    [[ -e "$path" ]] || fail "man page: FILES names $path, which is nowhere"
  fi
done
for option in $("$bin" --help | grep -oE -- '--[a-z][a-z-]+' | sort -u); do
  grep -qF -- "$option" "$root/man.txt" || fail "man page: $option is not documented"
done
for setting in $("$bin" --help | grep -oE 'ZJMAIL_[A-Z_]+' | sort -u); do
  grep -qF -- "$setting" "$root/man.txt" || fail "man page: $setting is not documented"
done

# The desktop entry validates, names the installed icon, and its command starts the program
# on the per-user folder.
entry="$root/usr/share/applications/zjmail.desktop"
desktop-file-validate "$entry" || fail "desktop entry: not valid"
grep -qx "Icon=zjmail" "$entry" || fail "desktop entry: not the zjmail icon"
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -1)
[[ "$exec_line" == zjmail\ * ]] || fail "desktop entry: runs $exec_line"
read -ra command <<<"$exec_line"
printf "$keys" | HOME="$root/home" XDG_DATA_HOME='' "$root/usr/bin/${command[0]}" \
  "${command[@]:1}" --keys=- 2>"$root/err"
status=$?
[[ $status -eq 1 ]] || fail "desktop entry's command: status $status: $(cat "$root/err")"
data="$root/home/.local/share/zjmail"
[[ -s "$data/zjmail.txt" ]] || fail "desktop entry's command: no account in $data"
[[ $(stat -c %a "$data" 2>/dev/null) == 700 ]] || fail "desktop entry's command: $data not 0700"

# Nothing installed is set-id: the shared folder is its service's, reached over a socket.
setid=$(find "$root" -perm /6000 -printf '%P\n')
[[ -z "$setid" ]] || fail "set-id files installed: $setid"

# The folder service stands beside the window module, and its units start it from there (the
# path the build was configured with), as the user zjmail, on the shared socket.
service="$root/usr/lib/zjmail/zjmail-folder-service"
[[ -f "$service" && -x "$service" ]] || fail "no folder service in lib/zjmail"
[[ ! -e "$root/usr/bin/zjmail-folder-service" ]] || fail "the folder service is installed in bin/"
units="$root/usr/lib/systemd/system"
socket_unit="$units/zjmail-folder.socket"
service_unit="$units/zjmail-folder.service"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
grep -qx "ListenStream=/run/zjmail/folder" "$socket_unit" || fail "socket unit: not /run/zjmail/folder"
grep -qx "SocketMode=0666" "$socket_unit" || fail "socket unit: not open to every login"
grep -qx "WantedBy=sockets.target" "$socket_unit" || fail "socket unit: not started at boot"
grep -qx "ExecStart=$prefix/lib/zjmail/zjmail-folder-service" "$service_unit" ||
  fail "service unit: runs $(sed -n 's/^ExecStart=//p' "$service_unit") (configured for $prefix)"
grep -qx "User=zjmail" "$service_unit" || fail "service unit: not run as zjmail"
grep -qx "ReadWritePaths=/var/lib/zjmail" "$service_unit" || fail "service unit: folder not writable"
if grep -q '^\[Install\]' "$service_unit"; then fail "service unit: enabled on its own, not by its socket"; fi

# zjmail serve: its server beside the folder service, and its unit, run as a user of its own on
# the shared folder, on the loopback address, not enabled unless asked.
[[ -x "$root/usr/lib/zjmail/zjmail-web" ]] || fail "no zjmail serve server in lib/zjmail"
web_unit="$units/zjmail-web.service"
grep -qx "ExecStart=$prefix/bin/zjmail serve --shared --listen=127.0.0.1:8080" "$web_unit" ||
  fail "web unit: runs $(sed -n 's/^ExecStart=//p' "$web_unit")"
grep -qx "User=zjmail-web" "$web_unit" || fail "web unit: not run as zjmail-web"

# The service's settings, under etc/ of the prefix (the package's build maps that to /etc).
cmp -s "$source_dir/dist/zjmail.conf" "$root/usr/etc/zjmail/zjmail.conf" || fail "no etc/zjmail/zjmail.conf"

# Every icon is a PNG of the size its folder says.
for size in 16 22 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/zjmail.png"
  read -r width height < <(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
  [[ "$(head -c 8 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' ')" == 89504e470d0a1a0a ]] ||
    fail "icon $size: not a PNG"
  [[ "${width:-}x${height:-}" == "${size}x${size}" ]] || fail "icon $size: ${width:-?}x${height:-?}"
done

[[ $failures -eq 0 ]] && echo "install: all checks passed"
exit $((failures > 0))
