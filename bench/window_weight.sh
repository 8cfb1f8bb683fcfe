#!/usr/bin/env bash
# The window's weight under a virtual X server: the CPU the program has used by the time it
# waits for its first key (the splash run at its real pace), then, after that key, its resident
# memory and threads at the start menu (/proc/PID/status, /proc/PID/stat).
# Usage: bench/window_weight.sh ZJMAIL [ROUNDS]. Prints one line per round,
# "cpu_s rss_mib threads", or nothing when Xvfb or xdotool is missing. Extra environment (such
# as ZJMAIL_RENDERER) passes through to the program.
set -uo pipefail

zjmail=$(realpath "$1")
rounds=${2:-3}
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || exit 0
work=$(mktemp -d /tmp/zjmail-window-XXXXXX)
xvfb=
program=
cleanup() {
  [[ -n $program ]] && kill "$program" 2>/dev/null
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it once it accepts connections.
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || exit 0
export DISPLAY=":$(head -n1 "$work/display")"

# Clock ticks of user and system CPU the process has used.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
# Waits until the process has used no CPU for half a second: it is waiting for a key.
settle() {
  local last=-1 now
  for _ in $(seq 200); do
    now=$(ticks "$1") || return 1
    [[ -z $now ]] && return 1
    [[ $now == "$last" ]] && return 0
    last=$now
    sleep 0.5
  done
  return 1
}

hz=$(getconf CLK_TCK)
for _ in $(seq "$rounds"); do
  rm -rf "$work/data" && mkdir "$work/data"
  (cd "$work/data" && exec "$zjmail" --backend=window >/dev/null 2>&1) &
  program=$!
  # The splash runs for at least two seconds before the program waits for a key.
  sleep 2.5
  settle "$program" || break
  cpu=$(ticks "$program")
  window=$(xdotool search --sync --pid "$program" --name "ZJ Mail Server" | head -n1)
  xdotool key --window "$window" k
  sleep 0.5
  settle "$program" || break
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$program/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$program/status")
  python3 -c "print('%.2f %.1f %s' % ($cpu / $hz, $rss / 1024, $threads))"
  kill "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  program=
done
