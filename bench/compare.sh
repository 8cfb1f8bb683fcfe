#!/usr/bin/env bash
# make bench: every goal as a ratio of zjmail to its limit, both measured on the same data in
# the same run, and whether it holds. Whole headless runs (start-up, sign-in, the screen, exit)
# are timed beside the limit of the same work: a plain C loop (bench/limit_listing.c), `cat`,
# `cp` + `sync`. Times are medians of interleaved rounds: each round times every command of a
# comparison a few times with hyperfine, one after the other, and the median of the rounds'
# medians is taken, so that a slow spell of a shared machine falls on both sides. A benchmark
# never fails the build: a goal that is missed, or cannot be measured here, is reported.
# Usage: bench/compare.sh [BUILD_DIR]. Settings: ROUNDS (default 5), BASELINE_ZJMAIL (a zjmail
# built before the headless runs stopped drawing pixels, timed beside this one).
set -uo pipefail

build=$(realpath "${1:-build}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
zjmail=$build/zjmail
data=$build/zjmail_benchdata
limit_listing=$build/limit_listing
rounds=${ROUNDS:-5}
# 10^5 invalid start-menu choices, headless without --snapshots, before the headless runs
# stopped drawing pixels: measured on the development machine (see README, Speed and memory).
baseline_invalid_ms=${BASELINE_INVALID_MS:-2490}
work=$(mktemp -d /tmp/zjmail-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 0

goals=()  # rows of the goal table, filled as the measurements come in

# Median wall times in milliseconds of the commands, each a shell command, over interleaved
# rounds. Prints one number per command, in their order. PREPARE, when set, runs before every
# timed run and is not counted; RUNS is the runs of each command in a round.
medians() {
  local round
  for round in $(seq "$rounds"); do
    hyperfine --style none --warmup 1 --runs "${RUNS:-3}" -i ${PREPARE:+--prepare "$PREPARE"} \
      --export-json "round$round.json" "$@" >/dev/null 2>&1 || return 1
  done
  python3 - "$rounds" <<'EOF'
import json, statistics, sys
rounds = [json.load(open("round%d.json" % r))["results"] for r in range(1, int(sys.argv[1]) + 1)]
for i in range(len(rounds[0])):
    print("%.1f" % (statistics.median(r[i]["median"] for r in rounds) * 1000))
EOF
}

# goal NAME VALUE LIMIT TARGET: VALUE / LIMIT against TARGET (a ratio at most that).
goal() {
  local verdict ratio
  ratio=$(python3 -c "print('%.2f' % ($2 / $3))")
  verdict=$(python3 -c "print('holds' if $2 / $3 <= $4 else 'missed')")
  goals+=("| $1 | $2 | $3 | ${ratio}x | at most ${4}x | $verdict |")
}
unmeasured() { goals+=("| $1 | - | - | - | - | not measured: $2 |"); }

ratio() { python3 -c "print('%.2fx' % ($1 / $2))"; }
# Peak resident memory of a command, in MiB.
peak_mib() {
  /usr/bin/time -f %M -o mem bash -c "$1" >/dev/null 2>&1 || true
  python3 -c "print('%.1f' % (int(open('mem').read().split()[-1]) / 1024))"
}
in_folder() { rm -rf "${work:?}/$1" && mkdir "$work/$1" && cd "$work/$1" || exit 0; }
# Whether zjmail takes the keys file to its end and exits by the menu's Exit (status 1).
runs_through() {
  "$zjmail" --keys=keys >/dev/null 2>&1
  [[ $? -eq 1 ]]
}

zj="'$zjmail' --keys=keys"
sign_in='k1\n%s\npw\r5\n3\n'
listing='k1\nann@bench.org\npw\r2\n0\n5\n3\n'
delete='k1\nann@bench.org\npw\r2\n2\n29999\nk5\n3\n'

echo "## In-process benchmarks"
echo
if [[ -x $build/zjmail_bench ]]; then
  "$build/zjmail_bench" --benchmark_out="$work/inprocess.json" --benchmark_out_format=json
  echo
else
  echo "zjmail_bench was not built (Google Benchmark missing)"
fi

echo "## Whole runs"
echo
echo "| Work | Data | zjmail, whole headless run | Limit, same data | Ratio |"
echo "|---|---|---|---|---|"

in_folder accounts
"$data" accounts 1000000 zjmail.txt
printf "$sign_in" last@bench.org >keys
if runs_through && read -r z c < <(medians "$zj" "cat zjmail.txt" | xargs); then
  echo "| sign-in scan | 10^6 accounts | $z ms | \`cat\`: $c ms | $(ratio "$z" "$c") |"
  goal "sign-in of the last of 10^6 accounts, to \`cat\`" "$z" "$c" 1.5
else
  unmeasured "sign-in of the last of 10^6 accounts" "the run failed"
fi

for n in 100000 1000000; do
  in_folder "inbox$n"
  "$data" accounts 0 zjmail.txt ann@bench.org
  "$data" mailbox "$n" sann@bench.org
  printf "$listing" >keys
  commands=("$zj" "'$limit_listing' sann@bench.org")
  if [[ $n -eq 100000 ]] && command -v bsd-mailx >/dev/null; then
    "$data" mbox "$n" box
    commands+=("printf 'from *\nx\n' | bsd-mailx -N -f box")
  fi
  if runs_through && read -r z c m < <(RUNS=2 medians "${commands[@]}" | xargs); then
    echo "| inbox listing | $n messages | $z ms | C loop: $c ms | $(ratio "$z" "$c") |"
    [[ -n ${m:-} ]] &&
      echo "| inbox listing | $n messages | $z ms | bsd-mailx header list: $m ms | $(ratio "$z" "$m") |"
    goal "inbox listing of $n messages, to the C loop" "$z" "$c" 1.5
  else
    unmeasured "inbox listing of $n messages" "the run failed"
  fi
done

# The mailbox is laid out afresh before each run (not counted): a delete rewrites it.
for n in 100000 1000000; do
  in_folder "delete$n"
  "$data" accounts 0 zjmail.txt ann@bench.org
  "$data" mailbox "$n" original
  cp original sann@bench.org
  printf "$delete" >keys
  if runs_through &&
    read -r z c < <(PREPARE="cp original sann@bench.org" RUNS=2 \
      medians "$zj" "cp sann@bench.org copy && sync copy" | xargs); then
    echo "| delete by id | $n messages | $z ms | \`cp\` + \`sync\`: $c ms | $(ratio "$z" "$c") |"
    goal "delete by id in $n messages (listing included), to \`cp\` + \`sync\`" "$z" "$c" 1.4
  else
    unmeasured "delete by id in $n messages" "the run failed"
  fi
  rm -f original sann@bench.org copy
done

in_folder export
"$data" accounts 0 zjmail.txt ann@bench.org
"$data" mailbox 100000 sann@bench.org
if read -r z c < <(medians "echo pw | '$zjmail' export --password-stdin ann@bench.org" \
  "cat sann@bench.org" | xargs); then
  echo "| export as mbox | 100000 messages | $z ms | \`cat\` of the mailbox: $c ms | $(ratio "$z" "$c") |"
  goal "export of 10^5 messages as mbox, to cat of the mailbox" "$z" "$c" 3
fi

# 10^5 invalid choices at the start menu, each answered by a key: no file work at all.
in_folder invalid
python3 -c "import sys; sys.stdout.write('k' + '9\nk' * 100000 + '3\n')" >keys
baseline_what="the baseline measured before"
z=
if runs_through && [[ -n ${BASELINE_ZJMAIL:-} ]]; then
  read -r z b < <(RUNS=1 medians "$zj" "'$BASELINE_ZJMAIL' --keys=keys" | xargs)
  baseline_what="BASELINE_ZJMAIL"
elif runs_through; then
  read -r z < <(RUNS=1 medians "$zj" | xargs)
  b=$baseline_invalid_ms
fi
if [[ -n $z ]]; then
  echo "| invalid start-menu choices | 10^5 | $z ms | $baseline_what: $b ms | $(ratio "$z" "$b") |"
  goal "10^5 invalid choices headless, to $baseline_what (5x faster)" "$z" "$b" 0.2
else
  unmeasured "10^5 invalid choices" "the run failed"
fi

echo
echo "## Terminal"
echo
# The in-process time of one terminal frame of the start menu.
frame_ms=$(python3 - "$work/inprocess.json" <<'EOF' 2>/dev/null
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["name"] == "BM_TerminalFrameStartMenu":
        print("%.3f" % (b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]))
EOF
)
if [[ -n $frame_ms ]]; then
  echo "One terminal frame of the start menu: $frame_ms ms"
  goal "a terminal frame of the start menu, to 0.2 ms" "$frame_ms" 0.2 1
else
  unmeasured "a terminal frame" "no in-process result"
fi
# A whole terminal run at the real pace: the splash, then the pauses of the welcome text and
# the start menu (every delay but the splash's, summed from a headless trace of the same keys),
# then Exit. What is left beside those pauses is the splash's 201 steps of 10 ms.
in_folder terminal
printf 'k3\n' >keys
"$zjmail" --keys=keys --trace=trace.jsonl >/dev/null 2>&1
other_ms=$(python3 -c '
import json
ms = sum(json.loads(l).get("ms", 0) for l in open("trace.jsonl") if "\"delay\"" in l)
print(ms - 201 * 10)')
splash=()
for _ in $(seq 3); do
  s=$("$source_dir/bench/terminal_run.py" "$zjmail" $'k3\n')
  [[ -n $s ]] && splash+=("$s")
done
if [[ ${#splash[@]} -gt 0 ]]; then
  splash_ms=$(python3 -c "import statistics
print('%.0f' % (statistics.median([$(IFS=,; echo "${splash[*]}")]) * 1000 - $other_ms))")
  echo "The splash in the terminal (median of ${#splash[@]} runs): $splash_ms ms for 2010 ms of steps"
  goal "the splash's 201 steps of 10 ms in the terminal, to 2.01 s" "$splash_ms" 2010 1.05
else
  unmeasured "the splash in the terminal" "no pseudo-terminal run ended"
fi

echo
echo "## Window under Xvfb"
echo
# At the start menu: resident memory, threads; CPU used by the time of the first key.
window_rounds=$("$source_dir/bench/window_weight.sh" "$zjmail" 3)
if [[ -n $window_rounds ]]; then
  read -r cpu rss threads < <(python3 -c "
import statistics, sys
rows = [l.split() for l in sys.argv[1].splitlines()]
cpu, rss, threads = (statistics.median(float(r[i]) for r in rows) for i in range(3))
print('%.2f %.1f %d' % (cpu, rss, threads))" "$window_rounds")
  accelerated=$(ZJMAIL_RENDERER=accelerated "$source_dir/bench/window_weight.sh" "$zjmail" 1)
  echo "| Renderer | CPU to the first key | Resident at the start menu | Threads |"
  echo "|---|---|---|---|"
  echo "| software (default, median of 3) | $cpu s | $rss MiB | $threads |"
  [[ -n $accelerated ]] && read -r acpu arss athreads <<<"$accelerated" &&
    echo "| accelerated (ZJMAIL_RENDERER=accelerated) | $acpu s | $arss MiB | $athreads |"
  goal "window: resident at the start menu, to 48 MiB" "$rss" 48 1
  goal "window: threads at the start menu, to 4" "$threads" 4 1
  goal "window: CPU to the first key, to 0.7 s" "$cpu" 0.7 1
else
  unmeasured "the window" "Xvfb or xdotool missing, or the window did not open"
fi

echo
echo "## Peak memory"
echo
echo "| Peak memory | 10^3 records | 10^6 records |"
echo "|---|---|---|"
in_folder mem
"$data" accounts 1000 small.txt
"$data" accounts 1000000 large.txt
printf "$sign_in" last@bench.org >keys
small=$(cp small.txt zjmail.txt && peak_mib "$zj")
large=$(cp large.txt zjmail.txt && peak_mib "$zj")
echo "| sign-in scan | $small MiB | $large MiB |"
rm -f small.txt large.txt zjmail.txt
"$data" accounts 0 zjmail.txt ann@bench.org
printf "$listing" >keys
small=$("$data" mailbox 1000 sann@bench.org && peak_mib "$zj")
large=$("$data" mailbox 1000000 sann@bench.org && peak_mib "$zj")
echo "| inbox listing | $small MiB | $large MiB |"
# Read by id over a mailbox whose every record has the id typed: one view after another, each
# with its key, and at most one message held at a time (at most 8 MiB for the whole run).
read_keys() { python3 -c "import sys; sys.stdout.write('k1\\nann@bench.org\\npw\\r2\\n1\\n16\\n' + 'k' * $1 + '5\\n3\\n')"; }
in_folder mem_read
"$data" accounts 0 zjmail.txt ann@bench.org
"$data" matching 1000 sann@bench.org
read_keys 1000 >keys
small=$(peak_mib "$zj")
"$data" matching 1000000 sann@bench.org
read_keys 1000000 >keys
large=$(peak_mib "$zj")
echo "| read by id, every record a match (at most 8 MiB) | $small MiB | $large MiB |"

source "$source_dir/bench/web_rows.sh"

echo
echo "## Goals"
echo
echo "| Goal | zjmail | Limit | Ratio | Goal | Verdict |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${goals[@]}"
exit 0
