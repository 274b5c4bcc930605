#!/usr/bin/env bash
# Sets the machine up, builds the release tree and starts the game; any
# arguments go to the game (see README.md for its options). The build runs
# CMAKE_BUILD_PARALLEL_LEVEL compile jobs when that is set (for a busy
# machine), else one per core.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF -DVESK_BENCH=OFF
cmake --build "$root/build/release" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target tavrin-vesk
exec "$root/build/release/game/shell/tavrin-vesk" "$@"
