#!/usr/bin/env bash
# The kv_traps demo on a display, run by "./demo.sh kv_traps": moves the demo database's trap
# port to a free loopback port, opens kv_traps on it and sends a demo trap with snmptrap every
# three seconds until kv_traps is closed. (Without a display demo.sh runs kv_traps_demo_driver.)
#
# Usage: scripts/demo-kv_traps.sh <demo Windows directory> <directory of the programs>
# (run with the demo's own XDG_RUNTIME_DIR, so that kv_traps has a helper of its own that
# reads the port set here)
set -euo pipefail
windir=$1
bin=$2

# A UDP port on 127.0.0.1 that nothing listens on (/proc/net/udp lists the bound ones in hex).
port=""
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 12000))
  if ! grep -qi "0100007F:$(printf '%04X' "$candidate")" /proc/net/udp; then
    port=$candidate
    break
  fi
done
[ -n "$port" ] || { echo "demo-kv_traps.sh: no free UDP port found" >&2; exit 1; }
sed -i "s/^TrapPort=.*/TrapPort=$port/" "$windir/KV_WSNMP.INI"
echo "Traps arrive on 127.0.0.1:$port"

(cd "$windir" && KV_WINDIR="$windir" exec "$bin/kv_traps") &
receiver=$!
target="127.0.0.1:$port"
demo_trap() {
  case $(($1 % 3)) in
    0) snmptrap -Ln -v1 -c public "$target" 1.3.6.1.4.1.999 127.0.0.1 0 0 '' ;;
    1) snmptrap -Ln -v2c -c public "$target" '' 1.3.6.1.6.3.1.1.5.3 \
         1.3.6.1.2.1.2.2.1.1.2 i 2 1.3.6.1.2.1.2.2.1.2.2 s eth1 ;;
    2) snmptrap -Ln -v1 -c public "$target" 1.3.6.1.4.1.999 127.0.0.1 6 1 '' \
         1.3.6.1.4.1.999.2.1 s "Disk almost full" 1.3.6.1.2.1.2.2.1.1.2 i 2 ;;
  esac
}
i=0
while kill -0 "$receiver" 2>/dev/null; do
  sleep 3
  kill -0 "$receiver" 2>/dev/null || break
  demo_trap "$i" || true
  i=$((i + 1))
done
wait "$receiver" 2>/dev/null || true
