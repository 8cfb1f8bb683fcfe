# shellcheck shell=bash
# Sourced by bench/compare.sh: one lock a mailbox. A send to bob while ann's inbox is rewritten
# (a delete of its first message), at each record count of $sizes; then 32 programs sending at
# once, ann to bob, in a local folder and through the folder service with its limits raised.
# Settings: LOCK_ROUNDS (runs of each measurement, default 3; the median is taken).

lock_rounds=${LOCK_ROUNDS:-3}
lock_bench=$build/zjmail_lock_bench
service_sends=$build/zjmail_service_sends

# The three accounts the lock bench sends among, password "pw".
lock_accounts() {
  local who
  : >zjmail.txt
  for who in ann bob cat; do
    "$data" accounts 0 one.txt "$who@bench.org" && cat one.txt >>zjmail.txt
  done
  rm -f one.txt
}
median_of() { python3 -c "import statistics, sys; print(statistics.median(float(x) for x in sys.argv[1:]))" "$@"; }

echo "## One lock a mailbox"
echo
echo "| Work | Data | Figure | Beside it |"
echo "|---|---|---|---|"

if [[ ! -x $lock_bench ]]; then
  unmeasured "sends beside a rewrite and 32 programs sending" "zjmail_lock_bench was not built"
  return 0
fi

for n in "${sizes[@]}"; do
  in_folder "lock_rewrite$n"
  lock_accounts
  "$data" mailbox "$n" sann@bench.org
  sends=()
  rewrites=()
  lost=0
  late=0
  for _ in $(seq "$lock_rounds"); do
    if read -r ms overlapped gone rewrite_ms < <("$lock_bench" send-during-rewrite); then
      lost=$((lost + gone))
      if [[ $overlapped -eq 1 ]]; then
        sends+=("$ms")
        rewrites+=("$rewrite_ms")
      else
        late=$((late + 1))
      fi
    fi
    # At 10^7 one rewrite is enough: each takes seconds and twice the mailbox's disk.
    [[ $n -ge 10000000 ]] && break
  done
  if [[ ${#sends[@]} -gt 0 ]]; then
    ms=$(median_of "${sends[@]}")
    rewrite_ms=$(median_of "${rewrites[@]}")
    echo "| a send to bob while ann's inbox is rewritten | $n messages | $ms ms (median of ${#sends[@]}; $late more ended after the rewrite) | the rewrite: $rewrite_ms ms |"
    goal "a send to bob while ann's rewrite of $n messages runs, to 100 ms" "$ms" 100 1
    goal "messages lost by the sends and rewrites of $n messages" "$lost" 1 0
  else
    unmeasured "a send to bob beside a rewrite of $n messages" \
      "the rewrite ended before the send ($late runs) or the bench failed"
  fi
  drop_folder "lock_rewrite$n"
done

# Milliseconds a message, from messages a second.
per_message() { python3 -c "print('%.3f' % (1000 / float('$1')))"; }

# sending_rows WHERE COMMAND...: the median of LOCK_ROUNDS runs of COMMAND, which prints
# "<messages a second> <messages lost>", as a row and two goals.
sending_rows() {
  local where=$1 rate gone rates=() lost=0
  shift
  for _ in $(seq "$lock_rounds"); do
    if read -r rate gone < <("$@"); then
      rates+=("$rate")
      lost=$((lost + gone))
    fi
  done
  if [[ ${#rates[@]} -eq 0 ]]; then
    unmeasured "32 programs sending at once, $where" "the bench failed or a send was refused"
    return
  fi
  rate=$(median_of "${rates[@]}")
  echo "| 32 programs sending at once, ann to bob, $where | 32 x 40 messages | $rate messages/s (median of ${#rates[@]}: ${rates[*]}) | $lost lost |"
  goal "32 programs sending at once, $where: ms a message, to 1/1500 s" "$(per_message "$rate")" 0.667 1
  goal "messages lost by 32 programs sending at once, $where" "$lost" 1 0
}
service_rate() { "$service_sends" 2>/dev/null | sed -n 's/^service sends: //p'; }

in_folder lock_senders
lock_accounts
sending_rows "local folder" "$lock_bench" senders 32 40
drop_folder lock_senders

where="through the service (limits raised)"
if [[ ! -x $service_sends ]]; then
  unmeasured "32 programs sending at once, $where" "zjmail_service_sends was not built"
elif [[ $(id -u) -ne 0 ]]; then
  unmeasured "32 programs sending at once, $where" "it runs the service as a user of its own: root only"
else
  sending_rows "$where" service_rate
fi
