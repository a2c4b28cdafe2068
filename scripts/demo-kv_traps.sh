#!/usr/bin/env bash
# The kv_traps demo, run by "./demo.sh kv_traps" once the kit is built: a demo local database
# whose trap port is a free loopback port, kv_traps on it, and demo traps sent with snmptrap.
# With a display kv_traps opens and a demo trap goes out every three seconds until you close it;
# without one the demo runs offscreen, prints what the dialog shows and the log, and writes a
# screenshot of the dialog.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(pwd)/build/bin"
user_name=${USER:-$(id -un)}
demo_dir="${XDG_RUNTIME_DIR:-/tmp}/kv-demo-$user_name"
windir="$demo_dir/traps-windir"
mkdir -p "$demo_dir" "$windir"
chmod 700 "$demo_dir"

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

# The demo local database, readable by its owner only as it names communities.
umask 077
sed "s/^TrapPort=.*/TrapPort=$port/" share/demo/KV_WSNMP.INI > "$windir/KV_WSNMP.INI"
echo "Demo Windows directory: $windir (traps arrive on 127.0.0.1:$port)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running the demo offscreen."
  exec "$bin/kv_traps_demo_driver" "$windir/KV_WSNMP.INI" "$demo_dir/kv_traps-dialog.png"
fi

echo "Opening kv_traps: choose File > Receive Traps... to watch the demo traps come in."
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
