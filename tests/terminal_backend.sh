#!/usr/bin/env bash
# Drives the terminal backend in a real terminal (a tmux pane) through terminal_probe: what it
# shows, the keys it hands in, the notice for a small terminal, and the terminal given back
# unchanged on every way out. Arguments: the zjmail binary (terminal_probe is beside it).
set -uo pipefail

probe="$(dirname "$1")/terminal_probe"
unset TMUX  # a server of its own, even when run from inside tmux
# Every run of the probe gets a server of its own: a server told to stop may still be going
# while the next one starts on the same socket.
runs=0
socket="zjterminal-test-$$-0"
stop_server() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -f "/tmp/tmux-$(id -u)/$socket"
}
work=$(mktemp -d)
trap 'stop_server; rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pane() { tmux -L "$socket" capture-pane -p -t probe; }

# Waits up to 20 s (a loaded machine) for the pane to show `text`.
wait_for() {
  for _ in $(seq 200); do
    pane | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "never showed \"$1\""; pane; return 1
}

# Runs the probe in a fresh pane, 80x30 unless given columns and rows, keeping the terminal's
# modes from before and after.
start() {
  local columns=${1:-80} rows=${2:-30}
  stop_server
  runs=$((runs + 1))
  socket="zjterminal-test-$$-$runs"
  rm -f "$work/before" "$work/after"
  tmux -L "$socket" new-session -d -x "$columns" -y "$rows" -s probe \
    "stty -g > $work/before; TERM=xterm-256color $probe run; echo \"rc=\$?\"; stty -g > $work/after; sleep 60"
  if [[ $columns -ge 80 && $rows -ge 30 ]]; then wait_for "Loading Please Wait"; else wait_for "enlarge"; fi
}
resize() { tmux -L "$socket" resize-window -t probe -x "$1" -y "$2"; }

probe_pid() { pgrep -P "$(tmux -L "$socket" display -p -t probe '#{pane_pid}')"; }
keys() { tmux -L "$socket" send-keys -t probe "$@"; }

# The probe has ended with status $2 (its last line before that $3, if given) and the terminal
# is back as it was: the same modes, and the shell's screen instead of the program's.
expect_end() {
  local name=$1 status=$2 line=${3:-}
  wait_for "rc=$status" || return 0
  [[ -z "$line" ]] || pane | grep -qF -- "$line" || fail "$name: no \"$line\""
  for _ in $(seq 200); do [[ -s "$work/after" ]] && break; sleep 0.1; done
  cmp -s "$work/before" "$work/after" || fail "$name: terminal modes not restored"
  ! pane | grep -qF "Loading Please Wait" || fail "$name: the program's screen is still up"
}

# What it shows: the sign-in screen centred, frames as box-drawing characters.
start
pane | grep -qF "Loading Please Wait ...." || fail "layout: no wait line"
pane | grep -qF "Invalid User Id And Password. ───────────┐" || fail "layout: no frame"

# Keys: Enter, Backspace, Tab, Escape, Ctrl+S and Ctrl+Q (keys, not flow control), an accent in code page 437, the keys that type no
# character (0 each: arrows, function keys, Home, End, Insert, Delete, the Page keys, Ctrl+Right),
# and keys typed during a delay, kept for the reads after it.
keys Enter BSpace Tab Escape C-s C-q
sleep 0.2
keys -l 'é'
keys Up Left F1 F12 Home End IC DC PPage NPage C-Right C-j d
sleep 0.2
keys -l abc
keys q
expect_end "keys" 0 "keys: 13 8 9 27 19 17 130 0 0 0 0 0 0 0 0 0 0 0 13 100 97 98 99 113"

# Too small: a notice, then the screen again once enlarged; keys typed meanwhile are kept.
start
resize 60 20
wait_for "is 60x20. Please enlarge it."
keys a b
sleep 0.2
resize 80 30
wait_for "Loading Please Wait"
keys q
expect_end "resize" 0 "keys: 97 98 113"

# A signal while the terminal is too small, from the start or after it shrank, ends the program
# as at full size, its last frame drawn on the way out waiting for nothing.
for size in "40 10 start" "40 10 shrunk"; do
  read -r columns rows when <<< "$size"
  for sig in INT TERM HUP; do
    if [[ $when == start ]]; then start "$columns" "$rows"; else start; resize "$columns" "$rows"; fi
    wait_for "enlarge it." || continue
    status=$((128 + $(kill -l "$sig")))
    if [[ $sig == INT ]]; then keys C-c; else kill -s "$sig" "$(probe_pid)"; fi
    expect_end "SIG$sig at ${columns}x$rows ($when)" "$status" "exit $status"
  done
done

# Signals end the wait with 128 + the signal's number; Ctrl+C is SIGINT.
for sig in TERM HUP; do
  start
  kill -s "$sig" "$(probe_pid)"
  expect_end "SIG$sig" $((128 + $(kill -l "$sig"))) "exit $((128 + $(kill -l "$sig")))"
done
start
keys C-c
expect_end "Ctrl+C" 130 "exit 130"
start
keys 'C-\'
expect_end "Ctrl+\\" 131 "exit 131"
start
keys d
kill -s TERM "$(probe_pid)"
expect_end "SIGTERM in a delay" 143 "exit 143"

# std::exit, which skips the destructors, and an exception nobody catches.
start
keys e
expect_end "std::exit" 1
start
keys x
expect_end "uncaught exception" 134

# Ctrl+Z under a shell with job control: the shell's screen while stopped, and after fg the
# program's screen exactly as it was, Ctrl+S still a key.
stop_server
runs=$((runs + 1))
socket="zjterminal-test-$$-$runs"
rm -f "$work/before" "$work/after"
tmux -L "$socket" new-session -d -x 80 -y 30 -s probe "env -i PATH=\"$PATH\" bash --norc --noprofile -i"
# A subshell, so that the commands after the probe wait for it through the stop.
keys -l "(stty -g > $work/before; TERM=xterm-256color $probe run; echo \"rc=\$?\"; stty -g > $work/after)"
keys Enter
if wait_for "Loading Please Wait"; then
  pane > "$work/running"
  keys C-z
  wait_for "Stopped"
  ! pane | grep -qF "Loading Please Wait" || fail "Ctrl+Z: the program's screen is still up"
  keys -l fg
  keys Enter
  for _ in $(seq 100); do pane | cmp -s - "$work/running" && break; sleep 0.1; done
  pane | cmp -s - "$work/running" || { fail "Ctrl+Z: the screen after fg is not as before"; pane; }
  keys C-s q
  expect_end "Ctrl+Z" 0 "keys: 19 113"
fi

# Not a terminal: a one-line reason.
if out=$("$probe" run < /dev/null 2>&1); then fail "ran without a terminal"; fi
[[ "$out" == "terminal_probe: standard input and output are not a terminal" ]] ||
  fail "no terminal: \"$out\""

# A terminal that cannot place the cursor: the program refuses it with a one-line reason.
stop_server
runs=$((runs + 1))
socket="zjterminal-test-$$-$runs"
tmux -L "$socket" new-session -d -x 120 -y 30 -s probe \
  "cd $work && TERM=dumb $1 --backend=terminal; echo \"rc=\$?\"; sleep 60"
if wait_for "rc=2"; then
  [[ $(pane | grep -c .) -eq 2 ]] || { fail "dumb terminal: more than one line"; pane; }
  pane | grep -qF 'zjmail: cannot use the terminal: the terminal type "dumb" cannot place the cursor' ||
    fail "dumb terminal: no reason"
fi

[[ $failures -eq 0 ]] && echo "terminal backend: all checks passed"
exit $((failures > 0))
