#!/usr/bin/env bash
# tarsel-web's command line: help and version, refusals with exit status 2,
# a catalogue that is not there with 1, an orderly end on SIGTERM with 0,
# and every option of the usage in the manual page.
set -euo pipefail
program=$1 catalogue=$2 manual=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

"$program" --help | grep -q -- '--listen ADDR:PORT' || fail "--help"
"$program" --version | grep -q '^tarsel-web ' || fail "--version"
for words in "--bogus" "--listen" "--listen 8080" "--listen :8080" "--listen host:99999" "--threads 0"; do
  set +e; "$program" $words >/dev/null 2>&1; status=$?; set -e
  [ "$status" -eq 2 ] || fail "'$words' gave $status, not 2"
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
set +e; msg=$(cd "$work" && TARSEL_HOME="$work/home" "$program" --listen 127.0.0.1:0 2>&1); status=$?; set -e
[ "$status" -eq 1 ] || fail "no catalogue gave $status"
grep -q 'TARSEL.DBF not found' <<<"$msg" || fail "no catalogue: $msg"

cp "$catalogue"/TARSEL.DBF "$catalogue"/TARSEL.DBT "$catalogue"/DBTYPES.* "$work"/
TARSEL_HOME="$work/home" "$program" --catalogue "$work" --listen 127.0.0.1:0 >"$work/out" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q 'serving on port' "$work/out" && break; sleep 0.1; done
grep -q 'serving on port' "$work/out" || fail "did not start: $(cat "$work/out")"
kill -TERM "$pid"
set +e; wait "$pid"; status=$?; set -e
[ "$status" -eq 0 ] || fail "SIGTERM gave $status"
for f in TARSEL.DBF TARSEL.DBT; do cmp -s "$catalogue/$f" "$work/$f" || fail "$f changed"; done

for option in $("$program" --help | grep -o -- '--[a-z]*' | sort -u); do
  grep -q -- "${option//-/\\\\-}" "$manual" || fail "$option is not in the manual page"
done
echo "tarsel-web command line: ok"
