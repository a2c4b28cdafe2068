#!/usr/bin/env bash
# Installs what is missing, builds the kit and runs every test (offscreen, peers on loopback).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset default
cmake --build --preset default -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --preset default
