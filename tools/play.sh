#!/usr/bin/env bash
# Sets the machine up, builds the release tree and runs the program.
# Until the game executable exists, this runs the card core's benchmark.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF
cmake --build "$root/build/release" -j "$(nproc)"
exec "$root/build/release/bench/card/card_bench" "$@"
