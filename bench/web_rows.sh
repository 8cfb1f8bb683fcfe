# Sourced by bench/compare.sh: the program in a web page (zjmail serve), beside the headless
# program. Uses compare.sh's $build, goal and unmeasured. Settings: WEB_BUSY (other sessions
# typing while the browser's keys are timed, default 50), WEB_KEYS (keys timed, 200), WEB_HELD
# (sessions held at once, 500).

echo
echo "## The web page"
echo
web_bench=$build/zjmail_web_bench
if [[ -x $web_bench ]]; then
  web_out=$("$web_bench" --busy="${WEB_BUSY:-50}" --keys="${WEB_KEYS:-200}" \
    --held="${WEB_HELD:-500}" 2>/dev/null)
  grep '^|' <<<"$web_out"
  declare -A web=()
  for pair in $(grep '^figures:' <<<"$web_out" | cut -d: -f2-); do web[${pair%%=*}]=${pair#*=}; done
  # web_goal NAME FIGURE LIMIT: the figure against its limit, when it was measured.
  web_goal() {
    local value=${web[$2]:-}
    if [[ -n $value && $value != nan ]]; then goal "$1" "$value" "$3" 1; else unmeasured "$1" "no figure"; fi
  }
  web_goal "web: key to drawn frame in the browser, median, to 15 ms" key_frame_median_ms 15
  web_goal "web: key to drawn frame in the browser, 99th percentile, to 50 ms" key_frame_p99_ms 50
  web_goal "web: bytes sent per key over a whole session, median, to 300" \
    session_bytes_per_key_median 300
  web_goal "web: bytes sent per key typed at a prompt, median, to 300" bytes_per_key_median 300
  web_goal "web: PSS of a session's program, to 8 MiB" session_pss_mib 8
  if [[ -n ${web[held_answers]:-} ]]; then
    # The sessions held open to the end, counted only when every key of every one of them was
    # answered within 100 ms.
    held_ok=$(python3 -c "print(int(${web[held_open]}) if ${web[held_within_100ms]} == ${web[held_answers]} else 0)")
    goals+=("| web: sessions held at once, each answering a key within 100 ms | $held_ok | 500 | - | at least 500 | $(python3 -c "print('holds' if $held_ok >= 500 else 'missed')") |")
  else
    unmeasured "web: sessions held at once" "no figure"
  fi
else
  unmeasured "the web page" "zjmail_web_bench was not built"
fi
