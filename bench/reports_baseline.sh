#!/bin/sh
# Times the reports menu's four files on a generated catalogue of a million
# products (reports/reports_bench.cpp) next to the time cat takes to read
# the same table and memo files.
#
#   bench/reports_baseline.sh [BUILD_DIR]     (default: build)
#
# TARSEL_BENCH_DIR names the directory of the generated files (default
# /tmp/tarsel-reports-bench); they are written on the first run and reused.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench=$build/reports/tarsel_reports_bench
dir=${TARSEL_BENCH_DIR:-/tmp/tarsel-reports-bench}
export TARSEL_BENCH_DIR="$dir"

if [ ! -x "$bench" ]; then
  echo "no benchmark at $bench: build the target tarsel_reports_bench first" >&2
  exit 1
fi

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench" --benchmark_format=csv >"$out" 2>/dev/null

# Wall-clock seconds of a command, best of three (files already cached).
best_of_three() {
  best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

# Real time of a benchmark in milliseconds, from the CSV output.
bench_ms() {
  awk -F, -v name="$1" 'index($1, name) {
      t = $3; unit = $5; gsub(/"/, "", unit)
      if (unit == "ns") t /= 1e6; else if (unit == "us") t /= 1e3; else if (unit == "s") t *= 1e3
      printf "%.1f", t; exit }' "$out"
}

cat_ms=$(echo "$(best_of_three cat "$dir/TARSEL.DBF" "$dir/TARSEL.DBT") * 1000" | bc)
records=$(head -n 1 "$dir/GENERATED")
size=$(du -ch "$dir/TARSEL.DBF" "$dir/TARSEL.DBT" | tail -n 1 | cut -f1)
printf '%s records, table and memo files %s, in %s\n\n' "$records" "$size" "$dir"
printf '%-38s %12s\n' "measure" "ms"
printf '%-38s %12.1f\n' "cat TARSEL.DBF TARSEL.DBT (baseline)" "$cat_ms"
for b in BM_TypeListing BM_DiskList BM_Columnar BM_Delimited BM_AllFourFiles; do
  ms=$(bench_ms "$b")
  printf '%-38s %12.1f   %6.1f x cat\n' "$b" "$ms" "$(echo "$ms / $cat_ms" | bc -l)"
done
