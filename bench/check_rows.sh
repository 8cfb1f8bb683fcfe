# Sourced by bench/compare.sh: the health check of a whole folder, 10^6 and 10^7 accounts with
# as many messages in 10^4 mailboxes (10^7 files would take most of the disk's inodes), beside
# `cat` of the same files, and its peak memory for each account.
# shellcheck shell=bash disable=SC2154  # $sizes, $data, $zjmail and the helpers are compare.sh's

echo "## Health check"
echo
echo "| Folder | zjmail check | \`cat\` of its files | Ratio (at most 5x) | Peak memory | Bytes an account (at most 64) |"
echo "|---|---|---|---|---|---|"
check_sizes=()
for n in "${sizes[@]}"; do [[ $n -ge 1000000 ]] && check_sizes+=("$n"); done
[[ " ${sizes[*]} " == *" 10000000 "* ]] || echo "(10^7 accounts skipped: too little free disk)"
for n in "${check_sizes[@]}"; do
  in_folder "check$n"
  "$data" folder "$n" . 10000
  # The check makes the lock file, empty, which `cat` then reads as well.
  "$zjmail" check >/dev/null 2>&1
  checked=$?
  what="$n accounts and messages in 10^4 mailboxes"
  if [[ $checked -le 1 ]] && read -r z c < <(RUNS=2 medians "'$zjmail' check" "cat -- *" | xargs); then
    mib=$(peak_mib "'$zjmail' check")
    per_account=$(python3 -c "print('%.1f' % ($mib * 1048576 / $n))")
    echo "| $what | $z ms | $c ms | $(ratio "$z" "$c") | $mib MiB | $per_account |"
    goal "check of $n accounts and messages, to \`cat\` of its files" "$z" "$c" 5
    goal "check of $n accounts: peak bytes an account, to 64" "$per_account" 64 1
  else
    unmeasured "check of $n accounts and messages" "the check failed"
  fi
  drop_folder "check$n"
done
