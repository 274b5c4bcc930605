#!/usr/bin/env bash
# The README's figures for the first build that tools/play.sh runs: the
# files it compiles and the steps the build counts, against the release tree
# configured with play.sh's own options (configured only, nothing built).
# "About" allows 3 percent either way.
# Usage: build_figures.sh SOURCE WORK
set -u
source_dir="$1"
work="$2"
rm -rf -- "$work"
mkdir -p -- "$work"

mapfile -t options < <(grep -o -- '-DCMAKE_BUILD_TYPE=[^ ]*\|-DVESK_[A-Z_]*=[^ ]*' "$source_dir/tools/play.sh")
if ! cmake -S "$source_dir" -B "$work/release" -G Ninja "${options[@]}" >"$work/configure.log" 2>&1; then
  echo "FAIL: the release tree does not configure (see $work/configure.log)" >&2
  exit 1
fi
commands="$(ninja -C "$work/release" -t commands tavrin-vesk)"
files="$(grep -c ' -c ' <<<"$commands")"
steps="$(wc -l <<<"$commands")"

readme="$(tr '\n' ' ' <"$source_dir/README.md" | tr -s ' ')"
said_files="$(grep -o 'first build compiles about [0-9]* files' <<<"$readme" | grep -o '[0-9]*')"
said_steps="$(grep -o 'files in about [0-9]* steps' <<<"$readme" | grep -o '[0-9]*')"

failures=0
check() {
  local what="$1" said="$2" counted="$3"
  if [[ -z "$said" ]]; then
    echo "FAIL: the README gives no figure for the $what" >&2
    failures=$((failures + 1))
  elif ((counted * 100 < said * 97 || counted * 100 > said * 103)); then
    echo "FAIL: the README says about $said $what, the build has $counted" >&2
    failures=$((failures + 1))
  fi
}
check "files compiled" "$said_files" "$files"
check "build steps" "$said_steps" "$steps"
echo "first build: $files files compiled in $steps steps"
((failures == 0))
