#!/usr/bin/env bash
# Measures tarsel-web on loopback with Debian's load generator wrk, on
# generated catalogues with their indexes present: the start-up (from the
# start of the program until /healthz answers), the server time of a
# product page and of a name look-up (the Server-Timing the server sends,
# median of many requests), and requests per second with latency
# percentiles for the home page, a name look-up, a product page and an
# archive listing, at 1 and at 64 concurrent clients. The archive listing
# is measured on the demo disc (300 products with archives); the others on
# each catalogue of --sizes. Prints the core count the run had.
#
#   bench/web.sh [--sizes "1000000"] [--runs N] [--seconds S]
#
# wrk is installed from Debian when it is missing and the script runs as
# root. bench/run calls this script at its end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
data=$build/data/web
runs=${TARSEL_BENCH_RUNS:-5}
sizes="1000000"
seconds=5
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "usage: bench/web.sh [--sizes \"1000000\"] [--runs N] [--seconds S]" >&2; exit 2 ;;
  esac
done
cores=$(nproc)
say() { printf '%s\n' "$*" >&2; }

if ! command -v wrk >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    say "installing wrk"
    DEBIAN_FRONTEND=noninteractive apt-get install -y wrk >/dev/null 2>&1 || true
  fi
  command -v wrk >/dev/null 2>&1 || { say "wrk is not installed: the web figures are skipped"; exit 0; }
fi

say "building tarsel-web in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" >/dev/null
ninja -C "$build" -j 4 tarsel-web tarsel-demo >/dev/null
web=$build/web/tarsel-web
demo=$build/tools/demo/tarsel-demo
[ -x "$web" ] || { say "tarsel-web is not built (libcpp-httplib-dev missing): the web figures are skipped"; exit 0; }

# ---- data ----------------------------------------------------------------
prepare() {  # name, demo arguments...
  local dir=$data/$1
  shift
  if [ "$(cat "$dir/GENERATED" 2>/dev/null)" != "demo $*" ]; then
    say "generating $dir"
    rm -rf "$dir"
    "$demo" --out "$dir" "$@" >/dev/null
    echo "demo $*" >"$dir/GENERATED"
  fi
}

server_pid=""
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
trap stop_server EXIT
# Starts tarsel-web on a free port of loopback; sets $server_pid and $port.
start_server() {  # dir
  local dir=$1 out=$1/server.out
  : >"$out"
  TARSEL_HOME=$dir/home "$web" --catalogue "$dir/CAT" --archives "$dir/ARCHIVES" --listen 127.0.0.1:0 \
    --threads 64 >"$out" 2>&1 &
  server_pid=$!
  local _
  for _ in $(seq 600); do
    port=$(sed -n 's/^tarsel-web: serving on port //p' "$out")
    [ -n "$port" ] && return 0
    sleep 0.05
  done
  say "tarsel-web did not start: $(cat "$out")"
  exit 1
}
# Milliseconds from the start of the program until /healthz answers.
startup_ms() {  # dir
  local start=$EPOCHREALTIME
  start_server "$1"
  until curl -sf "http://127.0.0.1:$port/healthz" >/dev/null; do sleep 0.005; done
  local end=$EPOCHREALTIME
  stop_server
  echo "($end - $start) * 1000" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The median server time of a page in microseconds, over 201 requests.
server_us() {  # url
  local i
  for i in $(seq 201); do
    curl -s -o /dev/null -D - "$1" | sed -n 's/^Server-Timing: app;dur=\([0-9.]*\).*/\1/p'
  done | median | awk '{ printf "%.0f", $1 * 1000 }'
}
row_format='%-34s %8s %12s %10s %10s %10s %8s %6s\n'
load() {  # label url clients
  local threads=$(( $3 < 8 ? $3 : 8 ))
  wrk -t "$threads" -c "$3" -d "${seconds}s" --latency "$2" | awk -v label="$1" -v c="$3" -v cores="$cores" -v fmt="$row_format" '
    /Requests\/sec/ { rps = $2 }
    /^ +50%/ { p50 = $2 } /^ +90%/ { p90 = $2 } /^ +99%/ { p99 = $2 }
    /Non-2xx or 3xx responses/ { bad = $NF }
    END { printf fmt, label, c, rps, p50, p90, p99, bad + 0, cores }'
}

prepare demo
say "the indexes of the demo disc"
start_server "$data/demo"; stop_server
for n in $sizes; do
  prepare "d$n" --large "$n"
  dir=$data/d$n
  say "the indexes of d$n (built at the first start)"
  start_server "$dir"; stop_server
  ms=""
  for _ in $(seq "$runs"); do ms+="$(startup_ms "$dir")"$'\n'; done
  start_server "$dir"
  base=http://127.0.0.1:$port
  product=$base/product/$(( n / 2 ))
  lookup="$base/results?by=name&q=MA"
  printf '\ntarsel-web at %s products, %s cores, wrk %s s per figure\n' "$(printf "%'d" "$n")" "$cores" "$seconds"
  printf '%-34s %12s\n' "start-up until /healthz (median of $runs)" "$(printf '%s' "$ms" | median | awk '{ printf "%.1f ms", $1 }')"
  printf '%-34s %12s\n' "server time, product page" "$(server_us "$product") us"
  printf '%-34s %12s\n' "server time, name look-up (25)" "$(server_us "$lookup") us"
  printf '%-34s %12s\n' "free-text search, whole table" \
    "$(curl -s -o /dev/null -D - "$base/results?by=text&q=QXZJ" | sed -n 's/^Server-Timing: app;dur=\([0-9.]*\).*/\1/p' | awk '{ printf "%.0f ms", $1 }')"
  printf "$row_format" "page" clients "requests/s" "p50" "p90" "p99" "non-2xx" cores
  for c in 1 64; do
    load "home page" "$base/" "$c"
    load "name look-up, 25 products" "$lookup" "$c"
    load "product page" "$product" "$c"
  done
  stop_server
done
start_server "$data/demo"
archive=$(curl -s "http://127.0.0.1:$port/api/results?by=file&q=A&size=1" | sed -n 's/.*"recno":\([0-9]*\).*/\1/p')
printf '\ntarsel-web on the demo disc (archives), %s cores\n' "$cores"
printf "$row_format" "page" clients "requests/s" "p50" "p90" "p99" "non-2xx" cores
for c in 1 64; do load "archive listing (unzip -ZT)" "http://127.0.0.1:$port/product/$archive/archive" "$c"; done
stop_server
