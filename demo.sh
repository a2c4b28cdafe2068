#!/usr/bin/env bash
# Builds the kit and opens a program of the kit (kv_get unless another is named:
# ./demo.sh kv_state) on a demo local database:
#   kv_get, kv_set, kv_poll, kv_walk, kv_state, kv_wsnmp
#                               with a demo agent (snmpd on a free loopback port) that the
#                               database names;
#   kv_mibload                  the MIB module loader, as the editor's import starts it,
#                               reading a module of the demo agent's into a demo database;
#   kv_alert                    with a demo trap receiver (snmptrapd on a free loopback port,
#                               printing every trap to this terminal) as the manager.
# Without a display (or when no X server answers on it) the program's demo runs offscreen
# through the automation channel, what it shows is printed and a screenshot of its window or
# dialog is written.
#
# kv_traps gets a few demo traps sent with snmptrap (scripts/demo-kv_traps.sh).
#
# Usage: ./demo.sh [kv_get|kv_set|kv_poll|kv_walk|kv_state|kv_wsnmp|kv_traps|kv_alert|kv_mibload]
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)

program=${1:-kv_get}
case "$program" in
  kv_get|kv_set|kv_poll|kv_walk|kv_state|kv_wsnmp|kv_traps|kv_alert|kv_mibload) ;;
  *) echo "demo.sh: no demo of '$program'; choose kv_get, kv_set, kv_poll, kv_walk, kv_state, kv_wsnmp, kv_traps, kv_alert or kv_mibload" >&2; exit 2 ;;
esac

scripts/install-deps.sh
cmake --preset default
# Only what this demo runs; ./test.sh builds the rest.
cmake --build --preset default --target "demo_$program" -j"$(nproc)"

bin="$top/build/bin"
user_name=${USER:-$(id -un)}
# Every run has folders of its own: its own local database in its Windows directory, and its
# own runtime folder, so its own helper (which reads TrapPort and HostAddress when it starts).
# Two demos side by side do not share a database or a helper, nor does a demo with the kit
# the user runs.
demo_dir=$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/kv-demo-$user_name-$program.XXXXXX")
windir="$demo_dir/windir"
runtime="$demo_dir/runtime"
agent_dir="$demo_dir/agent"
mkdir -p "$windir" "$runtime" "$agent_dir"
chmod 700 "$demo_dir" "$runtime"
echo "Demo folder: $demo_dir"
# What a program keeps in a configuration folder (Qt's file dialog its last folder) stays in
# the demo's folder, never in your home folder.
export XDG_CONFIG_HOME="$demo_dir/config"
# The programs find the Wayland display through the runtime folder they are given: name the
# session's socket by its whole path before that folder is changed for them.
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  wayland_display="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
else
  wayland_display="${WAYLAND_DISPLAY:-}"
fi
# Runs a program of the kit in the demo's folders.
run_in_demo() {
  (cd "$windir" && env KV_WINDIR="$windir" XDG_RUNTIME_DIR="$runtime" ${wayland_display:+WAYLAND_DISPLAY="$wayland_display"} "$@")
}

# The demo's helper binds 127.0.0.1 only: the demo reaches nothing beyond this machine, and
# nothing beyond it reaches the demo (the sample's helper binds every address).
loopback_only='/^\[Transport\]/a HostAddress=127.0.0.1'

# The kv_mibload demo: the loader at work as the editor's import starts it (it is no program
# an operator opens): a MIB module of the demo agent's imported into a demo database, what
# the import added and the names it wrote printed.
if [ "$program" = kv_mibload ]; then
  (umask 077 && sed -e "$loopback_only" share/demo/KV_WSNMP.INI > "$windir/KV_WSNMP.INI")
  module=/usr/share/snmp/mibs/UCD-SNMP-MIB.txt
  echo "Importing $module: kv_wsnmp --import-mib has kv_mibload read it with libsmi"
  run_in_demo env QT_QPA_PLATFORM=offscreen "$bin/kv_wsnmp" --import-mib "$module"
  echo "The first names written to $windir/KV_MIBNAMES.TXT:"
  head -5 "$windir/KV_MIBNAMES.TXT"
  exit 0
fi

# No display unless an X server answers on DISPLAY or the Wayland socket exists (a DISPLAY
# that no server answers falls back to offscreen too).
no_display() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket="$WAYLAND_DISPLAY"
    [ "${socket#/}" != "$socket" ] || socket="${XDG_RUNTIME_DIR:-/nonexistent}/$socket"
    [ -S "$socket" ] && return 1
  fi
  if [ -n "${DISPLAY:-}" ] && timeout 5 xdpyinfo > /dev/null 2>&1; then
    return 1
  fi
  return 0
}

# The kv_alert demo: snmptrapd on 127.0.0.1 prints each trap that arrives, and the demo
# database names it as the manager.
if [ "$program" = kv_alert ]; then
  receiver_dir="$demo_dir/receiver"
  mkdir -p "$receiver_dir/state"
  snmptrapd_bin=$(command -v snmptrapd || echo /usr/sbin/snmptrapd)
  receiver_pid=""
  stop_receiver() {
    if [ -n "$receiver_pid" ] && kill -0 "$receiver_pid" 2>/dev/null; then
      kill "$receiver_pid" 2>/dev/null || true
      wait "$receiver_pid" 2>/dev/null || true
    fi
  }
  trap stop_receiver EXIT
  # snmptrapd ends at once when its port is taken, as snmpd does.
  port=""
  for _ in $(seq 1 20); do
    candidate=$((20000 + RANDOM % 30000))
    printf '%s\n' "disableAuthorization yes" "snmpTrapdAddr udp:127.0.0.1:$candidate" \
      'format1 Trap from agent %a: community %u, enterprise %N, generic %w, specific %q, time stamp %T\n  bindings: %v\n' \
      > "$receiver_dir/snmptrapd.conf"
    SNMP_PERSISTENT_DIR="$receiver_dir/state" MIBS="" \
      "$snmptrapd_bin" -f -C -c "$receiver_dir/snmptrapd.conf" -Lo -n -On \
      -p "$receiver_dir/snmptrapd.pid" &
    receiver_pid=$!
    sleep 0.5
    if kill -0 "$receiver_pid" 2>/dev/null; then
      port=$candidate
      break
    fi
    wait "$receiver_pid" 2>/dev/null || true
    receiver_pid=""
  done
  if [ -z "$port" ]; then
    echo "demo.sh: the demo trap receiver could not start" >&2
    exit 1
  fi
  echo "Demo trap receiver: snmptrapd on 127.0.0.1:$port; the traps it receives appear below."

  umask 077
  sed -e "s/^MgrIpAddress=.*/MgrIpAddress=127.0.0.1:$port/" -e "$loopback_only" share/demo/KV_WSNMP.INI \
    > "$windir/KV_WSNMP.INI"
  echo "Demo Windows directory: $windir"
  if no_display; then
    echo "No display answers (DISPLAY=${DISPLAY:-} WAYLAND_DISPLAY=${WAYLAND_DISPLAY:-}): running the demo offscreen."
    "$bin/kv_alert_demo_driver" "$windir/KV_WSNMP.INI" "$demo_dir/kv_alert.png"
    sleep 1 # the receiver prints what it got
  else
    echo "Opening kv_alert: choose File > Build..., pick an alarm and press Send."
    run_in_demo "$bin/kv_alert"
  fi
  exit 0
fi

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
sed -e "s/^demo-agent=127\.0\.0\.1,16161,/demo-agent=127.0.0.1,$port,/" -e "$loopback_only" \
  share/demo/KV_WSNMP.INI > "$windir/KV_WSNMP.INI"
# The editor's demo has an SNMPv3 user to show as well: the demo agent as an SNMPv3 entity, a
# context and its Users entry for the user that share/demo/snmpd.conf creates. Only this
# demo's copy gets them; the sample database stays as it is.
if [ "$program" = kv_wsnmp ]; then
  sed -i -e "/^\[Entities\]/a demo-agent-v3=127.0.0.1,$port,500,0,v3" -e '/^\[Contexts\]/a demo-v3=' \
    "$windir/KV_WSNMP.INI"
  printf '\n[Users]\ndemo-v3=demo-user,SHA-256,demo-auth-pass,AES,demo-priv-pass\n' >> "$windir/KV_WSNMP.INI"
fi
echo "Demo Windows directory: $windir"

if no_display; then
  echo "No display answers (DISPLAY=${DISPLAY:-} WAYLAND_DISPLAY=${WAYLAND_DISPLAY:-}): running the demo offscreen."
  case "$program" in
    kv_get) "$bin/kv_demo_driver" "$windir/KV_WSNMP.INI" "$demo_dir/kv_get-dialog.png" ;;
    *) "$bin/${program}_demo_driver" "$windir/KV_WSNMP.INI" "$demo_dir/$program.png" ;;
  esac
else
  case "$program" in
    kv_get) echo "Opening kv_get: choose Agent > Address..., pick rows and press Get." ;;
    kv_set) echo "Opening kv_set: choose Agent > Address..., the community private, pick sysLocation, type a new value and press Set." ;;
    kv_poll) echo "Opening kv_poll: choose Agent > Address..., pick rows, a frequency and press Start; the main window draws the values." ;;
    kv_walk) echo "Opening kv_walk: choose Object > OID..., pick sysDescr and sysORUpTime.99 and press OK." ;;
    kv_state) echo "Opening kv_state: start kv_get beside it to see the counts change." ;;
    kv_wsnmp) echo "Opening kv_wsnmp: choose Edit > Entities... to list, add or change agents, Edit > Users... for SNMPv3 users, Edit > Import MIB Module... to add the objects of a MIB module such as /usr/share/snmp/mibs/UCD-SNMP-MIB.txt." ;;
    kv_traps) echo "Opening kv_traps: choose File > Receive Traps...; a demo trap comes every three seconds." ;;
  esac
  if [ "$program" = kv_traps ]; then
    run_in_demo "$top/scripts/demo-kv_traps.sh" "$windir" "$bin"
  else
    run_in_demo "$bin/$program"
  fi
fi
