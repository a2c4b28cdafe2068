#!/usr/bin/env bash
# Installs what is missing, builds the kit and runs every test (offscreen, peers on loopback):
# once in the ordinary build, then again with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak detection on), where any sanitizer report of any process fails the run; and the
# documented libFuzzer build (clang) must build. The kit's own build has no compiler warning:
# here a warning fails it (an operator's build with another compiler is left to warn).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset default -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build --preset default -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset default

cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"

cmake --preset sanitize
cmake --build --preset sanitize -j"$(nproc)"
reports=build-sanitize/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
status=0
QT_QPA_PLATFORM=offscreen ctest --preset sanitize || status=$?
# A helper started on demand ends a few seconds after its last client; its report comes then.
for _ in $(seq 1 30); do
  pgrep -f "$(pwd)/build-sanitize/bin/kv_wsock" >/dev/null || break
  sleep 0.5
done
if compgen -G "$reports/*" >/dev/null; then
  echo "Sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit "$status"
