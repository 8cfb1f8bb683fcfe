#!/usr/bin/env bash
# A whole session of the real program in a real terminal, an 80x30 tmux pane, as a person
# would go through it: register two users, sign in, send, list, read, delete, log out, exit.
# At each screen the capture of the pane must hold every text that the trace says is on it, at
# its place (terminal_expect decides). Then: a terminal made too small and enlarged again,
# no display at all, and Ctrl+C, after which the terminal must be in its modes from before.
# Arguments: the zjmail binary (terminal_expect is beside it) and the source folder.
# With ZJMAIL_CAPTURE_DIR set, the captures of the five main screens are kept there (the
# README shows them).
set -uo pipefail

zjmail=$(realpath "$1")
expect="$(dirname "$zjmail")/terminal_expect"
unset TMUX  # a server of its own, even when run from inside tmux
socket="zjsession-test-$$"
work=$(mktemp -d)
# The server leaves its socket file behind.
trap 'tmux -L "$socket" kill-server 2>/dev/null
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"; rm -rf "$work"' EXIT
failures=0
sent=0  # keys sent to the program since it started
kept="start-menu sign-in home-menu compose inbox"

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tm() { tmux -L "$socket" "$@"; }
pane() { tm capture-pane -p -t zj; }
trace_size() { stat -c %s "$work/trace.jsonl" 2>/dev/null || echo 0; }
keys_taken() { local n; n=$(grep -c '"op":"key"' "$work/trace.jsonl" 2>/dev/null); echo "${n:-0}"; }

# Named keys (Enter, C-c) or single characters, one key each.
press() { tm send-keys -t zj "$@"; sent=$((sent + $#)); }
# Text typed as it is, one key a character.
typed() { tm send-keys -t zj -l "$1"; sent=$((sent + ${#1})); }

# Starts the program in a fresh 80x30 pane, in an empty data folder, with delays taking no
# time; `$*` is put before the command line (env -u DISPLAY, say) and options after it come
# from the caller's $options. The terminal's modes are kept from before and after.
start() {
  tm kill-server 2>/dev/null
  rm -rf "$work/data" "$work/trace.jsonl" "$work/status" "$work/before" "$work/after"
  mkdir "$work/data"
  sent=0
  local command
  command="stty -a > ../before; $* ZJMAIL_DELAY_SCALE=0 TERM=xterm-256color"
  command+=" $(printf '%q' "$zjmail") ${options:-} --trace=../trace.jsonl; echo \$? > ../status"
  command+="; stty -a > ../after; sleep 600"
  tm -f /dev/null new-session -d -x 80 -y 30 -s zj -c "$work/data" "$command"
}

# Waits up to 10 s for the program to have taken every key sent and to stand still, and for
# the pane to show all that the trace says is on the screen, `marker` (the screen's last text,
# which proves the trace has its whole screen) among it. The capture is kept as NAME.txt, the
# trace it was checked against as NAME.trace.
check_screen() {
  local name=$1 marker=$2 last=-1 size
  for _ in $(seq 100); do
    size=$(trace_size)
    if [[ $(keys_taken) -eq $sent && $size -eq $last ]]; then
      pane > "$work/$name.txt"
      cp "$work/trace.jsonl" "$work/$name.trace"
      if grep -qF -- "$marker" "$work/$name.txt" &&
        "$expect" "$work/$name.trace" "$work/$name.txt" > "$work/$name.result" &&
        [[ $(trace_size) -eq $size ]]; then
        [[ -n "${ZJMAIL_CAPTURE_DIR:-}" && " $kept " == *" $name "* ]] &&
          cp "$work/$name.txt" "$ZJMAIL_CAPTURE_DIR/"
        return 0
      fi
    fi
    last=$size
    sleep 0.1
  done
  fail "$name: the pane does not show the screen the trace describes (marker \"$marker\")"
  cat "$work/$name.result" 2>/dev/null
  pane
  exit 1  # the rest of the session cannot follow
}

# Waits up to 10 s for the program to end; its status and whether the terminal's modes are
# those from before.
expect_end() {
  local name=$1 status=$2
  for _ in $(seq 100); do [[ -s "$work/after" ]] && break; sleep 0.1; done
  [[ -s "$work/after" ]] || { fail "$name: the program did not end"; pane; return 1; }
  [[ "$(cat "$work/status")" == "$status" ]] || fail "$name: status $(cat "$work/status"), not $status"
  # The first line holds the size, which a test may have changed: no mode of the terminal.
  diff <(tail -n +2 "$work/before") <(tail -n +2 "$work/after") ||
    fail "$name: stty -a differs afterwards"
}

# Arrows and Home type nothing into the names, the address or the password.
register() {
  press 2 Enter
  for field in "$1" "$1" City; do typed "$field"; press Up Enter; done
  typed "$2"; press Home Enter
  typed p; press Left; typed w; press Enter
}

sign_in() {
  press 1 Enter
  typed "$1"; press Enter
  typed pw; press Enter
}

# --- A whole session ---------------------------------------------------------------------
options=--backend=terminal start
check_screen splash "PRESENTED BY MIRDAL TORVEN V"
press F1  # any key ends the splash, one without a character too: the key 0
check_screen start-menu "Enter Your Choice [1 to 4]:"
grep -m1 '"op":"key"' "$work/trace.jsonl" | grep -qF '"code":0,"reader":"getch"' ||
  fail "splash: F1 was not taken as the key 0"

# The checker must notice a text that is missing from the pane.
sed 's/2. Registration/2. Registratio /' "$work/start-menu.txt" > "$work/broken.txt"
if "$expect" "$work/start-menu.trace" "$work/broken.txt" > /dev/null; then
  fail "terminal_expect accepted a capture with a text changed"
fi

register Ann ann@x.org
register Bob bob@x.org
check_screen start-menu-again "Enter Your Choice [1 to 4]:"
[[ "$(head -c 20 "$work/data/zjmail.txt" | tr -d '\0')" == Ann ]] ||
  fail "register: an arrow changed the first name"
press 1 Enter
typed ann@x.org; press Enter
check_screen sign-in "ann@x.org"
typed pw; press Enter
check_screen home-menu "Select Your Choice[1 to 5]:"

# Too small a terminal shows a notice instead; enlarged again, the same screen comes back.
shrink() {
  tm resize-window -t zj -x 40 -y 10
  for _ in $(seq 50); do
    pane | tr -s ' \n' ' ' | grep -qF "needs a terminal of at least 80x30" && return 0
    sleep 0.1
  done
  fail "$1: no notice at 40x10"; pane
}
shrink resize
tm resize-window -t zj -x 80 -y 30
check_screen home-menu-resized "Select Your Choice[1 to 5]:"

press 1 Enter
typed "bob@x.org hello there"; press Enter
typed Greetings; press Enter
typed "line one"; press Enter
typed "line two"; press Enter
# The third line of the body runs over the banner's row: what was typed shows as typed.
fox="the quick brown fox jumps over it"
typed "$fox"
check_screen compose "$fox"
grep -qF "$fox" "$work/compose.txt" || fail "compose: the banner shows through the typed line"
typed "#"; press Enter
check_screen sent "Please any key to Continue."
press k
press 5 Enter

sign_in bob@x.org
press 2 Enter
check_screen inbox "Select Your Choice[0 to 2]::"
grep -qF "16      ann@x.org             Greetings" "$work/inbox.txt" || fail "inbox: no message 16"
press 1 Enter
typed 16; press Enter
check_screen message "$fox"
grep -qF "$fox" "$work/message.txt" || fail "message: the banner shows through the body"
press k
press 2 Enter
press 2 Enter
typed 16; press Enter
check_screen deleted "Message Deleted .."
press k
press 2 Enter
check_screen inbox-after-delete "Select Your Choice[0 to 2]::"
! grep -qF "Greetings" "$work/inbox-after-delete.txt" || fail "delete: message 16 still listed"
press 0 Enter
press 5 Enter
check_screen logged-out "Enter Your Choice [1 to 4]:"
press 3 Enter
expect_end "session" 1
[[ $(stat -c %s "$work/data/sbob@x.org") -eq 389 ]] || fail "delete: the inbox file is not one record"
[[ $(stat -c %s "$work/data/ann@x.org") -eq 389 ]] || fail "send: the sent mail is not one record"

# --- No display: the program runs in the terminal, and Ctrl+C gives the terminal back ---
options= start env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER
check_screen no-display "PRESENTED BY MIRDAL TORVEN V"
press Up
check_screen no-display-menu "Enter Your Choice [1 to 4]:"
press 1 Enter
typed ann
check_screen sign-in-typing "ann"
# Ctrl+S is a key of the password, one "*" like any other, not the terminal's pause.
press Enter
typed p; press C-s; typed w
check_screen password-typing "***"
tm send-keys -t zj C-c
expect_end "Ctrl+C" 130
! pane | grep -qF "Enter Email ID" || fail "Ctrl+C: the program's screen is still up"

# --- Ctrl+C while the terminal is too small ends the program as at full size ---
options=--backend=terminal start
check_screen small-splash "PRESENTED BY MIRDAL TORVEN V"
shrink "Ctrl+C small"
tm send-keys -t zj C-c
expect_end "Ctrl+C at 40x10" 130
! pane | grep -qF "terminate called" || { fail "Ctrl+C at 40x10: aborted"; pane; }

[[ $failures -eq 0 ]] && echo "terminal session: all checks passed"
exit $((failures > 0))
