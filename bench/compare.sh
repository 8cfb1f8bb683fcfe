#!/usr/bin/env bash
# Whole headless runs of zjmail beside the physical limit of the same work on the same data,
# and peak memory. Usage: bench/compare.sh [BUILD_DIR]. Prints Markdown tables.
set -euo pipefail

build=$(realpath "${1:-build}")
zjmail=$build/zjmail
data=$build/zjmail_benchdata
work=$(mktemp -d /tmp/zjmail-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Median wall time in milliseconds of a shell command over several runs.
ms() {
  hyperfine --style none --warmup 2 --runs "${RUNS:-10}" --export-json t.json "$1" >/dev/null
  python3 -c 'import json; print("%.1f" % (json.load(open("t.json"))["results"][0]["median"] * 1000))'
}
ratio() { python3 -c "print('%.2fx' % ($1 / $2))"; }
# Peak resident memory of a command, in MiB.
peak_mib() {
  /usr/bin/time -f %M -o mem bash -c "$1" >/dev/null 2>&1 || true
  python3 -c "print('%.1f' % (int(open('mem').read().split()[-1]) / 1024))"
}

zj="'$zjmail' --keys=keys >/dev/null 2>&1; test \$? -eq 1"
sign_in='k1\n%s\npw\r5\n3\n'
listing='k1\nann@bench.org\npw\r2\n0\n5\n3\n'
delete='k1\nann@bench.org\npw\r2\n2\n29999\nk5\n3\n'

in_folder() { rm -rf "$work/$1" && mkdir "$work/$1" && cd "$work/$1"; }

echo "| Work | Data | zjmail, whole headless run | Limit, same data | Ratio |"
echo "|---|---|---|---|---|"

in_folder accounts
"$data" accounts 1000000 zjmail.txt
printf "$sign_in" last@bench.org >keys
z=$(ms "$zj"); c=$(ms "cat zjmail.txt >/dev/null")
echo "| sign-in scan | 10^6 accounts | $z ms | \`cat\`: $c ms | $(ratio "$z" "$c") |"

for n in 1000 10000 100000; do
  in_folder "inbox$n"
  "$data" accounts 0 zjmail.txt ann@bench.org
  "$data" mailbox "$n" sann@bench.org
  "$data" mbox "$n" box
  printf "$listing" >keys
  z=$(ms "$zj")
  m=$(ms "printf 'from *\nx\n' | bsd-mailx -N -f box >/dev/null 2>&1")
  echo "| inbox listing | $n messages | $z ms | bsd-mailx header list: $m ms | $(ratio "$z" "$m") |"
done

in_folder delete
"$data" accounts 0 zjmail.txt ann@bench.org
"$data" mailbox 100000 original
printf "$delete" >keys
z=$(RUNS=5 ms "cp original sann@bench.org && $zj")
c=$(RUNS=5 ms "cp original sann@bench.org && cp sann@bench.org copy && sync copy")
echo "| delete by id | 100000 messages | $z ms | \`cp\` + \`sync\`: $c ms (both include laying out the file) | $(ratio "$z" "$c") |"

in_folder export
"$data" accounts 0 zjmail.txt ann@bench.org
"$data" mailbox 100000 sann@bench.org
z=$(ms "echo pw | '$zjmail' export --password-stdin ann@bench.org >/dev/null")
c=$(ms "cat sann@bench.org >/dev/null")
goal=$(python3 -c "print('met' if $z <= 3 * $c else 'not met')")
echo "| export as mbox | 100000 messages | $z ms | \`cat\` of the mailbox: $c ms | $(ratio "$z" "$c") (goal 3x: $goal) |"

echo
echo "| Peak memory | 10^3 records | 10^6 records |"
echo "|---|---|---|"
in_folder mem_small
"$data" accounts 1000 zjmail.txt
printf "$sign_in" last@bench.org >keys
small=$(peak_mib "$zj")
in_folder mem_large
"$data" accounts 1000000 zjmail.txt
printf "$sign_in" last@bench.org >keys
large=$(peak_mib "$zj")
echo "| sign-in scan | $small MiB | $large MiB |"
in_folder mem_inbox_small
"$data" accounts 0 zjmail.txt ann@bench.org
"$data" mailbox 1000 sann@bench.org
printf "$listing" >keys
small=$(peak_mib "$zj")
in_folder mem_inbox_large
"$data" accounts 0 zjmail.txt ann@bench.org
"$data" mailbox 1000000 sann@bench.org
printf "$listing" >keys
large=$(peak_mib "$zj")
echo "| inbox listing | $small MiB | $large MiB |"
# Read by id over a mailbox whose every record has the id typed: one view after another, each
# with its key, and at most one message held at a time (at most 8 MiB for the whole run).
read_keys() { python3 -c "import sys; sys.stdout.write('k1\\nann@bench.org\\npw\\r2\\n1\\n16\\n' + 'k' * $1 + '5\\n3\\n')"; }
in_folder mem_read_small
"$data" accounts 0 zjmail.txt ann@bench.org
"$data" matching 1000 sann@bench.org
read_keys 1000 >keys
small=$(peak_mib "$zj")
in_folder mem_read_large
"$data" accounts 0 zjmail.txt ann@bench.org
"$data" matching 1000000 sann@bench.org
read_keys 1000000 >keys
large=$(peak_mib "$zj")
echo "| read by id, every record a match (at most 8 MiB) | $small MiB | $large MiB |"
