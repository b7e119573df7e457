#!/bin/sh
# Times the table engine's benchmarks on a generated catalogue of a million
# records and, on the same files, the baselines they are measured against:
# GNU sort (LC_ALL=C) over the extracted name keys for the index build, and
# grep -F -c over the table and memo files for the free-text filter pass.
#
#   bench/tables_baseline.sh [BUILD_DIR]     (default: build)
#
# TARSEL_BENCH_DIR names the directory of the generated files (default
# /tmp/tarsel-tables-bench); they are written on the first run and reused.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench=$build/services/tables/tarsel_tables_bench
dir=${TARSEL_BENCH_DIR:-/tmp/tarsel-tables-bench}
export TARSEL_BENCH_DIR="$dir"

if [ ! -x "$bench" ]; then
  echo "no benchmark at $bench: build the target tarsel_tables_bench first" >&2
  exit 1
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_filter='BM_(BuildNameIndex|OpenNameIndex|SeekName|FreeTextFilterPass)' \
  --benchmark_color=false >"$out" 2>/dev/null

# Wall-clock seconds of a command, best of three (files already cached).
best_of_three() {
  best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null || true  # grep -c exits 1 when nothing matches
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

# Real time of a benchmark in milliseconds, from the console output.
bench_ms() {
  awk -v name="$1" 'index($1, name) == 1 {
      t = $2; unit = $3
      if (unit == "ns") t /= 1e6; else if (unit == "us") t /= 1e3; else if (unit == "s") t *= 1e3
      printf "%.6f", t; exit }' "$out"
}

sort_s=$(best_of_three env LC_ALL=C sort -o /dev/null "$dir/NAMEKEYS.TXT")
grep_s=$(best_of_three grep -F -c QXZJ "$dir/TARSEL.DBF" "$dir/TARSEL.DBT")
build_ms=$(bench_ms BM_BuildNameIndex)
pass_ms=$(bench_ms BM_FreeTextFilterPass)
seek_ms=$(bench_ms BM_SeekName)
open_ms=$(bench_ms BM_OpenNameIndex)
index_mb=$(awk '/^BM_OpenNameIndex/ { sub(/.*index_MB=/, ""); print; exit }' "$out")
records=$(head -n 1 "$dir/GENERATED")

sort_ms=$(echo "$sort_s * 1000" | bc)
grep_ms=$(echo "$grep_s * 1000" | bc)
printf '%s records in %s\n\n' "$records" "$dir"
printf '%-34s %12s %14s %8s %6s\n' "measure" "tarsel ms" "baseline ms" "ratio" "goal"
printf '%-34s %12.1f %14.1f %8.2f %6s\n' "build uppe(name) vs sort" "$build_ms" "$sort_ms" \
  "$(echo "$build_ms / $sort_ms" | bc -l)" "<= 2"
printf '%-34s %12.1f %14.1f %8.2f %6s\n' "free-text filter pass vs grep -F" "$pass_ms" "$grep_ms" \
  "$(echo "$pass_ms / $grep_ms" | bc -l)" "<= 4"
printf '%-34s %12.3f microseconds\n' "seek (one)" "$(echo "$seek_ms * 1000" | bc -l)"
printf '%-34s %12.1f   index in memory: %s MB\n' "open NAME.NTX" "$open_ms" "$index_mb"
