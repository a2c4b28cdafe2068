#!/usr/bin/env bash
# Builds the kit, starts a demo agent (snmpd on a free loopback port) and opens a program of the
# kit (kv_get unless another is named: ./demo.sh kv_poll) on a demo local database that names
# it. Without a display the program's demo runs offscreen through the automation channel, what
# it shows is printed and a screenshot of its window or dialog is written.
#
# kv_traps gets a few demo traps sent with snmptrap (scripts/demo-kv_traps.sh).
#
# Usage: ./demo.sh [kv_get|kv_poll|kv_state|kv_wsnmp|kv_traps]
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)

program=${1:-kv_get}
case "$program" in
  kv_get|kv_poll|kv_state|kv_wsnmp|kv_traps) ;;
  *) echo "demo.sh: no demo of '$program'; choose kv_get, kv_poll, kv_state, kv_wsnmp or kv_traps" >&2; exit 2 ;;
esac

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j"$(nproc)"

bin="$top/build/bin"
user_name=${USER:-$(id -un)}
demo_dir="${XDG_RUNTIME_DIR:-/tmp}/kv-demo-$user_name"
windir="$demo_dir/windir"
agent_dir="$demo_dir/agent"
mkdir -p "$demo_dir" "$windir" "$agent_dir"
chmod 700 "$demo_dir"

snmpd_bin=$(command -v snmpd || echo /usr/sbin/snmpd)
agent_pid=""
stop_agent() {
  if [ -n "$agent_pid" ] && kill -0 "$agent_pid" 2>/dev/null; then
    kill "$agent_pid" 2>/dev/null || true
    wait "$agent_pid" 2>/dev/null || true
  fi
}
trap stop_agent EXIT

# snmpd ends at once when its port is taken, so a port is free when the agent is still up
# a moment after its start. Only the demo directory's configuration is read (-C -c), its
# persistent state stays in the demo directory, and it answers on 127.0.0.1 only.
port=""
for _ in $(seq 1 20); do
  candidate=$((20000 + RANDOM % 30000))
  sed "s/127\.0\.0\.1:16161/127.0.0.1:$candidate/" share/demo/snmpd.conf > "$agent_dir/snmpd.conf"
  SNMP_PERSISTENT_DIR="$agent_dir/state" MIBS="" \
    "$snmpd_bin" -f -C -c "$agent_dir/snmpd.conf" -Lf "$agent_dir/snmpd.log" \
    -p "$agent_dir/snmpd.pid" &
  agent_pid=$!
  sleep 0.5
  if kill -0 "$agent_pid" 2>/dev/null; then
    port=$candidate
    break
  fi
  wait "$agent_pid" 2>/dev/null || true
  agent_pid=""
done
if [ -z "$port" ]; then
  echo "demo.sh: the demo agent could not start; see $agent_dir/snmpd.log" >&2
  exit 1
fi
echo "Demo agent: snmpd on 127.0.0.1:$port (communities public and private)"

# The demo local database, readable by its owner only as it names communities.
umask 077
sed "s/^demo-agent=127\.0\.0\.1,16161,/demo-agent=127.0.0.1,$port,/" share/demo/KV_WSNMP.INI \
  > "$windir/KV_WSNMP.INI"
echo "Demo Windows directory: $windir"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the demo offscreen."
  case "$program" in
    kv_get) "$bin/kv_demo_driver" "$windir/KV_WSNMP.INI" "$demo_dir/kv_get-dialog.png" ;;
    *) "$bin/${program}_demo_driver" "$windir/KV_WSNMP.INI" "$demo_dir/$program.png" ;;
  esac
else
  case "$program" in
    kv_get) echo "Opening kv_get: choose Agent > Address..., pick rows and press Get." ;;
    kv_poll) echo "Opening kv_poll: choose Agent > Address..., pick rows, a frequency and press Start." ;;
    kv_state) echo "Opening kv_state: start kv_get beside it to see the counts change." ;;
    kv_wsnmp) echo "Opening kv_wsnmp: choose Edit > Entities... to list, add or change agents." ;;
    kv_traps) echo "Opening kv_traps: choose File > Receive Traps...; a demo trap comes every three seconds." ;;
  esac
  if [ "$program" = kv_traps ]; then
    scripts/demo-kv_traps.sh "$windir" "$bin"
  else
    (cd "$windir" && KV_WINDIR="$windir" "$bin/$program")
  fi
fi
