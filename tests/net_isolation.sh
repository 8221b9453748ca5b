#!/usr/bin/env bash
# The tests that search, host or join a network game pass while another copy
# of the game hosts one on this machine's default port, 27815: a player who
# runs the tests while his own game waits for friends, or a shared CI runner.
#
# In a network namespace of its own (only its loopback, so nothing here
# meets a real game of the user's, and nothing there disturbs the tests that
# run beside it), a copy of the game driven through the menus as a person
# would (the lobby process tests' machine: the game's shell, front end and
# network on a headless display) hosts on 27815, bound to every address as a
# copy in a window binds. A search for it on that port must find it before
# the tests start and after they end. The test programs then run in the
# namespace, each in a home of its own; any failure fails the check and is
# named.
#
# Usage: net_isolation.sh HOST_PROGRAM DATA_ROOT PROGRAM FILTER [PROGRAM FILTER...]
#   HOST_PROGRAM  the test program with LobbyProcessChild.Machine (test_lobby)
#   DATA_ROOT     the game's data (the build's gamedata folder)
#   PROGRAM FILTER  a test program and its --gtest_filter
# Exit status 77: no private network namespace can be made here (skipped).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly port=27815
readonly skipped=77

if [ $# -lt 4 ] || [ $(($# % 2)) -ne 0 ]; then
  echo "usage: $0 HOST_PROGRAM DATA_ROOT PROGRAM FILTER [PROGRAM FILTER...]" >&2
  exit 2
fi

# The search below is asked by python3 (as the end-to-end tests need it).
if ! command -v python3 >/dev/null; then
  echo "SKIPPED: python3 is not installed (scripts/deps.sh installs it)"
  exit $skipped
fi

# Into a namespace of our own first: the port is the real game's, and the
# copy that holds it must not be seen from the rest of the machine.
if [ -z "${KEL_ISOLATION_INSIDE:-}" ]; then
  if ! why=$(unshare -rn true 2>&1); then
    echo "SKIPPED: no private network namespace can be made here (unshare -rn: ${why:-refused})"
    exit $skipped
  fi
  KEL_ISOLATION_INSIDE=1 exec unshare -rn "$0" "$@"
fi
if ! why=$(ip link set lo up 2>&1); then
  echo "SKIPPED: the namespace's loopback cannot be brought up (ip link set lo up: ${why:-failed})"
  exit $skipped
fi

host_program=$1
data_root=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/kel-isolation.XXXXXX")
host_pid=
stop_host() {
  [ -n "$host_pid" ] || return 0
  touch "$work/host/report.txt.quit"  # the machine leaves by itself
  for _ in $(seq 50); do
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$host_pid" 2>/dev/null
  wait "$host_pid" 2>/dev/null
  host_pid=
}
trap 'stop_host; rm -rf "$work"' EXIT

# Asks the search port as the game's search does (question "KLQ1", padded to
# the length of the longest answer) and prints the answer's session name and
# game port; status 1 when nothing answers within a second.
search() {
  python3 - "$port" <<'EOF'
import socket, sys
port = int(sys.argv[1])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(0.25)
for _ in range(4):
    s.sendto(b"KLQ1" + bytes(26), ("127.0.0.1", port + 1))
    try:
        data, sender = s.recvfrom(128)
    except socket.timeout:
        continue
    if data[:4] == b"KLR1" and len(data) >= 7:
        name = data[6:].split(b"\0")[0].decode("ascii", "replace")
        print("%s at %s:%d" % (name, sender[0], data[4] | data[5] << 8))
        sys.exit(0)
sys.exit(1)
EOF
}

# The hosting copy, with folders of its own. It waits in its lobby for a
# second player who never comes; should this script be killed, its alarm
# ends it with ctest's time limit.
mkdir -p "$work/host/config" "$work/host/data" "$work/host/run" "$work/host/state"
chmod 700 "$work/host/run"
env KELVANTHROP_CONFIG_DIR="$work/host/config" XDG_CONFIG_HOME="$work/host/config" \
    XDG_DATA_HOME="$work/host/data" XDG_RUNTIME_DIR="$work/host/run" XDG_STATE_HOME="$work/host/state" \
    HOME="$work/host" KELVANTHROP_HEADLESS=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    KELVANTHROP_DATA_ROOT="$data_root" ASAN_OPTIONS=detect_leaks=0 \
    KEL_LOBBY_ROLE=host KEL_LOBBY_INDEX=0 KEL_LOBBY_PLAYERS=2 KEL_LOBBY_PORT=$port KEL_LOBBY_BIND= \
    KEL_LOBBY_OUT="$work/host/report.txt" KEL_LOBBY_LIMIT_S=600 \
    "$host_program" --gtest_filter=LobbyProcessChild.Machine >"$work/host/log.txt" 2>&1 &
host_pid=$!

# Searches until the hosting copy answers, for up to $1 seconds (a busy
# machine may keep it from answering for a while): prints the answer and how
# long it took; status 1, with what went wrong and the copy's log, when it
# ended or nothing answered.
readonly answer_s=120
hosting() {
  local started found=
  started=$(date +%s)
  while [ -z "$found" ]; do
    if ! kill -0 "$host_pid" 2>/dev/null; then
      echo "the hosting copy ended; its log:"
      tail -n 40 "$work/host/log.txt"
      return 1
    fi
    if [ $(($(date +%s) - started)) -gt "$1" ]; then
      echo "no session answered on port $port within $1 s; the hosting copy's log:"
      tail -n 40 "$work/host/log.txt"
      return 1
    fi
    found=$(search) || found=
  done
  echo "$found (after $(($(date +%s) - started)) s)"
}

if ! found=$(hosting $answer_s); then
  echo "FAILED: before the tests, $found"
  exit 1
fi
echo "a copy of the game hosts: $found"

# The programs, two at a time (most of their time is spent waiting on the
# wire); each one's output in a file of its own, told in order after.
programs=() filters=() pids=()
while [ $# -gt 0 ]; do
  programs+=("$1") filters+=("$2")
  shift 2
done
run_program() {
  local begun=$(date +%s)
  # A temporary folder of its own: the same tests run outside at this moment
  # (ctest runs each on its own), and one that names a fixed folder in the
  # temporary directory would meet its twin there.
  mkdir -p "$work/$1.tmp"
  TMPDIR="$work/$1.tmp" "$here/isolated.sh" "${programs[$1]}" --gtest_filter="${filters[$1]}" >"$work/$1.log" 2>&1
  echo "$? $(($(date +%s) - begun))" >"$work/$1.status"
}
running() {
  local n=0 pid
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && n=$((n + 1)); done
  echo $n
}
for i in "${!programs[@]}"; do
  while [ "$(running)" -ge 2 ]; do sleep 0.2; done
  run_program "$i" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

failed=()
for i in "${!programs[@]}"; do
  log="$work/$i.log"
  read -r rc seconds <"$work/$i.status"
  name="$(basename "${programs[$i]}") --gtest_filter=${filters[$i]}"
  # The program's own count: the lines after its last "ran." (a test may
  # run another program of tests before it).
  summary=$(awk '/^\[==========\] .* ran\./ { tail = "" } { tail = tail $0 "\n" } END { printf "%s", tail }' "$log" |
            sed -nE 's/^\[ +(PASSED|FAILED|SKIPPED) +\] ([0-9]+) tests?.*/\2 \L\1/p' | paste -sd, - | sed 's/,/, /g')
  echo "$name: status $rc in $seconds s: ${summary:-no summary}"
  [ "$rc" -eq 0 ] && continue
  # What each failing test printed, and the names of those that failed.
  awk '/^\[ RUN      \]/ { out = "" } { out = out $0 "\n" }
       /^\[  FAILED  \] [^ ]+ \(/ { printf "%s", out; out = "" }' "$log"
  mapfile -t names < <(sed -nE 's/^\[  FAILED  \] ([^ ]+) \(.*/\1/p' "$log")
  if [ ${#names[@]} -eq 0 ]; then
    tail -n 40 "$log"
    names=("$name: status $rc before any test failed (its output above)")
  fi
  failed+=("${names[@]}")
done

if after=$(hosting $answer_s); then
  echo "the copy still hosts: $after"
else
  echo "FAILED: after the tests (so the run proves nothing), $after"
  exit 1
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED with a game hosting on port $port: ${#failed[@]} test(s):"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "every test passed with a game hosting on port $port"
