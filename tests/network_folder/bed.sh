#!/usr/bin/env bash
# Two computers sharing one folder on a GlusterFS volume, all on this machine: a file server and
# two clients, each a network and mount namespace of its own (its own /run, /var/lib/glusterd and
# logs, linked by veth pairs to a bridge inside the server's namespace), the volume mounted on both
# clients with the default options, and the real program run on both, with --data-dir on the
# mount and with --shared through one folder service per client. Four cases, ROUNDS rounds of
# SENDS sends each: a delete racing sends, sends from both at once, a client cut off while it
# holds the lock, and a folder restored under a mounted client. Every message the screens
# confirmed must be found, no file torn, and `zjmail check` clean on both computers.
#
#   tests/network_folder/bed.sh BUILD_DIR [ROUNDS [SENDS]]
#
# Exits 77 (skipped) with the reason when it cannot run here: not root, no GlusterFS, no
# namespaces, veth pairs or FUSE mounts, a server that does not start, another run going. Nothing
# it made outlives it: a killed run's namespaces and files are removed first.
set -uo pipefail

build=$(cd "${1:?usage: bed.sh BUILD_DIR [ROUNDS [SENDS]]}" && pwd)
rounds=${2:-5}
sends=${3:-100}
here=$(cd "$(dirname "$0")" && pwd)
state=/tmp/zjmail-network-bed
volume=zjbed
server_ip=10.231.77.1
service_uid=61990 # the scratch service's own id, as the build gave it
declare -A client_ip=([c1]=10.231.77.2 [c2]=10.231.77.3)
declare -A login_uid=([c1]=61001 [c2]=61002)
declare -A holder

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
failures=0

[[ $(id -u) -eq 0 ]] || skip "runs as root only: it makes namespaces and mounts"
for tool in glusterd gluster glusterfs mount.glusterfs ip unshare nsenter setpriv \
  systemd-socket-activate python3 timeout; do
  command -v "$tool" >/dev/null || skip "needs $tool (scripts/install-deps test)"
done
for built in zjmail zjmail_scratch_shared zjmail_scratch_service; do
  [[ -x "$build/$built" ]] || skip "needs $build/$built"
done
# Root is not enough everywhere (a container may hold back namespaces, links or FUSE): each
# means is tried once in a namespace of its own, which goes with everything made in it.
unshare --net --mount true 2>/dev/null || skip "cannot make network and mount namespaces here"
unshare --net -- sh -c 'ip link add zjbed-probe type veth peer name zjbed-probe-p &&
  ip link add zjbed-probe-br type bridge' 2>/dev/null ||
  skip "cannot make veth pairs and bridges here"
[[ -c /dev/fuse ]] || skip "needs /dev/fuse"
probe_dir=$(mktemp -d /tmp/zjmail-bed-probe.XXXXXX)
timeout 10 unshare --mount --propagation private -- sh -c 'exec 3<>/dev/fuse &&
  mount -t fuse -o fd=3,rootmode=40000,user_id=0,group_id=0 zjbed-probe "$1" &&
  umount -l "$1"' sh "$probe_dir" 2>/dev/null
probed=$?
rmdir "$probe_dir"
[[ $probed -eq 0 ]] || skip "cannot mount a FUSE file system here"
shared_base=$(sed -n 's/^ZJ_SHARED_TEST_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
[[ -n "$shared_base" ]] || shared_base="$build/shared-folder-test"

# Every process in the network namespace $1 (as readlink gives it), this shell's never.
namespace_pids() {
  local p
  [[ "$1" == net:* && "$1" != "$(readlink /proc/self/ns/net)" ]] || return 0
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/ns/net" 2>/dev/null)" == "$1" ]] && echo "${p#/proc/}"
  done
}

# Ends what an earlier or this run started in the namespaces it wrote down, then its files.
remove_everything() {
  local file net pids
  for file in "$state"/namespace-*; do
    [[ -f "$file" ]] || continue
    net=$(<"$file")
    for _ in $(seq 50); do
      pids=$(namespace_pids "$net")
      [[ -z "$pids" ]] && break
      kill -9 $pids 2>/dev/null
      sleep 0.1
    done
  done
  ip link del zjbed-c1 2>/dev/null
  ip link del zjbed-c2 2>/dev/null
  [[ -n "${ZJ_BED_KEEP:-}" ]] || rm -rf "$state"
}

on() { # on NAMESPACE COMMAND...: runs COMMAND inside that namespace's network and mounts
  local ns=$1
  shift
  nsenter -t "${holder[$ns]}" -m -n --wd="$PWD" -- "$@"
}

make_namespace() {
  local ns=$1
  mkdir -p "$state/$ns"/{run,lib,log,work}
  # The holder keeps the namespaces alive; it ends on its own when a run is killed outright.
  unshare --net --mount --propagation private -- \
    bash -c 'exec -a zjmail-bed-holder sleep 900' &
  holder[$ns]=$!
  for _ in $(seq 100); do
    [[ "$(readlink "/proc/${holder[$ns]}/ns/net")" != "$(readlink /proc/self/ns/net)" ]] && break
    sleep 0.02
  done
  readlink "/proc/${holder[$ns]}/ns/net" >"$state/namespace-$ns"
  on "$ns" mount -t tmpfs -o mode=0755 zjbed-run /run
  on "$ns" mount --bind "$state/$ns/lib" /var/lib/glusterd
  on "$ns" mount --bind "$state/$ns/log" /var/log/glusterfs
  on "$ns" ip link set lo up
}

link_client() {
  local ns=$1
  ip link add "zjbed-$ns" type veth peer name "zjbed-$ns-s"
  ip link set "zjbed-$ns" netns "${holder[$ns]}"
  ip link set "zjbed-$ns-s" netns "${holder[srv]}"
  on srv ip link set "zjbed-$ns-s" master zjbed-br up
  on "$ns" ip addr add "${client_ip[$ns]}/24" dev "zjbed-$ns"
  on "$ns" ip link set "zjbed-$ns" up
}

start_server() {
  mkdir -p "$state/srv/brick"
  on srv ip link add zjbed-br type bridge
  on srv ip addr add "$server_ip/24" dev zjbed-br
  on srv ip link set zjbed-br up
  link_client c1
  link_client c2
  on srv glusterd -p /run/glusterd.pid || return 1
  for _ in $(seq 100); do
    on srv gluster --mode=script volume list >/dev/null 2>&1 && break
    sleep 0.1
  done
  on srv gluster --mode=script volume create "$volume" "$server_ip:$state/srv/brick" force &&
    on srv gluster --mode=script volume start "$volume" || return 1
  # A client cut off is noticed in seconds, not the default 42: its locks are then let go.
  on srv gluster --mode=script volume set "$volume" network.ping-timeout 5 >/dev/null
}

mount_client() {
  local ns=$1
  mkdir -p "$state/$ns/mnt"
  # The default options: nothing but the server and the volume.
  on "$ns" mount -t glusterfs "$server_ip:/$volume" "$state/$ns/mnt" || return 1
  mkdir -p "$shared_base"
  on "$ns" mount -t tmpfs -o mode=0755 zjbed-shared "$shared_base"
  on "$ns" mkdir -p "$shared_base/run" "$shared_base/folder"
  printf 'registrations = 1000\nsent_bytes = 1GiB\nlock_patience = 60s\n' |
    on "$ns" tee "$shared_base/zjmail.conf" >/dev/null
  echo "admin-pw" | on "$ns" tee "$shared_base/admin-password" >/dev/null
  on "$ns" chown "$service_uid:$service_uid" "$shared_base/admin-password"
  on "$ns" chmod 0600 "$shared_base/admin-password"
  mkdir -p "$state/$ns/home"
  chown "${login_uid[$ns]}:${login_uid[$ns]}" "$state/$ns/home"
}

# --- the program on one computer ---------------------------------------------------------------

mode=dir  # dir: --data-dir on the mount; shared: through the folder service of each client
folder="" # the folder of this round, relative to a mount

# program NAMESPACE TAG KEYS: runs the program there once with the keys, waiting for it.
program() {
  local ns=$1 tag=$2 keys=$3 work="$state/$1/home/$folder/$2"
  mkdir -p "$work"
  printf '%s\n' "$keys" >"$work/keys"
  chown -R "${login_uid[$ns]}:${login_uid[$ns]}" "$work"
  if [[ $mode == dir ]]; then
    (cd "$work" && export ZJMAIL_DELAY_SCALE=0 && on "$ns" timeout 240 "$build/zjmail" --keys=keys \
      --trace=trace --data-dir="$state/$ns/mnt/$folder" >out 2>err)
  else
    (cd "$work" && export ZJMAIL_DELAY_SCALE=0 && on "$ns" timeout 240 setpriv \
      --reuid="${login_uid[$ns]}" --regid="${login_uid[$ns]}" --clear-groups \
      "$build/zjmail_scratch_shared" --shared --keys=keys --trace=trace >out 2>err)
  fi
}

# How often the run TAG on NAMESPACE reported TEXT.
reported() {
  grep -o "$3" "$state/$1/home/$folder/$2/trace" 2>/dev/null | wc -l
}

leave() { printf '5\n3\n'; }
sign_in() { printf '1\n%s\npw\r' "$1"; }
send_keys() { # send_keys TO FROM COUNT: COUNT messages, subjects FROM-1 ...
  local n
  for n in $(seq "$3"); do printf '1\n%s\n%s-%d\nbody#\nk' "$1" "$2" "$n"; done
}

start_services() {
  local ns
  for ns in c1 c2; do
    on "$ns" umount "$shared_base/folder" 2>/dev/null
    on "$ns" mount --bind "$state/$ns/mnt/$folder" "$shared_base/folder"
    on "$ns" rm -f "$shared_base/run/folder"
    on "$ns" systemd-socket-activate --listen="$shared_base/run/folder" setpriv \
      --reuid=$service_uid --regid=$service_uid --clear-groups "$build/zjmail_scratch_service" \
      2>>"$state/$ns/service-errors" &
    echo $! >"$state/service-$ns"
  done
  for ns in c1 c2; do
    for _ in $(seq 100); do
      on "$ns" test -S "$shared_base/run/folder" && break
      sleep 0.05
    done
    on "$ns" chmod 0666 "$shared_base/run/folder"
  done
}

stop_services() {
  local ns
  for ns in c1 c2; do
    [[ -f "$state/service-$ns" ]] || continue
    kill "$(<"$state/service-$ns")" 2>/dev/null
    wait "$(<"$state/service-$ns")" 2>/dev/null
    rm -f "$state/service-$ns"
  done
}

# A fresh folder on the volume with alice, bob and carol registered from computer 1.
new_folder() {
  folder="$mode-$1-$2"
  on c1 mkdir -p "$state/c1/mnt/$folder"
  if [[ $mode == shared ]]; then
    on c1 chown "$service_uid:$service_uid" "$state/c1/mnt/$folder"
    on c1 chmod 0700 "$state/c1/mnt/$folder"
    start_services
  fi
  local keys=k name
  for name in alice bob carol; do
    keys+=$(printf '2\n%s\r%s\rCity\r%s@x.org\npw\r' "$name" "$name" "$name")
  done
  program c1 register "${keys}3
"
}

# Bob's inbox as computer 2 reads it past its client's cache, and as the server's brick holds it.
inbox_counts() {
  on c2 python3 "$here/count_inbox.py" "$state/c2/mnt/$folder" --direct
}
server_counts() {
  python3 "$here/count_inbox.py" "$state/srv/brick/$folder"
}

# Both computers' `zjmail check` of the folder: status 0 and no fault line.
check_both() {
  local ns out
  for ns in c1 c2; do
    out=$(on "$ns" "$build/zjmail" --data-dir="$state/$ns/mnt/$folder" check 2>&1)
    [[ $? -eq 0 ]] || fail "$1: zjmail check on $ns: $out"
    [[ -n "${ZJ_BED_UNNOTED:-}" || $out == *"on a network file system (FUSE)"* ]] ||
      fail "$1: zjmail check on $ns did not note the network file system: $out"
  done
}

# result CASE ROUND CONFIRMED_ALICE CONFIRMED_CAROL EXPECTED_CAROL SENDS_ALICE SENDS_CAROL:
# every message confirmed found, whole files, both checks clean, and every send confirmed: a
# send that fails loses nothing, but a stale handle is no reason to fail one.
result() {
  local torn alice carol records server
  read -r torn alice carol records < <(inbox_counts)
  server=$(server_counts)
  printf '%-8s %-7s round %d: alice confirmed %3d found %3d; carol confirmed %3d found %3d; %s\n' \
    "$1" "$mode" "$2" "$3" "$alice" "$4" "$carol" "$torn"
  [[ $torn == whole ]] || fail "$1 round $2: a torn file"
  [[ $alice -eq $3 ]] || fail "$1 round $2: alice confirmed $3, found $alice (server: $server)"
  [[ $carol -eq $5 ]] || fail "$1 round $2: carol expected $5, found $carol (server: $server)"
  [[ "$torn $alice $carol $records" == "$server" ]] ||
    fail "$1 round $2: computer 2 read $torn $alice $carol $records, the server holds $server"
  [[ $3 -eq $6 && $4 -eq $7 ]] || fail "$1 round $2: sends confirmed $3 of $6 and $4 of $7"
  check_both "$1 round $2"
  stop_services
}

sent=$'Message will Successful Sent.'

# Computer 1 deletes carol's newer messages from bob's inbox while computer 2 sends to bob.
case_race() {
  local deletes=$((sends / 2)) id keys
  program c1 seed "k$(sign_in carol@x.org)$(send_keys bob@x.org carol $((sends + deletes)))$(leave)"
  keys="k$(sign_in bob@x.org)"
  for id in $(seq $((16 + sends)) $((15 + sends + deletes))); do keys+=$(printf '2\n2\n%d\nk' "$id"); done
  program c1 delete "${keys}$(leave)" &
  local deleter=$!
  program c2 send "k$(sign_in alice@x.org)$(send_keys bob@x.org alice "$sends")$(leave)"
  wait "$deleter"
  local deleted
  deleted=$(reported c1 delete "Message Deleted ..")
  [[ $deleted -eq $deletes ]] || fail "race round $1: $deleted of $deletes deletes done"
  result race "$1" "$(reported c2 send "$sent")" "$(reported c1 seed "$sent")" \
    $((sends + deletes - deleted)) "$sends" $((sends + deletes))
}

# Both computers send to bob at once.
case_both() {
  program c1 send "k$(sign_in carol@x.org)$(send_keys bob@x.org carol "$sends")$(leave)" &
  local other=$!
  program c2 send "k$(sign_in alice@x.org)$(send_keys bob@x.org alice "$sends")$(leave)"
  wait "$other"
  local carol
  carol=$(reported c1 send "$sent")
  result both "$1" "$(reported c2 send "$sent")" "$carol" "$carol" "$sends" "$sends"
}

# Computer 1 holds the lock and is cut off; computer 2 sends meanwhile, computer 1 once back.
case_cutoff() {
  local lock="$state/c1/mnt/$folder/zjmail lock"
  on c1 python3 "$here/hold_lock.py" "$lock" 12 >"$state/c1/holder.out" 2>&1 &
  local holding=$!
  for _ in $(seq 100); do grep -q holding "$state/c1/holder.out" && break; sleep 0.05; done
  grep -q holding "$state/c1/holder.out" || fail "cutoff round $1: the lock was not taken"
  on c1 ip link set zjbed-c1 down
  program c2 send "k$(sign_in alice@x.org)$(send_keys bob@x.org alice "$sends")$(leave)" &
  local sender=$!
  sleep 8
  on c1 ip link set zjbed-c1 up
  wait "$holding"
  program c1 send "k$(sign_in carol@x.org)$(send_keys bob@x.org carol "$sends")$(leave)"
  wait "$sender"
  local carol
  carol=$(reported c1 send "$sent")
  result cutoff "$1" "$(reported c2 send "$sent")" "$carol" "$carol" "$sends" "$sends"
}

# Computer 2 sends, computer 1 empties the folder and puts its copy back, computer 2 sends again.
case_restore() {
  local first=$((sends / 10))
  program c2 first "k$(sign_in alice@x.org)$(send_keys bob@x.org alice-first "$first")$(leave)"
  # Computer 2's names are looked up, and stay cached, just before the restore.
  on c2 ls -la "$state/c2/mnt/$folder" >/dev/null
  local copy="$state/c1/copy"
  # The copy is taken as a backup would be, not within a second of the sends: computer 1's
  # client may serve the inbox's length from before them for that long, and cp reads through it.
  sleep 2
  rm -rf "$copy" && on c1 cp -a "$state/c1/mnt/$folder" "$copy"
  on c1 find "$state/c1/mnt/$folder" -mindepth 1 -delete
  on c1 cp -a "$copy/." "$state/c1/mnt/$folder/"
  program c2 send "k$(sign_in alice@x.org)$(send_keys bob@x.org alice "$sends")$(leave)"
  local confirmed=$(($(reported c2 first "$sent") + $(reported c2 send "$sent")))
  result restore "$1" "$confirmed" 0 0 $((first + sends)) 0
}

# One run at a time on a machine, since the links and the state folder have fixed names: a run
# still going is left alone (this one skips), and only a dead run's leftovers are removed.
exec 9>"$state.lock"
flock 9
owner=$(cat "$state/owner" 2>/dev/null)
if [[ -n "$owner" ]] && tr '\0' ' ' <"/proc/$owner/cmdline" 2>/dev/null | grep -q bed.sh; then
  skip "another run of the bed is going on this machine (process $owner)"
fi
remove_everything
trap remove_everything EXIT
trap 'exit 1' INT TERM
mkdir -p "$state"
echo $$ >"$state/owner"
exec 9>&-
for ns in srv c1 c2; do make_namespace "$ns"; done
# The means were tried above; a server or a mount that still fails here is the machine's, not
# the program's, and is told as a skip with the reason.
start_server ||
  skip "the GlusterFS server did not start here: $(tail -5 "$state"/srv/log/glusterd.log)"
for ns in c1 c2; do
  mount_client "$ns" ||
    skip "$ns could not mount the volume here: $(tail -5 "$state/$ns"/log/*.log)"
done

began=$SECONDS
done_rounds=0
if [[ -n "${ZJ_BED_PAUSE:-}" ]]; then # namespaces kept up for a look by hand: holder ids in $state
  for ns in srv c1 c2; do echo "$ns ${holder[$ns]}" >>"$state/holders"; done
  sleep "$ZJ_BED_PAUSE"
fi
cases=${ZJ_BED_CASES:-race both cutoff restore}
modes=${ZJ_BED_MODES:-dir shared}
for mode in $modes; do
  for what in $cases; do
    for round in $(seq "$rounds"); do
      if ((SECONDS - began > 540)); then
        # A machine too slow to finish within ctest's ten minutes lacks a means too: the rounds
        # done still count, and a loss among them fails the run.
        echo "out of time before $what round $round ($mode), $done_rounds rounds done"
        [[ $failures -eq 0 ]] || exit 1
        skip "out of time after $done_rounds rounds, every one of them clean"
      fi
      new_folder "$what" "$round"
      "case_$what" "$round"
      done_rounds=$((done_rounds + 1))
    done
  done
done
echo "$failures failures in $done_rounds rounds, $((SECONDS - began)) s"
[[ $failures -eq 0 ]]
