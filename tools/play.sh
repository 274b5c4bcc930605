#!/usr/bin/env bash
# Sets the machine up, builds the release tree and starts the game; any
# arguments go to the game (see README.md for its options).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF -DVESK_BENCH=OFF
cmake --build "$root/build/release" -j "$(nproc)" --target tavrin-vesk
exec "$root/build/release/game/shell/tavrin-vesk" "$@"
