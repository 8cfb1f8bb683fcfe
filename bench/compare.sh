#!/usr/bin/env bash
# make bench: every goal as a ratio of zjmail to its limit, both measured on the same data in
# the same run, and whether it holds. Whole headless runs (start-up, sign-in, the screen, exit)
# are timed beside the limit of the same work: a plain C loop (bench/limit_listing.c), `cat`,
# `cp` + `sync`. Times are medians of interleaved rounds: each round times every command of a
# comparison a few times with hyperfine, one after the other, and the median of the rounds'
# medians is taken, so that a slow spell of a shared machine falls on both sides. A benchmark
# never fails the build: a goal that is missed, or cannot be measured here, is reported.
# Usage: bench/compare.sh [BUILD_DIR]. Settings: ROUNDS (default 5), BENCH_SIZES (below),
# BASELINE_ZJMAIL (a zjmail that still draws the pixels of headless frames, timed beside this
# one in place of the one bench/reference_build.sh builds).
#
# More rows: every bench/*_rows.sh is sourced, in name order, after the measurements here and
# before the goal table is printed. Such a script prints its own section (a "## Title" and its
# table) and adds each goal with `goal NAME VALUE LIMIT TARGET` (VALUE / LIMIT at most TARGET),
# `unmeasured NAME WHY`, or `shown NAME VALUE LIMIT WHY` (a row with no goal). It may use:
# $zjmail, $data (zjmail_benchdata), $build, $source_dir, $work (a scratch folder removed at exit), $sizes (the record counts to bench at: 10^5, 10^6
# and 10^7 when the free disk allows), `medians CMD...` (median ms of interleaved rounds; RUNS
# and PREPARE as below), `sized N CMD...` (the same, with the runs and rounds fit for N
# records), `goal_from N ...` (goal from 10^6 records on, shown below), `peak_mib CMD`,
# `ratio A B`, `in_folder NAME` (a fresh folder in $work, made the current one) and
# `drop_folder NAME` (free its disk before the next size).
set -uo pipefail

build=$(realpath "${1:-build}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
zjmail=$build/zjmail
data=$build/zjmail_benchdata
limit_listing=$build/limit_listing
rounds=${ROUNDS:-5}
work=$(mktemp -d /tmp/zjmail-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 0

goals=()  # rows of the goal table, filled as the measurements come in
export_ns=()  # "records ns-a-record" of each export to /dev/null

# The record counts to bench at; 10^7 only where the disk holds a few copies of such a file
# (a 10^7-record mailbox is 3.9 GB) beside what the other users of the disk need.
# BENCH_SIZES, when set, names other counts (a quick look: BENCH_SIZES="1000 10000").
sizes=(100000 1000000)
free_gib=$(df --output=avail -BG "$work" | tail -1 | tr -dc 0-9)
if [[ -n ${BENCH_SIZES:-} ]]; then
  read -r -a sizes <<<"$BENCH_SIZES"
elif [[ ${free_gib:-0} -ge 30 ]]; then
  sizes+=(10000000)
else
  echo "10^7 records skipped: ${free_gib:-?} GiB free on the bench's disk, 30 needed"
fi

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
# shown NAME VALUE LIMIT WHY: a row of the goal table that no goal is set for, and why.
shown() { goals+=("| $1 | $2 | $3 | $(ratio "$2" "$3") | - | no goal: $4 |"); }
# goal_from N NAME VALUE LIMIT TARGET: a goal from 10^6 records on; below, start-up is much
# of the run and the row is only shown.
goal_from() {
  local n=$1
  shift
  if [[ $n -ge 1000000 ]]; then goal "$@"; else shown "$1" "$2" "$3" "start-up is much of a run this short"; fi
}

ratio() { python3 -c "print('%.2fx' % ($1 / $2))"; }
# Peak resident memory of a command, in MiB.
peak_mib() {
  /usr/bin/time -f %M -o mem bash -c "$1" >/dev/null 2>&1 || true
  python3 -c "print('%.1f' % (int(open('mem').read().split()[-1]) / 1024))"
}
in_folder() { rm -rf "${work:?}/$1" && mkdir "$work/$1" && cd "$work/$1" || exit 0; }
drop_folder() { cd "$work" && rm -rf "${work:?}/$1"; }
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

# Each size gets fewer runs as it grows: a 10^7-record mailbox is 3.9 GB, and each delete of it
# rewrites and flushes the whole file.
runs_at() { case $1 in 100000) echo 3 ;; 1000000) echo 2 ;; *) echo 1 ;; esac; }
rounds_at() { if [[ $1 -ge 10000000 ]]; then echo $((rounds < 3 ? rounds : 3)); else echo "$rounds"; fi; }
power() { python3 -c "import math; print('10^%d' % round(math.log10($1)))"; }
# RUNS and ROUNDS for medians at a size.
sized() {
  local n=$1
  shift
  RUNS=$(runs_at "$n") rounds=$(rounds_at "$n") medians "$@"
}
row() { echo "| $1 | $2 | $3 ms | $4: $5 ms | $(ratio "$3" "$5") |"; }

# The start-up of an export, its time with an empty mailbox, is left out of its cost a record.
in_folder export0
"$data" accounts 0 zjmail.txt ann@bench.org
: >sann@bench.org
export_cmd="echo pw | '$zjmail' export --password-stdin ann@bench.org"
read -r export_start < <(medians "$export_cmd" | xargs)

for n in "${sizes[@]}"; do
  p=$(power "$n")
  in_folder "accounts$n"
  "$data" accounts "$n" zjmail.txt
  printf "$sign_in" last@bench.org >keys
  if runs_through && read -r z c < <(sized "$n" "$zj" "cat zjmail.txt" | xargs); then
    row "sign-in scan" "$p accounts" "$z" "\`cat\`" "$c"
    goal_from "$n" "sign-in of the last of $p accounts, to \`cat\`" "$z" "$c" 1.5
  else
    unmeasured "sign-in of the last of $p accounts" "the run failed"
  fi
  drop_folder "accounts$n"

  in_folder "inbox$n"
  "$data" accounts 0 zjmail.txt ann@bench.org
  "$data" mailbox "$n" sann@bench.org
  printf "$listing" >keys
  commands=("$zj" "cat sann@bench.org" "'$limit_listing' sann@bench.org")
  if [[ $n -eq 100000 ]] && command -v bsd-mailx >/dev/null; then
    "$data" mbox "$n" box
    commands+=("printf 'from *\nx\n' | bsd-mailx -N -f box")
  fi
  if runs_through && read -r z c l m < <(sized "$n" "${commands[@]}" | xargs); then
    row "inbox listing" "$p messages" "$z" "\`cat\` of the mailbox" "$c"
    row "inbox listing" "$p messages" "$z" "C loop printing the rows" "$l"
    [[ -n ${m:-} ]] && row "inbox listing" "$p messages" "$z" "bsd-mailx header list" "$m"
    goal_from "$n" "inbox listing of $p messages, to \`cat\` of the mailbox" "$z" "$c" 1.5
  else
    unmeasured "inbox listing of $p messages" "the run failed"
  fi
  rm -f box

  # Read by id after the listing: the id typed is that of the 29,999th message, which the
  # mailbox holds once in every 30,000 (a few views, each waited for with a key).
  matches=$(python3 -c "print(sum(1 for i in range($n) if 16 + i % 30000 == 29999))")
  python3 -c "import sys; sys.stdout.write('k1\nann@bench.org\npw\r2\n1\n29999\n' + 'k' * $matches + '5\n3\n')" >keys
  if runs_through && read -r z c < <(sized "$n" "$zj" "cat sann@bench.org" | xargs); then
    row "read by id ($matches views)" "$p messages" "$z" "\`cat\` of the mailbox" "$c"
    goal_from "$n" "read by id in $p messages (listing included), to \`cat\` of the mailbox" "$z" "$c" 3
  else
    unmeasured "read by id in $p messages" "the run failed"
  fi

  # Export, to /dev/null beside `cat`, then to a file beside `cp` + `sync` of a file of the
  # same size; the cost of a record is compared across the sizes below.
  if read -r z c < <(sized "$n" "$export_cmd" "cat sann@bench.org" | xargs); then
    row "export as mbox to /dev/null" "$p messages" "$z" "\`cat\` of the mailbox" "$c"
    goal "export of $p messages as mbox, to \`cat\` of the mailbox" "$z" "$c" 3
    export_ns+=("$n $(python3 -c "print('%.1f' % (($z - ${export_start:-0}) * 1e6 / $n))")")
  else
    unmeasured "export of $p messages" "the run failed"
  fi
  eval "$export_cmd" >same-size.mbox 2>/dev/null
  if read -r z c < <(PREPARE="rm -f out.mbox copy" sized "$n" "$export_cmd out.mbox" \
    "cp same-size.mbox copy && sync copy" | xargs); then
    row "export as mbox to a file" "$p messages" "$z" "\`cp\` + \`sync\` of as large a file" "$c"
    goal "export of $p messages to a file, to \`cp\` + \`sync\` of as large a file" "$z" "$c" 1.5
  else
    unmeasured "export of $p messages to a file" "the run failed"
  fi
  rm -f out.mbox copy same-size.mbox
  export_mib=$(peak_mib "$export_cmd")
  echo "| export, peak memory | $p messages | $export_mib MiB | | |"
  [[ $n -ge 10000000 ]] && goal "export of $p messages, peak memory in MiB, to 32 MiB" "$export_mib" 32 1
  drop_folder "inbox$n"

  # The mailbox is laid out afresh before each run (not counted): a delete rewrites it. The
  # last run's copy goes first, so that `cp` writes a new file as the delete does: emptying its
  # own 3.9 GB copy at 10^7 handed `cp` the pages it had just let go, where the delete's new
  # file took pages free for longer, which this virtual machine makes ready on first use (three
  # quarters of the delete's time in a profile).
  in_folder "delete$n"
  "$data" accounts 0 zjmail.txt ann@bench.org
  "$data" mailbox "$n" original
  cp original sann@bench.org
  printf "$delete" >keys
  if runs_through &&
    read -r z c < <(PREPARE="rm -f copy; cp original sann@bench.org" sized "$n" \
      "$zj" "cp sann@bench.org copy && sync copy" | xargs); then
    row "delete by id (listing included)" "$p messages" "$z" "\`cp\` + \`sync\`" "$c"
    goal "delete by id in $p messages (listing included), to \`cp\` + \`sync\`" "$z" "$c" 1.4
  else
    unmeasured "delete by id in $p messages" "the run failed"
  fi
  drop_folder "delete$n"
done

# An export's cost a record at each size beside the smallest, start-up left out: flat within
# 20%.
if [[ ${#export_ns[@]} -ge 2 ]]; then
  read -r n0 ns0 <<<"${export_ns[0]}"
  for entry in "${export_ns[@]:1}"; do
    read -r n ns <<<"$entry"
    echo "| export, cost a record | $(power "$n") messages | $ns ns | at $(power "$n0"): $ns0 ns | $(ratio "$ns" "$ns0") |"
    goal "export's cost a record at $(power "$n"), to that at $(power "$n0")" "$ns" "$ns0" 1.2
  done
fi

# 10^5 invalid choices at the start menu, each answered by a key: no file work at all. The
# limit is a fifth of the time of a zjmail that still drew the pixels of every headless frame,
# measured here: BASELINE_ZJMAIL, or the program of the commit before that change, built once
# into the build tree (bench/reference_build.sh).
in_folder invalid
python3 -c "import sys; sys.stdout.write('k' + '9\nk' * 100000 + '3\n')" >keys
reference=${BASELINE_ZJMAIL:-$("$source_dir/bench/reference_build.sh" "$source_dir" "$build/bench-reference")}
if [[ -x $reference ]] && runs_through &&
  read -r z b < <(RUNS=1 medians "$zj" "'$reference' --keys=keys" | xargs); then
  row "invalid start-menu choices" "10^5" "$z" "zjmail drawing the pixels" "$b"
  goal "10^5 invalid choices headless, to a zjmail drawing the pixels (5x faster)" "$z" "$b" 0.2
else
  unmeasured "10^5 invalid choices" "no reference zjmail (see bench/reference_build.sh), or the run failed"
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

for rows in "$source_dir"/bench/*_rows.sh; do
  [[ -f $rows ]] || continue
  echo
  # shellcheck source=/dev/null
  source "$rows"
  cd "$work" || exit 0
done

echo
echo "## Goals"
echo
echo "| Goal | zjmail | Limit | Ratio | Goal | Verdict |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${goals[@]}"
exit 0
